/*
 * Turns colour text into packed ARGB values and returns no value for text it cannot read.
 * parseColor sends a single name or hex form to plainColor, and text with "!" or a leading "-" to
 * colorExpression, which resolves each operand through plainColor in turn. parseModelColor reads
 * the numbers of an explicit model itself but hands "named" values back to parseColor. The name
 * tables are function-local statics, built on first use and only read afterwards.
 */
#include "kolvane/symbols/colors.h"

#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "detail/tables.h"
#include "detail/white_space.h"

namespace kolvane::symbols {
namespace {

bool isSpace(char16_t c) { return detail::isWhiteSpace(c); }

std::u16string_view trim(std::u16string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Always returns at least one part, so parts[0] exists even for empty text. The parts are trimmed
// views into s and are valid only as long as its characters are.
std::vector<std::u16string_view> split(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string_view> parts;
  for (;;) {
    size_t at = s.find(sep);
    parts.push_back(trim(s.substr(0, at)));
    if (at == std::u16string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

// A plain decimal number: optional sign, digits with an optional fraction, optional exponent.
// No "nan", "inf" or hexadecimal forms.
std::optional<double> readDecimal(std::u16string_view s) {
  std::string a;
  size_t i = 0, digits = 0;
  // Copies the run of matching characters into a and returns its length. The narrowing cast is
  // lossless because only ASCII digits pass the predicate used here.
  auto take = [&](auto pred) {
    size_t n = 0;
    while (i < s.size() && pred(s[i])) a.push_back(static_cast<char>(s[i++])), ++n;
    return n;
  };
  auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  // A plus sign is dropped rather than copied, since std::from_chars does not accept one at the
  // front.
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    if (s[i] == u'-') a.push_back('-');
    ++i;
  }
  digits += take(isDigit);
  if (i < s.size() && s[i] == u'.') {
    a.push_back('.'), ++i;
    digits += take(isDigit);
  }
  // Digits on both sides of the point are counted together, so ".5" and "5." get past this check
  // while "." does not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    a.push_back('e'), ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) a.push_back(static_cast<char>(s[i++]));
    if (take(isDigit) == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  // A value too large for a double, such as "1e999", comes back as a range error and is refused.
  if (ec != std::errc() || end != a.data() + a.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> readInRange(std::u16string_view s, double lo, double hi) {
  auto v = readDecimal(s);
  if (!v || *v < lo || *v > hi) return std::nullopt;
  return v;
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Empty text reads as 0 and more than eight digits wrap around, so callers must check the length
// before they use the result.
std::optional<uint32_t> readHex(std::u16string_view s) {
  uint32_t v = 0;
  for (char16_t c : s) {
    int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

uint32_t channel(double v) { return static_cast<uint32_t>(std::round(v)); }
LatexColor opaque(uint32_t r, uint32_t g, uint32_t b) { return {0xFF000000u | r << 16 | g << 8 | b}; }

std::optional<LatexColor> hexColor(std::u16string_view s) {
  if (!s.empty() && s.front() == u'#') s.remove_prefix(1);
  auto v = readHex(s);
  if (!v) return std::nullopt;
  switch (s.size()) {
    case 3: {
      // Multiplying by 17 repeats the hex digit: 0x8 becomes 0x88, so "#f80" is FF, 88, 00.
      uint32_t r = (*v >> 8) & 0xF, g = (*v >> 4) & 0xF, b = *v & 0xF;
      return opaque(r * 17, g * 17, b * 17);
    }
    case 6: return LatexColor{0xFF000000u | *v};
    // Eight digits are read with alpha last, and alpha has to move to the top byte: 11223380
    // becomes 0x80112233.
    case 8: return LatexColor{(*v & 0xFF) << 24 | *v >> 8};
    default: return std::nullopt;
  }
}

using NameMap = std::unordered_map<std::u16string, uint32_t>;
NameMap nameMap(const detail::NamedColor* rows, size_t count) {
  NameMap m;
  // emplace keeps the first row when a name occurs twice.
  for (const auto& r : std::span(rows, count)) m.emplace(r.name, r.argb);
  return m;
}

std::u16string lower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

// The order decides who wins: the caller's colours, then dvips names with exact case, then web
// names ignoring ASCII case, and hex digits last. A defined colour can therefore replace a
// built-in name, or a text that would read as hex.
std::optional<LatexColor> plainColor(std::u16string_view name, const DefinedColors& defined) {
  if (defined)
    if (auto c = defined(name)) return c;
  static const NameMap dvips = nameMap(detail::kDvipsColors, detail::kDvipsColorCount);
  if (auto it = dvips.find(std::u16string(name)); it != dvips.end()) return LatexColor{it->second};
  static const NameMap web = nameMap(detail::kWebColors, detail::kWebColorCount);
  if (auto it = web.find(lower(name)); it != web.end()) return LatexColor{it->second};
  return hexColor(name);
}

std::optional<LatexColor> colorExpression(std::u16string_view text, const DefinedColors& defined) {
  bool complement = false;
  // Each "-" flips the flag, so two of them cancel out.
  while (!text.empty() && text.front() == u'-') {
    complement = !complement;
    text = trim(text.substr(1));
  }
  auto parts = split(text, u'!');
  auto current = plainColor(parts[0], defined);
  if (!current) return std::nullopt;
  // Parts alternate colour, percentage, colour, and mixing runs left to right: in "a!50!b!20!c"
  // the result of a and b is then mixed with c.
  for (size_t i = 1; i < parts.size(); i += 2) {
    auto p = readInRange(parts[i], 0, 100);
    if (!p) return std::nullopt;
    // A percentage with no colour after it mixes with opaque white.
    LatexColor next{0xFFFFFFFF};
    if (i + 1 < parts.size()) {
      auto c = plainColor(parts[i + 1], defined);
      if (!c) return std::nullopt;
      next = *c;
    }
    uint32_t mixed = 0;
    // Mixes all four bytes, alpha included. FFFF0000 at 50 with FF0000FF gives 127.5 for red and
    // for blue, which rounds to 128, so the result is FF800080.
    for (int shift = 0; shift < 32; shift += 8) {
      double a = (current->argb >> shift) & 0xFF, b = (next.argb >> shift) & 0xFF;
      mixed |= channel(a * (*p / 100) + b * (1 - *p / 100)) << shift;
    }
    current = LatexColor{mixed};
  }
  // Applied after all mixing, and only to the colour bits: FF800080 becomes FF7FFF7F with its
  // alpha unchanged.
  if (complement) current->argb = (current->argb & 0xFF000000u) | (~current->argb & 0x00FFFFFFu);
  return current;
}

// An integer 0..255, decimal (with an optional sign) or "0x" hexadecimal.
std::optional<uint32_t> readByte(std::u16string_view s) {
  // Leading zeros are stripped before the two-digit limit is applied, so "0x00ff" is 255 and
  // "0x100" is refused. A bare "0x" falls through to the decimal loop and fails at the "x".
  if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    auto digits = s.substr(2);
    while (digits.size() > 1 && digits.front() == u'0') digits.remove_prefix(1);
    auto h = digits.size() <= 2 ? readHex(digits) : std::nullopt;
    return h;
  }
  bool negative = false;
  if (!s.empty() && (s[0] == u'+' || s[0] == u'-')) negative = s[0] == u'-', s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  uint32_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - u'0');
    // Checking after each digit also keeps v from overflowing on long input.
    if (v > 255) return std::nullopt;
  }
  // "-0" is accepted as 0; other negative values are refused.
  if (negative && v != 0) return std::nullopt;
  return v;
}

}  // namespace

// Unlike plainColor, this ignores defined colours, does not fold case and replaces whatever alpha
// the row has with FF.
std::optional<LatexColor> webColor(std::u16string_view name) {
  static const NameMap web = nameMap(detail::kWebColors, detail::kWebColorCount);
  auto it = web.find(std::u16string(name));
  if (it == web.end()) return std::nullopt;
  return LatexColor{0xFF000000u | (it->second & 0xFFFFFFu)};
}

std::optional<LatexColor> parseColor(std::u16string_view text, const DefinedColors& defined) {
  text = trim(text);
  if (text.find(u'!') != std::u16string_view::npos || (!text.empty() && text.front() == u'-'))
    return colorExpression(text, defined);
  return plainColor(text, defined);
}

std::optional<LatexColor> parseModelColor(std::u16string_view model, std::u16string_view value,
                                          const DefinedColors& defined) {
  // With several models separated by "/", only the first model and the first value are used:
  // "rgb/cmyk" with "1,0,0/0,1,1,0" reads as rgb 1,0,0.
  if (size_t at = model.find(u'/'); at != std::u16string_view::npos) {
    model = trim(model.substr(0, at));
    if (size_t v = value.find(u'/'); v != std::u16string_view::npos) value = value.substr(0, v);
  }
  if (model == u"named") return parseColor(value, defined);
  if (model == u"HTML") {
    auto v = trim(value);
    // Exactly six digits and no "#", unlike the hex form plainColor accepts.
    if (v.size() != 6) return std::nullopt;
    auto h = readHex(v);
    if (!h) return std::nullopt;
    return LatexColor{0xFF000000u | *h};
  }
  auto parts = split(value, u',');
  // Reads exactly n numbers, each from 0 to 1, and gives nothing if the count differs or one of
  // them is out of range.
  auto fractions = [&](size_t n) -> std::optional<std::vector<double>> {
    if (parts.size() != n) return std::nullopt;
    std::vector<double> out;
    for (auto p : parts) {
      auto v = readInRange(p, 0, 1);
      if (!v) return std::nullopt;
      out.push_back(*v);
    }
    return out;
  };
  if (model == u"rgb") {
    auto v = fractions(3);
    if (!v) return std::nullopt;
    return opaque(channel((*v)[0] * 255), channel((*v)[1] * 255), channel((*v)[2] * 255));
  }
  // Model names are case-sensitive: "rgb" takes fractions from 0 to 1, while "RGB" takes whole
  // bytes from 0 to 255.
  if (model == u"RGB") {
    if (parts.size() != 3) return std::nullopt;
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
      auto b = readByte(parts[i]);
      if (!b) return std::nullopt;
      c[i] = *b;
    }
    return opaque(c[0], c[1], c[2]);
  }
  if (model == u"gray") {
    auto v = fractions(1);
    if (!v) return std::nullopt;
    uint32_t g = channel((*v)[0] * 255);
    return opaque(g, g, g);
  }
  if (model == u"cmyk") {
    auto v = fractions(4);
    if (!v) return std::nullopt;
    double k = (*v)[3];
    // Black is added to each ink and the sum capped at 1 so the channel cannot go negative. An ink
    // of 0.25 with k 0.5 gives 0.25 * 255 = 63.75, rounded to 64.
    auto ch = [&](double x) { return channel((1 - std::min(1.0, x + k)) * 255); };
    return opaque(ch((*v)[0]), ch((*v)[1]), ch((*v)[2]));
  }
  return std::nullopt;
}

}  // namespace kolvane::symbols
