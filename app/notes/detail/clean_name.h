// A text made safe as a file name (the library's rule, needed here for keep-both copies).
#pragma once

#include <string>
#include <string_view>

namespace vellumor::notes::detail {

// \ / : * ? " < > | and control characters become blanks, white space runs collapse, dots
// at both ends go, at most 60 characters; an empty result gives `fallback`.
std::string cleanName(std::string_view text, std::string_view fallback = "Untitled");

}  // namespace vellumor::notes::detail
