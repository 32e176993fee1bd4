/*
 * Checks the boxes the layout engine builds for substitute characters and for letters carrying
 * combining marks. The tests ask the engine for a box, unpack its items as glyphs, paths or text,
 * and compare them with values worked out from the font's metrics, plus a few fixed proportions.
 * Item y grows downwards from the baseline, so a raised item has a negative y and a box's top lies
 * at -height. An empty result means there is no substitute, so results are asserted before they
 * are read. The marks tests also build the bare letter, as the measure for the marked one.
 */
#include <gtest/gtest.h>

#include "glyph_fixture.h"
#include "kolvane/layout/alphabets.h"

namespace kolvane::layout {
namespace {

using namespace testing;
// For lengths that follow from the same metrics the engine uses; bounds taken from a glyph's
// outline get a wider 0.02 below.
constexpr double kEps = 1e-9;

using Substitutes = GlyphTest;

// Keeps item order but skips paths and text, so a box made only of paths gives an empty list.
// Where other items would matter, check itemCount() as well.
std::vector<int> glyphIds(const Box& b) {
  std::vector<int> out;
  for (const auto& it : b.list())
    if (const auto* g = std::get_if<GlyphItem>(&it)) out.push_back(g->glyph);
  return out;
}

TEST_F(Substitutes, WideFormsGoThroughTheGlyphChain) {
  const auto b = engine.substitute(0xFF01, node(u"\uFF01"), ctx());
  ASSERT_TRUE(b);
  EXPECT_EQ(glyphIds(*b), std::vector<int>{lm().glyph('!')});
  // Full-width letters have no substitute; nor has a code point outside every table.
  EXPECT_FALSE(engine.substitute(0xFF21, node(), ctx()));
  // U+2180 is one past the small Roman numerals (U+2170 to U+217F) and U+1EEBC one past the last
  // Arabic mathematical letter, so these two catch a range check that runs one too far.
  EXPECT_FALSE(engine.substitute(0x2180, node(), ctx()));
  EXPECT_FALSE(engine.substitute(0x1EEBC, node(), ctx()));
}

TEST_F(Substitutes, RomanNumeralsAreUprightLetters) {
  struct Case {
    char32_t c;
    const char* letters;
  };
  for (const Case& k : std::vector<Case>{{0x2160, "I"}, {0x2163, "IV"}, {0x216B, "XII"}, {0x216C, "L"}, {0x216F, "M"},
                                         {0x2170, "i"}, {0x2178, "ix"}, {0x217B, "xii"}, {0x217E, "d"}}) {
    SCOPED_TRACE(k.letters);
    const auto b = engine.substitute(k.c, node(), ctx());
    ASSERT_TRUE(b);
    std::vector<int> want;
    double width = 0;
    for (const char* p = k.letters; *p; ++p) {
      want.push_back(lm().glyph(*p));
      width += lm().metrics(lm().glyph(*p)).advance;
    }
    EXPECT_EQ(glyphIds(*b), want);
    EXPECT_NEAR(b->width, width, kEps);
  }
  // In script style the letters shrink with the style.
  const auto small = engine.substitute(0x2160, node(), styled(MathStyle::script));
  ASSERT_TRUE(small);
  EXPECT_NEAR(small->width, lm().metrics(lm().glyph('I')).advance * constant("scriptPercentScaleDown"), kEps);
}

TEST_F(Substitutes, VulgarFractions) {
  // Glyph ids above 0 mean the font has the character. The fraction slash is preferred and the
  // ASCII slash is the fallback, so the test holds for either font coverage.
  const int slash = lm().glyph(0x2044) > 0 ? lm().glyph(0x2044) : lm().glyph('/');
  // U+2189: a raised small 0, the slash, a small 3.
  const auto b = engine.substitute(0x2189, node(), ctx());
  ASSERT_TRUE(b);
  ASSERT_EQ(b->itemCount(), 3u);
  const auto& zero = std::get<GlyphItem>(b->list()[0]);
  const auto& sl = std::get<GlyphItem>(b->list()[1]);
  const auto& three = std::get<GlyphItem>(b->list()[2]);
  EXPECT_EQ(zero.glyph, lm().glyph('0'));
  EXPECT_EQ(sl.glyph, slash);
  EXPECT_EQ(three.glyph, lm().glyph('3'));
  EXPECT_NEAR(zero.scale, 0.6, kEps);
  EXPECT_NEAR(sl.scale, 1, kEps);
  // Negative y is up: the numerator is raised by 0.33 while the denominator stays on the baseline.
  EXPECT_NEAR(zero.y, -0.33, kEps);
  EXPECT_NEAR(three.y, 0, kEps);
  // The slash is tucked 0.08 under the end of the shrunken numerator. With an advance of 0.5 it
  // starts at 0.6 * 0.5 - 0.08 = 0.22.
  EXPECT_NEAR(sl.x, 0.6 * lm().metrics(zero.glyph).advance - 0.08, kEps);
  // U+215F: nothing after the slash; U+2152 has a two-digit denominator.
  const auto one = engine.substitute(0x215F, node(), ctx());
  ASSERT_TRUE(one);
  EXPECT_EQ(glyphIds(*one), (std::vector<int>{lm().glyph('1'), slash}));
  const auto tenth = engine.substitute(0x2152, node(), ctx());
  ASSERT_TRUE(tenth);
  // Four items: the 1, the slash, then 1 and 0 as separate glyphs.
  EXPECT_EQ(tenth->itemCount(), 4u);
}

TEST_F(Substitutes, TurnedAndReflectedGlyphsKeepTheirBox) {
  const int two = lm().glyph('2'), c = lm().glyph('c');
  const auto& m2 = lm().metrics(two);
  const auto& mc = lm().metrics(c);
  // The metrics are held by reference, so m2 and mc must outlive the cases. The mirrored flag says
  // whether left and right are swapped, which a half turn does as well as a reflection.
  struct Case {
    std::optional<Box> box;
    const font::GlyphMetrics& m;
    bool mirrored;
  };
  // U+218A is a half turn, so its sides swap; turned() with false flips the 2 only top to bottom
  // and keeps its side bearings.
  const std::vector<Case> cases{{engine.substitute(0x218A, node(), ctx()), m2, true},
                                {engine.turned('2', ctx(), node(), false), m2, false},
                                {engine.substitute(0x2184, node(), ctx()), mc, true},
                                {engine.reflected('c', ctx(), node()), mc, true}};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& [b, m, mirrored] = cases[i];
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->width, m.advance, kEps);
    EXPECT_NEAR(b->height, m.height, kEps);
    EXPECT_NEAR(b->depth, m.depth, kEps);
    EXPECT_EQ(b->italic, 0);
    ASSERT_EQ(b->itemCount(), 1u);
    const auto& p = std::get<PathItem>(b->list()[0]);
    // A turned glyph is filled like type, never stroked, and keeps a record of the glyph it came
    // from in source.
    EXPECT_TRUE(p.fill);
    EXPECT_FALSE(p.strokeWidth);
    ASSERT_TRUE(p.source);
    // The ink stays within the glyph's own box: turned keeps its vertical extent, mirroring
    // swaps the side bearings.
    const Bounds r = boundsOf(p.commands);
    // Mirroring maps x to advance - x, so the right ink edge becomes the left one. With an advance
    // of 0.5 and ink from 0.05 to 0.4, the mirrored ink runs from 0.1 to 0.45.
    const double left = mirrored ? m.advance - m.inkRight : m.inkLeft;
    const double right = mirrored ? m.advance - m.inkLeft : m.inkRight;
    EXPECT_NEAR(r.left, left, 0.02);
    EXPECT_NEAR(r.right, right, 0.02);
    EXPECT_NEAR(r.top, -m.height, 0.02);
    EXPECT_NEAR(r.bottom, m.depth, 0.02);
  }
  // A turned 2 puts the glyph's top at the bottom: the affine flips y about the box's middle.
  const auto& t = std::get<PathItem>(cases[0].box->list()[0]);
  // Font outlines have y upwards and items have y downwards, so an upright glyph has a negative d;
  // a positive one means upside down.
  EXPECT_NEAR(t.source->transform.d, 1 / lm().unitsPerEm(), kEps);
  // With height 0.7 and depth 0 the offset is -0.7: the glyph's top lands at 0.7 - 0.7 = 0 and its
  // baseline at -0.7, so the box keeps its extent.
  EXPECT_NEAR(t.source->transform.f, m2.depth - m2.height, kEps);
  // A character the font lacks must give an empty result from both calls, not a box with a
  // missing-glyph outline.
  EXPECT_FALSE(engine.turned(0x10FFFD, ctx(), node(), true));
  EXPECT_FALSE(engine.reflected(0x10FFFD, ctx(), node()));
}

