#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolvane {

// Unicode Normalization Form C over the built-in Unicode 16.0.0 tables. Lone surrogates pass
// through unchanged. Text without code units from U+0300 up is returned as is (moved, not
// copied, when the caller passes an rvalue).
std::u16string toNfc(std::u16string text);
// True when toNfc would return `text` without looking further (the quick check).
bool isTriviallyNfc(const std::u16string& text);

// Full canonical decomposition of one code point, not reordered; itself when it has none.
std::vector<char32_t> canonicalDecomposition(char32_t cp);

// Canonical combining class (0 for starters).
int combiningClass(char32_t cp);

// Sizes of the built-in tables, for checks.
struct NfcTableSizes {
  int combiningClasses;
  int decompositions;
  int compositions;
};
NfcTableSizes nfcTableSizes();

}  // namespace kolvane
