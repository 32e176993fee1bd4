/*
 * Times four editor helpers on small fixed inputs: finding a character by position, highlighting a
 * range, planning a snip and reading a picture's size. Each input is built before its loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "editor/pdf_highlight.h"
#include "editor/pdf_text.h"
#include "editor/picture_place.h"
#include "editor/snip_plan.h"

namespace {

using namespace vellumor::editor;

// 5,000 characters in lines of 80 cells of 6 x 12 units.
PdfTextLayer page5k() {
  // Text and rectangles grow together, so index i means the same character in both. The 5,000
  // cells fill 62 lines and half of a 63rd, whose top is at 908.
  std::u16string text;
  std::vector<toolkit::Rect> chars;
  for (int i = 0; i < 5000; ++i) {
    text.push_back(i % 7 == 6 ? u' ' : static_cast<char16_t>(u'a' + i % 26));
    chars.push_back({40.0 + (i % 80) * 6, 40.0 + (i / 80) * 14, 6, 12});
  }
  return PdfTextLayer(std::move(text), std::move(chars), {}, 1018);
}

void CharLookup(benchmark::State& state) {
  const PdfTextLayer t = page5k();
  double y = 40;
  for (auto _ : state) {
    benchmark::DoNotOptimize(t.charAt({300, y}, 40));
    // Steps of half the 14-unit line pitch hit each line at its top and its middle, from 40 to
    // 901, before starting over.
    y = y > 900 ? 40 : y + 7;
  }
}
BENCHMARK(CharLookup);

void HighlightRules(benchmark::State& state) {
  const PdfTextLayer t = page5k();
  std::vector<vellumor::notes::PdfHighlight> hs;
  // Highlights of 6 characters start at every tenth one, in alternating colours. The range 2400 to
  // 2460 below meets numbers 240 to 245, half of them in its own colour.
  for (int i = 0; i < 500; ++i) hs.emplace_back(i % 2 ? 0xFFFEEAB7u : 0xFFBFDBFEu, i * 10, i * 10 + 6, std::vector<vellumor::notes::Rect>{}, "h" + std::to_string(i));
  int n = 0;
  HighlightMaker make{[](std::int64_t, std::int64_t) { return std::vector<vellumor::notes::Rect>{}; },
                      [&n] { return "n" + std::to_string(++n); }};
  for (auto _ : state) benchmark::DoNotOptimize(highlightRange(hs, t.text(), 2400, 2460, 0xFFFEEAB7u, make));
}
BENCHMARK(HighlightRules);

void SnipPlan300Pages(benchmark::State& state) {
  std::vector<SnipSlot> slots;
  for (int i = 0; i < 300; ++i) slots.push_back({0, i * 1038.0, 720, 1018});
  for (auto _ : state) benchmark::DoNotOptimize(planSnip({0, 100000, 720, 120000}, slots));
}
BENCHMARK(SnipPlan300Pages);

void PictureHeader(benchmark::State& state) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; without it the string would end at the first one.
  const std::string jpeg = "\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xc0\0\x11\x08\x02\x58\x03\x20\x03"s;
  for (auto _ : state) benchmark::DoNotOptimize(imageHeaderSize(jpeg));
}
BENCHMARK(PictureHeader);

}  // namespace
