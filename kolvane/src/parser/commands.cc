// Command dispatch, characters, definedness and suggestions.
#include <algorithm>
#include <mutex>
#include <set>

#include "detail/boxes.h"
#include "detail/environments.h"
#include "detail/switches.h"
#include "detail/tables.h"
#include "kolvane/macros/builtins.h"
#include "kolvane/macros/extensions/core.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/grapheme.h"
#include "kolvane/source/nfc.h"

namespace kolvane {

namespace {

struct NamedOp {
  const char16_t* name;
  bool limits;
};
const NamedOp kNamedOps[] = {
    {u"\\arcsin", false}, {u"\\arccos", false}, {u"\\arctan", false}, {u"\\arctg", false}, {u"\\arcctg", false},
    {u"\\arg", false},    {u"\\ch", false},     {u"\\cos", false},    {u"\\cosec", false}, {u"\\cosh", false},
    {u"\\cot", false},    {u"\\cotg", false},   {u"\\coth", false},   {u"\\csc", false},   {u"\\ctg", false},
    {u"\\cth", false},    {u"\\deg", false},    {u"\\dim", false},    {u"\\exp", false},   {u"\\hom", false},
    {u"\\ker", false},    {u"\\lg", false},     {u"\\ln", false},     {u"\\log", false},   {u"\\sec", false},
    {u"\\sin", false},    {u"\\sinh", false},   {u"\\sh", false},     {u"\\tan", false},   {u"\\tanh", false},
    {u"\\tg", false},     {u"\\th", false},     {u"\\det", true},     {u"\\gcd", true},    {u"\\inf", true},
    {u"\\lim", true},     {u"\\liminf", true},  {u"\\limsup", true},  {u"\\max", true},    {u"\\min", true},
    {u"\\Pr", true},      {u"\\sup", true}};

// Null means not a named operator. The pointer leads into the static table, so callers may keep
// it. command() asks only in math mode.
const NamedOp* namedOp(const std::u16string& name) {
  for (const NamedOp& op : kNamedOps)
    if (name == op.name) return &op;
  return nullptr;
}

struct BraceCmd {
  const char16_t* name;
  const char16_t* ch;
  bool over;
};
const BraceCmd kBraces[] = {{u"\\overbrace", u"\u23DE", true},   {u"\\underbrace", u"\u23DF", false},
                            {u"\\overbracket", u"\u23B4", true}, {u"\\underbracket", u"\u23B5", false},
                            {u"\\overparen", u"\u23DC", true},   {u"\\underparen", u"\u23DD", false}};

const BraceCmd* braceCmd(const std::u16string& name) {
  for (const BraceCmd& b : kBraces)
    if (name == b.name) return &b;
  return nullptr;
}

const char16_t* const kExtArrows[] = {
    u"\\xrightarrow",       u"\\xleftarrow",        u"\\xRightarrow",       u"\\xLeftarrow",
    u"\\xleftrightarrow",   u"\\xLeftrightarrow",   u"\\xhookleftarrow",    u"\\xhookrightarrow",
    u"\\xmapsto",           u"\\xrightharpoondown", u"\\xrightharpoonup",   u"\\xleftharpoondown",
    u"\\xleftharpoonup",    u"\\xrightleftharpoons", u"\\xleftrightharpoons", u"\\xlongequal",
    u"\\xtwoheadrightarrow", u"\\xtwoheadleftarrow", u"\\xtofrom",          u"\\xrightleftarrows",
    u"\\xrightequilibrium", u"\\xleftequilibrium"};

bool isExtArrow(const std::u16string& name) {
  for (const char16_t* a : kExtArrows)
    if (name == a) return true;
  return false;
}

// \intop must stay last: limitsByDefaultChars() takes the first 13 entries and leaves it out. A
// new operator whose character should have limits too goes before it, and the 13 there grows by
// one.
const char16_t* const kLimitOps[] = {u"\\sum",      u"\\prod",      u"\\coprod",   u"\\bigcup",   u"\\bigcap",
                                     u"\\bigvee",   u"\\bigwedge",  u"\\bigoplus", u"\\bigotimes", u"\\bigodot",
                                     u"\\biguplus", u"\\bigsqcup",  u"\\bigsqcap", u"\\intop"};

bool limitsByDefault(const std::u16string& name) {
  for (const char16_t* n : kLimitOps)
    if (name == n) return true;
  return false;
}

const std::unordered_set<std::u16string>& limitsByDefaultChars() {
  static const std::unordered_set<std::u16string> s = [] {
    std::unordered_set<std::u16string> out;
    // Stops short of \intop, whose sign is the ordinary integral: with it in the set, an integral
    // typed as a character would get limits above and below, which TeX gives to \intop but not to
    // \int.
    for (int i = 0; i < 13; ++i) {
      if (const SymbolInfo* s = mathSymbols().find(kLimitOps[i])) out.insert(s->text);
    }
    return out;
  }();
  return s;
}

// command() needs these five apart because they have a row of their own, _numberedRegister; other
// register commands go to runRegisterCommand() even when a row has the same name.
bool isPlainRegister(const std::u16string& name) {
  return name == u"\\count" || name == u"\\dimen" || name == u"\\skip" || name == u"\\muskip" || name == u"\\toks";
}

}  // namespace

// Gathers the names once, in an order that counts: suggestFrom() keeps the earlier of two names
// equal in distance and length. Repeats such as \limits, which has a row and is also listed below,
// change nothing for the same reason. The vector must not be altered after this, since
// knownSuggestion() and knownPrefix() keep pointers to its strings. Nothing called in the
// initialiser may call allCommandNames() again, because re-entering the set-up of a local static
// is undefined.
const std::vector<std::u16string>& LatexParser::allCommandNames() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> v;
    auto keys = [&](const auto& m) {
      for (const auto& e : m) v.push_back(e.first);
    };
    keys(commands());
    keys(mathSymbols());
    keys(textSymbols());
    for (const NamedOp& op : kNamedOps) v.push_back(op.name);
    keys(accents());
    for (const BraceCmd& b : kBraces) v.push_back(b.name);
    for (const char16_t* a : kExtArrows) v.push_back(a);
    // The builtin macros sorted, so that suggestion ties do not depend on the hash order.
    std::vector<std::u16string> builtins;
    for (const auto& e : builtinMacros()) builtins.push_back(e.first);
    std::sort(builtins.begin(), builtins.end());
    v.insert(v.end(), builtins.begin(), builtins.end());
    for (const auto& n : extensions::allExtensionCommands()) v.push_back(n);
    for (const auto& n : extensions::fallbackDefinitions().names())
      if (fallbackLayer().contains(n)) v.push_back(n);
    v.push_back(u"\\mright");  // read by \mleft, so typing it is no error
    for (const auto& n : parser::detail::switchAndInfixNames()) v.push_back(n);
    // The same names as extra in parserMeaning(); a name added to one belongs in the other, or it
    // is suggested without being guarded, or guarded without being suggested.
    for (const char16_t* n : {u"\\limits", u"\\nolimits", u"\\displaylimits", u"\\middle", u"\\right", u"\\end",
                              u"\\endgroup", u"\\cr", u"\\newline", u"\\tabularnewline", u"\\item", u"\\verb",
                              u"\\color", u"\\numexpr", u"\\dimexpr", u"\\glueexpr", u"\\muexpr"})
      v.push_back(n);
    for (const auto& n : builtinRegisterNames()) v.push_back(n);
    return v;
  }();
  return names;
}

