// Frames of the note editor while a 300-page PDF textbook is scrolled with the mouse wheel, on
// the toolkit host with real fonts and the real PDF worker. Each frame is the wheel event, the
// answers that came back from the worker, the host's frame and the paint of the whole 1280 x 720
// window. Reported: the longest frame (target: none over 50 ms), the 99th percentile and the
// mean, and how many page pictures came back while scrolling. The page pictures are rendered on
// the worker; the frame never waits for one.
//
// BM_ZoomAndScrollThreeHundredPagePdf zooms in and out while it scrolls: no frame over 16 ms.
//
// The textbook is made here: 300 letter pages of 40 lines of text each. VELLUMOR_BENCH_PDF=<file>
// scrolls through a real PDF instead.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/ink_page.h"
#include "notes/note_files.h"
#include "notes/pdf_pages.h"
#include "pdf/worker.h"
#include "bench_loop.h"
#include "toolkit/host.h"
#include "toolkit/pdf_writer.h"
#include "toolkit/render.h"
#include "toolkit/text.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor;
using Clock = std::chrono::steady_clock;

using bench::BenchLoop;

const char* kLine = "The light reactions happen in the thylakoid membranes, the Calvin cycle in the stroma.";

// A folder note whose 300 pages are the pages of one made (or given) PDF.
struct Textbook {
  fs::path dir;
  int pages = 300;
  std::string error;

