// The page stack on the editor's own view: which parts it holds, when it is rebuilt, and the
// controls it places (page menus, the add-page bar, the sheet's seam handles) under real presses.
#include <gtest/gtest.h>

#include <fstream>

#include "editor/ink_page.h"
#include "editor/page_text_field.h"
#include "editor/pen_input.h"
#include "editor/screen_bars.h"
#include "editor/text_boxes.h"
#include "editor_fixture.h"
#include "shell/ds_pressable.h"
#include "shell/lab.h"
#include "temp_dir.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "view_fixture.h"

namespace vellumor::editor {
namespace {

using toolkit::PointerKind;
using toolkit::PointerPhase;

// One short stroke on the target page, as one undo step.
void commitStroke(InkPageState& s) {
  notes::StrokeList strokes = s.column().doc().strokes();
  notes::Stroke st(0xFF111111u);
  st.points = {{100, 100}, {140, 120}};
  st.widths = {2, 2};
  strokes.push_back(st);
  s.journal().commit(s.column().doc().withStrokes(std::move(strokes)));
}

class PageStackView : public ::testing::Test {
 protected:
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
    shell::lab().set("sheet", sheetWas);
    shell::lab().set("designC", designWas);
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  // Opens a note of these pages with the sheet and design flags as given.
  void open(const std::vector<notes::PageEntry>& entries, bool sheet, bool design) {
    notes::Manifest m;
    m.pages = entries;
    ASSERT_TRUE(m.write(dir.path));
    shell::lab().set("sheet", sheet);
    shell::lab().set("designC", design);
    page = testing::openView(dir.path, loop, closing);
    ASSERT_NE(page, nullptr);
  }
  void send(PointerKind kind, PointerPhase phase, toolkit::Point p) { testing::sendPointer(kind, phase, p, ms += 40); }
  void tap(PointerKind kind, toolkit::Point p) {
    send(kind, PointerPhase::Down, p);
    send(kind, PointerPhase::Up, p);
  }
  toolkit::Point centreOf(std::string_view key) {
    auto r = page->stackControl(key);
    EXPECT_TRUE(r) << key;
    return r ? toolkit::Point{r->x + r->width / 2, r->y + r->height / 2} : toolkit::Point{};
  }
  std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const StackPart& p : page->pageStack()->parts) out.push_back(p.key);
    return out;
  }
  bool has(std::string_view key) { return page->pageStack()->find(key) != nullptr; }
  // Mounts the note already in `dir` in a sheet with the design bar, in a window `width` wide.
  void mountDesign(double width) {
    shell::lab().set("sheet", true);
    shell::lab().set("designC", true);
    page = testing::mountView(dir.path, loop, closing, nullptr, {width, 720});
    ASSERT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
  }
  // A few frames with the bars brought up to date, as the window draws them.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      host().frame((ms += 40) / 1000);
      loop.drain();
      refreshScreen(*page);
      (void)toolkit::renderHost(host());
    }
  }

  bool sheetWas = shell::lab()["sheet"], designWas = shell::lab()["designC"];
  double ms = 1000;
  testing::TempDir dir;
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  InkPage* page = nullptr;
};

