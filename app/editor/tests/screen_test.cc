// The editor screen's bars (classic and design), tool shelf, page pill, tool case, colour dots,
// pins and the colour panel, on a real editor view over a temporary note folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "base/swap_file.h"
#include "editor/colour_dots.h"
#include "editor/format_strip.h"
#include "editor/ink_page.h"
#include "editor/pen_input.h"
#include "editor/pen_panel.h"
#include "editor/page_text_field.h"
#include "editor/pen_style.h"
#include "editor/text_boxes.h"
#include "editor/text_rules.h"
#include "editor/pictures_ui.h"
#include "editor/screen_bars.h"
#include "editor/snip_ui.h"
#include "editor_fixture.h"
#include "view_fixture.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_menu.h"
#include "shell/ds_pressable.h"
#include "shell/loop.h"
#include "temp_dir.h"
#include "toolkit/host.h"
#include "toolkit/render.h"

namespace vellumor::editor {
namespace {

using toolkit::Color;

// ---- Rules of the bars.

TEST(ScreenRules, TheDesignLayoutStartsAt600AndTheClassicBarGrowsForInboxNotes) {
  struct Case {
    double width;
    bool designFlag, unfiled, keyboardUp;
    bool design, narrow;
    double barRows;
  } cases[] = {
      {600, true, false, false, true, false, 113},   {599.9, true, false, false, false, true, 101},
      {599.9, true, true, false, false, true, 152},  {1280, true, true, false, true, false, 113},
      {1280, false, true, false, false, false, 101},  {400, true, false, true, false, true, 50},
  };
  for (const Case& c : cases) {
    const ScreenLayout l = screenLayout(c.width, c.designFlag, c.unfiled, c.keyboardUp);
    EXPECT_EQ(l.design, c.design) << c.width;
    EXPECT_EQ(l.narrow, c.narrow) << c.width;
    EXPECT_EQ(l.barRows, c.barRows) << c.width;
    EXPECT_EQ(l.barSlot, c.barRows + 4);
  }
}

TEST(ScreenRules, WidthButtonsPickTheNearestWidthAndTiesGoLowForPensAndToSixteenForMarkers) {
  const std::pair<double, int> pens[] = {{2.6, 1}, {3.75, 2}, {3.8, 3}, {1.5, 1}, {7.0, 3}, {3.0, 2}};
  for (auto [size, index] : pens) EXPECT_EQ(thicknessIndex(size), index) << size;
  const std::pair<double, double> markers[] = {{12, 16}, {11.9, 8}, {8, 8}, {40, 16}};
  for (auto [m, chosen] : markers) EXPECT_EQ(markerChoice(m), chosen) << m;
  EXPECT_EQ(widthKey("pen-size:", 3.0), "pen-size:3.0");
  EXPECT_EQ(widthKey("marker-size:", 8), "marker-size:8.0");
  EXPECT_EQ(pagePillText(0, 3), "1 of 3");
  EXPECT_EQ(pagePillText(7, 3), "3 of 3");
  EXPECT_EQ(pageCountText(1, 2), "2 / 2");
}

TEST(ScreenRules, TheTabRowShowsTheOtherTabsOnlyWhenThisNoteIsAmongThem) {
  const std::vector<EditorTab> tabs = {{"Maths/a.pdf", "a"}, {"b.pdf", "b"}, {"c.pdf", "c"}};
  const auto around = tabsAround(tabs, "b.pdf");
  ASSERT_EQ(around.size(), 3u);
  EXPECT_EQ(around[0].relPath, "Maths/a.pdf");
  EXPECT_EQ(around[1].relPath, "");  // this note's own tab, in its place
  EXPECT_EQ(around[2].relPath, "c.pdf");
  for (const std::string key : {"elsewhere.pdf", ""}) {
    const auto alone = tabsAround(tabs, key);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].relPath, "");
  }
}

// ---- Colours, pins and dots.

TEST(ColourRules, PalettesPinsAndNames) {
  EXPECT_EQ(highlightColours(), (std::vector<std::uint32_t>{0xFFFEEAB7, 0xFFC5D4FC, 0xFFBDEDDB, 0xFFFBCEEB, 0xFFD9CFFC}));
  std::size_t pen = 0, hl = 0;
  for (const Family& f : penPalette()) pen += f.swatches.size();
  for (const Family& f : highlighterPalette()) hl += f.swatches.size();
  EXPECT_EQ(pen, 19u);
  EXPECT_EQ(hl, 12u);
  EXPECT_EQ(colourName(0xFF0EA5E9, penPalette()), "Sky");
  EXPECT_EQ(colourName(0xFFFEEAB7, highlighterPalette()), "Yellow");
  EXPECT_EQ(colourName(0xFFC5D4FC, highlighterPalette()), "Colour");
  EXPECT_EQ(dotKey("hl", 0xFFFEEAB7), "hl:fffeeab7");
  // The any-colour picker's red becomes its pale form for the highlighter.
  EXPECT_EQ(paleOf(0xFFFF0000), 0xFFFFABABu);

  EXPECT_EQ(pinnedColours(std::nullopt, defaultPenPins()), defaultPenPins());
  EXPECT_EQ(pinnedColours(std::vector<std::int64_t>{}, defaultPenPins()), defaultPenPins());
  EXPECT_EQ(pinnedColours(std::vector<std::int64_t>{4283399415}, defaultPenPins()), (std::vector<std::uint32_t>{0xFF4F7CF7}));
  EXPECT_EQ(pinnedColours(std::vector<std::int64_t>{-1, 1ll << 40}, defaultPenPins()), defaultPenPins());

  std::vector<std::uint32_t> pins = defaultPenPins();
  EXPECT_TRUE(togglePinIn(pins, 0xFF0EA5E9));   // the eighth
  EXPECT_FALSE(togglePinIn(pins, 0xFFDC2626));  // no ninth
  EXPECT_EQ(pins.size(), 8u);
  std::vector<std::uint32_t> one{0xFF4F7CF7};
  EXPECT_FALSE(togglePinIn(one, 0xFF4F7CF7));  // the last one stays
  EXPECT_TRUE(togglePinIn(pins, 0xFF111111));
  EXPECT_EQ(pins.front(), 0xFF4F7CF7u);

  // The colour in use shows last when not pinned, and never while a selection is coloured.
  EXPECT_EQ(dotRow(defaultPenPins(), 0xFF0EA5E9, false).size(), 8u);
  EXPECT_EQ(dotRow(defaultPenPins(), 0xFF0EA5E9, false).back(), 0xFF0EA5E9u);
  EXPECT_EQ(dotRow(defaultPenPins(), 0xFF111111, false).size(), 7u);
  EXPECT_EQ(dotRow(defaultPenPins(), 0xFF0EA5E9, true).size(), 7u);
}

