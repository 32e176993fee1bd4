// What other programs make of files this layer wrote: qpdf checks the structure, poppler draws
// the ink where it belongs and lists the attachments.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "fixtures.h"
#include "pdf/document.h"

namespace vellumor::pdf {
namespace {

using test::TempDir;

// The tests here use all three tools, so they are skipped unless each is installed.
bool tools() { return test::haveTool("qpdf") && test::haveTool("pdftoppm") && test::haveTool("pdfdetach"); }

// Reads a binary PPM (P6) as written by pdftoppm; gives (r, g, b) of pixel (x, y).
struct Ppm {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t at(int x, int y) const {
    // Rows follow each other without padding, three bytes to a pixel.
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
};

Ppm readPpm(const std::string& path) {
  Ppm img;
  auto bytes = test::readFile(path);
  int maxval = 0, offset = 0;
  // %n stores how many characters were read and is not counted in the result, so 3 means that both
  // sizes and the maximum were found. On any other result `rgb` stays empty.
  if (std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &img.w, &img.h, &maxval, &offset) != 3)
    return img;
  // Exactly one whitespace byte separates the header from the pixels. For "P6\n612 792\n255\n"
  // `offset` is 14, so the pixels start at byte 15.
  img.rgb.assign(bytes.begin() + offset + 1, bytes.end());
  return img;
}

// The annotations the note documents write, on page 0 of a 612 x 792 text page.
void annotate(WorkerDocument& d) {
  auto page = std::move(*d.loadPage(0));
  {
    auto ink = std::move(*page->createAnnot(AnnotSubtype::Ink));
    // The rectangle leaves 5 pt around the stroke, which is enough for the 3 pt that a 6 pt wide
    // line reaches to each side.
    ink.setRect(Rect{95, 395, 305, 405});
    ink.setColor(ColorType::Color, Color{0, 0, 255, 255});
    ink.setBorder(Border{0, 0, 6});
    const Point pts[] = {{100, 400}, {300, 400}};
    ink.addInkStroke(pts);
    ink.setAppearance(u"q 0.00 0.00 1.00 RG 1 J 1 j 6.00 w 100.00 400.00 m 300.00 400.00 l S Q");
    ink.setStringValue("T", u"Vellumor");
    ink.setFlags(4);
  }
  {
    auto soft = std::move(*page->createAnnot(AnnotSubtype::Ink));
    soft.setRect(Rect{95, 295, 305, 305});
    soft.setColor(ColorType::Color, Color{255, 0, 0, 128});
    const Point pts[] = {{100, 300}, {300, 300}};
    soft.addInkStroke(pts);
    // This ink gets its look from a path object instead of an appearance string. All points of the
    // segment lie at y = 300, so it draws as a straight line.
    PathObject path;
    path.start = {100, 300};
    path.segments.push_back({{166, 300}, {233, 300}, {300, 300}});
    path.stroke = Color{255, 0, 0, 128};
    path.strokeWidth = 6;
    path.lineCap = path.lineJoin = 1;
    soft.appendObject(path);
    soft.setStringValue("T", u"Vellumor");
    soft.setFlags(4);
  }
  {
    auto hl = std::move(*page->createAnnot(AnnotSubtype::Highlight));
    hl.setColor(ColorType::Color, Color{244, 201, 93, 255});
    // The corners go top left, top right, bottom left, bottom right, around the "Page 1" text
    // whose baseline is at 692.
    hl.appendAttachmentPoints(Quad{{70, 715}, {160, 715}, {70, 688}, {160, 688}});
    hl.setRect(Rect{70, 688, 160, 715});
    hl.setStringValue("T", u"Vellumor");
    hl.setFlags(4);
  }
  {
    auto ft = std::move(*page->createAnnot(AnnotSubtype::FreeText));
    ft.setRect(Rect{300, 600, 500, 640});
    ft.setStringValue("Contents", u"Hello from a box");
    ft.setStringValue("T", u"Vellumor");
    ft.setStringValue("Subj", u"Typewriter");
    ft.setStringValue("NM", u"0123456789abcdef0123456789abcdef");
    ft.setStringValue("VellumorText", u"Hello from a **box**");
    ft.setStringValue("DA", u"/Helv 12 Tf 0 g");
    ft.setFlags(4);
    // Fills the whole box with black instead of drawing the text, so that one pixel is enough to
    // show that a reader uses this appearance.
    ft.setAppearance(u"q 0 0 0 rg 300.00 600.00 200.00 40.00 re f Q");
  }
}

TEST(PdfInteropTest, AnnotatedAttachedAndUpdatedFilePassesOtherReaders) {
  if (!tools()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  TempDir dir;
  const std::string path = dir.file("note.pdf");
  test::writeFile(path, test::makeTextPdf({{612, 792}, {612, 792}}));
  auto ctx = std::move(*Context::create());
  {
    auto d = std::move(*WorkerDocument::open(*ctx, path));
    annotate(*d);
    auto z = d->addAttachment(u"vellumor.zip");
    EXPECT_TRUE(d->setAttachmentBytes(*z, std::vector<std::uint8_t>(5000, 7)));
    auto m = d->addAttachment(u"note.md");
    EXPECT_TRUE(d->setAttachmentBytes(*m, std::vector<std::uint8_t>{'h', 'i'}));
    ASSERT_TRUE(d->saveCopy(path));
  }
  {
    // A second revision appended to the first.
    auto d = std::move(*WorkerDocument::open(*ctx, path));
    // The second revision touches only the other page, so the four annotations on page 0 must come
    // through it unchanged.
    auto page = std::move(*d->loadPage(1));
    auto ink = std::move(*page->createAnnot(AnnotSubtype::Ink));
    ink.setRect(Rect{0, 0, 100, 100});
    const Point pts[] = {{10, 10}, {90, 90}};
    ink.addInkStroke(pts);
    ink.setStringValue("T", u"Vellumor");
    page.reset();
    ASSERT_TRUE(d->saveIncremental(path));
  }

  std::string out;
  // qpdf exits with a non-zero status for warnings as well as errors, so 0 rules out both.
  EXPECT_EQ(test::run("qpdf --check " + path, &out), 0) << out;
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;

  ASSERT_EQ(test::run("pdfdetach -list " + path, &out), 0) << out;
  EXPECT_NE(out.find("2 embedded files"), std::string::npos) << out;
  EXPECT_NE(out.find("note.md"), std::string::npos);
  EXPECT_NE(out.find("vellumor.zip"), std::string::npos);

  // At 72 dpi a PDF point (x, y) is pixel (x, 792 - y).
  ASSERT_EQ(test::run("pdftoppm -r 72 -f 1 -l 1 " + path + " " + dir.file("p")), 0);
  // pdftoppm adds the page number to the prefix it is given, hence "p-1.ppm".
  Ppm img = readPpm(dir.file("p-1.ppm"));
  ASSERT_EQ(img.w, 612);
  // Pixel row 392 is y = 400, the middle of the stroke. Row 382 is y = 410, above both the
  // stroke's edge at 403 and the rectangle's at 405.
  EXPECT_EQ(img.at(200, 392), 0x0000FFu);     // opaque blue ink
  EXPECT_EQ(img.at(200, 382), 0xFFFFFFu);     // just above it: paper
  const std::uint32_t pink = img.at(200, 492);  // half-transparent red ink
  EXPECT_GT(static_cast<int>(pink >> 16), 240);
  // Red at alpha 128 over white leaves green at 255 * (1 - 128 / 255) = 127, while red stays near
  // 255. The tolerance allows for rounding and blending differences.
  EXPECT_NEAR(static_cast<int>((pink >> 8) & 0xFF), 127, 16);
  // Row 172 is y = 620, the middle of the box filled from 600 to 640.
  EXPECT_EQ(img.at(400, 172), 0x000000u);     // the FreeText appearance

  // And our own layer reads every value back.
  auto d = std::move(*WorkerDocument::open(*ctx, path));
  // Both revisions must be readable through their own cross-reference data, without falling back
  // to repair.
  EXPECT_FALSE(d->wasRepaired());
  auto page = std::move(*d->loadPage(0));
  ASSERT_EQ(page->annotCount(), 4);
  auto ink = std::move(*page->annot(0));
  EXPECT_EQ(ink.subtype(), AnnotSubtype::Ink);
  EXPECT_EQ(ink.inkListPath(0), (std::vector<Point>{{100, 400}, {300, 400}}));
  EXPECT_EQ(*ink.color(ColorType::Color), (Color{0, 0, 255, 255}));
  EXPECT_FLOAT_EQ(ink.border()->width, 6);
  EXPECT_EQ(ink.stringValue("T"), u"Vellumor");
  EXPECT_EQ(ink.flags(), 4);
  EXPECT_EQ(page->annot(1)->color(ColorType::Color)->a, 128u);
  EXPECT_EQ(*page->annot(2)->attachmentPoints(0), (Quad{{70, 715}, {160, 715}, {70, 688}, {160, 688}}));
  auto ft = std::move(*page->annot(3));
  EXPECT_EQ(ft.stringValue("VellumorText"), u"Hello from a **box**");
  EXPECT_EQ(ft.stringValue("NM"), u"0123456789abcdef0123456789abcdef");
  EXPECT_EQ(*ft.rect(), (Rect{300, 600, 500, 640}));
  EXPECT_EQ((*d->loadPage(1))->annotCount(), 1);
  ASSERT_EQ(d->attachmentCount(), 2);
  // Attachments are not listed in the order they were added: vellumor.zip was added first but is
  // found at index 1.
  EXPECT_EQ(*d->attachmentName(1), u"vellumor.zip");
  EXPECT_EQ(d->attachmentBytes(1)->size(), 5000u);
}

// Files as other producers write them: cross-reference streams with object streams, linearised,
// and pages turned. Each takes an annotation, an attachment and an incremental update.
struct Producer {
  const char* name;
  const char* qpdfArgs;  // how qpdf rewrites the Cairo file; empty keeps it as Cairo wrote it
};

class PdfProducerTest : public ::testing::TestWithParam<Producer> {};

TEST_P(PdfProducerTest, TakesAnnotationsAttachmentsAndAnUpdate) {
  if (!tools()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  TempDir dir;
  const std::string src = dir.file("src.pdf"), path = dir.file("doc.pdf");
  test::writeFile(src, test::makeTextPdf({{612, 792}, {612, 792}}));
  // An empty argument string skips qpdf, so the file is tested just as Cairo wrote it.
  if (*GetParam().qpdfArgs) {
    ASSERT_EQ(test::run(std::string("qpdf ") + GetParam().qpdfArgs + " " + src + " " + path), 0);
  } else {
    std::filesystem::copy_file(src, path);
  }
  auto ctx = std::move(*Context::create());
  {
    auto d = std::move(*WorkerDocument::open(*ctx, path));
    ASSERT_EQ(d->pageCount(), 2);
    auto page = std::move(*d->loadPage(0));
    auto ink = std::move(*page->createAnnot(AnnotSubtype::Ink));
    ink.setRect(Rect{95, 395, 305, 405});
    const Point pts[] = {{100, 400}, {300, 400}};
    ink.addInkStroke(pts);
    ink.setAppearance(u"q 0 0 1 RG 6 w 100 400 m 300 400 l S Q");
    ink.setStringValue("T", u"Vellumor");
    page.reset();
    auto a = d->addAttachment(u"vellumor.zip");
    ASSERT_TRUE(d->setAttachmentBytes(*a, std::vector<std::uint8_t>(300, 1)));
    // Updates the same file that the document was opened from, and the tools below then read it
    // with the new revision in place.
    auto saved = d->saveIncremental(path);
    ASSERT_TRUE(saved) << saved.error().message;
  }
  std::string out;
  EXPECT_EQ(test::run("qpdf --check " + path, &out), 0) << out;
  ASSERT_EQ(test::run("pdfdetach -list " + path, &out), 0);
  EXPECT_NE(out.find("vellumor.zip"), std::string::npos) << out;
  auto d = std::move(*WorkerDocument::open(*ctx, path));
  // The update has to suit the cross-reference style of the file it extends. If it did not, the
  // file would only open after a repair.
  EXPECT_FALSE(d->wasRepaired());
  auto page = std::move(*d->loadPage(0));
  // The source pages are made without links, so the ink is the only annotation to be found.
  ASSERT_EQ(page->annotCount(), 1);
  EXPECT_EQ(page->annot(0)->stringValue("T"), u"Vellumor");
  EXPECT_EQ(d->attachmentBytes(0)->size(), 300u);
}

// The case names use underscores because GoogleTest does not accept hyphens in parameter names.
INSTANTIATE_TEST_SUITE_P(Styles, PdfProducerTest,
                         ::testing::Values(Producer{"cairo", ""},
                                           Producer{"object_streams", "--object-streams=generate"},
                                           Producer{"linearized", "--linearize"},
                                           Producer{"turned", "--rotate=+90"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumor::pdf
