#pragma once

// The vocabulary the parser core consults: the symbol, accent, delimiter and colour tables of
// the symbols library, the command table, and small node helpers shared by the handlers.

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "detail/command_table.h"
#include "kolvane/symbols/colors.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane {

class LatexParser;
struct Token;

using symbols::AccentInfo;
using symbols::SymbolInfo;

using symbols::accents;
using symbols::atomForCharacter;
using symbols::delimiterText;
using symbols::mathSymbols;
using symbols::parseColor;
using symbols::parseModelColor;
using symbols::textSymbols;

// The node as a row: a row itself, anything else wrapped in an unbraced row with its span.
RowPtr asRow(NodePtr n);
// The text without the ECMAScript white space at either end.
std::u16string trimmed(std::u16string_view s);
// The text with A-Z turned into a-z (names of colours and units are ASCII).
std::u16string asciiLower(std::u16string_view s);
// The number in decimal digits.
std::u16string decimal(long long v);
// A decimal integer with an optional sign, clamped at 10^12; none for anything else.
std::optional<long long> clampedInteger(std::u16string_view s);
bool isScriptCharacter(const std::u16string& c);
std::u16string tokenText(const std::vector<Token>& tokens);

}  // namespace kolvane
