// Arrays and alignments, fills and the CD grid (a plain stand-in: cells side by side, rows stacked).
#include "layout/alphabets.h"
#include "layout/detail/engine.h"

namespace kolvane::layout::detail {

namespace {
constexpr double kCellGap = 1.0;  // em between cells
}  // namespace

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
  if (!n.left && !n.right) return grid;
  const double size = grid.height + grid.depth;
  return Box::hbox({delimiter(n.left.value_or(u"."), ctx, info(n), size), grid,
                    delimiter(n.right.value_or(u"."), ctx, info(n), size)});
}

Box Engine::cdArrow(const CdArrowNode& n, const LayoutContext& ctx, double length) {
  std::optional<Box> a, b;
  if (n.a) a = nodeBox(*n.a, ctx.sup());
  if (n.b) b = nodeBox(*n.b, ctx.sub());
  const double w = std::max({length, a ? a->width + 0.7 * ctx.scale() : 0.0, b ? b->width + 0.7 * ctx.scale() : 0.0});
  return stackArrow(arrowShape(u"\u2192", ctx, info(n), w), a ? &*a : nullptr, b ? &*b : nullptr, ctx);
}

Box Engine::fillBox(const SpaceNode&, const LayoutContext& ctx) { return Box::blank(ctx.scale()); }

}  // namespace kolvane::layout::detail
