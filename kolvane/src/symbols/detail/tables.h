/*
 * Declares the plain row types and extern arrays through which constant data reaches the code that
 * builds lookup tables from it.
 */
#pragma once

// Row types of the generated tables (*_data.cc).

#include <cstddef>
#include <cstdint>

#include "kolvane/symbols/line_breaks.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane::symbols::detail {

struct MathRow {
  const char16_t* command;
  const char16_t* text;
  AtomType atom;
  bool variant;
};
struct TextRow {
  const char16_t* command;
  const char16_t* text;
};
struct AccentRow {
  const char16_t* command;
  const char16_t* accent;
  bool stretchy, under, textMode, mathMode;
};
struct LineBreakRange {
  char32_t start;
  LineBreakClass cls;
};
struct NamedColor {
  const char16_t* name;
  uint32_t argb;
};

// The arrays are declared without a length, so a reader must pair each with its own count, as
// accents() does with std::span.
extern const MathRow kMainMathRows[], kSecondMathRows[], kThirdMathRows[];
extern const size_t kMainMathCount, kSecondMathCount, kThirdMathCount;
extern const TextRow kMainTextRows[], kSecondTextRows[], kThirdTextRows[];
extern const size_t kMainTextCount, kSecondTextCount, kThirdTextCount;
extern const AccentRow kMainAccentRows[], kCombiningAccentRows[];
extern const size_t kMainAccentCount, kCombiningAccentCount;
extern const LineBreakRange kLineBreakRanges[];
extern const size_t kLineBreakRangeCount;
// Both strings are lists of words separated by single or repeated spaces and ended by a null
// character. Digits inside a pattern are its values; hyphens inside an exception mark its break
// points.
extern const char kHyphenationPatterns[];
extern const char kHyphenationExceptions[];
extern const NamedColor kDvipsColors[], kWebColors[];
extern const size_t kDvipsColorCount, kWebColorCount;

}  // namespace kolvane::symbols::detail