TEST(ColourRules, DotModeFollowsTheSelectionAndTheTool) {
  struct Case {
    bool text, pdf, hlTool;
    DotMode mode;
    const char* title;
  } cases[] = {
      {false, false, false, {false, false, false, false}, "Pen colours"},
      {false, false, true, {false, false, true, false}, "Highlighter colours"},
      {false, true, false, {false, true, true, false}, "Highlighter colours"},
      {true, false, false, {true, false, false, true}, "Text colours"},
      {true, false, true, {true, true, true, false}, "Highlighter colours"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dotModeFor(c.text, c.pdf, c.hlTool), c.mode) << c.text << c.pdf << c.hlTool;
    EXPECT_EQ(colourPanelTitle(c.mode), c.title);
  }
}

// ---- The screen on a real editor.

// A main loop for the editor's file thread: posts from any thread, run by the test's pump.
class TestLoop final : public shell::Loop {
 public:
  // Dropping a closure never run can post again (a released busy token does).
  ~TestLoop() override {
    for (;;) {
      std::deque<std::function<void()>> posted;
      decltype(timers_) timers;
      {
        std::lock_guard lock(m_);
        if (posted_.empty() && timers_.empty()) break;
        posted.swap(posted_);
        timers.swap(timers_);
      }
    }
  }
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    std::lock_guard lock(m_);
    const TimerId id = next_++;
    timers_[id] = {std::chrono::steady_clock::now() + delay, std::move(fn)};
    return id;
  }
  void cancel(TimerId id) override {
    std::lock_guard lock(m_);
    timers_.erase(id);
  }
  void post(std::function<void()> fn) override {
    std::lock_guard lock(m_);
    posted_.push_back(std::move(fn));
  }
  // Runs what is due until `done` holds or ten seconds passed: a bound for a stuck run, far
  // above what a loaded machine under the sanitizers needs to read or write a note.
  template <class Pred>
  bool pumpUntil(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::function<void()> fn;
      {
        std::lock_guard lock(m_);
        if (!posted_.empty()) {
          fn = std::move(posted_.front());
          posted_.pop_front();
        } else {
          for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.first <= std::chrono::steady_clock::now()) {
              fn = std::move(it->second.second);
              timers_.erase(it);
              break;
            }
        }
      }
      if (fn) fn();
      else std::this_thread::yield();
    }
    return true;
  }

 private:
  std::mutex m_;
  TimerId next_ = 1;
  std::map<TimerId, std::pair<std::chrono::steady_clock::time_point, std::function<void()>>> timers_;
  std::deque<std::function<void()>> posted_;
};

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    host().reset();
    shell::Ds::setAnimationsOff(true);
  }
  void TearDown() override {
    host().reset();
    // The views' file threads post to the loop and write the folder until their final saves.
    EXPECT_TRUE(loop.pumpUntil([this] { return closing.allClosed(); }));
    shell::Ds::setAnimationsOff(false);
  }
  toolkit::Host& host() { return toolkit::Host::instance(); }

  InkPage& mount(double width, double height = 720, InkPageArgs args = {}) {
    args.dir = dir.path;
    closing.watch(args);
    if (!args.pins) args.pins = [this](const std::string& tool) { return stored[tool]; };
    if (!args.setPins) args.setPins = [this](const std::string& tool, const std::vector<std::int64_t>& v) { stored[tool] = v; };
    auto page = std::make_unique<InkPage>(std::move(args), nullptr, loop);
    InkPage* raw = page.get();
    host().setViewport(width, height, 1);
    host().setRoot(std::move(page));
    EXPECT_TRUE(loop.pumpUntil([raw] { return raw->state().loaded(); }));
    settle();
    return *raw;
  }
  // Runs frames (and what they post) until the bars caught up.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      host().frame(clock += 0.02);
      if (auto* page = dynamic_cast<InkPage*>(host().root())) {
        refreshScreen(*page);
        toolkit::renderHost(host());
      }
      loop.pumpUntil([] { return true; });
    }
  }
  bool shows(const InkPage& page, const std::string& key) {
    const auto keys = screenKeys(page);
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
  Color pixel(const toolkit::Image& img, int x, int y) {
    const std::uint8_t* p = img.data() + y * img.stride() + x * 4;
    return Color::fromARGB(p[3], p[2], p[1], p[0]);
  }

  testing::TempDir dir;
  TestLoop loop;
  testing::ClosingViews closing;
  double clock = 1;
  std::map<std::string, std::optional<std::vector<std::int64_t>>> stored;
};

