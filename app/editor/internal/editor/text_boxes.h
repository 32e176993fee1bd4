// Text boxes on the pages, with rich text (bold, italic, lists, links, formulas) edited in place.
// A tap on a box opens it (repeated taps step through boxes stacked at one point); a double
// tap on empty paper, or on a PDF's blank answer line, opens a new one. An edit reaches its
// page as one undo step when it ends (Esc, a press elsewhere); a box left blank is never stored.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "notes/document.h"
#include "toolkit/events.h"

namespace toolkit {
class Canvas;
}

namespace vellumor::editor {

class InkPage;
class Pg;
using PgRef = std::shared_ptr<Pg>;

void attachTextBoxes(InkPage& page);
// Presses, moves and releases of the page area (page-area pixels) that open or place text.
bool textBoxPointer(InkPage& page, const toolkit::PointerEvent& local);
// Draws the page's boxes in its units (not the one being edited).
void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg);
// The same for the boxes whose ids `show` accepts (all when it is empty).
void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg,
                    const std::function<bool(const std::string& id)>& show);
bool editingTextBox(const InkPage& page);
// One undo (back) or redo step of the box being edited; without apply, whether it has one.
bool stepEditedBox(InkPage& page, bool back, bool apply);
// For the pen input's taps, points in the page's units: edits the box under a point (stepping
// through a stack on repeated taps), opens a new box there (false when none opened), ends the
// open edit, and stores the open edit's text in its page as one step while it stays open.
bool openTextBoxAt(InkPage& page, const PgRef& pg, notes::Point at);
bool newTextBoxAt(InkPage& page, const PgRef& pg, notes::Point at);
void finishTextBox(InkPage& page);
void storeTextBox(InkPage& page);

// Opens the box under a page point of `pg` (the topmost, or the next of a stack on repeated
// taps); false when there is none. Finishes any edit first.
bool openBoxAt(InkPage& page, const PgRef& pg, notes::Point at);
// A new empty box whose first line is centred on the point, when it lies on the paper.
void newBoxAt(InkPage& page, const PgRef& pg, notes::Point at);
// A new box resting on a blank answer line (page units) of a PDF page.
void newBoxOnLine(InkPage& page, const PgRef& pg, const notes::Rect& line);
// Ends the edit: the box goes into its page as one undo step, a blank one is removed.
void finishBoxEdit(InkPage& page);
// Ends the edit and removes the box from its page.
void deleteEditingBox(InkPage& page);
// The edited box as it stands (live position and width), or none.
std::optional<notes::TextBox> editedBox(const InkPage& page);
// "Smaller text" / "Bigger text" (size step) and the line spacing (height step) of the edited box.
void resizeEditedBox(InkPage& page, int sizeStep, int heightStep);
// Sheet mode: a printable key typed on the page (no edit open) starts text: right under the
// last box finished on screen, else at the end of the current page's text or, on a PDF page, in
// a new box near the view's top left. True when the key went into text.
bool typeFirstKey(InkPage& page, const toolkit::KeyEvent& e);
// Whether a box of the page lies under a page point.
bool boxUnder(const Pg& pg, notes::Point at);

}  // namespace vellumor::editor