// Every drawn entry of the substitute table: which glyphs it is made of and how they are turned.
TEST_F(Substitutes, EveryTableEntryUsesItsGlyphs) {
  // Kept as a character rather than a glyph id, because the expected strings are turned into ids
  // later. It is chosen at run time, so those strings are built from lists instead of literals.
  const char32_t slash = lm().glyph(0x2044) > 0 ? 0x2044 : '/';
  struct Case {
    char32_t c;
    std::u32string glyphs;  // glyph items, in order; empty for a path glyph
    char32_t path = 0;      // the glyph drawn as a path
    // Since an upright glyph has a > 0 and d < 0, the pair -1, -1 is a left-right mirror and -1, 1
    // a half turn.
    double a = 0, d = 0;    // signs of the path's x and y scale
  };
  const std::vector<Case> cases{
      {0x037B, U"", 'c', -1, -1}, {0x2184, U"", 'c', -1, -1}, {0x03FD, U"", 'C', -1, -1},
      {0x2183, U"", 'C', -1, -1}, {0x218A, U"", '2', -1, 1},  {0x218B, U"", '3', -1, 1},
      {0x2150, std::u32string{'1', slash, '7'}},          {0x2151, std::u32string{'1', slash, '9'}},
      {0x2152, std::u32string{'1', slash, '1', '0'}},     {0x215F, std::u32string{'1', slash}},
      {0x2189, std::u32string{'0', slash, '3'}},          {0x2165, U"VI"},
      {0x216E, U"D"},                                       {0x217F, U"m"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(k.c));
    const auto b = engine.substitute(k.c, node(), ctx());
    ASSERT_TRUE(b);
    // A non-zero path selects the outline checks; the glyph list is then empty and must not be
    // compared.
    if (k.path) {
      ASSERT_EQ(b->itemCount(), 1u);
      const auto& p = std::get<PathItem>(b->list()[0]);
      ASSERT_TRUE(p.source);
      EXPECT_EQ(p.source->glyph, lm().glyph(k.path));
      // A glyph id means something only within its font, so the font's identity is compared too.
      EXPECT_EQ(p.source->font, &lm());
      // Only the direction is tested here; the size of the scale is left open.
      EXPECT_EQ(p.source->transform.a > 0 ? 1 : -1, k.a);
      EXPECT_EQ(p.source->transform.d > 0 ? 1 : -1, k.d);
      continue;
    }
    std::vector<int> want;
    for (char32_t g : k.glyphs) want.push_back(lm().glyph(g));
    EXPECT_EQ(glyphIds(*b), want);
  }
  // U+03F3 follows the glyph chain to its j.
  const auto j = engine.substitute(0x3F3, node(), ctx());
  // The expected glyph comes from the engine itself, so the test follows whichever alphabet the
  // context picks for j instead of fixing an id.
  const auto want = engine.glyphOf(node(), 'j', ctx());
  ASSERT_TRUE(j && want);
  EXPECT_EQ(glyphIds(*j), glyphIds(*want));
}

