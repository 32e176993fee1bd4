// The margin tab beside a PDF page (sheet mode off) and the test for "on the page's sheet".
#include <algorithm>

#include "editor/ink_page.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace vellumor::editor {

using toolkit::Color;
using toolkit::Rect;

bool InkPageState::onSheet(toolkit::Point p) const {
  if (pages.empty()) return false;
  const PgRef t = target();
  const double left = inSheet(*t) ? -26350 : 0;
  const double visible = t->isSide() ? t->hostHeight : t->height;
  return p.x >= left && p.x <= t->marginShown + 720 && p.y >= t->sideScroll && p.y <= t->sideScroll + visible;
}

InkPageState::MarginTab InkPageState::marginTab(const PgRef& pg) {
  MarginTab tab;
  tab.open = extra(*pg) > 0;
  // The margin stays while anything reaches into it.
  tab.enabled = !tab.open || pg->doc().right() <= 720;
  tab.key = "margin-tab:" + std::to_string(indexOf(pg.get()));
  return tab;
}

void InkPageState::tapMarginTab(const PgRef& pg) {
  if (!pg || indexOf(pg.get()) < 0) return;
  const MarginTab tab = marginTab(pg);
  if (!tab.enabled) return;
  work(pg);
  pg->marginHeld = tab.open ? 0 : 240;
  viewChanged();
  // The page's place and height stay, so the view change starts no easing: the margin's
  // shown width needs it started here.
  followSizes();
  changed();
}

std::vector<std::pair<PgRef, Rect>> InkPage::marginTabs() const {
  std::vector<std::pair<PgRef, Rect>> out;
  const InkPageState& s = *state_;
  if (!s.loaded() || s.scale <= 0) return out;
  const Rect area = pageArea();
  const double middle = (area.height / 2 - s.offset.y) / s.scale;
  for (const PgRef& p : s.pages) {
    if (!p->isPdf() || !p->pdfPage || !p->near || s.inSheet(*p)) continue;
    const double x = p->x + 720 + p->marginShown - 30;
    const double y = std::clamp(middle - 28, p->top + 20, std::max(p->top + 20, p->top + p->height - 76));
    out.push_back({p, {area.x + x * s.scale + s.offset.x, area.y + y * s.scale + s.offset.y, 30 * s.scale, 56 * s.scale}});
  }
  return out;
}

bool InkPage::marginTabPointer(const toolkit::PointerEvent& e) {
  using toolkit::PointerPhase;
  if (e.phase != PointerPhase::Down && e.phase != PointerPhase::Up) return false;
  if (!pageArea().contains(e.position)) return false;
  for (const auto& [pg, r] : marginTabs()) {
    if (!r.contains(e.position)) continue;
    if (!state_->marginTab(pg).enabled) return false;  // an invisible tab lets the press through
    if (e.phase == PointerPhase::Up) state_->tapMarginTab(pg);
    markNeedsPaint();
    return true;
  }
  return false;
}

void InkPage::paintMarginTabs(toolkit::Canvas& canvas) {
  const Rect area = pageArea();
  canvas.save();
  canvas.clipRect(area);
  for (const auto& [pg, r] : marginTabs()) {
    const InkPageState::MarginTab tab = state_->marginTab(pg);
    if (!tab.enabled) continue;
    const toolkit::Radii radii{10 * state_->scale, 0, 0, 10 * state_->scale};
    canvas.drawRoundedRect(r, radii, toolkit::Paint::fill(Color{0x8CFFFFFF}));
    canvas.drawRoundedRect(r, radii, toolkit::Paint::stroke(Color{0x8CC9CED6}, 1));
    // A chevron: pointing left to close the margin, right to open it.
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2, d = 4 * state_->scale;
    const double dir = tab.open ? -1 : 1;
    toolkit::Path chevron;
    chevron.moveTo({cx - dir * d, cy - 2 * d});
    chevron.lineTo({cx + dir * d, cy});
    chevron.lineTo({cx - dir * d, cy + 2 * d});
    canvas.drawPath(chevron, toolkit::Paint::stroke(Color{0x8C171A1F}, std::max(1.0, 2 * state_->scale)));
  }
  canvas.restore();
}

}  // namespace vellumor::editor
