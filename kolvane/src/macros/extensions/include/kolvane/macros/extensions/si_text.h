#pragma once

// Small text helpers shared by the unit and chemistry converters. All work on UTF-16 text, the
// engine's one text form, and look at ASCII only unless they say otherwise.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane::sitext {

using Text = std::u16string;
using View = std::u16string_view;

inline bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
inline bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
inline bool isAlnum(char16_t c) { return isAsciiLetter(c) || isDigit(c); }

// White space as regular-expression \s knows it (ASCII controls, no-break and the Unicode spaces).
inline bool isSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

inline View trimView(View s) {
  size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}
inline Text trim(View s) { return Text(trimView(s)); }
inline Text trimLeft(View s) {
  size_t a = 0;
  while (a < s.size() && isSpace(s[a])) ++a;
  return Text(s.substr(a));
}
inline bool isBlank(View s) { return trimView(s).empty(); }

inline bool startsWith(View s, View p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }
inline bool endsWith(View s, View p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }
inline bool contains(View s, View p) { return s.find(p) != View::npos; }
inline bool containsDigit1to9(View s) {
  for (char16_t c : s)
    if (c >= u'1' && c <= u'9') return true;
  return false;
}

inline Text replaceAll(View s, View from, View to) {
  if (from.empty()) return Text(s);
  Text out;
  size_t i = 0;
  while (true) {
    size_t j = s.find(from, i);
    if (j == View::npos) break;
    out.append(s.substr(i, j - i));
    out.append(to);
    i = j + from.size();
  }
  out.append(s.substr(i));
  return out;
}

// Pieces between separators; empty pieces are kept.
inline std::vector<Text> split(View s, char16_t sep) {
  std::vector<Text> out;
  size_t i = 0;
  while (true) {
    size_t j = s.find(sep, i);
    if (j == View::npos) {
      out.emplace_back(s.substr(i));
      return out;
    }
    out.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
}

// Whether the text ends with a control word (a backslash and one or more ASCII letters).
inline bool endsWithControlWord(View s) {
  size_t i = s.size();
  while (i > 0 && isAsciiLetter(s[i - 1])) --i;
  return i < s.size() && i > 0 && s[i - 1] == u'\\';
}

// Drops a partial control word at the very end (a backslash and any number of letters). A
// backslash that ends a double backslash is a finished command and stays.
inline Text dropPartialControlWord(View s) {
  size_t i = s.size();
  while (i > 0 && isAsciiLetter(s[i - 1])) --i;
  size_t slashes = 0;
  while (slashes < i && s[i - 1 - slashes] == u'\\') ++slashes;
  if (slashes % 2 == 1) return Text(s.substr(0, i - 1));
  return Text(s);
}

// Leading zeros removed, the last character always kept.
inline Text stripLeadingZeros(View s) {
  size_t i = 0;
  while (i + 1 < s.size() && s[i] == u'0') ++i;
  return Text(s.substr(i));
}

inline Text ascii(std::string_view s) { return Text(s.begin(), s.end()); }

// Decimal text of an integer.
inline Text intText(long long v) {
  std::string s = std::to_string(v);
  return Text(s.begin(), s.end());
}

// Reads an integer: optional sign, then decimal digits or hexadecimal digits after "0x". None when
// the text is no integer or does not fit in 64 bits.
std::optional<long long> parseInt(View s);
// Reads a decimal number the way a floating-point reader does (sign, digits, point, exponent,
// "Infinity", "NaN"). None when the whole text is not such a number.
std::optional<double> parseDouble(View s);
// Twelve significant digits: exponent notation below 1e-6 and from 1e12, trailing zeros dropped.
Text doubleText(double x);
// An integral value without a point, any other in the shortest text that reads back the same.
Text shortestNumber(double x);

}  // namespace kolvane::sitext
