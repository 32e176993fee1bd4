// Unit and chemistry costs: 200 quantities and equations in one formula (target < 5 ms), a number
// of 1,000 digits (< 1 ms), and a settings change over a record with many declared units, which
// copies only the changed map.
#include <benchmark/benchmark.h>

#include <string>

#include "kolvane/macros/extensions/si_numbers.h"
#include "kolvane/macros/extensions/si_options.h"
#include "kolvane/parser/parser.h"

namespace {

using namespace kolvane;

void BM_ManyQuantitiesAndEquations(benchmark::State& state) {
  std::u16string src;
  for (int i = 0; i < 100; ++i)
    src += u"\\SI{1.2(3)e3}{\\kilo\\metre\\per\\second\\squared}+\\ce{[Cu(NH3)4]^2+ + 2H2O ->[heat] X}";
  for (auto _ : state) benchmark::DoNotOptimize(parseLatex(src));
}
BENCHMARK(BM_ManyQuantitiesAndEquations)->Unit(benchmark::kMillisecond);

void BM_ThousandDigitNumber(benchmark::State& state) {
  std::u16string digits;
  for (int i = 0; i < 1000; ++i) digits += static_cast<char16_t>(u'1' + i % 9);
  digits.insert(500, u".");
  SiOptions o = SiOptions().apply(u"round-mode=figures, round-precision=900, exponent-mode=scientific");
  for (auto _ : state) benchmark::DoNotOptimize(numToTex(digits, o));
}
BENCHMARK(BM_ThousandDigitNumber)->Unit(benchmark::kMicrosecond);

void BM_SettingsChangeWithManyUnits(benchmark::State& state) {
  SiOptions o;
  for (int i = 0; i < 1000; ++i) o = o.declareUnit(u"\\u" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                                       std::u16string(1, static_cast<char16_t>(u'a' + i / 26)),
                                                   u"x", std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(o.apply(u"group-digits=false"));
}
BENCHMARK(BM_SettingsChangeWithManyUnits)->Unit(benchmark::kMicrosecond);

}  // namespace
