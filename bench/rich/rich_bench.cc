// Targets: replace + normalize per keystroke < 1 ms on 20k characters with 2k marks;
// toMarkdown of 50 KB < 30 ms; styledSpans of 5k characters < 2 ms.
#include <benchmark/benchmark.h>

#include <random>

#include "rich/edit.h"
#include "rich/markdown.h"
#include "rich/spans.h"

namespace {

using namespace vellumor::rich;

// A page of ordinary notes: headings, lists, paragraphs with styles, links and formulas.
Styled samplePage(size_t chars, size_t marks) {
  // The fixed seed makes every run build the same page, so timings from different runs compare the
  // same work.
  std::mt19937 rng(42);
  const std::u16string words[] = {u"note", u"the", u"cell", u"energy", u"mitosis", u"x", u"graph", u"2024",
                                  u"\u00FCber", u"\U0001F600", u"(see)", u"a*b", u"end."};
  std::u16string text;
  int line = 0;
  while (text.size() < chars) {
    if (line % 12 == 0) text += u"Chapter heading";
    else if (line % 5 == 1) text += u"\u2022 ";
    else if (line % 7 == 2) text += u"\uE45E ";
    for (int w = 0; w < 12; ++w) {
      text += words[rng() % std::size(words)];
      // With w running from 0 to 11 only w = 4 passes, so each line gets one placeholder
      // character.
      text += w % 9 == 4 ? u"\uFFFC " : u" ";
    }
    text += u'\n';
    ++line;
  }
  // The loop overshoots by part of a line, so the text is cut to length before any mark offset is
  // computed from it.
  text.resize(chars);
  std::vector<Mark> ms;
  const auto lines = linesOf(text);
  // The step of 12 matches the heading test above, so these marks fall on the heading lines.
  for (size_t i = 0; i < lines.size(); i += 12) ms.push_back(Mark{Kind::heading, lines[i].start, lines[i].end, 1});
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == kFormulaChar) ms.push_back(Mark{Kind::formula, static_cast<int>(i), static_cast<int>(i) + 1, u"x^2"});
  const Kind inl[] = {Kind::bold, Kind::italic, Kind::strike, Kind::code, Kind::highlight, Kind::color, Kind::link};
  // Heading and formula marks count towards the total; random inline marks only fill up the rest.
  while (ms.size() < marks) {
    // Stopping 10 short keeps every mark inside the text: for 20,000 characters s is at most
    // 19,989 and the end at most 19,997. It needs chars above 10.
    const int s = static_cast<int>(rng() % (chars - 10));
    const Kind k = inl[rng() % std::size(inl)];
    Value v;
    if (k == Kind::highlight) v = kDefaultHighlight;
    if (k == Kind::color) v = Color{0xFF4F7CF7};
    if (k == Kind::link) v = std::u16string(u"https://example.org/page");
    ms.push_back(Mark{k, s, s + 1 + static_cast<int>(rng() % 8), v});
  }
  return Styled{text, normalize(text, ms)};
}

void BM_ReplaceNormalizeKeystroke(benchmark::State& state) {
  Styled s = samplePage(20000, 2000);
  std::mt19937 rng(1);
  benchmark::DoNotOptimize(s.marks.size());
  for (auto _ : state) {
    const int at = static_cast<int>(rng() % s.text.size());
    // Every pass edits the same unchanged page and drops the result, so the text doesn't grow and
    // each keystroke costs the same however many iterations run.
    Styled next = replace(s, at, at, u"k", stylesAt(s, at, at));
    benchmark::DoNotOptimize(next);
  }
  state.counters["marks"] = static_cast<double>(s.marks.size());
}
BENCHMARK(BM_ReplaceNormalizeKeystroke)->Unit(benchmark::kMicrosecond);

void BM_ToMarkdown50KB(benchmark::State& state) {
  const Styled s = samplePage(24 * 1024, 1500);  // about 50 KB stored
  // Declared outside the loop so that the last result can still be measured for the file size
  // counter.
  std::u16string md;
  for (auto _ : state) {
    md = toMarkdown(s);
    benchmark::DoNotOptimize(md);
  }
  state.counters["file_kb"] = static_cast<double>(toUtf8(md).size()) / 1024;
}
BENCHMARK(BM_ToMarkdown50KB)->Unit(benchmark::kMillisecond);

void BM_ParseMarkdown50KB(benchmark::State& state) {
  // The Markdown is produced once, before timing starts, so only the parser is measured.
  const std::u16string md = toMarkdown(samplePage(24 * 1024, 1500));
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkdown(md));
}
BENCHMARK(BM_ParseMarkdown50KB)->Unit(benchmark::kMillisecond);

// Reading a note whose one line is made of half-made inline forms (link texts holding code,
// unclosed tags, colours and delimiters), from 16 KB to 1 MB: the time must grow linearly.
void BM_ParseAdversarialInline(benchmark::State& state) {
  const std::u16string runs[] = {u"[`e`<", u"[<code>", u"[`a`](", u"<mark style=\"background:#aabbcc\">x",
                                 u"<b>y", u"*a **b ~~c ==d $e _f", u"[[[`]`", u"[<code>x</code>"};
  std::u16string text = u"**bold** ";
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  // Each fragment is repeated 64 times before the next takes over, so the first one alone gives
  // 320 characters of openings that are never closed. After all eight the cycle starts again.
  for (std::size_t i = 0; text.size() < size; ++i) text += runs[(i / 64) % std::size(runs)];
  text += u" **after**";
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkdown(text));
  state.SetComplexityN(state.range(0));
  // Doubled because a char16_t takes two bytes, while the complexity fit above counts characters.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
// Runs at 16, 64, 256 and 1,024 Ki characters, and the fit to oN shows how far the times stray
// from a straight line.
BENCHMARK(BM_ParseAdversarialInline)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The 80-character line that took seconds with a backtracking reader.
void BM_ParseLinkCodeRun16(benchmark::State& state) {
  std::u16string text = u"**bold** ";
  for (int i = 0; i < 16; ++i) text += u"[`e`<";
  text += u" **after**";
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkdown(text));
}
BENCHMARK(BM_ParseLinkCodeRun16)->Unit(benchmark::kMicrosecond);

void BM_StyledSpans5K(benchmark::State& state) {
  const Styled s = samplePage(5000, 500);
  TextStyle base;
  base.fontSize = 17;
  SpanOptions o;
  o.blockAir = 16;
  for (auto _ : state) benchmark::DoNotOptimize(styledSpans(s, base, MdTheme{}, o));
}
BENCHMARK(BM_StyledSpans5K)->Unit(benchmark::kMicrosecond);

}  // namespace
