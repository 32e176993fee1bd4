/*
 * Toggles highlights kept as ranges of offsets into a page's UTF-16 text. highlightDoc passes the
 * current list to highlightRange, which clears the colour from a range already covered in it, and
 * otherwise lays it down merged with the same-colour records it meets. The result goes into a new
 * document beside the other lists, so the input document stays as it was. The character tests
 * decide what counts as blank or as part of a word, for the cover check and for widenToWords.
 */
#include "editor/pdf_highlight.h"

#include <algorithm>

namespace vellumor::editor {

bool isTrimSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isWordChar(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (isTrimSpace(c)) return false;
  if (c < 0xC0) return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA ||
                       (c >= 0xBC && c <= 0xBE);
  if (c == 0xD7 || c == 0xF7) return false;
  // Punctuation, symbols and marks blocks; everything else above Latin-1 is taken as letters
  // (scripts, CJK ideographs, and the halves of surrogate pairs, which name letters far more
  // often than symbols in page text).
  if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, arrows, maths, boxes, shapes
  if (c >= 0x3001 && c <= 0x303F) return false;  // CJK punctuation
  if (c >= 0xE000 && c <= 0xF8FF) return false;  // private use
  if (c >= 0xFE10 && c <= 0xFE6F) return false;  // vertical and small forms
  if (c >= 0xFF01 && c <= 0xFF0F) return false;  // full-width punctuation
  if (c >= 0xFF1A && c <= 0xFF20) return false;
  if (c >= 0xFF3B && c <= 0xFF40) return false;
  if (c >= 0xFF5B && c <= 0xFF65) return false;
  if (c >= 0xFFF0) return false;
  return true;
}

// The end is clamped against the already clamped start, so a reversed range becomes empty instead
// of negative. In "one two" the range 1 to 2 grows to 0 to 3, and an empty range inside a word
// grows to that word.
std::pair<std::int64_t, std::int64_t> widenToWords(std::u16string_view text, std::int64_t start,
                                                   std::int64_t end) {
  const auto n = static_cast<std::int64_t>(text.size());
  start = std::clamp<std::int64_t>(start, 0, n);
  end = std::clamp<std::int64_t>(end, start, n);
  while (start > 0 && isWordChar(text[start - 1])) --start;
  while (end < n && isWordChar(text[end])) ++end;
  return {start, end};
}

std::vector<notes::PdfHighlight> highlightRange(const std::vector<notes::PdfHighlight>& highlights,
                                                std::u16string_view text, std::int64_t s,
                                                std::int64_t e, notes::Argb c,
                                                const HighlightMaker& make) {
  auto sameColour = [&](const notes::PdfHighlight& h) { return h.color == c; };
  // A same-colour record counts even when it only touches the range, so neighbours can merge;
  // another colour must truly overlap. For 5 to 10, a record at 10 to 12 is involved only in the
  // same colour.
  auto involved = [&](const notes::PdfHighlight& h) {
    if (!(h.from <= e && h.to >= s)) return false;
    return sameColour(h) || (h.from < e && s < h.to);
  };
  // Covered when every character that is not white space already lies in a same-colour record.
  bool covered = true;
  const auto n = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = std::max<std::int64_t>(s, 0); i < std::min(e, n) && covered; ++i) {
    if (isTrimSpace(text[i])) continue;
    covered = std::any_of(highlights.begin(), highlights.end(), [&](const notes::PdfHighlight& h) {
      return sameColour(h) && h.from <= i && i < h.to;
    });
  }

  std::vector<notes::PdfHighlight> out, added;
  std::int64_t from = s, to = e;
  for (const notes::PdfHighlight& h : highlights) {
    if (!involved(h)) {
      out.push_back(h);
      continue;
    }
    if (!sameColour(h)) continue;  // another colour in the way goes whole
    if (covered) {
      // The parts outside the range survive as records with their own rectangles and ids: clearing
      // 4 to 6 from 0 to 10 leaves 0 to 4 and 6 to 10.
      if (h.from < s) added.emplace_back(c, h.from, s, make.rects(h.from, s), make.newId());
      if (e < h.to) added.emplace_back(c, e, h.to, make.rects(e, h.to), make.newId());
    } else {
      // The new record grows to the union, while involved still tests the original range: 5 to 10
      // with records at 3 to 6 and 10 to 12 gives one record, 3 to 12.
      from = std::min(from, h.from);
      to = std::max(to, h.to);
    }
  }
  if (!covered) added.emplace_back(c, from, to, make.rects(from, to), make.newId());
  out.insert(out.end(), added.begin(), added.end());
  return out;
}

notes::Doc highlightDoc(const notes::Doc& doc, std::u16string_view text, std::int64_t s,
                        std::int64_t e, notes::Argb c, const HighlightMaker& make) {
  auto list = std::make_shared<const std::vector<notes::PdfHighlight>>(
      highlightRange(doc.highlights(), text, s, e, c, make));
  return notes::Doc(doc.strokeList(), doc.textList(), list, doc.cutList(), doc.pictureList());
}

}  // namespace vellumor::editor
