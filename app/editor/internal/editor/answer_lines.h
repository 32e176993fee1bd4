// Blank answer lines in PDF text: runs of underscores, dots, ellipses or dashes to write on.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "notes/document.h"

namespace vellumor::editor {

// The rectangle of the blank around character `index` (one UTF-16 code unit per character,
// one box per character, page units), or none. At least three marks are needed; spaces join
// groups of marks into one line but add nothing to the rectangle; a lone dot or dash between
// other characters is no blank. Boxes past the end of the list add nothing.
std::optional<notes::Rect> answerLineAround(std::u16string_view text,
                                            const std::vector<notes::Rect>& boxes, long index);

}  // namespace vellumor::editor
