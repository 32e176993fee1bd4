// The TeX conditionals. Each conditional, \else, \or and \fi is one shared definition object, so
// \let copies of them behave as they do, also while a branch is skipped.
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"
#include "kolvane/macros/registers.h"

namespace kolvane::detail {

namespace {

using Tokens = std::vector<Token>;
using Test = std::function<bool(MacroExpander&, const Token&)>;

struct Registry {
  std::unordered_set<const MacroDefinition*> conditionals;
  std::unordered_map<const MacroDefinition*, Test> tests;
};
// Created on first use, so conditional can register entries no matter which static definition is
// built first.
Registry& registry() {
  static Registry r;
  return r;
}

enum class End { eof, fi, elseBranch, orBranch };

const MacroDefinition* elseDef();
const MacroDefinition* orDef();
const MacroDefinition* fiDef();
const MacroDefinition* ifcaseDef();

// Consumes raw tokens up to the matching \fi (or \else/\or at the outer level when asked).
End skip(MacroExpander& x, bool stopAtElse = false, bool stopAtOr = false) {
  // Counts the conditionals opened inside the skipped text. Their \else, \or and \fi belong to
  // them, so a stop is possible only at depth 0.
  int depth = 0;
  const Registry& reg = registry();
  for (;;) {
    // Raw tokens are not expanded, so macros in a skipped branch have no effect.
    Token t = x.popRaw();
    if (t.isEof()) return End::eof;
    if (!t.isControl() || t.noexpand) continue;
    const MacroDefinition* d = x.table().lookup(t.text);
    if (!d) continue;
    // \ifcase is tested apart because it is not built by conditional and so is missing from the
    // registry.
    if (reg.conditionals.count(d) || d == ifcaseDef()) {
      ++depth;
    } else if (d == fiDef()) {
      if (depth == 0) return End::fi;
      --depth;
    } else if (depth == 0) {
      if (stopAtElse && d == elseDef()) return End::elseBranch;
      if (stopAtOr && d == orDef()) return End::orBranch;
    }
  }
}

// When the test holds, reading simply goes on and the open conditional is counted. Otherwise the
// text is skipped: an \else opens the other branch, while \fi or the end of input leaves nothing
// open.
void branch(MacroExpander& x, bool value) {
  if (value || skip(x, true) == End::elseBranch) ++x.openConditionals;
}

std::shared_ptr<const FunctionMacro> conditional(Test test) {
  auto m = std::make_shared<const FunctionMacro>([test](MacroExpander& x, const Token& t) {
    branch(x, test(x, t));
    return Tokens{};
  });
  // The address is registered under the same object that is returned. The lambda already holds its
  // own copy of the test, so moving it into the map is harmless to it.
  registry().conditionals.insert(m.get());
  registry().tests[m.get()] = std::move(test);
  return m;
}

void warn(MacroExpander& x, std::u16string code, std::u16string message, SourceSpan span) {
  x.report(Diagnostic{std::move(code), std::move(message), span, Severity::warning});
}
void error(MacroExpander& x, std::u16string code, std::u16string message, SourceSpan span) {
  x.report(Diagnostic{std::move(code), std::move(message), span, Severity::error});
}

// Running into \else or \or means that the branch being read is over. The rest is skipped with its
// \fi, which therefore never runs, so the count is lowered here.
Tokens endBranch(MacroExpander& x, const Token& t) {
  if (x.openConditionals == 0) {
    warn(x, u"extraElse", u"Extra " + t.text, t.span);
    return {};
  }
  --x.openConditionals;
  skip(x);
  return {};
}

const std::shared_ptr<const FunctionMacro>& elsePtr() {
  static const auto m = std::make_shared<const FunctionMacro>(endBranch);
  return m;
}
// Same behaviour as \else but a separate object, because skip tells the two apart by address.
const std::shared_ptr<const FunctionMacro>& orPtr() {
  static const auto m = std::make_shared<const FunctionMacro>(endBranch);
  return m;
}
const std::shared_ptr<const FunctionMacro>& fiPtr() {
  static const auto m = std::make_shared<const FunctionMacro>([](MacroExpander& x, const Token& t) {
    if (x.openConditionals == 0) warn(x, u"extraFi", u"Extra " + t.text, t.span);
    else --x.openConditionals;
    return Tokens{};
  });
  return m;
}

// A missing number counts as 0.
long long readNumber(MacroExpander& x) {
  TexScanner s(x, nullptr, true);
  return s.scanInt().value_or(0);
}

// Skips one case for each \or until k reaches 0. For k = 2 the first \or makes it 1 and the second
// 0, and reading goes on with the third case. A k past the last case ends at \else, or at \fi with
// no branch open.
const std::shared_ptr<const FunctionMacro>& ifcasePtr() {
  static const auto m = std::make_shared<const FunctionMacro>([](MacroExpander& x, const Token&) {
    long long k = readNumber(x);
    // A negative number can never count down to 0, so it passes over each \or and can end only at
    // \else, \fi or the end of input.
    if (k < 0) k = -1;
    while (k != 0) {
      End e = skip(x, true, true);
      if (e == End::orBranch) {
        if (k > 0) --k;
        continue;
      }
      if (e == End::elseBranch) break;
      return Tokens{};
    }
    ++x.openConditionals;
    return Tokens{};
  });
  return m;
}

const MacroDefinition* elseDef() { return elsePtr().get(); }
const MacroDefinition* orDef() { return orPtr().get(); }
const MacroDefinition* fiDef() { return fiPtr().get(); }
const MacroDefinition* ifcaseDef() { return ifcasePtr().get(); }

const std::shared_ptr<const FunctionMacro>& iftruePtr() {
  static const auto m = conditional([](MacroExpander&, const Token&) { return true; });
  return m;
}
const std::shared_ptr<const FunctionMacro>& iffalsePtr() {
  static const auto m = conditional([](MacroExpander&, const Token&) { return false; });
  return m;
}

// Takes the relation sign if there is one. Otherwise the token stays in the input for the second
// operand and = is assumed, with an error unless the input has ended.
char relation(MacroExpander& x, const Token& cmd) {
  x.skipSpaces();
  const Token& t = x.peek();
  if (t.isChar(u'<') || t.isChar(u'=') || t.isChar(u'>')) return static_cast<char>(x.pop().text[0]);
  if (t.isEof()) return '=';
  error(x, u"missingRelation", u"Missing = inserted for " + cmd.text, t.span);
  return '=';
}

// What a token means for \ifx.
struct CharMeaning {
  TokenKind kind;
  std::u16string text;
  bool operator==(const CharMeaning&) const = default;
};
// The tag keeps equal names of different origin apart: a register and a parser command do not
// match even if their text does.
struct Tagged {
  int tag;  // 1 noexpand, 2 register, 3 known to the parser, 4 let
  TokenKind kind;
  std::u16string text;
  bool operator==(const Tagged&) const = default;
};
using Meaning = std::variant<std::monostate, CharMeaning, Tagged, const MacroDefinition*>;

Meaning meaning(MacroExpander& x, const Token& t) {
  // The tilde is looked up like a command, as it can carry a definition; other characters mean
  // just themselves.
  if (!t.isControl() && !t.isChar(u'~')) return CharMeaning{t.kind, t.text};
  if (t.noexpand) return Tagged{1, TokenKind::controlWord, t.text};
  const MacroDefinition* d = x.table().lookup(t.text);
  // The macro table is asked first, then the registers, then the parser, so a redefinition hides
  // what lies behind it. A name unknown to all three gives the empty meaning, so two undefined
  // commands match.
  if (!d) {
    if (auto r = registerOf(x.table(), t.text)) return Tagged{2, TokenKind::controlWord, r->name};
    if (x.isDefined(t.text)) return Tagged{3, TokenKind::controlWord, t.text};
    return std::monostate{};
  }
  // A command let to a character compares as that character, so \bgroup matches an opening brace.
  if (auto* tm = dynamic_cast<const TokenMacro*>(d); tm && tm->isLetCharacter()) {
    const Token& c = tm->body().front();
    return CharMeaning{c.kind, c.text};
  }
  if (auto* l = dynamic_cast<const LetMacro*>(d)) {
    // Let to a primitive (or to something undefined): the meaning is the primitive's own.
    const Token& to = l->token;
    if (to.isControl() && !to.noexpand && !x.table().lookup(to.text))
      return x.isDefined(to.text) ? Meaning(Tagged{3, TokenKind::controlWord, to.text}) : Meaning(std::monostate{});
    return Tagged{4, to.kind, to.text};
  }
  return d;
}

// Two macros defined separately are the same if their parameters and bodies agree token by token.
// Definitions of another kind, such as built-in functions, match only when they are the same
// object.
bool sameMeaning(const Meaning& a, const Meaning& b) {
  if (a == b) return true;
  auto* pa = std::get_if<const MacroDefinition*>(&a);
  auto* pb = std::get_if<const MacroDefinition*>(&b);
  if (!pa || !pb) return false;
  auto* ta = dynamic_cast<const TokenMacro*>(*pa);
  auto* tb = dynamic_cast<const TokenMacro*>(*pb);
  if (!ta || !tb || ta->numArgs() != tb->numArgs()) return false;
  if (ta->optionalDefault().has_value() != tb->optionalDefault().has_value()) return false;
  const auto &ba = ta->body(), &bb = tb->body();
  if (ba.size() != bb.size()) return false;
  for (size_t i = 0; i < ba.size(); ++i)
    if (!(ba[i] == bb[i])) return false;
  return true;
}

// Numbers follow TeX's category codes, with 16 for control sequences. A character protected by
// noexpand and a cluster of several units both count as 12. The lexer takes @ as a letter, so it
// has to be excluded here to get 12.
int category(const Token& t) {
  if (t.isControl()) return 16;
  if (t.kind == TokenKind::space) return 10;
  if (t.kind == TokenKind::character && t.noexpand) return 12;
  if (t.text.size() != 1) return 12;
  switch (t.text[0]) {
    case u'{': return 1;
    case u'}': return 2;
    case u'$': return 3;
    case u'&': return 4;
    case u'#': return 6;
    case u'^': return 7;
    case u'_': return 8;
    case u'~': return 13;
    default: return Lexer::isLetter(t.text[0]) && t.text[0] != u'@' ? 11 : 12;
  }
}

bool defined(MacroExpander& x, const std::u16string& name) {
  return x.table().lookup(name) || x.isDefined(name) || registerOf(x.table(), name).has_value();
}

// Gives all tokens the span passed in, since offsets into the generated text would point to
// unrelated places in the source.
Tokens lex(const std::u16string& text, SourceSpan span) {
  Tokens out = Lexer(text).tokenize();
  for (auto& t : out) t.span = span;
  return out;
}

// For \newif\iffoo this makes \iffoo false and defines \footrue and \foofalse, which let \iffoo to
// \iftrue or \iffalse. Sharing those definition objects is what lets skip count \iffoo as a
// conditional.
void newif(MacroExpander& x) {
  Token t = x.popRaw();
  if (t.isEof()) return;
  if (!t.isControl() || t.text.rfind(u"\\if", 0) != 0) {
    error(x, u"invalidDefinition", u"\\newif needs a name starting with \\if", t.span);
    return;
  }
  // Drops the three units of \if; for \iffoo this leaves foo.
  std::u16string rest = t.text.substr(3);
  MacroTable& tab = x.table();
  tab.set(t.text, iffalsePtr(), true);
  tab.set(u"\\" + rest + u"true", std::make_shared<TokenMacro>(lex(u"\\let" + t.text + u"\\iftrue", t.span), 0), true);
  tab.set(u"\\" + rest + u"false", std::make_shared<TokenMacro>(lex(u"\\let" + t.text + u"\\iffalse", t.span), 0), true);
}

}  // namespace

// Collects the name up to \endcsname, expanding macros on the way, and returns it with its
// backslash. There is no value if the input ends first.
std::optional<std::u16string> csnameText(MacroExpander& x) {
  std::u16string text = u"\\";
  for (;;) {
    const Token& p = x.peekRaw();
    if (p.isEof()) return std::nullopt;
    if (p.isCommand(u"\\endcsname")) {
      x.popRaw();
      return text;
    }
    // The expansion goes back to the input and is examined again, so a macro may itself supply
    // \endcsname.
    if (x.expandable(p)) {
      x.expandOnce();
      continue;
    }
    Token t = x.popRaw();
    // A control word that reaches the end of the source gives no name and no error.
    if (t.kind == TokenKind::controlWord && t.span.end >= static_cast<int>(x.lexer().source().size()))
      return std::nullopt;
    if (t.isControl()) {
      error(x, u"missingEndcsname", u"Missing \\endcsname inserted", t.span);
      // The command is put back to be read normally, and the name collected so far is used.
      x.push(std::move(t));
      return text;
    }
    text += t.kind == TokenKind::space ? u" " : t.text;
  }
}

void addConditionals(MacroMap& m) {
  m[u"\\iftrue"] = iftruePtr();
  m[u"\\iffalse"] = iffalsePtr();
  m[u"\\else"] = elsePtr();
  m[u"\\or"] = orPtr();
  m[u"\\fi"] = fiPtr();
  // \repeat is the same object as \fi, so a whole loop inside a skipped branch stays balanced: it
  // closes the conditional that the loop's body leaves open.
  m[u"\\repeat"] = fiPtr();
  m[u"\\ifcase"] = ifcasePtr();
  // Separate statements fix the order in which the input is read: number, relation, number.
  m[u"\\ifnum"] = conditional([](MacroExpander& x, const Token& t) {
    long long a = readNumber(x);
    char r = relation(x, t);
    long long b = readNumber(x);
    return r == '<' ? a < b : r == '>' ? a > b : a == b;
  });
  m[u"\\ifdim"] = conditional([](MacroExpander& x, const Token& t) {
    double a = TexScanner(x, nullptr, true).scanDimen().value_or(TexLength{}).points();
    char r = relation(x, t);
    double b = TexScanner(x, nullptr, true).scanDimen().value_or(TexLength{}).points();
    // Lengths are compared with a tolerance of one scaled point, about 0.000015pt. So 1pt and
    // 1.00001pt count as equal, and neither is less than the other.
    const double eps = 1.0 / 65536;
    return r == '<' ? a < b - eps : r == '>' ? a > b + eps : std::fabs(a - b) < eps;
  });
  // The lowest bit is also right for negative numbers, where a remainder would be -1.
  m[u"\\ifodd"] = conditional([](MacroExpander& x, const Token&) { return (readNumber(x) & 1) != 0; });
  // The box number must still be read, or its digits would end up in the branch. The result is
  // true for each box.
  m[u"\\ifvoid"] = conditional([](MacroExpander& x, const Token&) { return readNumber(x), true; });
  m[u"\\ifmmode"] = conditional([](MacroExpander& x, const Token&) { return x.mode == Mode::math; });
  m[u"\\ifhmode"] = conditional([](MacroExpander& x, const Token&) { return x.mode == Mode::text; });
  m[u"\\ifvmode"] = conditional([](MacroExpander&, const Token&) { return false; });
  m[u"\\ifinner"] = conditional([](MacroExpander&, const Token&) { return false; });
  // Both tokens are taken without expansion, since it is their meaning that is compared and not
  // what they expand to.
  m[u"\\ifx"] = conditional([](MacroExpander& x, const Token&) {
    Token a = x.popRaw();
    Token b = x.popRaw();
    return sameMeaning(meaning(x, a), meaning(x, b));
  });
  // The tokens are expanded first. Two commands left over count as equal whatever their names, and
  // a command never equals a character.
  m[u"\\if"] = conditional([](MacroExpander& x, const Token&) {
    Token a = x.pop(), b = x.pop();
    if (a.isControl() || b.isControl()) return a.isControl() && b.isControl();
    return a.text == b.text;
  });
  m[u"\\ifcat"] = conditional([](MacroExpander& x, const Token&) {
    Token a = x.pop(), b = x.pop();
    return category(a) == category(b);
  });
  m[u"\\ifdefined"] = conditional([](MacroExpander& x, const Token&) {
    Token t = x.popRaw();
    if (t.isEof()) return false;
    if (!t.isControl() && !t.isChar(u'~')) return true;
    return defined(x, t.text);
  });
  // The name is read even if it turns out undefined, so \endcsname is gone before the branch is
  // chosen.
  m[u"\\ifcsname"] = conditional([](MacroExpander& x, const Token&) {
    auto name = csnameText(x);
    return name && defined(x, *name);
  });
  // Runs the registered test itself and branches on the opposite. \ifcase has no test in the
  // registry, so it is refused like any other token: an error is reported and the token goes back
  // to the input.
  m[u"\\unless"] = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    Token t = x.popRaw();
    const MacroDefinition* d = t.isControl() ? x.table().lookup(t.text) : nullptr;
    auto it = d ? registry().tests.find(d) : registry().tests.end();
    if (it == registry().tests.end()) {
      error(x, u"invalidUnless", u"\\unless must be followed by a conditional", t.span);
      if (!t.isEof()) x.push(std::move(t));
      return Tokens{};
    }
    branch(x, !it->second(x, t));
    return Tokens{};
  });
  m[u"\\newif"] = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    newif(x);
    return Tokens{};
  });
  Token repeat(TokenKind::controlWord, u"\\repeat", {0, 0});
  // The argument is everything up to \repeat, which is consumed as the delimiter. It is stored as
  // \body, and \iterate then starts the first round.
  m[u"\\loop"] = std::make_shared<TokenMacro>(lex(u"\\def\\body{#1}\\iterate", {0, 0}), 1, std::nullopt,
                                              TokenMacro::Delimiters{{}, {repeat}});
  // \body ends inside its own open conditional, which the \else and \fi here complete. If the test
  // holds, \next becomes \iterate, otherwise \relax. \next stands after \fi, so each round closes
  // its conditional before the following one starts.
  m[u"\\iterate"] = TokenMacro::parse(u"\\body \\let\\next\\iterate \\else\\let\\next\\relax\\fi \\next");
}

}  // namespace kolvane::detail
