// The home screen's import workflows over a recorded bridge and a library in a temporary folder.
#include "onenote/onenote_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include "base/serial_queue.h"

#include "fake_bridge.h"
#include "fake_shelf.h"
#include "testing/temp_dir.h"

namespace vellumor::onenote {
namespace {

namespace fs = std::filesystem;

// The three strings of one problem report. The defaulted comparison lets a test check a whole
// report, or a list of them, in one expectation.
struct Message {
  std::string title, text, details;
  bool operator==(const Message&) const = default;
};

// Gives each test a home screen whose hooks write to plain members, so a test sets flags such as
// libraryLoaded before an action and reads the recorded calls after it. A Physics notebook with
// two pages is there from the start.
class Home : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge.add("{phys}", "Physics", "Optics", {"Lenses", "Mirrors"}, {"Year 1"});
    make();
  }
  // Builds a fresh home from the current value of queued. The other flags are read at the time of
  // each call, but queued is read only here, so a test that changes it has to call make again.
  void make() {
    OneNoteHomeHooks h;
    h.shelf = [this]() -> std::optional<NoteShelf> {
      if (!libraryLoaded) return std::nullopt;
      return fakeShelf(dir.path());
    };
    h.readCounter = [this](const std::string& k) -> std::optional<int> {
      // Returns before the map is touched. Indexing would insert a zero entry, and a test checks
      // that the map stays empty while there is no device state.
      if (!deviceLoaded) return std::nullopt;
      return counters[k];
    };
    h.writeCounter = [this](const std::string& k, int v) { counters[k] = v; };
    h.folderOpen = [this] { return folderOpen; };
    h.changed = [this] { ++rebuilds; };
    h.refresh = [this] { ++refreshes; };
    h.convertAll = [this] { ++conversions; };
    h.problem = [this](const std::string& t, const std::string& x, const std::string& d) { problems.push_back({t, x, d}); };
    h.done = [this](const std::string& t) { dones.push_back(t); };
    h.chooseFolder = [this](const std::string& title, std::function<void(std::optional<fs::path>)> answer) {
      folderTitles.push_back(title);
      answer(folderAnswer);
    };
    // The choice is recorded before the answer goes out, and the answer comes within the call.
    // With no pick set, the dialog acts as if it had been closed without a choice.
    h.showChoice = [this](OneNoteChoice c, std::function<void(std::optional<std::vector<OneNoteBook>>)> answer) {
      choices.push_back(c);
      if (pick) answer(pick(c));
      else answer(std::nullopt);
    };
    // Without queued both hooks stay unset and the work is done within the call, which is why most
    // tests here can check the outcome on the very next line.
    if (queued) {
      h.background = [this](std::function<void()> fn) { jobs.push_back(std::move(fn)); };
      h.post = [this](std::function<void()> fn) { posts.push_back(std::move(fn)); };
    }
    home = std::make_unique<OneNoteHome>(std::move(h));
  }
  // Runs the queue's jobs and the answers they post until both are empty.
  void drain() {
    // Jobs post answers and an answer may start another job, so the outer loop goes on until both
    // queues are empty together.
    while (!jobs.empty() || !posts.empty()) {
      while (!jobs.empty()) {
        // The function is moved out and removed before it runs, because it may add to the same
        // queue while running.
        auto fn = std::move(jobs.front());
        jobs.pop_front();
        fn();
      }
      while (!posts.empty()) {
        auto fn = std::move(posts.front());
        posts.pop_front();
        fn();
      }
    }
  }

  // Members are destroyed in reverse order, so home goes before the bridge and the temporary
  // folder it works on.
  vellumor::testing::TempDir dir{"onenote-home"};
  FakeBridge bridge;
  std::unique_ptr<OneNoteHome> home;
  std::map<std::string, int> counters;
  bool deviceLoaded = true, libraryLoaded = true, folderOpen = false, queued = false;
  int rebuilds = 0, refreshes = 0, conversions = 0;
  std::vector<Message> problems;
  std::vector<std::string> dones, folderTitles;
  std::optional<fs::path> folderAnswer;
  std::vector<OneNoteChoice> choices;
  std::function<std::optional<std::vector<OneNoteBook>>(const OneNoteChoice&)> pick;
  std::deque<std::function<void()>> jobs, posts;
};

