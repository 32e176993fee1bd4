/*
 * Converts names to code points, works on them there and encodes the result back to UTF-8.
 * Trimming, cutting and case folding thus see whole characters, while lengths and offsets are
 * still counted in UTF-16 units. A code point from U+10000 up counts as two units, any other as
 * one.
 */
#include "detail/text.h"

#include <algorithm>

#include "base/utf.h"

namespace vellumor::library::detail {

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(base::nextCodePoint(s, i));
  return out;
}

std::string encode(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) base::appendUtf8(out, c);
  return out;
}

bool isSpace(char32_t c) {
  if (c >= 0x09 && c <= 0x0D) return true;
  switch (c) {
    case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Blanks at the ends are kept as a single one; trim removes them.
std::u32string collapseSpace(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  bool inRun = false;
  for (char32_t c : text) {
    if (isSpace(c)) {
      if (!inRun) out.push_back(U' ');
      inRun = true;
    } else {
      out.push_back(c);
      inRun = false;
    }
  }
  return out;
}

std::u32string trim(std::u32string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return std::u32string(text.substr(b, e - b));
}

std::string trimUtf8(std::string_view text) { return encode(trim(decode(text))); }

std::size_t utf16Length(std::u32string_view text) {
  std::size_t n = 0;
  for (char32_t c : text) n += c >= 0x10000 ? 2 : 1;
  return n;
}

std::u32string cutUtf16(std::u32string_view text, std::size_t units) {
  std::size_t n = 0, i = 0;
  for (; i < text.size(); ++i) {
    const std::size_t w = text[i] >= 0x10000 ? 2 : 1;
    // Stops before a pair that would not fit: "a" and U+1F600 cut to 2 units leave "a", as 1 + 2
    // exceeds 2.
    if (n + w > units) break;
    n += w;
  }
  return std::u32string(text.substr(0, i));
}

std::string cutUtf16(std::string_view utf8, std::size_t units) {
  return encode(cutUtf16(decode(utf8), units));
}

// An index past the end gives the length of the whole text.
std::size_t utf16Offset(std::u32string_view text, std::size_t i) {
  return utf16Length(text.substr(0, std::min(i, text.size())));
}

namespace {

// Maps one code point to one code point, so the count never changes; anything outside the listed
// ranges comes back as it is.
char32_t lowerOf(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0x80) return c;
  // U+00D7 is the multiplication sign, which has no case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F) {
    // The even-to-odd rule below would give U+0131, the dotless i.
    if (c == 0x130) return U'i';
    // Capitals are odd in these two ranges: U+0139 becomes U+013A.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Elsewhere in the block capitals are even: U+0100 becomes U+0101.
    return (c & 1) ? c : c + 1;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  // These capitals lie 80 below their small letters: U+0401 becomes U+0451.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

}  // namespace

std::string toLower(std::string_view utf8) {
  // Plain ASCII is lowered byte by byte, without decoding.
  bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char ch) { return (ch & 0x80) == 0; });
  if (ascii) {
    std::string out(utf8);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return out;
  }
  std::u32string t = decode(utf8);
  for (char32_t& c : t) c = lowerOf(c);
  return encode(t);
}

// Example: U+10000 starts with the unit D800 and so sorts before U+E000, though its code point is
// higher.
bool lessUtf16(std::string_view a, std::string_view b) {
  // UTF-8 byte order equals code-point order; it differs from UTF-16 order only where a code
  // point above U+FFFF meets one in U+E000..U+FFFF.
  std::u16string ua, ub;
  for (char32_t c : decode(a)) base::appendUtf16(ua, c);
  for (char32_t c : decode(b)) base::appendUtf16(ub, c);
  return ua < ub;
}

// Folds only ASCII letters; other bytes must match exactly. An empty suffix matches every text.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = tail[i], b = suffix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace vellumor::library::detail
