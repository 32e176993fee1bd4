// Reordering pages by dragging a row's grip in the pages panel. The drag is made of single
// moves, each its own undo step: three places moved, three undos to bring the page back.
#include <algorithm>
#include <cstdlib>

#include "editor/editor_state.h"

namespace vellumor::editor {

void InkPageState::movePageBy(const PgRef& pg, int steps) {
  const int dir = steps < 0 ? -1 : 1;
  for (int k = 0; k < std::abs(steps); ++k) movePage(pg, dir, false);
}

void InkPageState::dragPage(const PgRef& pg, int to) {
  const int from = indexOf(pg.get());
  if (from < 0 || pages.empty()) return;
  to = std::clamp(to, 0, static_cast<int>(pages.size()) - 1);
  if (to == from) return;
  const int dir = to < from ? -1 : 1;
  for (int k = from; k != to; k += dir) movePage(pg, dir);
}

}  // namespace vellumor::editor
