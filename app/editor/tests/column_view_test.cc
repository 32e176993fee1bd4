// The page column on a real editor view: pages that grow while typed on, new pages and side
// pages that take the caret, the undo buttons over a box's own typing, and the view's reset.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <memory>
#include <optional>
#include <string>

#include "editor/ink_page.h"
#include "editor/page_text_field.h"
#include "editor/text_boxes.h"
#include "editor/text_rules.h"
#include "editor_fixture.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/lab.h"
#include "temp_dir.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/views.h"
#include "view_fixture.h"

namespace vellumor::editor {
namespace {

class ColumnView : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    sheet_ = shell::lab()["sheet"];
    shell::lab().set("sheet", GetParam());
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
    shell::lab().set("sheet", sheet_);
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  InkPage& mount(toolkit::Size size = {1000, 800}) {
    page = testing::mountView(dir.path, loop, closing, nullptr, size);
    EXPECT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
    frames();
    return *page;
  }
  // Frames 20 ms apart, so easing runs its course.
  void frames(int n = 30) {
    for (int i = 0; i < n; ++i) {
      host().frame(clock += 0.02);
      loop.drain();
    }
    toolkit::renderHost(host());
  }
  void type(const std::string& text) { testing::sendText(text); }
  void key(std::uint32_t keyval, std::uint32_t mods = 0) { testing::sendKey(keyval, mods); }
  // The bottom of a page's text in document units, and the top of the page after it.
  static double textBottom(const Pg& p) { return p.top + kPageTextTop + p.textHeight; }

