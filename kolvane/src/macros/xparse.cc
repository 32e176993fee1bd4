// Document commands with argument specifications, \newenvironment and the macro-level
// \begin and \end of user environments.
#include <map>

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"

namespace kolvane::detail {

namespace {

using Tokens = std::vector<Token>;

// Defines commands and environments from argument specifications and registers the macros that do
// so. A definition runs its specification through parseSpec; each later use calls readArgs to
// collect values and substitutes them into the stored code. Both must agree on how many values
// each argument yields, because parameters are numbered by position. Environments are kept as
// table state under "env:" plus the name, and the \begin and \end installed here look them up and
// pass unknown names on. Define selects how an existing or missing name is treated, which
// mayDefine decides.
enum class Define { mustBeNew, mustExist, ifMissing, always };

// One argument of a specification. For t, open holds the token to test for. O, R and D keep one
// default, while E keeps a list matched by position to its tokens and possibly shorter.
struct Arg {
  char16_t type = u'm';
  std::optional<Token> open, close;
  std::vector<Tokens> defaults;
};

struct Spec {
  std::vector<Arg> args;
  // Keyed by the argument's index in args. One e or E argument yields a value for each token
  // listed here.
  std::map<size_t, Tokens> embellishments;
};

// Without a spec the environment came from \newenvironment, and its code lives in the macros \name
// and \endname instead of begin and end.
struct Environment {
  std::optional<Spec> spec;
  Tokens begin, end;
};
using EnvPtr = std::shared_ptr<const Environment>;

void report(MacroExpander& x, std::u16string code, std::u16string message, SourceSpan span,
            Severity s = Severity::error) {
  x.report(Diagnostic{std::move(code), std::move(message), span, s});
}

// Positions inside the helper text mean nothing in the source, so the tokens all take the caller's
// span.
Tokens lex(const std::u16string& text, SourceSpan span) {
  Tokens out = Lexer(text).tokenize();
  for (auto& t : out) t.span = span;
  return out;
}

// The marker for an absent argument is plain text, which isNoValue later recognises by its
// spelling.
Tokens noValue(SourceSpan span) { return lex(u"-NoValue-", span); }

// Splits a list into items: a brace group loses its outer braces and becomes one item, and any
// other token except a space is an item alone. "m O{x} o" gives m, O, x, o. Inner braces are kept,
// and an unclosed group runs to the end.
std::vector<Tokens> groups(const Tokens& ts) {
  std::vector<Tokens> out;
  for (size_t i = 0; i < ts.size(); ++i) {
    const Token& t = ts[i];
    if (t.kind == TokenKind::space) continue;
    if (!t.isChar(u'{')) {
      out.push_back({t});
      continue;
    }
    Tokens g;
    int depth = 1;
    for (++i; i < ts.size(); ++i) {
      if (ts[i].isChar(u'{')) ++depth;
      else if (ts[i].isChar(u'}') && --depth == 0) break;
      g.push_back(ts[i]);
    }
    out.push_back(std::move(g));
  }
  return out;
}

// Walks the items, with letters that take parameters consuming the items after them. A bad
// specification is reported and gives an empty result, so the callers define nothing.
std::optional<Spec> parseSpec(MacroExpander& x, const Tokens& tokens, SourceSpan span) {
  std::vector<Tokens> gs = groups(tokens);
  Spec spec;
  size_t count = 0;
  // Advances the caller's index, so the main loop does not mistake a parameter for a type. Past
  // the end it gives an empty item, which leaves a trailing O with an empty default.
  auto next = [&](size_t& i) -> Tokens { return i + 1 < gs.size() ? gs[++i] : Tokens{}; };
  auto first = [](const Tokens& g) -> std::optional<Token> {
    if (g.empty()) return std::nullopt;
    return g.front();
  };
  for (size_t i = 0; i < gs.size(); ++i) {
    if (gs[i].size() != 1) {
      report(x, u"invalidArgumentSpec", u"Invalid argument specification", span);
      return std::nullopt;
    }
    const std::u16string& type = gs[i][0].text;
    // These prefixes are accepted but have no effect; > and = also drop the item that follows
    // them.
    if (type == u"+" || type == u"!") continue;
    if (type == u">" || type == u"=") {
      next(i);
      continue;
    }
    Arg a;
    if (type.size() != 1 || std::u16string_view(u"mosvlbOtrRdDeE").find(type[0]) == std::u16string_view::npos) {
      report(x, u"invalidArgumentSpec", u"Unknown argument type '" + type + u"'", span);
      return std::nullopt;
    }
    a.type = type[0];
    switch (a.type) {
      case u'O': a.defaults.push_back(next(i)); break;
      case u't': a.open = first(next(i)); break;
      case u'r':
      case u'd':
      case u'R':
      case u'D':
        // Separate statements fix the reading order. "D(){x}" takes ( as open, ) as close and x as
        // the default.
        a.open = first(next(i));
        a.close = first(next(i));
        if (a.type == u'R' || a.type == u'D') a.defaults.push_back(next(i));
        break;
      case u'e':
      case u'E': {
        Tokens em;
        for (const Token& t : next(i))
          if (t.kind != TokenKind::space) em.push_back(t);
        // The defaults are split again into groups: E{_^}{{a}{b}} gives a to _ and b to ^.
        if (a.type == u'E') a.defaults = groups(next(i));
        count += em.size();
        // Must come before the push, while the size of args still equals the index this argument
        // will get.
        spec.embellishments[spec.args.size()] = std::move(em);
        spec.args.push_back(std::move(a));
        continue;
      }
      default: break;
    }
    ++count;
    spec.args.push_back(std::move(a));
  }
  // Parameters run from #1 to #9, so the check counts values and not letters: e{_^} alone uses
  // two.
  if (count >= 10) {
    report(x, u"invalidArgumentSpec", u"More than 9 arguments", span);
    return std::nullopt;
  }
  return spec;
}

Token boolean(bool v, SourceSpan s) {
  return Token(TokenKind::controlWord, v ? u"\\BooleanTrue" : u"\\BooleanFalse", s);
}

// Reads an argument between the two delimiters of r, R, d or D. If the opening one is not next, R
// and D give their default and r and d the no-value marker; only the required forms r and R also
// report it. Leading spaces are consumed either way.
Tokens delimited(MacroExpander& x, const Arg& a, const Token& cmd) {
  x.skipRawSpaces();
  const Token& p = x.peekRaw();
  bool present = a.open && a.close && !p.isEof() && p.text == a.open->text;
  if (!present) {
    if (a.type == u'r' || a.type == u'R')
      report(x, u"missingArgument",
             u"Failed to find required argument starting with '" + (a.open ? a.open->text : u"") + u"' for " +
                 cmd.text,
             cmd.span);
    if (a.type == u'R' || a.type == u'D') return a.defaults.empty() ? Tokens{} : a.defaults[0];
    return noValue(cmd.span);
  }
  x.popRaw();
  Tokens v;
  // Delimiters count only outside braces, and inner pairs are balanced: "(a(b)c)" gives a(b)c and
  // "[{]}]" gives {]}. If both delimiters are the same token there is no inner pair, so the next
  // one closes.
  int depth = 0, nesting = 0;
  bool same = a.open->text == a.close->text;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) return v;
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (depth == 0 && !same && t.text == a.open->text) ++nesting;
    else if (depth == 0 && t.text == a.close->text) {
      if (nesting == 0) return v;
      --nesting;
    }
    v.push_back(std::move(t));
  }
}

