// Derivatives, differentials and Jacobians whose layout is driven by string keys: defaults, laid
// over by the command family, the formula's own \difdef settings and a named variant. Settings
// live in the scoped macro table under names no typed command can reach ("\diffcoeff@f@D").
// The resolved key sets and converted skips are cached per thread and bounded, since typed
// variant names and values are unbounded.

#include <map>
#include <unordered_map>

#include "kolvane/macros/extensions/more_packages.h"

namespace kolvane::extensions {

namespace {

using KeyList = std::vector<std::pair<std::u16string, std::u16string>>;
using Keys = std::unordered_map<std::u16string, std::u16string>;

// Lowest layer of every key set. A key with a leading * holds the operator-form value. Where no
// starred twin is listed, as for derivand-sep, KeyView::op falls back to the plain key.
const KeyList kDefaults = {{u"style", u"frac"},
                           {u"slash-tok", u"/"},
                           {u"slash-sep", u"0 mu"},
                           {u"derivand-sep", u"3 mu plus 1 mu minus 2 mu"},
                           {u"op-symbol", u"\\mathrm{d}"},
                           {u"op-order-nudge", u"0 mu"},
                           {u"op-sub-nudge", u"0 mu"},
                           {u"var-sup-nudge", u"1 mu"},
                           {u"multi-term-sep", u"2 mu plus 1 mu minus 1 mu"},
                           {u"term-sep-adjust", u"-1 mu"},
                           {u"dots", u"\\cdots"},
                           {u"long-var-wrap", u"d(v)"},
                           {u"lvwrap-Ldelim", u"\\mleft("},
                           {u"lvwrap-Rdelim", u"\\mright)"},
                           {u"lvwrap-sup-nudge", u"-1 mu"},
                           {u"difcc-var-ord", u"^{#1}"},
                           {u"outer-Ldelim", u"\\left("},
                           {u"outer-Rdelim", u"\\right)"},
                           {u"elbowroom", u"0 mu"},
                           {u"sub-nudge", u"-5 mu"},
                           {u"*inner-wrap", u"false"},
                           {u"*inner-Ldelim", u"("},
                           {u"*inner-Rdelim", u")"},
                           {u"*outer-Ldelim", u"\\bigl["},
                           {u"*outer-Rdelim", u"\\bigr]"},
                           {u"*sub-nudge", u"0 mu"}};

// Returns only what the family changes against kDefaults, and an empty list for a family name that
// matches none of the tests. The result refers to a function static, so callers may keep the
// reference.
const KeyList& familyKeys(const std::u16string& f) {
  static const KeyList none;
  static const KeyList fp = {{u"op-symbol", u"\\partial"}, {u"op-order-nudge", u"1 mu"}};
  static const KeyList s = {{u"style", u"/"},       {u"derivand-sep", u"2 mu plus 1 mu minus 2 mu"},
                            {u"dots", u"\\ldots"},  {u"outer-Ldelim", u"("},
                            {u"outer-Rdelim", u")"}, {u"sub-nudge", u"0 mu"},
                            {u"*inner-wrap", u"true"}};
  // Joins the slash and partial overrides. Both source lists must be declared above this one,
  // because the lambda reads them while initialising. If the two ever share a key, the fp value
  // wins, since lay lets later pairs overwrite earlier ones.
  static const KeyList sp = [] {
    KeyList k = s;
    k.insert(k.end(), fp.begin(), fp.end());
    return k;
  }();
  static const KeyList c = {{u"style", u"_"},
                            {u"derivand-sep", u"1 mu plus 1 mu minus 1 mu"},
                            {u"multi-term-sep", u"1 mu"},
                            {u"term-sep-adjust", u"0 mu"},
                            {u"dots", u"\\ldots"},
                            {u"outer-Ldelim", u"\\bigl("},
                            {u"outer-Rdelim", u"\\bigr)"},
                            {u"sub-nudge", u"-2 mu"}};
  static const KeyList cp = [] {
    KeyList k = c;
    k.insert(k.end(), fp.begin(), fp.end());
    return k;
  }();
  // Sets no style, so the j family inherits frac from kDefaults; jacob switches to the slash
  // layout only when a variant or user setting changes it.
  static const KeyList j = {{u"op-symbol", u"\\partial"}, {u"outer-Ldelim", u""}, {u"outer-Rdelim", u""}};
  static const KeyList l = {{u"style", u"dl"}, {u"outer-Ldelim", u"\\,"}, {u"outer-Rdelim", u""}};
  if (f == u"fp") return fp;
  if (f == u"s") return s;
  if (f == u"sp") return sp;
  if (f == u"c") return c;
  if (f == u"cp") return cp;
  if (f == u"j") return j;
  if (f == u"l") return l;
  return none;
}

// One set of overrides together with the families it applies to. A variant can hold several
// entries, so the same name may mean different keys per family: D adds op-sub-nudge for c but not
// for f or s.
struct VariantEntry {
  std::vector<std::u16string> families;
  KeyList keys;
};
using Variants = std::vector<std::pair<std::u16string, std::vector<VariantEntry>>>;

// Built once and searched linearly by name. A variant used with a family that none of its entries
// lists changes nothing, because compose skips those entries.
const Variants& variants() {
  static const Variants v = [] {
    const KeyList sKeys = {{u"style", u"sfrac"},          {u"slash-sep", u"-2 mu, -1 mu"}, {u"derivand-sep", u"0 mu"},
                           {u"multi-term-sep", u"0 mu"},  {u"term-sep-adjust", u"0 mu"},  {u"var-sup-nudge", u"0 mu"},
                           {u"lvwrap-sup-nudge", u"0 mu"}};
    // Only the s family gets the starred separator. With sp, or with variant sd, the operator form
    // falls back to the plain slash-sep of "-2 mu, -1 mu".
    KeyList sWithStar = sKeys;
    sWithStar.emplace_back(u"*slash-sep", u"-1 mu, -1 mu");
    KeyList sd = sKeys;
    sd.emplace_back(u"op-symbol", u"\\delta");
    return Variants{
        {u"D",
         {{{u"f", u"s"}, {{u"op-symbol", u"\\mathrm{D}"}}},
          {{u"c"}, {{u"op-symbol", u"\\mathrm{D}"}, {u"op-sub-nudge", u"-2 mu"}}}}},
        {u"d'",
         {{{u"f", u"s", u"c"}, {{u"op-symbol", u"d"}, {u"op-order-nudge", u"1 mu"}, {u"*slash-sep", u"0 mu, -1 mu"}}}}},
        {u"D'",
         {{{u"f", u"s"}, {{u"op-symbol", u"D"}, {u"op-order-nudge", u"1 mu"}, {u"*slash-sep", u"-1 mu"}}},
          {{u"c"}, {{u"op-symbol", u"D"}, {u"op-sub-nudge", u"-2 mu"}}}}},
        {u"gd", {{{u"f", u"s"}, {{u"op-symbol", u"\\delta"}}}}},
        {u"gD", {{{u"f", u"s"}, {{u"op-symbol", u"\\Delta"}}}}},
        {u"n",
         {{{u"f", u"s"},
           {{u"op-symbol", u"\\nabla"}, {u"op-symbol-alt", u"\\mathrm{d}"}, {u"*slash-sep", u"-2mu, 0mu"}}}}},
        {u"t",
         {{{u"f", u"fp"},
           {{u"style", u"tfrac"},
            {u"derivand-sep", u"1 mu plus 1 mu minus 1 mu"},
            {u"multi-term-sep", u"0 mu"},
            {u"term-sep-adjust", u"0 mu"},
            {u"lvwrap-sup-nudge", u"0 mu"},
            {u"outer-Ldelim", u"\\bigl("},
            {u"outer-Rdelim", u"\\bigr)"},
            {u"elbowroom", u"-2 mu"},
            {u"sub-nudge", u"-3 mu"}}}}},
        {u"]",
         {{{u"f", u"fp", u"s", u"sp"},
           {{u"outer-Ldelim", u"\\left["}, {u"outer-Rdelim", u"\\right]"}, {u"elbowroom", u"1 mu"}, {u"sub-nudge", u"0 mu"}}}}},
        {u"(dv)", {{{u"f", u"fp"}, {{u"long-var-wrap", u"(dv)"}}}}},
        {u"dv", {{{u"f", u"fp"}, {{u"long-var-wrap", u"dv"}}}}},
        {u"dv_", {{{u"f", u"fp"}, {{u"long-var-wrap", u"dv"}, {u"var-sup-nudge", u"-1 mu"}}}}},
        {u"s", {{{u"s"}, sWithStar}, {{u"sp"}, sKeys}}},
        {u"sd", {{{u"s"}, sd}}},
        {u"0",
         {{{u"s", u"sp"},
           {{u"style", u"auto"},
            {u"outer-Ldelim", u"\\left["},
            {u"outer-Rdelim", u"\\right]"},
            {u"sub-nudge", u"0 mu"},
            {u"*inner-Ldelim", u"\\mleft("},
            {u"*inner-Rdelim", u"\\mright)"},
            {u"*outer-Ldelim", u"\\left["},
            {u"*outer-Rdelim", u"\\right]"}}}}},
        {u"1",
         {{{u"s", u"sp"},
           {{u"style", u"big"},
            {u"outer-Ldelim", u"\\bigl("},
            {u"outer-Rdelim", u"\\bigr)"},
            {u"sub-nudge", u"-2 mu"},
            {u"*inner-wrap", u"true"},
            {u"*inner-Ldelim", u"\\bigl("},
            {u"*inner-Rdelim", u"\\bigr)"},
            {u"*outer-Ldelim", u"\\bigl["},
            {u"*outer-Rdelim", u"\\bigr]"}}}}},
        {u"cd", {{{u"s", u"sp"}, {{u"dots", u"\\cdots"}}}}},
        {u"|",
         {{{u"f", u"fp", u"s", u"sp"},
           {{u"outer-Ldelim", u"\\left."}, {u"outer-Rdelim", u"\\right|"}, {u"sub-nudge", u"0 mu"}}}}},
        {u"bD", {{{u"c"}, {{u"op-symbol", u"\\mathbf{D}"}, {u"op-sub-nudge", u"-2 mu"}}}}},
        {u"dl", {{{u"c", u"cp"}, {{u"style", u"dl"}, {u"multi-term-sep", u"1 mu"}, {u"term-sep-adjust", u"-1 mu"}}}}},
        {u"d^", {{{u"c", u"cp"}, {{u"style", u"d^"}, {u"multi-term-sep", u"1 mu"}, {u"term-sep-adjust", u"-1 mu"}}}}},
        {u"cc",
         {{{u"cp"},
           {{u"style", u"cc"},
            {u"op-order-nudge", u"1 mu"},
            {u"multi-term-sep", u"0 mu"},
            {u"term-sep-adjust", u"-1 mu"},
            {u"var-sup-nudge", u"0 mu"}}}}},
        {u"p", {{{u"l"}, {{u"op-symbol", u"\\partial"}}}}},
        {u"b", {{{u"l"}, {{u"op-symbol", u"\\mathrm{d}\\mathbf"}}}}},
        {u"dn", {{{u"l"}, {{u"style", u"d^"}}}}},
        {u"+", {{{u"l"}, {{u"multi-term-sep", u"0 mu +"}, {u"term-sep-adjust", u"0 mu"}, {u"outer-Ldelim", u""}}}}},
        {u"-", {{{u"l"}, {{u"multi-term-sep", u"0 mu -"}, {u"term-sep-adjust", u"0 mu"}, {u"outer-Ldelim", u""}}}}},
        {u"/", {{{u"j"}, {{u"style", u"/"}}}}},
        {u"bk",
         {{{u"s"},
           {{u"slash-tok", u""},
            {u"op-symbol", u""},
            {u"multi-term-sep", u"3mu\\middle|\\mskip3mu"},
            {u"outer-Ldelim", u"\\left\\langle"},
            {u"outer-Rdelim", u"\\right\\rangle"}}}}},
    };
  }();
  return v;
}

// The pointer refers to the static table and stays valid. Null means an unknown name, which
// compose treats as the bare family, so a mistyped variant still typesets.
const std::vector<VariantEntry>* builtinVariant(const std::u16string& name) {
  for (const auto& [n, entries] : variants())
    if (n == name) return &entries;
  return nullptr;
}

bool lists(const VariantEntry& e, const std::u16string& family) {
  return std::find(e.families.begin(), e.families.end(), family) != e.families.end();
}

// Top-level comma parts, untrimmed; the last part always.
std::vector<std::u16string> commaParts(std::u16string_view s) {
  // A comma inside braces does not split: "a,{b,c},d" gives "a", "{b,c}" and "d". Empty text gives
  // one empty part, so callers may take front() and back() without checking.
  std::vector<std::u16string> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'{') ++depth;
    else if (s[i] == u'}') --depth;
    else if (s[i] == u',' && depth == 0) {
      out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  out.emplace_back(s.substr(start));
  return out;
}

// Overlays "key=value" parts on k, with later parts winning. A part without = is skipped, which
// also absorbs the empty part after a trailing comma. The split is at the first =, so a value may
// contain more of them.
void parseKeys(Keys& k, std::u16string_view text) {
  for (const std::u16string& part : commaParts(text)) {
    size_t eq = part.find(u'=');
    if (eq == std::u16string::npos) continue;
    std::u16string value = trim(std::u16string_view(part).substr(eq + 1));
    // Braces protect commas in a value and are dropped here: slash-sep={-2 mu, -1 mu} stores "-2
    // mu, -1 mu", which the slash layout splits later.
    if (value.size() >= 2 && value.front() == u'{' && value.back() == u'}') value = value.substr(1, value.size() - 2);
    k[trim(std::u16string_view(part).substr(0, eq))] = value;
  }
}

void lay(Keys& k, const KeyList& list) {
  for (const auto& [key, value] : list) k[key] = value;
}

// Gives null both when the name is undefined and when it holds some other kind of macro, so
// callers only need the one check.
const TokenMacro* userSettings(const MacroTable& t, const std::u16string& name) {
  return dynamic_cast<const TokenMacro*>(t.lookup(name));
}

// Layers from weakest to strongest: defaults, family, the user's family settings, then the
// variant. Each layer overwrites single keys and leaves the rest, so the order of these calls is
// the precedence.
Keys compose(const std::u16string& family, const std::optional<std::u16string>& variant, const TokenMacro* familyUser,
             const TokenMacro* variantUser) {
  Keys k;
  lay(k, kDefaults);
  lay(k, familyKeys(family));
  if (familyUser) parseKeys(k, text(familyUser->body()));
  if (!variant) return k;
  // A user variant is laid instead of the built-in one, not on top of it. No built-in key is lost,
  // because difdef copies the built-in keys into the stored body when it first creates the
  // variant.
  if (variantUser) {
    parseKeys(k, text(variantUser->body()));
    return k;
  }
  if (const auto* entries = builtinVariant(*variant))
    for (const VariantEntry& e : *entries)
      if (lists(e, family)) lay(k, e.keys);
  return k;
}

// Resolves the key set for one command use. The shared pointer keeps the set alive for the caller
// even if a later call clears the cache.
std::shared_ptr<const Keys> difKeys(MacroExpander& x, const std::optional<std::u16string>& variant,
                                    const std::u16string& family) {
  const std::u16string base = u"\\diffcoeff@" + family + u"@";
  const TokenMacro* fu = userSettings(x.table(), base);
  const TokenMacro* vu = variant ? userSettings(x.table(), base + *variant) : nullptr;
  // Sets with user settings bypass the cache: they depend on the current scope and can change
  // between two uses. Cached sets are built from the static tables alone, so they cannot go stale.
  if (fu || vu) return std::make_shared<const Keys>(compose(family, variant, fu, vu));
  thread_local std::unordered_map<std::u16string, std::shared_ptr<const Keys>> cache;
  // A missing variant and an empty one share a key. That is sound because no built-in variant has
  // an empty name, so both resolve to the bare family.
  std::u16string key = family + u"@" + variant.value_or(u"");
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Typed variant names are unbounded; so is nothing here.
  if (cache.size() > 255) cache.clear();
  auto keys = std::make_shared<const Keys>(compose(family, variant, nullptr, nullptr));
  cache.emplace(key, keys);
  return keys;
}

bool isSpaceChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool isNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }
bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Length of "-?[\d.]+" at i, 0 when none.
size_t numberAt(std::u16string_view s, size_t i) {
  // A lone minus yields 0, while "-.5" yields 3. Dots are not counted, so "1.2.3" is taken as one
  // number.
  size_t j = i;
  if (j < s.size() && s[j] == u'-') ++j;
  size_t d = j;
  while (j < s.size() && isNumberChar(s[j])) ++j;
  return j == d ? 0 : j - i;
}

// "\s*(plus|minus)\s*-?[\d.]+\s*(mu|fil+)" at i: its length, or 0.
size_t stretchAt(std::u16string_view s, size_t i) {
  // The length includes the leading spaces, so erasing it leaves no gap. In "3 mu plus 1 mu minus
  // 2 mu" the match at index 4 is " plus 1 mu", 10 characters long.
  size_t j = i;
  while (j < s.size() && isSpaceChar(s[j])) ++j;
  if (s.substr(j, 4) == u"plus") j += 4;
  else if (s.substr(j, 5) == u"minus") j += 5;
  else return 0;
  while (j < s.size() && isSpaceChar(s[j])) ++j;
  size_t n = numberAt(s, j);
  if (!n) return 0;
  j += n;
  while (j < s.size() && isSpaceChar(s[j])) ++j;
  if (s.substr(j, 2) == u"mu") return j + 2 - i;
  if (s.substr(j, 3) != u"fil") return 0;
  j += 3;
  while (j < s.size() && s[j] == u'l') ++j;
  return j - i;
}

// Turns a key value into TeX in three steps: drop stretch and shrink, close the space between
// number and unit, then prefix a leading length with \mskip. "2 mu plus 1 mu minus 1 mu" becomes
// "\mskip2mu", and "0 mu" becomes nothing.
std::u16string convertSkip(const std::u16string& value) {
  std::u16string s = value;
  // After an erase i stays put, because the next stretch part has moved to that index. Advancing
  // would step over the minus part that directly follows a plus part.
  for (size_t i = 0; i < s.size();) {
    if (size_t n = stretchAt(s, i)) s.erase(i, n);
    else ++i;
  }
  std::u16string closed;
  // Rebuilds the text so that "3 mu" becomes "3mu"; numbers not followed by mu are copied as they
  // are. The test for a leading length below relies on this closed form.
  for (size_t i = 0; i < s.size();) {
    if (size_t n = numberAt(s, i)) {
      size_t j = i + n;
      while (j < s.size() && isSpaceChar(s[j])) ++j;
      if (s.substr(j, 2) == u"mu") {
        closed += s.substr(i, n) + u"mu";
        i = j + 2;
        continue;
      }
      closed += s.substr(i, n);
      i += n;
      continue;
    }
    closed += s[i++];
  }
  s = trim(closed);
  size_t n = numberAt(s, 0);
  // A value that does not begin with a mu length is returned as plain TeX, so a key may hold a
  // symbol instead of a space.
  if (!n || s.substr(n, 2) != u"mu") return s;
  std::u16string number = s.substr(0, n), rest = s.substr(n + 2);
  // Only the leading length is dropped when zero, and what follows it is kept: "0 mu +" gives "
  // +". A later length needs its own \mskip, as in "3mu\middle|\mskip3mu", where just the first
  // one is prefixed.
  bool zero = number.find_first_not_of(u"-0.") == std::u16string::npos;
  return (zero ? u"" : u"\\mskip" + number + u"mu") + rest;
}

// Cached form of convertSkip; an absent key gives no space. Results are returned by value, so
// emptying the full cache leaves earlier results intact.
std::u16string difSkip(const std::optional<std::u16string>& value) {
  if (!value) return u"";
  thread_local std::unordered_map<std::u16string, std::u16string> cache;
  if (auto it = cache.find(*value); it != cache.end()) return it->second;
  if (cache.size() > 255) cache.clear();
  std::u16string s = convertSkip(*value);
  cache.emplace(*value, s);
  return s;
}

// Joins two pieces of TeX without letting a trailing control word swallow the next letter:
// "\partial" and "f" give "\partial f", not "\partialf". After a brace, as in "\mathrm{d}", no
// space is added.
std::u16string difCat(const std::u16string& left, const std::u16string& right) {
  size_t i = left.size();
  while (i > 0 && isLetter(left[i - 1])) --i;
  bool controlWord = i < left.size() && i > 0 && left[i - 1] == u'\\';
  if (controlWord && !right.empty() && isLetter(right[0])) return left + u" " + right;
  return left + right;
}

// Tells whether the text is one unit: a single character, one control sequence, or one brace group
// around everything. diffcoeff uses it to decide if a superscript can follow a variable unwrapped
// and if the function needs a separator.
bool difSingle(const std::u16string& raw) {
  std::u16string s = trim(raw);
  if (s.empty()) return false;
  if (s[0] == u'\\') {
    if (s.size() == 2) return true;
    return s.size() > 2 && std::all_of(s.begin() + 1, s.end(), isLetter);
  }
  if (s.size() == 1) return s[0] != u'{' && s[0] != u'}';
  if (s.front() != u'{') return false;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // The group that opens first must close on the last character. "{a}{b}" closes at index 2 of 5
    // and is therefore not single.
    if (s[i] == u'{') ++depth;
    else if (s[i] == u'}' && --depth == 0) return i + 1 == s.size();
  }
  return false;
}

