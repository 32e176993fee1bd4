// Page and tile rendering through the PDF layer. BM_RenderVsMutool also runs `mutool draw` on
// the same file and reports both per-page times and their ratio (target: ratio <= 1.1). The
// 512 x 512 zoom tile of a text page should take under 10 ms. BM_Render150VsMutool does the same
// at 150 dpi for text, vector and image pages, against `mutool draw -r 150` without output
// (target: ratio <= 1.2), alternating the two so a busy machine weighs on both alike.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/document.h"
#include "pdf/worker.h"

namespace {

using namespace vellumor::pdf;

// Also the divisor that turns a whole run into time per page, and the last page mutool is asked
// for.
constexpr int kPages = 20;

// Cairo hands over the PDF in pieces, in order. The closure is the vector that gathers them, so it
// has to live until the surface is finished.
cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// kPages A4-ish pages of dense body text, like a lecture handout.
const std::vector<std::uint8_t>& textPdf() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid and
  // later calls cost nothing.
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out;
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(collect, &out, 595, 842);
    cairo_t* cr = cairo_create(s);
    const char* words[] = {"integral", "the", "function", "converges", "uniformly", "on", "every",
                           "compact", "subset,", "hence", "we", "may", "exchange", "limit", "and", "sum."};
    for (int p = 0; p < kPages; ++p) {
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 10.5);
      for (int line = 0; line < 60; ++line) {
        std::string text;
        for (int w = 0; w < 14; ++w) text += std::string(words[(line * 7 + w * 3 + p) % 16]) + " ";
        cairo_move_to(cr, 56, 60 + line * 12.5);
        cairo_show_text(cr, text.c_str());
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF through collect. It has to happen before out is
    // returned, or the file would be cut short.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return out;
  }();
  return bytes;
}

// The same file on disk for mutool; removed when the run ends.
struct TempPdf {
  // The process id keeps runs at the same time from writing over each other's file.
  std::string path = "/tmp/vellumor-bench-" + std::to_string(getpid()) + ".pdf";
  TempPdf() {
    // The stream closes when the constructor ends, so the file is complete before mutool opens it.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(textPdf().data()), static_cast<std::streamsize>(textPdf().size()));
  }
  ~TempPdf() { std::remove(path.c_str()); }
};

std::string textPdfPath() {
  // Written on the first call and deleted by the destructor at normal program exit, so all calls
  // share one file.
  static const TempPdf file;
  return file.path;
}

// The order of the members matters: doc is opened with ctx, so ctx is initialised first, and
// destruction in reverse order lets the document go before its context.
struct Open {
  std::unique_ptr<Context> ctx = std::move(*Context::create());
  std::unique_ptr<WorkerDocument> doc = std::move(*WorkerDocument::openBytes(*ctx, textPdf()));
};

// Milliseconds per page that mutool reports for rendering all pages at `dpi`, or -1.
double mutoolMsPerPage(int dpi) {
  // popen reads standard output only, so 2>&1 is needed to catch timings printed to standard
  // error.
  std::string cmd = "mutool draw -q -s t -r " + std::to_string(dpi) + " -F pnm -o /dev/null " + textPdfPath() +
                    " 1-" + std::to_string(kPages) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[512];
  double total = -1;
  while (fgets(line, sizeof line, p)) {
    int ms = 0;
    // Only a line that begins with "total" and a number matches; other output is passed over. A
    // total of 500 ms over 20 pages gives 25. If no line matches, as when mutool is not installed,
    // total stays -1.
    if (std::sscanf(line, "total %dms", &ms) == 1) total = ms;
  }
  pclose(p);
  return total < 0 ? -1 : total / kPages;
}

