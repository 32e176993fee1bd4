/*
 * Checks how annotations and picture overlays in a note's source PDF move into the note's own page
 * files. Tests that need a PDF write source/note.pdf first, through makeSource or as raw bytes,
 * then run the take-over and compare what the page files hold, what is left in the PDF, and the
 * marker beside it. A page is 360 points or 720 units wide, so expected lengths are doubled and y
 * is counted from the top. The font size parser and the overlay filter are also tested alone,
 * without a note folder.
 */
#include "take_over.h"

#include <gtest/gtest.h>

#include "pdf_tools.h"
#include "rich/edit.h"
#include "rich/markdown.h"
#include "toolkit/canvas.h"
#include "testing/pdf_bytes.h"

namespace vellumor::notes {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// A note folder whose two PDF pages come from source/note.pdf (360 x 360 points: scale 0.5).
class TakeOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ids are fixed so that tests can name files such as pages/aaaaaaaa.ink.json directly.
    // pages_ is keyed by the page's index in the PDF, as adoptAnnotations takes it; manifest_
    // lists the same entries for adoptNoteAnnotations.
    for (int i = 0; i < 2; ++i) {
      PageEntry e = PageEntry::pdfPage("source/note.pdf", i);
      e.id = i == 0 ? "aaaaaaaa" : "bbbbbbbb";
      e.ink = "pages/" + e.id + ".ink.json";
      pages_[i] = e;
      manifest_.pages.push_back(e);
    }
    // Page 0 already holds one stroke of the user's.
    Stroke mine(0xFF0000FF);
    // widths runs parallel to points: one point, one width.
    mine.points = {{1, 1}};
    mine.widths = {3};
    ASSERT_TRUE(NoteFiles::of(dir_.path(), pages_[0])->save(Doc().withStrokes({mine})));
  }

  // The source PDF, made by `fill` on the worker.
  template <class F>
  void makeSource(F fill) {
    // Capturing by reference works because get() blocks until the step is done. The bytes are
    // taken before close, since d belongs to the open document.
    const Bytes b = worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
      auto h = s.create();
      pdf::WorkerDocument& d = *s.document(*h);
      EXPECT_TRUE(d.insertBlankPage(0, 360, 360));
      EXPECT_TRUE(d.insertBlankPage(1, 360, 360));
      fill(d);
      auto out = *d.saveToBytes();
      s.close(*h);
      return out;
    }).get();
    // Replaces an earlier PDF but leaves its marker alone, which the check for a second take-over
    // relies on.
    testing::writeBytes(pdfPath(), b);
  }

  fs::path pdfPath() const { return dir_ / "source/note.pdf"; }
  // Holds "1" once a take-over has been tried, also when it found nothing, failed to write or
  // could not read the PDF.
  fs::path marker() const { return dir_ / "source/note.pdf.adopted"; }
  // Loads from disk on each call, so expectations see what was really saved. Pass only 0 or 1: the
  // map's operator[] would insert an empty entry for another index.
  Doc docOf(int page) { return *NoteFiles::of(dir_.path(), pages_[page])->load(); }

  std::vector<int> annotCounts() {
    return worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
      std::vector<int> out;
      auto h = s.open(pdfPath().string());
      for (int i = 0; i < s.document(*h)->pageCount(); ++i) out.push_back((*s.document(*h)->loadPage(i))->annotCount());
      s.close(*h);
      return out;
    }).get();
  }

  pdf::Worker worker_;
  testing::TempDir dir_;
  std::map<int, PageEntry> pages_;
  Manifest manifest_;
};