namespace {

// Names handled by the parser itself (commands, symbols, operators, switches and the like): a
// package macro of the same name would hide them, so the fallback layer leaves them out.
bool parserMeaning(const std::u16string& name) {
  static const std::set<std::u16string> extra = {u"\\limits", u"\\nolimits", u"\\displaylimits", u"\\middle",
                                                 u"\\right", u"\\end", u"\\endgroup", u"\\cr", u"\\newline",
                                                 u"\\tabularnewline", u"\\item", u"\\verb", u"\\color",
                                                 u"\\numexpr", u"\\dimexpr", u"\\glueexpr", u"\\muexpr"};
  if (commands().contains(name) || mathSymbols().contains(name) || textSymbols().contains(name)) return true;
  if (namedOp(name) || accents().contains(name) || braceCmd(name) || isExtArrow(name)) return true;
  if (builtinMacros().contains(name) || extra.contains(name)) return true;
  return parser::detail::isSwitch(name) || parser::detail::isInfix(name);
}

}  // namespace

// The lambda states its reference return type because a plain lambda would return a copy of the
// map, and layer would then name that copy and not the map fixedMacros() refers to. m goes out of
// scope here, so layer relies on fixedMacros() keeping the shared_ptr it is given.
const MacroMap& LatexParser::fallbackLayer() {
  static const MacroMap& layer = [] () -> const MacroMap& {
    auto m = std::make_shared<MacroMap>();
    for (const auto& [name, def] : extensions::fallbackDefinitions().map())
      if (!parserMeaning(name)) m->emplace(name, def);
    return MacroTable::fixedMacros(std::move(m));
  }();
  return layer;
}

