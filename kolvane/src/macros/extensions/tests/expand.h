#pragma once

// Test helpers: one expansion step of a package command, and the token text of TeX source.

#include <string>
#include <vector>

#include "kolvane/lexer/lexer.h"
#include "kolvane/macros/builtins.h"
#include "kolvane/macros/extensions/core.h"

namespace kolvane::extensions::testing {

struct Step {
  std::u16string text;  // the produced tokens, then the rest of the input
  std::vector<Token> tokens;
  bool reachedEnd = false;
};

// Expands the first token of the input once with `map` over the builtin macros.
inline Step expandOnce(const MacroMap& map, const std::u16string& input) {
  Lexer lexer(input);
  MacroTable table(&builtinMacros());
  table.setExtensions(&map);
  MacroExpander x(lexer, table, nullptr, nullptr);
  x.expandOnce();
  Step s;
  for (Token t = x.popRaw(); !t.isEof(); t = x.popRaw()) s.tokens.push_back(t);
  s.reachedEnd = x.reachedEnd;
  s.text = text(s.tokens);
  return s;
}

// TeX source as the parser sees it: lexed, then written back (blanks after control words go).
inline std::u16string norm(const std::u16string& source) { return text(Lexer(source).tokenize()); }

}  // namespace kolvane::extensions::testing
