/*
 * Converts text positions between UTF-16 units and UTF-8 bytes. The constructor encodes the text
 * once and notes, for each UTF-16 index, the byte where its character starts, with one more entry
 * for the end. Both lookups read that table and clamp their argument, so a position out of range
 * lands on the nearest end.
 */
#include "offsets.h"

#include <algorithm>

namespace vellumor::rich {

namespace {

void put(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

Utf8Offsets::Utf8Offsets(std::u16string_view t) {
  byteAt_.reserve(t.size() + 1);
  utf8_.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const int at = static_cast<int>(utf8_.size());
    byteAt_.push_back(at);
    if (high(t[i]) && i + 1 < t.size() && low(t[i + 1])) {
      put(utf8_, 0x10000 + ((static_cast<char32_t>(t[i]) - 0xD800) << 10) + (t[i + 1] - 0xDC00));
      byteAt_.push_back(at);  // inside the pair
      ++i;
    } else if (high(t[i]) || low(t[i])) {
      // A surrogate without its partner has no UTF-8 form, so U+FFFD takes its place with three
      // bytes.
      put(utf8_, 0xFFFD);
    } else {
      put(utf8_, t[i]);
    }
  }
  byteAt_.push_back(static_cast<int>(utf8_.size()));
}

int Utf8Offsets::toUtf8(int utf16) const {
  return byteAt_[static_cast<size_t>(std::clamp(utf16, 0, static_cast<int>(byteAt_.size()) - 1))];
}

int Utf8Offsets::toUtf16(int byte) const {
  byte = std::clamp(byte, 0, static_cast<int>(utf8_.size()));
  auto it = std::upper_bound(byteAt_.begin(), byteAt_.end(), byte);
  // For "a", an emoji and "b" the table is 0, 1, 1, 5, 6: byte 3 gives index 2, and the loop steps
  // back to 1.
  int i = static_cast<int>(it - byteAt_.begin()) - 1;
  while (i > 0 && byteAt_[i - 1] == byteAt_[i]) --i;  // the start of a pair, not its middle
  return i;
}

}  // namespace vellumor::rich
