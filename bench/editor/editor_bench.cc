#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "editor/annotate.h"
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
    state->pages.clear();
    for (int i = 0; i < pages; ++i) {
      auto pg = std::make_shared<Pg>(notes::PageEntry::pdfPage("source/a.pdf", i));
      pg->fixedHeight = 1018.08;
      pg->pdfPage = PdfPageRef{1, i, 612, 792};
      state->pages.push_back(pg);
    }
    state->viewport = {1280, 760};
    state->viewChanged();
  }
};

void BM_ViewChangeThousandPages(benchmark::State& st) {
  Column c(1000);
  double y = 0;
  for (auto _ : st) {
    y += 37;
    c.state->offset.y = -(static_cast<long>(y) % 900000);
    c.state->viewChanged();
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

// A page that already holds n strokes takes one more: the commit copies one list of n strokes
// (shared stroke values would be the next step) and nothing grows with the history.
void BM_CommitStroke(benchmark::State& st) {
  Column c(1);
  c.state->pages[0]->pdfPage.reset();
  std::vector<notes::Stroke> strokes;
  for (int i = 0; i < st.range(0); ++i) {
    notes::Stroke s(0xFF111111u);
    s.points = {{10, 10.0 + i}, {200, 10.0 + i}};
    s.widths = {2, 2};
    strokes.push_back(s);
  }
  const notes::Doc base = notes::Doc().withStrokes(strokes);
  c.state->pages[0]->docs = {base};
  notes::Stroke extra(0xFF111111u);
  extra.points = {{1, 1}, {2, 2}};
  extra.widths = {2, 2};
  for (auto _ : st) {
    auto next = base.strokes();
    next.push_back(extra);
    c.state->commit(c.state->doc().withStrokes(std::move(next)), true, false);
  }
}
BENCHMARK(BM_CommitStroke)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
