// The pages panel on a real editor view under the toolkit host, driven with pointer and key
// events as a user reaches it: where it stands in both layouts, its buttons, the row menu of the
// design layout, the page-number field and the keys that close it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "editor/ink_page.h"
#include "editor/pen_panel.h"
#include "editor/screen_bars.h"
#include "editor_fixture.h"
#include "notes/note_files.h"
#include "notes/pdf_pages.h"
#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "shell/lab.h"
#include "temp_dir.h"
#include "view_fixture.h"
#include "toolkit/host.h"
#include "toolkit/render.h"

namespace vellumor::editor {
namespace {

using toolkit::Color;
using toolkit::Point;
using toolkit::Rect;

class PagesPanel : public ::testing::Test {
 protected:
  // Separate pages, so every row has a thumbnail of its own size.
  void SetUp() override {
    shell::Ds::setAnimationsOff(true);
    sheet = shell::lab()["sheet"];
    shell::lab().set("sheet", false);
  }
  void TearDown() override {
    host().reset();
    EXPECT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
    shell::Ds::setAnimationsOff(false);
    shell::lab().set("sheet", sheet);
  }
  static toolkit::Host& host() { return toolkit::Host::instance(); }

  // A note of `pages` note pages in a window `width` wide.
  InkPage& mount(double width, int pages = 5) {
    InkPage* page = testing::mountView(dir.path, loop, closing, nullptr, {width, 720});
    EXPECT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
    InkPageState& s = page->state();
    while (static_cast<int>(s.column().pages().size()) < pages) s.column().addPage(static_cast<int>(s.column().pages().size()) - 1);
    s.panel().glideToPage(0);
    frames();
    return *page;
  }
  void frames() {
    for (int i = 0; i < 3; ++i) {
      host().frame(clock += 0.02);
      loop.drain();
      if (auto* page = dynamic_cast<InkPage*>(host().root())) refreshScreen(*page);
      toolkit::renderHost(host());
    }
    host().frame(clock += 0.02);
  }
  void tap(Point at, int button = 1) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Mouse;
    e.button = button;
    e.buttons = button == 3 ? toolkit::kSecondaryButton : toolkit::kPrimaryButton;
    e.phase = toolkit::PointerPhase::Down;
    e.position = at;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    e.buttons = 0;
    host().pointer(e);
    frames();
  }
  void tapControl(InkPage& page, const std::string& key) {
    const auto r = page.panelControl(key);
    ASSERT_TRUE(r) << key;
    tap({r->x + r->width / 2, r->y + r->height / 2});
  }
  void key(std::uint32_t keyval) {
    testing::sendKey(keyval);
    frames();
  }
  static Color pixel(const toolkit::Image& img, double x, double y) {
    const std::uint8_t* p = img.data() + static_cast<int>(y) * img.stride() + static_cast<int>(x) * 4;
    return Color::fromARGB(p[3], p[2], p[1], p[0]);
  }
  // Where pages are: the page area and the view's offset.
  struct View {
    Rect area;
    Point offset;
  };
  static View viewOf(const InkPage& page) { return {page.pageArea(), const_cast<InkPage&>(page).state().column().offset()}; }
  // Keeps a picture of the screen for a look by eye, when asked for.
  static void keep(const toolkit::Image& img, const std::string& name) {
    if (const char* d = std::getenv("VELLUMOR_TEST_SHOTS")) (void)img.writePng(std::string(d) + "/" + name);
  }

