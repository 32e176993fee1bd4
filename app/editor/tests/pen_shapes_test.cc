/*
 * Feeds synthetic pen strokes to snapStroke and checks whether an ideal outline comes back and
 * what shape it has. Strokes are built by walk for straight edges and by circle for arcs, then
 * tilted by rotated where the angle matters. Polygon results are reduced by corners and angleOf,
 * so those tests compare vertices and edge directions instead of every output point. The
 * ShapeGeometry tests call the fitting and resampling helpers directly with degenerate or easily
 * computed input. No test depends on another's state.
 */
#include "editor/pen_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vellumor::editor {
namespace {

using toolkit::Point;
constexpr double kPi = std::numbers::pi;

// A polyline walked in steps of about `step` units, as a pen would sample it.
Points walk(const Points& corners, double step = 4) {
  // Needs at least one corner, since corners[0] is read unchecked.
  Points out{corners[0]};
  for (size_t i = 1; i < corners.size(); ++i) {
    Point a = corners[i - 1], b = corners[i];
    // Rounding up keeps the spacing at or below step: a 200-unit edge at step 4 gives 50 points.
    // The minimum of 1 means a repeated corner still adds a point.
    int n = std::max(1, int(std::ceil((b - a).length() / step)));
    for (int k = 1; k <= n; ++k) out.push_back(a + (b - a) * (double(k) / n));
  }
  return out;
}

// Positive degrees turn clockwise on a y-down page: (1, 0) about the origin by 90 becomes (0, 1).
Points rotated(const Points& p, double degrees, Point about) {
  double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  Points out;
  for (Point q : p) {
    Point d = q - about;
    out.push_back({about.x + d.x * c - d.y * s, about.y + d.x * s + d.y * c});
  }
  return out;
}

// The outline's corners: points where the direction changes.
Points corners(const Points& p) {
  // Both ends are kept without a turn test, so a closed outline counts its start twice: a square
  // gives 5 and a triangle 4.
  Points out{p[0]};
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    Point u = p[i] - p[i - 1], v = p[i + 1] - p[i];
    // Dividing the cross product by both lengths would give the sine of the turn, so the limit
    // does not depend on step size. An exact reversal has sine 0 and is not reported, nor is a
    // turn beside a zero-length step.
    if (std::abs(u.x * v.y - u.y * v.x) > 1e-6 * u.length() * v.length()) out.push_back(p[i]);
  }
  out.push_back(p.back());
  return out;
}

double angleOf(Point a, Point b) { return std::atan2(b.y - a.y, b.x - a.x) * 180 / kPi; }

TEST(SnapStroke, TooFewPointsOrTooSmallGiveNothing) {
  Points line11;
  for (int i = 0; i < 11; ++i) line11.push_back({i * 10.0, 0});
  EXPECT_FALSE(snapStroke(line11));
  Points line12 = line11;
  // The 11-point line is already 100 units long, so it is the point count that rejects it.
  line12.push_back({110, 0});
  EXPECT_TRUE(snapStroke(line12));
  Points tiny;
  for (int i = 0; i < 20; ++i) tiny.push_back({i * 1.5, 0});  // 28.5 long
  EXPECT_FALSE(snapStroke(tiny));
  Points bad = line12;
  bad[5].x = NAN;
  EXPECT_FALSE(snapStroke(bad));
}

TEST(SnapStroke, StraightStrokeBecomesTenUnitSteps) {
  Points p;
  for (int i = 0; i <= 50; ++i) p.push_back({100 + i * 2.0, 50 + std::sin(i) * 0.8});
  // The wobble would leave the last point near y = 49.8. Pinning both ends makes the chord exactly
  // 100, hence ten steps of 10 and 11 points.
  p.front() = {100, 50};
  p.back() = {200, 50};
  auto s = snapStroke(p);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 11u);
  EXPECT_EQ(s->front(), (Point{100, 50}));
  EXPECT_EQ(s->back(), (Point{200, 50}));
  EXPECT_NEAR(((*s)[1] - (*s)[0]).length(), 10, 1e-9);
}

TEST(SnapStroke, PenUpHookOfFourPointsEndsAtTheirMean) {
  Points p;
  for (int i = 0; i <= 50; ++i) p.push_back({i * 4.0, 0});
  // Four points within 6 units of the last (last included), then three.
  Points four = p;
  // The point before the hook, (196, 0), is about 6.4 from (201, 4), so it stays out of the mean,
  // which is (201, 2.25).
  four.insert(four.end(), {{201, 2}, {202, 3}, {201, 4}});
  auto s = snapStroke(four);
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->back().x, (200 + 201 + 202 + 201) / 4.0, 1e-9);
  EXPECT_NEAR(s->back().y, (0 + 2 + 3 + 4) / 4.0, 1e-9);
  Points three = p;
  three.insert(three.end(), {{201, 2}, {202, 3}});
  auto t = snapStroke(three);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->back(), (Point{202, 3}));
}

