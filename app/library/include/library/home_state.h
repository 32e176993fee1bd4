// The home screen's state and workflows, without views: the boot, the shown folder and its
// refresh, opening notes (PDF notes through the note store) and writing them back, tabs, the
// inbox, conversions of folder notes and the actions on cards.
//
// The state lives on the UI thread. With `HomeHooks::background` and `post` set, the slow
// parts (the boot's reading of the library, the note store's open, save and write-back) run on
// the background file queue and their results come back through `post`; without them (tests)
// they run in place. What does not live here (the note editor's route, messages, dialogs,
// timers, the file manager, the PDF side) comes in through `HomeHooks` and
// `HomeConfig`, so the composition root, the views and the tests supply their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library/device_state.h"
#include "library/inbox.h"
#include "library/library.h"
#include "library/note_cards.h"
#include "library/spaces.h"

namespace vellumor::notes {
class NoteStore;
class NotePacker;
enum class StoreSave;
}  // namespace vellumor::notes

namespace vellumor::library {

struct Snack {
  enum class Kind { done, problem, undo };
  Kind kind = Kind::done;
  std::string title;    // done and undo: the whole message
  std::string text;     // problem only
  std::string details;  // problem only: the failure's text
  std::function<void()> undo;  // undo only
};

// What the editor route is pushed with. The route reports back through
// `HomeState::routeClosed` (the route is gone) and `HomeState::lastSaved` (the
// editor's last save has ended).
struct EditorRequest {
  int openId = 0;
  fs::path folder;  // the working folder of a PDF note, else the note folder
  std::optional<fs::path> pdf;
  std::string title;
  std::string relPath;  // also the tab key
  std::int64_t colour = 0;
  bool replace = false;
  bool animate = true;
  bool openMap = false;
  // Inbox notes only: files the note; the shown place, or none when cancelled.
  std::function<std::optional<std::string>()> filing;
  // PDF notes only: saves into the PDF and gives its path.
  std::function<Result<fs::path>()> store;
};

struct AskRequest {
  std::string title;
  std::string initial;
  std::string confirm;
  std::string hint;
  bool anchored = false;  // a panel at the pressed button, else a dialog
};

struct FolderChoice {
  fs::path folder;
  std::string label;
  int depth = 0;
  std::string key;
  bool present = false;  // the item's present folder: dimmed, not choosable
};

struct TrailEntry {
  std::int64_t colour = 0;
  fs::path folder;
  std::string name;
};

struct TabInfo {
  std::string relPath;
  std::string title;
  std::int64_t colour = 0;
};

enum class Place { notes, imported, unsorted, trash, settings };

// Page count and first-page text of a PDF (text empty when it has none or cannot be read).
using PdfFacts = std::function<Result<std::pair<int, std::string>>(const fs::path& pdf)>;
// The application's save on exit: starts the save and calls done when it has ended (the
// application waits for done at most its own cap).
using ExitSave = std::function<void(std::function<void()> done)>;

struct HomeHooks {
  using Clock = std::function<std::int64_t()>;
  // Runs fn after the delay on the UI thread. Required.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
  // Blocking pause between refresh attempts; empty: the system's.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Microseconds since the epoch; empty: the system's.
  std::function<std::int64_t()> clock;

  std::function<void(const EditorRequest&)> pushEditor;
  // Removes the note route of that open; the route then reports `routeClosed`.
  std::function<void(int openId)> popRoute;
  std::function<void(const Snack&)> snack;
  std::function<std::optional<std::string>(const AskRequest&)> ask;
  std::function<std::optional<fs::path>(const std::string& title,
                                        const std::vector<FolderChoice>& rows)>
      chooseFolder;
  std::function<std::optional<std::int64_t>(std::optional<std::int64_t> present)> pickColour;
  std::function<std::optional<fs::path>()> pickPdf;
  // Sets (or with an empty function clears) the application's save-on-exit hook.
  std::function<void(ExitSave)> saveOnExit;
  // Shows a folder in the file manager and reports how that went (on the UI thread); empty:
  // not available.
  std::function<void(const fs::path&, std::function<void(Result<void>)> done)> reveal;
  // Runs work on the background file queue (one thread, jobs in order). With `post`.
  std::function<void(std::function<void()>)> background;
  // Callable from any thread: runs fn on the UI thread soon.
  std::function<void(std::function<void()>)> post;
  std::function<void(const std::string&)> trace;
  // The state changed; views rebuild.
  std::function<void()> changed;
  PdfFacts pdfFacts;
};

struct HomeConfig {
  std::optional<fs::path> notesDir;   // none: ~/Documents/Vellumor
  std::optional<fs::path> documents;  // overrides the documents folder (tests)
  fs::path stateDir;
  std::optional<std::string> pendingPdf;  // named on the command line
  notes::NotePacker* packer = nullptr;    // required; must outlive the state
  bool notesAsPdfs = true;
};

class HomeState {
 public:
  static constexpr std::chrono::milliseconds kCloseWait{5000};
  static constexpr std::chrono::milliseconds kIdleSaveEvery{30000};
  static constexpr std::chrono::milliseconds kRefreshEvery{400};
  static constexpr std::chrono::milliseconds kOpenPoll{60};
  static constexpr int kRefreshTries = 5;
  static constexpr int kOpenPolls = 100;
  static constexpr std::chrono::milliseconds kUndoFor{8000};

