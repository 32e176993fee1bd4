// The home screen's boot, shown folder, places and actions on cards.
#include "library/home_state.h"

#include <thread>

#include "detail/fs_util.h"
#include "detail/text.h"
#include "library/card_covers.h"
#include "notes/note_files.h"
#include "notes/note_store.h"

namespace vellumor::library {

HomeState::HomeState(HomeConfig config, HomeHooks hooks)
    : config_(std::move(config)), hooks_(std::move(hooks)), alive_(std::make_shared<bool>(true)) {}

HomeState::~HomeState() {
  *alive_ = false;
  if (device_) device_->flush();
  if (cards_) cards_->flush();
}

void HomeState::changed() {
  if (hooks_.changed) hooks_.changed();
}

void HomeState::trace(const std::string& line) {
  if (hooks_.trace) hooks_.trace(line);
}

void HomeState::snackProblem(std::string title, std::string text, std::string details) {
  if (!hooks_.snack) return;
  Snack s;
  s.kind = Snack::Kind::problem;
  s.title = std::move(title);
  s.text = std::move(text);
  s.details = std::move(details);
  hooks_.snack(s);
}

std::int64_t HomeState::nowMicros() const {
  if (hooks_.clock) return hooks_.clock();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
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
  Result<Listing> listing = fail(ErrorKind::Internal, "not read");
  Result<std::optional<LatestNote>> latest = fail(ErrorKind::Internal, "not read");
  Result<std::vector<std::pair<fs::path, std::string>>> unfiled = fail(ErrorKind::Internal, "not read");
};

Result<std::shared_ptr<HomeState::Booted>> HomeState::readBoot(
    const HomeConfig& config, const HomeHooks::Clock& clock, const Sleep& sleep,
    std::optional<fs::path> pending, const std::function<void(const std::string&)>& trace) {
  auto root = notes::NoteFiles::folder(config.notesDir, config.documents);
  if (!root) return failWith(root.error());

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
  if (auto r = library.migrate(); !r) return failWith(r.error());
  if (auto r = library.emptyOldTrash(); !r) return failWith(r.error());

  b->device = DeviceState::load(config.stateDir, clock);
  auto spaces = Spaces(*root, clock).read();
  if (!spaces) return failWith(spaces.error());
  for (const Space& s : *spaces) {
    const std::string key = s.folder == *root ? std::string() : library.rel(s.folder);
    if (key == b->device->space()) {
      b->space = s;
      break;
    }
  }
  if (!b->space && !spaces->empty()) b->space = spaces->front();
  b->spaces = std::move(*spaces);
  if (b->space && !b->space->semesters.empty()) b->semester = b->space->current();

  if (!config.packer) return fail(ErrorKind::Internal, "No PDF packer for the note store");
  b->store = std::make_unique<notes::NoteStore>(config.stateDir / "open", *config.packer, clock);
  b->cards = std::make_unique<NoteCards>(config.stateDir / "cards.json");
  library.lookup = b->cards->asLookup();
  b->store->sweep();
  if (trace) trace("home: device state read");

  const std::optional<std::string> last = b->device->last();
  std::optional<fs::path> keep;
  if (last && !b->pending) keep = library.root() / *last;
  if (auto r = Inbox(library, sleep).settleAll(keep); !r) return failWith(r.error());

  b->listing = library.scan(b->semester ? b->semester->folder : library.root());
  b->latest = library.latest();
  b->unfiled = unfiledOf(library, sleep);
  return b;
}

Result<void> HomeState::installBoot(std::shared_ptr<Booted> b) {
  if (!*alive_) return {};
  library_ = std::move(b->library);
  device_ = std::move(b->device);
  store_ = std::move(b->store);
  cards_ = std::move(b->cards);
  spaces_ = std::move(b->spaces);
  space_ = std::move(b->space);
  semester_ = std::move(b->semester);
  readTabs();
  changed();

  // A PDF handed over while the boot was reading comes first.
  std::optional<fs::path> pending = b->pending;
  if (pendingExternal_) pending = pendingExternal_;
  pendingExternal_.reset();
  const std::optional<std::string> last = device_->last();
  if (!pending) {
    if (last) {
      if (auto note = library_->noteAt(*last)) {
        stagger_ = false;
        OpenOptions o;
        o.animate = false;
        open(*note, o);
      }
    }
  } else {
    stagger_ = false;
    openExternal(*pending);
  }

  if (!b->listing) return failWith(b->listing.error());
  if (!b->latest) return failWith(b->latest.error());
  if (!b->unfiled) return failWith(b->unfiled.error());
  trace("home: library read");
  if (!*alive_) return {};
  listing_ = std::move(*b->listing);
  latest_ = std::move(*b->latest);
  unfiled_ = std::move(*b->unfiled);
  changed();
  convertAll();
  return {};
}

std::optional<fs::path> HomeState::takePending() {
  std::optional<fs::path> pending = pendingExternal_;
  if (!pending && config_.pendingPdf) pending = fs::path(*config_.pendingPdf);
  pendingExternal_.reset();
  config_.pendingPdf.reset();
  return pending;
}

Result<void> HomeState::boot() {
  trace("home: starting");
  auto b = readBoot(config_, hooks_.clock, hooks_.sleep, takePending(), hooks_.trace);
  if (!b) return failWith(b.error());
  return installBoot(std::move(*b));
}

void HomeState::bootAsync(std::function<void(Result<void>)> done) {
  trace("home: starting");
  booting_ = true;
  offUi<Result<std::shared_ptr<Booted>>>(
      [config = config_, clock = hooks_.clock, sleep = hooks_.sleep, pending = takePending(),
       trace = hooks_.trace]() { return readBoot(config, clock, sleep, pending, trace); },
      [this, done = std::move(done)](Result<std::shared_ptr<Booted>> b) {
        booting_ = false;
        Result<void> r = b ? installBoot(std::move(*b)) : Result<void>(failWith(b.error()));
        if (done) done(std::move(r));
      });
}

fs::path HomeState::topFolder() const {
  if (semester_) return semester_->folder;
  return library_ ? library_->root() : fs::path();
}

fs::path HomeState::here() const {
  if (!trail_.empty()) return trail_.back().folder;
  return topFolder();
}

Result<std::vector<std::pair<fs::path, std::string>>> HomeState::unfiledOf(const Library& library,
                                                                              const Sleep& sleep) {
  std::vector<std::pair<fs::path, std::string>> out;
  auto list = Inbox(library, sleep).unfiled();
  if (!list) return failWith(list.error());
  for (const fs::path& f : *list) {
    // The title never fails; a folder that vanished meanwhile is left out.
    if (!detail::statOf(f, false).directory) continue;
    out.emplace_back(f, Library::titleOf(f));
  }
  return out;
}

Result<std::vector<std::pair<fs::path, std::string>>> HomeState::readUnfiled() const {
  return unfiledOf(*library_, hooks_.sleep);
}

namespace {

// What a refresh reads for the shown folder; latest note and unfiled notes only at the top.
struct Shown {
  Listing listing;
  std::optional<LatestNote> latest;
  std::vector<std::pair<fs::path, std::string>> unfiled;
};

}  // namespace

Result<void> HomeState::refresh() {
  if (!library_) return {};
  readTabs();
  const fs::path shown = here();
  const bool top = trail_.empty();
  // The reading and its retries run on the file queue; the answer is installed on the UI thread
  // unless the user moved on meanwhile. In place (tests), the result is the refresh's own.
  auto outcome = std::make_shared<std::optional<Result<void>>>();
  offUi<Result<Shown>>(
      [library = library_, sleep = hooks_.sleep, shown, top, latest0 = latest_,
       unfiled0 = unfiled_]() -> Result<Shown> {
        for (int attempt = 1;; ++attempt) {
          auto listing = library->scan(shown);
          Result<std::optional<LatestNote>> latest = latest0;
          Result<std::vector<std::pair<fs::path, std::string>>> unfiled = unfiled0;
          if (top) {
            latest = library->latest();
            unfiled = unfiledOf(*library, sleep);
          }
          std::optional<Error> error;
          if (!listing) error = listing.error();
          else if (!latest) error = latest.error();
          else if (!unfiled) error = unfiled.error();
          if (!error) return Shown{std::move(*listing), std::move(*latest), std::move(*unfiled)};
          if (attempt >= kRefreshTries) return failWith(*error);
          if (sleep) sleep(kRefreshEvery);
          else std::this_thread::sleep_for(kRefreshEvery);
        }
      },
      [this, shown, outcome](Result<Shown> read) {
        if (!read) {
          *outcome = Result<void>(failWith(read.error()));
          if (hooks_.background) trace("refresh: " + read.error().message);
          return;
        }
        *outcome = Result<void>();
        if (here() != shown) return;
        listing_ = std::move(read->listing);
        latest_ = std::move(read->latest);
        unfiled_ = std::move(read->unfiled);
        changed();
      });
  return outcome->has_value() ? **outcome : Result<void>();
}

void HomeState::refreshShown() {
  if (auto r = refresh(); !r) trace("refresh: " + r.error().message);
}

void HomeState::followMove(const fs::path& from, const fs::path& to) {
  // A working folder that does not follow is found again by its PDF's path on the next open.
  if (auto r = store_->moved(from, to); !r) trace("note store: " + r.error().message);
}

Result<void> HomeState::goTo(std::size_t length) {
  if (length >= trail_.size()) return {};
  trail_.resize(length);
  goingBack_ = true;
  changed();
  return refresh();
}

Result<void> HomeState::enter(const FolderInfo& folder) {
  trail_.push_back(TrailEntry{folder.colour.value_or(colourOf(folder.name)), folder.dir, folder.name});
  goingBack_ = false;
  changed();
  return refresh();
}

std::int64_t HomeState::colourOf(const std::string& name) const {
  if (trail_.empty()) return static_cast<std::int64_t>(autoColour(name).argb);
  return trail_.back().colour;
}

Result<void> HomeState::goPlace(Place p) {
  if (!library_) return {};
  place_ = p == Place::unsorted ? Place::notes : p;
  changed();
  switch (p) {
    case Place::notes:
      if (!trail_.empty()) return goTo(0);
      return {};
    case Place::unsorted: {
      const fs::path dir = Inbox(*library_).dir();
      std::error_code ec;
      fs::create_directories(dir, ec);
      if (ec) return fail(ErrorKind::Io, "Cannot create " + dir.string() + ": " + ec.message());
      trail_ = {TrailEntry{0xFF4F7CF7, dir, "Unsorted"}};
      return refresh();
    }
    case Place::trash: {
      auto t = library_->trashed();
      if (!t) return failWith(t.error());
      trashEntries_ = std::move(*t);
      changed();
      return {};
    }
    case Place::imported:
    case Place::settings:
      return {};
  }
  return {};
}

// ---- actions ----

void HomeState::newNote() {
  if (!library_) return;
  const std::string name = Library::dateName(localDate(nowMicros()));
  auto note = library_->createNote(name, here(), true);
  if (!note) return;
  if (!refresh() || !*alive_) return;
  open(*note);
}

void HomeState::newFolder() {
  if (!library_ || !hooks_.ask) return;
  const bool top = trail_.empty();
  AskRequest a{top ? "New subject" : "New topic", "", "Create",
               top ? "For example: Physics" : "For example: Waves", true};
  const auto answer = hooks_.ask(a);
  if (!answer || detail::trimUtf8(*answer).empty()) return;
  if (!library_->createFolder(*answer, here())) return;
  refreshShown();
}

void HomeState::newMapNote() {
  if (!library_) return;
  auto note = library_->createNote("Canvas", here(), false, true);
  if (!note) return;
  if (!Library::writeManifest(*note, {notes::PageEntry::canvas()}, std::string("Canvas"))) return;
  if (!refresh() || !*alive_) return;
  OpenOptions o;
  o.openMap = true;
  open(*note, o);
}

void HomeState::importPdf() {
  if (!library_ || !hooks_.pickPdf) return;
  const auto chosen = hooks_.pickPdf();
  if (!chosen) return;
  auto made = pdfNote(*chosen, here());
  Result<void> listed = made ? refresh() : Result<void>(failWith(made.error()));
  if (!listed) {
    snackProblem("Could not import the PDF", "Check that the file is a PDF and try again.",
                 listed.error().message);
    return;
  }
  if (*alive_) open(made->first);
}

void HomeState::deleteItem(fs::path item, std::string shownName) {
  if (!library_) return;
  const fs::path parent = item.parent_path();
  auto entry = library_->trashItem(item);
  if (!entry) return;
  refreshShown();
  if (!*alive_ || !hooks_.snack) return;
  Snack s;
  s.kind = Snack::Kind::undo;
  s.title = "Deleted \"" + shownName + "\"";
  s.undo = [this, alive = alive_, e = *entry, parent] {
    if (!*alive) return;
    if (!library_->restore(e, parent)) return;
    refreshShown();
  };
  hooks_.snack(s);
}

void HomeState::restoreTrashed(Trashed entry) {
  if (!library_) return;
  auto back = library_->restoreTrashed(entry);
  if (!back) return;
  if (auto t = library_->trashed(); t) {
    trashEntries_ = std::move(*t);
    changed();
  }
  if (!refresh() || !*alive_ || !hooks_.snack) return;
  const fs::path parent = back->parent_path();
  Snack s;
  s.kind = Snack::Kind::done;
  s.title = entry.name + " is back in " +
            (parent == library_->root() ? std::string("My notes") : parent.filename().string());
  hooks_.snack(s);
}

void HomeState::moveTo(fs::path item) {
  auto chosen = chooseFolder(item);
  if (!chosen || !*chosen || !*alive_) return;
  moveInto(item, **chosen);
}

void HomeState::moveInto(fs::path item, fs::path folder) {
  if (!library_ || !library_->canMove(item, folder)) return;
  const fs::path parent = item.parent_path();
  const std::string name = Library::noteName(item);
  const bool wasFile = !detail::statOf(item, false).directory;
  auto moved = library_->move(item, folder);
  if (!moved) return;
  const bool isFile = !detail::statOf(*moved, false).directory;
  if (wasFile && isFile && store_) followMove(item, *moved);
  refreshShown();
  if (!*alive_ || !hooks_.snack) return;
  Snack s;
  s.kind = Snack::Kind::undo;
  s.title = "Moved \"" + name + "\" to " +
            (folder == topFolder() ? std::string("Notes") : folder.filename().string());
  s.undo = [this, alive = alive_, now = *moved, parent, isFile] {
    if (!*alive) return;
    auto back = library_->move(now, parent);
    if (!back) return;
    if (isFile && !detail::statOf(*back, false).directory && store_) followMove(now, *back);
    refreshShown();
  };
  hooks_.snack(s);
}

void HomeState::rename(fs::path item, std::string presentName) {
  if (!library_ || !hooks_.ask) return;
  const auto answer = hooks_.ask(AskRequest{"Rename", presentName, "Rename", "", false});
  if (!answer || detail::trimUtf8(*answer).empty()) return;
  if (Library::isAnyNote(item)) {
    const bool wasFile = !detail::statOf(item, false).directory;
    auto renamed = library_->renameNote(item, *answer);
    if (!renamed) return;
    if (wasFile && !detail::statOf(*renamed, false).directory && *renamed != item && store_)
      followMove(item, *renamed);
  } else if (!library_->rename(item, *answer)) {
    return;
  }
  refreshShown();
}

void HomeState::pickColour(FolderInfo folder) {
  if (!library_ || !hooks_.pickColour) return;
  const auto colour = hooks_.pickColour(folder.colour);
  if (!colour) return;
  if (!Library::setFolderColor(folder.dir, *colour)) return;
  refreshShown();
}

void HomeState::showFolder(const fs::path& folder) {
  auto shown = [this, alive = alive_, folder](Result<void> r) {
    if (!r && *alive)
      snackProblem("Could not show the folder", "Open it yourself: " + folder.string(),
                   r.error().message);
  };
  if (!hooks_.reveal) {
    shown(fail(ErrorKind::NotAvailable, "No file manager"));
    return;
  }
  hooks_.reveal(folder, shown);
}

// ---- folder chooser ----

Result<std::vector<FolderChoice>> HomeState::folderChoices(const std::optional<fs::path>& item,
                                                               bool filing) const {
  if (!library_) return fail(ErrorKind::Internal, "The library is not read yet");
  if (!item) filing = true;
  const fs::path top = topFolder();
  auto all = Library::allFolders(top);
  if (!all) return failWith(all.error());
  const std::string prefix = filing ? "file:" : "move:";
  const std::optional<fs::path> present =
      item ? std::optional<fs::path>(item->parent_path()) : std::nullopt;
  auto inUnsorted = [](const std::string& rel) {
    const std::string first = rel.substr(0, rel.find('/'));
    return detail::toLower(first) == "unsorted";
  };
  std::vector<FolderChoice> rows;
  rows.push_back(FolderChoice{top, "Notes", 0, filing ? "file:root" : "move:none", present == top});
  for (const FolderAt& f : *all) {
    const std::string rel = library_->rel(f.folder);
    const bool isPresent = present == f.folder;
    bool listed;
    if (!item) listed = !inUnsorted(rel);
    else if (filing) listed = library_->canMove(*item, f.folder) && !inUnsorted(rel);
    else listed = library_->canMove(*item, f.folder) || isPresent;
    if (!listed) continue;
    FolderChoice c;
    c.folder = f.folder;
    c.key = prefix + rel;
    c.present = isPresent;
    if (filing) {
      std::string label;
      for (char ch : rel) label += ch == '/' ? std::string(" / ") : std::string(1, ch);
      c.label = label;
      c.depth = 1;
    } else {
      c.label = f.folder.filename().string();
      c.depth = f.depth + 1;
    }
    rows.push_back(std::move(c));
  }
  return rows;
}

Result<std::optional<fs::path>> HomeState::chooseFolder(const std::optional<fs::path>& item,
                                                            bool filing,
                                                            const std::optional<std::string>& title) {
  auto rows = folderChoices(item, filing);
  if (!rows) return failWith(rows.error());
  if (!*alive_ || !hooks_.chooseFolder) return std::optional<fs::path>();
  const bool fileMode = filing || !item;
  const std::string t = title ? *title : fileMode ? "Save to folder" : "Move to";
  auto chosen = hooks_.chooseFolder(t, *rows);
  if (!chosen) return std::optional<fs::path>();
  for (const FolderChoice& c : *rows)
    if (c.folder == *chosen) return c.present ? std::optional<fs::path>() : chosen;
  return std::optional<fs::path>();
}

}  // namespace vellumor::library
