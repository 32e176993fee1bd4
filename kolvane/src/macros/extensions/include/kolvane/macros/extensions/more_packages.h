#pragma once

// Function rows of the package table.

#include "kolvane/macros/extensions/core.h"

namespace kolvane::extensions {

MacroPtr bigstrut();
MacroPtr eqno();
MacroPtr arrowBetweenLines();
MacroPtr aboxed();
MacroPtr cramped(std::u16string lap);
MacroPtr moveEqLeft();
MacroPtr mathmakebox();
MacroPtr indices();
MacroPtr tensor();
MacroPtr nuclide();
MacroPtr commathDerivative(std::u16string symbol, std::u16string style);
MacroPtr commathMixed(std::u16string frac, bool inner);
MacroPtr sVert();
MacroPtr unitfrac();
MacroPtr columncolor();
MacroPtr unicodeChar();
MacroPtr toggle();
MacroPtr mleft();
MacroPtr mleftright();
MacroPtr mleftrightRestore();
MacroPtr interval(std::u16string preset);
MacroPtr intervalConfig();
MacroPtr defineColor(bool provide, bool let);
MacroPtr newExtArrow();
// User environments: \newcases and \newgathered (one definition each for the re- forms).
MacroPtr defineCases();
MacroPtr defineGathered();
// The diffcoeff commands.
void addDiffcoeff(Definitions& d);
// A diffcoeff skip value as TeX: "3 mu plus 1 mu minus 2 mu" -> "\mskip3mu", zero -> "".
std::u16string diffcoeffSkip(const std::u16string& value);

}  // namespace kolvane::extensions
