// Painting a typeset formula (the editor repaints on every keystroke) and measuring text runs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "kolvane_paint/math_painter.h"
#include "kolvane/layout/layout.h"

namespace {

using namespace kolvane;

// The lambda runs during static initialisation, before any benchmark body creates a shaper. The
// last argument 0 makes setenv keep a value already in the environment, so a caller can point the
// run at another font folder.
const bool kEnvSet = [] {
  setenv("VELLUMOR_FONT_DIR", KOLVANE_PAINT_FONT_DIR, 0);
  return true;
}();

void BM_PaintFormula(benchmark::State& state) {
  paint::ParagraphTextShaper shaper;
  paint::MathPainter painter(shaper);
  auto layout = layout::renderLatex(
      u"f'(x) = \\lim_{h\\to0}\\frac{f(x+h)-f(x)}{h} \\text{ for all } x \\in \\mathbb{R}", {}, shaper);
  auto image = toolkit::Image::create(600, 120);
  auto canvas = toolkit::Canvas::forImage(image);
  for (auto _ : state) {
    // The canvas is reused, so each pass starts from plain white again. The cost of clearing is
    // part of the measured time.
    canvas->clear(toolkit::colors::kWhite);
    painter.paint(*canvas, {10, 80}, layout.items(), toolkit::colors::kBlack, 1, 32);
  }
}
BENCHMARK(BM_PaintFormula);

// A run met again must come from the cache.
void BM_ShapeCachedRun(benchmark::State& state) {
  paint::ParagraphTextShaper shaper;
  // This first call stays outside the timed loop, so the loop measures repeats of a run already
  // shaped.
  shaper.shape(u"for all", {});
  for (auto _ : state) benchmark::DoNotOptimize(shaper.shape(u"for all", {}));
}
BENCHMARK(BM_ShapeCachedRun);

void BM_ShapeNewRun(benchmark::State& state) {
  paint::ParagraphTextShaper shaper;
  // The counter lives outside the loop, so the texts run "run 0", "run 1" and so on without a
  // repeat that a cache could answer.
  int n = 0;
  for (auto _ : state) {
    std::u16string text = u"run " + toolkit::toUtf16(std::to_string(n++));
    benchmark::DoNotOptimize(shaper.shape(text, {}));
  }
}
BENCHMARK(BM_ShapeNewRun);

}  // namespace
