// Page and tile rendering through the PDF layer. BM_RenderVsMutool also runs `mutool draw` on
// the same file and reports both per-page times and their ratio (target: ratio <= 1.1). The
// 512 x 512 zoom tile of a text page should take under 10 ms.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pdf/document.h"

namespace {

using namespace vellumor::pdf;

constexpr int kPages = 20;

cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// kPages A4-ish pages of dense body text, like a lecture handout.
const std::vector<std::uint8_t>& textPdf() {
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
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    return out;
  }();
  return bytes;
}

// The same file on disk for mutool; removed when the run ends.
struct TempPdf {
  std::string path = "/tmp/vellumor-bench-" + std::to_string(getpid()) + ".pdf";
  TempPdf() {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(textPdf().data()), static_cast<std::streamsize>(textPdf().size()));
  }
  ~TempPdf() { std::remove(path.c_str()); }
};

std::string textPdfPath() {
  static const TempPdf file;
  return file.path;
}

struct Open {
  std::unique_ptr<Context> ctx = std::move(*Context::create());
  std::unique_ptr<Document> doc = std::move(*Document::openBytes(*ctx, textPdf()));
};

// Milliseconds per page that mutool reports for rendering all pages at `dpi`, or -1.
double mutoolMsPerPage(int dpi) {
  std::string cmd = "mutool draw -q -s t -r " + std::to_string(dpi) + " -F pnm -o /dev/null " + textPdfPath() +
                    " 1-" + std::to_string(kPages) + " 2>&1";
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

void BM_RenderPage2x(benchmark::State& state) {
  Open o;
  int i = 0;
  for (auto _ : state) {
    auto page = o.doc->loadPage(i++ % kPages);
    auto b = (*page)->render(RenderRequest{.fullWidth = 1190, .fullHeight = 1684});
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_RenderPage2x)->Unit(benchmark::kMillisecond);

void BM_RenderVsMutool(benchmark::State& state) {
  Open o;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) {
      auto page = o.doc->loadPage(i);
      auto b = (*page)->render(RenderRequest{.fullWidth = 1190, .fullHeight = 1684});
      benchmark::DoNotOptimize(b);
    }
    ours = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kPages;
    theirs = mutoolMsPerPage(144);
  }
  state.counters["ours_ms"] = ours;
  state.counters["mutool_ms"] = theirs;
  if (theirs > 0) state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_RenderVsMutool)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Tile512(benchmark::State& state) {
  Open o;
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

BENCHMARK_MAIN();
