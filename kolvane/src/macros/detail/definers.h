#pragma once

#include <optional>

#include "kolvane/macros/expander.h"
#include "kolvane/macros/macro.h"

namespace kolvane::detail {

// Each adds its entries to the builtin map under construction.
void addDefiners(MacroMap& m);
void addConditionals(MacroMap& m);
void addPrimitives(MacroMap& m);
void addDocumentCommands(MacroMap& m);
void addMathChars(MacroMap& m);
void addFormatting(MacroMap& m);

// Reads a name up to \endcsname, expanding on the way; none when the input ends first.
std::optional<std::u16string> csnameText(MacroExpander& x);

}  // namespace kolvane::detail
