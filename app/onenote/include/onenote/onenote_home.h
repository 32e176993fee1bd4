// The home screen's notebook import: the card's and the "Imported" place's workflows over the
// bridge, the import run and its records. It keeps the state both views show and runs every
// bridge call and every file job off the UI thread, so the UI thread never waits.
//
// Only the UI thread calls it. With `background` and `post` set the slow parts run on the file
// queue (an import run on `importer`, handing its file work to the file queue piece by piece) and
// their answers come back through `post`; without them (tests) they run in place.
// Every answer that arrives after the object is gone is dropped.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "onenote/note_shelf.h"
#include "onenote/onenote_card.h"
#include "onenote/onenote_import.h"
#include "onenote/onenote_panel.h"
#include "onenote/onenote_writer.h"

namespace vellumor::onenote {

struct OneNoteHomeHooks {
  // The library as the import sees it; none while no library is loaded.
  std::function<std::optional<NoteShelf>()> shelf;
  PdfShapes shapes;
  // The device state's counters; `read` answers none while no device state is loaded.
  OneNoteCard::ReadCounter readCounter;
  OneNoteCard::WriteCounter writeCounter;
  // Whether a folder is open (the card shows at the top level only).
  std::function<bool()> folderOpen;
  // The state changed: the views rebuild.
  std::function<void()> changed;
  // Rescans the library view; converts folder notes into PDF notes. Neither is waited for.
  std::function<void()> refresh;
  std::function<void()> convertAll;
  std::function<void(const std::string& title, const std::string& text, const std::string& details)> problem;
  std::function<void(const std::string& text)> done;
  // Asks for a folder of the library with this title; answers none when cancelled.
  std::function<void(const std::string& title, std::function<void(std::optional<std::filesystem::path>)>)>
      chooseFolder;
  // Shows the notebook choice; answers the chosen notebooks, or none when it was closed.
  std::function<void(OneNoteChoice, std::function<void(std::optional<std::vector<OneNoteBook>>)>)> showChoice;
  // The file queue and the way back to the UI thread (callable from any thread).
  std::function<void(std::function<void()>)> background;
  std::function<void(std::function<void()>)> post;
  // The import run's own worker: the bridge and the decoding run there, and only each page's
  // writing goes to the file queue, so opening a note or saving never waits for a whole run.
  // Without it the run is one job on the file queue.
  std::function<void(std::function<void()>)> importer;
};

class OneNoteHome {
 public:
  explicit OneNoteHome(OneNoteHomeHooks hooks);
  ~OneNoteHome();
  OneNoteHome(const OneNoteHome&) = delete;
  OneNoteHome& operator=(const OneNoteHome&) = delete;

  // ---- the card ----
  OneNoteCard& card() { return card_; }
  const OneNoteCard& card() const { return card_; }
  bool hasOneNote() const { return card_.hasOneNote; }
  // Asks the bridge once whether the program is here (after the library has been read).
  void lookForOneNote();
  bool shown() const;
  OneNoteFace face() const;
  void dismiss();
  // Reads the notebooks and lets the user pick which to bring over.
  void chooseOneNote();
  // Imports `only`, or every notebook when none; `then` runs on the UI thread when the run
  // ended or failed (not when it did not start).
  void bringOneNote(std::optional<std::vector<OneNoteBook>> only, std::function<void()> then = {});
  // The summary's "Try again" and "Done".
  void tryAgain() { bringOneNote(card_.only); }
  void doneWithSummary();

  // ---- the "Imported" place ----
  const std::optional<std::vector<OneNoteBook>>& books() const { return books_; }
  const std::map<std::string, OneNoteHere>& here() const { return here_; }
  const std::string& find() const { return find_; }
  const std::set<std::string>& openBooks() const { return openBooks_; }
  const std::optional<base::Error>& error() const { return error_; }
  const std::optional<std::pair<std::string, std::size_t>>& section() const { return section_; }
  bool busy() const { return card_.progress.has_value(); }

  // Reads the notebooks and the records; the first visit of the place runs it.
  void readOneNote();
  // Going to the place: reads the notebooks unless they have been read.
  void entered();
  void bringPages(const OneNoteBook& book, const OneNoteSection& section, std::vector<OneNotePageRef> pages);
  void chooseSectionPlace(const OneNoteBook& book, const OneNoteSection& section);
  void showSection(const std::string& bookId, std::size_t index);
  void findInOneNote(const std::string& text);
  void foldBook(const std::string& bookId);
  bool isOpen(const OneNoteBook& book) const;
  int importedNew() const;
  int newIn(const OneNoteBook& book, const OneNoteSection& section) const;
  // Where the section's pages go, as the place control names it.
  std::string sectionPlace(const OneNoteBook& book, const OneNoteSection& section) const;

 private:
  template <class T>
  void offUi(std::function<T()> work, std::function<void(T)> done, bool ownWorker = false);
  void changed();
  void problem(const base::Error& e);
  void readHere(std::function<void()> then);

  OneNoteHomeHooks hooks_;
  std::shared_ptr<bool> alive_;
  OneNoteCard card_;
  bool looked_ = false;

  std::optional<std::vector<OneNoteBook>> books_;
  std::map<std::string, OneNoteHere> here_;
  std::string find_;
  std::set<std::string> openBooks_;
  std::optional<base::Error> error_;
  std::optional<std::pair<std::string, std::size_t>> section_;
  bool reading_ = false;
};

}  // namespace vellumor::onenote
