/*
 * Tests that turn a OneNotePage into a note on disk and read the result back through the manifest
 * and the page files. The fixture gives a test its own temporary directory; attach() writes a fake
 * cached file there and records its page shapes, and shapes() hands those records to
 * writeOneNotePage instead of measuring a PDF. Attachments therefore have to be added before the
 * page is written. The cases cover pages with and without matching printouts, content lying around
 * them, stroke conversion through layOut, and a page parsed from XML with damaged ink.
 */
#include "onenote/onenote_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <unistd.h>

#include "fake_shelf.h"
#include "onenote/onenote_page.h"
#include "notes/note_files.h"

namespace vellumor::onenote {
namespace {

namespace fs = std::filesystem;

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer rather than a
    // constant string.
    std::string tmpl = (fs::temp_directory_path() / "onenote-writer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    // An ofstream does not create directories, so without this attach() would write no file and
    // report nothing.
    fs::create_directories(root / "cache");
  }
  void TearDown() override { fs::remove_all(root); }

  // A cached attachment whose pages have the given height/width ratios.
  void attach(OneNotePage& page, const std::string& name, std::vector<double> shapes, bool pdf = true) {
    // The attachment count goes into the file name of an unnamed attachment, so two of them on one
    // page do not share a path. The attachment itself keeps its empty name.
    fs::path p = root / "cache" / (name.empty() ? "unnamed" + std::to_string(page.attachments.size()) : name);
    // Only the leading bytes tell the two kinds apart; the shapes come from the map, not from this
    // content. The temporary stream closes at the end of the statement, so the file is complete
    // before the writer runs.
    std::ofstream(p) << (pdf ? "%PDF-1.4 fake" : "PK zip");
    known[p] = std::move(shapes);
    page.attachments.push_back({p.string(), name});
    // Counts the attachment as a problem up front. The tests expect the writer to take one off for
    // an attachment that comes over, so what remains is the number left behind.
    page.addProblem(kProblemAttachment);
  }
  // The returned callable captures this, so it must not outlive the fixture. A path that attach()
  // did not record gives a Format error.
  PdfShapes shapes() {
    return [this](const fs::path& p) -> base::Result<std::vector<double>> {
      auto it = known.find(p);
      if (it == known.end()) return base::fail(base::ErrorKind::Format, "no");
      return it->second;
    };
  }
  // A picture 100 wide and 141 high, a ratio of 1.41, which is the shape the matching PDFs are
  // given.
  static OneNotePicture printout(double top) {
    return OneNotePicture{{1, 2, 3}, "png", true, {0, top, 100, top + 141}};
  }
  notes::Manifest manifest(const fs::path& note) {
    // A failed read is reported without ending the test, and the caller gets an empty manifest.
    // Check the page count before indexing into it.
    auto m = notes::Manifest::read(note);
    EXPECT_TRUE(m);
    return m ? *m : notes::Manifest{};
  }
  std::size_t attachedNotes(const fs::path& note) {
    // A directory_iterator on a missing directory throws, so a note without attachments is
    // answered here as 0.
    if (!fs::exists(note / ".attachments")) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(note / ".attachments"), fs::directory_iterator()));
  }

  fs::path root;
  // Height/width ratios, one per page, keyed by the path of the cached file.
  std::map<fs::path, std::vector<double>> known;
};

TEST_F(Writer, PageWithoutPrintoutsIsAFlowNote) {
  NoteShelf lib = fakeShelf(root);
  OneNotePage page;
  page.title = "Title";
  page.texts.push_back({11, {10, 10, 20, 30}, {u"hello", {}}});
  auto note = writeOneNotePage(lib, root / "Physics", page, shapes());
  ASSERT_TRUE(note) << note.error().message;
  EXPECT_EQ(note->parent_path(), root / "Physics");
  auto m = manifest(*note);
  ASSERT_EQ(m.pages.size(), 1u);
  EXPECT_EQ(m.pages[0].id, "p1");
  EXPECT_EQ(m.pages[0].kind, notes::PageKind::flow);
  EXPECT_EQ(m.title, "Title");
  auto files = notes::NoteFiles::of(*note, m.pages[0]);
  ASSERT_TRUE(files);
  // The title becomes a heading in the page's own text, while the text box is stored in the
  // document checked below.
  EXPECT_EQ(files->loadText().value(), "# Title");
  auto doc = files->load();
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->texts().size(), 1u);
  EXPECT_EQ(doc->texts()[0].text(), "hello");
  EXPECT_EQ(doc->texts()[0].fixedWidth(), 48);  // 10 wide at scale 720/595.28 is still under 48

  OneNotePage untitled;
  untitled.title = "From the name";
  // The title still names the note here, but with titled unset no heading is written and the text
  // stays empty.
  untitled.titled = false;
  auto second = writeOneNotePage(lib, root / "Physics", untitled, shapes());
  ASSERT_TRUE(second);
  EXPECT_EQ(notes::NoteFiles::of(*second, manifest(*second).pages[0])->loadText().value(), "");
}

