// The home screen's shown folder, its refresh, the places of the sidebar and the folder chooser.
#include "home_navigation.h"

#include <thread>

#include "detail/fs_util.h"
#include "detail/text.h"
#include "home_tabs.h"
#include "library/card_covers.h"

namespace vellumor::library {

void HomeNavigation::installSpaces(std::vector<Space> spaces, std::optional<Space> space,
                                   std::optional<Semester> semester) {
  spaces_ = std::move(spaces);
  space_ = std::move(space);
  semester_ = std::move(semester);
}

// Stores the values without calling changed(), as installSpaces does too.
void HomeNavigation::installListing(Listing listing, std::optional<LatestNote> latest, Unfiled unfiled) {
  listing_ = std::move(listing);
  latest_ = std::move(latest);
  unfiled_ = std::move(unfiled);
}

void HomeNavigation::showTrash(std::vector<Trashed> entries) {
  trashEntries_ = std::move(entries);
  core_.changed();
}

// The path is empty while there is neither a semester nor a library.
fs::path HomeNavigation::topFolder() const {
  if (semester_) return semester_->folder;
  return core_.library ? core_.library->root() : fs::path();
}

fs::path HomeNavigation::here() const {
  if (!trail_.empty()) return trail_.back().folder;
  return topFolder();
}

Result<std::vector<std::pair<fs::path, std::string>>> HomeNavigation::unfiledOf(const Library& library,
                                                                              const Sleep& sleep) {
  std::vector<std::pair<fs::path, std::string>> out;
  auto list = Inbox(library, sleep).unfiled();
  if (!list) return propagate(list);
  for (const fs::path& f : *list) {
    // The title never fails; a folder that vanished meanwhile is left out.
    if (!detail::statOf(f, false).directory) continue;
    out.emplace_back(f, Library::titleOf(f));
  }
  return out;
}

namespace {

// What a refresh reads for the shown folder; latest note and unfiled notes only at the top.
struct Shown {
  Listing listing;
  std::optional<LatestNote> latest;
  std::vector<std::pair<fs::path, std::string>> unfiled;
};

}  // namespace

// Reads the shown folder on the file queue and installs the answer. The returned result is the
// real one only if the work ran in place; otherwise it is success and a failure shows up in the
// trace.
Result<void> HomeNavigation::refresh() {
  if (!core_.library) return {};
  tabs_.readTabs();
  const fs::path shown = here();
  // The unfiled list is reread at the top and inside the inbox itself: a note moved or deleted
  // out of the shown "Unsorted" would otherwise stay counted beside it in the sidebar.
  const bool top = trail_.empty() || Inbox::same(shown, Inbox(*core_.library).dir());
  // The reading and its retries run on the file queue; the answer is installed on the UI thread
  // unless the user moved on meanwhile. In place (tests), the result is the refresh's own.
  auto outcome = std::make_shared<std::optional<Result<void>>>();
  // The lambda takes copies, so it touches no member off the UI thread. Below the top, the latest
  // note and the unfiled list start as the present values and are handed back as they were.
  core_.offUi<Result<Shown>>(
      [library = core_.library, sleep = core_.hooks.sleep, shown, top, latest0 = latest_,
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
          // Five tries with four pauses of 400 ms between them: a lasting failure is reported
          // after about 1.6 s of waiting, with the error of the last try.
          if (attempt >= kRefreshTries) return failWith(*error);
          if (sleep) sleep(kRefreshEvery);
          else std::this_thread::sleep_for(kRefreshEvery);
        }
      },
      [this, shown, outcome](Result<Shown> read) {
        if (!read) {
          *outcome = Result<void>(propagate(read));
          // Traced here only when the work runs in the background. In place, the caller gets the
          // error as the return value.
          if (core_.hooks.background) core_.trace("refresh: " + read.error().message);
          return;
        }
        *outcome = Result<void>();
        // The user has gone to another folder, so this listing would be shown under the wrong
        // trail.
        if (here() != shown) return;
        listing_ = std::move(read->listing);
        latest_ = std::move(read->latest);
        unfiled_ = std::move(read->unfiled);
        // The files of hidden items may still be on disk and so in the fresh listing; they are
        // taken out before the views hear of it.
        dropLeaving();
        core_.changed();
      });
  return outcome->has_value() ? **outcome : Result<void>();
}

void HomeNavigation::refreshShown() {
  if (auto r = refresh(); !r) core_.trace("refresh: " + r.error().message);
}

// Marks count up from 1. Hiding the same item again gives it a new mark, after which the old one
// no longer brings it back.
int HomeNavigation::hide(const fs::path& item) {
  leaving_[item] = ++marks_;
  dropLeaving();
  core_.changed();
  return marks_;
}

// Only lifts the mark; the item is seen again with the next refresh that finds it.
void HomeNavigation::unhide(int mark) {
  std::erase_if(leaving_, [mark](const auto& l) { return l.second == mark; });
}

// Both paths keep the same mark. If `a` was hidden with 3 and becomes `a.pdf`, both stay out of
// the listing and unhide(3) frees both.
void HomeNavigation::follow(const fs::path& from, const fs::path& to) {
  if (auto it = leaving_.find(from); it != leaving_.end()) leaving_[to] = it->second;
}

