/*
 * Rules for text on a page, in text boxes and in lists, worked out without touching any editor
 * state. Taps are resolved in two steps: boxesAt gathers the boxes under a point and boxToOpen
 * picks one of them. The indent functions take the text with a selection and return a new text
 * with its caret, or nothing when there is no change to make; indented tries nestListItems first
 * and falls back to plain spaces. Offsets count UTF-16 units throughout.
 */
#include "editor/text_rules.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "rich/edit.h"
#include "rich/rich.h"

namespace vellumor::editor {

int continueLines(double pointY, double textHeight) {
  const double d = pointY - (textHeight + kPageTextTop);
  if (!(d > 12)) return 0;  // also for a NaN
  // Counts the line the point falls in as well: 2.5 line heights below the text gives 3. The cap
  // of 40 is applied before the cast, so a huge distance cannot overflow the int.
  return static_cast<int>(std::min(40.0, std::floor(d / kPageTextLine) + 1));
}

// Walks backwards, so the box last in the list comes first. Right and bottom edges are excluded,
// which keeps a point on the shared edge of two touching boxes from hitting both.
std::vector<notes::TextBox> boxesAt(const std::vector<notes::TextBox>& boxes, notes::Point p) {
  std::vector<notes::TextBox> out;
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    const notes::Rect r = it->rect();
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) out.push_back(*it);
  }
  return out;
}

// Returns an index into under. Tapping again within 10 units of the last tap moves on to the next
// box and wraps round: with three boxes, index 2 is followed by 0. If the last box is no longer
// under the point, it starts again at 0.
std::optional<std::size_t> boxToOpen(const std::vector<notes::TextBox>& under, const std::optional<BoxTap>& last,
                                     notes::Point p) {
  if (under.empty()) return std::nullopt;
  if (last && under.size() >= 2 && std::hypot(p.x - last->at.x, p.y - last->at.y) < 10) {
    for (std::size_t i = 0; i < under.size(); ++i)
      if (under[i].id() == last->id) return (i + 1) % under.size();
  }
  return 0;
}

// Shifts up by half a line plus the inset, so the first text line is centred on the tapped point.
notes::Point newBoxPosition(notes::Point p, double size, double lineHeight) {
  return {p.x - notes::TextBox::kInset, p.y - (size * lineHeight / 2 + notes::TextBox::kInset)};
}

LineBox boxOnLine(const notes::Rect& line, double size, double lineHeight) {
  // 1.364 and 1.011: the box font's line height and ascent in em.
  const double baseline = ((lineHeight - 1.364) / 2 + 1.011) * size;
  LineBox out;
  out.position = {line.left - notes::TextBox::kInset, line.top - size / 6 - baseline - notes::TextBox::kInset};
  out.width = std::max(48.0, line.right - line.left);
  return out;
}

// Changes the indent of whole list lines, or returns nothing if any touched line is not a list
// item. The caret is the selection's end, shifted with the text.
std::optional<Indented> nestListItems(std::u16string_view text, int start, int end, bool in) {
  const int n = static_cast<int>(text.size());
  if (start < 0 || end < 0 || start > n || end > n) return std::nullopt;
  if (start > end) std::swap(start, end);
  // The lines the selection touches (a selection ending right after a line break leaves the
  // next line out); every one must be a list item.
  const int last = end > start && text[static_cast<std::size_t>(end - 1)] == u'\n' ? end - 1 : end;
  const auto before = start > 0 ? text.substr(0, static_cast<std::size_t>(start)).rfind(u'\n') : std::u16string_view::npos;
  std::vector<int> starts{before == std::u16string_view::npos ? 0 : static_cast<int>(before) + 1};
  for (int i = starts.front(); i < last; ++i)
    if (text[static_cast<std::size_t>(i)] == u'\n') starts.push_back(i + 1);
  // All lines are checked before any is changed, so a mixed selection is refused as a whole.
  for (int ls : starts) {
    const auto lf = text.find(u'\n', static_cast<std::size_t>(ls));
    const int le = lf == std::u16string_view::npos ? n : static_cast<int>(lf);
    if (rich::listPrefixLength(text.substr(static_cast<std::size_t>(ls), static_cast<std::size_t>(le - ls))) < 0)
      return std::nullopt;
  }
  // Nesting is the item's indent: four spaces in front of its marker, or up to four taken away.
  std::u16string t(text);
  int caret = end, removedTotal = 0;
  // Goes from the last line to the first, so edits do not shift the line starts still to be
  // handled.
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const int ls = *it;
    if (in) {
      t.insert(static_cast<std::size_t>(ls), u"    ");
      // Every start is at or before the selection's end, so each insertion pushes the caret along.
      caret += 4;
      continue;
    }
    int c = ls;
    while (c < static_cast<int>(t.size()) && c - ls < 4 && t[static_cast<std::size_t>(c)] == u' ') ++c;
    if (c == ls) continue;
    t.erase(static_cast<std::size_t>(ls), static_cast<std::size_t>(c - ls));
    removedTotal += c - ls;
    // Counts only the spaces removed before the caret. With the caret 2 into 4 removed spaces, it
    // moves back 2, to the line start.
    if (end > ls) caret -= std::min(end, c) - ls;
  }
  // An empty result here sends indented on to its plain outdent rules.
  if (!in && removedTotal == 0) return std::nullopt;
  caret = std::clamp(caret, 0, static_cast<int>(t.size()));
  return Indented{std::move(t), caret};
}

