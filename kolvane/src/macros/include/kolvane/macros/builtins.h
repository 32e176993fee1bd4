#pragma once

// The builtin definitions every parse starts from: the definition commands and expansion
// controls, the conditionals and the counters.

#include <string_view>

#include "kolvane/macros/expander.h"
#include "kolvane/macros/macro.h"

namespace kolvane {

// Built once for the process; only read afterwards.
const MacroMap& builtinMacros();

// A character token with exactly this text.
inline bool isChar(const Token& t, std::u16string_view text) { return t.isChar(text); }

// The texts of the tokens joined and trimmed of white space.
std::u16string argumentText(const std::vector<Token>& tokens);

// An optional sign then decimal digits, or 0x/0X and hexadecimal digits.
std::optional<long long> readInteger(std::u16string_view text);

// True for \advance, \multiply, \divide, \count, \dimen, \skip, \muskip and names bound to a
// register; the parser hands such a command (already taken) to runRegisterCommand.
bool isRegisterCommand(const MacroTable& table, const std::u16string& name);
void runRegisterCommand(MacroExpander& x, const Token& cmd);
// The names of the builtin registers (\arraycolsep, \jot, \medmuskip, ...), sorted.
const std::vector<std::u16string>& builtinRegisterNames();

// Everything the expander hands out, to the end of the input, with register commands run and
// braces opening and closing groups as the parser would. For tools and tests.
std::vector<Token> expandAll(MacroExpander& x);
// Tokens as text: a space after a control word that is followed by a letter.
std::u16string expandedText(const std::vector<Token>& tokens);

}  // namespace kolvane