void HomeNavigation::dropLeaving() {
  if (leaving_.empty()) return;
  if (listing_) {
    std::erase_if(listing_->notes, [this](const NoteInfo& n) { return leaving_.count(n.entity) > 0; });
    std::erase_if(listing_->folders, [this](const FolderInfo& f) { return leaving_.count(f.dir) > 0; });
  }
  if (latest_ && leaving_.count(latest_->note.entity)) latest_.reset();
  std::erase_if(unfiled_, [this](const auto& u) { return leaving_.count(u.first) > 0; });
}

// `length` is the number of trail entries to keep. With three entries, goTo(1) returns to the
// first folder, goTo(0) to the top, and goTo(3) does nothing.
Result<void> HomeNavigation::goTo(std::size_t length) {
  if (length >= trail_.size()) return {};
  trail_.resize(length);
  goingBack_ = true;
  core_.changed();
  return refresh();
}

Result<void> HomeNavigation::enter(const FolderInfo& folder) {
  // The colour is worked out before the entry is added, so a folder without its own takes that of
  // the folder it lies in.
  trail_.push_back(TrailEntry{folder.colour.value_or(colourOf(folder.name)), folder.dir, folder.name});
  goingBack_ = false;
  core_.changed();
  return refresh();
}

// At the top the colour is derived from the name; further down it is inherited from the last trail
// entry.
std::int64_t HomeNavigation::colourOf(const std::string& name) const {
  if (trail_.empty()) return static_cast<std::int64_t>(autoColour(name).argb);
  return trail_.back().colour;
}

Result<void> HomeNavigation::goPlace(Place p) {
  if (!core_.library) return {};
  // Unsorted is not a place of its own: it is the notes place with a one-entry trail.
  place_ = p == Place::unsorted ? Place::notes : p;
  core_.changed();
  switch (p) {
    case Place::notes:
      if (!trail_.empty()) return goTo(0);
      return {};
    case Place::unsorted: {
      // The folder is created if need be, so that the refresh has something to read; one that
      // exists already is no error.
      const fs::path dir = Inbox(*core_.library).dir();
      std::error_code ec;
      fs::create_directories(dir, ec);
      if (ec) return fail(ErrorKind::Io, "Cannot create " + dir.string() + ": " + ec.message());
      trail_ = {TrailEntry{0xFF4F7CF7, dir, "Unsorted"}};
      return refresh();
    }
    case Place::trash: {
      auto t = core_.library->trashed();
      if (!t) return propagate(t);
      trashEntries_ = std::move(*t);
      core_.changed();
      return {};
    }
    case Place::imported:
    case Place::settings:
      return {};
  }
  return {};
}

// ---- folder chooser ----

Result<std::vector<FolderChoice>> HomeNavigation::folderChoices(const std::optional<fs::path>& item,
                                                               bool filing) const {
  if (!core_.library) return fail(ErrorKind::Internal, "The library is not read yet");
  // Without an item there is nothing to move, so the choice is where a new note goes.
  if (!item) filing = true;
  const fs::path top = topFolder();
  auto all = Library::allFolders(top);
  if (!all) return propagate(all);
  const std::string prefix = filing ? "file:" : "move:";
  const std::optional<fs::path> present =
      item ? std::optional<fs::path>(item->parent_path()) : std::nullopt;
  // Looks at the first part of the path, in any case: "unsorted/Maths" is inside, "Maths/Unsorted"
  // is not.
  auto inUnsorted = [](const std::string& rel) {
    const std::string first = rel.substr(0, rel.find('/'));
    return detail::toLower(first) == "unsorted";
  };
  std::vector<FolderChoice> rows;
  rows.push_back(FolderChoice{top, "Notes", 0, filing ? "file:root" : "move:none", present == top});
  for (const FolderAt& f : *all) {
    const std::string rel = core_.library->rel(f.folder);
    const bool isPresent = present == f.folder;
    // A new note may go anywhere outside Unsorted, and filing also needs a possible move. A plain
    // move lists the item's present folder as well, although it cannot move there, so that the
    // chooser can mark it.
    bool listed;
    if (!item) listed = !inUnsorted(rel);
    else if (filing) listed = core_.library->canMove(*item, f.folder) && !inUnsorted(rel);
    else listed = core_.library->canMove(*item, f.folder) || isPresent;
    if (!listed) continue;
    FolderChoice c;
    c.folder = f.folder;
    c.key = prefix + rel;
    c.present = isPresent;
    // Filing rows spell out the path at one depth, such as "Maths / Algebra". Move rows show just
    // the folder's name and are indented one step below "Notes".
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

Result<std::optional<fs::path>> HomeNavigation::chooseFolder(const std::optional<fs::path>& item,
                                                            bool filing,
                                                            const std::optional<std::string>& title) {
  auto rows = folderChoices(item, filing);
  if (!rows) return propagate(rows);
  if (!*core_.alive || !core_.hooks.chooseFolder) return std::optional<fs::path>();
  const bool fileMode = filing || !item;
  const std::string t = title ? *title : fileMode ? "Save to folder" : "Move to";
  auto chosen = core_.hooks.chooseFolder(t, *rows);
  if (!chosen) return std::optional<fs::path>();
  // The answer is looked up among the offered rows. The present folder, or one that was not
  // offered, counts as no choice, so callers do not move an item to where it already is.
  for (const FolderChoice& c : *rows)
    if (c.folder == *chosen) return c.present ? std::optional<fs::path>() : chosen;
  return std::optional<fs::path>();
}

}  // namespace vellumor::library
