#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

#include "canvas/canvas.h"
#include "canvas/canvas_editor.h"
#include "canvas/canvas_file.h"
#include "editor/canvas_pages.h"
#include "editor/pen_input.h"
#include "editor_fixture.h"
#include "temp_dir.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"

namespace vellumor::editor {
namespace {

namespace fs = std::filesystem;
using canvas::CanvasDoc;
using testing::TempDir;
using toolkit::Point;
using toolkit::PointerEvent;
using toolkit::PointerKind;
using toolkit::PointerPhase;

CanvasDoc oneCard(const std::string& text = "Photosynthesis") {
  CanvasDoc d;
  canvas::CNode n;
  n.id = "a1";
  n.type = "text";
  n.rect = {0, 0, 240, 120};
  n.color = "4";
  n.text = text;
  d.nodes.push_back(n);
  return d;
}

// File work held back until the test lets it run, so a test can look between queueing and
// writing; `done` goes through the loop like the real queue.
class HeldBackground final : public Background {
 public:
  explicit HeldBackground(testing::FakeLoop& loop) : loop_(loop) {}
  void run(std::function<void()> work, std::function<void()> done) override {
    jobs_.push_back({std::move(work), std::move(done)});
    if (!hold) runAll();
  }
  void runAll() {
    while (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      if (job.first) job.first();
      if (job.second) loop_.post(std::move(job.second));
    }
    loop_.drain();
  }
  bool hold = false;

 private:
  testing::FakeLoop& loop_;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs_;
};

// A note with a canvas page first and a note page after it.
struct CanvasNote : ::testing::Test {
  TempDir dir;
  testing::FakeLoop loop;
  HeldBackground io{loop};
  std::unique_ptr<InkPageState> state;
  std::optional<SaveOutcome> closed;
  PageEntry mapEntry = PageEntry::canvas();
  // What the canvas editor was opened with, and its change callback.
  std::vector<std::string> openedTitles;
  std::vector<std::size_t> openedCards;
  std::function<void(const CanvasDoc&)> onChanged;

