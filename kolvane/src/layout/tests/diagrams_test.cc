/*
 * Checks diagrams of cells and arrows at three levels: the plane geometry behind the arrows,
 * diagrams built node by node and laid out by an engine, and diagrams parsed from source. The
 * first part fixes the primitives (borders, curves, trims, cuts, dashes, tips) whose numbers
 * return in the later expectations. The later parts read a layout back as flat lists of paths and
 * glyphs and rely on their order: an arrow's lines, then its head, then its tail, and cell glyphs
 * before label glyphs. Coordinates are in em with y growing downward, so the left of a rightward
 * arrow is up.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "helpers.h"
#include "kolvane/source/utf.h"
#include "detail/diagram_geometry.h"
#include "detail/engine.h"

namespace kolvane::layout {
namespace {

using namespace testing;
namespace g = detail::geometry;
using font::CubicTo;
using font::LineTo;
using font::MoveTo;
using font::QuadTo;
// Tolerance for coordinates that went through several floating-point steps. Checks on cut lines
// need a wider one, because a cut lands on a sample up to 0.01 away from the exact place.
constexpr double kEps = 1e-6;

void expectPoint(g::Point p, double x, double y, double eps = kEps) {
  EXPECT_NEAR(p.x, x, eps);
  EXPECT_NEAR(p.y, y, eps);
}

// The end point of a path command.
g::Point endOf(const PathCommand& c) {
  // The generic lambda asks each command type whether it has an x member. A command without one,
  // such as a close, yields (0, 0), so a test that reads an end point must know which command sits
  // at that index.
  return std::visit(
      [](const auto& v) -> g::Point {
        if constexpr (requires { v.x; }) return {v.x, v.y};
        return {0, 0};
      },
      c);
}

// ---------------------------------------------------------------- geometry

TEST(DiagramGeometry, Vectors) {
  // A zero vector has no direction, and unit answers (1, 0) instead of dividing by zero.
  // offsetPolyline shows the same fallback below for a polyline of a single point.
  EXPECT_EQ(g::unit({0, 0}), (g::Point{1, 0}));
  expectPoint(g::unit({3, -4}), 0.6, -0.8);
  // With y growing downward, left maps (x, y) to (y, -x): travel to the right has its left at (0,
  // -1), travel down has it at (1, 0).
  EXPECT_EQ(g::left({1, 0}), (g::Point{0, -1}));  // up
  EXPECT_EQ(g::left({0, 1}), (g::Point{1, 0}));
  EXPECT_NEAR(g::len(g::sub(g::add({1, 2}, g::mul({3, 4}, 2)), {1, 2})), 10, kEps);
}

TEST(DiagramGeometry, BorderLeavesTheRectangle) {
  // The rectangle is given as left, top, right, bottom. border walks from a point along a
  // direction to the first side it meets: the diagonal from the origin reaches x = 3 before y = 4,
  // so it leaves at (3, 3).
  const g::Rect r{-1, -2, 3, 4};
  expectPoint(g::border({0, 0}, {1, 0}, r), 3, 0);
  expectPoint(g::border({0, 0}, {0, -1}, r), 0, -2);
  expectPoint(g::border({0, 0}, g::unit({1, 1}), r), 3, 3);
  // From outside, the distance is negative: the point itself.
  expectPoint(g::border({5, 0}, {1, 0}, r), 5, 0);
  // No direction: no exit.
  expectPoint(g::border({0, 0}, {0, 0}, r), 0, 0);
}

TEST(DiagramGeometry, CurveFlattenAndTangent) {
  // c1 lies on the chord from (0, 0) to (3, 0) and c2 far off it, yet the curve counts as straight
  // and flattens to its two ends alone.
  const g::Curve line{{0, 0}, {1, 0}, {5, 5}, {3, 0}};  // only c1 decides straightness
  EXPECT_TRUE(line.straight());
  ASSERT_EQ(line.flatten().size(), 2u);
  const g::Curve bent{{0, 0}, {1, -1}, {2, -1}, {3, 0}};
  EXPECT_FALSE(bent.straight());
  // A bent curve is sampled at 40 equal steps of its parameter, which gives 41 points and puts t =
  // 0.5 at index 20. There the weights 1, 3, 3, 1 over 8 give x = (0 + 3 + 6 + 3) / 8 = 1.5 and y
  // = (-3 - 3) / 8 = -0.75.
  const auto pts = bent.flatten();
  ASSERT_EQ(pts.size(), 41u);
  expectPoint(pts[0], 0, 0);
  expectPoint(pts[20], 1.5, -0.75);
  expectPoint(pts[40], 3, 0);
  expectPoint(bent.tangent(0), std::sqrt(0.5), -std::sqrt(0.5));
  expectPoint(bent.tangent(0.5), 1, 0);
  // A vanishing derivative falls back to the chord.
  const g::Curve stuck{{0, 0}, {0, 0}, {0, 2}, {0, 2}};
  // c1 equals the start and c2 the end, so the derivative is zero at both ends. The chord (0, 2)
  // supplies the direction (0, 1) in its place.
  expectPoint(stuck.tangent(0), 0, 1);
  expectPoint(stuck.tangent(1), 0, 1);
}

TEST(DiagramGeometry, TrimPolyline) {
  const g::Polyline p{{0, 0}, {1, 0}, {1, 1}, {1, 2}};  // length 3
  // The two trims are taken from the start and the end by arc length. 1.5 + 1.5 uses up the whole
  // length of 3, and nothing is left to draw; a single point has no length to trim either.
  EXPECT_TRUE(g::trimPolyline(p, 1.5, 1.5).empty());
  EXPECT_TRUE(g::trimPolyline({{0, 0}}, 0, 0).empty());
  const g::Polyline two{{0, 0}, {2, 0}};
  EXPECT_EQ(g::trimPolyline(two, 0, 0), two);
  // Each trim stays inside its outer segment, so both inner vertices survive and only the two ends
  // move.
  const auto t = g::trimPolyline(p, 0.5, 0.5);
  ASSERT_EQ(t.size(), 4u);
  expectPoint(t[0], 0.5, 0);
  expectPoint(t[1], 1, 0);
  expectPoint(t[2], 1, 1);
  expectPoint(t[3], 1, 1.5);
  // Interior points inside a trimmed stretch are dropped.
  const auto u = g::trimPolyline(p, 1.2, 0.2);
  // 1.2 from the start runs past the vertex (1, 0) and 0.2 into the second segment, so that vertex
  // goes and the line starts at (1, 0.2). The end moves back from y = 2 to 1.8.
  ASSERT_EQ(u.size(), 3u);
  expectPoint(u[0], 1, 0.2);
  expectPoint(u[1], 1, 1);
  expectPoint(u[2], 1, 1.8);
}

TEST(DiagramGeometry, OffsetPolylineMovesToTheLeft) {
  // Each point moves along the left of its local direction. An end uses its one segment; an inner
  // point uses the line between its neighbours, here (1, 1) / √2 with left (√0.5, -√0.5). The
  // vertex therefore moves by 0.5 itself, and the offset corner is not extended to a sharp joint.
  const auto o = g::offsetPolyline({{0, 0}, {1, 0}, {1, 1}}, 0.5);
  ASSERT_EQ(o.size(), 3u);
  expectPoint(o[0], 0, -0.5);
  expectPoint(o[1], 1 + 0.5 * std::sqrt(0.5), -0.5 * std::sqrt(0.5));  // central difference
  expectPoint(o[2], 1.5, 1);
  // A lone point has no neighbours, so its direction falls back to (1, 0), whose left is up: y
  // goes from 2 to 1.
  expectPoint(g::offsetPolyline({{2, 2}}, 1)[0], 2, 1);  // zero direction: (1, 0)
}

TEST(DiagramGeometry, Crossings) {
  // A crossing carries its point and the sine of the angle between the segments. The diagram tests
  // further down divide the gap's size by that sine, so a shallow crossing gets a longer gap.
  const auto c = g::crossings({{0, 0}, {2, 0}}, {{1, -1}, {1, 1}});
  ASSERT_EQ(c.size(), 1u);
  expectPoint(c[0].point, 1, 0);
  EXPECT_NEAR(c[0].sine, 1, kEps);
  EXPECT_TRUE(g::crossings({{0, 0}, {2, 0}}, {{0, 1}, {2, 1}}).empty());    // parallel
  EXPECT_TRUE(g::crossings({{0, 0}, {2, 0}}, {{3, -1}, {3, 1}}).empty());   // beyond the end
  EXPECT_EQ(g::crossings({{0, 0}, {2, 0}}, {{2, 0}, {2, 1}}).size(), 1u);   // ends count
  // The vertex (2, 0) belongs to both segments of the first line, so the same place is reported
  // once for each. The directions (2, 0) and (4, 2) have the cross product 4, and 4 / (2 · √20)
  // gives the sine.
  const auto s = g::crossings({{0, 0}, {2, 0}, {4, 0}}, {{0, -1}, {4, 1}});  // through the vertex
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0].sine, 2 / std::sqrt(20.0), kEps);
}

TEST(DiagramGeometry, CutPolylineGapsAndRectangles) {
  const g::Polyline line{{0, 0}, {1, 0}};
  ASSERT_EQ(g::cutPolyline(line, {}, {}).size(), 1u);
  // The line is sampled every 0.01 and samples closer than 0.1234 to the gap's centre go. 0.38 is
  // 0.12 away and is removed, 0.37 is 0.13 away and stays, so the first piece ends at 0.37 and the
  // second starts at 0.63. The kept pieces never reach into the gap and fall short of it by less
  // than one step.
  const auto pieces = g::cutPolyline(line, {}, {{{0.5, 0}, 0.1234}});
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_EQ(pieces[0].size(), 2u);
  ASSERT_EQ(pieces[1].size(), 2u);
  expectPoint(pieces[0][0], 0, 0);
  EXPECT_LE(pieces[0][1].x, 0.5 - 0.1234);
  EXPECT_GT(pieces[0][1].x, 0.5 - 0.1234 - 0.01);
  EXPECT_GE(pieces[1][0].x, 0.5 + 0.1234);
  EXPECT_LT(pieces[1][0].x, 0.5 + 0.1234 + 0.01);
  expectPoint(pieces[1][1], 1, 0);
  // The gap reaches past both ends, so no sample survives and there is no piece at all, not an
  // empty one.
  EXPECT_TRUE(g::cutPolyline(line, {}, {{{0.5, 0}, 2}}).empty());
  // Rectangles remove points strictly inside them only.
  const auto r = g::cutPolyline(line, {{0.2, -0.1, 0.4, 0.1}}, {});
  // The samples at 0.2 and 0.4 lie on the rectangle's sides and stay, so the pieces end exactly
  // there.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_NEAR(r[0].back().x, 0.2, kEps);
  EXPECT_NEAR(r[1].front().x, 0.4, kEps);
  EXPECT_EQ(g::cutPolyline(line, {{0.2, 0, 0.4, 0.1}}, {}).size(), 1u);  // the line is on its edge
  // Longer polylines come back thinned: the 151 samples from (1, 0.5) to (1, 2) keep every third.
  const auto bent = g::cutPolyline({{0, 0}, {1, 0}, {1, 2}}, {}, {{{1, 0}, 0.5}});
  ASSERT_EQ(bent.size(), 2u);
  EXPECT_EQ(bent[1].size(), 51u);
  expectPoint(bent[1][1], 1, 0.53);
  expectPoint(bent[1].back(), 1, 2);
  expectPoint(bent[0].front(), 0, 0);
}

// The crossings and cuts, written plainly: every pair of segments, every sample against every
// rectangle and gap. The geometry skips pairs and gaps that cannot meet; the results must agree.
std::vector<g::Crossing> plainCrossings(const g::Polyline& p, const g::Polyline& q) {
  // Solves a + s·d1 = c + u·d2 for each pair of segments by cross products. For (0, 0) to (2, 0)
  // and (1, -1) to (1, 1), d1 = (2, 0), d2 = (0, 2) and ca = (1, -1) give k = 4 and s = u = 0.5,
  // which is the point (1, 0) with the sine 4 / (2 · 2) = 1.
  std::vector<g::Crossing> out;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    for (size_t j = 0; j + 1 < q.size(); ++j) {
      const g::Point a = p[i], d1 = g::sub(p[i + 1], a), c = q[j], d2 = g::sub(q[j + 1], c);
      const double k = d1.x * d2.y - d1.y * d2.x;
      // A cross product near zero means parallel segments, for which the division below has no
      // usable result. Segments lying on one another fall here too and report no crossing.
      if (std::abs(k) < 1e-12) continue;
      const g::Point ca = g::sub(c, a);
      const double s = (ca.x * d2.y - ca.y * d2.x) / k, u = (ca.x * d1.y - ca.y * d1.x) / k;
      // Both limits are inclusive, so segments that touch at an end point count as crossing.
      if (s < 0 || s > 1 || u < 0 || u > 1) continue;
      // The comparison test checks the sine with exact equality, so this expression has to round
      // just as the geometry's does. Rearranging it can break the test without any real
      // difference.
      out.push_back({g::add(a, g::mul(d1, s)), std::abs(k) / (g::len(d2) * g::len(d1))});
    }
  return out;
}

std::vector<g::Polyline> plainCut(const g::Polyline& pts, const std::vector<g::Rect>& rects,
                                  const std::vector<g::Gap>& gaps) {
  // Strict comparisons keep a sample that lies on a rectangle's side or exactly halfLength from a
  // gap's centre. Only what is truly inside is removed.
  auto removed = [&](g::Point pt) {
    for (const g::Rect& r : rects)
      if (r.left < pt.x && pt.x < r.right && r.top < pt.y && pt.y < r.bottom) return true;
    for (const g::Gap& gp : gaps)
      if (g::len(g::sub(pt, gp.centre)) < gp.halfLength) return true;
    return false;
  };
  g::Polyline samples;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // Steps are at most 0.01 long: a segment of length 0.125 gets 13 of them. The minimum of 1
    // keeps a zero-length segment from dividing by zero below.
    const size_t n = std::max<size_t>(1, static_cast<size_t>(std::ceil(g::len(g::sub(pts[i + 1], pts[i])) / 0.01)));
    // The end of one segment is the start of the next, so later segments begin at j = 1. Starting
    // at 0 would store each inner vertex twice and change the sizes the test compares.
    for (size_t j = i == 0 ? 0 : 1; j <= n; ++j)
      samples.push_back(g::add(pts[i], g::mul(g::sub(pts[i + 1], pts[i]), static_cast<double>(j) / n)));
  }
  // Each removed sample opens a new run. Several removed in a row leave empty runs behind, which
  // the size check at the end drops.
  std::vector<g::Polyline> runs(1), out;
  for (const g::Point& q : samples) {
    if (!removed(q)) {
      runs.back().push_back(q);
    } else {
      runs.emplace_back();
    }
  }
  // A run of one point has no extent and is dropped. When the input was a single segment the run
  // is straight, so its two ends are enough; otherwise the samples are thinned.
  for (const g::Polyline& r : runs)
    if (r.size() > 1) out.push_back(pts.size() == 2 ? g::Polyline{r.front(), r.back()} : g::thin(r));
  return out;
}

TEST(DiagramGeometry, CrossingsAndCutsAgreeWithThePlainForms) {
  // The fixed seed repeats the same rounds on every run. The engine's output is set by the C++
  // standard but the distributions are not, so another standard library may try other curves.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-2, 2), size(0.05, 0.8);
  auto curve = [&] {
    // Values in braces are evaluated from left to right, so the draws land in the same coordinates
    // each time. Ordinary function arguments would not promise that order.
    const g::Curve c{{coord(rng), coord(rng)}, {coord(rng), coord(rng)}, {coord(rng), coord(rng)},
                     {coord(rng), coord(rng)}};
    return c.flatten();
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Each fifth round takes a two-point line for p, so that the cut's short form for a single
    // segment is compared as well. In the other rounds both lines are flattened random curves.
    const g::Polyline p = round % 5 == 0 ? g::Polyline{{-2, 0}, {2, 0.5}} : curve(), q = curve();
    const auto fast = g::crossings(p, q), plain = plainCrossings(p, q);
    // Sizes are asserted before the loop indexes both lists, and the loop then compares by
    // position: both forms must report crossings in the same order, by segment of p and then of q.
    ASSERT_EQ(fast.size(), plain.size());
    for (size_t i = 0; i < fast.size(); ++i) {
      expectPoint(fast[i].point, plain[i].point.x, plain[i].point.y);
      EXPECT_EQ(fast[i].sine, plain[i].sine);
    }
    std::vector<g::Gap> gaps;
    // Each crossing gets a gap of random size, the way one arrow passes over another in a diagram.
    // The three random gaps after that may miss the line altogether, which exercises the skipping
    // of gaps that cannot matter.
    for (const g::Crossing& c : fast) gaps.push_back({c.point, size(rng)});
    for (int i = 0; i < 3; ++i) gaps.push_back({{coord(rng), coord(rng)}, size(rng)});
    std::vector<g::Rect> rects;
    for (int i = 0; i < 2; ++i) {
      // l and t are drawn first because each is used twice; right and bottom then add a positive
      // size, so the rectangle is never inverted.
      const double l = coord(rng), t = coord(rng);
      rects.push_back({l, t, l + size(rng), t + size(rng)});
    }
    const auto cut = g::cutPolyline(p, rects, gaps), want = plainCut(p, rects, gaps);
    ASSERT_EQ(cut.size(), want.size());
    for (size_t i = 0; i < cut.size(); ++i) {
      ASSERT_EQ(cut[i].size(), want[i].size());
      // The tolerance is far below the sampling step, so both forms must keep the very same
      // samples, not merely nearby ones.
      for (size_t j = 0; j < cut[i].size(); ++j) expectPoint(cut[i][j], want[i][j].x, want[i][j].y, 1e-12);
    }
  }
  // Segments that only touch at an end point still cross there.
  EXPECT_EQ(g::crossings({{0, 0}, {1, 1}}, {{1, 1}, {2, 0}}).size(), 1u);
}

TEST(DiagramGeometry, Thin) {
  const g::Polyline three{{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(g::thin(three), three);
  g::Polyline many;
  // The last point is kept even when the step misses it, since dropping it would shorten the line.
  // With 100 points the step of 2 gives 50 points up to 98, and 99 is added.
  for (int i = 0; i < 100; ++i) many.push_back({static_cast<double>(i), 0});
  const auto t = g::thin(many);  // step 2: 0, 2, ... 98, then 99
  ASSERT_EQ(t.size(), 51u);
  EXPECT_EQ(t[1].x, 2);
  EXPECT_EQ(t[49].x, 98);
  EXPECT_EQ(t[50].x, 99);
  many.pop_back();  // 99 points, step 2, the last (98) already kept
  EXPECT_EQ(g::thin(many).size(), 50u);
}

TEST(DiagramGeometry, Dashes) {
  // The pattern starts with a dash: drawn from 0 to 0.25, left out to 0.5, drawn to 0.75, left out
  // to 1. Each dash is a move and a line, so two dashes make four commands.
  const auto d = g::dashed({{0, 0}, {1, 0}}, 0.25, 0.25);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<MoveTo>(d[0]));
  expectPoint(endOf(d[0]), 0, 0);
  EXPECT_TRUE(std::holds_alternative<LineTo>(d[1]));
  expectPoint(endOf(d[1]), 0.25, 0);
  EXPECT_TRUE(std::holds_alternative<MoveTo>(d[2]));
  expectPoint(endOf(d[2]), 0.5, 0);
  expectPoint(endOf(d[3]), 0.75, 0);
  EXPECT_TRUE(g::dashed({{0, 0}}, 1, 1).empty());
  // A dash runs on through a vertex.
  const auto v = g::dashed({{0, 0}, {0.2, 0}, {0.2, 1}}, 0.4, 0.2);
  // The dash is 0.4 long and meets the vertex after 0.2. It gets a line to the vertex and another
  // 0.2 further, without a move between them, so the corner is drawn joined.
  ASSERT_GE(v.size(), 3u);
  expectPoint(endOf(v[1]), 0.2, 0);
  expectPoint(endOf(v[2]), 0.2, 0.2);
  EXPECT_TRUE(std::holds_alternative<LineTo>(v[2]));
  // A pattern with no length cannot advance: the line stays whole.
  EXPECT_EQ(g::dashed({{0, 0}, {1, 0}}, 0, 0).size(), 2u);
}

TEST(DiagramGeometry, TipShapes) {
  struct Case {
    DiagramTip kind;
    size_t paths;
  };
  // The arguments after the kind are the tip's point, its outward direction, whether the line is
  // double, the tip's length and its half width. An optional last flag marks a tip at the arrow's
  // tail.
  for (const Case c : {Case{DiagramTip::none, 0}, {DiagramTip::arrow, 1}, {DiagramTip::bar, 1},
                       {DiagramTip::harpoon, 1}, {DiagramTip::harpoonOpposite, 1}, {DiagramTip::hook, 1},
                       {DiagramTip::hookOpposite, 1}, {DiagramTip::tail, 1}, {DiagramTip::twoHeads, 2}})
    EXPECT_EQ(g::tip(c.kind, {0, 0}, {1, 0}, false, 0.25, 0.19).size(), c.paths);

  // An arrow head pointing right at (2, 1): barbs behind the point, upper one to the left (up).
  const auto a = g::tip(DiagramTip::arrow, {2, 1}, {1, 0}, false, 0.25, 0.19)[0];
  ASSERT_EQ(a.size(), 3u);
  expectPoint(endOf(a[0]), 1.75, 0.81);
  // Each barb is a quadratic curve whose control point lies half the length behind the point and
  // 0.3 of the half width to the side, so the barb bends in towards the shaft.
  const auto& q = std::get<QuadTo>(a[1]);
  EXPECT_NEAR(q.x1, 1.875, kEps);
  EXPECT_NEAR(q.y1, 1 - 0.3 * 0.19, kEps);
  expectPoint(endOf(a[1]), 2, 1);
  expectPoint(endOf(a[2]), 1.75, 1.19);
  // The second head repeats the first 0.55 of a length further back: its point is at 2 - 0.1375 =
  // 1.8625.
  const auto two = g::tip(DiagramTip::twoHeads, {2, 1}, {1, 0}, false, 0.25, 0.19);
  expectPoint(endOf(two[1][1]), 2 - 0.55 * 0.25, 1);

  // Harpoons keep their barb on the left of the travel direction at either end.
  const auto h = g::tip(DiagramTip::harpoon, {0, 0}, {1, 0}, false, 0.25, 0.19)[0];
  ASSERT_EQ(h.size(), 2u);
  expectPoint(endOf(h[0]), -0.25, -0.19);
  // At the tail the direction points out of the edge, against the travel. The last flag corrects
  // for that: without it the barb would change sides. The stroke also runs the other way, from the
  // point to the barb.
  const auto ht = g::tip(DiagramTip::harpoon, {0, 0}, {-1, 0}, false, 0.25, 0.19, true)[0];
  ASSERT_EQ(ht.size(), 2u);
  expectPoint(endOf(ht[0]), 0, 0);
  expectPoint(endOf(ht[1]), 0.25, -0.19);  // travel is to the right: left is up
  const auto ho = g::tip(DiagramTip::harpoonOpposite, {0, 0}, {1, 0}, false, 0.25, 0.19)[0];
  expectPoint(endOf(ho[1]), -0.25, 0.19);

  // A tail points into the edge.
  const auto t = g::tip(DiagramTip::tail, {0, 0}, {-1, 0}, false, 0.25, 0.19, true)[0];
  // The open side stands at the line's start and the point lies 0.25 inside the edge, the reverse
  // of a head placed there.
  expectPoint(endOf(t[0]), 0, -0.19);
  expectPoint(endOf(t[1]), 0.25, 0);
  expectPoint(endOf(t[2]), 0, 0.19);

  // A single line's bar reaches 0.8 of the half width to each side, 0.152 here, while a double
  // line's bar takes the full half width of 0.3.
  const auto bs = g::tip(DiagramTip::bar, {0, 0}, {1, 0}, false, 0.25, 0.19)[0];
  expectPoint(endOf(bs[0]), 0, -0.8 * 0.19);
  const auto bd = g::tip(DiagramTip::bar, {0, 0}, {1, 0}, true, 0.3, 0.3)[0];
  expectPoint(endOf(bd[1]), 0, 0.3);

  // A hook bulges r past the point and ends 2r beside it: left at the head, right at the tail
  // (seen along the travel direction, which is the opposite of the tail's direction).
  const auto hk = g::tip(DiagramTip::hook, {0, 0}, {1, 0}, false, 0.25, 0.2)[0];
  // The hook is a half circle of radius r = 0.2 / 2 = 0.1, drawn as two quarter arcs: out to (0.1,
  // -0.1), then back to (0, -0.2).
  ASSERT_EQ(hk.size(), 3u);
  expectPoint(endOf(hk[1]), 0.1, -0.1);
  expectPoint(endOf(hk[2]), 0, -0.2);
  const auto hkt = g::tip(DiagramTip::hook, {0, 0}, {-1, 0}, false, 0.25, 0.2, true)[0];
  expectPoint(endOf(hkt[2]), 0, -0.2);
  const auto hko = g::tip(DiagramTip::hookOpposite, {0, 0}, {1, 0}, false, 0.25, 0.2)[0];
  expectPoint(endOf(hko[2]), 0, 0.2);
  // 0.5523 is the usual handle length for a cubic that imitates a quarter circle. The first handle
  // leaves along the line by 0.5523 r, and the second stops 1 - 0.5523 = 0.4477 of r from the
  // line.
  const auto& c = std::get<CubicTo>(hk[1]);
  EXPECT_NEAR(c.x1, 0.5523 * 0.1, kEps);
  EXPECT_NEAR(c.y2, -0.4477 * 0.1, kEps);
}

TEST(DiagramGeometry, TipCuts) {
  // The cut keeps the line from showing through beside the head's point. For a double line it is
  // the sum of the last two arguments, 0.1 + 0.04, times length over 0.6 half widths: 0.14 · 0.3 /
  // (0.6 · 0.3) is about 0.233. A single line is cut by its thickness, and tips that are no heads
  // cut nothing.
  EXPECT_NEAR(g::tipCut(DiagramTip::arrow, true, 0.3, 0.3, 0.1, 0.04), 0.14 / 0.6, kEps);
  EXPECT_NEAR(g::tipCut(DiagramTip::twoHeads, true, 0.3, 0.5, 0.1, 0.04), 0.14 * 0.3 / 0.3, kEps);
  for (DiagramTip k : {DiagramTip::arrow, DiagramTip::harpoon, DiagramTip::harpoonOpposite, DiagramTip::twoHeads})
    EXPECT_EQ(g::tipCut(k, false, 0.25, 0.19, 0.1, 0.04), 0.04);
  for (DiagramTip k : {DiagramTip::none, DiagramTip::bar, DiagramTip::hook, DiagramTip::hookOpposite,
                       DiagramTip::tail})
    for (bool dbl : {false, true}) EXPECT_EQ(g::tipCut(k, dbl, 0.3, 0.3, 0.1, 0.04), 0);
}

// ---------------------------------------------------------------- diagrams

using Cells = std::vector<std::vector<const char16_t*>>;

// Builds the node a parser would deliver. A null text makes a missing cell, and rows may differ in
// length.
std::unique_ptr<DiagramNode> grid(const Cells& cells) {
  auto d = std::make_unique<DiagramNode>(SourceSpan(0, 40));
  for (const auto& r : cells) {
    d->rows.emplace_back();
    for (const char16_t* c : r) d->rows.back().push_back(c ? sym(c) : nullptr);
  }
  return d;
}

// Appends an arrow between two cells, given as row and column from 0, without checking that they
// exist. The reference points into d.arrows, so callers finish with it before they add the next
// arrow.
DiagramArrow& arrow(DiagramNode& d, int fr, int fc, int tr, int tc) {
  DiagramArrow& a = d.arrows.emplace_back();
  // The count already includes the new arrow, so the first span starts at 11 and the next at 12.
  // Distinct starts let a test tell which arrow an item came from.
  a.span = SourceSpan(10 + static_cast<int>(d.arrows.size()), 20);
  a.fromRow = fr, a.fromCol = fc, a.toRow = tr, a.toCol = tc;
  return a;
}

DiagramLabel& label(DiagramArrow& a, const char16_t* text,
                    DiagramLabelPlacement p = DiagramLabelPlacement::automatic) {
  DiagramLabel& l = a.labels.emplace_back();
  l.body = sym(text);
  l.placement = p;
  return l;
}

// Keeps the order of the box's list, since the tests find lines, heads and tails by their index.
std::vector<PathItem> paths(const Box& b) {
  std::vector<PathItem> out;
  for (const auto& it : b.list())
    if (const auto* p = std::get_if<PathItem>(&it)) out.push_back(*p);
  return out;
}

std::vector<GlyphItem> glyphsOf(const Box& b) {
  std::vector<GlyphItem> out;
  for (const auto& it : b.list())
    if (const auto* p = std::get_if<GlyphItem>(&it)) out.push_back(*p);
  return out;
}

// Lays out hand-built diagrams and measures single cells for comparison. lay creates the engine
// that cell and script use, so it has to run before them. It also replaces the parse result, which
// ends the life of the tree that node pointed into.
class DiagramTest : public ::testing::Test {
 protected:
  // Lays the diagram out as the only node of a parse result, so its items can find its id.
  Box lay(std::unique_ptr<DiagramNode> d, std::optional<LatexColor> color = std::nullopt) {
    std::vector<NodePtr> c;
    c.push_back(std::move(d));
    parse_ = std::make_unique<ParseResult>(resultOf(std::move(c)));
    engine_ = std::make_unique<detail::Engine>(*parse_, options_, shaper_);
    // The diagram moved into the parse result, so the tests reach it through this pointer from
    // here on.
    node = parse_->root().items[0]->as<DiagramNode>();
    return engine_->diagram(*node, engine_->ctx0().withColor(color));
  }
  Box cell(const char16_t* t) { return engine_->nodeBox(*sym(t), engine_->ctx0()); }
  // Measures a symbol as an ordinary arrow label is set: script style, not cramped.
  Box script(const char16_t* t) {
    return engine_->nodeBox(*sym(t), engine_->ctx0().withStyle(MathStyle::script, false));
  }

  // Nearly all distances in a diagram are built from these three: x pads the cells and clears the
  // labels, arrows run at the height of axis, and th is the thickness of their lines.
  const double x = lm().xHeight();
  const double axis = constant("axisHeight");
  const double th = constant("fractionRuleThickness");
  const DiagramNode* node = nullptr;
  std::unique_ptr<ParseResult> parse_;
  std::unique_ptr<detail::Engine> engine_;
  FakeShaper shaper_;
  LayoutOptions options_;
};

TEST_F(DiagramTest, EmptyDiagramsGiveTheEmptyBox) {
  // One grid has no rows, the other two rows without cells. Both are empty, and the arrow must not
  // be looked up in them.
  for (const Cells& c : {Cells{}, Cells{{}, {}}}) {
    auto d = grid(c);
    arrow(*d, 0, 0, 0, 1);
    const Box b = lay(std::move(d));
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(b.depth, 0);
    EXPECT_EQ(b.itemCount(), 0u);
  }
}

TEST_F(DiagramTest, OneRowWithAPlainArrow) {
  auto d = grid({{u"A", u"B"}});
  arrow(*d, 0, 0, 0, 1);
  const Box b = lay(std::move(d));
  const Box a = cell(u"A"), bb = cell(u"B");
  // A column's half width is half its widest cell plus a padding of x, and a row gets 0.85 x above
  // and below. The centres are then hw0 + 2.4 + hw1 apart, 2.4 em being the default column
  // separation.
  const double hw0 = a.width / 2 + x, hw1 = bb.width / 2 + x;
  const double ht = std::max(a.height, bb.height) + 0.85 * x, dp = std::max(a.depth, bb.depth) + 0.85 * x;
  const double X0 = hw0, X1 = X0 + hw0 + 2.4 + hw1;
  EXPECT_NEAR(b.width, X1 + hw1, kEps);
  EXPECT_NEAR(b.height, ht, kEps);  // one row: its baseline is the box's
  EXPECT_NEAR(b.depth, dp, kEps);
  EXPECT_EQ(b.italic, 0);
  const auto gl = glyphsOf(b);
  ASSERT_EQ(gl.size(), 2u);
  EXPECT_NEAR(gl[0].x, X0 - a.width / 2, kEps);
  EXPECT_NEAR(gl[1].x, X1 - bb.width / 2, kEps);
  EXPECT_NEAR(gl[0].y, 0, kEps);
  const auto ps = paths(b);
  ASSERT_EQ(ps.size(), 2u);  // line, head
  // v and w are the facing borders of the two padded cells. With one cell in each column they lie
  // exactly the separation of 2.4 em apart.
  const double v = X0 + a.width / 2 + x, w = X1 - bb.width / 2 - x;
  ASSERT_EQ(ps[0].commands.size(), 2u);
  expectPoint(endOf(ps[0].commands[0]), v, -axis);
  expectPoint(endOf(ps[0].commands[1]), w - th, -axis);  // the arrow's cut
  EXPECT_NEAR(ps[0].strokeWidth.value_or(0), th, kEps);
  EXPECT_FALSE(ps[0].fill);
  ASSERT_EQ(ps[1].commands.size(), 3u);
  // The head's point is on the cell border itself, and its barbs start 0.25 back and 0.19 to the
  // side.
  expectPoint(endOf(ps[1].commands[0]), w - 0.25, -axis - 0.19);
  expectPoint(endOf(ps[1].commands[1]), w, -axis);
  // Arrow items carry the arrow's span and the diagram's id, read on demand.
  ASSERT_TRUE(ps[0].info.span);
  EXPECT_EQ(ps[0].info.span->start, 11);
  EXPECT_EQ(ps[0].info.nodeId(), std::optional<std::u16string>(parse_->idOf(*node)));
  EXPECT_TRUE(ps[0].info.classes.empty());
}

TEST_F(DiagramTest, SeparationsAndShortRows) {
  struct Case {
    std::optional<Dimension> rowSep, colSep;
    bool rowOrigins, colOrigins;
  };
  // The cases are the default separations, explicit ones measured between cells, and explicit ones
  // measured between the cells' centres. 10 pt count as 1 em.
  for (const Case& c : {Case{{}, {}, false, false}, Case{Dimension{3, LengthUnit::em}, Dimension{10, LengthUnit::pt},
                                                          false, false},
                        Case{Dimension{3, LengthUnit::em}, Dimension{4, LengthUnit::em}, true, true}}) {
    auto d = grid({{u"A", u"B", u"C"}, {u"D"}});
    d->rowSep = c.rowSep, d->columnSep = c.colSep;
    d->rowSepBetweenOrigins = c.rowOrigins, d->columnSepBetweenOrigins = c.colOrigins;
    const Box b = lay(std::move(d));
    const double rs = c.rowSep ? 3 : 1.8, cs = c.colSep ? (c.colOrigins ? 4 : 1) : 2.4;
    const Box A = cell(u"A"), B = cell(u"B"), C = cell(u"C"), D = cell(u"D");
    // D shares the first column with A, so the wider of the two sets that column's width.
    const double hw0 = std::max(A.width, D.width) / 2 + x, hw1 = B.width / 2 + x, hw2 = C.width / 2 + x;
    // Between origins the distance is the separation alone, however wide the cells are. Otherwise
    // the half widths on both sides are added to it.
    const double X1 = c.colOrigins ? hw0 + cs : hw0 + hw0 + cs + hw1;
    const double X2 = c.colOrigins ? X1 + cs : X1 + hw1 + cs + hw2;
    const double ht0 = std::max({A.height, B.height, C.height}) + 0.85 * x;
    const double dp0 = std::max({A.depth, B.depth, C.depth}) + 0.85 * x;
    // The short row's missing cells count as empty: the row minimum still holds.
    const double ht1 = std::max(D.height + 0.85 * x, 0.85 * x), dp1 = std::max(D.depth + 0.85 * x, 0.85 * x);
    const double Y1 = c.rowOrigins ? ht0 + rs : ht0 + dp0 + rs + ht1;
    // Y1 + dp1 is the full height of the picture. With two rows the box is centred on its
    // baseline, half above and half below, unlike the single row in the test before.
    const double baseline = (Y1 + dp1) / 2;
    EXPECT_NEAR(b.width, X2 + hw2, kEps);
    EXPECT_NEAR(b.height, baseline, kEps);
    EXPECT_NEAR(b.depth, Y1 + dp1 - baseline, kEps);
    const auto gl = glyphsOf(b);
    // Cell glyphs come row by row, so index 3 is D, whose baseline shows where the second row
    // went.
    ASSERT_EQ(gl.size(), 4u);
    EXPECT_NEAR(gl[1].x, X1 - B.width / 2, kEps);
    EXPECT_NEAR(gl[2].x, X2 - C.width / 2, kEps);
    EXPECT_NEAR(gl[3].y, Y1 - baseline, kEps);
    EXPECT_NEAR(gl[0].y, ht0 - baseline, kEps);
  }
}

TEST_F(DiagramTest, ArrowsOutsideTheGridOrToThemselvesAddNothing) {
  const Box plain = lay(grid({{u"A", u"B"}}));
  // In order: an arrow from a cell to itself, a target column past the end, a negative source
  // column, a source row past the end, and a target outside in both directions.
  for (auto [fr, fc, tr, tc] : {std::array{0, 0, 0, 0}, {0, 0, 0, 2}, {0, -1, 0, 1}, {1, 0, 0, 0}, {0, 1, 5, 5}}) {
    auto d = grid({{u"A", u"B"}});
    // The label must go with its arrow; if it stayed, a third glyph would show up in the count.
    label(arrow(*d, fr, fc, tr, tc), u"f");
    const Box b = lay(std::move(d));
    EXPECT_EQ(b.itemCount(), 2u);
    EXPECT_NEAR(b.width, plain.width, kEps);
    EXPECT_NEAR(b.height, plain.height, kEps);
  }
}

TEST_F(DiagramTest, PhantomArrowPlacesOnlyItsLabels) {
  const Box plain = lay(grid({{u"A", u"B"}}));
  for (bool labelled : {false, true}) {
    auto d = grid({{u"A", u"B"}});
    DiagramArrow& a = arrow(*d, 0, 0, 0, 1);
    a.drawn = false;
    a.bend = 60;  // a drawn curve would reach above the row
    if (labelled) label(a, u"f", DiagramLabelPlacement::below);
    const Box b = lay(std::move(d));
    EXPECT_TRUE(paths(b).empty());
    EXPECT_EQ(glyphsOf(b).size(), labelled ? 3u : 2u);
    // Without a label nothing marks the curve, so it must not enlarge the box either, although the
    // bend of 60 degrees is still set.
    if (!labelled) {
      EXPECT_NEAR(b.height, plain.height, kEps);
    }
  }
  // The same bend on a drawn arrow does raise the box, which shows that the comparison above could
  // have failed.
  auto d = grid({{u"A", u"B"}});
  arrow(*d, 0, 0, 0, 1).bend = 60;
  EXPECT_GT(lay(std::move(d)).height, plain.height + 0.1);
}

TEST_F(DiagramTest, LabelPlacement) {
  // script needs the engine that lay creates, so a throwaway diagram is laid out first.
  const Box f = [&] {
    lay(grid({{u"A"}}));
    return script(u"f");
  }();
  const double I = f.width / 2 + 0.5 * x, J = (f.height + f.depth) / 2 + 0.5 * x;
  struct Case {
    bool down;  // an arrow pointing down instead of right
    DiagramLabelPlacement placement;
    bool swap;
    double dx, dy;  // from the curve's midpoint to the label's centre
  };
  using P = DiagramLabelPlacement;
  // Automatic placement takes the left of travel: above an arrow to the right, and to the right of
  // one pointing down. swap moves it to the other side. A label with an explicit side ignores
  // swap, as the case of right with swap shows.
  const Case cases[] = {
      {false, P::automatic, false, 0, -J}, {false, P::automatic, true, 0, J}, {true, P::automatic, false, I, 0},
      {true, P::automatic, true, -I, 0},   {false, P::above, false, 0, -J},   {false, P::below, false, 0, J},
      {false, P::left, false, -I, 0},      {false, P::right, true, I, 0},     {false, P::description, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.down << " " << static_cast<int>(c.placement) << " " << c.swap);
    auto d = c.down ? grid({{u"A"}, {u"B"}}) : grid({{u"A", u"B"}});
    DiagramArrow& a = arrow(*d, 0, 0, c.down ? 1 : 0, c.down ? 0 : 1);
    label(a, u"f", c.placement).swap = c.swap;
    const Box b = lay(std::move(d));
    const auto ps = paths(b);
    ASSERT_FALSE(ps.empty());
    // The curve's midpoint, from the line's start and the head's point.
    const g::Point s = endOf(ps.front().commands.front()), e = endOf(ps.back().commands[1]);
    const g::Point mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
    const auto gl = glyphsOf(b);
    ASSERT_EQ(gl.size(), 3u);
    const GlyphItem& lg = gl.back();  // labels come last
    EXPECT_NEAR(lg.scale, constant("scriptPercentScaleDown"), kEps);
    EXPECT_NEAR(lg.x + f.width / 2, mid.x + c.dx, kEps);
    // A glyph's y is its baseline. Its vertical centre is (height - depth) / 2 above that, which
    // is what the placement centres.
    EXPECT_NEAR(lg.y - (f.height - f.depth) / 2, mid.y + c.dy, kEps);
    // A description label cuts the line around itself.
    const size_t lines = ps.size() - 1;
    EXPECT_EQ(lines, c.placement == P::description ? 2u : 1u);
    if (c.placement == P::description) {
      EXPECT_LE(endOf(ps[0].commands.back()).x, mid.x - I + kEps);
      EXPECT_GE(endOf(ps[1].commands.front()).x, mid.x + I - kEps);
    }
  }
}

TEST_F(DiagramTest, DiagonalAutoLabelMovesAlongBothAxes) {
  auto d = grid({{u"A", nullptr}, {nullptr, u"B"}});
  DiagramLabel& l = label(arrow(*d, 0, 0, 1, 1), u"f");
  // A position of 0.25 is a quarter of the way from the start to the head's point, measured on the
  // full edge and not on the shortened line.
  l.pos = 0.25;
  const Box b = lay(std::move(d));
  const Box f = script(u"f");
  const auto ps = paths(b);
  const g::Point s = endOf(ps[0].commands.front()), e = endOf(ps.back().commands[1]);
  const g::Point at{s.x + (e.x - s.x) / 4, s.y + (e.y - s.y) / 4};
  const GlyphItem lg = glyphsOf(b).back();
  // Going down-right, the left is up-right: the label's lower-left corner is 0.5·x from the point.
  EXPECT_NEAR(lg.x, at.x + 0.5 * x, kEps);
  EXPECT_NEAR(lg.y + f.depth, at.y - 0.5 * x, kEps);
}

TEST_F(DiagramTest, CenterLabelKeepsTextSizeAndColoursFollowPrecedence) {
  // Three distinct colours show which source wins: the label's own, then its arrow's, then the
  // context's for the cells. The first label has no colour and takes the arrow's red.
  const LatexColor red{0xFFFF0000}, blue{0xFF0000FF}, grey{0xFF808080};
  auto d = grid({{u"A", u"B"}});
  DiagramArrow& a = arrow(*d, 0, 0, 0, 1);
  a.color = red;
  label(a, u"f", DiagramLabelPlacement::center);
  label(a, u"g").color = blue;
  const Box b = lay(std::move(d), grey);
  const auto gl = glyphsOf(b);
  ASSERT_EQ(gl.size(), 4u);
  EXPECT_EQ(gl[0].color, grey);  // cells take the context's colour
  EXPECT_NEAR(gl[2].scale, 1, kEps);
  EXPECT_EQ(gl[2].color, red);
  EXPECT_EQ(gl[3].color, blue);
  for (const auto& p : paths(b)) EXPECT_EQ(p.color, red);
}

TEST_F(DiagramTest, BendShiftAndDoubleLines) {
  auto straight = [&](auto setup) {
    auto d = grid({{u"A", u"B"}});
    setup(arrow(*d, 0, 0, 0, 1));
    return lay(std::move(d));
  };
  const Box plain = straight([](DiagramArrow&) {});
  const auto base = paths(plain)[0].commands;
  // v is where the plain arrow starts and w is the point of its head. The variants below are
  // measured against these two.
  const g::Point v = endOf(base[0]), w{endOf(paths(plain)[1].commands[1])};

  // Bending left bulges up, right down; control points sit 0.3915 of the chord from the ends.
  for (double bend : {30.0, -30.0}) {
    const Box b = straight([&](DiagramArrow& a) { a.bend = bend; });
    const auto line = paths(b)[0].commands;
    // A bent line is drawn through its 41 samples. Shortening it for the head changes only the far
    // end, so index 20 is still the middle of the curve.
    ASSERT_EQ(line.size(), 41u);
    const double t = bend * std::numbers::pi / 180;
    const g::Point ov = endOf(line[0]);
    const g::Point mid = endOf(line[20]);
    // Ends on the cell borders along the bent directions; the midpoint by the Bernstein form.
    const double k = 0.3915;
    // The start moves off the axis as well, because the curve leaves the cell along its bent
    // direction and not straight ahead.
    EXPECT_EQ(bend > 0, mid.y < -axis);
    EXPECT_EQ(bend > 0, ov.y < -axis);
    const g::Point head = endOf(paths(b).back().commands[1]);
    const double chord = std::hypot(head.x - ov.x, head.y - ov.y);
    // Both control points lie on the same side of the chord, above it for a positive bend: from
    // the start along the bent direction, and from the head back along its mirror image.
    const g::Point c1{ov.x + std::cos(t) * k * chord, ov.y - std::sin(t) * k * chord};
    const g::Point c2{head.x - std::cos(t) * k * chord, head.y - std::sin(t) * k * chord};
    expectPoint(mid, (ov.x + 3 * c1.x + 3 * c2.x + head.x) / 8, (ov.y + 3 * c1.y + 3 * c2.y + head.y) / 8);
  }

  // Shift left moves the whole edge up (the left of a rightward arrow) by the shift.
  const Box shifted = straight([](DiagramArrow& a) { a.shift = Dimension{0.2, LengthUnit::em}; });
  expectPoint(endOf(paths(shifted)[0].commands[0]), v.x, v.y - 0.2);

  // A double line: two lines ±N apart, cut further back under the bigger head.
  const Box dbl = straight([](DiagramArrow& a) { a.doubleLine = true; });
  // The list holds the left line, the right line and one head shared by both.
  const auto dp = paths(dbl);
  ASSERT_EQ(dp.size(), 3u);
  const int eq = lm().glyph(U'=');
  const double z = lm().metrics(eq).height;
  // The spacing follows the font's equals sign. z - axis - th is half the clear space between its
  // bars, the clear space is at least th, and half a thickness more leads to the middle of each
  // line.
  const double N = std::max(2 * (z - axis - th), th) / 2 + th / 2;
  // This is the tip cut for a double line with a head 0.3 long and 0.3 in half width: both lines
  // end further back, where the head is wide enough to cover them.
  const double cut = (N + th) * 0.3 / (0.6 * 0.3);
  expectPoint(endOf(dp[0].commands[0]), v.x, v.y - N);
  expectPoint(endOf(dp[1].commands[0]), v.x, v.y + N);
  expectPoint(endOf(dp[0].commands[1]), w.x - cut, v.y - N);
  expectPoint(endOf(dp[2].commands[0]), w.x - 0.3, w.y - 0.3);

  // Dotted and dashed lines are broken into several strokes in one item.
  const Box dotted = straight([](DiagramArrow& a) { a.line = DiagramLine::dotted; });
  EXPECT_GT(paths(dotted)[0].commands.size(), 4u);
  const auto dash = paths(straight([](DiagramArrow& a) { a.line = DiagramLine::dashed; }))[0].commands;
  // A dash is 7 thicknesses long and the gap after it 4, so the second dash starts at 11.
  expectPoint(endOf(dash[1]), v.x + 7 * th, v.y);
  expectPoint(endOf(dash[2]), v.x + 11 * th, v.y);
}

TEST_F(DiagramTest, VanishingLineKeepsItsTips) {
  auto d = grid({{nullptr, nullptr}});
  d->columnSepBetweenOrigins = true;
  // An empty cell still has a padding of x on each side, so the facing borders are just 0.001 em
  // apart. That is less than the head's cut, and nothing of the line remains.
  d->columnSep = Dimension{2 * x + 0.001, LengthUnit::em};
  DiagramArrow& a = arrow(*d, 0, 0, 0, 1);
  a.tail = DiagramTip::bar;
  const auto ps = paths(lay(std::move(d)));
  ASSERT_EQ(ps.size(), 2u);  // head and bar, no line
  EXPECT_EQ(ps[0].commands.size(), 3u);
  EXPECT_EQ(ps[1].commands.size(), 2u);
}

TEST_F(DiagramTest, CrossingOverCutsOnlyEarlierLines) {
  // A horizontal and a vertical arrow crossing in the middle of a 3×3 grid.
  auto build = [&](bool over, bool doubleFirst) {
    auto d = grid({{nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr}});
    // The crossing arrow must come after the one it passes over, since only lines drawn earlier
    // are cut.
    arrow(*d, 1, 0, 1, 2).doubleLine = doubleFirst;
    arrow(*d, 0, 1, 2, 1).crossingOver = over;
    return lay(std::move(d));
  };
  const auto plain = paths(build(false, false));
  ASSERT_EQ(plain.size(), 4u);
  const auto cut = paths(build(true, false));
  ASSERT_EQ(cut.size(), 5u);  // first line in two pieces, its head, second line, its head
  // The vertical line's own x is the crossing's x, so the gap can be measured without computing
  // the crossing.
  const double cx = endOf(cut[3].commands[0]).x;
  // Half the gap is 0.75 x plus a thickness, divided by the sine of the crossing angle. The arrows
  // meet at a right angle, so the divisor is 1.
  const double half = 0.75 * x + th;
  // Each end must stay out of the gap and lie within one sampling step of 0.01 of its edge.
  const double endLeft = endOf(cut[0].commands.back()).x, startRight = endOf(cut[1].commands.front()).x;
  EXPECT_LE(endLeft, cx - half + kEps);
  EXPECT_GT(endLeft, cx - half - 0.01);
  EXPECT_GE(startRight, cx + half - kEps);
  EXPECT_LT(startRight, cx + half + 0.01);
  EXPECT_EQ(cut[3].commands.size(), 2u);  // the crossing arrow stays whole
  // Both lines of a double arrow are cut.
  EXPECT_EQ(paths(build(true, true)).size(), 4u + 3u);
}

TEST_F(DiagramTest, ShallowCrossingGapIsCapped) {
  auto build = [&](bool over) {
    auto d = grid({{nullptr, nullptr}, {nullptr, nullptr}});
    // Centres 12 em apart across and 1 em down give two very flat diagonals. The sine between them
    // is about 2/12, or 0.17, well under the limit of 0.3.
    d->columnSepBetweenOrigins = d->rowSepBetweenOrigins = true;
    d->columnSep = Dimension{12, LengthUnit::em};
    d->rowSep = Dimension{1, LengthUnit::em};
    arrow(*d, 0, 0, 1, 1);
    arrow(*d, 1, 0, 0, 1).crossingOver = over;
    return lay(std::move(d));
  };
  const auto plain = paths(build(false));
  const g::Point a0 = endOf(plain[0].commands[0]), a1 = endOf(plain[0].commands[1]);
  const g::Point b0 = endOf(plain[2].commands[0]), b1 = endOf(plain[2].commands[1]);
  const auto cr = g::crossings({a0, a1}, {b0, b1});
  ASSERT_EQ(cr.size(), 1u);
  ASSERT_LT(cr[0].sine, 0.3);
  // The divisor stops at 0.3. With the true sine the gap would be nearly twice as long and could
  // swallow much of the line.
  const double half = (0.75 * x + th) / 0.3;
  const auto cut = paths(build(true));
  ASSERT_EQ(cut.size(), 5u);
  const g::Point e = endOf(cut[0].commands.back()), s = endOf(cut[1].commands.front());
  // The gap is measured along the line here, and 0.011 allows one sampling step of 0.01 and a
  // little rounding.
  EXPECT_NEAR(std::hypot(e.x - cr[0].point.x, e.y - cr[0].point.y), half, 0.011);
  EXPECT_NEAR(std::hypot(s.x - cr[0].point.x, s.y - cr[0].point.y), half, 0.011);
}

TEST_F(DiagramTest, HostileValuesStayFinite) {
  auto d = grid({{u"A", u"B"}});
  DiagramArrow& a = arrow(*d, 0, 0, 0, 1);
  // NaN and 1e300 as angles, a NaN label position, a huge shift and a negative separation go
  // through one layout together. Only finite extents are required; where things end up is left
  // open.
  a.bend = std::nan("");
  a.shift = Dimension{1e9, LengthUnit::pt};
  label(a, u"f").pos = std::nan("");
  arrow(*d, 0, 1, 0, 0).bend = 1e300;
  d->columnSep = Dimension{-5, LengthUnit::em};
  const Box b = lay(std::move(d));
  EXPECT_TRUE(std::isfinite(b.width));
  EXPECT_TRUE(std::isfinite(b.height));
  EXPECT_TRUE(std::isfinite(b.depth));
}

TEST(DiagramFormula, ParsedDiagramAndItsPrefixes) {
  const MathLayout l = lay(u"\\begin{tikzcd} A \\arrow[r] & B \\end{tikzcd}");
  EXPECT_EQ(itemsOf<PathItem>(l).size(), 2u);
  EXPECT_EQ(glyphs(l).size(), 2u);
  const std::u16string src =
      u"\\begin{tikzcd} A \\arrow[r, \"f\", bend left] \\arrow[d, \"g\"' description] & B \\\\ C \\arrow[ur, "
      u"crossing over] & D \\end{tikzcd}";
  // i runs from 0 to the full length, so the empty string, half-written commands, open quotes and
  // a missing end are all laid out, as they are while someone types.
  for (size_t i = 0; i <= src.size(); ++i) {
    const MathLayout p = lay(src.substr(0, i));
    EXPECT_TRUE(std::isfinite(p.root.width) && std::isfinite(p.root.height) && std::isfinite(p.root.depth)) << i;
  }
}


// ---------------------------------------------------------------- from source to picture

// Every point a path command names, control points included.
std::vector<g::Point> pointsOf(const PathItem& p) {
  std::vector<g::Point> out;
  for (const PathCommand& c : p.commands)
    std::visit(
        [&](const auto& v) {
          if constexpr (requires { v.x2; }) out.push_back({v.x2, v.y2});
          if constexpr (requires { v.x1; }) out.push_back({v.x1, v.y1});
          if constexpr (requires { v.x; }) out.push_back({v.x, v.y});
        },
        c);
  return out;
}

// Because control points count, the rectangle contains the curve but can be larger than it. An
// arrow head's control points lie between its point and its barbs, so its bounds are exact. A path
// without points gives an inverted, infinite rectangle.
g::Rect boundsOf(const PathItem& p) {
  g::Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const g::Point& q : pointsOf(p))
    r = {std::min(r.left, q.x), std::min(r.top, q.y), std::max(r.right, q.x), std::max(r.bottom, q.y)};
  return r;
}

// A dashed line is one path with a move at the start of every dash, so the number of moves is the
// number of strokes.
size_t moves(const PathItem& p) {
  size_t n = 0;
  for (const PathCommand& c : p.commands) n += std::holds_alternative<MoveTo>(c);
  return n;
}

bool hasCurve(const PathItem& p) {
  for (const PathCommand& c : p.commands)
    if (std::holds_alternative<QuadTo>(c) || std::holds_alternative<CubicTo>(c)) return true;
  return false;
}

// A x B parsed from source with one arrow to the right; the sizes of a text-style diagram.
struct RealArrow {
  // paths and glyphs are read from layout while the members are being set up, so layout has to
  // stay declared before them.
  explicit RealArrow(const std::u16string& options)
      : layout(lay(u"\\begin{tikzcd} A \\arrow[r" + options + u"] & B \\end{tikzcd}")),
        paths(itemsOf<PathItem>(layout)),
        glyphs(testing::glyphs(layout)) {}
  // The cell glyphs come first, then the labels.
  double cellRight(size_t i) const { return glyphs[i].x + glyphs[i].advance(); }
  // The first two glyphs are A and B, so a label starts at index 2; at() throws if there is none.
  // The metrics are scaled because labels in script size use the same font's unscaled numbers.
  g::Rect labelBox(size_t i = 2) const {
    const GlyphItem& gl = glyphs.at(i);
    const font::GlyphMetrics& gm = gl.font->metrics(gl.glyph);
    return {gl.x, gl.y - gm.height * gl.scale, gl.x + gm.advance * gl.scale, gl.y + gm.depth * gl.scale};
  }
  MathLayout layout;
  std::vector<PathItem> paths;
  std::vector<GlyphItem> glyphs;
};

TEST(DiagramFormula, ArrowOptionsFromSourceReachThePicture) {
  const double x = lm().xHeight(), axis = constant("axisHeight"), th = constant("fractionRuleThickness");
  const double y0 = -axis;                 // a row's arrows run on its math axis
  const double C = 0.25, B = 0.19;         // single-line tips
  const double Cd = 0.3, Bd = 0.3;         // double-line tips
  struct Case {
    const char16_t* options;
    size_t paths;  // lines first, then the head's strokes, then the tail's
    std::function<void(const RealArrow&)> check;
  };
  // Each case appends options to the same arrow, so the checks differ only by what the option
  // changes. For the shifts, no amount means 0.56 x, a bare number multiplies that (2 gives 1.12
  // x), and 2pt is an absolute 0.2 em.
  const Case cases[] = {
      {u"", 2,
       [&](const RealArrow& r) {
         const g::Rect line = boundsOf(r.paths[0]), head = boundsOf(r.paths[1]);
         EXPECT_NEAR(line.top, y0, kEps);
         EXPECT_NEAR(line.bottom, y0, kEps);
         // The line leaves A's cell x beyond its glyph and ends a thickness short of the head's point.
         EXPECT_NEAR(line.left, r.cellRight(0) + x, 1e-3);
         // The line was cut by one thickness, so adding th to its right end leads back to the
         // head's point. Later cases use the same sum.
         EXPECT_NEAR(head.right, line.right + th, kEps);
         EXPECT_NEAR(head.right, r.glyphs[1].x - x, 1e-3);
         EXPECT_NEAR(head.top, y0 - B, kEps);  // both barbs
         EXPECT_NEAR(head.bottom, y0 + B, kEps);
       }},
      {u", harpoon", 2,
       [&](const RealArrow& r) {  // one barb, on the left of travel: above
         const g::Rect head = boundsOf(r.paths[1]);
         EXPECT_NEAR(head.top, y0 - B, kEps);
         EXPECT_NEAR(head.bottom, y0, kEps);
       }},
      {u", harpoon'", 2,
       [&](const RealArrow& r) {
         const g::Rect head = boundsOf(r.paths[1]);
         EXPECT_NEAR(head.top, y0, kEps);
         EXPECT_NEAR(head.bottom, y0 + B, kEps);
       }},
      {u", leftharpoonup", 2,
       [&](const RealArrow& r) {  // no head; the tail's barb also on the left of travel
         const g::Rect line = boundsOf(r.paths[0]), tail = boundsOf(r.paths[1]);
         // The barb's point is on the cell border and the line starts a thickness inside it, just
         // as at a head.
         EXPECT_NEAR(tail.left, line.left - th, kEps);
         EXPECT_NEAR(tail.top, y0 - B, kEps);
         EXPECT_NEAR(tail.bottom, y0, kEps);
       }},
      {u", hook", 3,
       [&](const RealArrow& r) {  // curls up and back past the line's start
         const g::Rect line = boundsOf(r.paths[0]), hook = boundsOf(r.paths[2]);
         ASSERT_TRUE(hasCurve(r.paths[2]));
         EXPECT_NEAR(hook.top, y0 - B, kEps);
         EXPECT_NEAR(hook.bottom, y0, kEps);
         // A hook cuts nothing off, so it starts where the line does and bulges its radius, B / 2,
         // beyond it.
         EXPECT_NEAR(hook.left, line.left - B / 2, kEps);
       }},
      {u", hook'", 3,
       [&](const RealArrow& r) {
         const g::Rect hook = boundsOf(r.paths[2]);
         EXPECT_NEAR(hook.top, y0, kEps);
         EXPECT_NEAR(hook.bottom, y0 + B, kEps);
       }},
      {u", two heads", 3,
       [&](const RealArrow& r) {
         const g::Rect first = boundsOf(r.paths[1]), second = boundsOf(r.paths[2]);
         EXPECT_NEAR(first.right - second.right, 0.55 * C, kEps);
       }},
      {u", tail", 3,
       [&](const RealArrow& r) {  // its point lies C into the edge, its open side at the line's start
         const g::Rect line = boundsOf(r.paths[0]), tail = boundsOf(r.paths[2]);
         EXPECT_NEAR(tail.left, line.left, kEps);
         EXPECT_NEAR(tail.right, line.left + C, kEps);
       }},
      {u", mapsto", 3,
       [&](const RealArrow& r) {  // a bar across the start
         const g::Rect line = boundsOf(r.paths[0]), bar = boundsOf(r.paths[2]);
         EXPECT_NEAR(bar.left, line.left, kEps);
         EXPECT_NEAR(bar.right, line.left, kEps);
         EXPECT_NEAR(bar.bottom - bar.top, 2 * 0.8 * B, kEps);
       }},
      {u", <->", 3,
       [&](const RealArrow& r) {
         const g::Rect line = boundsOf(r.paths[0]), tail = boundsOf(r.paths[2]);
         // The second head cuts the line at its start as well, so its point lies a thickness to
         // the left of the line.
         EXPECT_NEAR(tail.left, line.left - th, kEps);
       }},
      {u", dash", 1, [&](const RealArrow&) {}},
      {u", shift left", 2,
       [&](const RealArrow& r) { EXPECT_NEAR(boundsOf(r.paths[0]).top, y0 - 0.56 * x, kEps); }},
      {u", shift right=2", 2,
       [&](const RealArrow& r) { EXPECT_NEAR(boundsOf(r.paths[0]).top, y0 + 1.12 * x, kEps); }},
      {u", shift left=2pt", 2,
       [&](const RealArrow& r) { EXPECT_NEAR(boundsOf(r.paths[0]).top, y0 - 0.2, kEps); }},
      {u", bend left", 2,
       [&](const RealArrow& r) {  // bulges to the left of travel, ends stay on the cells' borders
         const g::Rect line = boundsOf(r.paths[0]);
         EXPECT_GT(r.paths[0].commands.size(), 20u);
         EXPECT_LT(line.top, y0 - 0.1);
         // The curve leaves A's border already above the axis, so even its lowest point is not
         // below y0.
         EXPECT_LT(line.bottom, y0 + kEps);
       }},
      {u", bend right=45", 2,
       [&](const RealArrow& r) {
         const g::Rect line = boundsOf(r.paths[0]);
         EXPECT_GT(line.bottom, y0 + 0.1);
         EXPECT_GT(line.top, y0 - kEps);
       }},
      {u", dashed", 2,
       [&](const RealArrow& r) {
         EXPECT_GT(moves(r.paths[0]), 3u);
         // The first move and line are the first dash, and their distance is its length.
         const auto& a = std::get<MoveTo>(r.paths[0].commands[0]);
         const auto& b = std::get<LineTo>(r.paths[0].commands[1]);
         EXPECT_NEAR(b.x - a.x, 7 * th, kEps);
       }},
      {u", dotted", 2,
       [&](const RealArrow& r) {
         EXPECT_GT(moves(r.paths[0]), 6u);
         const auto& a = std::get<MoveTo>(r.paths[0].commands[0]);
         const auto& b = std::get<LineTo>(r.paths[0].commands[1]);
         EXPECT_NEAR(b.x - a.x, th, kEps);
       }},
      {u", Rightarrow", 3,
       [&](const RealArrow& r) {  // two lines, one head of the double-line size
         const double upper = boundsOf(r.paths[0]).top, lower = boundsOf(r.paths[1]).top;
         // The two lines lie at equal distances above and below the axis, so their heights add up
         // to twice y0 whatever the spacing is.
         EXPECT_NEAR(upper + lower, 2 * y0, kEps);
         EXPECT_LT(upper, lower);
         EXPECT_NEAR(boundsOf(r.paths[2]).bottom - boundsOf(r.paths[2]).top, 2 * Bd, kEps);
         EXPECT_GT(boundsOf(r.paths[2]).right - boundsOf(r.paths[2]).left, Cd - kEps);
       }},
      {u", equal", 2, [&](const RealArrow&) {}},
      {u", phantom, \"\\otimes\"", 0,
       [&](const RealArrow& r) {  // the label sits on the edge's middle, in text size
         ASSERT_EQ(r.glyphs.size(), 3u);
         const g::Rect l = r.labelBox();
         // Both cells are padded by the same x, so the middle between the two glyphs is also the
         // middle of the edge.
         EXPECT_NEAR((l.left + l.right) / 2, (r.cellRight(0) + r.glyphs[1].x) / 2, 1e-3);
         EXPECT_NEAR((l.top + l.bottom) / 2, y0, kEps);
         EXPECT_EQ(r.glyphs[2].scale, 1);
       }},
      {u", draw=none", 0, [&](const RealArrow&) {}},
      {u", \"f\"", 2,
       [&](const RealArrow& r) {  // above the line, 0.5x clear, in script size
         const g::Rect l = r.labelBox();
         EXPECT_NEAR(l.bottom, y0 - 0.5 * x, kEps);
         EXPECT_LT(r.glyphs[2].scale, 1);
       }},
      {u", \"f\"'", 2, [&](const RealArrow& r) { EXPECT_NEAR(r.labelBox().top, y0 + 0.5 * x, kEps); }},
      {u", \"2\" near start", 2,
       [&](const RealArrow& r) {
         const g::Rect line = boundsOf(r.paths[0]), l = r.labelBox();
         // The position is measured between the cell borders, so the thickness cut off under the
         // head is added back.
         const double start = line.left, end = line.right + th;
         EXPECT_NEAR((l.left + l.right) / 2, start + 0.25 * (end - start), 1e-6);
       }},
      {u", \"d\" description", 3,
       [&](const RealArrow& r) {  // the line is cut around the label, the label sits on it
         const g::Rect l = r.labelBox(), a = boundsOf(r.paths[0]), b = boundsOf(r.paths[1]);
         EXPECT_NEAR((l.top + l.bottom) / 2, y0, kEps);
         // The line keeps 0.5 x clear of the label on both sides, and 0.011 allows for the
         // sampling step.
         EXPECT_LT(a.right, l.left - 0.5 * x + 0.011);
         EXPECT_GT(b.left, l.right + 0.5 * x - 0.011);
       }},
      {u", \"2\" below", 2, [&](const RealArrow& r) { EXPECT_NEAR(r.labelBox().top, y0 + 0.5 * x, kEps); }},
      {u", \"2\" left", 2,
       [&](const RealArrow& r) {  // beside the middle of the edge, 0.5x clear of it
         const g::Rect line = boundsOf(r.paths[0]), l = r.labelBox();
         EXPECT_NEAR(l.right, (line.left + line.right + th) / 2 - 0.5 * x, 1e-6);
         EXPECT_NEAR((l.top + l.bottom) / 2, y0, kEps);
       }},
      {u", \"\\otimes\" marking", 2,
       [&](const RealArrow& r) {  // on the line, in text size, the line not cut
         EXPECT_NEAR((r.labelBox().top + r.labelBox().bottom) / 2, y0, kEps);
         EXPECT_EQ(r.glyphs[2].scale, 1);
       }},
      {u", to=1-2, l", 2,  // an explicit target wins over the direction letters
       [&](const RealArrow& r) { EXPECT_GT(boundsOf(r.paths[1]).right, boundsOf(r.paths[0]).left); }},
      {u", from=1-2, to=1-1", 2,
       [&](const RealArrow& r) {  // the head now sits at A
         EXPECT_NEAR(boundsOf(r.paths[1]).left, r.cellRight(0) + x, 1e-3);
       }},
      {u", red", 2,
       [&](const RealArrow& r) {
         for (const PathItem& p : r.paths) EXPECT_EQ(p.color, LatexColor{0xFFFF0000});
       }},
  };
  for (const Case& c : cases) {
    // A failure inside a check names no case by itself, so the option text is added to its
    // message.
    SCOPED_TRACE(kolvane::toUtf8(c.options));
    const RealArrow r(c.options);
    // The count is asserted first because the checks index into paths without looking at its size.
    ASSERT_EQ(r.paths.size(), c.paths);
    for (const PathItem& p : r.paths) {
      EXPECT_FALSE(p.fill);
      EXPECT_EQ(p.strokeWidth, th);
    }
    c.check(r);
  }
}

TEST(DiagramFormula, CrossingOverFromSource) {
  // The second diagonal passes over the first, whose line is cut in two; the second stays whole.
  const MathLayout l = lay(u"\\begin{tikzcd} A \\arrow[dr] & B \\arrow[dl, crossing over] \\\\ C & D \\end{tikzcd}");
  const auto p = itemsOf<PathItem>(l);
  ASSERT_EQ(p.size(), 5u);  // two pieces and a head, then one line and a head
  // p[0] and p[1] are the pieces of the first line, p[2] is its head and p[3] the second line.
  const g::Rect a = boundsOf(p[0]), b = boundsOf(p[1]), c = boundsOf(p[3]);
  const double half = 0.75 * lm().xHeight() + constant("fractionRuleThickness");  // at a right angle or less
  // The gap is at least twice half long, but along the diagonal. Its horizontal part is still more
  // than half for a line flatter than 60 degrees.
  EXPECT_GT(b.left - a.right, half);
  // The second line reaches across the whole gap, which shows that it was not the one that was
  // cut.
  EXPECT_LT(c.left, a.right);
  EXPECT_GT(c.right, b.left);
  // Without the option nothing is cut.
  EXPECT_EQ(itemsOf<PathItem>(lay(u"\\begin{tikzcd} A \\arrow[dr] & B \\arrow[dl] \\\\ C & D \\end{tikzcd}")).size(),
            4u);
}

TEST(DiagramFormula, DownwardArrowsFromSource) {
  // On an arrow pointing down the left of travel is to the right.
  const double x = lm().xHeight();
  const MathLayout l = lay(u"\\begin{tikzcd} A \\arrow[d, \"f\", shift left, bend left] \\\\ B \\end{tikzcd}");
  const auto p = itemsOf<PathItem>(l);
  const auto gl = glyphs(l);
  ASSERT_EQ(gl.size(), 3u);
  ASSERT_EQ(p.size(), 2u);
  // Without shift and bend the arrow would run down this line through the middle of A.
  const double centre = gl[0].x + gl[0].advance() / 2;
  const g::Rect line = boundsOf(p[0]);
  EXPECT_GT(line.left, centre + 0.56 * x - kEps);  // shifted right, bulging further right
  EXPECT_GT(line.right, centre + 0.56 * x + 0.1);
  EXPECT_GT(gl[2].x, line.left);  // the label on the right as well
  // The head points down.
  const g::Rect head = boundsOf(p[1]);
  // The head reaches below the line because the line is cut short above its point.
  EXPECT_GT(head.bottom, line.bottom);
}


TEST(DiagramFormula, DashesPastTheBudgetAreDrawnSolid) {
  // 60 rows 1,600 em apart: a dotted arrow across them would need some 400,000 dots. It is drawn
  // solid, and a short dotted arrow after it keeps its dots.
  std::u16string src = u"\\begin{tikzcd}[row sep=16000pt] A \\arrow[to=60-1, dotted] \\arrow[r, dotted] & B";
  // 59 more rows make 60, the row that the first arrow names as its target.
  for (int i = 0; i < 59; ++i) src += u"\\\\ C";
  const auto p = itemsOf<PathItem>(lay(src + u"\\end{tikzcd}"));
  ASSERT_EQ(p.size(), 4u);
  // A solid line is a single move and a single line. The 59 steps of 1,600 em make 94,400 em, so
  // the arrow does span all the rows.
  EXPECT_EQ(p[0].commands.size(), 2u);
  EXPECT_GT(boundsOf(p[0]).bottom - boundsOf(p[0]).top, 90000);
  // p[2] is the short arrow's line: one line past the budget must not take the dots from the next.
  EXPECT_GT(moves(p[2]), 5u);
}

}  // namespace
}  // namespace kolvane::layout
