// The home screen's state and workflows, without views: the boot, the shown folder and its
// refresh, opening notes (PDF notes through the note store) and writing them back, tabs, the
// inbox, conversions of folder notes and the actions on cards.
//
// HomeState boots and composes four parts over one shared core (home_core.h): navigation
// (home_navigation.h: the shown folder, places, spaces, the folder chooser), note sessions
// (note_sessions.h: open, close-out, write-back, idle save), tabs (home_tabs.h) and card
// actions (card_actions.h). The views hold the parts they use, handed out here; the parts'
// headers are the package's own (outside it, vellumor_library_parts reaches them).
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
#include <memory>
#include <optional>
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

class HomeNavigation;
class NoteSessions;
class HomeTabs;
class CardActions;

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
  // The home screen was tabbed (the desk layout) at the open: the editor reports once it is on
  // screen (`HomeState::settle`), and earlier note routes go then.
  bool tabbed = false;
  // Shown without a transition over what is there (tabbed, or replacing an open note);
  // otherwise a popup that grows in from where the pointer went down when `growIn` is on.
  bool tabRoute = false;
  bool growIn = false;
  bool replace = false;  // only while tabbed
  bool animate = true;   // the editor's own reveal; only a tabbed first open animates
  bool openMap = false;
  // Inbox notes only: files the note; the shown place, or none when cancelled.
  std::function<std::optional<std::string>()> filing;
  // Runs an editor's step that may prompt on the home screen (the filing chooser): the prompt
  // shows there and the user's answer runs the step again, when the prompt then gives it.
  std::function<void(std::function<void()> step)> prompting;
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
  // A note was renamed on the home screen (its path before, relative to the library; its new title).
  std::function<void(const std::string& relPath, const std::string& title)> renamed;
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
  // Only the tabs changed (the pages stay as they are); empty: `changed`.
  std::function<void()> tabsChanged;
  // Whether the home screen shows the desk layout now (notes then open as tabs); empty: it does.
  std::function<bool()> tabbed;
  PdfFacts pdfFacts;
};

struct HomeConfig {
  std::optional<fs::path> notesDir;   // none: ~/Documents/Vellumor
  std::optional<fs::path> documents;  // overrides the documents folder (tests)
  fs::path stateDir;
  std::optional<std::string> pendingPdf;  // named on the command line
  notes::NotePacker* packer = nullptr;    // required; must outlive the state
  bool notesAsPdfs = true;
  // Runs the writes of the device state and the card cache on the file queue, so the state's
  // end waits for none of them; empty: each has a queue of its own.
  std::function<void(std::function<void()>)> stateWrites;
};

struct OpenNoteOptions {
  std::optional<std::int64_t> accent;
  bool animate = true;
  bool openMap = false;
  bool replace = false;
};

struct SemesterPlan {
  std::string stays, suggestion, before;
  std::vector<FolderInfo> subjects;
};

// The home state composes its parts (navigation, note sessions, tabs, card actions) over one
// shared core and boots them; what the boot read is its own.
class HomeState {
 public:
  static constexpr std::chrono::milliseconds kCloseWait{5000};
  static constexpr std::chrono::milliseconds kIdleSaveEvery{30000};
  static constexpr std::chrono::milliseconds kRefreshEvery{400};
  static constexpr std::chrono::milliseconds kOpenPoll{60};
  static constexpr int kRefreshTries = 5;
  static constexpr int kOpenPolls = 100;
  static constexpr std::chrono::milliseconds kUndoFor{8000};
  using OpenOptions = OpenNoteOptions;
  using SemesterPlan = library::SemesterPlan;

  HomeState(HomeConfig config, HomeHooks hooks);
  // The screen is gone: pending timers and late reports change nothing. Waits for no write on
  // the file queue.
  ~HomeState();
  HomeState(const HomeState&) = delete;
  HomeState& operator=(const HomeState&) = delete;

  // ---- the parts (they live as long as the state) ----
  HomeNavigation& navigation();
  NoteSessions& sessions();
  HomeTabs& tabs();
  CardActions& actions();

  // ---- what the boot read (null until it is installed) ----
  const Library* library() const;
  DeviceState* deviceState() const;
  notes::NoteStore* store() const;
  NoteCards* cards() const;

  // ---- boot ----
  // Reads the library and installs it, all in place.
  Result<void> boot();
  // The same with the reading on the file queue (in place without `background`); `done` runs
  // on the UI thread once the state is installed. Until then the state is empty.
  void bootAsync(std::function<void(Result<void>)> done = {});
  bool booting() const { return booting_; }

  // Shows the failure of a step a view started as a problem snack with the error's text as
  // details (a cancelled step says nothing): the view's action owns its failure.
  void report(const Result<void>& done, std::string title) const;

 private:
  struct Booted;
  struct Parts;
  using Sleep = std::function<void(std::chrono::milliseconds)>;
  // Any thread: reads what the boot needs; touches no member.
  static Result<std::shared_ptr<Booted>> readBoot(const HomeConfig& config,
                                                  const HomeHooks::Clock& clock,
                                                  const Sleep& sleep, std::optional<fs::path> pending,
                                                  const std::function<void(const std::string&)>& trace);
  Result<void> installBoot(std::shared_ptr<Booted> booted);
  std::optional<fs::path> takePending();

  std::unique_ptr<Parts> parts_;
  bool booting_ = false;
};

}  // namespace vellumor::library
