// The rules are hand-written matchers rather than regular expressions: they run on stored and
// pasted text, and each pattern here is small enough to read as code.
#include "vellumor_formula/rules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vellumor::formula {

namespace {

// Tests plain ASCII ranges on the UTF-16 code unit itself, so the answer depends on no locale and
// takes no narrowing. Accented letters are not included here; isLetter adds them on its own.
bool asciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool asciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool lower(char16_t c) { return c >= u'a' && c <= u'z'; }
// Beyond ASCII white space this takes the no-break space, the byte order mark, the line and
// paragraph separators and the Unicode space characters, since pasted text often carries them.
// trimmed strips these characters and isUnit splits on them.
bool blank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xA0 ||
         c == 0xFEFF || c == 0x2028 || c == 0x2029 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}
bool wordChar(char16_t c) { return asciiLetter(c) || asciiDigit(c) || c == u'_'; }

// The size test has to come first: the subtraction is unsigned and would wrap for a text shorter
// than the tail.
bool endsWith(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Case is significant in these symbols: "Co" is one element, while "CO" is not in the table and
// has to be read as two.
constexpr std::array<std::u16string_view, 118> kElements = {
    u"H",  u"He", u"Li", u"Be", u"B",  u"C",  u"N",  u"O",  u"F",  u"Ne", u"Na", u"Mg", u"Al", u"Si", u"P",
    u"S",  u"Cl", u"Ar", u"K",  u"Ca", u"Sc", u"Ti", u"V",  u"Cr", u"Mn", u"Fe", u"Co", u"Ni", u"Cu", u"Zn",
    u"Ga", u"Ge", u"As", u"Se", u"Br", u"Kr", u"Rb", u"Sr", u"Y",  u"Zr", u"Nb", u"Mo", u"Tc", u"Ru", u"Rh",
    u"Pd", u"Ag", u"Cd", u"In", u"Sn", u"Sb", u"Te", u"I",  u"Xe", u"Cs", u"Ba", u"La", u"Ce", u"Pr", u"Nd",
    u"Pm", u"Sm", u"Eu", u"Gd", u"Tb", u"Dy", u"Ho", u"Er", u"Tm", u"Yb", u"Lu", u"Hf", u"Ta", u"W",  u"Re",
    u"Os", u"Ir", u"Pt", u"Au", u"Hg", u"Tl", u"Pb", u"Bi", u"Po", u"At", u"Rn", u"Fr", u"Ra", u"Ac", u"Th",
    u"Pa", u"U",  u"Np", u"Pu", u"Am", u"Cm", u"Bk", u"Cf", u"Es", u"Fm", u"Md", u"No", u"Lr", u"Rf", u"Db",
    u"Sg", u"Bh", u"Hs", u"Mt", u"Ds", u"Rg", u"Cn", u"Nh", u"Fl", u"Mc", u"Lv", u"Ts", u"Og"};

// The escapable characters of text mode.
constexpr std::u16string_view kEscaped = u"{}$&#%_^~";

// One piece of a unit expression: a unit with an optional exponent ("^-2", "3").
bool exponentOnly(std::u16string_view s) {
  // An empty string passes, because a unit without an exponent is the common case. "^-2", "-1" and
  // "3" pass as well; a lone "^" or "-" fails because at least one digit must follow.
  size_t i = 0;
  if (s.empty()) return true;
  if (s[i] == u'^') ++i;
  if (i < s.size() && s[i] == u'-') ++i;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (!asciiDigit(s[i])) return false;
  return true;
}

bool unitPart(std::u16string_view part) {
  // Built once, on the first call, as the product of 11 prefixes and 22 bases plus seven units
  // that take no prefix. The product is purely mechanical, so it also holds combinations nobody
  // writes.
  static const std::vector<std::u16string> heads = [] {
    // Heads are compared code unit by code unit: micro is U+00B5 here and the ohm below is U+03A9,
    // so the similar-looking U+03BC and U+2126 do not match.
    const std::u16string_view prefixes[] = {u"", u"G", u"M", u"k", u"h", u"d", u"c", u"m", u"\u00B5", u"u", u"n"};
    const std::u16string_view bases[] = {u"m",  u"s",   u"g", u"N", u"J",  u"W",  u"V",   u"A",
                                         u"Hz", u"Pa",  u"mol", u"K", u"C", u"L",  u"l",  u"eV",
                                         u"Wh", u"bar", u"\u03A9", u"ohm", u"T", u"F"};
    std::vector<std::u16string> out;
    for (auto p : prefixes)
      for (auto b : bases) out.push_back(std::u16string(p) + std::u16string(b));
    for (auto s : {u"h", u"min", u"\u00B0C", u"degC", u"\u00B0", u"deg", u"%"}) out.emplace_back(s);
    return out;
  }();
  // A head that matches is not enough; the rest must be an exponent, otherwise the search goes on.
  // For "min" the head "m" leaves "in", which is no exponent, and the later head "min" then leaves
  // nothing and matches. The order of the heads therefore does not affect the answer.
  for (const auto& h : heads)
    if (part.substr(0, h.size()) == h && exponentOnly(part.substr(h.size()))) return true;
  return false;
}

// Whole-word replacement with the word boundaries of regular expressions (ASCII word characters).
std::u16string replaceWord(const std::u16string& text, std::u16string_view word, std::u16string_view by) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    // Near the end of the text compare sees a shorter piece, which is unequal to the word, so no
    // separate length check is needed.
    if (text.compare(i, word.size(), word) == 0) {
      const bool before = i == 0 || !wordChar(text[i - 1]);
      const size_t end = i + word.size();
      const bool after = end >= text.size() || !wordChar(text[end]);
      if (before && after) {
        out += by;
        i = end;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

}  // namespace

// Returns a copy of its own, so the result may outlive the text passed in. Text made only of
// blanks gives an empty string; the second loop stops at a and cannot run past the start.
std::u16string trimmed(std::u16string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return std::u16string(text.substr(a, b - a));
}

// Accepts exactly one UTF-16 code unit, so a surrogate pair or a letter with a combining mark is
// refused. The Latin-1 range has two gaps, at 0xD7 and 0xF7, which are the multiplication and
// division signs.
bool isLetter(std::u16string_view t) {
  if (t.size() != 1) return false;
  const char16_t c = t[0];
  return asciiLetter(c) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

bool isDigit(std::u16string_view t) { return t.size() == 1 && asciiDigit(t[0]); }

std::u16string escapeText(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c == u'\\') {
      // The empty braces end the command name; without them a following letter would join it, as
      // in "\backslashc". So "a_b\c" becomes "a\_b\backslash{}c".
      out += u"\\backslash{}";
      continue;
    }
    if (kEscaped.find(c) != std::u16string_view::npos) out.push_back(u'\\');
    out.push_back(c);
  }
  return out;
}

std::u16string unescapeText(std::u16string_view text) {
  std::u16string s(text);
  auto replaceAll = [](std::u16string& t, std::u16string_view from, std::u16string_view to) {
    std::u16string out;
    size_t i = 0;
    while (i < t.size()) {
      if (t.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
      } else {
        out.push_back(t[i++]);
      }
    }
    t = std::move(out);
  };
  // The form with braces must be replaced first. The shorter pattern would match inside it and
  // leave a stray "{}" in the text.
  replaceAll(s, u"\\backslash{}", u"\\");
  replaceAll(s, u"\\backslash", u"\\");
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a backslash before one of the escapable characters is dropped; any other, including one
    // at the very end, stays. For "\backslash{}\{" the replacements above give "\\{", and this
    // loop keeps the first backslash, because another backslash follows it, and turns the rest
    // into "{", giving "\{".
    if (s[i] == u'\\' && i + 1 < s.size() && kEscaped.find(s[i + 1]) != std::u16string_view::npos) {
      out.push_back(s[++i]);
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

// Splits the text at blanks, slashes, asterisks and middle dots and asks unitPart about each
// piece: "kg*m/s^2" gives "kg", "m" and "s^2", all units. A number in front, as in "5 m", makes
// the whole text fail.
bool isUnit(std::u16string_view text) {
  const std::u16string t = trimmed(text);
  std::vector<std::u16string_view> parts;
  // The parts are views into t, so t has to stay alive and unchanged until the check at the end.
  std::u16string_view v(t);
  size_t start = 0;
  auto sep = [](char16_t c) { return blank(c) || c == u'/' || c == u'*' || c == 0xB7; };
  // The index runs one past the last character so that the final part is closed like the others.
  // Neighbouring separators produce no empty part.
  for (size_t i = 0; i <= v.size(); ++i) {
    if (i == v.size() || sep(v[i])) {
      if (i > start) parts.push_back(v.substr(start, i - start));
      start = i + 1;
    }
  }
  // all_of is true for an empty list, so text that is blank or only separators has to be refused
  // here.
  if (parts.empty()) return false;
  return std::all_of(parts.begin(), parts.end(), unitPart);
}

// Replaces whole words only, so "ohm^2" changes while "kohm" stays as typed. "deg" cannot match
// inside "degC", since the C that follows is a word character.
std::u16string unitNice(std::u16string_view text) {
  std::u16string s = trimmed(text);
  s = replaceWord(s, u"ohm", u"\u03A9");
  s = replaceWord(s, u"degC", u"\u00B0C");
  s = replaceWord(s, u"deg", u"\u00B0");
  return s;
}

// Turns a typed ion into LaTeX with a raised charge: "Ca2+" becomes "Ca^{2+}" and "SO42-" becomes
// "SO4^{2-}". Text that does not fit the pattern comes back unchanged, including a charge already
// written with "^".
std::u16string chemPrep(std::u16string_view text) {
  // coefficient digits, formula (capital, then the shortest run of letters, digits, parentheses),
  // the last run of digits, a sign at the very end
  const size_t n = text.size();
  if (n < 3) return std::u16string(text);
  const char16_t sign = text[n - 1];
  if (sign != u'+' && sign != u'-') return std::u16string(text);
  size_t d = n - 1;
  while (d > 0 && asciiDigit(text[d - 1])) --d;
  // A sign without digits before it, as in "Na+", is left alone.
  if (d == n - 1) return std::u16string(text);
  size_t c = 0;
  while (c < n && asciiDigit(text[c])) ++c;
  // The order of the two tests matters: c is known to lie before the digits, and so inside the
  // text, only once the first has failed. "12+" stops here because nothing is left for a formula.
  if (c >= d || !upper(text[c])) return std::u16string(text);
  for (size_t i = c + 1; i < d; ++i)
    if (!asciiLetter(text[i]) && !asciiDigit(text[i]) && text[i] != u'(' && text[i] != u')')
      return std::u16string(text);
  // The formula part must leave at least one digit for the charge; with the shortest formula
  // the digits are the whole trailing run.
  const std::u16string_view coeff = text.substr(0, c), formula = text.substr(c, d - c),
                            digits = text.substr(d, n - 1 - d);
  // A single symbol such as "Ca" has no subscript to share the digits with, so all of them are the
  // charge. For a longer formula only the last digit is the charge, and those before it stay as
  // the subscript.
  const bool simple = formula.size() == 1 || (formula.size() == 2 && lower(formula[1]));
  std::u16string out(coeff);
  out += formula;
  if (simple) {
    out += u"^{";
    out += digits;
  } else if (digits.size() >= 2) {
    out += digits.substr(0, digits.size() - 1);
    out += u"^{";
    out += digits.substr(digits.size() - 1);
  } else {
    // One digit after a compound could only be its subscript, as in "NH4+", so no digit is left
    // for the charge.
    return std::u16string(text);
  }
  out.push_back(sign);
  out.push_back(u'}');
  return out;
}

// Undoes chemPrep for editing: "SO4^{2-}" becomes "SO42-". An opening brace goes only when it
// directly follows a caret, whereas a closing brace is dropped wherever it stands.
std::u16string chemUnprep(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'^') {
      if (i + 1 < text.size() && text[i + 1] == u'{') ++i;
      continue;
    }
    if (text[i] == u'}') continue;
    out.push_back(text[i]);
  }
  return out;
}

bool isElement(std::u16string_view symbol) {
  return std::find(kElements.begin(), kElements.end(), symbol) != kElements.end();
}

// Peels off a trailing charge, then a state such as "(aq)", and requires what remains to read
// completely as element symbols, digits and parentheses. The chemistry flag admits words whose
// letters alone prove little, such as "e-" or "CO".
bool isChemical(std::u16string_view word, bool chemistry) {
  if (word == u"e-" || word == u"e^-") return chemistry;
  std::u16string_view rest = word;
  // trailing charge: optional "^", optional "{", digits, a sign, optional "}"
  bool charged = false;
  {
    size_t e = rest.size();
    if (e > 0 && rest[e - 1] == u'}') --e;
    if (e > 0 && (rest[e - 1] == u'+' || rest[e - 1] == u'-')) {
      size_t s = e - 1;
      while (s > 0 && asciiDigit(rest[s - 1])) --s;
      // Brace and caret are each optional, so "SO4^{2-}" leaves "SO4". For "SO42-" the scan takes
      // both digits and leaves "SO", which does no harm because the charge is recorded separately.
      if (s > 0 && rest[s - 1] == u'{') --s;
      if (s > 0 && rest[s - 1] == u'^') --s;
      rest = rest.substr(0, s);
      charged = true;
    }
  }
  // Has to be read before the suffix is cut off below, since afterwards nothing shows that there
  // was one.
  const bool state = endsWith(rest, u"(aq)") || endsWith(rest, u"(s)") || endsWith(rest, u"(l)") ||
                     endsWith(rest, u"(g)");
  if (rest.size() >= 3 && rest.back() == u')') {
    size_t open = rest.size() - 1;
    // Counting up to three letters is enough to tell a suffix of one or two from a longer one,
    // which is kept. "NaCl(aq)" is cut to "NaCl", while the capitals in "Fe(OH)" stop the scan at
    // once.
    size_t k = open;
    while (k > 0 && lower(rest[k - 1]) && open - k < 3) --k;
    const size_t letters = open - k;
    if (k > 0 && rest[k - 1] == u'(' && letters >= 1 && letters <= 2) rest = rest.substr(0, k - 1);
  }
  if (rest.empty() || !upper(rest[0])) return false;
  const bool digit = std::any_of(rest.begin(), rest.end(), asciiDigit);
  const bool paren = rest.find_first_of(u"()") != std::u16string_view::npos;
  int elements = 0;
  bool twoLetter = false;
  for (size_t i = 0; i < rest.size();) {
    const char16_t c = rest[i];
    if (upper(c)) {
      ++elements;
      // The two-letter symbol is tried first, so "Co" counts as one element and "CO" as two. If
      // the pair is no element, the capital is tried alone, and its lowercase letter then fails
      // the word in the next round.
      if (rest.size() - i >= 2 && lower(rest[i + 1]) && isElement(rest.substr(i, 2))) {
        twoLetter = true;
        i += 2;
      } else {
        if (!isElement(rest.substr(i, 1))) return false;
        ++i;
      }
    } else if (asciiDigit(c) || c == u'(' || c == u')') {
      ++i;
    } else {
      return false;
    }
  }
  if (elements == 0) return false;
  // Valid symbols alone are not enough, because short capital words can be spelled with them. A
  // digit, charge, two-letter symbol, parenthesis or state settles it, as in "H2O" or "H+"; "NO"
  // counts only with the chemistry flag, and a bare "C" not even then.
  return digit || charged || twoLetter || paren || state || (chemistry && elements > 1);
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::map<std::u16string, std::u16string>& shortcuts() {
  static const std::map<std::u16string, std::u16string> table = [] {
    // (typed key, LaTeX, template) in the order of the shortcut groups; only keys made of ASCII
    // letters enter the map (the others are typing rules of their own).
    struct Row {
      std::u16string_view key, latex, tmpl;
    };
    static constexpr Row rows[] = {
        {u"1/2", u"\\frac{1}{2}", u""},
        {u"x^2", u"x^2", u""},
        {u"x_1", u"x_1", u""},
        {u"sqrt", u"\\sqrt{x}", u"\\sqrt{#?}"},
        {u"root", u"\\sqrt[3]{x}", u"\\sqrt[#?]{#?}"},
        {u"abs", u"\\left|x\\right|", u"\\left|#?\\right|"},
        {u"vec", u"\\vec{v}", u"\\vec{#?}"},
        {u"bar", u"\\overline{AB}", u"\\overline{#?}"},
        {u"*", u"\\cdot", u""},
        {u"xx", u"\\times", u""},
        {u"+-", u"\\pm", u""},
        {u"<=", u"\\le", u""},
        {u">=", u"\\ge", u""},
        {u"!=", u"\\ne", u""},
        {u"~=", u"\\approx", u""},
        {u"->", u"\\to", u""},
        {u"=>", u"\\Rightarrow", u""},
        {u"<=>", u"\\Leftrightarrow", u""},
        {u"deg", u"30^{\\circ}", u"^{\\circ}"},
        {u"inf", u"\\infty", u""},
        {u"...", u"\\ldots", u""},
        {u"perp", u"\\perp", u""},
        {u"para", u"\\parallel", u""},
        {u"angle", u"\\angle", u""},
        {u"NN", u"\\mathbb{N}", u""},
        {u"ZZ", u"\\mathbb{Z}", u""},
        {u"QQ", u"\\mathbb{Q}", u""},
        {u"RR", u"\\mathbb{R}", u""},
        {u"sin", u"\\sin", u""},
        {u"cos", u"\\cos", u""},
        {u"tan", u"\\tan", u""},
        {u"ln", u"\\ln", u""},
        {u"log", u"\\log", u""},
        {u"exp", u"\\exp", u""},
        {u"lim", u"\\lim", u""},
        {u"min", u"\\min", u""},
        {u"max", u"\\max", u""},
        {u"int", u"\\int", u""},
        {u"sum", u"\\sum", u""},
        {u"prod", u"\\prod", u""},
        {u"alpha", u"\\alpha", u""},
        {u"beta", u"\\beta", u""},
        {u"gamma", u"\\gamma", u""},
        {u"delta", u"\\delta", u""},
        {u"epsilon", u"\\varepsilon", u""},
        {u"eta", u"\\eta", u""},
        {u"theta", u"\\theta", u""},
        {u"lambda", u"\\lambda", u""},
        {u"mu", u"\\mu", u""},
        {u"nu", u"\\nu", u""},
        {u"pi", u"\\pi", u""},
        {u"rho", u"\\rho", u""},
        {u"sigma", u"\\sigma", u""},
        {u"tau", u"\\tau", u""},
        {u"phi", u"\\varphi", u""},
        {u"omega", u"\\omega", u""},
        {u"Gamma", u"\\Gamma", u""},
        {u"Delta", u"\\Delta", u""},
        {u"Theta", u"\\Theta", u""},
        {u"Lambda", u"\\Lambda", u""},
        {u"Sigma", u"\\Sigma", u""},
        {u"Phi", u"\\Phi", u""},
        {u"Omega", u"\\Omega", u""},
        // Greek names beyond the school set, so none is read as a shorter name inside it.
        {u"zeta", u"\\zeta", u""},
        {u"iota", u"\\iota", u""},
        {u"kappa", u"\\kappa", u""},
        {u"chi", u"\\chi", u""},
        {u"psi", u"\\psi", u""},
        {u"upsilon", u"\\upsilon", u""},
        {u"Xi", u"\\Xi", u""},
        {u"Pi", u"\\Pi", u""},
        {u"Psi", u"\\Psi", u""},
        {u"Upsilon", u"\\Upsilon", u""},
    };
    std::map<std::u16string, std::u16string> m;
    // These two go in before the rows; emplace keeps an entry that already exists, so a row added
    // later under the same key would not replace them.
    m[u"hbar"] = u"\\hbar";
    m[u"infty"] = u"\\infty";
    for (const Row& r : rows) {
      if (r.key.empty() || !std::all_of(r.key.begin(), r.key.end(), asciiLetter)) continue;
      // The template wins where there is one: "sqrt" inserts "\sqrt{#?}" and "deg" only
      // "^{\circ}", not the sample "30^{\circ}". Without a template the LaTeX is used itself, as
      // for "inf".
      m.emplace(std::u16string(r.key), std::u16string(r.tmpl.empty() ? r.latex : r.tmpl));
    }
    return m;
  }();
  return table;
}

// The shortcuts whose key starts with a capital: besides Greek names such as "Gamma" this takes in
// "NN" or "RR". Keys and values are copied once, from the table that shortcuts() has finished
// building by then.
const std::map<std::u16string, std::u16string>& capitalWords() {
  static const std::map<std::u16string, std::u16string> table = [] {
    std::map<std::u16string, std::u16string> m;
    for (const auto& [k, v] : shortcuts())
      if (!k.empty() && upper(k[0])) m.emplace(k, v);
    return m;
  }();
  return table;
}

}  // namespace vellumor::formula
