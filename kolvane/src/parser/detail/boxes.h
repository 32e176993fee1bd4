#pragma once

// Accent and extensible-arrow commands, reached by the dispatcher through the symbol tables.

#include "ast/nodes.h"
#include "symbols/symbols.h"

namespace kolvane {

class LatexParser;
struct Token;

NodePtr accentCommand(LatexParser& p, const Token& t, const symbols::AccentInfo& info);
NodePtr extensibleArrowCommand(LatexParser& p, const Token& t);

}  // namespace kolvane
