// Reordering pages by dragging a row's grip in the pages panel. The whole drag is one step of
// the undo journal, however many places the page travels.
#include <algorithm>
#include <cstdlib>

#include "editor/annotate.h"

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
  movePageBy(pg, to - from);
  record('w', pg);
  journal.back().steps = to - from;
}

}  // namespace vellumor::editor
