// Opening notes, their close-out and write-back, tabs, PDFs handed over from outside, filing
// inbox notes and converting folder notes into PDF notes.
#include <system_error>

#include "detail/fs_util.h"
#include "detail/text.h"
#include "library/home_state.h"
#include "notes/note_files.h"
#include "notes/note_store.h"

namespace vellumor::library {


namespace {

// Any case of the ending is cut: "Week 1.PDF" gives "Week 1". A name that is just ".pdf" stays,
// since nothing would be left.
std::string withoutPdf(std::string name) {
  if (name.size() > 4 && detail::toLower(name.substr(name.size() - 4)) == ".pdf")
    name.resize(name.size() - 4);
  return name;
}

// Cuts after the last slash or backslash; a path that ends in one gives an empty name.
std::string fileNameOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// ---- PDFs from outside ----

void HomeState::openExternal(const fs::path& pdf) {
  // Before the library is read the path is only remembered, and a later one takes its place.
  if (!library_) {
    pendingExternal_ = pdf;
    return;
  }
  // Hashing, copying and reading the PDF happen on the file queue.
  offUi<Result<fs::path>>(
      [library = library_, sleep = hooks_.sleep, facts = hooks_.pdfFacts, packer = config_.packer,
       pdf]() -> Result<fs::path> {
        const Inbox inbox(*library, sleep);
        // The content's hash finds the inbox note made from this PDF earlier, so handing the same
        // file over again opens that note instead of making a second.
        auto hash = Inbox::hashOf(pdf);
        if (!hash) return failWith(hash.error());
        auto found = inbox.find(*hash);
        if (!found) return failWith(found.error());
        if (*found) return **found;
        auto made = makePdfNote(*library, facts, packer, pdf, inbox.dir());
        if (!made) return failWith(made.error());
        // If the hash cannot be recorded, the new note is removed: it could not be found again by
        // its content, and a retry would leave a duplicate.
        if (auto r = inbox.mark(made->first, *hash, fileNameOf(pdf.string()), made->second); !r) {
          std::error_code ec;
          fs::remove_all(made->first, ec);
          return failWith(r.error());
        }
        return made->first;
      },
      [this](Result<fs::path> note) {
        if (!note) {
          const ErrorKind kind = note.error().kind;
          snackProblem("Could not open the PDF",
                       kind == ErrorKind::Password      ? "The PDF is protected by a password."
                       : kind == ErrorKind::Unsupported ? "This PDF is damaged in a way that no notes can be saved into it."
                                                        : "Check that the file is a PDF and try again.",
                       note.error().message);
          return;
        }
        // Asks open editors to close first. Their routes may take a while to go, so the opening
        // waits for them.
        toHome();
        waitThenOpen(*note, 0);
      });
}

// The open note's route closes asynchronously: poll for the flag, at most 6 s.
void HomeState::waitThenOpen(fs::path note, int polls) {
  // Once the polls are used up, open() is called all the same; with a note still open it refuses
  // and returns false. Without a timer hook there is no waiting.
  if (noteOpen_ && polls < kOpenPolls && hooks_.after) {
    hooks_.after(kOpenPoll, [this, alive = alive_, note, polls] {
      if (*alive) waitThenOpen(note, polls + 1);
    });
    return;
  }
  open(note);
}

Result<std::pair<fs::path, std::string>> HomeState::pdfNote(const fs::path& pdf,
                                                                const fs::path& folder) {
  if (!library_) return fail(ErrorKind::Internal, "The library is not read yet");
  return makePdfNote(*library_, hooks_.pdfFacts, config_.packer, pdf, folder);
}

// Takes what it needs as arguments and touches no member, so it can run on the file queue. Returns
// the note's folder with the second value of the PDF facts.
Result<std::pair<fs::path, std::string>> HomeState::makePdfNote(const Library& library,
                                                                 const PdfFacts& pdfFacts,
                                                                 notes::NotePacker* packer,
                                                                 const fs::path& pdf,
                                                                 const fs::path& folder) {
  auto note = library.createNote(Library::prettyName(fileNameOf(pdf.string())), folder, false, true);
  if (!note) return failWith(note.error());
  // The steps run in one lambda so that a failure in any of them ends at the same cleanup below,
  // which removes the half-made note.
  auto made = [&]() -> Result<std::string> {
    const std::string src = "source/" + notes::PageEntry::newId() + ".pdf";
    std::error_code ec;
    fs::create_directory(*note / "source", ec);
    if (ec) return fail(ErrorKind::Io, "Cannot create the source folder: " + ec.message());
    fs::copy_file(pdf, *note / src, ec);
    if (ec) return fail(ErrorKind::Io, "Cannot copy " + pdf.string() + ": " + ec.message());
    if (!pdfFacts) return fail(ErrorKind::Internal, "No PDF reader");
    auto facts = pdfFacts(*note / src);
    if (!facts) return failWith(facts.error());
    // `first` is the number of pages. With none the note would get an empty manifest, so the PDF
    // is refused.
    if (facts->first <= 0) return fail(ErrorKind::Format, "the PDF has no pages");
    std::vector<notes::PageEntry> pages;
    // Page numbers start at 0: a PDF of three pages gives entries 0, 1 and 2.
    for (int i = 0; i < facts->first; ++i) pages.push_back(notes::PageEntry::pdfPage(src, i));
    if (auto r = Library::writeManifest(*note, pages); !r) return failWith(r.error());
    auto m = notes::Manifest::read(*note);
    if (!m) return failWith(m.error());
    if (!packer) return fail(ErrorKind::Internal, "No PDF packer");
    if (auto r = packer->adoptNoteAnnotations(*note, *m); !r) return failWith(r.error());
    return facts->second;
  }();
  if (!made) {
    std::error_code ec;
    fs::remove_all(*note, ec);
    return failWith(made.error());
  }
  return std::make_pair(*note, *made);
}

// ---- open and close-out ----

bool HomeState::open(const fs::path& target0, const OpenOptions& o) {
  if (!library_ || !device_ || !store_) return false;
  // A second note is let in only as a replacement for the open one.
  if (noteOpen_ && !o.replace) return false;
  // Set before the unpacking starts, so another open() meanwhile is refused. The failure paths
  // below have to clear it again, or no note could be opened afterwards.
  noteOpen_ = true;
  fs::path target = target0;
  fs::path folder;
  const bool folderTarget = !Library::isPdfNote(target);
  if (folderTarget) {
    // Marks the folder note as in use, which keeps convertAll from converting it under the editor.
    openFolderNote_ = target;
    // A folder note may have been converted since the caller learnt its path: if "Week 1" is gone
    // and "Week 1.pdf" is there, that PDF is opened.
    const fs::path asPdf = target.string() + ".pdf";
    if (!detail::statOf(target, false).exists && Library::isPdfNote(asPdf)) target = asPdf;
  }
  const bool isPdf = Library::isPdfNote(target);
  // A folder note needs no unpacking, so its target is also its working folder.
  if (!isPdf) return openFolder(target, target, false, o);
  openFolderNote_.reset();
  // The store unpacks on the file queue; the route is pushed once the folder is there. Only a
  // PDF that holds no note is adopted: a note that failed to unpack is refused, so its file is
  // never rewritten as a plain PDF.
  auto answer = std::make_shared<std::optional<bool>>();
  offUi<Result<std::optional<fs::path>>>(
      [store = store_, target]() {
        auto working = store->open(target);
        if (working && !*working) working = store->adopt(target);
        return working;
      },
      [this, target, o, answer](Result<std::optional<fs::path>> working) {
        if (!working) {
          noteOpen_ = false;
          snackProblem("Could not open the note", working.error().message);
          *answer = false;
          return;
        }
        if (!*working) {
          noteOpen_ = false;
          snackProblem("Could not open the note", "Check that the file is a PDF and try again.");
          *answer = false;
          return;
        }
        if (cards_)
          if (auto facts = library_->cardFactsOf(**working)) cards_->note(target, *facts);
        *answer = openFolder(target, **working, true, o);
      });
  // While the unpacking still runs there is no answer yet; true then means only that the opening
  // is under way.
  return !answer->has_value() || **answer;
}

bool HomeState::openFolder(const fs::path& target, const fs::path& folder, bool isPdf,
                               const OpenOptions& o) {
  const std::string rel = library_->rel(target);
  device_->setLast(rel);
  if (!*alive_) return false;
  std::string title;
  // The manifest's title wins; without one, or when it cannot be read, the name of the PDF file is
  // used.
  if (isPdf) {
    auto m = notes::Manifest::read(folder);
    title = m && m->title ? *m->title : Library::noteName(target, true);
  } else {
    title = Library::titleOf(folder);
  }
  // Stays empty unless a folder note is waiting in the inbox. The editor may call it much later,
  // hence the check that the home screen still exists.
  std::function<std::optional<std::string>()> filing;
  if (!isPdf && Inbox(*library_).waiting(folder))
    filing = [this, alive = alive_, folder]() -> std::optional<std::string> {
      if (!*alive) return std::nullopt;
      return chooseFiling(folder);
    };

  const std::int64_t colour = o.accent.value_or(colourOf(title));
  // Ids only grow, so comparing one with `openCount_` tells whether it belongs to the note opened
  // last. routeClosed and pdfCloseOut rely on this.
  const int n = ++openCount_;
  openNote_ = rel;
  device_->useTab(rel, colour);
  readTabs();

  // The record holds what the close-out needs once the editor is gone. It is stored before the
  // editor is pushed, since the reports that come back are looked up by this id.
  auto record = std::make_unique<Open>();
  record->id = n;
  record->target = target;
  record->folder = folder;
  record->isPdf = isPdf;
  opens_[n] = std::move(record);

  EditorRequest req;
  req.openId = n;
  req.folder = folder;
  if (isPdf) req.pdf = target;
  req.title = title;
  req.relPath = rel;
  req.colour = colour;
  req.replace = o.replace;
  // A replacing editor appears without an animation, whatever the options ask for.
  req.animate = o.replace ? false : o.animate;
  req.openMap = o.openMap;
  req.filing = filing;
  if (isPdf) {
    // The editor's explicit "save into the PDF"; it blocks its caller.
    req.store = [this, alive = alive_, folder]() -> Result<fs::path> {
      if (!*alive) return fail(ErrorKind::Cancelled, "The home screen is gone");
      auto saved = store_->save(folder);
      if (!saved) return failWith(saved.error());
      // A locked PDF is an error here, because the user asked for the write. The automatic
      // write-back treats it as a delay.
      if (*saved == notes::StoreSave::locked)
        return fail(ErrorKind::Io, "The PDF is open in another app");
      auto pdf = store_->pdfOf(folder);
      if (!pdf) return fail(ErrorKind::Io, "The note has no PDF");
      return *pdf;
    };
    scheduleIdleSave(n);
    if (hooks_.saveOnExit)
      hooks_.saveOnExit([this, alive = alive_, folder](std::function<void()> done) {
        // `done` is called on each path, also after a failed save, so whoever waits for it is not
        // held up.
        if (!*alive) {
          done();
          return;
        }
        offUi<Result<notes::StoreSave>>(
            [store = store_, folder] { return store->save(folder); },
            [this, done](Result<notes::StoreSave> saved) {
              if (!saved) trace("save on exit: " + saved.error().message);
              done();
            });
      });
  }
  changed();
  // Kept in opening order; settle() and toHome() depend on it.
  routes_.push_back(n);
  if (hooks_.pushEditor) hooks_.pushEditor(req);
  return true;
}

// Each timer fires once and the next is set after the save has answered, so the idle saves of one
// note do not overlap. The chain ends when its route is gone or its record has been closed out.
void HomeState::scheduleIdleSave(int openId) {
  if (!hooks_.after) return;
  hooks_.after(kIdleSaveEvery, [this, alive = alive_, openId] {
    if (!*alive) return;
    auto it = opens_.find(openId);
    if (it == opens_.end() || it->second->routeGone) return;
    offUi<Result<std::optional<notes::StoreSave>>>(
        [store = store_, folder = it->second->folder] { return store->saveIfIdle(folder); },
        [this, openId](Result<std::optional<notes::StoreSave>> saved) {
          if (!saved) {
            trace("idle save: " + saved.error().message);
            snackProblem("Not saved yet", "Vellumor tries again in a moment.", saved.error().message);
          }
          // Also set after a failure; this is the new attempt that the message promises.
          scheduleIdleSave(openId);
        });
  });
}

// A close-out wants two reports, this one and lastSaved(), which may come in either order.
// Whichever is second starts it; if the last save does not come, it starts after `kCloseWait`.
void HomeState::routeClosed(int openId) {
  auto it = opens_.find(openId);
  if (it == opens_.end() || it->second->routeGone) return;
  Open& o = *it->second;
  o.routeGone = true;
  std::erase(routes_, openId);
  // A replaced editor may close after its successor opened. If note 4 closes while `openCount_` is
  // 5, the open-note fields belong to note 5 and stay as they are.
  const bool latest = openCount_ == openId;
  if (latest) {
    noteOpen_ = false;
    openNote_.reset();
    device_->setLast(std::nullopt);
  }
  changed();
  if (o.lastSaveSeen) {
    closeOut(openId, true);
    return;
  }
  // Without a timer there is no way to wait, so the note closes out as if the last save had not
  // been seen.
  if (!hooks_.after) {
    closeOut(openId, false);
    return;
  }
  // If the last save arrives in the meantime it closes the note out, and this later call finds no
  // record and returns.
  hooks_.after(kCloseWait, [this, alive = alive_, openId] {
    if (*alive) closeOut(openId, false);
  });
}

void HomeState::lastSaved(int openId) {
  auto it = opens_.find(openId);
  if (it == opens_.end() || it->second->closedOut) return;
  it->second->lastSaveSeen = true;
  if (it->second->routeGone) closeOut(openId, true);
}

// The record leaves `opens_` before any work starts, so a second call for the same id does
// nothing.
void HomeState::closeOut(int openId, bool lastSaveSeen) {
  auto it = opens_.find(openId);
  if (it == opens_.end() || it->second->closedOut) return;
  std::unique_ptr<Open> o = std::move(it->second);
  opens_.erase(it);
  o->closedOut = true;
  if (o->isPdf) pdfCloseOut(*o);
  else folderCloseOut(*o, lastSaveSeen);
  if (*alive_) refreshShown();
}

void HomeState::pdfCloseOut(const Open& o) {
  // An empty function takes back the save on exit, but only for the note opened last: otherwise
  // the hook may already hold the save of a newer one.
  if (openCount_ == o.id && hooks_.saveOnExit) hooks_.saveOnExit({});
  trace("write back " + o.target.string());
  offUi<Result<notes::StoreSave>>(
      [store = store_, folder = o.folder] { return store->save(folder); },
      [this, folder = o.folder, target = o.target](Result<notes::StoreSave> saved) {
        auto r = writeBackAfterSave(folder, target, saved);
        if (!r) {
          trace("write back " + target.string() + ": " + r.error().message);
          snackProblem("Saved on this device",
                       "The note could not be written to its PDF yet. Vellumor tries again next time.",
                       r.error().message);
        }
        refreshShown();
      });
}

void HomeState::folderCloseOut(const Open& o, bool lastSaveSeen) {
  // Without the editor's last save the folder may still be written to: leave it as it is;
  // the next start settles and converts it.
  if (!lastSaveSeen) {
    trace("close-out without the last save: " + o.folder.string() + " left for the next start");
    if (openFolderNote_ == o.folder) openFolderNote_.reset();
    return;
  }
  // Dropping, renaming and settling retry with pauses: on the file queue.
  using Settled = std::optional<fs::path>;
  offUi<Settled>(
      [library = library_, sleep = hooks_.sleep, folder0 = o.folder]() -> Settled {
        // An empty note is dropped before time is spent on naming it. If the rename fails,
        // settling goes on under the old folder name.
        if (library->dropIfEmpty(folder0)) return std::nullopt;
        auto named = library->syncFolderName(folder0, 15, kRefreshEvery);
        const fs::path folder = named ? *named : folder0;
        auto settled = Inbox(*library, sleep).settle(folder, 15, kRefreshEvery);
        if (!settled || !*settled) return std::nullopt;
        return **settled;
      },
      [this, folder0 = o.folder](Settled now) {
        // Cleared only now, so convertAll leaves the folder alone while it is being settled. It is
        // compared first because another folder note may have been opened meanwhile.
        if (openFolderNote_ == folder0) openFolderNote_.reset();
        if (!now) return;
        // Notes still in Unsorted stay folders until they are filed; convertAll leaves them out as
        // well.
        if (config_.notesAsPdfs && Library::isNote(*now) &&
            !Inbox::same(now->parent_path(), Inbox(*library_).dir()))
          (void)convert(*now);
        refreshShown();
      });
}

// Closes the editors that were opened before this one, oldest first: with routes 3, 4 and 5,
// settle(5) closes 3 and 4. The ids are copied because closing a route removes it from `routes_`.
void HomeState::settle(int openId) {
  auto at = std::find(routes_.begin(), routes_.end(), openId);
  if (at == routes_.end() || !*alive_) return;
  const std::vector<int> earlier(routes_.begin(), at);
  for (int id : earlier)
    if (hooks_.popRoute) hooks_.popRoute(id);
}

// Saves on the calling thread and blocks it, unlike pdfCloseOut, which puts the save on the file
// queue.
Result<fs::path> HomeState::writeBack(const fs::path& folder, const fs::path& pdf) {
  trace("write back " + pdf.string());
  return writeBackAfterSave(folder, pdf, store_->save(folder));
}

Result<fs::path> HomeState::writeBackAfterSave(const fs::path& folder0, const fs::path& pdf0,
                                                   const Result<notes::StoreSave>& saved) {
  fs::path folder = folder0;
  if (!saved) return failWith(saved.error());
  // The PDF may have another path by now than when the note was opened, so the store is asked
  // first and the known path is the fallback.
  fs::path pdf = store_->pdfOf(folder).value_or(pdf0);
  // Returned as a success with the path unchanged: the user has been told, and renaming is left
  // out while the file is locked.
  if (*saved == notes::StoreSave::locked) {
    snackProblem("Saved on this device",
                 "The PDF is open in another app. Vellumor writes it when you open the note again "
                 "or close Vellumor.");
    return pdf;
  }
  if (*saved == notes::StoreSave::keptBoth && hooks_.snack) {
    Snack s;
    s.kind = Snack::Kind::problem;
    s.title = "Kept both versions";
    s.text = "This note was changed on another device. Your changes are in \"" +
             Library::noteName(pdf, true) + "\".";
    hooks_.snack(s);
  }
  auto m = notes::Manifest::read(folder);
  if (m && m->title) {
    auto renamed = library_->renameNote(pdf, *m->title);
    // An Io failure only means that the PDF keeps its old name; its content has already been
    // saved. Other kinds are passed on.
    if (!renamed && renamed.error().kind != ErrorKind::Io) return failWith(renamed.error());
    if (renamed && *renamed != pdf) {
      // The working folder follows the PDF's path.
      if (store_->moved(pdf, *renamed)) folder = store_->folderFor(*renamed);
      // The device's own records are keyed by the path within the library, so they have to follow
      // the rename.
      device_->moved(library_->rel(pdf), library_->rel(*renamed));
      pdf = *renamed;
    }
  } else if (!m && m.error().kind != ErrorKind::Io) {
    return failWith(m.error());
  }
  // Waits until the card's facts are dealt with before the path is returned.
  if (cards_)
    if (auto facts = library_->cardFactsOf(folder)) cards_->note(pdf, *facts).wait();
  return pdf;
}

// ---- tabs ----

void HomeState::readTabs() {
  if (!library_ || !device_) return;
  std::vector<TabInfo> out;
  for (const NoteTab& t : device_->tabs()) {
    // A tab whose note cannot be found is left out of the shown list, but its entry on the device
    // stays.
    if (!library_->noteAt(t.note)) continue;
    out.push_back(TabInfo{t.note, withoutPdf(fileNameOf(t.note)), t.colour});
  }
  tabs_ = std::move(out);
}

void HomeState::openTab(std::string relPath) {
  if (!library_ || openNote_ == relPath) return;
  auto note = library_->noteAt(relPath);
  // The tab points to a note that is gone; rereading the tabs takes it off the bar.
  if (!note) {
    readTabs();
    changed();
    return;
  }
  OpenOptions o;
  // With a note open, the new one replaces it without an animation; from the home screen it opens
  // with one.
  o.animate = !noteOpen_;
  o.replace = noteOpen_;
  open(*note, o);
}

// The path is taken by value: it may come from an entry of `tabs_`, which readTabs() replaces
// before the last line compares it.
void HomeState::closeTab(std::string relPath) {
  if (!device_) return;
  device_->closeTab(relPath);
  readTabs();
  changed();
  if (openNote_ == relPath && *alive_) toHome();
}

void HomeState::toHome() {
  // A copy, since closing an editor can remove its id from `routes_` during the loop. The newest
  // editor closes first.
  const std::vector<int> routes = routes_;
  for (auto it = routes.rbegin(); it != routes.rend(); ++it)
    if (hooks_.popRoute) hooks_.popRoute(*it);
}

// ---- filing and conversion ----

std::optional<std::string> HomeState::chooseFiling(const fs::path& inboxNote) {
  // Returns the label of the chosen folder, or nothing when the user cancelled, the filing failed
  // or the home screen went away.
  if (!library_) return std::nullopt;
  auto fileProblem = [this] {
    snackProblem("Could not file the PDF",
                 "The PDF is still in Unsorted. Choose a folder again to retry.");
  };
  auto chosen = chooseFolder(inboxNote, true);
  if (!chosen) {
    if (chosen.error().kind == ErrorKind::Io) fileProblem();
    return std::nullopt;
  }
  if (!*chosen || !*alive_) return std::nullopt;
  if (auto r = Inbox(*library_).fileTo(inboxNote, **chosen); !r) {
    fileProblem();
    return std::nullopt;
  }
  // The root has no path of its own to show, so it gets the name of its row in the chooser. Other
  // folders read like "Maths / Algebra".
  if (**chosen == library_->root()) return std::string("Notes");
  std::string label;
  for (char ch : library_->rel(**chosen)) label += ch == '/' ? std::string(" / ") : std::string(1, ch);
  return label;
}

std::optional<fs::path> HomeState::convert(const fs::path& folderNote) {
  if (!library_ || !config_.packer) return std::nullopt;
  const std::string key = folderNote.string();
  // A conversion already running for this folder makes the second call return at once. The key is
  // taken out before the result is looked at, so a failed note can be tried again.
  if (!converting_.insert(key).second) return std::nullopt;
  trace("convert " + key);
  // Path and facts are read while the folder note is still there; afterwards they are carried over
  // to the PDF.
  const std::string rel = library_->rel(folderNote);
  auto facts = library_->cardFactsOf(folderNote);
  auto pdf = library_->convertToPdf(folderNote, *config_.packer);
  converting_.erase(key);
  if (!pdf) {
    trace("convert " + key + ": " + pdf.error().message);
    return std::nullopt;
  }
  // No error and no PDF means that the note was not converted, so cards and device records stay as
  // they are.
  if (!*pdf) return std::nullopt;
  if (cards_ && facts) cards_->note(**pdf, *facts);
  device_->moved(rel, library_->rel(**pdf));
  return *pdf;
}

void HomeState::convertAll() {
  if (!config_.notesAsPdfs || !library_) return;
  auto all = library_->folderNotes({"Unsorted"});
  if (!all) {
    trace("convert all: " + all.error().message);
    return;
  }
  bool any = false;
  for (const fs::path& f : *all) {
    if (!*alive_) return;
    // The note in the editor is passed over; its own close-out converts it later.
    if (openFolderNote_ == f) continue;
    if (convert(f)) any = true;
  }
  // One refresh after the loop instead of one for each converted note.
  if (any && *alive_) refreshShown();
}

}  // namespace vellumor::library
