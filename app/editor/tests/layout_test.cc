#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "editor_fixture.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

using testing::Editor;
namespace fs = std::filesystem;

using testing::TempDir;

struct ZoomCase {
  double width;
  bool sheet;
  double minScale, maxScale;
};

TEST(EditorView, ZoomLimitsFollowTheViewport) {
  const ZoomCase cases[] = {
      {1000, false, 1000.0 / 1200, 4},
      {600, false, 0.5, 4},
      {1000, true, 0.1, 5},
  };
  for (const ZoomCase& c : cases) {
    TempDir dir;
    Editor e;
    e.sheet = c.sheet;
    InkPageArgs a;
    a.dir = dir.path;
    InkPageState& s = e.open(a, nullptr, {c.width, 800});
    const double f = s.column().fit();
    EXPECT_NEAR(f * s.column().minZoom(), c.minScale, 1e-9) << c.width;
    EXPECT_NEAR(f * s.column().maxZoom(), c.maxScale, 1e-9) << c.width;
    if (c.width == 600 && !c.sheet) EXPECT_NEAR(s.column().minZoom(), 0.6, 1e-9);
    if (c.width == 1000 && !c.sheet) {
      EXPECT_NEAR(s.column().scale(), 1, 1e-9);
      EXPECT_NEAR(s.column().offset().x + s.column().pages()[0]->x * s.column().scale(), 140, 1e-9);
    }
  }
}

// Resizing the window changes the fitted scale; the page under the view's top left stays put,
// in the sheet (whose page would otherwise slide off to the side) and in separate pages.
TEST(EditorView, ResizedWindowKeepsThePageInView) {
  for (const bool sheet : {true, false}) {
    TempDir dir;
    Editor e;
    e.sheet = sheet;
    InkPageArgs a;
    a.dir = dir.path;
    InkPageState& s = e.open(a, nullptr, {1280, 720});
    for (int i = 0; i < 9; ++i) s.column().addPage(static_cast<int>(s.column().pages().size()) - 1, false);
    e.loop.drain();
    s.column().viewChanged();
    ASSERT_NEAR(s.column().scale(), 1, 1e-9);
    const double left = s.column().offset().x + s.column().pages()[0]->x * s.column().scale();
    // Page 2 at the view's top inset.
    s.column().setOffsetY(s.column().viewTop() - s.column().pages()[2]->top * s.column().scale());
    s.column().viewChanged();
    const double atTop = (s.column().viewTop() - s.column().offset().y) / s.column().scale();
    ASSERT_GT(atTop, s.column().pages()[1]->top);
    for (const double width : {599.0, 1000.0, 1280.0}) {
      // As the page area does on a new size: the viewport first, then the view change.
      s.column().setViewport({width, 720});
      s.column().viewChanged();
      const double x = s.column().offset().x + s.column().pages()[0]->x * s.column().scale();
      EXPECT_GE(x, 0) << sheet << " " << width;
      EXPECT_LE(x + 720 * s.column().scale(), width + 1e-6) << sheet << " " << width;
      if (sheet) EXPECT_NEAR(x, left * s.column().scale(), 1e-6) << width;
      EXPECT_NEAR((s.column().viewTop() - s.column().offset().y) / s.column().scale(), atTop, 1e-6) << sheet << " " << width;
    }
    EXPECT_NEAR(s.column().offset().x + s.column().pages()[0]->x * s.column().scale(), left, 1e-6) << sheet;
  }
}

// A side page widens the content, so the fitted scale drops: the page at the top stays there.
TEST(EditorView, AddingASidePageKeepsThePageAtTheTop) {
  TempDir dir;
  {
    notes::Manifest m;
    for (int i = 0; i < 3; ++i) m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", i));
    ASSERT_TRUE(m.write(dir.path));
  }
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, nullptr, {1000, 800});
  s.column().setOffsetY(s.column().viewTop() - (s.column().pages()[1]->top + 100) * s.column().scale());
  s.column().viewChanged();
  const double atTop = (s.column().viewTop() - s.column().offset().y) / s.column().scale();
  const double before = s.column().scale();
  s.column().addSide(s.column().pages()[1]);
  e.loop.drain();
  s.column().viewChanged();
  ASSERT_TRUE(s.column().pages()[1]->side);
  EXPECT_LT(s.column().scale(), before);
  EXPECT_NEAR((s.column().viewTop() - s.column().offset().y) / s.column().scale(), atTop, 1e-6);
}

