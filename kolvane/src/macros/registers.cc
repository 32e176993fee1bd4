// Registers: the builtin table, bindings, assignment, arithmetic and \the.
#include <algorithm>
#include <any>
#include <cmath>

#include "kolvane/macros/builtins.h"
#include "kolvane/macros/registers.h"
#include "kolvane/macros/mathchar.h"

namespace kolvane {

namespace detail {
namespace {

// The type held in value has to match the kind: long long for a count, TexLength for a dimen,
// TexGlue for a skip or muskip. The readers cast to exactly these types, and another type would
// read as zero.
struct Builtin {
  RegisterRef ref;
  std::any value;
};

std::u16string decimalText(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Keyed by the command with its backslash, while the register's stored name drops it: "\jot" is
// stored as "jot". These are initial values only. Assignments go into the macro table's state, so
// one static map serves all parses.
const std::unordered_map<std::u16string, Builtin>& builtinRegisters() {
  static const auto m = [] {
    std::unordered_map<std::u16string, Builtin> out;
    auto dimen = [&](std::u16string cs, double pt) {
      out[cs] = {{cs.substr(1), RegisterKind::dimen}, TexLength{pt, 0, 0, 0}};
    };
    for (auto [cs, pt] : std::initializer_list<std::pair<const char16_t*, double>>{
             {u"\\arraycolsep", 5},      {u"\\tabcolsep", 6},           {u"\\arrayrulewidth", 0.4},
             {u"\\doublerulesep", 2},    {u"\\jot", 3},                 {u"\\fboxsep", 3},
             {u"\\fboxrule", 0.4},       {u"\\textwidth", 345},         {u"\\linewidth", 345},
             {u"\\columnwidth", 345},    {u"\\hsize", 345},             {u"\\textheight", 550},
             {u"\\vsize", 550},          {u"\\parindent", 15},          {u"\\nulldelimiterspace", 1.2},
             {u"\\scriptspace", 0.5},    {u"\\mathsurround", 0},        {u"\\delimitershortfall", 5},
             {u"\\maxdimen", 16383.99998}, {u"\\z@", 0},                {u"\\p@", 1},
             {u"\\unitlength", 1},       {u"\\paperwidth", 614.295},    {u"\\paperheight", 794.96999}})
      dimen(cs, pt);
    auto glue = [&](std::u16string cs, RegisterKind k, TexGlue g) { out[cs] = {{cs.substr(1), k}, g}; };
    auto pt = [](double v) { return TexLength{v, 0, 0, 0}; };
    auto mu = [](double v) { return TexLength{0, 0, 0, v}; };
    // The fields are natural length, stretch with its order, then shrink with its order. \parskip
    // is thus 0pt plus 1pt, and the order 2 in \fill makes its stretch 1fill.
    glue(u"\\parskip", RegisterKind::skip, {pt(0), 1, 0, 0, 0});
    glue(u"\\baselineskip", RegisterKind::skip, {pt(12), 0, 0, 0, 0});
    glue(u"\\lineskip", RegisterKind::skip, {pt(1), 0, 0, 0, 0});
    glue(u"\\smallskipamount", RegisterKind::skip, {pt(3), 1, 0, 1, 0});
    glue(u"\\medskipamount", RegisterKind::skip, {pt(6), 2, 0, 2, 0});
    glue(u"\\bigskipamount", RegisterKind::skip, {pt(12), 4, 0, 4, 0});
    glue(u"\\fill", RegisterKind::skip, {pt(0), 1, 2, 0, 0});
    glue(u"\\z@skip", RegisterKind::skip, {pt(0), 0, 0, 0, 0});
    glue(u"\\thinmuskip", RegisterKind::muskip, {mu(3), 0, 0, 0, 0});
    glue(u"\\medmuskip", RegisterKind::muskip, {mu(4), 2, 0, 4, 0});
    glue(u"\\thickmuskip", RegisterKind::muskip, {mu(5), 5, 0, 0, 0});
    for (auto [cs, v] : std::initializer_list<std::pair<const char16_t*, long long>>{
             {u"\\fam", -1},        {u"\\@ne", 1},          {u"\\tw@", 2},       {u"\\thr@@", 3},
             {u"\\sixt@@n", 16},    {u"\\@m", 1000},        {u"\\@M", 10000},    {u"\\@MM", 20000},
             {u"\\m@ne", -1},       {u"\\tolerance", 200},  {u"\\pretolerance", 100},
             {u"\\binoppenalty", 700}, {u"\\relpenalty", 500}, {u"\\year", 2026}, {u"\\month", 1},
             {u"\\day", 1}}) {
      std::u16string name(cs);
      out[name] = {{name.substr(1), RegisterKind::count}, v};
    }
    for (const char16_t* c : {u"equation", u"part", u"chapter", u"section", u"subsection", u"subsubsection",
                              u"paragraph", u"subparagraph", u"page", u"figure", u"table", u"footnote",
                              u"mpfootnote", u"enumi", u"enumii", u"enumiii", u"enumiv"}) {
      std::u16string name = u"c@" + std::u16string(c);
      // The cast matters: without it the std::any would hold an int, which countRegister() does
      // not look for, and the page counter would read 0 instead of 1.
      out[u"\\" + name] = {{name, RegisterKind::count}, static_cast<long long>(name == u"c@page" ? 1 : 0)};
    }
    return out;
  }();
  return m;
}

// The test for any state comes first so that a parse that never assigns a register does not build
// a key string on each read.
const std::any* storedValue(const MacroTable& t, const std::u16string& name) {
  if (!t.hasState()) return nullptr;
  return t.state(u"v" + name);
}

// The initial value of a builtin register whose stored name is `name`.
const std::any* initialValue(const std::u16string& name) {
  // A second index by stored name, needed because readers know "jot" and not "\jot". It keeps
  // pointers into the static builtin map, which is not changed once built, so they stay valid.
  static const auto byName = [] {
    std::unordered_map<std::u16string, const std::any*> m;
    for (const auto& [cs, b] : builtinRegisters()) m[b.ref.name] = &b.value;
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

// An assigned value hides the initial one. Null means the register has neither, which the readers
// turn into zero.
const std::any* valueOf(const MacroTable& t, const std::u16string& name) {
  if (const std::any* v = storedValue(t, name)) return v;
  return initialValue(name);
}

// Anything unknown counts as \count, so a caller that cannot be sure of the name has to ask
// isNumbered() first.
RegisterKind numberedKind(const std::u16string& cs) {
  if (cs == u"\\dimen") return RegisterKind::dimen;
  if (cs == u"\\skip") return RegisterKind::skip;
  if (cs == u"\\muskip") return RegisterKind::muskip;
  if (cs == u"\\toks") return RegisterKind::toks;
  return RegisterKind::count;
}

bool isNumbered(const std::u16string& cs) {
  return cs == u"\\count" || cs == u"\\dimen" || cs == u"\\skip" || cs == u"\\muskip" || cs == u"\\toks";
}

}  // namespace

// Bindings made during the parse come first, so \newcount\jot hides the builtin \jot. \count and
// the other numbered commands are not found here, as they name no register until their number is
// read.
std::optional<RegisterRef> registerOf(const MacroTable& t, const std::u16string& cs) {
  if (t.hasState())
    if (const std::any* b = t.state(u"b" + cs))
      if (const auto* r = std::any_cast<RegisterRef>(b)) return *r;
  auto it = builtinRegisters().find(cs);
  if (it != builtinRegisters().end()) return it->second.ref;
  return std::nullopt;
}

}  // namespace detail

const std::vector<std::u16string>& builtinRegisterNames() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> v;
    for (const auto& e : detail::builtinRegisters()) v.push_back(e.first);
    // Sorted because the order of a hash map is unspecified and callers would otherwise get a list
    // that could differ between platforms.
    std::sort(v.begin(), v.end());
    return v;
  }();
  return names;
}

namespace detail {

// Looks at builtin names only; names bound during the parse do not count.
bool builtinRegisterExtends(std::u16string_view prefix) {
  for (const auto& [cs, b] : builtinRegisters())
    if (cs.size() > prefix.size() && cs.starts_with(prefix)) return true;
  return false;
}

void bindRegister(MacroTable& t, const std::u16string& cs, const RegisterRef& r) {
  t.setState(u"b" + cs, r, true);
  // A macro of the same name would still be in force beside the binding. The null entry hides it
  // in every layer, and it is global because the binding is.
  if (t.lookup(cs)) t.set(cs, nullptr, true);
}

// Reads a register only if its kind is in the mask `kinds`. On a refusal nothing is consumed, so
// the caller can try something else or name the token in an error. A token marked noexpand is
// never taken for a register.
std::optional<RegisterRef> peekRegister(MacroExpander& x, int kinds) {
  const Token& t = x.peek();
  if (!t.isControl() || t.noexpand) return std::nullopt;
  if (isNumbered(t.text)) {
    RegisterKind k = numberedKind(t.text);
    if (!(kinds & kindBit(k))) return std::nullopt;
    // The kind has been settled by now, since popping cannot be taken back. The number completes
    // the stored name: \count 12 gives "count12". A missing number is read as 0 after the
    // scanner's report.
    Token cmd = x.pop();
    long long n = TexScanner(x).scanInt().value_or(0);
    return RegisterRef{cmd.text.substr(1) + decimalText(n), k};
  }
  auto r = registerOf(x.table(), t.text);
  if (!r || !(kinds & kindBit(r->kind))) return std::nullopt;
  x.pop();
  return r;
}

void setCount(MacroTable& t, const std::u16string& name, long long v, bool global) {
  t.setState(u"v" + name, v, global);
  // The flag is set globally even for a local assignment, so it outlasts the group that changed
  // the equation number.
  if (name == u"c@equation") t.setState(u"eqUser", true, true);
}
void setDimen(MacroTable& t, const std::u16string& name, const TexLength& v, bool global) {
  t.setState(u"v" + name, v, global);
}
void setGlue(MacroTable& t, const std::u16string& name, const TexGlue& v, bool global) {
  t.setState(u"v" + name, v, global);
}

// Covers the arithmetic commands, the numbered families and every bound or builtin name, which is
// the set registerCommand() can carry out.
bool isRegisterCommand(const MacroTable& t, const std::u16string& cs) {
  return cs == u"\\advance" || cs == u"\\multiply" || cs == u"\\divide" || isNumbered(cs) ||
         registerOf(t, cs).has_value();
}

namespace {

void error(MacroExpander& x, std::u16string code, std::u16string message, SourceSpan span) {
  x.report(Diagnostic{std::move(code), std::move(message), span, Severity::error});
}

// A command whose register is still being typed at the very end says nothing and does nothing.
bool cutOff(MacroExpander& x) {
  const Token& t = x.peekRaw();
  if (t.isEof()) return true;
  // A control word counts as unfinished only if it touches the end of the source and is not a
  // complete name. In "\advance\cou" the user may still be typing \count, so nothing is reported;
  // "\the\jot" at the end goes ahead because \jot is known.
  if (t.kind != TokenKind::controlWord || t.span.end < static_cast<int>(x.lexer().source().size())) return false;
  if (registerOf(x.table(), t.text) || isNumbered(t.text)) return false;
  return !(t.text == u"\\numexpr" || t.text == u"\\dimexpr" || t.text == u"\\glueexpr" ||
           t.text == u"\\muexpr");
}

using TokenList = std::shared_ptr<const std::vector<Token>>;

// A register's whole value, for a copy into a token register: an unassigned register gives its
// kind's default, so that the copy reads the same as the original.
std::any wholeValue(const MacroTable& t, const RegisterRef& r) {
  if (const std::any* v = valueOf(t, r.name)) return *v;
  switch (r.kind) {
    case RegisterKind::count: return 0LL;
    case RegisterKind::dimen: return TexLength{};
    case RegisterKind::skip:
    case RegisterKind::muskip: return TexGlue{};
    case RegisterKind::toks: break;
  }
  // A token register defaults to an empty list, held in the same shared pointer type that
  // toksValue() casts to.
  return std::make_shared<const std::vector<Token>>();
}

// \the of a token register: its list, or the integer form of a copied number, length or glue.
std::vector<Token> toksValue(const MacroTable& t, const RegisterRef& r, SourceSpan span) {
  // The stored value is enough, as no builtin is a token register.
  const std::any* v = storedValue(t, r.name);
  if (!v) return {};
  if (const auto* l = std::any_cast<TokenList>(v)) return **l;
  // A copied length prints in units of 1/65536 point: after copying a 1pt register, \the gives
  // 65536.
  return stringTokens(decimalText(countRegister(t, r.name)), span);
}

// Reads the optional spaces and equals sign, then a value of the register's kind. When no value
// can be read the register keeps its old one, but a token saved by \afterassignment is still
// released. Constants return at once and consume nothing.
void assign(MacroExpander& x, const RegisterRef& r, bool global) {
  if (r.constant) return;
  TexScanner s(x);
  while (x.peek().kind == TokenKind::space) x.pop();
  if (x.peek().isChar(u'=')) x.pop();
  MacroTable& t = x.table();
  switch (r.kind) {
    case RegisterKind::count:
      if (auto v = s.scanInt()) setCount(t, r.name, *v, global);
      break;
    case RegisterKind::dimen:
      if (auto v = s.scanDimen()) setDimen(t, r.name, *v, global);
      break;
    case RegisterKind::skip:
    case RegisterKind::muskip:
      if (auto v = s.scanGlue(r.kind == RegisterKind::muskip)) setGlue(t, r.name, *v, global);
      break;
    case RegisterKind::toks: {
      // Another register's whole value, whatever its kind, or a balanced group (or one token).
      if (auto other = peekRegister(x)) t.setState(u"v" + r.name, wholeValue(t, *other), global);
      else t.setState(u"v" + r.name, std::make_shared<const std::vector<Token>>(x.readArgument().tokens), global);
      break;
    }
  }
  x.afterAssignment();
}

// TeX lengths must stay below 16384pt in size, so 16384 itself is already too large and the sign
// does not matter.
bool overflows(double pt) { return !std::isnan(pt) && std::fabs(pt) >= 16384; }

bool arithmeticStep(MacroExpander& x, const Token& cmd, bool global);

// The token saved by \afterassignment is released once a register was read, even if the number was
// missing or the result overflowed.
void arithmetic(MacroExpander& x, const Token& cmd, bool global) {
  if (arithmeticStep(x, cmd, global)) x.afterAssignment();
}

// False when it stopped before reading a register (nothing counts as assigned then).
bool arithmeticStep(MacroExpander& x, const Token& cmd, bool global) {
  x.skipRawSpaces();
  if (cutOff(x)) return false;
  while (x.peek().kind == TokenKind::space) x.pop();
  // Token registers are left out of the mask, so \advance\toks0 ends in the error below with \toks
  // still in the input.
  auto r = peekRegister(x, kindBit(RegisterKind::count) | kindBit(RegisterKind::dimen) | kindBit(RegisterKind::skip) |
                               kindBit(RegisterKind::muskip));
  if (!r) {
    const Token& bad = x.peek();
    error(x, u"invalidRegister", u"You can't use " + (bad.isEof() ? u"the end" : bad.text) + u" after " + cmd.text,
          bad.span);
    return false;
  }
  TexScanner s(x);
  // The word is optional, so the result is not looked at: "\advance\x by 2" and "\advance\x 2" do
  // the same.
  s.keyword(u"by");
  MacroTable& t = x.table();
  const std::u16string& op = cmd.text;
  auto overflow = [&] { error(x, u"arithmeticOverflow", u"Arithmetic overflow", cmd.span); };
  if (op == u"\\advance") {
    switch (r->kind) {
      case RegisterKind::count: {
        auto v = s.scanInt();
        if (!v) return true;
        long long sum;
        // Two limits are checked: the long long addition itself, then TeX's largest integer.
        // 2147483647 plus 1 is reported and the register keeps its old value.
        if (__builtin_add_overflow(countRegister(t, r->name), *v, &sum) || std::llabs(sum) > 2147483647)
          return overflow(), true;
        return setCount(t, r->name, sum, global), true;
      }
      case RegisterKind::dimen: {
        auto v = s.scanDimen();
        if (!v) return true;
        TexLength a = dimenRegister(t, r->name);
        TexLength sum = a + *v;
        if (overflows(sum.points())) return overflow(), true;
        return setDimen(t, r->name, sum, global), true;
      }
      default: {
        auto v = s.scanGlue(r->kind == RegisterKind::muskip);
        if (!v) return true;
        TexGlue a = glueRegister(t, r->name);
        TexGlue sum = a;
        sum.length = a.length + v->length;
        // Parts of equal order add up; otherwise only the higher order remains. 3pt of stretch
        // plus 1fil becomes 1fil, and 1fil plus 3pt stays 1fil.
        auto combine = [](double& amount, int& order, double b, int bOrder) {
          if (order == bOrder) amount += b;
          else if (bOrder > order) amount = b, order = bOrder;
        };
        combine(sum.stretch, sum.stretchOrder, v->stretch, v->stretchOrder);
        combine(sum.shrink, sum.shrinkOrder, v->shrink, v->shrinkOrder);
        if (overflows(sum.length.points())) return overflow(), true;
        return setGlue(t, r->name, sum, global), true;
      }
    }
  }
  auto n = s.scanInt();
  if (!n) return true;
  bool divide = op == u"\\divide";
  // Has to come before the factor is worked out, as that divides by n. TeX treats a division by
  // zero as an arithmetic overflow too.
  if (divide && *n == 0) return overflow(), true;
  // Serves lengths and glue, which are scaled as doubles: dividing 6pt by 4 multiplies it by 0.25
  // and gives 1.5pt. Counts use n itself so that they stay exact: 7 divided by 2 is 3.
  double factor = divide ? 1.0 / static_cast<double>(*n) : static_cast<double>(*n);
  switch (r->kind) {
    case RegisterKind::count: {
      long long a = countRegister(t, r->name), v;
      if (divide) v = a / *n;  // truncates toward zero, as TeX does
      else if (__builtin_mul_overflow(a, *n, &v)) return overflow(), true;
      if (std::llabs(v) > 2147483647) return overflow(), true;
      return setCount(t, r->name, v, global), true;
    }
    case RegisterKind::dimen: {
      TexLength v = dimenRegister(t, r->name).scaled(factor);
      if (overflows(v.points())) return overflow(), true;
      return setDimen(t, r->name, v, global), true;
    }
    default: {
      TexGlue v = glueRegister(t, r->name).scaled(factor);
      if (overflows(v.length.points())) return overflow(), true;
      return setGlue(t, r->name, v, global), true;
    }
  }
}

}  // namespace

// Carries out a command found by the caller, with `global` saying whether the change outlasts the
// current group. The arithmetic commands read their register from the input; any other command is
// itself the register to assign to.
void registerCommand(MacroExpander& x, const Token& cmd, bool global) {
  if (cmd.text == u"\\advance" || cmd.text == u"\\multiply" || cmd.text == u"\\divide")
    return arithmetic(x, cmd, global);
  // The command goes back into the input so that peekRegister() can read it together with a
  // register number that may follow, as in \count 3.
  x.push(cmd);
  auto r = peekRegister(x);
  if (!r) {
    // Not a register after all: the token just pushed back has to be taken off again.
    x.popRaw();
    return;
  }
  if (r->constant && !global) {
    // A \chardef or \mathchardef name used on its own stands for its character.
    long long code = countRegister(x.table(), r->name);
    if (r->constant == 'm') {
      std::vector<Token> out = mathCharTokens(code, cmd.span);
      x.pushAll(out);
    } else if (code >= 0 && code < 0x110000 && !(code >= 0xD800 && code < 0xE000)) {
      // Codes above 0xFFFF need two units: 0x1D400 minus 0x10000 is 0xD400, whose upper bits give
      // 0xD835 and whose lower ten bits give 0xDC00. Codes past the end of Unicode or inside the
      // surrogate range produce no character.
      std::u16string s = code < 0x10000 ? std::u16string(1, static_cast<char16_t>(code))
                                        : std::u16string{static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)),
                                                         static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF))};
      x.push(Token(TokenKind::character, s, cmd.span, true));
    }
    return;
  }
  assign(x, *r, global);
}