void BM_RenderPage2x(benchmark::State& state) {
  Open o;
  int i = 0;
  for (auto _ : state) {
    // The pages are taken in turn, starting again after the last one.
    auto page = o.doc->loadPage(i++ % kPages);
    auto b = (*page)->render(RenderRequest{.fullWidth = 1190, .fullHeight = 1684});
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_RenderPage2x)->Unit(benchmark::kMillisecond);

void BM_RenderVsMutool(benchmark::State& state) {
  Open o;
  // Both are overwritten in each iteration, so the counters show the last round and not a mean.
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Timed by hand because the benchmark's own time for an iteration also includes the mutool
    // run.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) {
      auto page = o.doc->loadPage(i);
      auto b = (*page)->render(RenderRequest{.fullWidth = 1190, .fullHeight = 1684});
      benchmark::DoNotOptimize(b);
    }
    ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kPages;
    // 144 dpi is twice the 72 points per inch of a PDF, which matches the 1190 x 1684 pixels
    // rendered above for a 595 x 842 page.
    theirs = mutoolMsPerPage(144);
  }
  state.counters["ours_ms"] = ours;
  state.counters["mutool_ms"] = theirs;
  // A failed mutool run gives -1, and then no ratio is reported.
  if (theirs > 0) state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_RenderVsMutool)->Unit(benchmark::kMillisecond)->Iterations(3);

