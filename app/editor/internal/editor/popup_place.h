// Where the editor's popups (colour and pen panels, the style menu, box options and the menus)
// sit in the page area. At most one popup is open; its place comes from the anchor button's
// rectangle taken when it opened and from the page area's size on every layout.
#pragma once

#include <iosfwd>
#include <string_view>

#include "toolkit/geometry.h"

namespace vellumor::editor {

// The editor's popups: the panels (colour dots, pen), the format strip's (line styles, box
// options, the text menu), the bars' menus and the page column's menus.
enum class PopupKind { colours, pen, style, box, text, more, add, handin, page, seam, side };
// The word a popup goes by in signatures and logs.
std::string_view popupWord(PopupKind kind);
std::ostream& operator<<(std::ostream& out, PopupKind kind);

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
double popupWidth(PopupKind kind);
// Menus of the bar's right end always hang from the right; the others when the room from the
// anchor to the page area's right edge is too small for them.
bool popupOpensRight(PopupKind kind, double areaWidth, double anchorLeft, double panelWidth);
// `anchor` is in the coordinates the page area's left edge is `panelWidth` in.
PopupPlace placePopup(PopupKind kind, double areaWidth, double areaHeight,
                      const toolkit::Rect& anchor, double panelWidth, bool narrow);

}  // namespace vellumor::editor

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/icons.h"

namespace toolkit {
class View;
struct KeyEvent;
}

namespace vellumor::editor {

class InkPage;

// The editor's one popup, held by the design system's popup host (shell/ds_popup_host.h). At
// most one popup is open at a time: opening another closes the open one first. It stands over
// the bars, the shelf and the pages; presses below the bars that miss it close it and go no
// further. A popup opened with the pointer leaves the focus where it
// was (a text keeps its caret and selection); one opened from a focused anchor with the keyboard
// takes the focus in, and gives it back when it closes.
using PopupBuilder = std::function<std::unique_ptr<toolkit::View>()>;

// Opens a popup (the panels and the strip's style and box popups) at an anchor in page-area
// pixels, placed by its kind; opening the open one again closes it.
void toggleEditorPopup(InkPage& page, PopupKind kind, const toolkit::Rect& anchor, PopupBuilder build);

// One entry of an editor menu; without an action it is greyed and inert.
struct EditorMenuItem {
  std::string label;
  std::function<void()> action;
  std::optional<shell::Icon> icon;
  bool separator = false;  // a divider above it
  bool quiet = false;      // drawn muted
  bool danger = false;
  std::string key;         // empty: the label
};
// Opens a menu in the slot, drawn by the design system's menu panel. The bars' menus (more, add,
// handin) hang from the page area's top right; the others (page, seam, side, text) beside
// `anchor` (editor pixels) as the design system places its menus.
// Choosing an entry closes the menu, then runs its action. Opening the open one again closes it.
void toggleEditorMenu(InkPage& page, PopupKind kind, const toolkit::Rect& anchor,
                      std::vector<EditorMenuItem> items);

// Closes the open popup; false when none was open.
bool closeEditorPopup(InkPage& page);
// Makes the open popup's content anew (after a change it shows); nothing when none is open.
void rebuildEditorPopup(InkPage& page);
// The open popup, none when none is open.
std::optional<PopupKind> editorPopup(const InkPage& page);
// The open menu's entries' labels (empty when the open popup is no menu) and choosing one.
std::vector<std::string> editorMenuLabels(const InkPage& page);
bool chooseEditorMenuItem(InkPage& page, std::size_t item);
// Where a control of the open popup stands (a menu entry by key or label), in editor pixels.
std::optional<toolkit::Rect> editorPopupControl(const InkPage& page, const std::string& key);
// The open popup's box, in editor pixels.
std::optional<toolkit::Rect> editorPopupBox(const InkPage& page);
// Escape (no modifiers) closes the open popup; true when it closed one.
bool escapeClosesPopup(InkPage& page, const toolkit::KeyEvent& e);

}  // namespace vellumor::editor
