#pragma once

// Numbers of the unit commands as decimal digit strings: reading (1.23(4)e-5, \approx 0,5,
// 1+2i), processing (exponent modes, rounding, padding) and printing as TeX. No floating point is
// involved, so every typed digit survives unless a rule changes it. Settings that would make a
// number longer than kMaxPlaces digits leave the number as typed.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kolvane/macros/extensions/si_options.h"

namespace kolvane {

struct SiNumber {
  std::u16string comparator;
  std::u16string sign;
  std::optional<std::u16string> integer;  // absent: only an exponent was typed
  std::optional<std::u16string> decimal;  // absent: no decimal marker; empty: a marker alone
  std::u16string uncertainty;              // in units of the last decimal place
  std::u16string exponentSign;
  std::optional<std::u16string> exponent;
  bool isZero() const;
};

struct SiComplex {
  std::optional<std::u16string> first;  // real part, or the magnitude when polar
  std::u16string second;                // imaginary coefficient, or the angle when polar
  bool polar = false;
};

// The most digits padding, shifting or rounding may add to a number.
inline constexpr long long kMaxPlaces = 1000;

std::u16string normaliseNumber(std::u16string_view text);
std::optional<SiNumber> parseNumber(std::u16string_view text, const SiOptions& settings);
std::optional<SiComplex> parseComplex(std::u16string_view text, const SiOptions& settings);

// None when a setting or an exponent asks for more than kMaxPlaces digits.
std::optional<SiNumber> processNumber(const SiNumber& number, const SiOptions& settings);
std::pair<std::u16string, std::u16string> formatParts(const SiNumber& number, const SiOptions& settings,
                                                      bool quantity = false);
std::u16string formatNumber(const SiNumber& number, const SiOptions& settings, bool quantity = false);
std::u16string numToTex(std::u16string_view text, const SiOptions& settings);

// Printing pieces shared with quantities.
std::u16string siCat(std::u16string_view a, std::u16string_view b);
std::u16string siColored(std::u16string_view color, std::u16string_view text);
std::u16string augment(std::u16string_view digits, size_t decimals, const SiOptions& settings);

}  // namespace kolvane
