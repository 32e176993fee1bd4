// Ink as the window shows it: frames that repaint only what a pen move changed must add up to
// the picture a whole repaint gives, while a move marks only a small part of the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "editor/ink_page.h"
#include "editor/ink_painter.h"
#include "editor/ink_shape.h"
#include "editor/pen_input.h"
#include "editor_fixture.h"
#include "temp_dir.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "view_fixture.h"

namespace vellumor::editor {
namespace {

using toolkit::PointerKind;
using toolkit::PointerPhase;

// Words of handwriting in lines down the page, some in colour.
notes::StrokeList handwriting(int count) {
  notes::StrokeList out;
  for (int k = 0; k < count; ++k) {
    notes::Stroke s(k % 7 == 0 ? 0xFF2E6BE6u : 0xFF111111u);
    const double x = 30 + (k % 14) * 46, y = 60 + (k / 14) * 30;
    for (int i = 0; i < 30; ++i) {
      const double a = i / 29.0;
      s.points.push_back({x + 30 * a, y + 5 * std::sin(a * (6 + k % 4))});
      s.widths.push_back(1.8 + 0.8 * std::sin(a * 3 + k));
    }
    out.push_back(s);
  }
  return out;
}

// Pixels whose channels differ by more than `tolerance`: a frame painted in part must give the
// pixels of a whole repaint (ink replayed from a picture and ink filled directly may round a
// level or two apart at their edges).
int differing(const toolkit::Image& a, const toolkit::Image& b, int tolerance = 8) {
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const toolkit::Color p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
          std::abs(p.blue() - q.blue()) > tolerance)
        ++n;
    }
  return n;
}

class InkFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    page = testing::openView(dir.path, loop, closing);
    ASSERT_NE(page, nullptr);
    InkPageState& s = page->state();
    s.column().enter(s.column().pages().front());
    s.journal().commit(s.column().doc().withStrokes(handwriting(280)));
    settle();
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  // A frame as the window makes it: the host's frame, then only its dirty region painted.
  void frame() {
    loop.drain();
    host().frame(clock += 1.0 / 60);
    toolkit::renderHostDamage(host(), window, toolkit::colors::kWhite);
  }
  // Frames until the editor has nothing left under way: its saves run on a thread of its own
  // and their answers (the save mark) repaint, so a late one must not land in the frames a
  // test measures next.
  void settle() {
    for (int i = 0; i < 240; ++i) {
      loop.advance(20);
      frame();
    }
    ASSERT_TRUE(loop.waitFor([&] { return !page->state().busy(); })) << "the editor's work never ended";
    for (int i = 0; i < 10; ++i) frame();
  }
  toolkit::Point at(double x, double y) const {
    const InkPageState& s = page->state();
    const Pg& pg = *s.column().pages().at(0);
    const toolkit::Rect area = page->pageArea();
    return {area.x + (pg.x + x) * s.column().scale() + s.column().offset().x, area.y + (pg.top + y) * s.column().scale() + s.column().offset().y};
  }
  // One pen sample and the frame after it; the dirty area it left, in square pixels.
  double pen(PointerPhase phase, toolkit::Point p) {
    ms += 4;
    testing::sendPointer(PointerKind::Stylus, phase, p, ms);
    loop.drain();
    host().frame(clock += 1.0 / 240);
    double area = 0;
    for (const toolkit::Rect& r : host().dirtyRegion()) area += r.width * r.height;
    toolkit::renderHostDamage(host(), window, toolkit::colors::kWhite);
    return area;
  }
  // The whole window painted afresh.
  toolkit::Image whole() { return toolkit::renderHost(host(), toolkit::colors::kWhite); }

  testing::TempDir dir;
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  InkPage* page = nullptr;
  toolkit::Image window;
  double clock = 0, ms = 0;
};

