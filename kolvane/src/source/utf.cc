/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, putting U+FFFD in place of
 * malformed input so that neither direction can report failure. toUtf16 decodes and validates a
 * sequence, then passes the code point to appendUnit to be written as one or two units. toUtf8
 * goes the other way, joining surrogate pairs before it picks the byte length.
 */
#include "source/utf.h"

namespace kolvane {

namespace {

// Expects a code point no greater than 0x10FFFF, which toUtf16 has already checked. That largest
// value gives 0xDBFF 0xDFFF.
void appendUnit(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

}  // namespace

std::u16string toUtf16(std::string_view in) {
  std::u16string out;
  // Enough for any input: no byte yields more than one unit, and a four-byte sequence yields two.
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Number of continuation bytes the lead byte calls for, or -1 when it cannot start a sequence.
    // 0xC0 and 0xC1 are refused because they could only begin overlong forms.
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // Bytes from 0xF5 up also satisfy the b >= 0xE0 test above, so they have to be reset here.
    if (b >= 0xF5) extra = -1;
    char32_t cp = extra == 3 ? b & 7 : extra == 2 ? b & 15 : b & 31;
    // Checks that the whole sequence fits before the loop reads in[i + k].
    bool ok = extra > 0 && in.size() - i > static_cast<size_t>(extra);
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned char c = static_cast<unsigned char>(in[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Well-formed bits can still be invalid: overlong forms (E0 80 80 decodes to 0), values above
    // 0x10FFFF and encoded surrogates.
    if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp < 0xE000)))
      ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Skips only the lead byte, so the bytes after it are examined again. ED A0 80, an encoded
      // surrogate, therefore becomes three U+FFFD.
      ++i;
      continue;
    }
    appendUnit(out, cp);
    i += extra + 1;
  }
  return out;
}

std::string toUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace kolvane
