// Reordering pages by dragging a row's grip in the pages panel. The drag is made of single
// moves, each its own undo step: three places moved, three undos to bring the page back.
#include <algorithm>
#include <cstdlib>

#include "detail/state_detail.h"

namespace vellumor::editor {

void PageColumn::movePageBy(const PgRef& pg, int steps) {
  const int step = steps < 0 ? -1 : 1;
  for (int k = 0; k < std::abs(steps); ++k) movePage(pg, step, false);
}

void PageColumn::dragPage(const PgRef& pg, int to) {
  const int from = indexOf(pg.get());
  if (from < 0 || pages_.empty()) return;
  to = std::clamp(to, 0, static_cast<int>(pages_.size()) - 1);
  if (to == from) return;
  const int step = to < from ? -1 : 1;
  for (int k = from; k != to; k += step) movePage(pg, step);
}

}  // namespace vellumor::editor
