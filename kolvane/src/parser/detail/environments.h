#pragma once

// The environment table and equation numbering, as other readers need them, and the builders of
// the environments that are not plain arrays.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "detail/env_spec.h"
#include "detail/registry.h"

namespace kolvane {

class LatexParser;
struct Token;

// The table row of an environment name, or null. Exact, case-sensitive names.
const EnvSpec* environmentSpec(std::u16string_view name);
// Every row in table order (names paired with their records).
const std::vector<std::pair<std::u16string, EnvSpec>>& environmentTable();

// "EnvArgument.columnSpec", "ListKind.bullet".
std::u16string toString(EnvArgument a);
std::u16string toString(ListKind k);

// Whether the formula numbers its equations itself (a user \theequation or counter).
bool countsEquations(LatexParser& p);
// The tag of the next automatically numbered row, at `offset`.
std::unique_ptr<TagNode> nextEquationTag(LatexParser& p, int offset);

// The \begin handler.
NodePtr environmentBegin(LatexParser& p, const Token& begin);

// Builders called by \begin; the name in braces has been read.
std::unique_ptr<ArrayNode> listNode(LatexParser& p, const Token& begin, const std::u16string& name,
                                    const EnvSpec& spec);
std::unique_ptr<ArrayNode> proofNode(LatexParser& p, const Token& begin);
NodePtr empheqNode(LatexParser& p, const Token& begin);

// List labels: the text of item `n` of a list at nesting `level`.
std::u16string listLabel(ListKind kind, long long n, int level);
std::u16string romanLower(long long n);  // 4 -> "iv"; 0 -> ""
std::u16string alphaLower(long long n);  // 27 -> "aa"; 0 -> ""

// How an environment ended (after its body's row stopped at \end or the end of the input).
struct EnvironmentEnd {
  int end = 0;              // the node's end offset
  bool incomplete = false;  // the input ended in the body or in the closing name
};
// At \end (not yet taken) or the end of the input: takes \end{name}, reports a name other than
// `name`, and says where the environment ends.
EnvironmentEnd closeEnvironment(LatexParser& p, const std::u16string& name);

// The start of the next raw token (the end of the source after an abort).
int nextRawStart(LatexParser& p);
// Leading and trailing white space removed (blanks and control characters).
std::u16string trimmedText(std::u16string_view s);
// Tokens of a text, spanned at `at`, without the end-of-input token.
std::vector<Token> lexAt(const std::u16string& text, int at);

void addNumberingHandlers(HandlerRegistry& r);
void addLinkHandlers(HandlerRegistry& r);

}  // namespace kolvane
