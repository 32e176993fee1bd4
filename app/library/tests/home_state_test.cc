// The home screen's workflows on temporary folders with real files: the boot, PDFs handed
// over from outside, PDF notes written back through the real packer, tabs, the close-out,
// trash with undo and the folder chooser.
#include "library/home_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "card_actions.h"
#include "fake_packer.h"
#include "home_navigation.h"
#include "home_tabs.h"
#include "note_sessions.h"
#include "notes/note_files.h"
#include "notes/note_pdf.h"
#include "notes/note_store.h"
#include "pdf/worker.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

using namespace testing;

// A timer queue run by hand: `advance` fires what falls due, in order.
struct ManualTimers {
  struct Timer {
    std::int64_t due;
    std::function<void()> fn;
  };
  std::vector<Timer> queue;
  std::int64_t now = 0;

  void after(std::chrono::milliseconds d, std::function<void()> fn) {
    queue.push_back({now + d.count(), std::move(fn)});
  }
  void advance(std::int64_t ms) {
    const std::int64_t end = now + ms;
    for (;;) {
      auto next = std::min_element(queue.begin(), queue.end(),
                                   [](const Timer& a, const Timer& b) { return a.due < b.due; });
      if (next == queue.end() || next->due > end) break;
      Timer t = std::move(*next);
      queue.erase(next);
      now = t.due;
      t.fn();
    }
    now = end;
  }
};

void makePdf(pdf::Worker& worker, const fs::path& file, int pages) {
  auto bytes = worker
                   .submit(pdf::Priority::Visible,
                           [pages](pdf::Session& s) -> std::vector<std::uint8_t> {
                             auto h = s.create();
                             if (!h) return {};
                             pdf::WorkerDocument* d = s.document(*h);
                             for (int i = 0; i < pages; ++i) (void)d->insertBlankPage(i, 612, 792);
                             auto b = d->saveToBytes();
                             s.close(*h);
                             return b ? *b : std::vector<std::uint8_t>{};
                           })
                   .get();
  ASSERT_FALSE(bytes.empty());
  writeText(file, std::string(bytes.begin(), bytes.end()));
}

class HomeStateTest : public ::testing::Test {
 protected:
  fs::path root() const { return dir.path / caseDir / "notes"; }
  fs::path stateDir() const { return dir.path / caseDir / "state"; }

  // The editor stand-in: a popped route closes at once, after its last save unless told not to.
  void make(std::optional<std::string> pending = {}, bool realPacker = false, bool asPdfs = false) {
    HomeConfig c;
    c.notesDir = root();
    c.stateDir = stateDir();
    c.pendingPdf = pending;
    c.packer = realPacker ? static_cast<notes::NotePacker*>(&packer) : &fake;
    c.notesAsPdfs = asPdfs;
    HomeHooks h;
    h.after = [this](std::chrono::milliseconds d, std::function<void()> fn) {
      timers.after(d, std::move(fn));
    };
    h.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d.count()); };
    h.pushEditor = [this](const EditorRequest& r) { pushed.push_back(r); };
    h.popRoute = [this](int id) {
      popped.push_back(id);
      if (signalSave) state->sessions().lastSaved(id);
      state->sessions().routeClosed(id);
    };
    h.snack = [this](const Snack& s) { snacks.push_back(s); };
    h.renamed = [this](const std::string& rel, const std::string& title) { renames.emplace_back(rel, title); };
    h.ask = [this](const AskRequest& a) {
      asked.push_back(a);
      return answer;
    };
    h.pickColour = [this](std::optional<std::int64_t>) { return colourPicked; };
    h.chooseFolder = [this](const std::string& title, const std::vector<FolderChoice>& rows) {
      chooserTitle = title;
      chooserRows = rows;
      return chosen;
    };
    h.pdfFacts = [this](const fs::path& p) { return notes::pdfFacts(worker, p); };
    h.trace = [this](const std::string& line) { traces.push_back(line); };
    h.saveOnExit = [this](ExitSave save) { exitSave = std::move(save); };
    if (tabbedView) h.tabbed = [this] { return *tabbedView; };
    if (clockMicros) h.clock = [this] { return *clockMicros; };
    if (queueByHand) {
      h.background = [this](std::function<void()> job) { queued.push_back(std::move(job)); };
      h.post = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
    }
    state = std::make_unique<HomeState>(std::move(c), std::move(h));
  }

  void close(int id, bool withSave = true) {
    if (withSave) state->sessions().lastSaved(id);
    state->sessions().routeClosed(id);
  }

  void setLast(const std::string& rel) {
    auto d = DeviceState::load(stateDir());
    d->setLast(rel);
    d->flush();
  }

  bool anySnack(const std::string& title) const {
    return std::any_of(snacks.begin(), snacks.end(),
                       [&](const Snack& s) { return s.title == title; });
  }

  TempDir dir;
  pdf::Worker worker;
  notes::PdfNotePacker packer{worker};
  FakePacker fake;
  ManualTimers timers;
  std::vector<std::int64_t> sleeps;
  std::vector<EditorRequest> pushed;
  std::vector<int> popped;
  std::vector<Snack> snacks;
  std::vector<std::pair<std::string, std::string>> renames;
  std::vector<AskRequest> asked;
  std::vector<std::string> traces;
  std::optional<std::string> answer;
  std::optional<std::int64_t> clockMicros;  // the home's clock, when a test moves it
  std::optional<fs::path> chosen;
  std::optional<std::int64_t> colourPicked;
  std::optional<bool> tabbedView;  // the view's layout; none: no view answers
  std::string caseDir;             // a fresh library per case of a table
  std::string chooserTitle;
  std::vector<FolderChoice> chooserRows;
  bool signalSave = true;
  ExitSave exitSave;
  // The file queue and the UI thread's queue, run by the test.
  bool queueByHand = false;
  std::vector<std::function<void()>> queued, posted;
  void runQueued() {
    auto now = std::move(queued);
    queued.clear();
    for (auto& job : now) job();
  }
  void runPosted() {
    auto now = std::move(posted);
    posted.clear();
    for (auto& fn : now) fn();
  }
  std::unique_ptr<HomeState> state;
};

