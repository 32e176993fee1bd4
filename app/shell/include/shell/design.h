// Design tokens shared by every screen: palette, text styles, theme, derived colours and
// durations, plus the accent colour handed down a view tree.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/animation.h"
#include "toolkit/color.h"
#include "toolkit/text.h"
#include "toolkit/view.h"
#include "toolkit/views.h"

namespace vellumor::shell {

using toolkit::Color;

// A value with change listeners; listeners run only when the value really changes.
template <class T>
class Observable {
 public:
  explicit Observable(T v = {}) : value_(std::move(v)) {}
  const T& value() const { return value_; }
  void set(T v) {
    if (v == value_) return;
    value_ = std::move(v);
    for (auto& [id, l] : std::vector(listeners_)) l();
  }
  int addListener(std::function<void()> l) {
    listeners_.emplace_back(next_, std::move(l));
    return next_++;
  }
  void removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
  }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  T value_;
  int next_ = 1;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
};

// Colour roles of the application theme (the ones the screens read).
struct ColourScheme {
  Color primary, onPrimary, primaryContainer, onPrimaryContainer;
  Color secondary, onSecondary, secondaryContainer;
  Color surface, onSurface, onSurfaceVariant;
  Color outline, outlineVariant;
  Color error, onError;
  Color surfaceTint;
};

struct Theme {
  ColourScheme scheme;
  std::string fontFamily = "Inter";
  Color scaffoldBackground;
  bool inkSplash = false;
  Color highlight;
  // Dialogs.
  Color dialogBackground;
  double dialogRadius = 24;
  Color dialogBorder;
  toolkit::TextStyle dialogTitle, dialogContent;
  // The toolkit's own popup menus.
  Color menuBackground;
  double menuRadius = 14;
  Color menuBorder;
  double menuVerticalPadding = 8;
  toolkit::TextStyle menuText;
  // Text fields; `fieldsDefault` is the editor theme's reset to the toolkit's look.
  bool fieldsDefault = false;
  Color fieldFill;
  toolkit::Insets fieldPadding;
  double fieldRadius = 12;
  Color fieldBorder;
  double fieldBorderWidth = 1;
  Color fieldFocusBorder;
  double fieldFocusBorderWidth = 2;
  toolkit::TextStyle fieldHint;
  // Snack messages.
  Color snackBackground, snackAction;
  toolkit::TextStyle snackContent;
  double snackRadius = 12, snackWidth = 420, snackInset = 16;
  bool snackFloating = true;
  // Text selection.
  Color cursor, selection;
};

struct Ds {
  static constexpr Color accent{0xFF4F7CF7};
  static constexpr Color accentHover{0xFF3F6BE8};
  static constexpr Color ink{0xFF171A1F};
  static constexpr Color muted{0xFF5E6672};
  static constexpr Color line{0xFFE7EBF0};
  static constexpr Color lineStrong{0xFFD5DBE3};
  static constexpr Color wash{0xFFF3F5F7};
  static constexpr Color paper{0xFFFAFBFC};
  static constexpr Color danger{0xFFD64545};
  static constexpr Color success{0xFF38C793};
  static constexpr Color warning{0xFFFF9F43};
  static constexpr Color snackAction{0xFF9DB6FF};
  static constexpr Color white{0xFFFFFFFF};

  static toolkit::BoxShadow raisedShadow() { return {Color(0x14171A1F), 18, {0, 6}, 0}; }
  static toolkit::BoxShadow popupShadow() { return {Color(0x1F171A1F), 28, {0, 10}, 0}; }

  static toolkit::TextStyle small(std::optional<Color> c = {});
  static toolkit::TextStyle label(std::optional<Color> c = {});
  static toolkit::TextStyle body(std::optional<Color> c = {});
  static toolkit::TextStyle bodyStrong(std::optional<Color> c = {});
  static toolkit::TextStyle title(std::optional<Color> c = {});
  static toolkit::TextStyle heading();
  static toolkit::TextStyle pageTitle();
  // Buttons, menu rows and snack titles.
  static toolkit::TextStyle control(Color c) {
    auto s = bodyStrong(c);
    s.size = 14;
    return s;
  }
  static toolkit::TextStyle inter(int weight, Color c, double size, std::optional<double> height = {});
  static toolkit::TextStyle manrope(int weight, Color c, double size, double height,
                                    std::optional<double> spacing = {});

  // White blended towards c by amount, per channel (alpha included).
  static Color tint(Color c, double amount = 0.13);
  // c blended 42 % towards ink: a darker shade for content on tinted fills.
  static Color deep(Color c);
  // Zero while the platform asks for no animations (the host's setting, from the desktop).
  static double motion(double seconds);
  static bool animationsOff();
  // Forces animations off on top of the platform setting (tests, a future preference).
  static void setAnimationsOff(bool off);

  static Theme theme();
};

// Channel-wise linear blend a -> b (alpha too), rounded.
Color mix(Color a, Color b, double t);

// The editor theme: the application theme with the note font, built once.
const Theme& editorTheme();

// Hands the open note's accent colour down a view tree.
class AccentScope : public toolkit::View {
 public:
  explicit AccentScope(std::optional<Color> colour, std::unique_ptr<toolkit::View> child = nullptr);
  void setColour(std::optional<Color> colour);
  std::optional<Color> colour() const { return colour_.value(); }
  // Dependants listen here; they hear only real changes.
  Observable<std::optional<Color>>& changes() { return colour_; }
  // Nearest scope's colour above v, Ds::accent when none (or none set).
  static Color of(const toolkit::View* v);
  static AccentScope* nearest(const toolkit::View* v);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  Observable<std::optional<Color>> colour_;
};

// Lays its child out with at least minWidth x minHeight (and at most maxHeight when given);
// the box itself is at least outerWidth x outerHeight with the child centred in it.
class MinBox : public toolkit::View {
 public:
  MinBox(std::unique_ptr<toolkit::View> child, double minWidth, double minHeight,
         std::optional<double> height = {}, double outerWidth = 0, double outerHeight = 0);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  double minW_, minH_;
  std::optional<double> height_;
  double outerW_, outerH_;
};

// Its child at its own size, centred in whatever minimum the parent asks for.
class ShrinkCenter : public toolkit::View {
 public:
  explicit ShrinkCenter(std::unique_ptr<toolkit::View> child);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
};

// A colour that eases to each new target over a duration and reports every step.
class ColourTween {
 public:
  ColourTween(Color start, std::function<void(Color)> apply);
  void animateTo(Color target, double seconds);
  Color value() const { return value_; }
  bool animating() const { return controller_->isAnimating(); }

 private:
  std::function<void(Color)> apply_;
  std::unique_ptr<toolkit::AnimationController> controller_;
  Color from_, to_, value_;
};

}  // namespace vellumor::shell
