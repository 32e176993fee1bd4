// The actions on the home screen's cards and its head.
#include "card_actions.h"

#include "detail/fs_util.h"
#include "detail/text.h"
#include "home_navigation.h"
#include "note_sessions.h"
#include "notes/note_files.h"

namespace vellumor::library {

std::optional<std::string> CardActions::followMove(notes::NoteStore& store, const fs::path& from, const fs::path& to) {
  // A working folder that does not follow is found again by its PDF's path on the next open.
  if (auto r = store.moved(from, to); !r) return "note store: " + r.error().message;
  return std::nullopt;
}

std::optional<std::string> CardActions::retitleWorking(const notes::NoteStore& store, const fs::path& pdf,
                                                       const std::string& title) {
  // A PDF note is named after the title in its working folder when it is written back, and its
  // editor shows that title: a title left as it was would undo the rename at the next close.
  const fs::path folder = store.folderFor(pdf);
  auto m = notes::Manifest::read(folder);
  if (!m) return std::nullopt;  // not opened on this device: nothing holds the old title here
  if (m->title == title && !m->autoTitle) return std::nullopt;
  m->title = title;
  m->autoTitle = false;
  if (auto w = m->write(folder); !w) return "working folder title: " + w.error().message;
  return std::nullopt;
}

void CardActions::newNote() {
  if (!core_.library) return;
  const std::string name = Library::dateName(localDate(core_.nowMicros()));
  core_.offUi<Result<fs::path>>(
      [library = core_.library, name, here = nav_.here()] { return library->createNote(name, here, true); },
      [this](Result<fs::path> note) {
        if (!note) return core_.snackFailed("Could not create the note", note.error());
        if (!nav_.refresh() || !*core_.alive) return;
        sessions_.open(*note);
      });
}

void CardActions::newFolder() {
  if (!core_.library || !core_.hooks.ask) return;
  const bool top = nav_.trail().empty();
  AskRequest a{top ? "New subject" : "New topic", "", "Create",
               top ? "For example: Physics" : "For example: Waves", true};
  const auto answer = core_.hooks.ask(a);
  if (!answer || detail::trimUtf8(*answer).empty()) return;
  core_.offUi<Result<fs::path>>(
      [library = core_.library, name = *answer, here = nav_.here()] { return library->createFolder(name, here); },
      [this, top](Result<fs::path> made) {
        if (!made)
          return core_.snackFailed(top ? "Could not create the subject" : "Could not create the topic", made.error());
        nav_.refreshShown();
      });
}

void CardActions::newMapNote() {
  if (!core_.library) return;
  core_.offUi<Result<fs::path>>(
      [library = core_.library, here = nav_.here()]() -> Result<fs::path> {
        auto note = library->createNote("Canvas", here, false, true);
        if (!note) return note;
        if (auto r = Library::writeManifest(*note, {notes::PageEntry::canvas()}, std::string("Canvas")); !r)
          return propagate(r);
        return note;
      },
      [this](Result<fs::path> note) {
        if (!note) return core_.snackFailed("Could not create the canvas", note.error());
        if (!nav_.refresh() || !*core_.alive) return;
        OpenNoteOptions o;
        o.openMap = true;
        sessions_.open(*note, o);
      });
}

void CardActions::importPdf() {
  if (!core_.library || !core_.hooks.pickPdf) return;
  const auto chosen = core_.hooks.pickPdf();
  if (!chosen) return;
  // Copying the PDF, reading it and taking over its annotations happen on the file queue.
  using Made = Result<std::pair<fs::path, std::string>>;
  core_.offUi<Made>(
      [library = core_.library, facts = core_.hooks.pdfFacts, packer = core_.config.packer, pdf = *chosen,
       here = nav_.here()] { return NoteSessions::makePdfNote(*library, facts, packer, pdf, here); },
      [this](Made made) {
        Result<void> listed = made ? nav_.refresh() : Result<void>(propagate(made));
        if (!listed) {
          core_.snackProblem("Could not import the PDF", "Check that the file is a PDF and try again.",
                             listed.error().message);
          return;
        }
        if (*core_.alive) sessions_.open(made->first);
      });
}

bool CardActions::later(const fs::path& item, std::function<void(fs::path)> act, bool afterClose) {
  if (!core_.hooks.after) return false;
  const bool converting = sessions_.converting(item);
  if (!converting && !(afterClose && sessions_.held(item) == NoteSessions::Held::closing)) return false;
  core_.hooks.after(NoteSessions::kOpenPoll, [this, alive = core_.alive, item, converting, act = std::move(act)] {
    if (*alive) act(converting ? sessions_.afterConversion(item) : sessions_.afterClose(item));
  });
  return true;
}

void CardActions::whenSettled(fs::path item, std::function<void(fs::path)> act) {
  if (!core_.hooks.after || !sessions_.settling(item)) {
    act(std::move(item));
    return;
  }
  core_.hooks.after(NoteSessions::kOpenPoll, [this, alive = core_.alive, item, act = std::move(act)]() mutable {
    if (!*alive) return;
    const fs::path now = sessions_.converting(item) ? sessions_.afterConversion(item) : sessions_.afterClose(item);
    whenSettled(now, std::move(act));
  });
}

// A delete or move put off until its item settled. Its undo may come before the files moved
// (nothing is moved then), while they move (they are moved back once they have) or after.
struct CardActions::Deferred {
  enum class Step { waiting, moving, done } step = Step::waiting;
  bool undone = false;
  fs::path item;   // as the card showed it
  int hidden = 0;  // the listing's mark on the card
  std::function<void()> takeBack;  // once the files moved
  // The message's "Undo": nothing moved yet (the card comes back), the files are moving (they
  // come back once they have moved) or they have.
  void undo(HomeNavigation& nav) {
    if (undone) return;
    undone = true;
    if (step == Step::done && takeBack) takeBack();
    if (step != Step::waiting) return;
    nav.unhide(hidden);
    nav.refreshShown();
  }
  // The files moved; `back` takes them back, now when the undo came meanwhile.
  void moved(std::function<void()> back) {
    step = Step::done;
    takeBack = std::move(back);
    if (undone && takeBack) takeBack();
  }
};

void CardActions::restoreEntry(fs::path entry, fs::path parent, std::string shownName) {
  core_.offUi<Result<fs::path>>([library = core_.library, entry, parent] { return library->restore(entry, parent); },
                                [this, shownName](Result<fs::path> back) {
                                  if (!back)
                                    return core_.snackFailed("Could not bring back \"" + shownName + "\"",
                                                             back.error());
                                  nav_.refreshShown();
                                });
}

void CardActions::deleteSettling(fs::path item, std::string shownName) {
  // Trashing the note under its close-out would let the last save write it again where it was
  // (or lose the last words): the card goes and the undo is offered now, the files follow.
  auto d = std::make_shared<Deferred>();
  d->item = item;
  d->hidden = nav_.hide(item);
  if (core_.hooks.snack) {
    Snack s;
    s.kind = Snack::Kind::undo;
    s.title = "Deleted \"" + shownName + "\"";
    s.undo = [this, alive = core_.alive, d] {
      if (*alive) d->undo(nav_);
    };
    core_.hooks.snack(s);
  }
  whenSettled(item, [this, d, shownName](fs::path now) {
    if (d->undone) {
      nav_.unhide(d->hidden);
      nav_.refreshShown();
      return;
    }
    d->step = Deferred::Step::moving;
    nav_.follow(d->item, now);
    core_.offUi<Result<fs::path>>(
        [library = core_.library, now] { return library->trashItem(now); },
        [this, d, now, shownName](Result<fs::path> entry) {
          nav_.unhide(d->hidden);
          if (!entry) {
            d->moved({});
            nav_.refreshShown();
            return core_.snackFailed("Could not delete \"" + shownName + "\"", entry.error());
          }
          if (!d->undone) nav_.refreshShown();
          d->moved([this, e = *entry, parent = now.parent_path(), shownName] { restoreEntry(e, parent, shownName); });
        });
  });
}

void CardActions::deleteItem(fs::path item, std::string shownName) {
  if (!core_.library) return;
  if (core_.hooks.after && sessions_.settling(item)) return deleteSettling(std::move(item), std::move(shownName));
  const fs::path parent = item.parent_path();
  core_.offUi<Result<fs::path>>(
      [library = core_.library, item] { return library->trashItem(item); },
      [this, shownName, parent](Result<fs::path> entry) {
        if (!entry) return core_.snackFailed("Could not delete \"" + shownName + "\"", entry.error());
        nav_.refreshShown();
        if (!*core_.alive || !core_.hooks.snack) return;
        Snack s;
        s.kind = Snack::Kind::undo;
        s.title = "Deleted \"" + shownName + "\"";
        s.undo = [this, alive = core_.alive, e = *entry, parent, shownName] {
          if (*alive) restoreEntry(e, parent, shownName);
        };
        core_.hooks.snack(s);
      });
}

void CardActions::restoreTrashed(Trashed entry) {
  if (!core_.library) return;
  // The item goes back and the trash is read again on the file queue.
  struct Restored {
    Result<fs::path> back;
    Result<std::vector<Trashed>> trash = std::vector<Trashed>{};
  };
  core_.offUi<Restored>(
      [library = core_.library, entry]() -> Restored {
        Restored r{library->restoreTrashed(entry)};
        if (r.back) r.trash = library->trashed();
        return r;
      },
      [this, name = entry.name](Restored r) {
        if (!r.back) return core_.snackFailed("Could not restore \"" + name + "\"", r.back.error());
        if (r.trash) nav_.showTrash(std::move(*r.trash));
        if (!nav_.refresh() || !*core_.alive || !core_.hooks.snack) return;
        const fs::path parent = r.back->parent_path();
        Snack s;
        s.kind = Snack::Kind::done;
        s.title = name + " is back in " +
                  (parent == core_.library->root() ? std::string("My notes") : parent.filename().string());
        core_.hooks.snack(s);
      });
}

void CardActions::moveTo(fs::path item) {
  auto chosen = nav_.chooseFolder(item);
  if (!chosen || !*chosen || !*core_.alive) return;
  moveInto(item, **chosen);
}

// A move and its undo on the file queue: the moved item's path, whether it is a file (a note PDF)
// and what the note store's following left for the trace.
struct CardActions::Moved {
  fs::path now;
  bool isFile = false;
  std::optional<std::string> trace;
};

Result<CardActions::Moved> CardActions::moveFiles(const Library& library, notes::NoteStore* store, const fs::path& item,
                                                  const fs::path& folder, std::optional<bool> wasFile) {
  if (!wasFile && !library.canMove(item, folder)) return fail(ErrorKind::Cancelled, "cannot move there");
  const bool fromFile = wasFile ? *wasFile : !detail::statOf(item, false).directory;
  auto moved = library.move(item, folder);
  if (!moved) return propagate(moved);
  Moved m{*moved, !detail::statOf(*moved, false).directory, std::nullopt};
  if (fromFile && m.isFile && store) m.trace = followMove(*store, item, *moved);
  return m;
}

void CardActions::moveBack(fs::path now, fs::path parent, bool isFile, std::string name) {
  // Back only follows in the note store when both ends are files, as the move did.
  core_.offUi<Result<Moved>>(
      [library = core_.library, store = isFile ? core_.store : nullptr, now, parent] {
        return moveFiles(*library, store.get(), now, parent, true);
      },
      [this, name](Result<Moved> back) {
        if (!back) return core_.snackFailed("Could not move \"" + name + "\" back", back.error());
        if (back->trace) core_.trace(*back->trace);
        nav_.refreshShown();
      });
}

void CardActions::moveSettling(fs::path item, fs::path folder) {
  // As a delete: the card leaves and the undo is offered now, the files move once the note's
  // close-out is over, so its last save lands in the note wherever it went.
  const std::string name = Library::noteName(item);
  const std::string where = folder == nav_.topFolder() ? std::string("Notes") : folder.filename().string();
  auto d = std::make_shared<Deferred>();
  d->item = item;
  d->hidden = nav_.hide(item);
  if (core_.hooks.snack) {
    Snack s;
    s.kind = Snack::Kind::undo;
    s.title = "Moved \"" + name + "\" to " + where;
    s.undo = [this, alive = core_.alive, d] {
      if (*alive) d->undo(nav_);
    };
    core_.hooks.snack(s);
  }
  whenSettled(item, [this, d, folder, name](fs::path now) {
    if (d->undone) {
      nav_.unhide(d->hidden);
      nav_.refreshShown();
      return;
    }
    d->step = Deferred::Step::moving;
    nav_.follow(d->item, now);
    core_.offUi<Result<Moved>>(
        [library = core_.library, store = core_.store, now, folder] {
          return moveFiles(*library, store.get(), now, folder, std::nullopt);
        },
        [this, d, now, name](Result<Moved> moved) {
          nav_.unhide(d->hidden);
          if (!moved) {
            d->moved({});
            nav_.refreshShown();
            return core_.snackFailed("Could not move \"" + name + "\"", moved.error());
          }
          if (moved->trace) core_.trace(*moved->trace);
          if (!d->undone) nav_.refreshShown();
          d->moved([this, to = moved->now, parent = now.parent_path(), isFile = moved->isFile, name] {
            moveBack(to, parent, isFile, name);
          });
        });
  });
}

void CardActions::moveInto(fs::path item, fs::path folder) {
  if (!core_.library) return;
  if (core_.hooks.after && sessions_.settling(item)) {
    // A move that is not allowed (into itself, where it is) does nothing and says nothing.
    if (core_.library->canMove(item, folder)) moveSettling(std::move(item), std::move(folder));
    return;
  }
  const fs::path parent = item.parent_path();
  const std::string name = Library::noteName(item);
  const std::string where = folder == nav_.topFolder() ? std::string("Notes") : folder.filename().string();
  core_.offUi<Result<Moved>>(
      [library = core_.library, store = core_.store, item, folder] {
        return moveFiles(*library, store.get(), item, folder, std::nullopt);
      },
      [this, parent, name, where](Result<Moved> moved) {
        // A move that is not allowed (into itself, where it is) does nothing and says nothing.
        if (!moved) return core_.snackFailed("Could not move \"" + name + "\"", moved.error());
        if (moved->trace) core_.trace(*moved->trace);
        nav_.refreshShown();
        if (!*core_.alive || !core_.hooks.snack) return;
        Snack s;
        s.kind = Snack::Kind::undo;
        s.title = "Moved \"" + name + "\" to " + where;
        s.undo = [this, alive = core_.alive, now = moved->now, parent, isFile = moved->isFile, name] {
          if (*alive) moveBack(now, parent, isFile, name);
        };
        core_.hooks.snack(s);
      });
}

void CardActions::rename(fs::path item, std::string presentName) {
  if (!core_.library || !core_.hooks.ask) return;
  const auto answer = core_.hooks.ask(AskRequest{"Rename", presentName, "Rename", "", false});
  if (!answer || detail::trimUtf8(*answer).empty()) return;
  renameTo(std::move(item), *answer);
}

// A rename on the file queue: the item's new path and what the note store's following left
// for the trace.
struct CardActions::Renamed {
  fs::path now;
  bool note = false;
  std::optional<std::string> trace;
};

void CardActions::renameTo(fs::path item, const std::string& name) {
  if (!core_.library) return;
  if (later(item, [this, name](fs::path now) { renameTo(std::move(now), name); }, true)) return;
  const std::string rel = core_.library->rel(item);
  if (sessions_.held(item) == NoteSessions::Held::open) {
    // Moving an open note's folder (or a PDF note's working folder) would leave its editor
    // writing to the old place. The editor takes the title and writes it into the note; its
    // close-out then names the folder or the PDF after it, as after a title typed in the editor.
    const std::string title = Library::cleanTitle(name);
    if (title.empty()) return;
    if (core_.hooks.renamed) core_.hooks.renamed(rel, title);
    nav_.refreshShown();
    return;
  }
  core_.offUi<Result<Renamed>>(
      [library = core_.library, store = core_.store, item, name]() -> Result<Renamed> {
        if (!Library::isAnyNote(item)) {
          auto renamed = library->rename(item, name);
          if (!renamed) return propagate(renamed);
          return Renamed{*renamed, false, std::nullopt};
        }
        const bool wasFile = !detail::statOf(item, false).directory;
        auto renamed = library->renameNote(item, name);
        if (!renamed) return propagate(renamed);
        Renamed r{*renamed, true, std::nullopt};
        if (wasFile && !detail::statOf(*renamed, false).directory && *renamed != item && store) {
          r.trace = followMove(*store, item, *renamed);
          if (!r.trace) r.trace = retitleWorking(*store, *renamed, Library::cleanTitle(name));
        }
        return r;
      },
      [this, rel, title = Library::cleanTitle(name), was = withoutPdf(item.filename().string())](Result<Renamed> renamed) {
        if (!renamed) return core_.snackFailed("Could not rename \"" + was + "\"", renamed.error());
        // An editor open on the note shows the new title and writes it, rather than the old one.
        if (renamed->note && core_.hooks.renamed) core_.hooks.renamed(rel, title);
        if (renamed->trace) core_.trace(*renamed->trace);
        nav_.refreshShown();
      });
}

void CardActions::pickColour(FolderInfo folder) {
  if (!core_.library || !core_.hooks.pickColour) return;
  const auto colour = core_.hooks.pickColour(folder.colour);
  if (!colour) return;
  core_.offUi<Result<void>>([dir = folder.dir, argb = *colour] { return Library::setFolderColor(dir, argb); },
                            [this](Result<void> set) {
                              if (!set) return core_.snackFailed("Could not change the colour", set.error());
                              nav_.refreshShown();
                            });
}

void CardActions::showFolder(const fs::path& folder) {
  auto shown = [this, alive = core_.alive, folder](Result<void> r) {
    if (!r && *alive)
      core_.snackProblem("Could not show the folder", "Open it yourself: " + folder.string(),
                   r.error().message);
  };
  if (!core_.hooks.reveal) {
    shown(fail(ErrorKind::NotAvailable, "No file manager"));
    return;
  }
  core_.hooks.reveal(folder, shown);
}

}  // namespace vellumor::library