  Textbook() {
    std::string tmpl = (fs::temp_directory_path() / "editor-scroll-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    fs::create_directories(dir / "source");
    if (const char* given = std::getenv("VELLUMOR_BENCH_PDF"); given && *given) {
      fs::copy_file(given, dir / "source/book.pdf");
    } else if (!make(dir / "source/book.pdf")) {
      return;
    }
    notes::Manifest m;
    for (int i = 0; i < pages; ++i) m.pages.push_back(notes::PageEntry::pdfPage("source/book.pdf", i));
    if (!m.write(dir)) error = "could not write the manifest";
  }
  ~Textbook() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  bool make(const fs::path& file) {
    auto writer = toolkit::PdfWriter::create(612, 792);
    if (!writer) return fail("no PDF writer");
    auto font = (*writer)->loadFont(std::string(EDITOR_BENCH_FONT_DIR) + "/Inter-Regular.otf");
    if (!font) return fail("no font");
    for (int p = 0; p < pages; ++p) {
      (*writer)->drawText(*font, 18, toolkit::Color{0xFF111111}, {60, 70}, "Chapter " + std::to_string(p / 12 + 1));
      for (int l = 0; l < 40; ++l)
        (*writer)->drawText(*font, 10, toolkit::Color{0xFF222222}, {60, 110.0 + l * 16}, kLine);
      (*writer)->fillRect({60, 760, 492, 1}, toolkit::Color{0xFF888888});
      (*writer)->endPage();
    }
    auto bytes = (*writer)->finish();
    if (!bytes) return fail("the PDF did not finish");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    return true;
  }
  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
};

double frame(toolkit::Host& host, BenchLoop& loop, double t, int* answers) {
  const auto t0 = Clock::now();
  const int ran = loop.pump();
  if (answers) *answers += ran;
  const auto t1 = Clock::now();
  host.frame(t);
  const auto t2 = Clock::now();
  benchmark::DoNotOptimize(toolkit::renderHost(host, toolkit::colors::kWhite).width());
  const auto t3 = Clock::now();
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  // EDITOR_BENCH_SLOW=1: where the time of each frame over 16 ms went.
  if (std::getenv("EDITOR_BENCH_SLOW") && ms(t0, t3) > 16)
    std::fprintf(stderr, "slow frame %.1f ms: %d answers %.1f, frame %.1f, paint %.1f\n", ms(t0, t3), ran, ms(t0, t1),
                 ms(t1, t2), ms(t2, t3));
  return ms(t0, t3);
}

// Opens the book as the root of a 1280 x 720 window and reveals it (not measured): frames run
// until the first page's picture is on screen; `t` is the frame clock they leave behind.
editor::InkPage* openBook(toolkit::Host& host, BenchLoop& loop, notes::PdfPages& pages, const fs::path& dir, double& t) {
  host.reset();
  host.setViewport(1280, 720, 1);
  editor::InkPageArgs args;
  args.dir = dir;
  args.title = "Textbook";
  auto view = std::make_unique<editor::InkPage>(std::move(args), &pages, loop);
  editor::InkPage* page = view.get();
  host.setRoot(std::move(view));
  const auto opened = Clock::now();
  while (Clock::now() - opened < std::chrono::seconds(20)) {
    frame(host, loop, t += 1.0 / 60, nullptr);
    const auto& s = page->state();
    if (s.loaded() && s.revealed() && !s.column().pages().empty() && !s.pictures().images(*s.column().pages()[0]).picture.isNull()) break;
  }
  return page;
}

void BM_ScrollThreeHundredPagePdf(benchmark::State& st) {
  ::setenv("VELLUMOR_FONT_DIR", EDITOR_BENCH_FONT_DIR, 0);
  if (!toolkit::loadFontFolder(EDITOR_BENCH_FONT_DIR)) return st.SkipWithError("no fonts");
  Textbook book;
  if (!book.error.empty()) return st.SkipWithError(book.error.c_str());
  toolkit::Host& host = toolkit::Host::instance();
  for (auto _ : st) {
    // The loop outlives the worker, whose thread may still post answers while it stops.
    BenchLoop loop;
    pdf::Worker worker;
    auto pages = notes::PdfPages::onWorker(worker, [&loop](std::function<void()> fn) { loop.post(std::move(fn)); });
    double t = 0;
    editor::InkPage* page = openBook(host, loop, *pages, book.dir, t);
    // A wheel notch every frame, at 60 frames a second of real time (the editor's glide runs on
    // the loop's timers), down through the book.
    std::vector<double> times;
    int answers = 0;
    const char* want = std::getenv("EDITOR_BENCH_FRAMES");
    const int frames = want ? std::max(1, std::atoi(want)) : 3000;
    const auto start = Clock::now();
    const double t0 = t;
    for (int f = 0; f < frames; ++f) {
      const auto due = start + std::chrono::microseconds(std::int64_t(f * 1e6 / 60));
      std::this_thread::sleep_until(due);
      const double now = t0 + std::chrono::duration<double>(Clock::now() - start).count();
      const auto began = Clock::now();
      answers += loop.pump();  // timers due before this notch (the glide's step) run first
      toolkit::ScrollEvent e;
      e.position = {640, 400};
      e.deltaY = 1.3;
      e.timeSeconds = 1000 + now;  // well after any touch
      host.scroll(e);
      const double scrollMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
      times.push_back(scrollMs + frame(host, loop, now, &answers));
    }
    const auto& s = page->state();
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : times) sum += v;
    st.counters["longest ms"] = sorted.back();
    st.counters["p99 ms"] = sorted[sorted.size() * 99 / 100];
    st.counters["mean ms"] = sum / double(times.size());
    st.counters["answers"] = answers;
    int top = 0;
    for (std::size_t i = 0; i < s.column().pages().size(); ++i)
      if (s.column().pages()[i]->top * s.column().scale() + s.column().offset().y <= 0) top = int(i);
    st.counters["page reached"] = top + 1;
    host.reset();
  }
}
BENCHMARK(BM_ScrollThreeHundredPagePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Zooming and scrolling the same book: four rounds of zooming in with Ctrl and the wheel (to
// about three times the page's fitted size, past the first picture size, so sharp pictures and
// zoom tiles are rendered), resting, scrolling on and zooming back out, at 60 frames a second.
// Reported like the scroll above, and how many frames took over 16 ms (target: none).
void BM_ZoomAndScrollThreeHundredPagePdf(benchmark::State& st) {
  ::setenv("VELLUMOR_FONT_DIR", EDITOR_BENCH_FONT_DIR, 0);
  if (!toolkit::loadFontFolder(EDITOR_BENCH_FONT_DIR)) return st.SkipWithError("no fonts");
  Textbook book;
  if (!book.error.empty()) return st.SkipWithError(book.error.c_str());
  toolkit::Host& host = toolkit::Host::instance();
  for (auto _ : st) {
    BenchLoop loop;
    pdf::Worker worker;
    auto pages = notes::PdfPages::onWorker(worker, [&loop](std::function<void()> fn) { loop.post(std::move(fn)); });
    double t = 0;
    editor::InkPage* page = openBook(host, loop, *pages, book.dir, t);
    // The steps of one round, a frame each: 40 zooming in, 45 resting, 90 scrolling, 40 zooming
    // out, 25 resting.
    enum class Step { in, rest, down, out };
    std::vector<Step> round;
    for (auto [step, n] : {std::pair{Step::in, 40}, {Step::rest, 45}, {Step::down, 90}, {Step::out, 40}, {Step::rest, 25}})
      round.insert(round.end(), n, step);
    std::vector<double> times;
    int answers = 0;
    const auto start = Clock::now();
    const double t0 = t;
    double topScale = 0;
    for (int f = 0; f < 4 * int(round.size()); ++f) {
      const auto due = start + std::chrono::microseconds(std::int64_t(f * 1e6 / 60));
      std::this_thread::sleep_until(due);
      const double now = t0 + std::chrono::duration<double>(Clock::now() - start).count();
      const auto began = Clock::now();
      answers += loop.pump();
      const Step step = round[std::size_t(f) % round.size()];
      if (step != Step::rest) {
        toolkit::ScrollEvent e;
        e.position = {640, 400};
        e.timeSeconds = 1000 + now;
        if (step == Step::down) {
          e.deltaY = 1.3;
        } else {
          e.modifiers = toolkit::kControl;
          e.deltaY = step == Step::in ? -0.0824 : 0.0824;  // 40 steps: three times larger
        }
        host.scroll(e);
      }
      const double eventMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
      times.push_back(eventMs + frame(host, loop, now, &answers));
      topScale = std::max(topScale, page->state().column().scale());
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    int over = 0;
    for (double v : times) {
      sum += v;
      over += v > 16;
    }
    st.counters["longest ms"] = sorted.back();
    st.counters["p99 ms"] = sorted[sorted.size() * 99 / 100];
    st.counters["mean ms"] = sum / double(times.size());
    st.counters["frames over 16 ms"] = over;
    st.counters["answers"] = answers;
    st.counters["largest scale"] = topScale;
    host.reset();
  }
}
BENCHMARK(BM_ZoomAndScrollThreeHundredPagePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
