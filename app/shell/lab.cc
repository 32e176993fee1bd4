/*
 * Holds named on/off flags, shared through lab(), and calls the registered listeners when set()
 * changes one; a name not in flags_ throws, whether read or set.
 */
#include "shell/lab.h"

#include <stdexcept>
#include <vector>

namespace vellumor::shell {

Lab::Lab() : flags_{{"designC", true}, {"sheet", true}} {}

bool Lab::operator[](std::string_view name) const {
  auto it = flags_.find(name);
  if (it == flags_.end()) throw std::out_of_range("unknown lab flag: " + std::string(name));
  return it->second;
}

Lab::ListenerId Lab::addListener(std::function<void()> listener) {
  listeners_[++next_] = std::move(listener);
  return next_;
}

void Lab::removeListener(ListenerId id) { listeners_.erase(id); }

void Lab::set(std::string_view name, bool on) {
  auto it = flags_.find(name);
  if (it == flags_.end()) throw std::out_of_range("unknown lab flag: " + std::string(name));
  // Setting the value a flag already has calls no listener.
  if (it->second == on) return;
  it->second = on;
  // A listener may add or remove listeners: call those present now and still registered.
  std::vector<ListenerId> ids;
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (ListenerId id : ids)
    if (auto l = listeners_.find(id); l != listeners_.end()) {
      // Copied because a listener may remove itself, which would destroy the function while it
      // runs.
      auto fn = l->second;
      fn();
    }
}

Lab& lab() {
  static Lab instance;
  return instance;
}

}  // namespace vellumor::shell
