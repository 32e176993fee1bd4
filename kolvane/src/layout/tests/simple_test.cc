/*
 * Calls the layout engine's methods for simple nodes directly, without a full formula around them,
 * and checks the box each one returns. The fixture sets up one engine over an empty parse; the
 * tests build a node, pass it with a context and read the box's size and its first item. Running
 * the same node in the base and the script context shows which lengths scale with the style. Item
 * coordinates grow downwards, so a top edge above the baseline has a negative y.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "detail/engine.h"

namespace kolvane::layout {
namespace {

using namespace testing;
constexpr double kEps = 1e-6;

class Simple : public ::testing::Test {
 protected:
  Simple() : parse(parseLatex(u"")), engine(parse, options, shaper) {}
  const LayoutContext& ctx() { return engine.ctx0(); }
  LayoutContext script() { return ctx().withStyle(MathStyle::script, false); }
  static NodePtr row(NodePtr a) {
    std::vector<NodePtr> c;
    c.push_back(std::move(a));
    return std::make_unique<RowNode>(std::move(c), SourceSpan(0, 1), true);
  }
  // A box 2 em wide with one rectangle over its whole width.
  static NodePtr wide() {
    auto r = std::make_unique<RuleNode>(SourceSpan(0, 1));
    r->width = {2, LengthUnit::em};
    r->height = {1, LengthUnit::em};
    return r;
  }
  // Members are constructed in this order, and the engine is built from the other three, so it has
  // to stay last.
  FakeShaper shaper;
  LayoutOptions options;
  ParseResult parse;
  detail::Engine engine;
};

TEST_F(Simple, Rules) {
  RuleNode r(SourceSpan(0, 1));
  r.width = {1, LengthUnit::em};
  r.height = {0.5, LengthUnit::em};
  r.shift = Dimension{0.2, LengthUnit::em};
  // The shift lifts the bottom edge 0.2 above the baseline, which makes the depth negative, and
  // the top ends up at 0.5 + 0.2 = 0.7.
  const Box b = engine.rule(r, ctx());
  EXPECT_NEAR(b.height, 0.7, kEps);
  EXPECT_NEAR(b.depth, -0.2, kEps);
  EXPECT_NEAR(std::get<RectItem>(b.list()[0]).y, -0.7, kEps);
  // A negative height counts as zero. The shift is cleared as well, because it is part of the box
  // height, as the 0.7 above shows.
  r.height = {-3, LengthUnit::pt};
  r.shift.reset();
  EXPECT_EQ(engine.rule(r, ctx()).height, 0);
  // Points never scale; em do.
  r.width = {10, LengthUnit::pt};
  // Ten points make one em of the base size, and the script style leaves that as it is.
  EXPECT_NEAR(engine.rule(r, script()).width, 1, kEps);
  r.width = {1, LengthUnit::em};
  EXPECT_NEAR(engine.rule(r, script()).width, constant("scriptPercentScaleDown"), kEps);
  EXPECT_EQ(detail::Engine::thick(-1), 0);
  // NaN passes through instead of becoming zero. It compares unequal even to itself, so the check
  // needs isnan.
  EXPECT_TRUE(std::isnan(detail::Engine::thick(std::nan(""))));
}

TEST_F(Simple, Spaces) {
  SpaceNode mu(SourceSpan(0, 1));
  mu.width = Dimension{9, LengthUnit::mu};
  // There are 18 mu to the em, so 9 mu are 0.5 em, and that is scaled down with the script style.
  EXPECT_NEAR(engine.space(mu, script()).width, 0.5 * constant("scriptPercentScaleDown"), kEps);
  SpaceNode word(SourceSpan(0, 1));
  word.spaceKind = SpaceKind::interword;
  EXPECT_NEAR(engine.space(word, ctx()).width, lm().metrics(lm().glyph(' ')).advance, kEps);
  SpaceNode v(SourceSpan(0, 1));
  v.role = SpaceRole::vertical;
  v.width = Dimension{2, LengthUnit::pt};
  // Vertical space adds nothing to the width, even though its length is stored in the width field.
  EXPECT_EQ(engine.space(v, ctx()).width, 0);
}

TEST_F(Simple, LapsPhantomsAndReflections) {
  LapNode lap(SourceSpan(0, 1));
  lap.body = wide();
  Box b = engine.lap(lap, ctx());
  EXPECT_EQ(b.width, 0);
  // With no side set, the content ends at the current point, so the 2 em box starts at -2;
  // centred, it starts at -1. The lap's own width is zero either way.
  EXPECT_NEAR(std::get<RectItem>(b.list()[0]).x, -2, kEps);
  lap.side = u"center";
  EXPECT_NEAR(std::get<RectItem>(engine.lap(lap, ctx()).list()[0]).x, -1, kEps);

  PhantomNode ph(SourceSpan(0, 1));
  ph.body = wide();
  // Switching off height drops only the vertical size; the width of 2 stays, and nothing is drawn
  // in either case.
  ph.height = false;
  b = engine.phantom(ph, ctx());
  EXPECT_NEAR(b.width, 2, kEps);
  EXPECT_EQ(b.height, 0);
  EXPECT_EQ(b.itemCount(), 0u);

  const Box glyph = engine.symbolOf(u"f", AtomType::ord, SourceSpan(0, 1), ctx());
  // Reflecting twice must give back the position as well as the flag; a single reflection, checked
  // last, sets flip.
  const Box twice = detail::Engine::reflect(detail::Engine::reflect(glyph));
  const auto& g0 = std::get<GlyphItem>(glyph.list()[0]);
  const auto& g2 = std::get<GlyphItem>(twice.list()[0]);
  EXPECT_NEAR(g2.x, g0.x, kEps);
  EXPECT_EQ(g2.flip, g0.flip);
  EXPECT_TRUE(std::get<GlyphItem>(detail::Engine::reflect(glyph).list()[0]).flip);
}

TEST_F(Simple, ImagePlaceholders) {
  GraphicsNode g(SourceSpan(0, 1));
  g.src = u"/etc/passwd";  // never opened
  g.totalheight = Dimension{2, LengthUnit::em};
  Box b = engine.graphics(g, ctx());
  EXPECT_NEAR(b.height, 2, kEps);
  EXPECT_EQ(b.depth, 0);
  // totalheight spans height and depth together, so a height of 1.5 leaves 2 - 1.5 = 0.5 below the
  // baseline, while the image item still covers the full 2.
  g.height = Dimension{1.5, LengthUnit::em};
  b = engine.graphics(g, ctx());
  EXPECT_NEAR(b.height, 1.5, kEps);
  EXPECT_NEAR(b.depth, 0.5, kEps);
  const auto& im = std::get<ImageItem>(b.list()[0]);
  EXPECT_FALSE(im.color.has_value());
  EXPECT_NEAR(im.height, 2, kEps);
  // Without any size the placeholder is a square of 1 em, and that em follows the style.
  GraphicsNode none(SourceSpan(0, 1));
  b = engine.graphics(none, script());
  EXPECT_NEAR(b.width, constant("scriptPercentScaleDown"), kEps);
  EXPECT_NEAR(b.height, b.width, kEps);
}

TEST_F(Simple, ReferencesErrorsIncomplete) {
  RefNode r(SourceSpan(0, 1));
  r.name = u"nope";
  EXPECT_EQ(std::get<TextItem>(engine.ref(r, ctx()).list()[0]).text, u"??");
  r.eq = true;
  EXPECT_EQ(std::get<TextItem>(engine.ref(r, ctx()).list()[0]).text, u"(?\?)");
  ErrorNode e(u"x", u"", SourceSpan(0, 1));
  const Box eb = engine.error(e, ctx());
  EXPECT_EQ(std::get<TextItem>(eb.list()[0]).text, u"?");
  EXPECT_EQ(std::get<TextItem>(eb.list()[0]).color->argb, 0xFFCC0000u);
  IncompleteNode inc(u"\\fr", SourceSpan(0, 3));
  EXPECT_EQ(engine.incomplete(inc, ctx()).width, 0);
}

TEST_F(Simple, OperatorLimitsAndSmash) {
  // Makes a new node on each call, because the first one has its limits mode changed and the
  // second is moved into the scripts node.
  auto sum = [] {
    auto op = std::make_unique<OpNode>(SourceSpan(0, 1));
    op->body = std::make_unique<SymbolNode>(u"\u2211", AtomType::op, SourceSpan(0, 1), u"\\sum");
    op->symbol = true;
    op->defaultLimits = true;
    op->cmd = u"\\sum";
    return op;
  };
  auto op = sum();
  const LayoutContext display = ctx().withStyle(MathStyle::display, false);
  EXPECT_TRUE(engine.limitsApply(*op, display));
  // Default limits apply only in display style. An explicit limits mode applies them in the base
  // context too, while displayLimits does not.
  EXPECT_FALSE(engine.limitsApply(*op, ctx()));
  op->limits = LimitsMode::limits;
  EXPECT_TRUE(engine.limitsApply(*op, ctx()));
  op->limits = LimitsMode::displayLimits;
  EXPECT_FALSE(engine.limitsApply(*op, ctx()));

  // \smashoperator[r]: wide limits overhang to the right only.
  ScriptsNode s(SourceSpan(0, 1));
  auto smashed = sum();
  smashed->smash = u"r";
  // The raw pointer is taken before ownership moves to s.base, and it stays valid as long as s
  // keeps that node.
  const OpNode* o = smashed.get();
  s.base = std::move(smashed);
  auto wideRule = std::make_unique<RuleNode>(SourceSpan(0, 1));
  wideRule->width = {5, LengthUnit::em};
  wideRule->height = {0.1, LengthUnit::em};
  s.sub = std::move(wideRule);
  const Box plain = engine.op(*o, display);
  const Box b = engine.limits(s, *o, display);
  // The rule is set in script size, so at a scale of 0.7 it is 3.5 em wide. For an operator of,
  // say, 1.5 em it sticks out by 1 on each side; the right part is left out of the width, giving
  // 2.5.
  const double stack = 5 * constant("scriptPercentScaleDown");
  EXPECT_NEAR(b.width, stack - (stack - plain.width) / 2, kEps);
}

}  // namespace
}  // namespace kolvane::layout
