/*
 * Keeps the page count and snippet of each PDF note in memory and in one JSON file, so cards need
 * not read the PDFs again. An entry counts only while the PDF's size and modification time still
 * match. Memory changes at once under the mutex, and the file follows through a write queue.
 */
#include "note_cards.h"

#include <mutex>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/queued_writes.h"

namespace vellumor::library {

using detail::OrderedJson;
namespace fs = std::filesystem;

// Held by shared_ptr, so a queued write keeps the entries and the mutex alive on its own.
struct NoteCards::Impl {
  fs::path file;
  mutable std::mutex mutex;
  OrderedJson entries = OrderedJson::object();
};

NoteCards::NoteCards(fs::path cacheFile, std::function<void(std::function<void()>)> writes)
    : impl_(std::make_shared<Impl>()), writer_(std::make_unique<detail::QueuedWrites>(std::move(writes))) {
  impl_->file = std::move(cacheFile);
  if (auto j = detail::readJsonFile(impl_->file); j && j->is_object())
    impl_->entries = std::move(*j);
}

NoteCards::~NoteCards() = default;

std::string NoteCards::key(const fs::path& pdf) {
  std::error_code ec;
  const fs::path abs = fs::absolute(pdf, ec);
  return (ec ? pdf : abs).string();
}

std::optional<CardFacts> NoteCards::lookup(const fs::path& pdf, const FileFacts& status) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->entries.find(key(pdf));
  if (it == impl_->entries.end()) return std::nullopt;
  const OrderedJson& v = *it;
  // An entry is [size, modified, pages, snippet or null]; any other shape counts as a miss.
  if (!v.is_array() || v.size() != 4) return std::nullopt;
  if (!v[0].is_number_integer() || !v[1].is_number_integer() || !v[2].is_number_integer())
    return std::nullopt;
  if (v[0].get<std::int64_t>() != status.size || v[1].get<std::int64_t>() != status.modified)
    return std::nullopt;
  if (!v[3].is_string() && !v[3].is_null()) return std::nullopt;
  const std::int64_t pages = v[2].get<std::int64_t>();
  // The bound keeps the cast to int below in range.
  if (pages < 0 || pages > 1000000000) return std::nullopt;
  CardFacts facts{static_cast<int>(pages), std::nullopt};
  if (v[3].is_string()) facts.snippet = v[3].get<std::string>();
  return facts;
}

Saved NoteCards::note(const fs::path& pdf, const CardFacts& facts) {
  const auto st = detail::statOf(pdf, true);
  // Without a regular file there is nothing to stamp the entry with, so the caller gets a finished
  // future.
  if (!st.exists || !st.regular) {
    std::promise<void> done;
    done.set_value();
    return done.get_future().share();
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->entries[key(pdf)] = OrderedJson::array(
        {st.size, st.modified, facts.pages,
         facts.snippet ? OrderedJson(*facts.snippet) : OrderedJson(nullptr)});
  }
  return writer_->post([impl = impl_] {
    std::string text;
    {
      // The entries are dumped when the write runs, so it also carries notes added after it was
      // queued.
      std::lock_guard lock(impl->mutex);
      text = detail::dumpCompact(impl->entries);
    }
    if (!detail::makeDirs(impl->file.parent_path())) return;
    // A cache entry lost here is read again from its PDF; the next write carries it too.
    bestEffort(detail::writeSwapped(impl->file, text));
  });
}

Library::Lookup NoteCards::asLookup() const {
  return [this](const fs::path& pdf, const FileFacts& status) { return lookup(pdf, status); };
}

void NoteCards::flush() { writer_->drain(); }

}  // namespace vellumor::library
