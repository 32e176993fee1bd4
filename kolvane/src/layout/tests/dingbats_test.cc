#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <thread>

#include "glyph_fixture.h"
#include "kolvane/layout/alphabets.h"
#include "kolvane/layout/dingbats.h"

namespace kolvane::layout {
namespace {

using namespace testing;
using detail::drawnSymbol;
using detail::isDrawnSymbol;
constexpr double kEps = 1e-9;

const std::set<char32_t> kSingles{0x2705, 0x2714, 0x2715, 0x2716, 0x2717, 0x2718,
                                  0x274C, 0x274E, 0x2757, 0x2794, 0x279C, 0x2B95};

std::vector<char32_t> allDrawn() {
  std::vector<char32_t> out;
  for (char32_t c = 0x2700; c <= 0x2BFF; ++c)
    if (isDrawnSymbol(c)) out.push_back(c);
  return out;
}

// Indices of the contours that are holes: the inner outlines of the white arrows and the
// arrows cut out of a disc.
bool isHole(char32_t c, size_t contour) {
  if ((c >= 0x2B00 && c <= 0x2B03) || c == 0x2BB8) return contour == 1;
  if (c >= 0x2B88 && c <= 0x2B8B) return contour >= 1;
  return false;
}

TEST(DrawnSymbols, TheSetHas121CodePoints) {
  EXPECT_EQ(allDrawn().size(), 121u);
  for (char32_t c : {0x2B04, 0x2B07, 0x2B0C, 0x2B0D, 0x2B12, 0x2B4C, 0x2B50, 0x2B74, 0x2B75, 0x2B96, 0x2B97, 0x2BB9,
                     0x2BEB, 0x2BF0, 0x2713, 0x2719, 0x274D, 0x2795, 0x0041, 0xF0001}) {
    EXPECT_FALSE(isDrawnSymbol(c)) << std::hex << static_cast<uint32_t>(c);
    EXPECT_EQ(drawnSymbol(c), nullptr);
  }
}

TEST(DrawnSymbols, EveryDrawingIsClosedFiniteAndInsideItsBox) {
  for (char32_t c : allDrawn()) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(c));
    const auto d = drawnSymbol(c);
    ASSERT_NE(d, nullptr);
    ASSERT_GE(d->commands.size(), 4u);
    EXPECT_TRUE(std::holds_alternative<font::MoveTo>(d->commands.front()));
    EXPECT_TRUE(std::holds_alternative<font::ClosePath>(d->commands.back()));
    EXPECT_TRUE(allFinite(d->commands));
    for (const auto& cmd : d->commands)
      EXPECT_TRUE(std::holds_alternative<font::MoveTo>(cmd) || std::holds_alternative<font::LineTo>(cmd) ||
                  std::holds_alternative<font::ClosePath>(cmd));
    EXPECT_GT(d->width, 0.3);
    EXPECT_LT(d->width, 1.2);
    EXPECT_GE(d->height, 0);
    EXPECT_GE(d->depth, 0);
    EXPECT_LT(d->height, 1.1);
    EXPECT_LT(d->depth, 0.6);
    const Bounds b = boundsOf(d->commands);
    EXPECT_GE(b.left, -kEps);
    EXPECT_LE(b.right, d->width + kEps);
    EXPECT_NEAR(std::max(0.0, -b.top), d->height, kEps);
    EXPECT_NEAR(std::max(0.0, b.bottom), d->depth, kEps);
    if (!kSingles.count(c)) {
      // Centred: 0.06 of side bearing each side, the ink centred on the height 0.25.
      EXPECT_NEAR(b.left, 0.06, kEps);
      EXPECT_NEAR(b.right, d->width - 0.06, kEps);
      EXPECT_NEAR(-(b.top + b.bottom) / 2, 0.25, kEps);
    }
  }
}

TEST(DrawnSymbols, OutlinesRunClockwiseAndHolesAgainstThem) {
  for (char32_t c : allDrawn()) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(c));
    const auto contours = contoursOf(drawnSymbol(c)->commands);
    ASSERT_FALSE(contours.empty());
    for (size_t i = 0; i < contours.size(); ++i) {
      ASSERT_GE(contours[i].size(), 3u);
      const double area = drawingArea(contours[i]);
      if (isHole(c, i))
        EXPECT_GT(area, 1e-4) << "contour " << i;
      else
        EXPECT_LT(area, -1e-4) << "contour " << i;
    }
  }
}

