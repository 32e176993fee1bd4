// Pen moves from the event to a finished frame on the real editor: the note editor view on the
// toolkit host at 1280 x 800 with real fonts, its pen input, its painter and a window image into
// which each frame paints the host's dirty region, as the desktop embedder does. Each pen sample
// is one event, its loop work, the host's frame and the paint.
//
// EventToFrame/N: a page already holding N strokes of handwriting, on which a first word was
// written (the page has grown the room a page being written on keeps); 24 strokes of 96 samples
// (240 Hz) are then written over the ink, lifts included. Reported: p99_ms, mean_ms and max_ms per event,
// the p99 of the moves alone (move_p99_ms), the slowest lift (lift_max_ms) and the dirty area of
// a move (dirty_px, the mean). PEN_BENCH_SLOWEST=1 lists the slowest events.
// EventToFrameLiveStroke/N: one stroke of N samples (N / 240 s of writing) on an empty page;
// p99_ms and mean_ms over its last 200 samples, where the live outline is longest.
// EventToFrameErase/N: the same page of N strokes with 48 more words written across its middle;
// the pen's eraser is then drawn through them in 3 strokes of 160 samples, taking them out a few
// at a time. Reported: p99_ms, mean_ms, max_ms, dirty_px (the mean) and erased (strokes taken).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "editor/ink_page.h"
#include "editor/pen_input.h"
#include "bench_loop.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/text.h"

namespace {

namespace fs = std::filesystem;
using namespace vellumor;
using Clock = std::chrono::steady_clock;

using bench::BenchLoop;

// A word-sized stroke of handwriting at (x, y) in page units: 40 points along a wavy line.
notes::Stroke word(double x, double y, unsigned seed) {
  notes::Stroke s(0xFF111111u);
  const double len = 18 + seed % 23;
  for (int i = 0; i < 40; ++i) {
    const double a = i / 39.0;
    s.points.push_back({x + len * a, y + 5 * std::sin(a * (7 + seed % 5)) + 2 * std::cos(a * 13)});
    s.widths.push_back(1.6 + 0.6 * std::sin(a * 3 + seed));
  }
  return s;
}

// Lines of words down the page; past a full page the lines are written over again, a little
// shifted, as a page that is filled and written between.
notes::StrokeList handwriting(int count) {
  notes::StrokeList out;
  for (int k = 0; k < count; ++k) {
    const int perLine = 16, lines = 36;
    const int line = (k / perLine) % lines, layer = k / (perLine * lines);
    const double x = 30 + (k % perLine) * 42 + layer * 7 % 40, y = 40 + line * 26 + layer * 3 % 20;
    out.push_back(word(x, y, unsigned(k)));
  }
  return out;
}

struct Editor {
  BenchLoop loop;
  fs::path dir;
  std::unique_ptr<toolkit::Image> window = std::make_unique<toolkit::Image>();
  editor::InkPage* page = nullptr;
  double clock = 0;  // event and frame time, seconds
  std::string error;

