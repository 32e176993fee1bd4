// Unpacking a note PDF of unknown origin end to end, as opening a library PDF does: embedded
// files, the archive, inflating, the checks and the files written. Nothing may crash, hang, take
// memory its data does not hold, or write outside the note folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "unpack.h"
#include "pdf/worker.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<vellumor::pdf::Worker> worker = std::make_unique<vellumor::pdf::Worker>();
  static const fs::path scratch = [] {
    std::string dir = (fs::temp_directory_path() / "vellumor-fuzz-unpack-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    return fs::path(dir);
  }();
  const fs::path input = scratch / "in.pdf";
  const fs::path target = scratch / "note";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto result = vellumor::notes::unpackNote(*worker, input, target);
  // False means nothing was written; the only other entry beside the input is the note folder.
  std::error_code ec;
  if (result && !*result && fs::exists(target, ec)) __builtin_trap();
  for (const auto& entry : fs::directory_iterator(scratch, ec))
    if (entry.path() != input && entry.path() != target) __builtin_trap();
  fs::remove_all(target, ec);
  return 0;
}
