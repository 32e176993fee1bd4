/*
 * Checks the path from LaTeX text through parseLatex to a tree and back through emit or toLatex.
 * Well-formed input must come back in a fixed spelling, and broken or very deep input must at
 * least settle after one pass. Tree checks cover the atoms made and their parent links. Emission
 * checks cover what changes in editing mode and with an open piece, and the ranges that tie rows,
 * atoms and pieces to places in the written text.
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "vellumor_formula/model.h"

namespace vellumor::formula {
namespace {

using testing::u8;

// Emits outside editing mode, so empty slots are written without a placeholder.
std::u16string normal(std::u16string_view in) { return emit(*parseLatex(in)).latex; }

TEST(Model, ReadAndWriteBackTable) {
  // Input on the left, expected spelling on the right. Single-token arguments gain braces, as in
  // \frac12, while scripts keep the form they were written in: x_1^2 and x_{1}^{2} both stay. A
  // missing \right is closed with a dot, and stray braces and slot markers vanish.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"^{2}", u"{}^{2}"},
      {u"x_{ab}", u"x_{ab}"},
      {u"x_{\\mathrm{ab}}", u"x_{\\mathrm{ab}}"},
      {u"\\frac12", u"\\frac{1}{2}"},
      {u"\\alpha x", u"\\alpha x"},
      {u"\\alpha(", u"\\alpha("},
      {u"\\operatorname{sgn}(x)", u"\\operatorname{sgn}(x)"},
      {u"x_1^2", u"x_1^2"},
      {u"x_{1}^{2}", u"x_{1}^{2}"},
      {u"\\log_a x", u"\\log_a x"},
      {u"\\sqrt[3]{x}", u"\\sqrt[3]{x}"},
      {u"\\left(a\\right)", u"\\left(a\\right)"},
      {u"\\left(a", u"\\left(a\\right."},
      {u"\\vec v", u"\\vec{v}"},
      {u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}"},
      {u"2\\,\\ce{H2O}", u"2\\,\\ce{H2O}"},
      {u"\\ce{Fe^{3+}}", u"\\ce{Fe^{3+}}"},
      {u"5\\,\\pu{kg}", u"5\\,\\pu{kg}"},
      {u"\\pu{ohm}", u"\\pu{ohm}"},
      {u"5\\,\\pu{\u03A9}", u"5\\,\\pu{\u03A9}"},
      {u"\\xrightarrow{\\text{heat}}", u"\\xrightarrow{\\text{heat}}"},
      {u"\\xrightarrow{x}", u"\\xrightarrow{x}"},
      {u"\\text{50\\% off}", u"\\text{50\\% off}"},
      {u"\\mathbb R", u"\\mathbb{R}"},
      {u"{a}{b}", u"ab"},
      {u"1{,}5", u"1{,}5"},
      {u"#?x#@", u"x"},
      {u"}}a{", u"a"},
      {u"\\", u""},
      {u"a\\\nb", u"ab"},
      {u"\\color{red", u"\\color{red}"},
      {u"\U0001D400x", u"\U0001D400x"},
      {u"\\unknown{y}", u"\\unknown{y}"},
      {u"50%", u"50\\%"},
      // Written back exactly where the model has no atom of its own for what was written.
      {u"2\\ce{H2O}", u"2\\ce{H2O}"},
      {u"x\\,\\ce{H2O}", u"x\\,\\ce{H2O}"},
      {u"\\ce{CO}", u"\\ce{CO}"},
      {u"\\ce{Fe^{II}}", u"\\ce{Fe^{II}}"},
      {u"\\dfrac{1}{2}+\\tfrac{1}{3}", u"\\dfrac{1}{2}+\\tfrac{1}{3}"},
      {u"a\\ b\\ ", u"a\\ b\\ "},
      {u"x_{\\text{max}}", u"x_{\\text{max}}"},
      {u"\\mathrm{d}x", u"\\mathrm{d}x"},
      {u"\\text{at \\SI{5}{m}}", u"\\text{at \\SI{5}{m}}"},
      {u"{\\bf x}y", u"{\\bf x}y"},
      {u"a{+}b", u"a{+}b"},
      {u"{x}^2", u"x^2"},
      {u"\\verb|a b|", u"\\verb|a b|"},
      {u"\\xrightarrow[b]{a}", u"\\xrightarrow[b]{a}"},
      {u"a\\\\b", u"a\\\\b"},
      // Blanks between atoms and at the ends of rows are kept (stored, the text is trimmed).
      {u" g = 9.81 ", u"g = 9.81 "},
      {u"\\left( a \\right)", u"\\left( a \\right)"},
      {u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", u"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(u8(normal(in)), u8(out)) << u8(in);
}

TEST(Model, TreeShapes) {
  auto r = parseLatex(u"x_1^2");
  // A script is an atom of its own after its base, and one such atom holds both the lower and the
  // upper row.
  ASSERT_EQ(r->size(), 2u);
  const Script* s = (*r)[1]->as<Script>();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->sub && s->sup);
  auto ab = parseLatex(u"x_{\\mathrm{ab}}");
  const Script* s2 = (*ab)[1]->as<Script>();
  ASSERT_TRUE(s2 && s2->sub);
  EXPECT_EQ(s2->sub->size(), 2u);
  auto op = parseLatex(u"\\operatorname{sgn}(x)");
  // The command and its argument form one raw piece; the parentheses and the x are three more
  // atoms.
  ASSERT_EQ(op->size(), 4u);
  const Piece* p = (*op)[0]->as<Piece>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, PieceKind::raw);
  EXPECT_EQ(p->text, u"\\operatorname{sgn}");
  // parents are kept
  for (const auto& a : r->atoms()) {
    // Links go both ways at each level: an atom points to the row holding it, and a row inside an
    // atom points to that atom.
    EXPECT_EQ(a->parent, r.get());
    for (MathRow* child : a->rows()) EXPECT_EQ(child->parent, a.get());
  }
}

TEST(Model, EditingModeShowsSlots) {
  MathRow empty;
  EXPECT_EQ(emit(empty).latex, u"");
  // The placeholder belongs to editing mode alone, so saved LaTeX does not contain it.
  EXPECT_EQ(emit(empty, true).latex, kPlaceholder);
  auto f = parseLatex(u"\\frac{}{x}");
  const Emitted e = emit(*f, true);
  EXPECT_EQ(e.latex, u"\\frac{{\\color{#C3CBD7}\\square}}{x}");
  const Frac* frac = (*f)[0]->as<Frac>();
  // The numerator starts after the 6 characters of "\frac{" and its placeholder is 24 long, which
  // gives 6 to 30. The braces of the fraction itself lie outside the range.
  EXPECT_EQ(e.rows.at(frac->num.get()), (Range{6, 30}));
  EXPECT_EQ(e.atoms.at(frac), (Range{0, static_cast<int>(e.latex.size())}));
}

TEST(Model, WordsAndLabels) {
  MathRow row;
  row.append(std::make_unique<Sym>(u"2"));
  row.append(std::make_unique<Piece>(PieceKind::word, u"H2O"));
  // The thin space between number and formula is added on writing; the row holds no atom for it.
  EXPECT_EQ(toLatex(row), u"2\\,\\ce{H2O}");
  MathRow omega;
  // The row takes ownership, and the plain pointer is kept because emit identifies the open piece
  // by address.
  auto* w = new Piece(PieceKind::word, u"Omega");
  omega.append(AtomPtr(w));
  EXPECT_EQ(toLatex(omega), u"\\Omega");
  // While open, the word is shown letter by letter as typed; once closed it is written as the
  // command.
  EXPECT_EQ(emit(omega, true, w).latex, u"Omega");
  MathRow arrow;
  auto* label = new Piece(PieceKind::label, u"");
  arrow.append(AtomPtr(label));
  // An empty label is written as a plain arrow unless it is open, when its slot must be visible to
  // type into.
  EXPECT_EQ(toLatex(arrow), u"\\longrightarrow");
  const Emitted open = emit(arrow, true, label);
  EXPECT_EQ(open.latex, u"\\xrightarrow{{\\color{#C3CBD7}\\square}}");
  // "\xrightarrow{" takes 13 characters and the placeholder 24, hence 13 to 37.
  EXPECT_EQ(open.pieces.at(label), (Range{13, 37}));
  label->text = u"a{";
  const Emitted typed = emit(arrow, true, label);
  EXPECT_EQ(typed.latex, u"\\xrightarrow{\\text{a\\{}}");
  // "\text{" moves the start from 13 to 19. The range counts written characters, so the two typed
  // ones take three, because the brace is escaped.
  EXPECT_EQ(typed.pieces.at(label), (Range{19, 22}));
  // An arrow with a label counts as chemistry even when no word stands beside it.
  EXPECT_TRUE(hasChemistry(arrow));
}

TEST(Model, ControlWordSpacing) {
  MathRow row;
  row.append(std::make_unique<Sym>(u"\\alpha"));
  row.append(std::make_unique<Sym>(u"x"));
  row.append(std::make_unique<Sym>(u"\\\\"));
  row.append(std::make_unique<Sym>(u"y"));
  // The blank after \alpha keeps the x from being read as part of the command name. The line break
  // symbol is written inside braces.
  EXPECT_EQ(toLatex(row), u"\\alpha x{\\\\}y");
}

TEST(Model, DeepNestingIsKeptAsRawText) {
  for (const std::u16string unit : {u"{", u"\\frac{", u"\\sqrt{", u"x^{", u"\\left("}) {
    std::u16string deep;
    // The 5000 levels are never closed, so the parser must cope with the depth and with the
    // missing ends at once.
    for (int i = 0; i < 5000; ++i) deep += unit;
    deep += u"x";
    const std::u16string once = toLatex(*parseLatex(deep));
    // The first pass may change the text; what it writes must then read back to the same text.
    EXPECT_EQ(u8(toLatex(*parseLatex(once))), u8(once)) << u8(unit);
  }
}

TEST(Model, HostileInputIsTotalAndStable) {
  // Unbalanced groups, commands without arguments, lone surrogates and verbatim text cut off by an
  // enclosing group.
  const std::u16string cases[] = {u"}}}{{{",      u"\\frac",          u"\\sqrt[",         u"\\left",
                                  u"\\begin{",    u"\\begin{x}&\\\\", u"\\end{x}",        u"\\right)",
                                  u"^_^_",        u"\xD800",          u"a\xDC00",         u"\\xrightarrow{\\text{a}b}",
                                  u"\\ce{H2O}}",  u"#",               u"\\mathbb{\\",     u"\\text{\\}",
                                  u"x_{ab}^{c}_", u"\\sqrt[]]{x}",    u"\\begin{a{b}c}x", u"\\left\\right",
                                  // Arguments kept raw must not reach past what encloses them.
                                  u"\\begin{a}x\\pu{y\\end{a}}", u"\\,{", u"\\left(\\qty(a\\right)b)",
                                  u"\\qty(\\begin{pmatrix}a)", u"\\verb|a{b|}", u"x_\\xrightarrow[a",
                                  u"\\mqty[\\verb|&z].9", u"{,", u"\\dv|\\mqty[\\verb|&z].9"};
  for (const auto& in : cases) {
    // No particular result is expected, only that parsing returns and that a second pass changes
    // nothing. Otherwise a stored formula could change each time it is opened and saved.
    const std::u16string once = toLatex(*parseLatex(in));
    EXPECT_EQ(u8(toLatex(*parseLatex(once))), u8(once)) << u8(in);
  }
}

}  // namespace
}  // namespace vellumor::formula