// Reads raw tokens up to a delimiter chosen by the input, joins them into text and splits that
// into single characters. Braces are balanced; any other delimiter ends at its next appearance, so
// braces between two bars need not match.
Tokens verbatim(MacroExpander& x, const Token& cmd) {
  x.skipRawSpaces();
  Token d = x.popRaw();
  if (d.isEof()) return {};
  std::u16string close = d.isChar(u'{') ? u"}" : d.text;
  bool braces = close == u"}";
  std::u16string text;
  int nesting = 0;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) break;
    if (braces && t.isChar(u'{')) ++nesting;
    else if (t.text == close && t.kind != TokenKind::controlWord) {
      if (nesting == 0) break;
      --nesting;
    }
    text += t.kind == TokenKind::space ? u" " : t.text;
    // Without this space a control word would run into a letter after it, turning \foo and x into
    // \foox.
    if (t.kind == TokenKind::controlWord) text += u' ';
  }
  Tokens out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u' ') {
      out.emplace_back(TokenKind::space, u" ", cmd.span);
      continue;
    }
    std::u16string c(1, text[i]);
    // Keeps a surrogate pair together as one character token.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) c += text[++i];
    out.emplace_back(TokenKind::character, c, cmd.span, true);
  }
  return out;
}

// Collects the values in specification order. Absent optional arguments still get an entry,
// because a missing one would shift the numbers of those after it.
std::vector<Tokens> readArgs(MacroExpander& x, const Spec& spec, const Token& cmd) {
  std::vector<Tokens> values;
  for (size_t i = 0; i < spec.args.size(); ++i) {
    const Arg& a = spec.args[i];
    switch (a.type) {
      case u'm':
      case u'l': values.push_back(x.readArgument().tokens); break;
      case u'b': values.emplace_back(); break;
      case u'o':
      case u'O': {
        auto o = x.readOptionalArgument();
        if (o) values.push_back(o->tokens);
        else values.push_back(a.type == u'o' ? noValue(cmd.span) : a.defaults.empty() ? Tokens{} : a.defaults[0]);
        break;
      }
      case u's':
      case u't': {
        x.skipRawSpaces();
        bool hit = false;
        // The s type is a t test fixed to the star. Without a token to test for, nothing is
        // consumed and the value is false.
        std::u16string want = a.type == u's' ? u"*" : a.open ? a.open->text : u"";
        if (!want.empty() && !x.peekRaw().isEof() && x.peekRaw().text == want) {
          x.popRaw();
          hit = true;
        }
        values.push_back({boolean(hit, cmd.span)});
        break;
      }
      case u'v': values.push_back(verbatim(x, cmd)); break;
      case u'e':
      case u'E': {
        const Tokens& em = spec.embellishments.at(i);
        std::vector<std::optional<Tokens>> got(em.size());
        // Embellishments may come in any order, but each once. With e{_^}, the input "^2_1" still
        // yields 1 and then 2. A repeated token ends the loop and stays in the input.
        for (;;) {
          x.skipRawSpaces();
          const Token& p = x.peekRaw();
          if (p.isEof()) break;
          size_t j = 0;
          while (j < em.size() && em[j].text != p.text) ++j;
          if (j == em.size() || got[j]) break;
          x.popRaw();
          got[j] = x.readArgument().tokens;
        }
        for (size_t j = 0; j < em.size(); ++j) {
          if (got[j]) values.push_back(*got[j]);
          else if (a.type == u'E' && j < a.defaults.size()) values.push_back(a.defaults[j]);
          else values.push_back(noValue(cmd.span));
        }
        break;
      }
      // Only r, R, d and D get here, since parseSpec refuses unknown letters.
      default: values.push_back(delimited(x, a, cmd)); break;
    }
  }
  return values;
}

