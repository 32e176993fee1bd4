// The margin tab beside a PDF page (sheet mode off) and the test for "on the page's sheet".
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/text_edit.h"
#include "editor/ink_page.h"
#include "shell/ds_pressable.h"
#include "toolkit/animation.h"
#include "toolkit/host.h"
#include "shell/design.h"
#include "shell/icons.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace vellumor::editor {

using toolkit::Color;
using toolkit::Rect;

bool PageColumn::onSheet(toolkit::Point p) const {
  if (pages_.empty()) return false;
  const PgRef t = target();
  const double left = inSheet(*t) ? -26350 : 0;
  const double visible = t->isSide() ? t->hostHeight : t->height;
  return p.x >= left && p.x <= t->marginShown + 720 && p.y >= t->sideScroll && p.y <= t->sideScroll + visible;
}

PageColumn::MarginTab PageColumn::marginTab(const PgRef& pg) const {
  MarginTab tab;
  tab.open = extra(*pg) > 0;
  // The margin stays while anything reaches into it.
  tab.enabled = !tab.open || pg->doc().right() <= 720;
  tab.key = "margin-tab:" + std::to_string(indexOf(pg.get()));
  return tab;
}

void PageColumn::tapMarginTab(const PgRef& pg) {
  if (!pg || indexOf(pg.get()) < 0) return;
  const MarginTab tab = marginTab(pg);
  if (!tab.enabled) return;
  work(pg);
  pg->marginHeld = tab.open ? 0 : 240;
  viewChanged();
  // The page's place and height stay, so the view change starts no easing: the margin's
  // shown width needs it started here.
  followSizes();
  state_.changed();
}

std::vector<std::pair<PgRef, Rect>> InkPage::marginTabs() const {
  std::vector<std::pair<PgRef, Rect>> out;
  const InkPageState& s = *state_;
  if (!s.loaded() || !s.revealed() || s.column().scale() <= 0) return out;
  const Rect area = pageArea();
  for (const auto& [p, r] : marginTabPlaces(s, area.height))
    out.push_back({p, {area.x + r.x * s.column().scale() + s.column().offset().x, area.y + r.y * s.column().scale() + s.column().offset().y, r.width * s.column().scale(), r.height * s.column().scale()}});
  return out;
}

namespace {

constexpr const char* kOpenLabel = "Open a margin for notes beside the page";
constexpr const char* kCloseLabel = "Close the margin";

// The tab's body, 30 x 56 document units under the view's zoom: its opacity eases to 0
// (disabled: the tab is not there), 0.55 (at rest) or 1 (under the mouse).
class TabBody final : public toolkit::View {
 public:
  TabBody() : fade_(0.12) {
    setHitTestMode(toolkit::HitTestMode::None);
    setOpacity(0);
    fade_.addListener([this] { setOpacity(from_ + (to_ - from_) * fade_.rawValue()); });
  }
  void show(bool open, bool enabled, bool hovered) {
    if (open != open_ || hovered != hovered_) markNeedsPaint();
    open_ = open;
    enabled_ = enabled;
    hovered_ = hovered;
    const double want = !enabled ? 0 : hovered ? 1 : 0.55;
    if (want == to_) return;
    if (to_ < 0) {
      // A tab coming into view is there at once; only its changes ease.
      to_ = want;
      setOpacity(want);
      return;
    }
    from_ = opacity();
    to_ = want;
    fade_.stop();
    fade_.setDuration(shell::Ds::motion(0.12));
    fade_.setValue(0);
    fade_.forward();
  }
  void hover(bool hovered) {
    if (to_ < 0) hovered_ = hovered;  // not placed yet: the first show() sets the rest
    else show(open_, enabled_, hovered);
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.biggest(); }
  void onPaint(toolkit::Canvas& canvas) override {
    const Rect r = bounds();
    const toolkit::Radii radii{10, 0, 0, 10};
    canvas.drawRoundedRect(r, radii, toolkit::Paint::fill(Color{hovered_ ? 0xFFF1F3F6u : 0xFFFFFFFFu}));
    canvas.drawRoundedRect(r, radii, toolkit::Paint::stroke(Color{0xFFC9CED6u}, 1));
    // Caret-left closes the margin, caret-right opens one.
    toolkit::TextStyle icon;
    icon.family = shell::iconFamilyName(shell::IconFamily::Bold);
    icon.size = 14;
    icon.color = Color{0xFF171A1Fu};
    const toolkit::TextLayout glyph(std::u16string(1, open_ ? char16_t(0xE138) : char16_t(0xE13A)), icon);
    canvas.drawText(glyph, {(r.width - glyph.width()) / 2, (r.height - glyph.height()) / 2});
  }