TEST_F(Home, CardGoesFromInvitationThroughTheRunToTheSummary) {
  EXPECT_EQ(home->face(), OneNoteFace::hidden);
  home->lookForOneNote();
  ASSERT_TRUE(home->hasOneNote());
  EXPECT_EQ(home->face(), OneNoteFace::invitation);
  folderOpen = true;
  EXPECT_EQ(home->face(), OneNoteFace::hidden) << "inside a folder";
  folderOpen = false;

  // Nullopt names no particular notebooks, so all that OneNote lists are brought over.
  home->bringOneNote(std::nullopt);
  ASSERT_EQ(home->face(), OneNoteFace::summary);
  const OneNoteRunResult& r = *home->card().result;
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.notebooks, 1);
  EXPECT_EQ(r.failed, 0);
  // The path shows the layout of an import: notebook, then its groups, then the section, then one
  // folder for each page.
  EXPECT_TRUE(fs::is_directory(dir.path() / "Physics" / "Year 1" / "Optics" / "Lenses"));
  EXPECT_EQ(counters[kCounterImported], 1);
  EXPECT_GE(refreshes, 1);
  EXPECT_EQ(conversions, 1);
  EXPECT_TRUE(problems.empty());

  home->doneWithSummary();
  EXPECT_EQ(home->face(), OneNoteFace::hidden) << "the invitation does not come back once imported";
}

// A long run shows its notes in their subjects every 10th page and once at the end, not after
// every page.
TEST_F(Home, LongRunsRefreshTheLibraryEveryTenthPage) {
  std::vector<std::string> names;
  for (int i = 0; i < 23; ++i) names.push_back("Page " + std::to_string(i));
  // Physics is taken out of the listing so that the 23 pages of History are the whole run.
  bridge.books.clear();
  bridge.add("{long}", "History", "Rome", names);
  home->bringOneNote(std::nullopt);
  ASSERT_TRUE(home->card().result);
  EXPECT_EQ(home->card().result->pages, 23);
  EXPECT_EQ(refreshes, 3) << "at 10, at 20 and at the end";
}

TEST_F(Home, FailedPagesCanBeTriedAgainAndOnlyThoseComeOver) {
  home->lookForOneNote();
  // The fake bridge builds a page id from the notebook id and a position counted from 0, so -1 is
  // the second page. Without content for that id it delivers the page as failed, and the run goes
  // on.
  bridge.xml.erase("{phys}-1");  // Mirrors cannot be read yet
  home->bringOneNote(std::nullopt);
  ASSERT_TRUE(home->card().result);
  EXPECT_EQ(home->card().result->failed, 1);
  EXPECT_EQ(home->card().result->failedPages, std::vector<std::string>{"Mirrors (Physics, Optics)"});
  bridge.xml["{phys}-1"] = "<one:Page><one:Title><one:OE><one:T>Mirrors</one:T></one:OE></one:Title></one:Page>";
  // The retry goes over the notebooks again but skips pages already recorded as imported. Lenses
  // was recorded by the first run, so a second copy named "Lenses 2" would mean that the record
  // was ignored.
  home->tryAgain();
  ASSERT_TRUE(home->card().result);
  EXPECT_EQ(home->card().result->pages, 1) << "only the page not recorded yet";
  EXPECT_EQ(home->card().result->failed, 0);
  EXPECT_TRUE(fs::is_directory(dir.path() / "Physics" / "Year 1" / "Optics" / "Mirrors"));
  EXPECT_FALSE(fs::exists(dir.path() / "Physics" / "Year 1" / "Optics" / "Lenses 2")) << "no duplicate";
}

TEST_F(Home, ReadFailuresShowTheProblemAndChangeNoCounter) {
  home->lookForOneNote();
  bridge.notebooksFail = "OneNote did not answer";
  home->bringOneNote(std::nullopt);
  // The bridge's own message goes into the details, while the title and advice are fixed text. The
  // run ends before any page is read, so it leaves neither progress nor a result, and the
  // invitation can be shown again.
  EXPECT_EQ(problems, (std::vector<Message>{{"OneNote could not be read", "Open OneNote once, then try again.",
                                              "OneNote did not answer"}}));
  EXPECT_FALSE(home->card().progress);
  EXPECT_FALSE(home->card().result);
  EXPECT_EQ(counters[kCounterImported], 0);
  EXPECT_EQ(home->face(), OneNoteFace::invitation);

  // The choice needs the notebooks before it can build its rows, so the same failure is reported a
  // second time and no dialog follows.
  home->chooseOneNote();
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_TRUE(choices.empty()) << "no dialog opens";
  EXPECT_EQ(home->face(), OneNoteFace::invitation);
}

