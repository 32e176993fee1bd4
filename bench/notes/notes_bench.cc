/*
 * Times the work that recurs while a note is open: the idle check over a large working folder, and
 * loading and saving a page's ink. The idle check goes through NoteStore with a stub packer and a
 * fixed clock, so no PDF work is involved. The two ink benchmarks use NoteFiles directly on equal
 * sets of 5,000 strokes, which makes their times comparable. Test data is built before the timed
 * loops, and a wrong result marks the run as failed.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "notes/note_files.h"
#include "notes/note_store.h"
#include "base/swap_file.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor::notes;

// Removes its directory on any return from the benchmark, including the early one after a failed
// setup.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "notes-bench-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// Lets a NoteStore be built without a PDF worker. The methods report success without doing
// anything, writeNotePdf included, so this stub suits only benchmarks that should not reach
// packing.
class NoPacker : public NotePacker {
 public:
  Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  Result<void> writeNotePdf(const fs::path&, const fs::path&) override { return {}; }
  Result<int> pageCount(const fs::path&) override { return 0; }
  Result<void> adoptNoteAnnotations(const fs::path&, const Manifest&) override { return {}; }
};

// The idle check on a working folder of 1,000 files with nothing changed: a full status walk.
void BM_IdleCheckWalk1000Files(benchmark::State& state) {
  TempDir dir;
  const fs::path folder = dir.path / "open" / "0123456789abcdef";
  for (int i = 0; i < 1000; ++i) {
    // The last digit picks one of ten subfolders, 100 files in each: file 37 becomes
    // pages/sub7/37.ink.json.
    const fs::path f = folder / ("pages/sub" + std::to_string(i % 10)) / (std::to_string(i) + ".ink.json");
    fs::create_directories(f.parent_path());
    std::ofstream(f) << "{}";
  }
  const fs::path pdf = dir.path / "a.pdf";
  std::ofstream(pdf) << "x";
  // The time is in microseconds and lies 60 seconds ahead. Recorded below as the moment of the
  // last save, it is later than the modification times of the files just written, so none of them
  // looks changed since.
  const auto later = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count() + 60'000'000;
  (void)vellumor::base::SwapFile::write(folder / ".store.json",
                        R"({"pdf":")" + pdf.string() + R"(","size":1,"modified":0,"saved":)" +
                            std::to_string(later) + "}");
  NoPacker packer;
  // The store's clock returns the same fixed moment, so the outcome does not depend on how long
  // the benchmark runs.
  NoteStore store(dir.path / "open", packer, [later] { return later; });
  for (auto _ : state) {
    auto r = store.saveIfIdle(folder);
    // An empty optional means there was nothing to save. A value would mean that the check went
    // further than the walk being measured.
    if (!r || r->has_value()) state.SkipWithError("the walk found a change");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_IdleCheckWalk1000Files)->Unit(benchmark::kMillisecond);

void BM_LoadInk5000Strokes200Points(benchmark::State& state) {
  TempDir dir;
  PageEntry page = PageEntry::flow();
  auto files = NoteFiles::of(dir.path, page);
  std::vector<Stroke> strokes;
  strokes.reserve(5000);
  // 5,000 strokes of 200 points make 1,000,000 points. Each point gets exactly one width, so the
  // two lists stay equally long.
  for (int s = 0; s < 5000; ++s) {
    Stroke stroke(0xFF2040A0u);
    for (int p = 0; p < 200; ++p) {
      // The stroke number shifts both coordinates, so strokes differ: for s = 2 and p = 10 the
      // point is (23.72, 23.5).
      stroke.points.push_back({10.0 + p * 1.37 + s * 0.01, 20.0 + s * 0.5 + p * 0.25});
      stroke.widths.push_back(1.8 + (p % 7) * 0.05);
    }
    strokes.push_back(std::move(stroke));
  }
  if (!files || !files->save(Doc().withStrokes(std::move(strokes)))) {
    state.SkipWithError("could not write the ink file");
    return;
  }
  // Reports the size of the ink file, to relate load time to the bytes read.
  state.counters["bytes"] = static_cast<double>(fs::file_size(files->inkFile()));
  for (auto _ : state) {
    auto doc = files->load();
    // The count check makes a load that loses strokes fail instead of passing as a fast one.
    if (!doc || doc->strokes().size() != 5000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_LoadInk5000Strokes200Points)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The editor saves a page's ink a second after each change.
void BM_SaveInk5000Strokes200Points(benchmark::State& state) {
  TempDir dir;
  auto files = NoteFiles::of(dir.path, PageEntry::flow());
  std::vector<Stroke> strokes;
  for (int s = 0; s < 5000; ++s) {
    Stroke stroke(0xFF2040A0u);
    for (int p = 0; p < 200; ++p) {
      stroke.points.push_back({10.0 + p * 1.37 + s * 0.01, 20.0 + s * 0.5 + p * 0.25});
      stroke.widths.push_back(1.8 + (p % 7) * 0.05);
    }
    strokes.push_back(std::move(stroke));
  }
  // The document is built once and stays const, so the loop times the save alone, which writes the
  // same content each time.
  const Doc doc = Doc().withStrokes(std::move(strokes));
  for (auto _ : state) {
    if (!files || !files->save(doc)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveInk5000Strokes200Points)->Unit(benchmark::kMillisecond);

}  // namespace