// Only the provide form on an existing name returns false. The new and renew forms warn about a
// clash or a missing name but go ahead, so the definition still takes effect.
bool mayDefine(MacroExpander& x, const Token& cmd, const std::u16string& name, bool exists, Define d,
               const std::u16string& what) {
  if (d == Define::mustBeNew && exists)
    report(x, u"redefinition", cmd.text + u": " + what + u" " + name + u" already defined", cmd.span,
           Severity::warning);
  else if (d == Define::mustExist && !exists)
    report(x, u"redefinition", cmd.text + u": " + what + u" " + name + u" is not defined", cmd.span,
           Severity::warning);
  else if (d == Define::ifMissing && exists)
    return false;
  return true;
}

EnvPtr environment(const MacroTable& t, const std::u16string& name) {
  if (!t.hasState()) return nullptr;
  const std::any* v = t.state(u"env:" + name);
  if (!v) return nullptr;
  // The pointer form of any_cast gives null for another type instead of throwing.
  const auto* e = std::any_cast<EnvPtr>(v);
  return e ? *e : nullptr;
}

// A macro called \name counts as well, because newEnvironment would overwrite it.
bool environmentExists(MacroExpander& x, const std::u16string& name) {
  return environment(x.table(), name) || x.isDefined(u"\\" + name) || x.isDefined(u"{" + name + u"}");
}