// Puts five annotations on page 0 and one on page 1, so the counts are {5, 1} before a take-over
// and {1, 0} after it.
void otherAnnots(pdf::WorkerDocument& d) {
  auto p0 = *d.loadPage(0);
  {
    auto ink = *p0->createAnnot(pdf::AnnotSubtype::Ink);  // no border: 2 points wide
    ink.setRect({0, 0, 360, 360});
    ink.setColor(pdf::ColorType::Color, {200, 0, 0, 255});
    ink.addInkStroke(std::vector<pdf::Point>{{10, 350}, {20, 340}});
    ink.addInkStroke(std::vector<pdf::Point>{{30, 330}});
  }
  {
    auto ft = *p0->createAnnot(pdf::AnnotSubtype::FreeText);
    ft.setRect({50, 200, 150, 260});
    // The outer spaces and the CRLF are there to be cleaned up: the text box ends up with "one", a
    // line feed and "*two*".
    ft.setStringValue("Contents", u"  one\r\n*two*  ");
    ft.setStringValue("DA", u"0 g /Helv 9 Tf");
  }
  {
    auto st = *p0->createAnnot(pdf::AnnotSubtype::Stamp);
    st.setRect({10, 10, 50, 50});
    // The two stamps differ in Subj, and that decides their fate: the formula stamp is removed
    // from the PDF, the picture stamp stays.
    st.setStringValue("Subj", u"Vellumor formula");
  }
  {
    auto st = *p0->createAnnot(pdf::AnnotSubtype::Stamp);
    st.setRect({60, 10, 90, 50});
    st.setStringValue("Subj", u"Vellumor picture");
  }
  {
    auto hl = *p0->createAnnot(pdf::AnnotSubtype::Highlight);
    hl.setColor(pdf::ColorType::Color, {0xF4, 0xC9, 0x5D, 255});
    hl.appendAttachmentPoints({{100, 100}, {200, 100}, {100, 90}, {200, 90}});
    hl.setStringValue("T", u"Reader");
  }
  auto p1 = *d.loadPage(1);
  auto ours = *p1->createAnnot(pdf::AnnotSubtype::Highlight);
  ours.setColor(pdf::ColorType::Color, {0xF4, 0xC9, 0x5D, 255});
  ours.appendAttachmentPoints({{0, 360}, {36, 360}, {0, 350}, {36, 350}});
  ours.setStringValue("T", u"Vellumor");
}

TEST_F(TakeOverTest, TakesInkTypedTextAndHighlightsAndDropsFormulaStamps) {
  makeSource(otherAnnots);
  // The result has two levels: the outer one reports an error, the bool inside says whether
  // something was taken over. Nothing taken is therefore still a success, as the tests below rely
  // on.
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", pages_);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(*r);
  EXPECT_EQ(testing::readText(marker()), "1");
  EXPECT_EQ(annotCounts(), (std::vector<int>{1, 0}));  // only the picture stamp stays

  const Doc d0 = docOf(0);
  ASSERT_EQ(d0.strokes().size(), 3u);  // the user's, then the two ink paths in order
  EXPECT_EQ(d0.strokes()[0].color, 0xFF0000FFu);
  const Stroke& s = d0.strokes()[1];
  EXPECT_EQ(s.color, 0xFFC80000u);
  // (10, 350) becomes x = 10 / 0.5 = 20 and y = (360 - 350) / 0.5 = 20; (20, 340) becomes (40, 40)
  // the same way.
  EXPECT_EQ(s.points, (std::vector<Point>{{20, 20}, {40, 40}}));
  EXPECT_EQ(s.widths, (std::vector<double>{4, 4}));  // 2 points at scale 0.5
  EXPECT_EQ(d0.strokes()[2].points.size(), 1u);

  ASSERT_EQ(d0.texts().size(), 1u);
  const TextBox& box = d0.texts()[0];
  EXPECT_EQ(box.size(), 18);  // 9 / 0.5
  // The rectangle's top left corner (50, 260) lies at (100, 200) in page units. The box starts 4
  // units further left and up, half of the 8 units of padding a text box adds.
  EXPECT_EQ(box.position(), (Point{96, 196}));
  // Two lines, so a fixed width; the stars are escaped, not read as bold.
  ASSERT_TRUE(box.fixedWidth());
  // 100 points are 200 units; 8 percent more makes 216, and taking off the 8 units of padding
  // leaves 208 for the text.
  EXPECT_DOUBLE_EQ(*box.fixedWidth(), 200 * 1.08 - 8);
  EXPECT_EQ(rich::plainText(rich::parseMarkdown(toolkit::toUtf16(box.text()))), u"one\n*two*");
  EXPECT_TRUE(box.wide());
  EXPECT_DOUBLE_EQ(box.lineHeight(), 2.5);  // 60 / (9 * 2) = 3.33, clamped
  ASSERT_EQ(d0.highlights().size(), 1u);
  const PdfHighlight& h = d0.highlights()[0];
  EXPECT_EQ(h.color, rich::pastelOf(rich::Color{0xFFF4C95D}).argb);  // another author's: pale
  EXPECT_EQ(h.from, 0);  // no text under it
  EXPECT_EQ(h.to, 0);
  // The quad spans x 100 to 200 and y 90 to 100 in points. Its top edge is (360 - 100) / 0.5 = 520
  // and its bottom edge (360 - 90) / 0.5 = 540.
  EXPECT_EQ(h.rects, (std::vector<Rect>{{200, 520, 400, 540}}));

  const Doc d1 = docOf(1);
  ASSERT_EQ(d1.highlights().size(), 1u);
  EXPECT_EQ(d1.highlights()[0].color, 0xFFF4C95Du);  // our own keeps its colour

  // Once marked, never again.
  makeSource(otherAnnots);
  // The marker of the first run is still there, so the call succeeds without touching the new PDF
  // and all six annotations stay.
  ASSERT_TRUE(adoptNoteAnnotations(worker_, dir_.path(), manifest_));
  EXPECT_EQ(annotCounts(), (std::vector<int>{5, 1}));
}