// The sheet pans sideways as far as its paper and its ink reach, plus its margin, and no further.
TEST(EditorView, TheSheetPansAsFarAsItsPaperAndInkReach) {
  TempDir dir;
  Editor e;
  e.sheet = true;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, nullptr, {1000, 800});
  const double m = 52.7 * s.column().scale(), vw = 1000;
  auto left = [&] { return s.column().offset().x + 26350 * s.column().scale(); };
  EXPECT_NEAR(left(), m, 1e-6) << "opens at its left margin";
  s.column().scrollBy(20000, 0);
  EXPECT_NEAR(left(), m, 1e-6) << "no further left than the paper's edge and its margin";
  s.column().scrollBy(-20000, 0);
  EXPECT_NEAR(left() + 720 * s.column().scale(), vw - m, 1e-6) << "nor right";
  // Ink far to the right of the paper can be brought into view, and no more.
  notes::Stroke st(0xFF000000u);
  st.points = {{100, 100}, {3000, 120}};
  st.widths = {2, 2};
  s.journal().commit(s.column().doc().withStrokes({st}));
  s.column().scrollBy(20000, 0);
  const double inkRight = s.column().offset().x + (26350 + s.column().usedRight(*s.column().pages()[0])) * s.column().scale();
  EXPECT_NEAR(inkRight, vw - m, 1e-6);
  EXPECT_GE(s.column().usedRight(*s.column().pages()[0]), 3000);
}

TEST(EditorLayout, PageHeightsFollowContent) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  s.column().addPage(0, false);
  s.column().addPage(1, false);
  e.loop.drain();
  ASSERT_EQ(s.column().pages().size(), 3u);
  for (auto& p : s.column().pages()) p->worked = false;
  // Text 500 high ending in two blank lines of 30, neither worked nor last.
  s.column().pages()[0]->textHeight = 500;
  s.column().pages()[0]->trailingBlank = 30;
  s.column().layoutPages();
  EXPECT_DOUBLE_EQ(s.column().pages()[0]->targetHeight, 594);
  EXPECT_DOUBLE_EQ(s.column().pages()[1]->targetHeight, 320);  // empty, not last
  EXPECT_DOUBLE_EQ(s.column().pages()[2]->targetHeight, 320);  // empty last page: the room is below the minimum
}

// Lifts append strokes and are measured by the new strokes alone; any other change (an undo,
// an eraser cut) is measured afresh, so the page can shrink again.
TEST(EditorLayout, ContentBottomFollowsAppendedAndRemovedStrokes) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  auto stroke = [](double y) {
    notes::Stroke st(0xFF111111u);
    st.points = {{10, y - 5}, {40, y}};
    st.widths = {2, 2};
    return st;
  };
  Pg& pg = *s.column().target();
  std::vector<notes::Stroke> strokes;
  for (double y : {400.0, 900.0, 650.0}) {
    strokes.push_back(stroke(y));
    s.journal().commit(s.column().doc().withStrokes(strokes));
    s.column().layoutPages();
  }
  EXPECT_DOUBLE_EQ(pg.docBottom, 900);
  s.journal().undoAny();  // drops the 650 stroke: 900 stays
  s.column().layoutPages();
  EXPECT_DOUBLE_EQ(pg.docBottom, 900);
  std::vector<notes::Stroke> rest = {s.column().doc().strokes()[0]};  // without the 900 stroke
  s.journal().commit(s.column().doc().withStrokes(rest));
  s.column().layoutPages();
  EXPECT_DOUBLE_EQ(pg.docBottom, 400);
  rest.push_back(stroke(500));
  s.journal().commit(s.column().doc().withStrokes(rest));
  s.column().layoutPages();
  EXPECT_DOUBLE_EQ(pg.docBottom, 500);
}