TEST_F(HomeStateTest, BootListsTheTopLevelAndOpensTheLastNote) {
  makeNote(root() / "Maths" / "Algebra");
  makePdf(worker, root() / "Report.pdf", 2);
  setLast("Maths/Algebra");
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->navigation().listing());
  ASSERT_EQ(state->navigation().listing()->folders.size(), 1u);
  EXPECT_EQ(state->navigation().listing()->folders[0].name, "Maths");
  ASSERT_EQ(state->navigation().listing()->notes.size(), 1u);
  EXPECT_EQ(state->navigation().listing()->notes[0].title, "Report");
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].relPath, "Maths/Algebra");
  EXPECT_FALSE(pushed[0].animate);
  EXPECT_FALSE(state->navigation().stagger());
  EXPECT_TRUE(state->sessions().noteOpen());
  ASSERT_EQ(state->tabs().tabs().size(), 1u);
  EXPECT_EQ(state->tabs().tabs()[0].title, "Algebra");
  EXPECT_EQ(std::find(traces.begin(), traces.end(), "home: library read") != traces.end(), true);
}

TEST_F(HomeStateTest, BootWithAMissingLastNoteOpensNothingAndStaggers) {
  setLast("Gone/Note");
  make();
  ASSERT_TRUE(state->boot());
  EXPECT_TRUE(pushed.empty());
  EXPECT_TRUE(state->navigation().stagger());
  EXPECT_TRUE(state->navigation().listing());
}

TEST_F(HomeStateTest, PendingPdfOpensThroughTheInboxAndAnUnchangedOneIsDropped) {
  makeNote(root() / "Maths" / "Algebra");
  setLast("Maths/Algebra");
  const fs::path outside = dir.path / "outside" / "lab_report.pdf";
  makePdf(worker, outside, 2);
  const auto before = readText(outside);
  make();
  // Handed over before the library exists: the later path wins.
  state->sessions().openExternal(dir.path / "outside" / "other.pdf");
  state->sessions().openExternal(outside);
  ASSERT_TRUE(state->boot());
  ASSERT_EQ(pushed.size(), 1u) << "the PDF, not the last note";
  const fs::path note = root() / "Unsorted" / "lab report";
  EXPECT_EQ(pushed[0].folder, note);
  EXPECT_TRUE(pushed[0].filing) << "an inbox note can be filed";
  auto record = Inbox::read(note);
  ASSERT_TRUE(record && *record && (*record)->hash);
  EXPECT_EQ((*record)->hash->size(), 64u);
  EXPECT_EQ((*record)->name, "lab_report.pdf");

  state->tabs().readTabs();
  ASSERT_EQ(state->tabs().tabs().size(), 1u);

  // Closed without a stroke: the note was only read, so it goes with its tab; the PDF stays
  // as it was.
  close(pushed[0].openId);
  EXPECT_FALSE(fs::exists(note));
  EXPECT_EQ(readText(outside), before);
  EXPECT_TRUE(state->tabs().tabs().empty());
  EXPECT_TRUE(state->deviceState()->tabs().empty());
}

TEST_F(HomeStateTest, SameBytesOpenTheSameInboxNote) {
  const fs::path outside = dir.path / "outside" / "Essay.pdf";
  makePdf(worker, outside, 1);
  make();
  ASSERT_TRUE(state->boot());
  state->sessions().openExternal(outside);
  ASSERT_EQ(pushed.size(), 1u);
  // While the note is open, a second hand-over closes it first and then opens the same note.
  signalSave = false;
  state->sessions().openExternal(outside);
  EXPECT_EQ(popped, std::vector<int>{pushed[0].openId});
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[1].folder, pushed[0].folder);
  EXPECT_EQ(fs::exists(root() / "Unsorted" / "Essay 2"), false);
}

TEST_F(HomeStateTest, BadPdfsHandedOverLeaveNothingBehind) {
  struct Case {
    const char* name;
    int pages;  // -1: not a PDF at all
  };
  for (const Case c : {Case{"empty.pdf", 0}, Case{"junk.pdf", -1}}) {
    SCOPED_TRACE(c.name);
    snacks.clear();
    const fs::path file = dir.path / "outside" / c.name;
    if (c.pages < 0) writeText(file, "this is not a PDF");
    else makePdf(worker, file, c.pages);
    make();
    ASSERT_TRUE(state->boot());
    state->sessions().openExternal(file);
    EXPECT_TRUE(pushed.empty());
    ASSERT_TRUE(anySnack("Could not open the PDF"));
    EXPECT_EQ(snacks.back().text, "Check that the file is a PDF and try again.");
    EXPECT_FALSE(snacks.back().details.empty());
    auto listing = state->library()->scan(root() / "Unsorted");
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->notes.empty());
  }
}

// A PDF behind a password handed over from outside: the message says so once, not twice.
TEST_F(HomeStateTest, ALockedPdfHandedOverSaysWhyOnce) {
  if (std::system("command -v qpdf >/dev/null") != 0) GTEST_SKIP() << "qpdf is missing";
  makePdf(worker, dir.path / "plain.pdf", 1);
  const fs::path locked = dir.path / "outside" / "Locked.pdf";
  fs::create_directories(locked.parent_path());
  ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + (dir.path / "plain.pdf").string() + "' '" +
                         locked.string() + "'").c_str()), 0);
  make();
  ASSERT_TRUE(state->boot());
  state->sessions().openExternal(locked);
  EXPECT_TRUE(pushed.empty());
  ASSERT_TRUE(anySnack("Could not open the PDF"));
  EXPECT_EQ(snacks.back().text, "The PDF is protected by a password.");
  EXPECT_EQ(snacks.back().details, "");
}

// A note PDF whose note cannot be unpacked, and one behind a password, are refused with a
// clear message and never adopted: their bytes stay as they were.
TEST_F(HomeStateTest, ANotePdfThatCannotBeUnpackedIsRefusedAndNeverWritten) {
  const fs::path damaged = root() / "Physics" / "Broken.pdf";
  makePdf(worker, damaged, 1);
  worker.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
    auto h = s.open(damaged.string());
    ASSERT_TRUE(h);
    pdf::WorkerDocument& d = *s.document(*h);
    auto i = d.addAttachment(u"vellumor.zip");
    ASSERT_TRUE(i);
    const std::uint8_t junk[] = {'P', 'K', 3, 4, 'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'};
    ASSERT_TRUE(d.setAttachmentBytes(*i, junk));
    ASSERT_TRUE(d.saveCopy(damaged.string()));
    s.close(*h);
  }).get();
  const fs::path locked = root() / "Physics" / "Locked.pdf";
  const bool haveQpdf = std::system("command -v qpdf >/dev/null") == 0;
  if (haveQpdf) {
    makePdf(worker, dir.path / "plain.pdf", 1);
    ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + (dir.path / "plain.pdf").string() + "' '" +
                           locked.string() + "'").c_str()), 0);
  }
  make(std::nullopt, /*realPacker=*/true);
  ASSERT_TRUE(state->boot());
  struct Case {
    fs::path pdf;
    const char* says;
  };
  std::vector<Case> cases = {{damaged, "The note inside this PDF is damaged and cannot be opened. The file was left as it is."}};
  if (haveQpdf) cases.push_back({locked, "The PDF is protected by a password."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf.filename().string());
    const auto before = readText(c.pdf);
    snacks.clear();
    EXPECT_FALSE(state->sessions().open(c.pdf));
    EXPECT_TRUE(pushed.empty());
    ASSERT_TRUE(anySnack("Could not open the note"));
    EXPECT_EQ(snacks.back().text, c.says);
    EXPECT_FALSE(state->sessions().noteOpen());
    EXPECT_EQ(readText(c.pdf), before);
    EXPECT_FALSE(fs::exists(state->store()->folderFor(c.pdf)));
  }
}