TEST_F(TakeOverTest, ASingleLineFreeTextKeepsItsOwnMarkupAndDefaultsTo12) {
  makeSource([](pdf::WorkerDocument& d) {
    auto p0 = *d.loadPage(0);
    auto ft = *p0->createAnnot(pdf::AnnotSubtype::FreeText);
    ft.setRect({50, 200, 150, 220});  // 20 high: below 1.9 x 12
    ft.setStringValue("Contents", u"hi there");
    // Without its markup this equals Contents, so the bold is kept. In the stale annotation below,
    // VellumorText reads "old text" while Contents says something else, and there Contents wins.
    ft.setStringValue("VellumorText", u"**hi** there");
    ft.setStringValue("DA", u"0 g /Helv Tf");
    auto stale = *p0->createAnnot(pdf::AnnotSubtype::FreeText);
    stale.setRect({50, 100, 150, 120});
    stale.setStringValue("Contents", u"edited elsewhere");
    stale.setStringValue("VellumorText", u"**old** text");
    auto empty = *p0->createAnnot(pdf::AnnotSubtype::FreeText);
    empty.setRect({50, 50, 150, 70});
    empty.setStringValue("Contents", u"  \r\n ");
  });
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", {{0, pages_[0]}});
  ASSERT_TRUE(r && *r);
  const Doc d = docOf(0);
  ASSERT_EQ(d.texts().size(), 2u);
  EXPECT_EQ(d.texts()[0].text(), "**hi** there");
  EXPECT_EQ(d.texts()[0].size(), 24);  // 12 / 0.5
  EXPECT_FALSE(d.texts()[0].fixedWidth());
  // 20 points of height over one line of 12 points gives about 1.67, which is within the limit of
  // 2.5 and so is not clamped.
  EXPECT_DOUBLE_EQ(d.texts()[0].lineHeight(), 20.0 / 12);
  EXPECT_EQ(rich::plainText(rich::parseMarkdown(toolkit::toUtf16(d.texts()[1].text()))), u"edited elsewhere");
  EXPECT_EQ(annotCounts(), (std::vector<int>{1, 0}));  // the empty one stays in the PDF
}

