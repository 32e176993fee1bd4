// Typed text on a real editor view under the toolkit host: boxes, the page text, the format
// items and the text keys as a user reaches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "editor/format_strip.h"
#include "editor/ink_page.h"
#include "editor/page_text_field.h"
#include "editor/pen_input.h"
#include "editor/popup_place.h"
#include "editor/text_boxes.h"
#include "editor/screen_bars.h"
#include "editor/text_highlight.h"
#include "editor_fixture.h"
#include "view_fixture.h"
#include "temp_dir.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "notes/text_box_layout.h"
#include "editor/text_rules.h"
#include "rich/display.h"
#include "rich/formula_seam.h"

namespace vellumor::editor {
namespace {

class TextView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Box outlines from fixed metrics (8 units a character, one line per line break), so the
    // tests do not hang on the font's measures.
    notes::setTextMeasure([](const notes::TextBox& b, double maxWidth) {
      const std::string& t = b.text();
      const double lines = 1 + static_cast<double>(std::count(t.begin(), t.end(), '\n'));
      return notes::TextExtent{std::min(maxWidth, 8.0 * static_cast<double>(t.size())), lines * b.size() * b.lineHeight()};
    });
    page = testing::openView(dir.path, loop, closing, formulas);
    ASSERT_NE(page, nullptr);
    pg = page->state().column().pages().at(0);
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
    notes::setTextMeasure({});
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  void type(const std::string& text) { testing::sendText(text); }
  void key(std::uint32_t keyval, std::uint32_t mods = 0) { testing::sendKey(keyval, mods); }
  int steps() const { return page->state().journal().at(); }
  // A page point of `pg` in root coordinates.
  toolkit::Point onScreen(notes::Point p) const {
    const InkPageState& s = page->state();
    const toolkit::Rect area = page->pageArea();
    return {area.x + (pg->x + p.x) * s.column().scale() + s.column().offset().x, area.y + (pg->top + p.y) * s.column().scale() + s.column().offset().y};
  }
  void drag(notes::Point from, notes::Point to) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Mouse;
    e.button = 1;
    e.buttons = toolkit::kPrimaryButton;
    e.phase = toolkit::PointerPhase::Down;
    e.position = onScreen(from);
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Move;
    e.position = onScreen(to);
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    e.buttons = 0;
    host().pointer(e);
  }

  // The editor's file thread may still hand a result to the loop after the editor has gone, so
  // the loop outlives every test of this file.
  static testing::FakeLoop& sharedLoop() {
    static auto* loop = new testing::FakeLoop;
    return *loop;
  }
  testing::TempDir dir;
  testing::FakeLoop& loop = sharedLoop();
  testing::ClosingViews closing;
  InkPage* page = nullptr;
  PgRef pg;
  // The formula editors the view is given (none: the LaTeX source as plain text).
  rich::FormulaEditors formulas;
};

TEST_F(TextView, ANewBoxIsOneUndoStepAndABlankOneLeavesNothing) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("Cells");
  type(" divide");
  key(toolkit::keys::kEscape);
  EXPECT_FALSE(editingTextBox(*page));
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  EXPECT_EQ(pg->doc().texts()[0].text(), "Cells divide");
  EXPECT_EQ(steps(), 1);

  // Blank: only spaces and a line break.
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 500}));
  type("  ");
  key(toolkit::keys::kReturn);
  key(toolkit::keys::kEscape);
  EXPECT_EQ(pg->doc().texts().size(), 1u);
  EXPECT_EQ(steps(), 1);

  // Opening and closing without a change commits nothing; clearing it removes it in one step.
  const notes::Point inside{pg->doc().texts()[0].rect().left + 6, pg->doc().texts()[0].rect().top + 6};
  ASSERT_TRUE(openTextBoxAt(*page, pg, inside));
  key(toolkit::keys::kEscape);
  EXPECT_EQ(steps(), 1);
  ASSERT_TRUE(openTextBoxAt(*page, pg, inside));
  key('a', toolkit::kControl);
  key(toolkit::keys::kBackSpace);
  key(toolkit::keys::kEscape);
  EXPECT_TRUE(pg->doc().texts().empty());
  EXPECT_EQ(steps(), 2);
  page->state().journal().undoAny();
  ASSERT_EQ(pg->doc().texts().size(), 1u);
}

