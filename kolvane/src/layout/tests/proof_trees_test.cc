/*
 * Builds small proof trees by hand from rectangles of known size, lays them out and compares the
 * positions with sums worked out in the tests. The step, list and treeOf helpers assemble the
 * nodes; lay runs them through layoutFormula and sorts the resulting rectangles by source span
 * into formula blocks and rules. The tests pick blocks by index, so they rely on the item order:
 * premises before their conclusion, then its right label, then its left one. Coordinates grow
 * downwards from the baseline of the root conclusion, so anything above it has a negative y.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"

namespace kolvane::layout {
namespace {

using namespace testing;
constexpr double kEps = 1e-6;
// Free space between the extents of neighbouring subtrees. An extent already includes 0.4 em on
// each side of a formula, so the blocks of two adjacent axioms are 0.4 + 1.4454 + 0.4 = 2.2454 em
// apart.
constexpr double kGap = 1.4454;
// Every formula of these tests is a block 0.7 em high and 0.2 em deep.
constexpr double kH = 0.7, kD = 0.2;
// The tree's own items (its rules) carry the tree's span; formula blocks carry (1, 2).
const SourceSpan kTreeSpan(0, 50), kBlockSpan(1, 2);

// A RuleNode is measured from its bottom edge, which shift raises, so the height passed is h + d
// and the shift is -d. The defaults give a rectangle 0.9 em high and lowered by 0.2, hence a box
// of height 0.7 and depth 0.2.
NodePtr block(double w, double h = kH, double d = kD) {
  auto r = std::make_unique<RuleNode>(kBlockSpan);
  r->width = Dimension{w, LengthUnit::em};
  r->height = Dimension{h + d, LengthUnit::em};
  r->shift = Dimension{-d, LengthUnit::em};
  return r;
}

RowPtr row(NodePtr n) {
  std::vector<NodePtr> c;
  c.push_back(std::move(n));
  return std::make_unique<RowNode>(std::move(c), kBlockSpan);
}

// The body carries kBlockSpan, so lay files a label's rectangle among the blocks and not among the
// rules.
std::unique_ptr<TextGroupNode> label(double w) {
  auto g = std::make_unique<TextGroupNode>(kBlockSpan);
  g->body = row(block(w));
  return g;
}

ProofStep step(double w, std::vector<ProofStep> premises = {}, ProofRule rule = ProofRule::single,
               DiagramLine line = DiagramLine::solid) {
  ProofStep s;
  // premises has to be read before it is moved from below, or an inference could no longer be told
  // from an axiom.
  s.cmd = premises.empty() ? u"\\AxiomC" : u"\\UnaryInfC";
  s.conclusion = block(w);
  s.premises = std::move(premises);
  s.rule = rule;
  s.line = line;
  return s;
}

// Steps are moved in one by one because a braced initializer list would copy its elements, and a
// step holds its whole subtree.
std::vector<ProofStep> list(ProofStep a) {
  std::vector<ProofStep> v;
  v.push_back(std::move(a));
  return v;
}
std::vector<ProofStep> list(ProofStep a, ProofStep b) {
  std::vector<ProofStep> v;
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return v;
}

struct Laid {
  ParseResult parse;
  MathLayout layout;
  // Formula blocks and tree rules, in item order.
  std::vector<RectItem> blocks, rules;
  std::vector<PathItem> paths;
};

std::unique_ptr<ProofTreeNode> treeOf(std::vector<ProofStep> roots, bool rootAtTop = false) {
  auto n = std::make_unique<ProofTreeNode>(kTreeSpan);
  n->roots = std::move(roots);
  n->rootAtTop = rootAtTop;
  return n;
}

std::unique_ptr<Laid> lay(NodePtr node) {
  std::vector<NodePtr> c;
  c.push_back(std::move(node));
  // The parse result is put in its final place on the heap before layoutFormula reads it, so its
  // address stays the same for as long as the caller keeps the pointer.
  auto l = std::make_unique<Laid>(Laid{resultOf(std::move(c)), {}, {}, {}, {}});
  FakeShaper shaper;
  l->layout = layoutFormula(l->parse, {}, shaper);
  for (const auto& it : l->layout.items()) {
    // Rules and blocks are both RectItem, and only the span tells them apart. A block given the
    // tree's span would be counted as a rule.
    if (const auto* r = std::get_if<RectItem>(&it)) (r->info.span == kTreeSpan ? l->rules : l->blocks).push_back(*r);
    if (const auto* p = std::get_if<PathItem>(&it)) l->paths.push_back(*p);
  }
  return l;
}

std::unique_ptr<Laid> lay(std::vector<ProofStep> roots, bool rootAtTop = false) {
  return lay(treeOf(std::move(roots), rootAtTop));
}

// The baseline of a block item.
double baseline(const RectItem& r) { return r.y + r.height - kD; }

// An empty tree takes no room and draws nothing. A lone axiom has no rule, yet its extent is still
// widened on both sides: 0.4 + 2 + 0.4 = 2.8.
TEST(ProofTreeLayout, EmptyAndAxiom) {
  auto empty = lay(std::vector<ProofStep>{});
  EXPECT_EQ(empty->layout.root.width, 0);
  EXPECT_TRUE(empty->layout.items().empty());

  auto ax = lay(list(step(2)));
  const Box& b = ax->layout.root;
  EXPECT_NEAR(b.width, 2.8, kEps);
  EXPECT_NEAR(b.height, kH, kEps);
  EXPECT_NEAR(b.depth, kD, kEps);
  ASSERT_EQ(ax->blocks.size(), 1u);
  EXPECT_NEAR(ax->blocks[0].x, 0.4, kEps);
  EXPECT_NEAR(baseline(ax->blocks[0]), 0, kEps);
  EXPECT_TRUE(ax->rules.empty());
}

TEST(ProofTreeLayout, BinaryInferenceRootAtBottom) {
  auto l = lay(list(step(2, list(step(1), step(3)))));
  // Premises: A at 0.4, B one gap after A's extent; the conclusion centred under their span.
  const double bX = 1.8 + kGap + 0.4, f = bX + 3.4, g = f / 2 - 1;
  ASSERT_EQ(l->blocks.size(), 3u);
  EXPECT_NEAR(l->blocks[0].x, 0.4, kEps);
  EXPECT_NEAR(l->blocks[1].x, bX, kEps);
  EXPECT_NEAR(l->blocks[2].x, g, kEps);
  // Going up from the root baseline come the conclusion's height, a gap of 0.2, the rule of 0.04,
  // another gap of 0.2 and the premises' depth. The rule's top is therefore at -0.94 and the
  // premises' baseline at -1.34.
  const double premisesY = -(kH + 0.2 + 0.04 + 0.2 + kD), v = -(kH + 0.2 + 0.04);
  EXPECT_NEAR(baseline(l->blocks[0]), premisesY, kEps);
  EXPECT_NEAR(baseline(l->blocks[1]), premisesY, kEps);
  EXPECT_NEAR(baseline(l->blocks[2]), 0, kEps);
  ASSERT_EQ(l->rules.size(), 1u);
  EXPECT_NEAR(l->rules[0].x, 0, kEps);
  EXPECT_NEAR(l->rules[0].width, f, kEps);
  EXPECT_NEAR(l->rules[0].y, v, kEps);
  EXPECT_NEAR(l->rules[0].height, 0.04, kEps);
  const Box& b = l->layout.root;
  EXPECT_NEAR(b.width, f, kEps);
  EXPECT_NEAR(b.height, -premisesY + kH, kEps);
  EXPECT_NEAR(b.depth, kD, kEps);

  // A wide conclusion decides the rule's length: it overhangs the conclusion by 0.4 on each side.
  auto wide = lay(list(step(10, list(step(1), step(1)))));
  // The premises span only 1.8 + 1.4454 + 1.8 = 5.0454, less than the 10.8 of the widened
  // conclusion.
  ASSERT_EQ(wide->rules.size(), 1u);
  EXPECT_NEAR(wide->rules[0].width, 10.8, kEps);
  EXPECT_NEAR(wide->blocks[2].x - wide->rules[0].x, 0.4, kEps);
}

TEST(ProofTreeLayout, OnePremiseLinesUpAnchors) {
  // Without a centre the formulas are centred on each other.
  auto plain = lay(list(step(1, list(step(3)))));
  ASSERT_EQ(plain->blocks.size(), 2u);
  EXPECT_NEAR(plain->blocks[0].x + 1.5, plain->blocks[1].x + 0.5, kEps);

  // With a before part the ends of the two before parts lie on one vertical.
  ProofStep premise = step(2);
  premise.before = row(block(1));
  ProofStep concl = step(1, list(std::move(premise)));
  concl.before = row(block(3));
  auto c = lay(list(std::move(concl)));
  ASSERT_EQ(c->blocks.size(), 4u);  // premise before, premise, conclusion before, conclusion
  // Each before part ends at its start plus its width, 1 for the premise and 3 for the conclusion,
  // and the main formula begins right there.
  const double premiseCentre = c->blocks[0].x + 1, conclusionCentre = c->blocks[2].x + 3;
  EXPECT_NEAR(premiseCentre, conclusionCentre, kEps);
  EXPECT_NEAR(c->blocks[1].x, premiseCentre, kEps);
  EXPECT_NEAR(c->blocks[3].x, conclusionCentre, kEps);
  // The rule spans both formulas widened by 0.4.
  ASSERT_EQ(c->rules.size(), 1u);
  // Measured from the shared vertical, the conclusion's before part reaches furthest left (3
  // against 1) and the premise furthest right (2 against 1), so the rule is 0.4 + 3 + 2 + 0.4 =
  // 5.8 long.
  EXPECT_NEAR(c->rules[0].x, c->blocks[2].x - 0.4, kEps);
  EXPECT_NEAR(c->rules[0].x + c->rules[0].width, std::max(c->blocks[1].x + 2, c->blocks[3].x + 1) + 0.4, kEps);
}

TEST(ProofTreeLayout, RootAtTop) {
  auto l = lay(list(step(2, list(step(1), step(3)))), true);
  ASSERT_EQ(l->blocks.size(), 3u);
  // Below the conclusion the order is its depth, gap, rule, gap and then the premises' height, so
  // v = 0.4 and premisesY = 1.34. The premises now add to the depth of the box, and its height is
  // the conclusion's alone.
  const double v = kD + 0.2, premisesY = v + 0.04 + 0.2 + kH;
  EXPECT_NEAR(baseline(l->blocks[2]), 0, kEps);
  EXPECT_NEAR(baseline(l->blocks[0]), premisesY, kEps);
  ASSERT_EQ(l->rules.size(), 1u);
  EXPECT_NEAR(l->rules[0].y, v, kEps);
  EXPECT_NEAR(l->layout.root.height, kH, kEps);
  EXPECT_NEAR(l->layout.root.depth, premisesY + kD, kEps);
}

TEST(ProofTreeLayout, RuleStyles) {
  struct Case {
    ProofRule rule;
    DiagramLine line;
    // Vertical room between the two gaps. Two lines of 0.04 whose tops are 0.2 apart need 0.24; a
    // missing rule still keeps 0.1.
    double band;
    // Solid lines come out as rectangles, dashed and dotted ones as stroked paths, which is why
    // those count zero here.
    size_t rects;
  };
  const Case cases[] = {
      {ProofRule::single, DiagramLine::solid, 0.04, 1},
      {ProofRule::doubleLine, DiagramLine::solid, 0.24, 2},
      {ProofRule::none, DiagramLine::solid, 0.1, 0},
      {ProofRule::single, DiagramLine::dashed, 0.04, 0},
      {ProofRule::single, DiagramLine::dotted, 0.04, 0},
      {ProofRule::doubleLine, DiagramLine::dashed, 0.24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.rule) * 10 + static_cast<int>(c.line));
    auto l = lay(list(step(4, list(step(4)), c.rule, c.line)));
    ASSERT_EQ(l->blocks.size(), 2u);
    const double v = -(kH + 0.2 + c.band);
    EXPECT_NEAR(baseline(l->blocks[0]), v - 0.2 - kD, kEps);
    EXPECT_EQ(l->rules.size(), c.rects);
    for (size_t i = 0; i < l->rules.size(); ++i) {
      // For the double line v is -(0.7 + 0.2 + 0.24) = -1.14, the top of the upper line, and the
      // lower one starts at -0.94.
      EXPECT_NEAR(l->rules[i].y, v + 0.2 * static_cast<double>(i), kEps);
      EXPECT_NEAR(l->rules[i].height, 0.04, kEps);
      EXPECT_NEAR(l->rules[i].width, 4.8, kEps);
    }
    if (c.line == DiagramLine::solid) {
      EXPECT_TRUE(l->paths.empty());
      continue;
    }
    ASSERT_EQ(l->paths.size(), c.rule == ProofRule::doubleLine ? 2u : 1u);
    const PathItem& p = l->paths[0];
    EXPECT_FALSE(p.fill);
    EXPECT_EQ(p.info.span, kTreeSpan);
    const bool dots = c.line == DiagramLine::dotted;
    const double dash = dots ? 0.08 : 0.3983, period = dots ? 0.4 : 0.7966;
    ASSERT_TRUE(p.strokeWidth);
    EXPECT_NEAR(*p.strokeWidth, dots ? 0.08 : 0.04, kEps);
    // A stroke is centred on its path. Dashes run along the middle of the 0.04 line, while dots
    // are centred on its upper edge, as the two 0.04 terms cancel.
    const double y = dots ? v + 0.04 - 0.04 : v + 0.02;
    ASSERT_GE(p.commands.size(), 4u);
    const auto* m0 = std::get_if<font::MoveTo>(&p.commands[0]);
    const auto* l0 = std::get_if<font::LineTo>(&p.commands[1]);
    const auto* m1 = std::get_if<font::MoveTo>(&p.commands[2]);
    ASSERT_TRUE(m0 && l0 && m1);
    // Half of a period's empty part comes first: (0.7966 - 0.3983) / 2 = 0.19915 for dashes, (0.4
    // - 0.08) / 2 = 0.16 for dots.
    EXPECT_NEAR(m0->x, (period - dash) / 2, kEps);  // the rule starts at x = 0
    EXPECT_NEAR(m0->y, y, kEps);
    EXPECT_NEAR(l0->x - m0->x, dash, kEps);
    EXPECT_NEAR(m1->x - m0->x, period, kEps);
    // Dashes stop at the rule's right end.
    for (const auto& cmd : p.commands)
      if (const auto* lt = std::get_if<font::LineTo>(&cmd)) EXPECT_LE(lt->x, 4.8 + kEps);
    // A final MoveTo would open a subpath with nothing drawn in it.
    EXPECT_FALSE(std::holds_alternative<font::MoveTo>(p.commands.back()));
  }
}

TEST(ProofTreeLayout, SideLabelsWidenTheTree) {
  ProofStep s = step(2, list(step(2)));
  s.right = label(1);
  s.left = label(1.5);
  auto l = lay(list(std::move(s)));
  // blocks: premise, conclusion, right label, left label.
  ASSERT_EQ(l->blocks.size(), 4u);
  ASSERT_EQ(l->rules.size(), 1u);
  const RectItem& rule = l->rules[0];
  const double v = -(kH + 0.2 + 0.04);
  EXPECT_NEAR(rule.y, v, kEps);
  // Labels stand 0.3 off the ends of the rule, not off the conclusion.
  EXPECT_NEAR(l->blocks[2].x, rule.x + rule.width + 0.3, kEps);
  EXPECT_NEAR(l->blocks[3].x + 1.5 + 0.3, rule.x, kEps);
  EXPECT_NEAR(l->blocks[3].x, 0, kEps);  // the left label is the leftmost part
  // Centred on the band.
  EXPECT_NEAR(baseline(l->blocks[2]), v + 0.02 + (kH - kD) / 2, kEps);
  EXPECT_NEAR(l->layout.root.width, 1.5 + 0.3 + 2.8 + 0.3 + 1, kEps);

  // A neighbouring subtree keeps its distance from the label.
  ProofStep first = step(1, list(step(1)));
  first.right = label(2);
  auto pair = lay(list(step(1, list(std::move(first), step(1)))));
  // blocks: first's premise, first, its label, second premise, conclusion.
  ASSERT_EQ(pair->blocks.size(), 5u);
  // Subtracting 0.4 gives the left edge of the second premise's extent, from which the gap is
  // measured.
  EXPECT_NEAR(pair->blocks[3].x - 0.4, pair->blocks[2].x + 2 + kGap, kEps);
}

TEST(ProofTreeLayout, RootsSideBySideAndColour) {
  auto l = lay(list(step(1), step(2)));
  ASSERT_EQ(l->blocks.size(), 2u);
  EXPECT_NEAR(l->blocks[1].x - 0.4, l->blocks[0].x + 1 + 0.4 + kGap, kEps);
  EXPECT_NEAR(baseline(l->blocks[0]), baseline(l->blocks[1]), kEps);
  EXPECT_NEAR(l->layout.root.width, 1.8 + kGap + 2.8, kEps);

  auto colored = std::make_unique<ColorNode>(kBlockSpan);
  colored->color = LatexColor{0xFFFF0000};
  colored->body = row(treeOf(list(step(1, list(step(1))))));
  auto c = lay(std::move(colored));
  ASSERT_EQ(c->rules.size(), 1u);
  // The rule is drawn by the tree and not by a formula, so this shows that the surrounding colour
  // reaches the tree's own items.
  EXPECT_EQ(c->rules[0].color, LatexColor{0xFFFF0000});
}

TEST(ProofTreeLayout, ParsedTree) {
  // The fake shaper sets every character 0.5 em wide.
  const MathLayout l = testing::lay(u"\\begin{prooftree}\\AxiomC{A}\\UnaryInfC{BB}\\end{prooftree}");
  const auto rules = itemsOf<RectItem>(l);
  const auto texts = itemsOf<TextItem>(l);
  ASSERT_EQ(rules.size(), 1u);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NEAR(rules[0].width, 1 + 0.8, kEps);
  EXPECT_NEAR(texts[0].x + 0.25, texts[1].x + 0.5, kEps);  // centred on each other
  EXPECT_NEAR(texts[1].y, 0, kEps);
  EXPECT_LT(texts[0].y, rules[0].y);
}

// Each pass adds a level worth 1.34 em, so 2000 levels in full would come to about 2680 em. The
// test asks only for a finite height above 100, which 75 levels already give.
TEST(ProofTreeLayout, HostileDepthGivesABox) {
  ProofStep s = step(1);
  for (int i = 0; i < 2000; ++i) s = step(1, list(std::move(s)));
  auto l = lay(list(std::move(s)));
  EXPECT_TRUE(std::isfinite(l->layout.root.height));
  EXPECT_GT(l->layout.root.height, 100);
}

}  // namespace
}  // namespace kolvane::layout