TEST_F(Screen, AWindow600WideShowsTheDesignBarAndOneNarrowerTheClassicBar) {
  {
    InkPage& page = mount(600);
    EXPECT_TRUE(designInUse(page));
    for (const char* key : {"Notes", "note-title", "Close note", "Pages", "Undo", "Redo", "Pen", "Text highlighter",
                            "Eraser", "Lasso", "Picture", "Hand and mouse draw too", "Add a page", "Share", "More", "shelf"})
      EXPECT_TRUE(shows(page, key)) << key;
    EXPECT_FALSE(shows(page, "Screenshot"));
    EXPECT_EQ(page.pageArea().y, 117);
    // The design bar's buttons are announced by their labels, an inert one as disabled.
    const auto undo = shell::accessibleNodeOf(shell::findAccessible(&page, "Undo"));
    ASSERT_TRUE(undo);
    EXPECT_FALSE(undo->enabled);
    ASSERT_TRUE(shell::findAccessible(&page, "Share"));
    EXPECT_EQ(page.handIn().front().first, "Save as PDF\u2026");
    const toolkit::Image img = toolkit::renderHost(host());
    EXPECT_EQ(pixel(img, 590, 20), Color(0xFFE3E8F1));  // the tab row
    EXPECT_EQ(pixel(img, 590, 80), Color(0xFFFAFBFC));  // the tool bar
  }
  host().reset();
  {
    InkPage& page = mount(599.9);
    EXPECT_FALSE(designInUse(page));
    for (const char* key : {"Notes", "Pages", "note-title", "Undo", "Redo", "More", "Pen", "Eraser", "Text highlighter",
                            "Lasso", "Hand and mouse draw too", "Picture", "Screenshot", "More colours"})
      EXPECT_TRUE(shows(page, key)) << key;
    EXPECT_FALSE(shows(page, "Share"));
    EXPECT_FALSE(shows(page, "shelf"));
    EXPECT_EQ(page.handIn().front().first, "Save a copy\u2026");
    EXPECT_EQ(page.pageArea().y, 105);
    const toolkit::Image img = toolkit::renderHost(host());
    EXPECT_EQ(pixel(img, 300, 1), Color(0xFF4F7CF7));  // the accent line
    // The bottom strip comes with something to act on: a lasso selection here.
    EXPECT_FALSE(shows(page, "styling-strip"));
    page.pen()->choose(Tool::lasso);
    page.pen()->lassoSelect(LassoIds{{"s1"}, {}, {}});
    page.markNeedsPaint();
    settle();
    EXPECT_TRUE(shows(page, "styling-strip"));
    EXPECT_TRUE(shows(page, "Delete selection"));
    EXPECT_EQ(page.pageArea().bottom(), 720 - 51);
  }
}

TEST_F(Screen, EveryToolAndModeIsReachableFromTheBarsIncludingMouseDrawing) {
  for (double width : {1280.0, 500.0}) {
    host().reset();
    InkPage& page = mount(width);
    PenInput& pen = *page.pen();
    ASSERT_TRUE(tapScreenControl(page, "Hand and mouse draw too"));
    EXPECT_TRUE(pen.handDraws) << width;
    ASSERT_TRUE(tapScreenControl(page, "Eraser"));
    EXPECT_EQ(pen.tool, Tool::eraser);
    settle();
    ASSERT_TRUE(tapScreenControl(page, "Rub out"));
    EXPECT_TRUE(pen.rubsOut);
    settle();
    ASSERT_TRUE(tapScreenControl(page, "Erase whole line"));
    EXPECT_FALSE(pen.rubsOut);
    ASSERT_TRUE(tapScreenControl(page, "Eraser"));
    EXPECT_EQ(pen.tool, Tool::pen);  // a second press goes back to the pen
    ASSERT_TRUE(tapScreenControl(page, "Lasso"));
    EXPECT_EQ(pen.tool, Tool::lasso);
    ASSERT_TRUE(tapScreenControl(page, "Text highlighter"));
    EXPECT_EQ(pen.tool, Tool::highlighter);
    ASSERT_TRUE(tapScreenControl(page, "Pen"));
    EXPECT_EQ(pen.tool, Tool::pen);
    settle();
    EXPECT_EQ(editorPopup(page), std::nullopt);
    ASSERT_TRUE(tapScreenControl(page, "Pen"));  // the pen again: its panel
    EXPECT_EQ(editorPopup(page), PopupKind::pen);
    // Nothing to undo: the button is there but inert.
    EXPECT_FALSE(tapScreenControl(page, "Undo"));
  }
}

TEST_F(Screen, TheShelfFollowsTheToolAndItsWidthButtonsSetThePenStyle) {
  std::string stored;
  InkPageArgs args;
  args.onPenStyle = [&stored](const std::string& json) { stored = json; };
  InkPage& page = mount(1280, 720, args);
  for (const char* key : {"pen-size:2.2", "pen-size:3.0", "pen-size:4.5", "ink:ff111111", "More colours"})
    EXPECT_TRUE(shows(page, key)) << key;
  ASSERT_TRUE(tapScreenControl(page, "pen-size:4.5"));
  EXPECT_EQ(penStyleOf(page).size, 4.5);
  EXPECT_NE(stored.find("\"size\":4.5"), std::string::npos);
  tapScreenControl(page, "Text highlighter");
  settle();
  EXPECT_TRUE(shows(page, "marker-size:8.0"));
  EXPECT_TRUE(shows(page, "hl:fffeeab7"));
  EXPECT_FALSE(shows(page, "pen-size:3.0"));
  tapScreenControl(page, "Eraser");
  settle();
  EXPECT_TRUE(shows(page, "Rub out"));
  EXPECT_FALSE(shows(page, "More colours"));
  tapScreenControl(page, "Lasso");
  settle();
  EXPECT_FALSE(shows(page, "shelf"));  // nothing to offer: no shelf at all
}