// A raster layer is painted as it is until the eraser cuts it; the cut picture is baked once per
// cuts list, and the old bake goes when the cuts change.
TEST(PageLayer, CutsAreBakedOncePerCutsList) {
  PageImages pg;
  pg.layer = toolkit::Image::create(100, 100);
  {
    auto c = toolkit::Canvas::forImage(pg.layer);
    c->drawRect({0, 0, 100, 100}, toolkit::Paint::fill(toolkit::Color{0xFF0000FFu}));
  }
  pg.layerRect = {0, 0, 200, 200};  // page units: two per pixel
  const Doc plain;
  EXPECT_EQ(pg.layerWith(plain).impl(), pg.layer.impl());
  EXPECT_TRUE(pg.bakedLayer.isNull());

  notes::Stroke cut(0xFF000000u);
  cut.points = {{100, 20}, {100, 180}};
  cut.widths = {20};
  notes::StrokeList cuts;
  cuts.push_back(cut);
  auto withCuts = [&](notes::StrokeList c) {
    return Doc(plain.strokeList(), plain.textList(), plain.highlightList(),
               std::make_shared<const notes::StrokeList>(std::move(c)), plain.pictureList());
  };
  const Doc cutDoc = withCuts(cuts);
  const toolkit::Image& baked = pg.layerWith(cutDoc);
  EXPECT_NE(baked.impl(), pg.layer.impl());
  EXPECT_EQ(baked.pixel(50, 50).alpha(), 0);     // under the cut (page 100,100)
  EXPECT_EQ(baked.pixel(10, 50).alpha(), 255);   // beside it
  EXPECT_EQ(pg.layer.pixel(50, 50).alpha(), 255);  // the layer itself is untouched
  const auto* first = baked.impl();
  EXPECT_EQ(pg.layerWith(cutDoc).impl(), first);  // same cuts list: no new bake

  // Another cuts list is baked anew: its second cut shows too.
  notes::StrokeList more = cutDoc.cuts();
  notes::Stroke second(0xFF000000u);
  second.points = {{40, 20}, {40, 180}};
  second.widths = {20};
  more.push_back(second);
  const toolkit::Image& again = pg.layerWith(withCuts(more));
  EXPECT_EQ(again.pixel(20, 50).alpha(), 0);
  EXPECT_EQ(again.pixel(50, 50).alpha(), 0);
}

TEST_F(PageStackView, SeparatePagesCarryMenusAndAnAddBarWhoseSegmentsAddAfterTheirPage) {
  open({notes::PageEntry::flow(), notes::PageEntry::flow()}, false, false);
  InkPageState& s = page->state();
  for (const char* key : {"page-menu:1", "page-menu:2", "Add a note page after 1", "Add a PDF after 1",
                          "Add a canvas after 1", "Add a canvas after 2"})
    EXPECT_TRUE(has(key)) << key;
  EXPECT_FALSE(has("seam:1"));  // no sheet, no seams
  const toolkit::Rect bar = page->pageStack()->find("Add a canvas after 1")->rect;
  const Pg& first = *s.column().pages()[0];
  EXPECT_DOUBLE_EQ(bar.y, first.top + first.height + 8);
  EXPECT_DOUBLE_EQ(bar.height, 28);

  toolkit::Image shot = toolkit::renderHost(host(), toolkit::colors::kWhite);
  EXPECT_TRUE(shot.writePng(::testing::TempDir() + "page_stack_pages.png").has_value());

  // A mouse tap on the canvas segment under page 1 adds a canvas page after it; no stroke.
  tap(PointerKind::Mouse, centreOf("Add a canvas after 1"));
  ASSERT_EQ(s.column().pages().size(), 3u);
  EXPECT_TRUE(s.column().pages()[1]->isCanvas());
  EXPECT_TRUE(s.column().pages()[0]->doc().strokes().empty());
  // A canvas page has no bar of its own; the keys follow the new numbering.
  EXPECT_FALSE(has("Add a note page after 2"));
  EXPECT_TRUE(has("Add a note page after 3"));

  // The page's corner button opens its menu.
  tap(PointerKind::Mouse, centreOf("page-menu:1"));
  const auto labels = page->menuLabels();
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Delete page"), labels.end());
}

TEST_F(PageStackView, ItsControlsAreAnnouncedWhereTheyAre) {
  open({notes::PageEntry::flow(), notes::PageEntry::flow()}, false, false);
  for (int i = 0; i < 3; ++i) {
    host().frame(0.02 * (i + 1));
    loop.drain();
    (void)toolkit::renderHost(host());
  }
  for (const char* label : {"Page 1 menu", "Add a note page after 1", "Add a PDF after 1", "Add a canvas after 1"}) {
    toolkit::View* v = shell::findAccessible(page, label);
    ASSERT_TRUE(v) << label;
    EXPECT_EQ(shell::accessibleNodeOf(v)->role, shell::AccessibleNode::Role::Button) << label;
  }
  const toolkit::View* canvas = shell::findAccessible(page, "Add a canvas after 1");
  const auto r = page->stackControl("Add a canvas after 1");
  ASSERT_TRUE(r);
  EXPECT_EQ(page->fromRoot(canvas->toRoot({0, 0})), (toolkit::Point{r->x, r->y}));
}

