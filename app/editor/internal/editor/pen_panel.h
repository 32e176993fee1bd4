// The pen panel: the five pen widths and the pressure and straightening switches of the
// device's pen style, in a popup over the page area. Each change is stored at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/popup_place.h"
#include "toolkit/geometry.h"

namespace toolkit {
class View;
struct KeyEvent;
}

namespace vellumor::editor {

class InkPage;

// Opens the panel at an anchor (page-area pixels); a second call while it is open closes it.
void togglePenPanel(InkPage& page, const toolkit::Rect& anchor);
// The width buttons' names and dot sizes.
std::string penWidthName(double width);
inline double penDotDiameter(double width) { return width * 2.4 + 2; }

}  // namespace vellumor::editor
