// Reordering pages by dragging a row's grip in the pages panel. The whole drag is one step of
// the undo journal, however many places the page travels.
#include <algorithm>
#include <cstdlib>

#include "editor/ink_page.h"
#include "editor/page_tools.h"
#include "toolkit/canvas.h"

namespace vellumor::editor {

using toolkit::Color;
using toolkit::Rect;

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

double InkPage::panelRowTop(int i) const {
  double y = barHeight() + 91 - panelScroll_;
  for (int k = 0; k < i && k < static_cast<int>(state_->pages.size()); ++k)
    y += rowExtent(state_->pages[static_cast<std::size_t>(k)]->height);
  return y;
}

Rect InkPage::panelGrip(int i) const { return {kPanel - 44, panelRowTop(i) + 8, 28, 44}; }

int InkPage::panelRowAt(double y) const {
  const int n = static_cast<int>(state_->pages.size());
  double top = barHeight() + 91 - panelScroll_;
  for (int i = 0; i < n; ++i) {
    top += rowExtent(state_->pages[static_cast<std::size_t>(i)]->height);
    if (y < top) return i;
  }
  return std::max(0, n - 1);
}

bool InkPage::panelDragPointer(const toolkit::PointerEvent& e) {
  InkPageState& s = *state_;
  using toolkit::PointerPhase;
  if (!panelDrag_) {
    if (e.phase != PointerPhase::Down || !s.panelOpen || !s.loaded() || s.pages.size() < 2 || e.button == 3) return false;
    if (e.position.x >= kPanel || e.position.y < barHeight() + 83) return false;
    const int i = panelRowAt(e.position.y);
    if (!panelGrip(i).contains(e.position)) return false;
    panelDrag_ = PanelDrag{s.pages[static_cast<std::size_t>(i)], i, i};
    markNeedsPaint();
    return true;
  }
  switch (e.phase) {
    case PointerPhase::Move:
      panelDrag_->to = panelRowAt(e.position.y);
      markNeedsPaint();
      return true;
    case PointerPhase::Up: {
      const PanelDrag d = *panelDrag_;
      panelDrag_.reset();
      s.dragPage(d.page, d.to);
      markNeedsPaint();
      return true;
    }
    case PointerPhase::Cancel:
      panelDrag_.reset();
      markNeedsPaint();
      return true;
    default:
      return true;
  }
}

void InkPage::paintPanelGrips(toolkit::Canvas& canvas) {
  const InkPageState& s = *state_;
  const int n = static_cast<int>(s.pages.size());
  if (n < 2) return;
  const Color dot{0xFF8A929C};
  for (int i = 0; i < n; ++i) {
    const Rect g = panelGrip(i);
    if (g.y > size().height) break;
    if (g.bottom() < barHeight() + 83) continue;
    // Six dots: the usual "hold here to move" mark.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c)
        canvas.drawCircle({g.x + 10 + c * 8, g.y + 14 + r * 8}, 2, toolkit::Paint::fill(dot));
  }
  if (!panelDrag_) return;
  const int from = s.indexOf(panelDrag_->page.get());
  if (from < 0) return;
  const Rect row{8, panelRowTop(from), kPanel - 16, rowExtent(panelDrag_->page->height) - 8};
  canvas.drawRoundedRect(row, toolkit::Radii(12), toolkit::Paint::stroke(Color{0xFF4F7CF7}, 2));
  if (panelDrag_->to != from) {
    const int to = panelDrag_->to;
    const double y = to > from ? panelRowTop(to + 1) - 4 : panelRowTop(to) - 4;
    canvas.drawRoundedRect({12, y - 1.5, kPanel - 24, 3}, toolkit::Radii(1.5), toolkit::Paint::fill(Color{0xFF4F7CF7}));
  }
}

}  // namespace vellumor::editor
