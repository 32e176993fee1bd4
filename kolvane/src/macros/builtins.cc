/*
 * Offers helpers for reading and writing token lists, runs expansion to the end, and builds the
 * table of built-in macros. expandAll pulls expanded tokens, executes register commands on the way
 * and keeps the macro table's groups in step with the braces it passes. The table is put together
 * once from the definers and then shared.
 */
#include "kolvane/macros/builtins.h"

#include "detail/definers.h"
#include "kolvane/macros/registers.h"

namespace kolvane {

std::u16string argumentText(const std::vector<Token>& tokens) {
  std::u16string s;
  for (const auto& t : tokens) s += t.kind == TokenKind::space ? u" " : t.text;
  size_t a = s.find_first_not_of(u" \t\n\r");
  if (a == std::u16string::npos) return u"";
  size_t b = s.find_last_not_of(u" \t\n\r");
  return s.substr(a, b - a + 1);
}

// Accepts a sign and decimal or 0x digits, and nothing else: -0x1F gives -31, while an empty
// string, a bare 0x or a trailing letter gives no value.
std::optional<long long> readInteger(std::u16string_view s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    int d = c >= u'0' && c <= u'9' ? c - u'0'
            : base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
            : base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                    : -1;
    if (d < 0 || d >= base) return std::nullopt;
    if (v > (1LL << 40)) return std::nullopt;  // far beyond any valid count; avoids overflow
    v = v * base + d;
  }
  return neg ? -v : v;
}

bool isRegisterCommand(const MacroTable& table, const std::u16string& name) {
  return detail::isRegisterCommand(table, name);
}

void runRegisterCommand(MacroExpander& x, const Token& cmd) { detail::registerCommand(x, cmd, false); }

std::vector<Token> expandAll(MacroExpander& x) {
  std::vector<Token> out;
  for (;;) {
    Token t = x.pop();
    if (t.isEof()) break;
    // An entry in the macro table goes first, so a register command that has been redefined as a
    // macro is not run as a register.
    if (t.isControl() && !t.noexpand && !x.table().lookup(t.text) && isRegisterCommand(x.table(), t.text)) {
      runRegisterCommand(x, t);
      continue;
    }
    // Groups are opened and closed here so that local definitions end at the right token. The
    // token itself still goes to the output.
    if (t.isChar(u'{') || t.isCommand(u"\\begingroup")) x.table().beginGroup();
    else if (t.isChar(u'}') || t.isCommand(u"\\endgroup")) x.table().endGroup();
    out.push_back(std::move(t));
  }
  return out;
}

// Puts a blank between a control word and a following letter: \alpha and x become "\alpha x",
// since "\alphax" would read as a single command.
std::u16string expandedText(const std::vector<Token>& tokens) {
  std::u16string s;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    s += t.kind == TokenKind::space ? u" " : t.text;
    if (t.kind == TokenKind::controlWord && i + 1 < tokens.size() && !tokens[i + 1].text.empty()) {
      char16_t c = tokens[i + 1].text[0];
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) s += u' ';
    }
  }
  return s;
}

const MacroMap& builtinMacros() {
  static const MacroMap m = [] {
    MacroMap out;
    detail::addDefiners(out);
    detail::addConditionals(out);
    detail::addRegisters(out);
    detail::addCounters(out);
    detail::addPrimitives(out);
    detail::addDocumentCommands(out);
    detail::addMathChars(out);
    detail::addFormatting(out);
    // Assigned after the definers have run, so these two replace entries of the same name.
    out[u"\\bgroup"] = letCharacter(Token(TokenKind::character, u"{", {0, 0}));
    out[u"\\egroup"] = letCharacter(Token(TokenKind::character, u"}", {0, 0}));
    return out;
  }();
  return m;
}

}  // namespace kolvane