  explicit Editor(int strokes) {
    std::string tmpl = (fs::temp_directory_path() / "pen-frame-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    toolkit::Host& host = toolkit::Host::instance();
    host.reset();
    host.setViewport(1280, 800, 1);
    editor::InkPageArgs args;
    args.dir = dir;
    args.title = "Bench";
    auto view = std::make_unique<editor::InkPage>(std::move(args), nullptr, loop);
    page = view.get();
    host.setRoot(std::move(view));
    const auto opened = Clock::now();
    while (!ready() && Clock::now() - opened < std::chrono::seconds(20)) frame();
    if (!ready()) {
      error = "the note did not open";
      return;
    }
    editor::InkPageState& s = page->state();
    s.column().enter(s.column().pages().front());
    if (strokes > 0) s.journal().commit(s.column().doc().withStrokes(handwriting(strokes)));
    // The page takes the height its ink needs before the writing starts, as an opened note has.
    settle();
  }
  ~Editor() {
    toolkit::Host::instance().reset();
    loop.pump();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Frames on the clock until what moves has come to rest (at most 10 s of them).
  void settle() {
    for (int i = 0; i < 600 && (i < 10 || toolkit::Host::instance().wantsFrame()); ++i) {
      clock += 1.0 / 60;
      frame();
    }
  }
  bool ready() const {
    const auto& s = page->state();
    return s.loaded() && s.revealed() && s.column().scale() > 0 && !s.column().pages().empty();
  }
  // One frame as the window shows it: what the loop holds, the host's frame, the damage painted.
  void frame() {
    loop.pump();
    toolkit::Host& host = toolkit::Host::instance();
    host.frame(clock);
    toolkit::renderHostDamage(host, *window, toolkit::colors::kWhite);
  }
  toolkit::Point at(double x, double y) const {
    const auto& s = page->state();
    const editor::Pg& pg = *s.column().pages().front();
    const toolkit::Rect area = page->pageArea();
    return {area.x + (pg.x + x) * s.column().scale() + s.column().offset().x, area.y + (pg.top + y) * s.column().scale() + s.column().offset().y};
  }
  // One pen event and the frame it brings, in milliseconds; the dirty area it left in `px`.
  double event(toolkit::PointerPhase phase, toolkit::Point p, double pressure, double* px = nullptr) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Stylus;
    e.phase = phase;
    e.position = p;
    e.pointerId = 7;
    e.button = phase == toolkit::PointerPhase::Move ? 0 : 1;
    e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
    e.pressure = pressure;
    e.hasPressure = true;
    clock += 1.0 / 240;
    e.timeSeconds = clock;
    toolkit::Host& host = toolkit::Host::instance();
    const auto t0 = Clock::now();
    host.pointer(e);
    loop.pump();
    host.frame(clock);
    if (px) {
      double area = 0;
      for (const toolkit::Rect& r : host.dirtyRegion()) area += r.width * r.height;
      *px = area;
    }
    toolkit::renderHostDamage(host, *window, toolkit::colors::kWhite);
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
};

bool fonts() {
  ::setenv("VELLUMOR_FONT_DIR", PEN_BENCH_FONT_DIR, 0);
  return bool(toolkit::loadFontFolder(PEN_BENCH_FONT_DIR));
}

void report(benchmark::State& st, std::vector<double> ms) {
  if (ms.empty()) return;
  double sum = 0;
  for (double v : ms) sum += v;
  std::sort(ms.begin(), ms.end());
  st.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  st.counters["mean_ms"] = sum / double(ms.size());
  st.counters["max_ms"] = ms.back();
}

void EventToFrame(benchmark::State& st) {
  if (!fonts()) return st.SkipWithError("no fonts");
  for (auto _ : st) {
    Editor ed(int(st.range(0)));
    if (!ed.error.empty()) return st.SkipWithError(ed.error.c_str());
    // A first word, not timed: the page takes the room below its ink that a page being
    // written on keeps (it grows once, over a few frames).
    ed.event(toolkit::PointerPhase::Down, ed.at(60, 120), 0.5);
    for (int i = 1; i < 40; ++i) ed.event(toolkit::PointerPhase::Move, ed.at(60 + i, 120 + 4 * std::sin(i * 0.4)), 0.5);
    ed.event(toolkit::PointerPhase::Up, ed.at(100, 120), 0.5);
    ed.settle();
    std::vector<double> times, moveTimes;
    double dirty = 0, lifts = 0;
    long moves = 0;
    for (int k = 0; k < 24; ++k) {
      // Words written across the middle of the page, over the stored ink.
      const double x0 = 60 + (k % 8) * 70, y0 = 200 + (k / 8) * 90;
      times.push_back(ed.event(toolkit::PointerPhase::Down, ed.at(x0, y0), 0.5));
      for (int i = 1; i < 96; ++i) {
        const double a = i / 96.0;
        double px = 0;
        times.push_back(ed.event(toolkit::PointerPhase::Move, ed.at(x0 + 50 * a, y0 + 10 * std::sin(a * 11)),
                                 0.4 + 0.3 * std::sin(a * 3), &px));
        moveTimes.push_back(times.back());
        dirty += px;
        ++moves;
      }
      times.push_back(ed.event(toolkit::PointerPhase::Up, ed.at(x0 + 50, y0 + 10 * std::sin(11.0)), 0.5));
      lifts = std::max(lifts, times.back());
      for (int f = 0; f < 6; ++f) ed.frame();  // the pen in the air between words
    }
    const std::size_t want = st.range(0) + 25;
    if (ed.page->state().column().doc().strokes().size() != want) st.SkipWithError("strokes were lost");
    if (std::getenv("PEN_BENCH_SLOWEST")) {
      std::vector<std::pair<double, int>> slow;
      for (std::size_t i = 0; i < times.size(); ++i) slow.push_back({times[i], int(i)});
      std::sort(slow.rbegin(), slow.rend());
      for (std::size_t i = 0; i < std::min<std::size_t>(40, slow.size()); ++i)
        std::fprintf(stderr, "event %d (%d of its stroke): %.2f ms\n", slow[i].second, slow[i].second % 97, slow[i].first);
    }
    report(st, times);
    st.counters["dirty_px"] = dirty / double(std::max(1L, moves));
    st.counters["lift_max_ms"] = lifts;
    std::sort(moveTimes.begin(), moveTimes.end());
    if (!moveTimes.empty()) st.counters["move_p99_ms"] = moveTimes[moveTimes.size() * 99 / 100];
  }
}
BENCHMARK(EventToFrame)->Arg(0)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void EventToFrameLiveStroke(benchmark::State& st) {
  if (!fonts()) return st.SkipWithError("no fonts");
  for (auto _ : st) {
    Editor ed(0);
    if (!ed.error.empty()) return st.SkipWithError(ed.error.c_str());
    ed.page->pen()->pen.snap = false;
    const int n = int(st.range(0));
    std::vector<double> times;
    // Cursive lines across the page and back down it, never lifting.
    auto pos = [&](int i) {
      const double u = i * 0.9;  // units along the writing
      const int line = int(u / 600) % 20;
      const double x = 40 + std::fmod(u, 600);
      return ed.at(x + 4 * std::sin(u * 0.7), 60 + line * 30 + 8 * std::sin(u * 0.31));
    };
    ed.event(toolkit::PointerPhase::Down, pos(0), 0.5);
    for (int i = 1; i < n; ++i) {
      const double ms = ed.event(toolkit::PointerPhase::Move, pos(i), 0.45 + 0.2 * std::sin(i * 0.05));
      if (i >= n - 200) times.push_back(ms);
    }
    ed.event(toolkit::PointerPhase::Up, pos(n - 1), 0.5);
    report(st, times);
  }
}
BENCHMARK(EventToFrameLiveStroke)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);

void EventToFrameErase(benchmark::State& st) {
  if (!fonts()) return st.SkipWithError("no fonts");
  for (auto _ : st) {
    Editor ed(int(st.range(0)));
    if (!ed.error.empty()) return st.SkipWithError(ed.error.c_str());
    editor::InkPageState& s = ed.page->state();
    notes::StrokeList strokes = s.column().doc().strokes();
    for (int k = 0; k < 48; ++k) strokes.push_back(word(60 + (k % 16) * 36, 200 + (k / 16) * 90, unsigned(k)));
    s.journal().commit(s.column().doc().withStrokes(std::move(strokes)));
    ed.settle();
    const std::size_t before = s.column().doc().strokes().size();
    ed.page->pen()->tool = editor::Tool::eraser;
    std::vector<double> times;
    double dirty = 0;
    long moves = 0;
    for (int row = 0; row < 3; ++row) {
      const double y = 200 + row * 90;
      times.push_back(ed.event(toolkit::PointerPhase::Down, ed.at(50, y), 0.5));
      for (int i = 1; i < 160; ++i) {
        double px = 0;
        times.push_back(ed.event(toolkit::PointerPhase::Move, ed.at(50 + 3.7 * i, y + 3 * std::sin(i * 0.3)), 0.5, &px));
        dirty += px;
        ++moves;
      }
      times.push_back(ed.event(toolkit::PointerPhase::Up, ed.at(50 + 3.7 * 160, y), 0.5));
      for (int f = 0; f < 6; ++f) ed.frame();
    }
    const std::size_t after = s.column().doc().strokes().size();
    if (after + 24 > before) st.SkipWithError("the eraser took too few strokes");
    report(st, times);
    st.counters["dirty_px"] = dirty / double(std::max(1L, moves));
    st.counters["erased"] = double(before - after);
  }
}
BENCHMARK(EventToFrameErase)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