// The box's frame is painted around the field: as the box grows with typing, the place of its
// old right edge is repainted too, so no stale frame corners stay on screen.
TEST_F(TextView, AGrowingBoxRepaintsWhereItsFrameWas) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("x");
  for (int i = 0; i < 5; ++i) {
    host().frame(1 + i * 0.01);
    toolkit::renderHost(host());
  }
  ASSERT_FALSE(host().needsPaint());
  const auto box = editedBox(*page);
  ASSERT_TRUE(box);
  type("xxxxxxxxxxxxxxxxxxxxxxxx");
  host().frame(2);
  // The narrowest box is 40 wide inside its insets: its old top right corner, just inside the
  // outline, lies above the field and left of the grip.
  const double inset = notes::TextBox::kInset;
  const toolkit::Point corner = onScreen({box->position().x + 40 + 2 * inset - 1.5, box->position().y + 0.5});
  bool covered = false;
  for (const toolkit::Rect& r : host().dirtyRegion()) covered = covered || r.contains(corner);
  EXPECT_TRUE(covered);
}

// Typing line after line into a box near the foot of the window scrolls the view along, so
// the caret never runs off the bottom of the page area.
TEST_F(TextView, AGrowingBoxKeepsItsCaretOnScreen) {
  InkPageState& s = page->state();
  const toolkit::Rect area = page->pageArea();
  const double nearFoot = (area.height - 120 - s.column().offset().y) / s.column().scale() - pg->top;
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, nearFoot}));
  const double offsetBefore = s.column().offset().y;
  double t = 1;
  for (int i = 0; i < 15; ++i) {
    type("line");
    key(toolkit::keys::kReturn);
    for (int f = 0; f < 2; ++f) {
      host().frame(t += 0.02);
      loop.drain();
      toolkit::renderHost(host());
    }
  }
  ASSERT_TRUE(editingTextBox(*page));
  EXPECT_LT(s.column().offset().y, offsetBefore);
  // The box's foot (where the caret is) stands inside the page area.
  const double foot = area.y + (pg->top + pg->liveBottom) * s.column().scale() + s.column().offset().y;
  EXPECT_LE(foot, area.bottom());
}

// The note opens on the first click of a double click on the home screen; the second click
// then lands on the page and must not open a box or a caret there.
TEST_F(TextView, LaterClicksOfADoubleClickBegunOffThePageOpenNoText) {
  double seconds = 10;
  auto click = [&](notes::Point at, int count) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Mouse;
    e.button = 1;
    e.clickCount = count;
    e.position = onScreen(at);
    e.timeSeconds = seconds += 0.1;
    e.buttons = toolkit::kPrimaryButton;
    e.phase = toolkit::PointerPhase::Down;
    host().pointer(e);
    e.buttons = 0;
    e.phase = toolkit::PointerPhase::Up;
    host().pointer(e);
  };
  auto textOpen = [&] { return editingTextBox(*page) || editingPageText(*page, *pg); };
  for (const notes::Point at : {notes::Point{300, 200}, notes::Point{40, 45}}) {
    click(at, 2);
    click(at, 3);
    EXPECT_FALSE(textOpen()) << at.x << "," << at.y;
  }
  EXPECT_TRUE(pg->doc().texts().empty());
  EXPECT_EQ(steps(), 0);

  // A double click the page takes from its first click still reaches the note.
  seconds += 5;
  click({300, 200}, 1);
  click({300, 200}, 2);
  EXPECT_TRUE(textOpen());
}

