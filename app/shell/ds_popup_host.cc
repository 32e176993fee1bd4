#include "shell/ds_popup_host.h"

#include <algorithm>

#include "shell/design.h"
#include "toolkit/animation.h"
#include "toolkit/events.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"
#include "toolkit/views.h"

namespace vellumor::shell {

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

// The focused control when it lies inside the anchor (a bar button reached with Tab), else none.
toolkit::View* focusInside(const toolkit::Rect& anchorRoot) {
  toolkit::View* f = toolkit::Host::instance().focusedView();
  if (!f) return nullptr;
  const toolkit::Rect r = f->rectToRoot(f->bounds());
  const toolkit::Rect grown = anchorRoot.inflated(1);
  return grown.contains({r.x, r.y}) && grown.contains({r.right(), r.bottom()}) ? f : nullptr;
}

const std::vector<DsMenuEntry> kNoEntries;
const std::vector<DsMenuRow*> kNoRows;

}  // namespace

// The popup over its owner: its surface and the barrier below it.
class DsHostedPopup : public toolkit::View {
 public:
  DsHostedPopup(DsPopupHost& host, DsPopupHost::Request request)
      : host_(host), alive_(host.alive_), request_(std::move(request)) {
    setFocusScope(true);
    const double in = Ds::motion(0.12);
    animated_ = in > 0;
    rebuild();
    if (in > 0) {
      grow_.setDuration(in);
      grow_.setValue(0);
      grow_.forward();
    } else {
      grow_.setValue(1);
    }
    // A key with nothing focused goes to the window's root, past the owner: an Escape then
    // closes the popup here.
    escapeWatch_ = toolkit::Host::instance().addKeyObserver([this](const toolkit::KeyEvent& e) {
      if (isEscape(e) && !toolkit::Host::instance().focusedView() && parent()) requestFocus();
    });
  }
  ~DsHostedPopup() override { stopWatching(); }
  int kind() const { return request_.kind; }
  const DsPopupHost::Request& request() const { return request_; }
  bool isMenu() const { return !request_.build; }
  const std::vector<DsMenuEntry>& menu() const { return request_.menu; }
  DsMenuPanel* panel() const { return panel_; }
  View* surface() const { return surface_; }
  toolkit::View* returnTo = nullptr;

  // The old content may be inside its own handler: it is retired, not destroyed.
  void rebuild() {
    while (childCount())
      if (auto old = removeChild(childAt(0))) toolkit::Host::instance().retire(std::move(old));
    panel_ = nullptr;
    std::unique_ptr<View> content;
    if (request_.build) {
      content = request_.build();
    } else {
      // The panel hands back the entry's place; choose() gives the owner the entry's value.
      std::vector<DsMenuEntry> entries = request_.menu;
      for (std::size_t i = 0; i < entries.size(); ++i) entries[i].value = i;
      auto panel = std::make_unique<DsMenuPanel>(std::move(entries), [this](std::any v) {
        if (const std::size_t* i = std::any_cast<std::size_t>(&v)) choose(*i);
      }, request_.takesFocus);
      panel_ = panel.get();
      content = std::move(panel);
    }
    content_ = content.get();
    auto surface = dsPopupSurface(std::make_unique<toolkit::ScrollView>(std::move(content)));
    // Without motion it stands at once, with nothing to grow it.
    if (animated_) surface = std::make_unique<DsPopupTransition>(grow_, request_.corner, std::move(surface));
    surface_ = add(std::move(surface));
    markNeedsLayout();
    markNeedsPaint();
  }

  // Closes the popup, then hands on the entry's value (the owner may go meanwhile).
  bool choose(std::size_t i) {
    if (i >= request_.menu.size() || !request_.menu[i].enabled) return false;
    std::any value = request_.menu[i].value;
    auto chosen = request_.chosen;
    close(value);
    if (chosen) chosen(std::move(value));
    return true;
  }

