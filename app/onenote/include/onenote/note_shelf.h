// What the import needs of the note library, handed in by the composition root (this package
// sits beside the library, not above it). Every member is required.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellumor::onenote {

struct NoteShelf {
  // The notes root: notebook folders and the places file are found relative to it.
  std::filesystem::path root;
  // A new note folder inside `folder` (created with its parents), named after the title and made
  // unique, holding a provisional manifest.
  std::function<base::Result<std::filesystem::path>(std::string_view title, const std::filesystem::path& folder)>
      createNote;
  // A new folder inside `inside`, named after `name` (fallback "New subject") and made unique.
  std::function<base::Result<std::filesystem::path>(std::string_view name, const std::filesystem::path& inside)>
      createFolder;
  // A name safe as a file name, or `fallback` when nothing is left.
  std::function<std::string(std::string_view name, std::string_view fallback)> cleanName;
  // Whether the folder is a note (a manifest or a folder note's text).
  std::function<bool(const std::filesystem::path& folder)> isNote;
};

}  // namespace vellumor::onenote