// ".name." after the command, or none.
std::optional<std::u16string> difVariant(MacroExpander& x) {
  // Reads raw tokens, so the name is taken unexpanded. Leading spaces are consumed even when no
  // variant follows.
  x.skipRawSpaces();
  if (!x.peekRaw().isChar(u'.')) return std::nullopt;
  x.popRaw();
  Tokens name;
  int depth = 0;
  for (;;) {
    Token t = x.popRaw();
    // Input that ends before the closing dot still yields a variant, made of what was read so far.
    // A dot inside braces belongs to the name.
    if (t.isEof()) break;
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (depth == 0 && t.isChar(u'.')) break;
    name.push_back(std::move(t));
  }
  return trim(text(name));
}

// Read-only access to a resolved key set. It holds a reference, so the caller must keep the shared
// pointer from difKeys in a local for as long as the view is used.
struct KeyView {
  const Keys& k;
  std::optional<std::u16string> get(const std::u16string& key) const {
    auto it = k.find(key);
    return it == k.end() ? std::nullopt : std::optional(it->second);
  }
  std::u16string at(const std::u16string& key) const { return get(key).value_or(u""); }
  // The operator form reads the starred key, and the plain one when that is absent.
  std::optional<std::u16string> op(const std::u16string& key, bool opForm) const {
    if (opForm)
      if (auto v = get(u"*" + key)) return v;
    return get(key);
  }
};

