// The card facts of PDF notes (page count and card text), remembered per PDF in cards.json
// of the state folder, so that listing a folder costs one status call per PDF and no PDF
// work. An entry counts only while the PDF keeps the size and modification time it had.
//
// `lookup` answers from memory; `note` updates memory and queues a write of the whole cache
// (writes run one after another, never sharing the .tmp file). Call from one thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "library/device_state.h"
#include "library/library.h"

namespace vellumor::library {
namespace detail {
class QueuedWrites;
}

class NoteCards {
 public:
  // Reads the cache at once; a missing, unreadable or non-object file gives an empty cache.
  // `writes` runs each write on the program's file queue; without it the cache has a queue of
  // its own, whose queued writes end before the cache goes.
  explicit NoteCards(std::filesystem::path cacheFile, std::function<void(std::function<void()>)> writes = {});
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
  std::shared_ptr<Impl> impl_;  // shared with the queued writes
  std::unique_ptr<detail::QueuedWrites> writer_;
};

}  // namespace vellumor::library
