// The home screen's view over a folder of 1,000 notes and 40 subjects: one rebuild and layout
// of the desk layout's grid, what a state change costs on the UI thread. Target: within one
// 16 ms frame (tiles beyond the screen are only laid out; they build when first shown).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "home_navigation.h"
#include "home_tabs.h"
#include "library/home_c.h"
#include "library/home_list.h"
#include "notes/note_store.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor;

class NoPacker : public notes::NotePacker {
 public:
  notes::Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  notes::Result<void> writeNotePdf(const fs::path&, const fs::path&) override {
    return notes::fail(notes::ErrorKind::Unsupported, "not in the benchmark");
  }
  notes::Result<int> pageCount(const fs::path&) override { return 1; }
  notes::Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override { return {}; }
};

struct Folder {
  fs::path dir;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "home-view-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    for (int s = 0; s < 40; ++s) fs::create_directories(dir / "notes" / ("Subject " + std::to_string(s)));
    for (int n = 0; n < 1000; ++n) {
      const fs::path note = dir / "notes" / ("Note " + std::to_string(n));
      fs::create_directories(note);
      std::ofstream(note / "note.md") << "First line of note " << n << "\nmore text\n";
    }
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

struct Home {
  Folder folder;
  NoPacker packer;
  std::unique_ptr<library::HomeList> list;
  Home() {
    library::HomeRouteConfig c;
    c.notesDir = folder.dir / "notes";
    c.stateDir = folder.dir / "state";
    c.packer = &packer;
    c.after = [](std::chrono::milliseconds, std::function<void()>) {};
    list = library::makeHomeRoute(c);
    list->state().navigation().staggerDone();
    list->layout(toolkit::Constraints::tight({1280, 720}));
  }
};

Home& home() {
  static Home h;
  return h;
}

void BM_RebuildAndLayout1000Tiles(benchmark::State& state) {
  Home& h = home();
  for (auto _ : state) {
    h.list->home().rebuild();
    h.list->layout(toolkit::Constraints::tight({1280, 720}));
  }
}
BENCHMARK(BM_RebuildAndLayout1000Tiles)->Unit(benchmark::kMillisecond);

// A change of the tabs alone makes the strip again and lays the page out as it stands; target:
// far below the full rebuild above.
void BM_TabStripRebuildOver1000Tiles(benchmark::State& state) {
  Home& h = home();
  (void)h.list->state().deviceState()->useTab("Note 1", 0xFF4F7CF7);
  h.list->state().tabs().readTabs();
  h.list->home().rebuild();
  h.list->layout(toolkit::Constraints::tight({1280, 720}));
  for (auto _ : state) {
    h.list->home().rebuildTabs();
    h.list->layout(toolkit::Constraints::tight({1280, 720}));
  }
}
BENCHMARK(BM_TabStripRebuildOver1000Tiles)->Unit(benchmark::kMillisecond);

}  // namespace