// Swaps the straight quote and the backquote for U+FDD0 and U+FDD1, which Unicode reserves as
// noncharacters, one unit for one, so the length holds. Code that reads the text afterwards must
// expect those two in place of the quotes.
std::u16string LatexParser::protect(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c == u'\'') c = 0xFDD0;
    else if (c == u'`') c = 0xFDD1;
  }
  return out;
}

bool LatexParser::isDefined(const std::u16string& name) const {
  // An environment is asked for with braces round its name: for {cases}, 7 units, substr(1, 5)
  // gives cases. The last unit is dropped without being looked at.
  if (name.size() >= 2 && name[0] == u'{') return environmentSpec(std::u16string_view(name).substr(1, name.size() - 2));
  if (macros.hasOwn(name) || isRegisterCommand(macros, name)) return true;
  if (commands().contains(name) || mathSymbols().contains(name) || textSymbols().contains(name)) return true;
  if (namedOp(name) || accents().contains(name) || braceCmd(name) || isExtArrow(name)) return true;
  return parser::detail::isSwitch(name) || parser::detail::isInfix(name);
}

// The text comparison matters when a token's span reaches the end but its text was not typed
// there: a \ba that carried the span of a typed \foo would be refused.
bool LatexParser::typedAtEnd(const Token& t) const {
  if (t.kind != TokenKind::controlWord || t.span.end != length()) return false;
  int start = t.span.start;
  if (start < 0 || start > length()) return false;
  return std::u16string_view(text()).substr(start) == t.text;
}

// True while the user may still be typing the name: \fra at the end of the source counts, because
// \frac is longer and starts with it. An exact match alone is not enough, and a \fra with anything
// after it is left to the undefined-command error.
bool LatexParser::isPartialAtEnd(const Token& t) const {
  if (!typedAtEnd(t)) return false;
  auto longer = [&](const std::u16string& n) { return n.size() > t.text.size() && n.starts_with(t.text); };
  for (const auto& n : allCommandNames())
    if (longer(n)) return true;
  return macros.hasLongerName(t.text);
}

// Optimal string alignment distance: insert, delete, replace and swap of neighbours cost 1 each.
// \frca against \frac is 1, by one swap. A result above bound only says too far, since the loop
// can stop early with bound + 1. With b empty the result is the length of a.
int LatexParser::distance(std::u16string_view a, std::u16string_view b, int bound) {
  const size_t n = b.size();
  // Three rows of the optimal string alignment table; on the stack for names of usual length.
  constexpr size_t kSmall = 64;
  int small[3][kSmall + 1];
  std::vector<int> big;
  int* rows[3];
  if (n <= kSmall) {
    rows[0] = small[0], rows[1] = small[1], rows[2] = small[2];
  } else {
    big.assign(3 * (n + 1), 0);
    rows[0] = big.data(), rows[1] = big.data() + n + 1, rows[2] = big.data() + 2 * (n + 1);
  }
  int* prev2 = rows[0];
  int* prev = rows[1];
  int* cur = rows[2];
  for (size_t j = 0; j <= n; ++j) prev[j] = static_cast<int>(j), prev2[j] = 0;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    bool within = false;
    for (size_t j = 1; j <= n; ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      int v = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // For \frca and \frac at i = 5, j = 5, a[4] equals b[3] and a[3] equals b[4], so v drops
      // from 2 to prev2[3] + 1 = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) v = std::min(v, prev2[j - 2] + 1);
      cur[j] = v;
      if (v <= bound) within = true;
    }
    // The final distance cannot come back within bound once a whole row is above it, so the rest
    // is skipped. With n of 0 the inner loop never runs and within stays false, hence the second
    // test.
    if (!within && n > 0) return bound + 1;
    int* t = prev2;
    prev2 = prev;
    prev = cur;
    cur = t;
  }
  return prev[n];
}

