// Buttons: the text button in three kinds, the round icon button, and the dock buttons of the
// editor's bars with their shared gliding hover highlight.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/animation.h"
#include "toolkit/drag_drop.h"
#include "toolkit/views.h"

namespace vellumor::shell {

enum class DsButtonKind { primary, tonal, ghost };

struct ButtonColours {
  // The tween fields below move a face between colours through ColourTween, which eases from its
  // current target to the next instead of switching at once.
  Color rest, hover, content;
};
// The result is a plain value tied to the flag passed in. DsPressable counts as enabled only while
// its onTap is set, so colours taken earlier do not follow a later setOnTap and have to be asked
// for again.
ButtonColours buttonColours(DsButtonKind kind, bool enabled);

// Kind, label and icon are constructor arguments with no setter and no field here, so a button of
// another kind is a new object.
class DsButton : public toolkit::View {
 public:
  DsButton(std::string label, std::function<void()> onPressed, DsButtonKind kind = DsButtonKind::primary,
           std::optional<Icon> icon = {}, double height = 40);
  DsPressable& pressable() const { return *pressable_; }
  toolkit::BoxView& face() const { return *face_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  // Non-owning, and the accessors dereference both pointers unchecked, so they must be set before
  // pressable() or face() is called.
  DsPressable* pressable_ = nullptr;
  toolkit::BoxView* face_ = nullptr;
  // Members are destroyed before the View base, so the tween and its apply callback are gone
  // before the base is torn down.
  std::unique_ptr<ColourTween> fill_;
};

// Its label is also its tooltip.
class DsIconButton : public toolkit::TooltipArea {
 public:
  DsIconButton(Icon icon, std::string label, std::function<void()> onTap, Color colour = Ds::muted,
               double size = 20);
  DsPressable& pressable() const { return *pressable_; }
  toolkit::BoxView& face() const { return *face_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  DsPressable* pressable_ = nullptr;
  toolkit::BoxView* face_ = nullptr;
  std::unique_ptr<ColourTween> fill_;
};

// Declared ahead because the two classes point at each other: the glide keeps its owner button,
// and the button keeps its glide.
class DockButton;

// One hover highlight shared by a row of dock buttons, gliding from button to button.
class HoverGlide : public toolkit::View {
 public:
  explicit HoverGlide(std::unique_ptr<toolkit::View> child);
  ~HoverGlide() override;
  static HoverGlide* of(const toolkit::View* v);

  void enter(DockButton* button);
  void exit(DockButton* button, bool gone = false);

  // State, for painting and tests.
  toolkit::Rect rect() const { return rect_; }
  std::optional<toolkit::Rect> target() const { return target_; }
  double amount() const { return amount_; }
  DockButton* owner() const { return owner_; }
  bool ticking() const { return ticker_.isActive(); }
  int repaintCount() const { return repaint_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  void tick(double elapsed);
  void bump();
  toolkit::Ticker ticker_;
  // Lifetime token: a button keeps a weak_ptr to it, which expires once the glide lets go of it.
  // That happens before the View base is destroyed, so a button torn down later can tell that the
  // glide is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The token has no public accessor, so the button needs friendship to reach it.
  friend class DockButton;
  int repaint_ = 0;
  toolkit::Rect rect_;
  // Empty when there is no target, while rect_ holds a rectangle at all times.
  std::optional<toolkit::Rect> target_;
  double amount_ = 0;
  // Not owned: a button must stop being the owner before it is destroyed, or owner() would hand
  // out a dangling pointer.
  DockButton* owner_ = nullptr;
  double lastTick_ = 0, leftAt_ = 0, clock_ = 0;
  bool leaving_ = false, instant_ = false;
};

struct DockButtonOptions {
  std::optional<Icon> filled;
  std::optional<std::string> glyph;
  bool on = false;
  double size = 44;
  std::optional<Color> tint;
};

// Its label is also its tooltip.
class DockButton : public toolkit::TooltipArea {
 public:
  DockButton(std::string label, Icon icon, std::function<void()> onTap, DockButtonOptions o = {});
  ~DockButton() override;
  const std::string& label() const { return label_; }
  DsPressable& pressable() const { return *pressable_; }
  toolkit::BoxView& face() const { return *face_; }
  void setOn(bool on);
  // The window width below which dock buttons sit in 44 px slots.
  static constexpr double kCompactBelow = 600;

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onHoverChanged(bool inside) override;

 private:
  void refresh(bool hovered);
  Color contentColour() const;
  std::string label_;
  Icon icon_;
  std::function<void()> onTap_;
  // Kept whole and mutable; its `on` is the only field here for the on state, so the option given
  // at construction is just the starting value.
  DockButtonOptions o_;
  DsPressable* pressable_ = nullptr;
  toolkit::BoxView* face_ = nullptr;
  toolkit::View* content_ = nullptr;
  std::unique_ptr<ColourTween> fill_;
  // Not owned, and valid only while glideAlive_ has not expired; check that before each use.
  HoverGlide* glide_ = nullptr;
  std::weak_ptr<bool> glideAlive_;
  bool hovered_ = false;
  bool settled_ = false, searched_ = false;
};

// Takes the constructor's arguments with the same default, and the caller owns the button until it
// is moved into a parent view.
std::unique_ptr<DockButton> dockButton(std::string label, Icon icon, std::function<void()> onTap,
                                       DockButtonOptions o = {});

}  // namespace vellumor::shell
