// A 300-page note (text, ink and PDF pages) is packed and saved the way the app does it: on the
// file queue, its answer posted back. Meanwhile the benchmark's thread plays the UI thread: a
// frame ticker every 16 ms that lays out a paragraph each frame. Reported: the longest gap
// between two frames (goal: under 16 ms beyond the frame itself) and how long the save took.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/serial_queue.h"
#include "base/swap_file.h"
#include "notes/note_pdf.h"
#include "pdf/worker.h"
#include "testing/temp_dir.h"
#include "toolkit/text.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor::notes;
namespace pdf = vellumor::pdf;
using Clock = std::chrono::steady_clock;

const std::string kParagraph =
    "Photosynthesis turns light into chemical energy. The light reactions happen in the thylakoid "
    "membranes, the Calvin cycle in the stroma. **Key terms**: chlorophyll, ATP, NADPH.\n\n";

Stroke wavy(double y) {
  Stroke s(0xFF2040A0u);
  for (int k = 0; k < 200; ++k) {
    s.points.push_back({40 + k * 3.0, y + 10 * ((k % 20) < 10 ? 1 : -1)});
    s.widths.push_back(2.5);
  }
  return s;
}

// 300 pages: two in three are flow pages with text and ink, the rest pages of one source PDF
// with ink on them.
bool makeNote(const fs::path& folder, pdf::Worker& worker) {
  auto source = worker.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                        auto h = s.create();
                        pdf::WorkerDocument* d = s.document(*h);
                        for (int i = 0; i < 100; ++i)
                          if (!d->insertBlankPage(i, 612, 792)) return std::vector<std::uint8_t>{};
                        auto bytes = d->saveToBytes();
                        s.close(*h);
                        return bytes ? *bytes : std::vector<std::uint8_t>{};
                      }).get();
  if (source.empty()) return false;
  fs::create_directories(folder / "source");
  if (!vellumor::base::SwapFile::write(folder / "source/doc.pdf",
                                       std::string_view(reinterpret_cast<const char*>(source.data()), source.size())))
    return false;
  Manifest m;
  m.title = "Biology";
  std::string text;
  for (int k = 0; k < 3; ++k) text += kParagraph;
  int sourcePage = 0;
  for (int i = 0; i < 300; ++i) {
    PageEntry e = i % 3 < 2 ? PageEntry::flow() : PageEntry::pdfPage("source/doc.pdf", sourcePage++);
    auto files = NoteFiles::of(folder, e);
    if (!files) return false;
    if (i % 3 < 2 && !files->saveText(text)) return false;
    if (!files->save(Doc().withStrokes({wavy(300), wavy(500)}))) return false;
    m.pages.push_back(e);
  }
  return m.write(folder).has_value();
}

void BM_PackAndSave300PagesWhileFramesTick(benchmark::State& state) {
  ::setenv("VELLUMOR_FONT_DIR", UI_STALL_FONT_DIR, 0);
  if (!toolkit::loadFontFolder(UI_STALL_FONT_DIR)) {
    state.SkipWithError("no fonts");
    return;
  }
  vellumor::testing::TempDir dir("ui-stall-bench");
  pdf::Worker worker;
  PdfNotePacker packer(worker);
  if (!makeNote(dir / "note", worker)) {
    state.SkipWithError("the note could not be made");
    return;
  }
  vellumor::base::SerialQueue files;
  toolkit::TextStyle style;
  style.size = 16;
  toolkit::ParagraphStyle para;
  para.maxWidth = 600;

  double longestGapMs = 0, saveMs = 0;
  int frames = 0;
  for (auto _ : state) {
    std::mutex m;
    std::vector<std::function<void()>> posted;  // the UI thread's queue
    bool saved = false;
    std::string error;
    const auto started = Clock::now();
    files.post([&] {
      auto r = packer.writeNotePdf(dir / "note", dir / "note.pdf");
      std::lock_guard<std::mutex> lock(m);
      posted.push_back([&, ok = r.has_value(), message = r ? std::string() : r.error().message] {
        saved = true;
        error = message;
        saveMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      });
    });
    auto last = Clock::now();
    while (!saved) {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard<std::mutex> lock(m);
        now.swap(posted);
      }
      for (auto& fn : now) fn();
      // A frame: lay out and measure a paragraph, as a screen with text does.
      auto layout = toolkit::TextLayout::fromUtf8(kParagraph + std::to_string(frames), style, para);
      benchmark::DoNotOptimize(layout.height());
      ++frames;
      const auto t = Clock::now();
      longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(t - last).count());
      last = t;
      std::this_thread::sleep_until(t + std::chrono::milliseconds(16));
    }
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  // The gap includes the 16 ms the ticker sleeps: the stall is what lies beyond it.
  state.counters["longest_ui_stall_ms"] = std::max(0.0, longestGapMs - 16);
  state.counters["save_ms"] = saveMs;
  state.counters["frames"] = frames;
}
BENCHMARK(BM_PackAndSave300PagesWhileFramesTick)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
