/*
 * Converts between UTF-8 and UTF-16 one code point at a time, turning ill-formed input into
 * U+FFFD. nextCodePoint() decodes and moves the caller's index; toUtf16(), isValidUtf8() and
 * sanitizeUtf8() loop over it, while appendUtf8() and appendUtf16() do the encoding.
 * toUtf16Strict() is the conversion that refuses bad input and returns no value.
 */
#include "base/utf.h"

namespace vellumor::base {

namespace {

bool cont(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Needs at < s.size(), since the first byte is read without a check. Each call moves at forward by
// at least one byte, so the loops built on it end.
char32_t nextCodePoint(std::string_view s, std::size_t& at) {
  const unsigned char b = static_cast<unsigned char>(s[at]);
  if (b < 0x80) {
    ++at;
    return b;
  }
  // Well-formed byte sequences (the Unicode standard's table 3-7): the second byte's range
  // depends on the lead, which rules out overlongs, surrogates and values past U+10FFFF.
  int extra = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, cp = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, cp = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    ++at;  // a continuation byte without a lead, or a byte that never starts a sequence
    return kReplacement;
  }
  std::size_t i = at + 1;
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= s.size()) {
      at = i;
      return kReplacement;  // truncated: the whole valid prefix is one replacement
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The narrowed range applies to the second byte only. E0 80 fails because 80 is below A0, so
    // E0 becomes one replacement and 80 is left for the next call.
    const bool ok = k == 0 ? (c >= lo && c <= hi) : cont(c);
    if (!ok) {
      at = i;  // the offending byte starts the next sequence
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  at = i;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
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

void appendUtf16(std::u16string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    // A pair carries 20 bits, ten in each half: U+1F600 less 0x10000 is 0xF600, which gives D83D
    // and DE00.
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  // Enough for the whole result: no input byte yields more than one UTF-16 unit, and four-byte
  // sequences yield two.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) appendUtf16(out, nextCodePoint(s, i));
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, cp);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t from = i;
    // The length alone does not settle it: a truncated F0 9F 98 also uses three bytes, so the
    // bytes themselves are compared.
    if (nextCodePoint(s, i) == kReplacement) {
      // U+FFFD written out (EF BF BD) is well-formed.
      if (i - from != 3 || s.substr(from, 3) != "\xEF\xBF\xBD") return false;
    }
  }
  return true;
}

std::optional<std::u16string> toUtf16Strict(std::string_view utf8) {
  if (!isValidUtf8(utf8)) return std::nullopt;
  return toUtf16(utf8);
}

std::string sanitizeUtf8(std::string_view s) {
  if (isValidUtf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) appendUtf8(out, nextCodePoint(s, i));
  return out;
}

}  // namespace vellumor::base