TEST(DrawnSymbols, ContourCounts) {
  struct Case {
    char32_t c;
    size_t contours;
  };
  for (const Case& k : std::vector<Case>{{0x2705, 5},     // frame of four bars and the tick
                                         {0x2715, 2},     // two strokes
                                         {0x2757, 2},     // bar and dot
                                         {0x2B00, 2},     // white arrow: outline and inner outline
                                         {0x2B6C, 4},     // head and three dashes
                                         {0x2B72, 2},     // arrow and bar
                                         {0x2B7C, 3},     // arrow and two strokes
                                         {0x2B7E, 4},     // two arrows to bars
                                         {0x2B88, 2},     // disc and cut-out arrow
                                         {0x2B94, 8},     // four arrows of shaft and head
                                         {0x2BB8, 5},     // white arrow, bar and two stubs
                                         {0x2BEE, 2}}) {  // arrow and second head
    EXPECT_EQ(contoursOf(drawnSymbol(k.c)->commands).size(), k.contours) << std::hex << static_cast<uint32_t>(k.c);
  }
  // A disc of radius 0.4 has 64 points.
  EXPECT_EQ(contoursOf(drawnSymbol(0x2B88)->commands)[0].size(), 64u);
}

TEST(DrawnSymbols, ArrowLengthsFollowTheirDirection) {
  auto extent = [](char32_t c) {
    const Bounds b = boundsOf(drawnSymbol(c)->commands);
    return std::pair{b.right - b.left, b.bottom - b.top};
  };
  // Horizontal 0.44, vertical 0.4, diagonal 0.42 half-lengths.
  EXPECT_NEAR(extent(0x2B62).first, 0.88, kEps);
  EXPECT_NEAR(extent(0x2B62).second, 0.24, kEps);
  EXPECT_NEAR(extent(0x2B61).second, 0.8, kEps);
  EXPECT_NEAR(extent(0x2B61).first, 0.24, kEps);
  const double diag = (0.84 + 0.03) / std::sqrt(2.0);  // from the tail's corner to the tip
  EXPECT_NEAR(extent(0x2B67).first, diag, 1e-6);
  // Twins: horizontal pairs one above the other, vertical ones side by side.
  EXPECT_NEAR(extent(0x2B84).second, 0.34 + 0.24, kEps);
  EXPECT_NEAR(extent(0x2B84).first, 0.88, kEps);
  EXPECT_NEAR(extent(0x2B85).first, 0.34 + 0.24, kEps);
  EXPECT_NEAR(extent(0x2B85).second, 0.8, kEps);
  // An arrow to a bar reaches the bar's 0.32 height.
  EXPECT_NEAR(extent(0x2B72).second, 0.32, kEps);
  EXPECT_NEAR(drawnSymbol(0x2794)->width, 1, kEps);
}

// The contours of a drawing in the drawing frame (y up).
std::vector<std::vector<Point>> upContours(char32_t c) {
  auto cs = contoursOf(drawnSymbol(c)->commands);
  for (auto& k : cs)
    for (auto& p : k) p.y = -p.y;
  return cs;
}

Point unitOf(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {std::cos(r), std::sin(r)};
}

// The vertices of a contour that reach farthest along u, and how far apart they lie.
std::pair<size_t, double> front(const std::vector<Point>& k, Point u) {
  double best = -INFINITY;
  for (const Point& p : k) best = std::max(best, p.x * u.x + p.y * u.y);
  std::vector<Point> at;
  for (const Point& p : k)
    if (p.x * u.x + p.y * u.y > best - 1e-9) at.push_back(p);
  double spread = 0;
  for (const Point& a : at)
    for (const Point& b : at) spread = std::max(spread, std::hypot(a.x - b.x, a.y - b.y));
  return {at.size(), spread};
}

