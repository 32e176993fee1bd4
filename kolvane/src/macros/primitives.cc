// Other TeX primitives: \csname, \string, \number, \romannumeral.

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"
#include "kolvane/macros/registers.h"
#include "kolvane/source/casing.h"

namespace kolvane::detail {

namespace {
using Tokens = std::vector<Token>;

// A control word is followed by a space so that its name cannot run into the next letter: \alpha
// and x give "\alpha x", not "\alphax". A space token counts as one space whatever its text.
std::u16string tokensText(const Tokens& ts) {
  std::u16string s;
  for (const Token& t : ts) {
    s += t.kind == TokenKind::space ? u" " : t.text;
    if (t.kind == TokenKind::controlWord) s += u' ';
  }
  return s;
}

std::u16string decimalText(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

// The functions stored in the map outlive this call, so they must not capture its locals by
// reference; the case-changing ones copy their flag for that reason.
void addPrimitives(MacroMap& m) {
  auto fn = [&](std::u16string name, FunctionMacro::Fn f) {
    m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f));
  };
  fn(u"\\csname", [](MacroExpander& x, const Token& cmd) {
    // The name is looked for as a macro, through isDefined() and as a register before it is set to
    // \relax, so that a name already in use is not overwritten. The new entry is local to the
    // current group.
    auto name = csnameText(x);
    if (!name) return Tokens{};
    // An undefined name becomes \relax, as in TeX, so it expands to nothing harmful.
    if (!x.table().lookup(*name) && !x.isDefined(*name) && !registerOf(x.table(), *name))
      x.table().set(*name, std::make_shared<LetMacro>(Token(TokenKind::controlWord, u"\\relax", cmd.span)));
    return Tokens{Token(TokenKind::controlWord, *name, cmd.span)};
  });
  fn(u"\\endcsname", [](MacroExpander& x, const Token& cmd) {
    x.report(Diagnostic{u"extraEndcsname", u"Extra \\endcsname", cmd.span, Severity::error});
    return Tokens{};
  });
  fn(u"\\detokenize", [](MacroExpander& x, const Token& cmd) {
    return stringTokens(tokensText(x.readArgument().tokens), cmd.span);
  });
  fn(u"\\unexpanded", [](MacroExpander& x, const Token&) {
    Tokens arg = x.readArgument().tokens;
    // Only an \edef would expand these tokens again, so only there do the expandable ones get
    // marked; elsewhere the argument comes back as read.
    if (x.inEdef)
      for (Token& t : arg)
        if (x.expandable(t)) t.noexpand = true;
    return arg;
  });
  auto caseChange = [&](std::u16string name, bool upper) {
    fn(std::move(name), [upper](MacroExpander& x, const Token&) {
      Tokens arg = x.readArgument().tokens;
      Tokens out;
      out.reserve(arg.size());
      for (Token& t : arg) {
        if (t.kind != TokenKind::character || t.noexpand) {
          out.push_back(std::move(t));
          continue;
        }
        // A character may map to several (ß to SS): each becomes a token of its own.
        const std::u16string s = upper ? toUpperCase(t.text) : toLowerCase(t.text);
        if (s == t.text) {
          out.push_back(std::move(t));
          continue;
        }
        for (size_t i = 0; i < s.size();) {
          // A surrogate pair must stay in one token, as half of it is not a character. A high
          // surrogate at the very end is taken alone.
          const size_t n = s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size() ? 2 : 1;
          out.emplace_back(TokenKind::character, s.substr(i, n), t.span);
          i += n;
        }
      }
      return out;
    });
  };
  caseChange(u"\\uppercase", true);
  caseChange(u"\\MakeUppercase", true);
  caseChange(u"\\lowercase", false);
  caseChange(u"\\MakeLowercase", false);
  // These prefixes expand to nothing, which leaves the definition after them to run as if it stood
  // alone.
  for (const char16_t* n : {u"\\long", u"\\outer", u"\\protected"}) m[n] = std::make_shared<TokenMacro>(Tokens{}, 0);
  fn(u"\\afterassignment", [](MacroExpander& x, const Token&) {
    // The token is taken unexpanded and replaces one stored earlier; at the end of the input the
    // earlier one stays.
    Token t = x.popRaw();
    if (!t.isEof()) x.afterAssignmentTokens = {t};
    return Tokens{};
  });
  fn(u"\\aftergroup", [](MacroExpander& x, const Token&) { return x.popRaw(), Tokens{}; });
  fn(u"\\ignorespaces", [](MacroExpander& x, const Token&) { return x.skipSpaces(), Tokens{}; });
  for (const char16_t* n : {u"\\catcode", u"\\mathcode", u"\\lccode", u"\\uccode", u"\\sfcode", u"\\delcode"})
    fn(n, [](MacroExpander& x, const Token&) {
      // Both numbers and the equals sign are read and dropped: the code table is not changed, but
      // the digits must not show up in the formula. The quiet scanner keeps a malformed number
      // from raising errors.
      TexScanner s(x, nullptr, true);
      s.scanInt();
      x.skipSpaces();
      if (x.peek().isChar(u'=')) x.pop();
      s.scanInt();
      return Tokens{};
    });
  // The argument count comes from the highest #n in the text, one here: \stretch{2} becomes "0pt
  // plus 2fill".
  m[u"\\stretch"] = TokenMacro::parse(u"0pt plus #1fill");
  m[u"\\@plus"] = TokenMacro::parse(u"plus");
  m[u"\\@minus"] = TokenMacro::parse(u"minus");
  // Takes two arguments and writes #1 once for each math style, passing it the style command and
  // #2, so that the choice of size can wait until the style is known.
  m[u"\\mathpalette"] = TokenMacro::parse(
      u"\\mathchoice{#1\\displaystyle{#2}}{#1\\textstyle{#2}}{#1\\scriptstyle{#2}}{#1\\scriptscriptstyle{#2}}");
  fn(u"\\string", [](MacroExpander& x, const Token&) {
    // Read raw, so a macro is spelled out instead of expanded: \foo gives the four characters \,
    // f, o, o.
    Token t = x.popRaw();
    if (t.isEof()) return Tokens{};
    return stringTokens(t.kind == TokenKind::space ? u" " : t.text, t.span);
  });
  fn(u"\\number", [](MacroExpander& x, const Token& cmd) {
    // Unlike the scanner for the code tables this one reports, so a missing number gives an error
    // besides an empty result.
    TexScanner s(x);
    auto v = s.scanInt();
    if (!v) return Tokens{};
    return stringTokens(decimalText(*v), cmd.span);
  });
  fn(u"\\romannumeral", [](MacroExpander& x, const Token& cmd) {
    TexScanner s(x);
    auto v = s.scanInt();
    if (!v) return Tokens{};
    return stringTokens(romanNumeral(*v), cmd.span);
  });
}

}  // namespace kolvane::detail
