/*
 * Checks the conversion of chemical formulas, formula tables, split formulas and physical units to
 * TeX text. Most checks are rows of input and expected output, run through UTF-16 and compared as
 * UTF-8, so a change in a single space or brace fails a row. Separate tests cover bond names,
 * separator rules and very deep nesting. Unfinished input is part of the contract: it has to give
 * sensible output too.
 */
#include <gtest/gtest.h>

#include "kolvane/macros/extensions/chem_formula.h"
#include "kolvane/source/utf.h"

namespace kolvane {
namespace {

struct Case {
  const char* input;
  const char* output;
};

// GoogleTest finds this by argument lookup and shows the formula of a failing row instead of the
// struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.input; }

class CeToTex : public testing::TestWithParam<Case> {};
TEST_P(CeToTex, Converts) { EXPECT_EQ(toUtf8(ceToTex(toUtf16(GetParam().input))), GetParam().output); }

// Spacing and position decide several rows: "CO2 ^" with a blank gives an up arrow, while "A^."
// gives a superscript. A leading amount is set off by a thin space, so 2H2 becomes
// 2\,\mathrm{H}_{2}, but the 5 after "*" is not. In the last rows "{H2" gets its closing brace
// added and "(H2" does not.
INSTANTIATE_TEST_SUITE_P(Formulas, CeToTex, testing::Values(
    Case{"H2O", "\\mathrm{H}_{2}\\mathrm{O}"},
    Case{"NaCl", "\\mathrm{NaCl}"},
    Case{"2H2 + O2 -> 2H2O", "2\\,\\mathrm{H}_{2} + \\mathrm{O}_{2} \\xrightarrow{} 2\\,\\mathrm{H}_{2}\\mathrm{O}"},
    Case{"SO4^2-", "\\mathrm{SO}_{4}^{2-}"},
    Case{"NO3-", "\\mathrm{NO}_{3}^{-}"},
    Case{"Fe^III", "\\mathrm{Fe}^{\\mathrm{III}}"},
    Case{"Fe^{III}", "\\mathrm{Fe}^{\\mathrm{III}}"},
    Case{"Cl-(aq)", "\\mathrm{Cl}^{-}(\\mathrm{aq})"},
    Case{"CH3-CH3", "\\mathrm{CH}_{3}{-}\\mathrm{CH}_{3}"},
    Case{"^{14}C", "{}^{14}\\mathrm{C}"},
    Case{"[Cu(NH3)4]^2+", "\\lbrack \\mathrm{Cu}(\\mathrm{NH}_{3})_{4}\\rbrack ^{2+}"},
    Case{"1/2O2", "\\frac{1}{2}\\,\\mathrm{O}_{2}"},
    Case{"n/2H2O", "\\frac{\\mathrm{n}}{2}\\,\\mathrm{H}_{2}\\mathrm{O}"},
    Case{"(2)O2", "(2)\\,\\mathrm{O}_{2}"},
    Case{"2", "2"},
    Case{"->[H2O][heat]", "\\xrightarrow[\\mathrm{heat}]{\\mathrm{H}_{2}\\mathrm{O}}"},
    Case{"A <=> B", "\\mathrm{A} \\xrightleftharpoons{} \\mathrm{B}"},
    Case{"A <=>> B", "\\mathrm{A} \\xrightequilibrium{} \\mathrm{B}"},
    Case{"CO2 ^", "\\mathrm{CO}_{2} \\uparrow"},
    Case{"v", "\\downarrow"},
    Case{"(v)", "\\downarrow"},
    Case{"A^.", "\\mathrm{A}^{\\bullet}"},
    Case{"\\bond{x}", "{-}"},
    Case{"C\\bond{#}N", "\\mathrm{C}{\\equiv}\\mathrm{N}"},
    Case{"H2O(l)", "\\mathrm{H}_{2}\\mathrm{O}(\\mathrm{l})"},
    Case{"CuSO4*5H2O", "\\mathrm{CuSO}_{4}\\cdot 5\\mathrm{H}_{2}\\mathrm{O}"},
    Case{"$x$ H", "x \\mathrm{H}"},
    Case{"\\frac{H2}{O}", "\\frac{\\mathrm{H}_{2}}{\\mathrm{O}}"},
    Case{"{text here}", "\\text{text here}"},
    Case{"", ""},
    Case{"   ", ""},
    Case{"{H2", "{\\mathrm{H}_{2}}"},
    Case{"(H2", "(\\mathrm{H}_{2}"},
    Case{"$x", "x"},
    Case{"->[H2", "\\xrightarrow{\\mathrm{H}_{2}}"}));

TEST(CeToTex, BondsAndNesting) {
  // Two spellings of one bond must give identical output.
  EXPECT_EQ(ceToTex(u"\\bond{~=}"), ceToTex(u"\\bond{~--}"));
  EXPECT_EQ(ceToTex(u"\\bond{~}"), bondTex(u"~"));
  // A bond name still being typed is already a bond, not an unknown command.
  EXPECT_EQ(ceToTex(u"\\bond{~"), bondTex(u"~"));
  // With no name typed yet, the result is the single bond.
  EXPECT_EQ(ceToTex(u"\\bond{"), bondTex(u"-"));
  // Deep nesting is copied past a depth instead of recursing without bound.
  std::u16string deep(100000, u'{');
  EXPECT_FALSE(ceToTex(deep).empty());
  std::u16string parens(100000, u'(');
  EXPECT_FALSE(ceToTex(parens).empty());
  std::u16string labels;
  // Each "->[" starts an arrow inside the label of the one before, so this nests 20000 labels.
  for (int i = 0; i < 20000; ++i) labels += u"->[";
  EXPECT_FALSE(ceToTex(labels).empty());
}

class Cee : public testing::TestWithParam<Case> {};
TEST_P(Cee, Splits) { EXPECT_EQ(toUtf8(ceeToTex(toUtf16(GetParam().input))), GetParam().output); }

// "&" and "\\" split the input only at the top level: "\&" is an ordinary symbol, and braces or
// dollars shield their content. The "[2pt]" stays with its row break, outside the braces of the
// next piece.
INSTANTIATE_TEST_SUITE_P(Pieces, Cee, testing::Values(
    Case{"H2O", "{\\mathrm{H}_{2}\\mathrm{O}}"},
    Case{"A & B", "{\\mathrm{A}}&{\\mathrm{B}}"},
    Case{"A & B \\\\[2pt] C", "{\\mathrm{A}}&{\\mathrm{B}}\\\\[2pt]{\\mathrm{C}}"},
    Case{"A \\& B", "{\\mathrm{A} \\& \\mathrm{B}}"},
    Case{"{A & B}", "{\\text{A & B}}"},
    Case{"$a & b$", "{a & b}"}));

TEST(Cesplit, Separators) {
  // Rules come in pairs of pattern and replacement, so "+" is matched and "\quad+\quad" is put
  // between the two pieces.
  EXPECT_EQ(toUtf8(cesplitToTex(u"{+}{\\quad+\\quad}", u"A+B")), "{\\mathrm{A}}\\quad+\\quad{\\mathrm{B}}");
  // "{odd}" has no partner and changes nothing.
  EXPECT_EQ(toUtf8(cesplitToTex(u"{\\&}{&}{odd}", u"A&B")), "{\\mathrm{A}}&{\\mathrm{B}}");
  EXPECT_EQ(toUtf8(cesplitToTex(u"", u"A")), "{\\mathrm{A}}");
}

class PuToTex : public testing::TestWithParam<Case> {};
TEST_P(PuToTex, Converts) { EXPECT_EQ(toUtf8(puToTex(toUtf16(GetParam().input))), GetParam().output); }

// The exponent letter picks the sign: 1.2e3 uses \cdot and 1.2E3 uses \times, while the "e" in "2
// e" is a unit because no number is attached to it. A decimal comma is braced, since TeX would
// otherwise put space after it.
INSTANTIATE_TEST_SUITE_P(Units, PuToTex, testing::Values(
    Case{"1.2e3 kJ", "1.2\\cdot 10^{3}\\,\\mathrm{kJ}"},
    Case{"1.2E3 kJ", "1.2\\times 10^{3}\\,\\mathrm{kJ}"},
    Case{"3x10^8 m/s", "3\\times 10^{8}\\,\\mathrm{m}/\\mathrm{s}"},
    Case{"3*10^8 m", "3\\cdot 10^{8}\\,\\mathrm{m}"},
    Case{"1,5 m2 s-1", "1{,}5\\,\\mathrm{m}^{2}\\,\\mathrm{s}^{-1}"},
    Case{"J mol^-1", "\\mathrm{J}\\,\\mathrm{mol}^{-1}"},
    Case{"kJ//mol", "\\frac{\\mathrm{kJ}}{\\mathrm{mol}}"},
    Case{"1.23(4) m", "1.23(4)\\,\\mathrm{m}"},
    Case{"5 %", "5\\,\\mathrm{\\%}"},
    Case{"2 e", "2\\,\\mathrm{e}"},
    Case{"", ""}));

}  // namespace
}  // namespace kolvane