TEST_F(HomeStateTest, PdfNoteIsWrittenBackIntoItsPdfUnderItsNewTitle) {
  const fs::path pdf = root() / "Physics" / "Waves.pdf";
  makePdf(worker, pdf, 2);
  make(std::nullopt, /*realPacker=*/true);
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(pdf));
  ASSERT_EQ(pushed.size(), 1u);
  const EditorRequest req = pushed[0];
  EXPECT_EQ(req.pdf, pdf);
  EXPECT_EQ(req.title, "Waves");
  EXPECT_TRUE(req.store);
  EXPECT_EQ(req.folder.parent_path(), stateDir() / "open");
  EXPECT_EQ(state->sessions().openNote(), "Physics/Waves.pdf");

  // The editor names the note; closing writes it into the PDF and renames the file.
  auto m = notes::Manifest::read(req.folder);
  ASSERT_TRUE(m);
  m->title = "Sound waves";
  ASSERT_TRUE(m->write(req.folder));
  close(req.openId);
  EXPECT_FALSE(state->sessions().noteOpen());
  const fs::path renamed = root() / "Physics" / "Sound waves.pdf";
  ASSERT_TRUE(fs::exists(renamed)) << (snacks.empty() ? "" : snacks.back().details);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_FALSE(fs::exists(renamed.string() + ".tmp"));

  // The PDF now carries the note: unpacking it restores the title.
  const fs::path back = dir.path / "unpacked";
  auto unpacked = packer.unpackNote(renamed, back);
  ASSERT_TRUE(unpacked && *unpacked);
  auto again = notes::Manifest::read(back);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->title, "Sound waves");
  EXPECT_EQ(again->pages.size(), 2u);

  // Tab, card and store follow the new name.
  state->deviceState()->flush();
  auto tabs = state->deviceState()->tabs();
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].note, "Physics/Sound waves.pdf");
  EXPECT_EQ(state->store()->pdfOf(state->store()->folderFor(renamed)), renamed);
  struct stat st {};
  ASSERT_EQ(::stat(renamed.c_str(), &st), 0);
  auto card = state->cards()->lookup(renamed, FileFacts{st.st_size, mtimeOf(renamed)});
  ASSERT_TRUE(card);
  EXPECT_EQ(card->pages, 2);
  EXPECT_TRUE(snacks.empty());
}

TEST_F(HomeStateTest, PdfNoteSavesWhileOpenAndWritesBackAfterTheWaitWithoutASignal) {
  const fs::path pdf = root() / "Waves.pdf";
  makePdf(worker, pdf, 1);
  make(std::nullopt, /*realPacker=*/true);
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(pdf));
  const EditorRequest req = pushed[0];
  // The editor's own store call packs the note into its PDF.
  auto stored = req.store();
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(*stored, pdf);
  // The idle save keeps rescheduling itself while the route is up.
  timers.advance(HomeState::kIdleSaveEvery.count() * 2);
  EXPECT_EQ(timers.queue.size(), 1u);

  auto m = notes::Manifest::read(req.folder);
  ASSERT_TRUE(m);
  m->title = "Light";
  ASSERT_TRUE(m->write(req.folder));
  state->sessions().routeClosed(req.openId);
  EXPECT_TRUE(fs::exists(pdf)) << "waits for the editor first";
  timers.advance(HomeState::kCloseWait.count());
  EXPECT_TRUE(fs::exists(root() / "Light.pdf"));
  EXPECT_FALSE(fs::exists(pdf));
  timers.advance(HomeState::kIdleSaveEvery.count());
  EXPECT_TRUE(timers.queue.empty()) << "the idle save ended with the route";
}

// Renaming a note on the home screen tells an editor open on it the new title, so the editor
// shows it and does not write the old one back; the note it tells by its path before.
TEST_F(HomeStateTest, RenamingAnOpenNoteTellsItsEditorTheNewTitle) {
  makeNote(root() / "A");
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(root() / "A"));
  ASSERT_EQ(pushed.size(), 1u);
  answer = "  Optics ";
  state->actions().rename(root() / "A", "A");
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0].first, pushed[0].relPath);
  EXPECT_EQ(renames[0].second, "Optics");
}

// An open note renamed on the home screen keeps its files where its editor writes them: the
// editor takes the title and writes it (the stand-in does so below), and the close-out names the
// folder or the PDF after it.
TEST_F(HomeStateTest, RenamingAnOpenNoteMovesNothingUnderItsEditor) {
  struct Case {
    const char* name;
    bool pdf;
    fs::path before, after;  // relative to the notes folder
  };
  for (const Case& c : {Case{"folder note", false, "A", "Optics"}, Case{"PDF note", true, "A.pdf", "Optics.pdf"}}) {
    SCOPED_TRACE(c.name);
    caseDir = c.name;
    if (c.pdf) makePdf(worker, root() / c.before, 1);
    else makeNote(root() / c.before);
    make(std::nullopt, /*realPacker=*/c.pdf);
    ASSERT_TRUE(state->boot());
    ASSERT_TRUE(state->sessions().open(root() / c.before));
    ASSERT_EQ(pushed.size(), 1u);
    const fs::path working = pushed[0].folder;
    answer = "  Optics ";
    state->actions().rename(root() / c.before, "A");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].first, pushed[0].relPath);
    EXPECT_EQ(renames[0].second, "Optics");
    EXPECT_TRUE(fs::exists(root() / c.before)) << "moved while open";
    EXPECT_TRUE(fs::exists(working / "vellumor.json")) << "the editor's folder moved away";
    EXPECT_FALSE(fs::exists(root() / c.after));

    auto m = notes::Manifest::read(working);
    ASSERT_TRUE(m);
    m->title = renames[0].second;
    m->autoTitle = false;
    ASSERT_TRUE(m->write(working));
    close(pushed[0].openId);
    EXPECT_TRUE(fs::exists(root() / c.after)) << "named after the title at close";
    EXPECT_FALSE(fs::exists(root() / c.before));
    EXPECT_EQ(state->deviceState()->tabs().at(0).note, c.after.string());
    state.reset();
    pushed.clear();
    renames.clear();
  }
}

