// The formula engine's entry for callers outside it: parse a formula (ParseResult with its tree
// and diagnostics), lay a parse out (MathLayout of display items), or both at once. The painter
// (kolvane_paint) turns the items into pixels.
#pragma once

#include "kolvane/layout/layout.h"
#include "kolvane/parser/parser.h"

namespace kolvane::engine {

using kolvane::ParseOptions;
using kolvane::ParseResult;
using kolvane::layout::LayoutOptions;
using kolvane::layout::MathLayout;
using kolvane::layout::ParagraphTextShaper;

// Never throws on formula input; problems arrive as diagnostics and error nodes.
inline ParseResult parse(const std::u16string& source, const ParseOptions& options = {}) {
  return parseLatex(source, options);
}

inline MathLayout layOut(std::shared_ptr<const ParseResult> parsed, const LayoutOptions& options,
                         ParagraphTextShaper& shaper) {
  return layout::layoutFormula(std::move(parsed), options, shaper);
}

// Parses with the given options and lays the result out.
inline MathLayout render(const std::u16string& source, const ParseOptions& parseOptions,
                         const LayoutOptions& layoutOptions, ParagraphTextShaper& shaper) {
  return layOut(std::make_shared<const ParseResult>(parse(source, parseOptions)), layoutOptions, shaper);
}

}  // namespace kolvane::engine
