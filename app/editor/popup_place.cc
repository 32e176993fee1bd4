#include "editor/popup_place.h"

#include <algorithm>
#include <ostream>

#include "editor/ink_page.h"
#include "editor/screen_bars.h"
#include "shell/design.h"
#include "shell/ds_menu.h"
#include "toolkit/animation.h"
#include "toolkit/events.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {
constexpr double kMargin = 8;
// Every kind is kept this far from the far side, whatever its own width.
constexpr double kBound = 300 + kMargin;
}  // namespace

std::string_view popupWord(PopupKind kind) {
  switch (kind) {
    case PopupKind::colours: return "colours";
    case PopupKind::pen: return "pen";
    case PopupKind::style: return "style";
    case PopupKind::box: return "box";
    case PopupKind::text: return "text";
    case PopupKind::more: return "more";
    case PopupKind::add: return "add";
    case PopupKind::handin: return "handin";
    case PopupKind::page: return "page";
    case PopupKind::seam: return "seam";
    case PopupKind::side: return "side";
  }
  return "";
}

std::ostream& operator<<(std::ostream& out, PopupKind kind) { return out << popupWord(kind); }

namespace {
// The bar's menus that hang from the page area's top right.
bool barMenu(PopupKind kind) { return kind == PopupKind::more || kind == PopupKind::handin || kind == PopupKind::add; }
}  // namespace

double popupWidth(PopupKind kind) { return kind == PopupKind::colours || kind == PopupKind::pen ? 300 : 160; }

bool popupOpensRight(PopupKind kind, double areaWidth, double anchorLeft, double panelWidth) {
  if (barMenu(kind)) return true;
  return areaWidth - (anchorLeft - panelWidth) < popupWidth(kind) + kMargin;
}

PopupPlace placePopup(PopupKind kind, double areaWidth, double areaHeight,
                      const toolkit::Rect& anchor, double panelWidth, bool narrow) {
  PopupPlace p;
  p.right = popupOpensRight(kind, areaWidth, anchor.left(), panelWidth);
  p.bottom = kind == PopupKind::box && narrow;
  double x = p.right ? areaWidth - (anchor.right() - panelWidth) : anchor.left() - panelWidth;
  x = std::min(x, areaWidth - kBound);
  p.x = std::max(x, kMargin);
  p.maxWidth = std::max(0.0, areaWidth - p.x - kMargin);
  p.maxHeight = std::max(0.0, areaHeight - 2 * kMargin);
  return p;
}

toolkit::Rect PopupPlace::boxFor(double areaWidth, double areaHeight, double width,
                                 double height) const {
  const double w = std::min(width, maxWidth), h = std::min(height, maxHeight);
  const double left = right ? areaWidth - x - w : x;
  const double top = bottom ? areaHeight - kMargin - h : kMargin;
  return {left, top, w, h};
}

}  // namespace vellumor::editor

// ---- The popup slot

namespace vellumor::editor {

namespace {

bool isEscape(const toolkit::KeyEvent& e) {
  return e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape && !(e.modifiers & ~toolkit::kCapsLock);
}

// Whether `target` still hangs in the tree under `root` (compares addresses only, so a view
// that went meanwhile is never touched).
bool inTree(const toolkit::View* root, const toolkit::View* target) {
  if (!root || !target) return false;
  if (root == target) return true;
  for (const auto& ch : root->children())
    if (inTree(ch.get(), target)) return true;
  return false;
}

toolkit::View* firstFocusable(toolkit::View* v) {
  if (!v || !v->visible()) return nullptr;
  if (v->focusable()) return v;
  for (const auto& ch : v->children())
    if (toolkit::View* f = firstFocusable(ch.get())) return f;
  return nullptr;
}

class PopupSlot final : public toolkit::View {
 public:
  // `byKind`: placed by its kind in the page area (anchor in page-area pixels); otherwise beside
  // the anchor (editor pixels).
  PopupSlot(InkPage& page, PopupKind kind, toolkit::Rect anchor, bool byKind, PopupBuilder build,
            std::vector<EditorMenuItem> items)
      : page_(page), kind_(kind), anchor_(anchor), byKind_(byKind), build_(std::move(build)),
        items_(std::move(items)) {
    setFocusScope(true);
    // The corner nearest the anchor, which the popup grows out of.
    if (byKind_) {
      const toolkit::Rect area = page_.pageArea();
      corner_ = {popupOpensRight(kind_, area.width, anchor_.left(), 0) ? 1.0 : -1.0,
                 kind_ == PopupKind::box && compactScreen(page_) ? 1.0 : -1.0};
    } else {
      const shell::PopupSides sides = shell::popupSides(anchor_, page_.size());
      corner_ = {sides.right ? 1.0 : -1.0, sides.below ? -1.0 : 1.0};
    }
    rebuild();
    // It fades in and grows from 0.96 over 120 ms (at once when the desktop asks for no motion).
    const double in = shell::Ds::motion(0.12);
    if (in > 0) {
      grow_.setDuration(in);
      grow_.setValue(0);
      grow_.forward();
    } else {
      grow_.setValue(1);
    }
    // A key with nothing focused goes to the window's root, past the editor: an Escape then
    // closes the popup here.
    escapeWatch_ = toolkit::Host::instance().addKeyObserver([this](const toolkit::KeyEvent& e) {
      if (isEscape(e) && !toolkit::Host::instance().focusedView() && parent()) requestFocus();
    });
  }
  ~PopupSlot() override { stopWatching(); }
  PopupKind kind() const { return kind_; }
  bool isMenu() const { return !build_; }
  const std::vector<EditorMenuItem>& items() const { return items_; }
  shell::DsMenuPanel* panel() const { return panel_; }
  View* surface() const { return surface_; }
  toolkit::View* returnTo = nullptr;
  toolkit::Rect anchorRoot;  // where the anchor stood when the popup opened, in root pixels

