// Manifest and update-record bytes: judged, read back and version-compared without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor::shell;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Built once and reused, so inputs are judged against the same version and address.
  static const Updater updater([] {
    UpdaterSettings s;
    s.version = "0.4.1";
    s.manifestUrl = "https://updates.example.org/latest.json";
    return s;
  }());
  if (auto info = updater.judge(bytes)) {
    (void)UpdateInfo::fromJson(info->toJson());
  }
  // The raw bytes are also read as a saved record, without passing judge first.
  if (auto info = UpdateInfo::fromJson(bytes)) {
    (void)isNewer(info->version, "0.4.1");
    (void)info->toJson();
  }
  // The first newline splits the input into two versions: "1.2\n1.3" compares 1.2 with 1.3.
  const size_t cut = bytes.find('\n');
  if (cut != std::string_view::npos) (void)isNewer(bytes.substr(0, cut), bytes.substr(cut + 1));
  (void)isSafeVersion(bytes);
  return 0;
}
