#pragma once

// The settings in force for the unit commands during one parse, scoped by the macro table's groups.

#include <string_view>

#include "macros/expander.h"
#include "macros/extensions/si_options.h"

namespace kolvane::extensions {

SiOptions siOptions(MacroExpander& x);
void setSiOptions(MacroExpander& x, SiOptions o);
// Whether a bracket text is a comma list of hyphenated lower-case keys ("per-mode, sticky-per").
bool siKeysAlone(std::u16string_view text);

}  // namespace kolvane::extensions
