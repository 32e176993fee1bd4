// Where the editor's popups (colour and pen panels, the style menu, box options and the menus)
// sit in the page area. At most one popup is open; its place comes from the anchor button's
// rectangle taken when it opened and from the page area's size on every layout.
#pragma once

#include <string_view>

#include "toolkit/geometry.h"

namespace vellumor::editor {

struct PopupPlace {
  // From the page area's right edge to the popup's right edge when `right`, else from its left
  // edge to the popup's left edge.
  double x = 8;
  bool right = false;
  // 8 from the bottom of the page area instead of from its top.
  bool bottom = false;
  double maxWidth = 0, maxHeight = 0;
  // The popup's box in the page area for content of a given size, cut to the limits.
  toolkit::Rect boxFor(double areaWidth, double areaHeight, double width, double height) const;
};

// The width a popup asks for: the panels are 300 wide, menus 160.
double popupWidth(std::string_view name);
// Menus of the bar's right end always hang from the right; the others when the room from the
// anchor to the page area's right edge is too small for them.
bool popupOpensRight(std::string_view name, double areaWidth, double anchorLeft, double panelWidth);
// `anchor` is in the coordinates the page area's left edge is `panelWidth` in.
PopupPlace placePopup(std::string_view name, double areaWidth, double areaHeight,
                      const toolkit::Rect& anchor, double panelWidth, bool narrow);

}  // namespace vellumor::editor