std::u16string joinWith(const std::vector<std::u16string>& v, const std::u16string& sep) {
  std::u16string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? sep : u"") + v[i];
  return s;
}

// Variables drop empty parts, so a stray comma adds no term. Orders keep them, because each order
// is matched to its variable by position.
std::vector<std::u16string> trimmedParts(const std::u16string& s, bool dropEmpty) {
  std::vector<std::u16string> out;
  for (const std::u16string& p : commaParts(s)) {
    std::u16string t = trim(p);
    if (!dropEmpty || !t.empty()) out.push_back(std::move(t));
  }
  return out;
}

std::u16string num(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Builds the macro for one family. It reads, in order, the variant, two optional stars, the order,
// an ignored <...> part, two arguments and the evaluation point. Then it works out orders and
// spacing, lays out the derivative by family and style, and finally adds the delimiters for a
// point.
MacroPtr diffcoeff(std::u16string family) {
  return std::make_shared<FunctionMacro>([family](MacroExpander& x, const Token& t) {
    std::optional<std::u16string> variant = difVariant(x);
    auto keys = difKeys(x, variant, family);
    KeyView k{*keys};
    const bool compact = family[0] == u'c';
    // star(x) must stay on the left of ||. On the right it would be skipped for the compact
    // families, and the first star would then be read as the swap star below.
    const bool op = star(x) || compact;
    const bool swap = star(x);
    const std::u16string opSym = k.at(u"op-symbol");
    // Lets the denominator use a different symbol from the numerator. Variant n relies on it for
    // \nabla over \mathrm{d}; families other than f and s ignore the key.
    const std::u16string denSym =
        (family == u"f" || family == u"s") && k.get(u"op-symbol-alt") ? *k.get(u"op-symbol-alt") : opSym;
    std::optional<MacroArgument> order = x.readOptionalArgument();
    x.skipRawSpaces();
    // The bracketed part is read and thrown away, up to > or the end of input, so that it is not
    // taken for the first argument.
    if (x.peekRaw().isChar(u'<')) {
      for (Token n = x.popRaw(); !n.isEof() && !n.isChar(u'>'); n = x.popRaw()) {
      }
    }
    MacroArgument first = x.readArgument();
    // Input ended inside the first argument, so nothing else can be read. Only an open numerator
    // is emitted, whatever the style, and its brace stays unclosed.
    if (first.cutOff) return out(t, first.end, Parts{u"\\frac{" + opSym, first});
    MacroArgument second = x.readArgument();
    const MacroArgument& fun = swap ? second : first;
    const MacroArgument& varArg = swap ? first : second;
    std::optional<MacroArgument> point;
    if (!varArg.cutOff) point = x.readOptionalArgument();
    int end = point ? point->end : std::max(first.end, second.end);
    const bool cut = second.cutOff || (point && point->cutOff);

    std::vector<std::u16string> vars = trimmedParts(text(varArg), true);
    std::vector<std::u16string> orderTexts;
    if (order) orderTexts = trimmedParts(text(*order), false);
    std::vector<std::u16string> orders;
    // A missing or blank order becomes 1: [2] with x,y gives 2 and 1. A written but empty [] on a
    // single variable is kept as an empty order instead, and so counts as different from 1 further
    // down.
    for (size_t i = 0; i < vars.size(); ++i) {
      if (i < orderTexts.size() && !orderTexts[i].empty()) orders.push_back(orderTexts[i]);
      else if (vars.size() == 1 && orderTexts.size() == 1) orders.push_back(orderTexts[0]);
      else orders.push_back(u"1");
    }
    bool allIntegers = true;
    long long sum = 0;
    for (const auto& o : orders) {
      auto v = parseInteger(o);
      // An overflowing sum is handled like a symbolic order. The value left in sum is then not
      // used, since the text form replaces it.
      if (!v || __builtin_add_overflow(sum, *v, &sum)) allIntegers = false;
    }
    std::vector<std::u16string> nonOne;
    for (const auto& o : orders)
      if (o != u"1") nonOne.push_back(o);
    // Integer orders are added, so 2 and 1 give 3. Otherwise the order texts are joined, so m and
    // n give "m+n".
    const std::u16string total = allIntegers ? num(sum) : joinWith(nonOne, u"+");
    const std::u16string n = difSkip(k.get(u"op-order-nudge")), v = difSkip(k.get(u"var-sup-nudge"));
    const std::u16string m = difSkip(k.get(u"multi-term-sep")), a = difSkip(k.get(u"term-sep-adjust"));
    const std::u16string funText = text(fun);
    std::u16string part = funText;
    // The separator is left out only when a single-unit function stands in the numerator: f
    // follows the symbol directly, while f(x) gets the space. The operator form puts it in front
    // of either.
    if (op || !difSingle(funText)) part = difSkip(k.op(u"derivand-sep", op)) + funText;
    const std::u16string style = k.at(u"style");

    std::u16string result;
    if (compact && style == u"cc") {
      std::vector<std::u16string> items;
      std::u16string ord = k.at(u"difcc-var-ord");
      for (size_t i = 0; i < vars.size(); ++i) {
        std::u16string item = vars[i];
        if (orders[i] != u"1") {
          std::u16string o = ord;
          // The order replaces the first #1 of the pattern, so a user setting can move or restyle
          // it. With the default "^{#1}" and variant cc, x of order 2 becomes "x^{2}".
          if (size_t p = o.find(u"#1"); p != std::u16string::npos) o.replace(p, 2, v + orders[i]);
          item += o;
        }
        items.push_back(item);
      }
      result = opSym + u"_{" + difSkip(k.get(u"op-sub-nudge")) + u"{}" + joinWith(items, m) + u"}";
      if (total != u"1") result += u"^{" + n + total + u"}";
      result = difCat(result, part);
    } else if (compact) {
      // Holds the symbolic orders, and is empty when all orders are integers. It goes into a
      // \vphantom so that the superscripts of all terms get the same height.
      std::u16string height = allIntegers ? u"" : joinWith(nonOne, u"");
      std::vector<std::u16string> items;
      for (size_t i = 0; i < vars.size(); ++i) {
        if (style == u"d^" || style == u"dl") {
          items.push_back(opSym + u"^{" + n + orders[i] + u"}_{" + vars[i] + u"}");
          continue;
        }
        std::u16string item = opSym + u"_{" + difSkip(k.get(u"op-sub-nudge")) + u"{}" + vars[i] + u"}";
        // With a symbolic order present, even a first-order term gets a superscript holding just
        // the phantom. For orders m and 1 the second term ends in "^{\vphantom{m}}"; without it,
        // its subscript would sit at a different height from the first one's.
        if (orders[i] != u"1" || !height.empty()) {
          item += u"^{" + n;
          if (!height.empty()) item += u"\\vphantom{" + height + u"}";
          if (orders[i] != u"1") item += orders[i];
          item += u"}";
        }
        items.push_back(item);
      }
      result = difCat(joinWith(items, m), part);
    } else {
      std::u16string numer = opSym;
      if (total != u"1") numer += u"^{" + n + total + u"}";
      std::u16string den;
      const std::u16string l = difSkip(k.get(u"lvwrap-sup-nudge"));
      for (size_t i = 0; i < vars.size(); ++i) {
        const std::u16string& var = vars[i];
        const std::u16string& o = orders[i];
        // Order 1 needs no superscript and hence no wrapping. With another order, a longer
        // variable such as "ab" is laid out by long-var-wrap, so that it is clear what the
        // superscript covers.
        if (o == u"1") den += denSym + u" " + var;
        else if (difSingle(var)) den += denSym + u" " + var + u"^{" + v + o + u"}";
        else if (k.at(u"long-var-wrap") == u"dv") den += denSym + u"{}" + var + u"^{" + l + o + u"}";
        else if (k.at(u"long-var-wrap") == u"(dv)") den += u"(" + denSym + u" " + var + u")^{" + l + o + u"}";
        else den += denSym + k.at(u"lvwrap-Ldelim") + var + k.at(u"lvwrap-Rdelim") + u"^{" + l + o + u"}";
        // A superscript already leaves room after its term, so the adjustment goes on both sides
        // of the separator. With the defaults, that is -1 + 2 - 1 = 0 mu after a higher-order term
        // and 2 mu after a first-order one.
        if (i + 1 < vars.size()) den += o != u"1" ? a + m + a : m;
      }
      // The function moves into the numerator, and part is emptied so that the concatenations
      // further down do not print it a second time.
      if (!op) {
        numer = difCat(numer, part);
        part.clear();
      } else if (k.get(u"*op-set-left") == u"true") {
        // The symbol takes no width of its own, and a phantom of the denominator supplies it, so
        // the symbol sits at the left end of the fraction bar. The built-in tables do not set this
        // key, so it takes effect only through \difdef.
        numer = u"\\mathrlap{" + difSkip(k.get(u"*italic-nudge")) + numer + u"}\\hphantom{" + den + u"}";
      }
      if (style == u"frac" || style == u"tfrac" || style == u"dfrac") {
        // The style name doubles as the command name, so a new style in this test must also be a
        // two-argument TeX command.
        result = u"\\" + style + u"{" + numer + u"}{" + den + u"}" + part;
      } else {
        // The first part is the space before the slash and the last the space after it. A single
        // value serves for both: "-1 mu" tightens each side, while "-2 mu, -1 mu" treats them
        // separately.
        auto seps = commaParts(k.op(u"slash-sep", op).value_or(u""));
        const std::u16string b = difSkip(trim(seps.front())), c = difSkip(trim(seps.back()));
        const std::u16string tok = k.at(u"slash-tok");
        std::u16string slash;
        if (style == u"sfrac") slash = u"{}^{" + numer + u"}" + b + tok + c + u"{}_{" + den + u"}";
        else if (style == u"auto")
          slash = u"\\left." + numer + u"\\vphantom{" + den + u"}" + b + u"\\middle" + tok + c + den + u"\\right.";
        else if (style == u"big" || style == u"Big" || style == u"bigg" || style == u"Bigg")
          slash = numer + b + u"\\" + style + tok + c + den;
        else slash = numer + b + tok + c + den;
        // Sets the operator in its own delimiters before the function is appended, as in (d/dx)f.
        // This must come before the join below, or the function would end up inside.
        if (op && k.op(u"inner-wrap", true) == u"true")
          slash = k.op(u"inner-Ldelim", true).value_or(u"") + slash + k.op(u"inner-Rdelim", true).value_or(u"");
        result = difCat(slash, part);
      }
    }
    std::u16string s;
    if (!point) {
      s = u"{" + result;
    } else {
      // When the operator already has inner delimiters, the outer ones come from the starred keys.
      // By default they are then square brackets instead of a second pair of parentheses.
      const bool wrap = op && k.op(u"inner-wrap", true) == u"true";
      const std::u16string e = difSkip(k.get(u"elbowroom"));
      s = u"{" + k.op(u"outer-Ldelim", wrap).value_or(u"") + e + result + e + k.op(u"outer-Rdelim", wrap).value_or(u"");
      // An empty point still draws the delimiters but adds no subscript.
      if (!trim(text(*point)).empty()) {
        // Two groups are open here, the subscript and the whole formula, so the closing text is
        // "}}". Both stay open when the input was cut off.
        Parts p{s + u"_{" + difSkip(k.op(u"sub-nudge", wrap)), *point};
        if (!cut) p << u"}}";
        return out(t, end, p);
      }
    }
    // Typing inside the last argument leaves the group open.
    if (!cut) s += u"}";
    return out(t, end, Parts{s});
  });
}

// One macro object serves every name it is registered under, which works because the lambda
// captures nothing and keeps its state in locals.
MacroPtr dl() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    auto variant = difVariant(x);
    auto keys = difKeys(x, variant, u"l");
    KeyView k{*keys};
    std::optional<MacroArgument> order = x.readOptionalArgument();
    MacroArgument varArg = x.readArgument();
    std::u16string o = order ? trim(text(*order)) : u"";
    // A single order applies to every variable and is not split at commas. An order of 1 is
    // treated as if none had been written.
    bool written = order && o != u"1";
    const std::u16string opSym = k.at(u"op-symbol"), n = difSkip(k.get(u"op-order-nudge")),
                         v = difSkip(k.get(u"var-sup-nudge")), m = difSkip(k.get(u"multi-term-sep")),
                         a = difSkip(k.get(u"term-sep-adjust"));
    std::vector<std::u16string> items;
    for (const auto& var : trimmedParts(text(varArg), true)) {
      if (k.at(u"style") == u"d^") items.push_back(opSym + (written ? u"^{" + n + o + u"}" : u"") + u" " + var);
      else items.push_back(opSym + u" " + var + (written ? u"^{" + v + o + u"}" : u""));
    }
    const std::u16string e = difSkip(k.get(u"elbowroom"));
    // The outer delimiters are inserted as raw TeX and bypass difSkip, which is how the l family
    // gets its leading "\,". Variant + turns the separator into " +", giving a sum of
    // differentials.
    std::u16string s = u"{" + k.at(u"outer-Ldelim") + e + joinWith(items, written ? a + m + a : m) + e +
                       k.at(u"outer-Rdelim") + (varArg.cutOff ? u"" : u"}");
    return out(t, varArg.end, Parts{s});
  });
  return m;
}