TEST_F(PageStackView, TheDesignBarKeepsPageMenusOffThePages) {
  open({notes::PageEntry::flow()}, false, true);
  EXPECT_FALSE(has("page-menu:1"));
  EXPECT_TRUE(has("Add a note page after 1"));
}

TEST_F(PageStackView, TheStackIsReusedUntilWhatItShowsChanges) {
  open({notes::PageEntry::flow(), notes::PageEntry::flow()}, false, false);
  InkPageState& s = page->state();
  const auto a = page->pageStack();
  EXPECT_EQ(page->pageStack(), a);
  // Moving the view by a little keeps every built page: the same stack.
  s.column().scrollBy(0, 3);
  EXPECT_EQ(page->pageStack(), a);
  // A stroke is a new Doc of the page: a new stack.
  commitStroke(s);
  const auto b = page->pageStack();
  EXPECT_NE(b, a);
  EXPECT_EQ(page->pageStack(), b);
}

TEST_F(PageStackView, ASeamHandleTakesThePressStopsAGlideAndOpensItsMenu) {
  open({notes::PageEntry::flow(), notes::PageEntry::pdfPage("source/a.pdf", 0),
        notes::PageEntry::pdfPage("source/a.pdf", 1)},
       true, true);
  InkPageState& s = page->state();
  ASSERT_NE(page->pen(), nullptr);
  const auto k = keys();
  // Handles above each PDF page and below the last one; none above a first note page, and no
  // add-page bar in the sheet.
  for (const char* key : {"seam:1", "seam:2", "seam:3"}) EXPECT_TRUE(has(key)) << key;
  EXPECT_FALSE(has("seam-top"));
  EXPECT_FALSE(has("Add a note page after 1"));
  const toolkit::Rect handle = page->pageStack()->find("seam:2")->rect;
  const Pg& second = *s.column().pages()[1];
  EXPECT_DOUBLE_EQ(handle.x + 16, second.x + 360);  // centred on the page's middle
  EXPECT_DOUBLE_EQ(handle.y + 16, second.top + second.height);

  toolkit::Image shot = toolkit::renderHost(host(), toolkit::colors::kWhite);
  EXPECT_TRUE(shot.writePng(::testing::TempDir() + "page_stack_sheet.png").has_value());

  // A gliding view stops under a press on the handle, which draws nothing.
  page->pen()->glide({0, -400});
  EXPECT_TRUE(page->pen()->coasting());
  tap(PointerKind::Stylus, centreOf("seam:1"));
  EXPECT_FALSE(page->pen()->coasting());
  for (const PgRef& p : s.column().pages()) EXPECT_TRUE(p->doc().strokes().empty());
  EXPECT_FALSE(page->pen()->seamPress);
  const std::vector<std::string> menu = page->menuLabels();
  EXPECT_EQ(menu, (std::vector<std::string>{"Add a note page", "Add a PDF", "Add a canvas"}));
  page->choose(2);
  ASSERT_EQ(s.column().pages().size(), 4u);
  EXPECT_TRUE(s.column().pages()[1]->isCanvas());  // after page 1

  // The next press is the pen's again: it draws.
  const toolkit::Rect first = page->pageStack()->find("page:1")->rect;
  const toolkit::Rect area = page->pageArea();
  auto screen = [&](double x, double y) {
    return toolkit::Point{area.x + x * s.column().scale() + s.column().offset().x, area.y + y * s.column().scale() + s.column().offset().y};
  };
  send(PointerKind::Stylus, PointerPhase::Down, screen(first.x + 100, first.y + 20));
  for (int i = 1; i <= 5; ++i) send(PointerKind::Stylus, PointerPhase::Move, screen(first.x + 100 + 20 * i, first.y + 22));
  send(PointerKind::Stylus, PointerPhase::Up, screen(first.x + 200, first.y + 22));
  EXPECT_EQ(s.column().pages()[0]->doc().strokes().size(), 1u);
}

