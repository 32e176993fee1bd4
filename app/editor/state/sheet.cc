// The endless sheet's seams: a handle above each PDF page (and below a last one) that adds a
// page there or pulls open ruled room below the note page above it.
#include <cmath>

#include "detail/state_detail.h"

namespace vellumor::editor {

// Seam i lies below page i, and -1 lies above the first page. For a note page followed by a PDF
// page, seams 0 and 1 show and -1 does not. The seam being dragged stays shown whatever its
// neighbours are.
bool SheetSeams::seamShown(int i) const {
  const PageColumn& column = state_.column();
  if (roomPage_ && roomIndex_ == i) return true;
  const int n = static_cast<int>(column.pages().size());
  if (i + 1 < n) return i + 1 >= 0 && column.pages()[static_cast<std::size_t>(i + 1)]->isPdf();
  return i >= 0 && i < n && column.pages()[static_cast<std::size_t>(i)]->isPdf();
}

void SheetSeams::roomStart(int i) {
  PageColumn& column = state_.column();
  roomIndex_ = i;
  PgRef p = i >= 0 && i < static_cast<int>(column.pages().size()) ? column.pages()[static_cast<std::size_t>(i)] : nullptr;
  // Only a note page in the sheet can be pulled longer; otherwise a new page is added below i and
  // pulled instead.
  if (!p || !column.inSheet(*p) || p->isPdf()) {
    const std::size_t before = column.pages().size();
    column.addPage(i, false);
    if (column.pages().size() == before || i + 1 >= static_cast<int>(column.pages().size())) return;
    p = column.pages()[static_cast<std::size_t>(i + 1)];
  }
  roomPage_ = p;
  p->worked = false;
  // Starting from at least the present height lets the first downward movement count at once.
  p->pulledRoom = std::max(p->pulledRoom, p->height);
  roomFrom_ = p->height;
  roomPull(0);
}

void SheetSeams::roomPull(double dy) {
  if (!roomPage_) return;
  PageColumn& column = state_.column();
  // The drag comes in screen distance: 30 at scale 2 adds 15 to the page's room, which never drops
  // below zero.
  roomPage_->pulledRoom = std::max(0.0, roomPage_->pulledRoom + dy / column.scale());
  column.viewChanged();
  const int at = column.indexOf(roomPage_.get());
  if (at < 0) roomLabel_.reset();
  else roomLabel_ = std::pair{at, static_cast<int>(std::round((roomPage_->targetHeight - roomFrom_) / 26.35))};
  state_.changed();
}

void SheetSeams::roomEnd() {
  // Remembered before the reset, so ending a drag that never began announces no change.
  const bool running = roomPage_ != nullptr;
  roomPage_.reset();
  roomLabel_.reset();
  if (running) state_.changed();
}

bool SheetSeams::pageAbove(toolkit::Point screen) {
  PageColumn& column = state_.column();
  if (column.pages().empty() || !column.pages().front()->isPdf()) return false;
  const double y = (screen.y - column.offset().y) / column.scale();
  // Only the space above the first page counts. With offset 100 and scale 2, a screen y of 140 is
  // 20 in the column.
  if (y < 0 || y >= column.pages().front()->top) return false;
  const std::size_t before = column.pages().size();
  column.addPage(-1, false);
  if (column.pages().size() == before) return false;
  if (!column.pages().front()->isPdf()) {
    column.pages().front()->worked = false;
    column.layoutPages();
  }
  return true;
}

bool SheetSeams::openBelow(const PgRef& pg, double pageY) {
  PageColumn& column = state_.column();
  // Acts only below the lower edge of the sheet's last page, and only if that is a PDF page.
  if (!state_.sheet() || column.pages().empty() || column.pages().back() != pg || !pg->isPdf() || pageY <= pg->height) return false;
  const std::size_t before = column.pages().size();
  column.addPage(static_cast<int>(column.pages().size()) - 1, false);
  column.layoutPages();
  return column.pages().size() != before;
}

std::string SheetSeams::linesLabel(int lines) {
  return std::to_string(lines) + (lines == 1 || lines == -1 ? " line" : " lines");
}

}  // namespace vellumor::editor