TEST_F(Substitutes, IdeographicSpaceIsOneEm) {
  for (MathStyle st : {MathStyle::text, MathStyle::script}) {
    const auto b = engine.substitute(0x3000, node(), styled(st));
    ASSERT_TRUE(b);
    // One em at the current style's size, so the space shrinks in script style. The box has width
    // alone and draws nothing.
    EXPECT_NEAR(b->width, styled(st).scale(), kEps);
    EXPECT_EQ(b->height, 0);
    EXPECT_EQ(b->depth, 0);
    EXPECT_EQ(b->itemCount(), 0u);
  }
}

TEST_F(Substitutes, ArabicMathematicalLettersAreShapedText) {
  struct Case {
    char32_t c;
    std::u16string text;
  };
  // The joiner U+200D forces a letter's connected form: after beh it gives the initial shape,
  // before jeem the tailed one. Stretched beh takes the elongation stroke U+0640 instead. U+1EE04
  // is unassigned in Unicode, yet is expected to give the plain heh.
  for (const Case& k : std::vector<Case>{{0x1EE21, u"\u0628\u200D"},
                                         {0x1EE42, u"\u200D\u062C"},
                                         {0x1EE61, u"\u0628\u0640"},
                                         {0x1EEA1, u"\u0628"},
                                         {0x1EE00, u"\u0627"},
                                         {0x1EE1F, u"\u066F"},
                                         {0x1EE04, u"\u0647"}}) {
    const auto b = engine.substitute(k.c, node(), ctx());
    ASSERT_TRUE(b);
    ASSERT_EQ(b->itemCount(), 1u);
    // The result is a single run of text, not glyph ids, because joining is left to text shaping.
    EXPECT_EQ(std::get<TextItem>(b->list()[0]).text, k.text) << std::hex << static_cast<uint32_t>(k.c);
  }
}