  bool sheet = true;
  testing::TempDir dir;
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  double clock = 1;
};

TEST_F(PagesPanel, StandsBesideThePagesWhenWideAndOverThemWhenCompact) {
  struct Case {
    double width;
    bool over;
  } cases[] = {{1280, false}, {560, true}};
  for (const Case& c : cases) {
    InkPage& page = mount(c.width);
    EXPECT_EQ(compactScreen(page), c.over) << c.width;
    const View closed = viewOf(page);
    ASSERT_TRUE(tapScreenControl(page, "Pages"));
    frames();
    ASSERT_TRUE(page.state().panel().open());
    const View open = viewOf(page);
    const toolkit::Image img = toolkit::renderHost(host());
    keep(img, c.over ? "panel-compact.png" : "panel-wide.png");
    if (c.over) {
      // Nothing under the panel moves: the page area and the view stay as they were.
      EXPECT_EQ(open.area.x, closed.area.x);
      EXPECT_EQ(open.area.width, closed.area.width);
      EXPECT_EQ(open.offset.x, closed.offset.x);
      EXPECT_EQ(open.offset.y, closed.offset.y);
      // The panel's shadow falls on what lies right of it.
      const Color shade = pixel(img, InkPage::kPanel + 3, open.area.y + 300);
      const Color plain = pixel(img, c.width - 3, open.area.y + 300);
      EXPECT_LT(shade.red(), plain.red());
    } else {
      EXPECT_EQ(open.area.x, InkPage::kPanel);
      EXPECT_EQ(open.area.width, closed.area.width - InkPage::kPanel);
    }
    // The panel is painted over what was there, with the current page's row marked.
    const auto pill = page.panelControl("Page number in list");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pixel(img, pill->x + 4, pill->y + pill->height / 2), Color(0xFFF3F5F7));
    const int current = page.state().column().shownPage();
    const auto row = page.panelControl("page:" + std::to_string(current + 1));
    ASSERT_TRUE(row);
    EXPECT_EQ(pixel(img, row->x + 1, row->y + row->height / 2), Color(page.state().args().accent));
    const auto other = page.panelControl("page:" + std::to_string(current == 0 ? 2 : 1));
    ASSERT_TRUE(other);
    EXPECT_EQ(pixel(img, other->x + 1, other->y + other->height / 2), Color(0xFFFFFFFF));
  }
}

TEST_F(PagesPanel, TheCloseButtonAndEscapeCloseItButAnOpenPopupTakesEscapeFirst) {
  InkPage& page = mount(1280);
  const Rect closedArea = page.pageArea();
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  ASSERT_TRUE(page.state().panel().open());
  const auto close = screenControl(page, "Close pages");  // found with the bars' controls
  ASSERT_TRUE(close);
  EXPECT_EQ(close->x, page.panelControl("Close pages")->x);
  tapControl(page, "Close pages");
  EXPECT_FALSE(page.state().panel().open());
  EXPECT_EQ(page.pageArea().x, closedArea.x);
  EXPECT_FALSE(page.panelControl("Close pages"));

  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  ASSERT_TRUE(tapScreenControl(page, "Pen"));  // the pen is the tool: its panel opens
  frames();
  ASSERT_EQ(editorPopup(page), PopupKind::pen);
  key(toolkit::keys::kEscape);
  EXPECT_EQ(editorPopup(page), std::nullopt);
  EXPECT_TRUE(page.state().panel().open()) << "the first Escape only closes the popup";
  key(toolkit::keys::kEscape);
  EXPECT_FALSE(page.state().panel().open());
}

TEST_F(PagesPanel, APopupOpeningInTheCompactLayoutClosesThePanel) {
  for (double width : {560.0, 1280.0}) {
    InkPage& page = mount(width);
    ASSERT_TRUE(tapScreenControl(page, "Pages"));
    frames();
    ASSERT_TRUE(page.state().panel().open());
    ASSERT_TRUE(tapScreenControl(page, "Pen"));
    frames();
    ASSERT_EQ(editorPopup(page), PopupKind::pen) << width;
    EXPECT_EQ(page.state().panel().open(), width > 600) << width;
  }
}