  // The old content may be inside its own handler: it is retired, not destroyed.
  void rebuild() {
    while (childCount())
      if (auto old = removeChild(childAt(0))) toolkit::Host::instance().retire(std::move(old));
    panel_ = nullptr;
    std::unique_ptr<View> content;
    if (build_) {
      content = build_();
    } else {
      std::vector<shell::DsMenuEntry> entries;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        const EditorMenuItem& it = items_[i];
        shell::DsMenuEntry e;
        e.value = i;
        e.label = it.label;
        e.icon = it.icon;
        e.danger = it.danger;
        e.enabled = bool(it.action);
        e.separator = it.separator;
        e.quiet = it.quiet;
        e.key = it.key.empty() ? it.label : it.key;
        entries.push_back(std::move(e));
      }
      auto panel = std::make_unique<shell::DsMenuPanel>(std::move(entries), [this](std::any v) {
        if (const std::size_t* i = std::any_cast<std::size_t>(&v)) choose(*i);
      });
      panel_ = panel.get();
      content = std::move(panel);
    }
    content_ = content.get();
    surface_ = add(std::make_unique<shell::DsPopupTransition>(
        grow_, corner_, shell::dsPopupSurface(std::make_unique<toolkit::ScrollView>(std::move(content)))));
    markNeedsLayout();
    markNeedsPaint();
  }

  // Closes the slot, then runs the entry's action (the page it was for may have gone).
  bool choose(std::size_t i) {
    if (i >= items_.size() || !items_[i].action) return false;
    auto action = items_[i].action;
    InkPage& page = page_;
    closeEditorPopup(page);
    action();
    page.markNeedsPaint();
    return true;
  }

  void close() {
    View* owner = parent();
    if (!owner || closing_) return;
    stopWatching();
    auto& host = toolkit::Host::instance();
    const View* focused = host.focusedView();
    const bool inside = focused && isAncestorOf(focused);
    // The focus goes back where it was when the popup took it; a text field elsewhere keeps it,
    // and so does nothing (the window's tree may be going, its focus just dropped).
    if (inside && inTree(root(), returnTo)) {
      returnTo->requestFocus();
    } else if (inside) {
      // The bars may have been made anew meanwhile: the anchor's control where it stands now.
      toolkit::View* now = returnTo && root() ? root()->hitTest(anchorRoot.center()) : nullptr;
      while (now && !now->focusable()) now = now->parent();
      if (now && now != &page_ && !isAncestorOf(now)) now->requestFocus();
      else page_.requestFocus();
    }
    // It fades out over 90 ms taking nothing (no pointers, no keys), while a popup opened in its
    // place fades in; at once when the desktop asks for no motion.
    closing_ = true;
    setHitTestMode(toolkit::HitTestMode::None);
    const double out = shell::Ds::motion(0.09);
    if (out <= 0 || grow_.rawValue() <= 0) return leave();
    grow_.setDuration(out);
    grow_.addStatusListener([this](toolkit::AnimationStatus st) {
      if (st == toolkit::AnimationStatus::Dismissed) leave();
    });
    grow_.reverse();
    owner->markNeedsPaint();
  }
  bool closing() const { return closing_; }

