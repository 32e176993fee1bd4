// The formula editor's hot paths: one keystroke in a long formula (type, typeset its display
// form, paint it), reading and writing stored formulas, and formula pictures once the fonts are
// in. Goals: a keystroke in a 200-atom formula under 8 ms, a typical picture under 30 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "toolkit/canvas.h"
#include "vellumor_formula/geometry.h"
#include "vellumor_formula/views.h"

namespace {

using namespace vellumor::formula;

const bool kEnvSet = [] {
  setenv("VELLUMOR_FONT_DIR", FORMULA_FONT_DIR, 0);
  return true;
}();

// About 200 atoms: sums, fractions, scripts and roots.
std::u16string longFormula() {
  std::u16string s;
  for (int i = 0; i < 20; ++i) s += u"\\frac{a_{" + std::u16string(1, u'0' + i % 10) + u"}+x^{2}}{\\sqrt{b}}+";
  return s + u"c";
}

void BM_KeystrokeInLongFormula(benchmark::State& state) {
  FormulaEditor editor(longFormula());
  auto image = toolkit::Image::create(2400, 120);
  auto canvas = toolkit::Canvas::forImage(image);
  bool add = true;
  for (auto _ : state) {
    if (add) editor.type(u"y");
    else editor.backspace();
    add = !add;
    const FormulaGeometry g(editor.display(), 20);
    canvas->clear(toolkit::colors::kWhite);
    g.paint(*canvas, toolkit::colors::kBlack, 1);
  }
}
BENCHMARK(BM_KeystrokeInLongFormula)->Unit(benchmark::kMillisecond);

void BM_ReadAndWriteStoredFormula(benchmark::State& state) {
  const std::u16string text = longFormula();
  for (auto _ : state) benchmark::DoNotOptimize(toLatex(*parseLatex(text)));
}
BENCHMARK(BM_ReadAndWriteStoredFormula)->Unit(benchmark::kMicrosecond);

void BM_TypedTextToLatex(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(latexFromTyped(u"2 H2+O2 -> 2 H2O"));
}
BENCHMARK(BM_TypedTextToLatex)->Unit(benchmark::kMicrosecond);

void BM_FormulaPicture(benchmark::State& state) {
  (void)formulaPng(u"\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}", 20, toolkit::colors::kBlack);  // fonts in
  for (auto _ : state)
    benchmark::DoNotOptimize(formulaPng(u"\\frac{-b\\pm\\sqrt{b^{2}-4ac}}{2a}", 20, toolkit::colors::kBlack));
}
BENCHMARK(BM_FormulaPicture)->Unit(benchmark::kMillisecond);

}  // namespace
