/*
 * Checks the composed structures of a formula: radicals, scripts, accents, lines, braces and
 * fractions. Most tests lay out source text, collect the glyphs and rectangles and recompute the
 * expected positions from the font's math constants and glyph metrics; where a node needs special
 * fields, it is built by hand. Glyphs are picked by index, so the tests depend on the order in
 * which the layout emits them. Since y grows downwards, a raised glyph has a negative y and a
 * shift up is negated before it is compared.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "detail/engine.h"
#include "kolvane/source/utf.h"

namespace kolvane::layout {
namespace {

using namespace testing;
constexpr double kEps = 1e-6;

TEST(Radical, RuleSitsOnTheSignAndDegreeMovesAlone) {
  const MathLayout l = lay(u"\\sqrt{x}");
  const auto rects = itemsOf<RectItem>(l);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].height, constant("radicalRuleThickness"), kEps);
  const auto g = glyphs(l);
  ASSERT_EQ(g.size(), 2u);  // sign, x
  // The rule begins where the sign's advance ends, so the two join without a gap.
  EXPECT_NEAR(rects[0].x, lm().metrics(g[0].glyph).advance, kEps);
  EXPECT_NEAR(l.root.height, -rects[0].y + constant("radicalExtraAscender"), kEps);

  // \leftroot and \uproot move only the degree.
  auto radical = [](bool withRoots) {
    auto sq = std::make_unique<SqrtNode>(SourceSpan(0, 1));
    sq->body = braced(sym(u"x"));
    auto index = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 1));
    if (withRoots) {
      // The root shifts are zero-width hints placed in the degree's own row, ahead of its content.
      for (const auto& [role, v] : {std::pair{SpaceRole::rootLeft, 2.0}, std::pair{SpaceRole::rootUp, 3.0}}) {
        auto sp = std::make_unique<SpaceNode>(SourceSpan(0, 1));
        sp->role = role;
        sp->width = Dimension{v, LengthUnit::pt};  // the unit is ignored: mu
        index->items.push_back(std::move(sp));
      }
    }
    index->items.push_back(sym(u"n"));
    sq->index = std::move(index);
    std::vector<NodePtr> c;
    c.push_back(std::move(sq));
    return resultOf(std::move(c));
  };
  FakeShaper shaper;
  const ParseResult p0 = radical(false), p1 = radical(true);
  const auto plain = glyphs(layoutFormula(p0, {}, shaper));
  const auto moved = glyphs(layoutFormula(p1, {}, shaper));
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(moved.size(), 3u);
  // The amounts are read as mu, so 2 and 3 become 2/18 and 3/18 em, not scaled down with the
  // degree. The degree is the first glyph; the sign after it must not move.
  EXPECT_NEAR(moved[0].x, plain[0].x - 2.0 / 18, kEps);
  EXPECT_NEAR(moved[0].y, plain[0].y - 3.0 / 18, kEps);
  EXPECT_NEAR(moved[1].x, plain[1].x, kEps);
  EXPECT_EQ(moved[0].scale, constant("scriptScriptPercentScaleDown"));
}

TEST(Radical, TypedSignTakesTheNextNode) {
  const MathLayout l = lay(u"\u221Ax");
  EXPECT_EQ(itemsOf<RectItem>(l).size(), 1u);
  // An operator is not taken as the radicand, so no rule is drawn over the plus.
  EXPECT_TRUE(itemsOf<RectItem>(lay(u"\u221A+")).empty());
  // √x² reads as (√x)²: the square is a superscript of the radical.
  const auto g = glyphs(lay(u"\u221Ax^2"));
  ASSERT_EQ(g.size(), 3u);
  EXPECT_NEAR(g[2].scale, 0.7, kEps);
  // ∛ carries the degree 3.
  EXPECT_EQ(glyphs(lay(u"\u221Bx")).size(), 3u);
}

TEST(Scripts, ShiftsAndGaps) {
  const double k = constant("scriptPercentScaleDown");
  auto depthOf = [](const GlyphItem& g) { return lm().metrics(g.glyph).depth * g.scale; };
  auto heightOf = [](const GlyphItem& g) { return lm().metrics(g.glyph).height * g.scale; };
  // A group base starts from its height less the baseline drop; here the drop wins over the shift.
  const auto gg = glyphs(lay(u"{(x+y)}^2"));
  ASSERT_EQ(gg.size(), 6u);
  const GlyphItem& two = gg.back();
  EXPECT_NEAR(two.scale, k, kEps);
  const double groupHeight = heightOf(gg[0]);  // the parenthesis is the tallest of the group
  // The superscript goes up by the largest of three values: the group's height less the baseline
  // drop, the font's normal shift, and the shift that keeps its bottom high enough above the
  // baseline.
  const double u = std::max({groupHeight - constant("superscriptBaselineDropMax"), constant("superscriptShiftUp"),
                             depthOf(two) + constant("superscriptBottomMin")});
  EXPECT_NEAR(two.y, -u, kEps);
  EXPECT_NEAR(two.y, -0.498, kEps);
  // A letter base has no drop: the superscript shift, cramped under a radical.
  const auto sq = glyphs(lay(u"\\sqrt{x^2}"));
  ASSERT_EQ(sq.size(), 3u);
  // Measured against x and not against zero, so the result does not depend on where the radicand's
  // baseline is.
  EXPECT_NEAR(sq[2].y - sq[1].y,
              -std::max(constant("superscriptShiftUpCramped"), depthOf(sq[2]) + constant("superscriptBottomMin")), kEps);
  // Sub and sup together: both shifts, the gap between them, then the lift of both.
  const auto both = glyphs(lay(u"x_1^2"));
  ASSERT_EQ(both.size(), 3u);
  // The sign of y tells the two scripts apart, which spares the test from relying on their order.
  const GlyphItem& sup = both[1].y < 0 ? both[1] : both[2];
  const GlyphItem& sub = both[1].y < 0 ? both[2] : both[1];
  double su = std::max(constant("superscriptShiftUp"), depthOf(sup) + constant("superscriptBottomMin"));
  double sv = constant("subscriptShiftDown");
  const double gap = (su - depthOf(sup)) - (heightOf(sub) - sv);
  // When the scripts are too close, the subscript alone goes down by what is missing.
  if (gap < constant("subSuperscriptGapMin")) sv += constant("subSuperscriptGapMin") - gap;
  const double e = constant("superscriptBottomMaxWithSubscript") - (su - depthOf(sup));
  // If the superscript's bottom is still too low, both scripts rise by the same e, which keeps the
  // gap just made.
  if (e > 0) su += e, sv -= e;
  EXPECT_NEAR(sup.y, -su, kEps);
  EXPECT_NEAR(sub.y, sv, kEps);
  EXPECT_NEAR(sup.y, -0.363, kEps);
  EXPECT_NEAR(sub.y, 0.2618, kEps);
}

// An italic capital with an italic correction: the superscript stands after the correction, the
// subscript at the advance (tucked under the letter).
TEST(Scripts, ItalicCorrectionGoesToTheSuperscriptOnly) {
  const double a = constant("spaceAfterScript");
  for (const char16_t* src : {u"V_i", u"V^2", u"V_i^2", u"F_n", u"x_i"}) {
    const std::u16string_view name(src);
    // Copying 16-bit units into a narrow string works here because the sources are plain ASCII.
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const MathLayout l = lay(src);
    const auto g = glyphs(l);
    ASSERT_GE(g.size(), 2u);
    const auto& base = lm().metrics(g[0].glyph);
    double right = 0;
    for (size_t i = 1; i < g.size(); ++i) {
      const bool isSup = g[i].y < 0;
      // The superscript clears the slanted top of the letter by starting at advance + italic; the
      // subscript starts at the advance itself.
      EXPECT_NEAR(g[i].x, base.advance + (isSup ? base.italic : 0), kEps);
      right = std::max(right, g[i].x + lm().metrics(g[i].glyph).advance * g[i].scale);
    }
    // The box ends after the script that reaches furthest right, plus the space after scripts.
    EXPECT_NEAR(l.root.width, right + a, kEps);
  }
  // Guards the test itself: with no italic correction on V, both script positions would be the
  // same and the loop could not tell them apart.
  EXPECT_GT(lm().metrics(glyphs(lay(u"V"))[0].glyph).italic, 0.1);
}

TEST(Scripts, PrescriptsAreRightAligned) {
  auto s = std::make_unique<ScriptsNode>(SourceSpan(0, 1));
  s->base = sym(u"C");
  s->presup = braced(sym(u"1"));
  auto sub = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 1), true);
  sub->items.push_back(sym(u"1"));
  sub->items.push_back(sym(u"2"));
  s->presub = std::move(sub);
  std::vector<NodePtr> c;
  c.push_back(std::move(s));
  const ParseResult p = resultOf(std::move(c));
  FakeShaper shaper;
  const auto g = glyphs(layoutFormula(p, {}, shaper));
  ASSERT_EQ(g.size(), 4u);
  const double k = constant("scriptPercentScaleDown");
  // The glyphs come as prescript 1, then 1 and 2 of the lower prescript, then C. The upper one is
  // shorter, so it has to move right for the two right edges to meet.
  const double sup1 = g[0].x + lm().metrics(g[0].glyph).advance * k;
  const double sub2 = g[2].x + lm().metrics(g[2].glyph).advance * k;
  EXPECT_NEAR(sup1, sub2, kEps);
  EXPECT_NEAR(g[3].x, sub2 + constant("spaceAfterScript"), kEps);
}

TEST(Accents, FollowTheAttachmentAndRaise) {
  const MathLayout x = lay(u"\\hat{x}");
  const auto g = glyphs(x);
  ASSERT_EQ(g.size(), 2u);
  const auto& base = lm().metrics(g[0].glyph);
  const auto& acc = lm().metrics(g[1].glyph);
  // Both attachment points must fall on the same x: the accent's own, counted from where it was
  // placed, and the letter's.
  EXPECT_NEAR(g[1].x + acc.topAccent, base.topAccent, kEps);
  // The maximum with zero keeps a letter lower than the accent's base height from pulling the
  // accent down.
  EXPECT_NEAR(g[1].y, -std::max(0.0, base.height - constant("accentBaseHeight")), kEps);
  const auto cap = glyphs(lay(u"\\hat{A}"));
  const auto& A = lm().metrics(cap[0].glyph);
  EXPECT_NEAR(cap[1].y, -(A.height - constant("accentBaseHeight")), kEps);
}

TEST(Lines, OverlineCrampsUnderlineDoesNot) {
  const MathLayout o = lay(u"\\overline{x}");
  const auto r = itemsOf<RectItem>(o);
  ASSERT_EQ(r.size(), 1u);
  const auto& x = lm().metrics(glyphs(o)[0].glyph);
  // A rectangle's y is its top edge, so the overline's thickness counts towards it. The
  // underline's top comes straight after the gap, so there it does not.
  EXPECT_NEAR(r[0].y, -(x.height + constant("overbarVerticalGap") + constant("overbarRuleThickness")), kEps);
  const MathLayout u = lay(u"\\underline{x}");
  EXPECT_NEAR(itemsOf<RectItem>(u)[0].y, x.depth + constant("underbarVerticalGap"), kEps);
}

TEST(DrawnMarks, TriangleAndSegment) {
  const ParseResult p = parseLatex(u"");
  FakeShaper shaper;
  detail::Engine e(p, {}, shaper);
  // A request for 0.1 em is raised to the least width of 0.5, and the height follows as 0.08 * 0.5
  // + 0.2 = 0.24. At 10 em the same formula would give 1, which is capped at 0.4.
  const Box narrow = e.triangle(e.ctx0(), {}, 0.1);
  EXPECT_NEAR(narrow.width, 0.5, kEps);
  EXPECT_NEAR(narrow.height, 0.08 * 0.5 + 0.2, kEps);
  EXPECT_NEAR(e.triangle(e.ctx0(), {}, 10).height, 0.4, kEps);
  const Box seg = e.segment(e.ctx0(), {}, 2);
  EXPECT_EQ(seg.itemCount(), 3u);
  EXPECT_NEAR(seg.height, 0.2, kEps);
}

TEST(Braces, LabelsStackWithTheStretchConstants) {
  const MathLayout l = lay(u"\\underbrace{x+y}_{n}");
  const auto t = glyphs(l);
  const GlyphItem& n = t.back();
  EXPECT_GE(n.y, constant("stretchStackBottomShiftDown") - kEps);
  // With labels on both sides, the test only asks that the layout comes to a finite height.
  EXPECT_TRUE(std::isfinite(lay(u"\\underbrace{x}^{a}_{b}").root.height));
}

// Narrow braces are single glyphs, wide ones assemblies whose parts sit well off the baseline:
// both keep the same gap from their content, and a label sits on the ink.
TEST(Braces, ShapeKeepsTheGapAtEveryWidth) {
  const double below = constant("stretchStackGapBelowMin"), above = constant("stretchStackGapAboveMin");
  for (const char16_t* body : {u"{a}", u"{a+b+c+d+e}", u"{a+b+c+d+e+f+g+h+i+j+k}"}) {
    for (const bool over : {true, false}) {
      const std::u16string src = std::u16string(over ? u"\\overbrace" : u"\\underbrace") + body;
      SCOPED_TRACE(toUtf8(src));
      // Top values start large and are lowered, bottom values start small and are raised, because
      // the top edge is the smaller y.
      double inkTop = 1e9, inkBottom = -1e9, top = 1e9, bottom = -1e9;
      for (const GlyphItem& g : glyphs(lay(src))) {
        const auto& m = lm().metrics(g.glyph);
        // Only the brace's glyphs are marked mirrorable here, so the flag separates its ink from
        // the content. A wide brace has several parts, and the extremes are taken over all of
        // them.
        double& hi = g.mirrorable ? inkTop : top;
        double& lo = g.mirrorable ? inkBottom : bottom;
        hi = std::min(hi, g.y - m.height * g.scale);
        lo = std::max(lo, g.y + m.depth * g.scale);
      }
      // Over the content, the gap runs from the brace's lowest ink down to the content's top;
      // under it, from the content's bottom down to the brace's highest ink.
      if (over) EXPECT_NEAR(top - inkBottom, below, kEps);
      else EXPECT_NEAR(inkTop - bottom, above, kEps);
    }
  }
  const MathLayout l = lay(u"\\overbrace{a+b+c+d+e}^{n}");
  const auto g = glyphs(l);
  double braceTop = 0;
  for (const GlyphItem& b : g)
    if (b.mirrorable) braceTop = std::max(braceTop, -(b.y - lm().metrics(b.glyph).height));
  const GlyphItem& n = g.back();
  const auto& nm = lm().metrics(n.glyph);
  // The label takes the font's shift unless the brace reaches too high; then its bottom stands
  // exactly the gap above the ink.
  const double shift =
      std::max(constant("stretchStackTopShiftUp"), braceTop + above + nm.depth * n.scale);
  EXPECT_NEAR(n.y, -shift, kEps);
  EXPECT_NEAR(l.root.height, shift + nm.height * n.scale, kEps);
}

TEST(Fractions, ContinuedFractionStrutAndAlignment) {
  auto f = std::make_unique<FracNode>(SourceSpan(0, 1));
  f->num = braced(sym(u"1"));
  f->den = braced(sym(u"x"));
  f->continued = true;
  f->align = u"l";
  std::vector<NodePtr> c;
  c.push_back(std::move(f));
  const ParseResult p = resultOf(std::move(c));
  FakeShaper shaper;
  const MathLayout l = layoutFormula(p, {}, shaper);
  const auto g = glyphs(l);
  ASSERT_EQ(g.size(), 2u);
  // The numerator begins right after the 0.12 em of the empty delimiter, with no centring space
  // before it.
  EXPECT_NEAR(g[0].x, 0.12, kEps);  // left aligned after the null delimiter space
  EXPECT_EQ(g[0].scale, 1);         // display style
  const double a = constant("axisHeight"), t = constant("fractionRuleThickness");
  // The fraction itself is in text style; only its parts are in display style.
  const double u =
      std::max(constant("fractionNumeratorShiftUp"), a + t / 2 + constant("fractionNumeratorGapMin") + 0.3);
  EXPECT_NEAR(g[0].y, -u, kEps);
}

}  // namespace
}  // namespace kolvane::layout