  toolkit::Rect barrier() const {
    const double top = screenTop(page_), bottom = screenBottom(page_);
    return {0, top, size().width, std::max(0.0, size().height - top - bottom)};
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    if (!surface_) return s;
    const toolkit::Rect area = page_.pageArea();
    double maxW = 0, maxH = 0;
    std::optional<PopupPlace> place;
    if (byKind_) {
      place = placePopup(kind_, area.width, area.height, anchor_, 0, compactScreen(page_));
      maxW = place->maxWidth;
      maxH = place->maxHeight;
    } else {
      maxW = std::max(0.0, s.width - 16);
      maxH = std::max(0.0, s.height - 16);
    }
    const toolkit::Size natural = content_->layout(toolkit::Constraints{0, maxW, 0, toolkit::kInfinity});
    const toolkit::Size box{std::min(natural.width, maxW), std::min(natural.height, maxH)};
    surface_->layout(toolkit::Constraints::tight(box));
    if (place) {
      const toolkit::Rect r = place->boxFor(area.width, area.height, box.width, box.height);
      surface_->setPosition({area.x + r.x, area.y + r.y});
    } else {
      const shell::PopupSides sides = shell::popupSides(anchor_, s);
      surface_->setPosition(shell::placePopup(anchor_, 6, sides, s, box));
    }
    return s;
  }
  // Only the popup and the barrier below the bars are hit: the bars stay live, so their buttons
  // switch or close the popup they opened.
  bool hitSelf(toolkit::Point local) const override { return barrier().contains(local); }
  bool onPointer(const toolkit::PointerEvent& e) override {
    if (e.phase == toolkit::PointerPhase::Down && !insideSurface(e.position)) {
      closeEditorPopup(page_);
      return true;
    }
    return e.phase != toolkit::PointerPhase::Hover;
  }
  bool onScroll(const toolkit::ScrollEvent&) override { return true; }
  bool onKey(const toolkit::KeyEvent& e) override {
    if (isEscape(e)) {
      closeEditorPopup(page_);
      return true;
    }
    return false;
  }

 private:
  // The old content may be inside its own handler: the slot is retired, not destroyed.
  void leave() {
    View* owner = parent();
    if (!owner) return;
    if (auto mine = owner->removeChild(this)) toolkit::Host::instance().retire(std::move(mine));
    owner->markNeedsPaint();
  }
  bool insideSurface(toolkit::Point p) const {
    return surface_ && toolkit::Rect::fromPointSize(surface_->position(), surface_->size()).contains(p);
  }
  void stopWatching() {
    if (escapeWatch_) toolkit::Host::instance().removeObserver(escapeWatch_);
    escapeWatch_ = 0;
  }
  // Before the children, which listen to it (they check its lifetime when they go).
  toolkit::AnimationController grow_{0.12};
  toolkit::Alignment corner_{-1, -1};
  InkPage& page_;
  PopupKind kind_;
  toolkit::Rect anchor_;
  bool byKind_;
  PopupBuilder build_;
  std::vector<EditorMenuItem> items_;
  View* surface_ = nullptr;
  View* content_ = nullptr;
  shell::DsMenuPanel* panel_ = nullptr;
  int escapeWatch_ = 0;
  bool closing_ = false;
};

// The open popup; one fading out after it closed no longer counts.
PopupSlot* slotOf(const InkPage& page) {
  for (const auto& ch : page.children())
    if (auto* s = dynamic_cast<PopupSlot*>(ch.get()); s && !s->closing()) return s;
  return nullptr;
}

// The focused control when it lies inside the anchor (a bar button reached with Tab), else none.
toolkit::View* focusInside(const toolkit::Rect& anchorRoot) {
  toolkit::View* f = toolkit::Host::instance().focusedView();
  if (!f) return nullptr;
  const toolkit::Rect r = f->rectToRoot(f->bounds());
  const toolkit::Rect grown = anchorRoot.inflated(1);
  return grown.contains({r.x, r.y}) && grown.contains({r.right(), r.bottom()}) ? f : nullptr;
}

void open(InkPage& page, std::unique_ptr<PopupSlot> slot, const toolkit::Rect& anchorRoot) {
  toolkit::View* from = focusInside(anchorRoot);
  slot->returnTo = from;
  slot->anchorRoot = anchorRoot;
  PopupSlot* raw = page.add(std::move(slot));
  page.markNeedsLayout();
  page.markNeedsPaint();
  if (!from) return;  // opened with the pointer: the focus stays where it is
  const PopupKind kind = raw->kind();
  toolkit::Host::instance().addPostFrameCallback([&page, raw, kind, from, alive = page.state().alive()] {
    if (!*alive) return;
    PopupSlot* now = slotOf(page);
    if (now != raw || now->kind() != kind || now->returnTo != from) return;
    for (const auto& ch : now->children())
      if (toolkit::View* first = firstFocusable(ch.get())) return first->requestFocus();
  });
  toolkit::Host::instance().requestFrame();
}

// Closes the open popup; true when it was of this kind (the caller's button toggles it).
bool closeSame(InkPage& page, PopupKind kind) {
  PopupSlot* open = slotOf(page);
  if (!open) return false;
  const bool same = open->kind() == kind;
  open->close();
  return same;
}

}  // namespace

