// The notes library: a folder tree on disk read afresh by every call.
//
// Layout: the root holds subjects (plain folders), space folders (space.json), semester
// folders (semester.json), the inbox "Unsorted" and the hidden trash ".trash". A note is a
// PDF file ("*.pdf", any case, not hidden) or a folder note (vellumor.json or note.md).
//
// Every operation blocks on the file system and runs on the caller's thread; the home screen
// runs them one after another. Walks never follow symbolic links and a listing never opens a
// PDF. Times are microseconds since the epoch unless a name says milliseconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/result.h"

namespace vellumor::notes {
class NotePacker;
struct PageEntry;
}  // namespace vellumor::notes

namespace vellumor::library {

namespace fs = std::filesystem;

struct CivilDate {
  int year = 1970;
  unsigned month = 1;  // 1..12
  unsigned day = 1;    // 1..31
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};
// The local calendar date of a time in microseconds since the epoch.
CivilDate localDate(std::int64_t micros);

// What the card cache remembers of a PDF note.
struct CardFacts {
  int pages = 0;
  std::optional<std::string> snippet;
  friend bool operator==(const CardFacts&, const CardFacts&) = default;
};

// Size and modification time of a file, as the card cache keys them.
struct FileFacts {
  std::int64_t size = 0;
  std::int64_t modified = 0;  // microseconds
};

struct NoteInfo {
  fs::path entity;
  std::string title;
  std::int64_t modified = 0;  // microseconds
  int pages = 0;
  std::string firstLine;
  std::optional<fs::path> pdfPath;
  int pdfIndex = 0;
};

struct FolderInfo {
  fs::path dir;
  std::string name;
  std::optional<std::int64_t> colour;  // ARGB as stored
  int notes = 0;
  int folders = 0;
};

struct Listing {
  std::vector<FolderInfo> folders;  // by lower-case name
  std::vector<NoteInfo> notes;      // newest first
};

struct LatestNote {
  NoteInfo note;
  std::vector<std::string> folders;  // from the root down to the note's folder
};

struct FolderAt {
  fs::path folder;
  int depth = 0;
};

struct Trashed {
  fs::path entity;
  std::string name;
  std::int64_t deletedMillis = 0;
  std::string place;  // relative to the root; empty for the root or unknown
};

class Library {
 public:
  using Lookup = std::function<std::optional<CardFacts>(const fs::path&, const FileFacts&)>;
  // Milliseconds since the epoch.
  using Clock = std::function<std::int64_t()>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // Empty clock / sleep: the system's.
  explicit Library(fs::path root, Clock clock = {}, Sleep sleep = {});

  const fs::path& root() const { return root_; }
  // The card cache's look-up; unset lists PDF notes without card facts.
  Lookup lookup;

  // ---- names and paths (no disk access unless noted) ----
  static std::string name(const fs::path& entity);
  // Files lose one ".pdf" (any case); folders keep their name.
  static std::string noteName(const fs::path& entity, bool isFile);
  static std::string noteName(const fs::path& entity);  // asks the disk for the kind
  std::string rel(const fs::path& entity) const;
  // The manifest title, else the folder's name; never fails.
  static std::string titleOf(const fs::path& folderNote);
  std::optional<fs::path> noteAt(std::string_view relPath) const;
  static bool isNote(const fs::path& folder);
  static bool isShelf(const fs::path& folder);
  // A regular file (not a link when followLinks is false) named "*.pdf", not hidden.
  static bool isPdfNote(const fs::path& entity, bool followLinks = false);
  static bool isAnyNote(const fs::path& entity);
  bool canMove(const fs::path& entity, const std::optional<fs::path>& target = std::nullopt) const;