 private:
  toolkit::AnimationController fade_;
  double from_ = 0, to_ = -1;
  bool open_ = false, enabled_ = false, hovered_ = false;
};

class Tab final : public shell::DsPressable {
 public:
  Tab(const PgRef& pg, std::unique_ptr<TabBody> body) : Tab(pg, body.release()) {}
  // The pressable reports its first state while it is being made, before this class is: the
  // hover goes to the body it owns, never through this object.
  Tab(const PgRef& pg, TabBody* body)
      : DsPressable(options(), std::unique_ptr<toolkit::View>(body), [body](bool hovered, bool) { body->hover(hovered); }),
        page_(pg) {}
  std::weak_ptr<Pg> page_;
  TabBody& body() const { return *static_cast<TabBody*>(child()); }
  void set(bool open, bool enabled, std::function<void()> tap) {
    setLabel(open ? kCloseLabel : kOpenLabel);
    // A disabled tab takes no tap, so a press there reaches the page under it.
    if (enabled != this->enabled()) setOnTap(enabled ? std::move(tap) : std::function<void()>());
    body().show(open, enabled, shownHover());
  }

 private:
  static shell::DsPressableOptions options() {
    shell::DsPressableOptions o;
    o.label = kOpenLabel;
    o.pressScale = 0.98;
    o.focusRadius = 10;
    return o;
  }
};

// The shown margin tabs as views in document units, kept in step with the pages at each paint:
// a tab stays the same view while its page shows one, so it keeps its focus and hover.
class MarginTabLayer final : public DocLayer {
 public:
  explicit MarginTabLayer(InkPage& page) : DocLayer(page) {}

 protected:
  void onPaint(toolkit::Canvas& canvas) override {
    DocLayer::onPaint(canvas);
    sync();
  }
  void arrange() override { sync(); }

 private:
  void sync() {
    InkPageState& s = page_.state();
    std::vector<std::pair<PgRef, Rect>> want;
    if (s.loaded() && s.revealed() && s.column().scale() > 0) {
      want = marginTabPlaces(s, page_.pageArea().height);
      // A pages panel laid over the pages covers the tabs under it.
      if (s.panel().open() && page_.panelInset() == 0)
        std::erase_if(want, [&](const auto& w) { return w.second.x * s.column().scale() + s.column().offset().x < InkPage::kPanel; });
    }
    toolkit::View& doc = this->doc();
    for (std::size_t i = doc.childCount(); i-- > 0;) {
      auto* tab = static_cast<Tab*>(doc.childAt(i));
      const PgRef pg = tab->page_.lock();
      if (!pg || std::none_of(want.begin(), want.end(), [&](const auto& w) { return w.first == pg; }))
        if (auto old = doc.removeChild(tab)) toolkit::Host::instance().retire(std::move(old));
    }
    for (const auto& [pg, r] : want) {
      Tab* tab = nullptr;
      for (const auto& c : doc.children())
        if (static_cast<Tab*>(c.get())->page_.lock() == pg) tab = static_cast<Tab*>(c.get());
      if (!tab) tab = doc.add(std::make_unique<Tab>(pg, std::make_unique<TabBody>()));
      const PageColumn::MarginTab m = s.column().marginTab(pg);
      tab->set(m.open, m.enabled, [this, weak = std::weak_ptr<Pg>(pg)] {
        if (const PgRef p = weak.lock()) page_.state().column().tapMarginTab(p);
      });
      tab->layout(toolkit::Constraints::tight({r.width, r.height}));
      tab->setPosition({r.x, r.y});
    }
  }
};

}  // namespace

std::vector<std::pair<PgRef, Rect>> marginTabPlaces(const InkPageState& s, double areaHeight) {
  std::vector<std::pair<PgRef, Rect>> out;
  if (s.column().scale() <= 0) return out;
  const double middle = (areaHeight / 2 - s.column().offset().y) / s.column().scale();
  for (const PgRef& p : s.column().pages()) {
    if (!p->isPdf() || !p->pdfPage || !p->near || s.column().inSheet(*p)) continue;
    const double x = p->x + 720 + p->marginShown - 30;
    const double y = std::clamp(middle - 28, p->top + 20, std::max(p->top + 20, p->top + p->height - 76));
    out.push_back({p, {x, y, 30, 56}});
  }
  return out;
}

void attachMarginTabs(InkPage& page) { page.add(std::make_unique<MarginTabLayer>(page)); }

}  // namespace vellumor::editor