// A word written over stored ink: every frame repaints a few thousand pixels at most, and the
// window built from those frames is the whole repaint's picture, while the stroke is live and
// after it lifted into the page's ink.
TEST_F(InkFrames, PenMovesRepaintOnlyTheirInkAndAddUpToTheWholePicture) {
  ASSERT_FALSE(window.isNull());
  // A first word: the page takes the room a page being written on keeps, once, over frames
  // that repaint it whole.
  pen(PointerPhase::Down, at(60, 40));
  for (int i = 1; i <= 20; ++i) pen(PointerPhase::Move, at(60 + 2 * i, 40 + 3 * std::sin(i * 0.5)));
  pen(PointerPhase::Up, at(100, 40));
  settle();
  EXPECT_EQ(differing(window, whole()), 0) << "the first word";
  const double windowArea = 1000.0 * 800;
  double largest = 0;
  pen(PointerPhase::Down, at(100, 90));
  for (int i = 1; i <= 160; ++i) {
    const double a = i / 160.0;
    largest = std::max(largest, pen(PointerPhase::Move, at(100 + 300 * a, 90 + 40 * std::sin(a * 12))));
  }
  EXPECT_LT(largest, 0.01 * windowArea) << "a pen move marks only the area its ink changes";
  ASSERT_TRUE(page->pen()->live());
  EXPECT_EQ(differing(window, whole()), 0) << "the live stroke, painted piece by piece";
  pen(PointerPhase::Up, at(400, 90 + 40 * std::sin(12.0)));
  settle();
  ASSERT_EQ(page->state().column().doc().strokes().size(), 282u);
  EXPECT_EQ(differing(window, whole()), 0) << "the stroke as stored";
  // The lifted stroke shows where the live one did: its ink is on the page in the window.
  int inked = 0;
  for (int x = 0; x < window.width(); ++x)
    for (int y = 0; y < window.height(); ++y) inked += window.pixel(x, y).red() < 90;
  EXPECT_GT(inked, 1000);
}

// A stroke written after an undo takes the redo away: the bars change, and the frames after the
// lift repaint them and the stroke, not the whole window over the page's ink; the window still
// shows what a whole repaint does.
TEST_F(InkFrames, BarsChangedByAStrokeRepaintOnlyTheBars) {
  InkPageState& s = page->state();
  auto word = [&](double y) {
    pen(PointerPhase::Down, at(80, y));
    for (int i = 1; i <= 30; ++i) pen(PointerPhase::Move, at(80 + 4 * i, y + 10 * std::sin(i * 0.3)));
    return pen(PointerPhase::Up, at(200, y));
  };
  word(300);
  settle();
  s.journal().undoAny();
  settle();
  ASSERT_TRUE(s.journal().canRedo());
  word(360);
  const double windowArea = 1000.0 * 800;
  double largest = 0;
  for (int i = 0; i < 120; ++i) {
    loop.advance(20);
    loop.drain();
    host().frame(clock += 1.0 / 60);
    for (const toolkit::Rect& r : host().dirtyRegion()) largest = std::max(largest, r.width * r.height);
    toolkit::renderHostDamage(host(), window, toolkit::colors::kWhite);
  }
  EXPECT_FALSE(s.journal().canRedo());
  EXPECT_LT(largest, 0.2 * windowArea) << "a frame after the lift repainted most of the window";
  EXPECT_EQ(differing(window, whole()), 0);
}

// Ink taken away (undone) repaints the page, not just the ink: nothing of it stays.
TEST_F(InkFrames, UndoneInkLeavesNothingInTheWindow) {
  pen(PointerPhase::Down, at(80, 300));
  for (int i = 1; i <= 60; ++i) pen(PointerPhase::Move, at(80 + 4 * i, 300 + 10 * std::sin(i * 0.3)));
  pen(PointerPhase::Up, at(320, 300));
  settle();
  const toolkit::Image written = window;
  page->state().journal().undoAny();
  settle();
  EXPECT_GT(differing(written, window), 100);
  EXPECT_EQ(differing(window, whole()), 0);
  EXPECT_EQ(page->state().column().doc().strokes().size(), 280u);
}

