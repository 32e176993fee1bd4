// Layout speed: a long formula, an inline formula relaid per keystroke, a paragraph cell, and
// the cost of decorating a box (item lists are shared, so this is a copy of the list only).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "detail/engine.h"
#include "kolvane/layout/layout.h"
#include "kolvane/parser/parser.h"

namespace {

using namespace kolvane;
using namespace kolvane::layout;

// Caches by text like the real shaper, so warm runs measure the layout.
class CachedShaper : public ParagraphTextShaper {
 public:
  ShapedText shape(const std::u16string& text, const TextFont& font) override {
    auto key = text + u'\0' + static_cast<char16_t>(font.hash());
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    return cache_[key] = ShapedText{0.5 * static_cast<double>(text.size()), 0.7, 0.2};
  }

 private:
  std::unordered_map<std::u16string, ShapedText> cache_;
};

std::u16string longFormula() {
  // About 2,000 symbols: sums, fractions, scripts and roots.
  std::u16string s;
  while (s.size() < 4000) s += u"\\frac{a_1+b^2}{\\sqrt{x+y}}+\\sum_{i=1}^{n} x_i^2 - \\left(c+d\\right) = ";
  return s + u"0";
}

void BM_LongFormula(benchmark::State& state) {
  const auto parsed = std::make_shared<const ParseResult>(parseLatex(longFormula()));
  CachedShaper shaper;
  const LayoutOptions options;
  (void)layoutFormula(parsed, options, shaper);
  for (auto _ : state) benchmark::DoNotOptimize(layoutFormula(parsed, options, shaper).root.width);
}
BENCHMARK(BM_LongFormula)->Unit(benchmark::kMillisecond);

void BM_InlineRelayout(benchmark::State& state) {
  CachedShaper shaper;
  const LayoutOptions options;
  const std::u16string src = u"E = mc^2 + \\frac{1}{2}\\alpha x_i";
  (void)renderLatex(src, options, shaper);
  for (auto _ : state) benchmark::DoNotOptimize(renderLatex(src, options, shaper).root.width);
}
BENCHMARK(BM_InlineRelayout)->Unit(benchmark::kMicrosecond);

void BM_ParagraphCell(benchmark::State& state) {
  std::u16string words;
  for (int i = 0; i < 500; ++i) words += u"word" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" ";
  const auto parsed = std::make_shared<const ParseResult>(parseLatex(u"\\text{" + words + u"}"));
  CachedShaper shaper;
  const LayoutOptions options;
  detail::Engine engine(*parsed, options, shaper);
  for (auto _ : state) benchmark::DoNotOptimize(engine.paragraph(parsed->root(), engine.ctx0(), u"p", u"j", 20).height);
}
BENCHMARK(BM_ParagraphCell)->Unit(benchmark::kMillisecond);

void BM_DecorateLargeBox(benchmark::State& state) {
  CachedShaper shaper;
  const Box b = renderLatex(longFormula(), {}, shaper).root;
  for (auto _ : state) benchmark::DoNotOptimize(b.decorate(u"x").itemCount());
}
BENCHMARK(BM_DecorateLargeBox)->Unit(benchmark::kMicrosecond);

}  // namespace
