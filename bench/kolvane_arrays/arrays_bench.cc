// Re-parse per keystroke of a large table, and column specifications that repeat without end.
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/parser/parser.h"

namespace {

using kolvane::parseLatex;

std::u16string tabular(int rows) {
  std::u16string s = u"\\begin{tabular}{|l|>{\\bfseries}c|p{3cm}|r|} \\hline ";
  for (int i = 0; i < rows; ++i)
    s += u"name & \\multicolumn{1}{c}{bold} & a longer text cell & $x^2$ \\\\ \\hline ";
  return s + u"\\end{tabular}";
}

void BM_Tabular200Rows(benchmark::State& state) {
  std::u16string src = tabular(200);
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
  state.SetBytesProcessed(state.iterations() * src.size() * 2);
}
BENCHMARK(BM_Tabular200Rows)->Unit(benchmark::kMillisecond);

void BM_Matrix200Rows(benchmark::State& state) {
  std::u16string src = u"\\begin{pmatrix}";
  for (int i = 0; i < 200; ++i) src += u"a_{1} & b^2 & \\frac{c}{d} & e \\\\";
  src += u"\\end{pmatrix}";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_Matrix200Rows)->Unit(benchmark::kMillisecond);

// Four nested repetitions of a hundred would be 10^8 columns; the per-specification budget
// keeps this at a few thousand.
void BM_NestedRepetitions(benchmark::State& state) {
  std::u16string src = u"\\begin{array}{*{100}{*{100}{*{100}{*{100}{c|}}}}} a & b \\end{array}";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_NestedRepetitions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
