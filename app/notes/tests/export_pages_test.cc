// Flow pages exported as A4 PDF pages, read back with poppler.
#include "export_pages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "pack_support.h"
#include "stamps.h"
#include "text_box_layout.h"

namespace vellumor::notes {
namespace {

using namespace testing;
namespace fs = std::filesystem;
constexpr double H = kSliceHeight;

// A page ends at the lowest break more than 0.6 H and at most H below its own top, or at H if
// there is none. In the last case the first cut is at 0.8 H, so the next range runs from 1.4 H to
// 1.8 H and takes 1.7 H; the remaining 0.3 H fits on a third page.
TEST(PageBreaks, CutAtTheLowestLineBottomInTheLastFortyPercent) {
  struct Case {
    std::vector<double> breaks;
    double total;
    std::vector<double> tops;
  } cases[] = {
      {{}, H, {0}},
      {{}, H + 0.001, {0, H}},
      {{}, 2.5 * H, {0, H, 2 * H}},
      {{0.5 * H, 0.7 * H, 0.9 * H, H + 1}, H + 10, {0, 0.9 * H}},
      {{0.6 * H}, H + 10, {0, H}},  // not above 0.6 H
      {{H}, H + 10, {0, H}},        // exactly at H counts
      {{0.8 * H, 1.7 * H}, 2 * H, {0, 0.8 * H, 1.7 * H}},
  };
  for (const Case& c : cases) {
    auto tops = pageBreaks(c.breaks, c.total);
    ASSERT_EQ(tops.size(), c.tops.size()) << c.total;
    for (std::size_t i = 0; i < tops.size(); ++i) EXPECT_NEAR(tops[i], c.tops[i], 1e-9);
  }
  // The cases are written in multiples of H, so a changed slice height needs this check of its own
  // to be noticed.
  EXPECT_NEAR(H, 945.7075661873405, 1e-9);
}

class ExportTest : public ::testing::Test {
 protected:
  // Runs once for the suite, not before each test, so a test that changes the font setting has to
  // put it back itself.
  static void SetUpTestSuite() { useBundleFonts(); }

  // Pictures are read relative to dir, so assets must be written there before the export. A failed
  // export is recorded and writes nothing, though the path is returned all the same. Calls without
  // a name overwrite out.pdf.
  fs::path exportTo(const std::vector<FlowPage>& pages, const std::string& name = "out.pdf") {
    auto bytes = exportPdfPages(pages, noteFileReader(dir.path()));
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().message);
    const fs::path out = dir / name;
    if (bytes) writeBytes(out, *bytes);
    return out;
  }

  int pagesOf(const fs::path& pdf) {
    ToolRun r = runTool("pdfinfo " + q(pdf));
    auto at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 6));
  }

  // The page content with streams uncompressed.
  std::string contentOf(const fs::path& pdf) {
    const fs::path plain = dir / "plain.pdf";
    // Switching object streams off keeps the PDF's dictionaries readable as plain text too, which
    // the search for opacity entries depends on.
    runTool("qpdf --qdf --object-streams=disable " + q(pdf) + " " + q(plain));
    return readText(plain).value_or("");
  }

  TempDir dir;
};

TEST_F(ExportTest, PageCountFollowsTheTotalHeight) {
  // A point at y H - 40 gives a total of exactly H and fits one page; 0.001 more starts a second.
  // Flow pages do not share an output page, so three short ones give three.
  const double limit = H - 40;  // Doc.bottom + 40 = total
  EXPECT_EQ(pagesOf(exportTo({{"", Doc()}})), 1);
  EXPECT_EQ(pagesOf(exportTo({{"", docWith({strokeOf({{10, limit}})})}})), 1);
  EXPECT_EQ(pagesOf(exportTo({{"", docWith({strokeOf({{10, limit + 0.001}})})}})), 2);
  EXPECT_EQ(pagesOf(exportTo({{"", Doc()}, {"", Doc()}, {"x", Doc()}})), 3);
}

TEST_F(ExportTest, MissingFontFailsTheExport) {
  TempDir empty;
  ::setenv("VELLUMOR_FONT_DIR", empty.path().c_str(), 1);
  auto bytes = exportPdfPages({{"text", Doc()}}, noteFileReader(dir.path()));
  // Restored before the assertions, because a failing ASSERT_FALSE returns from the test and would
  // leave later tests with the empty font directory.
  useBundleFonts();
  ASSERT_FALSE(bytes);
  EXPECT_NE(bytes.error().message.find("Nunito"), std::string::npos) << bytes.error().message;
}

