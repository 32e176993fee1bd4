#include <gtest/gtest.h>

#include <tuple>

#include "glyph_fixture.h"

namespace kolvane::layout {
namespace {

using namespace testing;
constexpr double kEps = 1e-9;

class Synthetic : public GlyphTest {
 protected:
  Box draw(char32_t c, const LayoutContext& ctx) {
    auto b = engine.synthetic(c, node(), ctx);
    EXPECT_TRUE(b) << std::hex << static_cast<uint32_t>(c);
    return b ? *b : Box();
  }
  Box draw(char32_t c) { return draw(c, ctx()); }
  static const PathItem& path(const Box& b, size_t i = 0) { return std::get<PathItem>(b.list().at(i)); }
  double A() { return constant("axisHeight"); }
  double T() { return constant("fractionRuleThickness"); }
};

std::vector<char32_t> drawnHere() {
  std::vector<char32_t> out{0x244A, 0x24C8, 0x2641, 0x2721, 0x27CA, 0x27CE, 0x27CF, 0x1D15D};
  for (char32_t c = 0xF0001; c <= 0xF0026; ++c) out.push_back(c);
  for (char32_t c = 0xF0029; c <= 0xF002E; ++c) out.push_back(c);
  return out;
}

TEST_F(Synthetic, EveryCodePointGivesAPathInSaneBounds) {
  LayoutContext red = ctx();
  red.color = LatexColor{0xFFFF0000u};
  for (MathStyle st : {MathStyle::display, MathStyle::text, MathStyle::scriptScript}) {
    const LayoutContext c = red.withStyle(st, false);
    const double s = c.scale();
    for (char32_t cp : drawnHere()) {
      SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(cp) << " style " << static_cast<int>(st));
      const Box b = draw(cp, c);
      ASSERT_GE(b.itemCount(), 1u);
      EXPECT_LE(b.itemCount(), 2u);
      EXPECT_GT(b.width, 0);
      EXPECT_LT(b.width, 1.6 * s);
      EXPECT_LT(b.height, 1.6 * s);
      EXPECT_LT(b.depth, 1.6 * s);
      EXPECT_EQ(b.italic, 0);
      EXPECT_EQ(b.topAccent, 0);
      for (const auto& it : b.list()) {
        const auto& p = std::get<PathItem>(it);
        EXPECT_EQ(p.color, red.color);
        EXPECT_EQ(p.info.span, SourceSpan(0, 1));
        ASSERT_FALSE(p.commands.empty());
        EXPECT_TRUE(std::holds_alternative<font::MoveTo>(p.commands.front()));
        EXPECT_TRUE(allFinite(p.commands));
        // Filled xor stroked, as drawn shapes are.
        EXPECT_NE(p.fill, p.strokeWidth.has_value());
        if (p.strokeWidth) {
          EXPECT_GT(*p.strokeWidth, 0);
        }
        if (p.source) continue;
        const Bounds r = boundsOf(p.commands);
        // Ink stays near the box; the steep arrows' barbs may stick out a little.
        EXPECT_GT(r.left, -0.05 * s);
        EXPECT_LT(r.right, b.width + 0.05 * s);
        EXPECT_GT(r.top, -b.height - 0.2 * s);
        EXPECT_LT(r.bottom, b.depth + 0.2 * s);
      }
    }
  }
}

TEST_F(Synthetic, UnknownCodePointsGiveNone) {
  for (char32_t c : {0xF0000, 0xF0027, 0xF0028, 0xF002F, 0x41, 0x2B04, 0x10FFFF})
    EXPECT_FALSE(engine.synthetic(c, node(), ctx())) << std::hex << static_cast<uint32_t>(c);
}

TEST_F(Synthetic, DoubleBracketsShareTheirBars) {
  const double s = 1;
  std::vector<std::vector<PathCommand>> cmds;
  for (char32_t c = 0xF0001; c <= 0xF0004; ++c) {
    const Box b = draw(c);
    EXPECT_NEAR(b.width, 0.46 * s, kEps);
    EXPECT_NEAR(b.height, 0.75 * s, kEps);
    EXPECT_NEAR(b.depth, 0.25 * s, kEps);
    EXPECT_EQ(path(b).strokeWidth, 1.2 * T());
    cmds.push_back(path(b).commands);
  }
  // \llceil and \llfloor differ only in the cap's height (item y, so negated).
  ASSERT_EQ(cmds[0].size(), 6u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(cmds[0][i], cmds[2][i]);
  EXPECT_NEAR(std::get<font::MoveTo>(cmds[0][4]).y, -0.75, kEps);
  EXPECT_NEAR(std::get<font::MoveTo>(cmds[2][4]).y, 0.25, kEps);
}

TEST_F(Synthetic, BigOperatorsAreCentredOnTheAxis) {
  for (char32_t c : {0xF001D, 0xF001E}) {
    for (MathStyle st : {MathStyle::display, MathStyle::text}) {
      const Box b = draw(c, styled(st));
      const double tall = st == MathStyle::display ? 1.4 : 1;
      EXPECT_NEAR(b.height + b.depth, tall + 0.065, kEps);
      EXPECT_NEAR((b.height - b.depth) / 2, A(), kEps);
      EXPECT_EQ(path(b).strokeWidth, 0.065);
    }
  }
  // \nplus stands on the baseline: half a stroke of depth below it.
  const Box n = draw(0xF0013);
  EXPECT_NEAR(n.depth, 0.6 * T(), kEps);
  EXPECT_NEAR(n.height, 0.5552 + 0.6 * T(), kEps);
}

TEST_F(Synthetic, StrokedBoxesHaveHalfAStrokeOfDepth) {
  for (char32_t c : {0xF002D, 0xF002E, 0xF0016, 0xF002B, 0xF002C}) {
    const Box b = draw(c);
    const double t = *path(b).strokeWidth;
    EXPECT_NEAR(b.depth, t / 2, kEps) << std::hex << static_cast<uint32_t>(c);
  }
  // The down brace pieces hang 0.2 below the baseline, drawn 0.08 thick.
  const Box down = draw(0xF0029);
  EXPECT_NEAR(down.height, 0.04, kEps);
  EXPECT_NEAR(down.depth, 0.24, kEps);
  EXPECT_NEAR(down.width, 0.45, kEps);
}

TEST_F(Synthetic, MirroredPairs) {
  struct Pair {
    char32_t left, right;
    double width;
  };
  for (const Pair& p : std::vector<Pair>{{0xF002D, 0xF002E, 0.3}, {0xF0029, 0xF002A, 0.45}, {0xF0011, 0xF0012, 12.0 / 18},
                                         {0xF0014, 0xF0015, 14.0 / 18}}) {
    const Box l = draw(p.left), r = draw(p.right);
    EXPECT_NEAR(l.width, p.width, kEps);
    EXPECT_NEAR(r.width, p.width, kEps);
    const auto a = pointsOf(path(l).commands), b = pointsOf(path(r).commands);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].x, p.width - b[i].x, kEps);
      EXPECT_NEAR(a[i].y, b[i].y, kEps);
    }
  }
}

