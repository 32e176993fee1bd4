// Text boxes on the pages: a click on a box edits it in place, a double click on empty paper
// opens a new one. An edit reaches its page as one undo step when it ends (Esc or a press
// elsewhere); a box left blank is never stored.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "notes/document.h"
#include "toolkit/events.h"

namespace toolkit {
class Canvas;
}

namespace vellumor::editor {

class InkPage;
class Pg;

void attachTextBoxes(InkPage& page);
bool textBoxPointer(InkPage& page, const toolkit::PointerEvent& local);
// Draws the page's boxes in its units (not the one being edited).
void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg);
// The same for the boxes whose ids `show` accepts (all when it is empty).
void paintTextBoxes(InkPage& page, toolkit::Canvas& canvas, const Pg& pg,
                    const std::function<bool(const std::string& id)>& show);
bool editingTextBox(const InkPage& page);
// For the pen input's taps, points in the page's units: edits the topmost box under a point,
// opens a new box there, ends the open edit.
bool openTextBoxAt(InkPage& page, const std::shared_ptr<Pg>& pg, notes::Point at);
bool newTextBoxAt(InkPage& page, const std::shared_ptr<Pg>& pg, notes::Point at);
void finishTextBox(InkPage& page);
// Stores the open edit's text in its page as one step and keeps editing.
void storeTextBox(InkPage& page);

}  // namespace vellumor::editor