// An eraser drawn across stored words takes them out, and each move repaints only where the
// words it took lay (and its ring), never the page; the window built from those frames is the
// whole repaint's picture.
TEST_F(InkFrames, EraserMovesRepaintOnlyTheInkTheyTakeAndAddUpToTheWholePicture) {
  page->pen()->tool = Tool::eraser;
  // A first erase, not looked at: as with a first word, the first change after the note opened
  // repaints the page whole.
  pen(PointerPhase::Down, at(45, 65));
  pen(PointerPhase::Up, at(45, 65));
  settle();
  const double windowArea = 1000.0 * 800;
  double largest = 0;
  pen(PointerPhase::Down, at(40, 125));
  for (int i = 1; i <= 120; ++i) largest = std::max(largest, pen(PointerPhase::Move, at(40 + 5 * i, 125 + 4 * std::sin(i * 0.2))));
  pen(PointerPhase::Up, at(640, 125));
  const std::size_t left = page->state().column().doc().strokes().size();
  EXPECT_LT(left, 280u - 8) << "the eraser took the words it crossed";
  EXPECT_LT(largest, 0.02 * windowArea) << "an eraser move marks only the ink it took";
  EXPECT_EQ(differing(window, whole()), 0) << "after the moves";
  settle();
  EXPECT_EQ(differing(window, whole()), 0) << "after the lift";
}

// The live outline built piece by piece covers what the whole outline of the same stroke does,
// joins included, and nothing beyond it.
TEST(WetOutline, PiecesCoverTheWholeOutline) {
  testing::FakeLoop loop;
  testing::TempDir dir;
  testing::ClosingViews closing;
  InkPage* page = testing::openView(dir.path, loop, closing);
  ASSERT_NE(page, nullptr);
  PenInput& pen = *page->pen();
  pen.pen.snap = false;
  const InkPageState& s = page->state();
  const toolkit::Rect area = page->pageArea();
  auto local = [&](double x, double y) {
    const Pg& pg = *s.column().pages().at(0);
    return toolkit::Point{(pg.x + x) * s.column().scale() + s.column().offset().x, (pg.top + y) * s.column().scale() + s.column().offset().y};
  };
  toolkit::PointerEvent e;
  e.kind = PointerKind::Stylus;
  e.pointerId = 5;
  e.hasPressure = true;
  e.buttons = toolkit::kPrimaryButton;
  e.button = 1;
  e.phase = PointerPhase::Down;
  e.position = local(40, 60);
  e.pressure = 0.5;
  pen.pointer(e);
  e.phase = PointerPhase::Move;
  e.button = 0;
  for (int i = 1; i < 900; ++i) {
    const double u = i * 0.7;
    e.position = local(40 + std::fmod(u, 560), 60 + 40 * std::floor(u / 560) + 8 * std::sin(u * 0.2));
    e.pressure = 0.4 + 0.3 * std::sin(i * 0.05);
    e.timeSeconds = i / 240.0;
    pen.pointer(e);
  }
  (void)area;
  auto wet = pen.wetInk();
  ASSERT_TRUE(wet);
  ASSERT_GT(wet->points.size(), 600u);
  auto draw = [&](bool pieces) {
    toolkit::Image img = toolkit::Image::create(720, 200);
    auto c = toolkit::Canvas::forImage(img);
    if (pieces) {
      pen.paintTarget(*c, 1);
    } else {
      std::vector<toolkit::Point> pts;
      for (const notes::Point& q : wet->points) pts.push_back({q.x, q.y});
      c->drawPath(strokeOutline(pts, wet->widths), toolkit::Paint::fill(toolkit::Color{wet->color}));
    }
    return img;
  };
  const toolkit::Image byPieces = draw(true), whole = draw(false);
  int ink = 0, apart = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 720; ++x) {
      const int a = byPieces.pixel(x, y).alpha(), b = whole.pixel(x, y).alpha();
      ink += b > 128;
      apart += std::abs(a - b) > 128;
    }
  ASSERT_GT(ink, 2000);
  EXPECT_LT(apart, ink / 200) << "pieces and the whole outline agree but for a few edge pixels";
  e.phase = PointerPhase::Up;
  pen.pointer(e);
  toolkit::Host::instance().reset();
  EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
}

}  // namespace
}  // namespace vellumor::editor