  // The answer goes last: the owner, and this popup's tree, may go in it.
  void close(std::any result = {}) {
    View* owner = parent();
    if (!owner || closing_) return;
    auto closed = std::move(request_.closed);
    request_.closed = nullptr;
    stopWatching();
    if (!alive_.expired() && host_.open_ == this) host_.open_ = nullptr;
    auto& host = toolkit::Host::instance();
    const View* focused = host.focusedView();
    const bool inside = focused && isAncestorOf(focused);
    // The focus goes back where it was when the popup took it; a text field elsewhere keeps it,
    // and so does nothing (the window's tree may be going, its focus just dropped).
    if (inside && inTree(root(), returnTo)) {
      returnTo->requestFocus();
    } else if (inside) {
      // The owner's controls may have been made anew meanwhile: the anchor's control where it
      // stands now.
      toolkit::View* now = returnTo && root() ? root()->hitTest(request_.anchorRoot.center()) : nullptr;
      while (now && !now->focusable()) now = now->parent();
      if (now && now != owner && !isAncestorOf(now)) now->requestFocus();
      else if (owner->focusable()) owner->requestFocus();
      else host.setFocus(nullptr);
    }
    // It fades out taking nothing (no pointers, no keys), while a popup opened in its place
    // fades in; at once when the desktop asks for no motion.
    closing_ = true;
    setHitTestMode(toolkit::HitTestMode::None);
    const double out = Ds::motion(0.09);
    if (out <= 0 || grow_.rawValue() <= 0) {
      leave();
    } else {
      grow_.setDuration(out);
      grow_.addStatusListener([this](toolkit::AnimationStatus st) {
        if (st == toolkit::AnimationStatus::Dismissed) leave();
      });
      grow_.reverse();
      owner->markNeedsPaint();
    }
    if (closed) closed(std::move(result));
  }
  bool closing() const { return closing_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    if (!surface_) return s;
    const toolkit::Size room = request_.room ? request_.room(s) : toolkit::Size{s.width - 16, s.height - 16};
    const double maxW = std::max(0.0, room.width), maxH = std::max(0.0, room.height);
    const toolkit::Size natural = content_->layout(toolkit::Constraints{0, maxW, 0, toolkit::kInfinity});
    const toolkit::Size box{std::min(natural.width, maxW), std::min(natural.height, maxH)};
    surface_->layout(toolkit::Constraints::tight(box));
    surface_->setPosition(request_.place ? request_.place(s, box) : toolkit::Point{8, 8});
    return s;
  }
  // Only the popup and the barrier are hit: the rest stays live, so the buttons there switch or
  // close the popup they opened.
  bool hitSelf(toolkit::Point local) const override {
    return !alive_.expired() && host_.barrier_ && host_.barrier_().contains(local);
  }
  bool onPointer(const toolkit::PointerEvent& e) override {
    if (e.phase == toolkit::PointerPhase::Down && !insideSurface(e.position)) {
      close();
      return true;
    }
    return e.phase != toolkit::PointerPhase::Hover;
  }
  bool onScroll(const toolkit::ScrollEvent&) override { return true; }
  bool onKey(const toolkit::KeyEvent& e) override {
    if (isEscape(e)) {
      close();
      return true;
    }
    return false;
  }

 private:
  // The old content may be inside its own handler: the popup is retired, not destroyed.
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
  DsPopupHost& host_;
  std::weak_ptr<bool> alive_;
  DsPopupHost::Request request_;
  View* surface_ = nullptr;
  View* content_ = nullptr;
  DsMenuPanel* panel_ = nullptr;
  int escapeWatch_ = 0;
  bool animated_ = true;
  bool closing_ = false;
};

// A popup that tells the accessibility layer of its barrier, as a dialog's would.
class DsBarredPopup final : public DsHostedPopup, public Accessible {
 public:
  using DsHostedPopup::DsHostedPopup;
  AccessibleNode accessibleNode() const override {
    return {AccessibleNode::Role::Barrier, request().barrierLabel, true, {}};
  }
};

namespace {

// The navigator's popup layer, among its overlays: it fills the navigator and takes only what
// its popup takes.
class DsPopupLayer final : public toolkit::View {
 public:
  DsPopupLayer() : host_(*this, [this] { return bounds(); }) { setHitTestMode(toolkit::HitTestMode::ChildrenOnly); }
  // Its popups go before the host they name.
  ~DsPopupLayer() override { clearChildren(); }
  DsPopupHost& host() { return host_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    for (const auto& ch : children()) {
      ch->layout(toolkit::Constraints::tight(s));
      ch->setPosition({});
    }
    return s;
  }

