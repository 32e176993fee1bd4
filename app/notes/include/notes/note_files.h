// The note folder: its manifest (vellumor.json) with the list of pages, and the two files of
// a page (markdown text and ink JSON).
//
// All operations block on file I/O; call them where blocking is acceptable. A caller must not
// start a second write of the same file before the first has finished (both use one .tmp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"
#include "result.h"

namespace vellumor::notes {

enum class PageKind { flow, pdf, canvas };

struct PageEntry {
  std::string id;
  PageKind kind = PageKind::flow;
  std::optional<std::string> md;
  std::optional<std::string> ink;
  std::optional<std::string> src;
  std::optional<std::int64_t> index;
  // The side page, a flow page shown beside this one. Shared because entries are values.
  std::shared_ptr<const PageEntry> side;

  // 8 lower-case hex digits, each drawn separately from a CSPRNG.
  static std::string newId();
  static PageEntry flow();
  static PageEntry canvas();
  static PageEntry sideOf(const std::string& pageId);
  static PageEntry pdfPage(std::string src, std::int64_t index);

  friend bool operator==(const PageEntry& a, const PageEntry& b);
};

struct Manifest {
  std::vector<PageEntry> pages;
  // The title was given by the program (the file key "auto").
  bool autoTitle = false;
  std::optional<std::string> title;

  // A missing file or an empty page list gives the legacy one-page note; a malformed file is
  // ErrorKind::Format, an unreadable one ErrorKind::Io.
  static Result<Manifest> read(const std::filesystem::path& folder);
  // The text of a vellumor.json; an empty page list gives the legacy note.
  static Result<Manifest> parse(std::string_view text);
  // vellumor.json through its .tmp twin.
  Result<void> write(const std::filesystem::path& folder) const;
  std::string toJsonText() const;
  static Manifest legacy();
};

class NoteFiles {
 public:
  // Fails (ErrorKind::Format) when the entry has no ink path. `sheet`: the note is shown as one
  // endless sheet (the lab flag), which gives its text boxes their room.
  static Result<NoteFiles> of(const std::filesystem::path& folder, const PageEntry& entry, bool sheet = false);

  const std::optional<std::filesystem::path>& markdownFile() const { return md_; }
  const std::filesystem::path& inkFile() const { return ink_; }
  bool sheet() const { return sheet_; }
  // "<!-- ink: X.ink.json -->", naming the last segment of the ink path.
  const std::string& inkMarker() const { return marker_; }

  // The page text without the trailing ink marker, CR LF read as LF. "" without a file.
  Result<std::string> loadText() const;
  // Text in the file syntax; the marker line is added here.
  Result<void> saveText(std::string_view text) const;
  // The empty Doc when there is no ink file yet.
  Result<Doc> load() const;
  // The same two from contents already read (none: the file is missing), so one read of a
  // file can serve its page and its copy in an archive alike.
  Result<std::string> textOf(const std::optional<std::string>& raw) const;
  Result<Doc> docOf(const std::optional<std::string>& raw) const;
  // Creates the markdown file with only the marker first when it is missing.
  Result<void> save(const Doc& doc) const;

  // The notes root: the folder handed in, else "Vellumor" in the documents folder (an old
  // "class_pages" there is renamed to it). Created when missing. `documents` overrides the
  // platform's documents folder.
  static Result<std::filesystem::path> folder(
      const std::optional<std::filesystem::path>& handedIn,
      const std::optional<std::filesystem::path>& documents = std::nullopt);

 private:
  NoteFiles() = default;

  std::optional<std::filesystem::path> md_;
  std::filesystem::path ink_;
  bool sheet_ = false;
  bool endless_ = false;
  std::string marker_;
};

}  // namespace vellumor::notes
