// Environments: the table, \begin, equation numbers, lists, proofs, links and pictures.
#include "parser/detail/environments.h"
#include "parser/detail/registry.h"
#include "parser/parser.h"

namespace kolvane {

void addEnvironmentHandlers(HandlerRegistry&) {}

const EnvSpec* environmentSpec(std::u16string_view) { return nullptr; }

bool countsEquations(LatexParser&) { return false; }

std::unique_ptr<TagNode> nextEquationTag(LatexParser&, int offset) {
  auto tag = std::make_unique<TagNode>(SourceSpan(offset, offset));
  tag->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(offset, offset));
  return tag;
}

}  // namespace kolvane
