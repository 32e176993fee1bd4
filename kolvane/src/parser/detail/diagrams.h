#pragma once

// Builders of the diagram environments; the \begin{name} has been read.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "kolvane/lexer/token.h"
#include "kolvane/macros/expander.h"
#include "kolvane/macros/macro.h"

namespace kolvane {

class LatexParser;

NodePtr tikzcdNode(LatexParser& p, const Token& begin);
NodePtr proofTreeNode(LatexParser& p, const Token& begin);

namespace diagrams {

// A macro group for as long as the guard lives (also when a limit error passes).
struct GroupGuard {
  MacroTable& table;
  explicit GroupGuard(MacroTable& t) : table(t) { table.beginGroup(); }
  ~GroupGuard() { table.endGroup(); }
  GroupGuard(const GroupGuard&) = delete;
  GroupGuard& operator=(const GroupGuard&) = delete;
};

// Switches the parser to a mode and restores the previous one on the way out.
struct ModeSwitch {
  LatexParser& parser;
  Mode saved;
  ModeSwitch(LatexParser& p, Mode m);
  ~ModeSwitch();
  ModeSwitch(const ModeSwitch&) = delete;
  ModeSwitch& operator=(const ModeSwitch&) = delete;
};

// One arrow command met in a tikz-cd cell, resolved once the whole grid is known.
struct PendingArrow {
  Token call;
  int row = 0, column = 0;
  std::vector<Token> optionTokens;
  int end = 0;
  std::optional<std::vector<Token>> directionTokens;
  // (label option tokens, label tokens) of each braced label after the direction.
  std::vector<std::pair<std::vector<Token>, std::vector<Token>>> labels;
  // The input ended inside the options or inside the last braced label.
  bool optionsCut = false, lastLabelCut = false;
};

// White space (as the key lists count it) removed at both ends.
std::u16string_view trimView(std::u16string_view s);
// The trimmed, non-empty items of a comma-separated key list (braces and quotes protect commas).
std::vector<std::u16string> splitKeys(std::u16string_view text);
// (key with single blanks, value or none); a braced value loses its braces.
std::pair<std::u16string, std::optional<std::u16string>> keyValue(std::u16string_view item);
// The text a token list spells, white space folded to single blanks and trimmed.
std::u16string tokensText(const std::vector<Token>& tokens);
// A separation value: named size or dimension, and whether "between origins" is listed.
std::pair<std::optional<Dimension>, bool> separation(std::u16string_view value, bool rows);
// A number as a key value spells it ("1.5", "-2", "NaN"); none otherwise.
std::optional<double> numberOf(std::u16string_view text);

// Resolves one recorded arrow; labels are parsed here, in math mode.
DiagramArrow diagramArrow(LatexParser& p, const PendingArrow& pending, const std::vector<std::u16string>& arrowOptions,
                          const std::vector<std::u16string>& labelOptions);
// A label's math, parsed as if it were braced; `open` and `close` span its delimiters. A label
// that the end of the input cut off gets no closing brace, so it ends incomplete, not in error.
NodePtr labelMath(LatexParser& p, const std::vector<Token>& tokens, SourceSpan open, SourceSpan close,
                  bool cutOff = false);

// The conclusion of \Axiom and its kin: a math argument, or $...$ with an optional \fCenter.
std::pair<RowPtr, NodePtr> centredFormula(LatexParser& p, const Token& cmd);

}  // namespace diagrams

}  // namespace kolvane