// Straight arrows point where their code point says: the tip is the one vertex farthest along
// the direction, and the tail end is not a point; a bar stands beyond the tip.
TEST(DrawnSymbols, StraightArrowsPointTheirWay) {
  struct Range {
    char32_t first;
    std::vector<double> angles;
    size_t contour;  // the contour that carries the tip
    bool bar = false;
  };
  const std::vector<double> four{180, 90, 0, 270}, diagonal{45, 135, 315, 225}, fromNorthWest{135, 45, 315, 225};
  const std::vector<Range> ranges{{0x2B00, diagonal, 0},      {0x2B08, diagonal, 0},
                                  {0x2B60, four, 0},          {0x2B66, fromNorthWest, 0},
                                  {0x2B6A, four, 0},          {0x2B70, four, 0, true},
                                  {0x2B76, fromNorthWest, 0, true}, {0x2B7A, four, 0},
                                  {0x2B88, four, 1},          {0x2B98, four, 0},
                                  {0x2B9C, four, 0},          {0x2BEC, four, 0},
                                  {0x2BB8, {90}, 0},          {0x2794, {0}, 0},
                                  {0x279C, {0}, 0},           {0x2B95, {0}, 0}};
  auto reach = [](const std::vector<Point>& k, Point u) {
    double best = -INFINITY;
    for (const Point& p : k) best = std::max(best, p.x * u.x + p.y * u.y);
    return best;
  };
  for (const Range& r : ranges) {
    for (size_t i = 0; i < r.angles.size(); ++i) {
      const char32_t c = r.first + static_cast<char32_t>(i);
      SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(c));
      const auto cs = upContours(c);
      ASSERT_GT(cs.size(), r.contour);
      const Point u = unitOf(r.angles[i]);
      EXPECT_EQ(front(cs[r.contour], u).first, 1u);
      EXPECT_GT(front(cs[r.contour], {-u.x, -u.y}).second, 0.05);
      if (r.bar) {
        ASSERT_EQ(cs.size(), 2u);
        EXPECT_NEAR(front(cs[1], u).second, 0.32, 1e-9);
        EXPECT_NEAR(reach(cs[1], u) - reach(cs[0], u), 0.06, 1e-9);
      }
    }
  }
  // Both heads of the two-way arrows are tips.
  for (auto [c, a] : std::vector<std::pair<char32_t, double>>{{0x2B64, 0}, {0x2B65, 90}}) {
    const auto k = upContours(c)[0];
    EXPECT_EQ(front(k, unitOf(a)).first, 1u);
    EXPECT_EQ(front(k, unitOf(a + 180)).first, 1u);
  }
}

// The apex of an arrow head: the one vertex equally far from the other two.
Point tipOf(const std::vector<Point>& head) {
  EXPECT_EQ(head.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const Point t = head[i], a = head[(i + 1) % 3], b = head[(i + 2) % 3];
    if (std::abs(std::hypot(a.x - t.x, a.y - t.y) - std::hypot(b.x - t.x, b.y - t.y)) < 1e-7) return t;
  }
  ADD_FAILURE() << "no apex";
  return {};
}

// Bent, curved and drawn-along arrows: the head's tip lies where the path ends, seen from the
// middle of the shaft's butt end where it starts.
TEST(DrawnSymbols, PathArrowsRunFromTheirStartToTheirTip) {
  struct Case {
    char32_t c;
    Point run;  // tip minus start
  };
  auto sum = [](double a1, double l1, double a2, double l2) {
    const Point u = unitOf(a1), v = unitOf(a2);
    return Point{l1 * u.x + l2 * v.x, l1 * u.y + l2 * v.y};
  };
  const double pairs[8][2] = {{270, 180}, {270, 0}, {90, 180}, {90, 0}, {180, 90}, {0, 90}, {180, 270}, {0, 270}};
  std::vector<Case> cases{{0x2B4D, {0.18, -0.92}}, {0x2B4E, {0.18, 0.5}},  {0x2B4F, {0.18, -0.5}},
                          {0x2B5C, {0.4, 0.8}},    {0x2B5D, {0.4, -0.8}},  {0x2B5E, {0.62, -0.2}},
                          {0x2B5F, {0.42, -0.13}}, {0x2B5B, {0.26, -0.8}}};
  const double tab[4][2] = {{0, 270}, {0, 90}, {180, 270}, {180, 90}};
  for (int i = 0; i < 4; ++i) cases.push_back({0x2B0E + static_cast<char32_t>(i), sum(tab[i][0], 0.55, tab[i][1], 0.45)});
  for (int i = 0; i < 4; ++i)
    cases.push_back({0x2B90 + static_cast<char32_t>(i), sum(pairs[i][0], 0.4, pairs[i][1], 0.55)});
  for (int i = 0; i < 8; ++i) {
    cases.push_back({0x2BA0 + static_cast<char32_t>(i), sum(pairs[i][0], 0.32, pairs[i][1], 0.6)});
    cases.push_back({0x2BA8 + static_cast<char32_t>(i), sum(pairs[i][0], 0.42, pairs[i][1], 0.62)});
    cases.push_back({0x2BB0 + static_cast<char32_t>(i), sum(pairs[i][0], 0.4, pairs[i][1], 0.55)});
  }
  // The U-turns run from the lower tail to the upper tip, turned by 0, 270, 180, 90 degrees;
  // the open circles go round clockwise (U+2B6E) and anticlockwise (U+2B6F).
  const double turns[4] = {0, 270, 180, 90};
  for (int i = 0; i < 4; ++i) cases.push_back({0x2B8C + static_cast<char32_t>(i), sum(turns[i] + 90, 0.4, 0, 0)});
  const double chord = 0.3 * (std::cos(115 * std::numbers::pi / 180) - std::cos(65 * std::numbers::pi / 180));
  cases.push_back({0x2B6E, {chord, 0}});
  cases.push_back({0x2B6F, {-chord, 0}});
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(k.c));
    const auto cs = upContours(k.c);
    ASSERT_GE(cs.size(), 2u);
    const Point start{(cs[0].front().x + cs[0].back().x) / 2, (cs[0].front().y + cs[0].back().y) / 2};
    const Point tip = tipOf(cs[1]);
    EXPECT_NEAR(tip.x - start.x, k.run.x, 1e-6);
    EXPECT_NEAR(tip.y - start.y, k.run.y, 1e-6);
  }
}