TEST_F(PageStackView, DraggingASeamHandlePullsRoomAndShowsTheCount) {
  open({notes::PageEntry::flow(), notes::PageEntry::pdfPage("source/a.pdf", 0)}, true, true);
  InkPageState& s = page->state();
  const double before = s.column().pages()[0]->height;
  const toolkit::Point at = centreOf("seam:1");
  send(PointerKind::Mouse, PointerPhase::Down, at);
  for (int i = 1; i <= 6; ++i) send(PointerKind::Mouse, PointerPhase::Move, {at.x, at.y + 15 * i});
  ASSERT_TRUE(s.seams().roomLabel());
  EXPECT_EQ(s.seams().roomLabel()->first, 0);
  send(PointerKind::Mouse, PointerPhase::Up, {at.x, at.y + 90});
  EXPECT_FALSE(s.seams().roomLabel());
  EXPECT_TRUE(page->menuLabels().empty());  // a drag opens no menu
  for (int i = 0; i < 100; ++i) host().frame(i * 16.0);
  EXPECT_GT(s.column().pages()[0]->height, before + 26);
  EXPECT_TRUE(s.column().pages()[0]->doc().strokes().empty());
}


class ViewMenu : public PageStackView {};

TEST_F(ViewMenu, ResetViewBringsASheetPannedSidewaysBackToItsStart) {
  open({notes::PageEntry::flow()}, true, true);
  InkPageState& s = page->state();
  const toolkit::Point start = s.column().offset();
  // Rightwards: the sheet starts at its left margin and pans no further into empty paper.
  s.column().setOffset({s.column().offset().x + 100, s.column().offset().y});
  s.column().viewChanged();
  ASSERT_NE(s.column().offset().x, start.x);
  page->openMoreMenu();
  const auto labels = page->menuLabels();
  const auto it = std::find(labels.begin(), labels.end(), "Reset view");
  ASSERT_NE(it, labels.end());
  page->choose(static_cast<std::size_t>(it - labels.begin()));
  EXPECT_NEAR(s.column().offset().x, start.x, 1e-6);
  EXPECT_NEAR(s.column().offset().y, start.y, 1e-6);
}


class DeleteUndo : public PageStackView {};

// The "Deleted page" offer undoes the deletion only: once anything else was done or undone it
// goes, and a press where it stood undoes nothing.
TEST_F(DeleteUndo, TheOfferGoesOnceTheJournalMoves) {
  open({notes::PageEntry::flow(), notes::PageEntry::flow()}, false, false);
  InkPageState& s = page->state();
  commitStroke(s);
  const PgRef first = s.column().pages()[0];

  auto deletePage2 = [&] {
    ASSERT_TRUE(page->tapControl("page-menu:2"));
    const auto labels = page->menuLabels();
    const auto it = std::find(labels.begin(), labels.end(), "Delete page");
    ASSERT_NE(it, labels.end());
    page->choose(static_cast<std::size_t>(it - labels.begin()));
    ASSERT_EQ(s.column().pages().size(), 1u);
    EXPECT_EQ(page->message(), "Deleted page 2");
  };
  const toolkit::Point undoAt{page->size().width / 2, page->size().height - 50};

  // Taken at once, the offer brings the page back.
  deletePage2();
  tap(PointerKind::Mouse, undoAt);
  EXPECT_EQ(s.column().pages().size(), 2u);

  // Undone with the keys first, the offer goes: the stroke on page 1 stays.
  deletePage2();
  s.journal().undoAny();
  ASSERT_EQ(s.column().pages().size(), 2u);
  tap(PointerKind::Mouse, undoAt);
  EXPECT_TRUE(page->message().empty());
  EXPECT_EQ(first->doc().strokes().size(), 1u);
}