std::u16string envName(MacroExpander& x) { return argumentText(x.readArgument().tokens); }

// Rebuilds the call for a name not defined here. The command is marked noexpand, or this same
// macro would pick it up again without end. The closing brace is put back only if the argument had
// one.
Tokens passOn(const Token& cmd, const MacroArgument& arg) {
  Tokens out{cmd.asNoexpand(), Token(TokenKind::character, u"{", cmd.span)};
  out.insert(out.end(), arg.tokens.begin(), arg.tokens.end());
  if (!arg.cutOff) out.emplace_back(TokenKind::character, u"}", cmd.span);
  return out;
}

Token word(const std::u16string& text, SourceSpan s) { return Token(TokenKind::controlWord, text, s); }

// One shared instance, which lets defineEnvironment tell by address whether \begin is already this
// macro.
const std::shared_ptr<const FunctionMacro>& beginPtr() {
  static const auto m = std::make_shared<const FunctionMacro>([](MacroExpander& x, const Token& cmd) {
    MacroArgument arg = x.readArgument();
    std::u16string name = argumentText(arg.tokens);
    EnvPtr env = environment(x.table(), name);
    if (!env || arg.cutOff) return passOn(cmd, arg);
    SourceSpan s(cmd.span.start, std::max(cmd.span.end, arg.end));
    // Here \name is an ordinary macro that reads its own arguments from the input after
    // \begin{name}.
    if (!env->spec) return Tokens{word(u"\\begingroup", s), word(u"\\" + name, s)};
    std::vector<Tokens> values = readArgs(x, *env->spec, cmd);
    // The end code can use the arguments too, so it is filled in now, while the values are at
    // hand.
    Tokens end = MacroExpander::substitute(env->end, values, s, std::nullopt);
    Tokens begin = MacroExpander::substitute(env->begin, values, s, std::nullopt);
    // Produces \begingroup, a \def of \endname holding the end code, and then the begin code. As
    // the definition is local to the group, a nested environment of the same name gets its own end
    // code and the outer one returns afterwards.
    Tokens out{word(u"\\begingroup", s)};
    for (const Token& t : lex(u"\\def", s)) out.push_back(t);
    out.push_back(word(u"\\end" + name, s));
    out.emplace_back(TokenKind::character, u"{", s);
    for (const Token& t : end) {
      out.push_back(t);
      // A single # in a \def body would be read as a parameter, so each is doubled and comes out
      // single when \endname runs.
      if (t.isChar(u'#')) out.push_back(t);
    }
    out.emplace_back(TokenKind::character, u"}", s);
    out.insert(out.end(), begin.begin(), begin.end());
    return out;
  });
  return m;
}

const std::shared_ptr<const FunctionMacro>& endPtr() {
  static const auto m = std::make_shared<const FunctionMacro>([](MacroExpander& x, const Token& cmd) {
    MacroArgument arg = x.readArgument();
    if (arg.cutOff) return Tokens{};
    std::u16string name = argumentText(arg.tokens);
    if (!environment(x.table(), name)) return passOn(cmd, arg);
    SourceSpan s(cmd.span.start, std::max(cmd.span.end, arg.end));
    // The end code runs before the group closes, while the local \endname and the settings made by
    // the begin code still hold. This serves both kinds of environment.
    return Tokens{word(u"\\end" + name, s), word(u"\\endgroup", s)};
  });
  return m;
}