  void makeNote(const std::optional<CanvasDoc>& map) {
    notes::Manifest m;
    m.pages = {mapEntry, PageEntry::flow()};
    ASSERT_TRUE(m.write(dir.path));
    if (map) {
      fs::create_directories(dir.path / "pages");
      ASSERT_TRUE(canvas::writeCanvasFile(dir.path / "pages" / (mapEntry.id + ".canvas"), *map));
    }
  }
  InkPageState& open(bool openMap = false, std::string title = "") {
    InkPageArgs a;
    a.dir = dir.path;
    a.title = std::move(title);
    a.openMap = openMap;
    a.onClosed = [this](SaveOutcome o) { closed = o; };
    InkPageState::Services sv;
    sv.loop = &loop;
    sv.io = &io;
    sv.nowMicros = [this] { return loop.nowMicros(); };
    sv.pushCanvas = [this](const CanvasDoc& doc, const std::string& t, std::function<void(const CanvasDoc&)> cb,
                           std::uint32_t) {
      openedTitles.push_back(t);
      openedCards.push_back(doc.nodes.size());
      onChanged = std::move(cb);
      return true;
    };
    state = std::make_unique<InkPageState>(std::move(a), std::move(sv));
    state->column().setViewport({1000, 800});
    state->load();
    loop.drain();
    return *state;
  }
  fs::path mapPath() const { return dir.path / "pages" / (mapEntry.id + ".canvas"); }
};

TEST_F(CanvasNote, LoadingReadsEachCanvasPageAndAMissingOrUnsafeFileIsEmpty) {
  makeNote(oneCard());
  InkPageState& s = open();
  ASSERT_EQ(s.column().pages().size(), 2u);
  ASSERT_TRUE(s.column().pages()[0]->canvas);
  ASSERT_EQ(s.column().pages()[0]->canvas->nodes.size(), 1u);
  EXPECT_EQ(s.column().pages()[0]->canvas->nodes[0].text, "Photosynthesis");
  EXPECT_EQ(s.column().pages()[0]->fixedHeight, 520);
  EXPECT_FALSE(s.column().pages()[1]->canvas);

  // No file, damaged text, and a page id that climbs out of the folder: all read as empty.
  TempDir other;
  PageEntry climbing = PageEntry::canvas();
  climbing.id = "../../outside";
  fs::create_directories(other.path / "pages");
  std::ofstream(other.path / "pages" / "bad.canvas") << "{not json";
  PageEntry damaged = PageEntry::canvas();
  damaged.id = "bad";
  for (const PageEntry& e : {PageEntry::canvas(), damaged, climbing}) {
    auto doc = readMap(other.path, e);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->nodes.empty());
  }
  EXPECT_FALSE(mapFile(other.path, climbing));
}

TEST_F(CanvasNote, ThePageShowsThePreviewOfItsMap) {
  makeNote(oneCard());
  InkPageState& s = open();
  auto paint = [&](const Pg& pg) {
    toolkit::Image img = toolkit::Image::create(720, 520);
    auto c = toolkit::Canvas::forImage(img);
    c->clear(toolkit::Color{0xFFFFFFFF});
    paintMapCard(*c, pg, 520, 0xFF4F7CF7);
    c.reset();
    return img;
  };
  toolkit::Image withCard = paint(*s.column().pages()[0]);
  Pg blank(PageEntry::canvas());
  toolkit::Image empty = paint(blank);
  // The card fills the middle of the preview box (24 in from the sides, 72 up from the bottom)
  // with its colour; the margins stay paper.
  // (A point inside the card and clear of the empty preview's centred words.)
  EXPECT_NE(withCard.pixel(120, 150).argb, 0xFFFFFFFFu);
  EXPECT_EQ(empty.pixel(120, 150).argb, 0xFFFFFFFFu);
  EXPECT_EQ(withCard.pixel(10, 236).argb, 0xFFFFFFFFu);
  EXPECT_EQ(withCard.pixel(710, 236).argb, 0xFFFFFFFFu);
  // Both show the pill near the bottom.
  EXPECT_NE(withCard.pixel(360, 484).argb, 0xFFFFFFFFu);
  EXPECT_NE(empty.pixel(360, 484).argb, 0xFFFFFFFFu);
}

// A connection between two cards' bottom sides bulges below the cards' bounds: the preview
// shows all of it instead of cutting it at its box.
TEST(CanvasPreview, ACurveBulgingPastTheBoundsIsNotCut) {
  const auto doc = CanvasDoc::parse(R"({"nodes":[
    {"id":"a","type":"text","x":0,"y":0,"width":100,"height":40,"text":""},
    {"id":"b","type":"text","x":400,"y":0,"width":100,"height":40,"text":""}],
    "edges":[{"id":"e","fromNode":"a","fromSide":"bottom","toNode":"b","toSide":"bottom"}]})");
  toolkit::Image img = toolkit::Image::create(700, 400);
  auto c = toolkit::Canvas::forImage(img);
  c->clear(toolkit::Color{0xFFFFFFFF});
  const toolkit::Rect box{76, 100, 548, 88};  // the grown bounds at scale 1
  paintMapPreview(*c, doc, box, 0xFF4F7CF7);
  c.reset();
  int below = 0;
  for (int y = static_cast<int>(box.bottom()) + 2; y < 400; ++y)
    for (int x = 76; x < 624; ++x) below += img.pixel(x, y).argb != 0xFFFFFFFFu;
  EXPECT_GT(below, 20) << "the curve's lowest part";
}

