#include "parser/detail/tables.h"

namespace kolvane {

RowPtr asRow(NodePtr n) {
  if (auto* r = n->as<RowNode>()) {
    n.release();
    return RowPtr(r);
  }
  SourceSpan span = n->span;
  std::vector<NodePtr> items;
  items.push_back(std::move(n));
  return std::make_unique<RowNode>(std::move(items), span);
}

}  // namespace kolvane
