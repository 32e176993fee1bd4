#pragma once

// The array reader shared by every matrix, alignment, cases, tabular and CD body.

#include <optional>
#include <string>
#include <vector>

#include "ast/nodes.h"
#include "parser/detail/env_spec.h"

namespace kolvane {

class LatexParser;
struct Token;

struct ArrayOptions {
  const EnvSpec* spec = nullptr;
  // Replaces the spec's default columns when set.
  std::optional<std::vector<std::u16string>> columnsGiven;
  std::optional<std::u16string> position;
  std::optional<MathStyle> style;
  bool untilBrace = false;  // a closing brace ends the array (plain arrays, \substack)
  bool untilEnd = false;    // the end of the input ends it without marking it incomplete
};

// Reads rows of cells up to the end of the environment `env`; `begin` starts the span.
std::unique_ptr<ArrayNode> arrayNode(LatexParser& p, const Token& begin, const std::u16string& env, ArrayKind kind,
                                     const ArrayOptions& options = {});

// The row without the leading and trailing white space of its text.
RowPtr trimText(RowPtr row);

// "[t]", "[c]" or "[b]" before an argument: "t", "b" or none.
std::optional<std::u16string> positionOption(LatexParser& p);

}  // namespace kolvane
