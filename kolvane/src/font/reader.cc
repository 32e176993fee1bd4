/*
 * Reads integers whose byte width is known only at run time and four-byte tags, and throws
 * FontFormatException for an unsupported width or a failed read.
 */
#include "kolvane/font/reader.h"

namespace kolvane::font {

uint32_t FontReader::uN(int64_t o, int64_t size) const {
  switch (size) {
    case 1: return u8(o);
    case 2: return u16(o);
    case 3: return u24(o);
    case 4: return u32(o);
    default: throw FontFormatException("Invalid offset size " + std::to_string(size));
  }
}

std::string FontReader::tag(int64_t o) const {
  // The range is checked once for all four bytes, before the loop indexes data_ directly.
  check(o, 4);
  std::string t(4, ' ');
  for (int i = 0; i < 4; ++i) t[i] = static_cast<char>(data_[o + i]);
  return t;
}

void FontReader::fail(int64_t offset, int64_t count) const {
  throw FontFormatException("Read of " + std::to_string(count) + " bytes at " + std::to_string(offset) +
                            " is outside the font (" + std::to_string(length()) + " bytes)");
}

}  // namespace kolvane::font
