// Derivatives and differentials written from a function, a list of variables and key=value
// settings (\odv, \pdv, ..., \odif, ...). Arguments are read raw and recorded, so that a use with
// the physics shape (\pdv{x}, \pdv{f}{x}{y}) can be handed back to the physics definition with the
// input exactly as typed. The total order of a mixed derivative is summed, simplified and sorted
// as a small expression; its integer maths is checked, and an overflow gives up the summing.

#include <algorithm>
#include <map>
#include <set>

#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/derivative.h"
#include "kolvane/macros/extensions/maps.h"

namespace kolvane::extensions {

namespace {

using Pair = std::pair<std::u16string, std::u16string>;
using Strings = std::vector<std::u16string>;

std::u16string num(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

std::u16string join(const Strings& v, std::u16string_view sep) {
  std::u16string s;
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) s += sep;
    s += v[i];
  }
  return s;
}

// The search goes on behind the inserted text, so to may contain from without looping, but from
// must not be empty.
std::u16string replaceAll(std::u16string s, std::u16string_view from, std::u16string_view to) {
  for (size_t i = s.find(from); i != std::u16string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

bool contains(const Strings& v, std::u16string_view s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// ---- raw reading with a record of every token taken

struct Reader {
  MacroExpander& x;
  // Raw tokens taken so far, spaces included, in the order typed; unread gives them back.
  Tokens consumed;

  void skipSpaces() {
    while (x.peekRaw().kind == TokenKind::space) consumed.push_back(x.popRaw());
  }
  Token pop() {
    Token t = x.popRaw();
    // The end of input is not recorded, so unread puts back nothing but what was typed.
    if (!t.isEof()) consumed.push_back(t);
    return t;
  }
  bool ch(char16_t c) {
    skipSpaces();
    if (!x.peekRaw().isChar(c)) return false;
    pop();
    return true;
  }
  bool nextIs(char16_t c) {
    skipSpaces();
    return x.peekRaw().isChar(c);
  }
  std::optional<MacroArgument> optional() {
    skipSpaces();
    if (!x.peekRaw().isChar(u'[')) return std::nullopt;
    pop();
    return until(u']');
  }
  MacroArgument argument() {
    skipSpaces();
    const Token& next = x.peekRaw();
    // A closing brace belongs to the group around the command, so it is left in place and the
    // argument counts as empty.
    if (next.isChar(u'}')) return {{}, next.span.start, false};
    Token t = pop();
    if (t.isEof()) return {{}, t.span.end, true};
    if (t.isChar(u'{')) return until(u'}');
    int end = t.span.end;
    return {{std::move(t)}, end, false};
  }
  // Reads to the closer that matches an opener already taken. For } the depth is tested first: in
  // a{b}c} the first } lowers the depth from 1 to 0 and the second closes. Another closer, such as
  // ], counts outside braces and its own opener does not nest, so [a[b] ends at the first ].
  MacroArgument until(char16_t close) {
    MacroArgument a;
    int depth = 0;
    for (;;) {
      Token t = pop();
      if (t.isEof()) {
        a.end = t.span.end;
        a.cutOff = true;
        return a;
      }
      bool closes = false;
      if (t.isChar(u'{')) ++depth;
      else if (t.isChar(u'}')) {
        if (depth == 0 && close == u'}') closes = true;
        else --depth;
      } else if (close != u'}' && depth == 0 && t.isChar(close)) {
        closes = true;
      }
      if (closes) {
        a.end = t.span.end;
        return a;
      }
      a.tokens.push_back(std::move(t));
    }
  }
  void unread() {
    x.pushAll(std::move(consumed));
    consumed.clear();
  }
};

// ---- settings

bool boolValue(const std::optional<std::u16string>& v) { return !v || trim(*v) == u"true"; }

// A pair is exactly two tokens apart from spaces, so \langle\rangle is as good as (). Other counts
// give nothing, and setCommon keeps the pair it had.
std::optional<Pair> delimPair(const std::u16string& v) {
  Strings texts;
  for (const Token& t : *lexed(v))
    if (t.kind != TokenKind::space) texts.push_back(t.text);
  if (texts.size() != 2) return std::nullopt;
  return Pair{texts[0], texts[1]};
}

bool isScale(const std::u16string& v) {
  return v == u"auto" || v == u"none" || v == u"big" || v == u"Big" || v == u"bigg" || v == u"Bigg";
}

// Turns the tail of a settings key into the name used in the place maps. Longer marks are replaced
// first: var-/! becomes var_slash_compact, while replacing -/ first would leave the ! behind.
std::u16string placeOf(std::u16string key, bool differential) {
  if (differential) {
    key = replaceAll(key, u"-*", u"_star");
  } else {
    key = replaceAll(key, u"-/!", u"_slash_compact");
    key = replaceAll(key, u"-!", u"_compact");
    key = replaceAll(key, u"-/", u"_slash");
  }
  return replaceAll(key, u"-", u"_");
}

// Place maps shared by both kinds of command.
struct Places {
  std::map<std::u16string, std::u16string> scales;
  std::map<std::u16string, Pair> delims;
  std::map<std::u16string, std::u16string> seps;
  // Positions, counted from 1, of the variables to put in delimiters, or all or none.
  Strings vars{u"none"};
  // Orders by position; a variable beyond the end of the list has order 1 when variables are
  // written one by one.
  Strings orders{u"1"};

  std::u16string scale(const std::u16string& place) const {
    auto it = scales.find(place);
    return it == scales.end() ? u"auto" : it->second;
  }
  Pair delim(const std::u16string& place) const {
    auto it = delims.find(place);
    return it == delims.end() ? Pair{u"(", u")"} : it->second;
  }
  // The separator of a place with one blank after it, or nothing.
  std::u16string spaced(const std::u16string& place) const {
    auto it = seps.find(place);
    return it == seps.end() || it->second.empty() ? u"" : it->second + u" ";
  }
  // The keys both kinds take; false for any other key.
  bool setCommon(const std::u16string& key, const std::optional<std::u16string>& value, bool differential) {
    std::u16string v = value.value_or(u"");
    if (key == u"var") {
      vars = value ? clist(v) : Strings{u"all"};
      return true;
    }
    if (key == u"order" || key == u"ord") {
      orders = clist(v);
      return true;
    }
    if (key.starts_with(u"scale-")) {
      if (!isScale(v)) return false;
      scales[placeOf(key.substr(6), differential)] = v;
      return true;
    }
    if (key.starts_with(u"delims-")) {
      if (auto p = delimPair(v)) delims[placeOf(key.substr(7), differential)] = *p;
      return true;
    }
    if (key.starts_with(u"sep-")) {
      seps[placeOf(key.substr(4), differential)] = rubber(v);
      return true;
    }
    return false;
  }
};

struct DvSettings : Places {
  std::u16string numSym, denSym, frac = u"\\frac", slashFrac = u"\\slashfrac";
  std::u16string varStyle = u"single", slashVarStyle = u"single", compactVarStyle = u"multiple",
                 compactSlashVarStyle = u"single";
  // A switch swaps what the mark means: with slashSwitch on, a plain use is slashed and one with /
  // is not.
  bool starSwitch = false, slashSwitch = false, compactSwitch = false, sortSwitch = true;
  Strings sortMethods{u"sign", u"symbol", u"abs"};
  std::u16string numerical = u"auto";
  std::set<std::u16string> reversed;
  bool fun = false, fracFlag = false;
  std::u16string mixedOrder = u"1";

  bool set(const std::u16string& key, const std::optional<std::u16string>& value) {
    std::u16string v = value.value_or(u"");
    auto oneOf = [&](std::u16string& field, std::initializer_list<const char16_t*> allowed) {
      for (const char16_t* a : allowed)
        if (v == a) {
          field = v;
          return true;
        }
      return false;
    };
    if (key == u"style-inf") numSym = denSym = v;
    else if (key == u"style-inf-num") numSym = v;
    else if (key == u"style-inf-den") denSym = v;
    else if (key == u"style-frac") frac = v;
    else if (key == u"style-frac-/") slashFrac = v;
    else if (key == u"style-var") return oneOf(varStyle, {u"single", u"multiple"});
    else if (key == u"style-var-/") return oneOf(slashVarStyle, {u"single", u"multiple"});
    else if (key == u"style-var-!") return oneOf(compactVarStyle, {u"single", u"multiple", u"mixed"});
    else if (key == u"style-var-/!") return oneOf(compactSlashVarStyle, {u"single", u"multiple", u"mixed"});
    else if (key == u"switch-*") starSwitch = boolValue(value);
    else if (key == u"switch-/") slashSwitch = boolValue(value);
    else if (key == u"switch-!") compactSwitch = boolValue(value);
    else if (key == u"switch-sort") sortSwitch = boolValue(value);
    else if (key == u"fun") fun = boolValue(value);
    else if (key == u"frac") fracFlag = boolValue(value);
    else if (key == u"sort-method") {
      sortMethods = clist(v);
      if (sortMethods.size() > 3) sortMethods.resize(3);
    } else if (key == u"sort-numerical") numerical = v;
    else if (key == u"mixed-order" || key == u"mixord") mixedOrder = v;
    else if (key.size() > 13 && key.starts_with(u"sort-") && key.ends_with(u"-reverse")) {
      // Five characters of sort- and eight of -reverse go: sort-sign-reverse has 17 characters and
      // leaves the 4 of sign. The length test above keeps the two ends from overlapping in
      // sort-reverse.
      std::u16string method = key.substr(5, key.size() - 13);
      if (!value || *value == u"true") reversed.insert(method);
      else if (*value == u"false") reversed.erase(method);
      else return false;
    } else return setCommon(key, value, false);
    return true;
  }
};

struct DifSettings : Places {
  std::u16string symbol, varStyle = u"multiple", starVarStyle = u"single";
  bool starSwitch = false;

  bool set(const std::u16string& key, const std::optional<std::u16string>& value) {
    std::u16string v = value.value_or(u"");
    auto style = [&](std::u16string& field) {
      if (v != u"single" && v != u"multiple" && v != u"mixed") return false;
      field = v;
      return true;
    };
    if (key == u"style-inf") symbol = v;
    else if (key == u"style-var") return style(varStyle);
    else if (key == u"style-var-*") return style(starVarStyle);
    else if (key == u"switch-*") starSwitch = boolValue(value);
    else return setCommon(key, value, true);
    return true;
  }
};

template <typename Settings>
void applyKeys(Settings& s, const std::u16string& text) {
  // Rejected keys without a value are the orders, so [2,1] sets order 2 for the first variable and
  // 1 for the second. They are applied after the loop and so win over order= wherever it stands.
  Strings bare;
  for (const auto& [k, v] : keyvals(text))
    if (!s.set(k, v) && !v) bare.push_back(k);
  if (!bare.empty()) s.orders = bare;
}

std::u16string symbolOf(std::u16string_view name) {
  switch (name[0]) {
    case u'o': return u"\\mathrm{d}";
    case u'p':
    case u'j': return u"\\partial";
    case u'm': return u"\\mathrm{D}";
    case u'f': return u"\\delta";
    default: return u"\\Delta";
  }
}

// Settings are built in layers: symbols and defaults common to these commands, changes for jdv and
// pdv, then the options typed by the user, which have to come last to win.
DvSettings dvSettings(std::u16string_view name, const std::optional<MacroArgument>& options) {
  DvSettings s;
  s.numSym = s.denSym = symbolOf(name);
  for (const char16_t* p : {u"eval", u"eval_slash", u"eval_compact"}) s.delims[p] = {u".", u"\\rvert"};
  for (const char16_t* p : {u"fun", u"var", u"var_compact", u"frac", u"frac_slash"}) s.delims[p] = {u"(", u")"};
  s.seps = {{u"var_inf", u"\\mathop{}\\!"}, {u"ord_inf", u"\\mathop{}\\!"}, {u"ord_ord", u","}, {u"var_var", u","}};
  if (name == u"jdv") {
    s.fun = true;
    // In the single style the first flag covers the whole variable list, so the denominator
    // becomes \partial (x, y) with one pair of delimiters.
    s.vars = {u"1"};
  }
  if (name == u"pdv") {
    s.varStyle = u"multiple", s.slashVarStyle = u"multiple", s.compactVarStyle = u"mixed",
    s.compactSlashVarStyle = u"multiple";
    for (const char16_t* p : {u"eval", u"eval_slash", u"eval_compact"}) s.delims[p] = {u"(", u")"};
  }
  if (options) applyKeys(s, text(*options));
  return s;
}

// ---- text building

std::vector<MacroArgument> splitVariables(const MacroArgument& a) {
  // Splits tokens rather than text, so spans survive. Commas inside braces do not split, and blank
  // pieces are dropped: x,,y gives two variables, so the second order goes to y.
  std::vector<MacroArgument> out;
  Tokens piece;
  int depth = 0;
  auto flush = [&] {
    size_t b = 0, e = piece.size();
    while (b < e && piece[b].kind == TokenKind::space) ++b;
    while (e > b && piece[e - 1].kind == TokenKind::space) --e;
    if (e > b) out.push_back(MacroArgument{Tokens(piece.begin() + b, piece.begin() + e), a.end, false});
    piece.clear();
  };
  for (const Token& t : a.tokens) {
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (depth == 0 && t.isChar(u',')) {
      flush();
      continue;
    }
    piece.push_back(t);
  }
  flush();
  // dvBuild reads flags[0] and vars[0], so at least one variable has to come back even from an
  // empty argument.
  if (out.empty()) out.push_back(MacroArgument{{}, a.end, false});
  if (a.cutOff) out.back().cutOff = true;
  return out;
}

std::vector<bool> varFlags(const Strings& list, size_t n) {
  std::vector<bool> flags;
  // Positions in the list count from 1: 2 with three variables gives false, true, false. all is
  // tested before none and before numbers.
  for (size_t i = 1; i <= n; ++i)
    flags.push_back(contains(list, u"all") ? true
                    : contains(list, u"none") ? false
                                               : contains(list, num(static_cast<long long>(i))));
  return flags;
}

// A variable that ends in a superscript is put in braces, as an order written behind it would be a
// double superscript to TeX. A group counts as one item, so x^{10} has ^ second to last and x^i_j
// has it fourth to last.
Parts variable(const MacroArgument& a) {
  Strings top;
  int depth = 0;
  for (const Token& t : a.tokens) {
    if (t.kind == TokenKind::space) continue;
    if (t.isChar(u'{')) {
      if (depth++ == 0) top.push_back(t.text);
    } else if (t.isChar(u'}')) {
      --depth;
    } else if (depth == 0) {
      top.push_back(t.text);
    }
  }
  size_t n = top.size();
  if ((n >= 2 && top[n - 2] == u"^") || (n >= 4 && top[n - 4] == u"^")) return Parts{u"{", a, u"}"};
  return Parts{a};
}

// Braces keep the content one group beside its delimiters. The size big with parentheses gives
// \bigl({x}\bigr). With none there is no sizing command to take a dot, so a . is left out instead
// of printed.
Parts withDelims(const Pair& pair, const std::u16string& scale, const Parts& content) {
  Parts p;
  const auto& [l, r] = pair;
  if (scale == u"none") p << (l == u"." ? u"" : l) + u"{" << content << u"}" + (r == u"." ? u"" : r);
  else if (scale == u"big" || scale == u"Big" || scale == u"bigg" || scale == u"Bigg")
    p << u"\\" + scale + u"l" + l + u"{" << content << u"}\\" + scale + u"r" + r;
  else p << u"\\left" + l + u"{" << content << u"}\\right" + r;
  return p;
}

Parts sp(const std::u16string& prefix, const Parts& items) {
  Parts p;
  p << u"^{" + (prefix.empty() ? u"" : prefix + u" ") << items << u"}";
  return p;
}

// Writes the run of differentials without a fraction. For x,y with orders 2,1 and \partial, single
// gives one symbol with _{x, y}^{2}, multiple puts a symbol and its order before each variable,
// and mixed makes each variable a subscript of its own symbol. flags needs one entry per variable,
// while orders may be shorter.
Parts differentials(const Pair& pair, const std::vector<bool>& flags, const std::u16string& symbol,
                    const Strings& orders, const std::u16string& scale, const Places& s, const std::u16string& style,
                    const std::vector<MacroArgument>& vars) {
  auto var = [&](size_t i) { return flags[i] ? withDelims(pair, scale, Parts{vars[i]}) : variable(vars[i]); };
  Parts p;
  if (style == u"single") {
    // Orders beyond the variables are ignored and trailing ones dropped, so 2,1 prints as 2, while
    // 1,2 keeps its 1 to hold the position.
    Strings o(orders.begin(), orders.begin() + std::min(orders.size(), vars.size()));
    while (!o.empty() && o.back() == u"1") o.pop_back();
    p << symbol + u" _{" + s.spaced(u"inf_var");
    for (size_t i = 0; i < vars.size(); ++i) {
      if (i) p << s.spaced(u"var_var");
      p << var(i);
    }
    p << u"}";
    if (!o.empty()) p << u"^{" + s.spaced(u"inf_ord") + join(o, s.spaced(u"ord_ord")) + u"}";
    return p;
  }
  for (size_t i = 0; i < vars.size(); ++i) {
    if (i) p << s.spaced(u"var_inf");
    std::u16string oi = i < orders.size() ? orders[i] : u"1";
    p << symbol + u" ";
    if (style == u"multiple") {
      if (oi != u"1") p << u"^{" + s.spaced(u"inf_ord") + oi + u"}" + s.spaced(u"ord_var");
      else p << s.spaced(u"inf_var");
      p << var(i);
    } else {
      if (oi != u"1") p << u"^{" + s.spaced(u"inf_ord") + oi + u"}";
      p << u"_{" + s.spaced(u"inf_var") << var(i) << u"}";
    }
  }
  return p;
}

// ---- total order

struct Term {
  // A term is num times numSym over den times denSym; 3n/(2m) has 3, n, 2 and m.
  std::u16string numSym, denSym;
  long long num = 1, den = 1;
  std::u16string text;
};

std::optional<long long> gcd(long long a, long long b) {
  if (a == LLONG_MIN || b == LLONG_MIN) return std::nullopt;
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b) {
    long long r = a % b;
    a = b;
    b = r;
  }
  return a;
}

std::pair<long long, std::u16string> extract(std::u16string_view s) {
  // The longest run of digits and minus signs in front is the coefficient: 2n gives 2 and n, -n
  // gives -1 and n, n gives 1 and n. A run that does not parse counts as 1.
  size_t n = 0;
  while (n < s.size() && std::u16string_view(u"123456789-0").find(s[n]) != std::u16string_view::npos) ++n;
  std::u16string_view c = s.substr(0, n);
  long long coef = c.empty() ? 1 : c == u"-" ? -1 : parseInteger(c).value_or(1);
  return {coef, std::u16string(s.substr(n))};
}

int itemCount(const std::u16string& s) {
  // Counts tokens outside braces, with a group as one, so n^{10} has three items. The symbol sort
  // uses this as the length of a term.
  int depth = 0, n = 0;
  for (const Token& t : *lexed(s)) {
    if (t.kind == TokenKind::space) continue;
    if (t.isChar(u'{')) {
      if (depth++ == 0) ++n;
    } else if (t.isChar(u'}')) {
      --depth;
    } else if (depth == 0) {
      ++n;
    }
  }
  return n;
}

}  // namespace

// Turns up to three integers into math glue: 3,1,2 becomes \mskip 3mu plus 1mu minus 2mu, and
// zeros give an empty string, which spaced writes as nothing. Other input, such as a command,
// comes back unchanged with its blanks.
std::u16string rubber(const std::u16string& value) {
  std::u16string v;
  for (char16_t c : value)
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') v += c;
  Strings parts;
  size_t i = 0;
  bool ok = !v.empty();
  // The bound includes the end of the text, so a trailing comma leads to one more round that finds
  // no digits and rejects the value.
  while (ok && i <= v.size()) {
    size_t j = i;
    if (parts.empty() && j < v.size() && v[j] == u'-') ++j;
    size_t digits = j;
    while (j < v.size() && v[j] >= u'0' && v[j] <= u'9') ++j;
    if (j == digits) ok = false;
    parts.push_back(v.substr(i, j - i));
    if (j == v.size()) break;
    if (v[j] != u',' || parts.size() == 3) ok = false;
    i = j + 1;
  }
  if (!ok) return value;
  bool zero = std::all_of(parts.begin(), parts.end(), [](const std::u16string& p) {
    return p.find_first_not_of(u"-0") == std::u16string::npos;
  });
  if (zero) return u"";
  std::u16string s = u"\\mskip " + parts[0] + u"mu";
  if (parts.size() > 1) s += u" plus " + parts[1] + u"mu";
  if (parts.size() > 2) s += u" minus " + parts[2] + u"mu";
  return s;
}

// Sums the orders of a mixed derivative: n+1 and 2 give n+3. Terms are cut at signs, like ones
// merged as fractions, then reduced, sorted and joined again.
std::u16string mixedOrder(const std::vector<std::u16string>& orders, const MixedOrderSettings& settings) {
  std::u16string all;
  for (char16_t c : join(orders, u","))
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') all += c;
  // Signs become commas so that splitCommas cuts the terms, with a minus staying on its term:
  // a-b+c gives a,-b,c. The double minus goes first, since it means plus; later it would already
  // have been broken up.
  all = replaceAll(replaceAll(replaceAll(all, u"--", u","), u"-", u",-"), u"+", u",");
  std::vector<Term> terms;
  bool overflow = false;
  for (const std::u16string& piece : splitCommas(all)) {
    if (piece.empty()) continue;
    Term t;
    size_t slash = piece.find(u'/');
    if (slash == std::u16string::npos) {
      std::tie(t.num, t.numSym) = extract(piece);
    } else {
      std::tie(t.num, t.numSym) = extract(std::u16string_view(piece).substr(0, slash));
      std::u16string_view d = std::u16string_view(piece).substr(slash + 1);
      if (d.size() >= 2 && d.front() == u'(' && d.back() == u')') d = d.substr(1, d.size() - 2);
      std::tie(t.den, t.denSym) = extract(d);
      if (t.numSym == t.denSym) t.numSym.clear(), t.denSym.clear();
    }
    auto same = std::find_if(terms.begin(), terms.end(),
                             [&](const Term& e) { return e.numSym == t.numSym && e.denSym == t.denSym; });
    if (same == terms.end()) {
      terms.push_back(t);
      continue;
    }
    long long ad, cb, n, d;
    // Adds two fractions as (ad + cb) / bd: n/2 and n/2 give 4/4, which becomes 1 in the next
    // loop. same is not changed until the four checked steps have passed.
    if (__builtin_mul_overflow(same->num, t.den, &ad) || __builtin_mul_overflow(t.num, same->den, &cb) ||
        __builtin_add_overflow(ad, cb, &n) || __builtin_mul_overflow(same->den, t.den, &d)) {
      overflow = true;
      break;
    }
    same->num = n, same->den = d;
  }
  // Numbers too large to sum: the orders stand as typed.
  if (overflow) return join(orders, u"+");
  // The term without symbols. Like terms were merged, so there is at most one; it is kept out of
  // the sort unless numerical is symbolic.
  std::optional<std::u16string> number;
  std::vector<Term> kept;
  for (Term t : terms) {
    if (t.num == 0) continue;
    if (t.num == t.den) {
      t.num = t.den = 1;
    } else {
      // The sign belongs in the numerator, where the sort and the writing below look for it.
      if (t.den < 0) {
        if (t.num == LLONG_MIN || t.den == LLONG_MIN) return join(orders, u"+");
        t.num = -t.num, t.den = -t.den;
      }
      auto g = gcd(t.num, t.den);
      if (!g) return join(orders, u"+");
      if (*g > 1) t.num /= *g, t.den /= *g;
    }
    const bool hasNum = !t.numSym.empty(), hasDen = !t.denSym.empty();
    if (!hasNum && !hasDen && settings.numerical != u"symbolic") {
      number = num(t.num) + (t.den != 1 ? u"/" + num(t.den) : u"");
      continue;
    }
    // text leaves the numerator coefficient out: 3n/2 has n/2, and 3/(2m) has /(2m).
    if (hasNum && !hasDen) t.text = t.numSym + (t.den != 1 ? u"/" + num(t.den) : u"");
    else if (hasNum) t.text = t.den != 1 ? t.numSym + u"/(" + num(t.den) + t.denSym + u")" : t.numSym + u"/" + t.denSym;
    else if (hasDen) t.text = t.den != 1 ? u"/(" + num(t.den) + t.denSym + u")" : u"/" + t.denSym;
    else t.text = t.den != 1 ? u"/" + num(t.den) : u"";
    kept.push_back(std::move(t));
  }
  // Positive: a belongs after b.
  auto compare = [&](const Term& a, const Term& b) {
    // The first method that tells the terms apart decides, and reversing it flips that method
    // alone. Unreversed, sign puts positive terms first, symbol the terms with more items, abs the
    // larger magnitude. An unknown method name has no effect.
    for (const std::u16string& m : settings.methods) {
      int r = 0;
      if (m == u"sign") r = (a.num < 0) - (b.num < 0);
      else if (m == u"symbol") r = (itemCount(a.text) < itemCount(b.text)) - (itemCount(a.text) > itemCount(b.text));
      else if (m == u"abs") {
        // The magnitude is taken in unsigned arithmetic, where even the smallest long long has
        // one.
        unsigned long long x = a.num < 0 ? 0ULL - a.num : a.num, y = b.num < 0 ? 0ULL - b.num : b.num;
        r = (x < y) - (x > y);
      } else if (m == u"number") r = (a.num < b.num) - (a.num > b.num);
      else if (m == u"lexical") r = (a.text > b.text) - (a.text < b.text);
      if (r != 0) return settings.reversed.contains(m) ? -r : r;
    }
    return 0;
  };
  // Neighbours swap just when strictly out of order, so terms that compare equal stay in the order
  // typed.
  if (settings.sort)
    for (size_t i = 1; i < kept.size(); ++i)
      for (size_t j = i; j > 0 && compare(kept[j - 1], kept[j]) > 0; --j) std::swap(kept[j - 1], kept[j]);
  Strings written;
  for (const Term& t : kept) {
    // A text that is empty or starts with a slash needs its number in front, even 1, as in 1/m;
    // otherwise 1 is left out and -1 shrinks to a minus sign.
    if (t.text.starts_with(u"/") || t.text.empty()) written.push_back(num(t.num) + t.text);
    else if (t.num == 1) written.push_back(t.text);
    else if (t.num == -1) written.push_back(u"-" + t.text);
    else written.push_back(num(t.num) + t.text);
  }
  std::u16string s = join(written, u"+");
  if (number) {
    // By default the number goes last, as in n+3, unless the sum starts with a minus; then it
    // leads, so -n and 3 give 3-n.
    if (s.empty()) s = *number;
    else if (settings.numerical == u"first") s = *number + u"+" + s;
    else if (settings.numerical == u"last") s += u"+" + *number;
    else if (s.starts_with(u"-")) s = *number + s;
    else s += u"+" + *number;
  }
  // Joining with + left +- before negative terms. An empty sum, after everything cancelled, means
  // a total of 0.
  s = replaceAll(s, u"+-", u"-");
  return s.empty() ? u"0" : s;
}

namespace {

// Has two outcomes: the compact form, a run of differentials followed by the function, or a
// fraction with the total order on top. Both pass through evaluation, which adds delimiters and
// scripts if a script was given. star, slash and bang say what was typed.
Parts dvBuild(const DvSettings& s, bool star, bool slash, bool bang, const MacroArgument& fun,
              const MacroArgument& varsArg, const std::optional<MacroArgument>& sub,
              const std::optional<MacroArgument>& sup) {
  // A cut-off function counts as present even when empty, so that it reaches out and stops the
  // output there.
  const bool hasFun = !(fun.tokens.empty() && !fun.cutOff);
  std::vector<MacroArgument> vars = splitVariables(varsArg);
  const size_t n = vars.size();
  std::vector<bool> flags = varFlags(s.vars, n);
  const bool slashed = slash != s.slashSwitch, starred = star != s.starSwitch;
  auto insertFun = [&](const std::u16string& place) {
    Parts p;
    if (!hasFun) return p;
    p << s.spaced(place);
    if (s.fun) p << withDelims(s.delim(u"fun"), s.scale(u"fun"), Parts{fun});
    else p << fun;
    return p;
  };
  // A script of nothing but spaces counts as absent, so an empty _{} brings no evaluation
  // delimiters.
  auto present = [](const std::optional<MacroArgument>& a) {
    return a && std::any_of(a->tokens.begin(), a->tokens.end(), [](const Token& t) { return t.kind != TokenKind::space; });
  };
  auto evaluation = [&](const std::u16string& place, const Parts& parts) {
    if (!present(sub) && !present(sup)) return parts;
    Parts p = withDelims(s.delim(place), s.scale(place), parts);
    if (present(sub)) p << u"_{" + s.spaced(u"eval_sb") << *sub << u"}";
    if (present(sup)) p << u"^{" + s.spaced(u"eval_sp") << *sup << u"}";
    return p;
  };
  auto var = [&](size_t i) {
    return flags[i] ? withDelims(s.delim(u"var"), s.scale(u"var"), Parts{vars[i]}) : variable(vars[i]);
  };
  if (bang != s.compactSwitch) {
    const std::u16string& style = slashed ? s.compactSlashVarStyle : s.compactVarStyle;
    Parts p = differentials(s.delim(u"var_compact"), flags, s.numSym, s.orders, s.scale(u"var_compact"), s, style, vars);
    p << insertFun(u"inf_fun");
    return evaluation(u"eval_compact", p);
  }
  const std::u16string& style = slashed ? s.slashVarStyle : s.varStyle;
  std::u16string total = s.mixedOrder;
  Parts den;
  if (style == u"multiple") {
    // Missing orders are filled with 1 before the sum, so \pdv[2]{f}{x,y} has orders 2 and 1 and a
    // total of 3. An explicit mixed-order other than 1 is used as it stands.
    Strings o;
    for (size_t i = 0; i < n; ++i) o.push_back(i < s.orders.size() ? s.orders[i] : u"1");
    if (total == u"1") total = mixedOrder(o, {s.numerical, s.sortSwitch, s.sortMethods, s.reversed});
    for (size_t i = 0; i < n; ++i) {
      den << s.denSym + u" " + s.spaced(u"inf_var") << var(i);
      if (o[i] != u"1") {
        den << sp(s.spaced(u"var_ord"), Parts{o[i]});
        if (i + 1 < n) den << s.spaced(u"ord_inf");
      } else if (i + 1 < n) {
        den << s.spaced(u"var_inf");
      }
    }
  } else {
    // This branch writes one symbol for the whole variable list, so the orders are joined into one
    // exponent, which is also the total unless the settings name another.
    std::u16string j = join(s.orders, s.spaced(u"ord_ord"));
    den << s.denSym + u" " + s.spaced(u"inf_var");
    Parts all;
    for (size_t i = 0; i < n; ++i) {
      if (i) all << s.spaced(u"var_var");
      all << vars[i];
    }
    if (flags[0]) den << withDelims(s.delim(u"var"), s.scale(u"var"), all);
    else if (n == 1) den << variable(vars[0]);
    else den << all;
    if (j != u"1") den << sp(s.spaced(u"var_ord"), Parts{j});
    if (total == u"1") total = j;
  }
  Parts numer;
  numer << s.numSym + u" ";
  if (total != u"1") numer << sp(s.spaced(u"inf_ord"), Parts{total});
  if (!starred) numer << insertFun(total == u"1" ? u"inf_fun" : u"ord_fun");
  Parts frac;
  frac << (slashed ? s.slashFrac : s.frac) + u"{" << numer << u"}{" << den << u"}";
  // Done before a starred function is added, so these delimiters hold the fraction alone.
  if (s.fracFlag) frac = withDelims(s.delim(slashed ? u"frac_slash" : u"frac"), s.scale(slashed ? u"frac_slash" : u"frac"), frac);
  if (starred) frac << insertFun(u"frac_fun");
  return evaluation(slashed ? u"eval_slash" : u"eval", frac);
}

// Reads star, options, function, slash, bang, variables and scripts in that order. With a physics
// definition it first checks the shape of the input and, on a match, gives back what it read and
// lets that definition run.
MacroPtr dvCommand(std::u16string name, MacroPtr physicsDef = nullptr, bool physicsThree = false) {
  auto physics = std::dynamic_pointer_cast<const FunctionMacro>(physicsDef);
  return std::make_shared<FunctionMacro>([name, physics, physicsThree](MacroExpander& x, const Token& t) {
    Reader r{x, {}};
    bool star = r.ch(u'*');
    std::optional<MacroArgument> options = r.optional();
    MacroArgument first = r.argument();
    if (physics && !first.cutOff) {
      bool shape = false;
      if (!r.nextIs(u'{')) {
        // One argument and no further group, as in \pdv{x}, means the physics form, unless / or !
        // shows that variables are still to come.
        shape = !r.nextIs(u'/') && !r.nextIs(u'!');
      } else if (physicsThree) {
        // The second group is read on trial. A third one, as in \pdv{f}{x}{y}, settles on physics;
        // without it just the tokens after mark go back, so that the normal reading below finds
        // the variables again.
        size_t mark = r.consumed.size();
        r.argument();
        if (r.nextIs(u'{')) {
          shape = true;
        } else {
          Tokens back(r.consumed.begin() + static_cast<long>(mark), r.consumed.end());
          r.consumed.resize(mark);
          x.pushAll(std::move(back));
        }
      }
      if (shape) {
        // The physics macro reads from right after the command name, so star and options have to
        // return to the input too.
        r.unread();
        return physics->function(x, t);
      }
    }
    bool slash = r.ch(u'/');
    bool bang = r.ch(u'!');
    MacroArgument vars = first.cutOff ? MacroArgument{{}, first.end, true} : r.argument();
    int end = vars.end;
    std::optional<MacroArgument> sub, sup;
    // One subscript and one superscript are taken, in either order. A second script of the same
    // kind ends the loop and stays in the input.
    for (int k = 0; k < 2 && !vars.cutOff; ++k) {
      r.skipSpaces();
      const Token& next = x.peekRaw();
      std::optional<MacroArgument>* script = !sub && next.isChar(u'_') ? &sub : !sup && next.isChar(u'^') ? &sup : nullptr;
      if (!script) break;
      r.pop();
      *script = r.argument();
      end = (*script)->end;
      if ((*script)->cutOff) break;
    }
    if (options && options->cutOff) return out(t, options->end, Parts{u"{"});
    DvSettings s = dvSettings(name, options);
    bool cut = first.cutOff || vars.cutOff || (sub && sub->cutOff) || (sup && sup->cutOff);
    Parts p;
    p << u"{" << dvBuild(s, star, slash, bang, first, vars, sub, sup);
    // out ends at a cut-off argument it meets, but a blank cut-off script is not among the parts,
    // so the closing brace is left off here as well.
    if (!cut) p << u"}";
    return out(t, end, p);
  });
}

// Works without the hand-back of dvCommand; Reader serves here just to read. A star selects
// another style and another place for delimiters and scale: \odif{x,y} writes a symbol before each
// variable and \odif*{x,y} one symbol with a common subscript.
MacroPtr difCommand(std::u16string name) {
  return std::make_shared<FunctionMacro>([name](MacroExpander& x, const Token& t) {
    Reader r{x, {}};
    bool star = r.ch(u'*');
    std::optional<MacroArgument> options = r.optional();
    if (options && options->cutOff) return out(t, options->end, Parts{u"{"});
    MacroArgument varsArg = r.argument();
    DifSettings s;
    s.symbol = symbolOf(name);
    if (name == u"pdif" || name == u"mdif") s.varStyle = u"mixed", s.starVarStyle = u"multiple";
    s.delims = {{u"var", {u"(", u")"}}, {u"var_star", {u"(", u")"}}};
    s.seps = {{u"begin", u"\\mathop{}\\!"}, {u"var_inf", u"\\mathop{}\\!"}, {u"var_var", u","}, {u"ord_ord", u","}};
    if (options) applyKeys(s, text(*options));
    bool starred = star != s.starSwitch;
    std::vector<MacroArgument> vars = splitVariables(varsArg);
    std::u16string place = starred ? u"var_star" : u"var";
    Parts p;
    p << u"{" + s.spaced(u"begin")
      << differentials(s.delim(place), varFlags(s.vars, vars.size()), s.symbol, s.orders, s.scale(place), s,
                       starred ? s.starVarStyle : s.varStyle, vars)
      << s.spaced(u"end");
    if (!varsArg.cutOff) p << u"}";
    return out(t, varsArg.end, p);
  });
}

}  // namespace

const Definitions& derivativeDefinitions() {
  static const Definitions d = [] {
    Definitions d;
    // The physics definitions are needed first, since \pdv and \fdv keep a pointer to the macros
    // they may hand over to. Of the two, \pdv alone also tests for the form with three groups.
    const Definitions& physics = physicsDefinitions();
    d.set(u"\\odv", dvCommand(u"odv"));
    d.set(u"\\pdv", dvCommand(u"pdv", physics.find(u"\\pdv"), true));
    d.set(u"\\mdv", dvCommand(u"mdv"));
    d.set(u"\\fdv", dvCommand(u"fdv", physics.find(u"\\fdv")));
    d.set(u"\\adv", dvCommand(u"adv"));
    d.set(u"\\jdv", dvCommand(u"jdv"));
    for (const char16_t* n : {u"odif", u"pdif", u"mdif", u"fdif", u"adif"}) d.set(u"\\" + std::u16string(n), difCommand(n));
    // The default command for slashed fractions. auto stretches the slash with \middle; a size
    // such as big gives \bigl.{a}\big/{b}\bigr., where the dots are null delimiters.
    d.set(u"\\slashfrac", xparse(u"o m m", Body([](const Args& a) {
                                   std::u16string s = a.has(0) ? trim(text(a[0])) : u"auto";
                                   Parts p;
                                   if (s == u"auto") p << u"\\left.{" << a[1] << u"}\\middle/{" << a[2] << u"}\\right.";
                                   else if (s == u"none") p << u"{" << a[1] << u"}/{" << a[2] << u"}";
                                   else
                                     p << u"\\" + s + u"l.{" << a[1] << u"}\\" + s + u"/{" << a[2] << u"}\\" + s + u"r.";
                                   return p;
                                 })));
    return d;
  }();
  return d;
}

}  // namespace kolvane::extensions
