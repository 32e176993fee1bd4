// The home screen's notebook import card and the notebook choice: their state and every text
// they show. The views are built by the home screen from these; the card is offered only where
// `oneNoteAvailable` answers true (never on Linux).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "onenote/onenote_desktop.h"
#include "onenote/onenote_import.h"

namespace vellumor::onenote {

inline constexpr const char* kInviteTitle = "Bring your OneNote notes along";
inline constexpr const char* kInviteText =
    "Every notebook comes over with its sections, typed text, handwriting, pictures and worksheets. "
    "OneNote keeps its own copy.";
inline constexpr const char* kProgressTitle = "Bringing your OneNote notes over";
inline constexpr const char* kProgressText = "You can keep working. The notes appear in your subjects as they arrive.";
inline constexpr const char* kSummaryTitle = "Your OneNote notes are here";
inline constexpr const char* kDialogTitle = "Bring notes from OneNote";
inline constexpr const char* kReadFailTitle = "OneNote could not be read";
inline constexpr const char* kReadFailText = "Open OneNote once, then try again.";
inline constexpr const char* kCounterImported = "onenoteImported";
inline constexpr const char* kCounterLater = "onenoteLater";

struct OneNoteProgressState {
  std::string name;  // the page being brought, or ""
  int done = 0;
  int total = 0;     // 0 while notebooks are read, and for a run that finds nothing new
};

enum class OneNoteFace { hidden, invitation, progress, summary };

// "2 drawings", "1 audio or video", "3 audio or video files".
std::string oneNoteProblemText(const std::string& key, int count);
// "12 pages from 2 notebooks, each notebook a subject."
std::string oneNoteSummaryText(const OneNoteRunResult& result);
// "Not brought over: 2 drawings, 1 audio or video." when anything was left out.
std::optional<std::string> oneNoteSkippedLine(const OneNoteRunResult& result);
// The failure block: the head line, one "• label" per page for the first 8, then "and N more".
std::vector<std::string> oneNoteFailureLines(const OneNoteRunResult& result);
// "3 of 12 pages: Lenses", or "Asking OneNote for your notebooks" while total is 0.
std::string oneNoteProgressLine(const OneNoteProgressState& progress);

// The card's state on the home screen. Only the UI thread touches it.
class OneNoteCard {
 public:
  // Counters of the device state; nothing while none is loaded.
  using ReadCounter = std::function<std::optional<int>(const std::string& key)>;
  using WriteCounter = std::function<void(const std::string& key, int value)>;

  OneNoteCard(ReadCounter read, WriteCounter write) : read_(std::move(read)), write_(std::move(write)) {}

  bool hasOneNote = false;
  bool dismissed = false;
  std::optional<OneNoteProgressState> progress;
  std::optional<OneNoteRunResult> result;
  std::optional<std::vector<OneNoteBook>> only;  // the last run's notebooks; none: all

  // Asks the bridge once after start.
  void lookForOneNote();
  bool shown(bool folderOpen) const;
  OneNoteFace face(bool folderOpen) const;
  // The invitation's dismiss control.
  void dismiss();

  // A run may start only while none is going: the progress is the lock.
  bool begin(std::optional<std::vector<OneNoteBook>> books);
  void onProgress(int done, int total, const std::string& name);
  void finished(OneNoteRunResult r);
  void failed();
  // The summary's "Done".
  void done() { result.reset(); }

 private:
  ReadCounter read_;
  WriteCounter write_;
};

// One row of the notebook choice.
struct OneNoteChoiceRow {
  OneNoteBook book;
  OneNoteCounts counts;
  bool ticked = false;
  bool enabled() const { return counts.fresh > 0; }
  std::string subtitle() const;
};

// The dialog "Bring notes from OneNote".
struct OneNoteChoice {
  std::vector<OneNoteChoiceRow> rows;  // in the bridge's order

  static OneNoteChoice of(const std::vector<OneNoteBook>& books, const std::map<std::string, OneNoteCounts>& counts);
  bool everythingHere() const;
  std::string intro() const;
  std::string dismissLabel() const { return everythingHere() ? "Close" : "Cancel"; }
  int chosenPages() const;
  // "Bring 5 pages over", or "Bring them over" (disabled) when nothing is chosen.
  std::string primaryLabel() const;
  bool primaryEnabled() const { return chosenPages() > 0; }
  void toggle(std::size_t row);
  std::vector<OneNoteBook> chosen() const;
};

}  // namespace vellumor::onenote
