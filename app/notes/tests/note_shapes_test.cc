// Note PDFs of every shape of page list keep every annotation, ours and the sources', on its
// page and in its place: checked by drawing the written pages with poppler and with our own
// layer, by reading the annotations back, and with qpdf.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "note_pdf.h"
#include "pack_support.h"
#include "unpack.h"
#include "testing/pdf_bytes.h"

namespace vellumor::notes {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A classic-xref PDF of these object bodies (object i + 1 is objects[i]); `badStartxref`
// points startxref at nothing, so readers must rebuild the xref.
Bytes rawPdf(const std::vector<std::string>& objects, bool badStartxref = false) {
  const std::string out = vellumor::testing::pdfOfObjects(objects, {}, nullptr, badStartxref ? 77777 : 0);
  return Bytes(out.begin(), out.end());
}

// The parent is fixed at object 2 and the contents at object 3, so any object list that uses this
// must put the page tree second and a content stream third. `extra` lands inside the page
// dictionary.
std::string pageObj(const std::string& extra = "") {
  return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R " + extra + " >>";
}
const std::string kEmptyContents = "<< /Length 0 >>\nstream\n\nendstream";

// Two pages; page 1 carries a note with its popup, a highlight with a reply, a link to page 2
// and a text field.
Bytes foreignPdf() {
  // References count list positions from 1: catalog 1, page tree 2, shared contents 3, pages 4 and
  // 5, annotations 6 to 10, a stream at 11, the widget 12 and its field 13. The highlight's two
  // literals join into one object. Inserting or removing an entry shifts the numbers after it, so
  // the references must be changed too.
  return rawPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [13 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
      kEmptyContents,
      pageObj("/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 12 0 R]"),
      pageObj(),
      "<< /Type /Annot /Subtype /Text /Rect [500 700 520 720] /Contents (note) /P 4 0 R /Popup 7 0 R >>",
      "<< /Type /Annot /Subtype /Popup /Rect [400 600 560 680] /P 4 0 R /Parent 6 0 R >>",
      "<< /Type /Annot /Subtype /Highlight /Rect [400 500 560 520] /QuadPoints [400 520 560 520 400 500 560 500] "
      "/C [1 1 0] /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Text /Rect [565 500 580 515] /Contents (reply) /IRT 8 0 R /P 4 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [400 450 500 470] /Dest [5 0 R /Fit] >>",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< /Type /Annot /Subtype /Widget /Rect [400 400 560 420] /P 4 0 R /Parent 13 0 R >>",
      "<< /FT /Tx /T (name) /V (Ada) /Kids [12 0 R] >>",
  });
}

// One page of the note to be written, in output order. `index` is the page's zero-based place in
// `source` and is not read for a flow page.
struct Part {
  std::string source;  // "" for a flow page
  int index = 0;
  std::vector<Point> stroke;  // one stroke in page units; none when empty
  bool box = false;           // a text box at (60, 60)
};

struct Shape {
  const char* name;
  // Builds the source files when a case runs, because the table below is static and no worker
  // exists yet at that point.
  std::function<std::vector<std::pair<std::string, Bytes>>(pdf::Worker&)> sources;
  std::vector<Part> parts;
  // Subtypes of other programs' annotations expected on output page i (ours aside).
  std::map<int, std::vector<pdf::AnnotSubtype>> foreign;
};

Bytes plainPdf(pdf::Worker& w, int pages, float width = 612, float height = 792) {
  std::vector<std::pair<float, float>> sizes(static_cast<std::size_t>(pages), {width, height});
  return makePdf(w, sizes);
}

// The two strokes have their middles at (200, 210) and (520, 510), far enough apart that a probe
// at one cannot touch the other. Both also fit the rotated page, which is only about 556 units
// tall (612 / 792 * 720).
const std::vector<Point> kLeft{{100, 200}, {300, 220}};
const std::vector<Point> kRight{{420, 500}, {620, 520}};

using S = pdf::AnnotSubtype;

