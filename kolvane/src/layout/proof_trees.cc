// Proof trees. Each step is laid out into a flat list of parts (formula boxes and inference
// rules) in tree coordinates: x to the right, y down, the step's own conclusion on y = 0. A step
// stacks its premises' trees side by side above (or, with the root at the top, below) its rule;
// only at the end are the parts turned into display items.
#include <algorithm>
#include <cmath>
#include <variant>

#include "detail/diagram_geometry.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

// One laid-out step with all that stands above or below it. Besides the full extent it carries
// what the parent step needs: spanLeft and spanRight bound the root formula with 0.4·m on each
// side, and anchor is the x by which a lone premise and its conclusion are aligned.
struct Engine::ProofTree {
  struct BoxPart {
    Box box;
    double x = 0, y = 0;  // left end, baseline
  };
  struct RulePart {
    double x1 = 0, x2 = 0, y = 0;  // ends, top edge
    DiagramLine line = DiagramLine::solid;
    double thickness = 0;
  };
  using Part = std::variant<BoxPart, RulePart>;

  std::vector<Part> items;
  double left = 0, right = 0;  // extent of the whole tree, labels included
  double depth = 0;            // of the root formula
  double spanLeft = 0, spanRight = 0, anchor = 0, rootHeight = 0;

  // The span fields, anchor and rootHeight stay 0 here; proofStep fills them before returning the
  // tree.
  ProofTree(std::vector<Part> parts, double l, double r, double d)
      : items(std::move(parts)), left(l), right(r), depth(d) {}

  // Moves x only. The span and anchor must go along, as the parent reads them after the trees have
  // been placed.
  void shift(double dx) {
    for (Part& p : items) {
      if (auto* b = std::get_if<BoxPart>(&p)) b->x += dx;
      else if (auto* r = std::get_if<RulePart>(&p)) r->x1 += dx, r->x2 += dx;
    }
    left += dx;
    right += dx;
    spanLeft += dx;
    spanRight += dx;
    anchor += dx;
  }
};

namespace {

// Deeper steps than this are set as axioms: their premises are dropped, not recursed into.
constexpr int kMaxProofLevels = 256;

// Height the rule takes between conclusion and premises; for doubleLine the second rule starts
// 0.2·m below the first, and without a rule 0.1·m of space remains.
double bandHeight(ProofRule rule, double th, double m) {
  switch (rule) {
    case ProofRule::single: return th;
    case ProofRule::doubleLine: return th + 0.2 * m;
    case ProofRule::none: return 0.1 * m;
  }
  return th;
}

// Subtrees left to right, each starting 1.4454·m after the previous one's right end.
template <typename Tree>
void placeSideBySide(std::vector<Tree>& trees, double m) {
  // With m = 1 a tree from -0.4 to 1.6 moves to 0 to 2, and the next one starts at 3.4454. Labels
  // count in left and right, so they keep that distance too.
  double x = 0;
  for (Tree& t : trees) {
    t.shift(x - t.left);
    x = t.right + 1.4454 * m;
  }
}

}  // namespace

Engine::ProofTree Engine::proofStep(const ProofStep& step, const LayoutContext& ctx, bool rootAtTop, int level) {
  using BoxPart = ProofTree::BoxPart;
  using RulePart = ProofTree::RulePart;
  const double m = ctx.sizeMultiplier * ctx.styleScale();

  Box box = step.conclusion ? nodeBox(*step.conclusion, ctx) : Box();
  // The anchor is the middle of the conclusion or, with a part before it, the seam between the
  // two, so seams line up along a chain of single-premise steps.
  double a = box.width / 2;
  if (step.before) {
    Box before = nodeBox(*step.before, ctx);
    a = before.width;
    box = Box::hbox({before, box});
  }
  const double w = box.width, h = box.height, d = box.depth;

  if (step.premises.empty() || level >= kMaxProofLevels) {
    ProofTree t({BoxPart{box, 0, 0}}, -0.4 * m, w + 0.4 * m, d);
    t.spanLeft = -0.4 * m;
    t.spanRight = w + 0.4 * m;
    t.anchor = a;
    t.rootHeight = h;
    return t;
  }

  std::vector<ProofTree> subtrees;
  subtrees.reserve(step.premises.size());
  for (const ProofStep& p : step.premises) subtrees.push_back(proofStep(p, ctx, rootAtTop, level + 1));
  placeSideBySide(subtrees, m);

  const double e = subtrees.front().spanLeft, f = subtrees.back().spanRight;
  // A lone premise is aligned anchor to anchor; several are centred on the span of their root
  // formulas. With e = 0, f = 5 and w = 2, g is 1.5, and for m = 1 the rule runs from 0 to 5,
  // covering both rows.
  const double g = subtrees.size() == 1 ? subtrees[0].anchor - a : (e + f) / 2 - w / 2;
  const double x1 = std::min(e, g - 0.4 * m), x2 = std::max(f, g + w + 0.4 * m);
  const double th = thick(0.04 * m);
  const double t = bandHeight(step.rule, th, m);

  double premisesY = 0, v = 0;
  // Distances add up outwards from y = 0: with h = 0.7, m = 1, t = 0.04 and the deepest premise
  // 0.2, the rule's top is at -0.94 and the premises' baseline at -1.34.
  if (!rootAtTop) {
    double D = 0;
    for (const ProofTree& s : subtrees) D = std::max(D, s.depth);
    premisesY = -(h + 0.2 * m + t + 0.2 * m + D);
    v = -(h + 0.2 * m + t);
  } else {
    double R = 0;
    for (const ProofTree& s : subtrees) R = std::max(R, s.rootHeight);
    v = d + 0.2 * m;
    premisesY = v + t + 0.2 * m + R;
  }

  std::vector<ProofTree::Part> parts;
  // Only the parts are moved out; left and right of the subtrees are read again below.
  for (ProofTree& s : subtrees) {
    for (ProofTree::Part& p : s.items) {
      if (auto* b = std::get_if<BoxPart>(&p)) b->y += premisesY;
      else if (auto* r = std::get_if<RulePart>(&p)) r->y += premisesY;
      parts.push_back(std::move(p));
    }
  }
  parts.push_back(BoxPart{box, g, 0});
  if (step.rule == ProofRule::single) {
    parts.push_back(RulePart{x1, x2, v, step.line, th});
  } else if (step.rule == ProofRule::doubleLine) {
    parts.push_back(RulePart{x1, x2, v, step.line, th});
    parts.push_back(RulePart{x1, x2, v + 0.2 * m, step.line, th});
  }

  double left = std::min(subtrees.front().left, x1), right = std::max(subtrees.back().right, x2);
  const double labelGap = 0.3 * m;
  if (step.right) {
    Box label = nodeBox(*step.right, ctx);
    // Centres the label on the rule's band: height 0.7 and depth 0.2 put its baseline 0.25 below
    // the middle. This holds without a drawn rule too.
    parts.push_back(BoxPart{label, x2 + labelGap, v + t / 2 + (label.height - label.depth) / 2});
    right = std::max(right, x2 + labelGap + label.width);
  }
  if (step.left) {
    Box label = nodeBox(*step.left, ctx);
    const double x = x1 - labelGap - label.width;
    parts.push_back(BoxPart{label, x, v + t / 2 + (label.height - label.depth) / 2});
    left = std::min(left, x);
  }

  ProofTree tree(std::move(parts), left, right, d);
  // The span covers this conclusion alone, so the parent's rule reaches over its premises' root
  // formulas and not over their whole trees.
  tree.spanLeft = g - 0.4 * m;
  tree.spanRight = g + w + 0.4 * m;
  tree.anchor = g + a;
  tree.rootHeight = h;
  return tree;
}

