// Parse and layout of the parser's corpus (one formula a line), timed apart: for every formula
// the median of its runs, then over the corpus the median and 95th percentile of those, and the
// heap allocations a formula costs. Text is shaped by the painter's shaper, warmed first, as in
// the app while the user types.
//
//   build/bin/kolvane_corpus_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kolvane_paint/text_shaper.h"
#include "kolvane/layout/layout.h"
#include "kolvane/parser/parser.h"
#include "kolvane/source/utf.h"

namespace {
std::atomic<long long> allocations{0};
}  // namespace

// Counts every allocation; malloc and free underneath, which GCC takes for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace kolvane;
using Clock = std::chrono::steady_clock;

const std::vector<std::u16string>& corpus() {
  static const std::vector<std::u16string> formulas = [] {
    std::vector<std::u16string> out;
    std::ifstream in(KOLVANE_CORPUS);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#') out.push_back(toUtf16(line));
    return out;
  }();
  return formulas;
}

layout::ParagraphTextShaper& shaper() {
  setenv("VELLUMOR_FONT_DIR", CORPUS_FONT_DIR, 0);
  return paint::ParagraphTextShaper::shaperFor(paint::MathTextFonts::standard());
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

// Every iteration runs `one` over the whole corpus, timing each formula; the counters give the
// corpus median and 95th percentile of the per-formula medians (µs) and allocations per formula.
template <typename F>
void overCorpus(benchmark::State& state, F one) {
  const auto& formulas = corpus();
  std::vector<std::vector<double>> times(formulas.size());
  for (size_t i = 0; i < formulas.size(); ++i) one(i);  // warm caches (fonts, shaped words)
  long long allocs = 0, runs = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < formulas.size(); ++i) {
      const long long before = allocations.load(std::memory_order_relaxed);
      const auto start = Clock::now();
      one(i);
      const auto end = Clock::now();
      allocs += allocations.load(std::memory_order_relaxed) - before;
      times[i].push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    ++runs;
  }
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(percentile(t, 0.5));
  state.counters["median_us"] = percentile(medians, 0.5);
  state.counters["p95_us"] = percentile(medians, 0.95);
  state.counters["allocs_per_formula"] =
      runs ? static_cast<double>(allocs) / static_cast<double>(runs * formulas.size()) : 0;
  state.counters["formulas"] = static_cast<double>(formulas.size());
}

void BM_CorpusParse(benchmark::State& state) {
  overCorpus(state, [](size_t i) { benchmark::DoNotOptimize(parseLatex(corpus()[i])); });
}
BENCHMARK(BM_CorpusParse)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_CorpusLayout(benchmark::State& state) {
  const auto& formulas = corpus();
  std::vector<std::shared_ptr<const ParseResult>> parsed;
  for (const auto& f : formulas) parsed.push_back(std::make_shared<const ParseResult>(parseLatex(f)));
  auto& s = shaper();
  overCorpus(state, [&](size_t i) { benchmark::DoNotOptimize(layout::layoutFormula(parsed[i], {}, s).root.width); });
}
BENCHMARK(BM_CorpusLayout)->Unit(benchmark::kMillisecond)->MinTime(2);

// Parse and layout together, as every keystroke costs.
void BM_CorpusParseAndLayout(benchmark::State& state) {
  auto& s = shaper();
  overCorpus(state, [&](size_t i) { benchmark::DoNotOptimize(layout::renderLatex(corpus()[i], {}, s).root.width); });
}
BENCHMARK(BM_CorpusParseAndLayout)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
