// The definition commands and the expansion controls.
#include <string>

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"
#include "kolvane/macros/registers.h"

namespace kolvane::detail {

namespace {

using Tokens = std::vector<Token>;

// "~" is a character token yet can hold a definition, so it counts as a name here, matching the
// test in MacroExpander::expandable.
bool isNameToken(const Token& t) { return t.isControl() || t.isChar(u'~'); }

void error(MacroExpander& x, std::u16string code, std::u16string message, SourceSpan span,
           Severity severity = Severity::error) {
  x.report(Diagnostic{std::move(code), std::move(message), span, severity});
}

Token charAt(std::u16string text, SourceSpan span) { return Token(TokenKind::character, std::move(text), span); }
Token cmdAt(std::u16string text, SourceSpan span) { return Token(TokenKind::controlWord, std::move(text), span); }

// Name, parameter text and body are read raw, so a name that is already a macro is not expanded
// first. delims[0] collects the text before #1 and delims[i] the text after #i: \def\a(#1,#2){…}
// yields "(", "," and an empty entry, with count 2. If the input ends in the parameter text,
// nothing is defined.
void def(MacroExpander& x, const Token& cmd, bool global, bool expand) {
  Token name = x.popRaw();
  if (name.isEof()) return;
  if (!isNameToken(name)) {
    error(x, u"invalidDefinition", u"Expected a control sequence after " + cmd.text, name.span);
    x.push(std::move(name));
    return;
  }
  std::vector<Tokens> delims(1);
  int count = 0;
  std::optional<Token> brace;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) return;
    if (t.isChar(u'{')) break;
    if (!t.isChar(u'#')) {
      delims.back().push_back(std::move(t));
      continue;
    }
    Token n = x.popRaw();
    if (n.isEof()) return;
    // "#{" ends the parameter text. The brace becomes the last delimiter, and as matching it at
    // use takes it from the input, it is also appended to the body to give it back.
    if (n.isChar(u'{')) {
      delims.back().push_back(n);
      brace = n;
      break;
    }
    // Numbers must rise by one: with count 1 only "2" passes. At count 9 the sum '1' + 9 is ':',
    // so the second test is what refuses "#:".
    if (n.text != std::u16string(1, static_cast<char16_t>(u'1' + count)) || count >= 9) {
      error(x, u"invalidDefinition", u"Parameters of " + name.text + u" must be numbered 1, 2, …", n.span);
      return;
    }
    delims.emplace_back();
    ++count;
  }
  // The loop has consumed the body's opening brace; it goes back so that readArgument takes a
  // whole group rather than a single token.
  x.push(charAt(u"{", cmd.span));
  Tokens body = x.readArgument().tokens;
  if (brace) body.push_back(*brace);
  if (expand) {
    // Restores the flag from a destructor because expandTokens can leave by a LimitExceeded
    // exception.
    struct Restore {
      MacroExpander& x;
      bool o;
      ~Restore() { x.inEdef = o; }
    } restore{x, x.inEdef};
    x.inEdef = true;
    body = x.expandTokens(body);
    // The mark has protected these tokens during this one expansion. It is cleared before storing,
    // or they would stay unexpanded when the new macro is used.
    for (auto& t : body)
      if (t.noexpand && isNameToken(t)) t.noexpand = false;
  }
  bool anyDelim = false;
  for (const auto& d : delims) anyDelim = anyDelim || !d.empty();
  std::optional<TokenMacro::Delimiters> ds;
  // Without delimiter text ds stays empty, and expandTokenMacro then reads plain arguments.
  if (anyDelim) ds = std::move(delims);
  x.table().set(name.text, std::make_shared<TokenMacro>(std::move(body), count, std::nullopt, std::move(ds)), global);
  x.afterAssignment();
}

