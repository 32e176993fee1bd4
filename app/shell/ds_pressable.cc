/*
 * Turns pointer and key input into taps and shows it as a dip, a lift, a hover look and a focus
 * ring. DsPressable and DsTap pass pointer events to a PressDip, which decides whether a press
 * still counts, while a PressMotion moves the first child. DsPressable adds keyboard taps, focus
 * and an accessible node, and its ring depends on the flag shared through keyboardNav().
 * PressClaim instead lets a callback decide which presses it takes.
 */
#include "shell/ds_pressable.h"

#include <cmath>

#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

std::optional<AccessibleNode> accessibleNodeOf(View* v) {
  if (auto* a = dynamic_cast<Accessible*>(v)) return a->accessibleNode();
  return std::nullopt;
}

// Searches depth first with the parent before its children, so the outermost match on a branch
// wins, and an earlier sibling's branch wins over a later one.
View* findAccessible(View* root, const std::string& label) {
  if (!root) return nullptr;
  if (auto n = accessibleNodeOf(root); n && n->label == label) return root;
  for (const auto& c : root->children())
    if (View* v = findAccessible(c.get(), label)) return v;
  return nullptr;
}

// ---- PressDip

bool PressDip::handle(const PointerEvent& e) {
  if (e.phase == PointerPhase::Down) {
    // One pointer at a time, and the primary button alone: a second finger or a press with two
    // buttons down is refused.
    if (!enabled || pointer_ || e.buttons != kPrimaryButton) return false;
    pointer_ = e.pointerId;
    down_ = e.position;
    if (onDip) onDip(true);
    return true;
  }
  if (!pointer_ || e.pointerId != *pointer_) return false;
  if (e.phase == PointerPhase::Move) {
    // Once past the slop the pointer is forgotten, so its Up returns false and can't become a tap,
    // even if it comes back.
    if ((e.position - down_).length() > kSlop) cancel();
    return true;
  }
  if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) {
    cancel();
    return true;
  }
  return true;
}

void PressDip::cancel() {
  if (!pointer_) return;
  // Cleared before the callback, so that onDip already sees the press as over.
  pointer_.reset();
  if (onDip) onDip(false);
}

// Rises to `peak` at 55% of the time, then settles back to 1. With a peak of 2, a shift from 0 to
// -2 reaches -4 before resting at -2.
Curve settleCurve(double peak) {
  Curve out = Curve::easeOutCubic(), inOut = Curve::easeInOut();
  return Curve::custom([=](double t) {
    if (t < 0.55) return peak * out.transform(t / 0.55);
    return peak - (peak - 1) * inOut.transform((t - 0.55) / 0.45);
  });
}

// ---- keyboardNav

namespace {

struct NavListeners {
  Observable<bool>* flag = nullptr;
  int keyId = 0, pointerId = 0;
};
NavListeners gNav;

bool isNavKey(uint32_t k) {
  return k == keys::kTab || k == keys::kLeftTab || k == keys::kUp || k == keys::kDown ||
         k == keys::kLeft || k == keys::kRight;
}

}  // namespace

// The observers hold `flag` by reference, so it must outlive them; the static in keyboardNav()
// does. A repeated call doesn't remove the earlier observers, which is left to the caller.
void listenForKeyboardNav(Observable<bool>& flag) {
  Host& h = Host::instance();
  gNav.flag = &flag;
  gNav.keyId = h.addKeyObserver([&flag](const KeyEvent& e) {
    // Typing doesn't count: only Tab and the arrows turn the flag on.
    if (e.phase == KeyPhase::Down && isNavKey(e.keyval)) flag.set(true);
  });
  gNav.pointerId = h.addPointerObserver([&flag](const PointerEvent& e) {
    if (e.phase == PointerPhase::Down) flag.set(false);
  });
}

Observable<bool>& keyboardNav() {
  static Observable<bool> flag(false);
  Host& h = Host::instance();
  // A host reset drops observers; listen again then.
  if (gNav.flag != &flag || !h.hasObserver(gNav.keyId) || !h.hasObserver(gNav.pointerId)) {
    // The stored ids are removed only when they belong to this flag. If just one observer was
    // lost, the other would otherwise be registered twice.
    if (gNav.flag == &flag) {
      h.removeObserver(gNav.keyId);
      h.removeObserver(gNav.pointerId);
    }
    listenForKeyboardNav(flag);
  }
  return flag;
}

// ---- PressMotion

