// The actions on the home screen's cards and its head: new notes and folders, importing a PDF,
// deleting with undo, restoring from the trash, moving, renaming, colours and the file manager.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "home_core.h"

namespace vellumor::library {

class HomeNavigation;
class NoteSessions;

class CardActions {
 public:
  CardActions(HomeCore& core, HomeNavigation& nav, NoteSessions& sessions)
      : core_(core), nav_(nav), sessions_(sessions) {}

  void newNote();
  void newFolder();
  void newMapNote();
  void importPdf();
  void deleteItem(fs::path item, std::string shownName);
  void restoreTrashed(Trashed entry);
  void moveTo(fs::path item);
  void moveInto(fs::path item, fs::path folder);
  void rename(fs::path item, std::string presentName);
  void pickColour(FolderInfo folder);
  void showFolder(const fs::path& folder);

 private:
  // Any thread: the note store follows a moved or renamed note PDF; a failure is given for the
  // trace.
  static std::optional<std::string> followMove(notes::NoteStore& store, const fs::path& from, const fs::path& to);
  // Any thread: the working folder of a renamed note PDF, when it has one, takes the new title;
  // a failure is given for the trace.
  static std::optional<std::string> retitleWorking(const notes::NoteStore& store, const fs::path& pdf,
                                                   const std::string& title);
  struct Moved;
  // Any thread: moves the item into the folder (checked first unless `wasFile` is given, as for
  // an undo, which then says whether the item was a file).
  static Result<Moved> moveFiles(const Library& library, notes::NoteStore* store, const fs::path& item,
                                 const fs::path& folder, std::optional<bool> wasFile);
  // A folder note that is being converted into a PDF note (with `afterClose`, also a note whose
  // editor closed and whose close-out is still to come) is changed once that is done, as what it
  // became: true when `act` was put off.
  bool later(const fs::path& item, std::function<void(fs::path)> act, bool afterClose = false);
  // Runs `act` with what the item became once no closing note or conversion holds it (at once
  // when none does), polling on the UI thread.
  void whenSettled(fs::path item, std::function<void(fs::path)> act);
  // A delete or move given while the item is still settling: what the user sees (the card
  // leaving, the undo message) comes at once, the files move once it has settled.
  struct Deferred;
  void deleteSettling(fs::path item, std::string shownName);
  void moveSettling(fs::path item, fs::path folder);
  // Brings a trashed item back into `parent` on the file queue.
  void restoreEntry(fs::path entry, fs::path parent, std::string shownName);
  // Moves an item back into `parent` on the file queue (an undone move).
  void moveBack(fs::path now, fs::path parent, bool isFile, std::string name);
  struct Renamed;
  // Renames on the file queue; the listing and an editor open on the note follow on the UI thread.
  // A note open in an editor is only retitled there: its files move at its close-out.
  void renameTo(fs::path item, const std::string& name);

  HomeCore& core_;
  HomeNavigation& nav_;
  NoteSessions& sessions_;
};

}  // namespace vellumor::library