// While the offer shows, a press beside it at the foot of the window is the page's, not the
// snack's: only a press on the snack itself undoes the deletion.
TEST_F(DeleteUndo, APressBesideTheSnackDoesNotUndo) {
  open({notes::PageEntry::flow(), notes::PageEntry::flow()}, false, true);
  InkPageState& s = page->state();
  page->openPageMenu(s.column().pages()[1], toolkit::Point{500, 400});
  const auto labels = page->menuLabels();
  const auto it = std::find(labels.begin(), labels.end(), "Delete page");
  ASSERT_NE(it, labels.end());
  page->choose(static_cast<std::size_t>(it - labels.begin()));
  ASSERT_EQ(s.column().pages().size(), 1u);
  const toolkit::Rect snack = page->messageBox();
  ASSERT_GT(snack.x, 120);
  const double y = snack.y + snack.height / 2;
  for (double x : {snack.x - 100, snack.right() + 100}) {
    tap(PointerKind::Mouse, {x, y});
    EXPECT_EQ(s.column().pages().size(), 1u) << x;
  }
  EXPECT_EQ(page->message(), "Deleted page 2");
  tap(PointerKind::Mouse, {snack.right() - 30, y});
  EXPECT_EQ(s.column().pages().size(), 2u);
}


class HintView : public PageStackView {};

// The first page invites writing only when it can take it: a note whose files cannot be read
// shows no hint on the stand-in page.
TEST_F(HintView, AStandInPageOfANoteThatFailedToOpenShowsNoHint) {
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "fresh");
    testing::TempDir folder;
    if (damaged) {
      std::ofstream(folder.path / "vellumor.json") << "{\"pages\": [";
    }
    shell::lab().set("sheet", false);
    shell::lab().set("designC", false);
    if (damaged) {
      // A note that fails to load is never "loaded": wait for it to be shown instead.
      page = testing::mountView(folder.path, loop, closing);
      ASSERT_TRUE(loop.waitFor([&] { return page->state().loadFailed() && page->state().revealed(); }));
      host().frame(0);
    } else {
      page = testing::openView(folder.path, loop, closing);
      ASSERT_NE(page, nullptr);
    }
    EXPECT_EQ(page->state().loadFailed(), damaged);
    const toolkit::Image shot = toolkit::renderHost(host(), toolkit::colors::kWhite);
    const InkPageState& s = page->state();
    const Pg& pg = *s.column().pages().at(0);
    const toolkit::Rect area = page->pageArea();
    // Any ink-dark pixel where the hint's first letters stand.
    int dark = 0;
    for (double x = 24; x < 120; x += 1)
      for (double y = 42; y < 62; y += 1) {
        const toolkit::Color c = shot.pixel(static_cast<int>(area.x + (pg.x + x) * s.column().scale() + s.column().offset().x),
                                            static_cast<int>(area.y + (pg.top + y) * s.column().scale() + s.column().offset().y));
        if (c.red() < 200) ++dark;
      }
    EXPECT_EQ(dark > 0, !damaged);
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
}


class ShelfView : public PageStackView {};

// With the pages panel open in a small window the tool shelf keeps its full width inside the
// window, moving over the panel, instead of running past the window's edge.
TEST_F(ShelfView, TheToolShelfStaysWholeInsideTheWindowBesideThePanel) {
  notes::Manifest m;
  m.pages = {notes::PageEntry::flow()};
  ASSERT_TRUE(m.write(dir.path));
  mountDesign(640);
  settle();
  const auto closed = screenControl(*page, "shelf");
  ASSERT_TRUE(closed);
  ASSERT_TRUE(page->press(InkPage::Command::pages));
  settle();
  ASSERT_TRUE(page->state().panel().open());
  const auto open = screenControl(*page, "shelf");
  ASSERT_TRUE(open);
  EXPECT_DOUBLE_EQ(open->width, closed->width);
  EXPECT_GE(open->x, 0);
  EXPECT_LE(open->right(), 640);
}


class ShelfBesidePanel : public PageStackView {};

