// The page text on every keystroke: the controller's setter (change, replace, typing rules) on
// 20k characters with about 2k marks, and what the field rebuilds after it (spans, toolkit
// spans and formula views, Pango layout) on 5k characters.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "rich/markdown.h"
#include "rich/page_text.h"

namespace {

using namespace vellumor::rich;

const bool kFonts = [] {
  setenv("VELLUMOR_FONT_DIR", RICH_FONT_DIR, 0);
  return true;
}();

// Stored notes: headings, lists, tasks, styled words, links and formulas.
std::u16string samplePage(size_t chars) {
  const std::u16string block =
      u"## Cell energy\n"
      u"Cells turn **glucose** into *energy* with ~~some~~ ==oxygen==, see [notes](https://example.org).\n"
      u"- the `ATP` cycle and $x^2 + y$ rates\n"
      u"- [ ] draw the mitochondria \U0001F600\n"
      u"1. glycolysis gives **two** pyruvate\n"
      u"> a quote about the Krebs cycle\n\n";
  std::u16string md;
  while (md.size() < chars) md += block;
  return md;
}

void BM_PageTextKeystroke20K(benchmark::State& state) {
  PageText ctl;
  ctl.load(bulletsForEditor(samplePage(24000)));
  ctl.setFocused(true);
  const int at = static_cast<int>(ctl.text().size() / 2);
  ctl.setSelection(toolkit::TextSelection::collapsed(at));
  const auto start = ctl.snap();
  for (auto _ : state) {
    auto v = ctl.value();
    const int c = v.selection.extent;
    v.text.insert(static_cast<size_t>(c), 1, u'k');
    v.selection = toolkit::TextSelection::collapsed(c + 1);
    ctl.setValue(std::move(v));
    if (ctl.text().size() > start.value.text.size() + 200) {
      state.PauseTiming();
      ctl.restore(start);
      state.ResumeTiming();
    }
  }
  state.counters["chars"] = static_cast<double>(ctl.text().size());
  state.counters["marks"] = static_cast<double>(ctl.marks().size());
}
BENCHMARK(BM_PageTextKeystroke20K)->Unit(benchmark::kMicrosecond);

void BM_BuildText5K(benchmark::State& state) {
  PageText ctl;
  ctl.load(bulletsForEditor(samplePage(5000)));
  ctl.setBlockAir(16);
  toolkit::TextStyle style;
  style.size = 17;
  for (auto _ : state) benchmark::DoNotOptimize(ctl.buildText(style, true));
}
BENCHMARK(BM_BuildText5K)->Unit(benchmark::kMicrosecond);

void BM_LayoutSpans5K(benchmark::State& state) {
  const Styled s = parseMarkdown(bulletsForEditor(samplePage(5000)));
  toolkit::TextStyle style;
  style.size = 17;
  SpanOptions o;
  o.blockAir = 16;
  toolkit::ParagraphStyle para;
  para.maxWidth = 720;
  for (auto _ : state) {
    toolkit::TextLayout layout(toolkitSpans(styledSpans(s, richStyle(style), MdTheme{}, o), style), para);
    benchmark::DoNotOptimize(layout.height());
  }
}
BENCHMARK(BM_LayoutSpans5K)->Unit(benchmark::kMillisecond);

}  // namespace
