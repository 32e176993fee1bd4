// The home screen's state: the boot, and the parts it composes over one shared core.
#include "library/home_state.h"

#include "card_actions.h"
#include "home_core.h"
#include "home_navigation.h"
#include "home_tabs.h"
#include "note_sessions.h"
#include "notes/note_files.h"
#include "shell/lab.h"

namespace vellumor::library {

// Without a snack hook the problem is dropped silently.
void HomeCore::snackProblem(std::string title, std::string text, std::string details) const {
  if (!hooks.snack) return;
  Snack s;
  s.kind = Snack::Kind::problem;
  s.title = std::move(title);
  s.text = std::move(text);
  // Details that only repeat the text say nothing more.
  if (details != s.text) s.details = std::move(details);
  hooks.snack(s);
}

// A cancelled action is no failure to the user, so nothing is shown for it. For other errors the
// message goes into the details and the caller's text stays the main line.
void HomeCore::snackFailed(std::string title, const Error& error, std::string text) const {
  if (error.kind == ErrorKind::Cancelled) return;
  snackProblem(std::move(title), std::move(text), error.message);
}

// Microseconds since the epoch. The clock hook wins when it is set, so everything that asks here
// follows the same injected time.
std::int64_t HomeCore::nowMicros() const {
  if (hooks.clock) return hooks.clock();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The parts reach each other through references, so they are built in one place and never move.
struct HomeState::Parts {
  // Members are built in the order they are declared, so nav receives a reference to tabs, and
  // tabs one to sessions, before those exist. That holds only while the constructors store the
  // references and do not call through them. core comes first because each of the others refers to
  // it, and it is therefore destroyed last.
  Parts(HomeConfig config, HomeHooks hooks)
      : core(std::move(config), std::move(hooks)),
        nav(core, tabs),
        tabs(core, sessions),
        sessions(core, nav, tabs),
        actions(core, nav, sessions) {}
  HomeCore core;
  HomeNavigation nav;
  HomeTabs tabs;
  NoteSessions sessions;
  CardActions actions;
};

// HomeState repeats these constants for its own callers. The asserts stop the build when a value
// is changed in one place only.
static_assert(HomeState::kCloseWait == NoteSessions::kCloseWait);
static_assert(HomeState::kIdleSaveEvery == NoteSessions::kIdleSaveEvery);
static_assert(HomeState::kOpenPoll == NoteSessions::kOpenPoll && HomeState::kOpenPolls == NoteSessions::kOpenPolls);
static_assert(HomeState::kRefreshEvery == HomeNavigation::kRefreshEvery);
static_assert(HomeState::kRefreshTries == HomeNavigation::kRefreshTries);

HomeState::HomeState(HomeConfig config, HomeHooks hooks)
    : parts_(std::make_unique<Parts>(std::move(config), std::move(hooks))) {}

// The flag is cleared before the parts are destroyed, so code that shares it can tell that the
// state is gone.
HomeState::~HomeState() {
  HomeCore& core = parts_->core;
  *core.alive = false;
}

// ---- the parts ----

HomeNavigation& HomeState::navigation() { return parts_->nav; }
NoteSessions& HomeState::sessions() { return parts_->sessions; }
HomeTabs& HomeState::tabs() { return parts_->tabs; }
CardActions& HomeState::actions() { return parts_->actions; }

// ---- what the boot read ----

const Library* HomeState::library() const { return parts_->core.library.get(); }
DeviceState* HomeState::deviceState() const { return parts_->core.device.get(); }
notes::NoteStore* HomeState::store() const { return parts_->core.store.get(); }
NoteCards* HomeState::cards() const { return parts_->core.cards.get(); }

void HomeState::report(const Result<void>& done, std::string title) const {
  if (!done) parts_->core.snackFailed(std::move(title), done.error(), "Check that it is still there and try again.");
}

// ---- boot ----

// What the boot reads from the disk; made off the UI thread, installed on it.
struct HomeState::Booted {
  std::unique_ptr<Library> library;
  std::unique_ptr<DeviceState> device;
  std::unique_ptr<notes::NoteStore> store;
  std::unique_ptr<NoteCards> cards;
  std::vector<Space> spaces;
  std::optional<Space> space;
  std::optional<Semester> semester;
  std::optional<fs::path> pending;
  // The three results start out as errors, so one that was never filled in cannot pass for an
  // empty library. They keep their own errors because installBoot can still install the rest when
  // one of them failed.
  Result<Listing> listing = fail(ErrorKind::Internal, "not read");
  Result<std::optional<LatestNote>> latest = fail(ErrorKind::Internal, "not read");
  Result<std::vector<std::pair<fs::path, std::string>>> unfiled = fail(ErrorKind::Internal, "not read");
};

// Touches no member of HomeState: all it needs comes in as arguments, which is what lets bootAsync
// run it off the UI thread. Migration and trash cleanup come before the spaces are read, and the
// inbox is settled before the scan, so the listing shows notes where they ended up. A failure up
// to and including the inbox ends the boot; later ones travel inside Booted.
Result<std::shared_ptr<HomeState::Booted>> HomeState::readBoot(
    const HomeConfig& config, const HomeHooks::Clock& clock, const Sleep& sleep,
    std::optional<fs::path> pending, const std::function<void(const std::string&)>& trace) {
  auto root = notes::NoteFiles::folder(config.notesDir, config.documents);
  if (!root) return propagate(root);

  // The library counts in milliseconds while the clock hook gives microseconds, so 1500000 from
  // the hook becomes 1500 here.
  auto clockMs = [c = clock]() -> std::int64_t {
    if (c) return c() / 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  auto b = std::make_shared<Booted>();
  b->pending = std::move(pending);
  b->library = std::make_unique<Library>(*root, clockMs, sleep);
  Library& library = *b->library;
  if (auto r = library.migrate(); !r) return propagate(r);
  if (auto r = library.emptyOldTrash(); !r) return propagate(r);

  b->device = DeviceState::load(config.stateDir, clock, config.stateWrites);
  auto spaces = Spaces(*root, clock).read();
  if (!spaces) return propagate(spaces);
  for (const Space& s : *spaces) {
    // The root space has the empty key, as in relOf.
    const std::string key = s.folder == *root ? std::string() : library.rel(s.folder);
    if (key == b->device->space()) {
      b->space = s;
      break;
    }
  }
  // A saved space that has been removed or renamed falls back to the first one. With no spaces at
  // all both space and semester stay empty, and the scan below uses the library root.
  if (!b->space && !spaces->empty()) b->space = spaces->front();
  b->spaces = std::move(*spaces);
  if (b->space && !b->space->semesters.empty()) b->semester = b->space->current();

  // The store is handed a dereferenced packer, so its absence has to end the boot here.
  if (!config.packer) return fail(ErrorKind::Internal, "No PDF packer for the note store");
  b->store = std::make_unique<notes::NoteStore>(config.stateDir / "open", *config.packer, clock);
  b->cards = std::make_unique<NoteCards>(config.stateDir / "cards.json", config.stateWrites);
  // Set before the inbox, the scan and the latest note use the library.
  library.lookup = b->cards->asLookup();
  b->store->sweep();
  if (trace) trace("home: device state read");

  const std::optional<std::string> last = b->device->last();
  std::optional<fs::path> keep;
  // Without a pending PDF, installBoot opens the last note again, so settling must not move or
  // trash it now. With a pending PDF that note stays closed and is settled like the rest.
  if (last && !b->pending) keep = library.root() / *last;
  if (auto r = Inbox(library, sleep).settleAll(keep); !r) return propagate(r);

  b->listing = library.scan(b->semester ? b->semester->folder : library.root());
  b->latest = library.latest();
  b->unfiled = HomeNavigation::unfiledOf(library, sleep);
  return b;
}

// Runs on the UI thread and takes over what readBoot made. The order matters: the core's objects
// go in first because tabs, navigation and sessions read them, and a note is opened before the
// listing is checked. A failed listing therefore still leaves the user with the tabs and the
// opened note.
Result<void> HomeState::installBoot(std::shared_ptr<Booted> b) {
  HomeCore& core = parts_->core;
  if (!core.live()) return {};
  core.library = std::move(b->library);
  core.device = std::move(b->device);
  // The page layout chosen in the settings holds across starts.
  if (auto sheet = core.device->labFlag("sheet")) shell::lab().set("sheet", *sheet);
  core.store = std::move(b->store);
  core.cards = std::move(b->cards);
  parts_->nav.installSpaces(std::move(b->spaces), std::move(b->space), std::move(b->semester));
  parts_->tabs.readTabs();
  core.changed();

  // A PDF handed over while the boot was reading comes first.
  std::optional<fs::path> pending = b->pending;
  // It replaces the one found at the start, so at most one PDF is opened here.
  if (auto handed = parts_->sessions.takeExternal()) pending = handed;
  const std::optional<std::string> last = core.device->last();
  if (!pending) {
    if (last) {
      // A last note that has since been deleted opens nothing, and the home screen stays.
      if (auto note = core.library->noteAt(*last)) {
        parts_->nav.staggerDone();
        OpenOptions o;
        o.animate = false;
        parts_->sessions.open(*note, o);
      }
    }
  } else {
    parts_->nav.staggerDone();
    parts_->sessions.openExternal(*pending);
  }

  // All three are checked before any is installed, so navigation gets a complete listing or none.
  if (!b->listing) return propagate(b->listing);
  if (!b->latest) return propagate(b->latest);
  if (!b->unfiled) return propagate(b->unfiled);
  core.trace("home: library read");
  // Opening a note and tracing both run other code, so whether the state is still live is asked
  // again before the parts are touched.
  if (!core.live()) return {};
  parts_->nav.installListing(std::move(*b->listing), std::move(*b->latest), std::move(*b->unfiled));
  core.changed();
  parts_->sessions.convertAll();
  return {};
}

// A PDF handed to the sessions wins over the one in the config. The config's entry is cleared
// either way, so a second boot does not open it again.
std::optional<fs::path> HomeState::takePending() {
  std::optional<fs::path> pending = parts_->sessions.takeExternal();
  HomeConfig& config = parts_->core.config;
  if (!pending && config.pendingPdf) pending = fs::path(*config.pendingPdf);
  config.pendingPdf.reset();
  return pending;
}

// Reads and installs on the calling thread, so it returns only when the disk work is done.
Result<void> HomeState::boot() {
  HomeCore& core = parts_->core;
  core.trace("home: starting");
  auto b = readBoot(core.config, core.hooks.clock, core.hooks.sleep, takePending(), core.hooks.trace);
  if (!b) return propagate(b);
  return installBoot(std::move(*b));
}

// The worker gets copies of the config and hooks and never reaches into parts_. The pending PDF is
// taken here, before the work is handed over, because that changes the sessions and the config.
// The second function installs the result, and done hears of a failed read as well as a failed
// install.
void HomeState::bootAsync(std::function<void(Result<void>)> done) {
  HomeCore& core = parts_->core;
  core.trace("home: starting");
  booting_ = true;
  core.offUi<Result<std::shared_ptr<Booted>>>(
      [config = core.config, clock = core.hooks.clock, sleep = core.hooks.sleep, pending = takePending(),
       trace = core.hooks.trace]() { return readBoot(config, clock, sleep, pending, trace); },
      [this, done = std::move(done)](Result<std::shared_ptr<Booted>> b) {
        // Cleared before installing, so code that runs during the install or in done already sees
        // the boot as over.
        booting_ = false;
        Result<void> r = b ? installBoot(std::move(*b)) : Result<void>(propagate(b));
        if (done) done(std::move(r));
      });
}

}  // namespace vellumor::library
