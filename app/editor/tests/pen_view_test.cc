// Pen input on the editor's own view: events go through the view's routing as the window
// delivers them, and the page tools take their part of them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "editor/ink_page.h"
#include "editor/page_text_field.h"
#include "editor/pen_input.h"
#include "editor_fixture.h"
#include "view_fixture.h"
#include "temp_dir.h"
#include "toolkit/host.h"

namespace vellumor::editor {
namespace {

using toolkit::PointerKind;
using toolkit::PointerPhase;

class PenView : public ::testing::Test {
 protected:
  void SetUp() override {
    page = testing::openView(dir.path, loop, closing);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->pen(), nullptr);
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  // A window point over a page point of the first page.
  toolkit::Point at(double x, double y) {
    const InkPageState& s = page->state();
    const Pg& pg = *s.column().pages().at(0);
    const toolkit::Rect area = page->pageArea();
    return {area.x + (pg.x + x) * s.column().scale() + s.column().offset().x, area.y + (pg.top + y) * s.column().scale() + s.column().offset().y};
  }
  void send(PointerKind kind, PointerPhase phase, toolkit::Point p, double ms) { testing::sendPointer(kind, phase, p, ms); }
  void drag(PointerKind kind, toolkit::Point a, toolkit::Point b, double ms) {
    send(kind, PointerPhase::Down, a, ms);
    for (int i = 1; i <= 10; ++i) send(kind, PointerPhase::Move, a + (b - a) * (i / 10.0), ms + 8 * i);
    send(kind, PointerPhase::Up, b, ms + 90);
  }

  testing::TempDir dir;
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  InkPage* page = nullptr;
};

TEST_F(PenView, AMouseMovesAPictureInOneStepAndAPenDrawsOverOneNotChosen) {
  InkPageState& s = page->state();
  notes::Picture pic;
  pic.id = "pic";
  pic.source = "assets/none.png";
  pic.rect = {100, 100, 300, 250};
  s.journal().commit(s.column().doc().withPictures({pic}));
  const size_t steps = s.journal().size();

  // A pen press on a picture that is not chosen writes over it.
  drag(PointerKind::Stylus, at(150, 150), at(250, 160), 1000);
  EXPECT_EQ(s.column().doc().strokes().size(), 1u);
  EXPECT_EQ(s.column().doc().pictures().at(0).rect, pic.rect);

  // A mouse picks it up and moves it; the drag passes over the bar on its way and still ends.
  send(PointerKind::Mouse, PointerPhase::Down, at(150, 150), 3000);
  send(PointerKind::Mouse, PointerPhase::Move, {at(150, 150).x, 10}, 3010);
  send(PointerKind::Mouse, PointerPhase::Move, at(190, 170), 3020);
  send(PointerKind::Mouse, PointerPhase::Up, at(190, 170), 3030);
  EXPECT_EQ(s.column().doc().strokes().size(), 1u);
  const notes::Rect moved = s.column().doc().pictures().at(0).rect;
  EXPECT_NEAR(moved.left, 140, 1e-6);
  EXPECT_NEAR(moved.top, 120, 1e-6);
  EXPECT_EQ(s.journal().size(), steps + 2);  // the stroke, then the move

  // Chosen now, so the pen moves it as well instead of writing.
  drag(PointerKind::Stylus, at(200, 200), at(210, 200), 5000);
  EXPECT_EQ(s.column().doc().strokes().size(), 1u);
  EXPECT_NEAR(s.column().doc().pictures().at(0).rect.left, 150, 1e-6);
  s.journal().undoAny();
  EXPECT_NEAR(s.column().doc().pictures().at(0).rect.left, 140, 1e-6);
}

// While the page text is open for typing, its field lies over the text; a pen press there
// still writes (the field gives it up), while a mouse press goes on placing the caret.
TEST_F(PenView, APenWritesOverTheOpenPageText) {
  InkPageState& s = page->state();
  send(PointerKind::Mouse, PointerPhase::Down, at(100, 50), 1000);
  send(PointerKind::Mouse, PointerPhase::Up, at(100, 50), 1040);
  host().frame(0);
  ASSERT_TRUE(editingPageText(*page, *s.column().pages()[0]));
  // A later mouse press in the open text is the field's own: no stroke, the text stays open.
  send(PointerKind::Mouse, PointerPhase::Down, at(120, 50), 2000);
  send(PointerKind::Mouse, PointerPhase::Up, at(120, 50), 2040);
  host().frame(0);
  EXPECT_TRUE(editingPageText(*page, *s.column().pages()[0]));
  drag(PointerKind::Stylus, at(80, 45), at(200, 60), 3000);
  EXPECT_EQ(s.column().doc().strokes().size(), 1u);
}

TEST_F(PenView, HoverCursorsFollowThePictureAndTheTool) {
  InkPageState& s = page->state();
  notes::Picture pic;
  pic.id = "pic";
  pic.source = "assets/none.png";
  pic.rect = {100, 100, 300, 250};
  s.journal().commit(s.column().doc().withPictures({pic}));
  send(PointerKind::Mouse, PointerPhase::Hover, at(150, 150), 1000);
  EXPECT_EQ(page->pen()->cursor(), toolkit::Cursor::Move);
  send(PointerKind::Mouse, PointerPhase::Hover, at(400, 400), 1010);
  EXPECT_EQ(page->pen()->cursor(), toolkit::Cursor::Text);
  send(PointerKind::Stylus, PointerPhase::Hover, at(400, 400), 1020);
  EXPECT_EQ(page->pen()->cursor(), toolkit::Cursor::None);
  EXPECT_TRUE(page->pen()->cursorAt());
}

// The pen's dot follows the pointer off the page: over the bar it goes, back on the page it shows.
TEST_F(PenView, ThePensDotLeavesWithThePointer) {
  send(PointerKind::Stylus, PointerPhase::Hover, at(400, 400), 1000);
  ASSERT_TRUE(page->pen()->cursorAt());
  ASSERT_GT(page->pageArea().y, 20);
  send(PointerKind::Stylus, PointerPhase::Hover, {at(400, 400).x, page->pageArea().y / 2}, 1010);
  EXPECT_FALSE(page->pen()->cursorAt());
  send(PointerKind::Stylus, PointerPhase::Hover, at(410, 400), 1020);
  EXPECT_TRUE(page->pen()->cursorAt());
}

}  // namespace
}  // namespace vellumor::editor