// Darkest-pixel bounds of a grey image, in pixels.
struct Ink {
  // Starts as an inverted box, so the first dark pixel sets all four sides through min and max.
  // Without dark pixels, right stays at -1.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink inkOfPgm(const std::string& pgm) {
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // A single whitespace byte parts the header of a binary PGM from its pixels. Without this step
  // each pixel would be read one place off.
  in.get();
  Ink ink;
  const std::size_t start = static_cast<std::size_t>(in.tellg());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Plain char may be signed, and a light pixel such as 200 would then turn negative and pass
      // for ink.
      const unsigned char v = static_cast<unsigned char>(pgm[start + static_cast<std::size_t>(y) * w + x]);
      if (v >= 128) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

Ink inkOfImage(const toolkit::Image& img) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      toolkit::Color c = img.pixel(x, y);
      // The threshold matches the grey reader: at full alpha, green 127 gives 128 and counts as
      // ink, green 128 gives 127 and does not. A transparent pixel gives 0.
      const double dark = c.alpha() / 255.0 * (255 - c.green());
      if (dark <= 127) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

TEST_F(ExportTest, WordsStandWhereTheToolkitPutsThem) {
  const std::string text = "Words placed one by one keep the toolkit's line breaks even when the text runs on "
                           "over several lines of the flow page, which the PDF fonts must not change.";
  const fs::path pdf = exportTo({{text, Doc()}});
  ExportLayout layout = layoutForPdf(text, Doc());
  ASSERT_GT(layout.words.size(), 10u);

  // Every word poppler finds starts within 1 pt of the toolkit's x.
  ToolRun bbox = runTool("pdftotext -bbox " + q(pdf) + " -");
  // The position carries over from word to word, so a word that occurs several times is matched to
  // its own occurrence in reading order.
  std::size_t found = 0, at = 0;
  for (const ExportWord& w : layout.words) {
    const std::string word = toolkit::toUtf8(w.text);
    // Framing the word with the end of its opening tag and its closing tag keeps a short word from
    // matching inside a longer one.
    std::string tagged(1, '>');
    for (char ch : word) {
      if (ch == '\'') tagged += "&apos;";
      else tagged += ch;
    }
    tagged.append("</word>");
    at = bbox.out.find(tagged, at);
    if (at == std::string::npos) break;
    const std::size_t open = bbox.out.rfind("<word", at);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::sscanf(bbox.out.c_str() + open, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin, &yMin,
                &xMax, &yMax);
    EXPECT_NEAR(xMin, w.x * kPdfScale, 1.0) << word;
    // The bbox listing measures y downwards from the top of the page, while kBandTop counts up
    // from the bottom, hence the subtraction. The baseline must fall between the word's top and
    // bottom.
    const double baseline = kA4Height - kBandTop + w.baseline * kPdfScale;
    EXPECT_LT(yMin, baseline) << word;
    EXPECT_GT(yMax, baseline) << word;
    ++found;
  }
  EXPECT_EQ(found, layout.words.size()) << bbox.out;

  // The rasterised page and the toolkit's own drawing of the text agree within 1 pt.
  ToolRun ppm = runTool("pdftoppm -r 72 -gray -f 1 -l 1 " + q(pdf) + " " + q(dir / "page"));
  ASSERT_EQ(ppm.status, 0) << ppm.out;
  auto pgm = readText(dir / "page-1.pgm");
  ASSERT_TRUE(pgm);
  const Ink fromPdf = inkOfPgm(*pgm);

  toolkit::TextStyle style = textBoxStyle(17, 1.55);
  toolkit::ParagraphStyle para;
  para.maxWidth = 672;
  toolkit::TextLayout tl(toolkit::toUtf16(text), style, para);
  toolkit::Image img = toolkit::Image::create(596, 842);
  {
    auto c = toolkit::Canvas::forImage(img);
    c->clear(toolkit::colors::kWhite);
    // The shift is in points, so it must come before the scale, which would otherwise apply to it
    // as well. Afterwards drawing is in page units.
    c->translate(0, kA4Height - kBandTop);
    c->scale(kPdfScale, kPdfScale);
    c->drawText(tl, {24, 40});
  }
  (void)img.writePng((dir / "toolkit.png").string());
  const Ink fromToolkit = inkOfImage(img);
  EXPECT_NEAR(fromPdf.left, fromToolkit.left, 1);
  EXPECT_NEAR(fromPdf.top, fromToolkit.top, 1);
  EXPECT_NEAR(fromPdf.right, fromToolkit.right, 1);
  EXPECT_NEAR(fromPdf.bottom, fromToolkit.bottom, 1);
}

// Ink drawn beside the paper (the endless sheet, an open margin) widens the output page by the
// overflow plus 28 rounded up to 40, and shows there instead of being cut off at x 720 or x 0.
TEST_F(ExportTest, InkBesideThePaperWidensThePageAndShows) {
  struct Case {
    double from, to;            // the line's x range in page units, at y 200, width 6
    double roomLeft, roomRight;  // expected room in page units
  };
  // 747 runs 27 past 720, and 27 + 28 = 55 becomes 80; -10 gives 10 + 28 = 38 and becomes 40. The
  // pen's half width of 3 does not count, or the latter would be 41 and become 80.
  const Case cases[] = {
      {100, 600, 0, 0},    // on the paper: plain A4
      {600, 747, 0, 80},   // 27 past the right edge
      {-30, 300, 80, 0},   // left of the paper
      {-10, 760, 40, 80},  // both sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const Doc doc = docWith({strokeOf({{c.from, 200}, {c.to, 200}}, 6, 0xFF000000)});
    const SideRoom room = sideRoomFor(doc);
    EXPECT_EQ(room.left, c.roomLeft);
    EXPECT_EQ(room.right, c.roomRight);

    const fs::path pdf = exportTo({{"", doc}}, "wide.pdf");
    ToolRun info = runTool("pdfinfo " + q(pdf));
    const double width = kA4Width + (c.roomLeft + c.roomRight) * kPdfScale;
    const auto at = info.out.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info.out;
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info.out;
    EXPECT_NEAR(w, width, 0.01);
    EXPECT_NEAR(h, kA4Height, 0.01);

    // At 72 dpi one pixel is one point: the line's ends stand where the page puts them.
    ASSERT_EQ(runTool("pdftoppm -r 72 -gray -singlefile " + q(pdf) + " " + q(dir / "wide")).status, 0);
    auto pgm = readText(dir / "wide.pgm");
    ASSERT_TRUE(pgm);
    const Ink ink = inkOfPgm(*pgm);
    // Left room pushes the whole page to the right, so it is added to both ends. From -30 with
    // room 80, less half the pen width, the ink starts at 50 - 3 = 47 units before scaling.
    EXPECT_NEAR(ink.left, (c.from + c.roomLeft) * kPdfScale - 3 * kPdfScale, 2);
    EXPECT_NEAR(ink.right, (c.to + c.roomLeft) * kPdfScale + 3 * kPdfScale, 2);
  }
}

TEST_F(ExportTest, TranslucentStrokeIsOnePathUnderItsOpacity) {
  // Five points make four segments, and painting them one by one at half opacity would darken the
  // places where they meet. Alpha 0x80 is 128 / 255, about 0.50, set for strokes by /CA and for
  // fills by /ca.
  const Stroke seeThrough = strokeOf({{100, 100}, {150, 120}, {200, 100}, {250, 130}, {300, 100}}, 8, 0x80FF0000);
  std::string plain = contentOf(exportTo({{"", docWith({seeThrough})}}, "alpha.pdf"));
  EXPECT_NE(plain.find("/CA 0.50"), std::string::npos);
  EXPECT_NE(plain.find("/ca 0.50"), std::string::npos);
  auto strokes = [](const std::string& s) {
    std::size_t n = 0, at = 0;
    while ((at = s.find("S\n", at)) != std::string::npos) {
      // S paints a path in PDF content. Asking for a space or line break before it keeps out
      // longer words that merely end in S.
      if (at > 0 && (s[at - 1] == ' ' || s[at - 1] == '\n')) ++n;
      ++at;
    }
    return n;
  };
  EXPECT_EQ(strokes(plain), 1u);

  Stroke opaque = seeThrough;
  opaque.color = 0xFFFF0000;
  plain = contentOf(exportTo({{"", docWith({opaque})}}, "opaque.pdf"));
  EXPECT_EQ(plain.find("/CA 0.50"), std::string::npos);
  EXPECT_EQ(strokes(plain), 4u);  // one path per segment, each with its own width
}

TEST_F(ExportTest, PictureUsedOnTwoPagesIsEmbeddedOnce) {
  writeBytes(dir / "assets/p.png", makePng(64, 48));
  const Picture pic{"p1", "assets/p.png", Rect{100, 100, 300, 250}};
  // No such file is written; the export must still succeed, and the image count below must not
  // include it.
  Picture gone{"p2", "assets/missing.png", Rect{100, 300, 300, 400}};
  const fs::path pdf = exportTo({{"", docWith({}, {}, {pic, gone})}, {"", docWith({}, {}, {pic})}});
  EXPECT_EQ(pagesOf(pdf), 2);
  ToolRun list = runTool("pdfimages -list " + q(pdf));
  // Rows: page num type width height color comp bpc enc interp object-id ...; one object for both.
  std::istringstream rows(list.out);
  std::string line;
  std::set<std::string> objects;
  int rowsSeen = 0;
  while (std::getline(rows, line)) {
    std::istringstream cols(line);
    std::vector<std::string> c;
    for (std::string w; cols >> w;) c.push_back(w);
    // Testing the type column drops the heading lines and rows of other types, such as masks.
    // Column 10, counted from 0, is the object number.
    if (c.size() < 12 || c[2] != "image") continue;
    ++rowsSeen;
    objects.insert(c[10]);
  }
  EXPECT_EQ(rowsSeen, 2) << list.out;
  EXPECT_EQ(objects.size(), 1u) << list.out;
  ToolRun qp = runTool("qpdf --check " + q(pdf));
  EXPECT_EQ(qp.status, 0) << qp.out;
}

TEST_F(ExportTest, JpegPicturesAreEmbeddedAsTheyAre) {
  // A small JPEG made by poppler from a one-page PDF.
  const fs::path blank = exportTo({{"", Doc()}}, "blank.pdf");
  fs::create_directories(dir / "assets");
  ASSERT_EQ(runTool("pdftoppm -jpeg -r 10 -singlefile " + q(blank) + " " + q(dir / "assets/photo")).status, 0);
  const fs::path pdf = exportTo({{"", docWith({}, {}, {Picture{"j", "assets/photo.jpg", Rect{10, 10, 200, 200}}})}},
                                "jpeg.pdf");
  ToolRun list = runTool("pdfimages -list " + q(pdf));
  // The encoding column names the stored format; a picture decoded and stored again as plain
  // pixels would not read jpeg there.
  EXPECT_NE(list.out.find(" jpeg "), std::string::npos) << list.out;
}

TEST(ImageLayer, LargePicturesAreDecodedSmaller) {
  struct Case {
    int w, h, expectW, expectH;
  } cases[] = {{4000, 3000, 2000, 1500}, {300, 200, 300, 200}, {500, 10000, 400, 8000}};
  // Both sides shrink by the same factor, 0.5 for the first picture and 0.8 for the last, and the
  // small one is not enlarged. At 4 bytes a pixel, 2000 by 1500 needs 12,000,000.
  for (const Case& c : cases) {
    auto layer = imageLayer(makePng(c.w, c.h), Rect{0, 0, 100, 100});
    ASSERT_TRUE(layer) << c.w << "x" << c.h;
    EXPECT_EQ(layer->width, c.expectW);
    EXPECT_EQ(layer->height, c.expectH);
    EXPECT_EQ(layer->pixels.size(), static_cast<std::size_t>(c.expectW) * c.expectH * 4);
  }
  EXPECT_FALSE(imageLayer(Bytes{'j', 'u', 'n', 'k'}, Rect{}));
}

TEST(BakeLayer, CutsClearRoundDotsAndLines) {
  toolkit::Image img = toolkit::Image::create(200, 100);
  {
    auto c = toolkit::Canvas::forImage(img);
    c->clear(toolkit::Color(0xFF00FF00));
  }
  // The layer covers page units 100..300 x 50..150: 1 pixel per unit.
  const Rect rect{100, 50, 300, 150};
  // Subtracting the rect's corner turns page units into pixels, so the dot at 150, 100 lies at
  // pixel 50, 50, with its width of 20 as the diameter. The line at y 60 lies on row 10 and
  // reaches 5 to each side, so row 20 stays opaque.
  Stroke dot = strokeOf({{150, 100}}, 20);
  Stroke line = strokeOf({{220, 60}, {280, 60}}, 10);
  toolkit::Image baked = bakeLayer(img, rect, {dot, line});
  EXPECT_EQ(baked.pixel(50, 50).alpha(), 0);        // centre of the dot
  EXPECT_EQ(baked.pixel(50 + 8, 50).alpha(), 0);    // inside its radius of 10
  EXPECT_EQ(baked.pixel(50 + 13, 50).alpha(), 255); // outside it
  EXPECT_EQ(baked.pixel(150, 10).alpha(), 0);       // on the line
  EXPECT_EQ(baked.pixel(150, 20).alpha(), 255);
  EXPECT_EQ(img.pixel(50, 50).alpha(), 255);        // the input is left alone
}

}  // namespace
}  // namespace vellumor::notes
