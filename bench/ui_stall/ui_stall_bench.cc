// The benchmark's thread plays the UI thread: a frame ticker every 16 ms that lays out a
// paragraph each frame, and runs what the background posts back. Meanwhile:
//  - a 300-page note (text, ink and PDF pages) is packed and saved the way the app does it: on
//    the file queue, its answer posted back;
//  - a 300-page PDF with 20,000 annotations is imported through the home screen's "Import PDF"
//    (the note is made, its annotations taken over and the note opened).
// Reported: the longest gap between two frames beyond the frame itself (goal: under 16 ms) and
// how long the work took.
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
#include "card_actions.h"
#include "library/home_state.h"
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

// The frame loops append the frame number to this text, so each frame lays out a string no earlier
// frame used. makeNote repeats it three times for the text of a flow page.
const std::string kParagraph =
    "Photosynthesis turns light into chemical energy. The light reactions happen in the thylakoid "
    "membranes, the Calvin cycle in the stroma. **Key terms**: chlorophyll, ATP, NADPH.\n\n";

// Builds a square wave rather than a smooth curve: y jumps between 10 above and 10 below the given
// height after every ten points. x runs from 40 to 40 + 199 * 3 = 637. points and widths grow
// together, one width for each point.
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
  // The worker builds the source PDF in memory and get() blocks until it is done, which is fine in
  // setup before frames are measured. An empty vector stands for failure, whether inserting a page
  // or saving went wrong. The 100 pages match the 100 PDF entries the note needs.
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
    // The remainder decides the kind: i = 0 and 1 are flow pages, i = 2 takes source page 0, and
    // so on until i = 299 takes source page 99. sourcePage advances only for PDF entries, so it
    // stays within the 100 pages made above.
    PageEntry e = i % 3 < 2 ? PageEntry::flow() : PageEntry::pdfPage("source/doc.pdf", sourcePage++);
    auto files = NoteFiles::of(folder, e);
    if (!files) return false;
    if (i % 3 < 2 && !files->saveText(text)) return false;
    // Both kinds of page get ink, which makes 600 strokes of 200 points, or 120,000 points for the
    // packer to write.
    if (!files->save(Doc().withStrokes({wavy(300), wavy(500)}))) return false;
    m.pages.push_back(e);
  }
  // The manifest is written last, when each page it lists already has its files on disk.
  return m.write(folder).has_value();
}

// Makes the fonts and the note first, so their cost stays out of the figures, then posts the
// packing job to the file queue and ticks frames until its answer has been run on this thread. The
// setenv call passes 0 for overwrite, so a font folder already set in the environment is kept.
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
  // Declared after the worker and the packer and therefore destroyed before them, as its jobs use
  // the packer.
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
    // Taken before the job is posted, so saveMs covers the wait in the queue, the packing, and the
    // wait until the next frame picks up the answer.
    const auto started = Clock::now();
    files.post([&] {
      auto r = packer.writeNotePdf(dir / "note", dir / "note.pdf");
      std::lock_guard<std::mutex> lock(m);
      // The outcome is copied into the callback because r ends with the job. The callback runs on
      // the ticking thread, so saved and error are touched by that thread alone and need no lock.
      posted.push_back([&, ok = r.has_value(), message = r ? std::string() : r.error().message] {
        saved = true;
        error = message;
        saveMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      });
    });
    auto last = Clock::now();
    // The frame in which saved turns true is still finished and measured, so the cost of running
    // the answer counts towards the longest gap.
    while (!saved) {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard<std::mutex> lock(m);
        // Swapping keeps the lock short: the file queue can post again while this thread runs the
        // callbacks it took.
        now.swap(posted);
      }
      for (auto& fn : now) fn();
      // A frame: lay out and measure a paragraph, as a screen with text does.
      auto layout = toolkit::TextLayout::fromUtf8(kParagraph + std::to_string(frames), style, para);
      benchmark::DoNotOptimize(layout.height());
      ++frames;
      const auto t = Clock::now();
      // The gap runs from the end of one frame's work to the end of the next, sleep included. If
      // callbacks take 5 ms and the layout 1 ms, it is about 16 + 5 + 1 = 22 ms and the reported
      // stall about 6 ms.
      longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(t - last).count());
      last = t;
      // The next frame is due 16 ms after this one's work ended, so a late frame moves the later
      // ones back instead of causing a burst to catch up.
      std::this_thread::sleep_until(t + std::chrono::milliseconds(16));
    }
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  // The gap includes the 16 ms the ticker sleeps: the stall is what lies beyond it.
  state.counters["longest_ui_stall_ms"] = std::max(0.0, longestGapMs - 16);
  state.counters["save_ms"] = saveMs;
  state.counters["frames"] = frames;
}
// Without a fixed count the library would choose the number of iterations itself; one run packs
// the note once.
BENCHMARK(BM_PackAndSave300PagesWhileFramesTick)->Unit(benchmark::kMillisecond)->Iterations(1);

