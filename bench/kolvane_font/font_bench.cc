// Costs of the math font reader: first use of an embedded font, cold outlines, cached lookups.
// Targets: opening Latin Modern Math < 20 ms; all 4,802 of its outlines cold < 250 ms; cached
// lookups constant time.
#include <benchmark/benchmark.h>

#include "kolvane/font/math_font.h"

namespace kf = kolvane::font;

namespace {

std::shared_ptr<const kf::MathFont> freshLatinModern() {
  return kf::MathFont::fromFont(kf::OpenTypeFont::parseStatic(kf::latinModernMathBytes()));
}

// What the first formula pays: open the font, read its MATH constants and map one character.
void BM_FirstUseOfLatinModern(benchmark::State& state) {
  for (auto _ : state) {
    auto font = freshLatinModern();
    benchmark::DoNotOptimize(font->constant("axisHeight"));
    benchmark::DoNotOptimize(font->metrics(font->glyph('x')));
  }
  state.counters["font_bytes"] = static_cast<double>(kf::latinModernMathBytes().size() + kf::stixTwoMathBytes().size());
}
BENCHMARK(BM_FirstUseOfLatinModern)->Unit(benchmark::kMillisecond);

void allOutlinesCold(benchmark::State& state, std::span<const uint8_t> (*bytes)()) {
  int glyphs = 0;
  for (auto _ : state) {
    auto font = kf::OpenTypeFont::parseStatic(bytes());
    glyphs = font->glyphCount();
    for (int g = 0; g < glyphs; ++g) benchmark::DoNotOptimize(font->outline(g).bounds());
  }
  state.counters["glyphs"] = glyphs;
}
void BM_AllOutlinesColdLatinModern(benchmark::State& state) { allOutlinesCold(state, &kf::latinModernMathBytes); }
void BM_AllOutlinesColdStixTwo(benchmark::State& state) { allOutlinesCold(state, &kf::stixTwoMathBytes); }
BENCHMARK(BM_AllOutlinesColdLatinModern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllOutlinesColdStixTwo)->Unit(benchmark::kMillisecond);

// Warm caches on the shared font: each lookup is a map read under the font's lock.
void BM_CachedMetrics(benchmark::State& state) {
  const kf::MathFont& font = kf::MathFont::latinModern();
  for (int g = 0; g < 256; ++g) font.metrics(g);
  int g = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(font.metrics(g));
    g = (g + 1) & 255;
  }
}
BENCHMARK(BM_CachedMetrics);

void BM_CachedGlyphForCodePoint(benchmark::State& state) {
  const kf::MathFont& font = kf::MathFont::latinModern();
  font.glyph('a');
  uint32_t cp = 0x1D44E;
  for (auto _ : state) {
    benchmark::DoNotOptimize(font.glyph(cp));
    cp = cp == 0x1D467 ? 0x1D44E : cp + 1;
  }
}
BENCHMARK(BM_CachedGlyphForCodePoint);

void BM_CachedScriptVariant(benchmark::State& state) {
  const kf::MathFont& font = kf::MathFont::latinModern();
  const int x = font.glyph(0x1D465);
  font.scriptVariant(x, 1);
  for (auto _ : state) benchmark::DoNotOptimize(font.scriptVariant(x, 2));
}
BENCHMARK(BM_CachedScriptVariant);

void BM_Constant(benchmark::State& state) {
  const kf::MathFont& font = kf::MathFont::latinModern();
  for (auto _ : state) benchmark::DoNotOptimize(font.constant("fractionRuleThickness"));
}
BENCHMARK(BM_Constant);

void BM_CachedVerticalStretch(benchmark::State& state) {
  const kf::MathFont& font = kf::MathFont::latinModern();
  const int paren = font.glyph('(');
  font.verticalStretch(paren);
  for (auto _ : state) benchmark::DoNotOptimize(font.verticalStretch(paren));
}
BENCHMARK(BM_CachedVerticalStretch);

}  // namespace