TEST_F(PagesPanel, RowsOfTheDesignLayoutCarryThePageMenu) {
  InkPage& page = mount(1280, 3);
  InkPageState& s = page.state();
  ASSERT_TRUE(designInUse(page));
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  const std::vector<PgRef> start = s.column().pages();

  // The last page: "Move page down" is there but does nothing.
  tapControl(page, "page-menu:3");
  ASSERT_EQ(page.openMenu(), PopupKind::page);
  const auto labels = page.menuLabels();
  for (const char* label : {"Move page up", "Move page down", "Delete page"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "Add side page"), labels.end()) << "note pages have no side page";
  const auto down = std::find(labels.begin(), labels.end(), "Move page down") - labels.begin();
  page.choose(static_cast<std::size_t>(down));
  EXPECT_EQ(s.column().pages(), start);
  EXPECT_EQ(page.openMenu(), PopupKind::page) << "a greyed item keeps the menu open";

  // "Move page up" on page 3 takes it one place up.
  const auto up = std::find(labels.begin(), labels.end(), "Move page up") - labels.begin();
  page.choose(static_cast<std::size_t>(up));
  EXPECT_EQ(s.column().pages(), (std::vector<PgRef>{start[0], start[2], start[1]}));

  // Deleting page 2 offers its undo.
  tapControl(page, "page-menu:2");
  const auto del = page.menuLabels();
  page.choose(static_cast<std::size_t>(std::find(del.begin(), del.end(), "Delete page") - del.begin()));
  EXPECT_EQ(page.message(), "Deleted page 2");
  EXPECT_EQ(s.column().pages().size(), 2u);
  s.journal().undoAny();
  EXPECT_EQ(s.column().pages().size(), 3u);

  // The compact layout has no design bar, so its rows have no menu button.
  InkPage& narrow = mount(560, 3);
  ASSERT_TRUE(tapScreenControl(narrow, "Pages"));
  frames();
  EXPECT_TRUE(narrow.panelControl("page:1"));
  EXPECT_FALSE(narrow.panelControl("page-menu:1"));
}

TEST_F(PagesPanel, ARowTapAndTheNumberFieldGlideToTheirPage) {
  InkPage& page = mount(1280, 6);
  InkPageState& s = page.state();
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  const auto topOf = [&](int i) { return s.column().viewTop() - s.column().pages()[static_cast<std::size_t>(i)]->top * s.column().scale(); };

  tapControl(page, "page:3");
  EXPECT_DOUBLE_EQ(s.column().offset().y, topOf(2));

  // A tap on the field selects the shown number; digits replace it, Enter goes there (clamped).
  tapControl(page, "Page number in list");
  key('9');
  key('9');
  key(toolkit::keys::kReturn);
  EXPECT_EQ(s.column().shownPage(), 5) << "the last page, as far as the column lets it rise";

  // The note's undo keys do nothing while the field is typed in, and a press elsewhere ends
  // the typing with what was typed.
  tapControl(page, "Page number in list");
  key(toolkit::keys::kBackSpace);
  key('2');
  const int steps = s.journal().at();
  toolkit::KeyEvent undo;
  undo.keyval = 'z';
  undo.modifiers = toolkit::kControl;
  host().key(undo);
  EXPECT_EQ(s.journal().at(), steps);
  tap({30, page.barHeight() + 20});  // the panel's title
  EXPECT_DOUBLE_EQ(s.column().offset().y, topOf(1));
}

