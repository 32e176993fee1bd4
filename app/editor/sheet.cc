// The endless sheet's seams: a handle above each PDF page (and below a last one) that adds a
// page there or pulls open ruled room below the note page above it.
#include <cmath>

#include "detail/state_detail.h"

namespace vellumor::editor {

// Seam i lies below page i, so -1 is the one above the first page. For a note page followed by one
// PDF page, -1 is hidden, 0 shows because page 1 is a PDF, and 1 shows because the last page is
// itself a PDF.
bool InkPageState::seamShown(int i) const {
  if (roomPage && roomIndex == i) return true;
  const int n = static_cast<int>(column_.pages().size());
  if (i + 1 < n) return i + 1 >= 0 && column_.pages()[static_cast<std::size_t>(i + 1)]->isPdf();
  return i >= 0 && i < n && column_.pages()[static_cast<std::size_t>(i)]->isPdf();
}

void InkPageState::roomStart(int i) {
  roomIndex = i;
  PgRef p = i >= 0 && i < static_cast<int>(column_.pages().size()) ? column_.pages()[static_cast<std::size_t>(i)] : nullptr;
  if (!p || !column_.inSheet(*p) || p->isPdf()) {
    const std::size_t before = column_.pages().size();
    column_.addPage(i, false);
    // addPage may add nothing, so the count is checked before slot i + 1 is taken as the new page.
    if (column_.pages().size() == before || i + 1 >= static_cast<int>(column_.pages().size())) return;
    p = column_.pages()[static_cast<std::size_t>(i + 1)];
  }
  roomPage = p;
  p->worked = false;
  // Starting from at least the present height lets a drag add to what is there instead of counting
  // up from zero.
  p->pulledRoom = std::max(p->pulledRoom, p->height);
  roomFrom = p->height;
  roomPull(0);
}

void InkPageState::roomPull(double dy) {
  if (!roomPage) return;
  // dy is in screen units and pulledRoom in page units: at scale 2 a drag of 50 adds 25.
  roomPage->pulledRoom = std::max(0.0, roomPage->pulledRoom + dy / column_.scale());
  column_.viewChanged();
  // The label counts lines of 26.35 units gained since roomStart: 80 units round to 3 lines, and a
  // shrunken page gives a negative count.
  const int at = column_.indexOf(roomPage.get());
  if (at < 0) roomLabel.reset();
  else roomLabel = std::pair{at, static_cast<int>(std::round((roomPage->targetHeight - roomFrom) / 26.35))};
  changed();
}

void InkPageState::roomEnd() {
  const bool running = roomPage != nullptr;
  roomPage.reset();
  roomLabel.reset();
  if (running) changed();
}

bool InkPageState::pageAbove(toolkit::Point screen) {
  if (column_.pages().empty() || !column_.pages().front()->isPdf()) return false;
  // Takes the column's offset and scale out of the point, so that y compares directly with the
  // first page's top.
  const double y = (screen.y - column_.offset().y) / column_.scale();
  if (y < 0 || y >= column_.pages().front()->top) return false;
  const std::size_t before = column_.pages().size();
  column_.addPage(-1, false);
  if (column_.pages().size() == before) return false;
  if (!column_.pages().front()->isPdf()) {
    column_.pages().front()->worked = false;
    column_.layoutPages();
  }
  return true;
}

bool InkPageState::openBelow(const PgRef& pg, double pageY) {
  if (!sheet() || column_.pages().empty() || column_.pages().back() != pg || !pg->isPdf() || pageY <= pg->height) return false;
  const std::size_t before = column_.pages().size();
  column_.addPage(static_cast<int>(column_.pages().size()) - 1, false);
  column_.layoutPages();
  return column_.pages().size() != before;
}

std::string InkPageState::linesLabel(int lines) {
  return std::to_string(lines) + (lines == 1 || lines == -1 ? " line" : " lines");
}

}  // namespace vellumor::editor
