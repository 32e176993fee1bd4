#pragma once

// The settings in force for the unit commands during one parse, scoped by the macro table's groups.

#include <string>
#include <string_view>
#include <vector>

#include "kolvane/macros/expander.h"
#include "kolvane/macros/extensions/si_options.h"

namespace kolvane::extensions {

SiOptions siOptions(MacroExpander& x);
void setSiOptions(MacroExpander& x, SiOptions o);
// The tokens of a package command's TeX text, spanning the command and its arguments.
inline constexpr size_t kLongOutput = 16384;
std::vector<Token> packageOut(const Token& command, int end, std::u16string text);
// The finished output of a unit or chemistry command: inside text (\text{...}) it is set in math,
// as the packages do, so its scripts and spacing keep their meaning.
std::u16string mathInText(const MacroExpander& x, std::u16string tex);
// Whether a bracket text is a comma list of hyphenated lower-case keys ("per-mode, sticky-per").
bool siKeysAlone(std::u16string_view text);

}  // namespace kolvane::extensions
