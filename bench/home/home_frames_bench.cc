// The home screen's frames as a window shows them, on the host with real fonts:
//  - start to the first frame over a library of 500 notes (the window shows at once; the library
//    is read after it), and on to the first frame with the cards. Target: first frame < 400 ms.
//  - one frame of scrolling through 500 tiles (scroll, layout, paint of the whole window).
//    Target: < 16.7 ms, so scrolling keeps 60 frames a second.
//  - one PDF cover, 480 px wide, rendered on the PDF worker off the UI thread. Target: ≤ 50 ms
//    typical. VELLUMOR_BENCH_PDF=<file> renders the pages of a real PDF instead of the made one.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "home_navigation.h"
#include "library/home_c.h"
#include "library/home_list.h"
#include "library/pdf_covers.h"
#include "notes/note_store.h"
#include "notes/pdf_pages.h"
#include "pdf/worker.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/text.h"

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

bool fonts() {
  static const bool ok = [] {
    ::setenv("VELLUMOR_FONT_DIR", HOME_BENCH_FONT_DIR, 0);
    return bool(toolkit::loadFontFolder(HOME_BENCH_FONT_DIR));
  }();
  return ok;
}

// 500 notes at the top level, 10 subjects beside them.
struct Library500 {
  fs::path dir;
  Library500() {
    std::string tmpl = (fs::temp_directory_path() / "home-frames-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    for (int s = 0; s < 10; ++s) fs::create_directories(dir / "notes" / ("Subject " + std::to_string(s)));
    for (int n = 0; n < 500; ++n) {
      const fs::path note = dir / "notes" / ("Note " + std::to_string(n));
      fs::create_directories(note);
      std::ofstream(note / "note.md") << "First line of note " << n << "\nmore text on the second line\n";
    }
  }
  ~Library500() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Library500& library500() {
  static Library500 lib;
  return lib;
}

library::HomeRouteConfig routeConfig(NoPacker& packer, std::function<void()>* boot) {
  library::HomeRouteConfig c;
  c.notesDir = library500().dir / "notes";
  c.stateDir = library500().dir / "state";
  c.packer = &packer;
  c.after = [](std::chrono::milliseconds, std::function<void()>) {};
  if (boot) c.afterFirstFrame = [boot](std::function<void()> fn) { *boot = std::move(fn); };
  return c;
}

void paintFrame(toolkit::Host& host, double t) {
  host.frame(t);
  benchmark::DoNotOptimize(toolkit::renderHost(host, toolkit::colors::kWhite).width());
}

// From making the home route to its first painted frame, then on to the first frame with cards.
void BM_StartToFirstFrame500Notes(benchmark::State& state) {
  if (!fonts()) return state.SkipWithError("no fonts");
  const bool withCards = state.range(0) != 0;
  NoPacker packer;
  toolkit::Host& host = toolkit::Host::instance();
  for (auto _ : state) {
    host.reset();
    host.setViewport(1280, 720, 1);
    std::function<void()> boot;
    host.setRoot(library::makeHomeRoute(routeConfig(packer, &boot)));
    paintFrame(host, 0);
    if (withCards) {
      if (!boot) return state.SkipWithError("the route did not wait for its first frame");
      boot();
      paintFrame(host, 0.016);
    }
  }
  host.reset();
}
BENCHMARK(BM_StartToFirstFrame500Notes)->ArgName("cards")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One frame of wheel scrolling through 500 tiles: down to the end, then back up.
void BM_ScrollFrame500Tiles(benchmark::State& state) {
  if (!fonts()) return state.SkipWithError("no fonts");
  NoPacker packer;
  toolkit::Host& host = toolkit::Host::instance();
  host.reset();
  host.setViewport(1280, 720, 1);
  auto route = library::makeHomeRoute(routeConfig(packer, nullptr));
  route->state().navigation().staggerDone();
  host.setRoot(std::move(route));
  double t = 0;
  paintFrame(host, t);
  int step = 0;
  for (auto _ : state) {
    toolkit::ScrollEvent e;
    e.position = {800, 400};
    e.deltaY = (step++ / 120) % 2 == 0 ? 3 : -3;  // 120 frames down, 120 up
    host.scroll(e);
    t += 1.0 / 60;
    paintFrame(host, t);
  }
  host.reset();
}
BENCHMARK(BM_ScrollFrame500Tiles)->Unit(benchmark::kMillisecond);

// The UI thread's loop, as far as the covers need one: answers posted from the worker.
struct Inbox {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> jobs;
  void post(std::function<void()> fn) {
    std::lock_guard lock(m);
    jobs.push_back(std::move(fn));
    cv.notify_all();
  }
  void runUntil(const bool& done) {
    while (!done) {
      std::function<void()> fn;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return !jobs.empty(); });
        fn = std::move(jobs.front());
        jobs.pop_front();
      }
      fn();
    }
  }
};

// A made PDF of 40 letter pages, or the one VELLUMOR_BENCH_PDF names.
fs::path coverPdf(pdf::Worker& worker, int& pages) {
  if (const char* given = std::getenv("VELLUMOR_BENCH_PDF"); given && *given) {
    pages = 1;
    auto n = worker.submit(pdf::Priority::Visible, [p = std::string(given)](pdf::Session& s) {
      auto h = s.open(p);
      if (!h) return 0;
      const int count = s.document(*h)->pageCount();
      s.close(*h);
      return count;
    }).get();
    pages = std::max(1, n);
    return given;
  }
  static const fs::path file = [&] {
    std::string tmpl = (fs::temp_directory_path() / "home-cover-bench-XXXXXX").string();
    const fs::path dir = ::mkdtemp(tmpl.data());
    auto bytes = worker.submit(pdf::Priority::Visible, [](pdf::Session& s) -> std::vector<std::uint8_t> {
      auto h = s.create();
      if (!h) return {};
      pdf::WorkerDocument* d = s.document(*h);
      for (int i = 0; i < 40; ++i) (void)d->insertBlankPage(i, 612, 792);
      auto b = d->saveToBytes();
      s.close(*h);
      return b ? *b : std::vector<std::uint8_t>{};
    }).get();
    std::ofstream(dir / "cover.pdf", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return dir / "cover.pdf";
  }();
  pages = 40;
  return file;
}

void BM_PdfCover480(benchmark::State& state) {
  pdf::Worker worker;
  Inbox inbox;
  auto pages = notes::PdfPages::onWorker(worker, [&inbox](std::function<void()> fn) { inbox.post(std::move(fn)); });
  // Each render a page not cached yet; the budget holds them all.
  library::PdfCovers covers(*pages);
  int count = 0;
  const fs::path pdf = coverPdf(worker, count);
  int page = 0, round = 0;
  for (auto _ : state) {
    bool done = false;
    const std::string key = library::PdfCovers::key(pdf, page) + "#" + std::to_string(round);
    covers.request(key, pdf, page, [] { return true; }, [&done](std::optional<toolkit::Image> image) {
      benchmark::DoNotOptimize(image.has_value());
      done = true;
    });
    inbox.runUntil(done);
    if (++page == count) page = 0, ++round;
  }
  state.counters["renders"] = covers.renders();
}
BENCHMARK(BM_PdfCover480)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