// Resolves the target in order: its present macro definition, a register, then the token itself.
// The definition pointer is shared, so giving the target a new definition later does not affect
// this name. An end-of-input target assigns nothing.
void letTo(MacroExpander& x, const Token& name, const Token& target, bool global) {
  if (target.isEof()) return;
  MacroPtr d;
  if (isNameToken(target) && !target.noexpand) d = x.table().lookupPtr(target.text);
  if (!d && target.isControl()) {
    if (auto r = registerOf(x.table(), target.text)) {
      bindRegister(x.table(), name.text, *r);
      return;
    }
  }
  if (!d) {
    // A control sequence with no definition, or a token marked noexpand, is wrapped in LetMacro,
    // whose expansion gives the token back marked noexpand.
    if (target.isControl() || target.noexpand) d = std::make_shared<LetMacro>(target);
    else d = letCharacter(target);
  }
  x.table().set(name.text, std::move(d), global);
  x.afterAssignment();
}

void let(MacroExpander& x, const Token& cmd, bool global) {
  Token name = x.popRaw();
  if (name.isEof()) return;
  if (!isNameToken(name)) {
    error(x, u"invalidDefinition", u"Expected a control sequence after " + cmd.text, name.span);
    x.push(std::move(name));
    return;
  }
  // At most one space is dropped before "=" and one after it. With two space tokens after "=", the
  // second becomes the target.
  Token target = x.popRaw();
  if (target.kind == TokenKind::space) target = x.popRaw();
  if (target.isChar(u'=')) {
    target = x.popRaw();
    if (target.kind == TokenKind::space) target = x.popRaw();
  }
  letTo(x, name, target, global);
}

Tokens futurelet(MacroExpander& x) {
  Token name = x.popRaw();
  if (name.isEof()) return {};
  Token a = x.popRaw();
  if (a.isEof()) return {};
  // The token after `a` is peeked and stays in the input. `a` is then pushed in front of it, so it
  // runs with the name already bound to what follows. If nothing follows, no assignment is made
  // but `a` still comes back.
  Token b = x.peekRaw();
  letTo(x, name, b, false);
  return {a};
}

Tokens global(MacroExpander& x) {
  // Prefixes are skipped in a loop so that a long run of them cannot exhaust the stack.
  for (;;) {
    x.skipRawSpaces();
    Token t = x.popRaw();
    if (t.isEof()) return {};
    // A control word touching the end of the source is dropped without a message, so an input
    // ending in \global\de reports nothing.
    if (t.kind == TokenKind::controlWord && t.span.end >= static_cast<int>(x.lexer().source().size())) return {};
    const auto& s = t.text;
    if (s == u"\\def" || s == u"\\gdef") return def(x, t, true, false), Tokens{};
    if (s == u"\\edef" || s == u"\\xdef") return def(x, t, true, true), Tokens{};
    if (s == u"\\let") return let(x, t, true), Tokens{};
    if (s == u"\\global" || s == u"\\long" || s == u"\\outer" || s == u"\\protected") continue;
    if (s == u"\\futurelet") return futurelet(x);
    if (t.isControl() && detail::isRegisterCommand(x.table(), s)) return registerCommand(x, t, true), Tokens{};
    // The token goes back in either case and then acts as if \global were absent. The message is
    // limited to tokens without a definition and to TokenMacro; commands built as FunctionMacro,
    // such as \newcommand, pass in silence.
    const MacroDefinition* d = x.expandable(t) ? x.table().lookup(t.text) : nullptr;
    if (!d || dynamic_cast<const TokenMacro*>(d))
      error(x, u"invalidGlobal", u"\\global must be followed by \\def, \\edef or \\let", t.span);
    x.push(std::move(t));
    return {};
  }
}

// mustBeNew and mustExist warn but still define; ifMissing is the one policy that can keep the old
// definition.
enum class Redefine { mustBeNew, mustExist, ifMissing, always };

