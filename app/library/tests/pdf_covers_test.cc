// PDF covers: one render per page and file version, in order, on a fake pages service.
#include "library/pdf_covers.h"

#include <gtest/gtest.h>

#include <deque>

#include "notes/pdf_pages.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

using namespace testing;

// Answers later, when the test says so, like the worker does.
struct FakePages : notes::PdfPages {
  // Each answer waits here until drain runs it, so a test can act between a request and its
  // answer.
  std::deque<std::function<void()>> pending;
  int opens = 0, renders = 0, closes = 0;
  std::vector<notes::RasterArea> areas;
  void open(const fs::path& file, std::function<void(notes::Result<notes::PdfDocInfo>)> done) override {
    ++opens;
    // The file is looked for when the answer runs, not when the request is made.
    pending.push_back([file, done] {
      if (!fs::exists(file)) {
        done(notes::fail(notes::ErrorKind::Io, "missing"));
        return;
      }
      notes::PdfDocInfo info;
      info.handle = 7;
      // Every document has the same two pages: 0 is 612 by 792 and 1 is square.
      info.pages = {{612, 792}, {400, 400}};
      done(info);
    });
  }
  void render(int, int, notes::RasterArea area, bool, std::function<void(notes::Result<notes::PagePixels>)> done) override {
    ++renders;
    areas.push_back(area);
    pending.push_back([area, done] {
      notes::PagePixels px;
      px.width = area.fullWidth;
      px.height = area.fullHeight;
      // The cast comes first so that the product is worked out in size_t and not in int; each
      // pixel takes four bytes.
      px.bgra.assign(std::size_t(px.width) * px.height * 4, 0xff);
      done(px);
    });
  }
  void close(int) override { ++closes; }
  // Answers may queue further requests, as an open leads to a render, so the loop runs until
  // nothing is left. Each function is moved out and popped before it is called, which keeps the
  // queue in order while it grows.
  void drain() {
    while (!pending.empty()) {
      auto fn = std::move(pending.front());
      pending.pop_front();
      fn();
    }
  }
};

TEST(PdfCovers, OneRenderPerPageAndVersionAndNewAfterAChange) {
  TempDir dir;
  const fs::path pdf = dir.path / "Waves.pdf";
  writeText(pdf, "%PDF-1.4\n");
  setMtime(pdf, 1700000000123456);
  FakePages pages;
  PdfCovers covers(pages);
  // The key holds the page and the time in milliseconds: 1700000000123456 microseconds become
  // 1700000000123.
  EXPECT_EQ(PdfCovers::key(pdf, 0), pdf.string() + "#0#1700000000123");
  // A missing file gets time 0 instead of an error.
  EXPECT_EQ(PdfCovers::key(dir.path / "gone.pdf", 2), (dir.path / "gone.pdf").string() + "#2#0");

  // Both views ask before anything is answered, so the second cannot find a finished image at this
  // point.
  PdfCoverView a(covers, pdf, 0), b(covers, pdf, 0);
  EXPECT_FALSE(a.hasImage());
  pages.drain();
  EXPECT_EQ(pages.renders, 1) << "the second card found the first one's image";
  EXPECT_TRUE(a.hasImage());
  EXPECT_TRUE(b.hasImage());
  ASSERT_EQ(pages.areas.size(), 1u);
  EXPECT_EQ(pages.areas[0].fullWidth, 480);
  // 621.18 before rounding; the width is fixed at 480 and the height follows the page's shape.
  EXPECT_EQ(pages.areas[0].fullHeight, 621);  // 792 * 480 / 612
  EXPECT_EQ(pages.closes, pages.opens);

  PdfCoverView again(covers, pdf, 0);
  EXPECT_TRUE(again.hasImage()) << "shown again from the cache";
  // The new time gives a new key, so the cached image no longer matches and a second render is
  // due.
  setMtime(pdf, 1700000009000000);
  PdfCoverView touched(covers, pdf, 0);
  pages.drain();
  EXPECT_EQ(pages.renders, 2);
  EXPECT_TRUE(touched.hasImage());
}

TEST(PdfCovers, MissingFilesAndGoneCardsCostNothingAndTheQueueGoesOn) {
  TempDir dir;
  const fs::path pdf = dir.path / "a.pdf";
  writeText(pdf, "%PDF-1.4\n");
  FakePages pages;
  PdfCovers covers(pages);
  PdfCoverView missing(covers, dir.path / "gone.pdf", 0);
  // The PDF opens, but it has only two pages, so page 5 must end without a render and without
  // holding up the queue.
  PdfCoverView badPage(covers, pdf, 5);
  {
    // Destroyed before drain, while its request is still waiting its turn.
    PdfCoverView gone(covers, dir.path / "never.pdf", 1);
  }
  PdfCoverView good(covers, pdf, 1);
  pages.drain();
  EXPECT_FALSE(missing.hasImage());
  EXPECT_FALSE(badPage.hasImage());
  EXPECT_TRUE(good.hasImage());
  // The missing file, the bad page and the good one each open once.
  EXPECT_EQ(pages.opens, 3) << "the card that went never opened its PDF";
  EXPECT_EQ(pages.renders, 1);
  EXPECT_EQ(covers.queued(), 0u);
}

TEST(PdfCovers, TheCacheKeepsTheMostRecentlyUsedWithinItsBudget) {
  TempDir dir;
  FakePages pages;
  // Page 1 measures 400 by 400 and is drawn at 480 by 480, so one image takes 921600 bytes and the
  // budget below holds exactly two.
  const std::size_t one = 480u * 480 * 4;  // a square page
  PdfCovers covers(pages, 2 * one);
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(dir.path / (std::to_string(i) + "-note.pdf"));
    writeText(files.back(), "%PDF-1.4\n");
  }
  // The view is gone when this returns, so later checks see what the cache itself holds.
  auto show = [&](int i) {
    PdfCoverView v(covers, files[i], 1);
    pages.drain();
    return v.hasImage();
  };
  EXPECT_TRUE(show(0));
  EXPECT_TRUE(show(1));
  // Asking counts as a use. Without this line file 0 would be the oldest and would be dropped in
  // place of file 1 when the third image arrives.
  EXPECT_TRUE(covers.cached(PdfCovers::key(files[0], 1))) << "a use keeps the first one fresh";
  EXPECT_TRUE(show(2));
  EXPECT_EQ(covers.entries(), 2u);
  EXPECT_LE(covers.bytes(), 2 * one);
  EXPECT_TRUE(covers.cached(PdfCovers::key(files[0], 1)));
  EXPECT_FALSE(covers.cached(PdfCovers::key(files[1], 1))) << "the least recently used went";
}

}  // namespace
}  // namespace vellumor::library
