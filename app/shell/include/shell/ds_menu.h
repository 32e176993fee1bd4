// Popups that open next to the control that asked for them, menus of items on them, and the
// route that grows the note editor out of the place the user tapped.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/navigator.h"
#include "toolkit/views.h"

namespace vellumor::shell {

// Which side of the anchor a popup opens on, from the screen size.
struct PopupSides {
  bool right = false;  // right-aligned with the anchor
  bool below = true;
};
PopupSides popupSides(const toolkit::Rect& anchor, toolkit::Size screen);
// Where content goes inside area (anchor in area coordinates), kept 8 px from the edges.
toolkit::Point placePopup(const toolkit::Rect& anchor, double gap, PopupSides sides,
                          toolkit::Size area, toolkit::Size content);

// White card with a strong border, radius 16 and the popup shadow; the child is not clipped.
std::unique_ptr<toolkit::View> dsPopupSurface(std::unique_ptr<toolkit::View> child);

// Opacity = value, scale 0.96 -> 1 about alignment.
class DsPopupTransition : public toolkit::View {
 public:
  DsPopupTransition(toolkit::AnimationController& animation, toolkit::Alignment alignment,
                    std::unique_ptr<toolkit::View> child, toolkit::Curve in = toolkit::Curve::easeOutCubic(),
                    toolkit::Curve out = toolkit::Curve::easeInCubic(), double fromScale = 0.96);
  ~DsPopupTransition() override;
  double shownValue() const { return value_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  void update();
  toolkit::AnimationController& animation_;
  std::weak_ptr<void> alive_;
  int listener_ = 0;
  toolkit::Alignment alignment_;
  toolkit::Curve in_, out_;
  double fromScale_, value_ = 0;
};

using PopupResult = std::function<void(std::any)>;  // empty any: dismissed
using ContentBuilder = std::function<std::unique_ptr<toolkit::View>()>;

// Opens content next to context's box on the screen's popup host (the nearest navigator's popup
// layer): one popup at a time, a press beside it or Escape dismisses it, content closes it
// with a value through closeDsPopup. False without a navigator.
bool showDsPopup(toolkit::View* context, ContentBuilder builder, PopupResult onResult = {});

struct DsMenuEntry {
  std::any value;
  std::string label;
  std::optional<Icon> icon;
  bool danger = false;
  bool enabled = true;
  bool separator = false;
  bool quiet = false;
  std::string key;
  std::optional<toolkit::TextStyle> style;
};

template <class T>
struct DsMenuItem {
  T value;
  std::string label;
  std::optional<Icon> icon;
  bool danger = false;
  bool enabled = true;
  bool separator = false;
  bool quiet = false;
  std::string key;
  std::optional<toolkit::TextStyle> style;
  DsMenuEntry entry() const { return {value, label, icon, danger, enabled, separator, quiet, key, style}; }
};

// True where a divider goes above entry i.
std::vector<bool> menuDividers(const std::vector<DsMenuEntry>& items);

// The last input event of the application was a key (set by keys, cleared by any pointer event).
Observable<bool>& lastInputWasKey();

class DsMenuRow : public toolkit::View {
 public:
  DsMenuRow(std::string label, std::function<void()> onTap, std::optional<Icon> icon = {},
            bool danger = false, bool quiet = false, bool autofocus = false, int maxLines = 1,
            std::optional<toolkit::TextStyle> style = {});
  ~DsMenuRow() override;
  double naturalWidth() const { return natural_; }
  DsPressable& pressable() const { return *pressable_; }
  bool highlighted() const { return highlighted_; }
  Color rowColour() const { return colour_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  void refresh();
  DsPressable* pressable_ = nullptr;
  toolkit::BoxView* face_ = nullptr;
  std::unique_ptr<ColourTween> fill_;
  Color colour_;
  double natural_ = 0;
  bool hovered_ = false, focused_ = false, highlighted_ = false;
  int keyListener_ = 0;
};

class DsMenuPanel : public toolkit::View {
 public:
  DsMenuPanel(std::vector<DsMenuEntry> items, std::function<void(std::any)> onSelected = {},
              bool autofocusFirst = false);
  const std::vector<DsMenuRow*>& rows() const { return rows_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  void choose(size_t i);
  std::vector<DsMenuEntry> items_;
  std::function<void(std::any)> onSelected_;
  std::vector<DsMenuRow*> rows_;
};

// Opens a menu of entries next to context's box on the screen's popup host; choosing one
// closes it and hands on the entry's value (empty when dismissed). False without a navigator.
bool showDsMenuEntries(toolkit::View* context, std::vector<DsMenuEntry> entries, PopupResult onResult);

template <class T>
bool showDsMenu(toolkit::View* context, const std::vector<DsMenuItem<T>>& items,
                std::function<void(std::optional<T>)> onResult) {
  std::vector<DsMenuEntry> entries;
  for (const auto& i : items) entries.push_back(i.entry());
  return showDsMenuEntries(context, std::move(entries), [onResult](std::any r) {
    if (!onResult) return;
    if (const T* v = std::any_cast<T>(&r))
      onResult(*v);
    else
      onResult(std::nullopt);
  });
}

// Alignment in [-1, 1] of a tap in a window; the centre when no point is known.
toolkit::Alignment tapAlignment(std::optional<toolkit::Point> tap, toolkit::Size window);
// The page route of the note editor: fades in while growing from 0.94 about alignment.
toolkit::RouteOptions openFromRoute(toolkit::Alignment alignment, bool animate, bool instant);

}  // namespace vellumor::shell