TEST_F(PagesPanel, DraggingARowByItsGripMovesItsPage) {
  InkPage& page = mount(1280, 5);
  InkPageState& s = page.state();
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  const std::vector<PgRef> start = s.column().pages();
  auto centre = [&](const std::string& key) {
    const auto r = page.panelControl(key);
    EXPECT_TRUE(r) << key;
    return r ? Point{r->x + r->width / 2, r->y + r->height / 2} : Point{};
  };
  auto drag = [&](Point from, Point to) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Mouse;
    e.button = 1;
    e.buttons = toolkit::kPrimaryButton;
    e.phase = toolkit::PointerPhase::Down;
    e.position = from;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Move;
    e.position = to;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    e.buttons = 0;
    host().pointer(e);
    frames();
  };
  // Dropped back on its own row: nothing moves, and the view does not glide either.
  const double offset = s.column().offset().y;
  drag(centre("move-page:2"), centre("page:2"));
  EXPECT_EQ(s.column().pages(), start);
  EXPECT_EQ(s.column().offset().y, offset);
  // Row 2 dropped on row 5: page 2 becomes the last.
  drag(centre("move-page:2"), centre("page:5"));
  EXPECT_EQ(s.column().pages(), (std::vector<PgRef>{start[0], start[2], start[3], start[4], start[1]}));
  // One undo step per place: three places, three undos.
  s.journal().undoAny();
  EXPECT_EQ(s.column().pages(), (std::vector<PgRef>{start[0], start[2], start[3], start[1], start[4]}));
  s.journal().undoAny();
  s.journal().undoAny();
  EXPECT_EQ(s.column().pages(), start);
}

TEST_F(PagesPanel, TheListKeepsTheCurrentPagesRowInSight) {
  InkPage& page = mount(1280, 40);
  InkPageState& s = page.state();
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  for (int target : {30, 0, 39, 12}) {
    s.panel().glideToPage(target);
    frames();
    ASSERT_EQ(s.column().shownPage(), target);
    const auto row = page.panelControl("page:" + std::to_string(target + 1));
    ASSERT_TRUE(row) << target;
    EXPECT_GE(row->y, page.panelControl("Page number in list")->bottom()) << target;
    EXPECT_LE(row->bottom(), page.pageArea().bottom()) << target;
  }
  // A row already in sight leaves the list where it is.
  const auto before = page.panelControl("page:12");
  ASSERT_TRUE(before);
  s.panel().glideToPage(11);
  frames();
  const auto after = page.panelControl("page:12");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->y, before->y);
}

TEST_F(PagesPanel, ANotePagesThumbnailShowsTheStartOfItsText) {
  InkPage& page = mount(1280, 2);
  InkPageState& s = page.state();
  s.column().pages()[0]->text = "# Heading\n\nSome words on the first page, and more words after them.";
  s.column().pages()[1]->text.clear();
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  const toolkit::Image img = toolkit::renderHost(host());
  keep(img, "panel-text.png");
  auto darkIn = [&](const Rect& r) {
    int dark = 0;
    // Inside the border; the text is about 3 pixels high there, so mostly grey.
    for (double y = r.y + 2; y < r.bottom() - 2; ++y)
      for (double x = r.x + 2; x < r.right() - 2; ++x)
        if (pixel(img, x, y).red() < 200) ++dark;
    return dark;
  };
  const auto written = page.panelControl("thumb:1");
  const auto empty = page.panelControl("thumb:2");
  ASSERT_TRUE(written && empty);
  EXPECT_GT(darkIn(*written), 20);
  EXPECT_EQ(darkIn(*empty), 0);
}

// A page whose text is a formula shows it on its thumbnail too, as the page shows it.
TEST_F(PagesPanel, ANotePagesThumbnailShowsItsFormulas) {
  InkPage& page = mount(1280, 2);
  InkPageState& s = page.state();
  s.column().pages()[0]->text = "$\\frac{a+b}{c+d}$";
  s.column().pages()[1]->text = "Words";
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  const toolkit::Image img = toolkit::renderHost(host());
  keep(img, "panel-formula.png");
  const auto thumb = page.panelControl("thumb:1");
  ASSERT_TRUE(thumb);
  int dark = 0;
  for (double y = thumb->y + 2; y < thumb->bottom() - 2; ++y)
    for (double x = thumb->x + 2; x < thumb->right() - 2; ++x)
      if (pixel(img, x, y).red() < 200) ++dark;
  EXPECT_GT(dark, 10);
}

