/*
 * Checks the formula from its measured layout up to the views that show and edit it. emit() turns
 * a row into LaTeX, FormulaGeometry lays that out at a font size and answers where atoms and caret
 * positions lie, and formulaKey() applies key events to a FormulaEditor, asking a callback for
 * geometry. The view tests then lay out and paint real fields and look at sizes and pixels. A
 * geometry describes the display it was built from, so it has to be built again after an edit.
 */
#include <gtest/gtest.h>

#include "test_util.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "vellumor_formula/views.h"

namespace vellumor::formula {
namespace {

// An empty formula still takes up space. At size 20 its width of 15 is 12, or 0.6 of the font
// size, plus a margin of 1.5 on either side; its height of 23 is 20 plus the same margins. The
// origin's y, 16.5, is the baseline measured from the top.
TEST(Geometry, EmptyFormulaSizeAndPicture) {
  MathRow empty;
  const FormulaGeometry g(emit(empty), 20);
  EXPECT_DOUBLE_EQ(g.size().width, 15);
  EXPECT_DOUBLE_EQ(g.size().height, 23);
  EXPECT_DOUBLE_EQ(g.origin().x, 1.5);
  EXPECT_DOUBLE_EQ(g.origin().y, 16.5);
  auto pic = formulaPng(u"", 20, toolkit::Color(0xFF000000));
  ASSERT_TRUE(pic);
  EXPECT_DOUBLE_EQ(pic->width, 15);
  EXPECT_DOUBLE_EQ(pic->height, 23);
  auto img = toolkit::Image::decode(pic->png);
  ASSERT_TRUE(img);
  // The picture's width and height are in layout units while the PNG has four pixels to each: 15
  // becomes 60 and 23 becomes 92.
  EXPECT_EQ(img->width(), 60);
  EXPECT_EQ(img->height(), 92);
  const auto d = InlineFormula::dimensions(u"", 20);
  EXPECT_DOUBLE_EQ(d.baselineOffset, 16.5);
}

TEST(Geometry, WideFormulasAndPictureInk) {
  const FormulaGeometry g(emit(*parseLatex(u"x+y+z")), 20);
  const double w = g.layout().root.width;
  // The empty formula is 0.6 wide without any content, so the width is only compared with the
  // layout's own once that is larger. The 3 added below is the two side margins.
  ASSERT_GT(w, 0.6);
  EXPECT_NEAR(g.size().width, w * 20 + 3, 1e-9);
  auto pic = formulaPng(u"\\frac{a}{b}", 40, toolkit::Color(0xFF000000));
  ASSERT_TRUE(pic);
  auto img = toolkit::Image::decode(pic->png);
  ASSERT_TRUE(img);
  // Counting pixels that are more than half opaque shows that something was drawn without tying
  // the test to exact glyph shapes.
  int inked = 0;
  for (int y = 0; y < img->height(); ++y)
    for (int x = 0; x < img->width(); ++x) inked += img->pixel(x, y).alpha() > 128;
  EXPECT_GT(inked, 100);
}

// With its fonts there (the blocking picture waited for them), the picture that waits by
// callback answers at once and draws the same pixels.
TEST(Geometry, PictureByCallbackMatchesTheBlockingOne) {
  for (const std::u16string latex : {u"\\frac{a}{b}", u"\\sqrt{x^2+1}", u""}) {
    auto blocking = formulaPng(latex, 30, toolkit::Color(0xFF203040));
    ASSERT_TRUE(blocking);
    std::optional<FormulaPicture> called;
    int calls = 0;
    formulaPngWhenReady(latex, 30, toolkit::Color(0xFF203040), [&](std::optional<FormulaPicture> p) {
      ++calls;
      called = std::move(p);
    });
    // The callback writes to this iteration's locals by reference, so it has to have run before
    // they go out of scope. The count also catches a second answer.
    ASSERT_EQ(calls, 1) << "answered in place";
    ASSERT_TRUE(called);
    EXPECT_EQ(called->png, blocking->png);
    EXPECT_DOUBLE_EQ(called->baseline, blocking->baseline);
  }
}

TEST(Geometry, CaretBandsFollowAtoms) {
  auto root = parseLatex(u"a\\frac{b}{c}");
  // Atoms are looked up by address, so root must stay alive and unedited for as long as e and g
  // are used.
  const Emitted e = emit(*root, true);
  const FormulaGeometry g(e, 20);
  const Atom* a = (*root)[0];
  const Atom* frac = (*root)[1];
  ASSERT_TRUE(g.atomRect(a) && g.atomRect(frac));
  // After the last atom: its right edge.
  const Edges end = g.caretRect({root.get(), 2});
  // atomRect() answers in multiples of the font size and caretRect() in layout units. A right edge
  // of 2 would thus give 2 * 20 + 1.5 = 41.5.
  EXPECT_NEAR(end.left, g.atomRect(frac)->right * 20 + 1.5, 1e-9);
  // Between the letter and the fraction: from the higher top to the lower bottom.
  const Edges mid = g.caretRect({root.get(), 1});
  // Coordinates grow downwards from the top, and the fraction reaches both higher and lower than
  // the letter, so both ends of the band come from it.
  EXPECT_NEAR(mid.top, g.atomRect(frac)->top * 20 + g.origin().y, 1e-9);
  EXPECT_NEAR(mid.bottom, g.atomRect(frac)->bottom * 20 + g.origin().y, 1e-9);
  // The caret's place has no width; left and right are the same x.
  EXPECT_EQ(mid.left, mid.right);
  // Up from the denominator goes to a row above; a single row has nowhere to go.
  FormulaEditor ed(u"\\frac{b}{c}");
  const Frac* f = ed.root()[0]->as<Frac>();
  ed.setCaret({f->den.get(), 1});
  const FormulaGeometry eg(ed.display(), 20);
  auto up = eg.vertical(ed.positions(), ed.caret(), true);
  ASSERT_TRUE(up);
  // Only a different, higher row is asked for, which leaves the exact index within it open.
  EXPECT_NE(up->row, f->den.get());
  EXPECT_LT(eg.caretRect(*up).top, eg.caretRect(ed.caret()).top);
  FormulaEditor flat(u"xy");
  const FormulaGeometry fg(flat.display(), 20);
  EXPECT_FALSE(fg.vertical(flat.positions(), flat.caret(), true));
  // A click on the far right lands at the end.
  EXPECT_EQ(fg.nearest(flat.positions(), {fg.size().width + 50, fg.origin().y}), flat.positions().back());
}

// Ranges count UTF-16 code units. U+1D400 needs a surrogate pair and covers 0 to 2, so x starts at
// 2; counting characters would put x at 1, in the middle of the pair.
TEST(Geometry, AstralCharactersMapByCodeUnits) {
  auto root = parseLatex(u"\U0001D400x");
  const Emitted e = emit(*root, true);
  EXPECT_EQ(e.atoms.at((*root)[0]), (Range{0, 2}));
  EXPECT_EQ(e.atoms.at((*root)[1]), (Range{2, 3}));
  const FormulaGeometry g(e, 20);
  ASSERT_TRUE(g.atomRect((*root)[1]));
  if (const Edges* first = g.atomRect((*root)[0])) EXPECT_LE(first->right, g.atomRect((*root)[1])->left + 1e-6);
}

// Builds an event with the default phase, which formulaKey() treats as a press; the "key up" row
// has to change it by hand. The text is UTF-8, unlike the UTF-16 of the editor.
toolkit::KeyEvent key(uint32_t keyval, uint32_t mods = 0, std::string text = {}) {
  toolkit::KeyEvent e;
  e.keyval = keyval;
  e.modifiers = mods;
  e.text = std::move(text);
  return e;
}

TEST(FormulaKeys, Table) {
  namespace keys = toolkit::keys;
  struct Case {
    const char* name;
    std::u16string latex;
    toolkit::KeyEvent event;
    bool handled;
    std::u16string after;
    int closed, left;  // -1 not called, else forward
  };
  // An unhandled event must leave the formula as it was. The reverse does not hold: Control with q
  // is reported as handled although nothing changes, which keeps the q from being typed. One event
  // may also carry several characters, as with the accented e and the x after it.
  const Case cases[] = {
      {"right at end leaves", u"ab", key(keys::kRight), true, u"ab", -1, 1},
      {"left at start leaves", u"", key(keys::kLeft), true, u"", -1, 0},
      {"shift right at end stays", u"ab", key(keys::kRight, toolkit::kShift), true, u"ab", -1, -1},
      {"enter closes", u"ab", key(keys::kReturn), true, u"ab", 1, -1},
      {"escape closes", u"ab", key(keys::kEscape), true, u"ab", 1, -1},
      {"typed text", u"a", key('b', 0, "b"), true, u"ab", -1, -1},
      {"two clusters", u"", key(0, 0, "e\xCC\x81x"), true, u"e\u0301x", -1, -1},
      {"control char", u"a", key(0, 0, "\x07"), false, u"a", -1, -1},
      {"no text", u"a", key(0xffe1), false, u"a", -1, -1},
      {"key up", u"a", [] { auto e = key('b', 0, "b"); e.phase = toolkit::KeyPhase::Up; return e; }(), false, u"a", -1, -1},
      {"backspace", u"ab", key(keys::kBackSpace), true, u"a", -1, -1},
      {"command other", u"a", key('q', toolkit::kControl, "q"), true, u"a", -1, -1},
  };
  for (const Case& c : cases) {
    // The caret starts at the end of the given LaTeX, which is why a typed b follows the a and
    // Right leaves at once.
    FormulaEditor e(c.latex);
    int closed = -1, left = -1;
    // The geometry callback returns a reference into g, so g is declared outside the lambda and
    // outlives the call. Nothing is laid out unless the key handler asks.
    std::optional<FormulaGeometry> g;
    const bool handled = formulaKey(
        e, c.event, [&]() -> const FormulaGeometry& { return g.emplace(e.display(), 20); },
        [&](bool f) { closed = f; }, [&](bool f) { left = f; });
    EXPECT_EQ(handled, c.handled) << c.name;
    EXPECT_EQ(testing::u8(e.latex()), testing::u8(c.after)) << c.name;
    EXPECT_EQ(closed, c.closed) << c.name;
    EXPECT_EQ(left, c.left) << c.name;
  }
}

// Up and Down follow the formula's stacking, as typed: keys go through the key handler with the
// geometry of what is shown.
TEST(FormulaKeys, UpAndDownMoveBetweenStackedRows) {
  namespace keys = toolkit::keys;
  struct Case {
    const char* name;
    std::u16string latex;  // the editor's start
    std::vector<std::u16string> before;
    uint32_t arrow;
    std::u16string after;  // typed after the arrow
    std::u16string want;
  };
  // The letter typed after the arrow shows where the caret landed. In the nested case two slashes
  // leave a in the inner numerator, and Down must stop at the inner denominator, the nearest row
  // below, not at the outer one, which stays empty.
  const Case cases[] = {
      {"up from a denominator", u"", {u"x", u"+", u"1", u"/", u"y", u"+", u"2"}, keys::kUp, u"Q", u"x+\\frac{1Q}{y+2}"},
      {"down from a numerator", u"", {u"/", u"a"}, keys::kDown, u"b", u"\\frac{a}{b}"},
      {"down from a nested numerator", u"", {u"/", u"/", u"a"}, keys::kDown, u"b", u"\\frac{\\frac{a}{b}}{}"},
      {"down from a superscript", u"x_{1}^{2}", {}, keys::kDown, u"3", u"x_{13}^{2}"},
      {"up from a root's body", u"\\sqrt[3]{x}", {}, keys::kUp, u"n", u"\\sqrt[3n]{x}"},
      {"down in a matrix", u"\\begin{pmatrix}a&b\\\\c&d\\end{pmatrix}", {}, keys::kDown, u"n",
       u"\\begin{pmatrix}a&b\\\\c&dn\\end{pmatrix}"},
  };
  for (const Case& c : cases) {
    FormulaEditor e(c.latex);
    // Starting positions inside the stored formulas: the sup, the root's body, the cell "b".
    if (const Script* s = e.root().size() > 1 ? e.root()[1]->as<Script>() : nullptr) e.setCaret({s->sup.get(), 1});
    if (const Root* r = e.root().size() ? e.root()[0]->as<Root>() : nullptr) e.setCaret({r->body.get(), 1});
    // Rows that start from an empty formula match none of these checks and reach their position
    // through the keys in before. Cell [0][1] is the first row's second column, so Down from b
    // arrives at d.
    if (const Grid* g = e.root().size() ? e.root()[0]->as<Grid>() : nullptr) e.setCaret({g->cells[0][1].get(), 1});
    for (const auto& k : c.before) e.type(k);
    std::optional<FormulaGeometry> g;
    formulaKey(
        e, key(c.arrow), [&]() -> const FormulaGeometry& { return g.emplace(e.display(), 20); }, [](bool) {},
        [](bool) {});
    e.type(c.after);
    EXPECT_EQ(testing::u8(e.latex()), testing::u8(c.want)) << c.name;
  }
}

TEST(FormulaKeys, SelectionUndoAndClipboard) {
  namespace keys = toolkit::keys;
  FormulaEditor e(u"ab");
  auto press = [&](toolkit::KeyEvent ev) {
    // No geometry source is passed, so this helper is only for keys that do not need one; Up and
    // Down are tested above with a real one.
    return formulaKey(e, ev, nullptr, [](bool) {}, [](bool) {});
  };
  press(key(keys::kHome));
  press(key(keys::kRight, toolkit::kShift));
  EXPECT_EQ(e.selection(), (std::pair<int, int>{0, 1}));
  press(key(keys::kEnd));
  press(key(keys::kLeft, toolkit::kShift));
  EXPECT_TRUE(e.hasSelection());
  // The pair is ordered by position, not by direction: the caret went from 2 back to 1, yet the
  // selection reads 1 to 2.
  EXPECT_EQ(e.selection(), (std::pair<int, int>{1, 2}));
  press(key('c', toolkit::kControl, "c"));
  std::optional<std::string> clip;
  toolkit::Host::instance().clipboard().readText([&](std::optional<std::string> t) { clip = t; });
  // If the read has not answered by now, the empty fallback makes the comparison fail.
  EXPECT_EQ(clip.value_or(""), "b");
  // From here each step relies on the one before. Backspace removes the selected b, undo brings it
  // back and redo removes it again, so the paste has to add the copied b after a lone a.
  press(key(keys::kBackSpace));
  EXPECT_EQ(e.latex(), u"a");
  press(key('z', toolkit::kControl, "z"));
  EXPECT_EQ(e.latex(), u"ab");
  press(key('Z', toolkit::kControl | toolkit::kShift, "Z"));
  EXPECT_EQ(e.latex(), u"a");
  press(key('v', toolkit::kControl, "v"));
  EXPECT_EQ(e.latex(), u"ab");
}

TEST(Views, InlineFormulaSitsOnItsBaseline) {
  InlineFormula f{u"\\frac{a}{b}", 20};
  auto view = f.build();
  const toolkit::Size s = view->layout(toolkit::Constraints::unbounded());
  const auto d = InlineFormula::dimensions(f.latex, 20);
  EXPECT_DOUBLE_EQ(s.width, d.width);
  EXPECT_DOUBLE_EQ(s.height, d.height);
  // A view without a baseline yields -1, which no real offset here equals, so a missing value
  // fails the check.
  EXPECT_DOUBLE_EQ(view->baseline().value_or(-1), d.baselineOffset);
  FormulaEditor editor(u"x");
  // With an editor set, build() gives a field that follows that editor instead of the fixed LaTeX.
  // The editor is held by plain pointer and declared before the field, so it is destroyed after
  // it.
  f.editor = &editor;
  auto field = f.build();
  field->layout(toolkit::Constraints::unbounded());
  const double before = field->size().width;
  editor.type(u"+");
  editor.type(u"y");
  // The field is laid out again so that its size takes in the two typed keys.
  field->layout(toolkit::Constraints::unbounded());
  EXPECT_GT(field->size().width, before);
}

// Counts pixels whose red, green and blue each lie within tol of the wanted colour; alpha is
// ignored. The margin allows for blended edges: with a tolerance of 12, a wanted red of 195
// accepts 183 to 207.
int pixelsLike(const toolkit::Image& img, uint32_t argb, int tol) {
  const toolkit::Color w(argb);
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const toolkit::Color c = img.pixel(x, y);
      n += std::abs(c.red() - w.red()) <= tol && std::abs(c.green() - w.green()) <= tol &&
           std::abs(c.blue() - w.blue()) <= tol;
    }
  return n;
}

TEST(Views, FieldOutlivingItsEditorStaysSafe) {
  auto editor = std::make_unique<FormulaEditor>(u"\\frac{a}{b}");
  auto field = std::make_unique<FormulaField>(*editor, 20, toolkit::Color(0xFF000000));
  const toolkit::Size s = field->layout(toolkit::Constraints::unbounded());
  editor.reset();  // the text closed its formula first
  // Painting uses the size measured while the editor was alive, with no new layout in between.
  auto img = toolkit::renderToImage(*field, s, 1, toolkit::colors::kWhite);
  EXPECT_FALSE(img.isNull());
  field.reset();  // no listener left behind on a dead editor
}

TEST(Views, FieldShowsCaretOrSelection) {
  FormulaEditor editor;
  // The slash puts 2*3 on top and leaves the caret in an empty denominator, so one picture holds
  // both the caret and the placeholder square.
  for (auto k : {u"2", u"*", u"3", u"/"}) editor.type(k);
  FormulaField field(editor, 32, toolkit::Color(0xFF111111));
  const toolkit::Size s = field.layout(toolkit::Constraints::unbounded());
  auto img = toolkit::renderToImage(field, s, 2, toolkit::colors::kWhite);
  // Setting the variable keeps the picture for a look by eye. The write's result is dropped, so a
  // bad path does not fail the test.
  if (const char* keep = std::getenv("FORMULA_VIEW_KEEP_PNG")) (void)img.writePng(keep);
  EXPECT_GT(pixelsLike(img, 0xFF4F7CF7, 30), 20);     // the caret
  EXPECT_GT(pixelsLike(img, 0xFFC3CBD7, 12), 20);     // the empty denominator's square
  EXPECT_TRUE(field.caretVisible());
  editor.selectAll();
  field.layout(toolkit::Constraints::unbounded());
  auto selected = toolkit::renderToImage(field, field.size(), 2, toolkit::colors::kWhite);
  // Zero is only a fair demand because the selection tint is far from the caret's colour: their
  // reds are 214 and 79, well beyond the tolerance of 30.
  EXPECT_EQ(pixelsLike(selected, 0xFF4F7CF7, 30), 0);  // no caret while selecting
  // The selection tint over white.
  EXPECT_GT(pixelsLike(selected, 0xFFD6E0FD, 12), 100);
}

}  // namespace
}  // namespace vellumor::formula
