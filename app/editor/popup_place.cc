#include "editor/popup_place.h"

#include <algorithm>

namespace vellumor::editor {

namespace {
constexpr double kMargin = 8;
// Every kind is kept this far from the far side, whatever its own width.
constexpr double kBound = 300 + kMargin;
}  // namespace

double popupWidth(std::string_view name) { return name == "colours" || name == "pen" ? 300 : 160; }

bool popupOpensRight(std::string_view name, double areaWidth, double anchorLeft, double panelWidth) {
  if (name == "more" || name == "handin" || name == "add") return true;
  return areaWidth - (anchorLeft - panelWidth) < popupWidth(name) + kMargin;
}

PopupPlace placePopup(std::string_view name, double areaWidth, double areaHeight,
                      const toolkit::Rect& anchor, double panelWidth, bool narrow) {
  PopupPlace p;
  p.right = popupOpensRight(name, areaWidth, anchor.left(), panelWidth);
  p.bottom = name == "box" && narrow;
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