TEST_F(PagesPanel, ARowDraggedToTheListsEdgeScrollsItAndAPinchOverThePanelNeverZooms) {
  InkPage& page = mount(1280, 40);
  InkPageState& s = page.state();
  s.panel().glideToPage(0);
  frames();
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  const PgRef first = s.column().pages()[0];
  const auto g = page.panelControl("move-page:1");
  ASSERT_TRUE(g);
  toolkit::PointerEvent e;
  e.kind = toolkit::PointerKind::Mouse;
  e.button = 1;
  e.buttons = toolkit::kPrimaryButton;
  e.phase = toolkit::PointerPhase::Down;
  e.position = {g->x + g->width / 2, g->y + g->height / 2};
  host().pointer(e);
  e.phase = toolkit::PointerPhase::Move;
  e.position.y = page.pageArea().bottom() - 4;
  host().pointer(e);
  for (int i = 0; i < 60; ++i) host().frame(clock += 0.02);
  e.phase = toolkit::PointerPhase::Up;
  e.buttons = 0;
  host().pointer(e);
  frames();
  EXPECT_GT(s.column().indexOf(first.get()), 10) << "the list scrolled on under the dragged row";

  // A pinch over the panel leaves the zoom; the same pinch over the pages zooms.
  auto pinch = [&](Point at) {
    const double before = s.column().zoom();
    toolkit::GestureEvent p;
    p.position = at;
    p.phase = toolkit::GesturePhase::Begin;
    host().gesture(p);
    p.phase = toolkit::GesturePhase::Update;
    p.scale = 1.5;
    host().gesture(p);
    p.phase = toolkit::GesturePhase::End;
    host().gesture(p);
    frames();
    return s.column().zoom() != before;
  };
  const Rect area = page.pageArea();
  EXPECT_FALSE(pinch({100, area.y + 300}));
  EXPECT_TRUE(pinch({area.x + area.width / 2, area.y + 300}));
}

TEST_F(PagesPanel, ItsControlsAreAnnouncedAsButtonsWhileShown) {
  InkPage& page = mount(1280, 3);
  EXPECT_FALSE(shell::findAccessible(&page, "Close pages"));
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  for (const char* label : {"Close pages", "Page number", "Go to page 1", "Move page 2", "Page 3 menu"}) {
    toolkit::View* v = shell::findAccessible(&page, label);
    ASSERT_TRUE(v) << label;
    const auto node = shell::accessibleNodeOf(v);
    EXPECT_EQ(node->role, shell::AccessibleNode::Role::Button) << label;
  }
  // Placed over the control they stand for.
  const toolkit::View* menu = shell::findAccessible(&page, "Page 3 menu");
  const auto r = page.panelControl("page-menu:3");
  ASSERT_TRUE(r);
  EXPECT_EQ(page.fromRoot(menu->toRoot({0, 0})), (Point{r->x, r->y}));
  tapControl(page, "Close pages");
  EXPECT_FALSE(shell::findAccessible(&page, "Go to page 1"));
}

// PDF pages of 612 x 792 points whose renders (white) wait until the test lets them through.
class HeldPdf final : public notes::PdfPages {
 public:
  explicit HeldPdf(int pages) : pages_(pages) {}
  void open(const std::filesystem::path&, std::function<void(notes::Result<notes::PdfDocInfo>)> done) override {
    notes::PdfDocInfo info;
    info.handle = 3;
    for (int i = 0; i < pages_; ++i) info.pages.push_back({612, 792});
    done(info);
  }
  void render(int, int index, notes::RasterArea a, bool, std::function<void(notes::Result<notes::PagePixels>)> done) override {
    notes::PagePixels px;
    px.width = a.width > 0 ? a.width : a.fullWidth;
    px.height = a.height > 0 ? a.height : a.fullHeight;
    px.bgra.assign(static_cast<std::size_t>(px.width) * px.height * 4, 0xFF);
    if (a.fullWidth == 280) thumbs.push_back(index);
    held.push_back([done, px = std::move(px)]() mutable { done(std::move(px)); });
  }
  void close(int) override {}
  // Lets every render asked for so far through.
  void release() {
    auto now = std::move(held);
    held.clear();
    for (auto& fn : now) fn();
  }
  std::vector<int> thumbs;  // page indices of thumbnail renders, in the order asked
  std::vector<std::function<void()>> held;

