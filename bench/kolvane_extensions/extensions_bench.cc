// Package command costs. Targets: re-parsing a formula of about 100 package commands on every
// keystroke < 2 ms warm; composing the fallback map (about 600 definitions) < 10 ms, measured
// here by copying the composed map; typed diffcoeff variant names keep the key cache
// bounded (the run would otherwise grow without limit).
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/macros/extensions/core.h"
#include "kolvane/parser/parser.h"

namespace {

using namespace kolvane;

std::u16string packageFormula() {
  std::u16string s;
  for (int i = 0; i < 10; ++i)
    s += u"\\odv[2]{f}{x}+\\pdv{f}{x,y}+\\abs[2]{x}+\\qty(a)+\\dv{f}{t}+\\interval{a}{b}+\\tensor{T}{^a_b}"
         u"+\\diffp{f}{x,y}+\\mqty(a&b\\\\c&d)+\\vb{E}+";
  return s;
}

void BM_ReparsePackageFormula(benchmark::State& state) {
  const std::u16string src = packageFormula();
  benchmark::DoNotOptimize(parseLatex(src));  // warm: maps and caches built
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_ReparsePackageFormula)->Unit(benchmark::kMicrosecond);


void BM_CopyFallbackMap(benchmark::State& state) {
  const auto& fallback = extensions::fallbackDefinitions();
  for (auto _ : state) {
    extensions::Definitions copy;
    copy.addAll(fallback);
    benchmark::DoNotOptimize(copy.map().size());
  }
}
BENCHMARK(BM_CopyFallbackMap)->Unit(benchmark::kMicrosecond);

// A run of brackets that never close ("\abs[x" again and again) is looked through once, not once
// per bracket: the time grows linearly with the run's length.
void BM_UnclosedBracketRun(benchmark::State& state) {
  std::u16string src;
  for (int64_t i = 0; i < state.range(0); ++i) src += u"\\abs[x";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnclosedBracketRun)->RangeMultiplier(4)->Range(1250, 20000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_TypedDiffcoeffVariants(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    std::string v = std::to_string(n++);
    benchmark::DoNotOptimize(parseLatex(u"\\diff." + std::u16string(v.begin(), v.end()) + u".{f}{x}"));
  }
}
BENCHMARK(BM_TypedDiffcoeffVariants)->Unit(benchmark::kMicrosecond);

}  // namespace
