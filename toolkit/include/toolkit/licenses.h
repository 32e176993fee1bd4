// The licence notices the program shows: packages add collectors, the about screen reads them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace toolkit {

struct LicenseEntry {
  std::vector<std::string> packages;
  std::string text;
};

using LicenseCollector = std::function<std::vector<LicenseEntry>()>;

// Collectors run only when the notices are read. Thread-safe.
void addLicenseCollector(LicenseCollector collector);
std::vector<LicenseEntry> collectLicenses();

}  // namespace toolkit
