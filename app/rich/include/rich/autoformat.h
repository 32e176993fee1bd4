// Typing rules: markdown-like input becomes styles as it is typed, and dollar signs make formulas.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "edit.h"

namespace vellumor::rich {

struct AutoformatResult {
  int caret = 0;
  StyleSet pending;
  Styled styled;
};

struct TypedFormulaResult {
  int caret = 0;          // offset of the new formula character
  std::u16string keys;    // typed into the formula when it opens
  bool open = false;
  Styled styled;
};

// Plain typed text to LaTeX. The formula editor supplies the real conversion; until one is
// given, the typed text is taken as it stands (trimmed).
using LatexFromTyped = std::function<std::u16string(std::u16string_view typed)>;
std::u16string plainLatexFromTyped(std::u16string_view typed);

// Both take the text after the typed character went in, with the caret right after it.
std::optional<AutoformatResult> autoformat(const Styled& s, int caret);
std::optional<TypedFormulaResult> typedFormula(const Styled& s, int caret,
                                               const LatexFromTyped& latexFromTyped = plainLatexFromTyped);

}  // namespace vellumor::rich