// The size is the token directly before the first Tf that stands alone between white space. It
// must be a plain positive decimal: a missing, zero or negative number, an exponent, a second dot
// or 30,000 digits all give 12. In "7Tf" there is no separate operator, so that gives 12 too.
TEST(DaFontSizeTest, ReadsTheSizeBeforeTfAndFallsBackTo12) {
  const std::string digits(30000, '1');
  const struct {
    std::string da;
    double size;
  } cases[] = {
      {"0 g /Helv 9 Tf", 9},
      {"/Helv 10.5 Tf 0 0 1 rg", 10.5},
      {"0 g /Helv Tf", 12},
      {"", 12},
      {"Tf", 12},
      {"/Helv 0 Tf", 12},       // auto size
      {"/Helv -4 Tf", 12},
      {"/Helv 1e3 Tf", 12},
      {"/Helv 1.2.3 Tf", 12},
      {"0 0 0 rg /Helv " + digits + " Tf", 12},
      {std::string(20000, ' ') + "8 Tf", 8},
      {"/Helv 7\tTf", 7},
      {"/Helv\r\n7\nTf\n0 g", 7},
      {"/Helv 7Tf", 12},
      {"/Helv 7 Tf /Helv 9 Tf", 7},
  };
  // The message is cut to 40 characters because some cases are tens of thousands long.
  for (const auto& c : cases) EXPECT_EQ(daFontSize(c.da), c.size) << c.da.substr(0, 40);
}

// A default appearance of 30,000 digits and a page of 20,000 ink annotations without colour
// are taken over like any other.
TEST_F(TakeOverTest, HostileAppearanceStringsAndCrowdedPagesAreTakenOver) {
  makeSource([](pdf::WorkerDocument& d) {
    auto p0 = *d.loadPage(0);
    auto ft = *p0->createAnnot(pdf::AnnotSubtype::FreeText);
    ft.setRect({50, 200, 150, 220});
    ft.setStringValue("Contents", u"long");
    ft.setStringValue("DA", u"0 0 0 rg /Helv " + std::u16string(30000, u'1') + u" Tf");
    auto p1 = *d.loadPage(1);
    for (int i = 0; i < 20000; ++i) {
      auto ink = *p1->createAnnot(pdf::AnnotSubtype::Ink);
      ink.setRect({0, 0, 360, 360});
      // i % 300 keeps x on the page and repeats the same line many times. Expecting 20,000 strokes
      // thus also shows that duplicates are not merged.
      ink.addInkStroke(std::vector<pdf::Point>{{float(i % 300), 10}, {float(i % 300), 20}});
    }
  });
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", {{0, pages_[0]}, {1, pages_[1]}});
  ASSERT_TRUE(r && *r);
  ASSERT_EQ(docOf(0).texts().size(), 1u);
  EXPECT_EQ(docOf(0).texts()[0].size(), 24);  // 12 / 0.5
  EXPECT_EQ(docOf(1).strokes().size(), 20000u);
}

TEST_F(TakeOverTest, APdfWithoutAnnotationsIsNotRewritten) {
  makeSource([](pdf::WorkerDocument&) {});
  const Bytes before = testing::readBytes(pdfPath());
  const auto ink = testing::readText(dir_ / "pages/aaaaaaaa.ink.json");
  // Having nothing to take over counts as success: the PDF and the ink file keep their exact
  // bytes, and the marker is written all the same.
  ASSERT_TRUE(adoptNoteAnnotations(worker_, dir_.path(), manifest_));
  EXPECT_EQ(testing::readBytes(pdfPath()), before);
  EXPECT_EQ(testing::readText(dir_ / "pages/aaaaaaaa.ink.json"), ink);
  EXPECT_EQ(testing::readText(marker()), "1");
}