TEST_F(Home, NoDeviceStateNoInvitationButRunsStillWork) {
  deviceLoaded = false;
  home->lookForOneNote();
  // OneNote does answer as available here; it is the missing device state that keeps it from being
  // offered. A run asked for directly does not depend on that state.
  EXPECT_FALSE(home->hasOneNote());
  home->bringOneNote(std::nullopt);
  ASSERT_TRUE(home->card().result);
  EXPECT_EQ(home->card().result->pages, 2);
  EXPECT_TRUE(counters.empty()) << "nothing is counted";

  libraryLoaded = false;
  // Clears the result of the first run, so that the checks below can only see what the run without
  // a library leaves behind.
  home->doneWithSummary();
  home->bringOneNote(std::nullopt);
  EXPECT_FALSE(home->card().progress) << "no run without a library";
  EXPECT_FALSE(home->card().result);
}

TEST_F(Home, ChoiceCountsWhatIsHereAndBringsTheChosenNotebooks) {
  bridge.add("{bio}", "Biology", "Cells", {"Membranes", "Nucleus", "Mitosis"});
  // Row 1 is Biology, since the rows follow the order of the notebooks. Returning only that one
  // must keep Physics out of the library.
  pick = [](const OneNoteChoice& c) { return std::optional(std::vector<OneNoteBook>{c.rows[1].book}); };
  home->chooseOneNote();
  ASSERT_EQ(choices.size(), 1u);
  // Nothing has been imported yet, so the 2 pages of Physics and the 3 of Biology all count as
  // new.
  EXPECT_EQ(choices[0].primaryLabel(), "Bring 5 pages over");
  EXPECT_EQ(choices[0].rows[1].subtitle(), "3 pages");
  ASSERT_TRUE(home->card().result);
  EXPECT_EQ(home->card().result->pages, 3);
  EXPECT_FALSE(fs::exists(dir.path() / "Physics"));

  // From here the dialog is closed without an answer. It still counts afresh: the 3 Biology pages
  // are now here and their row is unticked, which leaves the 2 of Physics for the button.
  pick = nullptr;
  home->doneWithSummary();
  home->chooseOneNote();
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[1].rows[1].subtitle(), "All 3 pages are here");
  EXPECT_FALSE(choices[1].rows[1].ticked);
  EXPECT_EQ(choices[1].primaryLabel(), "Bring 2 pages over");
  EXPECT_FALSE(home->card().result) << "closing the dialog brings nothing";
}

