/*
 * Keeps one process-wide list of license collectors behind a mutex and runs them on request,
 * joining their entries in registration order.
 */
#include "toolkit/licenses.h"

#include <mutex>

namespace toolkit {
namespace {

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}

std::vector<LicenseCollector>& collectors() {
  static std::vector<LicenseCollector> c;
  return c;
}

}  // namespace

void addLicenseCollector(LicenseCollector collector) {
  std::lock_guard lock(registryMutex());
  collectors().push_back(std::move(collector));
}

std::vector<LicenseEntry> collectLicenses() {
  std::vector<LicenseCollector> copy;
  {
    // Only the copy is made under the lock, so a collector may itself call addLicenseCollector
    // without deadlocking.
    std::lock_guard lock(registryMutex());
    copy = collectors();
  }
  std::vector<LicenseEntry> out;
  for (const auto& c : copy)
    for (auto& e : c()) out.push_back(std::move(e));
  return out;
}

}  // namespace toolkit