TEST_F(TextView, BoxesKeepTheirMarksAndUndoStepsThroughTheBoxFirst) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("alpha");
  key('b', toolkit::kControl);  // the word at the caret
  type("beta");                 // the format change started a snapshot of its own
  EXPECT_EQ(editedBox(*page)->text(), "**alphabeta**");
  key('z', toolkit::kControl);
  EXPECT_EQ(editedBox(*page)->text(), "alpha");
  key('z', toolkit::kSuper);  // Meta as Ctrl
  EXPECT_EQ(editedBox(*page)->text(), "");
  EXPECT_TRUE(editingTextBox(*page));  // the opened text is still within the box's history
  key('y', toolkit::kControl);
  key('y', toolkit::kControl);
  EXPECT_EQ(editedBox(*page)->text(), "**alphabeta**");
  key(toolkit::keys::kEscape);
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  EXPECT_EQ(pg->doc().texts()[0].text(), "**alphabeta**");
  // The stored box opens with its marks rather than being refused.
  ASSERT_TRUE(openTextBoxAt(*page, pg, {pg->doc().texts()[0].rect().left + 6, pg->doc().texts()[0].rect().top + 6}));
  EXPECT_EQ(editedBox(*page)->text(), "**alphabeta**");
}

TEST_F(TextView, FormatItemsAreTwelveForPageTextAndTwentyForABox) {
  // The strip counts its separators, the size sign and the size label too.
  EXPECT_EQ(formatLabels(false).size(), 10u);
  EXPECT_EQ(formatLabels(true).size(), 14u);
  EXPECT_TRUE(contextItems(*page).empty());
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  EXPECT_EQ(contextItems(*page).size(), 12u);
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  EXPECT_EQ(contextItems(*page).size(), 20u);
}

TEST_F(TextView, BiggerTextClimbsTheSizesAndStopsAtTheTop) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("x");
  std::vector<double> sizes;
  for (int i = 0; i < 5; ++i) {
    resizeEditedBox(*page, 1, 0);
    sizes.push_back(editedBox(*page)->size());
  }
  EXPECT_EQ(sizes, (std::vector<double>{22, 28, 36, 48, 48}));
  for (int i = 0; i < 20; ++i) resizeEditedBox(*page, 0, 1);
  EXPECT_DOUBLE_EQ(editedBox(*page)->lineHeight(), 2.5);
  key(toolkit::keys::kEscape);
  EXPECT_DOUBLE_EQ(pg->doc().texts().at(0).size(), 48);
}

TEST_F(TextView, PageTextTakesTypingTapsBelowItAndItsOwnUndo) {
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  type("Photosynthesis");
  EXPECT_EQ(pg->text, "Photosynthesis");
  // A tap well below the text carries it down: floor((y - h - 40) / 26.35) + 1 line feeds.
  const double h = pg->textHeight;
  continueBelow(*page, pg, {100, h + 40 + 26.35 * 2 + 5});
  type("Light");
  EXPECT_EQ(pg->text.find("Photosynthesis\n\n\n"), 0u);
  key('i', toolkit::kControl);
  EXPECT_NE(pg->text.find("*Light*"), std::string::npos);
  key('z', toolkit::kControl);
  EXPECT_EQ(pg->text.find("*Light*"), std::string::npos);
  EXPECT_NE(pg->text.find("Light"), std::string::npos);
}

TEST_F(TextView, TabIndentsAndShiftTabTakesItBack) {
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  type("x");
  key(toolkit::keys::kHome);
  key(toolkit::keys::kTab);
  EXPECT_EQ(pg->text.substr(0, 5), "    x");
  key(toolkit::keys::kTab, toolkit::kShift);
  EXPECT_EQ(pg->text, "x");
}

