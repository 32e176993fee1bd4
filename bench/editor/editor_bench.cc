#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <string>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/editor_state.h"
#include "notes/note_files.h"
#include "notes/pdf_pages.h"
#include "shell/loop.h"

namespace {

using namespace vellumor;
using namespace vellumor::editor;

// A loop whose timers never fire: the benchmarks measure the synchronous work only.
class IdleLoop final : public shell::Loop {
 public:
  TimerId after(std::chrono::milliseconds, std::function<void()>) override { return ++next_; }
  void cancel(TimerId) override {}
  void post(std::function<void()>) override {}

 private:
  TimerId next_ = 0;
};

class NoBackground final : public Background {
 public:
  void run(std::function<void()>, std::function<void()>) override {}
};

struct Column {
  IdleLoop loop;
  NoBackground io;
  std::unique_ptr<InkPageState> state;

  explicit Column(int pages) {
    InkPageState::Services s;
    s.loop = &loop;
    s.io = &io;
    state = std::make_unique<InkPageState>(InkPageArgs{}, std::move(s));
    std::vector<PgRef> column;
    for (int i = 0; i < pages; ++i) {
      auto pg = std::make_shared<Pg>(notes::PageEntry::pdfPage("source/a.pdf", i));
      pg->fixedHeight = 1018.08;
      pg->pdfPage = PdfPageRef{1, i, 612, 792};
      column.push_back(pg);
    }
    state->column().setPages(std::move(column));
    state->column().setViewport({1280, 760});
    state->column().viewChanged();
  }
};

void BM_ViewChangeThousandPages(benchmark::State& st) {
  Column c(1000);
  double y = 0;
  for (auto _ : st) {
    y += 37;
    c.state->column().setOffsetY(-(static_cast<long>(y) % 900000));
    c.state->column().viewChanged();
  }
}
BENCHMARK(BM_ViewChangeThousandPages);

void BM_MultiplyHighlights(benchmark::State& st) {
  const int w = 2000, h = 2828;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4, 0xFF);
  std::vector<notes::PdfHighlight> marks;
  for (int i = 0; i < 50; ++i) {
    const double top = 20 + i * 19.0;
    marks.emplace_back(0xFFFEEAB7u, i * 10, i * 10 + 9,
                       std::vector<notes::Rect>{{40, top, 680, top + 14}, {40, top + 8, 400, top + 22}});
  }
  for (auto _ : st) {
    multiplyHighlights(px.data(), w, h, {0, 0, 720, 1018.08}, marks);
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_MultiplyHighlights)->Unit(benchmark::kMillisecond);

// A page that already holds n strokes takes one more: the commit copies the list's table of
// n / 64 chunks and its last chunk, so the cost barely grows with n.
void BM_CommitStroke(benchmark::State& st) {
  Column c(1);
  c.state->column().pages()[0]->pdfPage.reset();
  std::vector<notes::Stroke> strokes;
  for (int i = 0; i < st.range(0); ++i) {
    notes::Stroke s(0xFF111111u);
    s.points = {{10, 10.0 + i}, {200, 10.0 + i}};
    s.widths = {2, 2};
    strokes.push_back(s);
  }
  const notes::Doc base = notes::Doc().withStrokes(strokes);
  c.state->column().pages()[0]->docs = {base};
  notes::Stroke extra(0xFF111111u);
  extra.points = {{1, 1}, {2, 2}};
  extra.widths = {2, 2};
  for (auto _ : st) {
    auto next = base.strokes();
    next.push_back(extra);
    c.state->journal().commit(c.state->column().doc().withStrokes(std::move(next)), true, false);
  }
}
BENCHMARK(BM_CommitStroke)->Arg(100)->Arg(1000)->Arg(10000);

// Kilobytes from /proc/self/status, e.g. "VmHWM", the peak resident size so far.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string want = std::string(key) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(want, 0) == 0) return std::atol(line.c_str() + want.size());
  }
  return 0;
}

// Bytes the heap has handed out and not taken back (glibc).
double heapMb() { return static_cast<double>(::mallinfo2().uordblks) / (1024.0 * 1024.0); }

notes::Stroke penStroke(int k, int points) {
  notes::Stroke s(0xFF111111u);
  s.points.reserve(static_cast<std::size_t>(points));
  s.widths.reserve(static_cast<std::size_t>(points));
  for (int j = 0; j < points; ++j) {
    s.points.push_back({10.0 + j * 5, 20.0 + (k % 45) * 20 + (j % 7)});
    s.widths.push_back(1.5 + (j % 5) * 0.1);
  }
  return s;
}

