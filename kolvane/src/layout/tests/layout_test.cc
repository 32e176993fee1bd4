/*
 * Checks finished layouts against numbers worked out from the font's own metrics and constants.
 * Most tests lay out a source string, pull out the glyph, text or rule items and compare their
 * positions, scales and sizes in em. Some build nodes by hand, and some call the engine directly
 * for a single box. Text widths come from the fake shaper, so they follow from string length and
 * scale. Each test makes its own layouts and needs no other test to have run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "helpers.h"
#include "kolvane/layout/alphabets.h"
#include "kolvane/layout/hit_test.h"
#include "detail/engine.h"
#include "kolvane/source/utf.h"

namespace kolvane::layout {
namespace {

using namespace testing;
// Tolerance in em: it absorbs rounding in sums of doubles yet stays far below the smallest math
// spacing unit, 1/18 em.
constexpr double kEps = 1e-6;

TEST(Layout, BinarySpacingAndItalicLetters) {
  const MathLayout l = lay(u"a+b");
  const auto g = glyphs(l);
  ASSERT_EQ(g.size(), 3u);
  const int a = lm().glyph(0x1D44E);
  EXPECT_EQ(g[0].glyph, a);
  const auto& ma = lm().metrics(a);
  // A positive italic correction widens the letter; a negative one is ignored.
  const double aWidth = ma.advance + std::max(0.0, ma.italic);
  // The medium space is 4/18 em, about 0.222, and stands on both sides of a plus between two
  // operands.
  EXPECT_NEAR(g[1].x, aWidth + 4.0 / 18, kEps);
  const double plus = lm().metrics(g[1].glyph).advance;
  EXPECT_NEAR(g[2].x, g[1].x + plus + 4.0 / 18, kEps);

  // No medium space in script style, and the script scale applies.
  const auto gs = glyphs(lay(u"\\scriptstyle a+b"));
  ASSERT_EQ(gs.size(), 3u);
  const double k = constant("scriptPercentScaleDown");
  EXPECT_NEAR(gs[0].scale, k, kEps);
  const auto& sa = lm().metrics(gs[0].glyph);
  // The scaled width of the a alone must place the plus, so any leftover space shows up as an
  // offset.
  EXPECT_NEAR(gs[1].x, (sa.advance + std::max(0.0, sa.italic)) * k, kEps);
}

TEST(Layout, BinToOrdAtTheEdges) {
  // A leading and a trailing plus take no space; before "=" a plus is ord.
  const auto lead = glyphs(lay(u"+a"));
  const double plus = lm().metrics(lead[0].glyph).advance;
  // With no left operand the plus is treated as ord, so the a starts right after its bare advance.
  EXPECT_NEAR(lead[1].x, plus, kEps);
  const auto rel = glyphs(lay(u"a+=b"));
  ASSERT_EQ(rel.size(), 4u);
  const auto& ma = lm().metrics(rel[0].glyph);
  EXPECT_NEAR(rel[1].x, ma.advance + std::max(0.0, ma.italic), kEps);  // ord + ord: nothing
}

TEST(Layout, SuperscriptUsesFirstScriptAlternateAtScriptScale) {
  const auto g = glyphs(lay(u"x^x"));
  ASSERT_EQ(g.size(), 2u);
  const int x = lm().glyph(0x1D465);
  EXPECT_EQ(g[0].glyph, x);
  EXPECT_EQ(g[1].glyph, lm().scriptVariant(x, 1));
  // Without this, the check above would also pass if scriptVariant simply returned x.
  EXPECT_NE(g[1].glyph, x);
  EXPECT_NEAR(g[1].scale, 0.7, kEps);
  // Item coordinates grow downwards, so a raised script has a negative y.
  EXPECT_NEAR(g[1].y, -constant("superscriptShiftUp"), kEps);
}

TEST(Layout, PrimeJoinsTheBaseAtFullSize) {
  const auto g = glyphs(lay(u"f'"));
  ASSERT_EQ(g.size(), 2u);
  // Unlike the script in x^x, a prime is neither scaled nor shifted, so its raised look must come
  // from the glyph's own outline.
  EXPECT_NEAR(g[1].scale, 1, kEps);
  EXPECT_NEAR(g[1].y, 0, kEps);
}

TEST(Layout, LineStacking) {
  auto baselineOf = [](const MathLayout& l, size_t i) { return glyphs(l)[i].y; };
  EXPECT_NEAR(baselineOf(lay(u"a \\\\ b"), 1), 1.2, kEps);
  // The optional length adds to the normal step: 1.2 + 1 = 2.2 em.
  EXPECT_NEAR(baselineOf(lay(u"a \\\\[1em] b"), 1), 2.2, kEps);
  // Tall lines keep 0.1 em between the first's depth and the second's height.
  const Box tall = lay(u"\\frac{a}{\\frac{b}{c}}").root;
  // The 0.1 em gap only decides the step once depth + height + 0.1 exceeds the normal 1.2 em, so
  // the sample must be tall enough for the next check to mean anything.
  ASSERT_GT(tall.depth + tall.height + 0.1, 1.2);
  const MathLayout two = lay(u"\\frac{a}{\\frac{b}{c}} \\\\ \\frac{a}{\\frac{b}{c}}");
  // The baseline step is depth + 0.1 + height, which leaves two full line extents and one gap in
  // the total.
  EXPECT_NEAR(two.root.height + two.root.depth, 2 * (tall.height + tall.depth) + 0.1, kEps);
  // Lengths are clamped to what TeX's dimensions hold.
  EXPECT_DOUBLE_EQ(lay(u"\\hspace{20000pt}").root.width, 1638.399999);
  // At 10 pt to the em, 20000pt would be 2000 em. The bound just under 16384 pt gives 1638.399999
  // em instead, and the sign is kept.
  EXPECT_DOUBLE_EQ(lay(u"\\hspace{-20000pt}").root.width, -1638.399999);
  // A trailing line break adds an empty last line 1.2 em down.
  EXPECT_NEAR(lay(u"a \\\\").root.depth, 1.2, kEps);
  // A leading switch reaches every line and keeps them lines.
  for (const char16_t* src : {u"\\displaystyle a \\\\ b", u"\\color{red} a \\\\ b", u"\\large a \\\\ b"}) {
    const auto g = glyphs(lay(src));
    ASSERT_EQ(g.size(), 2u);
    EXPECT_NEAR(g[1].y - g[0].y, 1.2, kEps);
  }
}

// An accented letter is set like the letter: its italic correction stays, and in text an accented
// Latin letter goes to the shaper as letter and mark, so a font without the composed letter is
// still the one that sets it.
TEST(Layout, AccentedLettersKeepTheirLetter) {
  for (const char16_t* letter : {u"F", u"V", u"x", u"f"}) {
    const std::u16string l(letter);
    // The = makes the total width depend on where the letter ends. Dropping the italic correction
    // under the accent would move the = left and make the accented version narrower.
    EXPECT_NEAR(lay(u"\\vec{" + l + u"}=").root.width, lay(l + u"=").root.width, kEps) << toUtf8(l);
    EXPECT_NEAR(lay(u"\\hat " + l + u"=").root.width, lay(l + u"=").root.width, kEps) << toUtf8(l);
  }
  // F has a correction well above zero, so the equal widths above prove something for at least
  // this letter.
  EXPECT_GT(lm().metrics(glyphs(lay(u"F"))[0].glyph).italic, 0.1);
  struct Case {
    const char16_t* src;
    std::u16string text;
  } cases[] = {{u"\\text{\\.a}", u"a\u0307"}, {u"\\text{\\.A}", u"A\u0307"}, {u"\\text{é b}", u"e\u0301 b"},
               {u"\\text{ab}", u"ab"}};
  for (const auto& c : cases) {
    // The mark must follow its letter as a separate code unit: \.a yields a and then U+0307, not
    // one composed letter. A single item is expected even when the text holds a space, as in the
    // third case.
    const auto t = itemsOf<TextItem>(lay(c.src));
    ASSERT_EQ(t.size(), 1u) << toUtf8(c.src);
    EXPECT_EQ(t[0].text, c.text) << toUtf8(c.src);
  }
}

// \not before a group: the slash is centred over the group, which keeps its width and class.
TEST(Layout, NegatedGroupCarriesTheSlash) {
  const MathLayout plain = lay(u"a{bc}d"), negated = lay(u"a\\not{bc}d");
  EXPECT_NEAR(negated.root.width, plain.root.width, kEps);
  const auto g = glyphs(negated);
  ASSERT_EQ(g.size(), 5u);
  const int slash = lm().glyph('/');
  // The slash is looked up by its glyph, so the test does not depend on its place in the item
  // order.
  auto it = std::find_if(g.begin(), g.end(), [&](const GlyphItem& x) { return x.glyph == slash; });
  ASSERT_NE(it, g.end());
  // Both layouts have the same width, so the plain one can serve as the ruler for where the group
  // lies in the negated one.
  const auto p = glyphs(plain);
  const double left = p[1].x, right = p[3].x;  // the group runs from b to d
  EXPECT_NEAR(it->x + lm().metrics(slash).advance / 2, (left + right) / 2, kEps);
}

TEST(Layout, FractionRuleAndNullDelimiters) {
  const MathLayout l = lay(u"\\frac{a}{b}");
  const auto rects = itemsOf<RectItem>(l);
  ASSERT_EQ(rects.size(), 1u);
  const double t = constant("fractionRuleThickness");
  EXPECT_NEAR(rects[0].height, t, kEps);
  // The y of a rule is its top edge. Half a thickness above the axis puts the rule's middle
  // exactly on the axis.
  EXPECT_NEAR(rects[0].y, -(constant("axisHeight") + t / 2), kEps);
  EXPECT_NEAR(rects[0].x, 0.12, kEps);
  // An empty delimiter of 0.12 em stands on each side, and 2 × 0.12 = 0.24.
  EXPECT_NEAR(l.root.width, rects[0].width + 0.24, kEps);
  // Numerator in script style, shifted at least by the text-style constant.
  const auto g = glyphs(l);
  EXPECT_NEAR(g[0].scale, 0.7, kEps);
  // Up is negative, so less-or-equal means raised by the constant or more.
  EXPECT_LE(g[0].y, -constant("fractionNumeratorShiftUp") + kEps);
}

// A binomial as the parser will build it: no bar, parentheses on both sides.
ParseResult binom(bool display) {
  auto f = std::make_unique<FracNode>(SourceSpan(0, 1));
  f->num = braced(sym(u"n"));
  f->den = braced(sym(u"k"));
  f->hasBar = false;
  f->left = u"(";
  f->right = u")";
  // Left unset, the fraction takes the surrounding text style, for which the test expects the
  // smaller parentheses.
  if (display) f->style = MathStyle::display;
  std::vector<NodePtr> c;
  c.push_back(std::move(f));
  return resultOf(std::move(c));
}

TEST(Layout, BinomialParenthesesFollowTheStyle) {
  for (const bool display : {true, false}) {
    FakeShaper shaper;
    const ParseResult p = binom(display);
    const auto g = glyphs(layoutFormula(p, {}, shaper));
    ASSERT_GE(g.size(), 4u);
    const double size = display ? 2.39 : 1.01;
    const Stretcher st(lm());
    // The expected parenthesis comes from a Stretcher asked for the same size, so the test pins
    // the requested size, 2.39 em in display and 1.01 em in text, without naming a glyph number.
    const Box expect = st.vertical(lm().glyph('('), {}, size, 1);
    const auto& first = std::get<GlyphItem>(expect.list()[0]);
    EXPECT_EQ(g[0].glyph, first.glyph) << display;
    const auto& m = lm().metrics(g[0].glyph);
    EXPECT_GE(m.height + m.depth, size - kEps);
    EXPECT_TRUE(g[0].mirrorable);
    // No rule may appear, because hasBar is false.
    EXPECT_TRUE(itemsOf<RectItem>(layoutFormula(p, {}, shaper)).empty());
  }
}

TEST(Layout, LeftMiddleRightShareOneSize) {
  const MathLayout l = lay(u"\\left( x \\middle| y \\right)");
  const auto g = glyphs(l);
  ASSERT_EQ(g.size(), 5u);
  // The size comes from x and y together.
  const auto& mx = lm().metrics(g[1].glyph);
  const auto& my = lm().metrics(g[3].glyph);
  const double a = constant("axisHeight");
  // Delimiters are centred on the axis, so what counts is the larger reach above or below it;
  // twice that is the span to cover.
  const double delta = std::max(std::max(mx.height, my.height) - a, std::max(mx.depth, my.depth) + a);
  // TeX's rule: cover 90.1 percent of the span or fall short by at most 0.5 em, whichever asks for
  // more. A 2 em span gives max(1.802, 1.5) = 1.802; the second term wins only beyond about 5.05
  // em.
  const double size = std::max(0.901 * 2 * delta, 2 * delta - 0.5);
  const Stretcher st(lm());
  // The glyphs run left, x, middle, y, right, so the even indices are the delimiters.
  for (int i : {0, 2, 4}) {
    const int cp = i == 0 ? '(' : i == 2 ? '|' : ')';
    const Box b = st.vertical(lm().glyph(cp), {}, size, 1);
    EXPECT_EQ(g[i].glyph, std::get<GlyphItem>(b.list()[0]).glyph) << i;
  }
}

TEST(Layout, BigDelimiterInScriptStyle) {
  // Builds a script-style node whose row holds a single sized delimiter, then wraps it in a root
  // row. Each node is moved into its parent, so its fields must be set before the move.
  auto d = std::make_unique<DelimSizeNode>(SourceSpan(0, 1));
  d->delim = u"(";
  d->size = 1;
  d->atom = AtomType::open;
  auto st = std::make_unique<StyleNode>(SourceSpan(0, 1));
  st->style = MathStyle::script;
  st->body = std::make_unique<RowNode>(SourceSpan(0, 1));
  st->body->items.push_back(std::move(d));
  std::vector<NodePtr> c;
  c.push_back(std::move(st));
  const ParseResult p = resultOf(std::move(c));
  FakeShaper shaper;
  const MathLayout l = layoutFormula(p, {}, shaper);
  const Box& b = l.root;
  const double k = constant("scriptPercentScaleDown");
  EXPECT_GE(b.height + b.depth, 1.2 * k - kEps);
  // Exactly the first variant that reaches 1.2 em at the script scale, drawn at that scale and
  // centred on the script-size axis.
  const auto g = glyphs(l);
  ASSERT_EQ(g.size(), 1u);
  const Stretcher stretcher(lm());
  // The wanted size is given already scaled, with the scale beside it, because a variant of
  // unscaled height H is drawn H × k tall.
  const Box expected = stretcher.vertical(lm().glyph('('), {}, 1.2 * k, k);
  EXPECT_EQ(g[0].glyph, std::get<GlyphItem>(expected.list()[0]).glyph);
  // The base parenthesis must not do; otherwise the test could not tell choosing a variant from
  // doing nothing.
  EXPECT_NE(g[0].glyph, lm().glyph('('));
  EXPECT_NEAR(g[0].scale, k, kEps);
  const auto& m = lm().metrics(g[0].glyph);
  // The glyph's middle lies (height - depth) / 2 above its own baseline. Subtracting that, scaled,
  // from the scaled axis height gives the baseline shift that puts the middle on the axis.
  EXPECT_NEAR(g[0].y, -(constant("axisHeight") * k - (m.height - m.depth) * k / 2), kEps);
  EXPECT_NEAR(b.height + b.depth, (m.height + m.depth) * k, kEps);
  const auto variants = lm().verticalStretch(lm().glyph('('))->variants;
  ASSERT_GE(variants.size(), 3u);
  // The largest variant would also reach the size, so this rules out simply taking the last one.
  EXPECT_NE(g[0].glyph, variants.back().first);
}

TEST(Layout, NullDelimiterIsBlank) {
  const ParseResult p = parseLatex(u"");
  FakeShaper shaper;
  detail::Engine e(p, {}, shaper);
  // The requested size of 3 would make a real delimiter tall. For "." it has no effect: the box
  // keeps its 0.12 em width, zero height and no items.
  const Box b = e.delimiter(u".", e.ctx0(), {}, 3);
  EXPECT_NEAR(b.width, 0.12, kEps);
  EXPECT_EQ(b.itemCount(), 0u);
  EXPECT_EQ(b.height, 0);
}

TEST(Layout, ExtensibleArrowWidths) {
  // Empty: 1.5 em wide.
  EXPECT_NEAR(lay(u"\\xrightarrow{}").root.width, 1.5, kEps);
  // A wide label: label width + 0.7 em.
  FakeShaper shaper;
  const MathLayout l = lay(u"\\xrightarrow{\\text{abcdefgh}}");
  const auto t = itemsOf<TextItem>(l);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NEAR(l.root.width, t[0].width + 0.7, kEps);
  // Eight letters × 0.5 em × the 0.7 script scale make 2.8 em, so the whole arrow is 3.5 em wide,
  // well past the 1.5 em of the empty one.
  EXPECT_NEAR(t[0].width, 8 * 0.5 * 0.7, kEps);
}

// The unequal equilibrium arrows: the harpoon towards the favoured side is full length, the other
// half as long.
TEST(Layout, EquilibriumArrowsFavourOneSide) {
  struct Extent {
    double left = 1e9, right = -1e9;
  };
  // Sorts the glyphs and rules of a layout into horizontal rows and returns the width of each row
  // from top to bottom. An arrow may be assembled from several pieces, so a row's width runs from
  // its leftmost to its rightmost edge.
  auto extents = [](const std::u16string& src) {
    const MathLayout l = lay(src);
    std::vector<std::pair<double, Extent>> rows;  // by y of the piece: upper first
    auto add = [&](double y, double x0, double x1) {
      for (auto& [ry, e] : rows)
        if (std::abs(ry - y) < 0.05) {
          // A piece within 0.05 em of a row's first y widens that row; anything farther away
          // starts a new one.
          e.left = std::min(e.left, x0), e.right = std::max(e.right, x1);
          return;
        }
      rows.push_back({y, Extent{x0, x1}});
    };
    for (const GlyphItem& g : glyphs(l)) add(g.y, g.x, g.x + g.advance());
    for (const RectItem& r : itemsOf<RectItem>(l)) add(r.y, r.x, r.x + r.width);
    // Smaller y is higher up, so ascending order puts the upper harpoon at index 0.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> widths;
    for (const auto& [y, e] : rows) widths.push_back(e.right - e.left);
    return widths;
  };
  const auto right = extents(u"\\xrightequilibrium{}");
  ASSERT_EQ(right.size(), 2u);
  // Here the upper harpoon is the full one and the lower is half as long; for the left-favouring
  // arrow below, the two swap roles.
  EXPECT_NEAR(right[1], right[0] / 2, 0.05);
  const auto left = extents(u"\\xleftequilibrium{}");
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NEAR(left[0], left[1] / 2, 0.05);
  EXPECT_GE(lay(u"\\xrightequilibrium{}").root.width, lay(u"\\xrightleftharpoons{}").root.width);
}

// What a picture of the formula must hold: the bar of \abs[1] stands left of the origin.
TEST(Layout, InkExtentHoldsInkOutsideTheBox) {
  const MathLayout bar = lay(u"\\abs[1]{x}");
  const EmRect ink = inkExtent(bar);
  EXPECT_LT(ink.left, 0);
  // Above the baseline is negative, so the ink must reach at least as high as the box.
  EXPECT_LE(ink.top, -bar.root.height);
  EXPECT_GE(ink.right, bar.root.width);
  for (const auto& item : bar.items()) EXPECT_LE(ink.left, itemBounds(item).left);
}

TEST(Layout, StretchedArrowBelow98PercentIsDrawn) {
  const ParseResult p = parseLatex(u"");
  FakeShaper shaper;
  detail::Engine e(p, {}, shaper);
  // Looks for a character that the font has but cannot stretch horizontally, so neither larger
  // variants nor assembled parts can fill the width. The first that qualifies is used, and the
  // test fails if there is none.
  int head = 0;
  std::u16string text;
  for (char16_t c : std::u16string(u"x+-ab")) {
    const int g = lm().glyph(c);
    if (g > 0 && !lm().horizontalStretch(g)) {
      head = g;
      text = std::u16string(1, c);
      break;
    }
  }
  ASSERT_GT(head, 0);
  const double adv = lm().metrics(head).advance;
  // Dividing by 0.98 makes the glyph exactly 98 percent of the target: an advance of 0.49 em would
  // give a target of 0.5 em. The limit itself still counts as wide enough, so the glyph stays.
  const Box stays = e.arrowShape(text, e.ctx0(), {}, adv / 0.98);
  ASSERT_EQ(stays.itemCount(), 1u);
  EXPECT_TRUE(std::holds_alternative<GlyphItem>(stays.list()[0]));
  // At 97 percent the glyph gives way to a drawing of two items, a rule first, which has exactly
  // the requested width.
  const Box replaced = e.arrowShape(text, e.ctx0(), {}, adv / 0.97);
  ASSERT_EQ(replaced.itemCount(), 2u);
  EXPECT_TRUE(std::holds_alternative<RectItem>(replaced.list()[0]));
  EXPECT_NEAR(replaced.width, adv / 0.97, kEps);
}

struct AlphabetCase {
  const char16_t* source;
  char32_t expected;
};

// Runs the test below once for each source and the code point whose glyph it must produce.
class Alphabet : public ::testing::TestWithParam<AlphabetCase> {};

TEST_P(Alphabet, GlyphOfTheStyledCodePoint) {
  const auto g = glyphs(lay(GetParam().source));
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].glyph, lm().glyph(GetParam().expected));
  // Glyph 0 stands for a missing glyph, so without this the comparison would pass when the font
  // lacks the character.
  EXPECT_GT(g[0].glyph, 0);
}

// Some letters lie outside the main block of mathematical letters: Unicode has the italic h at
// U+210E, the double-struck R at U+211D and the script B at U+212C, so plain offset arithmetic
// would miss them. There are no italic digits, so \mathit{2} keeps the ordinary 2.
INSTANTIATE_TEST_SUITE_P(Layout, Alphabet,
                         ::testing::Values(AlphabetCase{u"\\mathbb{R}", 0x211D}, AlphabetCase{u"\\mathcal{B}", 0x212C},
                                           AlphabetCase{u"\\mathbf{2}", 0x1D7D0},
                                           AlphabetCase{u"\\boldsymbol{\\Gamma}", 0x1D6AA}, AlphabetCase{u"h", 0x210E},
                                           AlphabetCase{u"x", 0x1D465}, AlphabetCase{u"\\mathit{2}", '2'}));

TEST(Layout, ArabicLetterIsShapedNeverTakenFromTheFallbackFont) {
  const MathLayout l = lay(u"\u0628");
  // The letter must not appear as a glyph item at all; it has to reach the shaper as text.
  EXPECT_TRUE(glyphs(l).empty());
  const auto t = itemsOf<TextItem>(l);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, u"\u0628");
}

TEST(Layout, InvisibleSymbolsTakeNoRoom) {
  EXPECT_EQ(lay(u"\u200B").root.width, 0);
  // U+FE0F is a variation selector, so only the item for the a may remain.
  EXPECT_EQ(lay(u"a\uFE0F").items().size(), 1u);
}

TEST(Layout, NumbersAreOneIsland) {
  const MathLayout l = lay(u"1,000+2");
  const auto g = glyphs(l);
  // The seven glyphs are 1, the comma, three zeros, the plus and 2.
  ASSERT_EQ(g.size(), 7u);
  EXPECT_EQ(*g[0].info.island, 1);
  EXPECT_EQ(*g[4].info.island, 1);
  // The first and last glyphs of 1,000 share island 1, the plus belongs to none, and the next
  // number starts island 2.
  EXPECT_FALSE(g[5].info.island.has_value());
  EXPECT_EQ(*g[6].info.island, 2);
  // No thin space after the comma inside a number.
  double x = 0;
  // The bare advances of the first four glyphs add up to where the last zero must start, so a
  // space after the comma would push it off.
  for (int i = 0; i < 4; ++i) x += lm().metrics(g[i].glyph).advance;
  EXPECT_NEAR(g[4].x, x, kEps);
}

TEST(Layout, ErrorsAndRefsAreShapedText) {
  const auto t = itemsOf<TextItem>(lay(u"\\undefinedthing"));
  ASSERT_EQ(t.size(), 1u);
  // An unknown command does not stop the layout; it becomes one text item in opaque red, with
  // alpha FF and red CC.
  EXPECT_EQ(t[0].color->argb, 0xFFCC0000u);
}

TEST(Layout, ItemsCarryTheirNodeIds) {
  const MathLayout l = lay(u"a+b");
  const auto g = glyphs(l);
  ASSERT_TRUE(g[0].info.nodeId().has_value());
  EXPECT_EQ(g[0].info.span, SourceSpan(0, 1));
  // Spans are start and end offsets into the source with the end excluded: b is the character at
  // offset 2, hence 2 to 3.
  EXPECT_EQ(g[2].info.span, SourceSpan(2, 3));
}

TEST(Layout, TextRunDirectionOption) {
  LayoutOptions o;
  o.textRunDirection = TextRunDirection::rightToLeft;
  const auto t = itemsOf<TextItem>(lay(u"\\text{ab}", o));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].direction, std::optional<bool>(true));
  // Without the option the direction stays unset, which is different from an explicit false.
  EXPECT_FALSE(itemsOf<TextItem>(lay(u"\\text{ab}"))[0].direction.has_value());
}

TEST(Layout, CommonConstructsLayOutWithoutFaults) {
  const char16_t* sources[] = {
      u"\\sum_{i=1}^n i^2",
      u"\\displaystyle\\sum_{i=1}^n",
      u"\\int_0^1 f(x)\\,dx",
      u"\\sqrt[3]{x}",
      u"\\sqrt{\\frac{a}{b}}",
      u"\\hat{x}+\\widehat{xyz}",
      u"\\overbrace{a+b}^{n}",
      u"\\underbrace{x}_{k}",
      u"\\overline{x}\\underline{y}",
      u"\\lim_{x\\to 0}",
      u"\\sin x",
      u"\\vec{v}",
      u"x_1^2",
      u"{}^{14}_6C",
      u"\\left\\{ \\frac{a}{b} \\right.",
      u"\\text{a $x^2$ b}",
      u"\\begin{matrix}a&b\\\\c&d\\end{matrix}",
      u"\\overrightarrow{AB}",
      u"\\mathrm{d}x",
      u"\u221Ax^2",
      u"a\\quad b\\,c\\!d",
      u"\\color{red}{x}",
      u"\\phantom{x}y",
      u"\\rlap{x}y",
      u"\\{x\\}",
      u"\\ldots\\cdots",
      u"\\frac{",
      u"\\left(",
      u"x^",
      u"\\sqrt[\\leftroot{2}\\uproot{3}n]{x}",
  };
  // The list mixes ordinary formulas with unfinished input such as \frac{ and x^, which must still
  // give a finite layout. The index in the message tells which source failed.
  for (size_t i = 0; i < std::size(sources); ++i) {
    const MathLayout l = lay(sources[i]);
    EXPECT_TRUE(std::isfinite(l.root.width)) << i;
    for (const auto& it : l.items()) {
      const EmRect r = itemBounds(it);
      if (!std::holds_alternative<PathItem>(it)) {
        EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.bottom));
      }
    }
  }
}

TEST(Layout, DisplayOperatorTakesALargeVariant) {
  const auto d = glyphs(lay(u"\\displaystyle\\sum"));
  const auto t = glyphs(lay(u"\\sum"));
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NE(d[0].glyph, t[0].glyph);
  const auto& m = lm().metrics(d[0].glyph);
  EXPECT_GE(m.height + m.depth, constant("displayOperatorMinHeight") - kEps);
  // The first variant at least displayOperatorMinHeight tall, not merely a large one: \sum has
  // only two, a ceiling made an operator has thirteen.
  auto firstReaching = [](int glyph) {
    // A font lists its variants from small to large, so the first to reach the minimum is the
    // smallest that will do. The result 0 means none was found and cannot match the drawn glyph.
    const auto info = lm().verticalStretch(glyph);
    if (!info) return 0;
    for (const auto& [g, advance] : info->variants)
      if (advance >= constant("displayOperatorMinHeight")) return g;
    return 0;
  };
  EXPECT_EQ(d[0].glyph, firstReaching(t[0].glyph));
  EXPECT_NEAR(d[0].scale, 1, kEps);
  // \mathop makes the bracket an operator, so the display minimum applies to it too. With this
  // many variants, picking the first that reaches the minimum differs visibly from picking the
  // last.
  const auto ceil = glyphs(lay(u"\\displaystyle\\mathop{\\lceil}"));
  ASSERT_EQ(ceil.size(), 1u);
  const auto variants = lm().verticalStretch(lm().glyph(0x2308))->variants;
  ASSERT_GE(variants.size(), 4u);
  EXPECT_EQ(ceil[0].glyph, firstReaching(lm().glyph(0x2308)));
  EXPECT_NE(ceil[0].glyph, variants.back().first);
  // Outside display style there is no minimum, so the base glyph stays.
  EXPECT_EQ(glyphs(lay(u"\\mathop{\\lceil}"))[0].glyph, lm().glyph(0x2308));
}

TEST(Layout, DeepNestingStaysWithinTheParserLimit) {
  // Each opener is repeated 5000 times, far deeper than a recursive walk should follow. Returning
  // a finite width shows that the depth was cut off before the stack ran out.
  for (const char16_t* open : {u"{", u"\\frac{1}{", u"\\sqrt{", u"x^{"}) {
    std::u16string src;
    for (int i = 0; i < 5000; ++i) src += open;
    src += u"x";
    for (int i = 0; i < 5000; ++i) src += u"}";
    const MathLayout l = lay(src);
    EXPECT_TRUE(std::isfinite(l.root.width));
  }
}

}  // namespace
}  // namespace kolvane::layout