// The `foreign` keys are output positions, not source positions: in the last case a flow page
// stands first, so page 1 of a.pdf is key 1. The subtypes are listed in the order of that page's
// Annots array.
const Shape kShapes[] = {
    {"FlowPageFirst", [](pdf::Worker& w) { return std::vector<std::pair<std::string, Bytes>>{{"a.pdf", plainPdf(w, 1)}}; },
     {{"", 0, kLeft, true}, {"a.pdf", 0, kRight, true}}, {}},
    {"PdfPageFirst", [](pdf::Worker& w) { return std::vector<std::pair<std::string, Bytes>>{{"a.pdf", plainPdf(w, 1)}}; },
     {{"a.pdf", 0, kLeft, true}, {"", 0, kRight, false}}, {}},
    {"TwoSources",
     [](pdf::Worker& w) {
       // The second source is smaller to show that page units follow each page's own width: at 400
       // points one unit is 0.556 points, so the middle of kRight lands near (289, 283).
       return std::vector<std::pair<std::string, Bytes>>{{"a.pdf", plainPdf(w, 1)}, {"b.pdf", plainPdf(w, 1, 400, 500)}};
     },
     {{"a.pdf", 0, kLeft, false}, {"b.pdf", 0, kRight, true}}, {}},
    {"PageUsedTwice", [](pdf::Worker& w) { return std::vector<std::pair<std::string, Bytes>>{{"a.pdf", plainPdf(w, 1)}}; },
     {{"a.pdf", 0, kLeft, false}, {"a.pdf", 0, kRight, true}}, {}},
    {"MovedPages", [](pdf::Worker& w) { return std::vector<std::pair<std::string, Bytes>>{{"a.pdf", plainPdf(w, 2)}}; },
     {{"a.pdf", 1, kLeft, false}, {"a.pdf", 0, kRight, false}}, {}},
    {"SourceNeedsRepair",
     [](pdf::Worker&) {
       return std::vector<std::pair<std::string, Bytes>>{
           {"a.pdf", rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                             kEmptyContents, pageObj()},
                            true)}};
     },
     {{"a.pdf", 0, kLeft, true}}, {}},
    {"RotatedPage",
     [](pdf::Worker&) {
       // With the rotation a 612 by 792 page is seen as 792 by 612, so one page unit becomes 1.1
       // points instead of 0.85.
       return std::vector<std::pair<std::string, Bytes>>{
           {"a.pdf", rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                             kEmptyContents, pageObj("/Rotate 90")})}};
     },
     {{"a.pdf", 0, kLeft, true}}, {}},
    {"OtherProgramsAnnotations",
     [](pdf::Worker&) { return std::vector<std::pair<std::string, Bytes>>{{"a.pdf", foreignPdf()}}; },
     {{"", 0, kRight, false}, {"a.pdf", 0, kLeft, true}, {"a.pdf", 1, {}, false}},
     {{1, {S::Text, S::Popup, S::Highlight, S::Text, S::Link, S::Widget}}}},
};

// Reads a binary PPM (P6) as pdftoppm writes it.
struct Ppm {
  int w = 0, h = 0;
  Bytes rgb;
  // Packs the three bytes as 0xRRGGBB. There is no bounds check, so callers must keep x and y
  // inside the image.
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
  }
};

// A file that cannot be read gives an image of width 0, which the test asserts against before it
// divides or probes.
Ppm readPpm(const fs::path& path) {
  Ppm img;
  const std::string s = readText(path).value_or("");
  int maxval = 0, offset = 0;
  if (std::sscanf(s.c_str(), "P6 %d %d %d%n", &img.w, &img.h, &maxval, &offset) != 3) return img;
  // `%n` stores how far the header reached and is not counted in the result of 3. Exactly one
  // whitespace byte follows the maximum value; skipping more could swallow pixel bytes that happen
  // to look like spaces.
  img.rgb.assign(s.begin() + offset + 1, s.end());
  return img;
}

// Whether a pixel within 2 of (x, y) is the strokes' blue.
template <class Px>
bool blueNear(int w, int h, Px px, double x, double y) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int X = static_cast<int>(x) + dx, Y = static_cast<int>(y) + dy;
      if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
      const std::uint32_t c = px(X, Y);
      const int r = (c >> 16) & 0xFF, b = c & 0xFF;
      // White fails on its red of 255 and black on its blue of 0, so neither paper nor text
      // passes. A colour such as 0x1A40C0, red 26 and blue 192, does.
      if (b > 120 && r < 90) return true;
    }
  return false;
}

// Dark (text) pixels in the box of the text boxes' first line.
template <class Px>
int darkIn(Px px, double scale, int w, int h) {
  // `scale` is pixels per page unit. At 0.85 the box covers columns 51 to 169 and rows 51 to 84,
  // cut off at the image edge. Red and blue must both be below 100, which leaves out the blue of
  // the strokes.
  int dark = 0;
  for (int y = static_cast<int>(60 * scale); y < static_cast<int>(100 * scale) && y < h; ++y)
    for (int x = static_cast<int>(60 * scale); x < static_cast<int>(200 * scale) && x < w; ++x)
      if ((px(x, y) & 0xFF) < 100 && ((px(x, y) >> 16) & 0xFF) < 100) ++dark;
  return dark;
}