TEST_F(Synthetic, WavesMayEndAboveTheBaseline) {
  const double k = 0.12;
  const Box photon = draw(0xF000F), gluon = draw(0xF0010);
  EXPECT_NEAR(photon.depth, k - A(), kEps);
  EXPECT_NEAR(gluon.depth, k - A(), kEps);
  EXPECT_LT(photon.depth, 0);
  EXPECT_NEAR(photon.width, 1.2, kEps);
  EXPECT_NEAR(photon.height, A() + k, kEps);
  EXPECT_NEAR(gluon.height, A() + 4.4 * 0.3 / (2 * std::numbers::pi), kEps);
  EXPECT_EQ(path(gluon).commands.size(), 97u);
  EXPECT_EQ(path(draw(0xF0024)).commands.size(), 99u);
}

TEST_F(Synthetic, EveryLengthFollowsTheStyle) {
  const double k = constant("scriptPercentScaleDown");
  for (char32_t c : {0xF0016, 0xF0001, 0xF0025, 0xF000A, 0x2721}) {
    const Box big = draw(c), small = draw(c, styled(MathStyle::script));
    EXPECT_NEAR(small.width, big.width * k, kEps);
    EXPECT_NEAR(small.height, big.height * k, kEps);
    const auto a = pointsOf(path(big).commands), b = pointsOf(path(small).commands);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i].y, a[i].y * k, kEps);
  }
}

TEST_F(Synthetic, HolesRunAgainstTheirOutline) {
  // The whole note: head, then the reversed hole; both four cubics.
  const auto c = contoursOf(path(draw(0x1D15D)).commands);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_LT(drawingArea(c[0]) * drawingArea(c[1]), 0);
  // The bell's clapper overlaps the rim and must fill with it: same sense.
  const auto bell = contoursOf(path(draw(0xF001F)).commands);
  ASSERT_EQ(bell.size(), 2u);
  EXPECT_GT(drawingArea(bell[0]) * drawingArea(bell[1]), 0);
}