PressMotion::PressMotion(View& target) : target_(target) {
  controller_.addListener([this] {
    double t = curve_.transform(controller_.rawValue());
    scale_ = fromScale_ + (toScale_ - fromScale_) * t;
    shift_ = fromShift_ + (toShift_ - fromShift_) * t;
    apply();
  });
}

void PressMotion::animateTo(double scale, double shift, double seconds, Curve curve) {
  // Compares with the target, not the present value, so asking again for the same end doesn't
  // restart a running move.
  if (scale == toScale_ && shift == toShift_) return;
  // Starts from what is on show, so an interrupted dip turns back without a jump: stopped at 0.98
  // on its way to 0.96, it returns from 0.98.
  fromScale_ = scale_;
  fromShift_ = shift_;
  toScale_ = scale;
  toShift_ = shift;
  curve_ = std::move(curve);
  controller_.stop();
  if (seconds <= 0) {
    scale_ = scale;
    shift_ = shift;
    apply();
    return;
  }
  controller_.setDuration(seconds);
  controller_.setValue(0);
  controller_.forward();
}

void PressMotion::apply() {
  View* child = target_.childCount() ? target_.childAt(0) : nullptr;
  if (!child) return;
  Size s = child->size();
  double cx = s.width / 2, cy = s.height / 2;
  // Scales about the child's centre. The shift sits outside the scaling, so -2 stays -2 at any
  // scale. The centre comes from the child's size, which is why onLayout calls apply() again.
  Matrix4 m = Matrix4::translation(cx, cy + shift_) * Matrix4::scaling(scale_, scale_) *
              Matrix4::translation(-cx, -cy);
  child->setTransform(m);
}

// ---- DsPressable

DsPressable::DsPressable(DsPressableOptions options, std::unique_ptr<View> child, Look look)
    : options_(std::move(options)), look_(std::move(look)), motion_(*this) {
  if (child) addChild(std::move(child));
  dip_.onDip = [this](bool down) {
    pressed_ = down;
    update();
  };
  // The ring depends on this flag as well as on focus, so a focused control must repaint when it
  // changes.
  navListener_ = keyboardNav().addListener([this] {
    if (focused_) markNeedsPaint();
  });
  setOnTap(options_.onTap);
  update();
}

DsPressable::~DsPressable() { keyboardNav().removeListener(navListener_); }

// An empty function disables the control, and what follows from that is kept in step here. A press
// or held key is dropped as well, so it can't end in a tap if the control is enabled again before
// the release.
void DsPressable::setOnTap(std::function<void()> onTap) {
  options_.onTap = std::move(onTap);
  dip_.enabled = enabled();
  setFocusable(enabled());
  setCursor(enabled() ? Cursor::Pointer : Cursor::Inherit);
  if (!enabled()) {
    dip_.cancel();
    heldKey_.reset();
    if (hasFocus()) releaseFocus();
  }
  update();
}

bool DsPressable::ringShown() const {
  return focused_ && options_.focusRing && keyboardNav().value();
}

AccessibleNode DsPressable::accessibleNode() const {
  return {AccessibleNode::Role::Button, options_.label, enabled(), options_.selected};
}

void DsPressable::update() {
  bool hover = shownHover(), press = shownPress();
  bool lift = options_.lift && hover && !press;
  // Until the first layout sets autofocusDone_, the look is reported even when unchanged; that is
  // how the constructor's update() delivers the initial state.
  if (look_ && (hover != lastHover_ || focused_ != lastFocus_ || !autofocusDone_)) look_(hover, focused_);
  lastHover_ = hover;
  lastFocus_ = focused_;
  if (press != lastPress_ || lift != lastLift_) {
    double d = press ? 0.08 : options_.slow ? 0.18 : 0.12;
    // The overshoot is kept for slow controls that aren't pressed by the pointer; a press goes
    // straight down.
    Curve c = options_.slow && !pressed_ ? settleCurve(2.0) : Curve::easeOutCubic();
    motion_.animateTo(press ? options_.pressScale : 1.0, lift ? -2.0 : 0.0, Ds::motion(d), c);
  }
  lastPress_ = press;
  lastLift_ = lift;
  markNeedsPaint();
}

Size DsPressable::onLayout(const Constraints& c) {
  Size s = layoutAsProxy(c);
  motion_.apply();
  // Done at the first layout because the constructor runs before the view has a parent, and done
  // once so that a later layout doesn't pull the focus back.
  if (!autofocusDone_) {
    autofocusDone_ = true;
    if (options_.autofocus && enabled()) requestFocus();
  }
  return s;
}

