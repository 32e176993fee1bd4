// The highlighter over typed text: a press with the highlighter tool on a text box or on a line
// of the page text marks the words it passes over (a tap: the word under it) in the highlighter
// colour, or takes that colour away where it was already; the range shows as it is dragged.
// Each highlight is one undo step.
#pragma once

#include <cstdint>

#include "toolkit/events.h"

namespace toolkit {
class Canvas;
}

namespace vellumor::editor {

class InkPage;
class Pg;

// Pointer events of the page area (page-area pixels); true when a highlighter press on text
// took the event.
bool textHighlightPointer(InkPage& page, const toolkit::PointerEvent& local);
// Whether a highlighter press on typed text is running.
bool textHighlighting(const InkPage& page);
// The running press's range over the page's text or boxes, in page units.
void paintTextHighlightPreview(InkPage& page, toolkit::Canvas& canvas, const Pg& pg);
// The selected text of the edited box or page text highlighted in `colour` (or un-highlighted
// where it already is), as one undo step; false when no text is selected.
bool highlightTextSelection(InkPage& page, std::uint32_t colour);

}  // namespace vellumor::editor