class NoteShapeTest : public ::testing::TestWithParam<Shape> {
 protected:
  static void SetUpTestSuite() { useBundleFonts(); }
  TempDir dir;
  pdf::Worker worker;
};

// Builds a note folder from the shape, writes it as one PDF, then checks that file in turn with
// qpdf, our reader, poppler and unpacking. The loops share one index: part, page entry and output
// page i belong together.
TEST_P(NoteShapeTest, EveryAnnotationIsOnItsPageInItsPlace) {
  const Shape& shape = GetParam();
  const fs::path note = dir / "note";
  // The names must match the "source/" paths given to the page entries below.
  for (const auto& [name, bytes] : shape.sources(worker)) writeBytes(note / "source" / name, bytes);
  Manifest m;
  std::vector<PageEntry> entries;
  for (const Part& p : shape.parts) entries.push_back(p.source.empty() ? PageEntry::flow() : PageEntry::pdfPage("source/" + p.source, p.index));
  // The manifest and the saves below use the same entries, so each drawing is stored under the
  // entry the manifest lists, even when two entries show the same source page.
  m.pages = entries;
  ASSERT_TRUE(m.write(note));
  for (std::size_t i = 0; i < shape.parts.size(); ++i) {
    const Part& p = shape.parts[i];
    std::vector<Stroke> strokes;
    if (!p.stroke.empty()) strokes.push_back(strokeOf(p.stroke, 14));
    std::vector<TextBox> boxes;
    if (p.box) boxes.emplace_back(Point{60, 60}, "Typed words here", 24, 1.2);
    savePage(note, entries[i], "", docWith(strokes, boxes));
  }
  const fs::path out = dir / "out.pdf";
  auto written = writeNotePdf(worker, note, out);
  ASSERT_TRUE(written) << written.error().message;
  // qpdf also exits with a nonzero status for warnings, so a file it merely had to repair fails
  // here.
  ToolRun check = runTool("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;

  // Our own reader: the page count, the annotations on each page, and our drawing of it.
  struct PageSeen {
    // Holds plain results that outlive the document, since the pages and annotations are closed
    // again inside the worker's job.
    float width = 0, height = 0;
    std::vector<pdf::AnnotSubtype> ours, theirs;
    std::vector<int> linkTargets;
    pdf::Bitmap bitmap;
  };
  // Capturing by reference works because `get()` blocks until the job is done. Inside it EXPECT is
  // used, as ASSERT needs a function that returns void.
  auto seen = worker.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
                      std::vector<PageSeen> pages;
                      auto h = s.open(out.string());
                      EXPECT_TRUE(h);
                      if (!h) return pages;
                      pdf::WorkerDocument& d = *s.document(*h);
                      for (int i = 0; i < d.pageCount(); ++i) {
                        auto page = std::move(*d.loadPage(i));
                        PageSeen p;
                        p.width = page->width();
                        p.height = page->height();
                        // The T entry tells the two groups apart. Both lists keep the page's
                        // annotation order, which the comparison with `foreign` depends on.
                        for (int k = 0; k < page->annotCount(); ++k) {
                          auto a = page->annot(k);
                          if (!a) continue;
                          (annotString(*a, "T") == kOwnAuthor ? p.ours : p.theirs).push_back(a->subtype());
                        }
                        // Targets are page numbers from 1, so 0 can stand for a link that leads to
                        // no page.
                        if (auto links = page->links())
                          for (const auto& l : *links) p.linkTargets.push_back(l.pageNumber.value_or(0));
                        // One pixel per point, the same size that pdftoppm gives at 72 dpi, so one
                        // scale serves both drawings.
                        auto bm = page->render(pdf::RenderRequest{.fullWidth = static_cast<int>(p.width),
                                                                  .fullHeight = static_cast<int>(p.height)});
                        if (bm) p.bitmap = std::move(*bm);
                        pages.push_back(std::move(p));
                      }
                      s.close(*h);
                      return pages;
                    }).get();
  ASSERT_EQ(seen.size(), shape.parts.size());

  for (std::size_t i = 0; i < shape.parts.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    const Part& part = shape.parts[i];
    const PageSeen& page = seen[i];
    const bool flow = part.source.empty();  // drawn into the page itself, not annotations
    const int ink = static_cast<int>(std::count(page.ours.begin(), page.ours.end(), S::Ink));
    const int boxes = static_cast<int>(std::count(page.ours.begin(), page.ours.end(), S::FreeText));
    EXPECT_EQ(ink, part.stroke.empty() || flow ? 0 : 1);
    EXPECT_EQ(boxes, part.box && !flow ? 1 : 0);
    // A page without an entry must show no annotations but ours, so an unexpected leftover fails
    // as well.
    auto f = shape.foreign.find(static_cast<int>(i));
    EXPECT_EQ(page.theirs, f == shape.foreign.end() ? std::vector<S>{} : f->second);
    // A link keeps leading to the page it led to, wherever that page now stands.
    if (std::count(page.theirs.begin(), page.theirs.end(), S::Link))
      EXPECT_EQ(page.linkTargets, std::vector<int>{static_cast<int>(i) + 2});

    // Poppler and our own drawing at 1 pixel per point: the stroke where the note has it
    // (page units are 720 across the visible page), nothing of the other parts' strokes.
    ASSERT_EQ(runTool("pdftoppm -r 72 -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) +
                      " -singlefile " + q(out) + " " + q(dir / "probe")).status, 0);
    // `-singlefile` leaves the page number out of the name, so each pass overwrites the same
    // probe.ppm.
    const Ppm ppm = readPpm(dir / "probe.ppm");
    ASSERT_GT(ppm.w, 0);
    const double scale = ppm.w / 720.0;
    auto poppler = [&](int x, int y) { return ppm.at(x, y); };
    const pdf::Bitmap& bm = page.bitmap;
    // Our bitmap has four bytes a pixel with blue first, and rows `stride` bytes apart. Repacking
    // it as 0xRRGGBB lets the same probes read both drawings.
    auto ours = [&](int x, int y) -> std::uint32_t {
      const std::uint8_t* p = bm.pixels.data() + static_cast<std::size_t>(y) * bm.stride + static_cast<std::size_t>(x) * 4;
      return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    };
    ASSERT_FALSE(bm.pixels.empty());
    if (flow) {
      // For a flow page this loop only asks that blue is there; its place is checked after
      // unpacking. Stepping by 2 misses nothing, as each sample looks 2 pixels around itself.
      int blue = 0;
      for (int y = 0; y < ppm.h; y += 2)
        for (int x = 0; x < ppm.w; x += 2) blue += blueNear(ppm.w, ppm.h, poppler, x, y) ? 1 : 0;
      EXPECT_GT(blue, 20) << "the flow page's stroke";
      continue;
    }
    // Both places are probed on each page: the page's own stroke must be found and the other must
    // be absent, which catches ink written to the wrong page. A page without a stroke must miss
    // both.
    for (const auto& probe : {kLeft, kRight}) {
      const bool here = part.stroke == probe;
      // The middle of a straight stroke is sure to be inked. For kLeft at 0.85 it is (170, 178.5).
      const double x = (probe[0].x + probe[1].x) / 2 * scale, y = (probe[0].y + probe[1].y) / 2 * scale;
      EXPECT_EQ(blueNear(ppm.w, ppm.h, poppler, x, y), here) << "poppler at " << x << ", " << y;
      EXPECT_EQ(blueNear(bm.width, bm.height, ours, x, y), here) << "ours at " << x << ", " << y;
    }
    if (part.box) {
      EXPECT_GT(darkIn(poppler, scale, ppm.w, ppm.h), 30) << "poppler draws the typed text";
      EXPECT_GT(darkIn(ours, scale, bm.width, bm.height), 30) << "we draw the typed text";
    }
  }

  // And unpacking restores the strokes where they were.
  auto back = unpackNote(worker, out, dir / "back");
  // The first test is for an error, the second for a PDF that holds no note.
  ASSERT_TRUE(back && *back);
  auto restored = Manifest::read(dir / "back");
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->pages.size(), shape.parts.size());
  for (std::size_t i = 0; i < shape.parts.size(); ++i) {
    auto doc = NoteFiles::of(dir / "back", restored->pages[i])->load();
    ASSERT_TRUE(doc);
    if (shape.parts[i].stroke.empty()) continue;
    ASSERT_EQ(doc->strokes().size(), 1u) << i;
    // Half a unit allows for rounding on the way to PDF points and back.
    EXPECT_NEAR(doc->strokes()[0].points[0].x, shape.parts[i].stroke[0].x, 0.5) << i;
    EXPECT_NEAR(doc->strokes()[0].points[0].y, shape.parts[i].stroke[0].y, 0.5) << i;
  }
}

// The shape names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, NoteShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumor::notes