// In windows where the shelf cannot sit beside the open panel it moves over the panel, but
// never over the panel's own controls: a press on "Close pages" still closes the panel.
TEST_F(ShelfBesidePanel, ThePanelsCloseButtonStaysReachable) {
  notes::Manifest m;
  m.pages = {notes::PageEntry::flow(), notes::PageEntry::flow()};
  ASSERT_TRUE(m.write(dir.path));
  for (double width : {600.0, 640.0, 700.0}) {
    SCOPED_TRACE(width);
    mountDesign(width);
    settle();
    ASSERT_TRUE(page->press(InkPage::Command::pages));
    settle();
    ASSERT_TRUE(page->state().panel().open());
    const auto shelf = screenControl(*page, "shelf");
    ASSERT_TRUE(shelf);
    EXPECT_LE(shelf->right(), width);
    for (const char* key : {"Close pages", "Page number in list"}) {
      const auto c = page->panelControl(key);
      ASSERT_TRUE(c) << key;
      const bool overlaps = shelf->x < c->right() && shelf->right() > c->x && shelf->y < c->bottom() && shelf->bottom() > c->y;
      EXPECT_FALSE(overlaps) << key;
    }
    const auto close = page->panelControl("Close pages");
    tap(PointerKind::Mouse, {close->x + close->width / 2, close->y + close->height / 2});
    settle();
    EXPECT_FALSE(page->state().panel().open());
    host().reset();
    ASSERT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  }
}


class SidePageText : public PageStackView {};

// Typing down a side page scrolls the side page inside its frame so the caret stays in view,
// and the text being typed shows through the frame only, as the side page does when not typed.
TEST_F(SidePageText, TypingScrollsTheSidePageAndStaysInsideItsFrame) {
  notes::Manifest m;
  m.pages = {notes::PageEntry::pdfPage("source/a.pdf", 0)};
  ASSERT_TRUE(m.write(dir.path));
  shell::lab().set("sheet", false);
  shell::lab().set("designC", true);
  // Tall enough that the frame's foot is on screen.
  page = testing::mountView(dir.path, loop, closing, nullptr, {1000, 1400});
  ASSERT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
  InkPageState& s = page->state();
  ASSERT_EQ(s.column().pages().size(), 1u);
  s.column().addSide(s.column().pages()[0]);
  ASSERT_TRUE(loop.waitFor([&] { return s.column().pages()[0]->side != nullptr; }));
  const PgRef side = s.column().pages()[0]->side;
  ASSERT_TRUE(side);
  auto frames = [&] {
    for (int i = 0; i < 3; ++i) {
      host().frame((ms += 40) / 1000);
      loop.drain();
      (void)toolkit::renderHost(host());
    }
  };
  ASSERT_TRUE(placePageCaret(*page, side, {100, 60}));
  for (int i = 0; i < 40; ++i) {
    toolkit::TextInputEvent e;
    e.text = "line " + std::to_string(i);
    host().textInput(e);
    toolkit::KeyEvent k;
    k.keyval = toolkit::keys::kReturn;
    host().key(k);
    k.phase = toolkit::KeyPhase::Up;
    host().key(k);
    frames();
  }
  ASSERT_TRUE(editingPageText(*page, *side));
  ASSERT_EQ(s.column().pages()[0]->side, side);
  ASSERT_GT(side->height, side->hostHeight);
  EXPECT_GT(side->sideScroll, 0);
  // The caret, at the end of the text, lies inside the frame.
  const double caretBottom = 40 + side->textHeight - side->sideScroll;
  EXPECT_LE(caretBottom, side->hostHeight);

  // Nothing of the text is painted in the gap below the frame.
  const toolkit::Image img = toolkit::renderHost(host(), toolkit::Color{0xFFFFFFFF});
  const toolkit::Rect area = page->pageArea();
  const double y0 = area.y + (side->top + side->hostHeight + 4) * s.column().scale() + s.column().offset().y;
  const double y1 = std::min<double>(img.height() - 1, y0 + 30 * s.column().scale());
  const double x0 = std::max(0.0, area.x + (side->x + 24) * s.column().scale() + s.column().offset().x);
  const double x1 = std::min<double>(img.width() - 1, x0 + 200 * s.column().scale());
  ASSERT_LT(y0, y1);
  int dark = 0;
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
      const std::uint8_t* p = img.data() + y * img.stride() + x * 4;
      if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++dark;
    }
  EXPECT_EQ(dark, 0);
}


