// tikz-cd diagrams (a plain stand-in: cells side by side, rows stacked).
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

Box Engine::diagram(const DiagramNode& n, const LayoutContext& ctx) {
  std::vector<std::vector<const MathNode*>> rows;
  for (const auto& r : n.rows) {
    rows.emplace_back();
    for (const auto& c : r) rows.back().push_back(c.get());
  }
  return gridOf(*this, rows, ctx);
}

}  // namespace kolvane::layout::detail