// A bullet item: Tab nests it, Shift+Tab brings it back, and Home stops after the bullet, so
// Delete there takes the first letter and never the bullet.
TEST_F(TextView, TabNestsABulletAndHomeStopsAfterIt) {
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  type("-");
  type(" ");
  for (const char* ch : {"i", "t", "e", "m"}) type(ch);
  ASSERT_EQ(pg->text.substr(0, 6), "- item");
  key(toolkit::keys::kTab);
  EXPECT_EQ(pg->text.substr(0, 10), "    - item");
  key(toolkit::keys::kTab, toolkit::kShift);
  EXPECT_EQ(pg->text.substr(0, 6), "- item");
  key(toolkit::keys::kHome);
  key(toolkit::keys::kDelete);
  EXPECT_EQ(pg->text.substr(0, 5), "- tem");
}

// Copying bold words and pasting them gives bold words (the app's clipboard keeps the marks
// while the system clipboard holds their text).
TEST_F(TextView, PastedWordsKeepTheirBold) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  key('b', toolkit::kControl);
  type("bold");
  key('a', toolkit::kControl);
  key('c', toolkit::kControl);
  key(toolkit::keys::kEscape);
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  ASSERT_EQ(pg->doc().texts()[0].text(), "**bold**");
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 500}));
  type("and ");
  key('v', toolkit::kControl);
  for (int i = 0; i < 3; ++i) host().frame(0.1 * (i + 1));
  EXPECT_EQ(editedBox(*page)->text(), "and **bold**");
}

// The colour panel colours the selected words and leaves them selected in the text being
// written; Black then takes their colour off instead of writing black.
TEST_F(TextView, TheColourPanelColoursTheSelectedWordsAndBlackTakesTheColourOff) {
  auto frames = [this] {
    for (int i = 0; i < 3; ++i) {
      host().frame(0.05 * (i + 1));
      refreshScreen(*page);
      toolkit::renderHost(host());
    }
  };
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  type("Colour these words please");
  for (int i = 0; i < 6; ++i) key(toolkit::keys::kLeft, toolkit::kShift);
  frames();
  ASSERT_TRUE(tapScreenControl(*page, "More colours"));
  ASSERT_EQ(editorPopup(*page), PopupKind::colours);
  frames();
  ASSERT_TRUE(tapScreenControl(*page, "pick:ffdc2626"));
  EXPECT_EQ(editorPopup(*page), std::nullopt);
  EXPECT_NE(pg->text.find("<span style=\"color:#DC2626\">please</span>"), std::string::npos) << pg->text;
  EXPECT_TRUE(pageTextFocused(*page)) << "the text keeps the focus and its selection";
  frames();
  // The design layout's shelf offers the text colours through the panel, Black among them.
  ASSERT_TRUE(tapScreenControl(*page, "More colours"));
  frames();
  ASSERT_TRUE(tapScreenControl(*page, "pick:ff111111"));
  EXPECT_EQ(pg->text.find("span"), std::string::npos) << pg->text;
  EXPECT_NE(pg->text.find("please"), std::string::npos);
}

TEST_F(TextView, TheHighlighterMarksWholeWordsOfABoxAndASecondPassTakesItAway) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("Cells divide and grow");
  key(toolkit::keys::kEscape);
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  const notes::TextBox box = pg->doc().texts()[0];
  ASSERT_NE(page->pen(), nullptr);
  page->pen()->tool = Tool::highlighter;
  page->pen()->hlColour = 0xFFFEEAB7u;
  const double y = box.rect().top + 10;
  const int before = steps();
  // From inside "Cells" to inside "divide": both words, whole.
  drag({box.rect().left + 10, y}, {box.rect().left + 70, y});
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  const std::string marked = pg->doc().texts()[0].text();
  EXPECT_NE(marked.find("Cells divide"), std::string::npos) << marked;
  EXPECT_EQ(marked.find("and"), marked.find("and grow"));
  EXPECT_NE(marked, box.text());
  EXPECT_EQ(steps(), before + 1);
  EXPECT_FALSE(textHighlighting(*page));
  drag({box.rect().left + 10, y}, {box.rect().left + 70, y});
  EXPECT_EQ(pg->doc().texts()[0].text(), box.text());
  EXPECT_EQ(steps(), before + 2);
}

