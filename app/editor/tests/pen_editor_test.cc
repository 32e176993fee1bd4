// Pen input on a real editor state: a stroke lands in the page, the undo journal and the
// page's ink file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/pen_input.h"
#include "editor_fixture.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

namespace fs = std::filesystem;

// Builds one pen event. Times come in as milliseconds and leave as seconds; the tip counts as held
// during Down and Move but not Up, while the changed button is named only on Down and Up.
toolkit::PointerEvent stylus(toolkit::PointerPhase phase, toolkit::Point at, double ms) {
  toolkit::PointerEvent e;
  e.kind = toolkit::PointerKind::Stylus;
  e.phase = phase;
  e.position = at;
  e.button = phase == toolkit::PointerPhase::Move ? 0 : 1;
  e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
  e.pressure = 0.5;
  e.hasPressure = true;
  e.timeSeconds = ms / 1000;
  return e;
}

TEST(PenOnEditor, AStrokeIsCommittedUndoableAndSaved) {
  testing::TempDir dir;
  testing::Editor ed;
  InkPageArgs args;
  args.dir = dir.path;
  InkPageState& s = ed.open(std::move(args));
  ASSERT_TRUE(s.loaded());
  int repaints = 0;
  auto host = editorPenRoles(s, [&] { ++repaints; }, {});
  PenInput pen(host->roles());
  // With snapping off, the committed points can be compared with the drawn ones.
  pen.pen.snap = false;

  // Screen points over the first page: document * scale + offset.
  const Pg& page = *s.column().pages().at(0);
  // Turns page units into screen units: the page's place in the document is added first, then the
  // scale and the offset. Scale and offset are read again at each call, so the helper stays right
  // if the view moves.
  auto at = [&](double x, double y) {
    return toolkit::Point{(page.x + x) * s.column().scale() + s.column().offset().x, (page.top + y) * s.column().scale() + s.column().offset().y};
  };
  pen.pointer(stylus(toolkit::PointerPhase::Down, at(100, 200), 0));
  // Thirty moves of 5 across and 1 down end at (250, 230), the very point of the lift below.
  for (int i = 1; i <= 30; ++i) pen.pointer(stylus(toolkit::PointerPhase::Move, at(100 + i * 5, 200 + i), i * 4.0));
  EXPECT_EQ(s.column().pointers().size(), 1u);  // the view settling sees somebody drawing
  pen.pointer(stylus(toolkit::PointerPhase::Up, at(250, 230), 124));
  EXPECT_TRUE(s.column().pointers().empty());
  EXPECT_GT(repaints, 30);

  // In the page and the journal at once, before any frame or timer.
  ASSERT_EQ(s.column().doc().strokes().size(), 1u);
  // This refers into the current document, so the id is looked up in the file before the undo
  // takes the stroke out.
  const notes::Stroke& st = s.column().doc().strokes()[0];
  // The points went to screen units and back, hence a tolerance instead of equality.
  EXPECT_NEAR(st.points.front().x, 100, 1e-6);
  EXPECT_NEAR(st.points.back().x, 250, 1e-6);
  EXPECT_NEAR(st.points.back().y, 230, 1e-6);
  EXPECT_TRUE(s.journal().canUndo());

  // Saving waits on the loop, so its clock must move on before the ink file is read.
  ed.loop.advance(1500);
  std::ifstream in(dir.path / "note.ink.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(st.id), std::string::npos);

  s.journal().undoAny();
  EXPECT_TRUE(s.column().doc().strokes().empty());
}

// Draws two strokes, moves both with the lasso and takes the move back with a single undo.
TEST(PenOnEditor, OneUndoRestoresALassoMove) {
  testing::TempDir dir;
  testing::Editor ed;
  InkPageArgs args;
  args.dir = dir.path;
  InkPageState& s = ed.open(std::move(args));
  auto host = editorPenRoles(s, {}, {});
  PenInput pen(host->roles());
  pen.pen.snap = false;
  const Pg& page = *s.column().pages().at(0);
  auto at = [&](double x, double y) {
    return toolkit::Point{(page.x + x) * s.column().scale() + s.column().offset().x, (page.top + y) * s.column().scale() + s.column().offset().y};
  };
  double t = 0;
  // Two level strokes from x 100 to 200, at y 100 and y 140; t runs on through all events so that
  // their times keep rising.
  for (double y : {100.0, 140.0}) {
    pen.pointer(stylus(toolkit::PointerPhase::Down, at(100, y), t));
    for (int i = 1; i <= 10; ++i) pen.pointer(stylus(toolkit::PointerPhase::Move, at(100 + i * 10, y), t += 4));
    pen.pointer(stylus(toolkit::PointerPhase::Up, at(200, y), t += 4));
    t += 500;
  }
  ASSERT_EQ(s.column().doc().strokes().size(), 2u);
  // A copy, not a reference: the lasso move replaces the document, and both the shift and the undo
  // are measured against these points.
  const notes::Doc before = s.column().doc();
  pen.choose(Tool::lasso);
  pen.pointer(stylus(toolkit::PointerPhase::Down, at(80, 80), t += 10));
  // The loop runs round x 80 to 230 and y 80 to 160, which takes in both strokes with room to
  // spare.
  for (auto [x, y] : {std::pair{230.0, 80.0}, {230.0, 160.0}, {80.0, 160.0}, {80.0, 85.0}})
    pen.pointer(stylus(toolkit::PointerPhase::Move, at(x, y), t += 10));
  pen.pointer(stylus(toolkit::PointerPhase::Up, at(80, 85), t += 10));
  ASSERT_TRUE(pen.lasso());
  EXPECT_EQ(pen.lasso()->strokes.size(), 2u);
  // This press falls between the two strokes but inside the selection, so it drags them instead of
  // starting a new loop. From y 120 to 220 the strokes move by 100.
  pen.pointer(stylus(toolkit::PointerPhase::Down, at(150, 120), t += 10));
  pen.pointer(stylus(toolkit::PointerPhase::Move, at(150, 220), t += 10));
  pen.pointer(stylus(toolkit::PointerPhase::Up, at(150, 220), t += 10));
  EXPECT_NEAR(s.column().doc().strokes()[0].points[0].y, before.strokes()[0].points[0].y + 100, 1e-6);
  s.journal().undoAny();
  EXPECT_EQ(s.column().doc().strokes(), before.strokes());
}

}  // namespace
}  // namespace vellumor::editor
