/*
 * Checks how glyphs and drawn paths grow to a requested size. Stretcher tries the glyph itself,
 * then its larger variants, then an assembly of repeated parts, and the tests take the expected
 * glyphs and part counts from the font's own stretch tables. The last two tests cover the engine's
 * helpers for delimiters, which stretch paths about their centre and set a glyph upright on the
 * baseline.
 */
#include "kolvane/layout/stretchy.h"

#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "detail/engine.h"

namespace kolvane::layout {
namespace {

using namespace testing;
constexpr double kEps = 1e-6;

TEST(Stretcher, GlyphBoxCarriesTheMetrics) {
  const Stretcher st(lm());
  const int g = lm().glyph(0x1D453);
  const auto& m = lm().metrics(g);
  const Box b = st.glyphBox(g, {}, 2);
  EXPECT_NEAR(b.width, m.advance * 2, kEps);
  EXPECT_NEAR(b.italic, m.italic * 2, kEps);
  // The font measures the accent position from the glyph's left edge, the box from its centre,
  // hence the subtraction of half the advance before scaling.
  EXPECT_NEAR(b.topAccent, (m.topAccent - m.advance / 2) * 2, kEps);
  EXPECT_FALSE(std::get<GlyphItem>(b.list()[0]).mirrorable);
}

TEST(Stretcher, VerticalTakesTheFirstVariantThatReaches) {
  const Stretcher st(lm());
  const int paren = lm().glyph('(');
  const auto info = lm().verticalStretch(paren);
  ASSERT_TRUE(info && info->variants.size() > 2);
  // Already tall enough: the glyph itself.
  const Box small = st.vertical(paren, {}, 0.1, 1);
  EXPECT_EQ(std::get<GlyphItem>(small.list()[0]).glyph, paren);
  // Between two variants: the first that reaches.
  const double between = (info->variants[1].second + info->variants[2].second) / 2;
  const Box mid = st.vertical(paren, {}, between, 1);
  EXPECT_EQ(std::get<GlyphItem>(mid.list()[0]).glyph, info->variants[2].first);
  EXPECT_TRUE(std::get<GlyphItem>(mid.list()[0]).mirrorable);
}

TEST(Stretcher, AssemblyReachesTheSizeAndStopsAt500Repeats) {
  const Stretcher st(lm());
  const int paren = lm().glyph('(');
  const Box tall = st.vertical(paren, {}, 20, 1);
  EXPECT_GE(tall.height, 20 - kEps);
  EXPECT_GT(tall.itemCount(), 2u);
  const Box huge = st.vertical(paren, {}, 1e9, 1);
  const auto info = lm().verticalStretch(paren);
  size_t fixed = 0, ext = 0;
  for (const auto& p : info->parts) (p.extender ? ext : fixed)++;
  // Fixed parts appear once and each extender 500 times at most; two fixed parts and one extender
  // would give 502 items. The box then stays below the requested size.
  EXPECT_EQ(huge.itemCount(), fixed + 500 * ext);
  EXPECT_LT(huge.height, 1e9);
}

TEST(Stretcher, HorizontalFitMayBeNarrower) {
  const Stretcher st(lm());
  const int brace = lm().glyph(0x23DE);
  const auto info = lm().horizontalStretch(brace);
  ASSERT_TRUE(info && !info->variants.empty());
  // If the first variant were 1 em wide, w would be 1.01, and keeping that variant misses by just
  // 0.01. horizontalFit may do so, and must never end up further off than horizontal.
  const double w = info->variants[0].second * 1.01;  // just wider than the first variant
  const Box fit = st.horizontalFit(brace, {}, w, 1);
  EXPECT_LE(std::abs(fit.width - w), std::abs(st.horizontal(brace, {}, w, 1).width - w) + kEps);
}

TEST(Delimiters, StretchedPathsKeepTheirCentre) {
  PathItem p;
  p.commands = {font::MoveTo{0, -1}, font::LineTo{0, 0}};
  p.strokeWidth = 0.1;
  const Box b = Box(0.5, 1, 0).withItems({p});
  const Box s = detail::Engine::stretchPaths(b, 3);
  // The box runs from y = -1 to 0, with its centre at -0.5. Half of the new size is 1.5, so it
  // then runs from -2 to 1, and so do the ends of the path.
  EXPECT_NEAR(s.height, 2, kEps);
  EXPECT_NEAR(s.depth, 1, kEps);
  const auto& q = std::get<PathItem>(s.list()[0]);
  EXPECT_NEAR(std::get<font::MoveTo>(q.commands[0]).y, -2, kEps);
  EXPECT_NEAR(std::get<font::LineTo>(q.commands[1]).y, 1, kEps);
}

TEST(Delimiters, StretchedGlyphRunsFromTheBaselineUp) {
  const ParseResult p = parseLatex(u"");
  FakeShaper shaper;
  detail::Engine e(p, {}, shaper);
  const int bar = lm().glyph('|');
  const auto b = e.stretchedGlyph(lm(), bar, e.ctx0(), {}, 5);
  ASSERT_TRUE(b.has_value());
  EXPECT_NEAR(b->height, 5, kEps);
  // The ink itself is measured, not only the box, since a bar's own depth could leave it hanging
  // below the baseline.
  const EmRect r = itemBounds(b->list()[0]);
  EXPECT_NEAR(r.bottom, 0, 1e-3);
  EXPECT_NEAR(r.top, -5, 1e-3);
}

}  // namespace
}  // namespace kolvane::layout
