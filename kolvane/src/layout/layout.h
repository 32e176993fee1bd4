// The typesetter's entry: a parsed formula becomes a MathLayout. Pure and synchronous; never
// fails on formula input (errors arrive as error and incomplete nodes of the tree).
#pragma once

#include <string>

#include "layout/box.h"
#include "layout/options.h"
#include "layout/text_font.h"
#include "parser/result.h"

namespace kolvane::layout {

MathLayout layoutFormula(const ParseResult& parse, const LayoutOptions& options, ParagraphTextShaper& shaper);

// Parses `source` with the default parse options and lays it out.
MathLayout renderLatex(const std::u16string& source, const LayoutOptions& options, ParagraphTextShaper& shaper);

}  // namespace kolvane::layout
