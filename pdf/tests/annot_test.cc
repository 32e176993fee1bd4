/*
 * Tests for annotations and page images: what is written through a Page must read back, survive a
 * save and show up in the rendered pixels. Each test starts from a fresh one-page document of 612
 * by 792 points, and those that check persistence go on with a reopened copy. Page coordinates
 * grow upwards and bitmap rows downwards, so at 1x a point at height y is looked up in row 792 -
 * y.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "pdf/document.h"

namespace vellumor::pdf {
namespace {

using test::pixel;

class PdfAnnotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = std::move(*Context::create());
    doc = std::move(*WorkerDocument::openBytes(*ctx, test::makeTextPdf({{612, 792}})));
    page = std::move(*doc->loadPage(0));
  }
  // Saves, reopens and gives page 0 of the copy.
  std::unique_ptr<Page> reopened() {
    // The page is let go before the save, so the page member is null afterwards. The copy is kept
    // in again, which outlives the Page returned to the test.
    page.reset();
    auto bytes = doc->saveToBytes();
    EXPECT_TRUE(bytes);
    again = std::move(*WorkerDocument::openBytes(*ctx, std::move(*bytes)));
    return std::move(*again->loadPage(0));
  }
  // Members are destroyed in reverse order: the page first, then both documents, then the context
  // they were opened with.
  std::unique_ptr<Context> ctx;
  std::unique_ptr<WorkerDocument> doc, again;
  std::unique_ptr<Page> page;
};

TEST_F(PdfAnnotTest, InkAnnotationKeepsEveryValue) {
  EXPECT_EQ(page->annotCount(), 0);
  auto a = page->createAnnot(AnnotSubtype::Ink);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->setRect(Rect{90, 590, 210, 710}));
  EXPECT_TRUE(a->setColor(ColorType::Color, Color{255, 0, 0, 128}));
  EXPECT_TRUE(a->setBorder(Border{0, 0, 3.5f}));
  const Point stroke[] = {{100, 600}, {150, 650}, {200, 700}};
  EXPECT_EQ(a->addInkStroke(stroke), 0);
  // addInkStroke returns the index of the new stroke. One point is enough for a stroke, but an
  // empty one is refused with -1 and adds nothing, hence the count of 2 after reopening.
  EXPECT_EQ(a->addInkStroke(std::span<const Point>(stroke, 1)), 1);
  EXPECT_EQ(a->addInkStroke({}), -1);
  EXPECT_TRUE(a->setStringValue("T", u"Vellumor"));
  // A key outside the PDF standard, with text that needs more than ASCII: the last character takes
  // two UTF-16 units.
  EXPECT_TRUE(a->setStringValue("VellumorText", u"Grüße **bold** \U0001F600"));
  EXPECT_TRUE(a->setFlags(4));

  auto p = reopened();
  ASSERT_EQ(p->annotCount(), 1);
  auto b = p->annot(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->subtype(), AnnotSubtype::Ink);
  EXPECT_EQ(*b->rect(), (Rect{90, 590, 210, 710}));
  auto c = b->color(ColorType::Color);
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, (Color{255, 0, 0, 128}));
  // Only the main colour was set, so the interior colour has no value rather than a default.
  EXPECT_FALSE(b->color(ColorType::InteriorColor));
  EXPECT_FLOAT_EQ(b->border()->width, 3.5f);
  EXPECT_EQ(b->flags(), 4);
  ASSERT_EQ(b->inkListCount(), 2);
  EXPECT_EQ(b->inkListPath(0), std::vector<Point>(std::begin(stroke), std::end(stroke)));
  EXPECT_EQ(b->inkListPath(1).size(), 1u);
  // An index past the end gives an empty path, and a missing key an empty string; hasKey tells the
  // latter from a stored empty string.
  EXPECT_TRUE(b->inkListPath(7).empty());
  EXPECT_EQ(b->stringValue("T"), u"Vellumor");
  EXPECT_EQ(b->stringValue("VellumorText"), u"Grüße **bold** \U0001F600");
  EXPECT_EQ(b->stringValue("Missing"), u"");
  EXPECT_FALSE(b->hasKey("Missing"));
}

// A stored empty string and an absent key give the same stringValue, so only hasKey separates
// them. An empty key name is refused.
TEST_F(PdfAnnotTest, EmptyStringReadsLikeAbsentKey) {
  auto a = page->createAnnot(AnnotSubtype::FreeText);
  ASSERT_TRUE(a->setStringValue("Contents", u""));
  EXPECT_TRUE(a->hasKey("Contents"));
  EXPECT_EQ(a->stringValue("Contents"), a->stringValue("NM"));
  EXPECT_FALSE(a->setStringValue("", u"x"));
}

TEST_F(PdfAnnotTest, HighlightQuadsAndRemoval) {
  auto h = page->createAnnot(AnnotSubtype::Highlight);
  // Corner order is top left, top right, bottom left, bottom right, with y growing upwards.
  Quad q{{72, 720}, {172, 720}, {72, 690}, {172, 690}};
  EXPECT_TRUE(h->appendAttachmentPoints(q));
  EXPECT_TRUE(h->appendAttachmentPoints(Quad{{72, 680}, {100, 680}, {72, 660}, {100, 660}}));
  EXPECT_TRUE(h->setColor(ColorType::Color, Color{244, 201, 93, 255}));
  auto s = page->createAnnot(AnnotSubtype::Stamp);
  ASSERT_TRUE(s);
  EXPECT_EQ(page->annotCount(), 2);
  ASSERT_EQ(h->attachmentPointCount(), 2);
  EXPECT_EQ(*h->attachmentPoints(0), q);
  EXPECT_FALSE(h->attachmentPoints(2));
  EXPECT_EQ(h->color(ColorType::Color)->a, 255u);

  // Removing index 0 moves the stamp from 1 to 0, so indexes taken before a removal no longer fit.
  EXPECT_TRUE(page->removeAnnot(0));
  EXPECT_FALSE(page->removeAnnot(5));
  ASSERT_EQ(page->annotCount(), 1);
  EXPECT_EQ(page->annot(0)->subtype(), AnnotSubtype::Stamp);
  EXPECT_FALSE(page->annot(1));
}

TEST_F(PdfAnnotTest, AppearanceFromContentIsDrawnInPlace) {
  auto a = page->createAnnot(AnnotSubtype::Ink);
  ASSERT_TRUE(a->setRect(Rect{300, 300, 400, 400}));
  ASSERT_TRUE(a->setColor(ColorType::Color, Color{0, 0, 255, 255}));
  ASSERT_TRUE(a->setAppearance(u"q 0.00 0.00 1.00 RG 1 J 1 j 10.00 w 310.00 350.00 m 390.00 350.00 l S Q"));
  // The first 310.00 in the content is the one that starts the move, so both searches land on the
  // same offset.
  EXPECT_EQ(a->appearanceContent()->find("310.00 350.00 m"), 0u + a->appearanceContent()->find("310.00"));
  // Page point (350, 350) is pixel (350, 792 - 350) at 1x.
  auto b = page->render(RenderRequest{.fullWidth = 612, .fullHeight = 792});
  ASSERT_TRUE(b);
  // The line is 10 wide around y = 350, so it covers rows 437 to 447: row 442 is blue and row 430
  // still white. The mask drops alpha from the ARGB value.
  EXPECT_EQ(pixel(*b, 350, 442) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(pixel(*b, 350, 430), 0xFFFFFFFFu);
  // The same pixel is white without annotations, so the blue came from the annotation and not from
  // the page.
  auto noAnnots = page->render(RenderRequest{.fullWidth = 612, .fullHeight = 792, .annotations = false});
  EXPECT_EQ(pixel(*noAnnots, 350, 442), 0xFFFFFFFFu);

  auto objects = a->appearanceObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].kind, AppearanceObject::Kind::Path);
  EXPECT_EQ(*objects[0].stroke, (Color{0, 0, 255, 255}));
  // The content only strokes (S), so the object has no fill colour.
  EXPECT_FALSE(objects[0].fill);

  // Setting empty content takes the appearance away, and reading it then gives no value.
  EXPECT_TRUE(a->setAppearance(u""));
  EXPECT_FALSE(a->appearanceContent());
}

TEST_F(PdfAnnotTest, PathAndImageObjectsBuildTheAppearance) {
  auto a = page->createAnnot(AnnotSubtype::Ink);
  ASSERT_TRUE(a->setRect(Rect{100, 100, 300, 300}));
  PathObject path;
  path.start = {110, 200};
  // A Bézier segment whose control points lie on the line from start to end, so it draws straight
  // at y = 200.
  path.segments.push_back({{150, 200}, {250, 200}, {290, 200}});
  path.stroke = Color{0, 128, 0, 128};
  path.strokeWidth = 8;
  path.lineCap = path.lineJoin = 1;
  ASSERT_TRUE(a->appendObject(path));

  auto stamp = page->createAnnot(AnnotSubtype::Stamp);
  ASSERT_TRUE(stamp->setRect(Rect{400, 100, 500, 150}));
  ImageObject img;
  img.bitmap.width = 2;
  img.bitmap.height = 1;
  // Two pixels of four bytes each make a row of 8. The bytes run blue, green, red, alpha, so 0, 0,
  // 255, 255 is opaque red.
  img.bitmap.stride = 8;
  img.bitmap.pixels = {0, 0, 255, 255, 0, 0, 0, 0};  // red, then clear
  // The matrix stretches the unit square to 400..500 by 100..150, so each of the two pixels
  // becomes 50 points wide.
  img.a = 100, img.d = 50, img.e = 400, img.f = 100;
  ASSERT_TRUE(stamp->appendObject(img));
  // A stride of 4 cannot hold a row of 8 bytes. The refused image leaves no trace: the stamp still
  // has one object after reopening.
  img.bitmap.stride = 4;
  EXPECT_FALSE(stamp->appendObject(img));

  auto p = reopened();
  auto b = p->render(RenderRequest{.fullWidth = 612, .fullHeight = 792});
  ASSERT_TRUE(b);
  std::uint32_t ink = pixel(*b, 200, 792 - 200);
  // Alpha 128 is about half: green is 255 - (255 - 128) * 128 / 255, about 191, and red is 255 -
  // 128 = 127. The tolerance allows for rounding and colour conversion.
  EXPECT_NEAR(static_cast<int>((ink >> 8) & 0xFF), 192, 12);  // half-transparent green on white
  EXPECT_NEAR(static_cast<int>((ink >> 16) & 0xFF), 127, 12);
  // x = 425 lies in the red half (400..450) and x = 475 in the clear half, where the white page
  // shows through.
  EXPECT_EQ(pixel(*b, 425, 792 - 125) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixel(*b, 475, 792 - 125), 0xFFFFFFFFu);

  auto ink2 = p->annot(0);
  auto objects = ink2->appearanceObjects();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].stroke->g, 128u);
  auto st = p->annot(1);
  ASSERT_EQ(st->appearanceObjects().size(), 1u);
  EXPECT_EQ(st->appearanceObjects()[0].kind, AppearanceObject::Kind::Image);
  EXPECT_TRUE(Annotation::isObjectSupportedSubtype(AnnotSubtype::Ink));
  EXPECT_FALSE(Annotation::isObjectSupportedSubtype(AnnotSubtype::Highlight));
}

TEST_F(PdfAnnotTest, PageImagesAreListedRenderedAndRemoved) {
  auto d = WorkerDocument::openBytes(*ctx, test::makeImagePdf());
  ASSERT_TRUE(d);
  auto p = std::move(*(*d)->loadPage(0));
  auto images = p->images();
  ASSERT_TRUE(images) << images.error().message;
  ASSERT_EQ(images->size(), 1u);
  const PageImage& im = (*images)[0];
  EXPECT_NEAR(im.bounds.left, 200, 0.5);
  EXPECT_NEAR(im.bounds.right, 300, 0.5);
  // Bounds are in page coordinates, so top (492) is greater than bottom (442).
  EXPECT_NEAR(im.bounds.top, 792 - 300, 0.5);
  EXPECT_NEAR(im.bounds.bottom, 792 - 350, 0.5);
  EXPECT_EQ(im.pixelWidth, 200);

  // At scale 2 the 100 by 50 point image gives a bitmap of 200 by 100.
  auto bmp = p->renderImage(0, 2);
  ASSERT_TRUE(bmp) << bmp.error().message;
  EXPECT_EQ(bmp->width, 200);
  EXPECT_EQ(bmp->height, 100);
  EXPECT_EQ(pixel(*bmp, 50, 50), 0xFFFF0000u);  // opaque red half
  EXPECT_EQ(pixel(*bmp, 150, 50) >> 24, 0u);     // clear half
  EXPECT_FALSE(p->renderImage(1, 1));

  ASSERT_TRUE(p->removeImage(0));
  EXPECT_TRUE(p->images()->empty());
  auto after = p->render(RenderRequest{.fullWidth = 612, .fullHeight = 792});
  // Column 225, row 325 lies in the left half of the image's old place, the half that was red.
  EXPECT_EQ(pixel(*after, 225, 325), 0xFFFFFFFFu);
  EXPECT_FALSE(p->removeImage(0));
}

}  // namespace
}  // namespace vellumor::pdf