  HomeState(HomeConfig config, HomeHooks hooks);
  // The screen is gone: pending timers and late reports change nothing.
  ~HomeState();
  HomeState(const HomeState&) = delete;
  HomeState& operator=(const HomeState&) = delete;

  // ---- state ----
  const Library* library() const { return library_.get(); }
  DeviceState* deviceState() const { return device_.get(); }
  notes::NoteStore* store() const { return store_.get(); }
  NoteCards* cards() const { return cards_.get(); }
  const std::optional<Listing>& listing() const { return listing_; }
  const std::optional<LatestNote>& latest() const { return latest_; }
  const std::vector<std::pair<fs::path, std::string>>& unfiled() const { return unfiled_; }
  const std::vector<TabInfo>& tabs() const { return tabs_; }
  const std::vector<TrailEntry>& trail() const { return trail_; }
  const std::vector<Space>& spaces() const { return spaces_; }
  const std::optional<Space>& currentSpace() const { return space_; }
  const std::optional<Semester>& currentSemester() const { return semester_; }
  Place place() const { return place_; }
  const std::optional<std::vector<Trashed>>& trashEntries() const { return trashEntries_; }
  bool noteOpen() const { return noteOpen_; }
  const std::optional<std::string>& openNote() const { return openNote_; }
  int openCount() const { return openCount_; }
  bool goingBack() const { return goingBack_; }
  bool stagger() const { return stagger_; }
  void staggerDone() { stagger_ = false; }
  const std::vector<int>& noteRoutes() const { return routes_; }

  // ---- boot and the shown folder ----
  // Reads the library and installs it, all in place.
  Result<void> boot();
  // The same with the reading on the file queue (in place without `background`); `done` runs
  // on the UI thread once the state is installed. Until then the state is empty.
  void bootAsync(std::function<void(Result<void>)> done = {});
  bool booting() const { return booting_; }
  fs::path here() const;
  Result<void> refresh();
  Result<void> goTo(std::size_t length);
  Result<void> enter(const FolderInfo& folder);
  std::int64_t colourOf(const std::string& name) const;
  Result<void> goPlace(Place place);

  // ---- opening notes ----
  void openExternal(const fs::path& pdf);
  Result<std::pair<fs::path, std::string>> pdfNote(const fs::path& pdf, const fs::path& folder);
  struct OpenOptions {
    std::optional<std::int64_t> accent;
    bool animate = true;
    bool openMap = false;
    bool replace = false;
  };
  // False when it was ignored (a note is open) or failed before the route was pushed.
  bool open(const fs::path& target, const OpenOptions& options);
  bool open(const fs::path& target) { return open(target, OpenOptions{}); }
  // Reports from the editor's route.
  void routeClosed(int openId);
  void lastSaved(int openId);
  // The editor revealed the route of this open: earlier note routes go.
  void settle(int openId);
  // Saves the working folder into its PDF (blocking), then follows the note's title.
  Result<fs::path> writeBack(const fs::path& folder, const fs::path& pdf);
  void readTabs();
  void openTab(std::string relPath);
  void closeTab(std::string relPath);
  void toHome();
  std::optional<std::string> chooseFiling(const fs::path& inboxNote);
  std::optional<fs::path> convert(const fs::path& folderNote);
  void convertAll();

  // ---- actions ----
  void newNote();
  void newFolder();
  void newMapNote();
  void importPdf();
  // Arguments by value: a refresh replaces the listing they may come from.
  void deleteItem(fs::path item, std::string shownName);
  void restoreTrashed(Trashed entry);
  void moveTo(fs::path item);
  void moveInto(fs::path item, fs::path folder);
  void rename(fs::path item, std::string presentName);
  void pickColour(FolderInfo folder);
  void showFolder(const fs::path& folder);

  // ---- spaces and semesters (home_spaces.cc) ----
  // Makes the space and semester current at their top level and remembers the space.
  void showSpace(const Space& space, const Semester& semester);
  // Reads the spaces again and shows the one at rel (the root space when none is).
  void showNewSpace(const std::string& relPath);
  std::string relOf(const Space& space) const;
  Result<void> newSpace(std::string_view name, std::string_view icon, bool semesters);
  struct SemesterPlan {
    std::string stays, suggestion, before;
    std::vector<FolderInfo> subjects;
  };
  Result<SemesterPlan> semesterPlan() const;
  Result<void> newSemester(std::string_view name, const std::string& before, const std::vector<fs::path>& copy);