TEST_F(TakeOverTest, AFailedWriteRollsTheNoteBackAndKeepsThePdf) {
  makeSource(otherAnnots);
  const Bytes before = testing::readBytes(pdfPath());
  const auto ink0 = testing::readText(dir_ / "pages/aaaaaaaa.ink.json");
  // A directory with something in it can be neither opened for writing nor replaced by a renamed
  // file, so the save of page 1 fails whatever the user's permissions are.
  fs::create_directories(dir_ / "pages/bbbbbbbb.ink.json/blocked");  // page 1's ink file cannot be written
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", pages_);
  ASSERT_TRUE(r) << r.error().message;
  // A failed save comes back as false, not as an error. Page 0 must be restored, because its
  // annotations are still in the PDF and would otherwise exist twice.
  EXPECT_FALSE(*r);
  EXPECT_EQ(testing::readText(dir_ / "pages/aaaaaaaa.ink.json"), ink0);  // page 0 put back
  EXPECT_EQ(testing::readBytes(pdfPath()), before);                       // annotations still there, once
  EXPECT_FALSE(fs::exists(dir_ / "source/note.pdf.tmp"));
  EXPECT_EQ(testing::readText(marker()), "1");
}

TEST_F(TakeOverTest, AnUnreadablePdfGivesFalseAndTheMarker) {
  testing::writeText(pdfPath(), "not a pdf");
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", pages_);
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(testing::readText(marker()), "1");
}

// A hand-made PDF of one 360 x 360 page covered by a 60 x 60 picture whose soft mask is opaque
// where `inked(x)` holds.
template <class Inked>
std::string coveredPage(Inked inked) {
  std::string rgb, mask;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      rgb += std::string("\x20\x40\xC0", 3);
      // One mask byte per pixel: FF shows the picture, 0 leaves the page visible.
      mask += inked(x) ? '\xFF' : '\0';
    }
  // An image is drawn into the unit square, so this matrix stretches it over the whole 360 x 360
  // page.
  const std::string content = "q 360 0 0 360 0 0 cm /Im1 Do Q";
  // The references count these entries from 1, so their order matters: 4 is the picture, 5 its
  // mask and 6 the page content.
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 360 360]/Resources<</XObject<</Im1 4 0 R>>>>/Contents 6 0 R>>",
      "<</Type/XObject/Subtype/Image/Width 60/Height 60/ColorSpace/DeviceRGB/BitsPerComponent 8/SMask 5 0 R/Length " +
          std::to_string(rgb.size()) + ">>stream\n" + rgb + "\nendstream",
      "<</Type/XObject/Subtype/Image/Width 60/Height 60/ColorSpace/DeviceGray/BitsPerComponent 8/Length " +
          std::to_string(mask.size()) + ">>stream\n" + mask + "\nendstream",
      "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream",
  };
  // /Size includes the reserved object 0, hence the + 1.
  return vellumor::testing::pdfOfObjects(objects, "<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>");
}

