#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kolvane {

enum class LengthUnit { pt, mm, cm, inch, bp, pc, dd, cc, nd, nc, sp, px, em, ex, mu };

// Points per unit; NaN for the relative units em, ex and mu.
double points(LengthUnit u);
// As written in a formula: "in" for inch, else the member name.
std::u16string_view writtenName(LengthUnit u);
std::optional<LengthUnit> unitFromName(std::u16string_view name);
// "LengthUnit.inch"
std::u16string toString(LengthUnit u);

// A length exactly as written (no conversion).
struct Dimension {
  double value = 0;
  LengthUnit unit = LengthUnit::pt;

  Dimension operator-() const { return {-value, unit}; }
  // NaN equals nothing.
  friend bool operator==(const Dimension& a, const Dimension& b) { return a.value == b.value && a.unit == b.unit; }
  // "1.5em", "0.00002pt", "16383.99999pt" for infinities and NaN.
  std::u16string toString() const;
};

struct LatexColor {
  uint32_t argb = 0xFF000000;
  friend bool operator==(const LatexColor&, const LatexColor&) = default;
  // "#rrggbb" when opaque, else "#rrggbbaa".
  std::u16string toString() const;
};

// A length written as plain text, as "12pt", " -+-,5cm ", "3 mu"; none otherwise.
std::optional<Dimension> parseDimension(std::u16string_view text);

// Shortest round-trip text of a double, ".0" on integral values, exponent form below 1e-6 and
// from 1e21 up ("1e-7", "1e+21"); the form the tree dump uses.
std::u16string formatDouble(double v);

// ECMAScript's \s over UTF-16.
bool isEcmaSpace(char16_t c);

}  // namespace kolvane

template <>
struct std::hash<kolvane::Dimension> {
  size_t operator()(const kolvane::Dimension& d) const noexcept {
    return std::hash<double>()(d.value) * 31 + static_cast<size_t>(d.unit);
  }
};
