#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "editor/eraser.h"
#include "editor/ink_shape.h"
#include "editor/lasso.h"
#include "editor/pen_model.h"
#include "editor/pen_shapes.h"

namespace {

using namespace vellumor::editor;
using toolkit::Point;

// A handwriting-like loop sampled at 240 Hz: 3,000 samples is 12.5 s of writing.
Point penAt(int i) {
  double t = i / 240.0;
  return {100 + 40 * t + 18 * std::sin(t * 11), 300 + 25 * std::sin(t * 7.3) + 8 * std::cos(t * 23)};
}

// The live stroke as the editor keeps it: committed points, then the provisional tail.
void BM_ModelSample(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    InkModel model(penAt(0), 0, 2, 1.5);
    std::vector<Point> points{penAt(0)};
    std::vector<double> widths{2};
    size_t committed = 1;
    std::vector<InkSample> out;
    state.ResumeTiming();
    for (int i = 1; i < 3000; ++i) {
      points.resize(committed);
      widths.resize(committed);
      out.clear();
      model.move(penAt(i), std::int64_t(i) * 4167, 2, out);
      for (const InkSample& s : out) {
        Point d = s.point - points.back();
        if (d.length() < 0.3) continue;
        points.push_back(clampToPaper(s.point, false, false));
        widths.push_back(s.width);
      }
      committed = points.size();
      out.clear();
      model.tail(out);
      for (const InkSample& s : out) {
        points.push_back(s.point);
        widths.push_back(s.width);
      }
      benchmark::DoNotOptimize(model.ahead());
    }
    benchmark::DoNotOptimize(points.data());
  }
  state.SetItemsProcessed(state.iterations() * 2999);
}
BENCHMARK(BM_ModelSample)->Unit(benchmark::kMillisecond);

void BM_LiveOutline3000(benchmark::State& state) {
  std::vector<Point> points;
  std::vector<double> widths;
  for (int i = 0; i < 3000; ++i) {
    points.push_back(penAt(i));
    widths.push_back(2 + 0.5 * std::sin(i / 40.0));
  }
  for (auto _ : state) {
    std::vector<double> w = widths;
    thinEndsInPlace(points, w);
    benchmark::DoNotOptimize(strokeOutline(points, w));
  }
}
BENCHMARK(BM_LiveOutline3000)->Unit(benchmark::kMicrosecond);

// Arg: 0 a wobbly wave (the frequency search), 1 a noisy circle (polygon test, then the
// template matcher), 2 a letter S (the recursive Bezier fit), 3 a long scribble that fits
// nothing.
void BM_SnapStroke(benchmark::State& state) {
  Points p;
  const double pi = std::numbers::pi;
  switch (state.range(0)) {
    case 0:
      for (int i = 0; i < 2000; ++i) p.push_back({100 + i * 0.3, 300 + 40 * std::sin(i / 60.0) + 3 * std::sin(i * 0.9)});
      break;
    case 1:
      for (int i = 0; i <= 1500; ++i) {
        double a = i * 2 * pi / 1500, r = 120 + 4 * std::sin(i * 0.7);
        p.push_back({300 + r * std::cos(a), 300 + r * std::sin(a)});
      }
      break;
    case 2:
      for (int i = 0; i <= 1000; ++i) {
        double a = (-30 - 240.0 * i / 1000) * pi / 180;
        p.push_back({300 + 50 * std::cos(a), 250 + 50 * std::sin(a)});
      }
      for (int i = 1; i <= 1000; ++i) {
        double a = (-90 + 240.0 * i / 1000) * pi / 180;
        p.push_back({300 + 50 * std::cos(a), 350 + 50 * std::sin(a)});
      }
      break;
    default:
      for (int i = 0; i < 3000; ++i) p.push_back({300 + 200 * std::sin(i * 0.013) * std::cos(i * 0.0021), 300 + 150 * std::sin(i * 0.017)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(snapStroke(p));
}
BENCHMARK(BM_SnapStroke)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

vellumor::notes::Doc bigDoc() {
  std::vector<vellumor::notes::Stroke> strokes;
  for (int k = 0; k < 10000; ++k) {
    vellumor::notes::Stroke s(0xFF111111u);
    double x0 = (k % 100) * 7.0, y0 = (k / 100) * 30.0;
    for (int i = 0; i < 40; ++i) {
      s.points.push_back({x0 + i * 0.4, y0 + 5 * std::sin(i / 4.0)});
      s.widths.push_back(2);
    }
    strokes.push_back(std::move(s));
  }
  return vellumor::notes::Doc(std::make_shared<const vellumor::notes::StrokeList>(std::move(strokes)),
                              std::make_shared<const std::vector<vellumor::notes::TextBox>>(),
                              std::make_shared<const std::vector<vellumor::notes::PdfHighlight>>(),
                              std::make_shared<const vellumor::notes::StrokeList>(),
                              std::make_shared<const std::vector<vellumor::notes::Picture>>());
}

// Args: rub out (1) or whole lines (0); over ink (1) or over empty paper (0). A hit builds the
// page's new stroke list, which copies every stroke of the page.
void BM_Eraser10k(benchmark::State& state) {
  auto doc = bigDoc();
  bool rub = state.range(0) != 0;
  vellumor::notes::Point at = state.range(1) ? vellumor::notes::Point{350.5, 1500.5} : vellumor::notes::Point{740, 1515};
  for (auto _ : state) benchmark::DoNotOptimize(eraseAt(doc, at, rub ? 10 : 12, rub, false, std::nullopt));
}
BENCHMARK(BM_Eraser10k)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

// A press rubbing across inked lines: every move erases something, and the next move asks
// about the page's new stroke list. Reports the cost per move; args as above, over ink.
void BM_EraserPress10k(benchmark::State& state) {
  const auto start = bigDoc();
  bool rub = state.range(0) != 0;
  std::int64_t moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    vellumor::notes::Doc doc = start;
    state.ResumeTiming();
    for (int i = 0; i < 60; ++i) {
      vellumor::notes::Point at{350.5 + i * 1.5, 1200.5 + i * 10.0};
      if (auto r = eraseAt(doc, at, rub ? 10 : 12, rub, false, std::nullopt)) doc = std::move(r->doc);
      ++moves;
    }
    benchmark::DoNotOptimize(doc);
  }
  // Moves per second; the time column is for 60 moves.
  state.SetItemsProcessed(moves);
}
BENCHMARK(BM_EraserPress10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Lasso10k(benchmark::State& state) {
  auto doc = bigDoc();
  std::vector<vellumor::notes::Point> loop;
  for (int i = 0; i < 400; ++i) {
    double a = i * 2 * std::numbers::pi / 400;
    loop.push_back({350 + 300 * std::cos(a), 1500 + 1200 * std::sin(a)});
  }
  for (auto _ : state) benchmark::DoNotOptimize(lassoPick(doc, loop));
}
BENCHMARK(BM_Lasso10k)->Unit(benchmark::kMillisecond);

}  // namespace
