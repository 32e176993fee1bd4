/*
 * Checks the two functions that shape pen ink: strokeOutline turns points and widths into a
 * fillable path, and thinEnds narrows the widths near a stroke's tips. The geometry tests take the
 * path apart into loops and look at their number, start points and winding, so they need no
 * canvas. Two tests paint the path instead and read pixels back, which shows how overlapping loops
 * combine. The golden picture is where both functions run in sequence, thinned widths going into
 * the outline.
 */
#include "editor/ink_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <numbers>

namespace vellumor::editor {
namespace {

using toolkit::Path;
using toolkit::Point;

// Each closed sub-path as the polygon of its on-curve and control points, which is enough to
// read its winding and where it lies.
std::vector<std::vector<Point>> subPaths(const Path& path) {
  std::vector<std::vector<Point>> out;
  const auto& pts = path.points();
  // k walks the point list separately from the verbs: Move and Line use one point, Quad two, Cubic
  // three and Close none. The path must open with a Move, because the other drawing verbs append
  // to out.back().
  size_t k = 0;
  for (Path::Verb v : path.verbs()) {
    switch (v) {
      case Path::Verb::Move: out.push_back({pts[k++]}); break;
      case Path::Verb::Line: out.back().push_back(pts[k++]); break;
      case Path::Verb::Quad: out.back().push_back(pts[k]); out.back().push_back(pts[k + 1]); k += 2; break;
      case Path::Verb::Cubic:
        for (int i = 0; i < 3; ++i) out.back().push_back(pts[k + size_t(i)]);
        k += 3;
        break;
      case Path::Verb::Close: break;
    }
  }
  return out;
}

// Twice the signed area, with the last point joined back to the first. It is positive when the
// ring turns from +x towards +y: (0,0), (1,0), (1,1), (0,1) gives 2. Rings of one or two points
// sum to zero.
double shoelace(const std::vector<Point>& ring) {
  double s = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    Point a = ring[i], b = ring[(i + 1) % ring.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s;
}

// A body loop has lines or quadratics; a cap or dot has only cubics.
size_t bodies(const Path& path) {
  size_t n = 0;
  // Set by the first Line or Quad after a Move, so a loop with many of them is counted once; the
  // next Move clears it.
  bool inBody = false;
  for (Path::Verb v : path.verbs()) {
    if (v == Path::Verb::Move) inBody = false;
    if ((v == Path::Verb::Line || v == Path::Verb::Quad) && !inBody) {
      inBody = true;
      ++n;
    }
  }
  return n;
}

TEST(StrokeOutline, EmptyInputGivesEmptyPath) {
  EXPECT_TRUE(strokeOutline({}, {}).isEmpty());
  // Points need widths and widths need points: with either list empty there is no pair to draw.
  EXPECT_TRUE(strokeOutline({{1, 1}, {2, 2}}, {}).isEmpty());
  EXPECT_TRUE(strokeOutline({}, {3}).isEmpty());
}

TEST(StrokeOutline, OnePointIsACircleOfItsWidth) {
  Path p = strokeOutline({{10, 20}}, {8});
  ASSERT_EQ(p.verbs().size(), 6u);  // move, four cubics, close
  EXPECT_EQ(p.verbs()[0], Path::Verb::Move);
  // The radius is half the width, 8 / 2 = 4, and the circle starts at its +x side: 10 + 4 = 14.
  EXPECT_EQ(p.points()[0], (Point{14, 20}));
  // First cubic: controls (cx + r, cy + k), (cx + k, cy + r), end (cx, cy + r).
  EXPECT_NEAR(p.points()[1].y, 20 + 0.5523 * 4, 1e-12);
  EXPECT_NEAR(p.points()[2].x, 10 + 0.5523 * 4, 1e-12);
  EXPECT_EQ(p.points()[3], (Point{10, 24}));
}

TEST(StrokeOutline, PointsWithinSpacingBecomeOneDotAtTheEnd) {
  // Minimum spacing is 0.45 * mean width = 1.8 here; the dot takes the largest width.
  Path p = strokeOutline({{0, 0}, {0.5, 0}, {1, 0.2}}, {4, 4, 6});
  ASSERT_EQ(p.verbs().size(), 6u);
  // Radius 6 / 2 = 3 around the last point (1, 0.2) puts the start at x = 4.
  EXPECT_EQ(p.points()[0], (Point{4, 0.2}));
  Path repeat = strokeOutline({{5, 5}, {5, 5}}, {2, 2});
  ASSERT_EQ(repeat.verbs().size(), 6u);
  EXPECT_EQ(repeat.points()[0], (Point{6, 5}));
}

TEST(StrokeOutline, StraightStrokeIsOneCapsule) {
  Path p = strokeOutline({{0, 0}, {50, 0}}, {4, 4});
  // One body plus a separate cap loop at each end.
  EXPECT_EQ(subPaths(p).size(), 3u);
  EXPECT_EQ(bodies(p), 1u);
}

TEST(StrokeOutline, ExtraWidthsOrPointsAreIgnored) {
  Path a = strokeOutline({{0, 0}, {50, 0}}, {4, 4, 100});
  Path b = strokeOutline({{0, 0}, {50, 0}, {900, 900}}, {4, 4});
  Path c = strokeOutline({{0, 0}, {50, 0}}, {4, 4});
  // Input is cut to the shorter of the two lists, so the stray width 100 and the far point (900,
  // 900) must leave no trace, not even a rounding difference.
  EXPECT_EQ(a.points(), c.points());
  EXPECT_EQ(b.points(), c.points());
}

// 41 points run out along y = 0 to x = 80, then 40 run back along y = 1. The direction almost
// reverses at one point, and with any width above 1 the two legs overlap.
std::vector<Point> hairpin() {
  std::vector<Point> p;
  for (int i = 0; i <= 40; ++i) p.push_back({i * 2.0, 0});
  for (int i = 1; i <= 40; ++i) p.push_back({80 - i * 2.0, 1.0});
  return p;
}

TEST(StrokeOutline, HairpinSplitsIntoTwoRunsAndGentleCurveStaysOne) {
  auto pin = hairpin();
  Path p = strokeOutline(pin, std::vector<double>(pin.size(), 3));
  // The outline is cut at the turn, and each run carries its own body and two caps: 2 * 3 = 6
  // sub-paths.
  EXPECT_EQ(bodies(p), 2u);
  EXPECT_EQ(subPaths(p).size(), 6u);

  std::vector<Point> arc;
  for (int i = 0; i <= 60; ++i) {
    double a = i * std::numbers::pi / 120;  // a quarter circle
    arc.push_back({100 * std::cos(a), 100 * std::sin(a)});
  }
  Path q = strokeOutline(arc, std::vector<double>(arc.size(), 3));
  EXPECT_EQ(bodies(q), 1u);
}

TEST(StrokeOutline, EverySubPathWindsTheSameWay) {
  std::vector<std::vector<Point>> strokes = {hairpin()};
  std::vector<Point> zig, back;
  // The sign flips every three points while the height grows, for instance from y = 2 at i = 2 to
  // y = -3 at i = 3, so the corners get sharper along the stroke.
  for (int i = 0; i < 30; ++i) zig.push_back({i * 5.0, (i % 6 < 3 ? 1.0 : -1.0) * i});
  for (int i = 0; i < 50; ++i) back.push_back({200 - i * 4.0, 30 * std::sin(i / 5.0)});
  strokes.push_back(zig);
  strokes.push_back(back);
  for (const auto& s : strokes) {
    std::vector<double> w;
    for (size_t i = 0; i < s.size(); ++i) w.push_back(2 + double(i % 5));
    // The loops of one stroke overlap. Under a nonzero fill equal directions add up, while
    // opposite ones would cancel and leave a gap. Zero is accepted for a loop that has collapsed
    // to no area.
    for (const auto& ring : subPaths(strokeOutline(s, w))) EXPECT_GE(shoelace(ring), 0);
  }
}

TEST(StrokeOutline, PaintsAClosedBandWithoutHoles) {
  auto pin = hairpin();
  toolkit::Image img = toolkit::Image::create(100, 20);
  auto canvas = toolkit::Canvas::forImage(img);
  // The shift keeps the whole band on the image: at width 6 it covers about x 7 to 93 and y 5 to
  // 12, so (50, 1) lies above it and (97, 8) beyond the turn.
  canvas->translate(10, 8);
  canvas->drawPath(strokeOutline(pin, std::vector<double>(pin.size(), 6)),
                   toolkit::Paint::fill(toolkit::colors::kBlack));
  // Along the band, on the turn's cap and between the two legs: all ink.
  for (Point q : {Point{20, 8}, Point{60, 9}, Point{86, 8.5}, Point{11, 8}})
    EXPECT_GT(img.pixel(int(q.x), int(q.y)).opacity(), 0.9) << q.x << "," << q.y;
  EXPECT_EQ(img.pixel(50, 1).alpha(), 0);
  EXPECT_EQ(img.pixel(97, 8).alpha(), 0);
}

// Strokes of every kind in one picture, compared with the committed one. A change of the
// outline rules shows here; VELLUMOR_UPDATE_GOLDEN=1 writes the picture afresh.
TEST(StrokeOutline, MatchesTheGoldenPicture) {
  toolkit::Image img = toolkit::Image::create(320, 160);
  auto canvas = toolkit::Canvas::forImage(img);
  canvas->scale(2, 2);
  auto fill = [&](const std::vector<Point>& p, const std::vector<double>& w) {
    canvas->drawPath(strokeOutline(p, thinEnds(p, w)), toolkit::Paint::fill(toolkit::colors::kBlack));
  };
  auto pin = hairpin();
  // Stretching y by 8 puts the legs at y = 12 and y = 20, so at width 4 they stay apart here,
  // unlike in the band test.
  for (Point& q : pin) q = {q.x + 10, q.y * 8 + 12};
  fill(pin, std::vector<double>(pin.size(), 4));
  std::vector<Point> spiral, wave, zig;
  std::vector<double> ws, ww, wz;
  for (int i = 0; i < 120; ++i) {
    double a = i * 0.12, r = 4 + i * 0.22;
    spiral.push_back({50 + r * std::cos(a), 50 + r * std::sin(a)});
    // The width climbs from 1 to about 3.4 and drops back every 30 points, which puts sudden width
    // changes into the picture.
    ws.push_back(1 + 2.5 * (i % 30) / 30.0);
  }
  for (int i = 0; i < 80; ++i) {
    wave.push_back({95 + i * 0.75, 50 + 12 * std::sin(i / 6.0)});
    ww.push_back(3 + 2 * std::sin(i / 9.0));
  }
  for (int i = 0; i < 30; ++i) {
    // The factor runs 0, 1, 2, 3, 2, 1, so y goes 5, 11, 17, 23, 17, 11 and repeats.
    zig.push_back({100 + i * 2.0, 5 + (i % 6 < 3 ? i % 3 : 3 - i % 3) * 6.0});
    wz.push_back(2.5);
  }
  fill(spiral, ws);
  fill(wave, ww);
  fill(zig, wz);
  fill({{140, 70}}, {5});
  const std::string golden = std::string(PEN_TEST_DATA) + "/outline_golden.png";
  // After writing, the test goes on to load that same file, so an update run compares the picture
  // with itself.
  if (std::getenv("VELLUMOR_UPDATE_GOLDEN")) ASSERT_TRUE(img.writePng(golden).has_value());
  auto want = toolkit::Image::load(golden);
  ASSERT_TRUE(want.has_value()) << golden;
  ASSERT_EQ(want->width(), img.width());
  ASSERT_EQ(want->height(), img.height());
  int differ = 0, inked = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      int a = img.pixel(x, y).alpha(), b = want->pixel(x, y).alpha();
      // Small differences in edge smoothing are let through; a pixel counts only when its alpha is
      // off by more than 64.
      if (std::abs(a - b) > 64) ++differ;
      if (a > 128) ++inked;
    }
  // Guards against two blank pictures matching. The limit below is 320 * 160 / 200 = 256 differing
  // pixels.
  EXPECT_GT(inked, 2000);
  EXPECT_LT(differ, img.width() * img.height() / 200);
}

TEST(ThinEnds, ShortStrokesKeepTheirWidths) {
  std::vector<double> w{3, 4};
  // This stroke is 100 long against a largest width of 4, so it is having just two points that
  // keeps its widths.
  EXPECT_EQ(thinEnds({{0, 0}, {100, 0}}, w), w);
  // Not longer than its largest width.
  std::vector<double> w3{5, 5, 5};
  EXPECT_EQ(thinEnds({{0, 0}, {2, 0}, {4, 0}}, w3), w3);
  std::vector<double> same = w3;
  // The in-place form reports whether it changed anything; here the length 4 is below the width 5.
  EXPECT_FALSE(thinEndsInPlace({{0, 0}, {2, 0}, {4, 0}}, same));
}

TEST(ThinEnds, LongStrokeEndsNarrowToSixTenths) {
  std::vector<Point> p;
  for (int i = 0; i <= 100; ++i) p.push_back({i * 2.0, 0});
  std::vector<double> w(p.size(), 4);
  auto t = thinEnds(p, w);
  EXPECT_DOUBLE_EQ(t.front(), 4 * 0.6);
  EXPECT_DOUBLE_EQ(t.back(), 4 * 0.6);
  // Taper length 2 * 4 = 8 units: from index 4 to 96 nothing changes.
  for (size_t i = 4; i <= 96; ++i) EXPECT_DOUBLE_EQ(t[i], 4) << i;
  // Index 2 is 4 units from the tip, halfway along the taper, so it must still be narrower than
  // the full width.
  EXPECT_LT(t[2], 4);
}

}  // namespace
}  // namespace vellumor::editor