  // ---- folder chooser ----
  // The rows offered, the first being the notes row; fails when the folders cannot be listed.
  Result<std::vector<FolderChoice>> folderChoices(const std::optional<fs::path>& item,
                                                  bool filing) const;
  Result<std::optional<fs::path>> chooseFolder(const std::optional<fs::path>& item,
                                               bool filing = false,
                                               const std::optional<std::string>& title = {});

 private:
  struct Open {
    int id = 0;
    fs::path target;  // the PDF or the note folder
    fs::path folder;  // the working folder of a PDF note, else the note folder
    bool isPdf = false;
    bool routeGone = false;
    bool lastSaveSeen = false;
    bool closedOut = false;
  };
  struct Booted;
  using Sleep = std::function<void(std::chrono::milliseconds)>;
  // Any thread: reads what the boot needs; touches no member.
  static Result<std::shared_ptr<Booted>> readBoot(const HomeConfig& config,
                                                  const HomeHooks::Clock& clock,
                                                  const Sleep& sleep, std::optional<fs::path> pending,
                                                  const std::function<void(const std::string&)>& trace);
  Result<void> installBoot(std::shared_ptr<Booted> booted);
  // Any thread: a note made from a copy of `pdf` in `folder`, and the first page's text.
  static Result<std::pair<fs::path, std::string>> makePdfNote(const Library& library,
                                                              const PdfFacts& pdfFacts,
                                                              notes::NotePacker* packer,
                                                              const fs::path& pdf,
                                                              const fs::path& folder);
  std::optional<fs::path> takePending();
  static Result<std::vector<std::pair<fs::path, std::string>>> unfiledOf(const Library& library,
                                                                         const Sleep& sleep);

  // Runs work on the file queue and hands its result to done on the UI thread (unless the
  // state is gone by then); both in place without the hooks.
  template <class T>
  void offUi(std::function<T()> work, std::function<void(T)> done) {
    if (!hooks_.background || !hooks_.post) {
      done(work());
      return;
    }
    hooks_.background([work = std::move(work), done = std::move(done), post = hooks_.post,
                       alive = alive_]() mutable {
      auto result = std::make_shared<T>(work());
      post([result, done = std::move(done), alive]() mutable {
        if (*alive) done(std::move(*result));
      });
    });
  }

  void changed();
  void trace(const std::string& line);
  // A refresh whose failure goes to the trace (the shown listing stays as it was).
  void refreshShown();
  // The note store follows a moved or renamed note PDF; a failure goes to the trace.
  void followMove(const fs::path& from, const fs::path& to);
  void snackProblem(std::string title, std::string text, std::string details = {});
  std::int64_t nowMicros() const;
  fs::path topFolder() const;
  Result<std::vector<std::pair<fs::path, std::string>>> readUnfiled() const;
  void scheduleIdleSave(int openId);
  void closeOut(int openId, bool lastSaveSeen);
  void pdfCloseOut(const Open& open);
  bool openFolder(const fs::path& target, const fs::path& folder, bool isPdf, const OpenOptions& o);
  Result<fs::path> writeBackAfterSave(const fs::path& folder, const fs::path& pdf,
                                      const Result<notes::StoreSave>& saved);
  void folderCloseOut(const Open& open, bool lastSaveSeen);
  void waitThenOpen(fs::path note, int polls);

  HomeConfig config_;
  HomeHooks hooks_;
  std::shared_ptr<bool> alive_;

  std::shared_ptr<Library> library_;  // shared with the jobs on the file queue
  std::unique_ptr<DeviceState> device_;
  std::shared_ptr<notes::NoteStore> store_;  // shared with the jobs on the file queue
  std::unique_ptr<NoteCards> cards_;
  std::vector<Space> spaces_;
  std::optional<Space> space_;
  std::optional<Semester> semester_;

  std::optional<Listing> listing_;
  std::optional<LatestNote> latest_;
  std::vector<std::pair<fs::path, std::string>> unfiled_;
  std::vector<TrailEntry> trail_;
  std::vector<TabInfo> tabs_;
  Place place_ = Place::notes;
  std::optional<std::vector<Trashed>> trashEntries_;
  bool goingBack_ = false;
  bool booting_ = false;
  bool stagger_ = true;

  bool noteOpen_ = false;
  std::optional<std::string> openNote_;
  int openCount_ = 0;
  std::optional<fs::path> openFolderNote_;
  std::set<std::string> converting_;
  std::optional<fs::path> pendingExternal_;
  std::vector<int> routes_;
  std::map<int, std::unique_ptr<Open>> opens_;
};

}  // namespace vellumor::library