TEST_F(Substitutes, LookalikeLettersFollowTheAlphabet) {
  // U+03F2 is set as the math-italic c of the glyph chain, U+037F as its J.
  for (auto [c, letter] : std::vector<std::pair<char32_t, char32_t>>{{0x3F2, 'c'}, {0x37F, 'J'}, {0x3F9, 'C'}}) {
    // Both sides use the same context, so the lookalike must pick the same alphabet as the
    // ordinary letter.
    const auto b = engine.substitute(c, node(), ctx());
    const auto want = engine.glyphOf(node(), letter, ctx());
    ASSERT_TRUE(b && want);
    EXPECT_EQ(glyphIds(*b), glyphIds(*want));
  }
}

TEST_F(Substitutes, SubscriptSchwaSitsAtSubscriptHeight) {
  const auto b = engine.substitute(0x2094, node(), ctx());
  ASSERT_TRUE(b);
  const auto& g = std::get<GlyphItem>(b->list()[0]);
  // The schwa comes from the second math font, so its scale and height are set to match the first
  // font's subscripts.
  EXPECT_EQ(g.font, &MathFont::stixTwo());
  EXPECT_NEAR(g.scale, 0.65, kEps);
  const int a = lm().glyph(0x2090);
  // Its top lines up with the subscript a where the font has one. Otherwise the target is three
  // quarters of the x-height: an x-height of 0.44 gives 0.33.
  const double target = a > 0 ? lm().metrics(a).height : 0.75 * lm().xHeight();
  EXPECT_NEAR(b->height, target, kEps);
}

TEST_F(Substitutes, QuarterArcsAndCircles) {
  const auto h = detail::Engine::quarter(true, 0, 0, 2, 1);
  // The first argument says whether the curve leaves its start horizontally. From (0, 0) to (2, 1)
  // the first control point is then (1.1046, 0) and the second (2, 0.4477). The comparison is
  // exact, so even a reordering of the arithmetic in quarter() can fail it.
  EXPECT_EQ(h, (font::CubicTo{2 * 0.5523, 0, 2, 1 - 0.5523, 2, 1}));
  const auto v = detail::Engine::quarter(false, 0, 0, 2, 1);
  EXPECT_EQ(v, (font::CubicTo{0, 0.5523, 2 - 2 * 0.5523, 1, 2, 1}));
  const auto c = detail::Engine::circle(1, 2, 0.5);
  // One move, four quarter curves and a close. The path starts at the right, reaches the bottom
  // after the first quarter and is back at the right after the fourth.
  ASSERT_EQ(c.size(), 6u);
  EXPECT_EQ(c.front(), PathCommand(font::MoveTo{1.5, 2}));
  EXPECT_EQ(std::get<font::CubicTo>(c[1]).y, 2.5);
  EXPECT_EQ(std::get<font::CubicTo>(c[4]).x, 1.5);
  EXPECT_TRUE(std::holds_alternative<font::ClosePath>(c.back()));
  const Bounds b = boundsOf(c);
  EXPECT_NEAR(b.left, 0.5, kEps);
  EXPECT_NEAR(b.bottom, 2.5, kEps);
}