void toggleEditorPopup(InkPage& page, PopupKind kind, const toolkit::Rect& anchor, PopupBuilder build) {
  if (closeSame(page, kind) || !build) return;
  const toolkit::Rect area = page.pageArea();
  const toolkit::Rect inPage{anchor.x + area.x, anchor.y + area.y, anchor.width, anchor.height};
  open(page, std::make_unique<PopupSlot>(page, kind, anchor, true, std::move(build), std::vector<EditorMenuItem>{}),
       page.rectToRoot(inPage));
}

void toggleEditorMenu(InkPage& page, PopupKind kind, const toolkit::Rect& anchor,
                      std::vector<EditorMenuItem> items) {
  if (closeSame(page, kind)) return;
  const bool byKind = barMenu(kind);
  toolkit::Rect at = anchor;
  if (byKind) {
    const toolkit::Rect area = page.pageArea();
    at = {anchor.x - area.x, anchor.y - area.y, anchor.width, anchor.height};
  }
  open(page, std::make_unique<PopupSlot>(page, kind, at, byKind, nullptr, std::move(items)), page.rectToRoot(anchor));
}

bool closeEditorPopup(InkPage& page) {
  PopupSlot* open = slotOf(page);
  if (!open) return false;
  open->close();
  return true;
}

void rebuildEditorPopup(InkPage& page) {
  if (PopupSlot* open = slotOf(page)) open->rebuild();
}

std::optional<PopupKind> editorPopup(const InkPage& page) {
  const PopupSlot* open = slotOf(page);
  if (!open) return std::nullopt;
  return open->kind();
}

std::vector<std::string> editorMenuLabels(const InkPage& page) {
  std::vector<std::string> out;
  if (const PopupSlot* open = slotOf(page); open && open->isMenu())
    for (const EditorMenuItem& it : open->items()) out.push_back(it.label);
  return out;
}

bool chooseEditorMenuItem(InkPage& page, std::size_t item) {
  PopupSlot* open = slotOf(page);
  return open && open->isMenu() && open->choose(item);
}

std::optional<toolkit::Rect> editorPopupControl(const InkPage& page, const std::string& key) {
  const PopupSlot* open = slotOf(page);
  if (!open || !open->panel()) return std::nullopt;
  const auto& rows = open->panel()->rows();
  for (std::size_t i = 0; i < open->items().size() && i < rows.size(); ++i) {
    const EditorMenuItem& it = open->items()[i];
    if (it.label != key && it.key != key) continue;
    const toolkit::View* r = rows[i];
    const toolkit::Point o = page.fromRoot(r->toRoot({0, 0}));
    return toolkit::Rect{o.x, o.y, r->size().width, r->size().height};
  }
  return std::nullopt;
}

std::optional<toolkit::Rect> editorPopupBox(const InkPage& page) {
  const PopupSlot* open = slotOf(page);
  if (!open || !open->surface()) return std::nullopt;
  const toolkit::View* s = open->surface();
  const toolkit::Point o = page.fromRoot(s->toRoot({0, 0}));
  return toolkit::Rect{o.x, o.y, s->size().width, s->size().height};
}

bool escapeClosesPopup(InkPage& page, const toolkit::KeyEvent& e) { return isEscape(e) && closeEditorPopup(page); }

}  // namespace vellumor::editor