TEST_F(Synthetic, CircledLetterAndTurnedLetters) {
  const Box cs = draw(0x24C8);
  ASSERT_EQ(cs.itemCount(), 2u);
  EXPECT_EQ(path(cs, 0).strokeWidth, T());
  ASSERT_TRUE(path(cs, 1).source);
  EXPECT_EQ(path(cs, 1).source->glyph, lm().glyph('S'));
  EXPECT_NEAR(path(cs, 1).source->transform.a, 0.7 / lm().unitsPerEm(), kEps);
  // \Finv is the F upside down, \Game a half-turned sans-serif G.
  const auto finv = engine.synthetic(0x2132, node(), ctx());
  const auto game = engine.synthetic(0x2141, node(), ctx());
  ASSERT_TRUE(finv && game);
  EXPECT_GT(path(*finv).source->transform.a, 0);
  EXPECT_LT(path(*game).source->transform.a, 0);
  EXPECT_EQ(path(*game).source->glyph, lm().glyph(0x1D5A6));
}

TEST_F(Synthetic, JunctionsAndSteepArrows) {
  // \Yleft's stem points left of the centre, \Yright's right, \Ydown's down.
  const Box l = draw(0xF0007), r = draw(0xF0008), d = draw(0xF0009);
  const double cx = 0.32 + 0.06;
  EXPECT_NEAR(std::get<font::LineTo>(path(l).commands[1]).x, cx - 0.32, kEps);
  EXPECT_NEAR(std::get<font::LineTo>(path(r).commands[1]).x, cx + 0.32, kEps);
  EXPECT_NEAR(std::get<font::LineTo>(path(d).commands[1]).y, -A() + 0.32, kEps);
  const Box ne = draw(0xF000A);
  EXPECT_NEAR(ne.width, std::cos(3 * std::numbers::pi / 8) * 0.9 + 0.2, kEps);
  EXPECT_NEAR(ne.height, A() + std::sin(3 * std::numbers::pi / 8) * 0.45, kEps);
}

