// Painting a 1280 x 720 frame of ~2,000 views with text (target: under 4 ms on one core).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "toolkit/render.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

constexpr int kRows = 40, kCols = 25;  // 1,000 cells of a box and a label, plus the rows

// The switches each remove one painting cost but keep the same views: without text the labels are
// empty, and without fill the boxes have alpha 0.
std::unique_ptr<View> buildTree(bool text = true, double radius = 4, bool fill = true) {
  auto col = std::make_unique<Column>();
  TextStyle style;
  style.size = 10;
  for (int r = 0; r < kRows; ++r) {
    auto row = std::make_unique<Row>();
    for (int c = 0; c < kCols; ++c) {
      auto label = TextView::utf8(text ? "Note " + std::to_string(r * kCols + c) : "", style);
      // The remainders keep the channels in range: red runs from 200 to 254 and blue from 201 to
      // 240. Column 8 gives 56 % 55 = 1, so red 201.
      auto cell = std::make_unique<BoxView>(
          Decoration::filled(Color::fromARGB(fill ? 255 : 0, 200 + (c * 7) % 55, 220, 240 - (r * 3) % 40), radius),
          std::move(label), Insets::all(2));
      row->add(expanded(std::move(cell)));
    }
    col->add(expanded(std::move(row)));
  }
  return col;
}

size_t countViews(const View& v) {
  size_t n = 1;
  for (const auto& c : v.children()) n += countViews(*c);
  return n;
}

// The final 0 leaves a font directory already set in the environment untouched.
void setFonts() { setenv("VELLUMOR_FONT_DIR", TK_FONT_DIR, 0); }

void BM_PaintFrame(benchmark::State& state) {
  setFonts();
  const int64_t kind = state.range(0);
  // Kind 1 drops only the labels, kind 2 only the rounding, and kind 3 both labels and fill.
  auto root = buildTree(kind == 0 || kind == 2, kind == 2 ? 0 : 4, kind != 3);
  // Laid out once before the loop, so only clearing and painting are timed.
  root->layout(Constraints::tight({1280, 720}));
  Image img = Image::create(1280, 720);
  auto canvas = Canvas::forImage(img);
  for (auto _ : state) {
    canvas->clear(colors::kWhite);
    root->paint(*canvas);
  }
  state.counters["views"] = double(countViews(*root));
  // To look at the frame: TK_BENCH_PNG=/tmp/frame.png
  if (const char* png = std::getenv("TK_BENCH_PNG"); png && kind == 0) (void)img.writePng(png);
}
// 0: the frame; 1: without the labels; 2: square corners; 3: the bare tree walk.
BENCHMARK(BM_PaintFrame)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_LayoutFrame(benchmark::State& state) {
  setFonts();
  auto root = buildTree();
  for (auto _ : state) {
    root->markNeedsLayout();
    // The rows are marked as well as the column; cells and labels are not marked here.
    for (auto& row : root->children()) row->markNeedsLayout();
    root->layout(Constraints::tight({1280, 720 + double(state.iterations() % 2)}));
  }
}
BENCHMARK(BM_LayoutFrame)->Unit(benchmark::kMillisecond);

// One cell changed: only its area is repainted.
void BM_PaintDirtyCell(benchmark::State& state) {
  setFonts();
  auto root = buildTree();
  root->layout(Constraints::tight({1280, 720}));
  Image img = Image::create(1280, 720);
  auto canvas = Canvas::forImage(img);
  // Row 20, cell 12 is the one labelled "Note 512", near the middle of the grid.
  View* cell = root->childAt(20)->childAt(12);
  // Converted to root coordinates because painting starts at the root, then widened to whole
  // pixels so partly covered edges fall inside the clip.
  Rect area = cell->rectToRoot(cell->bounds()).roundedOut();
  for (auto _ : state) {
    // Save and restore keep the clip from outliving its pass. The whole tree is still handed to
    // paint, so the time includes whatever walking is needed to reach the cell.
    canvas->save();
    canvas->clipRect(area);
    root->paint(*canvas);
    canvas->restore();
  }
}
BENCHMARK(BM_PaintDirtyCell)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