// Writes `strokes` pen strokes of `points` points, each its own undo step, spread evenly over
// `pages` pages in order. Counters: the heap the pages and their history hold, the process's
// peak and the cost of one stroke (the commit with its undo step, not the drawing).
void writeStrokes(benchmark::State& st, int pages, int strokes, int points) {
  for (auto _ : st) {
    const double before = heapMb();
    double micros = 0;
    {
      Column c(pages);
      for (auto& pg : c.state->column().pages()) pg->pdfPage.reset();
      for (int k = 0; k < strokes; ++k) {
        c.state->column().enter(c.state->column().pages()[static_cast<std::size_t>(static_cast<long>(k) * pages / strokes)]);
        notes::Stroke s = penStroke(k, points);
        const auto t0 = std::chrono::steady_clock::now();
        auto next = c.state->column().doc().strokes();
        next.push_back(std::move(s));
        c.state->journal().commit(c.state->column().doc().withStrokes(std::move(next)), false, false);
        micros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      }
      st.counters["grown MB"] = heapMb() - before;
      st.counters["peak MB"] = static_cast<double>(statusKb("VmHWM")) / 1024;
      st.counters["us per stroke"] = micros / strokes;
    }
  }
}

// Target: writing through a 300-page book stays far under 600 MB; 3,000 strokes of 120 points.
void BM_WriteThreeThousandStrokes(benchmark::State& st) { writeStrokes(st, 300, 3000, 120); }
BENCHMARK(BM_WriteThreeThousandStrokes)->Unit(benchmark::kMillisecond)->Iterations(1);