void newcommand(MacroExpander& x, const Token& cmd, Redefine policy) {
  if (x.peekRaw().isChar(u'*')) x.popRaw();
  auto name = x.readMacroName();
  if (!name) {
    if (!x.reachedEnd && !x.peekRaw().isEof())
      error(x, u"invalidDefinition", cmd.text + u"'s first argument must be a macro name", cmd.span);
    return;
  }
  int count = 0;
  // A count cut off by the end of input is ignored and an invalid one is reported; both leave
  // count at 0, and the definition goes on.
  if (auto n = x.readOptionalArgument(); n && !n->cutOff) {
    std::u16string text = argumentText(n->tokens);
    auto v = readInteger(text);
    if (!v || *v < 0 || *v > 9)
      error(x, u"invalidDefinition", u"Invalid number of arguments: " + text, name->span);
    else
      count = static_cast<int>(*v);
  }
  auto dflt = x.readOptionalArgument();
  Tokens body = x.readArgument().tokens;
  bool known = x.isDefined(name->text);
  if (policy == Redefine::mustBeNew && known)
    error(x, u"redefinition",
          cmd.text + u"{" + name->text + u"} redefines an existing command; use \\renewcommand", name->span,
          Severity::warning);
  if (policy == Redefine::mustExist && !known)
    error(x, u"redefinition", cmd.text + u"{" + name->text + u"} defines a new command; use \\newcommand",
          name->span, Severity::warning);
  // Tested after the arguments are read, so a \providecommand that defines nothing still removes
  // its body from the input.
  if (policy == Redefine::ifMissing && known) return;
  std::optional<Tokens> opt;
  // The count includes the optional argument: \newcommand{\a}[2][x]{…} reads one optional and one
  // required argument. With count 0 there is no #1 to fill, so the default is dropped.
  if (dflt && count > 0) opt = dflt->tokens;
  x.table().set(name->text, std::make_shared<TokenMacro>(std::move(body), count, std::move(opt)));
}

void declareMathOperator(MacroExpander& x, const Token& cmd) {
  bool star = false;
  if (x.peekRaw().isChar(u'*')) star = (x.popRaw(), true);
  auto name = x.readMacroName();
  Tokens arg = x.readArgument().tokens;
  if (!name) return;
  Tokens body{cmdAt(u"\\operatorname", cmd.span)};
  if (star) body.push_back(charAt(u"*", cmd.span));
  body.push_back(charAt(u"{", cmd.span));
  body.insert(body.end(), arg.begin(), arg.end());
  body.push_back(charAt(u"}", cmd.span));
  x.table().set(name->text, std::make_shared<TokenMacro>(std::move(body), 0));
}

Tokens lexText(const std::u16string& text, SourceSpan span) {
  Tokens out = Lexer(text).tokenize();
  for (auto& t : out) t.span = span;
  return out;
}

// The three forms of a paired delimiter around a body.
Tokens wrapPaired(const Tokens& l, const Tokens& r, const Tokens& body, bool star, const std::u16string& size,
                  SourceSpan span) {
  Tokens out;
  auto add = [&](const Tokens& ts) { out.insert(out.end(), ts.begin(), ts.end()); };
  if (star) {
    out.push_back(cmdAt(u"\\left", span));
    add(l);
    add(body);
    out.push_back(cmdAt(u"\\right", span));
    add(r);
  } else if (!size.empty()) {
    // The letter is joined to the text before lexing, so size \big gives the single commands \bigl
    // and \bigr.
    add(lexText(size + u"l", span));
    add(l);
    out.push_back(charAt(u"{", span));
    add(body);
    out.push_back(charAt(u"}", span));
    add(lexText(size + u"r", span));
    add(r);
  } else {
    out.push_back(cmdAt(u"\\mathopen", span));
    out.push_back(charAt(u"{", span));
    add(l);
    out.push_back(charAt(u"}", span));
    out.push_back(charAt(u"{", span));
    add(body);
    out.push_back(charAt(u"}", span));
    out.push_back(cmdAt(u"\\mathclose", span));
    out.push_back(charAt(u"{", span));
    add(r);
    out.push_back(charAt(u"}", span));
  }
  return out;
}

