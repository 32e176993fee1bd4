// The page text of flow and side pages, edited in place: a tap in the text column puts the
// caret there (or follows a link, or ticks a task box), a tap below the text carries it down
// with empty lines. Each change goes to the page's text history (quick typing merges into one
// undo step) and is saved a second later.
#pragma once

#include <memory>

#include "notes/document.h"
#include "notes/text_box_layout.h"
#include "toolkit/text.h"

namespace vellumor::editor {

class InkPage;
class Pg;
using PgRef = std::shared_ptr<Pg>;

void attachPageTextField(InkPage& page);
// Whether the page's text is open in the field (the page then does not draw it itself).
bool editingPageText(const InkPage& page, const Pg& pg);
// The page text's layout as the page draws it (672 wide, page text style, rich marks).
toolkit::TextLayout pageTextLayout(const std::string& markdown);
// The same layout with its spans, to draw the text with its formulas.
notes::RichLayout pageTextRich(const std::string& markdown);
// A tap of a pointer that does not draw on a flow or side page (page point): a link, a task
// box, the caret, or the text carried down to the tap. False on other pages.
bool pageTextTap(InkPage& page, const PgRef& pg, notes::Point at);
// Whether a page point lies on a line of the page's text that holds something.
bool onPageText(InkPage& page, const Pg& pg, notes::Point at);
// The pieces of a tap in the text column, each false when it does not apply: the column
// itself, the open field, a link or task box there, following the link, ticking the box, and
// the caret put there.
bool inPageText(const Pg& pg, notes::Point at);
bool inPageTextField(const InkPage& page, const Pg& pg, notes::Point at);
bool pageTextFocused(const InkPage& page);
bool pageLinkOrTaskAt(InkPage& page, const Pg& pg, notes::Point at);
bool openPageLinkAt(InkPage& page, const Pg& pg, notes::Point at);
bool togglePageTaskAt(InkPage& page, const PgRef& pg, notes::Point at);
bool placePageCaret(InkPage& page, const PgRef& pg, notes::Point at);
// Opens the page's text with the caret at its end and the keyboard focus in it.
void focusPageText(InkPage& page, const PgRef& pg);
// Appends typed text to the page text on a line of its own and puts the caret after it.
bool typeIntoPageText(InkPage& page, const PgRef& pg, const std::u16string& typed);
// Carries the page text down to the point with empty lines; the caret goes to its end.
void continueBelow(InkPage& page, const PgRef& pg, notes::Point at);
// The text as it was before the last tap below it added lines: dropped by a new press, put back
// by a double tap that places a box instead.
void clearTextBeforeTap(InkPage& page);
void restoreTextBeforeTap(InkPage& page, const PgRef& pg);

}  // namespace vellumor::editor
