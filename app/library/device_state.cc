/*
 * Holds small per-device settings in one JSON object in memory and mirrors it to state.json. load
 * reads the file once; later reads come from memory under the mutex, and setters change the object
 * under the mutex, release it, then call save. save posts a job that encodes the object when the
 * job runs and swaps the text into place. The stored JSON may have an unexpected shape, so readers
 * check types on the way down and treat a mismatch as absent.
 */
#include "device_state.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/queued_writes.h"

namespace vellumor::library {

using detail::OrderedJson;
namespace fs = std::filesystem;

// Shared between DeviceState and its queued writes, so a job still waiting keeps the data, the
// paths and the mutex alive.
struct DeviceState::Impl {
  fs::path folder;
  fs::path file;
  Clock clock;
  // Guards `data` against the writer thread's encoding.
  mutable std::mutex mutex;
  // The root stays an object: load replaces it only with another object, so setters can index it
  // by string key.
  OrderedJson data = OrderedJson::object();
};

namespace {

// Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3. A value that is not a number gives
// 0.
std::int64_t wholeOf(const OrderedJson& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    // Only NaN differs from itself, and converting it to an integer is undefined.
    if (!(d == d)) return 0;
    // The int64 limit is about 9.223e18. Clamping from 9.2e18 keeps the cast below in range and
    // catches infinity too.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  return 0;
}

// Gives nullptr for a missing key and for a non-object alike, so lookups can be chained. The
// pointer leads into obj: use it only while the mutex is held and obj is unchanged.
const OrderedJson* member(const OrderedJson& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(std::string(key));
  return it == obj.end() ? nullptr : &*it;
}

}  // namespace

DeviceState::DeviceState(std::shared_ptr<Impl> impl, std::function<void(std::function<void()>)> writes)
    : impl_(std::move(impl)), writer_(std::make_unique<detail::QueuedWrites>(std::move(writes))) {}
DeviceState::~DeviceState() = default;

std::unique_ptr<DeviceState> DeviceState::load(const fs::path& stateFolder, Clock clock,
                                               std::function<void(std::function<void()>)> writes) {
  auto impl = std::make_shared<Impl>();
  impl->folder = stateFolder;
  impl->file = detail::join(stateFolder, "state.json");
  impl->clock = std::move(clock);
  // With no file, or a root that is not an object, the state starts empty and loading still
  // succeeds.
  if (auto j = detail::readJsonFile(impl->file); j && j->is_object()) impl->data = std::move(*j);
  return std::unique_ptr<DeviceState>(new DeviceState(std::move(impl), std::move(writes)));
}

const fs::path& DeviceState::file() const { return impl_->file; }

// The job captures the shared Impl rather than this. Since it encodes late, it also carries
// changes made between the post and the run.
Saved DeviceState::save() {
  return writer_->post([impl = impl_] {
    std::string text;
    {
      // The lock covers the encoding alone, so readers do not wait for the disk.
      std::lock_guard lock(impl->mutex);
      text = detail::dumpCompact(impl->data);
    }
    if (!detail::makeDirs(impl->folder)) return;
    // The state is a convenience (views, tabs, pins): a failed write is carried by the next one.
    bestEffort(detail::writeSwapped(impl->file, text));
  });
}

void DeviceState::flush() { writer_->drain(); }

// A missing or non-numeric counter reads as 0, the same as a stored 0.
std::int64_t DeviceState::counter(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* v = member(impl_->data, key);
  return v ? wholeOf(*v) : 0;
}

Saved DeviceState::setCounter(std::string_view key, std::int64_t value) {
  {
    // The block ends the lock before save. The mutex is not recursive, so a write job run on this
    // thread inside the block would wait for itself.
    std::lock_guard lock(impl_->mutex);
    impl_->data[std::string(key)] = value;
  }
  return save();
}

// An empty list is an answer, while nullopt means nothing usable is stored. One entry that is not
// an integer rejects the list: [1, 2.5] gives nullopt, not [1].
std::optional<std::vector<std::int64_t>> DeviceState::pins(std::string_view tool) const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* all = member(impl_->data, "pins");
  const OrderedJson* list = all ? member(*all, tool) : nullptr;
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<std::int64_t> out;
  for (const OrderedJson& v : *list) {
    if (!v.is_number_integer()) return std::nullopt;
    out.push_back(v.get<std::int64_t>());
  }
  return out;
}

