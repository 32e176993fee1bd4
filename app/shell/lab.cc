#include "shell/lab.h"

#include <stdexcept>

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

Lab& lab() {
  static Lab instance;
  return instance;
}

}  // namespace vellumor::shell
