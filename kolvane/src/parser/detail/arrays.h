#pragma once

// The array reader shared by every matrix, alignment, cases, tabular and CD body, with the
// column specifications, the rules between rows and the cell commands it works with.

#include <optional>
#include <string>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "detail/env_spec.h"

namespace kolvane {

class LatexParser;
struct Token;

struct ArrayOptions {
  const EnvSpec* spec = nullptr;
  // Replaces the environment entry's default columns when set: one alignment letter per entry. Columns with
  // widths or material go to the overload of arrayNode that takes ColumnSpec objects.
  std::optional<std::vector<std::u16string>> columnsGiven;
  std::optional<std::u16string> position;
  std::optional<MathStyle> style;
  bool untilBrace = false;  // a closing brace ends the array (plain arrays, \substack)
  bool untilEnd = false;    // the end of the input ends it without marking it incomplete
  // The table width when the caller read it itself; X columns share it.
  std::optional<Dimension> width;
};

// Reads rows of cells up to the end of the environment `env`; `begin` starts the span. May throw
// LimitExceeded (too many nodes); the dispatcher's nesting guard turns it into an error node.
std::unique_ptr<ArrayNode> arrayNode(LatexParser& p, const Token& begin, const std::u16string& env, ArrayKind kind,
                                     const ArrayOptions& options = {});
// The same with the columns given as objects (paragraph columns with a width, spacers, material):
// they replace the entry's default columns and options.columnsGiven, and decide which cells are
// text just as letters do; a column specification argument of the entry still replaces them.
std::unique_ptr<ArrayNode> arrayNode(LatexParser& p, const Token& begin, const std::u16string& env, ArrayKind kind,
                                     const ArrayOptions& options, std::vector<ColumnPtr> columns);

// --- Column specifications ---

// One column specification argument, read from raw tokens. Never throws.
std::vector<ColumnPtr> columnSpec(LatexParser& p);
// An "l", "c" or "r" column, or null.
std::unique_ptr<AlignColumn> columnLetter(std::u16string_view text);
// The raw tokens of one {...} group (braces dropped), or the one token that stands there.
std::vector<Token> rawTokenGroup(LatexParser& p);
// X columns become p columns sharing `width` (10em each without one).
std::vector<ColumnPtr> resolveFlexibleColumns(std::vector<ColumnPtr> columns, std::optional<Dimension> width);
// "[t]", "[c]" or "[b]" before an argument: "t", "b" or none.
std::optional<std::u16string> positionOption(LatexParser& p);
// The value of the length register bound to `name`, only when the formula assigned it.
std::optional<Dimension> lengthSet(LatexParser& p, const std::u16string& name);
NodePtr multicolumn(LatexParser& p, const Token& t);

// --- Rules between rows ---

// The rules and row spaces at the start of a row.
std::vector<HLine> hlines(LatexParser& p);
// Reads the argument of \noalign (already taken); false when it was handed back as \intertext.
bool noalign(LatexParser& p, const Token& t, std::vector<HLine>& rules);
// Drops a booktabs trim such as (lr).
void skipTrim(LatexParser& p);
NodePtr misplacedRule(LatexParser& p, const Token& t);

// --- Cells ---

// The row without the leading and trailing white space of its text.
RowPtr trimText(RowPtr row);
bool isEmptyCell(const MathNode& n);
// Places `text` just before the end of the cell that is being read.
void insertBeforeCellEnd(LatexParser& p, const std::u16string& text);
// Cuts \multicolumn and \hdotsfor spans that pass the array's width.
void limitSpans(LatexParser& p, std::vector<ArrayRow>& rows, int columns);
std::optional<double> arrayStretch(LatexParser& p, const Token& t);

NodePtr cellcolor(LatexParser& p, const Token& t);
NodePtr hdotsfor(LatexParser& p, const Token& t);
NodePtr plainArray(LatexParser& p, const Token& t);
NodePtr ooalign(LatexParser& p, const Token& t);

// The arrow after an "@" (already taken) in a CD body.
NodePtr cdArrow(LatexParser& p, const Token& at);

}  // namespace kolvane