class Marks : public GlyphTest {
 protected:
  // The first code point is the base and the rest are its marks, applied in order.
  Box mark(std::u16string text) {
    const SymbolNode& n = node(text);
    return engine.marked(n, codePoints(text), ctx());
  }
  // The bare letter, laid out without marks, against which the marked box is measured.
  Box base(std::u16string text) { return engine.symbolOf(text, AtomType::ord, SourceSpan(0, 1), ctx()); }
};

TEST_F(Marks, AccentsAboveRiseOnlyOverTheXHeight) {
  const int acute = lm().glyph(0x301), dot = lm().glyph(0x323);
  // Stops the test if the font lacks a mark, since the metrics read below would mean nothing.
  ASSERT_GT(acute, 0);
  ASSERT_GT(dot, 0);
  const auto& ma = lm().metrics(acute);
  for (const char16_t* letter : {u"a", u"A"}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(letter[0])));
    const Box b0 = base(letter);
    const Box b = mark(std::u16string(letter) + u"\u0301\u0323");
    ASSERT_EQ(b.itemCount(), 3u);
    const auto& a = std::get<GlyphItem>(b.list()[1]);
    const auto& d = std::get<GlyphItem>(b.list()[2]);
    EXPECT_EQ(a.glyph, acute);
    // An accent is drawn to fit over a letter of x-height, so it rises only by the excess. With an
    // x-height of 0.43, a letter 0.68 tall lifts it by 0.25; a shorter letter never pulls it down.
    const double up = std::max(0.0, b0.height - lm().xHeight());
    EXPECT_NEAR(a.y, -up, kEps);
    // The box's topAccent is an offset from the middle of its width, while the glyph's is measured
    // from its own origin. That is why half the width is added on one side only.
    EXPECT_NEAR(a.x, b0.width / 2 + b0.topAccent - ma.topAccent, kEps);
    EXPECT_NEAR(d.y, 0, kEps);
    // Marks never widen the letter, so accented and plain text keep the same spacing.
    EXPECT_NEAR(b.width, b0.width, kEps);
    EXPECT_NEAR(b.height, std::max(b0.height, ma.height + up), kEps);
    EXPECT_NEAR(b.depth, std::max(b0.depth, lm().metrics(dot).depth), kEps);
  }
  // "A" is taller than the x-height, so its acute moves up.
  EXPECT_LT(std::get<GlyphItem>(mark(u"A\u0301").list()[1]).y, -0.1);
}

TEST_F(Marks, LaterLongSolidusIsAnOverlay) {
  const int solidus = lm().glyph(0x338);
  ASSERT_GT(solidus, 0);
  const Box b0 = mark(u"a\u0301");
  const Box b = mark(u"a\u0301\u0338");
  ASSERT_EQ(b.itemCount(), 3u);
  const auto& o = std::get<GlyphItem>(b.list()[2]);
  const auto& m = lm().metrics(solidus);
  // Centred by its ink, not its advance. With ink from -0.5 to -0.1 and a base 0.5 wide, x is 0.25
  // + 0.3 = 0.55.
  EXPECT_NEAR(o.x, b0.width / 2 - (m.inkLeft + m.inkRight) / 2, kEps);
  EXPECT_NEAR(o.y, 0, kEps);
}