namespace {

// One pass of the suggestion search; state carries over so that several lists act as one.
void suggestFrom(const std::u16string& name, const std::vector<std::u16string>& candidates, int bound,
                 int& bestDistance, const std::u16string*& best) {
  for (const auto& c : candidates) {
    int diff = static_cast<int>(c.size()) - static_cast<int>(name.size());
    if (diff > bound || -diff > bound) continue;
    int d = LatexParser::distance(name, c, bound);
    // best is tested before it is read because it is null until something comes within bound,
    // while distance() can return bound + 1 and so equal the starting bestDistance.
    if (d < bestDistance || (d == bestDistance && best && c.size() < best->size())) {
      bestDistance = d;
      best = &c;
    }
  }
}

// The known names never change, so their part of the search is kept for the whole program (a
// name typed wrong stays wrong for many keystrokes); bounded, and shared between threads.
void knownSuggestion(const std::u16string& name, int bound, int& bestDistance, const std::u16string*& best) {
  static std::mutex mutex;
  // The key is the name alone, which works only while the caller derives bound from the name and
  // starts with bestDistance at bound + 1 and best null. A null pointer is stored too, so a name
  // with nothing near it is not searched again while its entry lasts.
  static std::unordered_map<std::u16string, std::pair<int, const std::u16string*>> cache;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto hit = cache.find(name); hit != cache.end()) {
      bestDistance = hit->second.first;
      best = hit->second.second;
      return;
    }
  }
  // Searched with the lock released, so a slow search holds up no other thread. Two threads may
  // work out the same name; emplace() keeps the first result, and both are equal.
  suggestFrom(name, LatexParser::allCommandNames(), bound, bestDistance, best);
  std::lock_guard<std::mutex> lock(mutex);
  if (cache.size() >= 4096) cache.clear();
  cache.emplace(name, std::make_pair(bestDistance, best));
}

// The longest known name of four or more units that `name` starts with, followed only by ASCII
// letters, no more of them than the known name has: what a name runs into when the space after
// it is left out (\fracab), not a name that merely starts alike (\qqqqqq and \qq).
const std::u16string* knownPrefix(const std::u16string& name) {
  static const std::unordered_map<std::u16string_view, const std::u16string*> known = [] {
    std::unordered_map<std::u16string_view, const std::u16string*> m;
    for (const auto& n : LatexParser::allCommandNames())
      if (n.size() >= 4 && n[0] == u'\\') m.emplace(n, &n);
    return m;
  }();
  if (name.size() < 5 || name[0] != u'\\') return nullptr;
  for (size_t i = 1; i < name.size(); ++i)
    if (!((name[i] >= u'a' && name[i] <= u'z') || (name[i] >= u'A' && name[i] <= u'Z'))) return nullptr;
  for (size_t len = name.size() - 1; len >= 4 && name.size() - len < len; --len)
    if (auto it = known.find(std::u16string_view(name).substr(0, len)); it != known.end()) return it->second;
  return nullptr;
}

}  // namespace

std::optional<std::u16string> LatexParser::suggestCommand(const std::u16string& name,
                                                          const std::vector<std::u16string>& candidates) {
  // The backslash counts as a unit: \abc has 4 and may differ by 1 edit, \abcd has 5 and may
  // differ by 2.
  const int bound = name.size() > 4 ? 2 : 1;
  int bestDistance = bound + 1;
  const std::u16string* best = nullptr;
  suggestFrom(name, candidates, bound, bestDistance, best);
  if (best && bestDistance <= bound) return *best;
  return std::nullopt;
}

NodePtr LatexParser::symbolNode(const Token& t, const std::u16string& symText, AtomType atom, bool variant) {
  if (atom == AtomType::op) {
    auto op = std::make_unique<OpNode>(t.span);
    op->body = std::make_unique<SymbolNode>(symText, atom, t.span, t.text, variant);
    op->symbol = true;
    op->defaultLimits = limitsByDefault(t.text);
    op->enlarge = t.text.rfind(u"\\big", 0) == 0;
    op->cmd = t.text;
    return op;
  }
  auto s = std::make_unique<SymbolNode>(symText, atom, t.span, t.text, variant);
  s->prime = t.text == u"\\prime";
  return s;
}

NodePtr LatexParser::namedOperator(const Token& t, std::u16string_view word, bool limits) {
  std::vector<NodePtr> letters;
  for (char16_t c : word) letters.push_back(std::make_unique<SymbolNode>(std::u16string(1, c), AtomType::ord, t.span));
  auto op = std::make_unique<OpNode>(t.span);
  op->body = std::make_unique<RowNode>(std::move(letters), t.span);
  op->symbol = false;
  op->defaultLimits = limits;
  op->enlarge = t.text.rfind(u"\\big", 0) == 0;
  op->cmd = t.text;
  return op;
}