  testing::TempDir dir;
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  InkPage* page = nullptr;
  double clock = 0;
  bool sheet_ = false;
};

// Typing eight lines into a new note page between two pages: the page grows with the text while
// it is typed, so no line runs over the page below, and nothing hides under it after Escape.
TEST_P(ColumnView, ANoteTypedOnGrowsBeforeThePageBelow) {
  testing::writePdfNote(dir.path, 2);
  InkPage& v = mount();
  InkPageState& s = v.state();
  ASSERT_TRUE(v.press(InkPage::Command::addNotePage));
  frames();
  ASSERT_EQ(s.column().pages().size(), 3u);
  const PgRef typed = s.column().pages()[1];
  EXPECT_TRUE(pageTextFocused(v)) << "the new page takes the caret";
  EXPECT_NEAR(s.column().offset().y, s.column().viewTop() - typed->top * s.column().scale(), 1) << "and stands at the view's top";
  for (int i = 1; i <= 8; ++i) {
    if (i > 1) key(toolkit::keys::kReturn);
    type("line " + std::to_string(i));
    frames(2);
    EXPECT_LE(textBottom(*typed), s.column().pages()[2]->top) << "while typing line " << i;
  }
  frames();
  EXPECT_NE(typed->text.find("line 8"), std::string::npos);
  EXPECT_TRUE(s.column().pages()[0]->text.empty() && s.column().pages()[0]->doc().texts().empty());
  EXPECT_LE(textBottom(*typed), s.column().pages()[2]->top);
  key(toolkit::keys::kEscape);
  frames();
  EXPECT_FALSE(pageTextFocused(v));
  EXPECT_LE(textBottom(*typed), s.column().pages()[2]->top) << "after Escape";
  EXPECT_NEAR(typed->height, typed->targetHeight, 0.5);
}

// In a one-page note the new last page can be brought to the view's top and takes the caret.
TEST_P(ColumnView, ANewLastPageComesToTheTopWithTheCaret) {
  testing::writePdfNote(dir.path, 1);
  InkPage& v = mount();
  InkPageState& s = v.state();
  ASSERT_TRUE(v.press(InkPage::Command::addNotePage));
  frames();
  ASSERT_EQ(s.column().pages().size(), 2u);
  EXPECT_NEAR(s.column().offset().y, s.column().viewTop() - s.column().pages()[1]->top * s.column().scale(), 1);
  EXPECT_EQ(s.column().shownPage(), 1);
  EXPECT_TRUE(pageTextFocused(v));
  type("Physics notes");
  frames();
  EXPECT_EQ(s.column().pages()[1]->text, "Physics notes");
  EXPECT_TRUE(s.column().pages()[0]->doc().texts().empty()) << "no box on the PDF page";
}

// The side page added from the page menu takes the caret, so typing lands in it.
TEST_P(ColumnView, ANewSidePageTakesTheCaret) {
  if (GetParam()) GTEST_SKIP() << "side pages are offered with separate pages only";
  testing::writePdfNote(dir.path, 2);
  InkPage& v = mount();
  InkPageState& s = v.state();
  s.column().addSide(s.column().pages()[0]);
  // The side page's files are read off the UI thread first.
  ASSERT_TRUE(loop.waitFor([&] { return s.column().pages()[0]->side != nullptr; }));
  frames();
  EXPECT_TRUE(pageTextFocused(v));
  type("side note");
  frames();
  EXPECT_EQ(s.column().pages()[0]->side->text, "side note");
}

// Typing in a box can be undone from the bar: the buttons follow the box's own steps, and the
// bar's Undo steps back through them as Ctrl+Z does before it reaches the journal.
TEST_P(ColumnView, TheUndoButtonsFollowABoxsOwnTyping) {
  if (GetParam()) GTEST_SKIP() << "one layout is enough";
  InkPage& v = mount();
  InkPageState& s = v.state();
  s.column().addPage(0, false);
  frames();
  ASSERT_TRUE(newTextBoxAt(v, s.column().pages()[0], {300, 300}));
  const int steps = s.journal().at();
  type("Hello");
  frames();
  ASSERT_TRUE(editingTextBox(v));
  EXPECT_EQ(s.journal().at(), steps);
  EXPECT_TRUE(s.journal().canUndo());
  ASSERT_TRUE(v.press(InkPage::Command::undo));
  frames();
  ASSERT_TRUE(editingTextBox(v));
  EXPECT_EQ(editedBox(v)->text(), "");
  EXPECT_TRUE(s.journal().canRedo());
  ASSERT_TRUE(v.press(InkPage::Command::redo));
  EXPECT_EQ(editedBox(v)->text(), "Hello");
  // Past the box's first step the box is committed and the journal goes on.
  v.press(InkPage::Command::undo);
  v.press(InkPage::Command::undo);
  EXPECT_FALSE(editingTextBox(v));
}

// Ctrl+0 after scrolling down and zooming in and out about a point off the middle puts the
// column back where it starts: at zoom 1, its first page at the view's top, centred with
// separate pages, at its left start on the sheet.
TEST_P(ColumnView, CtrlZeroAfterZoomingPutsTheColumnBackAtItsStart) {
  testing::writePdfNote(dir.path, 2);
  InkPage& v = mount();
  InkPageState& s = v.state();
  const toolkit::Point start = s.column().offset();
  const double left = s.column().offset().x + s.column().pages()[0]->x * s.column().scale();
  const double scale = s.column().scale();
  s.column().scrollBy(0, 500);
  frames();
  ASSERT_LT(s.column().offset().y, start.y - 400);
  toolkit::ScrollEvent e;
  e.position = {v.pageArea().x + 900, v.pageArea().y + 400};
  e.modifiers = toolkit::kControl;
  for (const double dy : {-1.0, -1.0, -1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}) {
    e.deltaY = dy;
    e.timeSeconds = clock;
    host().scroll(e);
    frames(2);
  }
  key('0', toolkit::kControl);
  frames();
  loop.advance(300);
  frames();
  EXPECT_NEAR(s.column().zoom(), 1, 1e-9);
  EXPECT_NEAR(s.column().scale(), scale, 1e-9);
  EXPECT_NEAR(s.column().offset().x + s.column().pages()[0]->x * s.column().scale(), left, 0.5);
  EXPECT_NEAR(s.column().offset().x, start.x, 0.5);
  EXPECT_NEAR(s.column().offset().y, start.y, 0.5);
  EXPECT_NEAR(s.column().offset().y, s.column().viewTop(), 1e-9);
}

// Closing reports the view and opening the note again puts the same place at the view's top,
// also in a note that ends with a canvas page and holds typed text.
TEST_P(ColumnView, ReopeningComesBackWhereTheViewWasLeft) {
  {
    notes::Manifest m;
    for (int i = 0; i < 3; ++i) m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", i));
    m.pages.push_back(notes::PageEntry::flow());
    m.pages.push_back(notes::PageEntry::canvas());
    ASSERT_TRUE(m.write(dir.path));
  }
  std::optional<ViewRecord> saved;
  auto open = [&] {
    toolkit::Host& h = host();
    h.reset();
    h.setViewport(1000, 800, 1);
    InkPageArgs a;
    a.dir = dir.path;
    a.view = saved;
    a.reportView = [&saved](double y, double zoom) { saved = ViewRecord{y, zoom}; };
    closing.watch(a);
    auto view = std::make_unique<InkPage>(std::move(a), nullptr, loop);
    page = view.get();
    page->state().services().nowMicros = [this] { return loop.nowMicros(); };
    h.setRoot(std::move(view));
    EXPECT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
    frames();
    return &page->state();
  };
  InkPageState* s = open();
  ASSERT_EQ(s->column().pages().size(), 5u);
  s->journal().setPageText(s->column().pages()[3], "Notes\nmore notes", loop.nowMicros());
  frames();
  // Halfway down the second page.
  s->column().setOffsetY(s->column().viewTop() - (s->column().pages()[1]->top + s->column().pages()[1]->height / 2) * s->column().scale());
  s->column().viewChanged();
  frames();
  const double y = (s->column().viewTop() - s->column().offset().y) / s->column().scale();
  const double into = y - s->column().pages()[1]->top;
  page->close();
  ASSERT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  ASSERT_TRUE(saved);
  EXPECT_NEAR(saved->y, y, 0.5);
  s = open();
  EXPECT_EQ(s->column().shownPage(), 1);
  EXPECT_NEAR((s->column().viewTop() - s->column().offset().y) / s->column().scale() - s->column().pages()[1]->top, into, 0.5);
  // The editor reports its view into `saved` as it goes away: gone here, before `saved` is.
  host().reset();
}

// On the sheet, the ruled lines run under the typed text: one lies on the baseline of each line.
TEST_P(ColumnView, TheSheetsRuledLinesLieOnTheTextsBaselines) {
  if (!GetParam()) GTEST_SKIP() << "separate pages are not ruled";
  InkPage& v = mount();
  InkPageState& s = v.state();
  s.journal().setPageText(s.column().pages()[0], "First line\nSecond line", loop.nowMicros());
  frames();
  const toolkit::Image shot = toolkit::renderHost(host(), toolkit::colors::kWhite);
  const Pg& pg = *s.column().pages()[0];
  const toolkit::Rect area = v.pageArea();
  const auto lines = pageTextLayout(pg.text).lines();
  ASSERT_EQ(lines.size(), 2u);
  // Right of the text, where only the ruling is drawn.
  const int x = static_cast<int>(area.x + (pg.x + 600) * s.column().scale() + s.column().offset().x);
  for (const toolkit::LineMetrics& l : lines) {
    const double base = area.y + (pg.top + kPageTextTop + l.baseline) * s.column().scale() + s.column().offset().y;
    bool ruled = false;
    for (int y = static_cast<int>(base) - 1; y <= static_cast<int>(base) + 1; ++y)
      ruled = ruled || shot.pixel(x, y).red() < 245;
    EXPECT_TRUE(ruled) << "line at " << l.baseline;
    // and none through the middle of the text
    const double mid = area.y + (pg.top + kPageTextTop + l.top + l.height / 2) * s.column().scale() + s.column().offset().y;
    for (int y = static_cast<int>(mid) - 3; y <= static_cast<int>(mid) + 3; ++y)
      EXPECT_GE(shot.pixel(x, y).red(), 245) << y;
  }
}

// Every text shown under a view, in tree order.
void textsUnder(const toolkit::View& v, std::vector<std::string>& out) {
  if (auto* t = dynamic_cast<const toolkit::TextView*>(&v)) out.push_back(toolkit::toUtf8(t->text()));
  for (const auto& c : v.children()) textsUnder(*c, out);
}

const shell::DialogFrame* dialogUnder(const toolkit::View& v) {
  if (auto* d = dynamic_cast<const shell::DialogFrame*>(&v)) return d;
  for (const auto& c : v.children())
    if (auto* d = dialogUnder(*c)) return d;
  return nullptr;
}

// The bar's "PDF attachments" opens a dialog of that title listing the attached PDFs, with a
// "Close" that opens nothing; the first row has the keyboard and Return opens its PDF.
TEST_P(ColumnView, AttachmentsOpenFromTheirDialog) {
  if (GetParam()) GTEST_SKIP() << "one layout is enough";
  {
    notes::Manifest own;
    own.pages.push_back(notes::PageEntry::flow());
    ASSERT_TRUE(own.write(dir.path));
    const std::filesystem::path a = dir.path / ".attachments" / "a";
    std::filesystem::create_directories(a / "source");
    std::ofstream(a / "source/attachment.pdf") << "%PDF-1.4\n";
    notes::Manifest m;
    m.title = "Worksheet";
    m.pages.push_back(notes::PageEntry::pdfPage("source/attachment.pdf", 0));
    ASSERT_TRUE(m.write(a));
  }
  InkPage& v = mount();
  ASSERT_EQ(v.state().handIn().attachments().size(), 1u);
  auto nested = [&] {
    int n = 0;
    for (const auto& c : v.children()) n += dynamic_cast<const InkPage*>(c.get()) != nullptr;
    return n;
  };
  ASSERT_TRUE(v.press(InkPage::Command::attachments));
  frames();
  const shell::DialogFrame* d = dialogUnder(v);
  ASSERT_NE(d, nullptr);
  std::vector<std::string> texts;
  textsUnder(*d, texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"PDF attachments", "Worksheet", "Close"}));
  // Close: the dialog goes and nothing opens.
  const toolkit::View* close = nullptr;
  std::function<void(const toolkit::View&)> find = [&](const toolkit::View& x) {
    if (dynamic_cast<const shell::DsButton*>(&x)) close = &x;
    for (const auto& c : x.children()) find(*c);
  };
  find(*d);
  ASSERT_NE(close, nullptr);
  const toolkit::Rect r = close->rectToRoot({0, 0, close->size().width, close->size().height});
  toolkit::PointerEvent e;
  e.kind = toolkit::PointerKind::Mouse;
  e.button = 1;
  e.buttons = toolkit::kPrimaryButton;
  e.phase = toolkit::PointerPhase::Down;
  e.position = {r.x + r.width / 2, r.y + r.height / 2};
  host().pointer(e);
  e.phase = toolkit::PointerPhase::Up;
  e.buttons = 0;
  host().pointer(e);
  frames();
  EXPECT_EQ(dialogUnder(v), nullptr);
  EXPECT_EQ(nested(), 0);
  // Again, and Return on the first row opens the attached PDF.
  ASSERT_TRUE(v.press(InkPage::Command::attachments));
  frames();
  key(toolkit::keys::kReturn);
  ASSERT_TRUE(loop.waitFor([&] { return nested() == 1; }));
  EXPECT_EQ(dialogUnder(v), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ColumnView, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Sheet" : "SeparatePages"; });

}  // namespace
}  // namespace vellumor::editor