// Records the environment first, then installs \begin and \end unless they are already in place,
// so repeated definitions do not set them again.
void defineEnvironment(MacroExpander& x, const std::u16string& name, EnvPtr env) {
  MacroTable& t = x.table();
  t.setState(u"env:" + name, std::move(env));
  if (t.lookup(u"\\begin") != beginPtr().get()) t.set(u"\\begin", beginPtr());
  if (t.lookup(u"\\end") != endPtr().get()) t.set(u"\\end", endPtr());
}

// The macro owns its copy of the specification and code, as it outlives the call that defined it.
std::shared_ptr<const FunctionMacro> documentCommand(Spec spec, Tokens code) {
  return std::make_shared<const FunctionMacro>([spec = std::move(spec), code = std::move(code)](MacroExpander& x,
                                                                                                const Token& cmd) {
    std::vector<Tokens> values = readArgs(x, spec, cmd);
    return MacroExpander::substitute(code, values, cmd.span, std::nullopt);
  });
}

// All three arguments are read before any check, so a rejected definition does not leave its code
// behind as text. At the end of the input a missing name is not reported.
void newDocumentCommand(MacroExpander& x, const Token& cmd, Define d) {
  auto name = x.readMacroName();
  MacroArgument spec = x.readArgument();
  MacroArgument code = x.readArgument();
  if (!name) {
    if (!x.peekRaw().isEof())
      report(x, u"invalidDefinition", cmd.text + u"'s first argument must be a macro name", cmd.span);
    return;
  }
  if (spec.cutOff || code.cutOff) return;
  auto s = parseSpec(x, spec.tokens, cmd.span);
  if (!s) return;
  if (mayDefine(x, cmd, name->text, x.isDefined(name->text), d, u"command"))
    x.table().set(name->text, documentCommand(std::move(*s), std::move(code.tokens)));
}

void newDocumentEnvironment(MacroExpander& x, const Token& cmd, Define d) {
  std::u16string name = envName(x);
  MacroArgument spec = x.readArgument();
  MacroArgument begin = x.readArgument();
  MacroArgument end = x.readArgument();
  if (name.empty() || end.cutOff) return;
  auto s = parseSpec(x, spec.tokens, cmd.span);
  if (!s) return;
  if (mayDefine(x, cmd, name, environmentExists(x, name), d, u"environment"))
    defineEnvironment(x, name,
                      std::make_shared<const Environment>(Environment{std::move(*s), begin.tokens, end.tokens}));
}

// Defines \name and \endname as ordinary macros and marks the name as an environment. A star is
// accepted and ignored. A bad argument count is reported and then treated as 0.
void newEnvironment(MacroExpander& x, const Token& cmd, Define d) {
  if (x.peekRaw().isChar(u'*')) x.popRaw();
  std::u16string name = envName(x);
  int n = 0;
  if (auto count = x.readOptionalArgument()) {
    auto v = readInteger(argumentText(count->tokens));
    if (v && *v >= 0 && *v <= 9) n = static_cast<int>(*v);
    else if (!count->cutOff) report(x, u"invalidDefinition", u"Invalid number of arguments", cmd.span);
  }
  auto dflt = x.readOptionalArgument();
  MacroArgument begin = x.readArgument();
  MacroArgument end = x.readArgument();
  if (name.empty() || end.cutOff) return;
  if (!mayDefine(x, cmd, name, environmentExists(x, name), d, u"environment")) return;
  std::optional<Tokens> opt;
  // The default belongs to the first parameter, so it is dropped if there are none. It is still
  // read in that case, to keep it out of the begin code.
  if (dflt && n > 0) opt = dflt->tokens;
  MacroTable& t = x.table();
  t.set(u"\\" + name, std::make_shared<TokenMacro>(begin.tokens, n, std::move(opt)));
  // Takes no parameters, so unlike an environment with a specification the end code cannot use the
  // arguments.
  t.set(u"\\end" + name, std::make_shared<TokenMacro>(end.tokens, 0));
  // One empty object serves all of these environments, since its missing spec is the only thing
  // beginPtr looks at.
  static const EnvPtr classic = std::make_shared<const Environment>();
  defineEnvironment(x, name, classic);
}

