/*
 * Finds the rectangle of a fill-in blank, such as a row of underscores or dots, around one
 * character of a text, by growing a run both ways from it and joining the boxes of its marks.
 */
#include "editor/answer_lines.h"

#include <algorithm>

namespace vellumor::editor {

std::optional<notes::Rect> answerLineAround(std::u16string_view text,
                                            const std::vector<notes::Rect>& boxes, long index) {
  long n = long(text.size());
  auto at = [&](long i) { return i >= 0 && i < n ? text[size_t(i)] : u'\0'; };
  auto mark = [&](long i) {
    if (i < 0 || i >= n) return false;
    char16_t c = at(i);
    return c == u'_' || c == u'.' || c == u'\u2026' || c == u'\u2025' || c == u'-' ||
           c == u'\u2013' || c == u'\u2014';
  };
  auto strong = [&](long i) {
    char16_t c = at(i);
    return c == u'_' || c == u'\u2026' || c == u'\u2025';
  };
  // A dot or dash counts only beside another mark, so the point in "3.5" is no blank, while a lone
  // underscore or ellipsis is one.
  auto blank = [&](long i) { return mark(i) && (strong(i) || mark(i - 1) || mark(i + 1)); };
  auto joins = [&](long i) {
    if (i < 0 || i >= n) return false;
    return blank(i) || at(i) == u' ' || at(i) == u'\u00A0';
  };
  if (!blank(index)) return std::nullopt;
  // Spaces carry the run on but are not counted: "_ _ _" is one run with three blanks.
  long start = index, end = index + 1;
  while (joins(start - 1)) --start;
  while (joins(end)) ++end;
  int count = 0;
  std::optional<notes::Rect> rect;
  for (long i = start; i < end; ++i) {
    if (!blank(i)) continue;
    ++count;
    // A blank without a usable box still counts towards the three needed below, so the result can
    // be none even for a long run.
    if (i >= long(boxes.size())) continue;
    const notes::Rect& b = boxes[size_t(i)];
    if (!(b.left < b.right && b.top < b.bottom)) continue;
    if (!rect) {
      rect = b;
    } else {
      rect->left = std::min(rect->left, b.left);
      rect->top = std::min(rect->top, b.top);
      rect->right = std::max(rect->right, b.right);
      rect->bottom = std::max(rect->bottom, b.bottom);
    }
  }
  if (count > 2) return rect;
  return std::nullopt;
}

}  // namespace vellumor::editor