// 300 pages with 20,000 ink annotations spread over them, written by another program.
bool makeAnnotatedPdf(const fs::path& file, pdf::Worker& worker) {
  // Constant expressions, so the lambda below can use them without capturing them.
  constexpr int kPages = 300, kAnnots = 20000;
  auto bytes = worker.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                       auto h = s.create();
                       pdf::WorkerDocument* d = s.document(*h);
                       // Stays empty until the save at the end succeeds, so any early return hands
                       // back an empty vector, which the caller takes as failure.
                       std::vector<std::uint8_t> out;
                       for (int i = 0; i < kPages; ++i)
                         if (!d->insertBlankPage(i, 612, 792)) return out;
                       for (int i = 0; i < kPages; ++i) {
                         auto page = d->loadPage(i);
                         if (!page) return out;
                         // Spreads the remainder over the first pages: 20,000 / 300 is 66 with 200
                         // left over, so pages 0 to 199 get 67 and the other 100 get 66, which is
                         // 13,400 + 6,600 = 20,000.
                         const int n = kAnnots / kPages + (i < kAnnots % kPages ? 1 : 0);
                         for (int k = 0; k < n; ++k) {
                           auto ink = (*page)->createAnnot(pdf::AnnotSubtype::Ink);
                           if (!ink) return out;
                           // Sixty rows, 12 apart, from 40 to 748, keep the ink inside the page
                           // height of 792. From k = 60 on the rows start again at the top and
                           // overlap the first ones.
                           const float y = 40 + (k % 60) * 12;
                           ink->setRect({30, y - 8, 580, y + 8});
                           ink->setColor(pdf::ColorType::Color, {20, 40, 160, 255});
                           std::vector<pdf::Point> points;
                           // The zigzag spans x from 40 to 40 + 11 * 45 = 535 and strays 5 from y,
                           // so it stays within the rectangle set above.
                           for (int j = 0; j < 12; ++j) points.push_back({40.f + j * 45, y + (j % 2 ? 5.f : -5.f)});
                           ink->addInkStroke(points);
                         }
                       }
                       if (auto b = d->saveToBytes()) out = std::move(*b);
                       s.close(*h);
                       return out;
                     }).get();
  if (bytes.empty()) return false;
  return vellumor::base::SwapFile::write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                                bytes.size()))
      .has_value();
}

