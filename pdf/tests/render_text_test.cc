#include <gtest/gtest.h>

#include "fixtures.h"
#include "pdf/document.h"

namespace vellumor::pdf {
namespace {

using test::pixel;

class PdfPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = std::move(*Context::create());
    doc = std::move(*WorkerDocument::openBytes(*ctx, test::makeTextPdf({{612, 792}, {300, 300}}, true)));
  }
  std::unique_ptr<Page> page(int i) { return std::move(*doc->loadPage(i)); }
  static int darkPixels(const Bitmap& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((pixel(b, x, y) & 0xFF) < 128) ++n;
    return n;
  }
  std::unique_ptr<Context> ctx;
  std::unique_ptr<WorkerDocument> doc;
};

TEST_F(PdfPageTest, RendersOverWhiteOrTransparent) {
  auto p = page(0);
  RenderRequest r{.fullWidth = 1224, .fullHeight = 1584};
  auto b = p->render(r);
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(b->width, 1224);
  EXPECT_EQ(b->height, 1584);
  EXPECT_EQ(b->stride, 1224 * 4);
  EXPECT_EQ(pixel(*b, 10, 10), 0xFFFFFFFFu);
  // "Page 1" sits at 72 pt from the left, baseline 100 pt from the top: at 2x, x 144.., y ..200.
  EXPECT_GT(darkPixels(*b, 144, 160, 300, 205), 100);
  EXPECT_EQ(darkPixels(*b, 0, 400, 1224, 1584), 0);

  r.transparent = true;
  auto t = p->render(r);
  ASSERT_TRUE(t);
  EXPECT_EQ(pixel(*t, 10, 10), 0u);
}

TEST_F(PdfPageTest, TileMatchesTheSameRegionOfTheFullRaster) {
  auto p = page(0);
  RenderRequest full{.fullWidth = 1224, .fullHeight = 1584};
  auto whole = p->render(full);
  RenderRequest tile = full;
  tile.x = 100;
  tile.y = 120;
  tile.width = 512;
  tile.height = 256;
  auto part = p->render(tile);
  ASSERT_TRUE(whole && part);
  ASSERT_EQ(part->width, 512);
  int differ = 0;
  for (int y = 0; y < 256; y += 3)
    for (int x = 0; x < 512; x += 3)
      if (pixel(*part, x, y) != pixel(*whole, x + 100, y + 120)) ++differ;
  EXPECT_EQ(differ, 0);
}

TEST_F(PdfPageTest, RejectsEmptyAndHugeRasters) {
  auto p = page(0);
  EXPECT_FALSE(p->render(RenderRequest{.fullWidth = 0, .fullHeight = 10}));
  auto huge = p->render(RenderRequest{.fullWidth = 100000, .fullHeight = 100000});
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind, ErrorKind::Limit);
}

TEST_F(PdfPageTest, CancelledRenderIsCancelled) {
  auto p = page(0);
  CancelToken token;
  token.cancel();
  auto b = p->render(RenderRequest{.fullWidth = 612, .fullHeight = 792}, &token);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().kind, ErrorKind::Cancelled);
}

TEST_F(PdfPageTest, TextHasOneBoxPerCodeUnitInPdfSpace) {
  auto p = page(0);
  auto t = p->text();
  ASSERT_TRUE(t) << t.error().message;
  ASSERT_GE(t->text.size(), 6u);
  EXPECT_EQ(t->text.substr(0, 6), u"Page 1");
  ASSERT_EQ(t->text.size(), t->boxes.size());
  const Rect& P = t->boxes[0];
  EXPECT_NEAR(P.left, 72, 2);
  EXPECT_LT(P.bottom, 692 + 1);  // baseline at 792 - 100
  EXPECT_GT(P.top, 700);
  EXPECT_LT(P.top, 720);
  // Boxes run left to right.
  EXPECT_LT(t->boxes[0].right, t->boxes[2].left + 0.5f);

  Point inP{(P.left + P.right) / 2, (P.bottom + P.top) / 2};
  EXPECT_EQ(charIndexAtPos(*t, inP, 2, 2), 0);
  EXPECT_EQ(charIndexAtPos(*t, Point{P.left - 1.5f, inP.y}, 2, 2), 0);
  EXPECT_EQ(charIndexAtPos(*t, Point{P.left - 5, inP.y}, 2, 2), -1);
  EXPECT_EQ(charIndexAtPos(*t, Point{300, 300}, 2, 2), -1);
  EXPECT_EQ(textInRect(*t, Rect{0, 600, 612, 792}), u"Page 1");
  EXPECT_EQ(textInRect(*t, Rect{0, 600, P.right + 0.5f, 792}), u"P");
}

TEST_F(PdfPageTest, LinesAreSeparatedAndAstralCharactersTakeTwoUnits) {
  auto d = WorkerDocument::openBytes(*ctx, test::makeTextPdf({{612, 792}}, false, true));
  ASSERT_TRUE(d);
  auto t = (*(*d)->loadPage(0))->text();
  ASSERT_TRUE(t);
  const std::u16string want = u"Page 1\r\nx\u00b2 = \U0001D465";
  EXPECT_EQ(t->text, want);
  ASSERT_EQ(t->boxes.size(), want.size());
  // The generated line break has empty boxes; both halves of the surrogate pair share one box.
  EXPECT_EQ(t->boxes[6], Rect{});
  EXPECT_EQ(t->boxes[7], Rect{});
  const std::size_t hi = want.size() - 2;
  EXPECT_EQ(t->boxes[hi], t->boxes[hi + 1]);
  EXPECT_GT(t->boxes[hi].width(), 0);
  EXPECT_NEAR(t->boxes[8].left, 72, 2);
  EXPECT_LT(t->boxes[8].top, 792 - 270);  // baseline 492 plus the ascent
}

