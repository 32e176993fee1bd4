// The typesetter's entry: a parsed formula becomes a MathLayout. Pure and synchronous; never
// fails on formula input (errors arrive as error and incomplete nodes of the tree).
#pragma once

#include <memory>
#include <string>

#include "kolvane/layout/box.h"
#include "kolvane/layout/options.h"
#include "kolvane/layout/text_font.h"
#include "kolvane/parser/result.h"

namespace kolvane::layout {

// The items' node ids are computed on first read from `parse`: read them only while `parse`
// lives, or use the shared form, whose items keep the parse result alive.
MathLayout layoutFormula(const ParseResult& parse, const LayoutOptions& options, ParagraphTextShaper& shaper);
MathLayout layoutFormula(std::shared_ptr<const ParseResult> parse, const LayoutOptions& options,
                         ParagraphTextShaper& shaper);

// Parses `source` with the default parse options and lays it out.
MathLayout renderLatex(const std::u16string& source, const LayoutOptions& options, ParagraphTextShaper& shaper);

}  // namespace kolvane::layout
