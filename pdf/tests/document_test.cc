/*
 * Checks opening, page geometry, page editing and saving through WorkerDocument, mostly on PDFs
 * that Cairo draws on the spot. Each test gets its own Context from the fixture, and documents are
 * opened against it from bytes or from a temporary file. Page order is checked by reading back the
 * "Page N" text drawn on each page, so an edit shows up as a changed list of labels. Failures are
 * expected as error values whose kind tells the cause. Tests that need encryption or rotation call
 * qpdf and are skipped where it is missing.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "pdf/document.h"

namespace vellumor::pdf {
namespace {

using test::TempDir;

class PdfDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = Context::create();
    ASSERT_TRUE(c);
    ctx = std::move(*c);
  }
  // A failed open is recorded with EXPECT, since ASSERT only works in functions returning void.
  // The caller then gets nullptr.
  std::unique_ptr<WorkerDocument> openBytes(std::vector<std::uint8_t> b, const std::string& pw = {}) {
    auto d = WorkerDocument::openBytes(*ctx, std::move(b), pw);
    EXPECT_TRUE(d) << (d ? "" : d.error().message);
    return d ? std::move(*d) : nullptr;
  }
  // First text line of every page, to check page order.
  std::vector<std::string> labels(WorkerDocument& d) {
    std::vector<std::string> out;
    for (int i = 0; i < d.pageCount(); ++i) {
      auto p = d.loadPage(i);
      auto t = (*p)->text();
      std::string s;
      for (char16_t c : t->text) {
        // Lines are separated by "\r\n", so stopping at '\r' keeps the first line only. The
        // narrowing to char below is enough for the ASCII labels, and a page without text gives
        // "".
        if (c == '\r') break;
        s.push_back(static_cast<char>(c));
      }
      out.push_back(s);
    }
    return out;
  }
  // Documents local to a test body are destroyed before this member, so the context outlives them.
  std::unique_ptr<Context> ctx;
};

TEST_F(PdfDocumentTest, OpensFileAndReportsPagesAndSizes) {
  TempDir dir;
  test::writeFile(dir.file("a.pdf"), test::makeTextPdf({{612, 792}, {300, 400}, {842, 595}}));
  auto d = WorkerDocument::open(*ctx, dir.file("a.pdf"));
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ((*d)->pageCount(), 3);
  auto sizes = (*d)->pageSizes();
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_FLOAT_EQ(sizes[1].width, 300);
  EXPECT_FLOAT_EQ(sizes[1].height, 400);
  EXPECT_FLOAT_EQ(sizes[2].width, 842);
  // Page indices start at 0, so with three pages index 3 is the first one out of range.
  EXPECT_FALSE((*d)->pageSize(3));
  EXPECT_FALSE((*d)->loadPage(-1));
  EXPECT_FALSE((*d)->loadPage(3));
}

struct OpenFailure {
  const char* name;
  // A std::string rather than a C string, because the "binary" case contains NUL bytes. Its
  // explicit length of 16 keeps all of them, where a plain literal would end after 8.
  std::string bytes;
  ErrorKind kind;
};

// WithParamInterface adds GetParam() without bringing in a second ::testing::Test base beside the
// one from PdfDocumentTest.
class PdfOpenFailureTest : public PdfDocumentTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(PdfOpenFailureTest, IsAnErrorValue) {
  const auto& c = GetParam();
  auto d = WorkerDocument::openBytes(*ctx, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().kind, c.kind);
  EXPECT_FALSE(d.error().message.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PdfOpenFailureTest,
                         ::testing::Values(OpenFailure{"empty", "", ErrorKind::Format},
                                           OpenFailure{"text", "hello, this is not a PDF at all\n", ErrorKind::Format},
                                           OpenFailure{"header_only", "%PDF-1.7\n", ErrorKind::Format},
                                           OpenFailure{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
                                                       ErrorKind::Format}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfDocumentTest, MissingFileIsIo) {
  auto d = WorkerDocument::open(*ctx, "/nonexistent/dir/x.pdf");
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().kind, ErrorKind::Io);
}

TEST_F(PdfDocumentTest, PasswordIsItsOwnError) {
  if (!test::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  test::writeFile(dir.file("plain.pdf"), test::makeTextPdf({{612, 792}}));
  // qpdf takes the user password first, then the owner password, then the key length in bits.
  // "secret" is therefore the one that opens the file.
  ASSERT_EQ(test::run("qpdf --encrypt secret owner 256 -- " + dir.file("plain.pdf") + " " + dir.file("enc.pdf")), 0);
  auto none = WorkerDocument::open(*ctx, dir.file("enc.pdf"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ErrorKind::Password);
  auto wrong = WorkerDocument::open(*ctx, dir.file("enc.pdf"), "guess");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, ErrorKind::Password);
  // A missing and a wrong password share one error kind, so only the message tells them apart.
  EXPECT_NE(wrong.error().message, none.error().message);
  auto right = WorkerDocument::open(*ctx, dir.file("enc.pdf"), "secret");
  ASSERT_TRUE(right) << right.error().message;
  EXPECT_EQ(labels(**right), std::vector<std::string>{"Page 1"});
  // Saving keeps the protection, whole or as an update.
  auto whole = (*right)->saveToBytes();
  ASSERT_TRUE(whole);
  EXPECT_EQ(WorkerDocument::openBytes(*ctx, *whole).error().kind, ErrorKind::Password);
  auto reopened = WorkerDocument::openBytes(*ctx, *whole, "secret");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(labels(**reopened), std::vector<std::string>{"Page 1"});
  // Gives the incremental save a change to write. The blank page goes in at index 1, so the
  // original page stays at index 0.
  ASSERT_TRUE((*right)->insertBlankPage(1, 100, 100));
  auto update = (*right)->saveIncrementalToBytes();
  ASSERT_TRUE(update) << update.error().message;
  auto updated = WorkerDocument::openBytes(*ctx, *update, "secret");
  ASSERT_TRUE(updated);
  EXPECT_EQ((*updated)->pageCount(), 2);
  EXPECT_EQ(labels(**updated)[0], "Page 1");
}

TEST_F(PdfDocumentTest, BoxesRotationAndBoundingBox) {
  auto d = openBytes(test::makeTextPdf({{612, 792}}));
  auto p = d->loadPage(0);
  ASSERT_TRUE(p);
  Page& page = **p;
  EXPECT_EQ(page.rotation(), 0);
  ASSERT_TRUE(page.mediaBox());
  EXPECT_EQ(*page.mediaBox(), (Rect{0, 0, 612, 792}));
  EXPECT_FALSE(page.cropBox());
  EXPECT_EQ(*page.boundingBox(), (Rect{0, 0, 612, 792}));

  // The bounding box is the crop box clipped to the media box.
  ASSERT_TRUE(page.setCropBox(Rect{50, 60, 700, 500}));
  EXPECT_EQ(*page.cropBox(), (Rect{50, 60, 700, 500}));
  EXPECT_EQ(*page.boundingBox(), (Rect{50, 60, 612, 500}));
  // The size follows the clipped box: 612 - 50 = 562 wide and 500 - 60 = 440 high. The crop box's
  // own right edge of 700 does not count.
  EXPECT_FLOAT_EQ(page.width(), 562);
  EXPECT_FLOAT_EQ(page.height(), 440);
}

TEST_F(PdfDocumentTest, RotatedPageSwapsWidthAndHeight) {
  if (!test::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  test::writeFile(dir.file("a.pdf"), test::makeTextPdf({{300, 500}, {300, 500}}));
  // qpdf numbers pages from 1, so ":1" turns only the page that loadPage(0) gives.
  ASSERT_EQ(test::run("qpdf " + dir.file("a.pdf") + " --rotate=+90:1 " + dir.file("r.pdf")), 0);
  auto d = WorkerDocument::open(*ctx, dir.file("r.pdf"));
  ASSERT_TRUE(d);
  auto p0 = (*d)->loadPage(0);
  auto p1 = (*d)->loadPage(1);
  EXPECT_EQ((*p0)->rotation(), 90);
  EXPECT_EQ((*p1)->rotation(), 0);
  EXPECT_FLOAT_EQ((*p0)->width(), 500);
  EXPECT_FLOAT_EQ((*p0)->height(), 300);
  EXPECT_EQ(*(*p0)->boundingBox(), (Rect{0, 0, 300, 500}));  // unrotated PDF space
}

TEST_F(PdfDocumentTest, DeleteMoveImportAndBlankPages) {
  auto d = openBytes(test::makeTextPdf({{612, 792}, {612, 792}, {612, 792}, {612, 792}}));
  auto other = openBytes(test::makeTextPdf({{200, 200}}));
  ASSERT_TRUE(d && other);
  EXPECT_EQ(labels(*d), (std::vector<std::string>{"Page 1", "Page 2", "Page 3", "Page 4"}));

  // The pages are taken in the order listed, so old index 3 lands first and old index 0 second,
  // and the others keep their order behind them.
  const int move[] = {3, 0};
  ASSERT_TRUE(d->movePages(move, 0));
  EXPECT_EQ(labels(*d), (std::vector<std::string>{"Page 4", "Page 1", "Page 2", "Page 3"}));
  // A page listed twice is refused, as is an index past the end. The labels checked after the next
  // delete show that neither call changed the order.
  const int bad[] = {1, 1};
  EXPECT_FALSE(d->movePages(bad, 0));
  const int outOfRange[] = {9};
  EXPECT_FALSE(d->movePages(outOfRange, 0));

  ASSERT_TRUE(d->deletePage(2));
  EXPECT_EQ(labels(*d), (std::vector<std::string>{"Page 4", "Page 1", "Page 3"}));
  EXPECT_FALSE(d->deletePage(3));

  // The imported page is also labelled "Page 1", because the other document numbers its own pages.
  // Its width of 200 is what shows that it arrived at index 1.
  const int first[] = {0};
  ASSERT_TRUE(d->importPages(*other, first, 1));
  EXPECT_EQ(labels(*d), (std::vector<std::string>{"Page 4", "Page 1", "Page 1", "Page 3"}));
  EXPECT_FLOAT_EQ(d->pageSize(1)->width, 200);

  // A page copied within the same document is a page of its own.
  const int self[] = {3};
  // A target of -1 appends at the end.
  ASSERT_TRUE(d->importPages(*d, self, -1));
  EXPECT_EQ(labels(*d), (std::vector<std::string>{"Page 4", "Page 1", "Page 1", "Page 3", "Page 3"}));
  // Removes the original "Page 3" and leaves the copy at index 4, which must keep its content.
  ASSERT_TRUE(d->deletePage(3));
  EXPECT_EQ(labels(*d), (std::vector<std::string>{"Page 4", "Page 1", "Page 1", "Page 3"}));

  ASSERT_TRUE(d->insertBlankPage(0, 100, 150));
  EXPECT_EQ(d->pageCount(), 5);
  EXPECT_FLOAT_EQ(d->pageSize(0)->height, 150);
  EXPECT_FALSE(d->insertBlankPage(0, 0, 150));

  // Everything survives a save and reopen.
  auto bytes = d->saveToBytes();
  ASSERT_TRUE(bytes);
  auto again = openBytes(std::move(*bytes));
  // The leading "" is the blank page inserted at index 0, which has no text.
  EXPECT_EQ(labels(*again), (std::vector<std::string>{"", "Page 4", "Page 1", "Page 1", "Page 3"}));
}

}  // namespace
}  // namespace vellumor::pdf
