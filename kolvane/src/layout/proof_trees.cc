// Proof trees (a plain stand-in: every conclusion side by side).
#include "layout/alphabets.h"
#include "layout/detail/engine.h"

namespace kolvane::layout::detail {

Box gridOf(Engine& e, const std::vector<std::vector<const MathNode*>>& rows, const LayoutContext& ctx);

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
