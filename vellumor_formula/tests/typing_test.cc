#include <gtest/gtest.h>

#include "test_util.h"
#include "vellumor_formula/editor.h"

namespace vellumor::formula {
namespace {

using testing::u8;

TEST(Typing, KeysBecomeStructure) {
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
  for (const auto& [typed, want] : cases) EXPECT_EQ(u8(latexFromTyped(typed)), u8(want)) << u8(typed);
}

// Chemistry and units as students type them, with or without spaces.
TEST(Typing, ReactionsAndUnitsAsStudentsTypeThem) {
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
  for (auto k : {u"2", u" ", u"H", u"2", u"+", u"O", u"\\"}) e.type(k);
  EXPECT_EQ(told, 7);
}

TEST(Typing, NestingIsBounded) {
  FormulaEditor e;
  for (int i = 0; i < 2000; ++i) e.type(u"(");
  for (int i = 0; i < 2000; ++i) e.type(u"/");
  EXPECT_LT(depthOf(*e.caret().row), kMaxDepth);
  const std::u16string once = toLatex(*parseLatex(e.latex()));
  EXPECT_EQ(toLatex(*parseLatex(once)), once);
}

}  // namespace
}  // namespace vellumor::formula