std::optional<Indented> indented(std::u16string_view text, int start, int end, bool in) {
  const int n = static_cast<int>(text.size());
  if (start < 0 || end < 0 || start > n || end > n) return std::nullopt;
  if (start > end) std::swap(start, end);
  std::u16string t(text);
  if (auto nested = nestListItems(text, start, end, in)) return nested;
  if (in) {
    // Outside a list the selected text is replaced by the four spaces, not shifted.
    t.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), u"    ");
    return Indented{std::move(t), start + 4};
  }
  const int s = start;
  int lineStart = 0;
  if (s > 0) {
    const auto lf = std::u16string_view(text).substr(0, static_cast<std::size_t>(s)).rfind(u'\n');
    lineStart = lf == std::u16string_view::npos ? 0 : static_cast<int>(lf) + 1;
  }
  int b = s;
  while (b > lineStart && s - b < 4 && text[static_cast<std::size_t>(b - 1)] == u' ') --b;
  // First choice for an outdent: up to four spaces directly before the selection's start. After
  // six spaces, four go and two stay.
  if (b < s) {
    t.erase(static_cast<std::size_t>(b), static_cast<std::size_t>(s - b));
    return Indented{std::move(t), b};
  }
  int c = lineStart;
  while (c < n && c - lineStart <= 3 && text[static_cast<std::size_t>(c)] == u' ') ++c;
  if (c == lineStart) return std::nullopt;
  t.erase(static_cast<std::size_t>(lineStart), static_cast<std::size_t>(c - lineStart));
  // The caret moves back by what was removed before it: line start 10, four spaces and caret 20
  // give 16, while a caret at 10 stays.
  return Indented{std::move(t), s - (std::min(s, c) - lineStart)};
}

// Applying the colour a range already has takes the highlight off; any other colour is set.
rich::Styled toggleHighlight(const rich::Styled& s, int a, int b, rich::Color colour) {
  if (rich::hasStyle(s, rich::Kind::highlight, a, b, rich::Value(colour)))
    return rich::setStyle(s, rich::Kind::highlight, a, b, {}, false);
  return rich::setStyle(s, rich::Kind::highlight, a, b, rich::Value(colour), true);
}

namespace {
bool letterOrDigit(char16_t c) {
  // Surrogates count as letters: a highlight never splits a character in two.
  if (c >= 0xD800 && c <= 0xDFFF) return true;
  // The underscore is ruled out ahead of isWordChar, so widening stops at it.
  return c != u'_' && rich::isWordChar(c);
}
}  // namespace

// Accepts the ends in either order and only ever grows the range. In "one two" a caret at 5
// becomes 4 to 7; a caret with no letter or digit on either side stays empty.
std::pair<int, int> widenToWords(std::u16string_view text, int a, int b) {
  const int n = static_cast<int>(text.size());
  int s = std::clamp(std::min(a, b), 0, n), e = std::clamp(std::max(a, b), s, n);
  while (s > 0 && letterOrDigit(text[static_cast<std::size_t>(s - 1)])) --s;
  while (e < n && letterOrDigit(text[static_cast<std::size_t>(e)])) ++e;
  return {s, e};
}

}  // namespace vellumor::editor