TEST_F(TakeOverTest, AMostlyClearFullPagePictureBecomesTheLayer) {
  // 10 of 60 columns are opaque, a sixth of the page.
  testing::writeText(pdfPath(), coveredPage([](int x) { return x < 10; }));
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", {{0, pages_[0]}});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(*r);
  EXPECT_EQ(testing::readText(dir_ / "pages/aaaaaaaa.layer.json"), R"({"rect":[0.0,0.0,720.0,720.0]})");
  auto image = toolkit::Image::decode(testing::readBytes(dir_ / "pages/aaaaaaaa.layer.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 360);  // 60 pixels over 360 points: factor 1
  // The layer is six times as wide as the picture. Pixel 20 comes from column 3, which is inked,
  // and pixel 300 from column 50, which is clear.
  EXPECT_EQ(image->pixel(20, 100).alpha(), 255);
  EXPECT_EQ(image->pixel(300, 100).alpha(), 0);
  // The picture left the page: poppler now renders it white there.
  auto page = testing::renderWithPoppler(pdfPath());
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->inked(20, 200));
}

TEST_F(TakeOverTest, AnOpaqueScanStaysOnThePage) {
  testing::writeText(pdfPath(), coveredPage([](int) { return true; }));
  const Bytes before = testing::readBytes(pdfPath());
  auto r = adoptAnnotations(worker_, dir_.path(), "source/note.pdf", {{0, pages_[0]}});
  ASSERT_TRUE(r);
  EXPECT_FALSE(*r);
  EXPECT_EQ(testing::readBytes(pdfPath()), before);
  EXPECT_FALSE(fs::exists(dir_ / "pages/aaaaaaaa.layer.png"));
}

pdf::Bitmap bitmapOf(int w, int h, auto alphaAt) {
  pdf::Bitmap b;
  b.width = w;
  b.height = h;
  b.stride = w * 4 + 8;  // a stride with a gap, dropped in the copy
  b.pixels.assign(static_cast<std::size_t>(b.stride) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t a = alphaAt(x, y);
      std::uint8_t* p = b.pixels.data() + y * b.stride + x * 4;
      // Each pixel is three colour bytes followed by alpha. 255 / 2 is 127 in integers, the value
      // the copy is checked for.
      p[0] = p[1] = p[2] = a / 2;
      p[3] = a;
    }
  return b;
}

TEST(CopyOverlayTest, OnlyMostlyClearPicturesWithInkAreOverlays) {
  const Rect where{0, 0, 720, 900};
  auto sparse = copyOverlay(bitmapOf(60, 60, [](int x, int) { return x < 12 ? 255 : 0; }), where);
  ASSERT_TRUE(sparse);
  EXPECT_EQ(sparse->width, 60);
  // The source rows are 60 * 4 + 8 = 248 bytes long, the copied ones 240, so this size shows that
  // the gap is gone.
  EXPECT_EQ(sparse->pixels.size(), 60u * 60 * 4);
  EXPECT_EQ(sparse->pixels[3], 255);
  EXPECT_EQ(sparse->pixels[0], 127);
  EXPECT_EQ(sparse->rect, where);
  EXPECT_FALSE(copyOverlay(bitmapOf(60, 60, [](int, int) { return 255; }), where));     // a scan
  EXPECT_FALSE(copyOverlay(bitmapOf(60, 60, [](int, int) { return 0; }), where));       // nothing on it
  // 36 of 60 columns is 60 percent and is refused, while the 20 percent of the sparse picture
  // passes; the limit lies between them.
  EXPECT_FALSE(copyOverlay(bitmapOf(60, 60, [](int x, int) { return x < 36 ? 255 : 0; }), where));  // half inked
  EXPECT_FALSE(copyOverlay(pdf::Bitmap{}, where));
}

TEST_F(TakeOverTest, ANewLayerIsMergedOverTheOneThere) {
  OverlayImage left;
  left.width = left.height = 10;
  left.pixels.assign(400, 0);
  // Byte 2 is red, byte 0 is blue and byte 3 is alpha. The copy made below keeps its alpha of 255
  // and only swaps the colour.
  for (int i = 0; i < 100; ++i) left.pixels[i * 4 + 2] = left.pixels[i * 4 + 3] = 255;  // red
  left.rect = {0, 0, 100, 100};
  ASSERT_TRUE(saveLayer(dir_.path(), pages_[0], left));
  OverlayImage right = left;
  for (int i = 0; i < 100; ++i) {
    right.pixels[i * 4 + 2] = 0;
    right.pixels[i * 4 + 0] = 255;  // blue
  }
  right.rect = {100, 0, 200, 100};
  // This save finds the red layer already there and has to join both: the rectangle grows to cover
  // the two, 0 to 200 across.
  ASSERT_TRUE(saveLayer(dir_.path(), pages_[0], right));
  EXPECT_EQ(testing::readText(dir_ / "pages/aaaaaaaa.layer.json"), R"({"rect":[0.0,0.0,200.0,100.0]})");
  auto png = testing::readBytes(dir_ / "pages/aaaaaaaa.layer.png");
  auto image = toolkit::Image::decode(png);
  ASSERT_TRUE(image);
  // 10 pixels per 100 units is kept for the joined 200 units, which gives 20 pixels. Pixel 2 falls
  // in the red half and pixel 17 in the blue one.
  EXPECT_EQ(image->width(), 20);
  EXPECT_EQ(image->pixel(2, 5), toolkit::Color(0xFFFF0000));   // the old picture is still there
  EXPECT_EQ(image->pixel(17, 5), toolkit::Color(0xFF0000FF));  // the new one beside it
}

}  // namespace
}  // namespace vellumor::notes
