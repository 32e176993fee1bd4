// The small rules of typed text on a page that need no editor: where a new box goes, which of
// stacked boxes a repeated tap opens, how far a tap below the page text extends it, indenting,
// and the highlight toggle over rich text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/document.h"
#include "rich/rich.h"

namespace vellumor::editor {

// The page text's look: Nunito 17 at line height 1.55, so one line is 26.35 units high.
inline constexpr double kPageTextSize = 17;
inline constexpr double kPageTextLineHeight = 1.55;
inline constexpr double kPageTextLine = kPageTextSize * kPageTextLineHeight;
// Where the page text column sits on a page, and its width.
inline constexpr double kPageTextLeft = 24;
inline constexpr double kPageTextTop = 40;
inline constexpr double kPageTextWidth = 672;

// Line feeds that carry the page text (laid out `textHeight` high) down to a tap at `pointY`
// (page units): none within 12 units of its end, else one per started line, at most 40.
int continueLines(double pointY, double textHeight);

// The boxes of a page under a point, topmost first (the last stored is on top). Left and top
// edges count as inside, right and bottom edges do not.
std::vector<notes::TextBox> boxesAt(const std::vector<notes::TextBox>& boxes, notes::Point p);

// The last tap that opened a box: the box and the page point.
struct BoxTap {
  std::string id;
  notes::Point at;
};
// Which box of `under` (topmost first) a tap at `p` opens: the topmost, or, when at least two
// lie there and the tap is less than 10 units from the last one, the box below the one opened
// last (after the lowest, the topmost again). Empty `under`: none.
std::optional<std::size_t> boxToOpen(const std::vector<notes::TextBox>& under, const std::optional<BoxTap>& last,
                                     notes::Point p);

// A new box's top-left for a tap at `p`: the middle of its first line lies on the point.
notes::Point newBoxPosition(notes::Point p, double size, double lineHeight);

// A box resting on a blank answer line: its text's baseline sits size / 6 above the line.
struct LineBox {
  notes::Point position;
  double width = 48;
};
LineBox boxOnLine(const notes::Rect& line, double size, double lineHeight);

// Tab and Shift+Tab on a selection [start, end) of a text: in puts four spaces in place of the
// selection; out takes up to four spaces before the caret, else up to four leading spaces of the
// line. None when nothing changes (or the selection is not valid).
struct Indented {
  std::u16string text;
  int caret = 0;
};
std::optional<Indented> indented(std::u16string_view text, int start, int end, bool in);
// Tab and Shift+Tab where every line the selection touches is a list item: the items nest (four
// spaces go in front of each marker) or come out a level (up to four leading spaces go); the
// caret stays with the text. None when the lines are not all list items (or nothing changes).
std::optional<Indented> nestListItems(std::u16string_view text, int start, int end, bool in);

// The highlighter over rich text: [a, b) highlighted in `colour` loses every highlight when all
// of its non-blank characters already carry that colour; otherwise it becomes one highlight of
// that colour.
rich::Styled toggleHighlight(const rich::Styled& s, int a, int b, rich::Color colour);

// A press range of the highlighter widened to whole words (letters and digits on each side).
std::pair<int, int> widenToWords(std::u16string_view text, int a, int b);

}  // namespace vellumor::editor
