/*
 * Converts a UTF-16 string to UTF-8 once and records where each code point starts in both, so that
 * offsets can be translated by binary search.
 */
#include <algorithm>

#include "base/utf.h"
#include "detail/utf16.h"
#include "toolkit/text.h"

namespace toolkit {
namespace detail {

Utf16Map::Utf16Map(std::u16string_view s) {
  utf8_.reserve(s.size());
  unitAt_.reserve(s.size() + 1);
  byteAt_.reserve(s.size() + 1);
  size_t i = 0;
  while (i < s.size()) {
    unitAt_.push_back(int(i));
    byteAt_.push_back(int(utf8_.size()));
    char32_t c = s[i];
    size_t len = 1;
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] <= 0xdfff) {
      c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
      len = 2;
    } else if (c >= 0xd800 && c <= 0xdfff) {
      // A lone surrogate becomes U+FFFD but still counts as one unit.
      c = 0xfffd;
    }
    vellumor::base::appendUtf8(utf8_, c);
    i += len;
  }
  // An end entry makes the offset just past the text valid too.
  unitAt_.push_back(int(s.size()));
  byteAt_.push_back(int(utf8_.size()));
}

int Utf16Map::cpOfUnit(int unit) const {
  unit = std::clamp(unit, 0, units());
  // An offset inside a pair gives its code point: with starts 0, 1, 3, unit 2 gives 1.
  return int(std::upper_bound(unitAt_.begin(), unitAt_.end(), unit) - unitAt_.begin()) - 1;
}

int Utf16Map::cpOfByte(int byte) const {
  byte = std::clamp(byte, 0, bytes());
  return int(std::upper_bound(byteAt_.begin(), byteAt_.end(), byte) - byteAt_.begin()) - 1;
}

int Utf16Map::unitOfCp(int cp) const { return unitAt_[size_t(std::clamp(cp, 0, codePoints()))]; }

}  // namespace detail

}  // namespace toolkit
