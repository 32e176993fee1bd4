// Lab feature flags: alternative designs switched on or off for the whole run.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vellumor::shell {

class Lab {
 public:
  Lab();
  // Asking for a flag that does not exist is a programming error: throws std::out_of_range.
  bool operator[](std::string_view name) const;
  bool designC() const { return (*this)["designC"]; }
  const std::map<std::string, bool, std::less<>>& flags() const { return flags_; }

  // Changes a flag for the rest of the run (the settings screen's lab switch) and tells every
  // listener when the value really changed. Unknown names throw std::out_of_range. UI thread.
  void set(std::string_view name, bool on);

  // Change listeners, called after a flag changed.
  using ListenerId = int;
  ListenerId addListener(std::function<void()> listener);
  void removeListener(ListenerId id);

 private:
  std::map<std::string, bool, std::less<>> flags_;
  std::map<ListenerId, std::function<void()>> listeners_;
  ListenerId next_ = 0;
};

// The one instance, made at its first use.
Lab& lab();

}  // namespace vellumor::shell