void scanTokens(MacroExpander& x, const std::vector<Token>& tokens, SourceSpan span,
                const std::function<void(TexScanner&)>& scan) {
  // The callback has already run by the time leftovers are noticed, so "3ptx" raises the error and
  // still hands 3pt to the caller.
  if (scanInIsolation(x, tokens, span, scan))
    x.report(Diagnostic{u"invalidSize", u"Invalid value '" + argumentText(tokens) + u"'", span, Severity::error});
}

// Makes one token per character, with a surrogate pair kept whole and spaces as space tokens.
// Characters that have a meaning in TeX's syntax carry an extra flag; the rest do not.
std::vector<Token> stringTokens(const std::u16string& text, SourceSpan span) {
  std::vector<Token> out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u' ') {
      out.emplace_back(TokenKind::space, u" ", span);
      continue;
    }
    std::u16string s(1, c);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) s += text[++i];
    bool special = s.size() == 1 && std::u16string_view(u"{}$&#^_~%\\").find(c) != std::u16string_view::npos;
    out.emplace_back(TokenKind::character, s, span, special);
  }
  return out;
}

// Tries a register first, then the four expression commands. Results are turned into text and
// split into character tokens, except for a token register, whose list is returned as tokens.
// Anything else is an error and stays in the input.
std::vector<Token> theTokens(MacroExpander& x, const Token& cmd) {
  if (cutOff(x)) return {};
  const Token& t = x.peek();
  std::u16string text;
  if (auto r = peekRegister(x)) {
    MacroTable& tab = x.table();
    switch (r->kind) {
      case RegisterKind::count: text = decimalText(countRegister(tab, r->name)); break;
      // Font-relative parts are converted on printing: a register holding 1em shows as "10.0pt".
      case RegisterKind::dimen: text = texNumber(dimenRegister(tab, r->name).points()) + u"pt"; break;
      case RegisterKind::skip: text = glueRegister(tab, r->name).toTex(); break;
      case RegisterKind::muskip: text = glueRegister(tab, r->name).toTex(true); break;
      case RegisterKind::toks: return toksValue(tab, *r, cmd.span);
    }
  } else if (t.isCommand(u"\\numexpr")) {
    x.pop();
    text = decimalText(TexScanner(x).exprInt());
  } else if (t.isCommand(u"\\dimexpr")) {
    x.pop();
    text = texNumber(TexScanner(x).exprDimen().points()) + u"pt";
  } else if (t.isCommand(u"\\glueexpr") || t.isCommand(u"\\muexpr")) {
    // Has to be read before the pop, since t refers to the very token being removed.
    const bool mu = t.isCommand(u"\\muexpr");
    x.pop();
    text = TexScanner(x).exprGlue(mu).toTex(mu);
  } else {
    Token bad = t;
    error(x, u"invalidThe", u"You can't use " + (bad.isEof() ? u"the end" : bad.text) + u" after \\the", bad.span);
    return {};
  }
  return stringTokens(text, cmd.span);
}

