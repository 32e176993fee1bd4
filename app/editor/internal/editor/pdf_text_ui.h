// The PDF text layer's part of the editor screen: selection, copying and links on PDF pages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "notes/document.h"
#include "toolkit/canvas.h"
#include "toolkit/events.h"

namespace vellumor::editor {

class InkPage;
class Pg;

void attachPdfText(InkPage& page);
// Paints the PDF text selection of `pg` on a canvas in the slot's units (UI thread, while the
// page paints).
void paintPdfSelection(const InkPage& page, toolkit::Canvas& canvas, const Pg& pg);
// Pointer events in page-area pixels; true when the text layer took the event.
bool pdfTextPointer(InkPage& page, const toolkit::PointerEvent& local);
bool pdfTextKey(InkPage& page, const toolkit::KeyEvent& e);
std::optional<std::u16string> pdfSelectedText(const InkPage& page);
// The blank answer line around the PDF character at a page point of a PDF slot, or none.
std::optional<notes::Rect> pdfAnswerLineAt(InkPage& page, const Pg& pg, toolkit::Point at);
// Whether a PDF character of the slot lies within `slop` of a page point.
bool pdfCharNear(InkPage& page, const Pg& pg, toolkit::Point at, double slop);
// Copies the selected PDF text to the clipboard; false without a selection.
bool copyPdfSelection(InkPage& page);
// The highlighter's button and key: highlights a PDF selection (the highlighter becomes the tool),
// else chooses the highlighter (the pen when it already is the tool).
void pressHighlighter(InkPage& page);
// Highlights the PDF selection in the highlighter's colour; false without a selection.
bool highlightPdfSelection(InkPage& page);

// For the pen input's routing, points in the page slot's units: the character under a point
// (within `slop`), selecting from one character to another, and the page's links (web and
// mail addresses go to the desktop as one argument, links into the document glide there).
std::optional<std::int64_t> pdfCharAt(InkPage& page, const Pg& pg, toolkit::Point at, double slop);
void pdfSelectChars(InkPage& page, const Pg& pg, std::int64_t from, std::int64_t to);
bool pdfLinkAt(InkPage& page, const Pg& pg, toolkit::Point at);
bool openPdfLinkAt(InkPage& page, const std::shared_ptr<Pg>& pg, toolkit::Point at);

}  // namespace vellumor::editor
