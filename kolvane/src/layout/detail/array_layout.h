// Helpers of the table layout, the fills and the CD grid that tests reach as well.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "kolvane/layout/context.h"

namespace kolvane::layout::detail {

class Engine;

// A container around a body owned elsewhere (the parse tree or the engine): it releases the body
// instead of destroying it. For TextGroupNode, FontNode and ColorNode.
template <typename T>
class Borrowed : public T {
 public:
  using T::T;
  ~Borrowed() override { (void)this->body.release(); }
};

// The style a table is set in: its own, else display for the alignment kinds, else text.
MathStyle arrayStyle(const ArrayNode& n);
// The alignment letter of column `index` when the column specification gives none.
std::u16string defaultAlign(const ArrayNode& n, size_t index, const std::vector<std::u16string>& letters);
// The left and right separators of a \multicolumn specification; separators between two of its
// content columns are dropped.
std::pair<std::vector<LineStyle>, std::vector<LineStyle>> edgeRules(const std::vector<ColumnPtr>& cols);
bool isInterText(const MathNode& n);
bool isShortInterText(const MathNode& n);

// Keeps a node made during layout: in the engine's fill arena when one is set, else for the
// engine's lifetime.
const MathNode* keepNode(Engine& e, NodePtr n);

bool isFill(const MathNode& n);
int countFills(const MathNode& n);

// How fill material measures in a context: an arrow label's scale relative to it and a dot's width
// in its unscaled em (the arguments of Engine::withFills).
struct FillScale {
  double label = 1, dot = 0.278;
};
FillScale fillScale(Engine& e, const LayoutContext& ctx);

}  // namespace kolvane::layout::detail