// A PDF note renamed on the home screen opens under its new title and keeps its new name when it
// is written back: the title in its working folder, which names it then, follows the rename.
TEST_F(HomeStateTest, ARenamedPdfNoteKeepsItsNameThroughItsNextClose) {
  makePdf(worker, root() / "Draft.pdf", 1);
  make(std::nullopt, /*realPacker=*/true);
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(root() / "Draft.pdf"));
  // Titled in the editor, as a folder note packed into a PDF is.
  auto m = notes::Manifest::read(pushed.at(0).folder);
  ASSERT_TRUE(m);
  m->title = "Draft";
  ASSERT_TRUE(m->write(pushed[0].folder));
  close(pushed[0].openId);
  answer = "Optics";
  state->actions().rename(root() / "Draft.pdf", "Draft");
  ASSERT_TRUE(fs::exists(root() / "Optics.pdf"));
  ASSERT_TRUE(state->sessions().open(root() / "Optics.pdf"));
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[1].title, "Optics") << "the editor shows the new title";
  close(pushed[1].openId);
  EXPECT_TRUE(fs::exists(root() / "Optics.pdf"));
  EXPECT_FALSE(fs::exists(root() / "Draft.pdf")) << "renamed back at the write-back";
  EXPECT_TRUE(snacks.empty()) << (snacks.empty() ? "" : snacks.back().title);
}

// A rename given after the editor closed but before its close-out ended waits for the close-out,
// then renames what the note became.
TEST_F(HomeStateTest, RenamingAClosingNoteWaitsForItsCloseOut) {
  makeNote(root() / "A");
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(root() / "A"));
  // Titled in the editor; its last save is still to come when the route goes.
  auto m = notes::Manifest::read(root() / "A");
  ASSERT_TRUE(m);
  m->title = "Beta";
  ASSERT_TRUE(m->write(root() / "A"));
  close(pushed[0].openId, /*withSave=*/false);
  answer = "Optics";
  state->actions().rename(root() / "A", "A");
  EXPECT_TRUE(renames.empty()) << "no editor to tell";
  timers.advance(HomeState::kOpenPoll.count());
  EXPECT_TRUE(fs::exists(root() / "A")) << "renamed before the close-out";
  state->sessions().lastSaved(pushed[0].openId);
  ASSERT_TRUE(fs::exists(root() / "Beta")) << "the close-out names it after its title";
  timers.advance(HomeState::kOpenPoll.count());
  EXPECT_TRUE(fs::exists(root() / "Optics"));
  EXPECT_FALSE(fs::exists(root() / "Beta"));
}

TEST_F(HomeStateTest, ASecondOpenIsIgnoredWhileOneRunsAndTabsReplace) {
  makeNote(root() / "A");
  makeNote(root() / "B");
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(root() / "A"));
  EXPECT_FALSE(state->sessions().open(root() / "B"));
  ASSERT_EQ(pushed.size(), 1u);

  // A tab replaces the open note; settling closes the older route, which leaves the flag alone.
  ASSERT_TRUE(state->deviceState()->useTab("B", 0xFF000000).valid());
  state->tabs().readTabs();
  state->tabs().openTab("B");
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_TRUE(pushed[1].replace);
  EXPECT_FALSE(pushed[1].animate);
  state->sessions().settle(pushed[1].openId);
  EXPECT_EQ(popped, std::vector<int>{pushed[0].openId});
  EXPECT_TRUE(state->sessions().noteOpen());
  EXPECT_EQ(state->sessions().openNote(), "B");
  EXPECT_EQ(state->sessions().noteRoutes(), std::vector<int>{pushed[1].openId});

  // Closing another tab keeps the note; closing the open note's tab goes home.
  state->tabs().closeTab("A");
  EXPECT_TRUE(state->sessions().noteOpen());
  state->tabs().closeTab("B");
  EXPECT_FALSE(state->sessions().noteOpen());
  EXPECT_TRUE(state->tabs().tabs().empty());
}

// The route follows the layout the view shows at each open, not the tabs kept in the device
// state: below 600 px a note opens as a popup, and a tab picked there stacks without settling.
TEST_F(HomeStateTest, NotesOpenAsTabsOnlyWhileTheViewIsTabbed) {
  struct Case {
    bool tabbed;
    bool firstTabRoute, firstGrowIn, firstAnimate;
    bool secondTabbed, secondReplace;
  };
  for (const Case& c : {Case{true, true, false, true, true, true}, Case{false, false, true, false, false, false}}) {
    SCOPED_TRACE(c.tabbed ? "tabbed" : "phone");
    caseDir = c.tabbed ? "tabbed" : "phone";
    pushed.clear();
    popped.clear();
    makeNote(root() / "A");
    makeNote(root() / "B");
    tabbedView = c.tabbed;
    make();
    ASSERT_TRUE(state->boot());

    ASSERT_TRUE(state->sessions().open(root() / "A"));
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].tabbed, c.tabbed);
    EXPECT_EQ(pushed[0].tabRoute, c.firstTabRoute);
    EXPECT_EQ(pushed[0].growIn, c.firstGrowIn);
    EXPECT_EQ(pushed[0].animate, c.firstAnimate);
    EXPECT_FALSE(pushed[0].replace);
    EXPECT_FALSE(state->sessions().open(root() / "B")) << "one note at a time outside tabs";

    ASSERT_TRUE(state->deviceState()->useTab("B", 0xFF000000).valid());
    state->tabs().readTabs();
    state->tabs().openTab("B");
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[1].tabbed, c.secondTabbed);
    EXPECT_TRUE(pushed[1].tabRoute) << "a tab picked over an open note never grows in";
    EXPECT_FALSE(pushed[1].growIn);
    EXPECT_EQ(pushed[1].replace, c.secondReplace);
    EXPECT_FALSE(pushed[1].animate);
    EXPECT_EQ(state->sessions().openNote(), "B");

    // The window shrinks or grows between opens: the next open asks again.
    tabbedView = !c.tabbed;
    state->sessions().toHome();
    ASSERT_FALSE(state->sessions().noteOpen());
    ASSERT_TRUE(state->sessions().open(root() / "A"));
    ASSERT_EQ(pushed.size(), 3u);
    EXPECT_EQ(pushed[2].tabbed, !c.tabbed);
    EXPECT_EQ(pushed[2].tabRoute, !c.tabbed);
    state.reset();
  }
}

