// Plain stand-ins for arrays, enclosures, diagrams, proof trees, fills and drawn symbols: they
// set the content simply (cells side by side, rows stacked) so such formulas lay out without
// their own rules. The full layouts replace these bodies; the call sites stay as they are.
#include "layout/alphabets.h"
#include "layout/detail/engine.h"

namespace kolvane::layout::detail {

namespace {
// Reduces arrays, diagrams and proof trees to rows of node pointers, which gridOf lays out through
// Engine::nodeBox, stacks and centres on the axis. Commutative-diagram arrows are sized from their
// labels instead, and letters with combining marks are built by placing glyphs over the base. The
// functions returning an optional box use an empty result to say that they have no replacement for
// the character.
constexpr double kCellGap = 1.0;  // em between cells
}  // namespace

// Cells keep their natural width and columns are not aligned between rows. A null cell becomes an
// empty box, so the gaps around it remain.
static Box gridOf(Engine& e, const std::vector<std::vector<const MathNode*>>& rows, const LayoutContext& ctx) {
  std::vector<Box> lines;
  for (const auto& r : rows) {
    std::vector<Box> cells;
    for (size_t i = 0; i < r.size(); ++i) {
      if (i > 0) cells.push_back(Box::blank(kCellGap * ctx.scale()));
      cells.push_back(r[i] ? e.nodeBox(*r[i], ctx) : Box());
    }
    lines.push_back(Box::hbox(cells));
  }
  if (lines.empty()) return Box();
  std::vector<Box::Placed> placed;
  double y = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Takes the larger distance: at scale 1, depth 0.4 over height 0.75 needs 1.25, which beats
    // 1.2.
    if (i > 0) y += std::max(1.2 * ctx.scale(), lines[i - 1].depth + lines[i].height + 0.1);
    placed.push_back({lines[i], y, 0});
  }
  Box b = Box::vbox(placed);
  return e.centerOnAxis(b, ctx);
}

Box Engine::array(const ArrayNode& n, const LayoutContext& ctx) {
  std::vector<std::vector<const MathNode*>> rows;
  for (const auto& r : n.rows) {
    rows.emplace_back();
    for (const auto& c : r.cells) rows.back().push_back(c.get());
  }
  Box grid = gridOf(*this, rows, n.style ? ctx.withStyle(*n.style, ctx.cramped) : ctx);
  // One delimiter is enough to fence the grid; the absent side is passed as a dot. Both sides are
  // sized to the grid's full height plus depth.
  if (!n.left && !n.right) return grid;
  const double size = grid.height + grid.depth;
  return Box::hbox({delimiter(n.left.value_or(u"."), ctx, info(n), size), grid,
                    delimiter(n.right.value_or(u"."), ctx, info(n), size)});
}

Box Engine::cdArrow(const CdArrowNode& n, const LayoutContext& ctx, double length) {
  std::optional<Box> a, b;
  if (n.a) a = nodeBox(*n.a, ctx.sup());
  if (n.b) b = nodeBox(*n.b, ctx.sub());
  // A label needs its own width plus 0.7 em: at scale 1, a label 2.0 wide stretches an arrow of
  // length 2.5 to 2.7.
  const double w = std::max({length, a ? a->width + 0.7 * ctx.scale() : 0.0, b ? b->width + 0.7 * ctx.scale() : 0.0});
  return stackArrow(arrowShape(u"\u2192", ctx, info(n), w), a ? &*a : nullptr, b ? &*b : nullptr, ctx);
}

Box Engine::enclose(const EncloseNode& n, const LayoutContext& ctx) { return n.body ? nodeBox(*n.body, ctx) : Box(); }

Box Engine::diagram(const DiagramNode& n, const LayoutContext& ctx) {
  std::vector<std::vector<const MathNode*>> rows;
  for (const auto& r : n.rows) {
    rows.emplace_back();
    for (const auto& c : r) rows.back().push_back(c.get());
  }
  return gridOf(*this, rows, ctx);
}

namespace {
// Premises come before the conclusion they support, so a step from A and B to C yields A, B, C.
void conclusions(const ProofStep& s, std::vector<const MathNode*>& out) {
  for (const auto& p : s.premises) conclusions(p, out);
  out.push_back(s.conclusion.get());
}
}  // namespace

Box Engine::proofTree(const ProofTreeNode& n, const LayoutContext& ctx) {
  std::vector<const MathNode*> all;
  for (const auto& r : n.roots) conclusions(r, all);
  return gridOf(*this, {all}, ctx);
}

Box Engine::fillBox(const SpaceNode&, const LayoutContext& ctx) { return Box::blank(ctx.scale()); }

std::optional<Box> Engine::synthetic(char32_t, const SymbolNode&, const LayoutContext&) { return std::nullopt; }

std::optional<Box> Engine::substitute(char32_t c, const SymbolNode& n, const LayoutContext& ctx) {
  if (auto f = wideForm(c)) return glyphOf(n, *f, ctx);
  if (c == 0x3000) return Box::blank(ctx.scale());
  return std::nullopt;
}

Box Engine::marked(const SymbolNode& n, const std::u32string& cps, const LayoutContext& ctx) {
  // The base alone, marks placed over its centre from the main font where it has them.
  const Box base = symbolOf(fromCodePoint(cps[0]), n.atom, n.span, ctx);
  std::vector<DisplayItem> list = base.list();
  double h = base.height;
  for (size_t i = 1; i < cps.size(); ++i) {
    const int g = main.glyph(cps[i]);
    // A mark the main font lacks is skipped and the letter is set without it.
    if (g <= 0) continue;
    Box m = stretcher.glyphBox(g, info(n), ctx.scale()).decorate(std::nullopt, ctx.color);
    {
      const ItemList moved = m.itemsAt((base.width - m.width) / 2, 0);
      list.insert(list.end(), moved->begin(), moved->end());
    }
    h = std::max(h, m.height);
  }
  // Marks can raise the height, but width and depth stay those of the base, so neighbours are
  // spaced as for the plain letter.
  Box r(base.width, h, base.depth);
  return r.withItems(std::move(list));
}

}  // namespace kolvane::layout::detail
