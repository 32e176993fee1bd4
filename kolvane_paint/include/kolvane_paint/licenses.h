// The licence notices of the formula packages, registered with the toolkit once per process.
#pragma once

#include <string>
#include <vector>

namespace kolvane::paint {

struct Notice {
  std::string name;
  std::string covers;  // one line on what the notice covers
  std::string license;
};

// Adds one collector to the toolkit's licence registry: one entry per notice, for `package`.
void addThirdPartyNotices(const std::string& package, std::vector<Notice> notices);
// Registers the notices of "kolvane" and "kolvane_paint"; later calls do nothing.
void registerKolvaneLicenses();

}  // namespace kolvane::paint
