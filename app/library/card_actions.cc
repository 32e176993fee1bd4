// The actions on the home screen's cards and its head.
#include "card_actions.h"

#include "detail/fs_util.h"
#include "detail/text.h"
#include "home_navigation.h"
#include "note_sessions.h"
#include "notes/note_files.h"

namespace vellumor::library {

void CardActions::followMove(const fs::path& from, const fs::path& to) {
  // A working folder that does not follow is found again by its PDF's path on the next open.
  if (auto r = core_.store->moved(from, to); !r) core_.trace("note store: " + r.error().message);
}

void CardActions::newNote() {
  if (!core_.library) return;
  const std::string name = Library::dateName(localDate(core_.nowMicros()));
  auto note = core_.library->createNote(name, nav_.here(), true);
  if (!note) return;
  if (!nav_.refresh() || !*core_.alive) return;
  sessions_.open(*note);
}

void CardActions::newFolder() {
  if (!core_.library || !core_.hooks.ask) return;
  const bool top = nav_.trail().empty();
  AskRequest a{top ? "New subject" : "New topic", "", "Create",
               top ? "For example: Physics" : "For example: Waves", true};
  const auto answer = core_.hooks.ask(a);
  if (!answer || detail::trimUtf8(*answer).empty()) return;
  if (!core_.library->createFolder(*answer, nav_.here())) return;
  nav_.refreshShown();
}

void CardActions::newMapNote() {
  if (!core_.library) return;
  auto note = core_.library->createNote("Canvas", nav_.here(), false, true);
  if (!note) return;
  if (!Library::writeManifest(*note, {notes::PageEntry::canvas()}, std::string("Canvas"))) return;
  if (!nav_.refresh() || !*core_.alive) return;
  OpenNoteOptions o;
  o.openMap = true;
  sessions_.open(*note, o);
}

void CardActions::importPdf() {
  if (!core_.library || !core_.hooks.pickPdf) return;
  const auto chosen = core_.hooks.pickPdf();
  if (!chosen) return;
  auto made = sessions_.pdfNote(*chosen, nav_.here());
  Result<void> listed = made ? nav_.refresh() : Result<void>(failWith(made.error()));
  if (!listed) {
    core_.snackProblem("Could not import the PDF", "Check that the file is a PDF and try again.",
                 listed.error().message);
    return;
  }
  if (*core_.alive) sessions_.open(made->first);
}

bool CardActions::later(const fs::path& item, std::function<void(fs::path)> act) {
  if (!core_.hooks.after || !sessions_.converting(item)) return false;
  core_.hooks.after(NoteSessions::kOpenPoll, [this, alive = core_.alive, item, act = std::move(act)] {
    if (*alive) act(sessions_.afterConversion(item));
  });
  return true;
}

void CardActions::deleteItem(fs::path item, std::string shownName) {
  if (!core_.library) return;
  if (later(item, [this, shownName](fs::path now) { deleteItem(std::move(now), shownName); })) return;
  const fs::path parent = item.parent_path();
  auto entry = core_.library->trashItem(item);
  if (!entry) return;
  nav_.refreshShown();
  if (!*core_.alive || !core_.hooks.snack) return;
  Snack s;
  s.kind = Snack::Kind::undo;
  s.title = "Deleted \"" + shownName + "\"";
  s.undo = [this, alive = core_.alive, e = *entry, parent] {
    if (!*alive) return;
    if (!core_.library->restore(e, parent)) return;
    nav_.refreshShown();
  };
  core_.hooks.snack(s);
}

void CardActions::restoreTrashed(Trashed entry) {
  if (!core_.library) return;
  auto back = core_.library->restoreTrashed(entry);
  if (!back) return;
  if (auto t = core_.library->trashed(); t) {
    nav_.showTrash(std::move(*t));
  }
  if (!nav_.refresh() || !*core_.alive || !core_.hooks.snack) return;
  const fs::path parent = back->parent_path();
  Snack s;
  s.kind = Snack::Kind::done;
  s.title = entry.name + " is back in " +
            (parent == core_.library->root() ? std::string("My notes") : parent.filename().string());
  core_.hooks.snack(s);
}

void CardActions::moveTo(fs::path item) {
  auto chosen = nav_.chooseFolder(item);
  if (!chosen || !*chosen || !*core_.alive) return;
  moveInto(item, **chosen);
}

void CardActions::moveInto(fs::path item, fs::path folder) {
  if (!core_.library) return;
  if (later(item, [this, folder](fs::path now) { moveInto(std::move(now), folder); })) return;
  if (!core_.library->canMove(item, folder)) return;
  const fs::path parent = item.parent_path();
  const std::string name = Library::noteName(item);
  const bool wasFile = !detail::statOf(item, false).directory;
  auto moved = core_.library->move(item, folder);
  if (!moved) return;
  const bool isFile = !detail::statOf(*moved, false).directory;
  if (wasFile && isFile && core_.store) followMove(item, *moved);
  nav_.refreshShown();
  if (!*core_.alive || !core_.hooks.snack) return;
  Snack s;
  s.kind = Snack::Kind::undo;
  s.title = "Moved \"" + name + "\" to " +
            (folder == nav_.topFolder() ? std::string("Notes") : folder.filename().string());
  s.undo = [this, alive = core_.alive, now = *moved, parent, isFile] {
    if (!*alive) return;
    auto back = core_.library->move(now, parent);
    if (!back) return;
    if (isFile && !detail::statOf(*back, false).directory && core_.store) followMove(now, *back);
    nav_.refreshShown();
  };
  core_.hooks.snack(s);
}

void CardActions::rename(fs::path item, std::string presentName) {
  if (!core_.library || !core_.hooks.ask) return;
  const auto answer = core_.hooks.ask(AskRequest{"Rename", presentName, "Rename", "", false});
  if (!answer || detail::trimUtf8(*answer).empty()) return;
  renameTo(std::move(item), *answer);
}

void CardActions::renameTo(fs::path item, const std::string& name) {
  if (!core_.library) return;
  if (later(item, [this, name](fs::path now) { renameTo(std::move(now), name); })) return;
  if (Library::isAnyNote(item)) {
    const bool wasFile = !detail::statOf(item, false).directory;
    auto renamed = core_.library->renameNote(item, name);
    if (!renamed) return;
    if (wasFile && !detail::statOf(*renamed, false).directory && *renamed != item && core_.store)
      followMove(item, *renamed);
  } else if (!core_.library->rename(item, name)) {
    return;
  }
  nav_.refreshShown();
}

void CardActions::pickColour(FolderInfo folder) {
  if (!core_.library || !core_.hooks.pickColour) return;
  const auto colour = core_.hooks.pickColour(folder.colour);
  if (!colour) return;
  if (!Library::setFolderColor(folder.dir, *colour)) return;
  nav_.refreshShown();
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
