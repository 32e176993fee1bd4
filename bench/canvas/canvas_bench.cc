// A large canvas: 1,000 cards and 2,000 edges. Goals: recording a change (encode and clone)
// under 10 ms, a hover hit test under 1 ms, a scene paint under 16 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "canvas/canvas_editor_state.h"
#include "canvas/canvas_paint.h"
#include "toolkit/canvas.h"

using namespace vellumor::canvas;

namespace {

std::string name(const char* prefix, int i) {
  std::string s = prefix;
  s += std::to_string(i);
  return s;
}

// Gives each benchmark the same board: 40 nodes to a row, and edges drawn from a generator with a
// fixed seed, so runs can be compared.
CanvasDoc bigDoc() {
  std::mt19937 rng(7);
  CanvasDoc d;
  for (int i = 0; i < 1000; ++i) {
    CNode n;
    n.id = name("n", i);
    n.type = i % 50 == 0 ? "group" : "text";
    // i / 40 is an integer division that gives the row: node 85 is in column 5 of row 2, at x
    // 1500, y 320.
    double x = (i % 40) * 300, y = (i / 40) * 160;
    n.rect = {x, y, x + 260, y + 80};
    n.text = name("Card number ", i);
    if (n.type == "group") n.label = name("Group ", i);
    d.nodes.push_back(std::move(n));
  }
  for (int i = 0; i < 2000; ++i) {
    CEdge e;
    e.id = name("e", i);
    e.fromNode = name("n", int(rng() % 1000));
    e.toNode = name("n", int(rng() % 1000));
    e.label = i % 10 == 0 ? "label" : "";
    d.edges.push_back(std::move(e));
  }
  return d;
}

// Answers with constants, keeps the clock at 0 and drops timer callbacks, so no real timer or text
// measuring enters the timings.
class NullPlatform : public CanvasPlatform {
 public:
  double nowMs() const override { return 0; }
  double cardTextHeight(const std::string&, double) const override { return 23; }
  void startPressTimer(int, std::function<void()>) override {}
  void cancelPressTimer() override {}
  void startGlideTicks() override {}
  void stopGlideTicks() override {}
};

void BM_RecordChange(benchmark::State& state) {
  NullPlatform platform;
  CanvasEditorState st(bigDoc(), [](const CanvasDoc&) {}, platform);
  double x = 0;
  for (auto _ : state) {
    // The left edge takes a new value on each pass, so each push() meets a changed document.
    st.doc.nodes[5].rect.left = (x += 1);
    st.push();
  }
}
BENCHMARK(BM_RecordChange)->Unit(benchmark::kMillisecond);

void BM_HoverHitTest(benchmark::State& state) {
  NullPlatform platform;
  CanvasEditorState st(bigDoc(), [](const CanvasDoc&) {}, platform);
  st.setSize(1600, 1000);
  PointerInput e;
  double x = 0;
  for (auto _ : state) {
    // Steps of 37 move the pointer to other places from pass to pass, and fmod keeps it within the
    // 1600 wide view.
    e.position = {std::fmod(x += 37, 1600), 500};
    st.onHover(e);
    benchmark::DoNotOptimize(st.edgeAt(st.view.toCanvas(e.position)));
  }
}
BENCHMARK(BM_HoverHitTest)->Unit(benchmark::kMicrosecond);

void BM_PaintScene(benchmark::State& state) {
  setenv("VELLUMOR_FONT_DIR", CANVAS_FONT_DIR, 0);
  CanvasDoc doc = bigDoc();
  toolkit::Image img = toolkit::Image::create(1600, 1000);
  auto canvas = toolkit::Canvas::forImage(img);
  TextCache texts;
  SceneInput s;
  s.doc = &doc;
  // Benchmark arguments are integers, so the zoom is given in percent: 25 becomes 0.25.
  double scale = state.range(0) / 100.0;
  for (auto _ : state) {
    // Without save() and restore() the scale would multiply from one pass to the next.
    canvas->save();
    canvas->scale(scale, scale);
    paintScene(*canvas, s, texts);
    canvas->restore();
  }
}
// Zoom 1 (a working view) and 0.25 (the whole board in view, half of the cards on screen).
BENCHMARK(BM_PaintScene)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