TEST_F(CanvasNote, AChangeInTheEditorIsStoredAndWrittenButIsNoUndoStep) {
  makeNote(std::nullopt);
  InkPageState& s = open(false, "  ");
  const PgRef map = s.column().pages()[0];
  s.maps().open(map);
  ASSERT_EQ(openedTitles, std::vector<std::string>{"Canvas"});
  EXPECT_EQ(openedCards[0], 0u);
  const auto journal = s.journal().size();
  const int tick = map->canvasTick;
  onChanged(oneCard());
  EXPECT_EQ(map->canvasTick, tick + 1);
  ASSERT_EQ(map->canvas->nodes.size(), 1u);
  EXPECT_EQ(s.journal().size(), journal);
  EXPECT_FALSE(map->inkDirty || map->textDirty);
  auto back = canvas::readCanvasFile(mapPath());
  EXPECT_FALSE(back.unreadable);
  ASSERT_EQ(back.doc.nodes.size(), 1u);
  EXPECT_EQ(back.doc.nodes[0].text, "Photosynthesis");
  // Each change writes the whole map again.
  onChanged(CanvasDoc());
  EXPECT_TRUE(canvas::readCanvasFile(mapPath()).doc.nodes.empty());
}

TEST_F(CanvasNote, ClosingWaitsForThePendingCanvasWrite) {
  makeNote(std::nullopt);
  InkPageState& s = open(false, "Biology");
  s.maps().open(s.column().pages()[0]);
  EXPECT_EQ(openedTitles, std::vector<std::string>{"Biology"});
  io.hold = true;
  onChanged(oneCard("Last edit"));
  s.dispose();
  loop.drain();
  EXPECT_FALSE(closed);
  EXPECT_FALSE(fs::exists(mapPath()));
  io.runAll();
  ASSERT_TRUE(closed);
  EXPECT_TRUE(closed->ok);
  EXPECT_EQ(canvas::readCanvasFile(mapPath()).doc.nodes.at(0).text, "Last edit");
}

TEST_F(CanvasNote, AFailedCanvasWriteIsRetriedAndReportedWhenClosing) {
  makeNote(std::nullopt);
  InkPageState& s = open();
  s.maps().open(s.column().pages()[0]);
  // A folder where the map's file must go makes every write fail.
  fs::create_directories(mapPath() / "x");
  onChanged(oneCard());
  EXPECT_TRUE(s.column().pages()[0]->canvasDirty);
  EXPECT_EQ(s.saver().status(), SaveStatus::notSaved);
  // Once the way is clear the retry writes the map.
  fs::remove_all(mapPath());
  loop.advance(3100);
  EXPECT_FALSE(s.column().pages()[0]->canvasDirty);
  EXPECT_EQ(canvas::readCanvasFile(mapPath()).doc.nodes.size(), 1u);

  // A page whose id would leave the folder is reported, never written outside it.
  const std::string id = s.column().pages()[0]->entry->id;
  s.column().pages()[0]->entry->id = "../../escape";
  onChanged(oneCard());
  EXPECT_EQ(s.saver().status(), SaveStatus::notSaved);
  EXPECT_FALSE(fs::exists(dir.path.parent_path() / "escape.canvas"));
  s.column().pages()[0]->entry->id = id;

  fs::remove_all(mapPath());
  fs::create_directories(mapPath() / "x");
  onChanged(oneCard("Lost?"));
  s.dispose();
  loop.drain();
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->ok);
}

TEST_F(CanvasNote, OpeningWithTheCanvasRequestOpensTheFirstPagesEditorAfterAFrame) {
  makeNote(oneCard());
  open(true);
  ASSERT_EQ(openedCards, std::vector<std::size_t>{1});
}

TEST_F(CanvasNote, AddingACanvasWritesTheManifestAndOpensItsEditor) {
  makeNote(std::nullopt);
  InkPageState& s = open();
  s.maps().add(1);
  loop.drain();
  ASSERT_EQ(s.column().pages().size(), 3u);
  EXPECT_TRUE(s.column().pages()[2]->isCanvas());
  EXPECT_EQ(s.column().current(), 2);
  EXPECT_EQ(openedCards, std::vector<std::size_t>{0});
  auto m = notes::Manifest::read(dir.path);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->pages.size(), 3u);
  EXPECT_EQ(m->pages[2].kind, notes::PageKind::canvas);
  // Undo takes the page out again like any added page.
  s.journal().undoAny();
  EXPECT_EQ(s.column().pages().size(), 2u);
}

