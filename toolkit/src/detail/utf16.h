// The one mapping between the public UTF-16 offsets and Pango's UTF-8 byte indices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace toolkit::detail {

class Utf16Map {
 public:
  Utf16Map() : unitAt_{0}, byteAt_{0} {}
  // Lone surrogates become U+FFFD (3 bytes) but keep their one unit.
  explicit Utf16Map(std::u16string_view text);

  const std::string& utf8() const { return utf8_; }
  int units() const { return unitAt_.back(); }
  int bytes() const { return byteAt_.back(); }
  int codePoints() const { return int(unitAt_.size()) - 1; }

  // Offsets inside a code point (the low half of a pair) snap back to its start.
  int byteOfUnit(int unit) const { return byteAt_[size_t(cpOfUnit(unit))]; }
  // Bytes inside a UTF-8 sequence snap back to its start.
  int unitOfByte(int byte) const { return unitAt_[size_t(cpOfByte(byte))]; }
  int cpOfUnit(int unit) const;
  int cpOfByte(int byte) const;
  int unitOfCp(int cp) const;

 private:
  std::string utf8_;
  std::vector<int> unitAt_;  // per code point, plus the end
  std::vector<int> byteAt_;
};

}  // namespace toolkit::detail
