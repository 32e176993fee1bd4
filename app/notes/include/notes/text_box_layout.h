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
#include "toolkit/text.h"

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

}  // namespace vellumor::notes