TEST(SnapStroke, SquaresAreSquaredNearTheAxesAndKeepLargerTilts) {
  Points square = walk({{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}});
  struct Case {
    double tilt;
    double expectFirstEdge;
  };
  for (Case c : {Case{5, 0}, Case{20, 20}, Case{-6, 0}}) {
    auto s = snapStroke(rotated(square, c.tilt, {200, 200}));
    ASSERT_TRUE(s) << c.tilt;
    EXPECT_EQ(s->front(), s->back());
    Points k = corners(*s);
    ASSERT_EQ(k.size(), 5u) << c.tilt;
    for (size_t i = 1; i < k.size(); ++i) {
      double a = angleOf(k[i - 1], k[i]) - c.expectFirstEdge;
      // Folds the angle to the nearest multiple of 90, so the check holds for any edge and drawing
      // direction. At tilt 20 the edges at 20, 110, -160 and -70 all give 0.
      double off = std::remainder(a, 90.0);
      EXPECT_NEAR(off, 0, 1e-6) << c.tilt << " edge " << i;
    }
    for (size_t i = 1; i < s->size(); ++i) EXPECT_LE(((*s)[i] - (*s)[i - 1]).length(), 10 + 1e-9);
  }
}

TEST(SnapStroke, TriangleGivesThreeCornersClosed) {
  auto s = snapStroke(walk({{100, 300}, {200, 120}, {300, 300}, {100, 300}}));
  ASSERT_TRUE(s);
  EXPECT_EQ(corners(*s).size(), 4u);
  EXPECT_EQ(s->front(), s->back());
}

