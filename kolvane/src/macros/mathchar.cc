/*
 * Turns TeX's numeric character codes into ordinary tokens. Each command reads a number with a
 * silent scanner, cuts it into bit fields and looks the family and position up in the glyph tables
 * or the accent map; \radical alone ignores the value. mathCharTokens() then adds font and class
 * commands where the glyph alone would not carry them. A code with no match is reported as a
 * warning, and a missing number yields no tokens except after \radical.
 */
#include "kolvane/macros/mathchar.h"

#include <cstdio>

#include "kolvane/macros/builtins.h"
#include "detail/definers.h"
#include "detail/mathchar_data.h"
#include "kolvane/macros/tex.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane {

namespace {

using Tokens = std::vector<Token>;

// Positions are checked first because the tables have 128 entries and are indexed directly. An
// empty cell, like a family above 3, means there is no such character.
std::optional<std::u16string> glyph(int family, int position) {
  if (position < 0 || position > 127) return std::nullopt;
  const std::u16string* g = nullptr;
  switch (family) {
    case 0: g = &detail::cmr()[position]; break;
    case 1: g = &detail::cmmi()[position]; break;
    case 2: g = &detail::cmsy()[position]; break;
    case 3: {
      auto it = detail::cmex().find(position);
      if (it == detail::cmex().end()) return std::nullopt;
      g = &it->second;
      break;
    }
    default: return std::nullopt;
  }
  if (g->empty()) return std::nullopt;
  return *g;
}

bool isSpecial(const std::u16string& s) {
  return s.size() == 1 && std::u16string_view(u"{}$&#^_~%\\").find(s[0]) != std::u16string_view::npos;
}

bool asciiLetter(const std::u16string& s) {
  return s.size() == 1 && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'));
}

Token word(const char16_t* text, SourceSpan s) { return Token(TokenKind::controlWord, text, s); }
Token ch(const char16_t* text, SourceSpan s) { return Token(TokenKind::character, text, s); }

void unsupported(MacroExpander& x, const Token& cmd, long long code) {
  char buf[32];
  // The sign is printed apart from the magnitude, so -26 reads "-1A" and not a long two's
  // complement number.
  std::snprintf(buf, sizeof buf, "%s%llX", code < 0 ? "-" : "", static_cast<unsigned long long>(code < 0 ? -code : code));
  std::string hex = buf;
  x.report(Diagnostic{u"unsupportedMathChar",
                      cmd.text + u"\"" + std::u16string(hex.begin(), hex.end()) +
                          u" is not a character this renderer knows",
                      cmd.span, Severity::warning});
}

std::optional<long long> scan(MacroExpander& x) { return TexScanner(x, nullptr, true).scanInt(); }

}  // namespace

// Hex 1350 has class 1, family 3 and position 80, which is \sum in the extension table. An empty
// result means that the position has no glyph.
Tokens mathCharTokens(long long code, SourceSpan span) {
  int cls = static_cast<int>((code >> 12) & 7), family = static_cast<int>((code >> 8) & 15),
      position = static_cast<int>(code & 255);
  auto g = glyph(family, position);
  if (!g) return {};
  // Entries that name a command go out as they are, with no class added. The size test keeps the
  // lone backslash of the symbol table a character.
  if (g->size() > 1 && (*g)[0] == u'\\') return {Token(TokenKind::controlWord, *g, span)};
  Token core(TokenKind::character, *g, span, isSpecial(*g));
  const char16_t* wrapper = nullptr;
  // Upright letters, slanted Greek capitals (positions 0 to 10) and calligraphic letters need a
  // font command, as the bare character would lose its family.
  if (family == 0 && asciiLetter(*g)) wrapper = u"\\mathrm";
  else if (family == 1 && position <= 10) wrapper = u"\\mathit";
  else if (family == 2 && asciiLetter(*g)) wrapper = u"\\mathcal";
  Tokens list;
  if (wrapper) list = {word(wrapper, span), ch(u"{", span), core, ch(u"}", span)};
  else list = {core};
  static const AtomType classes[] = {AtomType::ord,  AtomType::op,    AtomType::bin,   AtomType::rel,
                                     AtomType::open, AtomType::close, AtomType::punct, AtomType::ord};
  static const char16_t* commands[] = {u"\\mathord",  u"\\mathop",    u"\\mathbin",   u"\\mathrel",
                                       u"\\mathopen", u"\\mathclose", u"\\mathpunct", u"\\mathord"};
  AtomType natural = g->size() == 1 ? symbols::atomForCharacter(*g) : AtomType::ord;
  AtomType wanted = classes[cls];
  // Hex 0041 gives \mathrm{A}, since an ordinary atom is wanted; hex 2041 asks for class 2 and
  // gives \mathbin{\mathrm{A}}.
  if (natural == wanted || (wrapper && wanted == AtomType::ord)) return list;
  Tokens out{word(commands[cls], span), ch(u"{", span)};
  out.insert(out.end(), list.begin(), list.end());
  out.push_back(ch(u"}", span));
  return out;
}

namespace detail {

void addMathChars(MacroMap& m) {
  auto fn = [&](std::u16string name, FunctionMacro::Fn f) {
    m[std::move(name)] = std::make_shared<FunctionMacro>(std::move(f));
  };
  fn(u"\\mathchar", [](MacroExpander& x, const Token& cmd) {
    auto code = scan(x);
    if (!code) return Tokens{};
    Tokens out = mathCharTokens(*code, cmd.span);
    if (out.empty()) unsupported(x, cmd, *code);
    return out;
  });
  fn(u"\\delimiter", [](MacroExpander& x, const Token& cmd) {
    auto code = scan(x);
    if (!code) return Tokens{};
    // The twelve bits above the lowest twelve hold the small variant. For hex 4266308 they are
    // 266: family 2, position 66, the left brace. Zero means no small variant and gives the "."
    // delimiter, as does an unknown one after its warning.
    int small = static_cast<int>((*code >> 12) & 4095);
    if (small != 0) {
      auto g = glyph(small >> 8, small & 255);
      if (g && symbols::delimiterText(*g)) return Tokens{Token(TokenKind::character, *g, cmd.span, true)};
      unsupported(x, cmd, *code);
    }
    return Tokens{ch(u".", cmd.span)};
  });
  fn(u"\\mathaccent", [](MacroExpander& x, const Token& cmd) {
    auto code = scan(x);
    if (!code) return Tokens{};
    // The class bits are masked off: hex 717E becomes 17E, or 382, which is \vec.
    auto it = mathAccents().find(static_cast<int>(*code & 4095));
    if (it == mathAccents().end()) {
      unsupported(x, cmd, *code);
      return Tokens{};
    }
    return Tokens{Token(TokenKind::controlWord, it->second, cmd.span)};
  });
  fn(u"\\radical", [](MacroExpander& x, const Token& cmd) {
    // The number is read only to take it out of the input; its value plays no part in the result.
    scan(x);
    return Tokens{word(u"\\sqrt", cmd.span)};
  });
}

}  // namespace detail
}  // namespace kolvane
