/*
 * Turns unit text such as \kilo\metre\per\second into TeX source. unitToTexWith splits the text
 * into tokens and expands declared units and abbreviations, parseUnits folds the tokens into
 * SiUnit records with signed powers, and formatUnits joins these as the per mode asks. Text that
 * does not expand completely goes to literal, which copies it piece by piece but sends the macros
 * it can expand through the same steps. One budget is passed by reference through both attempts,
 * so work spent on a failed expansion still counts.
 */
#include "kolvane/macros/extensions/si_units.h"

#include <cmath>

#include "kolvane/macros/extensions/si_text.h"

namespace kolvane {

using namespace sitext;

namespace {

// Declared units may refer to each other: eight levels deep at most. One unit argument may also
// produce at most this much (tokens, plus the definition text of every declared unit printed as a
// symbol); past it the argument is a literal unit, so a fan-out of declarations cannot blow up.
constexpr int kMaxDepth = 8;
constexpr long long kExpansionBudget = 65536;

bool isUnitWord(View t) {
  return t == u"\\per" || t == u"\\square" || t == u"\\cubic" || t == u"\\squared" || t == u"\\cubed" ||
         t == u"\\cancel";
}
bool takesArgument(View t) { return t == u"\\tothe" || t == u"\\raiseto" || t == u"\\of" || t == u"\\highlight"; }

// Appends the flattened tokens of text to out. On false, out may hold a partial result that the
// caller must discard. An empty definition has no tokens, so a unit declared that way succeeds and
// adds nothing.
bool expandInto(View text, const SiOptions& o, int depth, long long& budget, std::vector<Text>& out) {
  std::vector<Text> tokens = unitTokens(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Text& t = tokens[i];
    // One character outside a macro or its argument rejects the whole text, so "m/s" fails at the
    // m and ends up in literal.
    if (t.empty() || t[0] != u'\\') return false;
    if (--budget < 0) return false;
    // Declared units are looked up before the built-in tables, so a declaration wins over an
    // abbreviation or symbol of the same name.
    if (const Text* def = o.units().find(t)) {
      // A separate vector keeps the tokens of a failed definition out of the result. A definition
      // such as "kg/m" fails at its first letter, and the unit's own token is kept for parseUnits
      // to print the definition as a symbol.
      std::vector<Text> inner;
      // Reading the definition costs its length, so white space in it cannot make work for free.
      if (depth < kMaxDepth && (budget -= static_cast<long long>(def->size())) >= 0 &&
          expandInto(*def, o, depth + 1, budget, inner)) {
        out.insert(out.end(), inner.begin(), inner.end());
        continue;
      }
      if (budget < 0) return false;
      // This second charge pays for printing the definition, on top of the one for reading it. At
      // the depth limit the reading charge is skipped and only this one applies.
      budget -= static_cast<long long>(def->size());
      if (budget < 0) return false;
      out.push_back(t);
      continue;
    }
    if (const Text* rep = siUnitAbbreviations().find(t)) {
      if (!expandInto(*rep, o, depth + 1, budget, out)) return false;
      continue;
    }
    if (siUnitSymbols().contains(t) || siPrefixSymbols().contains(t) || o.prefixes().contains(t) ||
        o.qualifiers().contains(t) || o.powers().contains(t) || isUnitWord(t)) {
      out.push_back(t);
      continue;
    }
    if (takesArgument(t)) {
      if (i + 1 >= tokens.size()) return false;
      out.push_back(t);
      // The argument is copied without expansion, and stepping i past it keeps the loop from
      // rejecting it as a stray character.
      out.push_back(tokens[++i]);
      budget -= static_cast<long long>(tokens[i].size());
      continue;
    }
    return false;
  }
  return true;
}

// Removes one outer pair of braces, so {2} and 2 read alike. An unbraced argument is a single
// token: \tothe12 hands over 1, and the 2 left behind makes expandInto fail.
Text arg(const Text& token) {
  if (token.size() >= 2 && token.front() == u'{' && token.back() == u'}') return trim(View(token).substr(1, token.size() - 2));
  return trim(token);
}

// Tries integers first, which also admits hex. Empty, unreadable or non-finite text counts as
// power 1, so a bad exponent leaves the unit printed without one.
double readPower(const Text& text) {
  if (auto i = parseInt(text)) return static_cast<double>(*i);
  if (auto d = parseDouble(text); d && std::isfinite(*d)) return *d;
  return 1;
}

Text powerText(double p) { return shortestNumber(p); }

}  // namespace

// Splits into control words, braced groups with their braces, and single characters, dropping
// white space between them: "\m \tothe{-2}" gives \m, \tothe and {-2}. An unclosed group runs to
// the end of the text.
std::vector<std::u16string> unitTokens(std::u16string_view s) {
  std::vector<Text> out;
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == u'\\') {
      size_t j = i + 1;
      while (j < s.size() && isAsciiLetter(s[j])) ++j;
      // A backslash before a non-letter takes that one character along, as in \%. At the end of
      // the text it stands alone.
      if (j == i + 1 && j < s.size()) ++j;
      out.emplace_back(s.substr(i, j - i));
      i = j;
    } else if (c == u'{') {
      int depth = 0;
      size_t j = i;
      for (; j < s.size(); ++j) {
        if (s[j] == u'{') ++depth;
        else if (s[j] == u'}' && --depth == 0) break;
      }
      size_t end = j < s.size() ? j + 1 : s.size();
      out.emplace_back(s.substr(i, end - i));
      i = end;
    } else if (isSpace(c)) {
      ++i;
    } else {
      out.emplace_back(1, c);
      ++i;
    }
  }
  return out;
}