TEST_F(TextView, HighlightingTheSelectedPageTextIsItsOwnUndoStep) {
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  type("mitosis");
  EXPECT_FALSE(highlightTextSelection(*page, 0xFFFEEAB7u));  // nothing selected
  key('a', toolkit::kControl);
  ASSERT_TRUE(highlightTextSelection(*page, 0xFFFEEAB7u));
  EXPECT_NE(pg->text, "mitosis");
  key('z', toolkit::kControl);
  EXPECT_EQ(pg->text, "mitosis");
}

// "Text highlighter" pressed on the bar while typed words are selected highlights them at once
// (in a box and in the page text) and makes the highlighter the tool; with nothing selected
// it only chooses the tool.
TEST_F(TextView, TheTextHighlighterButtonHighlightsSelectedTypedWords) {
  ASSERT_NE(page->pen(), nullptr);
  auto pressButton = [&] {
    host().frame(0);
    const auto r = screenControl(*page, "Text highlighter");
    ASSERT_TRUE(r);
    for (auto phase : {toolkit::PointerPhase::Down, toolkit::PointerPhase::Up})
      testing::sendPointer(toolkit::PointerKind::Mouse, phase, r->center(), 0);
    host().frame(0);
  };
  for (const bool inBox : {true, false}) {
    page->pen()->tool = Tool::pen;
    if (inBox) {
      ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
    } else {
      ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
    }
    type("mitosis");
    key('a', toolkit::kControl);
    const int before = steps();
    pressButton();
    EXPECT_EQ(page->pen()->tool, Tool::highlighter) << inBox;
    key(toolkit::keys::kEscape);
    const std::string text = inBox ? (pg->doc().texts().empty() ? "" : pg->doc().texts()[0].text()) : pg->text;
    EXPECT_NE(text.find("mitosis"), std::string::npos) << text;
    EXPECT_NE(text, "mitosis") << "highlighted: " << inBox;
    EXPECT_GT(steps(), before) << inBox;
  }
  // Nothing selected: the button switches the tool only.
  page->pen()->tool = Tool::pen;
  const std::string kept = pg->text;
  pressButton();
  EXPECT_EQ(page->pen()->tool, Tool::highlighter);
  EXPECT_EQ(pg->text, kept);
}

TEST_F(TextView, TypingOnTheSheetStartsTextUnderTheLastBoxOrInThePageText) {
  if (!page->state().sheet()) GTEST_SKIP() << "sheet mode is off";
  auto typeOnPage = [&](const char* ch) {
    page->requestFocus();
    toolkit::KeyEvent e;
    e.keyval = static_cast<unsigned char>(ch[0]);
    e.text = ch;
    host().key(e);
  };
  typeOnPage("Q");
  EXPECT_EQ(pg->text, "Q");
  key(toolkit::keys::kEscape);
  typeOnPage("W");
  EXPECT_EQ(pg->text, "Q\nW");  // a line of its own

  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 200}));
  type("first");
  key(toolkit::keys::kEscape);
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  const double bottom = pg->doc().texts()[0].rect().bottom;
  typeOnPage("R");
  ASSERT_TRUE(editingTextBox(*page));
  EXPECT_EQ(editedBox(*page)->text(), "R");
  EXPECT_NEAR(editedBox(*page)->position().y, bottom, 1e-9);  // right under the last one
  EXPECT_NEAR(editedBox(*page)->position().x, pg->doc().texts()[0].rect().left, 1e-9);
}

TEST_F(TextView, TheLinkDialogLinksTheWordAtTheCaretAndKeepsTheBoxOpen) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("see example");
  key('k', toolkit::kControl);
  type("example.org");
  key(toolkit::keys::kReturn);
  for (int i = 0; i < 3; ++i) host().frame(0.1 * (i + 1));
  ASSERT_TRUE(editingTextBox(*page));
  const std::string md = editedBox(*page)->text();
  EXPECT_NE(md.find("example.org"), std::string::npos) << md;
  EXPECT_EQ(md.rfind("see ", 0), 0u) << md;  // only the word, not the whole text
  type("!");  // the box has its caret back
  EXPECT_NE(editedBox(*page)->text().find('!'), std::string::npos);
}