// Drives a real HomeState through hooks that stand in for the app's surroundings: background jobs
// go to the file queue, posted callbacks and timers are run by the frame loop, and the file picker
// answers at once. The run ends when the editor is requested or a problem is reported.
void BM_ImportAnnotatedPdfWhileFramesTick(benchmark::State& state) {
  namespace lib = vellumor::library;
  ::setenv("VELLUMOR_FONT_DIR", UI_STALL_FONT_DIR, 0);
  if (!toolkit::loadFontFolder(UI_STALL_FONT_DIR)) {
    state.SkipWithError("no fonts");
    return;
  }
  vellumor::testing::TempDir dir("ui-stall-import");
  pdf::Worker worker;
  PdfNotePacker packer(worker);
  const fs::path source = dir / "Lecture slides.pdf";
  if (!makeAnnotatedPdf(source, worker)) {
    state.SkipWithError("the PDF could not be made");
    return;
  }
  vellumor::base::SerialQueue files;
  toolkit::TextStyle style;
  style.size = 16;
  toolkit::ParagraphStyle para;
  para.maxWidth = 600;

  double longestGapMs = 0, importMs = 0;
  int frames = 0;
  for (auto _ : state) {
    // frames keeps counting across iterations, so a further iteration would get folders of its own
    // instead of finding the notes of the one before.
    const fs::path notes = dir / ("notes" + std::to_string(frames));
    fs::create_directories(notes);
    std::mutex m;
    std::vector<std::function<void()>> posted;  // the UI thread's queue
    std::vector<std::pair<Clock::time_point, std::function<void()>>> timers;
    bool ended = false;
    std::string error;
    Clock::time_point started;

    lib::HomeConfig config;
    config.notesDir = notes;
    config.stateDir = dir / ("state" + std::to_string(frames));
    config.packer = &packer;
    lib::HomeHooks hooks;
    // timers has no lock, unlike posted, so this hook must be called on the ticking thread.
    hooks.after = [&](std::chrono::milliseconds d, std::function<void()> fn) {
      timers.emplace_back(Clock::now() + d, std::move(fn));
    };
    hooks.background = [&](std::function<void()> job) { files.post(std::move(job)); };
    hooks.post = [&](std::function<void()> fn) {
      std::lock_guard<std::mutex> lock(m);
      posted.push_back(std::move(fn));
    };
    hooks.pdfFacts = [&](const fs::path& pdf) { return pdfFacts(worker, pdf); };
    hooks.pickPdf = [&]() -> std::optional<fs::path> { return source; };
    // The request for the editor is the last step of a successful import, so it stops both the
    // clock and the loop.
    hooks.pushEditor = [&](const lib::EditorRequest&) {
      ended = true;
      importMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    hooks.snack = [&](const lib::Snack& s) {
      // Other kinds of snack may appear during an import and must not end the run. A problem has
      // to end it, since the loop would otherwise wait for an editor that never comes.
      if (s.kind != lib::Snack::Kind::problem) return;
      ended = true;
      error = s.title + ": " + s.details;
    };
    // The hooks refer to the locals above, which are declared earlier and so outlive home.
    lib::HomeState home(std::move(config), std::move(hooks));
    if (auto r = home.boot(); !r) {
      state.SkipWithError(r.error().message.c_str());
      return;
    }
    // Set after boot(), so the time to start the home screen is not counted as import time.
    started = Clock::now();
    auto last = Clock::now();
    bool asked = false;
    while (!ended) {
      // The button is pressed in the first frame.
      if (!asked) {
        asked = true;
        // Called inside the loop, after last was taken, so whatever importPdf does on this thread
        // before returning shows up in the first gap.
        home.actions().importPdf();
      }
      std::vector<std::function<void()>> now;
      {
        std::lock_guard<std::mutex> lock(m);
        now.swap(posted);
      }
      // Run without the mutex: a callback may call hooks.post, which locks the same mutex and
      // would deadlock if it were still held.
      for (auto& fn : now) fn();
      for (std::size_t i = 0; i < timers.size();) {
        if (timers[i].first > Clock::now()) {
          ++i;
          continue;
        }
        // The callback is moved out and its entry erased before it runs, because it may add timers
        // and make the vector reallocate. The index stays put after an erase, as the next entry
        // has moved into its place.
        auto fn = std::move(timers[i].second);
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        fn();
      }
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
  state.counters["longest_ui_stall_ms"] = std::max(0.0, longestGapMs - 16);
  state.counters["import_ms"] = importMs;
  state.counters["frames"] = frames;
}
BENCHMARK(BM_ImportAnnotatedPdfWhileFramesTick)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
