/*
 * Defines the unit that the lexer hands to macro expansion: a kind, its text and its place in the
 * source, plus two flags. Tokens are plain values, so withSpan and asNoexpand return changed
 * copies and leave the original alone. Equality and hash look at kind and text only.
 */
#pragma once

#include <functional>
#include <string>

#include "kolvane/source/span.h"

namespace kolvane {

enum class TokenKind { character, controlWord, controlSymbol, space, verb, eof };

// "TokenKind.character"
std::u16string toString(TokenKind k);

struct Token {
  TokenKind kind = TokenKind::eof;
  std::u16string text;
  SourceSpan span;
  bool noexpand = false;
  bool incomplete = false;  // only on a verb token without its closing delimiter

  Token() = default;
  Token(TokenKind k, std::u16string t, SourceSpan s, bool noexp = false, bool incompl = false)
      : kind(k), text(std::move(t)), span(s), noexpand(noexp), incomplete(incompl) {}

  static Token endOfInput(int offset) { return Token(TokenKind::eof, u"", {offset, offset}); }

  // Ignores noexpand, so code that must leave protected commands alone has to test that flag as
  // well.
  bool isControl() const { return kind == TokenKind::controlWord || kind == TokenKind::controlSymbol; }
  bool isEof() const { return kind == TokenKind::eof; }
  bool isChar(std::u16string_view t) const { return kind == TokenKind::character && text == t; }
  bool isChar(char16_t c) const { return kind == TokenKind::character && text.size() == 1 && text[0] == c; }
  bool isCommand(std::u16string_view t) const { return isControl() && text == t; }

  Token withSpan(SourceSpan s) const {
    Token t = *this;
    t.span = s;
    return t;
  }
  Token asNoexpand() const {
    Token t = *this;
    t.noexpand = true;
    return t;
  }

  // Kind and text only; spans and flags are ignored.
  friend bool operator==(const Token& a, const Token& b) { return a.kind == b.kind && a.text == b.text; }

  // The text, or "<EOF>" for the end token.
  std::u16string toString() const { return kind == TokenKind::eof ? u"<EOF>" : text; }
};

}  // namespace kolvane

template <>
struct std::hash<kolvane::Token> {
  // Uses the same two fields as operator==, so equal tokens hash alike. Change both together, or
  // lookups in hashed containers will miss.
  size_t operator()(const kolvane::Token& t) const noexcept {
    return std::hash<std::u16string>()(t.text) * 31 + static_cast<size_t>(t.kind);
  }
};