TEST_F(Screen, TheTextBoxToolStopsDrawingInTheDesignLayoutAndAToolPressLeavesIt) {
  InkPage& page = mount(500);
  ASSERT_TRUE(tapScreenControl(page, "Text box"));
  EXPECT_TRUE(textToolOn(page));
  EXPECT_FALSE(page.pen()->textMode);  // the classic layout keeps pens drawing
  host().setViewport(1280, 720, 1);
  settle();
  ASSERT_TRUE(designInUse(page));
  EXPECT_TRUE(page.pen()->textMode);
  EXPECT_FALSE(shows(page, "shelf"));
  // The pen is the tool already, yet the press only leaves the text-box mode: no pen panel.
  ASSERT_TRUE(tapScreenControl(page, "Pen"));
  EXPECT_FALSE(textToolOn(page));
  EXPECT_FALSE(page.pen()->textMode);
  EXPECT_EQ(editorPopup(page), std::nullopt);
  EXPECT_EQ(page.pen()->tool, Tool::pen);
  settle();
  EXPECT_TRUE(shows(page, "shelf"));
  // Starting a snip leaves the text-box tool as well.
  setTextTool(page, true);
  toggleSnip(page);
  EXPECT_FALSE(textToolOn(page));
  EXPECT_TRUE(snipping(page));
  toggleSnip(page);
}

TEST_F(Screen, AChosenPictureOffersItsDeleteInTheShelfAsOneUndoStep) {
  InkPage& page = mount(1280);
  InkPageState& s = page.state();
  const PgRef pg = s.column().pages().front();
  s.column().enter(pg);
  s.journal().commit(pg->doc().withPictures({notes::Picture{"p1", "assets/p1.png", {100, 100, 300, 200}}}));
  settle();
  EXPECT_FALSE(shows(page, "Delete picture"));
  const toolkit::Point local{(200 + pg->x) * s.column().scale() + s.column().offset().x, (150 + pg->top) * s.column().scale() + s.column().offset().y};
  ASSERT_TRUE(pictureTap(page, local));
  page.markNeedsPaint();
  settle();
  ASSERT_TRUE(shows(page, "Delete picture"));
  EXPECT_FALSE(shows(page, "pen-size:3.0"));  // the action takes the shelf's place
  ASSERT_TRUE(tapScreenControl(page, "Delete picture"));
  EXPECT_TRUE(pg->doc().pictures().empty());
  settle();
  EXPECT_FALSE(shows(page, "Delete picture"));
  s.journal().undoAny();
  EXPECT_EQ(pg->doc().pictures().size(), 1u);
}

TEST_F(Screen, OtherOpenNotesShowAsTabsAndClosingThisOneClosesItsTab) {
  std::vector<std::string> opened, closed;
  InkPageArgs args;
  args.tabKey = "b.pdf";
  args.tabs = [] { return std::vector<EditorTab>{{"a.pdf", "Algebra"}, {"b.pdf", "Biology"}}; };
  args.openTab = [&opened](const std::string& p) { opened.push_back(p); };
  args.closeTab = [&closed](const std::string& p) { closed.push_back(p); };
  InkPage& page = mount(1280, 720, args);
  EXPECT_TRUE(shows(page, "tab:a.pdf"));
  EXPECT_FALSE(shows(page, "tab:b.pdf"));
  ASSERT_TRUE(tapScreenControl(page, "tab:a.pdf"));
  ASSERT_TRUE(tapScreenControl(page, "Close note"));
  loop.pumpUntil([&] { return opened.size() == 1 && closed.size() == 1; });
  EXPECT_EQ(opened, std::vector<std::string>{"a.pdf"});
  EXPECT_EQ(closed, std::vector<std::string>{"b.pdf"});
}

TEST_F(Screen, ThePagePillShowsFromTwoPagesAtTheBottomLeft) {
  InkPage& page = mount(1280);
  EXPECT_FALSE(shows(page, "page-pill"));
  page.state().column().addPage(0);
  page.markNeedsPaint();
  settle();
  ASSERT_TRUE(shows(page, "page-pill"));
  EXPECT_EQ(toolkit::Rect(*screenControl(page, "page-pill")).x, 16);
}

TEST_F(Screen, TheFilingChipShowsWholeOrStandsBackWhereTheBarHasNoRoom) {
  auto withFiling = [] {
    InkPageArgs a;
    a.filing = []() -> std::optional<std::string> { return std::nullopt; };
    return a;
  };
  // Wide: the chip shows its label in front of the other buttons.
  {
    InkPage& page = mount(1280, 720, withFiling());
    ASSERT_TRUE(shows(page, "file-note"));
    const toolkit::Rect chip(*screenControl(page, "file-note"));
    const toolkit::Rect add(*screenControl(page, "Add a page"));
    EXPECT_GT(chip.width, 100);
    EXPECT_LE(chip.x + chip.width, add.x);
    ASSERT_TRUE(shell::findAccessible(&page, "Save to folder"));
  }
  // At 600 the right group has no room left for it: it stands back whole instead of a
  // squeezed sliver whose icon spills over "Add a page".
  host().reset();
  InkPage& page = mount(600, 720, withFiling());
  const auto chip = screenControl(page, "file-note");
  EXPECT_TRUE(!chip || chip->width == 0) << chip->width;
}

