#pragma once

// Numeric math codes (\mathchar"0141 and friends) turned into tokens the parser understands.

#include <vector>

#include "kolvane/lexer/token.h"

namespace kolvane {

// The tokens that typeset the math code, all with the span; empty when the code has no glyph.
std::vector<Token> mathCharTokens(long long code, SourceSpan span);

}  // namespace kolvane