// Pairs: horizontal ones one above the other (the first above), vertical ones side by side
// (the first on the left), each pointing its own way.
TEST(DrawnSymbols, TwinArrowsStandInOrder) {
  struct Case {
    char32_t c;
    double first, second;
    size_t perArrow;  // contours of one arrow
  };
  for (const Case& k : std::vector<Case>{{0x2B7E, 0, 180, 2},
                                         {0x2B7F, 90, 270, 2},
                                         {0x2B80, 180, 0, 1},
                                         {0x2B81, 90, 270, 1},
                                         {0x2B82, 0, 180, 1},
                                         {0x2B83, 270, 90, 1},
                                         {0x2B84, 180, 180, 1},
                                         {0x2B85, 90, 90, 1},
                                         {0x2B86, 0, 0, 1},
                                         {0x2B87, 270, 270, 1}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(k.c));
    const auto cs = upContours(k.c);
    ASSERT_EQ(cs.size(), 2 * k.perArrow);
    const auto& a = cs[0];
    const auto& b = cs[k.perArrow];
    const bool horizontal = std::fmod(k.first, 180) == 0;
    auto mid = [](const std::vector<Point>& p, bool y) {
      double lo = INFINITY, hi = -INFINITY;
      for (const Point& q : p) lo = std::min(lo, y ? q.y : q.x), hi = std::max(hi, y ? q.y : q.x);
      return (lo + hi) / 2;
    };
    if (horizontal)
      EXPECT_NEAR(mid(a, true) - mid(b, true), 0.34, 1e-9);
    else
      EXPECT_NEAR(mid(b, false) - mid(a, false), 0.34, 1e-9);
    EXPECT_EQ(front(a, unitOf(k.first)).first, 1u);
    EXPECT_EQ(front(b, unitOf(k.second)).first, 1u);
  }
}

TEST(DrawnSymbols, OneSharedDrawingPerCodePoint) {
  const auto a = drawnSymbol(0x2714);
  EXPECT_EQ(a, drawnSymbol(0x2714));
  // Threads that race for the same entries all get the same drawings.
  const std::vector<char32_t> cps = allDrawn();
  std::vector<std::vector<const detail::DrawnSymbol*>> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t)
    threads.emplace_back([&, t] {
      for (char32_t c : cps) seen[t].push_back(drawnSymbol(c).get());
    });
  for (auto& th : threads) th.join();
  for (size_t t = 1; t < seen.size(); ++t) EXPECT_EQ(seen[t], seen[0]);
}

using Dingbats = GlyphTest;

TEST_F(Dingbats, ScaledToTheStyleAsOneFilledPath) {
  const auto d = drawnSymbol(0x2B95);
  LayoutContext c = styled(MathStyle::script);
  c.color = LatexColor{0xFF00FF00u};
  const double f = c.scale();
  const auto b = engine.dingbat(0x2B95, c, node());
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->width, d->width * f, kEps);
  EXPECT_NEAR(b->height, d->height * f, kEps);
  EXPECT_NEAR(b->depth, d->depth * f, kEps);
  ASSERT_EQ(b->itemCount(), 1u);
  const auto& p = std::get<PathItem>(b->list()[0]);
  EXPECT_TRUE(p.fill);
  EXPECT_FALSE(p.strokeWidth);
  EXPECT_FALSE(p.source);
  EXPECT_EQ(p.color, c.color);
  const auto a = pointsOf(d->commands), s = pointsOf(p.commands);
  ASSERT_EQ(a.size(), s.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(s[i].x, a[i].x * f, kEps);
    EXPECT_NEAR(s[i].y, a[i].y * f, kEps);
  }
  EXPECT_FALSE(engine.dingbat(0x2B74, c, node()));
}

TEST_F(Dingbats, ReachedFromTheLayoutWhenTheMainFontLacksTheGlyph) {
  for (char32_t c : {0x2714, 0x2B88, 0x2BA8}) {
    if (lm().glyph(c) > 0) continue;
    const std::u16string src = fromCodePoint(c);
    const auto items = lay(src).items();
    ASSERT_EQ(items.size(), 1u);
    const auto* p = std::get_if<PathItem>(&items[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->fill);
  }
}

}  // namespace
}  // namespace kolvane::layout