TEST_F(Writer, PrintoutsOfOnePdfBecomeItsPages) {
  NoteShelf lib = fakeShelf(root);
  OneNotePage page;
  page.title = "Worksheet";
  // The tops are out of order on purpose: the pages must follow the position on the page, not the
  // order of the list. The text at y 20 to 40 lies on the printout with top 0, which is the second
  // one added.
  for (double top : {400.0, 0.0, 200.0}) page.pictures.push_back(printout(top));
  page.texts.push_back({11, {10, 20, 60, 40}, {u"on the first", {}}});
  // The spaces around the name must be gone from the title of the attached note.
  attach(page, " sheet.pdf ", {1.41, 1.41, 1.41});
  // This file has a recorded shape as well, so it is its content that must keep it from being
  // treated as a PDF.
  attach(page, "notes.docx", {1.41}, false);
  auto note = writeOneNotePage(lib, root, page, shapes());
  ASSERT_TRUE(note) << note.error().message;
  auto m = manifest(*note);
  ASSERT_EQ(m.pages.size(), 3u);  // nothing above the first printout: no heading page
  for (std::int64_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.pages[i].kind, notes::PageKind::pdf);
    EXPECT_EQ(m.pages[i].index, i);
    // The three pages share one source file and differ only in their index into it.
    EXPECT_EQ(m.pages[i].src, m.pages[0].src);
  }
  EXPECT_TRUE(fs::exists(*note / *m.pages[0].src));
  // The text over the first printout is placed relative to it, at 720 / 100 per point.
  auto doc = notes::NoteFiles::of(*note, m.pages[0])->load();
  ASSERT_EQ(doc->texts().size(), 1u);
  // The left edge 10 becomes 72 at this scale, and the stored position is 4 less, 68.
  EXPECT_DOUBLE_EQ(doc->texts()[0].position().x, 10 * 7.2 - 4);
  EXPECT_EQ(attachedNotes(*note), 1u);
  // Two attach() calls raised the count to 2 and the PDF took one off.
  EXPECT_EQ(page.problem(kProblemAttachment), 1);  // the Word file did not come over
  // Exactly one entry is expected, so the unspecified order of directory iteration does not
  // matter.
  auto attached = manifest(*fs::directory_iterator(*note / ".attachments"));
  EXPECT_EQ(attached.title, "sheet.pdf");
  EXPECT_EQ(attached.pages.size(), 3u);
}

TEST_F(Writer, AmbiguousOrUnmatchedPrintoutsGiveAFlowNote) {
  NoteShelf lib = fakeShelf(root);
  OneNotePage page;
  page.title = "Five";
  // Tops 150 apart with a height of 141 leave a gap of 9, so the printouts do not overlap.
  for (int i = 0; i < 5; ++i) page.pictures.push_back(printout(i * 150.0));
  // Five printouts can be made up as 2 + 3 or as 3 + 2 pages, using either two-page file. With no
  // single answer the writer must not choose one.
  attach(page, "", {1.41, 1.41});
  attach(page, "b.pdf", {1.41, 1.41, 1.41});
  attach(page, "c.pdf", {1.41, 1.41});
  auto note = writeOneNotePage(lib, root, page, shapes());
  ASSERT_TRUE(note);
  auto m = manifest(*note);
  ASSERT_EQ(m.pages.size(), 1u);
  EXPECT_EQ(m.pages[0].id, "p1");
  EXPECT_EQ(attachedNotes(*note), 3u);
  EXPECT_EQ(page.problem(kProblemAttachment), 0);
  // The printouts stay on the flow page as pictures.
  EXPECT_EQ(notes::NoteFiles::of(*note, m.pages[0])->load()->pictures().size(), 5u);
  std::vector<std::string> titles;
  for (const auto& e : fs::directory_iterator(*note / ".attachments")) titles.push_back(*manifest(e).title);
  // Directory order is unspecified, so the titles are sorted first. Capital P sorts before the
  // lower-case names.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"PDF attachment 1", "b.pdf", "c.pdf"}));

  OneNotePage other;
  other.title = "Shapes differ";
  other.pictures.push_back(printout(0));
  // The page count fits, one for one, but 0.7 is far from the printout's 1.41, so the count alone
  // must not make a match.
  attach(other, "wide.pdf", {0.7});
  auto flow = writeOneNotePage(lib, root, other, shapes());
  ASSERT_TRUE(flow);
  EXPECT_EQ(manifest(*flow).pages[0].id, "p1");
}