namespace {
void addFn(MacroMap& m, std::u16string name, FunctionMacro::Fn f) {
  m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f));
}

// \newcount and friends bind a name to a fresh register stored under that name.
void newRegister(MacroExpander& x, RegisterKind k) {
  auto name = x.readMacroName();
  if (!name) return;
  // The stored name keeps its backslash, so \newcount\jot gets a value of its own, "\jot", apart
  // from the builtin's "jot" and from numbered names such as "count0".
  bindRegister(x.table(), name->text, RegisterRef{name->text, k});
}

void setLength(MacroExpander& x, const Token& cmd, bool add) {
  auto name = x.readMacroName();
  // The argument is read before the name is checked, so that after an unknown length its text is
  // consumed and does not end up in the formula.
  MacroArgument arg = x.readArgument();
  if (!name || x.reachedEnd) return;
  auto r = registerOf(x.table(), name->text);
  if (!r) {
    error(x, u"undefinedLength", name->text + u" is not a length; define it with \\newlength", name->span);
    return;
  }
  MacroTable& t = x.table();
  std::optional<std::any> value;
  SourceSpan span(cmd.span.start, std::max(cmd.span.end, arg.end));
  // The value is only collected during the scan and stored afterwards; a scan that finds none
  // leaves the register untouched.
  scanTokens(x, arg.tokens, span, [&](TexScanner& s) {
    switch (r->kind) {
      case RegisterKind::count:
        if (auto v = s.scanInt()) value = add ? *v + countRegister(t, r->name) : *v;
        break;
      case RegisterKind::dimen:
        if (auto v = s.scanDimen()) {
          // For \setlength the zero length is the left operand, and such a sum returns the other
          // side unchanged. That keeps the number and unit as written, so layout can get 2cm back
          // as 2cm.
          TexLength a = add ? dimenRegister(t, r->name) : TexLength{};
          value = a + *v;
        }
        break;
      default:
        if (auto v = s.scanGlue(r->kind == RegisterKind::muskip)) {
          TexGlue g = *v;
          if (add) {
            TexGlue a = glueRegister(t, r->name);
            g.length = a.length + v->length;
          }
          value = g;
        }
        break;
    }
  });
  if (value) {
    // Always local, so the end of the group restores the former length.
    t.setState(u"v" + r->name, *value, false);
    x.afterAssignment();
  }
}

}  // namespace