// Star and size exclude each other: after "*" a "[" is not read as a size and falls to the next
// argument.
struct PairedUse {
  bool star = false;
  std::u16string size;
};

PairedUse readPairedUse(MacroExpander& x) {
  PairedUse u;
  x.skipRawSpaces();
  if (x.peekRaw().isChar(u'*')) {
    x.popRaw();
    u.star = true;
  } else if (auto s = x.readOptionalArgument()) {
    u.size = argumentText(s->tokens);
  }
  return u;
}

void declarePairedDelimiter(MacroExpander& x) {
  auto name = x.readMacroName();
  // Declarators in one statement are initialised in order, so the left delimiter is read first.
  // The stored function keeps copies of both, as it outlives this call.
  Tokens l = x.readArgument().tokens, r = x.readArgument().tokens;
  if (!name) return;
  x.table().set(name->text, std::make_shared<FunctionMacro>([l, r](MacroExpander& x, const Token& use) {
    PairedUse u = readPairedUse(x);
    Tokens body = x.readArgument().tokens;
    return wrapPaired(l, r, body, u.star, u.size, use.span);
  }));
}

// prePost adds two arguments, giving the order name, [count], pre, left, right, post, body. They
// are read in full before a missing name ends the declaration.
void declarePairedDelimiterX(MacroExpander& x, bool prePost) {
  auto name = x.readMacroName();
  std::optional<long long> count;
  if (auto n = x.readOptionalArgument()) count = readInteger(argumentText(n->tokens));
  Tokens pre, post;
  if (prePost) pre = x.readArgument().tokens;
  Tokens l = x.readArgument().tokens, r = x.readArgument().tokens;
  if (prePost) post = x.readArgument().tokens;
  Tokens stored = x.readArgument().tokens;
  if (!name) return;
  int n = count ? static_cast<int>(std::clamp<long long>(*count, 0, 9)) : 0;
  x.table().set(name->text, std::make_shared<FunctionMacro>([=](MacroExpander& x, const Token& use) {
    PairedUse u = readPairedUse(x);
    std::vector<Tokens> args;
    for (int i = 0; i < n; ++i) args.push_back(x.readArgument().tokens);
    Tokens body;
    // Fills in the stored body by hand, because \delimsize depends on the star or size of this
    // use. "#k" is replaced for k from 1 to the argument count; with two arguments "#3" is copied
    // as it stands. Inserted arguments are not scanned here, so a \delimsize inside one is left in
    // place.
    for (size_t i = 0; i < stored.size(); ++i) {
      const Token& t = stored[i];
      if (t.isChar(u'#') && i + 1 < stored.size()) {
        auto k = readInteger(stored[i + 1].text);
        if (k && *k > 0 && *k <= static_cast<long long>(args.size())) {
          body.insert(body.end(), args[*k - 1].begin(), args[*k - 1].end());
          ++i;
          continue;
        }
      }
      if (t.isCommand(u"\\delimsize")) {
        if (u.star) body.push_back(cmdAt(u"\\middle", use.span));
        else if (!u.size.empty()) {
          Tokens s = lexText(u.size, use.span);
          body.insert(body.end(), s.begin(), s.end());
        }
        continue;
      }
      body.push_back(t);
    }
    Tokens out = pre;
    Tokens w = wrapPaired(l, r, body, u.star, u.size, use.span);
    out.insert(out.end(), w.begin(), w.end());
    out.insert(out.end(), post.begin(), post.end());
    return out;
  }));
}