TEST_F(Marks, EnclosingCircleSurroundsTheBase) {
  const Box x = base(u"x");
  const Box b = mark(u"x\u20DD");
  const double th = constant("fractionRuleThickness"), pad = 0.12;
  // Half the larger side of the base plus the padding, so a wide and a tall base both fit.
  const double g = std::max(x.width / 2, (x.height + x.depth) / 2) + pad;
  EXPECT_NEAR(b.width, 2 * (1.1 * g + th), kEps);
  ASSERT_EQ(b.itemCount(), 2u);
  EXPECT_NEAR(std::get<GlyphItem>(b.list()[0]).x, (b.width - x.width) / 2, kEps);
  const auto& ring = std::get<PathItem>(b.list()[1]);
  EXPECT_FALSE(ring.fill);
  EXPECT_EQ(ring.strokeWidth, th);
  const Bounds r = boundsOf(ring.commands);
  EXPECT_NEAR((r.left + r.right) / 2, b.width / 2, kEps);
  // The path is the middle line of the stroke, so its bounds leave out the thickness that the box
  // width includes.
  EXPECT_NEAR(r.right - r.left, 2 * 1.1 * g, kEps);
  EXPECT_NEAR((r.top + r.bottom) / 2, (x.depth - x.height) / 2, kEps);
}

TEST_F(Marks, EveryEnclosingShapeFitsItsBox) {
  const Box x = base(u"x");
  for (char32_t m : {0x20DD, 0x20DE, 0x20DF, 0x20E0, 0x20E2, 0x20E3, 0x20E4}) {
    SCOPED_TRACE(static_cast<int>(m));
    const Box b = engine.enclosed(x, m, node(), ctx());
    ASSERT_EQ(b.itemCount(), 2u);
    const auto& p = std::get<PathItem>(b.list()[1]);
    EXPECT_TRUE(allFinite(p.commands));
    const Bounds r = boundsOf(p.commands);
    EXPECT_GE(r.left, -kEps);
    EXPECT_LE(r.right, b.width + kEps);
    EXPECT_GE(r.top, -b.height - kEps);
    EXPECT_LE(r.bottom, b.depth + kEps);
    // The box must grow with the shape, or the enclosure would run into whatever stands above it.
    EXPECT_GT(b.height, x.height);
  }
  // The keycap is the screen with one more line across its bottom.
  const auto screen = std::get<PathItem>(engine.enclosed(x, 0x20E2, node(), ctx()).list()[1]).commands;
  const auto keycap = std::get<PathItem>(engine.enclosed(x, 0x20E3, node(), ctx()).list()[1]).commands;
  EXPECT_EQ(keycap.size(), screen.size() + 2);
}

// Overlay marks are centred on the box and never raised; U+20E1 (a left right arrow above, not
// an enclosing mark) sits above like an accent.
TEST_F(Marks, OverlaysAreCentredAndAccentsRise) {
  const Box A = base(u"A");
  for (char32_t m : {0x334, 0x335, 0x336, 0x337, 0x20D2, 0x20D3, 0x20D8, 0x20D9, 0x20DA, 0x20E5, 0x20E6, 0x20EA,
                     0x20EB, 0x20E1, 0x20D7}) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(m));
    // The main font is tried first, then the second. A mark found in neither is skipped here;
    // leaving it out of the box is tested separately.
    const MathFont* f = lm().glyph(m) > 0 ? &lm() : MathFont::stixTwo().glyph(m) > 0 ? &MathFont::stixTwo() : nullptr;
    if (!f) continue;
    const auto& mm = f->metrics(f->glyph(m));
    const Box b = mark(u"A" + fromCodePoint(m));
    ASSERT_EQ(b.itemCount(), 2u);
    const auto& g = std::get<GlyphItem>(b.list()[1]);
    EXPECT_EQ(g.font, f);
    EXPECT_NEAR(b.width, A.width, kEps);
    const bool overlay = m != 0x20E1 && m != 0x20D7;
    if (overlay) {
      EXPECT_NEAR(g.x, A.width / 2 - (mm.inkLeft + mm.inkRight) / 2, kEps);
      EXPECT_EQ(g.y, 0);
    } else {
      EXPECT_NEAR(g.x, A.width / 2 + A.topAccent - mm.topAccent, kEps);
      // The rise uses the x-height of the font that supplied the mark, which need not be the
      // base's font. No clamp at zero is needed because A is taller than that.
      EXPECT_NEAR(g.y, -(A.height - f->xHeight()), kEps);
    }
  }
}