Saved DeviceState::setPins(std::string_view tool, const std::vector<std::int64_t>& argb) {
  {
    std::lock_guard lock(impl_->mutex);
    // Indexing creates a null when "pins" is missing. The next line turns that, or another
    // non-object, into an object that accepts the tool's key.
    OrderedJson& all = impl_->data["pins"];
    if (!all.is_object()) all = OrderedJson::object();
    all[std::string(tool)] = argb;
  }
  return save();
}

std::optional<std::string> DeviceState::penStyle() const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* pen = member(impl_->data, "pen");
  if (!pen || !pen->is_object()) return std::nullopt;
  return detail::dumpCompact(*pen);
}

Saved DeviceState::setPenStyle(std::string_view jsonObject) {
  // Text that does not parse to an object leaves the stored pen as it was; the save is posted
  // either way.
  if (auto j = detail::parseJson(std::string(jsonObject)); j && j->is_object()) {
    std::lock_guard lock(impl_->mutex);
    impl_->data["pen"] = std::move(*j);
  }
  return save();
}

// nullopt tells a flag that was never chosen from one switched off.
std::optional<bool> DeviceState::labFlag(std::string_view name) const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* lab = member(impl_->data, "lab");
  const OrderedJson* v = lab ? member(*lab, name) : nullptr;
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

Saved DeviceState::setLabFlag(std::string_view name, bool on) {
  {
    std::lock_guard lock(impl_->mutex);
    OrderedJson& lab = impl_->data["lab"];
    if (!lab.is_object()) lab = OrderedJson::object();
    lab[std::string(name)] = on;
  }
  return save();
}

std::optional<SavedView> DeviceState::view(std::string_view relPath) const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* views = member(impl_->data, "views");
  const OrderedJson* v = views ? member(*views, relPath) : nullptr;
  if (!v || !v->is_object()) return std::nullopt;
  const OrderedJson* y = member(*v, "y");
  const OrderedJson* zoom = member(*v, "zoom");
  // Half a view counts as none: both numbers must be present.
  if (!y || !zoom || !y->is_number() || !zoom->is_number()) return std::nullopt;
  return SavedView{y->get<double>(), zoom->get<double>()};
}

Saved DeviceState::setView(std::string_view relPath, double y, double zoom) {
  {
    std::lock_guard lock(impl_->mutex);
    OrderedJson& views = impl_->data["views"];
    if (!views.is_object()) views = OrderedJson::object();
    views[std::string(relPath)] = OrderedJson{{"y", y}, {"zoom", zoom}};
  }
  return save();
}

std::vector<NoteTab> DeviceState::tabs() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<NoteTab> out;
  const OrderedJson* list = member(impl_->data, "tabs");
  if (!list || !list->is_array()) return out;
  // Unlike pins, a bad entry is skipped and the rest kept. A missing colour becomes 0.
  for (const OrderedJson& e : *list) {
    const OrderedJson* note = member(e, "note");
    if (!note || !note->is_string()) continue;
    const OrderedJson* colour = member(e, "colour");
    out.push_back(NoteTab{colour && colour->is_number() ? wholeOf(*colour) : 0,
                          note->get<std::string>()});
  }
  return out;
}

