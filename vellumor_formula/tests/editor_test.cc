/*
 * Drives FormulaEditor the way a user would, by typing, deleting, moving, pasting and undoing, and
 * checks the resulting LaTeX, caret and selection. A caret is a row pointer with an index, so the
 * tests fetch fractions from the root and compare rows by identity. Where the display matters as
 * well, it is checked apart from latex(), since it also shows empty slots. The undo tests replace
 * the clock to control which keystrokes are grouped.
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "vellumor_formula/editor.h"

namespace vellumor::formula {
namespace {

using testing::u8;

struct FakeClock {
  int64_t now = 1'000'000;
  FormulaEditor::Clock clock() {
    // The returned function reads this object, so the clock must outlive the editor that uses it
    // and must not be moved.
    return [this] { return now; };
  }
};

void keys(FormulaEditor& e, std::u16string_view text) {
  // Each code point is typed on its own, so input rules that react to single keys run as they do
  // for a user.
  for (const auto& c : codePoints(text)) e.type(c);
}

TEST(Editor, BackspaceThroughFractions) {
  FormulaEditor e(u"\\frac{a}{b}");
  e.backspace();  // after the fraction: into the denominator
  const Frac* f = e.root()[0]->as<Frac>();
  ASSERT_TRUE(f);
  EXPECT_EQ(e.caret(), (Caret{f->den.get(), 1}));

  FormulaEditor d(u"\\frac{a}{}");
  const Frac* fd = d.root()[0]->as<Frac>();
  d.setCaret({fd->den.get(), 0});
  d.backspace();  // empty denominator: dissolves, caret after a
  EXPECT_EQ(d.latex(), u"a");
  // root() is const while Caret holds a mutable row pointer; the cast serves only the comparison.
  EXPECT_EQ(d.caret(), (Caret{const_cast<MathRow*>(&d.root()), 1}));

  FormulaEditor n(u"\\frac{a}{b}");
  const Frac* fn = n.root()[0]->as<Frac>();
  n.setCaret({fn->num.get(), 0});
  // At the start of the numerator the fraction dissolves too: both rows are joined in its place
  // and the caret stays in front of them.
  n.backspace();
  EXPECT_EQ(n.latex(), u"ab");
  EXPECT_EQ(n.caret().index, 0);

  FormulaEditor empty(u"x\\frac{}{}");
  // A fraction with both slots empty goes in one step, without the caret entering it first.
  empty.backspace();
  EXPECT_EQ(empty.latex(), u"x");
}

TEST(Editor, BackspaceReopensPieces) {
  FormulaEditor e;
  keys(e, u"->[heat]");
  EXPECT_EQ(e.latex(), u"\\xrightarrow{\\text{heat}}");
  // The closing bracket had ended the label; backspace opens it again and takes its last letter
  // instead of the whole arrow.
  e.backspace();
  EXPECT_EQ(e.latex(), u"\\xrightarrow{\\text{hea}}");
  ASSERT_TRUE(e.openPiece());
  for (int i = 0; i < 3; ++i) e.backspace();
  EXPECT_EQ(e.display().latex, u"\\xrightarrow{{\\color{#C3CBD7}\\square}}");
  e.backspace();  // the emptied label ends as the plain arrow
  EXPECT_EQ(e.display().latex, u"\\longrightarrow");
  EXPECT_FALSE(e.openPiece());
  e.backspace();
  EXPECT_EQ(e.latex(), u"");

  FormulaEditor w;
  keys(w, u"H2O");
  w.finish();
  w.backspace();
  // Backspace removed the O and reopened the word, so the new digit joins H2 instead of starting
  // an atom of its own.
  keys(w, u"2");
  w.finish();
  EXPECT_EQ(w.latex(), u"\\ce{H22}");
}

TEST(Editor, DeleteForward) {
  FormulaEditor e(u"\\frac{a}{b}");
  e.home();
  // Deleting forward into a filled fraction only steps into its numerator; an empty fraction,
  // below, is removed whole.
  e.deleteForward();
  const Frac* f = e.root()[0]->as<Frac>();
  EXPECT_EQ(e.caret(), (Caret{f->num.get(), 0}));
  FormulaEditor g(u"\\frac{}{}x");
  g.home();
  g.deleteForward();
  EXPECT_EQ(g.latex(), u"x");
}

TEST(Editor, SelectionFollowsStructure) {
  FormulaEditor e(u"ab\\frac{c}{d}e");
  const Frac* f = e.root()[2]->as<Frac>();
  e.setCaret({f->num.get(), 1});
  // The caret leaves the numerator, so the selection is lifted to the root, the row holding both
  // ends, and takes in the whole fraction: indices 2 to 3.
  e.moveBy(1, true);
  EXPECT_EQ(e.caret().row, &e.root());
  EXPECT_EQ(e.selection(), (std::pair<int, int>{2, 3}));
  EXPECT_EQ(e.copy().value_or(u""), u"\\frac{c}{d}");

  FormulaEditor two(u"\\frac{a}{b}+x+\\frac{c}{d}y");
  const Frac* f1 = two.root()[0]->as<Frac>();
  const Frac* f2 = two.root()[4]->as<Frac>();
  two.setCaret({f1->num.get(), 0});
  // The ends lie in two different fractions, at root indices 0 and 4. The selection widens to
  // both, giving 0 to 5 and leaving only the y.
  two.setCaret({f2->den.get(), 1}, true);
  EXPECT_EQ(two.caret().row, &two.root());
  EXPECT_EQ(two.selection(), (std::pair<int, int>{0, 5}));
  auto cut = two.cut();
  EXPECT_EQ(cut.value_or(u""), u"\\frac{a}{b}+x+\\frac{c}{d}");
  EXPECT_EQ(two.latex(), u"y");
}

TEST(Editor, NextBoxVisitsEmptySlots) {
  FormulaEditor e;
  // Each #? marks an empty slot, and the caret lands in the first.
  e.insert(u"\\frac{#?}{#?}");
  const Frac* f = e.root()[0]->as<Frac>();
  ASSERT_TRUE(f);
  EXPECT_EQ(e.caret().row, f->num.get());
  e.type(u"1");
  e.nextBox();
  EXPECT_EQ(e.caret().row, f->den.get());
  e.type(u"2");
  // No empty slot is left, so the caret moves on behind the fraction.
  e.nextBox();
  EXPECT_EQ(e.caret(), (Caret{const_cast<MathRow*>(&e.root()), 1}));

  // From a later slot the search wraps round to an earlier empty one.
  FormulaEditor w(u"\\frac{}{x}+\\frac{y}{}");
  const Frac* first = w.root()[0]->as<Frac>();
  const Frac* last = w.root()[2]->as<Frac>();
  w.setCaret({last->den.get(), 0});
  w.nextBox();
  EXPECT_EQ(w.caret().row, first->num.get());
}

TEST(Editor, UndoBurstsWithAClock) {
  FakeClock c;
  FormulaEditor e(u"", c.clock());
  for (auto k : {u"a", u"b", u"c"}) {
    e.type(k);
    // Gaps of 500'000 keep the three keys in one undo step; the 900'000 used further down
    // separates them.
    c.now += 500'000;
  }
  e.undo();
  EXPECT_EQ(e.latex(), u"");
  e.redo();
  EXPECT_EQ(e.latex(), u"abc");
  EXPECT_EQ(e.caret().index, 3);

  FormulaEditor slow(u"", c.clock());
  for (auto k : {u"a", u"b"}) {
    slow.type(k);
    c.now += 900'000;
  }
  slow.undo();
  EXPECT_EQ(slow.latex(), u"a");

  FormulaEditor many(u"", c.clock());
  // The clock stands still here, yet each insert is a step of its own. The history holds 200, so
  // the oldest is lost and undoing everything stops at the first x.
  for (int i = 0; i < 201; ++i) many.insert(u"x");
  EXPECT_EQ(many.undoSteps(), 200u);
  while (many.undoSteps()) many.undo();
  EXPECT_EQ(many.latex(), u"x");
}

TEST(Editor, UndoRestoresCaretPath) {
  FakeClock c;
  FormulaEditor e(u"", c.clock());
  keys(e, u"a/b");
  c.now += 2'000'000;
  e.type(u"c");
  e.undo();
  EXPECT_EQ(e.latex(), u"\\frac{a}{b}");
  // Looked up after the undo, so the check does not rely on nodes from before it.
  const Frac* f = e.root()[0]->as<Frac>();
  EXPECT_EQ(e.caret(), (Caret{f->den.get(), 1}));
}

TEST(Editor, PasteTypesOrInserts) {
  FormulaEditor e;
  // The dollar signs are dropped and the rest is read as input, which gives the exponent its
  // braces.
  e.paste(u"$x^2$");
  EXPECT_EQ(e.latex(), u"x^{2}");
  FormulaEditor f;
  f.paste(u"\\frac{a}{b}");
  EXPECT_EQ(f.latex(), u"\\frac{a}{b}");
  FormulaEditor g(u"ab");
  g.selectAll();
  // #@ stands for the selected atoms, which are wrapped instead of replaced.
  g.insert(u"\\sqrt{#@}");
  EXPECT_EQ(g.latex(), u"\\sqrt{ab}");
}

TEST(Editor, PositionsAndMoves) {
  FormulaEditor e(u"a\\frac{b}{c}");
  const auto pos = e.positions();
  ASSERT_EQ(pos.size(), 7u);  // root 0, root 1, num 0, num 1, den 0, den 1, root 2
  e.home();
  // Ten moves are more than the six steps available; at the end the caret stays put.
  for (int i = 0; i < 10; ++i) e.moveBy(1);
  EXPECT_EQ(e.caret(), pos.back());
  e.moveBy(-1);
  EXPECT_EQ(e.caret(), pos[5]);
}

}  // namespace
}  // namespace vellumor::formula