  static std::string cleanName(std::string_view text, std::string_view fallback = "Untitled");
  static std::string cleanTitle(std::string_view text);
  static std::optional<std::string> nameFromText(std::string_view markdown);
  static std::string prettyName(std::string_view pdfFileName);
  static std::string dateName(const CivilDate& date);
  // Errors: "Exists failed" / "Cannot check existence of file" (ErrorKind::Io).
  static Result<std::string> uniqueName(const fs::path& folder, std::string_view name);
  static Result<std::string> uniquePdfName(const fs::path& folder, std::string_view name);

  // ---- listing ----
  // Creates the folder when missing. Entries that vanish meanwhile are left out.
  Result<Listing> scan(const fs::path& folder) const;
  Result<std::optional<LatestNote>> latest() const;
  Result<NoteInfo> info(const fs::path& folderNote) const;
  Result<NoteInfo> pdfInfo(const fs::path& pdf) const;
  static std::string firstLine(std::string_view markdown);
  // (notes, plain sub-folders) directly inside.
  static Result<std::pair<int, int>> count(const fs::path& folder);
  static std::optional<std::int64_t> folderColor(const fs::path& folder);
  Result<CardFacts> cardFactsOf(const fs::path& folderNote) const;
  static Result<std::vector<FolderAt>> allFolders(const fs::path& top);
  Result<std::vector<fs::path>> folderNotes(const std::set<std::string>& skip) const;

  // ---- changes ----
  Result<fs::path> createNote(std::string_view name, const fs::path& folder, bool autoName = false,
                              bool blank = false) const;
  static Result<void> writeManifest(const fs::path& noteFolder,
                                    const std::vector<notes::PageEntry>& pages,
                                    const std::optional<std::string>& title = std::nullopt,
                                    bool autoName = false);
  Result<fs::path> createFolder(std::string_view name,
                                const std::optional<fs::path>& inside = std::nullopt) const;
  Result<fs::path> move(const fs::path& entity, const fs::path& target) const;
  Result<fs::path> rename(const fs::path& entity, std::string_view newName) const;
  Result<fs::path> renameNote(const fs::path& note, std::string_view newTitle) const;
  Result<fs::path> syncFolderName(const fs::path& folderNote, int retries = 0,
                                  std::chrono::milliseconds every = {}) const;
  bool dropIfEmpty(const fs::path& folderNote) const;
  // Packs the folder note into a PDF beside it (the folder's newest time kept) and sets the
  // folder aside. None when packing failed; then nothing of the PDF remains.
  Result<std::optional<fs::path>> convertToPdf(const fs::path& folderNote,
                                               notes::NotePacker& packer) const;
  // The PDF's name before numbering: the note's title as its folder would be renamed to (an
  // auto-named note's first line), the folder's own name when that agrees or there is no title.
  std::string convertedName(const fs::path& folderNote) const;
  Result<fs::path> setAside(const fs::path& folder) const;
  static Result<void> setFolderColor(const fs::path& folder, std::int64_t argb);
  Result<void> migrate() const;

  // ---- trash ----
  fs::path trash() const;
  fs::path kept() const;
  fs::path placesFile() const;
  Result<fs::path> trashItem(const fs::path& entity) const;
  std::map<std::string, std::string> places() const;
  Result<std::vector<Trashed>> trashed() const;
  Result<fs::path> restore(const fs::path& entry, const fs::path& folder) const;
  Result<fs::path> restoreTrashed(const Trashed& item) const;
  Result<void> emptyOldTrash() const;

  static constexpr std::int64_t kTrashDaysMillis = 30LL * 24 * 3600 * 1000;

 private:
  std::int64_t nowMillis() const;
  void sleepFor(std::chrono::milliseconds d) const;
  // Moves `from` into `dir` as "<ms>-<name>", never over an existing entry.
  Result<fs::path> moveStamped(const fs::path& from, const fs::path& dir) const;
  Result<std::optional<fs::path>> syncOnce(const fs::path& folderNote) const;
  Result<void> walkLatest(const fs::path& dir, const std::vector<std::string>& names,
                          std::optional<LatestNote>& best) const;

  fs::path root_;
  Clock clock_;
  Sleep sleep_;
};

}  // namespace vellumor::library
