#pragma once

#include <string>
#include <string_view>

namespace kolvane {

enum class AtomType { ord, op, bin, rel, open, close, punct, inner };
enum class SpaceKind { fixed, interword, nonBreaking };
// What a space does beyond its width, set by the parser from the command so the layout never
// reads spellings. The fills take up what is left of a line or cell; `vertical` is a vertical
// skip; the two root nudges move a radical's index.
enum class SpaceRole {
  plain,
  vertical,
  rootLeft,
  rootUp,
  // The fills, from here to the end.
  stretch,         // \hfil, \hfill, \hfilll, \hss: empty
  rightArrowFill,
  leftArrowFill,
  dotFill,
  ruleFill,
  dotsForColumns,  // \hdotsfor: dots whose pitch follows the node's width factor
  downBraceFill,
  upBraceFill,
};
// A text line between the rows of an alignment (\intertext), or its kind with smaller gaps
// (\shortintertext).
enum class InterText { none, normal, shortGaps };
enum class LimitsMode { automatic, limits, noLimits, displayLimits };  // "auto" in text forms
// The font a font node or tag form switches to, set by the parser from the command (backslash
// dropped) so the layout picks families and alphabets without reading spellings; `other` is a
// name the layout gives no meaning.
enum class FontCommand {
  other,
  textrm, textsf, texttt, textbf, textmd, textit, textsl, textup, textsc, textnormal, emph, mathrm,
  mathup, symup, symrm, symliteral, mathit, symit, mathbf, mathbfup, symbf, symbfup, mathbfit,
  symbfit, boldsymbol, bm, pmb, mathcal, mathscr, symcal, symscr, mathbfcal, mathbfscr, symbfcal,
  symbfscr, mathfrak, symfrak, mathbffrak, symbffrak, mathbb, symbb, mathbbit, symbbit, mathsf,
  mathsfup, symsf, symsfup, mathsfit, symsfit, mathbfsf, mathbfsfup, symbfsf, symbfsfup,
  mathbfsfit, symbfsfit, mathtt, symtt,
};
FontCommand fontCommandOf(std::u16string_view name);
enum class ArrayKind { array, matrix, cases, aligned, gathered, equation, multline, cd, substack };
// What an array's environment asks of the layout beyond its kind, set from the name when the
// parser names the node: eqnarray's wide relation column, the tight columns of smallmatrix and
// subarray, mmatrix's smaller size, \bordermatrix's labels outside the parentheses, and the
// item lists.
enum class ArrayEnv { plain, eqnarray, smallMatrix, subarray, mediumMatrix, borderMatrix, list };
enum class LineStyle { solid, dashed };
enum class DiagramTip { none, arrow, bar, harpoon, harpoonOpposite, hook, hookOpposite, tail, twoHeads };
enum class DiagramLine { solid, dashed, dotted };
enum class DiagramLabelPlacement { automatic, description, center, above, below, left, right };
enum class ProofRule { single, doubleLine, none };  // "double" in text forms
// The layout engine's style; nodes only store it.
enum class MathStyle { display, text, script, scriptScript };

// Member names as the dump prints them ("ord", "auto", "double", ...).
std::u16string_view name(AtomType v);
std::u16string_view name(SpaceKind v);
std::u16string_view name(LimitsMode v);
std::u16string_view name(ArrayKind v);
std::u16string_view name(LineStyle v);
std::u16string_view name(DiagramTip v);
std::u16string_view name(DiagramLine v);
std::u16string_view name(DiagramLabelPlacement v);
std::u16string_view name(ProofRule v);
std::u16string_view name(MathStyle v);

// Text forms: type name, a point and the member ("ArrayKind.matrix").
template <typename E>
std::u16string toString(E v);

}  // namespace kolvane