void addRegisters(MacroMap& m) {
  addFn(m, u"\\the", [](MacroExpander& x, const Token& t) { return theTokens(x, t); });
  // Reads exactly what \the reads, errors included, but drops the text.
  addFn(m, u"\\showthe", [](MacroExpander& x, const Token& t) { return theTokens(x, t), std::vector<Token>{}; });
  addFn(m, u"\\newcount", [](MacroExpander& x, const Token&) { return newRegister(x, RegisterKind::count), std::vector<Token>{}; });
  addFn(m, u"\\newdimen", [](MacroExpander& x, const Token&) { return newRegister(x, RegisterKind::dimen), std::vector<Token>{}; });
  addFn(m, u"\\newlength", [](MacroExpander& x, const Token&) {
    x.skipRawSpaces();
    const Token& p = x.peekRaw();
    if (p.isControl() && registerOf(x.table(), p.text))
      x.report(Diagnostic{u"redefinition", p.text + u" is already defined", p.span, Severity::warning});
    // Lengths are bound as skip registers so that they can hold stretch and shrink. The warning
    // above does not stop the new binding.
    return newRegister(x, RegisterKind::skip), std::vector<Token>{};
  });
  for (const char16_t* op : {u"\\advance", u"\\multiply", u"\\divide"})
    addFn(m, op, [](MacroExpander& x, const Token& t) { return arithmetic(x, t, false), std::vector<Token>{}; });
  const std::pair<const char16_t*, const char16_t*> defs[] = {
      {u"\\countdef", u"\\count"}, {u"\\dimendef", u"\\dimen"}, {u"\\skipdef", u"\\skip"},
      {u"\\muskipdef", u"\\muskip"}, {u"\\toksdef", u"\\toks"}, {u"\\chardef", nullptr}, {u"\\mathchardef", nullptr}};
  for (const auto& d : defs) {
    std::u16string numbered = d.second ? d.second : u"";
    bool math = std::u16string(d.first) == u"\\mathchardef";
    addFn(m, d.first, [numbered, math](MacroExpander& x, const Token&) {
      // Taken raw, because the name may already be a macro and must be bound, not expanded.
      Token name = x.popRaw();
      if (!name.isControl()) return std::vector<Token>{};
      x.skipSpaces();
      if (x.peek().isChar(u'=')) x.pop();
      long long n = TexScanner(x, nullptr, true).scanInt().value_or(0);
      if (numbered.empty()) {
        // A constant: a count register of its own that nothing assigns to.
        RegisterRef r{u"const" + name.text, RegisterKind::count, math ? 'm' : 'c'};
        // The value is stored globally since the binding is global too. The "const" prefix
        // separates it from an ordinary register of the same name: \chardef\foo writes "const\foo"
        // and \newcount\foo uses "\foo".
        setCount(x.table(), r.name, n, true);
        bindRegister(x.table(), name.text, r);
      } else {
        // \countdef\foo=12 binds \foo to "count12", the stored name that \count12 also uses, so
        // both read and write the same value.
        bindRegister(x.table(), name.text, RegisterRef{numbered.substr(1) + decimalText(n), numberedKind(numbered)});
      }
      x.afterAssignment();
      return std::vector<Token>{};
    });
  }
  // Sizes in em that stand in for a measured box. Height and depth are fixed whatever the argument
  // holds; -1 marks the width, which is worked out from the argument.
  const std::pair<const char16_t*, double> estimates[] = {
      {u"\\settowidth", -1}, {u"\\settoheight", 0.7}, {u"\\settodepth", 0.2}, {u"\\settototalheight", 0.9}};
  for (const auto& e : estimates) {
    double em = e.second;
    addFn(m, e.first, [em](MacroExpander& x, const Token&) {
      auto name = x.readMacroName();
      MacroArgument arg = x.readArgument();
      if (!name || x.reachedEnd) return std::vector<Token>{};
      auto r = registerOf(x.table(), name->text);
      if (!r) return std::vector<Token>{};
      double size = em;
      if (size < 0) {
        int count = 0;
        for (const Token& t : arg.tokens)
          if (t.kind == TokenKind::space ||
              (t.kind == TokenKind::character && !t.isChar(u'{') && !t.isChar(u'}') && !t.isChar(u'^') &&
               !t.isChar(u'_') && !t.isChar(u'$')))
            ++count;
        // Half an em for each counted token: "x + y" has three characters and two spaces, which
        // gives 2.5em. Braces, scripts, dollar signs and control words add nothing.
        size = count * 0.5;
      }
      TexLength l{0, size, 0, 0};
      // Skips and muskips need the value wrapped as glue. Any other register gets a plain length,
      // which a count then reads in units of 1/65536 point.
      if (r->kind == RegisterKind::skip || r->kind == RegisterKind::muskip) setGlue(x.table(), r->name, TexGlue{l}, false);
      else setDimen(x.table(), r->name, l, false);
      return std::vector<Token>{};
    });
  }
  addFn(m, u"\\newskip", [](MacroExpander& x, const Token&) { return newRegister(x, RegisterKind::skip), std::vector<Token>{}; });
  addFn(m, u"\\newtoks", [](MacroExpander& x, const Token&) { return newRegister(x, RegisterKind::toks), std::vector<Token>{}; });
  addFn(m, u"\\newmuskip", [](MacroExpander& x, const Token&) { return newRegister(x, RegisterKind::muskip), std::vector<Token>{}; });
  addFn(m, u"\\setlength", [](MacroExpander& x, const Token& t) { return setLength(x, t, false), std::vector<Token>{}; });
  addFn(m, u"\\addtolength", [](MacroExpander& x, const Token& t) { return setLength(x, t, true), std::vector<Token>{}; });
}

}  // namespace detail