TEST_F(HomeStateTest, TabOfADeletedNoteDisappears) {
  makeNote(root() / "A");
  make();
  ASSERT_TRUE(state->boot());
  state->deviceState()->useTab("A", 0xFF000000);
  state->tabs().readTabs();
  ASSERT_EQ(state->tabs().tabs().size(), 1u);
  fs::remove_all(root() / "A");
  state->tabs().openTab("A");
  EXPECT_TRUE(pushed.empty());
  EXPECT_TRUE(state->tabs().tabs().empty());
}

// The close-out only changes the folder once the editor's last save is confirmed.
TEST_F(HomeStateTest, CloseOutWithoutTheLastSaveLeavesTheFolderAlone) {
  const fs::path outside = dir.path / "outside" / "Essay.pdf";
  makePdf(worker, outside, 1);
  make(std::nullopt, false, /*asPdfs=*/true);
  ASSERT_TRUE(state->boot());
  auto made = state->library()->createNote("7 March", root() / "Physics", /*autoName=*/true);
  ASSERT_TRUE(made);
  const fs::path empty = *made;

  state->sessions().openExternal(outside);
  ASSERT_EQ(pushed.size(), 1u);
  const fs::path inboxNote = pushed[0].folder;
  state->sessions().routeClosed(pushed[0].openId);
  timers.advance(HomeState::kCloseWait.count());
  EXPECT_TRUE(fs::exists(inboxNote)) << "not dropped while the last save may be writing";
  // The editor's late report changes nothing any more.
  state->sessions().lastSaved(pushed[0].openId);
  EXPECT_TRUE(fs::exists(inboxNote));

  ASSERT_TRUE(state->sessions().open(empty));
  state->sessions().routeClosed(pushed[1].openId);
  timers.advance(HomeState::kCloseWait.count());
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fake.packs, 0);

  // With the save confirmed within the wait, the empty note is set aside.
  ASSERT_TRUE(state->sessions().open(empty));
  state->sessions().routeClosed(pushed[2].openId);
  timers.advance(1000);
  state->sessions().lastSaved(pushed[2].openId);
  EXPECT_FALSE(fs::exists(empty));
}

TEST_F(HomeStateTest, AWrittenFolderNoteIsConvertedAtCloseButNotInTheInbox) {
  const fs::path note = root() / "Physics" / "Lab";
  makeNote(note, R"({"v":2,"title":"Lab","pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
  writeText(note / "note.md", "Lab\nmeasured g\n");
  const fs::path inboxNote = root() / "Unsorted" / "Kept";
  makeNote(inboxNote, R"({"v":2,"title":"Kept","pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
  writeText(inboxNote / "note.md", "Kept\n");
  make(std::nullopt, false, /*asPdfs=*/true);
  ASSERT_TRUE(state->boot());
  // The boot converts every folder note outside the inbox.
  EXPECT_TRUE(fs::exists(root() / "Physics" / "Lab.pdf"));
  EXPECT_FALSE(fs::exists(note));
  EXPECT_TRUE(fs::exists(inboxNote));

  const fs::path second = root() / "Physics" / "Waves";
  makeNote(second, R"({"v":2,"title":"Waves","pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
  writeText(second / "note.md", "Waves\n");
  ASSERT_TRUE(state->sessions().open(second));
  close(pushed[0].openId);
  EXPECT_TRUE(fs::exists(root() / "Physics" / "Waves.pdf"));
  EXPECT_EQ(readText(root() / "Physics" / "Waves.pdf"), "PACKED Waves");

  ASSERT_TRUE(state->sessions().open(inboxNote));
  close(pushed[1].openId);
  EXPECT_TRUE(fs::exists(inboxNote)) << "an inbox note with a record of its own is kept";
  EXPECT_FALSE(fs::exists(root() / "Unsorted" / "Kept.pdf"));
}

// A note closed under a new title has its folder renamed: its tab follows the new name, so a
// later note made under the old name does not take the tab over.
TEST_F(HomeStateTest, ATabFollowsItsNoteRenamedAtClose) {
  const fs::path note = root() / "Physics" / "31 December";
  makeNote(note, R"({"v":2,"title":"Alpha","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
  writeText(note / "note.md", "Alpha\n");
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(note));
  close(pushed[0].openId);
  ASSERT_TRUE(fs::exists(root() / "Physics" / "Alpha"));
  std::vector<std::string> tabs;
  for (const NoteTab& t : state->deviceState()->tabs()) tabs.push_back(t.note);
  EXPECT_EQ(tabs, std::vector<std::string>{"Physics/Alpha"});
}

TEST_F(HomeStateTest, DeleteOffersUndoAndRestoreSaysWhereItCameBack) {
  const fs::path pdf = root() / "Physics" / "Waves.pdf";
  writeText(pdf, "%PDF-1.4 stand-in");
  make();
  ASSERT_TRUE(state->boot());
  state->actions().deleteItem(pdf, "Waves");
  EXPECT_FALSE(fs::exists(pdf));
  ASSERT_EQ(snacks.size(), 1u);
  EXPECT_EQ(snacks[0].kind, Snack::Kind::undo);
  EXPECT_EQ(snacks[0].title, "Deleted \"Waves\"");
  writeText(pdf, "a newer one");
  snacks[0].undo();
  EXPECT_TRUE(fs::exists(root() / "Physics" / "Waves 2.pdf"));
  EXPECT_EQ(readText(pdf), "a newer one");

  // Restoring into a folder that no longer exists brings the item back at the top.
  const fs::path folder = root() / "Maths" / "Algebra";
  makeNote(folder);
  state->actions().deleteItem(folder, "Algebra");
  fs::remove_all(root() / "Maths");
  ASSERT_TRUE(state->navigation().goPlace(Place::trash));
  ASSERT_TRUE(state->navigation().trashEntries());
  ASSERT_EQ(state->navigation().trashEntries()->size(), 1u);
  state->actions().restoreTrashed(state->navigation().trashEntries()->front());
  EXPECT_TRUE(fs::exists(root() / "Algebra"));
  EXPECT_TRUE(state->navigation().trashEntries()->empty());
  EXPECT_EQ(snacks.back().title, "Algebra is back in My notes");
}

TEST_F(HomeStateTest, FolderChooserRows) {
  fs::create_directories(root() / "Physics" / "Waves");
  fs::create_directories(root() / "Physics" / "Optics");
  fs::create_directories(root() / "Maths");
  const fs::path inboxNote = root() / "Unsorted" / "Essay";
  makeNote(inboxNote);
  fs::create_directories(root() / "Unsorted" / "Inner");
  make();
  ASSERT_TRUE(state->boot());

  // Move mode: the item's own folder is shown as present, the item and its insides never.
  auto rows = state->navigation().folderChoices(root() / "Physics", false);
  ASSERT_TRUE(rows);
  std::vector<std::string> keys;
  for (const FolderChoice& r : *rows) keys.push_back(r.key + (r.present ? "*" : ""));
  EXPECT_EQ(keys, (std::vector<std::string>{"move:none*", "move:Maths", "move:Unsorted",
                                            "move:Unsorted/Inner"}));

  // Filing mode: nothing inside the inbox, labels are whole paths.
  rows = state->navigation().folderChoices(inboxNote, true);
  ASSERT_TRUE(rows);
  std::vector<std::string> labels;
  for (const FolderChoice& r : *rows) labels.push_back(r.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Notes", "Maths", "Physics", "Physics / Optics",
                                              "Physics / Waves"}));

  // Filing records the choice; cancelling gives none.
  ASSERT_TRUE(Inbox(*state->library()).mark(inboxNote, std::string(64, 'a'), "Essay.pdf", ""));
  chosen = root() / "Physics" / "Waves";
  EXPECT_EQ(state->sessions().chooseFiling(inboxNote), "Physics / Waves");
  EXPECT_EQ(chooserTitle, "Save to folder");
  auto record = Inbox::read(inboxNote);
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->fileTo, "Physics/Waves");
  chosen.reset();
  EXPECT_EQ(state->sessions().chooseFiling(inboxNote), std::nullopt);

  // Choosing the present folder in move mode does nothing.
  chosen = root();
  state->actions().moveTo(root() / "Maths");
  EXPECT_TRUE(fs::exists(root() / "Maths"));
  EXPECT_TRUE(snacks.empty());
}

