/*
 * Tests the worker that runs document jobs on a thread of its own, and the client document built
 * on top of it. Jobs are callables that receive the worker's Session, and each submit hands back a
 * future. Where order or cancelling matters, a first job waits on a promise and holds the thread,
 * so the later jobs are all queued before one of them runs. The last test uses no worker: it
 * renders on two threads, each with its own context.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fixtures.h"
#include "pdf/viewer.h"
#include "pdf/worker.h"

namespace vellumor::pdf {
namespace {

TEST(PdfWorkerTest, RunsJobsOnItsOwnThreadInPriorityOrder) {
  Worker w;
  std::promise<void> gate;
  // A shared future can be copied, so the job holds its own copy to wait on.
  auto opened = gate.get_future().share();
  // Holds the worker so the next jobs queue up behind it.
  auto blocker = w.submit(Priority::Visible, [opened](Session&) { opened.wait(); });
  std::vector<int> order;
  std::mutex m;
  // The value is captured by copy because the parameter is gone by the time the job runs; the list
  // and the mutex outlive the jobs.
  auto push = [&](int v) {
    return [&, v](Session&) {
      std::lock_guard<std::mutex> l(m);
      order.push_back(v);
    };
  };
  auto e = w.submit(Priority::Export, push(4));
  auto t = w.submit(Priority::Thumbnail, push(3));
  auto n1 = w.submit(Priority::Neighbour, push(2));
  auto v = w.submit(Priority::Visible, push(1));
  auto n2 = w.submit(Priority::Neighbour, push(22));
  auto thread = w.submit(Priority::Visible, [&w](Session&) { return w.onWorkerThread(); });
  gate.set_value();
  // Export has the lowest priority, so when it is done the other pushes are done too and the list
  // can be read without the lock. The two Neighbour jobs, 2 and 22, keep the order in which they
  // were submitted.
  e.get();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 22, 3, 4}));
  EXPECT_TRUE(thread.get());
  EXPECT_FALSE(w.onWorkerThread());
}

TEST(PdfWorkerTest, CancelledJobsDoNotRunAndSayCancelled) {
  Worker w;
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  auto blocker = w.submit(Priority::Visible, [opened](Session&) { opened.wait(); });
  CancelToken token;
  bool ran = false;
  auto plain = w.submit(Priority::Visible, [&](Session&) { ran = true; }, token);
  auto value = w.submit(Priority::Visible, [&](Session&) -> Result<int> { return 5; }, token);
  // The cancel comes while the blocker still holds the thread, so neither job can have started.
  token.cancel();
  gate.set_value();
  // A job that returns nothing has no value to carry an error, so its future throws. A job that
  // returns a Result reports the cancel as an error value instead.
  EXPECT_THROW(plain.get(), JobCancelled);
  auto r = value.get();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Cancelled);
  EXPECT_FALSE(ran);
}

TEST(PdfWorkerTest, ExceptionsReachTheCaller) {
  Worker w;
  auto f = w.submit(Priority::Visible, [](Session&) -> int { throw std::runtime_error("step failed"); });
  EXPECT_THROW(f.get(), std::runtime_error);
  // The worker goes on serving.
  EXPECT_EQ(w.submit(Priority::Visible, [](Session&) { return 7; }).get(), 7);
}

TEST(PdfWorkerTest, ViewerDocumentOpensRendersAndCloses) {
  test::TempDir dir;
  test::writeFile(dir.file("a.pdf"), test::makeTextPdf({{612, 792}, {200, 100}}, true));
  Worker w;
  auto opened = ClientDocument::open(w, dir.file("a.pdf")).get();
  ASSERT_TRUE(opened) << opened.error().message;
  ClientDocument& d = **opened;
  EXPECT_EQ(d.pageCount(), 2);
  EXPECT_FLOAT_EQ(d.pageSizes()[1].width, 200);
  auto pic = d.render(1, RenderRequest{.fullWidth = 400, .fullHeight = 200}).get();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, 400);
  auto text = d.text(0).get();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text.substr(0, 6), u"Page 1");
  EXPECT_EQ(d.links(0).get()->size(), 2u);
  // The file has two pages, so index 5 must come back as a failed result and not as an exception.
  EXPECT_FALSE(d.render(5, RenderRequest{.fullWidth = 10, .fullHeight = 10}).get());
  // The handle is copied out so that the session can be asked about it both before and after the
  // close.
  const int h = d.handle();
  EXPECT_TRUE(w.submit(Priority::Visible, [h](Session& s) { return s.document(h) != nullptr; }).get());
  EXPECT_TRUE(d.close().get());
  EXPECT_FALSE(w.submit(Priority::Visible, [h](Session& s) { return s.document(h) != nullptr; }).get());

  auto missing = ClientDocument::open(w, dir.file("none.pdf")).get();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST(PdfWorkerTest, ManyCallersWithCancelsAllGetAnAnswer) {
  test::TempDir dir;
  test::writeFile(dir.file("a.pdf"), test::makeTextPdf({{612, 792}, {612, 792}, {612, 792}}));
  Worker w;
  auto doc = std::move(*ClientDocument::open(w, dir.file("a.pdf")).get());
  std::atomic<int> done{0}, cancelled{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        CancelToken token;
        auto f = doc->render(i % 3, RenderRequest{.fullWidth = 200, .fullHeight = 260},
                             static_cast<Priority>((t + i) % 4), token);
        // Cancelling after the submit races with the worker, so such a render may finish or be
        // cancelled, and both outcomes are accepted.
        if (i % 4 == 0) token.cancel();
        auto r = f.get();
        if (r) ++done;
        else if (r.error().kind == ErrorKind::Cancelled) ++cancelled;
      }
    });
  }
  for (auto& c : callers) c.join();
  // Each render must end as done or cancelled; another kind of error is counted nowhere and would
  // leave the sum below 100.
  EXPECT_EQ(done + cancelled, 100);
  // i % 4 is 0 for 0, 4, 8, 12, 16, 20 and 24, seven times per caller, so at least 72 of the 100
  // renders must succeed.
  EXPECT_GE(done.load(), 100 - 4 * 7);  // only the 7 cancelled per caller may miss
}

TEST(PdfWorkerTest, ClonedContextRendersOnAnotherThread) {
  auto main = Context::create();
  ASSERT_TRUE(main);
  auto second = (*main)->clone();
  ASSERT_TRUE(second);
  auto bytes = test::makeTextPdf({{612, 792}});
  Result<Bitmap> result = fail(ErrorKind::Internal, "not run");
  std::thread t([&] {
    auto d = WorkerDocument::openBytes(**second, bytes);
    auto p = (*d)->loadPage(0);
    result = (*p)->render(RenderRequest{.fullWidth = 306, .fullHeight = 396});
  });
  auto d = WorkerDocument::openBytes(**main, bytes);
  auto p = (*d)->loadPage(0);
  auto mine = (*p)->render(RenderRequest{.fullWidth = 306, .fullHeight = 396});
  // The other thread writes the result, so it may be read only after the join.
  t.join();
  ASSERT_TRUE(result && mine);
  EXPECT_EQ(result->pixels, mine->pixels);
}

}  // namespace
}  // namespace vellumor::pdf
