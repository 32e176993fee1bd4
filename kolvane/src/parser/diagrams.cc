// Diagram environments: tikz-cd grids with their arrows, and proof trees.
#include "parser/detail/arrays.h"
#include "parser/detail/diagrams.h"
#include "parser/detail/registry.h"
#include "parser/parser.h"

namespace kolvane {

void addDiagramHandlers(HandlerRegistry&) {}

NodePtr tikzcdNode(LatexParser& p, const Token& begin) { return arrayNode(p, begin, u"tikzcd", ArrayKind::matrix); }

NodePtr proofTreeNode(LatexParser& p, const Token& begin) {
  return arrayNode(p, begin, u"prooftree", ArrayKind::gathered);
}

}  // namespace kolvane
