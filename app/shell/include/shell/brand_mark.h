// The brand: a leaf drawn in code, the product name as a heading and the small badge.
#pragma once

#include <memory>

#include "shell/ds_pressable.h"
#include "toolkit/views.h"

namespace vellumor::shell {

// Paints the leaf into a box; s = width / 100 (the height is not used).
void paintMark(toolkit::Canvas& canvas, toolkit::Size size, Color colour);

class VellumorMark : public toolkit::View, public Accessible {
 public:
  VellumorMark(double size, Color colour);
  void setSize(double size);
  void setColour(Color colour);
  // What a painter compares to decide on a repaint: only the colour.
  static bool shouldRepaint(Color oldColour, Color newColour) { return oldColour != newColour; }
  AccessibleNode accessibleNode() const override {
    return {AccessibleNode::Role::Image, "Vellumor", true, {}};
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  double size_;
  Color colour_;
};

// "Vellumor" in the heading style at 20 px.
std::unique_ptr<toolkit::View> wordmark();
// Badge: white 26 px tile with the 18 px mark, then the name.
std::unique_ptr<toolkit::View> logo();

}  // namespace vellumor::shell
