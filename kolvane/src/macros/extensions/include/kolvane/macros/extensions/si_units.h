#pragma once

// Units of the unit commands: unit macros (\kilo\metre\per\second, declared units, abbreviations
// such as \kHz) are read into unit records and printed in the per-mode form in force; anything
// else is a literal unit ("kg.m/s^2") printed character by character.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kolvane/macros/extensions/si_options.h"

namespace kolvane {

struct SiUnit {
  std::u16string symbol;
  double power = 1;
  std::optional<std::u16string> qualifier;
  std::optional<std::u16string> highlight;
  bool cancelled = false;
};

// The constant tables (62 units, 33 prefixes, 110 abbreviations, 4 per-unit overrides).
const TextMap& siUnitSymbols();
const TextMap& siPrefixSymbols();
const TextMap& siUnitAbbreviations();
const std::u16string* unitOverride(std::u16string_view unitText);

std::u16string unitToTex(std::u16string_view text, const SiOptions& settings);
std::u16string unitToTexWith(std::u16string_view text, const SiOptions& settings, double multiplier);

std::vector<std::u16string> unitTokens(std::u16string_view text);
// The token texts of a text made of unit macros only, or none for a literal unit.
std::optional<std::vector<std::u16string>> expandUnitMacros(std::u16string_view text, const SiOptions& settings);
std::vector<SiUnit> parseUnits(const std::vector<std::u16string>& tokens, const SiOptions& settings,
                               double multiplier);
std::u16string formatUnits(const std::vector<SiUnit>& units, const SiOptions& settings);

}  // namespace kolvane