TEST(EditorLayout, SheetPagesAreWholeLines) {
  TempDir dir;
  Editor e;
  e.sheet = true;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  s.column().addPage(0, false);
  e.loop.drain();
  for (auto& p : s.column().pages()) p->worked = false;
  notes::Stroke st(0xFF000000u);
  st.points = {{10, 10}, {10, 100}};
  st.widths = {2, 2};
  s.column().pages()[0]->docs = {Doc().withStrokes({st})};
  s.column().layoutPages();
  EXPECT_NEAR(s.column().pages()[0]->targetHeight, 105.4, 1e-9);
}

TEST(EditorLayout, SidePageScrollsInsideItsHost) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  PgRef host = s.column().pages()[0];
  host->fixedHeight = 800;
  auto side = std::make_shared<Pg>(PageEntry::sideOf(host->entry->id));
  side->host = host;
  notes::Stroke st(0xFF000000u);
  st.points = {{10, 10}, {10, 1000}};
  st.widths = {2, 2};
  side->docs = {Doc().withStrokes({st})};
  host->side = side;
  s.column().layoutPages();
  EXPECT_DOUBLE_EQ(side->height, 1200);
  EXPECT_DOUBLE_EQ(side->hostHeight, 800);
  EXPECT_TRUE(s.column().scrollSide(*side, 1000));
  EXPECT_DOUBLE_EQ(side->sideScroll, 400);
  EXPECT_FALSE(s.column().scrollSide(*side, 10));
  EXPECT_DOUBLE_EQ(side->x, 720 + 36 + host->marginShown);
}

TEST(EditorLayout, GrowingPageAboveTheViewKeepsTheViewStill) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, nullptr, {1000, 800});
  for (int i = 0; i < 3; ++i) s.column().addPage(static_cast<int>(s.column().pages().size()) - 1, false);
  e.loop.drain();
  for (auto& p : s.column().pages()) p->worked = false;
  s.column().zoomAt({0, 0}, 2);  // fit is 1 in a 1000 wide view
  ASSERT_DOUBLE_EQ(s.column().scale(), 2);
  s.column().layoutPages();
  // Scroll so that page 2 is at the view top.
  s.column().setOffsetY(-s.column().pages()[2]->top * s.column().scale() - 10);
  const double before = s.column().offset().y;
  s.column().pages()[1]->fixedHeight = s.column().pages()[1]->height + 50;
  s.column().layoutPages();
  EXPECT_DOUBLE_EQ(s.column().offset().y, before - 100);
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

TEST(EditorSlots, MarginsFollowContentBeyondThePage) {
  testing::TempDir dir;
  testing::Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  auto pdf = std::make_shared<Pg>(PageEntry::pdfPage("source/a.pdf", 0));
  auto strokeTo = [](double x) {
    notes::Stroke st(0xFF000000u);
    st.points = {{10, 10}, {x, 20}};
    st.widths = {2, 2};
    return Doc().withStrokes({st});
  };
  struct Case {
    double right;
    double margin;
  } cases[] = {{700, 0}, {721, 40}, {1300, 480}};
  for (const Case& c : cases) {
    pdf->docs = {strokeTo(c.right)};
    pdf->docAt = 0;
    pdf->measure();
    EXPECT_EQ(pdf->contentMargin, c.margin) << c.right;
    EXPECT_EQ(s.column().extra(*pdf), c.margin) << c.right;
  }
  // A worked PDF page with nothing beyond the page and no held margin wants none.
  pdf->docs = {strokeTo(700)};
  pdf->worked = true;
  EXPECT_EQ(s.column().extra(*pdf), 0);
  // A flow page outside the sheet never wants a margin.
  s.column().pages()[0]->docs = {strokeTo(1300)};
  EXPECT_EQ(s.column().extra(*s.column().pages()[0]), 0);
  // Every slot in column order, each side page after its host.
  auto b = std::make_shared<Pg>(PageEntry::pdfPage("source/a.pdf", 1));
  auto side = std::make_shared<Pg>(PageEntry::sideOf(b->entry->id));
  side->host = b;
  b->side = side;
  auto c = std::make_shared<Pg>(PageEntry::flow());
  s.column().setPages({s.column().pages()[0], b, c});
  EXPECT_EQ(s.column().all(), (std::vector<PgRef>{s.column().pages()[0], b, side, c}));
  s.column().enter(side);
  EXPECT_EQ(s.column().current(), 1);
  EXPECT_EQ(s.column().target(), side);
}

}  // namespace
}  // namespace vellumor::editor