// Glyph boxes hug the ink the page draws, where the line boxes span the font's whole height:
// each glyph box matches the dark pixels of its own glyph rendered at one pixel a point.
TEST_F(PdfPageTest, GlyphBoxesHugTheRenderedInk) {
  auto d = WorkerDocument::openBytes(*ctx, test::makeLinePdf("Name: ____", 24));
  ASSERT_TRUE(d);
  auto p = std::move(*(*d)->loadPage(0));
  auto t = p->text();
  ASSERT_TRUE(t);
  ASSERT_EQ(t->text, u"Name: ____");
  ASSERT_EQ(t->glyphs.size(), t->boxes.size());
  auto b = p->render(RenderRequest{.fullWidth = 612 * 4, .fullHeight = 792 * 4});
  ASSERT_TRUE(b);
  // The ink's extent inside a PDF-space rectangle, in PDF space, rendered at 4 pixels a point.
  auto inkIn = [&](const Rect& r) {
    Rect ink{1e9f, 1e9f, -1e9f, -1e9f};
    for (int y = std::max(0, int((792 - r.top) * 4)); y < std::min(b->height, int((792 - r.bottom) * 4) + 1); ++y)
      for (int x = std::max(0, int(r.left * 4)); x < std::min(b->width, int(r.right * 4) + 1); ++x)
        if ((pixel(*b, x, y) & 0xFF) < 128) {
          ink.left = std::min(ink.left, x / 4.f);
          ink.right = std::max(ink.right, (x + 1) / 4.f);
          ink.top = std::max(ink.top, 792 - y / 4.f);
          ink.bottom = std::min(ink.bottom, 792 - (y + 1) / 4.f);
        }
    return ink;
  };
  for (std::size_t i : {0u, 1u, 6u, 9u}) {  // N, a, the first and the last underscore
    const Rect& g = t->glyphs[i];
    const Rect& line = t->boxes[i];
    EXPECT_LT(g.height(), line.height()) << i;
    const Rect ink = inkIn(Rect{line.left - 1, line.bottom - 1, line.right + 1, line.top + 1});
    EXPECT_NEAR(g.top, ink.top, 0.6) << i;
    EXPECT_NEAR(g.bottom, ink.bottom, 0.6) << i;
  }
  // The underscore lies under the baseline (792 - 100), the letters stand on it.
  EXPECT_LT(t->glyphs[6].top, 692);
  EXPECT_NEAR(t->glyphs[0].bottom, 692, 0.5);
  // A space draws nothing: its glyph box is its line box.
  EXPECT_EQ(t->glyphs[5], t->boxes[5]);
}

TEST_F(PdfPageTest, RotatedPageTextStaysInPdfSpace) {
  if (!test::haveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  test::TempDir dir;
  test::writeFile(dir.file("a.pdf"), test::makeTextPdf({{612, 792}}));
  ASSERT_EQ(test::run("qpdf " + dir.file("a.pdf") + " --rotate=+90 " + dir.file("r.pdf")), 0);
  auto d = WorkerDocument::open(*ctx, dir.file("r.pdf"));
  ASSERT_TRUE(d);
  auto p = (*d)->loadPage(0);
  auto t = (*p)->text();
  ASSERT_TRUE(t);
  ASSERT_FALSE(t->boxes.empty());
  EXPECT_NEAR(t->boxes[0].left, 72, 2);
  EXPECT_GT(t->boxes[0].top, 700);
  auto b = (*p)->render(RenderRequest{.fullWidth = 792, .fullHeight = 612});
  ASSERT_TRUE(b);
  // Turned a quarter clockwise: the text's top-left corner moves to the top right.
  EXPECT_GT(darkPixels(*b, 792 - 120, 60, 792 - 80, 200), 20);
}

TEST_F(PdfPageTest, LinksGiveAddressOrPageNumber) {
  auto p = page(0);
  auto links = p->links();
  ASSERT_TRUE(links) << links.error().message;
  ASSERT_EQ(links->size(), 2u);
  const Link* web = nullptr;
  const Link* internal = nullptr;
  for (const auto& l : *links) (l.uri ? web : internal) = &l;
  ASSERT_TRUE(web && internal);
  EXPECT_EQ(*web->uri, "https://example.org/a");
  EXPECT_FALSE(web->pageNumber);
  ASSERT_EQ(web->rects.size(), 1u);
  EXPECT_NEAR(web->rects[0].left, 72, 0.5);
  EXPECT_NEAR(web->rects[0].bottom, 792 - 220, 0.5);
  EXPECT_NEAR(web->rects[0].right, 172, 0.5);
  EXPECT_NEAR(web->rects[0].top, 792 - 200, 0.5);
  EXPECT_EQ(internal->pageNumber, 2);
  EXPECT_TRUE(page(1)->links()->empty());
}

}  // namespace
}  // namespace vellumor::pdf
