#pragma once

// The chemistry notation: formulas and equations such as "2H2 + O2 -> 2H2O" or "[Cu(NH3)4]^2+"
// turned into TeX math, and physical units such as "1.2e3 kJ//mol". Pure text-to-text functions
// that never fail: text no rule covers is copied.

#include <string>
#include <string_view>

namespace kolvane {

std::u16string ceToTex(std::u16string_view text);
// The argument of \ce: split at top-level "&" and "\\" (with a bracketed spacing), each piece converted.
std::u16string ceeToTex(std::u16string_view text);
// The arguments of \cesplit: brace-group pairs of separator and replacement, and the formula.
std::u16string cesplitToTex(std::u16string_view separators, std::u16string_view formula);
std::u16string puToTex(std::u16string_view text);
// The TeX of a named bond ("-", "=", "~", "..." and so on); unknown names give a single bond.
const std::u16string& bondTex(std::u16string_view name);

}  // namespace kolvane
