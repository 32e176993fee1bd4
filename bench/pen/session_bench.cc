// A 20-minute writing session replayed through pen input: 3,000 strokes of 96 samples at
// 240 Hz onto one page, once on a bare host and once on a real editor state. Reports the cost
// per move event and per lift for the first and the last 100 strokes, so a slow-down over a
// long session shows as a difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

#include <sys/resource.h>

#include "editor/editor_state.h"
#include "editor/pen_input.h"
#include "shell/loop.h"

namespace {

using namespace vellumor;
using toolkit::Point;

class BenchLoop : public shell::Loop {
 public:
  TimerId after(std::chrono::milliseconds, std::function<void()> fn) override {
    timers_[++next_] = std::move(fn);
    return next_;
  }
  void cancel(TimerId id) override { timers_.erase(id); }
  void post(std::function<void()> fn) override { fn(); }

 private:
  TimerId next_ = 0;
  std::map<TimerId, std::function<void()>> timers_;
};

class BenchHost : public editor::PenView, public editor::PenPages, public editor::InkTarget {
 public:
  BenchLoop benchLoop;
  editor::PenPage page{&page, false, false, false, false, false, 0, 0, 0, 100000, 0, 0, 0};
  notes::Doc current;
  shell::Loop& loop() override { return benchLoop; }
  bool mounted() const override { return true; }
  bool sheet() const override { return false; }
  std::int64_t nowMicros() override { return 0; }
  double scale() const override { return 1.5; }
  Point offset() const override { return {0, 0}; }
  void setOffset(Point) override {}
  void zoomAt(Point, double) override {}
  void viewChanged() override {}
  editor::PenPage target() const override { return page; }
  void switchTo(Point) override {}
  bool scrollTargetSide(double) override { return false; }
  bool scrollSideAt(Point, double) override { return false; }
  const notes::Doc& doc() const override { return current; }
  void commit(notes::Doc d, bool) override { current = std::move(d); }
  void work() override {}
  void setLiveGrowth(double b, double m) override {
    page.liveBottom = b;
    page.liveMargin = m;
  }
  void repaint() override {}
};

void BM_WritingSession(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  for (auto _ : state) {
    BenchHost host;
    editor::PenInput pen({host, host, host});
    pen.pen.snap = false;
    double moveStart = 0, moveEnd = 0, liftStart = 0, liftEnd = 0;
    long moves = 0;
    double t = 0;
    for (int k = 0; k < 3000; ++k) {
      double x0 = 40 + (k % 20) * 32, y0 = 40 + (k / 20) * 30;
      toolkit::PointerEvent e;
      e.kind = toolkit::PointerKind::Stylus;
      e.hasPressure = true;
      e.pressure = 0.5;
      e.phase = toolkit::PointerPhase::Down;
      e.position = {x0 * 1.5, y0 * 1.5};
      e.timeSeconds = t;
      pen.pointer(e);
      auto m0 = clock::now();
      e.phase = toolkit::PointerPhase::Move;
      for (int i = 1; i < 96; ++i) {
        t += 1.0 / 240;
        double a = i / 96.0;
        e.position = {(x0 + 24 * a) * 1.5, (y0 + 8 * std::sin(a * 9)) * 1.5};
        e.pressure = 0.4 + 0.3 * std::sin(a * 3);
        e.timeSeconds = t;
        pen.pointer(e);
      }
      auto m1 = clock::now();
      e.phase = toolkit::PointerPhase::Up;
      pen.pointer(e);
      auto m2 = clock::now();
      double move = std::chrono::duration<double, std::micro>(m1 - m0).count() / 95;
      double lift = std::chrono::duration<double, std::micro>(m2 - m1).count();
      if (k < 100) moveStart += move / 100, liftStart += lift / 100;
      if (k >= 2900) moveEnd += move / 100, liftEnd += lift / 100;
      moves += 95;
      t += 0.4;
    }
    state.counters["move_us_start"] = moveStart;
    state.counters["move_us_end"] = moveEnd;
    state.counters["lift_us_start"] = liftStart;
    state.counters["lift_us_end"] = liftEnd;
    benchmark::DoNotOptimize(moves);
  }
}
BENCHMARK(BM_WritingSession)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same session through a real editor state: each lift commits into the undo journal and
// schedules the save, the page grows under the pen and the view settles, as on a device.
void BM_WritingSessionOnEditor(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  struct NoBackground final : editor::Background {
    void run(std::function<void()>, std::function<void()>) override {}
  };
  for (auto _ : state) {
    BenchLoop loop;
    NoBackground io;
    editor::InkPageState::Services services;
    services.loop = &loop;
    services.io = &io;
    editor::InkPageState ink(editor::InkPageArgs{}, std::move(services));
    ink.column().setPages({std::make_shared<editor::Pg>(notes::PageEntry::flow())});
    ink.column().setViewport({1280, 760});
    ink.column().viewChanged();
    auto host = editor::editorPenRoles(ink, {}, {});
    editor::PenInput pen(host->roles());
    pen.pen.snap = false;
    auto local = [&](double x, double y) {
      const editor::Pg& pg = *ink.column().pages()[0];
      return Point{(pg.x + x) * ink.column().scale() + ink.column().offset().x, (pg.top + y) * ink.column().scale() + ink.column().offset().y};
    };
    double moveStart = 0, moveEnd = 0, liftStart = 0, liftEnd = 0;
    double t = 0;
    for (int k = 0; k < 3000; ++k) {
      // Lines of writing down a page that keeps growing; the view follows the pen.
      double x0 = 40 + (k % 20) * 32, y0 = 40 + (k / 20) * 30;
      ink.column().setOffsetY(std::min(16.0, 300 - y0 * ink.column().scale()));
      toolkit::PointerEvent e;
      e.kind = toolkit::PointerKind::Stylus;
      e.hasPressure = true;
      e.pressure = 0.5;
      e.phase = toolkit::PointerPhase::Down;
      e.button = 1;
      e.buttons = toolkit::kPrimaryButton;
      e.position = local(x0, y0);
      e.timeSeconds = t;
      pen.pointer(e);
      auto m0 = clock::now();
      e.phase = toolkit::PointerPhase::Move;
      e.button = 0;
      for (int i = 1; i < 96; ++i) {
        t += 1.0 / 240;
        double a = i / 96.0;
        e.position = local(x0 + 24 * a, y0 + 8 * std::sin(a * 9));
        e.pressure = 0.4 + 0.3 * std::sin(a * 3);
        e.timeSeconds = t;
        pen.pointer(e);
      }
      auto m1 = clock::now();
      e.phase = toolkit::PointerPhase::Up;
      e.button = 1;
      e.buttons = 0;
      pen.pointer(e);
      auto m2 = clock::now();
      double move = std::chrono::duration<double, std::micro>(m1 - m0).count() / 95;
      double lift = std::chrono::duration<double, std::micro>(m2 - m1).count();
      if (k < 100) moveStart += move / 100, liftStart += lift / 100;
      if (k >= 2900) moveEnd += move / 100, liftEnd += lift / 100;
      t += 0.4;
    }
    if (ink.column().doc().strokes().size() != 3000) state.SkipWithError("strokes were lost");
    // Every undo step keeps its own list of the page's strokes (shared points, but one stroke
    // record per step and stroke), so this shows how the journal grows on one long page.
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["peak_rss_mb"] = double(use.ru_maxrss) / 1024;
    state.counters["move_us_start"] = moveStart;
    state.counters["move_us_end"] = moveEnd;
    state.counters["lift_us_start"] = liftStart;
    state.counters["lift_us_end"] = liftEnd;
  }
}
BENCHMARK(BM_WritingSessionOnEditor)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
