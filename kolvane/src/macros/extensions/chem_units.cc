// Physical units in chemistry notation: "1.2e3 kJ", "3x10^8 m/s", "kJ//mol".
#include <optional>

#include "kolvane/macros/extensions/chem_formula.h"
#include "kolvane/macros/extensions/si_text.h"

namespace kolvane {

using namespace sitext;

namespace {

// Accepts a plus as well as a minus.
bool isMinus(char16_t c) { return c == u'-' || c == u'+' || c == 0x2212; }

// A signed integer at i: its end, or none.
std::optional<size_t> signedInt(View s, size_t i) {
  size_t j = i;
  if (j < s.size() && isMinus(s[j])) ++j;
  size_t d = j;
  while (d < s.size() && isDigit(s[d])) ++d;
  // A sign with no digit after it is not an integer.
  if (d == j) return std::nullopt;
  return d;
}

bool isUnitChar(char16_t c) {
  return isAsciiLetter(c) || c == 0x00B5 || c == 0x03A9 || c == 0x00C5 || c == 0x00B0 || c == u'%';
}

// Unit letters collect in run and are wrapped together, so each branch that writes to out must
// flush first. "m/s2" gives \mathrm{m}/\mathrm{s}^{2}.
Text units(View s) {
  Text out, run;
  auto flush = [&] {
    if (run.empty()) return;
    out += u"\\mathrm{" + run + u"}";
    run.clear();
  };
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (isUnitChar(c)) {
      run += c == u'%' ? Text(u"\\%") : Text(1, c);
      ++i;
      if (c != u'%') {
        // An integer right after a unit letter is its power, unless a decimal mark follows it.
        if (auto end = signedInt(s, i); end && !(*end < s.size() && (s[*end] == u'.' || s[*end] == u','))) {
          flush();
          out += u"^{" + Text(s.substr(i, *end - i)) + u"}";
          i = *end;
        }
      }
    } else if (c == u'^') {
      flush();
      size_t j = i + 1;
      while (j < s.size() && isSpace(s[j])) ++j;
      // Without an integer the caret is written alone and the text after it is read normally.
      if (auto end = signedInt(s, j)) {
        out += u"^{" + Text(s.substr(j, *end - j)) + u"}";
        i = *end;
      } else {
        out += u"^";
        ++i;
      }
    } else if (c == u'*' || c == u'.' || c == 0x00B7) {
      flush();
      out += u"\\cdot ";
      ++i;
    } else if (c == u' ' || c == u'\t') {
      flush();
      // Blanks before the first output add no space.
      if (!out.empty()) out += u"\\,";
      ++i;
    } else if (c == u'\\') {
      flush();
      size_t j = i + 1;
      while (j < s.size() && isAsciiLetter(s[j])) ++j;
      out += u"\\mathrm{" + Text(s.substr(i, j - i)) + u"}";
      i = j;
    } else {
      flush();
      out.push_back(c);
      ++i;
    }
  }
  flush();
  return out;
}

// Splits at the first double slash: "kJ//mol" becomes a fraction, while a single slash stays on
// the line.
Text unitsOrFraction(View s) {
  size_t at = s.find(u"//");
  if (at == View::npos) return units(s);
  return u"\\frac{" + units(trimView(s.substr(0, at))) + u"}{" + units(trimView(s.substr(at + 2))) + u"}";
}

}  // namespace

std::u16string puToTex(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  size_t numStart = i;
  // From here on, j marks the end of what has been accepted as the number; the text after it is
  // read as units.
  size_t j = i;
  if (j < s.size() && isMinus(s[j])) ++j;
  size_t d = j;
  while (d < s.size() && isDigit(s[d])) ++d;
  // With no leading digits the whole text is units.
  if (d == j) return unitsOrFraction(trimView(s));
  j = d;
  // A decimal mark belongs to the number only if a digit follows it.
  if (j + 1 < s.size() && (s[j] == u'.' || s[j] == u',') && isDigit(s[j + 1])) {
    j += 1;
    while (j < s.size() && isDigit(s[j])) ++j;
  }
  // Digits in brackets right after the number stay with it, as in "1.234(5)".
  if (j < s.size() && s[j] == u'(') {
    size_t k = j + 1;
    while (k < s.size() && isDigit(s[k])) ++k;
    if (k > j + 1 && k < s.size() && s[k] == u')') j = k + 1;
  }
  // The braces keep TeX from adding space after a decimal comma.
  Text out = replaceAll(s.substr(numStart, j - numStart), u",", u"{,}");
  // The optional exponent: a marker, then a signed integer; without the integer there is none.
  size_t k = j;
  while (k < s.size() && isSpace(s[k])) ++k;
  size_t markStart = k;
  bool marker = false;
  if (k < s.size() && (s[k] == u'e' || s[k] == u'E')) {
    ++k;
    marker = true;
  } else if (k < s.size() && (s[k] == u'*' || s[k] == u'x' || s[k] == 0x00D7)) {
    size_t m = k + 1;
    while (m < s.size() && isSpace(s[m])) ++m;
    if (startsWith(s.substr(m), u"10^")) {
      k = m + 3;
      marker = true;
    }
  }
  if (marker) {
    Text mark(s.substr(markStart, k - markStart));
    size_t e = k;
    while (e < s.size() && isSpace(s[e])) ++e;
    // j moves only when an integer follows the marker. In "5 eV" the e is tried as a marker, finds
    // no integer, and the unit is still read as "eV".
    if (auto end = signedInt(s, e)) {
      // A lowercase e or a star gives a dot and the other markers a cross: "1.2e3" becomes
      // 1.2\cdot 10^{3}, "3x10^8" becomes 3\times 10^{8}.
      bool dot = mark == u"e" || startsWith(mark, u"*");
      out += (dot ? u"\\cdot" : u"\\times") + Text(u" 10^{") + Text(s.substr(e, *end - e)) + u"}";
      j = *end;
    }
  }
  View rest = trimView(s.substr(j));
  if (!rest.empty()) out += u"\\," + unitsOrFraction(rest);
  return out;
}

}  // namespace kolvane
