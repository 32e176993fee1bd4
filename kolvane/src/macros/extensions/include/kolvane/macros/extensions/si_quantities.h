#pragma once

// Numbers joined to units, complex numbers, and the compound outputs of the unit commands:
// lists, ranges, products, angles and durations.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kolvane/macros/extensions/si_numbers.h"
#include "kolvane/macros/extensions/si_options.h"

namespace kolvane {

std::u16string quantityToTex(std::u16string_view number, std::u16string_view unit, const SiOptions& settings);
std::u16string complexQuantityToTex(std::u16string_view number, std::u16string_view unit, const SiOptions& settings);
std::u16string quantityParts(std::u16string_view numberTex, std::u16string_view unit, std::u16string_view unitTex,
                             const SiOptions& settings);
// The text and whether it has two parts (needs brackets before a unit).
std::pair<std::u16string, bool> formatComplex(const SiComplex& c, const SiOptions& settings);
std::u16string complexToTex(std::u16string_view text, const SiOptions& settings);

std::u16string listToTex(std::u16string_view list, const SiOptions& settings,
                         std::optional<std::u16string_view> unit = std::nullopt);
std::u16string rangeToTex(std::u16string_view from, std::u16string_view to, const SiOptions& settings,
                          std::optional<std::u16string_view> unit = std::nullopt);
std::u16string productToTex(std::u16string_view product, const SiOptions& settings,
                            std::optional<std::u16string_view> unit = std::nullopt);
std::u16string durationToTex(std::u16string_view text, const SiOptions& settings);
std::u16string angleToTex(std::u16string_view text, const SiOptions& settings);

}  // namespace kolvane
