// Large arrays and diagrams as students write them, and the hostile inputs that must stay bounded.
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/parser/parser.h"

namespace {

using kolvane::parseLatex;

// Joins n copies of a row between begin and end. The row separator goes between rows and not after
// the last: n = 3 gives row, separator, row, separator, row, and n = 0 gives just begin and end.
std::u16string rows(const std::u16string& begin, const std::u16string& row, const std::u16string& end, int n) {
  std::u16string s = begin;
  for (int i = 0; i < n; ++i) s += row + (i + 1 < n ? u" \\\\ " : u" ");
  return s + end;
}

void BM_Align200Rows(benchmark::State& state) {
  const auto src = rows(u"\\begin{align}", u"f_{i}(x) &= \\frac{x^2+1}{\\sqrt{x}} + \\sum_{k=0}^{n} a_k x^k",
                        u"\\end{align}", 200);
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_Align200Rows)->Unit(benchmark::kMillisecond);

void BM_Tabular200Rows(benchmark::State& state) {
  const auto src = rows(u"\\begin{array}{|l|c|r|p{2cm}|}\\hline", u"a & b_1 & 3.14 & \\text{note} \\\\ \\hline",
                        u"\\end{array}", 200);
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_Tabular200Rows)->Unit(benchmark::kMillisecond);

void BM_Tikzcd10x10With100Arrows(benchmark::State& state) {
  // Builds ten rows of ten cells. Column separators are skipped before the first cell and row
  // separators after the last row, so the grid has no empty cells at its edges.
  std::u16string src = u"\\begin{tikzcd}";
  for (int r = 0; r < 10; ++r) {
    for (int c = 0; c < 10; ++c) {
      if (c) src += u" & ";
      // Each cell carries one arrow, which makes 100: the first nine columns point right and the
      // last points down. Adding r to u'0' yields a single digit, so this works for at most ten
      // rows.
      src += u"A_{" + std::u16string(1, char16_t(u'0' + r)) + u"} \\arrow[" + (c < 9 ? u"r" : u"d") + u", \"f\"]";
    }
    if (r < 9) src += u" \\\\ ";
  }
  src += u"\\end{tikzcd}";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_Tikzcd10x10With100Arrows)->Unit(benchmark::kMillisecond);

void BM_NestedColumnRepetition(benchmark::State& state) {
  // Four nested repetitions of 100 ask for 100 * 100 * 100 * 100 = 100,000,000 columns from one
  // short line, so the input size says nothing about the work requested.
  const std::u16string src = u"\\begin{array}{*{100}{*{100}{*{100}{*{100}{c}}}}} a \\end{array}";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_NestedColumnRepetition)->Unit(benchmark::kMillisecond);

void BM_NestedRoots(benchmark::State& state) {
  std::u16string src;
  // The 200 roots are opened and not closed, so the input ends at full depth.
  for (int i = 0; i < 200; ++i) src += u"\\sqrt{";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_NestedRoots)->Unit(benchmark::kMillisecond);

}  // namespace