namespace {

std::optional<std::vector<Text>> expandWithin(View text, const SiOptions& o, long long& budget) {
  std::vector<Text> out;
  if (!expandInto(text, o, 0, budget, out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::vector<std::u16string>> expandUnitMacros(std::u16string_view text, const SiOptions& o) {
  long long budget = kExpansionBudget;
  return expandWithin(text, o, budget);
}

// Modifiers written before a unit (prefix, power, \per, highlight, cancel) wait in local variables
// until add uses and clears them. Those written after a unit edit units.back() and do nothing when
// no unit has come yet. Tokens that match no branch are skipped without an error, so validation is
// left to expandInto.
std::vector<SiUnit> parseUnits(const std::vector<std::u16string>& tokens, const SiOptions& o, double multiplier) {
  std::vector<SiUnit> units;
  Text prefix;
  std::optional<double> power;
  bool per = false, sticky = false, cancel = false;
  std::optional<Text> highlight;
  const Text& F = o[u"unit-font-command"];
  auto add = [&](const Text& S) {
    SiUnit u;
    // Plain symbols share one font group with their prefix, so \kilo\metre gives \mathrm{km} when
    // the font command is \mathrm. A symbol that is itself TeX stays outside, and only the prefix
    // is wrapped.
    if (S.empty() || S[0] != u'\\') u.symbol = F + u"{" + prefix + S + u"}";
    else u.symbol = prefix.empty() ? S : F + u"{" + prefix + u"}" + S;
    u.power = power.value_or(1);
    if (per || sticky) u.power = -u.power;
    u.highlight = highlight;
    u.cancelled = cancel;
    units.push_back(std::move(u));
    prefix.clear();
    power.reset();
    per = false;
    highlight.reset();
    cancel = false;
  };
  // Yields empty text past the last token, which readPower turns into 1.
  auto next = [&](size_t& i) -> Text { return i + 1 < tokens.size() ? tokens[++i] : Text(); };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Text& t = tokens[i];
    if (const Text* p = o.prefixes().find(t)) {
      prefix += *p;
    } else if (const Text* p2 = siPrefixSymbols().find(t)) {
      prefix += *p2;
    } else if (const Text* d = o.units().find(t)) {
      add(*d);
    } else if (const Text* s = siUnitSymbols().find(t)) {
      add(*s);
    } else if (const Text* q = o.qualifiers().find(t)) {
      if (!units.empty()) units.back().qualifier = *q;
    } else if (const Text* pw = o.powers().find(t)) {
      // The stored text is a kind and a number, such as "pre:2" or "post:4". "pre" sets the power
      // of the next unit, "post" that of the last one.
      size_t colon = pw->find(u':');
      Text kind = colon == Text::npos ? *pw : pw->substr(0, colon);
      double n = readPower(colon == Text::npos ? Text() : trim(View(*pw).substr(colon + 1)));
      if (kind == u"pre") power = n;
      else if (kind == u"post" && !units.empty()) units.back().power = (units.back().power < 0 ? -1 : 1) * n;
    } else if (t == u"\\per") {
      // add clears per after one unit but leaves sticky alone, so with the option on, later units
      // stay in the denominator too.
      if (o[u"sticky-per"] == u"true") sticky = true;
      else per = true;
    } else if (t == u"\\square") {
      power = 2;
    } else if (t == u"\\cubic") {
      power = 3;
    } else if (t == u"\\raiseto") {
      power = readPower(arg(next(i)));
    } else if (t == u"\\squared" || t == u"\\cubed" || t == u"\\tothe") {
      double v = t == u"\\squared" ? 2 : t == u"\\cubed" ? 3 : readPower(arg(next(i)));
      // The sign left by \per is kept: \per\second\squared goes from -1 to -2, and
      // \per\metre\tothe{-2} ends at 2.
      if (!units.empty()) units.back().power = units.back().power < 0 ? -v : v;
    } else if (t == u"\\of") {
      Text q = arg(next(i));
      if (!units.empty()) units.back().qualifier = q;
    } else if (t == u"\\highlight") {
      highlight = arg(next(i));
    } else if (t == u"\\cancel") {
      cancel = true;
    }
  }
  // A prefix with no unit after it is still printed, as a unit of power 1.
  if (!prefix.empty()) {
    SiUnit u;
    u.symbol = F + u"{" + prefix + u"}";
    units.push_back(std::move(u));
  }
  if (multiplier != 1)
    for (auto& u : units) u.power *= multiplier;
  return units;
}

namespace {

// Builds from the inside out: qualifier, power, cancel, colour. With positive set the minus sign
// is dropped, because the fraction bar or per symbol already expresses it.
Text oneUnit(const SiUnit& u, const SiOptions& o, bool positive) {
  double p = positive ? std::fabs(u.power) : u.power;
  Text T = u.symbol;
  const Text& F = o[u"unit-font-command"];
  bool phrase = false;
  if (u.qualifier) {
    const Text& mode = o[u"qualifier-mode"];
    const Text& q = *u.qualifier;
    if (mode == u"bracket") T = T + u"(" + F + u"{" + q + u"})";
    else if (mode == u"combine") T = T + F + u"{" + q + u"}";
    else if (mode == u"phrase") {
      T = T + o[u"qualifier-phrase"] + F + u"{" + q + u"}";
      phrase = true;
    } else T = T + u"_{" + F + u"{" + q + u"}}";
  }
  if (p != 1) {
    if (std::fabs(p) == 0.5 && o[u"power-half-as-sqrt"] == u"true")
      T = p > 0 ? u"\\sqrt{" + T + u"}" : u"\\sqrt{" + T + u"}^{-1}";
    else if (phrase)
      T = u"(" + T + u")^{" + powerText(p) + u"}";
    else
      T = T + u"^{" + powerText(p) + u"}";
  }
  if (u.cancelled) T = u"\\cancel{" + T + u"}";
  if (u.highlight) T = u"\\textcolor{" + *u.highlight + u"}{" + T + u"}";
  return T;
}

Text joinUnits(const std::vector<Text>& parts, const SiOptions& o) {
  const Text& P = o[u"inter-unit-product"];
  Text out;
  for (const Text& p : parts) {
    if (p.empty()) continue;
    if (!out.empty() && !P.empty()) out += P;
    out += p;
  }
  if (P.empty()) {
    const Text& F = o[u"unit-font-command"];
    out = replaceAll(out, u"}" + F + u"{", u"");
  }
  return out;
}

}  // namespace

// The per mode matters only when some power is negative. Otherwise, and for modes not matched
// below, the units keep their input order with signed powers. pos and neg point into units, which
// must outlive them.
std::u16string formatUnits(const std::vector<SiUnit>& units, const SiOptions& o) {
  std::vector<const SiUnit*> pos, neg;
  for (const auto& u : units) {
    if (u.power > 0) pos.push_back(&u);
    else if (u.power < 0) neg.push_back(&u);
  }
  auto all = [&] {
    std::vector<Text> parts;
    for (const auto& u : units) parts.push_back(oneUnit(u, o, false));
    return joinUnits(parts, o);
  };
  if (neg.empty()) return all();
  auto joined = [&](const std::vector<const SiUnit*>& list, bool positive) {
    std::vector<Text> parts;
    for (const SiUnit* u : list) parts.push_back(oneUnit(*u, o, positive));
    return joinUnits(parts, o);
  };
  Text mode = o.perModeText();
  if (mode == u"power-positive-first") {
    std::vector<Text> parts;
    for (const SiUnit* u : pos) parts.push_back(oneUnit(*u, o, false));
    for (const SiUnit* u : neg) parts.push_back(oneUnit(*u, o, false));
    return joinUnits(parts, o);
  }
  // With nothing in the numerator a 1 stands there, so \per\second becomes 1/s when the per symbol
  // is a slash.
  Text N = pos.empty() ? Text(u"1") : joined(pos, false);
  if (mode == u"fraction") return o[u"fraction-command"] + u"{" + N + u"}{" + joined(neg, true) + u"}";
  if (mode == u"symbol" || mode == u"symbol-or-fraction") {
    Text D = joined(neg, true);
    // Brackets are needed from two units on: J/(mol K) would otherwise read as J/mol times K.
    if (neg.size() >= 2 && o[u"bracket-unit-denominator"] == u"true") D = u"(" + D + u")";
    return N + o[u"per-symbol"] + D;
  }
  if (mode == u"repeated-symbol") {
    Text out = N;
    for (const SiUnit* u : neg) out += o[u"per-symbol"] + oneUnit(*u, o, true);
    return out;
  }
  return all();
}

namespace {

// The text of a group opening at i with `open` (nesting of the same bracket counted); an unclosed
// group runs to the end.
size_t groupEnd(View s, size_t i, char16_t open, char16_t close) {
  int depth = 0;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] == open) ++depth;
    else if (s[j] == close && --depth == 0) return j + 1;
  }
  return s.size();
}

// The four codes beyond ASCII are those the built-in tables print for \micro, \ohm, \angstrom and
// \degree, so such signs join the letters in one font group.
bool isUnitLetter(char16_t c) {
  return isAsciiLetter(c) || c == 0x00B5 || c == 0x03A9 || c == 0x00C5 || c == 0x00B0;
}

// Letters collect in run, and the other branches flush it before they write, which keeps the
// output in input order. "kg.m^2" becomes a group for kg, the product, a group for m, then ^{2}.
Text literal(View s, const SiOptions& o, long long& budget) {
  const Text& F = o[u"unit-font-command"];
  const Text& P = o[u"inter-unit-product"];
  Text out, run;
  auto flush = [&] {
    if (run.empty()) return;
    out += F + u"{" + run + u"}";
    run.clear();
  };
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (isUnitLetter(c)) {
      run.push_back(c);
      ++i;
    } else if (c == u'^') {
      flush();
      size_t j = i + 1;
      while (j < s.size() && isSpace(s[j])) ++j;
      if (j < s.size() && s[j] == u'{') {
        size_t k = j + 1;
        while (k < s.size() && s[k] != u'}') ++k;
        if (k < s.size()) {
          out += u"^" + Text(s.substr(j, k + 1 - j));
          i = k + 1;
          continue;
        }
      } else {
        size_t k = j;
        if (k < s.size() && (s[k] == u'-' || s[k] == u'+' || s[k] == 0x2212)) ++k;
        size_t d = k;
        while (d < s.size() && isDigit(s[d])) ++d;
        if (d > k) {
          out += u"^{" + Text(s.substr(j, d - j)) + u"}";
          i = d;
          continue;
        }
      }
      ++i;  // an unmatched caret is dropped
    } else if (c == u'.' || c == u'~' || c == u' ') {
      flush();
      // Repeated separators give one product, and leading ones give none.
      if (!out.empty() && !endsWith(out, P)) out += P;
      ++i;
    } else if (c == u'\\') {
      flush();
      size_t j = i + 1;
      while (j < s.size() && isAsciiLetter(s[j])) ++j;
      if (j == i + 1) {
        if (j >= s.size()) {
          ++i;
          continue;
        }
        ++j;
      }
      Text word(s.substr(i, j - i));
      // Each macro is expanded on its own. \per is held back because without a unit it would
      // format to nothing; it is copied instead, as is any macro that fails or comes after the
      // budget is spent, together with the bracket groups that follow it.
      auto tokens = word == u"\\per" || budget <= 0 ? std::nullopt : expandWithin(word, o, budget);
      if (tokens) {
        out += formatUnits(parseUnits(*tokens, o, 1), o);
        i = j;
      } else {
        size_t k = j;
        while (k < s.size() && (s[k] == u'{' || s[k] == u'[')) k = groupEnd(s, k, s[k], s[k] == u'{' ? u'}' : u']');
        out += Text(s.substr(i, k - i));
        i = k;
      }
    } else {
      flush();
      out.push_back(c);
      ++i;
    }
  }
  flush();
  return out;
}

}  // namespace

std::u16string unitToTexWith(std::u16string_view text, const SiOptions& o, double multiplier) {
  Text t = trim(text);
  if (t.empty()) return {};
  Text result;
  if (o[u"parse-units"] != u"false") {
    long long budget = kExpansionBudget;
    auto tokens = expandWithin(t, o, budget);
    // literal receives what the failed attempt left of the budget, not a fresh one. The multiplier
    // acts only on text that expanded.
    result = tokens ? formatUnits(parseUnits(*tokens, o, multiplier), o) : literal(t, o, budget);
  } else {
    result = t;
  }
  const Text& uc = o[u"unit-color"];
  const Text& c = uc.empty() ? o[u"color"] : uc;
  return c.empty() ? result : u"\\textcolor{" + c + u"}{" + result + u"}";
}

std::u16string unitToTex(std::u16string_view text, const SiOptions& o) {
  return unitToTexWith(text, o.forUnit(text), 1);
}

}  // namespace kolvane