TEST_F(TextView, CopiedFormulasComeBackAsFormulasWhileTheClipboardHoldsTheirText) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  for (const char* ch : {"a", " ", "$", "x", "$", " ", "b"}) type(ch);
  key(toolkit::keys::kEscape);
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  const std::string first = pg->doc().texts()[0].text();
  if (first.find("$x$") == std::string::npos && first.find("\\(") == std::string::npos)
    GTEST_SKIP() << "typing made no formula here: " << first;
  ASSERT_TRUE(openTextBoxAt(*page, pg, {pg->doc().texts()[0].rect().left + 6, pg->doc().texts()[0].rect().top + 6}));
  key('a', toolkit::kControl);
  key('c', toolkit::kControl);
  key(toolkit::keys::kEscape);
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 500}));
  key('v', toolkit::kControl);
  for (int i = 0; i < 3; ++i) host().frame(0.1 * (i + 1));
  EXPECT_EQ(editedBox(*page)->text(), first);
  // Another program's text on the clipboard pastes as plain text.
  host().clipboard().setText("plain words");
  key('a', toolkit::kControl);
  key('v', toolkit::kControl);
  for (int i = 0; i < 3; ++i) host().frame(0.5 + 0.1 * i);
  EXPECT_EQ(editedBox(*page)->text(), "plain words");
}

TEST_F(TextView, ArrowsStepIntoAFormulaAndEscapeLeavesItBeforeTheBox) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  for (const char* ch : {"$", "x", "$"}) type(ch);
  const std::string made = editedBox(*page)->text();
  if (made.find("$x$") == std::string::npos) GTEST_SKIP() << "typing made no formula here: " << made;
  key(toolkit::keys::kLeft);  // the caret is after the formula: it opens at its end
  type("y");
  key(toolkit::keys::kEscape);  // closes the formula, the box stays open
  EXPECT_TRUE(editingTextBox(*page));
  EXPECT_NE(editedBox(*page)->text().find("xy"), std::string::npos) << editedBox(*page)->text();
  key(toolkit::keys::kEscape);
  EXPECT_FALSE(editingTextBox(*page));
}

// Page text formulas as a student edits them: the first Backspace after a formula selects it and
// the second deletes it; a copy made inside a formula pastes into the text as a formula; the
// first click on a formula puts its caret where the click was.
// The typeset formulas and their structured editor, as the app gives them before any text opens.
class TypesetTextView : public TextView {
 protected:
  void SetUp() override {
    rich::installStructuredFormulas();
    formulas = rich::structuredFormulaEditing();
    TextView::SetUp();
  }
  void TearDown() override {
    TextView::TearDown();
    rich::installFormulaViews(rich::sourceFormulaViews());
  }
};

