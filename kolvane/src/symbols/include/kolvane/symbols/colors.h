#pragma once

// Colour texts of formulas: dvips and CSS names, hexadecimal, xcolor-style mixing
// ("red!30!blue", leading "-" for the complement) and explicit models (rgb, RGB, HTML, gray,
// cmyk, named). Pure functions: a text that is no colour gives none; the caller reports it.

#include <functional>
#include <optional>
#include <string_view>

#include "kolvane/ast/values.h"  // LatexColor (ARGB)

namespace kolvane::symbols {

using kolvane::LatexColor;

// User-defined colours by name (for example from \definecolor); none when unknown.
using DefinedColors = std::function<std::optional<LatexColor>(std::u16string_view name)>;

std::optional<LatexColor> parseColor(std::u16string_view text, const DefinedColors& defined = nullptr);
std::optional<LatexColor> parseModelColor(std::u16string_view model, std::u16string_view value,
                                          const DefinedColors& defined = nullptr);
// A web colour by its exact (lower-case) name, made opaque; none when unknown.
std::optional<LatexColor> webColor(std::u16string_view name);

}  // namespace kolvane::symbols