bool scanInIsolation(MacroExpander& x, const std::vector<Token>& tokens, SourceSpan span,
                     const std::function<void(TexScanner&)>& scan) {
  return scanInIsolation(x, tokens, span, scan, nullptr, true, false);
}

bool scanInIsolation(MacroExpander& x, const std::vector<Token>& tokens, SourceSpan span,
                     const std::function<void(TexScanner&)>& scan, TexScanner::Report report, bool quiet, bool box) {
  // Expanded on their own first, so that a macro reading arguments (\def, \newcommand)
  // meets the end of the list instead of the marker and the rest of the formula. A definition
  // made late in the list can make an earlier token expandable again: expand until none is (each
  // round expands something, so the expansion limit bounds the loop).
  std::vector<Token> list = x.expandTokens(tokens);
  auto expandable = [&x](const Token& t) { return x.expandable(t); };
  while (std::any_of(list.begin(), list.end(), expandable)) list = x.expandTokens(list);
  // The marker sits at this depth of the push-back stack: everything above it is ours.
  const int floor = x.stackDepth();
  // Placed last, so the scan meets the marker right after its own tokens and cannot run on into
  // the formula.
  list.emplace_back(TokenKind::controlWord, u"\\@endscan", span, true);
  x.pushAll(std::move(list));
  TexScanner s(x, std::move(report), quiet, box);
  scan(s);
  // A raw read (the character after a backquote) may have taken the marker itself; what the
  // scan took past it is lost, and the value counts as malformed.
  if (x.stackDepth() <= floor) return true;
  bool leftover = false;
  // Takes off what the scan left unread so that none of it reaches the formula. Removing the
  // marker brings the stack back to the floor and ends the loop; spaces before it do not count as
  // leftovers.
  while (x.stackDepth() > floor) {
    Token n = x.popRaw();
    if (x.stackDepth() == floor) break;  // the marker
    if (n.kind != TokenKind::space) leftover = true;
  }
  return leftover;
}

