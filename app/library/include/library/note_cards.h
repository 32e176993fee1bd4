// The card facts of PDF notes (page count and card text), remembered per PDF in cards.json
// of the state folder, so that listing a folder costs one status call per PDF and no PDF
// work. An entry counts only while the PDF keeps the size and modification time it had.
//
// `lookup` answers from memory; `note` updates memory and queues a write of the whole cache
// (writes run one after another, never sharing the .tmp file). Call from one thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "library/device_state.h"
#include "library/library.h"

namespace vellumor::library {

class NoteCards {
 public:
  // Reads the cache at once; a missing, unreadable or non-object file gives an empty cache.
  explicit NoteCards(std::filesystem::path cacheFile);
  ~NoteCards();

  std::optional<CardFacts> lookup(const std::filesystem::path& pdf, const FileFacts& status) const;
  // Stores the facts under the PDF's present size and time. A PDF that is gone changes
  // nothing; write failures are swallowed (the entry stays in memory for the next write).
  Saved note(const std::filesystem::path& pdf, const CardFacts& facts);
  // `lookup` as the library's card look-up; the cache must outlive the library's use of it.
  Library::Lookup asLookup() const;
  void flush();

  static std::string key(const std::filesystem::path& pdf);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumor::library
