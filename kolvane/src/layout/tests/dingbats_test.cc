#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "glyph_fixture.h"
#include "layout/alphabets.h"
#include "layout/dingbats.h"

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