TEST_F(Writer, ContentAroundPrintoutsGetsFlowPages) {
  NoteShelf lib = fakeShelf(root);
  OneNotePage page;
  page.title = "Around";
  // The scale is 720 / 100 = 7.2, so a page 1184 wide reaches to about 164 points. The margin text
  // ends at 150 and would fit; the stroke from 180 to 190 does not.
  page.pictures.push_back(printout(100));  // 0..100 wide, 100..241 high
  page.texts.push_back({11, {0, 0, 50, 20}, {u"above", {}}});
  page.texts.push_back({11, {0, 400, 50, 420}, {u"below", {}}});
  page.texts.push_back({11, {120, 150, 150, 160}, {u"margin", {}}});  // within 1184/720
  IsfStroke far;
  // Ink coordinates are stored in himetric, so dividing by the factor places the stroke at these
  // positions in points.
  far.xs = {180 / kHimetricToPt, 190 / kHimetricToPt};
  far.ys = {150 / kHimetricToPt, 160 / kHimetricToPt};
  page.strokes.push_back(far);
  attach(page, "one.pdf", {1.41});
  auto note = writeOneNotePage(lib, root, page, shapes());
  ASSERT_TRUE(note);
  auto m = manifest(*note);
  // In order: the heading page with what lies above, the printout, the page for what lies beside
  // it, and the page for what lies below.
  ASSERT_EQ(m.pages.size(), 4u);
  EXPECT_EQ(m.pages[0].kind, notes::PageKind::flow);
  EXPECT_EQ(notes::NoteFiles::of(*note, m.pages[0])->loadText().value(), "# Around");
  EXPECT_EQ(m.pages[1].kind, notes::PageKind::pdf);
  // Nothing may stay behind on the printout once the side content has moved, or it would show
  // twice.
  EXPECT_TRUE(notes::NoteFiles::of(*note, m.pages[1])->load()->empty());
  auto side = notes::NoteFiles::of(*note, m.pages[2])->load();
  EXPECT_EQ(side->texts().size(), 1u);    // the margin text moved with the far stroke
  EXPECT_EQ(side->strokes().size(), 1u);
  EXPECT_EQ(notes::NoteFiles::of(*note, m.pages[3])->load()->texts()[0].text(), "below");
}

TEST_F(Writer, StrokesKeepColourAndPressure) {
  OneNotePage page;
  IsfStroke pen;
  pen.xs = {0, 2540};
  pen.ys = {0, 2540};
  pen.pressures = std::vector<double>{0, 1};
  // 2540 himetric are 72 points, and layOut runs at scale 1 from the origin, so the expected
  // numbers below are plain points.
  pen.width = 2540;
  pen.colour = 0x123456;
  IsfStroke marker = pen;
  marker.highlighter = true;
  IsfStroke thin = pen;
  thin.width = 1;
  thin.pressures.reset();
  page.strokes = {pen, marker, thin};
  auto doc = layOut(root, page, {0, 0}, 1);
  ASSERT_TRUE(doc);
  const auto& s = doc->strokes();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].color, 0xFF123456u);
  // Pressure 0 gives 0.6 of the pen width and pressure 1 gives 1.4 of it.
  EXPECT_EQ(s[0].widths, (std::vector<double>{72 * 0.6, 72 * 1.4}));
  // A highlighter is half transparent and ignores the pressures it was copied with, so its width
  // stays at 72.
  EXPECT_EQ(s[1].color, 0x80123456u);
  EXPECT_EQ(s[1].widths, (std::vector<double>{72, 72}));
  // One himetric is about 0.03 points, which is raised to the minimum width of 0.3.
  EXPECT_EQ(s[2].widths, (std::vector<double>{0.3, 0.3}));
  EXPECT_EQ(s[0].points[1], (notes::Point{72, 72}));
  EXPECT_DOUBLE_EQ(fitScale(page, {0, 0}), 720 / 595.28);
}