// PDF pages of 612 x 792 points whose renders (white) come back at once.
class WhitePdf final : public notes::PdfPages {
 public:
  void open(const std::filesystem::path&, std::function<void(notes::Result<notes::PdfDocInfo>)> done) override {
    notes::PdfDocInfo info;
    info.handle = 3;
    for (int i = 0; i < 2; ++i) info.pages.push_back({612, 792});
    done(info);
  }
  void render(int, int, notes::RasterArea a, bool, std::function<void(notes::Result<notes::PagePixels>)> done) override {
    notes::PagePixels px;
    px.width = a.width > 0 ? a.width : a.fullWidth;
    px.height = a.height > 0 ? a.height : a.fullHeight;
    px.bgra.assign(static_cast<std::size_t>(px.width) * px.height * 4, 0xFF);
    done(std::move(px));
  }
  void close(int) override {}
};

class RoomBetweenPdfPages : public PageStackView {
 protected:
  WhitePdf pdf;
};

// Pulling room at the seam between two PDF pages puts a new note page there; the count shows
// beside the handle at that page's foot, which follows the pull.
TEST_F(RoomBetweenPdfPages, TheCountHasAHandleToShowBeside) {
  testing::writePdfNote(dir.path, 2);
  shell::lab().set("sheet", true);
  shell::lab().set("designC", true);
  // Tall enough that the seam below the first page is on screen.
  page = testing::mountView(dir.path, loop, closing, &pdf, {1000, 1400});
  ASSERT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
  for (int i = 0; i < 5; ++i) {
    host().frame((ms += 40) / 1000);
    loop.drain();
  }
  InkPageState& s = page->state();
  const toolkit::Point at = centreOf("seam:1");
  send(PointerKind::Mouse, PointerPhase::Down, at);
  for (int i = 1; i <= 6; ++i) {
    send(PointerKind::Mouse, PointerPhase::Move, {at.x, at.y + 15 * i});
    host().frame(ms / 1000);
  }
  ASSERT_EQ(s.column().pages().size(), 3u);
  ASSERT_TRUE(s.seams().roomLabel());
  EXPECT_EQ(s.seams().roomLabel()->first, 1);
  const StackPart* handle = nullptr;
  for (const StackPart& p : page->pageStack()->parts)
    if (p.kind == StackPart::Kind::seam && p.index == s.seams().roomLabel()->first) handle = &p;
  ASSERT_NE(handle, nullptr);
  EXPECT_NEAR(handle->rect.y + 16, s.column().pages()[1]->top + s.column().pages()[1]->height, 1);
  send(PointerKind::Mouse, PointerPhase::Up, {at.x, at.y + 90});
}


class ShelfOverText : public PageStackView {};

// Where the shelf stands lower beside the open panel, a box begun at the top of the view is
// scrolled out from under it as soon as one types (the caret keeps clear of the shelf).
TEST_F(ShelfOverText, TypingKeepsTheCaretBelowTheShelf) {
  notes::Manifest m;
  m.pages = {notes::PageEntry::flow()};
  ASSERT_TRUE(m.write(dir.path));
  mountDesign(640);
  settle();
  ASSERT_TRUE(page->press(InkPage::Command::pages));
  settle();
  InkPageState& s = page->state();
  const PgRef pg = s.column().pages()[0];
  // A long page, looked at from its middle, so the view can move either way.
  notes::Stroke low(0xFF111111u);
  low.points = {{100, 3000}, {140, 3020}};
  low.widths = {2, 2};
  s.column().enter(pg);
  s.journal().commit(s.column().doc().withStrokes({low}));
  settle();
  s.column().setOffsetY(-(pg->top + 1200) * s.column().scale());
  s.column().viewChanged();
  settle();
  const toolkit::Rect area = page->pageArea();
  const double viewTop = -s.column().offset().y / s.column().scale() - pg->top;
  ASSERT_TRUE(newTextBoxAt(*page, pg, {100, std::max(0.0, viewTop) + 10}));
  toolkit::TextInputEvent e;
  e.text = "x";
  host().textInput(e);
  settle();
  const auto shelf = screenControl(*page, "shelf");
  ASSERT_TRUE(shelf);
  const auto box = editedBox(*page);
  ASSERT_TRUE(box);
  EXPECT_GE(area.y + (pg->top + box->position().y) * s.column().scale() + s.column().offset().y, shelf->bottom());
}

}  // namespace
}  // namespace vellumor::editor
