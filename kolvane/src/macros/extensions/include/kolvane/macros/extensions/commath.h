#pragma once

// Delimiter sizing by a level argument: 0 plain, 1..4 \big..\Bigg, -1 \left..\right.

#include <optional>

#include "kolvane/macros/extensions/core.h"

namespace kolvane::extensions {

// None for plain delimiters, the empty text for \left..\right, else \big, \Big, \bigg or \Bigg.
std::optional<std::u16string> commathSize(const MacroArgument* level, int fallback);
// "o m": the content between left and right, sized by the optional level (default -1).
std::shared_ptr<FunctionMacro> commathSized(std::u16string left, std::u16string right, bool bang = false);

}  // namespace kolvane::extensions