NodePtr LatexParser::command(const Token& tok) {
  // A copy, because name refers to its text long after pop() has taken the token from the input.
  // Each branch below pops once, and before it reads any argument.
  Token t = tok;
  const std::u16string& name = t.text;
  const CommandSpec* cmd = commands().find(name);
  // A register bound by the user wins over a row of the same name; the plain register commands
  // (\count, ...) that have rows of their own go to their row.
  if (!t.noexpand && isRegisterCommand(macros, name) && (!cmd || !isPlainRegister(name))) {
    pop();
    try {
      runRegisterCommand(*x_, t);
    } catch (const LimitExceeded& e) {
      abort(e);
    }
    return nullptr;
  }
  if (cmd) {
    if (mode == Mode::text && !cmd->textOk)
      nonstrict(u"mathCommandInText", name + u" is a math command used in text mode", t.span);
    pop();
    const CommandHandler& handler = cmd->handler;
    return nestedOrNull(t, [&] { return handler(*this, t); });
  }
  // In math the math symbols are tried before the text ones, and in text the other way round; a
  // hit in the other mode's table still yields a node, after a nonstrict report.
  if (mode == Mode::math) {
    if (const SymbolInfo* s = mathSymbols().find(name)) {
      pop();
      return symbolNode(t, s->text, s->atom, s->variant);
    }
    if (const NamedOp* op = namedOp(name)) {
      pop();
      return namedOperator(t, std::u16string_view(name).substr(1), op->limits);
    }
    if (const std::u16string* s = textSymbols().find(name)) {
      pop();
      nonstrict(u"textSymbolInMath", name + u" is a text symbol used in math mode", t.span);
      return std::make_unique<SymbolNode>(*s, AtomType::ord, t.span, name);
    }
  } else {
    if (const std::u16string* s = textSymbols().find(name)) {
      pop();
      return std::make_unique<TextNode>(protect(*s), t.span);
    }
    if (const SymbolInfo* s = mathSymbols().find(name)) {
      pop();
      nonstrict(u"mathSymbolInText", name + u" is a math symbol used in text mode", t.span);
      return std::make_unique<TextNode>(s->text, t.span);
    }
  }
  if (const AccentInfo* a = accents().find(name)) {
    pop();
    const AccentInfo& info = *a;
    return nestedOrNull(t, [&] { return accentCommand(*this, t, info); });
  }
  if (const BraceCmd* b = braceCmd(name)) {
    pop();
    return nestedOrNull(t, [&]() -> NodePtr {
      // These two may take optional settings before the body; they are read and dropped so that
      // mathArgument() starts at the body.
      if (name == u"\\overbracket" || name == u"\\underbracket") {
        rawStringArg(true);
        rawStringArg(true);
      }
      NodePtr body = mathArgument(t);
      auto n = std::make_unique<BraceNode>(t.span.cover(body->span));
      n->body = std::move(body);
      n->brace = b->ch;
      n->over = b->over;
      return n;
    });
  }
  if (isExtArrow(name)) {
    pop();
    return nestedOrNull(t, [&] { return extensibleArrowCommand(*this, t); });
  }
  pop();
  if (isPartialAtEnd(t)) {
    incomplete();
    return std::make_unique<IncompleteNode>(name, t.span);
  }
  // Candidates: every known name, then this parse's own definitions.
  const int bound = name.size() > 4 ? 2 : 1;
  int bestDistance = bound + 1;
  const std::u16string* best = nullptr;
  // Must come before the search of own: on a cache hit it overwrites bestDistance and best instead
  // of comparing with them, so calling it second would lose a nearer user macro.
  knownSuggestion(name, bound, bestDistance, best);
  // best may point into this vector, so it has to live until the message is built.
  std::vector<std::u16string> own = macros.definedNames();
  suggestFrom(name, own, bound, bestDistance, best);
  // A known name run into the letters after it (\fracab for \frac ab) beats a distant edit.
  if (bestDistance > 1)
    if (const std::u16string* prefix = knownPrefix(name)) best = prefix, bestDistance = 0;
  std::u16string message = u"Undefined control sequence: " + name;
  // A name known only in the other mode (\sin in text) would suggest itself: say nothing then.
  if (best && bestDistance <= bound && *best != name) message += u" (did you mean " + *best + u"?)";
  return errorNode(u"undefinedControlSequence", std::move(message), t);
}

