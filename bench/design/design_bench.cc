// Frame costs of the design system: the word painter, the dock's hover glide, opening a menu.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "shell/ds_button.h"
#include "shell/ds_menu.h"
#include "shell/ds_popup_host.h"
#include "shell/word_mark.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"
#include "toolkit/render.h"

using namespace vellumor::shell;
using namespace toolkit;

namespace {

const bool kEnv = [] {
  setenv("VELLUMOR_FONT_DIR", DS_FONT_DIR, 0);
  return true;
}();

// One intro frame at 560 px: the growing end is outlined anew, finished chunks come from cache.
void BM_WordPainterFrame(benchmark::State& state) {
  const IntroWord& w = sharedWord();
  double v = w.total * double(state.range(0)) / 100;
  WordPainter p(w, [&] { return v; }, [] { return 1.0; });
  Size size{560, 560 * w.bounds.height / w.bounds.width};
  Image img = Image::create(560, int(size.height) + 1);
  auto canvas = Canvas::forImage(img);
  p.paint(*canvas, size);  // warm the caches
  for (auto _ : state) {
    v += 1e-4;
    if (v > w.total) v = w.total * double(state.range(0)) / 100;
    canvas->clear(colors::kWhite);
    p.paint(*canvas, size);
  }
}
BENCHMARK(BM_WordPainterFrame)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Hovering along a dock row: a frame of glide ticks, layout and paint.
void BM_DockHoverFrame(benchmark::State& state) {
  Host& h = Host::instance();
  h.reset();
  auto row = std::make_unique<Row>();
  row->setFillMainAxis(false);
  for (int i = 0; i < 10; ++i) row->add(dockButton("Tool " + std::to_string(i), Icon{glyphs::kPen}, [] {}));
  h.setViewport(800, 100, 1);
  h.setRoot(std::make_unique<Align>(Alignment::topLeft(), std::make_unique<HoverGlide>(std::move(row))));
  h.frame(0);
  double t = 0;
  int i = 0;
  for (auto _ : state) {
    PointerEvent e;
    e.position = {22.0 + 44 * (i++ % 10), 22};
    h.pointer(e);
    t += 1.0 / 60;
    h.frame(t);
    benchmark::DoNotOptimize(renderHost(h));
  }
  h.reset();
}
BENCHMARK(BM_DockHoverFrame)->Unit(benchmark::kMillisecond);

// Opening a menu: opening, the 120 ms transition's frames, paint, and closing it.
void BM_MenuOpen(benchmark::State& state) {
  Host& h = Host::instance();
  h.reset();
  auto nav = std::make_unique<Navigator>();
  Navigator* n = nav.get();
  auto anchor = std::make_unique<SizedBox>(40.0, 40.0);
  View* a = anchor.get();
  n->push(std::make_unique<Align>(Alignment::center(), std::move(anchor)));
  h.setViewport(1000, 800, 1);
  h.setRoot(std::move(nav));
  h.frame(0);
  std::vector<DsMenuItem<int>> items(6);
  for (int i = 0; i < 6; ++i) {
    items[size_t(i)].value = i;
    items[size_t(i)].label = "Entry " + std::to_string(i);
    items[size_t(i)].icon = Icon{glyphs::kPencil};
  }
  items[5].danger = true;
  double t = 0;
  for (auto _ : state) {
    showDsMenu<int>(a, items, [](std::optional<int>) {});
    for (int f = 0; f < 8; ++f) {
      t += 1.0 / 60;
      h.frame(t);
      benchmark::DoNotOptimize(renderHost(h));
    }
    DsPopupHost::of(a)->close();
    t += 1;
    h.frame(t);
  }
  h.reset();
}
BENCHMARK(BM_MenuOpen)->Unit(benchmark::kMillisecond);

// At rest nothing ticks: a frame finds no work and asks for no other.
void BM_IdleFrame(benchmark::State& state) {
  Host& h = Host::instance();
  h.reset();
  h.setViewport(400, 300, 1);
  h.setRoot(std::make_unique<DsButton>("Idle", [] {}));
  h.frame(0);
  double t = 0;
  int wakeups = 0;
  for (auto _ : state) {
    t += 1.0 / 60;
    h.frame(t);
    wakeups += h.hasActiveTickers() ? 1 : 0;
  }
  state.counters["tickers_active"] = wakeups;
  h.reset();
}
BENCHMARK(BM_IdleFrame);

}  // namespace

BENCHMARK_MAIN();
