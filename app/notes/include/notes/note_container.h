// The embedded files of a note PDF: "note.md" (a plain-text summary), "vellumor.zip" (the note
// folder with the export description "pdf.json") and one packed PDF per attached note.
//
// Unpacking reads exactly this format, so names, keys and orders here bind both sides.
// Everything blocks; `zip` runs on a thread of its own, `attach` on the PDF worker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "note_files.h"
#include "pack_services.h"
#include "page_frame.h"
#include "pdf_handles.h"
#include "result.h"

namespace vellumor::notes {

using Bytes = std::vector<std::uint8_t>;
// Entries in insertion order (the archive keeps this order).
using FileMap = std::vector<std::pair<std::string, Bytes>>;

inline constexpr std::string_view kArchiveName = "vellumor.zip";
inline constexpr std::string_view kSummaryName = "note.md";

// Not empty, no leading "/", no "\" or ":", no empty, "." or ".." segment. Shared with the
// unpacking, which defines it.
bool safeRelative(std::string_view path);

// `readNoteFile`: the whole file at a path relative to the note folder. An unsafe path fails
// like a missing file (ErrorKind::Io).
using ReadNoteFile = std::function<Result<Bytes>(const std::string& path)>;
ReadNoteFile noteFileReader(const std::filesystem::path& folder);

// The outline of "pages/<id>.canvas" in the folder; "" when the file is missing or there is no
// outline service.
Result<std::string> canvasTextOf(const std::filesystem::path& folder, const PageEntry& entry,
                                 const CanvasOutline& outline);

// A note's pages as one packing reads them: every page's text, ink and canvas outline is read
// and parsed once, on first use, and then given from memory. For one thread.
class NoteSnapshot {
 public:
  // `sheet`: the note shows as one endless sheet (NoteFiles::of).
  NoteSnapshot(std::filesystem::path folder, Manifest manifest, CanvasOutline outline = {}, bool sheet = false);
  const std::filesystem::path& folder() const { return folder_; }
  const Manifest& manifest() const { return manifest_; }
  // The entry's ink (ErrorKind::Format without an ink path); valid as long as the snapshot.
  Result<const Doc*> doc(const PageEntry& entry) const;
  // The entry's page text ("" without a text file).
  Result<std::string> text(const PageEntry& entry) const;
  Result<std::string> canvasText(const PageEntry& entry) const;
  // Reads files of the folder (as `noteFileReader`), giving a file the pages were made from
  // as it was read then, so an archive and the pages beside it always agree.
  ReadNoteFile reader() const;

 private:
  // A file's contents as first read (none: missing).
  const Result<std::optional<std::string>>& raw(const std::filesystem::path& file) const;

  std::filesystem::path folder_;
  Manifest manifest_;
  CanvasOutline outline_;
  bool sheet_ = false;
  mutable std::map<std::string, Result<Doc>> docs_;
  mutable std::map<std::string, Result<std::string>> texts_;
  mutable std::map<std::string, Result<std::string>> canvases_;  // by page id
  mutable std::map<std::string, Result<std::optional<std::string>>> raw_;  // by file path
};

// `_filesOf`: the relative paths the archive carries, in listing order, each once.
Result<std::vector<std::string>> filesOf(const std::filesystem::path& folder, const Manifest& manifest);
Result<std::vector<std::string>> filesOf(const NoteSnapshot& note);
// `_wordsOf`: the text of "note.md".
Result<std::string> wordsOf(const std::filesystem::path& folder, const Manifest& manifest,
                            const CanvasOutline& outline = {});
Result<std::string> wordsOf(const NoteSnapshot& note);

std::filesystem::path attachmentFolder(const std::filesystem::path& folder);
struct PdfAttachment {
  std::filesystem::path dir;
  std::string title;
};
// `_readPdfAttachments`: sorted by path. Folders restored by unpacking (source/note.pdf)
// count as well as imported ones (source/attachment.pdf); a file-system error gives none.
std::vector<PdfAttachment> readPdfAttachments(const std::filesystem::path& folder);

// `_uniqueName`: cleanName(title) + ".pdf", then " (2)", " (3)", ... until the name is
// neither in `taken` nor one of the two own embedded names.
std::string uniqueName(const std::set<std::string>& taken, std::string_view title);

struct SavedBoxes {
  std::optional<Box> crop;
  Box media{};
  bool operator==(const SavedBoxes&) const = default;
};

// What the export learns about the output pages; keys are output page indices.
struct ExportInfo {
  std::vector<int> pageMap;  // per part: output index of a source page, -1 for a new page
  std::map<int, SavedBoxes> boxes;
  std::map<int, int> before;
};

// A packed attached note before it gets its embedded name.
struct AttachedNote {
  std::string folder;  // its folder name inside .attachments
  std::string name;    // its title
  Bytes pdf;
};

struct EmbedSet {
  std::vector<std::pair<std::string, Bytes>> add;
  std::vector<std::string> remove;
};

// The manifest with PDF pages pointing at "source/note.pdf" and their output index.
Manifest repointed(const Manifest& manifest, const std::vector<int>& pageMap);
// "pdf.json"; `attachments` are (folder, embedded file name) in attachment order.
std::string pdfJson(const ExportInfo& info,
                    const std::vector<std::pair<std::string, std::string>>& attachments);

// `_zip`: deflated regular files, mode 0644, stamped now; on a thread of its own.
Result<Bytes> zip(const FileMap& entries);

// `buildEmbeds`. `targetNames` are the embedded names the output document already holds; the
// attached notes' names avoid them (apart from the two this set replaces).
Result<EmbedSet> buildEmbeds(const Manifest& manifest, const FileMap& files, const std::string& summary,
                             const std::vector<AttachedNote>& attached, const ExportInfo& info,
                             const std::set<std::string>& targetNames);

// `_attachOn`: deletes the files named in `remove`, then adds `add` in order. Errors: "The note
// PDF could not take the attachment <name>" / "... could not hold the attachment <name>".
struct AttachRequest {
  int handle = 0;
  EmbedSet set;
};
Result<void> attach(pdf::Session& session, const AttachRequest& request);
std::future<Result<void>> attachOn(pdf::Worker& worker, int handle, EmbedSet set);
// The names of the document's embedded files (worker step).
std::set<std::string> attachmentNames(pdf::Session& session, const int& handle);

}  // namespace vellumor::notes