NodePtr LatexParser::character(const Token& tok) {
  Token t = pop();
  (void)tok;
  const std::u16string& c = t.text;
  // A token marked noexpand becomes a plain symbol at once, so #, ^ and _ skip their special
  // handling below.
  if (t.noexpand) return std::make_unique<SymbolNode>(c, atomForCharacter(c), t.span);
  if (c == u"#")
    return errorNode(u"parameterOutsideMacro", u"# is only allowed inside a macro definition; use \\# for the sign", t);
  // The token goes back to the input and null is returned, leaving the script to the caller. c
  // refers to t.text, so nothing may read c after the move.
  if (c == u"^" || c == u"_") {
    expander().push(std::move(t));
    return nullptr;
  }
  if (c.size() > 1) {
    if (NodePtr n = combiningAccent(t)) return n;
  }
  // U+1E0B, d with dot above, is split into d and U+0307 so that the accent can be built like a
  // typed combining mark. Characters with no decomposition, and splits that combiningAccent()
  // turns down, go on unsplit.
  if (c.size() == 1 && c[0] >= 0x1E00 && c[0] <= 0x1EFF) {
    auto parts = canonicalDecomposition(c[0]);
    if (parts.size() > 1) {
      std::u16string decomposed;
      for (char32_t cp : parts) {
        if (cp >= 0x10000) {
          decomposed.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
          decomposed.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
          decomposed.push_back(static_cast<char16_t>(cp));
        }
      }
      Token split(t.kind, decomposed, t.span);
      if (NodePtr n = combiningAccent(split)) return n;
    }
  }
  if (isScriptCharacter(c)) {
    expander().push(std::move(t));
    return nullptr;
  }
  std::u16string symText = c == u"-" ? u"\u2212" : c == u"*" ? u"\u2217" : c;
  AtomType atom = atomForCharacter(c);
  if (atom == AtomType::op) {
    auto op = std::make_unique<OpNode>(t.span);
    op->body = std::make_unique<SymbolNode>(symText, atom, t.span);
    op->symbol = true;
    op->defaultLimits = limitsByDefaultChars().count(symText) > 0;
    return op;
  }
  return std::make_unique<SymbolNode>(symText, atom, t.span);
}

NodePtr LatexParser::verb(const Token& t) {
  if (t.incomplete) incomplete();
  std::u16string_view s = t.text;
  size_t p = 0;
  while (p < s.size() && s[p] == u'\\') ++p;
  // The token holds the whole command. \verb*|a b| loses 5 units, then the star; d is 1, and
  // cutting one delimiter from each end leaves a b. min() keeps remove_prefix() within the view,
  // as going beyond it is undefined.
  s.remove_prefix(std::min(s.size(), p + 4));  // "verb"
  bool starred = !s.empty() && s[0] == u'*';
  if (starred) s.remove_prefix(1);
  if (s.empty()) return std::make_unique<VerbNode>(u"", starred, t.span);
  size_t d = graphemeClusterLength(s);
  std::u16string_view body = s.substr(d);
  // An unfinished \verb has no closing delimiter, so nothing is cut from its end.
  if (!t.incomplete) body = body.size() >= d ? body.substr(0, body.size() - d) : std::u16string_view();
  return std::make_unique<VerbNode>(std::u16string(body), starred, t.span);
}

void LatexParser::setTag(std::unique_ptr<TagNode> t) {
  if (!tag) {
    tag = std::move(t);
    return;
  }
  error(u"multipleTag", u"Multiple \\tag", t->span);
}

void LatexParser::setLabel(std::u16string text, SourceSpan span) {
  if (!label) {
    label = std::move(text);
    return;
  }
  error(u"multipleLabel", u"Multiple \\label", span);
}

// Hands over the tag, label and notag together and clears them, so the next equation starts with
// none. label needs the explicit reset: a moved-from optional still holds a value, and the next
// setLabel() would report a second label.
LatexParser::Numbering LatexParser::takeNumbering() {
  Numbering n{std::move(tag), std::move(label), notag};
  tag.reset();
  label.reset();
  notag = false;
  return n;
}

}  // namespace kolvane
