// The pen panel: the five pen widths and the pressure and straightening switches of the
// device's pen style, in a popup over the page area. Each change is stored at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/geometry.h"

namespace toolkit {
class View;
struct KeyEvent;
}

namespace vellumor::editor {

class InkPage;

// Opens the panel at an anchor (page-area pixels); a second call while it is open closes it.
void togglePenPanel(InkPage& page, const toolkit::Rect& anchor);
bool penPanelOpen(const InkPage& page);
// Closes whichever popup of the editor is open; false when none was.
bool closeEditorPopup(InkPage& page);
// Opens a named popup at an anchor (page-area pixels) with content made by `build`; opening the
// open one again closes it. Any other popup closes first.
void toggleEditorPopup(InkPage& page, const std::string& name, const toolkit::Rect& anchor,
                       std::function<std::unique_ptr<toolkit::View>()> build);
// Makes the open popup's content anew (after a change it shows); nothing when none is open.
void rebuildEditorPopup(InkPage& page);
// The open popup's name, empty when none is open.
std::string editorPopup(const InkPage& page);
// Escape (no modifiers) closes the open popup before anything else acts on it: every key
// handler of the editor that sees Escape asks this first. True when it closed one. A text
// field that has the focus keeps it.
bool escapeClosesPopup(InkPage& page, const toolkit::KeyEvent& e);

// The width buttons' names and dot sizes.
std::string penWidthName(double width);
inline double penDotDiameter(double width) { return width * 2.4 + 2; }

}  // namespace vellumor::editor