// Which way each shape faces, per code point: a swapped entry of the table shows here.
TEST_F(Synthetic, ShapesFaceTheirWay) {
  auto moves = [](const std::vector<PathCommand>& cs) {
    size_t n = 0;
    for (const auto& c : cs) n += std::holds_alternative<font::MoveTo>(c);
    return n;
  };
  // Circled and squared wedges: the apex of the inner stroke above its feet, vees below.
  for (auto [c, wedge] : std::vector<std::pair<char32_t, bool>>{{0xF0005, false}, {0xF0006, true},
                                                               {0x27CE, true}, {0x27CF, false}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(c));
    const Box b = draw(c);
    const auto& cs = path(b).commands;
    ASSERT_GE(cs.size(), 3u);
    const double foot = std::get<font::MoveTo>(cs[cs.size() - 3]).y, apex = std::get<font::LineTo>(cs[cs.size() - 2]).y;
    EXPECT_EQ(apex < foot, wedge);  // item y grows downwards
  }
  // Steep arrows: the shaft runs from the tail to the tip in the arrow's own direction.
  for (auto [c, dx, up] : std::vector<std::tuple<char32_t, int, bool>>{
           {0xF000A, 1, true}, {0xF000B, -1, true}, {0xF000C, 1, false}, {0xF000D, -1, false}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(c));
    const Box b = draw(c);
    const auto& cs = path(b).commands;
    const auto tail = std::get<font::MoveTo>(cs[0]);
    const auto tip = std::get<font::LineTo>(cs[1]);
    EXPECT_EQ(tip.x - tail.x > 0, dx > 0);
    EXPECT_EQ(tip.y < tail.y, up);
    EXPECT_EQ(std::get<font::LineTo>(cs[3]), tip);  // the barbs meet at the tip
  }
  // Curly wedges open downwards (apex up), curly vees upwards; one head at the apex or two at
  // the feet.
  for (auto [c, apexUp, heads] : std::vector<std::tuple<char32_t, bool, size_t>>{
           {0xF0018, true, 1}, {0xF0019, true, 2}, {0xF001A, false, 2}, {0xF001B, false, 1}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(c));
    const Box b = draw(c);
    const auto& cs = path(b).commands;
    EXPECT_EQ(moves(cs), 2 + heads);
    const double foot = std::get<font::MoveTo>(cs[0]).y, apex = std::get<font::CubicTo>(cs[1]).y;
    EXPECT_EQ(apex < foot, apexUp);
    const auto tip = std::get<font::LineTo>(cs[5]);
    EXPECT_NEAR(tip.y, heads == 1 ? apex : foot, kEps);
  }
  // Half circles: the arc on the named side of the vertical diameter at 7u.
  for (auto [c, left] : std::vector<std::pair<char32_t, bool>>{{0xF0020, true}, {0xF0021, false}}) {
    const Box box = draw(c);
    const Bounds b = boundsOf(path(box).commands);
    const double mid = 7.0 / 18, r = 6.0 / 18;
    EXPECT_NEAR(left ? b.right : b.left, mid, kEps);
    EXPECT_NEAR(left ? b.left : b.right, left ? mid - r : mid + r, kEps);
  }
  // Six-armed stars: one horizontal stroke, or one vertical stroke.
  for (auto [c, vertical] : std::vector<std::pair<char32_t, bool>>{{0xF0022, false}, {0xF0023, true}}) {
    const Box star = draw(c);
    const auto& cs = path(star).commands;
    const auto a = std::get<font::MoveTo>(cs[0]);
    const auto b = std::get<font::LineTo>(cs[1]);
    EXPECT_NEAR(vertical ? a.x - b.x : a.y - b.y, 0, kEps);
  }
  // The left hook starts on the axis at its right end and bends round at x = 0; brace pieces
  // start at their outer end, below the line for the down pieces.
  const Box hook = draw(0xF002D);
  const auto start = std::get<font::MoveTo>(path(hook).commands[0]);
  EXPECT_NEAR(start.x, 0.3, kEps);
  EXPECT_NEAR(start.y, -A(), kEps);
  EXPECT_NEAR(boundsOf(path(hook).commands).left, 0, kEps);
  for (auto [c, x, y] : std::vector<std::tuple<char32_t, double, double>>{
           {0xF0029, 0.04, 0.2}, {0xF002A, 0.41, 0.2}, {0xF002B, 0.04, -0.2}, {0xF002C, 0.41, -0.2}}) {
    const Box piece = draw(c);
    const auto m = std::get<font::MoveTo>(path(piece).commands[0]);
    EXPECT_NEAR(m.x, x, kEps);
    EXPECT_NEAR(m.y, y, kEps);
  }
  // The pentagram's first spoke points straight up; the earth's cross stands above its circle.
  const Box star = draw(0xF0026);
  const auto spoke = std::get<font::LineTo>(path(star).commands[1]);
  EXPECT_NEAR(spoke.x, 7.0 / 18, kEps);
  const Box earth = draw(0x2641);
  EXPECT_EQ(earth.depth, 0);
  EXPECT_NEAR(boundsOf(path(earth).commands).top, -earth.height + 0.75 * T(), kEps);
}

TEST_F(Synthetic, SymbolsThroughTheLayout) {
  // Commands of the symbol table reach the drawings; a glyph of the main font never does.
  for (const char16_t* src : {u"\\llceil x \\rrfloor", u"a \\ovee b", u"\\photon", u"\\bigparallel"}) {
    size_t paths = 0;
    const MathLayout l = lay(src);  // items() refers into the layout: keep it alive
    for (const auto& it : l.items()) paths += std::holds_alternative<PathItem>(it);
    EXPECT_GE(paths, 1u);
  }
  if (lm().glyph(0x2721) <= 0) {
    const auto items = lay(u"\u2721").items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<PathItem>(items[0]));
  }
  const auto plain = lay(u"x").items();
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<GlyphItem>(plain[0]));
}

TEST_F(Synthetic, PrefixesLayOutWithoutErrors) {
  // Formulas cut off while typing: every prefix lays out, none reports an error.
  const std::u16string full = u"\\llceil x^{\\photon} \\rrfloor a\u0301\u20DD \u2B95 \u216B";
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::u16string src = full.substr(0, n);
    const auto parsed = std::make_shared<const ParseResult>(parseLatex(src));
    for (const auto& d : parsed->diagnostics()) EXPECT_NE(d.severity, Severity::error) << n;
    EXPECT_NO_THROW(lay(src)) << n;
  }
}

}  // namespace
}  // namespace kolvane::layout
