// Layout speed of a large tikz-cd diagram: a 10 by 10 grid with 100 labelled arrows, the same
// source as the parser's diagram benchmark, the same grid with bent, crossing arrows, and a
// hostile pile of crossing arrows between two cells, a hostile ragged grid and hostile separations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kolvane/layout/layout.h"
#include "kolvane/parser/parser.h"

namespace {

using namespace kolvane;
using namespace kolvane::layout;

class FixedShaper : public ParagraphTextShaper {
 public:
  ShapedText shape(const std::u16string& text, const TextFont&) override {
    return ShapedText{0.5 * static_cast<double>(text.size()), 0.7, 0.2};
  }
};

std::u16string grid(const std::u16string& across, const std::u16string& last) {
  std::u16string src = u"\\begin{tikzcd}";
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      if (c) src += u" & ";
      src += u"A_{" + std::u16string(1, char16_t(u'0' + r)) + u"} \\arrow[" + (c < 9 ? across : last) + u", \"f\"]";
    }
    if (r < 9) src += u" \\\\ ";
  }
  return src + u"\\end{tikzcd}";
}

void run(benchmark::State& state, const std::u16string& src) {
  const auto parsed = std::make_shared<const ParseResult>(parseLatex(src));
  FixedShaper shaper;
  for (auto _ : state) benchmark::DoNotOptimize(layoutFormula(parsed, LayoutOptions{}, shaper));
}

void BM_LayoutTikzcd10x10With100Arrows(benchmark::State& state) { run(state, grid(u"r", u"d")); }
BENCHMARK(BM_LayoutTikzcd10x10With100Arrows)->Unit(benchmark::kMillisecond);

// Bent diagonals that cross their neighbours: flattened curves, crossing tests and gap cutting.
void BM_LayoutTikzcd10x10CrossingBends(benchmark::State& state) {
  run(state, grid(u"dr, bend left, crossing over, \"g\" description", u"dl, crossing over"));
}
BENCHMARK(BM_LayoutTikzcd10x10CrossingBends)->Unit(benchmark::kMillisecond);

// Hostile: 900 arrows between two cells, each bent differently and crossing over all before it
// (near the expansion limit, which bounds the number of arrows a formula can have).
void BM_LayoutManyBentCrossingArrows(benchmark::State& state) {
  std::u16string src = u"\\begin{tikzcd} A ";
  for (int i = 0; i < 900; ++i) {
    const std::string bend = std::to_string(i % 90);
    src += u"\\arrow[r, crossing over, bend left=" + std::u16string(bend.begin(), bend.end()) + u"] ";
  }
  run(state, src + u"& B \\end{tikzcd}");
}
BENCHMARK(BM_LayoutManyBentCrossingArrows)->Unit(benchmark::kMillisecond);

// Hostile: one row of 20,000 cells and 20,000 rows of one cell; the missing cells of the ragged
// grid cost nothing (a full grid of boxes would be 4·10^8 of them).
void BM_LayoutTikzcdLongRowAndLongColumn(benchmark::State& state) {
  std::u16string src = u"\\begin{tikzcd}";
  for (int i = 0; i < 20000; ++i) src += u"a&";
  src += u"b\\\\";
  for (int i = 0; i < 20000; ++i) src += u"c\\\\";
  run(state, src + u"\\end{tikzcd}");
}
BENCHMARK(BM_LayoutTikzcdLongRowAndLongColumn)->Unit(benchmark::kMillisecond);

// Hostile: 3,000 rows 1,600 em apart crossed by 100 bent, dotted, labelled arrows; dashes and gap
// samples stay within their budgets.
void BM_LayoutTikzcdHugeSeparations(benchmark::State& state) {
  std::u16string src = u"\\begin{tikzcd}[row sep=16000pt] A ";
  for (int i = 0; i < 100; ++i) {
    const std::string bend = std::to_string(5 + i);
    src += u"\\arrow[to=3000-2, crossing over, dotted, \"x\" description, bend left=" +
           std::u16string(bend.begin(), bend.end()) + u"] ";
  }
  src += u"& B \\\\";
  for (int i = 0; i < 2998; ++i) src += u"c\\\\";
  run(state, src + u"C & D \\end{tikzcd}");
}
BENCHMARK(BM_LayoutTikzcdHugeSeparations)->Unit(benchmark::kMillisecond);

}  // namespace