void DsPressable::onPaintForeground(Canvas& canvas) {
  if (!ringShown()) return;
  // A stroke of 2 centred on a rect 1 inside the bounds just reaches their edge.
  Rect r = bounds().inflated(-1);
  canvas.drawRoundedRect(r, Radii(options_.focusRadius), Paint::stroke(Ds::accent, 2));
}

bool DsPressable::onPointer(const PointerEvent& e) {
  if (!enabled()) return false;
  // Read before handle(), which forgets the pointer on Up.
  bool wasActive = dip_.active();
  bool mine = dip_.handle(e);
  if (e.phase == PointerPhase::Down) return mine;
  if (e.phase == PointerPhase::Up && wasActive && mine && bounds().contains(e.position) &&
      options_.onTap) {
    // Called through a copy, since the handler may replace onTap or destroy this view. Nothing
    // after it touches a member.
    auto tap = options_.onTap;
    tap();
  }
  return mine;
}

void DsPressable::onHoverChanged(bool inside) {
  hovered_ = inside;
  update();
}

// Down only holds the key and the tap comes when that key is released. If Return is pressed while
// Space is held, its Down and Up are swallowed and Space still taps. A release whose Down went
// elsewhere does nothing.
bool DsPressable::onKey(const KeyEvent& e) {
  if (!enabled() || !hasFocus()) return false;
  uint32_t k = e.keyval;
  if (k != keys::kReturn && k != keys::kKpEnter && k != keys::kSpace) return false;
  if (e.phase == KeyPhase::Down) {
    if (!e.repeat && !heldKey_) {
      heldKey_ = k;
      update();
    }
    return true;
  }
  if (heldKey_ && *heldKey_ == k) {
    heldKey_.reset();
    update();
    if (options_.onTap) {
      auto tap = options_.onTap;
      tap();
    }
  }
  return true;
}

void DsPressable::onFocusChanged(bool focused) {
  if (focused && !enabled()) {
    releaseFocus();  // a disabled surface never holds focus
    return;
  }
  focused_ = focused;
  // A key released after the focus has moved away must not tap.
  if (!focused) heldKey_.reset();
  update();
}

// ---- DsTap

DsTap::DsTap(std::function<void()> onTap, std::unique_ptr<View> child, Look look, double scale)
    : onTap_(std::move(onTap)), look_(std::move(look)), scale_(scale), motion_(*this) {
  if (child) addChild(std::move(child));
  dip_.enabled = bool(onTap_);
  dip_.onDip = [this](bool down) {
    pressed_ = down;
    // The release is slower than the press, and the shift stays 0: this control dips but doesn't
    // lift.
    motion_.animateTo(down ? scale_ : 1.0, 0, Ds::motion(down ? 0.08 : 0.18), Curve::easeOutCubic());
  };
  setCursor(onTap_ ? Cursor::Pointer : Cursor::Inherit);
  if (look_) look_(false);
}

Size DsTap::onLayout(const Constraints& c) {
  Size s = layoutAsProxy(c);
  motion_.apply();
  return s;
}

bool DsTap::onPointer(const PointerEvent& e) {
  if (!onTap_) return false;
  bool wasActive = dip_.active();
  bool mine = dip_.handle(e);
  if (e.phase == PointerPhase::Up && wasActive && mine && bounds().contains(e.position)) {
    // A copy again, as the handler may destroy this view.
    auto tap = onTap_;
    tap();
  }
  return mine;
}

void DsTap::onHoverChanged(bool inside) {
  hovered_ = inside;
  if (look_) look_(inside);
}

// ---- PressClaim

PressClaim::PressClaim(std::function<bool(const PointerEvent&)> claims,
                       std::function<void(const PointerEvent&)> onClaimed, std::unique_ptr<View> child)
    : claims_(std::move(claims)), onClaimed_(std::move(onClaimed)) {
  setHitTestMode(HitTestMode::Self);
  if (child) addChild(std::move(child));
}

bool PressClaim::onPointer(const PointerEvent& e) {
  // Only the Down is put to claims_, and without one it is refused. Later phases are taken
  // unasked, so onClaimed_ sees the press through to its end.
  if (e.phase == PointerPhase::Down && !(claims_ && claims_(e))) return false;
  if (onClaimed_) onClaimed_(e);
  return true;
}

}  // namespace vellumor::shell