TEST_F(Screen, ThePagePillHugsItsTextInsteadOfSpanningThePageArea) {
  for (double width : {1280.0, 640.0}) {
    InkPage& page = mount(width);
    page.state().column().addPage(0);
    page.markNeedsPaint();
    settle();
    ASSERT_TRUE(shows(page, "page-pill")) << width;
    const toolkit::Rect pill(*screenControl(page, "page-pill"));
    // "1 of 2" in Inter 14 with 14 at each side: far narrower than any window.
    EXPECT_GT(pill.width, 40) << width;
    EXPECT_LT(pill.width, 120) << width;
    EXPECT_LE(pill.x + pill.width, width - 16) << width;
    EXPECT_EQ(pill.height, 38) << width;
  }
}

TEST_F(Screen, TheChosenToolStandsHighestInTheCaseAndTheOthersSinkOver180Ms) {
  InkPage& page = mount(1280);
  EXPECT_EQ(caseLift(page, CaseKind::pen), 10);
  EXPECT_EQ(caseLift(page, CaseKind::eraser), 26);
  tapScreenControl(page, "Eraser");
  settle();
  host().frame(clock += 0.05);
  const double midway = *caseLift(page, CaseKind::eraser);
  EXPECT_GT(midway, 10);
  EXPECT_LT(midway, 26);
  host().frame(clock += 0.2);
  host().frame(clock += 0.01);
  EXPECT_EQ(caseLift(page, CaseKind::eraser), 10);
  EXPECT_EQ(caseLift(page, CaseKind::pen), 26);
}

TEST_F(Screen, DotsSetTheColourInUseAndPinsAreStoredForTheDevice) {
  InkPage& page = mount(1280);
  PenInput& pen = *page.pen();
  ASSERT_TRUE(tapScreenControl(page, "ink:ff4f7cf7"));
  EXPECT_EQ(pen.penColour, 0xFF4F7CF7u);
  settle();
  // The colour panel: a swatch outside the pins becomes the colour and shows last, unpinned.
  ASSERT_TRUE(tapScreenControl(page, "More colours"));
  EXPECT_EQ(editorPopup(page), PopupKind::colours);
  ASSERT_TRUE(tapScreenControl(page, "pick:ff0ea5e9"));
  EXPECT_EQ(pen.penColour, 0xFF0EA5E9u);
  EXPECT_EQ(editorPopup(page), std::nullopt);
  settle();
  EXPECT_TRUE(shows(page, "ink:ff0ea5e9"));
  // Pin editing: the check follows, the list is stored whole.
  tapScreenControl(page, "More colours");
  tapScreenControl(page, "Edit pinned colours");
  ASSERT_TRUE(tapScreenControl(page, "pick:ffdc2626"));
  EXPECT_EQ(editorPopup(page), PopupKind::colours);  // stays open while editing
  ASSERT_TRUE(stored["pen"]);
  EXPECT_EQ(stored["pen"]->size(), 8u);
  EXPECT_EQ(stored["pen"]->back(), 0xFFDC2626);
  // The highlighter's panel and its any-colour view.
  closeEditorPopup(page);
  tapScreenControl(page, "Text highlighter");
  settle();
  tapScreenControl(page, "More colours");
  tapScreenControl(page, "Any colour");
  EXPECT_TRUE(shows(page, "Back to colours"));
}

TEST_F(Screen, APressHeldWhileTheBarsChangeStillTaps) {
  InkPage& page = mount(1280);
  const auto r = screenControl(page, "Eraser");
  ASSERT_TRUE(r);
  toolkit::PointerEvent e;
  e.phase = toolkit::PointerPhase::Down;
  e.position = {r->x + 20, r->y + 50};
  e.button = 1;
  e.buttons = toolkit::kPrimaryButton;
  host().pointer(e);
  page.state().note().rename("Renamed elsewhere");  // the bar would show a new title
  page.markNeedsPaint();
  settle();
  e.phase = toolkit::PointerPhase::Up;
  e.buttons = 0;
  host().pointer(e);
  settle();
  EXPECT_EQ(page.pen()->tool, Tool::eraser);
}

// Escape closes the open popup wherever the keyboard focus is, and does nothing else then: the
// page text or the text box being written keeps its focus.
// Renaming from the design bar's tab, where the title stands small: the field holds the whole
// title (it is written larger there) and stays inside the window.
TEST_F(Screen, TheTitleFieldOfTheTabHoldsTheWholeTitle) {
  InkPageArgs a;
  a.title = "Physics homework for Monday";
  InkPage& page = mount(1280, 720, a);
  ASSERT_TRUE(tapScreenControl(page, "note-title"));
  settle();
  toolkit::View* field = host().focusedView();
  ASSERT_NE(field, nullptr);
  const toolkit::Rect r = field->rectToRoot(field->bounds());
  const double title = toolkit::TextLayout::fromUtf8(a.title, shell::Ds::manrope(700, shell::Ds::ink, 16, 1.25)).width();
  EXPECT_GE(r.width, title);
  EXPECT_LE(r.right(), 1280);
}

