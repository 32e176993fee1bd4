// Re-parse per keystroke: parse and lexer throughput, suggestions and the limit inputs.
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/lexer/lexer.h"
#include "kolvane/parser/parser.h"

namespace {

using kolvane::LatexParser;
using kolvane::Lexer;
using kolvane::parseLatex;

// Cycles through the six pieces until the text is long enough, then cuts it to exactly the
// requested number of UTF-16 code units. The cut can fall inside a command or a group, so the end
// of the source need not be complete LaTeX.
std::u16string formulaOf(size_t length) {
  const std::u16string pieces[] = {u"\\frac{a+b}{c^2} ", u"\\sum_{i=0}^{n} x_i^2 ", u"\\left( \\alpha + \\beta \\right) ",
                                   u"\\sqrt[3]{x} ", u"\\text{for all } y ", u"\\int_0^1 f(t)\\,dt "};
  std::u16string s;
  for (size_t i = 0; s.size() < length; ++i) s += pieces[i % 6];
  s.resize(length);
  return s;
}

void BM_Parse2000Chars(benchmark::State& state) {
  std::u16string src = formulaOf(2000);
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
  // A char16_t takes two bytes, so 2,000 code units count as 4,000 bytes per pass.
  state.SetBytesProcessed(state.iterations() * src.size() * 2);
}
BENCHMARK(BM_Parse2000Chars)->Unit(benchmark::kMicrosecond);

void BM_ParseShort(benchmark::State& state) {
  std::u16string src = u"\\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_ParseShort)->Unit(benchmark::kMicrosecond);

void BM_Lexer(benchmark::State& state) {
  std::u16string src = formulaOf(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The inner loop reads this lexer to its end, so each pass needs a new one.
    Lexer lexer(src, true, false);
    size_t n = 0;
    while (!lexer.next().isEof()) ++n;
    // Keeps the token count observable; otherwise the compiler might drop work whose result is
    // unused.
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * src.size() * 2);
  // The length given here is the N against which Complexity(oN) fits the times, so growth faster
  // than linear shows as a poor fit.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Lexer)->Range(1 << 14, 1 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_ParseNonAscii(benchmark::State& state) {
  // Greek, accents written as combining marks and emoji: the NFC and grapheme paths.
  std::u16string piece = u"\\text{caf\u0065\u0301 na\u0131\u0308ve} \u03B1\u0302 + \U0001F600 \u1EBD ";
  // Whole pieces are appended until the length reaches 2,000, so the source may run slightly over
  // but no surrogate pair or combining sequence is cut. Under NFC, e with U+0301 becomes one code
  // point, while alpha with U+0302 has no composed form and stays two.
  std::u16string src;
  while (src.size() < 2000) src += piece;
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
  state.SetBytesProcessed(state.iterations() * src.size() * 2);
}
BENCHMARK(BM_ParseNonAscii)->Unit(benchmark::kMicrosecond);

void BM_SuggestOverAllNames(benchmark::State& state) {
  // The name list is fetched once, so the loop times the search for a near match and not the
  // gathering of names.
  const auto& names = LatexParser::allCommandNames();
  for (auto _ : state) benchmark::DoNotOptimize(LatexParser::suggestCommand(u"\\alpah", names));
  state.counters["names"] = static_cast<double>(names.size());
}
BENCHMARK(BM_SuggestOverAllNames)->Unit(benchmark::kMicrosecond);

void BM_LimitNodes(benchmark::State& state) {
  // One more than 100,000 letters without braces or commands: the load comes from the number of
  // atoms, not from depth.
  std::u16string src(100001, u'x');
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_LimitNodes)->Unit(benchmark::kMillisecond);

void BM_LimitNesting(benchmark::State& state) {
  // None of the groups is closed, so the input is pure nesting and ends while groups are still
  // open.
  std::u16string src(100000, u'{');
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_LimitNesting)->Unit(benchmark::kMillisecond);

void BM_LimitScriptChain(benchmark::State& state) {
  std::u16string src = u"x";
  // Every script follows the same x without braces, giving x^a^a and so on. In TeX the second one
  // is already a double superscript.
  for (int i = 0; i < 50000; ++i) src += u"^a";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_LimitScriptChain)->Unit(benchmark::kMillisecond);

void BM_LimitExpansion(benchmark::State& state) {
  kolvane::ParseOptions o;
  // Replacing one \a puts two in its place, so the pending count goes 1, 2, 3 and the input cannot
  // run out by itself. The parse ends only if a limit stops it.
  o.macros[u"\\a"] = u"\\a\\a";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(u"\\a", o));
}
BENCHMARK(BM_LimitExpansion)->Unit(benchmark::kMillisecond);

void BM_UndefinedCommands(benchmark::State& state) {
  std::u16string src;
  // The same misspelt name comes back 200 times, so the cost of handling one unknown command is
  // multiplied, including any search for a suggestion.
  for (int i = 0; i < 200; ++i) src += u"\\alpah ";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_UndefinedCommands)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, which runs the benchmarks registered by static initialisers in every source linked
// into the program. Another source linked with this one must not define main too.
BENCHMARK_MAIN();
