// Text box layout: the one text style of every box and the measuring that the editor, the
// page extent and the PDF writer share, so a box wraps the same everywhere.
//
// Any thread: the toolkit gives each thread that lays out text its own font map.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "document.h"
#include "rich/spans.h"
#include "toolkit/text.h"

namespace toolkit {
class Canvas;
}

namespace vellumor::notes {

// Nunito at weight 400 in 0xFF111111, the box's size and line height.
toolkit::TextStyle textBoxStyle(double size, double lineHeight);
inline toolkit::TextStyle textBoxStyle(const TextBox& box) {
  return textBoxStyle(box.size(), box.lineHeight());
}

// The text laid out at `width` as its maximum width (600 without one), as the rich-text
// display shows it: its markdown spans in the box theme.
toolkit::TextLayout measureText(std::string_view text, const toolkit::TextStyle& style,
                                std::optional<double> width);
// A box's own layout: its text and style at its fixed or automatic width.
toolkit::TextLayout measureBox(const TextBox& box);

// A text laid out with the spans it was made of, so it can be drawn with its formulas.
struct RichLayout {
  toolkit::TextLayout text;
  std::vector<rich::Span> spans;
  // The text and each inline formula in its place, the text's top left at `origin`. UI thread.
  void draw(toolkit::Canvas& canvas, toolkit::Point origin) const;
};
// As `measureText`, with the paragraph given (width, line limit).
RichLayout layoutText(std::string_view text, const toolkit::TextStyle& style, const toolkit::ParagraphStyle& para);
RichLayout layoutBox(const TextBox& box);

}  // namespace vellumor::notes