// The map lives outside the note's journal: once it holds cards, no run of undo and redo in
// the note takes its page away, so the next edit cannot drop it. An empty canvas still goes
// with the undo of its adding.
TEST_F(CanvasNote, UndoAndRedoNeverTakeAwayACanvasThatHoldsCards) {
  makeNote(std::nullopt);
  InkPageState& s = open();
  const PgRef text = s.column().pages()[1];
  s.journal().setPageText(text, "before", loop.nowMicros());
  loop.advance(2000);
  s.maps().add(1);
  loop.drain();
  ASSERT_EQ(s.column().pages().size(), 3u);
  const PgRef map = s.column().pages()[2];
  ASSERT_TRUE(onChanged);
  onChanged(oneCard());
  onChanged(oneCard("Respiration"));
  loop.advance(2000);
  s.journal().setPageText(text, "before\nafter", loop.nowMicros());
  auto inNote = [&] { return s.column().indexOf(map.get()) >= 0; };
  for (const int undos : {1, 2, 3, 5}) {
    for (int i = 0; i < undos; ++i) s.journal().undoAny();
    EXPECT_TRUE(inNote()) << undos;
    for (int i = 0; i < undos; ++i) s.journal().redoAny();
    EXPECT_TRUE(inNote()) << undos;
  }
  // Undo everything, then edit: the redo tail goes, the canvas and its cards stay.
  while (s.journal().canUndo()) s.journal().undoAny();
  EXPECT_EQ(text->text, "");
  s.journal().setPageText(text, "new", loop.nowMicros());
  ASSERT_TRUE(inNote());
  ASSERT_TRUE(map->canvas);
  ASSERT_EQ(map->canvas->nodes.size(), 1u);
  EXPECT_EQ(map->canvas->nodes[0].text, "Respiration");
  loop.drain();
  auto m = notes::Manifest::read(dir.path);
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::any_of(m->pages.begin(), m->pages.end(), [&](const PageEntry& e) { return e.id == map->entry->id; }));

  // A canvas left empty is taken out by the undo of its adding.
  s.maps().add(2);
  loop.drain();
  const PgRef empty = s.column().pages()[3];
  s.journal().undoAny();
  EXPECT_LT(s.column().indexOf(empty.get()), 0);
}

// Routing of presses on a canvas page: a short tap opens it, anything else does not.
class MapHost final : public PenView, public PenPages, public InkTarget {
 public:
  testing::FakeLoop fakeLoop;
  PenPage page{&page, false, true};
  notes::Doc d;
  std::vector<const void*> opened;
  int commits = 0;

  shell::Loop& loop() override { return fakeLoop; }
  bool mounted() const override { return true; }
  bool sheet() const override { return false; }
  std::int64_t nowMicros() override { return fakeLoop.nowMicros(); }
  double scale() const override { return 1; }
  Point offset() const override { return {}; }
  void setOffset(Point) override {}
  void zoomAt(Point, double) override {}
  void viewChanged() override {}
  PenPage target() const override { return page; }
  void switchTo(Point) override {}
  bool scrollTargetSide(double) override { return false; }
  bool scrollSideAt(Point, double) override { return false; }
  const notes::Doc& doc() const override { return d; }
  void commit(notes::Doc, bool) override { ++commits; }
  void work() override {}
  void setLiveGrowth(double, double) override {}
  void repaint() override {}
  void openMap(const void* p) override { opened.push_back(p); }
};

