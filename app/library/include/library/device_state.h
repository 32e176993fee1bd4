// What belongs to this device rather than to the notes: saved views, the open note, tabs,
// colour pins, the pen style, the current space and counters, in state.json of the state
// folder. Unknown keys survive every write.
//
// Readers answer from memory. Setters change memory at once and queue a write of the whole
// object; writes run one after another on a background thread, each encoding the data as it
// is when the write runs, and failures are dropped (the next write carries everything).
// Call from one thread (the UI loop).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor::library {
namespace detail {
class QueuedWrites;
}

// Completes when the queued write has run (whether it succeeded or not).
using Saved = std::shared_future<void>;

struct SavedView {
  double y = 0;
  double zoom = 1;
};

struct NoteTab {
  std::int64_t colour = 0;  // ARGB
  std::string note;         // relative path
};

class DeviceState {
 public:
  // Microseconds since the epoch, for the tabs' "used".
  using Clock = std::function<std::int64_t()>;

  static constexpr std::size_t kMaxTabs = 6;

  // A missing, unreadable or non-object state.json gives an empty state (left on disk until
  // the next write replaces it).
  // `writes` runs each write on the program's file queue; without it the state has a queue of
  // its own, whose queued writes end before the state goes.
  static std::unique_ptr<DeviceState> load(const std::filesystem::path& stateFolder,
                                           Clock clock = {},
                                           std::function<void(std::function<void()>)> writes = {});
  ~DeviceState();

  const std::filesystem::path& file() const;

  // Whole number under the key (fractions cut toward zero); 0 when absent or not a number.
  std::int64_t counter(std::string_view key) const;
  Saved setCounter(std::string_view key, std::int64_t value);

  // tool: "pen" or "highlighter".
  std::optional<std::vector<std::int64_t>> pins(std::string_view tool) const;
  Saved setPins(std::string_view tool, const std::vector<std::int64_t>& argb);

  // The pen style record as compact JSON text, or none.
  std::optional<std::string> penStyle() const;
  // Text that is not a JSON object is ignored (nothing is queued but a write of the rest).
  Saved setPenStyle(std::string_view jsonObject);

  // A lab flag the student chose in the settings (the page layout), or none while never chosen.
  std::optional<bool> labFlag(std::string_view name) const;
  Saved setLabFlag(std::string_view name, bool on);

  std::optional<SavedView> view(std::string_view relPath) const;
  Saved setView(std::string_view relPath, double y, double zoom);

  std::vector<NoteTab> tabs() const;
  Saved useTab(std::string_view relPath, std::int64_t colour);
  Saved closeTab(std::string_view relPath);

  std::optional<std::string> last() const;
  Saved setLast(const std::optional<std::string>& relPath);

  // A note was renamed or moved: its view, "last" and tabs follow it.
  Saved moved(std::string_view oldRel, std::string_view newRel);

  std::string space() const;
  Saved setSpace(std::string_view relPath);

  // Waits for every queued write.
  void flush();

 private:
  struct Impl;
  DeviceState(std::shared_ptr<Impl> impl, std::function<void(std::function<void()>)> writes);
  Saved save();

  std::shared_ptr<Impl> impl_;  // shared with the queued writes
  std::unique_ptr<detail::QueuedWrites> writer_;
};

}  // namespace vellumor::library
