// The import run and its records: which pages are new, where each goes in the library, and
// the record files that make a second run bring only what is new.
//
// Records: `.onenote.json` in a notebook folder ({"notebook": id, "pages": {id: true}}) and
// `.onenote-places.json` at the library root ({notebook id: {"into": {section key: relative
// folder}, "pages": {id: true}}}). Both are written whole through their .tmp twins; a damaged
// file reads as empty. Blocking file work: call from the file queue.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "onenote/note_shelf.h"
#include "onenote/onenote_desktop.h"
#include "onenote/onenote_writer.h"

namespace vellumor::onenote {

struct OneNoteRunResult {
  int failed = 0;
  std::vector<std::string> failedPages;  // "name (notebook, section)"
  int notebooks = 0;
  int pages = 0;
  std::vector<std::pair<std::string, int>> skipped;  // problem counts of the imported pages
};

// (done, total, the next page's name or "").
using OneNoteProgress = std::function<void(int done, int total, const std::string& next)>;

// Runs one piece of file work and returns when it has run: in place, or handed to the file queue
// while the caller (the import's own thread) waits. Each piece is short (the plan, one page, the
// records), so other file work takes its turn between them.
using OneNoteFileStep = std::function<void(const std::function<void()>& work)>;

// Imports the new pages of `books` through `oneNotePages`. When the bridge's stream fails, the
// pages written so far are still recorded before the failure is passed on. Reading and decoding
// the pages runs on the caller's thread; the library's files are touched only inside `files`.
base::Result<OneNoteRunResult> importOneNote(const NoteShelf& shelf, const std::vector<OneNoteBook>& books,
                                             const OneNoteProgress& progress, const PdfShapes& shapes,
                                             const OneNoteFileStep& files = {});

struct OneNoteHere {
  std::optional<std::filesystem::path> folder;  // the notebook folder
  std::set<std::string> here;                   // ids of the pages already imported
  std::map<std::string, std::filesystem::path> into;  // section key -> chosen folder that exists
};
std::map<std::string, OneNoteHere> oneNoteHere(const NoteShelf& shelf, const std::vector<OneNoteBook>& books);

struct OneNoteCounts {
  int fresh = 0;
  int here = 0;
};
std::map<std::string, OneNoteCounts> oneNotePagesHere(const NoteShelf& shelf, const std::vector<OneNoteBook>& books);

// Stores `folder` as the section's place. Fails (Unsupported) for a folder outside the library.
base::Result<void> chooseOneNotePlace(const NoteShelf& shelf, const std::string& notebookId,
                                      const OneNoteSection& section, const std::filesystem::path& folder);

// The section's group names and its name, joined by "/".
std::string oneNoteSectionKey(const OneNoteSection& section);

// The notebook folder below `folder` (at most 4 levels) whose record names the notebook.
std::optional<std::filesystem::path> findBookFolder(const std::filesystem::path& folder, const std::string& id,
                                                    int depth = 0);

}  // namespace vellumor::onenote