Box Engine::proofTree(const ProofTreeNode& n, const LayoutContext& ctx) {
  if (n.roots.empty()) return Box();
  const LayoutContext pctx = ctx.withStyle(MathStyle::text, false);
  const double m = pctx.sizeMultiplier * pctx.styleScale();

  std::vector<ProofTree> trees;
  trees.reserve(n.roots.size());
  for (const ProofStep& r : n.roots) trees.push_back(proofStep(r, pctx, n.rootAtTop));
  placeSideBySide(trees, m);

  double left = trees.front().left, right = trees.back().right, top = 0, bottom = 0;
  std::vector<DisplayItem> items;
  const ItemInfo ruleInfo = info(n);
  for (const ProofTree& t : trees) {
    for (const ProofTree::Part& part : t.items) {
      if (const auto* b = std::get_if<ProofTree::BoxPart>(&part)) {
        const ItemList moved = b->box.itemsAt(b->x, b->y);
        items.insert(items.end(), moved->begin(), moved->end());
        top = std::min(top, b->y - b->box.height);
        bottom = std::max(bottom, b->y + b->box.depth);
        left = std::min(left, b->x);
        right = std::max(right, b->x + b->box.width);
        continue;
      }
      const auto& r = std::get<ProofTree::RulePart>(part);
      top = std::min(top, r.y);
      bottom = std::max(bottom, r.y + r.thickness);
      left = std::min(left, r.x1);
      right = std::max(right, r.x2);
      if (r.line == DiagramLine::solid) {
        items.push_back(RectItem{pctx.color, ruleInfo, r.x1, r.y, r.x2 - r.x1, r.thickness});
        continue;
      }
      const bool dots = r.line == DiagramLine::dotted;
      const double dash = dots ? 0.08 * m : 0.3983 * m;
      const double gap = dots ? 0.4 * m - 0.08 * m : 0.7966 * m - 0.3983 * m;
      // Dots are 0.08·m thick and end flush with the lower edge of the rule; dashes run along its
      // middle. Both start half a gap in from the left end.
      const double yl = dots ? r.y + r.thickness - 0.04 * m : r.y + r.thickness / 2;
      const double stroke = dots ? 0.08 * m : r.thickness;
      // takeDashes may refuse the pattern for this length, and the rule is then drawn solid.
      if (!takeDashes(r.x2 - r.x1, dash + gap)) {
        items.push_back(RectItem{pctx.color, ruleInfo, r.x1, r.y, r.x2 - r.x1, r.thickness});
        continue;
      }
      std::vector<PathCommand> commands = geometry::dashed({{r.x1 + gap / 2, yl}, {r.x2, yl}}, dash, gap);
      if (commands.empty()) continue;
      PathItem path;
      path.color = pctx.color;
      path.info = ruleInfo;
      path.commands = std::move(commands);
      path.strokeWidth = stroke;
      path.fill = false;
      items.push_back(std::move(path));
    }
  }

  // The tree may reach left of x = 0, so all items are shifted to make its left edge the box's
  // origin.
  for (DisplayItem& it : items) it = translate(it, -left, 0);
  Box result(right - left, -top, bottom, 0, 0, std::make_shared<const std::vector<DisplayItem>>(std::move(items)));
  return result.decorate(std::nullopt, ctx.color);
}

}  // namespace kolvane::layout::detail
