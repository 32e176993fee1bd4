// A page's layer from a note folder of unknown origin: its placement JSON and its PNG, read
// through loadLayer. Any bytes: no crash, and no picture above the pixel cap is ever decoded.
// Input: the placement text, a NUL byte, then the picture's bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "notes/stamps.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  static const fs::path folder = [] {
    std::string dir = (fs::temp_directory_path() / "vellumor-fuzz-layer-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    fs::create_directories(fs::path(dir) / "pages");
    return fs::path(dir);
  }();
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = in.find('\0');
  const std::string_view json = in.substr(0, nul);
  const std::string_view picture = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
  std::ofstream(folder / "pages/p.layer.json", std::ios::binary | std::ios::trunc) << json;
  std::ofstream(folder / "pages/p.layer.png", std::ios::binary | std::ios::trunc) << picture;
  notes::PageEntry entry = notes::PageEntry::pdfPage("source/note.pdf", 0);
  entry.ink = "pages/p.ink.json";
  if (auto layer = notes::loadLayer(folder, entry)) {
    if (static_cast<std::int64_t>(layer->first.width()) * layer->first.height() > notes::kLayerMaxPixels)
      __builtin_trap();
  }
  return 0;
}
