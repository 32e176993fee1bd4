/*
 * Turns lengths, colours and doubles into text and reads lengths back from text.
 * Dimension::toString and parseDimension share one table of written unit names, so printed lengths
 * can be parsed again, though tiny values come back rounded and infinities as the finite limit
 * they print as. Numbers are formatted into narrow buffers and widened to UTF-16 at the end.
 */
#include "kolvane/ast/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kolvane {

namespace {

// Copies each char to one UTF-16 unit without decoding, so it suits ASCII only, which is all the
// callers here pass.
std::u16string widen(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Both tables are indexed by the enum's numeric value. Adding or moving a unit means changing
// LengthUnit, both tables and the bound 15 in unitFromName together.
constexpr const char16_t* kNames[] = {u"pt", u"mm", u"cm", u"in", u"bp", u"pc", u"dd", u"cc",
                                      u"nd", u"nc", u"sp", u"px", u"em", u"ex", u"mu"};
constexpr const char* kMembers[] = {"pt", "mm", "cm", "inch", "bp", "pc", "dd", "cc",
                                    "nd", "nc", "sp", "px", "em", "ex", "mu"};

}  // namespace

// Units without a case, such as em, ex and mu, depend on the font and give NaN, which carries
// through later arithmetic instead of passing for a length.
double points(LengthUnit u) {
  switch (u) {
    case LengthUnit::pt: return 1.0;
    case LengthUnit::mm: return 2.8452755905511813;
    case LengthUnit::cm: return 28.45275590551181;
    case LengthUnit::inch: return 72.27;
    case LengthUnit::bp: return 1.00375;
    case LengthUnit::pc: return 12.0;
    case LengthUnit::dd: return 1.070008643042351;
    case LengthUnit::cc: return 12.84010371650821;
    case LengthUnit::nd: return 1.0669781931464175;
    case LengthUnit::nc: return 12.80373831775701;
    case LengthUnit::sp: return 1.0 / 65536.0;
    case LengthUnit::px: return 1.00375;
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

std::u16string_view writtenName(LengthUnit u) { return kNames[static_cast<int>(u)]; }

std::optional<LengthUnit> unitFromName(std::u16string_view name) {
  for (int i = 0; i < 15; ++i)
    if (name == kNames[i]) return static_cast<LengthUnit>(i);
  return std::nullopt;
}

std::u16string toString(LengthUnit u) { return u"LengthUnit." + widen(kMembers[static_cast<int>(u)]); }

std::u16string Dimension::toString() const {
  // NaN fails the comparison with 0 and so takes the positive text.
  if (std::isnan(value) || std::isinf(value)) return value < 0 ? u"-16383.99999pt" : u"16383.99999pt";
  // The largest double has 309 digits in fixed notation, plus a sign, so it fits.
  char buf[400];
  std::string num;
  if (value == std::floor(value)) {
    // -0.0 equals 0 and is replaced here, or it would print as -0.
    double v = value == 0 ? 0.0 : value;
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
    num.assign(buf, r.ptr);
  } else if (std::fabs(value) >= 0.0001) {
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // so 72.27 stays 72.27.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    num.assign(buf, r.ptr);
  } else {
    // For -0.000004 this gives -0.00000, which is trimmed to -0. and then -0, and finally becomes
    // 0. The zeros must go before the point can be the last character.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 5);
    num.assign(buf, r.ptr);
    while (!num.empty() && num.back() == '0') num.pop_back();
    if (!num.empty() && num.back() == '.') num.pop_back();
    if (num == "-0") num = "0";
  }
  return widen(num) + std::u16string(writtenName(unit));
}

std::u16string LatexColor::toString() const {
  char buf[16];
  unsigned a = argb >> 24, rgb = argb & 0xFFFFFF;
  if (a == 255) std::snprintf(buf, sizeof buf, "#%06x", rgb);
  else std::snprintf(buf, sizeof buf, "#%06x%02x", rgb, a);
  return widen(buf);
}

bool isEcmaSpace(char16_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::optional<Dimension> parseDimension(std::u16string_view t) {
  size_t i = 0, n = t.size();
  auto ws = [&] { while (i < n && isEcmaSpace(t[i])) ++i; };
  // The bounds check lives in here, so callers may look one place ahead.
  auto digit = [&](size_t k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
  ws();
  // Counts minus signs and skips plus signs; an odd count negates the result, so ---3pt is -3pt.
  int minus = 0;
  while (i < n && (t[i] == u'-' || t[i] == u'+')) minus += t[i++] == u'-';
  ws();
  std::string number;
  if (digit(i)) {
    while (digit(i)) number.push_back(static_cast<char>(t[i++]));
    if (i < n && (t[i] == u'.' || t[i] == u',')) {
      ++i;
      // A comma is stored as a point because from_chars accepts no other separator.
      number.push_back('.');
      while (digit(i)) number.push_back(static_cast<char>(t[i++]));
    }
  } else if (i < n && (t[i] == u'.' || t[i] == u',') && digit(i + 1)) {
    ++i;
    number = "0.";
    while (digit(i)) number.push_back(static_cast<char>(t[i++]));
  } else {
    return std::nullopt;
  }
  ws();
  auto letter = [&](size_t k) { return k < n && ((t[k] >= u'a' && t[k] <= u'z') || (t[k] >= u'A' && t[k] <= u'Z')); };
  if (!letter(i) || !letter(i + 1)) return std::nullopt;
  std::u16string_view unitText = t.substr(i, 2);
  i += 2;
  ws();
  if (i != n) return std::nullopt;
  auto unit = unitFromName(unitText);
  if (!unit) return std::nullopt;
  // Both branches that get here stored at least one digit, so back() is valid.
  if (number.back() == '.') number.pop_back();
  // from_chars leaves v untouched when out of range, so without the strtod fallback 400 nines
  // would read as 0 instead of infinity.
  double v = 0;
  // Too many digits for a double: the value is huge, and the callers' clamps report it.
  if (std::from_chars(number.data(), number.data() + number.size(), v).ec == std::errc::result_out_of_range)
    v = std::strtod(number.c_str(), nullptr);
  return Dimension{minus % 2 ? -v : v, *unit};
}

// Splits the shortest scientific form into digits and exponent, then lays the digits out again.
// For 123.456 these are 123456 and 2, so the point goes after the third digit.
std::u16string formatDouble(double v) {
  // NaN and infinity must leave early, as their text has no exponent to split off.
  if (std::isnan(v)) return u"NaN";
  if (std::isinf(v)) return v < 0 ? u"-Infinity" : u"Infinity";
  if (v == 0) return std::signbit(v) ? u"-0.0" : u"0.0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);  // "-1.2345e+05"
  bool neg = sci[0] == '-';
  if (neg) sci.erase(0, 1);
  size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  int exp = std::stoi(sci.substr(e + 1));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  std::string out;
  double a = std::fabs(v);
  if (a < 1e-6 || a >= 1e21) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp < 0 ? "e-" : "e+";
    out += std::to_string(exp < 0 ? -exp : exp);
  } else if (exp < 0) {
    // For 0.000001 the exponent is -6, giving five zeros before the digit 1.
    out = "0." + std::string(-exp - 1, '0') + digits;
  } else if (static_cast<size_t>(exp) + 1 >= digits.size()) {
    // For 120 the digits are 12 and the exponent 2, so one zero is added: 120.0.
    out = digits + std::string(exp + 1 - digits.size(), '0') + ".0";
  } else {
    out = digits.substr(0, exp + 1) + "." + digits.substr(exp + 1);
  }
  return widen((neg ? "-" : "") + out);
}

}  // namespace kolvane
