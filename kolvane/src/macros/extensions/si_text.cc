/*
 * Reads numbers out of UTF-16 text and writes numbers back as text. Both readers trim first and
 * give nullopt on malformed input, not a partial value, so a caller can try parseInt and then
 * parseDouble on the same text. doubleText rounds to twelve significant digits, while
 * shortestNumber keeps enough digits for the value to read back unchanged. No state is kept
 * between calls.
 */
#include "kolvane/macros/extensions/si_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kolvane::sitext {

std::optional<long long> parseInt(View raw) {
  View s = trimView(raw);
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  int base = 10;
  // More than two characters must follow the sign, so a bare "0x" stays decimal and fails on the
  // x, while "-0x10" gives -16.
  if (s.size() - i > 2 && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  unsigned long long v = 0;
  const unsigned long long limit = neg ? 9223372036854775808ull : 9223372036854775807ull;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    int d;
    if (isDigit(c)) d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return std::nullopt;
    // The test comes before the multiplication because unsigned arithmetic would wrap silently.
    // With a positive v of 922337203685477580, a final 7 passes and an 8 is refused.
    if (v > (limit - static_cast<unsigned long long>(d)) / static_cast<unsigned long long>(base)) return std::nullopt;
    v = v * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(d);
  }
  if (neg) return v == 9223372036854775808ull ? INT64_MIN : -static_cast<long long>(v);
  return static_cast<long long>(v);
}

std::optional<double> parseDouble(View raw) {
  View s = trimView(raw);
  if (s.empty() || s.size() > 400) return std::nullopt;
  std::string a;
  for (char16_t c : s) {
    if (c > 0x7F) return std::nullopt;
    a.push_back(static_cast<char>(c));
  }
  std::string_view body = a;
  bool neg = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    neg = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == "Infinity") return neg ? -INFINITY : INFINITY;
  if (body == "NaN") return NAN;
  // Only the plain decimal grammar: digits, one point, an exponent; no hex, no "inf".
  size_t i = 0, digits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t e = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++e;
    if (e == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  // strtod alone would also take hex and "inf", hence the checks above. An exponent such as 1e999
  // passes them and yields infinity, so callers needing a finite value must test for it.
  double v = std::strtod(a.c_str(), nullptr);
  return v;
}

Text doubleText(double x) {
  if (std::isnan(x)) return u"NaN";
  if (std::isinf(x)) return x < 0 ? u"-Infinity" : u"Infinity";
  char buf[64];
  // The exponent is read from the rounded text, so 999999999999.9 counts as 1e12 and takes the
  // exponent form.
  std::snprintf(buf, sizeof buf, "%.11e", x);
  std::string e(buf);
  size_t ep = e.find('e');
  int exp = std::atoi(e.c_str() + ep + 1);
  std::string out;
  if (exp < -6 || exp >= 12) {
    out = e.substr(0, ep) + "e" + (exp < 0 ? "-" : "+") + std::to_string(exp < 0 ? -exp : exp);
  } else {
    std::snprintf(buf, sizeof buf, "%.*f", 11 - exp, x);
    out = buf;
    // With an exponent of 11 no decimals are printed, and without this test 500000000000 would
    // lose its zeros.
    if (out.find('.') != std::string::npos) {
      while (!out.empty() && out.back() == '0') out.pop_back();
      if (!out.empty() && out.back() == '.') out.pop_back();
    }
  }
  if (out == "-0") out = "-0";
  return ascii(out);
}

Text shortestNumber(double x) {
  // Whole values print as plain digits, where to_chars would turn 100000 into 1e+05. The bound
  // keeps the cast within long long.
  if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) < 1e18) return intText(static_cast<long long>(x));
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return ascii(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

}  // namespace kolvane::sitext
