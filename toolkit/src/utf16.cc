#include <algorithm>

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
      c = 0xfffd;
    }
    if (c < 0x80) {
      utf8_ += char(c);
    } else if (c < 0x800) {
      utf8_ += char(0xc0 | (c >> 6));
      utf8_ += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      utf8_ += char(0xe0 | (c >> 12));
      utf8_ += char(0x80 | ((c >> 6) & 0x3f));
      utf8_ += char(0x80 | (c & 0x3f));
    } else {
      utf8_ += char(0xf0 | (c >> 18));
      utf8_ += char(0x80 | ((c >> 12) & 0x3f));
      utf8_ += char(0x80 | ((c >> 6) & 0x3f));
      utf8_ += char(0x80 | (c & 0x3f));
    }
    i += len;
  }
  unitAt_.push_back(int(s.size()));
  byteAt_.push_back(int(utf8_.size()));
}

int Utf16Map::cpOfUnit(int unit) const {
  unit = std::clamp(unit, 0, units());
  return int(std::upper_bound(unitAt_.begin(), unitAt_.end(), unit) - unitAt_.begin()) - 1;
}

int Utf16Map::cpOfByte(int byte) const {
  byte = std::clamp(byte, 0, bytes());
  return int(std::upper_bound(byteAt_.begin(), byteAt_.end(), byte) - byteAt_.begin()) - 1;
}

int Utf16Map::unitOfCp(int cp) const { return unitAt_[size_t(std::clamp(cp, 0, codePoints()))]; }

}  // namespace detail

std::string toUtf8(std::u16string_view utf16) { return detail::Utf16Map(utf16).utf8(); }

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  auto cont = [&](size_t k) { return k < s.size() && (uint8_t(s[k]) & 0xc0) == 0x80; };
  while (i < s.size()) {
    uint8_t b = uint8_t(s[i]);
    char32_t c;
    size_t len;
    if (b < 0x80) {
      c = b, len = 1;
    } else if ((b & 0xe0) == 0xc0 && cont(i + 1)) {
      c = char32_t(b & 0x1f) << 6 | (uint8_t(s[i + 1]) & 0x3f), len = 2;
      if (c < 0x80) c = 0xfffd;
    } else if ((b & 0xf0) == 0xe0 && cont(i + 1) && cont(i + 2)) {
      c = char32_t(b & 0x0f) << 12 | char32_t(uint8_t(s[i + 1]) & 0x3f) << 6 |
          (uint8_t(s[i + 2]) & 0x3f);
      len = 3;
      if (c < 0x800 || (c >= 0xd800 && c <= 0xdfff)) c = 0xfffd;
    } else if ((b & 0xf8) == 0xf0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      c = char32_t(b & 0x07) << 18 | char32_t(uint8_t(s[i + 1]) & 0x3f) << 12 |
          char32_t(uint8_t(s[i + 2]) & 0x3f) << 6 | (uint8_t(s[i + 3]) & 0x3f);
      len = 4;
      if (c < 0x10000 || c > 0x10ffff) c = 0xfffd;
    } else {
      c = 0xfffd, len = 1;  // stray byte
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xd800 + (c >> 10));
      out += char16_t(0xdc00 + (c & 0x3ff));
    } else {
      out += char16_t(c);
    }
    i += len;
  }
  return out;
}

}  // namespace toolkit
