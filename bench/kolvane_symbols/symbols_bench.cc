// Text of a 500-word paragraph cell: break opportunities and hyphenated words must stay well
// inside the cell's 5 ms layout budget.
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/symbols/colors.h"
#include "kolvane/symbols/line_breaks.h"
#include "kolvane/symbols/symbols.h"

namespace {

// Builds the same text for the same count, so the two paragraph benchmarks work on identical input
// and their times can be compared. A count of 0 gives an empty string.
std::u16string paragraph(int words) {
  // "well-known" and "1,000" put a hyphen inside a word and a comma between digits among the plain
  // words.
  const char16_t* pool[] = {u"the", u"hyphenation", u"of", u"mathematics", u"typesetting", u"is", u"well-known",
                            u"and", u"table", u"equation", u"representation", u"1,000"};
  std::u16string s;
  for (int i = 0; i < words; ++i) {
    if (i) s += u' ';
    // Steps of 7 through 12 words share no common factor, so the index runs 0, 7, 2, 9, 4, 11 and
    // so on, and visits the whole pool before repeating.
    s += pool[(i * 7) % std::size(pool)];
  }
  return s;
}

void BM_LineBreaks500Words(benchmark::State& state) {
  const auto text = paragraph(500);
  for (auto _ : state) benchmark::DoNotOptimize(kolvane::symbols::lineBreaks(text));
}
BENCHMARK(BM_LineBreaks500Words);

void BM_TextSegmentsHyphenated500Words(benchmark::State& state) {
  const auto text = paragraph(500);
  for (auto _ : state) benchmark::DoNotOptimize(kolvane::symbols::textSegments(text, true));
}
BENCHMARK(BM_TextSegmentsHyphenated500Words);

void BM_HyphenationPoints(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kolvane::symbols::hyphenationPoints(u"representation"));
}
BENCHMARK(BM_HyphenationPoints);

void BM_ParseColorMix(benchmark::State& state) {
  // Read as an xcolor expression, this mixes 30% red with blue, then 20% of the result with white,
  // and the leading minus takes the complement.
  for (auto _ : state) benchmark::DoNotOptimize(kolvane::symbols::parseColor(u"-red!30!blue!20"));
}
BENCHMARK(BM_ParseColorMix);

void BM_AtomForCharacter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kolvane::symbols::atomForCharacter(u"\u2264"));
}
BENCHMARK(BM_AtomForCharacter);

}  // namespace
