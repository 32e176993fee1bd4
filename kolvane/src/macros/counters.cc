// LaTeX counters: count registers bound to \c@<name>, reset lists and number styles.
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"
#include "kolvane/macros/registers.h"

namespace kolvane::detail {

namespace {

using Tokens = std::vector<Token>;
using Names = std::vector<std::u16string>;

// Holds direct children alone; deeper ones are reached by the walk in resetWithin. Stepping
// section thus resets subsection, subsubsection, paragraph and subparagraph, though its entry
// names one child.
const std::vector<std::pair<std::u16string, Names>>& defaultResets() {
  static const std::vector<std::pair<std::u16string, Names>> m = {
      {u"equation", {}},           {u"part", {}},
      {u"chapter", {}},            {u"section", {u"subsection"}},
      {u"subsection", {u"subsubsection"}}, {u"subsubsection", {u"paragraph"}},
      {u"paragraph", {u"subparagraph"}}, {u"subparagraph", {}},
      {u"page", {}},               {u"figure", {}},
      {u"table", {}},              {u"footnote", {}},
      {u"mpfootnote", {}},         {u"enumi", {u"enumii"}},
      {u"enumii", {u"enumiii"}},   {u"enumiii", {u"enumiv"}},
      {u"enumiv", {}}};
  return m;
}

// A list held in the table's state under "cl:<parent>" replaces the default list as a whole; a
// parent found in neither place has no dependents. The list is returned by value, so callers can
// change their copy or write to the table while walking it.
Names resetList(const MacroTable& t, const std::u16string& parent) {
  if (t.hasState())
    if (const std::any* v = t.state(u"cl:" + parent))
      if (const auto* l = std::any_cast<Names>(v)) return *l;
  for (const auto& [p, l] : defaultResets())
    if (p == parent) return l;
  return {};
}

// Starts from the list in force, so \newcounter{x}[section] stores {subsection, x} and keeps the
// default child. A child already listed is not added twice.
void addReset(MacroTable& t, const std::u16string& parent, const std::u16string& child) {
  Names l = resetList(t, parent);
  if (std::find(l.begin(), l.end(), child) == l.end()) l.push_back(child);
  t.setState(u"cl:" + parent, l, true);
}

// Resets everything within `parent`. Each counter is reset at most once per step, so reset
// cycles and wide mutual parent sets stay linear (the result equals the depth-limited walk).
void resetWithin(MacroTable& t, const std::u16string& parent) {
  // Seeded with the parent so that a cycle back to it is not queued again. The set limits
  // queueing, not the write below: a counter reached along two paths is set to 0 twice, which
  // changes nothing.
  std::unordered_set<std::u16string> done{parent};
  // Breadth first, so each counter is first met at its smallest depth: the set reached within
  // seventeen levels is the same as with the plain recursive walk.
  std::deque<std::pair<std::u16string, int>> work{{parent, 0}};
  while (!work.empty()) {
    auto [p, depth] = work.front();
    work.pop_front();
    // The parent has depth 0, so lists are read at depths 0 to 16, which gives seventeen levels of
    // children.
    if (depth >= 17) continue;
    for (const auto& c : resetList(t, p)) {
      auto r = registerOf(t, u"\\c@" + c);
      if (!r) continue;
      setCount(t, r->name, 0, true);
      if (done.insert(c).second) work.push_back({c, depth + 1});
    }
  }
}

std::u16string textArgument(MacroExpander& x) { return argumentText(x.readArgument().tokens); }

void noCounter(MacroExpander& x, const Token& cmd, const std::u16string& name) {
  x.report(Diagnostic{u"undefinedCounter", u"No counter '" + name + u"' defined", cmd.span, Severity::error});
}

// Positions from the temporary Lexer refer to `text`, not to the document, so the tokens take the
// span of the command that caused them.
Tokens lex(const std::u16string& text, SourceSpan span) {
  Tokens out = Lexer(text).tokenize();
  for (auto& t : out) t.span = span;
  return out;
}

std::u16string decimalText(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

enum class Change { step, add, set };

// The arguments are read before the name is looked up, so an unknown counter still uses up its
// value instead of leaving it in the input. If the input ends during reading, nothing changes.
void counter(MacroExpander& x, const Token& cmd, Change kind) {
  std::u16string name = textArgument(x);
  Tokens value;
  if (kind != Change::step) value = x.readArgument().tokens;
  if (x.reachedEnd) return;
  auto r = registerOf(x.table(), u"\\c@" + name);
  if (!r) {
    if (!name.empty()) noCounter(x, cmd, name);
    return;
  }
  MacroTable& t = x.table();
  long long a = countRegister(t, r->name), b;
  if (kind == Change::step) {
    b = a + 1;
  } else {
    b = 0;
    // A value with no readable integer counts as 0. For \addtocounter the sum is held within
    // ±2^53: from 3, adding -5 gives -2, while a sum past the bound stops at it.
    scanTokens(x, value, cmd.span, [&](TexScanner& s) { b = s.scanInt().value_or(0); });
    if (kind == Change::add) b = std::clamp<long long>(b + a, -(1LL << 53), 1LL << 53);
  }
  setCount(t, r->name, b, true);
  // Runs after the new value is stored, so where reset lists lead back to this counter it ends at
  // 0. \setcounter and \addtocounter leave dependents alone.
  if (kind == Change::step) resetWithin(t, name);
}

// Values a style cannot show give empty output: alph and Alph cover 1 to 26, fnsymbol 1 to 9. A
// style without a branch of its own, such as arabic, prints decimal digits. `math` matters to
// fnsymbol alone.
Tokens formatCounter(long long n, const std::u16string& style, SourceSpan span, bool math) {
  std::u16string text;
  if (style == u"roman" || style == u"Roman") {
    text = romanNumeral(n);
    // Subtracting 32 turns ASCII lower case into upper case, 'v' (118) into 'V' (86), so
    // romanNumeral must return lower-case letters.
    if (style == u"Roman")
      for (auto& c : text) c = static_cast<char16_t>(c - 32);
  } else if (style == u"alph" || style == u"Alph") {
    if (n >= 1 && n <= 26) text = std::u16string(1, static_cast<char16_t>((style == u"alph" ? 96 : 64) + n));
  } else if (style == u"fnsymbol") {
    static const std::pair<const char16_t*, const char16_t*> symbols[] = {
        {u"*", u"\\ast"},          {u"\u2020", u"\\dagger"},          {u"\u2021", u"\\ddagger"},
        {u"\u00A7", u"\\S"},       {u"\u00B6", u"\\P"},               {u"\u2016", u"\\|"},
        {u"**", u"\\ast\\ast"},    {u"\u2020\u2020", u"\\dagger\\dagger"}, {u"\u2021\u2021", u"\\ddagger\\ddagger"}};
    if (n < 1 || n > 9) return {};
    if (math) return lex(symbols[n - 1].second, span);
    text = symbols[n - 1].first;
  } else {
    text = decimalText(n);
  }
  return stringTokens(text, span);
}

}  // namespace

void addCounters(MacroMap& m) {
  auto fn = [&](std::u16string name, FunctionMacro::Fn f) { m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f)); };
  fn(u"\\newcounter", [](MacroExpander& x, const Token& cmd) {
    std::u16string name = textArgument(x);
    auto parent = x.readOptionalArgument();
    if (name.empty()) return Tokens{};
    MacroTable& t = x.table();
    std::u16string cs = u"\\c@" + name;
    if (t.hasState() && t.state(u"b" + cs))
      x.report(Diagnostic{u"redefinition", u"Counter '" + name + u"' already defined", cmd.span, Severity::warning});
    // The command \c@<name> carries the backslash; the register behind it is c@<name>. setCount
    // takes the second form, which is why other commands pass r->name.
    bindRegister(t, cs, RegisterRef{u"c@" + name, RegisterKind::count});
    // A count that already has state under this key keeps its value, so declaring a counter again
    // does not set it back to 0.
    if (!t.state(u"vc@" + name)) setCount(t, u"c@" + name, 0, true);
    t.set(u"\\the" + name, std::make_shared<TokenMacro>(lex(u"\\arabic{" + name + u"}", cmd.span), 0), true);
    if (parent) addReset(t, argumentText(parent->tokens), name);
    return Tokens{};
  });
  fn(u"\\setcounter", [](MacroExpander& x, const Token& t) { return counter(x, t, Change::set), Tokens{}; });
  fn(u"\\addtocounter", [](MacroExpander& x, const Token& t) { return counter(x, t, Change::add), Tokens{}; });
  fn(u"\\stepcounter", [](MacroExpander& x, const Token& t) { return counter(x, t, Change::step), Tokens{}; });
  fn(u"\\refstepcounter", [](MacroExpander& x, const Token& t) { return counter(x, t, Change::step), Tokens{}; });
  fn(u"\\value", [](MacroExpander& x, const Token& cmd) {
    std::u16string name = textArgument(x);
    if (x.reachedEnd) return Tokens{};
    if (!registerOf(x.table(), u"\\c@" + name)) {
      noCounter(x, cmd, name);
      return stringTokens(u"0", cmd.span);
    }
    // The result is the register command itself, not its digits, so the value is looked up when
    // the number is read.
    return Tokens{Token(TokenKind::controlWord, u"\\c@" + name, cmd.span)};
  });
  for (const char16_t* style : {u"arabic", u"roman", u"Roman", u"alph", u"Alph", u"fnsymbol"}) {
    std::u16string s(style);
    fn(u"\\" + s, [s](MacroExpander& x, const Token& cmd) {
      std::u16string name = textArgument(x);
      auto r = registerOf(x.table(), u"\\c@" + name);
      if (x.reachedEnd) return Tokens{};
      if (!r) {
        noCounter(x, cmd, name);
        return Tokens{};
      }
      return formatCounter(countRegister(x.table(), r->name), s, cmd.span, x.mode == Mode::math);
    });
  }
  // \numberwithin{equation}{section} adds equation to section's reset list and defines
  // \theequation as \thesection.\arabic{equation}. The optional argument replaces \arabic.
  fn(u"\\numberwithin", [](MacroExpander& x, const Token& cmd) {
    auto style = x.readOptionalArgument();
    std::u16string name = textArgument(x), parent = textArgument(x);
    if (x.reachedEnd) return Tokens{};
    std::u16string st = style ? argumentText(style->tokens) : u"\\arabic";
    MacroTable& t = x.table();
    addReset(t, parent, name);
    t.set(u"\\the" + name,
          std::make_shared<TokenMacro>(lex(u"\\the" + parent + u"." + st + u"{" + name + u"}", cmd.span), 0), true);
    if (name == u"equation") t.setState(u"eqUser", true, true);
    return Tokens{};
  });
  // The nested forms call their parent's \the command, so redefining \thesection also changes the
  // lower levels: with section 2, subsection 1 and subsubsection 3, \thesubsubsection gives 2.1.3.
  static const std::pair<const char16_t*, const char16_t*> thes[] = {
      {u"\\theequation", u"\\arabic{equation}"},
      {u"\\thepage", u"\\arabic{page}"},
      {u"\\thepart", u"\\Roman{part}"},
      {u"\\thechapter", u"\\arabic{chapter}"},
      {u"\\thesection", u"\\arabic{section}"},
      {u"\\thesubsection", u"\\thesection.\\arabic{subsection}"},
      {u"\\thesubsubsection", u"\\thesubsection.\\arabic{subsubsection}"},
      {u"\\theparagraph", u"\\thesubsubsection.\\arabic{paragraph}"},
      {u"\\thesubparagraph", u"\\theparagraph.\\arabic{subparagraph}"},
      {u"\\thefigure", u"\\arabic{figure}"},
      {u"\\thetable", u"\\arabic{table}"},
      {u"\\thefootnote", u"\\arabic{footnote}"},
      {u"\\thempfootnote", u"\\alph{mpfootnote}"},
      {u"\\theenumi", u"\\arabic{enumi}"},
      {u"\\theenumii", u"\\alph{enumii}"},
      {u"\\theenumiii", u"\\roman{enumiii}"},
      {u"\\theenumiv", u"\\Alph{enumiv}"}};
  for (auto [n, body] : thes) m[n] = TokenMacro::parse(body, 0);
}

}  // namespace kolvane::detail