TEST_F(Home, ImportedPlaceReadsPlacesAndBringsSinglePages) {
  bridge.add("{bio}", "Biology", "Cells", {"Membranes"});
  // Entering reads the notebooks, selects the first section of the first notebook and opens that
  // notebook. The new pages are 2 in Physics and 1 in Biology, 3 in all.
  home->entered();
  ASSERT_TRUE(home->books());
  ASSERT_EQ(home->section(), (std::pair<std::string, std::size_t>{"{phys}", 0}));
  EXPECT_TRUE(home->openBooks().count("{phys}"));
  EXPECT_EQ(home->importedNew(), 3);
  // A copy, so that it stays usable even if a later call replaces the notebooks the home holds.
  const OneNoteBook phys = (*home->books())[0];
  EXPECT_EQ(home->sectionPlace(phys, phys.sections[0]), "Physics / Year 1 / Optics");

  fs::create_directories(dir.path() / "Science" / "Light");
  // The chosen folder takes the place of the whole path of notebook, group and section; pages then
  // land directly in Science / Light.
  folderAnswer = dir.path() / "Science" / "Light";
  home->chooseSectionPlace(phys, phys.sections[0]);
  EXPECT_EQ(folderTitles, std::vector<std::string>{"Put \u201COptics\u201D in"});
  EXPECT_EQ(home->sectionPlace(phys, phys.sections[0]), "Science / Light");
  // A folder outside the notes cannot take it: the place stays and the screen says why.
  folderAnswer = dir.path().parent_path();
  home->chooseSectionPlace(phys, phys.sections[0]);
  EXPECT_EQ(home->sectionPlace(phys, phys.sections[0]), "Science / Light");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], (Message{"Could not put \u201COptics\u201D there", "It stays where it was. Choose a folder in your notes.",
                                  "The folder is not inside the notes library."}));
  problems.clear();

  // Only the first page is asked for, so Mirrors must not appear. This run reports through the
  // done hook instead of the summary card.
  home->bringPages(phys, phys.sections[0], {phys.sections[0].pages[0]});
  EXPECT_TRUE(fs::is_directory(dir.path() / "Science" / "Light" / "Lenses"));
  EXPECT_FALSE(fs::exists(dir.path() / "Science" / "Light" / "Mirrors"));
  EXPECT_EQ(dones, std::vector<std::string>{"1 page added to Physics"});
  // One of the two Physics pages is now recorded, which leaves 1 new in the section and 2 overall
  // with the one in Biology.
  EXPECT_EQ(home->newIn(phys, phys.sections[0]), 1);
  EXPECT_EQ(home->importedNew(), 2);
  EXPECT_FALSE(home->card().result) << "no summary card waits for the place's run";

  bridge.xml.erase("{phys}-1");
  home->bringPages(phys, phys.sections[0], {phys.sections[0].pages[1]});
  ASSERT_EQ(problems.size(), 1u);
  // A failed page is reported as a problem with its name in the details. It is not recorded as
  // imported, so it still counts as new and can be brought again.
  EXPECT_EQ(problems[0], (Message{"1 page could not be read yet", "OneNote may still be downloading them. Try again in a moment.",
                                  "Mirrors (Physics, Optics)"}));
  EXPECT_EQ(home->newIn(phys, phys.sections[0]), 1) << "it stays new";
}

TEST_F(Home, AFailedReadIsKeptUntilTryAgainAndTheShownSectionStays) {
  bridge.add("{bio}", "Biology", "Cells", {"Membranes"});
  home->readOneNote();
  // Picks a section other than the one selected by default, so that a reread falling back to the
  // first section would be noticed at the end.
  home->showSection("{bio}", 0);
  bridge.notebooksFail = "busy";
  home->readOneNote();
  // A failed read sets the error but leaves the earlier notebooks in place; the next read that
  // succeeds clears it.
  ASSERT_TRUE(home->error());
  EXPECT_EQ(home->error()->message, "busy");
  EXPECT_TRUE(home->books()) << "the notebooks read before stay";
  bridge.notebooksFail.reset();
  home->readOneNote();
  EXPECT_FALSE(home->error());
  EXPECT_EQ(home->section(), (std::pair<std::string, std::size_t>{"{bio}", 0}));

  // Folding is a toggle: the notebook is open because its section was shown, the first call closes
  // it and the second opens it again.
  home->foldBook("{bio}");
  EXPECT_FALSE(home->isOpen((*home->books())[1]));
  home->foldBook("{bio}");
  EXPECT_TRUE(home->isOpen((*home->books())[1]));
}

// On the file queue: the UI side changes only when the answers arrive, one run at a time, and
// answers that come after the screen has gone change nothing.
TEST_F(Home, QueuedRunsHoldTheLockAndLateAnswersAreDropped) {
  queued = true;
  // Replaces the home from SetUp with one that has the queue hooks, as queued is read only while
  // the hooks are built.
  make();
  home->lookForOneNote();
  EXPECT_FALSE(home->hasOneNote()) << "the answer has not come back yet";
  drain();
  ASSERT_TRUE(home->hasOneNote());

  home->bringOneNote(std::nullopt);
  // The home is busy from the call itself, before its job has run. That is what makes the next two
  // requests drop out, leaving one job queued and no dialog.
  ASSERT_TRUE(home->busy());
  home->chooseOneNote();
  home->bringOneNote(std::nullopt);
  EXPECT_EQ(jobs.size(), 1u) << "one run at a time";
  drain();
  EXPECT_FALSE(home->busy());
  ASSERT_TRUE(home->card().result);
  EXPECT_EQ(home->card().result->pages, 2);
  EXPECT_TRUE(choices.empty());

  home->doneWithSummary();
  bridge.add("{bio}", "Biology", "Cells", {"Membranes"});
  home->bringOneNote(std::nullopt);
  // The job is still queued when the home goes. It must therefore hold what it needs by itself,
  // and the answers it posts must notice that the home is gone.
  home.reset();
  drain();  // must not touch the gone screen
  EXPECT_TRUE(fs::is_directory(dir.path() / "Biology")) << "the run itself finishes";
}