MacroPtr jacob() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
    auto variant = difVariant(x);
    auto keys = difKeys(x, variant, u"j");
    KeyView k{*keys};
    MacroArgument f = x.readArgument();
    // When the first argument was cut off, the second is not read but made up as empty and cut
    // off, ending at the same place.
    MacroArgument v = f.cutOff ? MacroArgument{{}, f.end, true} : x.readArgument();
    const std::u16string op = k.at(u"op-symbol"), style = k.at(u"style");
    Parts p;
    // Just these two styles use the slash. The outer braces keep the slashed form together as one
    // unit; any other style becomes \frac.
    if (style == u"/" || style == u"sfrac") p << u"{" + op + u"(" << f << u")/" + op + u"(" << v << u")}";
    else p << u"\\frac{" + op + u"(" << f << u")}{" + op + u"(" << v << u")}";
    return out(t, v.end, p);
  });
  return m;
}

// Stores settings for later use and typesets nothing. Each listed family gets its own entry, and
// an empty family name means f.
MacroPtr difdef() {
  return std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    std::u16string families = text(x.readArgument());
    std::u16string name = trim(text(x.readArgument()));
    MacroArgument keyArg = x.readArgument();
    for (const std::u16string& part : commaParts(families)) {
      std::u16string family = trim(part);
      if (family.empty()) family = u"f";
      // This name must match the one difKeys builds. An empty variant name gives the family's base
      // name, so the settings then apply to every use of that family.
      const std::u16string key = u"\\diffcoeff@" + family + u"@" + name;
      Tokens body;
      // Repeated definitions add up: the old body is copied, a comma is appended, and the new keys
      // follow. Since parseKeys lets later keys win, the newest value of a key counts.
      if (const TokenMacro* existing = userSettings(x.table(), key)) {
        body = existing->body();
        body.push_back(Token(TokenKind::character, u",", {}));
      } else if (const auto* entries = name.empty() ? nullptr : builtinVariant(name)) {
        // Starts a first redefinition from the built-in keys, because compose skips those once a
        // user variant exists. Each value is braced so that commas such as those in "-2 mu, -1 mu"
        // survive parseKeys.
        std::u16string keys;
        for (const VariantEntry& e : *entries)
          if (lists(e, family))
            for (const auto& [k, v] : e.keys) keys += k + u"={" + v + u"},";
        body = *lexed(keys);
      }
      body.insert(body.end(), keyArg.tokens.begin(), keyArg.tokens.end());
      x.table().set(key, std::make_shared<TokenMacro>(std::move(body), 0));
    }
    return Tokens{};
  });
}

}  // namespace

// Gives code outside the anonymous namespace the plain conversion, without the per-thread cache.
std::u16string diffcoeffSkip(const std::u16string& value) { return convertSkip(value); }

// \diff and \diffr share family f, so \difdef settings for f reach both. The family string given
// here also selects the built-in keys and the settings names, so it must match the spellings in
// familyKeys and variants.
void addDiffcoeff(Definitions& d) {
  d.set(u"\\diff", diffcoeff(u"f"));
  d.set(u"\\diffr", diffcoeff(u"f"));
  d.set(u"\\diffp", diffcoeff(u"fp"));
  d.set(u"\\difs", diffcoeff(u"s"));
  d.set(u"\\difsp", diffcoeff(u"sp"));
  d.set(u"\\difc", diffcoeff(u"c"));
  d.set(u"\\difcp", diffcoeff(u"cp"));
  d.set(u"\\dl", dl());
  d.set(u"\\difl", dl());
  d.set(u"\\jacob", jacob());
  d.set(u"\\difj", jacob());
  d.set(u"\\difdef", difdef());
}

}  // namespace kolvane::extensions
