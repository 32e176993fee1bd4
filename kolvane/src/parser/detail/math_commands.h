#pragma once

// Helpers of the math commands that other command groups share.

#include <optional>
#include <utility>

#include "kolvane/ast/values.h"

namespace kolvane {

class LatexParser;
struct Token;

// The "to <size>" or "spread <size>" after \vbox, \vtop and \hbox: the size (0pt when none can
// be read) and whether it was "spread"; none without either keyword. A limit hit while scanning
// aborts the parse and gives none.
std::optional<std::pair<Dimension, bool>> boxSize(LatexParser& p, const Token& t);

}  // namespace kolvane