// kPages pages of one kind: 0 text, 1 vector drawing, 2 a full-page photo-like image.
std::vector<std::uint8_t> kindPdf(int kind) {
  std::vector<std::uint8_t> out;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(collect, &out, 595, 842);
  cairo_t* cr = cairo_create(s);
  cairo_surface_t* img = nullptr;
  if (kind == 2) {
    img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1200, 1700);
    unsigned char* px = cairo_image_surface_get_data(img);
    // A row may take more bytes than its 1,200 pixels need, so rows are stepped by the stride in
    // bytes and only then indexed by pixel.
    const int stride = cairo_image_surface_get_stride(img);
    for (int y = 0; y < 1700; ++y)
      for (int x = 0; x < 1200; ++x) {
        auto* p = reinterpret_cast<std::uint32_t*>(px + y * stride) + x;
        *p = (static_cast<std::uint32_t>((x * 7 + y * 3) & 0xFF) << 16) | (static_cast<std::uint32_t>((x ^ y) & 0xFF) << 8) |
             static_cast<std::uint32_t>((x * y) >> 6 & 0xFF);
      }
    // Cairo has to be told that the pixels were written directly, before the image is used as a
    // source.
    cairo_surface_mark_dirty(img);
  }
  for (int p = 0; p < kPages; ++p) {
    if (kind == 0) {
      cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, 10.5);
      for (int line = 0; line < 60; ++line) {
        cairo_move_to(cr, 56, 60 + line * 12.5);
        cairo_show_text(cr, ("line " + std::to_string(line) + " of a page of lecture notes about series and limits").c_str());
      }
    } else if (kind == 1) {
      for (int i = 0; i < 400; ++i) {
        cairo_set_source_rgb(cr, (i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0);
        cairo_set_line_width(cr, 0.5 + (i % 4));
        // The remainders keep the starting points on the page, x from 40 to 539 and y from 40 to
        // 799. Adding p shifts them by one unit a page, so the pages are not identical.
        cairo_move_to(cr, 40 + (i * 13 + p) % 500, 40 + (i * 29) % 760);
        cairo_curve_to(cr, 100 + (i * 7) % 400, 90, 300, 50 + (i * 11) % 700, 60 + (i * 17) % 480, 800 - (i * 3) % 700);
        cairo_stroke(cr);
      }
    } else {
      // The scale fits the 1200 x 1700 image to the page. Without save and restore it would
      // multiply from page to page, since the context keeps its state across cairo_show_page.
      cairo_save(cr);
      cairo_scale(cr, 595.0 / 1200, 842.0 / 1700);
      cairo_set_source_surface(cr, img, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  if (img) cairo_surface_destroy(img);
  return out;
}

// Milliseconds per page of `mutool draw -r 150` without output on `file`, or -1.
double mutool150(const std::string& file) {
  std::string cmd = "mutool draw -q -s t -r 150 " + file + " 1-" + std::to_string(kPages) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[512];
  double total = -1;
  while (fgets(line, sizeof line, p)) {
    int ms = 0;
    if (std::sscanf(line, "total %dms", &ms) == 1) total = ms;
  }
  pclose(p);
  return total < 0 ? -1 : total / kPages;
}

void BM_Render150VsMutool(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const auto bytes = kindPdf(kind);
  const std::string file = "/tmp/vellumor-bench-kind-" + std::to_string(getpid()) + ".pdf";
  {
    // The inner scope closes the stream, so all bytes are on disk before mutool reads the file.
    std::ofstream f(file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto ctx = std::move(*Context::create());
  auto doc = std::move(*WorkerDocument::openBytes(*ctx, bytes));
  // Page size in pixels at 150 dpi, rounded to the nearest: 595 points are 1239.58, so 1240, and
  // 842 points are 1754.17, so 1754.
  const int w = static_cast<int>(595 * 150 / 72.0 + 0.5), h = static_cast<int>(842 * 150 / 72.0 + 0.5);
  double ours = 0, theirs = 0;
  int rounds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) {
      auto page = doc->loadPage(i);
      auto b = (*page)->render(RenderRequest{.fullWidth = w, .fullHeight = h});
      benchmark::DoNotOptimize(b);
    }
    // Per-page times are summed over the rounds and divided by rounds at the end, so these
    // counters are means.
    ours += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kPages;
    theirs += mutool150(file);
    ++rounds;
  }
  // Setting this variable to any value, even an empty one, leaves the generated PDF in /tmp to
  // look at.
  if (!std::getenv("VELLUMOR_BENCH_KEEP")) std::remove(file.c_str());
  state.counters["ours_ms"] = ours / rounds;
  state.counters["mutool_ms"] = theirs / rounds;
  if (theirs > 0) state.counters["ratio"] = ours / theirs;
  state.SetLabel(kind == 0 ? "text" : kind == 1 ? "vector" : "image");
}
BENCHMARK(BM_Render150VsMutool)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The text pages rendered on the PDF worker thread, as the app does (the allocator serves other
// threads from their own arenas).
void BM_Render150OnWorker(benchmark::State& state) {
  Worker worker;
  const auto bytes = kindPdf(0);
  // The document is opened inside the worker's session, and only its integer handle comes back.
  // Waiting on get() keeps the captured bytes valid while the job runs.
  const int handle = *worker.submit(Priority::Visible, [&](Session& s) { return s.openBytes(bytes); }).get();
  const int w = static_cast<int>(595 * 150 / 72.0 + 0.5), h = static_cast<int>(842 * 150 / 72.0 + 0.5);
  int i = 0;
  for (auto _ : state) {
    // The time includes handing the job over and waiting for it. The job advances i on the worker
    // thread, which is sound only because this thread is blocked in get() until it has finished.
    auto b = worker
                 .submit(Priority::Visible,
                         [&](Session& s) {
                           auto page = s.document(handle)->loadPage(i++ % kPages);
                           return (*page)->render(RenderRequest{.fullWidth = w, .fullHeight = h});
                         })
                 .get();
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_Render150OnWorker)->Unit(benchmark::kMillisecond);

void BM_Tile512(benchmark::State& state) {
  Open o;
  // Loaded once outside the loop, so the time is that of drawing the tile without loading the
  // page.
  auto page = std::move(*o.doc->loadPage(0));
  // A tile in the middle of the page at 3x.
  RenderRequest r{.fullWidth = 1785, .fullHeight = 2526, .x = 640, .y = 1000, .width = 512, .height = 512};
  for (auto _ : state) {
    auto b = page->render(r);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_Tile512)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks registered by the BENCHMARK lines.
BENCHMARK_MAIN();