 private:
  DsPopupHost host_;
};

}  // namespace

DsPopupHost::DsPopupHost(toolkit::View& owner, std::function<toolkit::Rect()> barrier)
    : owner_(owner), barrier_(std::move(barrier)) {}

DsPopupHost::~DsPopupHost() = default;

DsHostedPopup* DsPopupHost::live() const {
  if (!open_ || open_->closing()) return nullptr;
  // The owner's children may have been dropped without the popup closing.
  for (const auto& ch : owner_.children())
    if (ch.get() == open_) return open_;
  return nullptr;
}

DsPopupHost* DsPopupHost::of(toolkit::View* context) {
  toolkit::Navigator* nav = toolkit::Navigator::of(context);
  if (!nav) return nullptr;
  // The overlays stand in one child of the navigator, above its routes.
  for (const auto& ch : nav->children())
    for (const auto& entry : ch->children())
      if (auto* layer = dynamic_cast<DsPopupLayer*>(entry.get())) return &layer->host();
  auto* layer = static_cast<DsPopupLayer*>(nav->insertOverlay(std::make_unique<DsPopupLayer>()));
  return &layer->host();
}

bool DsPopupHost::toggle(Request request) {
  if (DsHostedPopup* now = live()) {
    const bool same = now->kind() == request.kind;
    now->close();
    if (same) return false;
  }
  show(std::move(request));
  return true;
}

void DsPopupHost::show(Request request) {
  if (DsHostedPopup* now = live()) now->close();
  toolkit::View* from = focusInside(request.anchorRoot);
  // Opened with the pointer, it leaves the focus where it was, unless it takes it from the
  // screen below (the content's own control may take it then).
  if (request.takesFocus && !from) toolkit::Host::instance().setFocus(nullptr);
  std::unique_ptr<DsHostedPopup> popup;
  if (request.barrierLabel.empty()) popup = std::make_unique<DsHostedPopup>(*this, std::move(request));
  else popup = std::make_unique<DsBarredPopup>(*this, std::move(request));
  popup->returnTo = from;
  DsHostedPopup* raw = owner_.add(std::move(popup));
  open_ = raw;
  owner_.markNeedsLayout();
  owner_.markNeedsPaint();
  if (!from) return;  // opened with the pointer: the focus stays where it is
  toolkit::Host::instance().addPostFrameCallback([this, raw, from, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired() || live() != raw || raw->returnTo != from) return;
    for (const auto& ch : raw->children())
      if (toolkit::View* first = firstFocusable(ch.get())) return first->requestFocus();
  });
  toolkit::Host::instance().requestFrame();
}

bool DsPopupHost::close(std::any result) {
  DsHostedPopup* now = live();
  if (!now) return false;
  now->close(std::move(result));
  return true;
}

void DsPopupHost::rebuild() {
  if (DsHostedPopup* now = live()) now->rebuild();
}

std::optional<int> DsPopupHost::open() const {
  const DsHostedPopup* now = live();
  if (!now) return std::nullopt;
  return now->kind();
}

const std::vector<DsMenuEntry>& DsPopupHost::menu() const {
  const DsHostedPopup* now = live();
  return now && now->isMenu() ? now->menu() : kNoEntries;
}

bool DsPopupHost::choose(std::size_t entry) {
  DsHostedPopup* now = live();
  return now && now->isMenu() && now->choose(entry);
}

const std::vector<DsMenuRow*>& DsPopupHost::menuRows() const {
  const DsHostedPopup* now = live();
  return now && now->panel() ? now->panel()->rows() : kNoRows;
}

const toolkit::View* DsPopupHost::surface() const {
  const DsHostedPopup* now = live();
  return now ? now->surface() : nullptr;
}

toolkit::View* DsPopupHost::popup() const { return live(); }

bool DsPopupHost::escape(const toolkit::KeyEvent& e) { return isEscape(e) && close(); }

bool closeDsPopup(toolkit::View* inside, std::any result) {
  for (toolkit::View* v = inside; v; v = v->parent())
    if (auto* popup = dynamic_cast<DsHostedPopup*>(v)) {
      // One fading out has answered already.
      if (!popup->closing()) popup->close(std::move(result));
      return true;
    }
  return false;
}

}  // namespace vellumor::shell
