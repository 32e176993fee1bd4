// The small controls of the desk layout's tab strip, shared with the note editor's design bar:
// the compact tab, the tab of one open note, the compact button and the divider; and the two
// desk colours painted behind pages.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/drag_drop.h"
#include "toolkit/views.h"

namespace vellumor::shell {

// 6 % of the way from #F3F5F7 to the accent.
toolkit::Color deskFor(toolkit::Color accent);
// 40 % of the way from #F5F6F8 to the colour 17 % of the way from white to the accent.
toolkit::Color deskC(toolkit::Color accent);

// A 34 px tab with rounded top corners, shaded while pressed and (lighter) while hovered.
class CTab : public toolkit::View {
 public:
  CTab(std::string label, double inset, std::unique_ptr<toolkit::View> child, std::function<void()> onTap);
  const std::string& label() const { return label_; }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  void onHoverChanged(bool inside) override;

 private:
  void shade();
  std::string label_;
  double inset_;
  std::function<void()> onTap_;
  bool hovered_ = false, pressed_ = false;
  std::unique_ptr<ColourTween> fill_;
};

struct CButtonOptions {
  std::string label;
  Icon icon;
  std::function<void()> onTap;  // empty: disabled
  bool active = false;
  double height = 40;
  double iconSize = 20;
  std::optional<double> width;  // the height when none
  toolkit::Color iconColour = Ds::ink;
  // Shown after the icon, 8 px on (Inter 14 weight 600 in the icon colour).
  std::string text;
  // Made in place of the icon (a width dot, a marker bar).
  std::function<std::unique_ptr<toolkit::View>()> content;
};

// Its label is also its tooltip and its accessible label; an active one is announced selected.
class CButton : public toolkit::TooltipArea, public Accessible {
 public:
  explicit CButton(CButtonOptions o);
  AccessibleNode accessibleNode() const override {
    return {AccessibleNode::Role::Button, o_.label, enabled(), o_.active};
  }
  bool enabled() const { return bool(o_.onTap); }
  double radius() const { return o_.height >= 40 ? 12 : 10; }
  // The shade drawn now: 0 none, else its strength order (3 pressed, 2 active, 1 hovered).
  int shadeLevel() const;
  const std::string& label() const { return o_.label; }
  void tap() {
    if (enabled()) o_.onTap();
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  void onHoverChanged(bool inside) override;

 private:
  void shade();
  CButtonOptions o_;
  bool hovered_ = false, pressed_ = false;
  std::unique_ptr<ColourTween> fill_;
};

// A thin vertical divider 28 px high.
std::unique_ptr<toolkit::View> cRule();

// The tab of one open note: its icon, its title and a small close button (which only closes).
struct NoteTabInfo {
  std::string relPath, title;
  toolkit::Color colour;
  std::function<void()> open, close;
};
std::unique_ptr<CTab> cNoteTab(const NoteTabInfo& tab, CButton** closeOut = nullptr);

}  // namespace vellumor::shell
