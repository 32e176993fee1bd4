#pragma once

// Building blocks of the physics notation that other package maps reuse.

#include <functional>

#include "kolvane/macros/extensions/core.h"

namespace kolvane::extensions {

// Sized delimiters around content: star keeps their normal size (smash plus phantom), a size
// such as \big gives \bigl..\bigr, otherwise \left..\right.
Parts braces(bool starred, const char16_t* size, std::u16string_view open, std::u16string_view close,
             const Parts& content);
// As braces after a prefix, wrapped so that the prefix keeps its spacing as an operator.
Parts fbraces(bool starred, const char16_t* size, std::u16string_view open, std::u16string_view close,
              std::u16string_view prefix, const Parts& content);
// "\mathopen{}\mathclose{\left(" content "\right)}".
Parts argParens(const Parts& content);
// The integer an argument spells (trimmed), 1 when it is none.
long long count(const MacroArgument& a);
// count clamped to 1..256: the bound of generated matrices.
int dim(const MacroArgument& a);
// A matrix body: cells joined with "&", rows with "\\"; cell(row, column), both from 1.
std::u16string grid(int rows, int cols, const std::function<std::u16string(int, int)>& cell);

}  // namespace kolvane::extensions
