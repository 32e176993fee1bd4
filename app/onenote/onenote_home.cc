/*
 * Drives the OneNote import from the UI side and keeps the state that the card and the "Imported"
 * place show. Slow work goes through offUi, which runs a job on a queue and hands its result back
 * on the UI thread, where the members are changed. Both chooseOneNote and bringPages end in
 * bringOneNote, which does the run and settles card_. The place reads the notebooks into books_
 * and what the library already holds into here_; the counts of new pages and the section places
 * come from these two. Callbacks that can outlast the object check the shared alive_ flag first.
 */
#include "onenote/onenote_home.h"

#include <future>

namespace vellumor::onenote {

namespace {

// The plural is a plain "s" for all numbers but 1: count(1, "page") gives "1 page", count(0,
// "page") gives "0 pages".
std::string count(int n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

base::Error noLibrary() { return {base::ErrorKind::NotAvailable, "The notes library is not loaded yet."}; }

}  // namespace

// card_ is built from hooks_, not from the parameter, which has been moved from by then. Members
// are initialized in the order of their declaration, so hooks_ has to be declared before card_.
OneNoteHome::OneNoteHome(OneNoteHomeHooks hooks)
    : hooks_(std::move(hooks)), alive_(std::make_shared<bool>(true)), card_(hooks_.readCounter, hooks_.writeCounter) {}

// Pending callbacks hold their own reference to the flag, so it outlives this object and tells
// them to drop their result.
OneNoteHome::~OneNoteHome() { *alive_ = false; }

// Runs work off the UI thread and then done on it. The work is not guarded by the alive flag, so
// it must use only what it captured by value and not touch members; done may use them.
template <class T>
void OneNoteHome::offUi(std::function<T()> work, std::function<void(T)> done, bool ownWorker) {
  // Without both hooks everything happens inside this call, and done has already run when it
  // returns. Callers therefore set their "running" state before they call offUi, not after.
  if (!hooks_.background || !hooks_.post) {
    T result = work();
    if (*alive_) done(std::move(result));
    return;
  }
  // A long run asks for its own worker so that it does not hold up the file queue; without an
  // importer it shares the background queue.
  const auto& queue = ownWorker && hooks_.importer ? hooks_.importer : hooks_.background;
  queue([work = std::move(work), done = std::move(done), post = hooks_.post, alive = alive_]() mutable {
    auto result = std::make_shared<T>(work());
    post([result, done = std::move(done), alive]() mutable {
      // Checked in the posted step, right before use: the object may have gone while the work was
      // waiting or running.
      if (*alive) done(std::move(*result));
    });
  });
}

void OneNoteHome::changed() {
  if (hooks_.changed) hooks_.changed();
}

void OneNoteHome::problem(const base::Error& e) {
  if (hooks_.problem) hooks_.problem(kReadFailTitle, kReadFailText, e.message);
}

// ---- the card ----

void OneNoteHome::lookForOneNote() {
  if (looked_) return;
  if (!hooks_.readCounter || !hooks_.readCounter(kCounterImported)) return;  // no device state yet
  // Set only once the device state can be read, so a call that came too early can be repeated.
  // After that one look is enough for the life of the object.
  looked_ = true;
  auto available = oneNoteAvailable;
  offUi<bool>([available] { return available && available(); },
              [this](bool yes) {
                if (!yes) return;
                card_.hasOneNote = true;
                changed();
              });
}

// A missing folderOpen hook counts as no folder open, here and in face().
bool OneNoteHome::shown() const { return card_.shown(hooks_.folderOpen && hooks_.folderOpen()); }

OneNoteFace OneNoteHome::face() const { return card_.face(hooks_.folderOpen && hooks_.folderOpen()); }

void OneNoteHome::dismiss() {
  card_.dismiss();
  changed();
}

void OneNoteHome::doneWithSummary() {
  card_.done();
  changed();
}

void OneNoteHome::chooseOneNote() {
  // The choice shares the progress with a run; while one goes, its progress stays on screen
  // and no second choice starts.
  if (busy()) return;
  // Set before offUi, because without queues the callback that clears it runs inside that call.
  card_.progress = OneNoteProgressState{};
  changed();
  auto notebooks = oneNoteNotebooks;
  using Books = base::Result<std::vector<OneNoteBook>>;
  offUi<Books>(
      [notebooks]() -> Books {
        if (!notebooks) return base::fail(base::ErrorKind::NotAvailable, "OneNote can not be reached.");
        return notebooks();
      },
      [this](Books books) {
        // Cleared before any of the returns below, so neither a failure nor a missing library
        // leaves the card in progress. The choice also leads to bringOneNote, which does nothing
        // while busy.
        card_.progress.reset();
        changed();
        if (!books) {
          problem(books.error());
          return;
        }
        auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
        if (!shelf) return;
        // Shared by the counting job and the dialog callback, so the notebooks are read once and
        // the dialog offers the same list that was counted.
        auto list = std::make_shared<std::vector<OneNoteBook>>(std::move(*books));
        using Counts = std::map<std::string, OneNoteCounts>;
        offUi<Counts>([shelf = *shelf, list] { return oneNotePagesHere(shelf, *list); },
                      [this, list](Counts counts) {
                        if (!hooks_.showChoice) return;
                        // The dialog may keep its callback for long, so it holds the flag weakly.
                        // No answer and an empty selection both mean that nothing is brought.
                        std::weak_ptr<bool> alive = alive_;
                        hooks_.showChoice(OneNoteChoice::of(*list, counts),
                                          [this, alive](std::optional<std::vector<OneNoteBook>> chosen) {
                                            auto a = alive.lock();
                                            if (!a || !*a || !chosen || chosen->empty()) return;
                                            bringOneNote(std::move(*chosen));
                                          });
                      });
      });
}

// Without a list, all notebooks are read inside the job and brought; a given list is taken as it
// is. The then callback runs after success and after failure, but not when the call returns early
// because there is no library or a run is going.
void OneNoteHome::bringOneNote(std::optional<std::vector<OneNoteBook>> only, std::function<void()> then) {
  auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
  if (!shelf || busy()) return;
  card_.begin(only);
  changed();
  auto notebooks = oneNoteNotebooks;
  // Progress reaches the UI thread through `post` (or at once without the queue); only the
  // UI thread touches the card.
  std::weak_ptr<bool> alive = alive_;
  auto onUi = [this, alive](int done, int total, std::string next) {
    auto a = alive.lock();
    if (!a || !*a) return;
    card_.onProgress(done, total, next);
    changed();
    // Lets the notes appear while the run goes on: at 10, 20, 30 pages, but not at the first
    // report, where done is 0.
    if (done > 0 && done % 10 == 0 && hooks_.refresh) hooks_.refresh();
  };
  OneNoteProgress progress;
  // The same test as in offUi, so progress is posted exactly when the run is on a worker. The name
  // is copied into the posted step because the reference holds only during the report.
  if (hooks_.background && hooks_.post)
    progress = [onUi, post = hooks_.post](int d, int t, const std::string& n) { post([onUi, d, t, n] { onUi(d, t, n); }); };
  else
    progress = [onUi](int d, int t, const std::string& n) { onUi(d, t, n); };
  using Run = base::Result<OneNoteRunResult>;
  // With its own worker the run hands each piece of file work to the file queue and waits there
  // (off the UI thread) for it to be done.
  OneNoteFileStep files;
  // Only set when the run has a worker of its own. On the background queue itself, a run that
  // waited for another job of that queue could block it for good.
  if (hooks_.importer && hooks_.background)
    files = [background = hooks_.background](const std::function<void()>& work) {
      std::promise<void> done;
      std::future<void> ran = done.get_future();
      // Capturing by reference works because this function stays in wait() until set_value has
      // been called, so work and done are still there while the job uses them.
      background([&work, &done] {
        work();
        done.set_value();
      });
      ran.wait();
    };
  offUi<Run>(
      [shelf = *shelf, only = std::move(only), notebooks, progress, shapes = hooks_.shapes, files]() -> Run {
        std::vector<OneNoteBook> books;
        if (only) {
          books = *only;
        } else {
          if (!notebooks) return base::fail(base::ErrorKind::NotAvailable, "OneNote can not be reached.");
          auto read = notebooks();
          if (!read) return base::propagate(read);
          books = std::move(*read);
        }
        return importOneNote(shelf, books, progress, shapes, files);
      },
      [this, then = std::move(then)](Run run) {
        if (run) {
          card_.finished(std::move(*run));
          changed();
          if (hooks_.refresh) hooks_.refresh();
          if (hooks_.convertAll) hooks_.convertAll();
        } else {
          card_.failed();
          changed();
          problem(run.error());
        }
        // Comes after card_ is settled, since bringPages reads card_.result in this callback.
        if (then) then();
      },
      true);
}

// ---- the "Imported" place ----

void OneNoteHome::entered() {
  // A failed read leaves books_ unset, so entering the place again tries once more; after a good
  // read the lists are kept.
  if (!books_ && !reading_) readOneNote();
}

void OneNoteHome::readOneNote() {
  // Only the old error is cleared. books_ and here_ stay until the new read succeeds, so a failed
  // reread does not empty the place.
  error_.reset();
  reading_ = true;
  changed();
  auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
  auto notebooks = oneNoteNotebooks;
  using Read = base::Result<std::pair<std::vector<OneNoteBook>, std::map<std::string, OneNoteHere>>>;
  offUi<Read>(
      [shelf, notebooks]() -> Read {
        if (!notebooks) return base::fail(base::ErrorKind::NotAvailable, "OneNote can not be reached.");
        auto books = notebooks();
        if (!books) return base::propagate(books);
        if (!shelf) return base::fail(noLibrary());
        auto here = oneNoteHere(*shelf, *books);
        return std::make_pair(std::move(*books), std::move(here));
      },
      [this](Read read) {
        reading_ = false;
        if (!read) {
          error_ = read.error();
          changed();
          return;
        }
        books_ = std::move(read->first);
        here_ = std::move(read->second);
        // A section already selected is kept. Otherwise the first one with new pages is taken, and
        // failing that the first section of the first notebook that has one. If A has sections
        // with 0 and 0 new pages and B has 0 and 3, the selection is {B, 1}. newIn reads here_, so
        // that must be set before this.
        if (!section_) {
          for (const auto& b : *books_) {
            for (std::size_t i = 0; i < b.sections.size() && !section_; ++i)
              if (newIn(b, b.sections[i]) > 0) section_ = {b.id, i};
            if (section_) break;
          }
          if (!section_)
            for (const auto& b : *books_)
              if (!b.sections.empty()) {
                section_ = {b.id, 0};
                break;
              }
        }
        if (section_) openBooks_.insert(section_->first);
        changed();
      });
}

// Looks at the library again without asking OneNote. The then callback runs before changed(), so
// what it alters is part of the same redraw; it does not run when there are no notebooks or no
// library.
void OneNoteHome::readHere(std::function<void()> then) {
  auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
  if (!books_ || !shelf) return;
  using Here = std::map<std::string, OneNoteHere>;
  offUi<Here>([shelf = *shelf, books = *books_] { return oneNoteHere(shelf, books); },
              [this, then = std::move(then)](Here here) {
                here_ = std::move(here);
                if (then) then();
                changed();
              });
}

// Wraps the pages in a notebook with one section. The id, the names and the groups are copied
// because the import finds the target folder and the stored place by them.
void OneNoteHome::bringPages(const OneNoteBook& book, const OneNoteSection& section, std::vector<OneNotePageRef> pages) {
  OneNoteBook one;
  one.id = book.id;
  one.name = book.name;
  OneNoteSection s;
  s.name = section.name;
  s.groups = section.groups;
  s.pages = std::move(pages);
  one.sections.push_back(std::move(s));
  // The callbacks run after this call may have returned, when the references can be stale, so they
  // keep copies.
  const std::string bookId = book.id, bookName = book.name;
  bringOneNote(std::vector<OneNoteBook>{one}, [this, bookId, bookName] {
    // Copied now, because the reset below clears it. here_ is read again first, so that a folder
    // made by this run is known when the message names it.
    std::optional<OneNoteRunResult> result = card_.result;
    readHere([this, result, bookId, bookName] {
      card_.result.reset();  // the place says how it went; no summary card waits for it
      if (!result) return;
      std::string place = bookName;
      auto it = here_.find(bookId);
      // The folder's name on disk is told where there is one, since it can differ from the
      // notebook's name.
      if (it != here_.end() && it->second.folder) place = it->second.folder->filename().string();
      if (result->failed < 1) {
        if (hooks_.done) hooks_.done(count(result->pages, "page") + " added to " + place);
      } else if (hooks_.problem) {
        std::string details;
        for (const auto& label : result->failedPages) details += (details.empty() ? "" : "\n") + label;
        hooks_.problem(count(result->failed, "page") + " could not be read yet",
                       "OneNote may still be downloading them. Try again in a moment.", details);
      }
    });
  });
}

void OneNoteHome::chooseSectionPlace(const OneNoteBook& book, const OneNoteSection& section) {
  auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
  if (!shelf || !books_ || !hooks_.chooseFolder || busy()) return;
  std::weak_ptr<bool> alive = alive_;
  hooks_.chooseFolder("Put \u201C" + section.name + "\u201D in",
                      [this, alive, id = book.id, section](std::optional<std::filesystem::path> folder) {
                        auto a = alive.lock();
                        if (!a || !*a || !folder) return;
                        // Asked for again, as the library or the notebooks may have changed while
                        // the folder dialog was open.
                        auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
                        if (!shelf || !books_) return;
                        // A choice that cannot be stored leaves the place as it was, and says so.
                        struct Placed {
                          base::Result<void> stored;
                          std::optional<std::map<std::string, OneNoteHere>> here;
                        };
                        offUi<Placed>(
                            [shelf = *shelf, books = *books_, id, section, folder = *folder]() -> Placed {
                              Placed p{chooseOneNotePlace(shelf, id, section, folder), std::nullopt};
                              // Read in the same job as the store, so here_ shows the new place as
                              // it was written.
                              if (p.stored) p.here = oneNoteHere(shelf, books);
                              return p;
                            },
                            [this, name = section.name](Placed p) {
                              if (!p.stored) {
                                if (hooks_.problem)
                                  hooks_.problem("Could not put \u201C" + name + "\u201D there",
                                                 "It stays where it was. Choose a folder in your notes.",
                                                 p.stored.error().message);
                                return;
                              }
                              if (!p.here) return;
                              here_ = std::move(*p.here);
                              changed();
                            });
                      });
}

void OneNoteHome::showSection(const std::string& bookId, std::size_t index) {
  section_ = {bookId, index};
  openBooks_.insert(bookId);
  changed();
}

void OneNoteHome::findInOneNote(const std::string& text) {
  find_ = text;
  changed();
}

void OneNoteHome::foldBook(const std::string& bookId) {
  // erase returns how many entries it removed: 0 means the notebook was folded, so it is opened
  // instead.
  if (!openBooks_.erase(bookId)) openBooks_.insert(bookId);
  changed();
}

bool OneNoteHome::isOpen(const OneNoteBook& book) const {
  // A lone notebook counts as open whatever openBooks_ says, so folding it has no effect here.
  return openBooks_.count(book.id) || (books_ && books_->size() == 1);
}

int OneNoteHome::importedNew() const { return books_ ? oneNoteImportedNew(*books_, here_) : 0; }

int OneNoteHome::newIn(const OneNoteBook& book, const OneNoteSection& section) const {
  return oneNoteNewIn(book, section, here_);
}

// A chosen place is shown by its path below the library root: with the root /notes,
// /notes/School/Math reads "School / Math". Without one the text follows the folders an import
// would use, such as "Work / 2023 / Meetings".
std::string OneNoteHome::sectionPlace(const OneNoteBook& book, const OneNoteSection& section) const {
  auto it = here_.find(book.id);
  if (it != here_.end()) {
    auto chosen = it->second.into.find(oneNoteSectionKey(section));
    if (chosen != it->second.into.end()) {
      auto shelf = hooks_.shelf ? hooks_.shelf() : std::nullopt;
      if (!shelf) return chosen->second.filename().string();
      std::string out;
      // Compares the paths as text, without touching the disk. The root itself gives "." and an
      // unrelated path gives nothing; both fall back to the folder's own name.
      for (const auto& part : chosen->second.lexically_relative(shelf->root)) {
        if (part.empty() || part == ".") continue;
        out += (out.empty() ? "" : " / ") + part.string();
      }
      return out.empty() ? chosen->second.filename().string() : out;
    }
  }
  std::string out = it != here_.end() && it->second.folder ? it->second.folder->filename().string() : book.name;
  for (const auto& g : section.groups) out += " / " + g;
  return out + " / " + section.name;
}

}  // namespace vellumor::onenote