// The next token is compared by kind and text and stays in the input, but the spaces before it are
// lost. A test argument of no tokens or several selects `no`.
Tokens ifnextchar(MacroExpander& x) {
  Tokens test = x.readArgument().tokens, yes = x.readArgument().tokens, no = x.readArgument().tokens;
  x.skipRawSpaces();
  const Token& p = x.peekRaw();
  return test.size() == 1 && !p.isEof() && p.kind == test[0].kind && p.text == test[0].text ? yes : no;
}

// Unlike in ifnextchar, the matched star is taken, so `yes` is followed by what comes after it.
Tokens ifstar(MacroExpander& x) {
  Tokens yes = x.readArgument().tokens, no = x.readArgument().tokens;
  x.skipRawSpaces();
  if (x.peekRaw().isChar(u'*')) {
    x.popRaw();
    return yes;
  }
  return no;
}

void add(MacroMap& m, std::u16string name, FunctionMacro::Fn f) {
  m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f));
}

}  // namespace

void addDefiners(MacroMap& m) {
  auto defs = [&](std::u16string n, bool g, bool e) {
    add(m, std::move(n), [g, e](MacroExpander& x, const Token& t) { return def(x, t, g, e), Tokens{}; });
  };
  defs(u"\\def", false, false);
  defs(u"\\gdef", true, false);
  defs(u"\\edef", false, true);
  defs(u"\\xdef", true, true);
  add(m, u"\\let", [](MacroExpander& x, const Token& t) { return let(x, t, false), Tokens{}; });
  add(m, u"\\futurelet", [](MacroExpander& x, const Token&) { return futurelet(x); });
  add(m, u"\\global", [](MacroExpander& x, const Token&) { return global(x); });
  add(m, u"\\show", [](MacroExpander& x, const Token&) {
    x.skipRawSpaces();
    // Peeks first because popRaw at the end would set reachedEnd.
    if (!x.peekRaw().isEof()) x.popRaw();
    return Tokens{};
  });
  for (auto n : {u"\\message", u"\\errmessage"})
    add(m, n, [](MacroExpander& x, const Token&) { return x.readArgument(), Tokens{}; });
  add(m, u"\\noexpand", [](MacroExpander& x, const Token&) {
    Token t = x.popRaw();
    if (t.isEof()) return Tokens{};
    if (x.expandable(t)) t.noexpand = true;
    return Tokens{t};
  });
  // Holds back one token while the next is expanded a single step. Chains work because a following
  // \expandafter is itself a macro that expandOnce runs.
  add(m, u"\\expandafter", [](MacroExpander& x, const Token&) {
    Token t = x.popRaw();
    x.expandOnce();
    if (!t.isEof()) x.push(std::move(t));
    return Tokens{};
  });
  add(m, u"\\@ifnextchar", [](MacroExpander& x, const Token&) { return ifnextchar(x); });
  add(m, u"\\@ifstar", [](MacroExpander& x, const Token&) { return ifstar(x); });
  auto nc = [&](std::u16string n, Redefine p) {
    add(m, std::move(n), [p](MacroExpander& x, const Token& t) { return newcommand(x, t, p), Tokens{}; });
  };
  nc(u"\\newcommand", Redefine::mustBeNew);
  nc(u"\\renewcommand", Redefine::mustExist);
  nc(u"\\providecommand", Redefine::ifMissing);
  nc(u"\\DeclareRobustCommand", Redefine::always);
  add(m, u"\\DeclareMathOperator",
      [](MacroExpander& x, const Token& t) { return declareMathOperator(x, t), Tokens{}; });
  add(m, u"\\DeclarePairedDelimiter",
      [](MacroExpander& x, const Token&) { return declarePairedDelimiter(x), Tokens{}; });
  add(m, u"\\DeclarePairedDelimiterX",
      [](MacroExpander& x, const Token&) { return declarePairedDelimiterX(x, false), Tokens{}; });
  add(m, u"\\DeclarePairedDelimiterXPP",
      [](MacroExpander& x, const Token&) { return declarePairedDelimiterX(x, true), Tokens{}; });
}

}  // namespace kolvane::detail