// A length still as written is returned exactly. Otherwise one part keeps its own unit and several
// are added up in points and divided by 10: 5pt plus 1em is 15 points, so 1.5em. Zero becomes 0pt.
Dimension toDimension(const TexLength& l) {
  // Rounds to five decimals with halves going away from zero; negative values are mirrored so that
  // a length and its opposite round alike.
  auto round5 = [](double v) { return v < 0 ? -std::floor(-v * 100000 + 0.5) / 100000 : std::floor(v * 100000 + 0.5) / 100000; };
  if (l.source) return *l.source;
  auto nonZero = [](double v) { return v != 0 || std::isnan(v); };
  int count = nonZero(l.pt) + nonZero(l.em) + nonZero(l.ex) + nonZero(l.mu);
  if (count == 0) return {0, LengthUnit::pt};
  if (count > 1) return {round5(l.points() / 10), LengthUnit::em};
  if (nonZero(l.em)) return {round5(l.em), LengthUnit::em};
  if (nonZero(l.ex)) return {round5(l.ex), LengthUnit::ex};
  if (nonZero(l.mu)) return {round5(l.mu), LengthUnit::mu};
  return {round5(l.pt), LengthUnit::pt};
}

// A register may hold a value of another kind. Lengths, and the natural part of glue, become
// integers in units of 1/65536 point, as TeX converts them: 2.5pt reads as 163840. An unset
// register or a token list reads as 0.
long long countRegister(const MacroTable& t, const std::u16string& name) {
  const std::any* v = detail::valueOf(t, name);
  if (!v) return 0;
  if (const auto* n = std::any_cast<long long>(v)) return *n;
  if (const auto* l = std::any_cast<TexLength>(v)) return std::llround(l->points() * 65536.0);
  if (const auto* g = std::any_cast<TexGlue>(v)) return std::llround(g->length.points() * 65536.0);
  return 0;
}

// The reverse conversion: a count of 65536 reads as 1pt. Glue gives its natural length and loses
// its stretch and shrink.
TexLength dimenRegister(const MacroTable& t, const std::u16string& name) {
  const std::any* v = detail::valueOf(t, name);
  if (!v) return {};
  if (const auto* l = std::any_cast<TexLength>(v)) return *l;
  if (const auto* g = std::any_cast<TexGlue>(v)) return g->length;
  if (const auto* n = std::any_cast<long long>(v)) return {static_cast<double>(*n) / 65536.0, 0, 0, 0};
  return {};
}

TexGlue glueRegister(const MacroTable& t, const std::u16string& name) {
  const std::any* v = detail::valueOf(t, name);
  if (!v) return {};
  if (const auto* g = std::any_cast<TexGlue>(v)) return *g;
  TexGlue g;
  // Anything but glue becomes the natural part, with no stretch or shrink.
  g.length = dimenRegister(t, name);
  return g;
}

}  // namespace kolvane