TEST_F(Screen, EscapeClosesTheOpenPopupWhereverTheFocusIs) {
  enum class Focus { popup, editor, nothing, pageText, textBox, title };
  struct Case {
    const char* name;
    Focus focus;
  };
  static constexpr Case kCases[] = {{"popup", Focus::popup},
                                    {"editor", Focus::editor},
                                    {"nothing", Focus::nothing},
                                    {"page text", Focus::pageText},
                                    {"text box", Focus::textBox},
                                    {"title", Focus::title}};
  for (const PopupKind popup : {PopupKind::colours, PopupKind::pen}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(popupWord(popup)) + ", focus on " + c.name);
      host().reset();
      InkPage& page = mount(1280);
      const PgRef pg = page.state().column().pages().at(0);
      // A text being edited when the popup opens (opening one closes an open popup).
      if (c.focus == Focus::pageText) ASSERT_TRUE(placePageCaret(page, pg, {40, 20}));
      if (c.focus == Focus::textBox) ASSERT_TRUE(newTextBoxAt(page, pg, {100, 300}));
      settle();
      if (popup == PopupKind::colours) {
        ASSERT_TRUE(tapScreenControl(page, "More colours"));
      } else {
        ASSERT_TRUE(tapScreenControl(page, "Pen"));
        settle();
        if (!editorPopup(page)) ASSERT_TRUE(tapScreenControl(page, "Pen"));
      }
      settle();
      ASSERT_EQ(editorPopup(page), popup);
      // Focus that moved while the popup stayed open (a text field taking its caret back).
      switch (c.focus) {
        case Focus::popup: break;
        case Focus::editor: page.requestFocus(); break;
        case Focus::nothing: host().setFocus(nullptr); break;
        case Focus::pageText: ASSERT_TRUE(placePageCaret(page, pg, {40, 20})); break;
        case Focus::textBox: break;  // the box kept the focus the popup left it
        case Focus::title: ASSERT_TRUE(tapScreenControl(page, "note-title")); break;
      }
      settle();
      ASSERT_EQ(editorPopup(page), popup) << "the popup stays open while the focus moves";
      testing::sendKey(toolkit::keys::kEscape);
      settle();
      EXPECT_EQ(editorPopup(page), std::nullopt);
      if (c.focus == Focus::pageText) {
        EXPECT_TRUE(pageTextFocused(page)) << "Escape went to the popup only";
      }
      if (c.focus == Focus::textBox) {
        EXPECT_TRUE(editingTextBox(page)) << "Escape went to the popup only";
      }
      if (c.focus == Focus::title) {
        EXPECT_TRUE(host().wantsTextInput()) << "Escape went to the popup only";
      }
    }
  }
}

// A narrow editor closed while its page text is written fades out without the format strip at
// its bottom (the home screen shrinks the closed editor out over some frames).
TEST_F(Screen, ANarrowEditorClosedWhileWritingShowsNoFormatStripAsItGoes) {
  InkPage& page = mount(420, 860);
  ASSERT_TRUE(placePageCaret(page, page.state().column().pages().at(0), {40, 20}));
  settle();
  ASSERT_TRUE(shows(page, "styling-strip"));
  page.close();
  settle();
  EXPECT_FALSE(shows(page, "styling-strip"));
  EXPECT_EQ(page.pageArea().bottom(), 860);
}

// With nothing focused a key goes to the window's root: an editor below the root still closes
// its popup on Escape.
TEST_F(Screen, EscapeWithNothingFocusedClosesThePopupOfAnEditorBelowTheRoot) {
  InkPageArgs args;
  args.dir = dir.path;
  closing.watch(args);
  auto owned = std::make_unique<InkPage>(std::move(args), nullptr, loop);
  InkPage& page = *owned;
  host().setViewport(1280, 720, 1);
  host().setRoot(std::make_unique<toolkit::Padding>(toolkit::Insets{}, std::move(owned)));
  ASSERT_TRUE(loop.pumpUntil([&page] { return page.state().loaded(); }));
  for (int i = 0; i < 4; ++i) {
    host().frame(clock += 0.02);
    refreshScreen(page);
    toolkit::renderHost(host());
    loop.pumpUntil([] { return true; });
  }
  ASSERT_TRUE(tapScreenControl(page, "More colours"));
  ASSERT_EQ(editorPopup(page), PopupKind::colours);
  host().setFocus(nullptr);
  toolkit::KeyEvent e;
  e.keyval = toolkit::keys::kEscape;
  host().key(e);
  EXPECT_EQ(editorPopup(page), std::nullopt);
}

// The format strip's popups hang from the controls that open them, pressed with the pointer.
TEST_F(Screen, TheStripsPopupsHangFromTheControlsThatOpenThem) {
  InkPage& page = mount(1280);
  ASSERT_TRUE(newTextBoxAt(page, page.state().column().pages().at(0), {100, 300}));
  settle();
  struct Case {
    const char* label;  // the control's tooltip, as it starts
    PopupKind kind;
  };
  for (const Case& c : {Case{"Text style, ", PopupKind::style}, Case{"Line spacing", PopupKind::box}}) {
    SCOPED_TRACE(c.label);
    std::function<toolkit::View*(toolkit::View*)> find = [&](toolkit::View* v) -> toolkit::View* {
      if (auto* d = dynamic_cast<shell::DockButton*>(v); d && d->label().rfind(c.label, 0) == 0) return d;
      if (auto* p = dynamic_cast<shell::DsPressable*>(v); p && p->options().label.rfind(c.label, 0) == 0) return p;
      for (const auto& ch : v->children())
        if (toolkit::View* hit = find(ch.get())) return hit;
      return nullptr;
    };
    toolkit::View* control = find(&page);
    ASSERT_NE(control, nullptr);
    const toolkit::Rect at = control->rectToRoot(control->bounds());
    toolkit::PointerEvent e;
    e.phase = toolkit::PointerPhase::Down;
    e.position = at.center();
    e.button = 1;
    e.buttons = toolkit::kPrimaryButton;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    e.buttons = 0;
    host().pointer(e);
    settle();
    ASSERT_EQ(editorPopup(page), c.kind);
    const auto box = editorPopupBox(page);
    ASSERT_TRUE(box);
    const toolkit::Rect anchor = toolkit::Rect::fromPointSize(page.fromRoot({at.x, at.y}), at.size());
    EXPECT_LT(box->x, anchor.right()) << "the popup stands under its control";
    EXPECT_GT(box->right(), anchor.x) << "the popup stands under its control";
    ASSERT_TRUE(closeEditorPopup(page));
    settle();
  }
}

