// Highlights on a PDF page's text: ranges of character indices of the page's text, each with
// its colour and its line rectangles. Highlighting a range again in the same colour takes it
// out; a new range swallows same-colour highlights it touches and any other colour it overlaps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/document.h"

namespace vellumor::editor {

// The white space that trimming removes (tab to carriage return, the spaces, the line and
// paragraph separators and the byte order mark).
bool isTrimSpace(char32_t c);
// Letters and digits, for widening a highlighter range to whole words.
bool isWordChar(char32_t c);

// Widens [start, end) of a UTF-16 text to whole words; both ends are clamped to the text first.
std::pair<std::int64_t, std::int64_t> widenToWords(std::u16string_view text, std::int64_t start,
                                                   std::int64_t end);

struct HighlightMaker {
  // The line rectangles of a character range [from, to) of the page text.
  std::function<std::vector<notes::Rect>(std::int64_t from, std::int64_t to)> rects;
  // A fresh record id.
  std::function<std::string()> newId;
};

// The page's highlight list after highlighting [s, e) of `text` in colour c: unchanged records
// first, in their order, then the new ones.
std::vector<notes::PdfHighlight> highlightRange(const std::vector<notes::PdfHighlight>& highlights,
                                                std::u16string_view text, std::int64_t s,
                                                std::int64_t e, notes::Argb c,
                                                const HighlightMaker& make);

// The same on a page's Doc: strokes, boxes, cuts and pictures stay as they are.
notes::Doc highlightDoc(const notes::Doc& doc, std::u16string_view text, std::int64_t s,
                        std::int64_t e, notes::Argb c, const HighlightMaker& make);

}  // namespace vellumor::editor
