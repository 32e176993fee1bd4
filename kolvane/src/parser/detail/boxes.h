#pragma once

// Frames, strikes, accents, extensible arrows, delimiters, stacking, text boxes, spaces and
// rules: the handlers of this group and the small readers they share.

#include <optional>
#include <string>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "kolvane/macros/tex.h"
#include "detail/registry.h"
#include "detail/tables.h"
#include "kolvane/symbols/symbols.h"

namespace kolvane {

class LatexParser;
struct Token;

// Reached by the dispatcher through the accent and extensible-arrow tables.
NodePtr accentCommand(LatexParser& p, const Token& t, const symbols::AccentInfo& info);
NodePtr extensibleArrowCommand(LatexParser& p, const Token& t);

namespace boxes {

// Registration of each file's handlers; addBoxHandlers calls them all.
void addDelimiterHandlers(HandlerRegistry& r);
void addFrameHandlers(HandlerRegistry& r);
void addTextBoxHandlers(HandlerRegistry& r);
void addSpaceHandlers(HandlerRegistry& r);

// A length or glue argument: braced ({...}), bracketed when optional ([...], else nothing is
// read), or an unbraced TeX quantity scanned from the input. With `box`, \height, \depth,
// \width and \totalheight are factors of the box being measured. A braced or bracketed length is
// always read as glue; `glue` lets the unbraced form take its stretch and shrink too (without
// it the scan stops after the dimension, as TeX's \kern does). Problems are reported as
// "invalidSize" for the command; input that ends inside marks the parse incomplete without a
// diagnostic and sets the parser's cut flag. Null when nothing was read.
std::optional<TexGlue> lengthArg(LatexParser& p, const Token& cmd, bool box = false, bool glue = false,
                                 bool optional = false);

// A length just read by lengthArg as a clamped Dimension; the size-limit error is left out while
// the argument is still being typed (the parser's cut flag).
Dimension clampLength(LatexParser& p, const Token& cmd, const TexLength& length);

// lengthArg converted to a Dimension and clamped against the command; null when nothing was read.
std::optional<Dimension> sizeArg(LatexParser& p, const Token& cmd, bool optional = false);

// The length register bound to `name`, only when this parse assigned it; else null.
std::optional<Dimension> lengthSet(LatexParser& p, const std::u16string& name);

// A colour made by \definecolor in this formula ("\color@" + name).
std::optional<LatexColor> definedColor(LatexParser& p, std::u16string_view name);

// The end of the argument just read: the start of the next raw token, at least the command's end.
int argumentEnd(LatexParser& p, const Token& cmd);

}  // namespace boxes
}  // namespace kolvane
