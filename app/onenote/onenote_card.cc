/*
 * Holds the wording and state of a card that offers to import OneNote notebooks, follows the run
 * and sums it up. OneNoteCard moves from invitation to progress with begin(), then to a summary
 * with finished(), or back out of progress with failed(). Two stored counters, reached through
 * read_ and write_, decide whether the invitation may appear again. OneNoteChoice is the list of
 * notebooks to tick, and its labels and totals are worked out from the rows on demand.
 */
#include "onenote/onenote_card.h"

namespace vellumor::onenote {

namespace {

std::string count(int n, const std::string& word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

// The two keys with irregular plurals and the one whose noun stands in the middle are spelled out;
// other keys just get an "s". Zero takes the plural too.
std::string oneNoteProblemText(const std::string& key, int n) {
  std::string word = key;
  if (n != 1) {
    if (key == "handwriting in a text block")
      word = "handwriting in text blocks";
    else if (key == "audio or video")
      word = "audio or video files";
    else if (key == "picture OneNote has not downloaded")
      word = "pictures OneNote has not downloaded";
    else
      word = key + "s";
  }
  return std::to_string(n) + " " + word;
}

std::string oneNoteSummaryText(const OneNoteRunResult& r) {
  return count(r.pages, "page") + " from " + count(r.notebooks, "notebook") + ", each notebook a subject.";
}

std::optional<std::string> oneNoteSkippedLine(const OneNoteRunResult& r) {
  if (r.skipped.empty()) return std::nullopt;
  std::string line = "Not brought over: ";
  for (std::size_t i = 0; i < r.skipped.size(); ++i) {
    if (i) line += ", ";
    line += oneNoteProblemText(r.skipped[i].first, r.skipped[i].second);
  }
  return line + ".";
}

// Names at most eight pages: with 11 names, eight are listed and the last line reads "and 3 more".
// The heading counts r.failed, whereas the list and its remainder go by the names in failedPages.
std::vector<std::string> oneNoteFailureLines(const OneNoteRunResult& r) {
  std::vector<std::string> lines;
  if (r.failed <= 0) return lines;
  lines.push_back((r.failed == 1 ? std::string("This page") : "These " + std::to_string(r.failed) + " pages") +
                  " could not be read yet. OneNote may still be downloading " + (r.failed == 1 ? "it" : "them") +
                  ":");
  for (std::size_t i = 0; i < r.failedPages.size() && i < 8; ++i) lines.push_back("\u2022 " + r.failedPages[i]);
  if (r.failedPages.size() > 8) lines.push_back("and " + std::to_string(r.failedPages.size() - 8) + " more");
  return lines;
}

std::string oneNoteProgressLine(const OneNoteProgressState& p) {
  // No total is known until OneNote has answered with its list, and a count "of 0" would tell the
  // user nothing.
  if (p.total <= 0) return "Asking OneNote for your notebooks";
  std::string line = std::to_string(p.done) + " of " + std::to_string(p.total) + " pages";
  if (!p.name.empty()) line += ": " + p.name;
  return line;
}

// Only ever switches hasOneNote on. Without stored state the probe is skipped, since shown() would
// refuse the invitation anyway.
void OneNoteCard::lookForOneNote() {
  if (!read_ || !read_(kCounterImported)) return;  // no device state loaded
  if (oneNoteAvailable && oneNoteAvailable()) hasOneNote = true;
}

// A run or its result is shown even after a dismissal or an earlier import; the counters and flags
// below govern the invitation alone. An open folder hides the card in all states.
bool OneNoteCard::shown(bool folderOpen) const {
  if (folderOpen) return false;
  if (progress || result) return true;
  if (!hasOneNote || dismissed) return false;
  auto imported = read_ ? read_(kCounterImported) : std::nullopt;
  if (!imported) return false;
  if (*imported != 0) return false;
  // dismiss() adds one to this counter, so the invitation stays away for good after the third
  // recorded dismissal.
  return read_(kCounterLater).value_or(0) < 3;
}

OneNoteFace OneNoteCard::face(bool folderOpen) const {
  if (!shown(folderOpen)) return OneNoteFace::hidden;
  if (progress) return OneNoteFace::progress;
  if (result) return OneNoteFace::summary;
  return OneNoteFace::invitation;
}

// The flag hides the invitation for the life of this object, even when the counter cannot be read
// and nothing is stored.
void OneNoteCard::dismiss() {
  if (read_ && write_)
    if (auto later = read_(kCounterLater)) write_(kCounterLater, *later + 1);
  dismissed = true;
}

// Returns false and changes nothing while a run is in progress, so a second click cannot start
// another. The old result is dropped so that it does not reappear if this run fails.
bool OneNoteCard::begin(std::optional<std::vector<OneNoteBook>> books) {
  if (progress) return false;
  progress = OneNoteProgressState{};
  result.reset();
  only = std::move(books);
  return true;
}

void OneNoteCard::onProgress(int d, int t, const std::string& name) { progress = OneNoteProgressState{name, d, t}; }

// Marks the import as done, which ends the invitation for later sessions too, and does so even if
// r lists failed pages.
void OneNoteCard::finished(OneNoteRunResult r) {
  if (write_ && read_ && read_(kCounterImported)) write_(kCounterImported, 1);
  progress.reset();
  result = std::move(r);
}

// The imported counter stays untouched, so the invitation can come back for another try.
void OneNoteCard::failed() { progress.reset(); }

// With 3 fresh pages and 5 here this reads "3 new pages, 5 pages already here"; the word "new" is
// left out when nothing has been brought over yet.
std::string OneNoteChoiceRow::subtitle() const {
  auto pages = [](int n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); };
  if (counts.here == 0) return pages(counts.fresh);
  if (counts.fresh == 0) return "All " + pages(counts.here) + " are here";
  return (counts.fresh == 1 ? std::string("1 new page") : std::to_string(counts.fresh) + " new pages") + ", " +
         pages(counts.here) + " already here";
}

OneNoteChoice OneNoteChoice::of(const std::vector<OneNoteBook>& books, const std::map<std::string, OneNoteCounts>& counts) {
  OneNoteChoice c;
  for (const auto& b : books) {
    auto it = counts.find(b.id);
    // A notebook without an entry in counts falls back on its own number of pages.
    OneNoteCounts n = it == counts.end() ? OneNoteCounts{static_cast<int>(b.pageCount()), 0} : it->second;
    c.rows.push_back({b, n, n.fresh > 0});
  }
  return c;
}

// Also true for an empty list of rows.
bool OneNoteChoice::everythingHere() const {
  for (const auto& r : rows)
    if (r.counts.fresh > 0) return false;
  return true;
}

std::string OneNoteChoice::intro() const {
  return everythingHere() ? "Everything from your OneNote notebooks is already here. New pages you add in OneNote "
                            "can be brought over later."
                          : "Only pages that are not here yet come over. Notes already brought over stay as they are.";
}

// Counts fresh pages only, so ticking a notebook with 3 fresh pages and 5 already here adds 3, and
// the button says "Bring 3 pages over".
int OneNoteChoice::chosenPages() const {
  int n = 0;
  for (const auto& r : rows)
    if (r.ticked) n += r.counts.fresh;
  return n;
}

std::string OneNoteChoice::primaryLabel() const {
  int n = chosenPages();
  if (n <= 0) return "Bring them over";
  return "Bring " + std::to_string(n) + (n == 1 ? " page" : " pages") + " over";
}

// A row out of range or not enabled is ignored without notice.
void OneNoteChoice::toggle(std::size_t row) {
  if (row < rows.size() && rows[row].enabled()) rows[row].ticked = !rows[row].ticked;
}

// Returns whole notebooks; pages that are already here are not taken out of them.
std::vector<OneNoteBook> OneNoteChoice::chosen() const {
  std::vector<OneNoteBook> out;
  for (const auto& r : rows)
    if (r.ticked) out.push_back(r.book);
  return out;
}

}  // namespace vellumor::onenote
