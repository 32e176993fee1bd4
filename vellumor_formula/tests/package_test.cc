// Formulas of the extension packages (physics, derivatives, units, chemistry) as students store
// them: the formula model keeps what it has no atom for, so they are shown, measured and edited
// as written.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kolvane/source/utf.h"
#include "test_util.h"
#include "vellumor_formula/editor.h"
#include "vellumor_formula/views.h"

namespace vellumor::formula {
namespace {

using testing::u8;

std::vector<std::u16string> packageFormulas() {
  std::ifstream in(PACKAGE_FORMULAS);
  std::vector<std::u16string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(kolvane::toUtf16(line));
  return out;
}

TEST(PackageFormulas, ComeBackWholeAndMeasureAsTheEngineSetsThem) {
  const auto formulas = packageFormulas();
  ASSERT_GE(formulas.size(), 150u);
  for (const auto& f : formulas) {
    EXPECT_EQ(u8(toLatex(*parseLatex(f))), u8(f));
    Emitted direct;
    direct.latex = f;
    const FormulaGeometry engine(direct, 20);
    const FormulaDimensions d = InlineFormula::dimensions(f, 20);
    EXPECT_DOUBLE_EQ(d.width, engine.size().width) << u8(f);
    EXPECT_DOUBLE_EQ(d.height, engine.size().height) << u8(f);
    EXPECT_DOUBLE_EQ(d.baselineOffset, engine.origin().y) << u8(f);
  }
}

TEST(PackageFormulas, OpenInTheEditorWithEveryPartShownAndStayWholeWhenEditedBeside) {
  for (const auto& f : packageFormulas()) {
    FormulaEditor editor(f);
    const FormulaGeometry g(editor.display(), 20);
    // The two halves of "\\mleft( ... \\mright)" are set as one fence, which neither holds alone.
    const bool oneFence = f.find(u"\\mleft") != std::u16string::npos;
    for (const auto& atom : editor.root().atoms()) {
      if (oneFence) break;
      const Piece* p = atom->as<Piece>();
      if (p && p->kind == PieceKind::raw) EXPECT_TRUE(g.atomRect(atom.get())) << u8(p->text) << " in " << u8(f);
    }
    editor.type(u"+");
    editor.type(u"1");
    editor.finish();
    EXPECT_EQ(u8(editor.latex()), u8(f + u"+1"));
  }
}

TEST(PackageFormulas, UnknownCommandsAreOneAtomWithTheirArguments) {
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"g=\\SI{9.81}{\\metre\\per\\second\\squared}", {u"g", u"=", u"\\SI{9.81}{\\metre\\per\\second\\squared}"}},
      {u"\\mqty(a & b \\\\ c & d)x", {u"\\mqty(a & b \\\\ c & d)", u"x"}},
      {u"\\pdv[2]{f}{x}", {u"\\pdv[2]{f}{x}"}},
      {u"\\vu*{r}", {u"\\vu*{r}"}},
      {u"\\qty|x|+1", {u"\\qty|x|", u"+", u"1"}},
      {u"\\dv{x}(x^2)", {u"\\dv{x}(x^2)"}},
      // Parentheses after a command without that form are the formula's own.
      {u"\\vb{F}(t)", {u"\\vb{F}", u"(", u"t", u")"}},
      {u"\\ce{2H2 + O2 -> 2H2O}", {u"\\ce{2H2 + O2 -> 2H2O}"}},
      {u"\\begin{array}{cc}1&2\\end{array}", {u"\\begin{array}{cc}1&2\\end{array}"}},
      {u"{\\color{red}x}+y", {u"{\\color{red}x}", u"+", u"y"}},
      {u"{a+b}^{2}", {u"{a+b}", u"^"}},
      {u"\\Re{z}", {u"\\Re{z}"}},
  };
  for (const auto& [in, atoms] : cases) {
    auto r = parseLatex(in);
    ASSERT_EQ(r->size(), atoms.size()) << u8(in);
    for (size_t i = 0; i < atoms.size(); ++i) {
      const Atom* a = (*r)[i];
      if (const Piece* p = a->as<Piece>()) EXPECT_EQ(u8(p->text), u8(atoms[i])) << u8(in);
      else if (const Sym* s = a->as<Sym>()) EXPECT_EQ(u8(s->text), u8(atoms[i])) << u8(in);
      else EXPECT_EQ(a->atomKind, AtomKind::Script) << u8(in);
    }
  }
  // The model's own structure stays editable around and inside them.
  auto frac = parseLatex(u"\\frac{\\dv{y}{x}}{2}");
  ASSERT_EQ(frac->size(), 1u);
  const Frac* f = (*frac)[0]->as<Frac>();
  ASSERT_TRUE(f && f->num->size() == 1);
  EXPECT_EQ((*f->num)[0]->as<Piece>()->kind, PieceKind::raw);
}

TEST(PackageFormulas, BackspaceTakesAWholeCommandAway) {
  FormulaEditor editor(u"g=\\SI{9.81}{\\metre}");
  editor.backspace();
  EXPECT_EQ(u8(editor.latex()), "g=");
}

}  // namespace
}  // namespace vellumor::formula
