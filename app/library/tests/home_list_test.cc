// The plain home list driven by taps, wired as the app wires it, on real files.
#include "library/home_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "base/serial_queue.h"
#include "card_actions.h"
#include "library/home_c.h"
#include "library/inbox.h"
#include "home_navigation.h"
#include "note_sessions.h"
#include "notes/note_pdf.h"
#include "notes/pdf_pages.h"
#include "pdf/worker.h"
#include "shell/ds_pressable.h"
#include "shell/ds_snack.h"
#include "test_support.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"
#include "toolkit/text.h"

namespace vellumor::library {
namespace {

using namespace testing;

// A packer whose notes unpack to nothing, and PDF pages that never answer: the home list's
// screens need both only to exist.
struct FakePacker : notes::NotePacker {
  Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  Result<void> writeNotePdf(const fs::path&, const fs::path&) override { return {}; }
  Result<int> pageCount(const fs::path&) override { return 1; }
  Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override { return {}; }
};
struct NoPdfPages : notes::PdfPages {
  void open(const fs::path&, std::function<void(notes::Result<notes::PdfDocInfo>)>) override {}
  void render(int, int, notes::RasterArea, bool, std::function<void(notes::Result<notes::PagePixels>)>) override {}
  void close(int) override {}
};

// The home screen's own control among `v`'s views whose label is `label` (a menu row, the
// snack's action).
shell::DsPressable* control(toolkit::View* v, const std::string& label) {
  if (auto* p = dynamic_cast<shell::DsPressable*>(v); p && p->options().label == label) return p;
  for (std::size_t i = 0; i < v->childCount(); ++i)
    if (auto* found = control(v->childAt(i), label)) return found;
  return nullptr;
}

// A one-page blank PDF.
std::string blankPdf(pdf::Worker& worker) {
  auto bytes = worker
                   .submit(pdf::Priority::Visible,
                           [](pdf::Session& s) -> std::vector<std::uint8_t> {
                             auto h = s.create();
                             if (!h) return {};
                             (void)s.document(*h)->insertBlankPage(0, 612, 792);
                             auto b = s.document(*h)->saveToBytes();
                             s.close(*h);
                             return b ? *b : std::vector<std::uint8_t>{};
                           })
                   .get();
  return std::string(bytes.begin(), bytes.end());
}

// Presses the "Undo" of the message the home screen shows, where it is drawn.
void pressUndo(toolkit::Host& host, HomeView& home) {
  shell::DsTap* undo = nullptr;
  std::function<void(toolkit::View*)> look = [&](toolkit::View* v) {
    if (auto* tap = dynamic_cast<shell::DsTap*>(v)) undo = tap;
    for (std::size_t i = 0; i < v->childCount() && !undo; ++i) look(v->childAt(i));
  };
  auto* messenger = shell::SnackMessenger::of(&home);
  ASSERT_TRUE(messenger && messenger->current());
  look(messenger->current());
  ASSERT_NE(undo, nullptr) << "the message's Undo";
  const toolkit::Point at = undo->toRoot({undo->size().width / 2, undo->size().height / 2});
  toolkit::PointerEvent e;
  e.position = at;
  e.button = 1;
  e.phase = toolkit::PointerPhase::Down;
  e.buttons = toolkit::kPrimaryButton;
  host.pointer(e);
  e.phase = toolkit::PointerPhase::Up;
  e.buttons = 0;
  host.pointer(e);
}

// Runs the timers that are due, and those they set, until none is left.
void runTimers(std::vector<std::function<void()>>& timers) {
  for (int round = 0; round < 200 && !timers.empty(); ++round) {
    auto due = std::move(timers);
    timers.clear();
    for (auto& fn : due) fn();
  }
}

// Through the real views: enter a subject, open a note there and close it, delete it from its
// tile's menu, and take the deletion back with the message's "Undo". The stand-in editor gives
// no last save: the card and the message come at once, the file goes when the close-out ended.
// The home route as the root of a 1280 x 720 window, after its first frames; `frames()` runs
// twenty more 50 ms apart.
struct Window {
  toolkit::Host& host = toolkit::Host::instance();
  double t = 0;
  explicit Window(std::unique_ptr<toolkit::View> root) {
    host.reset();
    host.setViewport(1280, 720, 1);
    host.setRoot(std::move(root));
    frames();
  }
  void frames() {
    for (int i = 0; i < 20; ++i) host.frame(t += 0.05);
  }
};

TEST(HomeList, OpenCloseDeleteAndUndoThroughTheHomeScreen) {
  TempDir dir;
  pdf::Worker worker;
  notes::PdfNotePacker packer{worker};
  {
    const std::string bytes = blankPdf(worker);
    ASSERT_FALSE(bytes.empty());
    writeText(dir.path / "notes" / "Physics" / "Waves.pdf", bytes);
  }
  std::vector<std::function<void()>> later;
  HomeRouteConfig c;
  c.notesDir = dir.path / "notes";
  c.stateDir = dir.path / "state";
  c.after = [&](std::chrono::milliseconds, std::function<void()> fn) { later.push_back(fn); };
  c.packer = &packer;
  auto owned = makeHomeRoute(c);
  HomeList* list = owned.get();
  ASSERT_TRUE(list->state().navigation().listing());
  // A plain view stands in for the note editor; closing it is the editor's close-out.
  NoPdfPages pages;
  int openId = -1;
  list->setEditorFactory(
      [&openId](const EditorRequest& r, HomeState&, notes::PdfPages&, EditorExit exit) {
        openId = r.openId;
        return EditorRoute{std::make_unique<toolkit::View>(), [exit] { exit.closed(); }};
      },
      &pages);
  Window window(std::move(owned));
  toolkit::Host& host = window.host;
  auto frames = [&] { window.frames(); };
  HomeView& home = list->home();

  ASSERT_TRUE(home.tap("folder:Physics"));
  frames();
  EXPECT_NE(home.find("crumb:0"), nullptr) << "My notes / Physics";
  ASSERT_TRUE(home.tap("note:Waves"));
  ASSERT_TRUE(list->state().sessions().noteOpen());
  ASSERT_GE(openId, 0);
  list->closeEditor(openId);
  frames();
  EXPECT_FALSE(list->state().sessions().noteOpen());
  const fs::path pdf = dir.path / "notes" / "Physics" / "Waves.pdf";
  EXPECT_TRUE(fs::exists(pdf));

  ASSERT_TRUE(home.tap("menu:Waves"));
  frames();
  shell::DsPressable* remove = control(list, "Delete");
  ASSERT_NE(remove, nullptr) << "the tile's menu";
  remove->options().onTap();
  frames();
  EXPECT_EQ(home.find("note:Waves"), nullptr);
  auto* messenger = shell::SnackMessenger::of(&home);
  ASSERT_TRUE(messenger && messenger->current()) << "the undo message at once";
  EXPECT_TRUE(fs::exists(pdf)) << "trashed under its close-out";
  runTimers(later);  // the wait for the last save ends; the close-out writes the note back
  frames();
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(home.find("note:Waves"), nullptr);
  pressUndo(host, home);
  frames();
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_NE(home.find("note:Waves"), nullptr);
  host.reset();
}

// The texts of the message the home screen shows now (title, text and details).
std::u16string shownMessage(HomeView& home) {
  auto* messenger = shell::SnackMessenger::of(&home);
  if (!messenger || !messenger->current()) return {};
  std::u16string all;
  std::function<void(toolkit::View*)> walk = [&](toolkit::View* v) {
    if (auto* t = dynamic_cast<toolkit::TextView*>(v)) all += t->text() + u"\n";
    for (std::size_t i = 0; i < v->childCount(); ++i) walk(v->childAt(i));
  };
  walk(messenger->current());
  return all;
}

// The texts of every .md file of a note: a folder, or a note PDF unpacked.
std::string wordsIn(notes::PdfNotePacker& packer, const fs::path& note, const fs::path& scratch) {
  fs::path folder = note;
  if (!fs::is_directory(note)) {
    folder = scratch / note.filename();
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto held = packer.unpackNote(note, folder);
    if (!held || !*held) return "(holds no note)";
  }
  std::string all;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().extension() == ".md") all += readText(e.path()).value_or("");
  return all;
}

// The entries of a folder that the listing shows (no hidden ones).
std::vector<std::string> shownIn(const fs::path& folder) {
  std::vector<std::string> out;
  if (!fs::is_directory(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string()[0] != '.') out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A note whose editor just closed is deleted or moved from its tile's menu at once, before the
// editor's last save came: the card leaves and the undo message shows at once, and the note's
// files move only once its close-out (the last save, the write-back or conversion into a PDF)
// ended, so the last words are in the note where it went and nothing comes back where it was.
// The undo holds whether it comes before the files moved or after.
TEST(HomeList, ANoteDeletedOrMovedWhileItClosesKeepsItsLastWords) {
  enum class Undo { no, beforeTheLastSave, afterTheFilesMoved };
  struct Case {
    const char* name;
    bool pdfNote;  // else a folder note, which its close-out converts into a PDF
    bool move;     // else delete
    Undo undo;
  };
  const Case cases[] = {
      {"PDF note, delete", true, false, Undo::no},
      {"PDF note, delete, undone at once", true, false, Undo::beforeTheLastSave},
      {"PDF note, delete, undone later", true, false, Undo::afterTheFilesMoved},
      {"PDF note, move", true, true, Undo::no},
      {"PDF note, move, undone at once", true, true, Undo::beforeTheLastSave},
      {"PDF note, move, undone later", true, true, Undo::afterTheFilesMoved},
      {"folder note, delete", false, false, Undo::no},
      {"folder note, delete, undone later", false, false, Undo::afterTheFilesMoved},
      {"folder note, move", false, true, Undo::no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    pdf::Worker worker;
    notes::PdfNotePacker packer{worker};
    const fs::path notes = dir.path / "notes";
    const fs::path physics = notes / "Physics";
    fs::create_directories(notes / "Maths");
    const std::string name = c.pdfNote ? "Waves" : "Lab";
    if (c.pdfNote) {
      writeText(physics / "Waves.pdf", blankPdf(worker));
    } else {
      makeNote(physics / "Lab", R"({"v":2,"title":"Lab","pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})");
      writeText(physics / "Lab" / "note.md", "Start\n");
    }
    std::vector<std::function<void()>> timers;
    HomeRouteConfig config;
    config.notesDir = notes;
    config.stateDir = dir.path / "state";
    config.after = [&](std::chrono::milliseconds, std::function<void()> fn) { timers.push_back(fn); };
    config.packer = &packer;
    auto owned = makeHomeRoute(config);
    HomeList* list = owned.get();
    ASSERT_TRUE(list->state().navigation().listing());
    // The stand-in editor: closing it takes its route away; its last save comes when the test
    // gives it, and writes what was typed last as the editor does (a page and the manifest).
    NoPdfPages pages;
    struct Shown {
      int openId = -1;
      fs::path folder;
      EditorExit exit;
    } editor;
    list->setEditorFactory(
        [&editor](const EditorRequest& r, HomeState&, notes::PdfPages&, EditorExit exit) {
          editor = {r.openId, r.folder, exit};
          return EditorRoute{std::make_unique<toolkit::View>(), [exit] { exit.closed(); }};
        },
        &pages);
    auto lastSave = [&] {
      auto m = notes::Manifest::read(editor.folder);
      ASSERT_TRUE(m);
      notes::PageEntry page = notes::PageEntry::flow();
      writeText(editor.folder / *page.md, "the last words\n");
      m->pages.push_back(page);
      ASSERT_TRUE(m->write(editor.folder));
      editor.exit.saved(true, "");
    };
    Window window(std::move(owned));
    toolkit::Host& host = window.host;
    auto frames = [&] { window.frames(); };
    HomeView& home = list->home();
    home.answerPrompt = [&](const std::string& kind, const std::any&) -> std::optional<std::any> {
      if (kind == "folder") return std::any(notes / "Maths");
      return std::nullopt;
    };
    ASSERT_TRUE(home.tap("folder:Physics"));
    frames();
    ASSERT_TRUE(home.tap("note:" + name));
    ASSERT_GE(editor.openId, 0);
    list->closeEditor(editor.openId);
    frames();
    ASSERT_FALSE(list->state().sessions().noteOpen());

    ASSERT_TRUE(home.tap("menu:" + name));
    frames();
    shell::DsPressable* item = control(list, c.move ? "Move to\u2026" : "Delete");
    ASSERT_NE(item, nullptr) << "the tile's menu";
    item->options().onTap();
    frames();
    EXPECT_EQ(home.find("note:" + name), nullptr) << "the card leaves at once";
    const std::u16string said = shownMessage(home);
    EXPECT_NE(said.find(c.move ? u"Moved \"" : u"Deleted \""), std::u16string::npos) << "the undo message at once";
    EXPECT_TRUE(shownIn(notes / ".trash").empty()) << "moved under the close-out";
    EXPECT_TRUE(shownIn(notes / "Maths").empty()) << "moved under the close-out";
    if (c.undo == Undo::beforeTheLastSave) {
      pressUndo(host, home);
      frames();
      EXPECT_NE(home.find("note:" + name), nullptr) << "back at once";
    }

    lastSave();
    runTimers(timers);
    frames();
    if (c.undo == Undo::afterTheFilesMoved) {
      pressUndo(host, home);
      runTimers(timers);
      frames();
    }

    const fs::path scratch = dir.path / "scratch";
    const std::string pdfName = name + ".pdf";
    if (c.undo == Undo::no) {
      EXPECT_TRUE(shownIn(physics).empty()) << "something came back where the note was";
      EXPECT_EQ(home.find("note:" + name), nullptr);
      const fs::path place = c.move ? notes / "Maths" : notes / ".trash";
      const std::vector<std::string> there = shownIn(place);
      ASSERT_EQ(there.size(), 1u);
      EXPECT_TRUE(there[0].ends_with(pdfName)) << there[0];
      EXPECT_NE(wordsIn(packer, place / there[0], scratch).find("the last words"), std::string::npos);
    } else {
      EXPECT_EQ(shownIn(physics), std::vector<std::string>{pdfName});
      EXPECT_NE(wordsIn(packer, physics / pdfName, scratch).find("the last words"), std::string::npos);
      EXPECT_TRUE(shownIn(notes / ".trash").empty());
      EXPECT_TRUE(shownIn(notes / "Maths").empty());
      EXPECT_NE(home.find("note:" + name), nullptr) << "the card is back";
    }
    host.reset();
  }
}

// Through the real views, on a subject whose folder takes no new entry (inside it no longer
// name fits a path; read-only folders would not refuse the tests run as root): a new topic and
// a rename there fail, and each says so in the home screen's message instead of doing nothing.
TEST(HomeList, ActionsTheFolderRefusesShowTheirProblem) {
  TempDir dir;
  const fs::path notes = deepFolder(dir.path / "deep", 4084);
  fs::create_directories(notes / "Physics");
  FakePacker packer;
  HomeRouteConfig c;
  c.notesDir = notes;
  c.stateDir = dir.path / "state";
  c.after = [](std::chrono::milliseconds, std::function<void()>) {};
  c.packer = &packer;
  auto owned = makeHomeRoute(c);
  HomeList* list = owned.get();
  ASSERT_TRUE(list->state().navigation().listing());
  Window window(std::move(owned));
  toolkit::Host& host = window.host;
  auto frames = [&] { window.frames(); };
  HomeView& home = list->home();
  ASSERT_TRUE(home.tap("folder:Physics"));
  frames();
  ASSERT_EQ(list->state().navigation().here(), notes / "Physics");

  home.answerPrompt = [](const std::string& kind, const std::any&) -> std::optional<std::any> {
    if (kind == "menu") return std::any(std::string("folder"));
    if (kind == "ask") return std::any(std::string("Waves"));
    return std::nullopt;
  };
  ASSERT_TRUE(home.tap("New"));
  frames();
  std::error_code ec;
  EXPECT_FALSE(fs::exists(notes / "Physics" / "Waves", ec));
  const std::u16string topic = shownMessage(home);
  EXPECT_NE(topic.find(u"Could not create the topic"), std::u16string::npos) << std::string(topic.begin(), topic.end());
  EXPECT_NE(topic.find(u"Check that the folder can be written and try again."), std::u16string::npos);

  // A rename at the top level into a name too long for the path.
  ASSERT_TRUE(home.tap("crumb:0"));
  frames();
  home.answerPrompt = [](const std::string& kind, const std::any&) -> std::optional<std::any> {
    if (kind == "ask") return std::any(std::string("Physics and astronomy"));
    return std::nullopt;
  };
  list->state().actions().rename(notes / "Physics", "Physics");
  frames();
  EXPECT_TRUE(fs::is_directory(notes / "Physics"));
  const std::u16string renamed = shownMessage(home);
  EXPECT_NE(renamed.find(u"Could not rename \"Physics\""), std::u16string::npos)
      << std::string(renamed.begin(), renamed.end());
  host.reset();
}

// Wired as the app wires it: nothing is read before the first frame, the library is read on
// the file queue, and the state changes only on the UI thread (here: the test's thread).
TEST(HomeList, BootsAfterTheFirstFrameOffTheUiThread) {
  TempDir dir;
  writeText(dir.path / "notes" / "Physics" / "Waves" / "vellumor.json", "{\"pages\":[]}");
  FakePacker packer;
  std::mutex m;
  std::vector<std::function<void()>> posted;
  std::function<void()> firstFrame;
  std::atomic<bool> workOffThread{false};
  const auto ui = std::this_thread::get_id();
  base::SerialQueue queue;

  HomeRouteConfig c;
  c.notesDir = dir.path / "notes";
  c.stateDir = dir.path / "state";
  c.packer = &packer;
  c.after = [](std::chrono::milliseconds, std::function<void()>) {};
  c.afterFirstFrame = [&](std::function<void()> fn) { firstFrame = std::move(fn); };
  c.background = [&](std::function<void()> job) {
    queue.post([&, job] {
      workOffThread = std::this_thread::get_id() != ui;
      job();
    });
  };
  c.post = [&](std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m);
    posted.push_back(std::move(fn));
  };
  auto list = makeHomeRoute(c);
  EXPECT_FALSE(list->state().navigation().listing()) << "nothing read before the first frame";
  EXPECT_FALSE(fs::exists(dir.path / "state")) << "nothing written before the first frame";
  ASSERT_TRUE(firstFrame);
  firstFrame();
  EXPECT_TRUE(list->state().booting());
  // Pump the UI thread until the boot's answer has come back.
  for (int i = 0; i < 2000 && !list->state().navigation().listing(); ++i) {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard<std::mutex> lock(m);
      now.swap(posted);
    }
    for (auto& fn : now) fn();
    if (now.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(list->state().navigation().listing());
  EXPECT_FALSE(list->state().booting());
  EXPECT_TRUE(workOffThread);
  list->layout(toolkit::Constraints::tight({1280, 720}));
  EXPECT_NE(list->home().find("folder:Physics"), nullptr) << "the subject's tile";
}

// The editor files an inbox note through the home screen it stands on: the folder chooser opens
// there, over the editor, and the user's answer runs the editor's filing again with it.
TEST(HomeList, AnEditorsFilingChooserOpensOverItAndTheAnswerFilesTheNote) {
  struct Case {
    bool choose;
    std::optional<std::string> placed;
    int runs;
  };
  for (const Case& k : {Case{true, "Physics", 2}, Case{false, std::nullopt, 1}}) {
    TempDir dir;
    const fs::path notesDir = dir.path / "notes";
    const fs::path inboxNote = notesDir / "Unsorted" / "Essay";
    fs::create_directories(notesDir / "Physics");
    writeText(inboxNote / "note.md", "Essay\n");
    FakePacker packer;
    NoPdfPages pages;
    std::optional<EditorRequest> request;
    HomeRouteConfig c;
    c.notesDir = notesDir;
    c.stateDir = dir.path / "state";
    c.packer = &packer;
    c.pages = &pages;
    c.after = [](std::chrono::milliseconds, std::function<void()>) {};
    c.makeEditor = [&](const EditorRequest& r, HomeState&, notes::PdfPages&, EditorExit) {
      request = r;
      return EditorRoute{std::make_unique<toolkit::View>(), [] {}};
    };
    auto list = makeHomeRoute(c);
    HomeList* home = list.get();
    ASSERT_TRUE(home->state().navigation().listing());
    ASSERT_TRUE(Inbox(*home->state().library()).mark(inboxNote, std::string(64, 'a'), "Essay.pdf", ""));
    writeText(inboxNote / "note.md", "Worked in\n");  // written in: it waits for filing

    toolkit::Host& host = toolkit::Host::instance();
    host.reset();
    host.setViewport(1280, 720, 1);
    host.setRoot(std::move(list));
    double t = 0;
    auto frames = [&] {
      for (int i = 0; i < 30; ++i) host.frame(t += 1.0 / 60);
    };
    frames();
    ASSERT_TRUE(home->state().sessions().open(inboxNote));
    ASSERT_TRUE(request && request->filing && request->prompting);
    const std::size_t layers = home->children().size();
    toolkit::View* editor = home->children().back().get();

    // What the editor's filing chip does.
    int runs = 0;
    std::optional<std::string> placed;
    request->prompting([&] {
      ++runs;
      placed = request->filing();
    });
    frames();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(placed) << "nothing is chosen before the user answers";
    // The chooser stands above the editor, which covers the home screen.
    ASSERT_EQ(home->children().size(), layers + 1);
    ASSERT_EQ(home->children()[layers - 1].get(), editor);
    auto* nav = dynamic_cast<toolkit::Navigator*>(home->children().back().get());
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(nav->routeCount(), 2u) << "the folder chooser opens";
    ASSERT_TRUE(nav->pop(k.choose ? std::any(notesDir / "Physics") : std::any()));
    frames();
    EXPECT_EQ(home->children().size(), layers) << "the chooser's layer goes with it";
    EXPECT_EQ(runs, k.runs) << "a cancelled chooser runs nothing again";
    EXPECT_EQ(placed, k.placed);
    auto record = Inbox::read(inboxNote);
    ASSERT_TRUE(record && *record);
    EXPECT_EQ((*record)->fileTo, k.choose ? std::optional<std::string>("Physics") : std::nullopt);
    host.reset();
  }
}

// Over the phone layout a note opens as a popup growing from where the pointer went down and
// shrinks back out when it closes; over the desk layout it shows at once as a tab.
TEST(HomeList, ANarrowOpenGrowsFromThePressAndShrinksOutOnClose) {
  struct Case {
    double width;
    bool popup;
  };
  for (const Case& k : {Case{599, true}, Case{1280, false}}) {
    SCOPED_TRACE(k.width);
    TempDir dir;
    const fs::path notesDir = dir.path / "notes";
    const fs::path note = notesDir / "Essay";
    writeText(note / "note.md", "Essay\n");
    FakePacker packer;
    NoPdfPages pages;
    std::optional<EditorRequest> request;
    HomeRouteConfig c;
    c.notesDir = notesDir;
    c.stateDir = dir.path / "state";
    c.packer = &packer;
    c.pages = &pages;
    c.after = [](std::chrono::milliseconds, std::function<void()>) {};
    c.makeEditor = [&](const EditorRequest& r, HomeState&, notes::PdfPages&, EditorExit exit) {
      request = r;
      auto closed = exit.closed;
      return EditorRoute{std::make_unique<toolkit::View>(), [closed] { closed(); }};
    };
    auto list = makeHomeRoute(c);
    HomeList* home = list.get();
    ASSERT_TRUE(home->state().navigation().listing());

    toolkit::Host& host = toolkit::Host::instance();
    host.reset();
    host.setViewport(k.width, 720, 1);
    host.setRoot(std::move(list));
    double t = 0;
    host.frame(t += 1.0 / 60);
    // A press anywhere on the home screen, even one a control takes, is where the popup grows from.
    const toolkit::Point press{k.width * 3 / 4, 180};
    toolkit::PointerEvent e;
    e.phase = toolkit::PointerPhase::Down;
    e.position = press;
    e.buttons = 1;
    e.button = 1;
    host.pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    e.buttons = 0;
    host.pointer(e);
    EXPECT_EQ(home->home().lastPointerDown(), press);
    ASSERT_TRUE(home->state().sessions().open(note));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->tabRoute, !k.popup);
    const int id = request->openId;
    toolkit::View* editor = home->editorView(id);
    ASSERT_NE(editor, nullptr);
    const toolkit::AnimationController* grow = home->popupAnimation(id);
    if (!k.popup) {
      EXPECT_EQ(grow, nullptr);
      EXPECT_EQ(editor->parent(), home) << "a tab shows as it is";
      host.reset();
      continue;
    }
    ASSERT_NE(grow, nullptr);
    EXPECT_FALSE(home->home().lastPointerDown()) << "an open uses the press once";
    toolkit::View* shown = editor->parent();  // what fades and scales
    ASSERT_NE(shown, nullptr);
    // Scale k about the press leaves the press where it is; k runs 0.94 .. 1.
    auto scale = [&] {
      const toolkit::Rect r = editor->rectToRoot(editor->bounds());
      const double s = r.width / k.width;
      EXPECT_NEAR(r.x + press.x * s, press.x, 1e-6);
      EXPECT_NEAR(r.y + press.y * s, press.y, 1e-6);
      return s;
    };
    const double t0 = t += 1.0 / 60;
    host.frame(t0);
    EXPECT_NEAR(shown->opacity(), 0, 1e-9);
    EXPECT_NEAR(scale(), 0.94, 1e-9);
    host.frame(t0 + 0.14);
    EXPECT_GT(shown->opacity(), 0.5) << "eases out: past half way at half time";
    EXPECT_LT(shown->opacity(), 1);
    EXPECT_GT(scale(), 0.97);
    EXPECT_LT(scale(), 1);
    host.frame(t0 + 0.28);
    EXPECT_EQ(grow->status(), toolkit::AnimationStatus::Completed);
    EXPECT_NEAR(shown->opacity(), 1, 1e-9);
    EXPECT_NEAR(scale(), 1, 1e-9);

    // Closing shrinks it out over 220 ms; the note stays open until it is gone.
    home->closeEditor(id);
    const double t1 = t0 + 0.3;
    host.frame(t1);
    host.frame(t1 + 0.11);
    EXPECT_TRUE(home->state().sessions().noteOpen());
    EXPECT_GT(shown->opacity(), 0);
    EXPECT_LT(shown->opacity(), 1);
    EXPECT_EQ(home->editorView(id), nullptr) << "a closing editor takes no more work";
    host.frame(t1 + 0.23);
    host.frame(t1 + 0.25);
    EXPECT_FALSE(home->state().sessions().noteOpen());
    for (const auto& child : home->children()) EXPECT_NE(child.get(), shown);
    host.reset();
  }
}

}  // namespace
}  // namespace vellumor::library
