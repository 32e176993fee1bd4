// A compact HSV colour picker: saturation-value area, hue strip, preview and "Use this colour".
// It reports only when the button is pressed.
#pragma once

#include <functional>
#include <memory>

#include "shell/ds_button.h"
#include "shell/ds_pressable.h"

namespace vellumor::shell {

struct Hsv {
  double hue = 0, saturation = 0, value = 0, alpha = 1;  // hue in degrees
  static Hsv fromColour(Color c);
  Color toColour() const;
  Color pureHue() const;
};

class ColourPicker : public toolkit::View {
 public:
  ColourPicker(Color colour, std::function<void(Color)> onPick, double width = 284);
  const Hsv& hsv() const { return c_; }
  Color current() const { return c_.toColour(); }
  toolkit::View* area() const { return area_; }
  toolkit::View* hueStrip() const { return hue_; }
  toolkit::View* preview() const { return preview_; }
  DsButton* useButton() const { return use_; }
  double width() const { return width_; }

  // Pointer at a local point of the area or strip.
  void dragArea(toolkit::Point p);
  void dragHue(toolkit::Point p);
  // Arrow keys; false for keys that are not handled.
  bool areaKey(const toolkit::KeyEvent& e);
  bool hueKey(const toolkit::KeyEvent& e);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  void changed();
  Hsv c_;
  std::function<void(Color)> onPick_;
  double width_;
  toolkit::View* area_ = nullptr;
  toolkit::View* hue_ = nullptr;
  toolkit::View* preview_ = nullptr;
  DsButton* use_ = nullptr;
};

}  // namespace vellumor::shell