 private:
  int pages_;
};

class PdfPanel : public PagesPanel {
 protected:
  InkPage& mountPdf(int pages) {
    testing::writePdfNote(dir.path, pages);
    InkPage* page = testing::mountView(dir.path, loop, closing, &pdf, {1280, 720});
    EXPECT_TRUE(loop.waitFor([&] {
      pdf.release();
      return page->state().loaded();
    }));
    settle();
    return *page;
  }
  // Renders and frames until nothing more is asked for.
  void settle() {
    for (int i = 0; i < 200; ++i) {
      frames();
      if (pdf.held.empty()) return;
      pdf.release();
    }
  }
  HeldPdf pdf{40};
};

TEST_F(PdfPanel, ThumbnailsComeNewestFirstAroundTheCurrentPageOnlyWhileThePanelIsOpen) {
  InkPage& page = mountPdf(40);
  InkPageState& s = page.state();
  s.panel().glideToPage(3);
  settle();
  ASSERT_EQ(s.column().shownPage(), 3);
  EXPECT_TRUE(pdf.thumbs.empty()) << "no thumbnails for a closed panel";

  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  settle();
  // The first queued page starts at once, the rest from 15 past the current one downwards.
  std::vector<int> expected{0};
  for (int i = 18; i >= 1; --i) expected.push_back(i);
  EXPECT_EQ(pdf.thumbs, expected);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(!s.pictures().images(*s.column().pages()[static_cast<std::size_t>(i)]).thumb.isNull(), i <= 18) << i;

  // Closing drops them all; a render that comes back after the close is thrown away.
  tapControl(page, "Close pages");
  for (const PgRef& p : s.column().pages()) EXPECT_TRUE(s.pictures().images(*p).thumb.isNull());
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  frames();
  ASSERT_FALSE(pdf.held.empty());
  ASSERT_TRUE(tapScreenControl(page, "Pages"));  // closed again while the render is out
  frames();
  pdf.release();
  frames();
  for (const PgRef& p : s.column().pages()) EXPECT_TRUE(s.pictures().images(*p).thumb.isNull());
  EXPECT_FALSE(s.panel().thumbsRunning());
}

TEST_F(PdfPanel, HighlightsShowOnAPdfPagesThumbnail) {
  InkPage& page = mountPdf(2);
  InkPageState& s = page.state();
  Pg& first = *s.column().pages()[0];
  const notes::Doc d = first.doc();
  const notes::PdfHighlight mark(0xFFFFE066u, 0, 5, {notes::Rect{100, 100, 500, 160}});
  first.docs[static_cast<std::size_t>(first.docAt)] =
      notes::Doc(d.strokeList(), d.textList(), notes::Doc::listOf<notes::PdfHighlight>({mark}), d.cutList(), d.pictureList());
  ASSERT_TRUE(tapScreenControl(page, "Pages"));
  settle();
  ASSERT_FALSE(s.pictures().images(first).thumb.isNull());
  const auto box = page.panelControl("thumb:1");
  ASSERT_TRUE(box);
  const toolkit::Image img = toolkit::renderHost(host());
  keep(img, "panel-highlight.png");
  const double k = box->width / 720;
  const Color inside = pixel(img, box->x + 300 * k, box->y + 130 * k);
  const Color outside = pixel(img, box->x + 300 * k, box->y + 300 * k);
  EXPECT_GT(inside.red(), 230);
  EXPECT_LT(inside.blue(), 150) << "the page takes the highlight's colour";
  EXPECT_EQ(outside, Color(0xFFFFFFFF));
}

}  // namespace
}  // namespace vellumor::editor
