// Opening notes, their close-out and write-back, the idle save, PDFs handed over from outside,
// filing inbox notes and converting folder notes into PDF notes.
#include "note_sessions.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>

#include "detail/fs_util.h"
#include "home_navigation.h"
#include "home_tabs.h"
#include "notes/note_files.h"

namespace vellumor::library {

// ---- PDFs from outside ----

void NoteSessions::openExternal(const fs::path& pdf) {
  // Before the library is read the PDF is only remembered, for takeExternal to hand out later.
  // There is one slot: a second PDF replaces the first.
  if (!core_.library) {
    pendingExternal_ = pdf;
    return;
  }
  // Hashing, copying and reading the PDF happen on the file queue.
  core_.offUi<Result<fs::path>>(
      [library = core_.library, sleep = core_.hooks.sleep, facts = core_.hooks.pdfFacts, packer = core_.config.packer,
       pdf]() -> Result<fs::path> {
        const Inbox inbox(*library, sleep);
        auto hash = Inbox::hashOf(pdf);
        if (!hash) return propagate(hash);
        // The inbox is searched by content hash, so opening the same PDF again, even under another
        // name, leads to the note already made for it.
        auto found = inbox.find(*hash);
        if (!found) return propagate(found);
        if (*found) return **found;
        auto made = makePdfNote(*library, facts, packer, pdf, inbox.dir());
        if (!made) return propagate(made);
        // The mark is what find goes by. If it cannot be written the new note is removed, or it
        // would stay behind and the next try would add another.
        if (auto r = inbox.mark(made->first, *hash, fileNameOf(pdf.string()), made->second); !r) {
          std::error_code ec;
          fs::remove_all(made->first, ec);
          return propagate(r);
        }
        return made->first;
      },
      [this](Result<fs::path> note) {
        if (!note) {
          const ErrorKind kind = note.error().kind;
          core_.snackProblem("Could not open the PDF",
                       kind == ErrorKind::Password      ? "The PDF is protected by a password."
                       : kind == ErrorKind::Unsupported ? "This PDF is damaged in a way that no notes can be saved into it."
                                                        : "Check that the file is a PDF and try again.",
                       note.error().message);
          return;
        }
        // Open routes are popped first, since open() refuses while noteOpen_ is set; routeClosed
        // clears that flag, and waitThenOpen polls for it.
        toHome();
        waitThenOpen(*note, 0);
      });
}

// The open note's route closes asynchronously: poll for the flag, at most 6 s.
void NoteSessions::waitThenOpen(fs::path note, int polls) {
  // When the polls run out, or there is no timer, this falls through to open(), which makes its
  // own check and refuses if a note is still open.
  if (noteOpen_ && polls < kOpenPolls && core_.hooks.after) {
    core_.hooks.after(kOpenPoll, [this, alive = core_.alive, note, polls] {
      if (*alive) waitThenOpen(note, polls + 1);
    });
    return;
  }
  open(note);
}

// Does the whole job on the calling thread, copying and reading the PDF included; openExternal
// runs the same steps on the file queue.
Result<std::pair<fs::path, std::string>> NoteSessions::pdfNote(const fs::path& pdf,
                                                                const fs::path& folder) {
  if (!core_.library) return fail(ErrorKind::Internal, "The library is not read yet");
  return makePdfNote(*core_.library, core_.hooks.pdfFacts, core_.config.packer, pdf, folder);
}

// Takes all it needs as arguments and touches no member, so it can run on the file queue. Returns
// the note's folder together with the string that pdfFacts gave for the PDF.
Result<std::pair<fs::path, std::string>> NoteSessions::makePdfNote(const Library& library,
                                                                 const PdfFacts& pdfFacts,
                                                                 notes::NotePacker* packer,
                                                                 const fs::path& pdf,
                                                                 const fs::path& folder) {
  auto note = library.createNote(Library::prettyName(fileNameOf(pdf.string())), folder, false, true);
  if (!note) return propagate(note);
  // The steps run inside one lambda so that a failure at any of them ends at the same place below,
  // where the half-made note is removed.
  auto made = [&]() -> Result<std::string> {
    const std::string src = "source/" + notes::PageEntry::newId() + ".pdf";
    std::error_code ec;
    fs::create_directory(*note / "source", ec);
    if (ec) return fail(ErrorKind::Io, "Cannot create the source folder: " + ec.message());
    fs::copy_file(pdf, *note / src, ec);
    if (ec) return fail(ErrorKind::Io, "Cannot copy " + pdf.string() + ": " + ec.message());
    if (!pdfFacts) return fail(ErrorKind::Internal, "No PDF reader");
    // The facts are read from the copy, so the page count belongs to the file the manifest will
    // point at.
    auto facts = pdfFacts(*note / src);
    if (!facts) return propagate(facts);
    if (facts->first <= 0) return fail(ErrorKind::Format, "the PDF has no pages");
    std::vector<notes::PageEntry> pages;
    // PDF pages count from 0: a PDF of 3 pages gives entries 0, 1 and 2.
    for (int i = 0; i < facts->first; ++i) pages.push_back(notes::PageEntry::pdfPage(src, i));
    if (auto r = Library::writeManifest(*note, pages); !r) return propagate(r);
    auto m = notes::Manifest::read(*note);
    if (!m) return propagate(m);
    if (!packer) return fail(ErrorKind::Internal, "No PDF packer");
    if (auto r = packer->adoptNoteAnnotations(*note, *m); !r) return propagate(r);
    return facts->second;
  }();
  if (!made) {
    std::error_code ec;
    fs::remove_all(*note, ec);
    return propagate(made);
  }
  return std::make_pair(*note, *made);
}

// ---- open and close-out ----

bool NoteSessions::open(const fs::path& target0, const OpenNoteOptions& o) {
  // True means the open was accepted, not that the editor is up: it may still be waiting for a
  // conversion or for the unpacking.
  if (!core_.library || !core_.device || !core_.store) return false;
  if (noteOpen_ && !o.replace) return false;
  fs::path target = target0;
  fs::path folder;
  const bool folderTarget = !Library::isPdfNote(target);
  if (folderTarget) {
    // Checked and taken at once, so a conversion never starts on a note the editor opens.
    std::unique_lock<std::mutex> lock(guard_->mutex);
    // The retry passes the original target again. By then the folder may have become a PDF, which
    // the check further down picks up.
    if (guard_->busy == target && core_.hooks.after) {
      lock.unlock();
      // Being converted on the file queue: opened (as its PDF) once that is done.
      core_.hooks.after(kOpenPoll, [this, alive = core_.alive, target0, o] {
        if (*alive) open(target0, o);
      });
      return true;
    }
    // Claimed under the same lock as the busy check. convertNotes tests this field under that lock
    // too and skips the note, so the editor and a conversion do not get the same folder.
    guard_->open = target;
    openFolderNote_ = target;
  }
  noteOpen_ = true;
  if (folderTarget) {
    const fs::path asPdf = target.string() + ".pdf";
    // Follows a conversion that finished before this call: for "Work/Trip" with no such folder any
    // more, but a PDF note "Work/Trip.pdf", the PDF is opened.
    if (!detail::statOf(target, false).exists && Library::isPdfNote(asPdf)) target = asPdf;
  }
  const bool isPdf = Library::isPdfNote(target);
  // A folder note is edited in place, so target and working folder are the same path and nothing
  // has to be unpacked.
  if (!isPdf) return openFolder(target, target, false, o);
  // The target is a PDF after all, so a claim on a folder, from above or from an earlier note, is
  // given up and conversions may go on.
  setOpenFolder(std::nullopt);
  // The store unpacks on the file queue; the route is pushed once the folder is there. Only a
  // PDF that holds no note is adopted: a note that failed to unpack is refused, so its file is
  // never rewritten as a plain PDF.
  auto answer = std::make_shared<std::optional<bool>>();
  core_.offUi<Result<std::optional<fs::path>>>(
      [store = core_.store, target]() {
        auto working = store->open(target);
        if (working && !*working) working = store->adopt(target);
        return working;
      },
      [this, target, o, answer](Result<std::optional<fs::path>> working) {
        if (!working) {
          // Set before the unpacking began, to keep a second open out. It has to be cleared on
          // failure, or each later open without replace would be refused.
          noteOpen_ = false;
          core_.snackProblem("Could not open the note", working.error().message);
          *answer = false;
          return;
        }
        if (!*working) {
          noteOpen_ = false;
          core_.snackProblem("Could not open the note", "Check that the file is a PDF and try again.");
          *answer = false;
          return;
        }
        if (core_.cards)
          if (auto facts = core_.library->cardFactsOf(**working)) core_.cards->note(target, *facts);
        *answer = openFolder(target, **working, true, o);
      });
  // If offUi ran both steps before returning, answer holds the real outcome. Otherwise it is still
  // empty, and the open counts as accepted and under way.
  return !answer->has_value() || **answer;
}

// Comes after any unpacking: target is the path the user knows, folder is where the editor works.
// The tab and the Open record are set up before the editor is pushed, so a close that comes back
// at once finds its record.
bool NoteSessions::openFolder(const fs::path& target, const fs::path& folder, bool isPdf,
                               const OpenNoteOptions& o) {
  const std::string rel = core_.library->rel(target);
  core_.device->setLast(rel);
  if (!*core_.alive) return false;
  std::string title;
  if (isPdf) {
    auto m = notes::Manifest::read(folder);
    title = m && m->title ? *m->title : Library::noteName(target, true);
  } else {
    title = Library::titleOf(folder);
  }
  std::function<std::optional<std::string>()> filing;
  // Filing is offered only for a folder note still waiting in the inbox; for other notes the
  // function stays empty.
  if (!isPdf && Inbox(*core_.library).waiting(folder))
    filing = [this, alive = core_.alive, folder]() -> std::optional<std::string> {
      if (!*alive) return std::nullopt;
      return chooseFiling(folder);
    };

  // A note keeps the colour of its tab (it followed the note through packing and renames);
  // only a note without one takes its place's colour.
  std::optional<std::int64_t> tabColour;
  for (const NoteTab& t : core_.device->tabs())
    if (t.note == rel && t.colour != 0) tabColour = t.colour;
  // The order is the caller's accent, then the tab's colour, then the place's colour. A tab colour
  // of 0 counts as none, so such a tab falls through to colourOf.
  const std::int64_t colour = o.accent.value_or(tabColour.value_or(nav_.colourOf(title)));
  // Ids only grow, so openCount_ is also the id of the latest open. routeClosed and pdfCloseOut
  // compare against it to leave a newer note's state alone.
  const int n = ++openCount_;
  openNote_ = rel;
  core_.device->useTab(rel, colour);
  tabs_.readTabs();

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
  // Asked at each open: the layout follows the window, so a note opened below 600 px is a
  // popup even while tabs from a wider window are kept.
  const bool tabbed = core_.tabbed();
  req.tabbed = tabbed;
  // Two cases traced: in tabs with o.replace, tabRoute and replace are true and both growIn and
  // animate are false. In a narrow window without o.replace but with o.animate, growIn is the one
  // flag set.
  req.tabRoute = tabbed || o.replace;
  req.growIn = !req.tabRoute && o.animate;
  req.replace = tabbed && o.replace;
  req.animate = tabbed && !o.replace && o.animate;
  req.openMap = o.openMap;
  req.filing = filing;
  if (isPdf) {
    // The editor's explicit "save into the PDF"; it blocks its caller.
    req.store = [this, alive = core_.alive, folder]() -> Result<fs::path> {
      if (!*alive) return fail(ErrorKind::Cancelled, "The home screen is gone");
      auto saved = core_.store->save(folder);
      if (!saved) return propagate(saved);
      // The explicit save treats a locked PDF as a failure, because the caller expects the PDF
      // itself to be written. The close-out takes the same state as saved on the device.
      if (*saved == notes::StoreSave::locked)
        return fail(ErrorKind::Io, "The PDF is open in another app");
      PdfSaved facts = withCardFacts(*core_.library, *core_.store, folder, saved);
      if (!facts.pdf) return fail(ErrorKind::Io, "The note has no PDF");
      const fs::path pdf = *facts.pdf;
      // Called on the file queue: the card cache is the UI thread's.
      if (core_.hooks.post)
        core_.hooks.post([this, alive, facts = std::move(facts)] {
          if (*alive) (void)noteCard(facts);
        });
      else
        (void)noteCard(facts);
      return pdf;
    };
    scheduleIdleSave(n);
    // Saves once more when the program ends. done is also called when the save fails or there is
    // no card entry to write, since the exit waits for it.
    if (core_.hooks.saveOnExit)
      core_.hooks.saveOnExit([this, alive = core_.alive, folder](std::function<void()> done) {
        if (!*alive) {
          done();
          return;
        }
        core_.offUi<PdfSaved>(
            [library = core_.library, store = core_.store, folder] {
              return withCardFacts(*library, *store, folder, store->save(folder));
            },
            [this, done](PdfSaved r) {
              if (!r.saved) core_.trace("save on exit: " + r.saved.error().message);
              const std::optional<Saved> written = noteCard(r);
              if (!written) {
                done();
                return;
              }
              // The program ends after done: the card entry's write must be on disk first. It
              // is queued already, so the wait is short; bounded all the same, as is the exit.
              core_.offUi<bool>(
                  [written = *written] {
                    return written.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
                  },
                  [this, done](bool ready) {
                    if (!ready) core_.trace("save on exit: the card entry was not written in time");
                    done();
                  });
            });
      });
  }
  core_.changed();
  // routes_ keeps the order of opening, which settle and toHome rely on. The id goes in before the
  // push, so a route closed during the push can be erased again.
  routes_.push_back(n);
  if (core_.hooks.pushEditor) core_.hooks.pushEditor(req);
  return true;
}

// A chain of single timers: the next is set only after the result of this save is back, so idle
// saves of one open do not overlap. The chain ends once the record or its route is gone.
void NoteSessions::scheduleIdleSave(int openId) {
  if (!core_.hooks.after) return;
  core_.hooks.after(kIdleSaveEvery, [this, alive = core_.alive, openId] {
    if (!*alive) return;
    auto it = opens_.find(openId);
    if (it == opens_.end() || it->second->routeGone) return;
    struct IdleSaved {
      Result<std::optional<notes::StoreSave>> saved = std::optional<notes::StoreSave>();
      PdfSaved written;
    };
    core_.offUi<IdleSaved>(
        [library = core_.library, store = core_.store, folder = it->second->folder] {
          IdleSaved out;
          out.saved = store->saveIfIdle(folder);
          // saveIfIdle has three outcomes: an error, no value when nothing was saved this time,
          // and a state. Card facts are gathered only for the last.
          if (out.saved && *out.saved) out.written = withCardFacts(*library, *store, folder, **out.saved);
          return out;
        },
        [this, openId](IdleSaved r) {
          if (!r.saved) {
            core_.trace("idle save: " + r.saved.error().message);
            core_.snackProblem("Not saved yet", "Vellumor tries again in a moment.", r.saved.error().message);
          } else if (*r.saved) {
            (void)noteCard(r.written);
          }
          // Set again after a failure too; this is the new try the message speaks of.
          scheduleIdleSave(openId);
        });
  });
}

// Runs right after the save, so that the file work of reading facts stays off the UI thread;
// noteCard then only has to store them.
NoteSessions::PdfSaved NoteSessions::withCardFacts(const Library& library, const notes::NoteStore& store,
                                                   const fs::path& folder, Result<notes::StoreSave> saved) {
  PdfSaved out;
  out.saved = std::move(saved);
  // After an error or a locked PDF, pdf and facts stay empty, and noteCard takes that as nothing
  // to store.
  if (!out.saved || *out.saved == notes::StoreSave::locked) return out;
  out.pdf = store.pdfOf(folder);
  if (auto facts = library.cardFactsOf(folder)) out.facts = *facts;
  return out;
}

// Returns the pending write of the entry so that the exit can wait for it, or nullopt when nothing
// was queued.
std::optional<Saved> NoteSessions::noteCard(const PdfSaved& s) {
  if (!core_.cards || !s.pdf || !s.facts) return std::nullopt;
  return core_.cards->note(*s.pdf, *s.facts);
}

// A close-out needs two signals that come in either order: the route is gone, and the editor has
// made its last save. Whichever comes second starts it; kCloseWait bounds the wait for the save. A
// repeated call stops at routeGone.
void NoteSessions::routeClosed(int openId) {
  auto it = opens_.find(openId);
  if (it == opens_.end() || it->second->routeGone) return;
  Open& o = *it->second;
  o.routeGone = true;
  std::erase(routes_, openId);
  // When another note has replaced this one, its late close must not clear the flag, the open note
  // or the "last" entry that now belong to the newer note.
  const bool latest = openCount_ == openId;
  if (latest) {
    noteOpen_ = false;
    openNote_.reset();
    core_.device->setLast(std::nullopt);
  }
  core_.changed();
  if (o.lastSaveSeen) {
    closeOut(openId, true);
    return;
  }
  if (!core_.hooks.after) {
    closeOut(openId, false);
    return;
  }
  // If lastSaved gets there first, the record is already gone when this timer fires, and closeOut
  // returns at once.
  core_.hooks.after(kCloseWait, [this, alive = core_.alive, openId] {
    if (*alive) closeOut(openId, false);
  });
}

// While the route is still up this only records the save; routeClosed then closes out without
// waiting.
void NoteSessions::lastSaved(int openId) {
  auto it = opens_.find(openId);
  if (it == opens_.end() || it->second->closedOut) return;
  it->second->lastSaveSeen = true;
  if (it->second->routeGone) closeOut(openId, true);
}

// Takes the record out of opens_ first, so a close-out happens once per open however many signals
// arrive. The record dies with this call, which is why the queued work copies the fields it needs.
void NoteSessions::closeOut(int openId, bool lastSaveSeen) {
  auto it = opens_.find(openId);
  if (it == opens_.end() || it->second->closedOut) return;
  std::unique_ptr<Open> o = std::move(it->second);
  opens_.erase(it);
  o->closedOut = true;
  // An entry from an earlier close of the same path is dropped, or afterClose would send callers
  // to where that older note went.
  closedAs_.erase(o->target);
  if (o->isPdf) pdfCloseOut(*o);
  else folderCloseOut(*o, lastSaveSeen);
  if (*core_.alive) nav_.refreshShown();
}

void NoteSessions::pdfCloseOut(const Open& o) {
  // The exit save is taken away only if this is still the latest open; otherwise the hook may
  // already hold the newer note's save.
  if (openCount_ == o.id && core_.hooks.saveOnExit) core_.hooks.saveOnExit({});
  core_.trace("write back " + o.target.string());
  // With the record gone from opens_, this entry is what lets held and settling still report the
  // note as closing until the result is back.
  closingOut_.insert(o.target);
  core_.offUi<Result<WriteBack>>(
      [library = core_.library, store = core_.store, folder = o.folder, target = o.target] {
        return writeBackFiles(*library, *store, folder, target);
      },
      [this, target = o.target](Result<WriteBack> r) {
        closingOut_.erase(target);
        // The write-back may have renamed the PDF after its title. The new path is kept for
        // afterClose, and the shown view follows it.
        if (r && r->pdf != target) {
          closedAs_[target] = r->pdf;
          nav_.follow(target, r->pdf);
        }
        if (r) tellWriteBack(std::move(*r));
        else {
          core_.trace("write back " + target.string() + ": " + r.error().message);
          core_.snackProblem("Saved on this device",
                       "The note could not be written to its PDF yet. Vellumor tries again next time.",
                       r.error().message);
        }
        nav_.refreshShown();
      });
}

void NoteSessions::folderCloseOut(const Open& o, bool lastSaveSeen) {
  // Without the editor's last save the folder may still be written to: leave it as it is;
  // the next start settles and converts it.
  if (!lastSaveSeen) {
    core_.trace("close-out without the last save: " + o.folder.string() + " left for the next start");
    if (openFolderNote_ == o.folder) setOpenFolder(std::nullopt);
    return;
  }
  // Dropping, renaming and settling retry with pauses: on the file queue.
  struct Settled {
    // Empty with gone false means settling failed: the path then stays as it was and the tab is
    // kept.
    std::optional<fs::path> now;
    bool gone = false;  // dropped: never written, or only read
  };
  closingOut_.insert(o.target);
  core_.offUi<Settled>(
      [library = core_.library, sleep = core_.hooks.sleep, folder0 = o.folder]() -> Settled {
        // The order matters: an empty note is dropped before it is named, and settle gets the path
        // that the renaming returned. If the renaming fails, the old path goes on.
        if (library->dropIfEmpty(folder0)) return {std::nullopt, true};
        auto named = library->syncFolderName(folder0, 15, HomeNavigation::kRefreshEvery);
        const fs::path folder = named ? *named : folder0;
        auto settled = Inbox(*library, sleep).settle(folder, 15, HomeNavigation::kRefreshEvery);
        if (!settled) return {};
        if (!*settled) return {std::nullopt, true};
        return {**settled, false};
      },
      [this, folder0 = o.folder, target = o.target, rel = core_.library->rel(o.target)](Settled settled) {
        closingOut_.erase(target);
        if (settled.now && *settled.now != target) {
          closedAs_[target] = *settled.now;
          nav_.follow(target, *settled.now);
        }
        // The claim is given up only if it is still this note's, as another folder note may have
        // been opened meanwhile. It has to happen before convertLater, because convertNotes skips
        // a folder that is claimed as open.
        if (openFolderNote_ == folder0) setOpenFolder(std::nullopt);
        if (settled.gone) {
          // A dropped note takes its tab with it.
          core_.device->closeTab(rel);
          tabs_.readTabs();
          core_.tabsChanged();
          nav_.refreshShown();
          return;
        }
        if (!settled.now) return;
        const std::optional<fs::path>& now = settled.now;
        // Renamed after its title (or filed from the inbox): its tab, view and "last" follow it,
        // or the tab would point at the old name, which the next new note may take.
        if (*now != folder0) {
          core_.device->moved(rel, core_.library->rel(*now));
          tabs_.readTabs();
          core_.tabsChanged();
        }
        // The conversion still belongs to the close-out: a delete or move waits for it too.
        if (core_.config.notesAsPdfs && Library::isNote(*now) &&
            !Inbox::same(now->parent_path(), Inbox(*core_.library).dir())) {
          // Put back after the erase above, since the conversion is a second trip through the file
          // queue. The callback takes it out; if convertLater cannot start, the callback will not
          // run and the entry is erased right here.
          closingOut_.insert(target);
          if (!convertLater(std::vector<fs::path>{*now}, [this, target] { closingOut_.erase(target); }))
            closingOut_.erase(target);
        }
        nav_.refreshShown();
      });
}

// Pops the routes lying under the given one, oldest first: with routes 3, 5 and 7, settle(7) pops
// 3 and then 5. It does nothing when the route itself is already gone.
void NoteSessions::settle(int openId) {
  auto at = std::find(routes_.begin(), routes_.end(), openId);
  if (at == routes_.end() || !*core_.alive) return;
  // A copy, because a popped route can lead to routeClosed, which erases from routes_ during the
  // loop.
  const std::vector<int> earlier(routes_.begin(), at);
  for (int id : earlier)
    if (core_.hooks.popRoute) core_.hooks.popRoute(id);
}

// Runs on the file queue: first saves the working folder into its PDF, then renames the PDF after
// the note's title, then reads the card facts. The result carries both names so that the UI side
// can move the tab.
Result<NoteSessions::WriteBack> NoteSessions::writeBackFiles(const Library& library, notes::NoteStore& store,
                                                             const fs::path& folder, const fs::path& pdf0) {
  WriteBack w;
  auto saved = store.save(folder);
  if (!saved) return propagate(saved);
  w.saved = *saved;
  // The path is asked for after the save, so the rename starts from the PDF the store now names;
  // pdf0 stands in when it names none.
  w.before = store.pdfOf(folder).value_or(pdf0);
  w.pdf = w.before;
  // A locked PDF was not written, so it is neither renamed nor given card facts.
  if (w.saved == notes::StoreSave::locked) return w;
  fs::path working = folder;
  auto m = notes::Manifest::read(folder);
  if (m && m->title) {
    auto renamed = library.renameNote(w.pdf, *m->title);
    // A name that cannot be taken leaves the PDF as it is; anything else is a real failure.
    if (!renamed && renamed.error().kind != ErrorKind::Io) return propagate(renamed);
    if (renamed && *renamed != w.pdf) {
      // The working folder follows the PDF's path.
      if (store.moved(w.pdf, *renamed)) working = store.folderFor(*renamed);
      w.pdf = *renamed;
    }
  } else if (!m && m.error().kind != ErrorKind::Io) {
    // A manifest that cannot be read for an Io reason just means no rename; other errors, such as
    // a bad format, stop the write-back.
    return propagate(m);
  }
  if (auto facts = library.cardFactsOf(working)) w.facts = *facts;
  return w;
}

// Tells the user about the two outcomes that need words, a locked PDF and two kept versions, and
// then moves the tab and stores the card under the final name.
void NoteSessions::tellWriteBack(WriteBack w) {
  if (w.saved == notes::StoreSave::locked) {
    core_.snackProblem("Saved on this device",
                 "The PDF is open in another app. Vellumor writes it when you open the note again "
                 "or close Vellumor.");
    return;
  }
  if (w.saved == notes::StoreSave::keptBoth && core_.hooks.snack) {
    Snack s;
    s.kind = Snack::Kind::problem;
    s.title = "Kept both versions";
    s.text = "This note was changed on another device. Your changes are in \"" +
             Library::noteName(w.before, true) + "\".";
    core_.hooks.snack(s);
  }
  if (w.pdf != w.before && core_.device) core_.device->moved(core_.library->rel(w.before), core_.library->rel(w.pdf));
  if (core_.cards && w.facts) core_.cards->note(w.pdf, *w.facts);
}

// Pops the newest first, so the top route goes before those under it: routes 3 and 5 are popped as
// 5, then 3. The list is copied because closing a route changes routes_.
void NoteSessions::toHome() {
  const std::vector<int> routes = routes_;
  for (auto it = routes.rbegin(); it != routes.rend(); ++it)
    if (core_.hooks.popRoute) core_.hooks.popRoute(*it);
}

// Hands the remembered PDF out once; a second call gives nullopt until another one arrives.
std::optional<fs::path> NoteSessions::takeExternal() {
  std::optional<fs::path> pending = pendingExternal_;
  pendingExternal_.reset();
  return pending;
}

// ---- filing and conversion ----

std::optional<std::string> NoteSessions::chooseFiling(const fs::path& inboxNote) {
  // Returns the label of the new place only after the note has really been filed. A dismissed
  // chooser and a failure both give nullopt, and a failed move is told to the user first.
  if (!core_.library) return std::nullopt;
  auto fileProblem = [this] {
    core_.snackProblem("Could not file the PDF",
                 "The PDF is still in Unsorted. Choose a folder again to retry.");
  };
  auto chosen = nav_.chooseFolder(inboxNote, true);
  if (!chosen) {
    if (chosen.error().kind == ErrorKind::Io) fileProblem();
    return std::nullopt;
  }
  if (!*chosen || !*core_.alive) return std::nullopt;
  if (auto r = Inbox(*core_.library).fileTo(inboxNote, **chosen); !r) {
    fileProblem();
    return std::nullopt;
  }
  if (**chosen == core_.library->root()) return std::string("Notes");
  std::string label;
  // Spaces out the separators for display: "Work/Plans" becomes "Work / Plans". The root itself,
  // handled above, is shown as "Notes".
  for (char ch : core_.library->rel(**chosen)) label += ch == '/' ? std::string(" / ") : std::string(1, ch);
  return label;
}

// Passing no list leaves it to convertLater to collect the folder notes on the file queue.
void NoteSessions::convertAll() {
  if (!core_.config.notesAsPdfs) return;
  convertLater(std::nullopt);
}

// A note is open while its route is up, and closing from the end of the route until the
// close-out's result is back. The record covers the first part of that time and closingOut_ the
// rest.
NoteSessions::Held NoteSessions::held(const fs::path& target) const {
  for (const auto& [id, o] : opens_)
    if (o->target == target) return o->routeGone ? Held::closing : Held::open;
  return closingOut_.count(target) ? Held::closing : Held::no;
}

bool NoteSessions::settling(const fs::path& item) const {
  // True for the item itself and for a folder that holds p. Paths are compared by component:
  // "Work" holds "Work/Trip", but "Wor" does not. An item lying inside p does not count.
  const auto within = [&item](const fs::path& p) {
    if (p == item) return true;
    auto [a, b] = std::mismatch(item.begin(), item.end(), p.begin(), p.end());
    return a == item.end() && b != p.end();
  };
  if (converting(item)) return true;
  // A note whose route is still up does not count as settling; held reports that case as open.
  for (const auto& [id, o] : opens_)
    if (o->routeGone && within(o->target)) return true;
  return std::any_of(closingOut_.begin(), closingOut_.end(), within);
}

// Follows both renames in turn: if the close-out turned A into B and the conversion turned B into
// B.pdf, then A gives B.pdf. A path with no entry comes back unchanged.
fs::path NoteSessions::afterClose(const fs::path& target) const {
  auto it = closedAs_.find(target);
  return afterConversion(it == closedAs_.end() ? target : it->second);
}

// busy is set on the file queue, so it is read under the guard's mutex.
bool NoteSessions::converting(const fs::path& folderNote) const {
  std::lock_guard<std::mutex> lock(guard_->mutex);
  return guard_->busy == folderNote;
}

fs::path NoteSessions::afterConversion(const fs::path& note) const {
  std::lock_guard<std::mutex> lock(guard_->mutex);
  auto at = guard_->became.find(note);
  return at == guard_->became.end() ? note : at->second;
}

// The path is kept twice: guard_->open is what the file queue checks under the lock, and
// openFolderNote_ is the copy that the close-out compares without it.
void NoteSessions::setOpenFolder(std::optional<fs::path> folder) {
  std::lock_guard<std::mutex> lock(guard_->mutex);
  guard_->open = folder;
  openFolderNote_ = std::move(folder);
}

// Runs on the file queue and converts one note at a time. The lock is held only to claim and
// release a note, not during the conversion, so open() does not block: it sees busy and tries
// again later.
std::vector<NoteSessions::Converted> NoteSessions::convertNotes(const Library& library, notes::NotePacker& packer,
                                                                ConvertGuard& guard,
                                                                const std::vector<fs::path>& notes) {
  std::vector<Converted> out;
  for (const fs::path& f : notes) {
    {
      std::lock_guard<std::mutex> lock(guard.mutex);
      // Checked anew for each note, as it may have been opened or removed since the list was made.
      if (guard.open == f || !Library::isNote(f)) continue;
      guard.busy = f;
    }
    Converted c;
    c.folder = f;
    // The relative path and the facts are taken before the conversion, while the folder is still
    // there to read.
    c.rel = library.rel(f);
    c.facts = library.cardFactsOf(f);
    c.pdf = library.convertToPdf(f, packer);
    {
      // The new path is recorded under the same lock that clears busy, so a reader who finds the
      // note no longer busy can also find what it became.
      std::lock_guard<std::mutex> lock(guard.mutex);
      guard.busy.reset();
      if (c.pdf && *c.pdf) guard.became[f] = **c.pdf;
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Returns false if nothing could be queued, and then is not called in that case; the caller has to
// undo its own marks. The queued work shares ownership of the guard, so the guard outlives this
// object if need be.
bool NoteSessions::convertLater(std::optional<std::vector<fs::path>> notes, std::function<void()> then) {
  if (!core_.library || !core_.config.packer) return false;
  using Answer = Result<std::vector<Converted>>;
  core_.offUi<Answer>(
      [library = core_.library, packer = core_.config.packer, guard = guard_, notes]() -> Answer {
        std::vector<fs::path> list;
        if (notes) {
          list = *notes;
        } else {
          auto all = library->folderNotes({"Unsorted"});
          if (!all) return propagate(all);
          list = std::move(*all);
        }
        return convertNotes(*library, *packer, *guard, list);
      },
      [this, then = std::move(then)](Answer answer) {
        // Runs before the results are looked at, so the caller's mark is removed even when listing
        // the notes failed.
        if (then) then();
        if (!answer) {
          core_.trace("convert all: " + answer.error().message);
          return;
        }
        bool any = false;
        for (Converted& c : *answer) {
          const std::string key = c.folder.string();
          core_.trace("convert " + key);
          if (!c.pdf) {
            core_.trace("convert " + key + ": " + c.pdf.error().message);
            // One note that fails does not stop the others; it stays a folder note.
            continue;
          }
          // Success without a path means that no PDF was made, so there is nothing to follow.
          if (!*c.pdf) continue;
          if (core_.cards && c.facts) core_.cards->note(**c.pdf, *c.facts);
          core_.device->moved(c.rel, core_.library->rel(**c.pdf));
          nav_.follow(c.folder, **c.pdf);
          any = true;
        }
        // One refresh for the whole batch, and none when nothing changed.
        if (any && *core_.alive) nav_.refreshShown();
      });
  return true;
}

}  // namespace vellumor::library
