#pragma once

// Builders of the diagram environments; the \begin{name} has been read.

#include "ast/nodes.h"

namespace kolvane {

class LatexParser;
struct Token;

NodePtr tikzcdNode(LatexParser& p, const Token& begin);
NodePtr proofTreeNode(LatexParser& p, const Token& begin);

}  // namespace kolvane
