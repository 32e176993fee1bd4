// Boot of the home screen's state to its first listing over a library of 1,000 notes (600
// folder notes in 20 subjects, 400 PDF notes), conversions off, nothing opened.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "home_navigation.h"
#include "library/home_state.h"
#include "notes/note_store.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor;

// Stands in for the real packer with fixed answers: no note is unpacked, writing a PDF fails as
// unsupported, and every PDF counts one page, so no PDF work enters the timing.
class NoPacker : public notes::NotePacker {
 public:
  notes::Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  notes::Result<void> writeNotePdf(const fs::path&, const fs::path&) override {
    return notes::fail(notes::ErrorKind::Unsupported, "not in the benchmark");
  }
  notes::Result<int> pageCount(const fs::path&) override { return 1; }
  notes::Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override {
    return {};
  }
};

void write(const fs::path& file, const std::string& text) {
  // A file stream doesn't create missing folders; folders that already exist are no error, so a
  // note's second file passes here too.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

struct Library1000 {
  fs::path dir;
  Library1000() {
    std::string tmpl = (fs::temp_directory_path() / "launcher-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer, not a
    // constant string.
    dir = ::mkdtemp(tmpl.data());
    for (int s = 0; s < 20; ++s) {
      const fs::path subject = dir / "notes" / ("Subject " + std::to_string(s));
      for (int n = 0; n < 30; ++n) {
        const fs::path note = subject / ("Note " + std::to_string(n));
        write(note / "vellumor.json",
              R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md"}]})");
        write(note / "note.md", "First line of note " + std::to_string(n) + "\nmore\n");
      }
      for (int p = 0; p < 20; ++p)
        write(subject / ("Paper " + std::to_string(p) + ".pdf"), "%PDF-1.4\n%%EOF\n");
    }
  }
  ~Library1000() {
    // With an error code, remove_all reports a failed delete here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_BootToFirstListing(benchmark::State& st) {
  // Static, so the files are written once, before the timed loop, even if the benchmark function
  // is called again; the state folder likewise carries over between boots.
  static Library1000 lib;
  NoPacker packer;
  for (auto _ : st) {
    library::HomeConfig c;
    c.notesDir = lib.dir / "notes";
    c.stateDir = lib.dir / "state";
    c.packer = &packer;
    c.notesAsPdfs = false;
    library::HomeHooks h;
    // Drops the callback, so work put off through this hook never runs.
    h.after = [](std::chrono::milliseconds, std::function<void()>) {};
    library::HomeState state(std::move(c), std::move(h));
    auto r = state.boot();
    if (!r || !state.navigation().listing()) st.SkipWithError("boot failed");
    benchmark::DoNotOptimize(state.navigation().listing()->folders.size());
  }
}
BENCHMARK(BM_BootToFirstListing)->Unit(benchmark::kMillisecond);

}  // namespace
