// Proof trees (a plain stand-in: every conclusion side by side).
#include "layout/alphabets.h"
#include "layout/detail/engine.h"

namespace kolvane::layout::detail {

namespace {
constexpr double kCellGap = 1.0;  // em between conclusions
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


namespace {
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

}  // namespace kolvane::layout::detail
