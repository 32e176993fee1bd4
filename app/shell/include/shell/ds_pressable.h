// Pressable surfaces: the full DsPressable (hover, press, keyboard focus and activation, focus
// ring in keyboard mode, accessible button) and the light DsTap; the raw press dip they share;
// the global keyboard-navigation flag; the eager pointer claim.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/design.h"
#include "toolkit/animation.h"
#include "toolkit/events.h"
#include "toolkit/view.h"

namespace vellumor::shell {

// What the accessibility layer learns of a view.
struct AccessibleNode {
  enum class Role { Button, Image, Slider, Scope, Barrier };
  Role role = Role::Button;
  std::string label;
  bool enabled = true;
  std::optional<bool> selected;
};

class Accessible {
 public:
  virtual ~Accessible() = default;
  virtual AccessibleNode accessibleNode() const = 0;
};

// The first view under root (depth first) whose accessible label is label, or null.
toolkit::View* findAccessible(toolkit::View* root, const std::string& label);
std::optional<AccessibleNode> accessibleNodeOf(toolkit::View* v);

// Follows the raw pointer (not the gesture competition) so the pressed look starts at contact.
class PressDip {
 public:
  static constexpr double kSlop = 18;
  std::function<void(bool)> onDip;
  bool enabled = true;
  // Feeds one event; true when it belongs to the active press (or started it).
  bool handle(const toolkit::PointerEvent& e);
  bool active() const { return pointer_.has_value(); }
  void cancel();

 private:
  std::optional<int> pointer_;
  toolkit::Point down_;
};

// The settle curve of the primary button's release: twice the target by 55 %, then back.
toolkit::Curve settleCurve(double peak = 2.0);

// True while the user navigates by keyboard; set by Tab or an arrow key, cleared by any
// pointer press. The global listeners are installed at first use and never consume events.
Observable<bool>& keyboardNav();
void listenForKeyboardNav(Observable<bool>& flag);

// Animated transform about a view's centre: scale and a vertical shift.
class PressMotion {
 public:
  explicit PressMotion(toolkit::View& target);
  void animateTo(double scale, double shift, double seconds, toolkit::Curve curve);
  double scale() const { return scale_; }
  double shift() const { return shift_; }
  bool animating() const { return controller_.isAnimating(); }
  void apply();

 private:
  toolkit::View& target_;
  toolkit::AnimationController controller_{0.12};
  double fromScale_ = 1, fromShift_ = 0, toScale_ = 1, toShift_ = 0;
  double scale_ = 1, shift_ = 0;
  toolkit::Curve curve_ = toolkit::Curve::easeOutCubic();
};

struct DsPressableOptions {
  bool autofocus = false;
  bool focusRing = true;
  std::function<void()> onTap;  // empty: disabled
  std::string label;
  std::optional<bool> selected;
  double focusRadius = 12;
  bool lift = false;
  double pressScale = 0.97;
  bool slow = false;
};

class DsPressable : public toolkit::View, public Accessible {
 public:
  // The look is child; look(hovered, focused) updates it whenever those change.
  using Look = std::function<void(bool hovered, bool focused)>;
  DsPressable(DsPressableOptions options, std::unique_ptr<toolkit::View> child, Look look = {});
  ~DsPressable() override;

  bool enabled() const { return bool(options_.onTap); }
  bool shownHover() const { return enabled() && hovered_; }
  bool shownPress() const { return enabled() && (pressed_ || heldKey_.has_value()); }
  bool focused() const { return focused_; }
  bool ringShown() const;
  toolkit::View* child() const { return childCount() ? childAt(0) : nullptr; }
  const PressMotion& motion() const { return motion_; }
  void setOnTap(std::function<void()> onTap);
  void setSelected(std::optional<bool> selected) { options_.selected = selected; }
  // A surface whose meaning flips (open / close) keeps its focus while its label changes.
  void setLabel(std::string label) { options_.label = std::move(label); }
  const DsPressableOptions& options() const { return options_; }

  AccessibleNode accessibleNode() const override;

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaintForeground(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  void onHoverChanged(bool inside) override;
  bool onKey(const toolkit::KeyEvent& e) override;
  void onFocusChanged(bool focused) override;

 private:
  void update();
  DsPressableOptions options_;
  Look look_;
  PressDip dip_;
  PressMotion motion_;
  bool hovered_ = false, pressed_ = false, focused_ = false;
  bool lastHover_ = false, lastFocus_ = false, lastPress_ = false, lastLift_ = false;
  bool autofocusDone_ = false;
  std::optional<uint32_t> heldKey_;
  int navListener_ = 0;
};

// Hover and press scale only; no focus and no accessible node.
class DsTap : public toolkit::View {
 public:
  using Look = std::function<void(bool hovered)>;
  DsTap(std::function<void()> onTap, std::unique_ptr<toolkit::View> child, Look look = {},
        double scale = 0.98);
  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }
  const PressMotion& motion() const { return motion_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  void onHoverChanged(bool inside) override;

 private:
  std::function<void()> onTap_;
  Look look_;
  double scale_;
  PressDip dip_;
  PressMotion motion_;
  bool hovered_ = false, pressed_ = false;
};

// Takes a pointer the moment it goes down when claims() says so, so no enclosing scroll,
// drag or tap gets it; refused pointers pass on as usual. Claimed events go to onClaimed.
class PressClaim : public toolkit::View {
 public:
  PressClaim(std::function<bool(const toolkit::PointerEvent&)> claims,
             std::function<void(const toolkit::PointerEvent&)> onClaimed,
             std::unique_ptr<toolkit::View> child);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }
  bool onPointer(const toolkit::PointerEvent& e) override;

 private:
  std::function<bool(const toolkit::PointerEvent&)> claims_;
  std::function<void(const toolkit::PointerEvent&)> onClaimed_;
};

}  // namespace vellumor::shell
