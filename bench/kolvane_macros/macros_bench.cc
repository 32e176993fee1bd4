// Macro engine costs: a macro-heavy formula (target < 1 ms), the token-limit case (< 100 ms,
// < 100 MB), the runaway-expansion case, mutual counter parents (< 10 ms) and the one-time
// builtin table build (< 5 ms, measured as the first call in a fresh process elsewhere; here
// its rebuild cost is approximated by copying the map).
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/macros/builtins.h"

namespace {

using namespace kolvane;

size_t expandCount(const std::u16string& src) {
  Lexer lexer(src);
  MacroTable table(&builtinMacros());
  MacroExpander x(lexer, table, nullptr, nullptr);
  try {
    return expandAll(x).size();
  } catch (const LimitExceeded&) {
    return 0;
  }
}

void BM_MacroHeavyFormula(benchmark::State& state) {
  std::u16string src =
      u"\\DeclarePairedDelimiter\\abs{\\lvert}{\\rvert}\\newcommand\\norm[1]{\\lVert#1\\rVert}"
      u"\\def\\pair#1#2{(#1,#2)}\\NewDocumentCommand\\v{s O{1} m}{\\IfBooleanTF{#1}{#3}{#2#3}}";
  for (int i = 0; i < 40; ++i)
    src += u"\\abs{x}+\\norm{y}\\pair ab\\v*{z}\\ifnum\\numexpr 3*4\\relax>10 A\\else B\\fi\\roman{page}";
  for (auto _ : state) benchmark::DoNotOptimize(expandCount(src));
}
BENCHMARK(BM_MacroHeavyFormula)->Unit(benchmark::kMicrosecond);

void BM_TokenLimit(benchmark::State& state) {
  std::u16string src = u"\\def\\w{";
  for (int i = 0; i < 1000; ++i) src += u"x";
  src += u"}";
  for (int i = 0; i < 501; ++i) src += u"\\w";
  for (auto _ : state) benchmark::DoNotOptimize(expandCount(src));
}
BENCHMARK(BM_TokenLimit)->Unit(benchmark::kMillisecond);

void BM_ExpansionLimit(benchmark::State& state) {
  std::u16string src = u"\\def\\a{\\a}\\a";
  for (auto _ : state) benchmark::DoNotOptimize(expandCount(src));
}
BENCHMARK(BM_ExpansionLimit)->Unit(benchmark::kMicrosecond);

void BM_MutualCounterParents(benchmark::State& state) {
  std::u16string src;
  const char16_t* names[] = {u"a", u"b", u"c", u"d", u"e"};
  for (auto n : names) src += u"\\newcounter{" + std::u16string(n) + u"}";
  for (auto p : names)
    for (auto c : names)
      if (p != c) src += u"\\numberwithin{" + std::u16string(c) + u"}{" + std::u16string(p) + u"}";
  src += u"\\stepcounter{a}";
  for (auto _ : state) benchmark::DoNotOptimize(expandCount(src));
}
BENCHMARK(BM_MutualCounterParents)->Unit(benchmark::kMicrosecond);

void BM_BuiltinTableCopy(benchmark::State& state) {
  for (auto _ : state) {
    MacroMap copy = builtinMacros();
    benchmark::DoNotOptimize(copy.size());
  }
}
BENCHMARK(BM_BuiltinTableCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