bool isNoValue(const Tokens& ts) {
  std::u16string s;
  for (const Token& t : ts)
    if (t.kind != TokenKind::space) s += t.text;
  return s == u"-NoValue-";
}

// The first token that is not a space decides and the rest is ignored; an empty list is false.
bool isTrue(const Tokens& ts) {
  for (const Token& t : ts)
    if (t.kind != TokenKind::space) return t.isControl() && t.text == u"\\BooleanTrue";
  return false;
}

}  // namespace

// Fills the map with each definition form under its four prefixes, the classic environment
// commands, the tests and the two boolean markers.
void addDocumentCommands(MacroMap& m) {
  auto fn = [&](std::u16string name, FunctionMacro::Fn f) {
    m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f));
  };
  const std::pair<const char16_t*, Define> forms[] = {
      {u"New", Define::mustBeNew}, {u"Renew", Define::mustExist}, {u"Provide", Define::ifMissing},
      {u"Declare", Define::always}};
  for (const auto& form : forms) {
    std::u16string p(form.first);
    Define d = form.second;
    // The definers act on the table only, and the comma expression returns an empty list so that
    // nothing is typeset in their place.
    auto cmd = [d](MacroExpander& x, const Token& t) { return newDocumentCommand(x, t, d), Tokens{}; };
    fn(u"\\" + p + u"DocumentCommand", cmd);
    fn(u"\\" + p + u"ExpandableDocumentCommand", cmd);
    fn(u"\\" + p + u"DocumentEnvironment",
       [d](MacroExpander& x, const Token& t) { return newDocumentEnvironment(x, t, d), Tokens{}; });
  }
  const std::pair<const char16_t*, Define> classic[] = {{u"\\newenvironment", Define::mustBeNew},
                                                        {u"\\renewenvironment", Define::mustExist},
                                                        {u"\\provideenvironment", Define::ifMissing}};
  for (const auto& entry : classic) {
    Define d = entry.second;
    fn(entry.first, [d](MacroExpander& x, const Token& t) { return newEnvironment(x, t, d), Tokens{}; });
  }
  using TestFn = bool (*)(const Tokens&);
  const std::pair<const char16_t*, TestFn> tests[] = {
      {u"\\IfValue", [](const Tokens& v) { return !isNoValue(v); }}, {u"\\IfNoValue", isNoValue},
      {u"\\IfBoolean", isTrue}};
  for (const char16_t* variant : {u"TF", u"T", u"F"})
    for (const auto& entry : tests) {
      std::u16string var(variant), n(entry.first);
      TestFn test = entry.second;
      fn(n + var, [var, test](MacroExpander& x, const Token&) {
        Tokens value = x.readArgument().tokens, yes, no;
        // The variant name says which branches follow the value: TF reads two, T or F one. The
        // branch that was not read stays empty and is the result if the test picks it.
        if (var.find(u'T') != std::u16string::npos) yes = x.readArgument().tokens;
        if (var.find(u'F') != std::u16string::npos) no = x.readArgument().tokens;
        return test(value) ? yes : no;
      });
    }
  // Both markers expand to nothing, so a stray one leaves no output. isTrue looks at the token's
  // name, not at its expansion.
  m[u"\\BooleanTrue"] = std::make_shared<TokenMacro>(Tokens{}, 0);
  m[u"\\BooleanFalse"] = std::make_shared<TokenMacro>(Tokens{}, 0);
}

}  // namespace kolvane::detail
