// The note store's record of a library PDF (".store.json" in its note folder), as a damaged disk
// or another program leaves it: it reads as a record or as none, never crashes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "notes/note_store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path folder = [] {
    std::string dir = (fs::temp_directory_path() / "vellumor-fuzz-store-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    return fs::path(dir);
  }();
  {
    std::ofstream out(folder / ".store.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)vellumor::notes::NoteStore::recordOf(folder);
  return 0;
}
