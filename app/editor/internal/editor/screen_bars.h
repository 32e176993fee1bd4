// The editor screen around the page area: the bar at the top (the classic two-row bar at narrow
// windows, the design bar with its tab row and tool case from 600 pixels), the floating tool
// shelf and page pill of the design layout, and the bottom strip of the classic layout.
//
// The bars are views over the editor; they are rebuilt from the editor's state whenever what they
// show changed (checked on every paint, rebuilt after that frame), so every tool, mode and action
// of the state is reachable from them. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/case_painters.h"
#include "editor/editor_state.h"
#include "toolkit/geometry.h"

namespace toolkit {
class View;
}

namespace vellumor::editor {

class InkPage;

// The window's width class and the height of the bar slot it gives.
struct ScreenLayout {
  bool narrow = false;  // below 600 logical pixels
  bool design = false;  // the design bar, tool shelf and page pill are in use
  double barRows = 0;   // 113 in the design variant, else 101 (50 with the keyboard up) + 51 filing
  double barSlot = 0;   // barRows + 4: what the bar takes from the top of the screen
};
ScreenLayout screenLayout(double windowWidth, bool designFlag, bool unfiled, bool keyboardUp = false);

// The shelf's pen width buttons stand for 2.2, 3.0 and 4.5 (indices 1..3 of the width table); the
// nearest one is selected, the lower one on a tie.
int thicknessIndex(double size);
// The shelf's highlighter width: 16 unless 8 is strictly nearer.
double markerChoice(double marker);
// "pen-size:2.2", "marker-size:16.0": a prefix and the width with one decimal.
std::string widthKey(const std::string& prefix, double width);
// The page pill ("1 of 3") and the classic bar's page count ("1 / 3"): the index is clamped.
std::string pagePillText(int index, int count);
std::string pageCountText(int index, int count);

// The design bar's tabs around this note: the tabs in order with this note's own as a gap entry
// (an empty key), or only that gap entry when the list does not hold this note.
std::vector<EditorTab> tabsAround(const std::vector<EditorTab>& tabs, const std::string& key);

// Adds the bars to an editor (its constructor calls this once).
void attachScreen(InkPage& page);
// The editor's window width changed (its layout tells); the bars follow the width class.
void screenResized(InkPage& page, double width);
// Rebuilds what is stale at once (tests; the editor itself waits for the frame's end).
void refreshScreen(InkPage& page);
// The text-box tool ("Text box, then click the page"): off at start; choosing a drawing tool
// from the bars or Esc turns it off.
bool textToolOn(const InkPage& page);
void setTextTool(InkPage& page, bool on);
// Whether the editor shows the compact layout (below 600 pixels wide) now.
bool compactScreen(const InkPage& page);
// Whether the editor shows the design layout now.
bool designInUse(const InkPage& page);
// How far below the page area's top a caret is kept clear of the bars' floating shelf.
double caretTopRoom(const InkPage& page);
// Scrolls the view the least that keeps a caret (window coordinates) between the room above
// and 28 px above the page area's foot, as typing moves it.
void keepCaretInView(InkPage& page, const toolkit::Rect& caret);
// The lift the tool case shows now for a tool, none without the case.
std::optional<double> caseLift(const InkPage& page, CaseKind tool);
// What the bars take from the screen at the top and at the bottom, in logical pixels.
double screenTop(const InkPage& page);
double screenBottom(const InkPage& page);
// Called on every paint of the editor: rebuilds the bars after this frame when they are stale.
void screenPainted(InkPage& page);
// A control of the bars, or of the open pages panel, by its key (labels double as keys), in the
// editor's coordinates.
std::optional<toolkit::Rect> screenControl(const InkPage& page, const std::string& key);
// Taps a control of the bars by its key as a pointer would; false when it is not shown or inert.
bool tapScreenControl(InkPage& page, const std::string& key);
// Keys of every control the bars show now, in tree order (for tests and the accessibility tree).
std::vector<std::string> screenKeys(const InkPage& page);

// The text tools' controls for the context strip (format items while text is edited); empty when
// there are none. `signature` changes whenever the items would look different.
struct TextContext {
  std::function<std::vector<std::unique_ptr<toolkit::View>>()> items;
  std::function<std::string()> signature;
};
void setTextContext(InkPage& page, TextContext context);

}  // namespace vellumor::editor