TEST_F(HomeStateTest, MoveOffersUndo) {
  const fs::path note = root() / "Maths" / "Algebra";
  makeNote(note);
  fs::create_directories(root() / "Physics");
  make();
  ASSERT_TRUE(state->boot());
  state->actions().moveInto(note, root() / "Maths");
  EXPECT_TRUE(snacks.empty()) << "already there";
  state->actions().moveInto(note, root() / "Physics");
  EXPECT_TRUE(fs::exists(root() / "Physics" / "Algebra"));
  ASSERT_EQ(snacks.size(), 1u);
  EXPECT_EQ(snacks[0].title, "Moved \"Algebra\" to Physics");
  snacks[0].undo();
  EXPECT_TRUE(fs::exists(note));
}

TEST_F(HomeStateTest, MovingANoteOutOfUnsortedWhileItIsShownUpdatesTheUnsortedCount) {
  const fs::path inboxNote = root() / "Unsorted" / "Essay";
  makeNote(inboxNote);
  fs::create_directories(root() / "Physics");
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(Inbox(*state->library()).mark(inboxNote, std::string(64, 'a'), "Essay.pdf", ""));
  writeText(inboxNote / "note.md", "Worked in\n");  // written in: it waits for filing
  ASSERT_TRUE(state->navigation().goPlace(Place::unsorted));
  ASSERT_TRUE(state->navigation().goTo(0));
  ASSERT_EQ(state->navigation().unfiled().size(), 1u);
  ASSERT_TRUE(state->navigation().goPlace(Place::unsorted));
  state->actions().moveInto(inboxNote, root() / "Physics");
  ASSERT_TRUE(fs::exists(root() / "Physics" / "Essay"));
  // The sidebar's count reads this list: it must not keep counting the note that left.
  EXPECT_TRUE(state->navigation().unfiled().empty());
  EXPECT_TRUE(state->navigation().listing()->notes.empty());
}

TEST_F(HomeStateTest, NamePromptsAndNewNotes) {
  make();
  ASSERT_TRUE(state->boot());
  answer = "   ";
  state->actions().newFolder();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "New subject");
  EXPECT_EQ(asked[0].hint, "For example: Physics");
  EXPECT_TRUE(state->navigation().listing()->folders.empty());
  answer = "Physics";
  state->actions().newFolder();
  ASSERT_EQ(state->navigation().listing()->folders.size(), 1u);

  ASSERT_TRUE(state->navigation().enter(state->navigation().listing()->folders[0]));
  EXPECT_EQ(state->navigation().here(), root() / "Physics");
  state->actions().newMapNote();
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_TRUE(pushed[0].openMap);
  EXPECT_EQ(pushed[0].title, "Canvas");
  EXPECT_EQ(pushed[0].folder.parent_path(), root() / "Physics");
  EXPECT_EQ(state->navigation().listing()->notes.size(), 1u);
  EXPECT_TRUE(state->navigation().goTo(0));
  EXPECT_TRUE(state->navigation().goingBack());
  EXPECT_EQ(state->navigation().here(), root());
}

TEST_F(HomeStateTest, RefreshTriesFiveTimesThenKeepsTheOldListing) {
  make();
  ASSERT_TRUE(state->boot());
  const auto before = state->navigation().listing()->notes.size();
  // A folder below PATH_MAX whose listing the system refuses (works as root too).
  const fs::path deep = deepFolder(dir.path / "deep", 4090) / "Too long";
  FolderInfo f;
  f.dir = deep;
  f.name = "Too long";
  EXPECT_FALSE(state->navigation().enter(f));
  EXPECT_EQ(sleeps, (std::vector<std::int64_t>{400, 400, 400, 400}));
  EXPECT_EQ(state->navigation().listing()->notes.size(), before);
}

TEST_F(HomeStateTest, GoingToUnsortedTwiceKeepsOneTrailEntry) {
  make();
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->navigation().goPlace(Place::unsorted));
  ASSERT_TRUE(state->navigation().goPlace(Place::unsorted));
  ASSERT_EQ(state->navigation().trail().size(), 1u);
  EXPECT_EQ(state->navigation().trail()[0].name, "Unsorted");
  EXPECT_EQ(state->navigation().place(), Place::notes);
}

TEST_F(HomeStateTest, ShowFolderFailureSaysWhereToLook) {
  make();
  // A hook that fails stands in for a desktop without a file manager.
  HomeConfig c;
  c.notesDir = root();
  c.stateDir = stateDir();
  c.packer = &fake;
  HomeHooks h;
  h.snack = [this](const Snack& s) { snacks.push_back(s); };
  h.reveal = [](const fs::path&, std::function<void(Result<void>)> done) {
    done(fail(ErrorKind::Io, "no file manager"));
  };
  HomeState s(std::move(c), std::move(h));
  s.actions().showFolder(root());
  ASSERT_EQ(snacks.size(), 1u);
  EXPECT_EQ(snacks[0].title, "Could not show the folder");
  EXPECT_EQ(snacks[0].text, "Open it yourself: " + root().string());
  EXPECT_EQ(snacks[0].details, "no file manager");
}