// The editor has one popup slot: whatever opened a popup (a bar button, the format items, the
// text's context menu, a page menu), opening another closes it. Opened with the pointer, none of
// them takes the focus from the text box being written.
TEST_F(Screen, OpeningAnyPopupClosesTheOpenOneAndLeavesTheFocusWhereItWas) {
  struct Opener {
    PopupKind kind;
    void (*open)(InkPage&);
  };
  static constexpr Opener kOpeners[] = {
      {PopupKind::colours, [](InkPage& p) { tapScreenControl(p, "More colours"); }},
      {PopupKind::pen, [](InkPage& p) { tapScreenControl(p, "Pen"); }},
      {PopupKind::style, [](InkPage& p) { toggleStripPopup(p, PopupKind::style); }},
      {PopupKind::box, [](InkPage& p) { toggleStripPopup(p, PopupKind::box); }},
      {PopupKind::text, [](InkPage& p) { openTextMenu(p, {300, 400}); }},
      {PopupKind::more, [](InkPage& p) { p.press(InkPage::Command::more); }},
      {PopupKind::add, [](InkPage& p) { p.press(InkPage::Command::addMenu); }},
      {PopupKind::handin, [](InkPage& p) { p.press(InkPage::Command::share); }},
      {PopupKind::page, [](InkPage& p) { p.openPageMenu(p.state().column().pages().at(0), toolkit::Point{500, 400}); }},
  };
  for (const Opener& first : kOpeners)
    for (const Opener& second : kOpeners) {
      if (&first == &second) continue;
      SCOPED_TRACE(std::string(popupWord(first.kind)) + " then " + std::string(popupWord(second.kind)));
      host().reset();
      InkPage& page = mount(1280);
      ASSERT_TRUE(newTextBoxAt(page, page.state().column().pages().at(0), {100, 300}));
      settle();
      const toolkit::View* writing = host().focusedView();
      ASSERT_NE(writing, nullptr);
      first.open(page);
      settle();
      ASSERT_EQ(editorPopup(page), first.kind);
      EXPECT_EQ(host().focusedView(), writing);
      second.open(page);
      settle();
      EXPECT_EQ(editorPopup(page), second.kind);
      EXPECT_EQ(host().focusedView(), writing);
      EXPECT_TRUE(editingTextBox(page));
    }
}

// Menus and panels stand over the floating shelf: where the Add menu and the shelf overlap, the
// menu's row is what shows and what a press reaches.
TEST_F(Screen, TheAddMenuStandsOverTheShelf) {
  InkPage& page = mount(700);
  ASSERT_TRUE(tapScreenControl(page, "Text highlighter"));
  settle();
  ASSERT_TRUE(page.press(InkPage::Command::addMenu));
  settle();
  ASSERT_EQ(editorPopup(page), PopupKind::add);
  const auto shelf = screenControl(page, "shelf");
  const auto row = screenControl(page, "Add: Add a note page");
  ASSERT_TRUE(shelf && row);
  const toolkit::Rect both = shelf->intersected(*row);
  ASSERT_FALSE(both.isEmpty()) << "the test needs the menu over the shelf";
  const toolkit::Point at = page.toRoot(both.center());
  bool inRow = false;
  for (toolkit::View* v = host().root()->hitTest(at); v; v = v->parent())
    if (dynamic_cast<shell::DsMenuRow*>(v)) inRow = true;
  EXPECT_TRUE(inRow);
  // The row's white ground is painted over the shelf's coloured dots and buttons.
  const toolkit::Image img = toolkit::renderHost(host());
  int shelfInk = 0;
  for (double x = both.x + 2; x < both.right() - 2; x += 1) {
    const Color c = pixel(img, static_cast<int>(x), static_cast<int>(both.y + 1));
    if (c.argb != 0xFFFFFFFF) ++shelfInk;
  }
  EXPECT_EQ(shelfInk, 0);
}