TEST(CanvasPress, OnlyAShortStillTapOpensTheCanvasEditor) {
  struct Case {
    PointerKind kind;
    double upMs;
    Point upAt;
    bool cancel;
    bool opens;
  };
  const Case cases[] = {
      {PointerKind::Mouse, 120, {102, 101}, false, true},
      {PointerKind::Stylus, 120, {100, 100}, false, true},
      {PointerKind::Touch, 120, {103, 100}, false, true},
      {PointerKind::Mouse, 320, {100, 100}, false, false},  // held too long
      {PointerKind::Mouse, 120, {109, 100}, false, false},  // moved too far
      {PointerKind::Touch, 120, {100, 100}, true, false},   // cancelled
  };
  for (const Case& c : cases) {
    MapHost host;
    PenInput pen({host, host, host});
    auto ev = [&](PointerPhase phase, Point at, double ms) {
      PointerEvent e;
      e.kind = c.kind;
      e.phase = phase;
      e.position = at;
      e.timeSeconds = 5 + ms / 1000;
      e.buttons = phase == PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
      e.button = 1;
      return e;
    };
    pen.pointer(ev(PointerPhase::Down, {100, 100}, 0));
    pen.pointer(ev(c.cancel ? PointerPhase::Cancel : PointerPhase::Up, c.upAt, c.upMs));
    EXPECT_EQ(host.opened.size(), c.opens ? 1u : 0u) << static_cast<int>(c.kind) << " " << c.upMs;
    if (c.opens) EXPECT_EQ(host.opened[0], &host.page);
    // Nothing is ever inked on a canvas page.
    EXPECT_EQ(host.commits, 0);
  }
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

struct CanvasRoute : ::testing::Test {
  void SetUp() override { toolkit::Host::instance().reset(); }
  void TearDown() override { toolkit::Host::instance().reset(); }
  void frames(int n = 30) {
    for (int i = 0; i < n; ++i) toolkit::Host::instance().frame(t += 1.0 / 60);
  }
  double t = 0;
};

TEST_F(CanvasRoute, WithoutANavigatorAboveTheNoteEditorLendsOneUntilTheCanvasEditorCloses) {
  auto owned = std::make_unique<toolkit::View>();
  toolkit::View* editor = owned.get();
  toolkit::Host::instance().setViewport(800, 600, 1);
  toolkit::Host::instance().setRoot(std::move(owned));
  frames(1);
  int changes = 0;
  ASSERT_TRUE(pushCanvasEditor(*editor, oneCard(), "Biology", [&](const CanvasDoc&) { ++changes; }, 0xFF4F7CF7));
  frames();
  ASSERT_EQ(editor->children().size(), 1u);
  auto* nav = dynamic_cast<toolkit::Navigator*>(editor->children()[0].get());
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->routeCount(), 2u);
  EXPECT_NE(dynamic_cast<canvas::CanvasEditor*>(nav->routeContent(nav->topRoute())), nullptr);
  // The editor's own way back pops it; the lent navigator goes with it.
  ASSERT_TRUE(nav->pop());
  frames();
  EXPECT_TRUE(editor->children().empty());
  EXPECT_EQ(changes, 0);
}

TEST_F(CanvasRoute, UnderANavigatorTheCanvasEditorIsPushedThere) {
  auto owned = std::make_unique<toolkit::Navigator>();
  toolkit::Navigator* nav = owned.get();
  auto page = std::make_unique<toolkit::View>();
  toolkit::View* editor = page.get();
  nav->push(std::move(page), toolkit::RouteOptions::page(toolkit::RouteTransition::None));
  toolkit::Host::instance().setViewport(800, 600, 1);
  toolkit::Host::instance().setRoot(std::move(owned));
  frames(1);
  ASSERT_TRUE(pushCanvasEditor(*editor, CanvasDoc(), "", [](const CanvasDoc&) {}, 0xFF4F7CF7));
  frames();
  EXPECT_TRUE(editor->children().empty());
  EXPECT_EQ(nav->routeCount(), 2u);
  EXPECT_NE(dynamic_cast<canvas::CanvasEditor*>(nav->routeContent(nav->topRoute())), nullptr);
}

}  // namespace
}  // namespace vellumor::editor