// With the file queue, the store's work leaves the UI thread: opening waits for the unpacked
// folder, and the save on exit starts the save and reports only when it has ended, so the
// application's cap on that wait holds and the window never freezes.
// Folder notes become PDF notes on the file queue, never on the UI thread; a note opened
// before its conversion started stays a folder note, one opened during it opens as the PDF
// once the conversion is done.
TEST_F(HomeStateTest, ConversionsRunOnTheFileQueueAndOpensWaitForThem) {
  const fs::path lab = root() / "Physics" / "Lab";
  const fs::path waves = root() / "Physics" / "Waves";
  for (const auto& [note, title] : {std::pair{lab, "Lab"}, std::pair{waves, "Waves"}}) {
    makeNote(note, std::string(R"({"v":2,"title":")") + title + R"(","pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
    writeText(note / "note.md", std::string(title) + "\n");
  }
  queueByHand = true;
  make(std::nullopt, false, /*asPdfs=*/true);
  ASSERT_TRUE(state->boot());
  EXPECT_EQ(fake.packs, 0) << "nothing packed on the UI thread";
  EXPECT_TRUE(fs::exists(lab));

  // Waves is opened before the conversion starts; Lab while it is being converted.
  ASSERT_TRUE(state->sessions().open(waves));
  ASSERT_EQ(pushed.size(), 1u);
  state->sessions().routeClosed(pushed[0].openId);  // the route is gone, its close-out still waits
  fake.during = [&] {
    if (fake.packs == 1) EXPECT_TRUE(state->sessions().open(lab));
  };
  runQueued();
  fake.during = {};
  EXPECT_EQ(fake.packs, 1) << "the open note is left as it is";
  EXPECT_TRUE(fs::exists(waves));
  EXPECT_TRUE(fs::exists(root() / "Physics" / "Lab.pdf"));
  EXPECT_EQ(pushed.size(), 1u) << "Lab waits for its conversion";
  runPosted();
  timers.advance(HomeState::kOpenPoll.count());
  runQueued();  // the note store takes the new PDF
  runPosted();
  ASSERT_EQ(pushed.size(), 2u);
  ASSERT_TRUE(pushed[1].pdf);
  EXPECT_EQ(*pushed[1].pdf, root() / "Physics" / "Lab.pdf");
}

// Deleting, moving or renaming a folder note while it is being converted waits for the
// conversion and then acts on the PDF it became.
TEST_F(HomeStateTest, CardActionsOnANoteBeingConvertedActOnItsPdf) {
  struct Case {
    const char* name;
    std::function<void(HomeState&, const fs::path&)> act;
    fs::path gone, there;  // relative to the notes folder
  };
  const std::vector<Case> cases = {
      {"delete", [](HomeState& s, const fs::path& n) { s.actions().deleteItem(n, "Lab"); }, "Physics/Lab.pdf", ""},
      {"move", [&](HomeState& s, const fs::path& n) { s.actions().moveInto(n, root() / "Maths"); }, "Physics/Lab.pdf",
       "Maths/Lab.pdf"},
      {"rename", [](HomeState& s, const fs::path& n) { s.actions().rename(n, "Lab"); }, "Physics/Lab.pdf", "Physics/Lab 2b.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root());
    const fs::path lab = root() / "Physics" / "Lab";
    makeNote(lab);
    writeText(lab / "note.md", "Lab\n");
    fs::create_directories(root() / "Maths");
    answer = "Lab 2b";
    queueByHand = true;
    make(std::nullopt, false, /*asPdfs=*/true);
    ASSERT_TRUE(state->boot());
    fake.during = [&] {
      if (fake.packs == 1) c.act(*state, lab);
    };
    const int before = fake.packs;
    runQueued();
    fake.during = {};
    runPosted();
    ASSERT_TRUE(fs::exists(root() / "Physics" / "Lab.pdf")) << "nothing happened during the conversion";
    timers.advance(HomeState::kOpenPoll.count());
    runQueued();
    runPosted();
    EXPECT_GT(fake.packs, before);
    EXPECT_FALSE(fs::exists(root() / c.gone));
    if (!c.there.empty()) EXPECT_TRUE(fs::exists(root() / c.there));
    state.reset();
    fake.packs = 0;
  }
}

TEST_F(HomeStateTest, OpenAndTheExitSaveRunOnTheFileQueue) {
  makePdf(worker, root() / "Report.pdf", 2);
  setLast("Report.pdf");
  queueByHand = true;
  make();
  state->bootAsync();
  EXPECT_TRUE(state->booting());
  EXPECT_FALSE(state->navigation().listing()) << "nothing read on the UI thread";
  runQueued();
  EXPECT_FALSE(state->navigation().listing()) << "the answer waits for the UI thread";
  runPosted();
  ASSERT_TRUE(state->navigation().listing());
  EXPECT_FALSE(state->booting());
  // The last note opens: the store's unpacking is on the queue too.
  EXPECT_TRUE(pushed.empty());
  runQueued();
  runPosted();
  ASSERT_EQ(pushed.size(), 1u);
  ASSERT_TRUE(exitSave) << "an open PDF note sets the save on exit";

  // An edit, so the save has something to pack.
  const fs::path page = pushed[0].folder / "edited.md";
  writeText(page, "new");
  const auto later = std::chrono::system_clock::now() + std::chrono::seconds(5);
  setMtime(page, std::chrono::duration_cast<std::chrono::microseconds>(later.time_since_epoch()).count());
  bool done = false;
  const int before = fake.packs;
  exitSave([&] { done = true; });
  EXPECT_EQ(fake.packs, before) << "the hook returns before saving";
  EXPECT_FALSE(done);
  runQueued();
  EXPECT_EQ(fake.packs, before + 1);
  EXPECT_FALSE(done) << "done comes on the UI thread";
  runPosted();
  EXPECT_FALSE(done) << "the program may end after done: the card entry's write comes first";
  runQueued();
  runPosted();
  EXPECT_TRUE(done);
  // The PDF written at exit keeps its card: the entry on disk holds the file's new size and
  // time, as the next start reads it.
  const fs::path pdf = root() / "Report.pdf";
  struct stat st {};
  ASSERT_EQ(::stat(pdf.c_str(), &st), 0);
  EXPECT_TRUE(NoteCards(stateDir() / "cards.json").lookup(pdf, FileFacts{st.st_size, mtimeOf(pdf)}));
}

// Every save of an open PDF note into its PDF (the idle one, the editor's own) brings the
// note's card entry up to date on disk, so the next start does not take the entry for stale.
TEST_F(HomeStateTest, SavesWhileAPdfNoteIsOpenKeepItsCardEntryCurrent) {
  const fs::path pdf = root() / "Waves.pdf";
  makePdf(worker, pdf, 1);
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  clockMicros = now;
  make(std::nullopt, /*realPacker=*/true);
  ASSERT_TRUE(state->boot());
  ASSERT_TRUE(state->sessions().open(pdf));
  const EditorRequest req = pushed[0];
  auto entryOnDisk = [&]() -> std::optional<CardFacts> {
    state->cards()->flush();
    struct stat st {};
    EXPECT_EQ(::stat(pdf.c_str(), &st), 0);
    return NoteCards(stateDir() / "cards.json").lookup(pdf, FileFacts{st.st_size, mtimeOf(pdf)});
  };
  auto edit = [&](const std::string& name, std::int64_t at) {
    const fs::path file = req.folder / name;
    writeText(file, "new");
    setMtime(file, at);
  };

  // The idle save: a change that has rested two minutes is packed into the PDF.
  edit("first.md", now + 5'000'000);
  clockMicros = now + 5'000'000 + notes::NoteStore::kIdleMicros + 1'000'000;
  std::int64_t before = mtimeOf(pdf);
  timers.advance(HomeState::kIdleSaveEvery.count());
  ASSERT_NE(mtimeOf(pdf), before) << "the idle save wrote the PDF";
  auto card = entryOnDisk();
  ASSERT_TRUE(card) << "the entry follows the idle save";
  EXPECT_EQ(card->pages, 1);

  // The editor's own save into the PDF (a copy, the file manager, printing).
  edit("second.md", *clockMicros + 5'000'000);
  before = mtimeOf(pdf);
  ASSERT_TRUE(req.store());
  ASSERT_NE(mtimeOf(pdf), before) << "the editor's save wrote the PDF";
  card = entryOnDisk();
  ASSERT_TRUE(card) << "the entry follows the editor's save";
  EXPECT_EQ(card->pages, 1);
}

// Closing a retitled PDF note packs and renames it on the file queue; the UI thread only
// learns the outcome and moves the tab after it.
TEST_F(HomeStateTest, WriteBackRenamesOnTheFileQueue) {
  const fs::path pdf = root() / "Draft.pdf";
  makePdf(worker, pdf, 1);
  queueByHand = true;
  make(std::nullopt, /*realPacker=*/true);
  state->bootAsync();
  runQueued();
  runPosted();
  ASSERT_TRUE(state->sessions().open(pdf));
  runQueued();
  runPosted();
  ASSERT_EQ(pushed.size(), 1u);
  auto m = notes::Manifest::read(pushed[0].folder);
  ASSERT_TRUE(m);
  m->title = "Optics";
  ASSERT_TRUE(m->write(pushed[0].folder));

  close(pushed[0].openId);
  EXPECT_TRUE(fs::exists(pdf)) << "nothing written on the UI thread";
  runQueued();
  const fs::path renamed = root() / "Optics.pdf";
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(state->deviceState()->tabs().at(0).note, "Draft.pdf") << "told on the UI thread";
  runPosted();
  EXPECT_EQ(state->deviceState()->tabs().at(0).note, "Optics.pdf");
  EXPECT_EQ(state->store()->pdfOf(state->store()->folderFor(renamed)), renamed);
  EXPECT_TRUE(snacks.empty()) << (snacks.empty() ? "" : snacks.back().details);
}

// The home's card actions write on the file queue: the UI thread changes nothing on disk, and
// the listing shows the result only once it is posted back.
TEST_F(HomeStateTest, CardActionsWriteOnTheFileQueueAndTheListingFollows) {
  struct Case {
    const char* name;
    std::function<void()> setup;  // before the boot
    std::function<void(HomeState&)> act;
    fs::path made;  // relative to the notes folder: appears once the queue ran
    std::function<bool(const Listing&)> shown;
  };
  auto folderNamed = [](const std::string& n) {
    return [n](const Listing& l) {
      return std::any_of(l.folders.begin(), l.folders.end(), [&](const FolderInfo& f) { return f.name == n; });
    };
  };
  auto noteAt = [this](const fs::path& rel) {
    return [this, rel](const Listing& l) {
      return std::any_of(l.notes.begin(), l.notes.end(), [&](const NoteInfo& n) { return n.entity == root() / rel; });
    };
  };
  const std::vector<Case> cases = {
      {"new folder", [&] { answer = "Physics"; }, [](HomeState& s) { s.actions().newFolder(); }, "Physics",
       folderNamed("Physics")},
      {"new canvas note", [] {}, [](HomeState& s) { s.actions().newMapNote(); }, "Canvas/vellumor.json", noteAt("Canvas")},
      {"rename a folder",
       [&] {
         fs::create_directories(root() / "Maths");
         answer = "Algebra";
       },
       [&](HomeState& s) { s.actions().rename(root() / "Maths", "Maths"); }, "Algebra", folderNamed("Algebra")},
      {"rename a note",
       [&] {
         makeNote(root() / "A");
         answer = "Optics";
       },
       [&](HomeState& s) { s.actions().rename(root() / "A", "A"); }, "Optics", noteAt("Optics")},
      {"folder colour",
       [&] {
         fs::create_directories(root() / "Maths");
         colourPicked = 0xFF38C793;
       },
       [](HomeState& s) { s.actions().pickColour(s.navigation().listing()->folders.at(0)); }, "Maths/folder.json",
       [](const Listing& l) { return l.folders.size() == 1 && l.folders[0].colour == 0xFF38C793; }},
      {"restore from the trash",
       [&] {
         makeNote(root() / "Essay");
         ASSERT_TRUE(Library(root()).trashItem(root() / "Essay"));
       },
       [](HomeState& s) {
         ASSERT_TRUE(s.navigation().goPlace(Place::trash));
         ASSERT_EQ(s.navigation().trashEntries()->size(), 1u);
         s.actions().restoreTrashed(s.navigation().trashEntries()->front());
       },
       "Essay", noteAt("Essay")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caseDir = c.name;
    c.setup();
    queueByHand = true;
    make();
    state->bootAsync();
    runQueued();
    runPosted();
    ASSERT_TRUE(state->navigation().listing());
    c.act(*state);
    EXPECT_FALSE(fs::exists(root() / c.made)) << "written on the UI thread";
    runQueued();
    EXPECT_TRUE(fs::exists(root() / c.made));
    EXPECT_FALSE(c.shown(*state->navigation().listing())) << "shown before the answer came back";
    // The answer starts the listing's refresh, which reads on the queue as well.
    for (int round = 0; round < 3; ++round) {
      runPosted();
      runQueued();
    }
    runPosted();
    EXPECT_TRUE(c.shown(*state->navigation().listing()));
    state.reset();
  }
  EXPECT_TRUE(anySnack("Essay is back in My notes"));
}

}  // namespace
}  // namespace vellumor::library
