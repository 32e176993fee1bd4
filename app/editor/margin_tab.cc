// The margin tab beside a PDF page (sheet mode off) and the test for "on the page's sheet".
#include <algorithm>
#include <cmath>
#include <string>

#include "editor/ink_page.h"
#include "shell/design.h"
#include "shell/icons.h"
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
  if (e.kind == toolkit::PointerKind::Mouse && (e.phase == PointerPhase::Hover || e.phase == PointerPhase::Move)) {
    // The tab under the mouse shows at full strength; hovering takes no press from anything.
    std::string over;
    if (pageArea().contains(e.position))
      for (const auto& [pg, r] : marginTabs())
        if (r.contains(e.position) && state_->marginTab(pg).enabled) over = state_->marginTab(pg).key;
    if (over != marginHover_) {
      marginHover_ = over;
      markNeedsPaint();
    }
    return false;
  }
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
  const double k = state_->scale;
  canvas.save();
  canvas.clipRect(area);
  for (const auto& [pg, r] : marginTabs()) {
    const InkPageState::MarginTab tab = state_->marginTab(pg);
    if (!tab.enabled) continue;
    const bool hovered = tab.key == marginHover_;
    // 0.55 at rest, full while hovered.
    const double opacity = hovered ? 1.0 : 0.55;
    auto faded = [opacity](std::uint32_t rgb) {
      return Color{(static_cast<std::uint32_t>(std::lround(opacity * 255)) << 24) | (rgb & 0xFFFFFF)};
    };
    const toolkit::Radii radii{10 * k, 0, 0, 10 * k};
    canvas.drawRoundedRect(r, radii, toolkit::Paint::fill(faded(hovered ? 0xF1F3F6 : 0xFFFFFF)));
    canvas.drawRoundedRect(r, radii, toolkit::Paint::stroke(faded(0xC9CED6), 1));
    // Caret-left closes the margin, caret-right opens one.
    toolkit::TextStyle icon;
    icon.family = shell::iconFamilyName(shell::IconFamily::Bold);
    icon.size = 14 * k;
    icon.color = faded(0x171A1F);
    const toolkit::TextLayout glyph(std::u16string(1, tab.open ? char16_t(0xE138) : char16_t(0xE13A)), icon);
    canvas.drawText(glyph, {r.x + (r.width - glyph.width()) / 2, r.y + (r.height - glyph.height()) / 2});
  }
  canvas.restore();
}

}  // namespace vellumor::editor
