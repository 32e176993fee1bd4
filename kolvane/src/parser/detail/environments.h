#pragma once

// The environment table and equation numbering, as other readers need them.

#include <memory>
#include <string_view>

#include "ast/nodes.h"
#include "parser/detail/env_spec.h"

namespace kolvane {

class LatexParser;

// The table row of an environment name, or null.
const EnvSpec* environmentSpec(std::u16string_view name);

// Whether the formula numbers its equations itself (a user \theequation or counter).
bool countsEquations(LatexParser& p);
// The tag of the next automatically numbered row, at `offset`.
std::unique_ptr<TagNode> nextEquationTag(LatexParser& p, int offset);

}  // namespace kolvane
