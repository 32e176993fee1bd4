/*
 * Checks how keystrokes become formula structure and how that structure is written back as LaTeX.
 * The table tests hand a whole typed string to latexFromTyped and compare the result. The others
 * drive a FormulaEditor key by key, because what they check lies in between: the display of an
 * unfinished command, the caret's row, listener calls and nesting depth. Where a typed command may
 * still be open, finish() has to come before latex().
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "vellumor_formula/editor.h"

namespace vellumor::formula {
namespace {

using testing::u8;

// Each row pins down where a construct ends. A slash takes the product before it but stops at a
// plus: 2*3/4 puts both factors on top, x+1/2 leaves x outside. Scripts depend on what follows:
// x^2y closes after the digit while e^x+1 keeps the sum, and x_n+1 stays in the index while x_n+y
// leaves it.
TEST(Typing, KeysBecomeStructure) {
  // Later keys may revise earlier ones: <= is already a relation when > turns it into a double
  // arrow, and inf must still accept ty without leaving those letters behind. A space after a
  // number counts as a unit's space only if a unit follows, so "5 kg" gets \pu and "5 is" does
  // not.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a/b", u"\\frac{a}{b}"},
      {u"2*3/4", u"\\frac{2\\cdot 3}{4}"},
      {u"x+1/2", u"x+\\frac{1}{2}"},
      {u"(1+2)/3", u"\\frac{1+2}{3}"},
      {u"(a/b)", u"\\left(\\frac{a}{b}\\right)"},
      {u"x^2y", u"x^{2}y"},
      {u"x^-1y", u"x^{-1}y"},
      {u"e^x+1", u"e^{x+1}"},
      {u"x_n+1", u"x_{n+1}"},
      {u"x_n+y", u"x_{n}+y"},
      {u"x_1,2", u"x_{1,2}"},
      {u"x_a=", u"x_{a}="},
      {u"x_ab", u"x_{\\mathrm{ab}}"},
      {u"sum_i^n", u"\\sum_{i}^{n}"},
      {u"<=", u"\\le"},
      {u"<=>", u"\\Leftrightarrow"},
      {u"->", u"\\to"},
      {u"=>", u"\\Rightarrow"},
      {u"+-", u"\\pm"},
      {u"!=", u"\\ne"},
      {u"...", u"\\ldots"},
      {u"H2O ->", u"\\ce{H2O}\\longrightarrow"},
      {u"H2O =>", u"\\ce{H2O}\\longrightarrow"},
      {u"H2O <=>", u"\\ce{H2O}\\longrightleftharpoons"},
      {u"H2O->", u"\\ce{H2O}\\longrightarrow"},
      {u"->[heat]", u"\\xrightarrow{\\text{heat}}"},
      {u"->[]", u"\\longrightarrow"},
      {u"H2O", u"\\ce{H2O}"},
      {u"2 H2O", u"2\\,\\ce{H2O}"},
      {u"2 H2+O2", u"2\\,\\ce{H2}+\\ce{O2}"},
      {u"NaCl v", u"\\ce{NaCl}\\downarrow"},
      {u"Fe3+", u"\\ce{Fe^{3+}}"},
      {u"5 Omega", u"5\\Omega"},
      {u"5 kg", u"5\\,\\pu{kg}"},
      {u"5 km/h", u"5\\,\\pu{km/h}"},
      {u"5 is", u"5is"},
      {u"|x|", u"\\left|x\\right|"},
      {u"|x|+1", u"\\left|x\\right|+1"},
      {u")", u")"},
      {u"int f dx", u"\\int f\\,dx"},
      {u"alpha", u"\\alpha"},
      {u"theta", u"\\theta"},
      {u"infx", u"\\infty x"},
      {u"inf", u"\\infty"},
      {u"inf+1", u"\\infty+1"},
      {u"infty", u"\\infty"},
      {u"sqrtx", u"\\sqrt{x}"},
      {u"RR", u"\\mathbb{R}"},
      {u"30deg", u"30^{\\circ}"},
      {u"x\\cdot y", u"x\\cdot y"},
      {u"50%", u"50\\%"},
      {u"a{b}", u"a\\{b\\}"},
      {u"\U0001D400+1", u"\U0001D400+1"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the typed string
  // tells which row failed.
  for (const auto& [typed, want] : cases) EXPECT_EQ(u8(latexFromTyped(typed)), u8(want)) << u8(typed);
}

// Chemistry and units as students type them, with or without spaces.
TEST(Typing, ReactionsAndUnitsAsStudentsTypeThem) {
  // An arrow between formulas joins the whole line into one \ce: 2 H2+O2 alone gives two pieces
  // with a thin space after the 2, but with ->2 H2O added it becomes 2H2 + O2 -> 2H2O. The arrow
  // is not enough by itself, since A+B->C stays ordinary math with \to.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"2H2+O2->2H2O", u"\\ce{2H2 + O2 -> 2H2O}"},
      {u"2 H2+O2->2 H2O", u"\\ce{2H2 + O2 -> 2H2O}"},
      {u"2 H2 + O2 -> 2 H2O", u"\\ce{2H2 + O2 -> 2H2O}"},
      {u"CH4+2O2->CO2+2H2O", u"\\ce{CH4 + 2O2 -> CO2 + 2H2O}"},
      {u"Fe3+ + 3OH- -> Fe(OH)3", u"\\ce{Fe^{3+} + 3OH- -> Fe(OH)3}"},
      {u"CO+O2->CO2", u"\\ce{CO + O2 -> CO2}"},
      {u"N2+3H2<=>2NH3", u"\\ce{N2 + 3H2 <=> 2NH3}"},
      {u"A<->B", u"A\\leftrightarrow B"},
      {u"H2O<->H2O", u"\\ce{H2O <-> H2O}"},
      {u"H2O<-H2O", u"\\ce{H2O <- H2O}"},
      {u"AgNO3+NaCl->AgCl v+NaNO3", u"\\ce{AgNO3 + NaCl -> AgCl v + NaNO3}"},
      {u"CaCO3->[heat]CaO+CO2 ^", u"\\ce{CaCO3 ->[heat] CaO + CO2 ^}"},
      // Without an arrow it is chemistry, not a reaction; a comparison stays one.
      {u"H2+O2", u"\\ce{H2}+\\ce{O2}"},
      {u"2 H2+O2", u"2\\,\\ce{H2}+\\ce{O2}"},
      {u"x<-1", u"x<-1"},
      {u"A+B->C", u"A+B\\to C"},
      {u"9.81 m/s^2", u"9.81\\,\\pu{m/s^2}"},
      {u"5 kg", u"5\\,\\pu{kg}"},
      // Brackets that only delimit a root's argument are dropped.
      {u"sqrt(b^2-4ac)", u"\\sqrt{b^{2}-4ac}"},
      {u"sqrt(x)+1", u"\\sqrt{x}+1"},
      {u"x=(-b+-sqrt(b^2-4ac))/(2a)", u"x=\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}"},
      {u"sqrt((a+b)c)", u"\\sqrt{\\left(a+b\\right)c}"},
  };
  for (const auto& [typed, want] : cases) EXPECT_EQ(u8(latexFromTyped(typed)), u8(want)) << u8(typed);
}

// Typing that does what a student means.
TEST(Typing, RulesThatDoWhatIsMeant) {
  // Two-key relations have to leave the denominator as a unit: in 1/x!=2 the exclamation mark must
  // not stay under the bar once the equals sign arrives. Brackets hold a relation in, so (a=b)/c
  // keeps it in the numerator. For an index, a further digit continues it (a_12) and a letter
  // closes it (a_1x).
  const std::pair<std::u16string, std::u16string> cases[] = {
      // Names match longest first.
      {u"zeta", u"\\zeta"},
      {u"beta+eta", u"\\beta+\\eta"},
      {u"upsilon", u"\\upsilon"},
      {u"psi", u"\\psi"},
      {u"epsilon", u"\\varepsilon"},
      {u"Psi", u"\\Psi"},
      // A relation closes the denominators, accents and roots it stands in.
      {u"sin x/x=1", u"\\frac{\\sin x}{x}=1"},
      {u"lim_x->0 sin x/x=1", u"\\lim_{x\\to 0}\\frac{\\sin x}{x}=1"},
      {u"1/2+1/3=5/6", u"\\frac{1}{2}+\\frac{1}{3}=\\frac{5}{6}"},
      {u"vecF=mveca", u"\\vec{F}=m\\vec{a}"},
      {u"sqrt x<2", u"\\sqrt{x}<2"},
      {u"1/x!=2", u"\\frac{1}{x}\\ne 2"},
      {u"1/x<=2", u"\\frac{1}{x}\\le 2"},
      {u"x/y->z", u"\\frac{x}{y}\\to z"},
      {u"(a=b)/c", u"\\frac{a=b}{c}"},
      // The space ending a name is not the one that leaves a denominator.
      {u"a=Delta v/Delta t", u"a=\\frac{\\Delta v}{\\Delta t}"},
      {u"a/b c", u"\\frac{a}{b}c"},
      {u"a_1x", u"a_{1}x"},
      {u"a_12", u"a_{12}"},
      {u"e^(i pi)+1=0", u"e^{i\\pi}+1=0"},
      {u"15% of 80=12", u"15\\%\\text{ of }80=12"},
      {u"x of y", u"x\\text{ of }y"},
      {u"int f dx + 1", u"\\int f\\,dx+1"},
      {u"root", u"\\sqrt{}"},
  };
  for (const auto& [typed, want] : cases) EXPECT_EQ(u8(latexFromTyped(typed)), u8(want)) << u8(typed);
}

// LaTeX typed key by key (as between dollar signs in page text) is kept as typed.
TEST(Typing, TypedLatexIsTakenAsLatex) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\\frac{1}{2}", u"\\frac{1}{2}"},
      {u"\\frac{1}{2}+x", u"\\frac{1}{2}+x"},
      {u"\\alpha x", u"\\alpha x"},
      {u"\\sqrt[3]{x}", u"\\sqrt[3]{x}"},
      {u"\\SI{9.81}{\\metre\\per\\second}", u"\\SI{9.81}{\\metre\\per\\second}"},
      {u"\\vec{F}=m\\vec{a}", u"\\vec{F}=m\\vec{a}"},
      {u"\\frac", u"\\frac{}{}"},
      {u"\\,x", u"\\,x"},
      {u"\\", u""},
  };
  for (const auto& [typed, want] : cases) {
    FormulaEditor e;
    // Keys go in one at a time, so a command can still be open after the last one. finish()
    // settles it: a bare \frac gets two empty slots, and a lone backslash leaves nothing.
    for (const auto& c : codePoints(typed)) e.type(c);
    e.finish();
    EXPECT_EQ(u8(e.latex()), u8(want)) << u8(typed);
  }
  // While it is typed it shows as typed, and the slots of a bare command take what follows.
  FormulaEditor e;
  // An open brace alone does not build the fraction yet. The typed backslash and brace are escaped
  // inside \texttt, so the unfinished text can be shown as literal characters.
  for (auto k : {u"\\", u"f", u"r", u"a", u"c", u"{", u"1"}) e.type(k);
  EXPECT_EQ(u8(e.display().latex), "\\texttt{\\backslash{}frac\\{1}");
  FormulaEditor bare;
  // The space ends the command name, which puts a in the numerator; nextBox() then moves to the
  // denominator for b.
  for (auto k : {u"\\", u"f", u"r", u"a", u"c", u" ", u"a"}) bare.type(k);
  bare.nextBox();
  bare.type(u"b");
  bare.finish();
  EXPECT_EQ(u8(bare.latex()), "\\frac{a}{b}");
  // An empty degree is a slot while editing and left out when stored.
  FormulaEditor root;
  // Completing the name puts the caret in the degree, so nextBox() is needed before x can land
  // under the root.
  root.type(u"r");
  for (auto k : {u"o", u"o", u"t"}) root.type(k);
  root.nextBox();
  root.type(u"x");
  EXPECT_NE(root.display().latex.find(u"\\sqrt["), std::u16string::npos);
  EXPECT_EQ(u8(root.latex()), "\\sqrt{x}");
}

// What stands before the slash decides where the caret goes. With nothing there it waits in the
// empty numerator; with a there, a becomes the numerator and b is typed below, leaving the caret
// at index 1 of the denominator. Rows are compared by address, so an equal-looking row elsewhere
// would not pass.
TEST(Typing, CaretAfterFractionKeys) {
  FormulaEditor e;
  e.type(u"/");
  const Frac* f = e.root()[0]->as<Frac>();
  ASSERT_TRUE(f);
  EXPECT_EQ(e.caret().row, f->num.get());
  FormulaEditor g;
  for (auto k : {u"a", u"/", u"b"}) g.type(k);
  const Frac* fr = g.root()[0]->as<Frac>();
  ASSERT_TRUE(fr);
  EXPECT_EQ(g.caret(), (Caret{fr->den.get(), 1}));
}

TEST(Typing, EveryKeyNotifiesOnce) {
  FormulaEditor e;
  int told = 0;
  e.addListener([&] { ++told; });
  // The keys include some that regroup earlier input, such as the 2 after H, and a backslash that
  // only opens a command. Each still counts as one change: seven keys, seven calls.
  for (auto k : {u"2", u" ", u"H", u"2", u"+", u"O", u"\\"}) e.type(k);
  EXPECT_EQ(told, 7);
}

TEST(Typing, NestingIsBounded) {
  FormulaEditor e;
  for (int i = 0; i < 2000; ++i) e.type(u"(");
  for (int i = 0; i < 2000; ++i) e.type(u"/");
  // Both loops ask for far more levels than allowed, so keys past the limit must not open another
  // row inside the caret's row.
  EXPECT_LT(depthOf(*e.caret().row), kMaxDepth);
  // The first parse may normalise the text, so the round trip is checked from its output on:
  // parsing and writing that again must change nothing.
  const std::u16string once = toLatex(*parseLatex(e.latex()));
  EXPECT_EQ(toLatex(*parseLatex(once)), once);
}

}  // namespace
}  // namespace vellumor::formula
