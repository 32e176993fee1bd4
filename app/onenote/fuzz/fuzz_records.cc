// The import's record files as a damaged or planted library holds them: the places file at the
// root and a notebook folder's record. Reading what is already imported and where each section
// goes may find nothing, never crash, and never names a place outside the library.
// Input: the places file, a NUL byte, then the notebook folder's record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "onenote/onenote_import.h"

namespace fs = std::filesystem;
using namespace vellumor::onenote;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = [] {
    std::string dir = (fs::temp_directory_path() / "vellumor-fuzz-records-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    fs::create_directories(fs::path(dir) / "Physics" / "Waves");
    fs::create_directories(fs::path(dir) / "Maths");
    return fs::path(dir);
  }();
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = in.find('\0');
  std::ofstream(root / ".onenote-places.json", std::ios::binary | std::ios::trunc) << in.substr(0, nul);
  std::ofstream(root / "Physics" / ".onenote.json", std::ios::binary | std::ios::trunc)
      << (nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1));

  NoteShelf shelf;
  shelf.root = root;
  shelf.createNote = [](std::string_view, const fs::path&) -> vellumor::base::Result<fs::path> {
    return vellumor::base::fail(vellumor::base::ErrorKind::Unsupported, "read only");
  };
  shelf.createFolder = shelf.createNote;
  shelf.cleanName = [](std::string_view name, std::string_view fallback) {
    return std::string(name.empty() ? fallback : name);
  };
  shelf.isNote = [](const fs::path&) { return false; };
  OneNoteSection waves{"Waves", {"Year 10"}, {{"p1", "2024", "Sound"}, {"p2", "2024", "Light"}}};
  OneNoteSection algebra{"Algebra", {}, {{"p3", "2024", "Roots"}}};
  const std::vector<OneNoteBook> books = {{"nb1", "Physics", {waves, algebra}}, {"nb2", "Maths", {algebra}}};

  const fs::path canonicalRoot = fs::weakly_canonical(root);
  auto inside = [&](const fs::path& p) {
    const fs::path c = fs::weakly_canonical(p);
    auto [r, t] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), c.begin(), c.end());
    return r == canonicalRoot.end();
  };
  for (const auto& [id, here] : oneNoteHere(shelf, books)) {
    if (here.folder && !inside(*here.folder)) __builtin_trap();
    for (const auto& [key, folder] : here.into)
      if (!inside(folder)) __builtin_trap();
  }
  (void)oneNotePagesHere(shelf, books);
  if (auto f = findBookFolder(root, "nb1"); f && !inside(*f)) __builtin_trap();
  return 0;
}