// A recorded page whose drawings are damaged: one transform holds NaN, one scales by 3e38. The page
// still becomes a note that opens with its text, readable, and the NaN drawing counts as failed.
TEST_F(Writer, DamagedInkLeavesTheRestOfThePage) {
  auto isf = [](std::vector<std::uint8_t> transform) {
    std::vector<std::uint8_t> body = std::move(transform);
    const std::uint8_t stroke[] = {10, 5, 1, 0x08, 100, 0x08, 100};
    body.insert(body.end(), std::begin(stroke), std::end(stroke));
    // The length takes a single byte, which is enough here: 25 transform bytes and 7 stroke bytes
    // make 32, and the short transform gives 5 + 7 = 12.
    std::vector<std::uint8_t> out{0, static_cast<std::uint8_t>(body.size())};
    out.insert(out.end(), body.begin(), body.end());
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    // Base64 by hand: three bytes form 24 bits, written as four characters of six bits, with = for
    // absent bytes. The 34 bytes of the first drawing leave one over and end in two = signs; the
    // 14 of the second leave two and end in one. Shifts bind tighter than &, so the masks apply
    // after the shift.
    for (std::size_t i = 0; i < out.size(); i += 3) {
      std::uint32_t v = std::uint32_t{out[i]} << 16;
      if (i + 1 < out.size()) v |= std::uint32_t{out[i + 1]} << 8;
      if (i + 2 < out.size()) v |= out[i + 2];
      b64 += k[v >> 18 & 63];
      b64 += k[v >> 12 & 63];
      b64 += i + 1 < out.size() ? k[v >> 6 & 63] : '=';
      b64 += i + 2 < out.size() ? k[v & 63] : '=';
    }
    return "<one:InkDrawing><one:Data>" + b64 + "</one:Data></one:InkDrawing>";
  };
  auto f32 = [](float f) {
    std::uint8_t c[4];
    // Copies the float's bytes in the host's own order.
    std::memcpy(c, &f, 4);
    return std::vector<std::uint8_t>(c, c + 4);
  };
  std::vector<std::uint8_t> nan{16};
  for (float v : {std::nanf(""), 0.f, 0.f, 1.f, 0.f, 0.f})
    for (std::uint8_t b : f32(v)) nan.push_back(b);
  std::vector<std::uint8_t> huge{17};
  // 3e38 is still a finite float, just below the limit of about 3.4e38, so this drawing is read as
  // a stroke and the trouble only comes when its coordinates are used.
  for (std::uint8_t b : f32(3e38f)) huge.push_back(b);
  const std::string xml = "<one:Page name='Ink'><one:Outline><one:Position x='36' y='86'/><one:Size width='300' "
                          "height='20'/><one:OEChildren><one:OE><one:T><![CDATA[Still here]]></one:T></one:OE>"
                          "</one:OEChildren></one:Outline>" +
                          isf(nan) + isf(huge) + "</one:Page>";
  auto page = readOneNotePage(xml);
  ASSERT_TRUE(page) << page.error().message;
  // The whole list is compared, so a problem recorded for the second drawing would fail here too.
  EXPECT_EQ(page->problems, (std::vector<std::pair<std::string, int>>{{std::string(kProblemDrawing), 1}}));
  ASSERT_EQ(page->strokes.size(), 1u);

  NoteShelf lib = fakeShelf(root);
  auto note = writeOneNotePage(lib, root, *page, shapes());
  ASSERT_TRUE(note) << note.error().message;
  auto m = manifest(*note);
  ASSERT_EQ(m.pages.size(), 1u);
  auto files = notes::NoteFiles::of(*note, m.pages[0]);
  ASSERT_TRUE(files);
  auto doc = files->load();
  ASSERT_TRUE(doc) << doc.error().message;
  ASSERT_EQ(doc->texts().size(), 1u);
  EXPECT_EQ(doc->texts()[0].text(), "Still here");
  // The enormous stroke must not drag the text size down with it.
  EXPECT_GE(doc->texts()[0].size(), 2);
  ASSERT_TRUE(m.pages[0].ink);
  std::ifstream in(*note / *m.pages[0].ink);
  const std::string ink((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searches the raw file, because a null in the ink fails the test even though the load above has
  // passed.
  EXPECT_EQ(ink.find("null"), std::string::npos);
}

}  // namespace
}  // namespace vellumor::onenote