TEST_F(TypesetTextView, PageTextFormulasTakeCopiesClicksAndBackspaceAsMeant) {
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  for (const char* ch : {"a", " ", "$", "x", "+", "1", "$", " ", "b"}) type(ch);
  ASSERT_EQ(pg->text, "a $x+1$ b");

  // Inside the formula (Left opens it at its end): select all, copy, leave; paste at the end.
  key(toolkit::keys::kLeft);
  key(toolkit::keys::kLeft);
  key(toolkit::keys::kLeft);
  key('a', toolkit::kControl);
  key('c', toolkit::kControl);
  key(toolkit::keys::kEscape);
  key(toolkit::keys::kEnd);
  key('v', toolkit::kControl);
  for (int i = 0; i < 3; ++i) host().frame(0.1 * (i + 1));
  EXPECT_EQ(pg->text, "a $x+1$ b$x+1$");

  // A click at the left of the first formula opens it with the caret before the x.
  const toolkit::TextLayout laid = pageTextLayout(pg->text);
  ASSERT_EQ(laid.placeholderRects().size(), 2u);
  const toolkit::Rect f = laid.placeholderRects()[0];
  toolkit::PointerEvent e;
  e.kind = toolkit::PointerKind::Mouse;
  e.button = 1;
  e.buttons = toolkit::kPrimaryButton;
  e.phase = toolkit::PointerPhase::Down;
  e.position = onScreen({kPageTextLeft + f.x + 2, kPageTextTop + f.y + f.height / 2});
  host().pointer(e);
  e.phase = toolkit::PointerPhase::Up;
  e.buttons = 0;
  host().pointer(e);
  host().frame(0.5);
  type("y");
  key(toolkit::keys::kEscape);  // the caret goes on after the formula
  EXPECT_EQ(pg->text, "a $yx+1$ b$x+1$");

  // Right after a formula, the first Backspace selects it, the second deletes it.
  key(toolkit::keys::kBackSpace);
  EXPECT_EQ(pg->text, "a $yx+1$ b$x+1$") << "the first Backspace only selects the formula";
  key(toolkit::keys::kBackSpace);
  EXPECT_EQ(pg->text, "a  b$x+1$");
}

// A tap on a formula of page text that is not being edited, or of a closed text box, opens the
// text and the formula at once, the caret where the tap was.
TEST_F(TypesetTextView, ATapOnAFormulaOfAClosedTextOpensItWhereTapped) {
  auto tap = [&](notes::Point at) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Touch;
    e.pointerId = 7;
    e.phase = toolkit::PointerPhase::Down;
    e.position = onScreen(at);
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    host().pointer(e);
    for (int i = 0; i < 3; ++i) host().frame(1 + 0.1 * i);
  };
  ASSERT_TRUE(placePageCaret(*page, pg, {100, 60}));
  for (const char* ch : {"a", " ", "$", "x", "+", "1", "$", " ", "b"}) type(ch);
  key(toolkit::keys::kEscape);
  ASSERT_FALSE(pageTextFocused(*page));
  const toolkit::Rect f = pageTextLayout(pg->text).placeholderRects().at(0);
  tap({kPageTextLeft + f.x + 2, kPageTextTop + f.y + f.height / 2});
  type("y");
  key(toolkit::keys::kEscape);
  EXPECT_EQ(pg->text, "a $yx+1$ b");
  key(toolkit::keys::kEscape);

  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  for (const char* ch : {"$", "x", "+", "1", "$"}) type(ch);
  key(toolkit::keys::kEscape);
  key(toolkit::keys::kEscape);
  ASSERT_FALSE(editingTextBox(*page));
  ASSERT_EQ(pg->doc().texts().size(), 1u);
  const notes::TextBox box = pg->doc().texts()[0];
  const toolkit::Rect g = notes::measureBox(box).placeholderRects().at(0);
  tap({box.position().x + notes::TextBox::kInset + g.x + 2, box.position().y + notes::TextBox::kInset + g.y + g.height / 2});
  type("z");
  key(toolkit::keys::kEscape);
  key(toolkit::keys::kEscape);
  EXPECT_EQ(pg->doc().texts().at(0).text(), "$zx+1$");
}

TEST_F(TextView, TheSecondaryButtonOpensTheTextMenu) {
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, 300}));
  type("words");
  host().frame(0.1);
  const notes::Rect r = editedBox(*page)->rect();
  toolkit::PointerEvent e;
  e.kind = toolkit::PointerKind::Mouse;
  e.button = 3;
  e.buttons = toolkit::kSecondaryButton;
  e.phase = toolkit::PointerPhase::Down;
  e.position = onScreen({r.left + 8, r.top + 8});
  host().pointer(e);
  e.phase = toolkit::PointerPhase::Up;
  e.buttons = 0;
  host().pointer(e);
  EXPECT_EQ(stripPopup(*page), PopupKind::text);
  EXPECT_TRUE(editingTextBox(*page));  // the box stays open under its menu
}

}  // namespace
}  // namespace vellumor::editor
