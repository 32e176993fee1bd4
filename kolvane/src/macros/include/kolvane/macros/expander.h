#pragma once

// The token source of the parser: raw and expanded access over a lexer with a push-back stack,
// TeX-style argument reading and the two expansion limits. The seed of the full macro engine:
// token, function and let macros expand; delimited parameter texts come with the definition
// commands.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kolvane/ast/diagnostic.h"
#include "kolvane/lexer/lexer.h"
#include "kolvane/macros/macro.h"

namespace kolvane {

enum class Mode { math, text };

// A hard limit (expansions, produced tokens, nesting, nodes). The only exception that unwinds
// inside a parse; the parser turns it into one error diagnostic and one error node.
struct LimitExceeded {
  std::u16string code;
  std::u16string message;
  SourceSpan span;
};

struct MacroArgument {
  std::vector<Token> tokens;
  int end = 0;
  bool cutOff = false;
};

class MacroExpander {
 public:
  using IsDefined = std::function<bool(const std::u16string&)>;
  using Report = std::function<void(const Diagnostic&)>;

  MacroExpander(Lexer& lexer, MacroTable& table, IsDefined isDefined, Report report, int maxExpand = 1000,
                int maxTokens = 500000);

  // Raw access.
  const Token& peekRaw();
  Token popRaw();
  void skipRawSpaces();
  void push(Token t) { stack_.push_back(std::move(t)); }
  void pushAll(const std::vector<Token>& tokens);
  void pushAll(std::vector<Token>&& tokens);
  int lastOffset() const { return lexer_.position(); }
  // With a "[" on top of the raw stack: whether a "]" closes it before any "|" at the same brace
  // depth, looking through raw tokens; the input is left exactly as it was. One look-ahead answers
  // for every "[" it passes, and those answers hold while the stack below them stays untouched,
  // so a long run of unclosed brackets is read once rather than once per bracket.
  bool bracketClosesAhead();

  // Expanded access; these may throw LimitExceeded.
  bool expandable(const Token& t) const;
  const Token& peek();
  Token pop();
  void skipSpaces();
  bool expandOnce();

  // Expands the list completely in isolation: reads at its end see the end of input.
  std::vector<Token> expandTokens(const std::vector<Token>& tokens);

  MacroArgument readArgument();
  std::optional<MacroArgument> readOptionalArgument();
  // The name of a macro being defined (\x or {\x}), or none.
  std::optional<Token> readMacroName();
  MacroArgument readDelimitedArgument(const std::vector<Token>& delimiter);
  bool matchDelimiter(const std::vector<Token>& delimiter);
  static bool isOneGroup(const std::vector<Token>& tokens);
  int stackDepth() const { return static_cast<int>(stack_.size()); }

  Mode mode = Mode::math;
  bool reachedEnd = false;
  // The token saved by \afterassignment, pushed back after the next assignment.
  std::vector<Token> afterAssignmentTokens;
  void afterAssignment() {
    if (afterAssignmentTokens.empty()) return;
    std::vector<Token> t = std::move(afterAssignmentTokens);
    afterAssignmentTokens.clear();
    pushAll(t);
  }
  // True while the body of \edef or \xdef is being expanded.
  bool inEdef = false;
  // Conditionals whose chosen branch is being read.
  int openConditionals = 0;
  // Reads of \numexpr and friends nest; bounded like the parser's nesting.
  int exprDepth = 0;
  int expansions() const { return expansions_; }
  int produced() const { return produced_; }
  MacroTable& table() { return table_; }
  Lexer& lexer() { return lexer_; }
  void report(const Diagnostic& d) { if (report_) report_(d); }
  bool isDefined(const std::u16string& name) const { return isDefined_ ? isDefined_(name) : false; }

  static long long substitutedLength(const std::vector<Token>& body, const std::vector<std::vector<Token>>& args);
  static std::vector<Token> substitute(const std::vector<Token>& body, const std::vector<std::vector<Token>>& args,
                                       SourceSpan span, std::optional<int> cutOffArg);

 private:
  void expandOnceNow();
  std::vector<Token> expandTokenMacro(const TokenMacro& tm, const Token& t);
  bool atFloor() const { return floor_ && static_cast<int>(stack_.size()) <= *floor_; }
  void produce(long long count, const Token& t);
  MacroArgument readBalanced();

  Lexer& lexer_;
  MacroTable& table_;
  IsDefined isDefined_;
  Report report_;
  int maxExpand_;
  int maxTokens_;
  void popTop();

  std::vector<Token> stack_;
  // Look-ahead answers by stack index; an index at or above lowWater_ was popped since.
  std::vector<std::pair<size_t, bool>> bracketAnswers_;
  size_t lowWater_ = 0;
  int expansions_ = 0;
  long long produced_ = 0;
  Token eofToken_;
  std::optional<int> floor_;
};

}  // namespace kolvane