// On the real queues: a run that waits on OneNote (minutes for a big notebook) leaves the file
// queue free, so opening a note or saving goes on meanwhile, and each page lands as it comes.
TEST_F(Home, ARunLeavesTheFileQueueFreeWhileOneNoteIsSlow) {
  // Guards ui, which is filled through the post hook and emptied by the pump on this thread. Both
  // outlive the block with the queues below, so posted work can still reach them while that block
  // is being left.
  std::mutex m;
  std::condition_variable woke;
  std::deque<std::function<void()>> ui;  // the UI thread's loop is this test's thread
  auto pumpUntil = [&](const std::function<bool()>& done) {
    // A run that never finishes makes the test fail after 20 seconds instead of hanging. The short
    // wait inside the loop lets the condition be checked again even when nothing is posted.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::function<void()> fn;
      {
        std::unique_lock lock(m);
        woke.wait_for(lock, std::chrono::milliseconds(20), [&] { return !ui.empty(); });
        if (ui.empty()) continue;
        fn = std::move(ui.front());
        ui.pop_front();
      }
      // Runs after the lock is released: the function may post again, and locking the same mutex
      // twice on one thread would deadlock.
      fn();
    }
    return done();
  };
  std::promise<void> secondPage;
  std::shared_future<void> release = secondPage.get_future().share();
  std::atomic<bool> firstLanded = false;
  // Takes the place of the fixture's page reader for this test. The bridge puts the saved entry
  // point back when it is destroyed, so this one does not outlast the test.
  oneNotePages = [&](const std::vector<std::string>& ids, const OneNotePageSink& sink) -> base::Result<void> {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (i == 1) {
        // By now the sink has returned for page 0, so its folder must already exist. A run that
        // collected all pages before writing would leave this false.
        firstLanded = fs::is_directory(dir.path() / "Physics" / "Year 1" / "Optics" / "Lenses");
        release.wait();  // OneNote takes its time over the second page
      }
      if (!sink({i, bridge.xml.at(ids[i])})) break;
    }
    return {};
  };
  {
    // Declared before the home, so the home is destroyed first and the queues after it.
    base::SerialQueue files, imports;
    OneNoteHomeHooks h;
    h.shelf = [this]() -> std::optional<NoteShelf> { return fakeShelf(dir.path()); };
    h.readCounter = [](const std::string&) -> std::optional<int> { return 0; };
    h.writeCounter = [](const std::string&, int) {};
    h.background = [&files](std::function<void()> fn) { files.post(std::move(fn)); };
    // The slow run gets a queue of its own. If it were posted to files, the job put there below
    // would wait behind it until the second page was released.
    h.importer = [&imports](std::function<void()> fn) { imports.post(std::move(fn)); };
    h.post = [&](std::function<void()> fn) {
      std::lock_guard lock(m);
      ui.push_back(std::move(fn));
      woke.notify_all();
    };
    OneNoteHome run(std::move(h));
    run.bringOneNote(std::nullopt);
    ASSERT_TRUE(run.busy());

    std::promise<void> opened;
    auto openedSoon = opened.get_future();
    files.post([&] { opened.set_value(); });  // what opening a note puts on the file queue
    // A failure here must not leave the test, because the second page is released only further
    // down and the import would stay blocked on it.
    EXPECT_EQ(openedSoon.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "file work waits for the whole import";
    secondPage.set_value();
    // Answers posted by the run are carried out only by this pump, so the home stays busy until
    // this thread has worked through them.
    ASSERT_TRUE(pumpUntil([&] { return !run.busy(); }));
    EXPECT_TRUE(firstLanded) << "the first page is on disk before OneNote gave the second";
    ASSERT_TRUE(run.card().result);
    EXPECT_EQ(run.card().result->pages, 2);
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "Physics" / "Year 1" / "Optics" / "Mirrors"));
}

}  // namespace
}  // namespace vellumor::onenote