// A picture file is placed centred across the page and chosen; a name without a "." is kept as
// png; a file that is no picture says so where the user sees it and changes nothing.
TEST_F(Screen, AddedPicturesStandCentredAndChosenAndAFileThatIsNoneSaysSo) {
  InkPage& page = mount(1280);
  const PgRef pg = page.state().column().pages().at(0);
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\xc8\0\0\0\x64\x08\x02\0\0\0", 29);
  const std::filesystem::path scan = dir.path / "scan";
  ASSERT_TRUE(base::SwapFile::write(scan, png, base::SwapFile::Folders::MustExist));
  addPictureFile(page, scan);
  ASSERT_TRUE(loop.pumpUntil([&] { return !pg->doc().pictures().empty(); }));
  const notes::Picture placed = pg->doc().pictures().back();
  EXPECT_DOUBLE_EQ(placed.rect.left, 260);
  EXPECT_DOUBLE_EQ(placed.rect.right, 460);
  EXPECT_TRUE(placed.source.ends_with(".png")) << placed.source;
  EXPECT_TRUE(pictureChosen(page));

  const std::filesystem::path words = dir.path / "words.png";
  ASSERT_TRUE(base::SwapFile::write(words, "just some words", base::SwapFile::Folders::MustExist));
  addPictureFile(page, words);
  ASSERT_TRUE(loop.pumpUntil([&] { return !page.problem().empty(); }));
  EXPECT_EQ(page.problem().rfind("This picture could not be opened", 0), 0u) << page.problem();
  EXPECT_EQ(pg->doc().pictures().size(), 1u);
  settle();
  const toolkit::Image img = toolkit::renderHost(host());
  EXPECT_EQ(pixel(img, 640, 700).argb, 0xFF2B2F36u) << "the message shows at the foot of the window";
}

// The tool keys of the sheet take Ctrl or Meta alike, and never both at once.
TEST_F(Screen, ToolDigitsWorkWithCtrlOrMeta) {
  InkPage& page = mount(1280);
  page.requestFocus();
  auto press = [](std::uint32_t keyval, std::uint32_t mods) {
    testing::sendKey(keyval, mods);
  };
  struct Case {
    std::uint32_t key, mods;
    Tool tool;
  };
  const Case cases[] = {{'3', toolkit::kSuper, Tool::eraser},
                        {'2', toolkit::kControl, Tool::highlighter},
                        {'4', toolkit::kSuper, Tool::lasso},
                        {'1', toolkit::kControl | toolkit::kSuper, Tool::lasso},  // both: no tool key
                        {'1', toolkit::kSuper, Tool::pen}};
  for (const Case& c : cases) {
    press(c.key, c.mods);
    EXPECT_EQ(page.pen()->tool, c.tool) << char(c.key) << " " << c.mods;
  }
}

// A bar menu opened from its focused button with the keyboard takes the focus in (its first
// row), and Escape closes it and gives the focus back to the button.
TEST_F(Screen, AMenuOpenedWithTheKeyboardTakesTheFocusAndGivesItBack) {
  InkPage& page = mount(599);  // the classic bar's buttons take the keyboard
  const auto more = screenControl(page, "More");
  ASSERT_TRUE(more);
  toolkit::View* button = host().root()->hitTest(page.toRoot(more->center()));
  while (button && !button->focusable()) button = button->parent();
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button, &page);
  button->requestFocus();
  auto press = [](std::uint32_t keyval) {
    testing::sendKey(keyval);
  };
  press(toolkit::keys::kReturn);
  settle();
  ASSERT_EQ(editorPopup(page), PopupKind::more);
  bool inRow = false;
  for (toolkit::View* v = host().focusedView(); v; v = v->parent())
    if (dynamic_cast<shell::DsMenuRow*>(v)) inRow = true;
  EXPECT_TRUE(inRow) << "the first row has the focus";
  press(toolkit::keys::kEscape);
  settle();
  EXPECT_EQ(editorPopup(page), std::nullopt);
  // The bars were made anew while the menu was open: the focus is on the "More" button there.
  toolkit::View* now = host().root()->hitTest(page.toRoot(screenControl(page, "More")->center()));
  while (now && !now->focusable()) now = now->parent();
  EXPECT_EQ(host().focusedView(), now);
  EXPECT_NE(now, &page);
}

// At the top of a note the design layout's floating shelf stands above the page text's first
// line, in every design width, also after "Reset view"; the classic bar has no shelf over it.
TEST_F(Screen, TheShelfNeverCoversTheFirstLineAtTheTopOfANote) {
  for (double width : {600.0, 700.0, 1280.0})
    for (bool panel : {false, true}) {
    SCOPED_TRACE(std::to_string(width) + (panel ? " with the pages panel" : ""));
    host().reset();
    InkPage& page = mount(width);
    if (panel) {
      ASSERT_TRUE(page.press(InkPage::Command::pages));
      settle();
    }
    ASSERT_TRUE(page.press(InkPage::Command::more));
    ASSERT_TRUE(tapScreenControl(page, "Reset view"));
    settle();
    const InkPageState& s = page.state();
    const auto shelf = screenControl(page, "shelf");
    ASSERT_TRUE(shelf);
    const double firstLine = page.pageArea().y + s.column().offset().y + (s.column().pages().at(0)->top + kPageTextTop) * s.column().scale();
    EXPECT_GE(firstLine, shelf->bottom());
  }
}

// Switching popups: the new one counts at once while the old one fades out for 90 ms, then goes.
TEST_F(Screen, ASwitchedPopupFadesOutWhileTheNewOneFadesIn) {
  shell::Ds::setAnimationsOff(false);
  InkPage& page = mount(1280);
  ASSERT_TRUE(tapScreenControl(page, "More colours"));
  for (int i = 0; i < 10; ++i) settle();
  ASSERT_EQ(editorPopup(page), PopupKind::colours);
  ASSERT_TRUE(tapScreenControl(page, "Pen"));
  EXPECT_EQ(editorPopup(page), PopupKind::pen);
  host().frame(clock += 0.03);
  EXPECT_TRUE(shows(page, "pick:ffdc2626")) << "the colour panel is still fading out";
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_FALSE(shows(page, "pick:ffdc2626"));
  EXPECT_EQ(editorPopup(page), PopupKind::pen);
  shell::Ds::setAnimationsOff(true);
}

}  // namespace
}  // namespace vellumor::editor