// A known tab keeps its place and gets a new colour and time; a new one goes to the end. Past
// kMaxTabs the least recently used goes.
Saved DeviceState::useTab(std::string_view relPath, std::int64_t colour) {
  const std::int64_t now = impl_->clock ? impl_->clock() : detail::nowMicros();
  {
    std::lock_guard lock(impl_->mutex);
    const OrderedJson* stored = member(impl_->data, "tabs");
    const OrderedJson list = stored && stored->is_array() ? *stored : OrderedJson::array();
    auto isThis = [&](const OrderedJson& e) {
      const OrderedJson* n = member(e, "note");
      return n && n->is_string() && n->get<std::string>() == relPath;
    };
    std::vector<OrderedJson> others;
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i].is_object()) continue;
      if (isThis(list[i])) {
        // The first match sets the position. Later duplicates go into neither at nor others, so
        // they vanish.
        if (!at) at = i;
      } else {
        others.push_back(list[i]);
      }
    }
    if (at) {
      // Starting from the stored entry preserves fields other than the two set here.
      OrderedJson tab = list[*at];
      tab["colour"] = colour;
      tab["used"] = now;
      // at counts entries that others has skipped. For [5, A, B] with B in use, at is 2 but others
      // is [A], so B goes in at 1.
      const std::size_t pos = std::min(*at, others.size());
      others.insert(others.begin() + static_cast<std::ptrdiff_t>(pos), std::move(tab));
    } else {
      others.push_back(OrderedJson{{"note", std::string(relPath)}, {"colour", colour}, {"used", now}});
    }
    while (others.size() > kMaxTabs) {
      std::size_t oldest = 0;
      auto usedOf = [](const OrderedJson& e) {
        const OrderedJson* u = member(e, "used");
        return u && u->is_number() ? wholeOf(*u) : 0;
      };
      // A missing time counts as 0 and goes first; among equal times the earlier tab goes. Times
      // 30, 10, 20 remove the second.
      for (std::size_t i = 1; i < others.size(); ++i)
        if (usedOf(others[i]) < usedOf(others[oldest])) oldest = i;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    impl_->data["tabs"] = OrderedJson(others);
  }
  return save();
}

// Removes duplicates of the note as well, and keeps entries it cannot read.
Saved DeviceState::closeTab(std::string_view relPath) {
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->data.find("tabs");
    if (it != impl_->data.end() && it->is_array()) {
      OrderedJson kept = OrderedJson::array();
      for (const OrderedJson& e : *it) {
        const OrderedJson* n = e.is_object() ? member(e, "note") : nullptr;
        if (n && n->is_string() && n->get<std::string>() == relPath) continue;
        kept.push_back(e);
      }
      *it = std::move(kept);
    }
  }
  return save();
}

std::optional<std::string> DeviceState::last() const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* v = member(impl_->data, "last");
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

Saved DeviceState::setLast(const std::optional<std::string>& relPath) {
  {
    std::lock_guard lock(impl_->mutex);
    if (relPath) impl_->data["last"] = *relPath;
    else impl_->data.erase("last");
  }
  return save();
}

// Carries the saved view, the last note and the tabs to the new path. Paths are compared whole, so
// moving "A" does not touch "A/B".
Saved DeviceState::moved(std::string_view oldRel, std::string_view newRel) {
  {
    std::lock_guard lock(impl_->mutex);
    OrderedJson& d = impl_->data;
    const std::string from(oldRel), to(newRel);
    if (auto views = d.find("views"); views != d.end() && views->is_object()) {
      if (auto v = views->find(from); v != views->end()) {
        // Copied first because erase destroys what v points to. A view already stored under the
        // new path is replaced.
        OrderedJson value = *v;
        views->erase(from);
        (*views)[to] = std::move(value);
      }
    }
    if (auto l = d.find("last"); l != d.end() && l->is_string() && l->get<std::string>() == from)
      *l = to;
    if (auto tabs = d.find("tabs"); tabs != d.end() && tabs->is_array()) {
      for (OrderedJson& e : *tabs) {
        if (!e.is_object()) continue;
        auto n = e.find("note");
        if (n != e.end() && n->is_string() && n->get<std::string>() == from) *n = to;
      }
    }
  }
  return save();
}

std::string DeviceState::space() const {
  std::lock_guard lock(impl_->mutex);
  const OrderedJson* v = member(impl_->data, "space");
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

Saved DeviceState::setSpace(std::string_view relPath) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->data["space"] = std::string(relPath);
  }
  return save();
}

}  // namespace vellumor::library