// The denser book: 40 strokes of 60 points on each of 300 pages.
void BM_WriteThroughThreeHundredPages(benchmark::State& st) { writeStrokes(st, 300, 12000, 60); }
BENCHMARK(BM_WriteThroughThreeHundredPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// One endless page taking n strokes of 60 points: with the undo history, memory per stroke
// ("grown MB" / n) should stay flat as n grows.
void BM_WriteOnePage(benchmark::State& st) {
  writeStrokes(st, 1, static_cast<int>(st.range(0)), 60);
  st.counters["KB per stroke"] = st.counters["grown MB"] * 1024 / static_cast<double>(st.range(0));
}
BENCHMARK(BM_WriteOnePage)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

namespace {

// Runs posted work and timers due at once when drained; later timers never fire.
class DrainLoop final : public vellumor::shell::Loop {
 public:
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    if (delay.count() == 0) post(std::move(fn));
    return ++next_;
  }
  void cancel(TimerId) override {}
  void post(std::function<void()> fn) override { posted_.push_back(std::move(fn)); }
  void drain() {
    while (!posted_.empty()) {
      auto fn = std::move(posted_.front());
      posted_.pop_front();
      fn();
    }
  }

 private:
  TimerId next_ = 0;
  std::deque<std::function<void()>> posted_;
};

class InlineIo final : public vellumor::editor::Background {
 public:
  explicit InlineIo(DrainLoop& loop) : loop_(loop) {}
  void run(std::function<void()> work, std::function<void()> done) override {
    if (work) work();
    if (done) loop_.post(std::move(done));
  }

 private:
  DrainLoop& loop_;
};

// A PDF of `pages` letter pages that answers at once; counts the page pictures asked for.
class InstantPdf final : public vellumor::notes::PdfPages {
 public:
  InstantPdf(DrainLoop& loop, int pages) : loop_(loop), pages_(pages) {}
  void open(const std::filesystem::path&, std::function<void(vellumor::notes::Result<vellumor::notes::PdfDocInfo>)> done) override {
    vellumor::notes::PdfDocInfo info;
    info.handle = 1;
    info.pages.assign(static_cast<std::size_t>(pages_), {612, 792});
    loop_.post([done, info] { done(info); });
  }
  void render(int, int, vellumor::notes::RasterArea, bool,
              std::function<void(vellumor::notes::Result<vellumor::notes::PagePixels>)>) override {
    ++renders;
  }
  void close(int) override {}
  int renders = 0;

 private:
  DrainLoop& loop_;
  int pages_;
};

// Target: the first page of a 1,000-page PDF note is asked for within 1 s of opening (here
// without the PDF layer: reading the note folder, laying out the column and choosing the near pages).
void BM_OpenThousandPagePdfNote(benchmark::State& st) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("editor-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "source");
  vellumor::notes::Manifest m;
  for (int i = 0; i < 1000; ++i) m.pages.push_back(vellumor::notes::PageEntry::pdfPage("source/a.pdf", i));
  if (!m.write(dir)) {
    st.SkipWithError("could not write the note");
    return;
  }
  { std::ofstream(dir / "source/a.pdf") << "%PDF-1.4\n"; }
  for (auto _ : st) {
    DrainLoop loop;
    InlineIo io(loop);
    InstantPdf pdf(loop, 1000);
    InkPageState::Services s;
    s.loop = &loop;
    s.io = &io;
    s.pdf = &pdf;
    s.afterFrame = [&loop](std::function<void()> fn) { loop.post(std::move(fn)); };
    InkPageArgs a;
    a.dir = dir;
    auto state = std::make_unique<InkPageState>(std::move(a), std::move(s));
    state->column().setViewport({1280, 760});
    state->load();
    loop.drain();
    state->column().viewChanged();
    loop.drain();
    benchmark::DoNotOptimize(pdf.renders);
    st.counters["pictures asked"] = pdf.renders;
    state.reset();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_OpenThousandPagePdfNote)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A loop that runs what is posted and its timers by the real clock, on the bench thread.
class RunLoop final : public shell::Loop {
 public:
  TimerId after(std::chrono::milliseconds delay, std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    timers_[++next_] = {std::chrono::steady_clock::now() + delay, std::move(fn)};
    return next_;
  }
  void cancel(TimerId id) override {
    std::lock_guard lock(mutex_);
    timers_.erase(id);
  }
  void post(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  // Runs until `done` holds or `limit` passed; false on the limit.
  template <class F>
  bool runUntil(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::function<void()> fn = next();
      if (fn) fn();
      else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

 private:
  struct Timer {
    std::chrono::steady_clock::time_point at;
    std::function<void()> fn;
  };
  std::function<void()> next() {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) {
      auto fn = std::move(posted_.front());
      posted_.pop_front();
      return fn;
    }
    const auto now = std::chrono::steady_clock::now();
    for (auto it = timers_.begin(); it != timers_.end(); ++it)
      if (it->second.at <= now) {
        auto fn = std::move(it->second.fn);
        timers_.erase(it);
        return fn;
      }
    return {};
  }
  std::mutex mutex_;
  TimerId next_ = 0;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> posted_;
};

// Target: closing a note just written on through 300 pages has every page on disk within the
// home screen's close-out wait (5 s). Three strokes on each page, then close at once.
void BM_CloseWritesEverything(benchmark::State& st) {
  for (auto _ : st) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vellumor-close-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    notes::Manifest m;
    for (int i = 0; i < 300; ++i) m.pages.push_back(notes::PageEntry::flow());
    if (!m.write(dir)) {
      st.SkipWithError("could not write the note");
      return;
    }
    RunLoop loop;
    double closeMs = -1;
    bool closedOk = false;
    {
      auto io = Background::thread(loop);
      InkPageArgs a;
      a.dir = dir;
      bool closed = false;
      a.onClosed = [&](SaveOutcome o) {
        closed = true;
        closedOk = o.ok;
      };
      InkPageState::Services s;
      s.loop = &loop;
      s.io = io.get();
      auto state = std::make_unique<InkPageState>(std::move(a), std::move(s));
      state->column().setViewport({1280, 760});
      state->load();
      if (!loop.runUntil([&] { return state->loaded(); }, std::chrono::seconds(30))) {
        st.SkipWithError("the note did not load");
        return;
      }
      state->column().viewChanged();
      const int pages = static_cast<int>(state->column().pages().size());
      for (int k = 0; k < 3 * pages; ++k) {
        state->column().enter(state->column().pages()[static_cast<std::size_t>(k % pages)]);
        auto next = state->column().doc().strokes();
        next.push_back(penStroke(k, 60));
        state->journal().commit(state->column().doc().withStrokes(std::move(next)), false, false);
      }
      const auto t0 = std::chrono::steady_clock::now();
      state->dispose();
      loop.runUntil([&] { return closed; }, std::chrono::seconds(60));
      closeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      io.reset();
    }
    int inkFiles = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.path().string().ends_with(".ink.json")) ++inkFiles;
    std::filesystem::remove_all(dir);
    st.counters["close ms"] = closeMs;
    st.counters["saved ok"] = closedOk ? 1 : 0;
    st.counters["ink files"] = inkFiles;
    st.counters["within 5 s"] = closeMs >= 0 && closeMs < 5000 ? 1 : 0;
  }
}
BENCHMARK(BM_CloseWritesEverything)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