// The enclosing shapes' half-width G and half-height M set the box: W = 2 (pad + max(w/2, G - pad)
// + th), height M - cy + th, depth cy + M + th, with the base centred.
TEST_F(Marks, EnclosingShapesSizeTheirBox) {
  const Box x = base(u"x");
  const double th = constant("fractionRuleThickness"), pad = 0.12;
  // For a base 0.5 wide, 0.4 high and without depth, g is 0.25 + 0.12 = 0.37 and cy is -0.2, the
  // vertical middle of the base.
  const double g = std::max(x.width / 2, (x.height + x.depth) / 2) + pad, cy = (x.depth - x.height) / 2;
  struct Case {
    char32_t mark;
    double G, M;  // in g
    size_t commands;
  };
  for (const Case& k : std::vector<Case>{{0x20DD, 1.1, 1.1, 6},
                                         {0x20E0, 1.1, 1.1, 8},
                                         {0x20DE, 1, 1, 6},
                                         {0x20E2, 1, 1, 10},
                                         {0x20E3, 1, 1, 12},
                                         {0x20DF, 1.4, 1.4, 5},
                                         {0x20E4, 1.5, 1.3, 4}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << static_cast<uint32_t>(k.mark));
    const Box b = engine.enclosed(x, k.mark, node(), ctx());
    const double G = k.G * g, M = k.M * g;
    // G is at least g in every case, so G - pad wins and the width comes to 2 * (G + th). With g =
    // 0.37 and th = 0.04 the circle has G = 0.407 and a width of 0.894.
    EXPECT_NEAR(b.width, 2 * (pad + std::max(x.width / 2, G - pad) + th), kEps);
    // With the same numbers the circle's height is 0.407 + 0.2 + 0.04 = 0.647 and its depth 0.247.
    // The base's own extent is the lower limit for each.
    EXPECT_NEAR(b.height, std::max(x.height, M - cy + th), kEps);
    EXPECT_NEAR(b.depth, std::max(x.depth, cy + M + th), kEps);
    EXPECT_NEAR(std::get<GlyphItem>(b.list()[0]).x, (b.width - x.width) / 2, kEps);
    const auto& p = std::get<PathItem>(b.list()[1]);
    EXPECT_EQ(p.commands.size(), k.commands);
    const Bounds r = boundsOf(p.commands);
    EXPECT_NEAR((r.left + r.right) / 2, b.width / 2, kEps);
    // The triangle is not symmetric about cy: its apex is M above and its foot 0.75 M below.
    EXPECT_NEAR(r.bottom - r.top, k.mark == 0x20E4 ? 1.75 * M : 2 * M, kEps);
    if (k.mark == 0x20E4) {
      EXPECT_NEAR(r.top, cy - M, kEps);  // the apex points up
    }
  }
}

TEST_F(Marks, MissingMarksAreLeftOut) {
  // A mark neither math font has: find one rather than assume the fonts' coverage.
  std::optional<char32_t> missing;
  for (char32_t c = 0x1AB0; c <= 0x1AFF && !missing; ++c)
    if (lm().glyph(c) <= 0 && MathFont::stixTwo().glyph(c) <= 0) missing = c;
  // Without a missing character there is nothing to test, so the test is reported as skipped
  // rather than passed.
  if (!missing) GTEST_SKIP() << "both fonts cover the block";
  const Box b = engine.marked(node(), std::u32string{U'x', *missing}, ctx());
  // Only the base is left: an unavailable mark adds no item and does not make the call fail.
  EXPECT_EQ(b.itemCount(), 1u);
}

TEST_F(Marks, MarkedSymbolsThroughTheLayout) {
  // The layout reaches the marks for a base followed only by combining marks.
  const auto items = lay(u"\u00E1 a\u0301\u20DD").items();
  size_t paths = 0;
  for (const auto& it : items) paths += std::holds_alternative<PathItem>(it);
  // The single path is the ring; both acute letters are set from glyphs alone.
  EXPECT_EQ(paths, 1u);
}

}  // namespace
}  // namespace kolvane::layout