// Returns n + 1 points including both ends; n must not be 0, or the angle becomes NaN.
Points circle(Point c, double rx, double ry, double fromDeg, double sweepDeg, int n) {
  Points p;
  for (int i = 0; i <= n; ++i) {
    double a = (fromDeg + sweepDeg * i / n) * kPi / 180;
    p.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return p;
}

TEST(SnapStroke, ClosedRoundStrokesBecomeCirclesOrEllipsesDrawnEitherWayRound) {
  // A positive sweep runs clockwise on the y-down page, a negative one counter-clockwise.
  for (double sweep : {360.0, -360.0}) {
    auto c = snapStroke(circle({300, 300}, 100, 92, 30, sweep, 120));
    ASSERT_TRUE(c) << sweep;
    EXPECT_GE(c->size(), 49u);
    EXPECT_EQ(c->front(), c->back());
    double r = ((*c)[0] - Point{300, 300}).length();
    // Radii running from 92 to 100 cannot all lie within 2.5 of one value, so an outline that kept
    // the drawn ellipse would fail.
    for (Point q : *c) EXPECT_NEAR((q - Point{300, 300}).length(), r, 2.5) << sweep;

    auto e = snapStroke(circle({300, 300}, 150, 80, 30, sweep, 120));
    ASSERT_TRUE(e) << sweep;
    detail::Bounds b = detail::bounds(*e);
    EXPECT_GT(b.width() / b.height(), 1.6) << sweep;
  }
}

TEST(SnapStroke, StarBecomesAPentagramAtAFiveDegreeAngle) {
  // Successive tips are 144 degrees apart, so each stroke skips a neighbouring tip and five
  // strokes close the star.
  Points tips;
  for (double deg : {-90.0, 126.0, -18.0, 198.0, 54.0, -90.0})
    tips.push_back({300 + 120 * std::cos(deg * kPi / 180), 300 + 120 * std::sin(deg * kPi / 180)});
  Points drawn = rotated(walk(tips), 7, {300, 300});
  auto s = snapStroke(drawn);
  ASSERT_TRUE(s);
  Points k = corners(*s);
  // Five tips plus the repeated start. The points where edges cross are not vertices.
  ASSERT_EQ(k.size(), 6u);
  EXPECT_NEAR((k.front() - k.back()).length(), 0, 1e-9);
  Recognition r = recognize(resample(detail::trimEnds(drawn), 96));
  EXPECT_EQ(r.name, "star");
  EXPECT_GE(r.score, 0.8);
  // The template's own pentagram, fitted to the drawn box and turned by 5 degrees.
  Points star = starPolygonFor(drawn);
  ASSERT_EQ(star.size(), 6u);
  EXPECT_NEAR((star.front() - star.back()).length(), 0, 1e-9);
  EXPECT_LT((star.front() - drawn.front()).length(), 15);
}

TEST(SnapStroke, OpenShapesOfStraightPiecesStayAsDrawn) {
  EXPECT_FALSE(snapStroke(walk({{100, 100}, {100, 300}, {300, 300}})));
  // A V with a sharp 60-degree tip doubles back.
  EXPECT_FALSE(snapStroke(walk({{100, 100}, {150, 186.6}, {200, 100}})));
}

TEST(SnapStroke, ArchBecomesAQuadraticGraph) {
  Points p;
  for (int i = 0; i <= 100; ++i) {
    double x = 100 + i * 2.0;
    // The two minus signs cancel, leaving y = 200 + 0.01 (x - 200)^2: 300 at both ends and 200 in
    // the middle.
    p.push_back({x, 300 - 0.01 * (x - 200) * (x - 200) * -1 - 100});
  }
  auto s = snapStroke(p);
  ASSERT_TRUE(s);
  EXPECT_GE(s->size(), 61u);
  for (size_t i = 1; i < s->size(); ++i) EXPECT_LE((*s)[i].x - (*s)[i - 1].x, 3 + 1e-9);
  for (Point q : *s) EXPECT_NEAR(q.y, 200 + 0.01 * (q.x - 200) * (q.x - 200), 0.5);
}

TEST(SnapStroke, ArchAlongADiagonalIsAGraphInItsChordFrame) {
  Points p;
  for (int i = 0; i <= 100; ++i) {
    double x = i * 2.0;
    p.push_back({x, -0.01 * (x - 100) * (x - 100) + 100});
  }
  // The arch starts with slope 2, about 63 degrees, so turning it by 45 makes it start at 108 and
  // run backwards in x. It ends at -18, so y reverses too, and neither page axis can serve as the
  // graph's base.
  auto s = snapStroke(rotated(p, 45, {0, 0}));
  ASSERT_TRUE(s);
  EXPECT_GE(s->size(), 61u);
}

TEST(SnapStroke, HalfCircleBecomesAnArcInTheDrawingDirection) {
  // Runs from (220, 300) through (300, 380) to (380, 300).
  Points p = circle({300, 300}, 80, 80, 180, -180, 60);
  auto s = snapStroke(p);
  ASSERT_TRUE(s);
  EXPECT_GE(s->size(), 41u);
  for (Point q : *s) EXPECT_NEAR((q - Point{300, 300}).length(), 80, 1.5);
  EXPECT_NEAR(s->front().x, 220, 1.5);
  EXPECT_GT((*s)[5].y, 300);  // runs through the bottom, as drawn
}

TEST(SnapStroke, SCurveBecomesABezierChain) {
  // A letter S of two 240-degree arcs: its ends curl back, so it is a graph in no frame.
  Points p = circle({300, 250}, 50, 50, -30, -240, 60);
  Points lower = circle({300, 350}, 50, 50, -90, 240, 60);
  // Both arcs meet at (300, 300) heading right, so the join has no corner. Skipping the first
  // lower point avoids a duplicate there.
  p.insert(p.end(), lower.begin() + 1, lower.end());
  auto s = snapStroke(p);
  ASSERT_TRUE(s);
  EXPECT_GT(s->size(), 8u);
  for (size_t i = 1; i < s->size(); ++i) EXPECT_LT(((*s)[i] - (*s)[i - 1]).length(), 6);
  EXPECT_LT(detail::rmsTo(*s, p), 4);
}

TEST(ShapeGeometry, DegenerateInputsGiveNothing) {
  // Equal x values leave no unique polynomial, and collinear points below lie on no finite circle.
  EXPECT_FALSE(detail::polyFit({1, 1, 1, 1}, {2, 3, 4, 5}));
  Points line;
  for (int i = 0; i < 96; ++i) line.push_back({i * 2.0, 0});
  EXPECT_FALSE(detail::arc(line, line[0]));
  EXPECT_EQ(resample({{1, 1}, {1, 1}}, 5).size(), 2u);
  EXPECT_EQ(detail::unit({1e-10, 0}), (Point{0, 0}));
  EXPECT_EQ(detail::distToSegment({3, 4}, {0, 0}, {0, 0}), 5);
}

TEST(ShapeGeometry, ResampleGivesEqualSteps) {
  // The path is 60 long, so 7 points make 6 steps of 10. The corner falls on a sample; otherwise
  // the chord cutting it would be shorter than 10.
  Points r = resample({{0, 0}, {30, 0}, {30, 30}}, 7);
  ASSERT_EQ(r.size(), 7u);
  for (size_t i = 1; i < r.size(); ++i) EXPECT_NEAR(detail::length({r[i - 1], r[i]}), 10, 1e-9);
  EXPECT_EQ(r.back(), (Point{30, 30}));
}

}  // namespace
}  // namespace vellumor::editor
