// Packing benchmarks. Targets: a 50-page note with 20 photos packs in under 3 s with each source
// PDF opened once; 100 flow pages export in under 2 s.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "notes/export_pages.h"
#include "notes/note_pdf.h"
#include "pdf_bridge.h"
#include "base/swap_file.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor::notes;
namespace pdf = vellumor::pdf;

// The benchmarks declare this before the PDF worker, so the worker is destroyed first and the
// folder is removed after it.
struct PackDir {
  fs::path path;
  PackDir() {
    std::string tmpl = (fs::temp_directory_path() / "pack-bench-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~PackDir() { fs::remove_all(path); }
};

// Must run before anything lays out text. A font folder already set in the environment is kept.
void useFonts() {
  ::setenv("VELLUMOR_FONT_DIR", NOTES_BENCH_FONT_DIR, 0);
  // A static local is initialised once per process, so the fonts load on the first call and later
  // benchmarks reuse them.
  static bool loaded = toolkit::loadFontFolder(NOTES_BENCH_FONT_DIR).has_value();
  (void)loaded;
}

void writeFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  // A new note folder has no source or assets subfolder yet, so the parent is created before the
  // write.
  fs::create_directories(p.parent_path());
  (void)vellumor::base::SwapFile::write(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The index changes the first gradient colour, so each photo has its own content and cannot pass
// as a repeat of another. It is added to the low byte 0x80: photo(3) starts at 0x83, and the
// highest index used, 49, gives 0xB1 without spilling into the next channel.
std::vector<std::uint8_t> photo(int i) {
  toolkit::Image img = toolkit::Image::create(1600, 1200);
  {
    // The inner scope ends the canvas before the image is encoded.
    auto c = toolkit::Canvas::forImage(img);
    toolkit::Paint p;
    p.withGradient(toolkit::Gradient::linear({0, 0}, {1600, 1200},
                                             {{0, toolkit::Color(0xFF204080u + i)}, {1, toolkit::Color(0xFFE0C040u)}}));
    c->drawRect({0, 0, 1600, 1200}, p);
  }
  auto png = img.encodePng();
  return png ? *png : std::vector<std::uint8_t>{};
}

const std::string kParagraph =
    "Photosynthesis turns light into chemical energy. The light reactions happen in the thylakoid "
    "membranes, the Calvin cycle in the stroma. **Key terms**: chlorophyll, ATP, NADPH.\n\n";

// Draws a square wave around y: x runs from 40 to 40 + 199 * 3 = 637, and the side changes every
// 10 points. wavy(300) has its first ten points at 310 and the next ten at 290.
Stroke wavy(double y) {
  Stroke s(0xFF2040A0u);
  for (int k = 0; k < 200; ++k) {
    s.points.push_back({40 + k * 3.0, y + 10 * ((k % 20) < 10 ? 1 : -1)});
    s.widths.push_back(2.5);
  }
  return s;
}

// 30 flow pages with text and ink, 20 PDF pages of one source each carrying a photo.
void makeNote(const fs::path& folder, pdf::Worker& worker) {
  // The document is created and closed inside one worker job, and get() waits for it. The bytes
  // are copied into a vector because they are needed after the job has ended.
  auto source = worker.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                       auto h = s.create();
                       pdf::WorkerDocument* d = s.document(*h);
                       // Each page is inserted at the current end, which gives 20 pages of 612 by
                       // 792 points, US Letter.
                       for (int i = 0; i < 20; ++i) (void)d->insertBlankPage(i, 612, 792);
                       auto bytes = d->saveToBytes();
                       s.close(*h);
                       return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
                     }).get();
  writeFile(folder / "source/doc.pdf", source);
  Manifest m;
  m.title = "Biology";
  for (int i = 0; i < 50; ++i) {
    // Each group of five has three flow pages and then two PDF pages, so ten groups give 30 and
    // 20.
    if (i % 5 < 3) {
      PageEntry e = PageEntry::flow();
      auto files = NoteFiles::of(folder, e);
      std::string text;
      for (int k = 0; k < 4; ++k) text += kParagraph;
      (void)files->saveText(text);
      (void)files->save(Doc().withStrokes({wavy(300), wavy(500), wavy(700)}));
      m.pages.push_back(e);
    } else {
      // The size is read before the page is added, so it equals i. The remainder keeps the index
      // within the 20 source pages, and some are used again: i = 3 and i = 23 both show page 3.
      const int n = static_cast<int>(m.pages.size()) % 20;
      PageEntry e = PageEntry::pdfPage("source/doc.pdf", n);
      const std::string asset = "assets/photo" + std::to_string(m.pages.size()) + ".png";
      writeFile(folder / asset, photo(static_cast<int>(m.pages.size())));
      (void)NoteFiles::of(folder, e)->save(Doc().withStrokes({wavy(200)}).withPictures(
          {Picture{"p", asset, Rect{60, 400, 660, 850}}}));
      m.pages.push_back(e);
    }
  }
  (void)m.write(folder);
}

void BM_Pack50PagesWith20Photos(benchmark::State& state) {
  useFonts();
  PackDir dir;
  pdf::Worker worker;
  makeNote(dir.path / "note", worker);
  // Atomic, because the sink may be called from a thread other than the one running the benchmark.
  std::atomic<int> opens{0};
  setCrumbSink([&](std::string_view c) {
    // Counts crumbs that begin with this exact text; rfind with position 0 tests only the start.
    // If the wording of the crumb changes, the counter silently drops to 0.
    if (c.rfind("> open The source PDF", 0) == 0) ++opens;
  });
  int packs = 0;
  for (auto _ : state) {
    auto bytes = packNote(worker, dir.path / "note");
    if (!bytes) state.SkipWithError(bytes.error().message.c_str());
    benchmark::DoNotOptimize(bytes);
    ++packs;
  }
  // The sink refers to the local counter, so it must be removed before the function returns.
  setCrumbSink({});
  // Three packs with three opens report 1, the value the target asks for. The test avoids a
  // division by zero when no pass completed.
  state.counters["source opens per pack"] = packs ? double(opens) / packs : 0;
}
BENCHMARK(BM_Pack50PagesWith20Photos)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two notes packed one after the other (arg 0) or at once from two threads (arg 1), as the
// file queue and an editor saving into its PDF may do: packings share no state, so the second
// form overlaps their layout and picture work.
void BM_PackTwoNotes(benchmark::State& state) {
  useFonts();
  PackDir dir;
  pdf::Worker worker;
  makeNote(dir.path / "a", worker);
  makeNote(dir.path / "b", worker);
  const bool together = state.range(0) != 0;
  for (auto _ : state) {
    // Both start as errors, so a result that was not filled in would fail the check below.
    Result<Bytes> a = fail(ErrorKind::Internal, "not packed"), b = a;
    if (together) {
      // The second thread writes b while this one writes a, and join comes before b is read, so
      // the results need no lock. Both packings share one PDF worker.
      std::thread other([&] { b = packNote(worker, dir.path / "b"); });
      a = packNote(worker, dir.path / "a");
      other.join();
    } else {
      a = packNote(worker, dir.path / "a");
      b = packNote(worker, dir.path / "b");
    }
    if (!a || !b) state.SkipWithError((!a ? a : b).error().message.c_str());
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
// By default the CPU time used for reporting is that of the main thread, which would leave out the
// second thread's work. Wall time makes the two forms comparable.
BENCHMARK(BM_PackTwoNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Export100FlowPages(benchmark::State& state) {
  useFonts();
  PackDir dir;
  std::vector<FlowPage> pages;
  std::string text;
  for (int k = 0; k < 5; ++k) text += kParagraph;
  // The pages live in memory and name no pictures, so the folder stays empty and merely gives the
  // file reader a root.
  for (int i = 0; i < 100; ++i) pages.push_back({text, Doc().withStrokes({wavy(300), wavy(600)})});
  for (auto _ : state) {
    auto bytes = exportPdfPages(pages, noteFileReader(dir.path));
    if (!bytes) state.SkipWithError(bytes.error().message.c_str());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Export100FlowPages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
