// The "Unsorted" inbox: notes made from PDFs opened from outside, each with a record
// (opened.json) of the PDF's SHA-256, its name, its first-page text and the note's content
// stamp when it was made. The record tells whether the same PDF is opened again, whether the
// user worked in the note, and where the user wants it filed.
//
// Blocking, like `Library`; an `Inbox` is a light view of its library and keeps no state.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library.h"

namespace vellumor::library {

// The fields of opened.json this system reads; other keys are kept on rewrite.
struct OpenedRecord {
  std::optional<std::string> hash;
  std::optional<std::string> name;
  std::optional<std::string> text;
  std::optional<std::string> stamp;
  std::optional<std::string> fileTo;  // relative to the root; "" is the root itself
  bool reminderDismissed = false;
};

class Inbox {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  static constexpr std::size_t kTextUnits = 4000;

  // `library` must outlive the inbox. Empty sleep: the system's.
  explicit Inbox(const Library& library, Sleep sleep = {});

  fs::path dir() const;

  // Lower-case hex SHA-256 of the file, read in bounded chunks.
  static Result<std::string> hashOf(const fs::path& file);
  // Lower-case hex SHA-256 of the note's content lines; the same content always gives the
  // same stamp.
  static Result<std::string> stamp(const fs::path& noteFolder);
  // None for a missing or malformed record; an unreadable one is an error.
  static Result<std::optional<OpenedRecord>> read(const fs::path& noteFolder);

  Result<void> mark(const fs::path& noteFolder, std::string_view hash, std::string_view pdfName,
                    std::string_view firstPageText) const;
  // The note anywhere in the library (the trash aside) whose record holds the hash.
  Result<std::optional<fs::path>> find(std::string_view hash) const;
  // A folder without record counts as written.
  Result<bool> written(const fs::path& noteFolder) const;
  bool waiting(const fs::path& noteFolder) const;
  // Records where the note goes once it is closed. Fails with "The destination is no longer
  // available" for anything outside the library, in the trash, the inbox itself, the note or
  // below it, or a folder that no longer exists.
  Result<void> fileTo(const fs::path& noteFolder, const fs::path& destination) const;
  // Files, keeps or drops the note; none when it was dropped (opened only to be read).
  // File-system failures are retried `retries` times `every` apart, then the folder is
  // returned unchanged.
  Result<std::optional<fs::path>> settle(const fs::path& noteFolder, int retries = 0,
                                         std::chrono::milliseconds every = {}) const;
  Result<void> settleAll(const std::optional<fs::path>& leaveAlone = std::nullopt) const;
  // Inbox notes that wait for the user, newest first.
  Result<std::vector<fs::path>> unfiled() const;

  static bool same(const fs::path& a, const fs::path& b);
  static std::string norm(const fs::path& p);

 private:
  Result<std::optional<fs::path>> settleOnce(const fs::path& noteFolder) const;

  const Library& library_;
  Sleep sleep_;
};

}  // namespace vellumor::library
