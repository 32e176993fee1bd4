// The "Imported" place's logic: new-page counts, the left list (find results, "Changed lately"
// and notebooks) and the progress line. The views are the home screen's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "onenote/onenote_card.h"
#include "onenote/onenote_import.h"

namespace vellumor::onenote {

struct OneNoteSectionRow {
  std::size_t book = 0;     // index into the notebooks
  std::size_t section = 0;  // index into its sections
  std::string key;          // "section" or "recent"
  std::string sub;          // the second line, or ""
};

struct OneNoteLeftList {
  std::optional<std::string> nothing;  // "Nothing in OneNote is called that."
  std::vector<OneNoteSectionRow> recent;  // under "Changed lately", only with more than 6 sections
  std::vector<OneNoteSectionRow> found;   // find mode
};

int oneNoteNewIn(const OneNoteBook& book, const OneNoteSection& section,
                 const std::map<std::string, OneNoteHere>& here);
int oneNoteImportedNew(const std::vector<OneNoteBook>& books, const std::map<std::string, OneNoteHere>& here);
// The latest modification time of the section's pages, as the program wrote it; texts that are
// not a date and time are passed over ("" when none is).
std::string oneNoteChanged(const OneNoteSection& section);
// An ISO 8601 date and time as the program writes it ("2024-03-12T10:20:30.000Z", a zone
// offset, or none for local time), in seconds since the epoch; none when it is not one.
std::optional<std::int64_t> oneNoteTime(std::string_view iso);
OneNoteLeftList oneNoteSectionsList(const std::vector<OneNoteBook>& books, const std::string& find);
// "Bringing 3 of 12 over: Lenses", or "Asking OneNote for your notebooks" while total is 0.
std::string oneNotePanelProgressLine(const OneNoteProgressState& progress);

}  // namespace vellumor::onenote
