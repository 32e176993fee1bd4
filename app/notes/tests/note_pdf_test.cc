// Packing note folders into note PDFs, checked with poppler, qpdf and zipinfo.
#include "note_pdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "pack_support.h"
#include "pdf_bridge.h"
#include "stamps.h"

namespace vellumor::notes {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Gives each test its own temporary folder and PDF worker, with the note in one subfolder and the
// packed PDF beside it. Because worker is declared after dir, it is destroyed first, before the
// folder object its documents came from.
class PackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useBundleFonts(); }

  fs::path note() const { return dir / "note"; }
  fs::path target() const { return dir / "out.pdf"; }

  // The side page is derived from the entry's own id, so the id must be final before this is
  // called.
  static PageEntry withSide(PageEntry e) {
    e.side = std::make_shared<PageEntry>(PageEntry::sideOf(e.id));
    return e;
  }

  // A failed ASSERT in a helper returns from the helper only. The failure is recorded, but the
  // calling test goes on.
  void writeManifest(const fs::path& folder, const Manifest& m) { ASSERT_TRUE(m.write(folder)); }

  // The embedded files as pdfdetach lists them, one name per entry.
  std::vector<std::string> embedded(const fs::path& pdf) {
    ToolRun r = runTool("pdfdetach -list " + q(pdf));
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> names;
    std::size_t at = 0;
    // Each listed file has the form "number: name". After a hit the search continues from the
    // line's end, so a name that itself contains a colon and a space is not counted twice.
    while ((at = r.out.find(": ", at)) != std::string::npos) {
      std::size_t end = r.out.find('\n', at);
      names.push_back(r.out.substr(at + 2, end - at - 2));
      at = end;
    }
    // The name tree keeps its names sorted.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Saves the archive out of the PDF and gives one entry's bytes.
  std::string archived(const fs::path& pdf, const std::string& entry) {
    const fs::path zipFile = dir / "saved.zip";
    std::error_code ec;
    // Removing the previous archive first keeps a failed extraction from being answered with the
    // contents of an earlier one.
    fs::remove(zipFile, ec);
    ToolRun r = runTool("pdfdetach -savefile vellumor.zip -o " + q(zipFile) + " " + q(pdf));
    EXPECT_EQ(r.status, 0) << r.out;
    // The entry name goes to the shell unquoted, so it must not contain spaces or special
    // characters. The extracted archive stays in the folder after the call.
    return runTool("unzip -p " + q(zipFile) + " " + entry).out;
  }

  void expectQpdfClean(const fs::path& pdf) {
    // qpdf also returns a nonzero status for mere warnings, so this demands more than a file that
    // can be opened.
    ToolRun r = runTool("qpdf --check " + q(pdf));
    EXPECT_EQ(r.status, 0) << r.out;
  }

  TempDir dir;
  pdf::Worker worker;
};

TEST_F(PackTest, NoteWithoutPdfPagesIsOneNewDocumentWithItsArchive) {
  Manifest m;
  m.title = "T";
  PageEntry a = withSide(PageEntry::flow());
  PageEntry b = PageEntry::flow();
  m.pages = {a, b};
  writeManifest(note(), m);
  savePage(note(), a, "A", Doc());
  savePage(note(), *a.side, "Side", Doc());
  savePage(note(), b, "B", docWith({strokeOf({{100, 100}, {200, 150}})}));

  ASSERT_TRUE(writeNotePdf(worker, note(), target()));

  ToolRun info = runTool("pdfinfo " + q(target()));
  ASSERT_EQ(info.status, 0) << info.out;
  // Three pages come from two entries, because the side page follows its parent as a page of its
  // own. 595.276 x 841.89 points is A4.
  EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("595.276 x 841.89 pts"), std::string::npos) << info.out;
  EXPECT_EQ(embedded(target()), (std::vector<std::string>{"note.md", "vellumor.zip"}));
  expectQpdfClean(target());
  ToolRun text = runTool("pdftotext " + q(target()) + " -");
  EXPECT_NE(text.out.find("Side"), std::string::npos) << text.out;

  // vellumor.json, pdf.json, then the files in listing order; regular, 0644, deflated.
  archived(target(), "pdf.json");
  // Reads the archive that the call above left behind; that call was made for this file, not for
  // its result.
  ToolRun zi = runTool("zipinfo " + q(dir / "saved.zip"));
  ASSERT_EQ(zi.status, 0) << zi.out;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < zi.out.size()) {
    std::size_t end = zi.out.find('\n', at);
    if (end == std::string::npos) end = zi.out.size();
    std::string line = zi.out.substr(at, end - at);
    // Entry lines start with their permissions, which leaves out the heading and the totals.
    // Folder entries and entries without a regular mode are collected too, so that they would
    // upset the count below instead of passing unnoticed.
    if (line.rfind("-rw", 0) == 0 || line.rfind("d", 0) == 0 || line.rfind("?", 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  const std::vector<std::string> names = {"vellumor.json", "pdf.json", *a.md, *a.ink, *a.side->md,
                                          *a.side->ink, *b.md, *b.ink};
  ASSERT_EQ(lines.size(), names.size()) << zi.out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 10), "-rw-r--r--") << lines[i];
    EXPECT_NE(lines[i].find(" defN "), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - names[i].size()), names[i]) << lines[i];
  }
  // With no PDF pages and no attached notes the sections are still written, just empty.
  EXPECT_EQ(archived(target(), "pdf.json"), R"({"v":1,"boxes":{},"before":{},"attachments":[]})");
  EXPECT_EQ(runTool("pdfdetach -savefile note.md -o " + q(dir / "n.md") + " " + q(target())).status, 0);
  // The title becomes a heading and the blocks are joined by rules, with the side text directly
  // after the page it belongs to.
  EXPECT_EQ(readText(dir / "n.md"), "# T\n\n---\n\nA\n\n---\n\nSide\n\n---\n\nB\n");
}

// Ink drawn past the paper's right edge of a flow page (the endless sheet) shows in the packed
// PDF, with or without PDF pages beside it, rather than being cut off at x 720.
TEST_F(PackTest, FlowPageInkPastThePaperEdgeShowsInThePdf) {
  // Both kinds of note are tried, as the flow page is then either the first page of a new document
  // or added after a source page.
  for (bool withPdf : {false, true}) {
    SCOPED_TRACE(withPdf);
    const fs::path folder = dir / (withPdf ? "mixed" : "plain");
    Manifest m;
    PageEntry f = PageEntry::flow();
    if (withPdf) {
      writeBytes(folder / "source/doc.pdf", makePdf(worker, {{612, 792}}));
      m.pages = {PageEntry::pdfPage("source/doc.pdf", 0), f};
    } else {
      m.pages = {f};
    }
    writeManifest(folder, m);
    savePage(folder, f, "", docWith({strokeOf({{600, 300}, {747, 300}}, 6, 0xFF000000)}));
    const fs::path out = dir / (withPdf ? "mixed.pdf" : "plain.pdf");
    ASSERT_TRUE(writeNotePdf(worker, folder, out));

    const std::string page = withPdf ? "2" : "1";
    // At 72 dots per inch one pixel equals one point, so pixel columns can be compared with page
    // positions directly.
    ToolRun r = runTool("pdftoppm -r 72 -gray -singlefile -f " + page + " -l " + page + " " + q(out) + " " +
                        q(dir / "flow"));
    ASSERT_EQ(r.status, 0) << r.out;
    auto pgm = readText(dir / "flow.pgm");
    ASSERT_TRUE(pgm);
    std::istringstream in(*pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Skips the single whitespace byte after the header's maximum value. The pixel bytes start
    // right behind it, so the position taken next is the start of the image.
    in.get();
    const std::size_t start = static_cast<std::size_t>(in.tellg());
    // Stays -1 if no dark pixel is found, which then fails the comparison below.
    int right = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (static_cast<unsigned char>((*pgm)[start + static_cast<std::size_t>(y) * w + x]) < 128)
          right = std::max(right, x);
    // 747 + 3 (half the width) page units at 595.28 / 720 points each, one pixel per point.
    EXPECT_GT(w, 620);
    EXPECT_NEAR(right, 750 * 595.28 / 720, 2);
  }
}

TEST_F(PackTest, PdfPagesComeInNoteOrderAndRecordWhatTheyHadBefore) {
  // Page widths tell the source pages apart.
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{300, 400}, {500, 400}, {600, 400}}, true));
  Manifest m;
  // The source order is turned round on purpose. The result should have widths 600, the widened
  // 500, two A4 pages for the side and the flow page, then 300.
  PageEntry p2 = PageEntry::pdfPage("source/doc.pdf", 2);
  PageEntry p1 = withSide(PageEntry::pdfPage("source/doc.pdf", 1));
  PageEntry p0 = PageEntry::pdfPage("source/doc.pdf", 0);
  PageEntry f = PageEntry::flow();
  m.pages = {p2, p1, f, p0};
  writeManifest(note(), m);
  savePage(note(), p1, "", docWith({strokeOf({{700, 50}, {760, 60}})}));
  savePage(note(), *p1.side, "side text", Doc());
  savePage(note(), f, "flow text", Doc());

  ASSERT_TRUE(writeNotePdf(worker, note(), target()));
  expectQpdfClean(target());
  ToolRun sizes = runTool("pdfinfo -f 1 -l 5 " + q(target()));
  // Ink up to x 760 is 40 past the edge; with the 28 added that rounds up to 80 units. On a page
  // 500 points wide these are 55.556 points, so the expected width is 555.556.
  const double widened = 500 + 80 * (500.0 / 720);
  char expect[128];
  std::snprintf(expect, sizeof expect, "Page    2 size:  %.3f x 400 pts", widened);
  EXPECT_NE(sizes.out.find("Page    1 size:  600 x 400 pts"), std::string::npos) << sizes.out;
  EXPECT_NE(sizes.out.find(expect), std::string::npos) << sizes.out;
  EXPECT_NE(sizes.out.find("Page    3 size:  595.276 x 841.89 pts"), std::string::npos) << sizes.out;
  EXPECT_NE(sizes.out.find("Page    4 size:  595.276 x 841.89 pts"), std::string::npos) << sizes.out;
  EXPECT_NE(sizes.out.find("Page    5 size:  300 x 400 pts"), std::string::npos) << sizes.out;
  EXPECT_NE(sizes.out.find("Pages:           5"), std::string::npos) << sizes.out;

  auto desc = nlohmann::ordered_json::parse(archived(target(), "pdf.json"));
  // Of the source pages only this one received ink, and it alone is listed, with the 500 x 400 box
  // it had before being widened.
  EXPECT_EQ(desc["boxes"].dump(), R"({"1":{"media":[0.0,0.0,500.0,400.0]}})");
  EXPECT_EQ(desc["before"].dump(), R"({"1":1})");
  auto manifest = Manifest::parse(archived(target(), "vellumor.json"));
  ASSERT_TRUE(manifest);
  ASSERT_EQ(manifest->pages.size(), 4u);
  // The archived manifest points at the packed PDF instead of the source, and each index is the
  // page's place there. The last entry moves from source index 0 to 4.
  EXPECT_EQ(manifest->pages[0].src, "source/note.pdf");
  EXPECT_EQ(manifest->pages[0].index, 0);
  EXPECT_EQ(manifest->pages[1].index, 1);
  EXPECT_EQ(manifest->pages[3].index, 4);  // after the side page and the flow page
  EXPECT_EQ(manifest->pages[3].id, p0.id);
  EXPECT_FALSE(manifest->pages[1].md);
  ASSERT_TRUE(manifest->pages[1].side);
}

TEST_F(PackTest, SourcePageUsedTwiceCarriesEachPartsContentOnItsOwnCopy) {
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{612, 792}}));
  Manifest m;
  PageEntry a = PageEntry::pdfPage("source/doc.pdf", 0);
  PageEntry b = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {a, b};
  writeManifest(note(), m);
  savePage(note(), a, "", docWith({strokeOf({{100, 100}, {200, 100}})}));
  // One stroke on the first use and two on the second make the copies distinguishable. If both
  // entries shared a single page, the annotations would add up to three on it.
  savePage(note(), b, "", docWith({strokeOf({{100, 300}, {200, 300}}), strokeOf({{100, 400}, {200, 400}})}));
  auto bytes = packNote(worker, note());
  ASSERT_TRUE(bytes) << bytes.error().message;
  auto counts = worker.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
                        std::vector<int> out;
                        auto h = s.openBytes(*bytes);
                        // A document that does not open yields an empty list, so the comparison
                        // outside reports the failure instead of the job reading through a bad
                        // handle.
                        if (!h) return out;
                        pdf::WorkerDocument* d = s.document(*h);
                        for (int i = 0; i < d->pageCount(); ++i) out.push_back((*d->loadPage(i))->annotCount());
                        s.close(*h);
                        return out;
                      }).get();
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
}

// One way to damage a note. make writes the folder, and name becomes part of the test's name, so
// it may hold only characters that gtest accepts there.
struct BadNote {
  const char* name;
  std::function<void(const fs::path& folder, pdf::Worker& w)> make;
};

// Joins the packing fixture with a parameter, so every damaged note runs against a fresh folder
// and worker.
class PackFailure : public PackTest, public ::testing::WithParamInterface<BadNote> {};

TEST_P(PackFailure, LeavesTheTargetAsItWas) {
  GetParam().make(note(), worker);
  // The target exists before the packing starts. A packer that opened or emptied it before
  // noticing the damage would fail the checks below, even though it reported the error.
  writeText(target(), "the old PDF");
  const std::string before = runTool("sha256sum " + q(target())).out;
  auto r = writeNotePdf(worker, note(), target());
  EXPECT_FALSE(r);
  EXPECT_EQ(runTool("sha256sum " + q(target())).out, before);
  EXPECT_EQ(readText(target()), "the old PDF");
}

// Writes a note with one page entry and its source file. The source bytes are stored unchecked, so
// a case can pass something that is not a PDF.
void pdfNote(const fs::path& folder, pdf::Worker& w, PageEntry e, Bytes source) {
  Manifest m;
  m.pages = {e};
  ASSERT_TRUE(m.write(folder));
  writeBytes(folder / "source/doc.pdf", source);
  (void)w;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackFailure,
    ::testing::Values(
        BadNote{"UnreadablePageFile",
                [](const fs::path& f, pdf::Worker&) {
                  Manifest m;
                  PageEntry e = PageEntry::flow();
                  m.pages = {e};
                  ASSERT_TRUE(m.write(f));
                  fs::create_directories(f / *e.ink);  // a folder where the ink file should be
                }},
        BadNote{"PdfPageWithoutIndex",
                [](const fs::path& f, pdf::Worker& w) {
                  PageEntry e = PageEntry::pdfPage("source/doc.pdf", 0);
                  // The entry keeps its source path and the source is readable, so the missing
                  // index is the one thing wrong with this note.
                  e.index.reset();
                  pdfNote(f, w, e, makePdf(w, {{100, 100}}));
                }},
        BadNote{"IndexOutsideTheSource",
                [](const fs::path& f, pdf::Worker& w) {
                  // The source has a single page, so index 3 lies past its end.
                  pdfNote(f, w, PageEntry::pdfPage("source/doc.pdf", 3), makePdf(w, {{100, 100}}));
                }},
        BadNote{"SourceThatIsNoPdf",
                [](const fs::path& f, pdf::Worker& w) {
                  pdfNote(f, w, PageEntry::pdfPage("source/doc.pdf", 0), Bytes{'n', 'o', 'p', 'e'});
                }},
        BadNote{"MissingSource",
                [](const fs::path& f, pdf::Worker&) {
                  Manifest m;
                  m.pages = {PageEntry::pdfPage("source/gone.pdf", 0)};
                  ASSERT_TRUE(m.write(f));
                }},
        BadNote{"CutInkThatIsNotUtf8",
                [](const fs::path& f, pdf::Worker& w) {
                  PageEntry e = PageEntry::pdfPage("source/doc.pdf", 0);
                  pdfNote(f, w, e, makePdf(w, {{100, 100}}));
                  writeText(f / ("pages/" + e.id + ".layer.png"), "png");
                  // The byte 0xFF cannot occur in UTF-8, so the file is unreadable as text
                  // although its JSON outline looks complete.
                  writeText(f / *e.ink, "{\"v\":1,\"strokes\":[],\"cuts\":[],\"x\":\"\xff\"}");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// An attached note: a folder under .attachments whose first page is a PDF page.
void attachedNote(const fs::path& folder, const std::string& title, const std::string& pdfName, pdf::Worker& w) {
  Manifest m;
  m.title = title;
  m.pages = {PageEntry::pdfPage("source/" + pdfName, 0)};
  ASSERT_TRUE(m.write(folder));
  writeBytes(folder / "source" / pdfName, makePdf(w, {{200, 200}}));
}

TEST_F(PackTest, AttachedNotesGetUniqueNamesAndTheirFolders) {
  Manifest m;
  m.title = "Main";
  PageEntry f = PageEntry::flow();
  m.pages = {f};
  writeManifest(note(), m);
  savePage(note(), f, "text", Doc());
  const fs::path att = attachmentFolder(note());
  attachedNote(att / "a", "T", "attachment.pdf", worker);
  attachedNote(att / "b", "T", "note.pdf", worker);  // restored by an earlier unpacking
  attachedNote(att / "c", "T", "attachment.pdf", worker);
  // None of this title's characters can be used in a file name, so the note falls back to
  // "Untitled".
  attachedNote(att / "d", "???", "attachment.pdf", worker);
  attachedNote(dir / "elsewhere", "Linked", "attachment.pdf", worker);
  // A link in the attachment folder leads to an otherwise proper note outside it. It must not be
  // followed, so nothing named "Linked" appears in the results.
  fs::create_directory_symlink(dir / "elsewhere", att / "e");
  // This folder holds a complete note that lacks just a title, and it is expected neither among
  // the embedded files nor in the list.
  Manifest noTitle;
  noTitle.pages = {PageEntry::pdfPage("source/attachment.pdf", 0)};
  ASSERT_TRUE(noTitle.write(att / "f"));
  writeBytes(att / "f/source/attachment.pdf", makePdf(worker, {{100, 100}}));

  ASSERT_TRUE(writeNotePdf(worker, note(), target()));
  // The helper sorts by bytes, and a space comes before a full stop, so "T (2).pdf" precedes
  // "T.pdf" here although it was named after it.
  EXPECT_EQ(embedded(target()),
            (std::vector<std::string>{"T (2).pdf", "T (3).pdf", "T.pdf", "Untitled.pdf", "note.md", "vellumor.zip"}));
  auto desc = nlohmann::ordered_json::parse(archived(target(), "pdf.json"));
  EXPECT_EQ(desc["attachments"].dump(),
            R"([{"folder":"a","file":"T.pdf"},{"folder":"b","file":"T (2).pdf"},{"folder":"c","file":"T (3).pdf"},)"
            R"({"folder":"d","file":"Untitled.pdf"}])");
  // Each embedded PDF is a note PDF of its own.
  ASSERT_EQ(runTool("pdfdetach -savefile 'T (2).pdf' -o " + q(dir / "t2.pdf") + " " + q(target())).status, 0);
  // The attached PDF carries an archive of its own, so it can be unpacked without the outer one.
  EXPECT_EQ(embedded(dir / "t2.pdf"), (std::vector<std::string>{"note.md", "vellumor.zip"}));
}

TEST_F(PackTest, AttachedNamesAvoidTheSourcesOwnEmbeddedFiles) {
  // The source already embeds a file with the attached note's name and one with the archive's
  // name.
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{300, 300}}, false, {"T.pdf", "vellumor.zip"}));
  Manifest m;
  m.pages = {PageEntry::pdfPage("source/doc.pdf", 0)};
  writeManifest(note(), m);
  attachedNote(attachmentFolder(note()) / "a", "T", "attachment.pdf", worker);
  ASSERT_TRUE(writeNotePdf(worker, note(), target()));
  // The source's T.pdf keeps its name and the attached note steps aside to "T (2).pdf". The
  // archive's name appears once, not twice, so the source's entry of that name does not remain
  // beside the new one.
  EXPECT_EQ(embedded(target()), (std::vector<std::string>{"T (2).pdf", "T.pdf", "note.md", "vellumor.zip"}));
}

// Traces the naming: the first free number from 2 upwards is used, characters not allowed in a
// file name become spaces, and a name with nothing left becomes "Untitled". Since ".pdf" is
// appended even to "vellumor.zip", the result cannot collide with the archive.
TEST(UniqueName, CountsUpAndNeverTakesTheOwnFiles) {
  EXPECT_EQ(uniqueName({}, "T"), "T.pdf");
  EXPECT_EQ(uniqueName({"T.pdf"}, "T"), "T (2).pdf");
  EXPECT_EQ(uniqueName({"T.pdf", "T (2).pdf"}, "T"), "T (3).pdf");
  EXPECT_EQ(uniqueName({}, "a/b:c"), "a b c.pdf");
  EXPECT_EQ(uniqueName({}, "\"<>|"), "Untitled.pdf");
  EXPECT_EQ(uniqueName({}, "vellumor.zip"), "vellumor.zip.pdf");
}

// One packing sees each page file as it was when first read, even when the editor writes it
// meanwhile; pages naming different files never share what was read.
TEST(NoteSnapshotTest, GivesEachFileAsFirstReadAndKeepsFilesApart) {
  TempDir dir;
  PageEntry a = PageEntry::flow(), b = PageEntry::flow();
  b.id = a.id;  // a damaged manifest: two pages with one id, each with its own files
  b.md = "pages/other.md";
  b.ink = "pages/other.ink.json";
  Manifest m;
  m.pages = {a, b};
  savePage(dir.path(), a, "first", docWith({}, {TextBox({10, 10}, "box one", 14, 1.55)}));
  savePage(dir.path(), b, "second", docWith({}, {TextBox({10, 10}, "box two", 14, 1.55)}));
  const NoteSnapshot note(dir.path(), m);
  // This first pass over the pages is what fixes their contents; the write that follows must no
  // longer show in this snapshot.
  ASSERT_TRUE(wordsOf(note));
  savePage(dir.path(), a, "changed", docWith({}, {TextBox({10, 10}, "box changed", 14, 1.55)}));
  auto words = wordsOf(note);
  ASSERT_TRUE(words);
  EXPECT_EQ(*words, "first\n\nbox one\n\n---\n\nsecond\n\nbox two\n");
  // Given the folder instead of the snapshot, wordsOf reads the files anew. This proves that the
  // change did reach the disk and that the earlier result came from the snapshot.
  EXPECT_EQ(*wordsOf(dir.path(), m), "changed\n\nbox changed\n\n---\n\nsecond\n\nbox two\n");
}

// The archive of a packing carries a page file exactly as the pages were made from it: a write
// by the editor between the two uses changes neither; files the pages never read come fresh.
TEST(NoteSnapshotTest, ArchiveReaderGivesPageFilesAsThePagesReadThem) {
  TempDir dir;
  PageEntry a = PageEntry::flow();
  Manifest m;
  m.pages = {a};
  savePage(dir.path(), a, "first", docWith({}, {TextBox({10, 10}, "box one", 14, 1.55)}));
  writeText(dir.path() / "pictures" / "p.png", "old picture");
  const NoteSnapshot note(dir.path(), m);
  // Reading the text and the drawing brings both page files into the snapshot. The picture is
  // deliberately not read before it changes.
  ASSERT_EQ(*note.text(a), "first");
  ASSERT_TRUE(note.doc(a));
  // Taken as raw bytes, marker line included, because the archive must hold the file itself and
  // not the stripped text that the page shows.
  const auto mdBefore = readText(dir.path() / *a.md);
  const auto inkBefore = readText(dir.path() / *a.ink);
  savePage(dir.path(), a, "changed", docWith({}, {TextBox({10, 10}, "box changed", 14, 1.55)}));
  writeText(dir.path() / "pictures" / "p.png", "new picture");

  const ReadNoteFile read = note.reader();
  struct Case {
    std::string path;
    std::optional<std::string> bytes;  // none: refused
  };
  // The page files come as first read and the picture as it is now. A path that leaves the folder
  // gives the same kind of error as a file that is not there.
  for (const Case& c : {Case{*a.md, mdBefore}, Case{*a.ink, inkBefore}, Case{"pictures/p.png", "new picture"},
                        Case{"pictures/gone.png", std::nullopt}, Case{"../outside", std::nullopt}}) {
    SCOPED_TRACE(c.path);
    auto got = read(c.path);
    ASSERT_EQ(got.has_value(), c.bytes.has_value());
    if (c.bytes) EXPECT_EQ(std::string(got->begin(), got->end()), *c.bytes);
    else EXPECT_EQ(got.error().kind, ErrorKind::Io);
  }
}

// One row of the table below: an optional title and page texts, with the exact markdown they
// should produce.
struct Summary {
  const char* name;
  std::optional<std::string> title;
  std::vector<std::string> texts;  // one flow page each
  std::string expected;
};

class SummaryTest : public ::testing::TestWithParam<Summary> {};

TEST_P(SummaryTest, BlocksJoinWithRules) {
  TempDir dir;
  Manifest m;
  m.title = GetParam().title;
  for (const std::string& t : GetParam().texts) {
    PageEntry e = PageEntry::flow();
    m.pages.push_back(e);
    savePage(dir.path(), e, t, Doc());
  }
  auto words = wordsOf(dir.path(), m);
  ASSERT_TRUE(words);
  EXPECT_EQ(*words, GetParam().expected);
}

// A page with nothing but white space adds neither text nor a rule, so an untitled note of such
// pages is a single line end. Trailing spaces go as well: "B " ends up as "B".
INSTANTIATE_TEST_SUITE_P(Cases, SummaryTest,
                         ::testing::Values(Summary{"TitleAndTwoPages", "T", {"A", "B"}, "# T\n\n---\n\nA\n\n---\n\nB\n"},
                                           Summary{"EmptyUntitled", std::nullopt, {"", "  \n"}, "\n"},
                                           Summary{"BlankPagesAddNothing", "T", {"", "B "}, "# T\n\n---\n\nB\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SafeRelative, OnlyPlainRelativePaths) {
  // Spaces and dots inside a name are fine. Refused are empty and absolute paths, "." and ".." as
  // parts, empty parts as in "a//b" or "a/", backslashes and colons.
  for (const char* ok : {"a", "pages/x.ink.json", "assets/p q.png"}) EXPECT_TRUE(safeRelative(ok)) << ok;
  for (const char* bad : {"", "/etc/passwd", "a/../b", "..", "./a", "a//b", "a\\b", "c:x", "a/"})
    EXPECT_FALSE(safeRelative(bad)) << bad;
}

}  // namespace
}  // namespace vellumor::notes

namespace vellumor::notes {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Adds nothing to the packing fixture; it gives the stamp tests a suite of their own, for which
// the fonts are set up again.
class StampTest : public PackTest {};

// Subjects of the Stamp annotations of each page of a PDF.
std::vector<std::vector<std::string>> stampsOf(pdf::Worker& w, const Bytes& bytes) {
  return w.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
            std::vector<std::vector<std::string>> out;
            auto h = s.openBytes(bytes);
            if (!h) return out;
            pdf::WorkerDocument* d = s.document(*h);
            for (int i = 0; i < d->pageCount(); ++i) {
              auto page = d->loadPage(i);
              // A list is added for every page, even one without stamps, so positions in the
              // result match page numbers.
              out.emplace_back();
              for (int k = 0; k < (*page)->annotCount(); ++k) {
                auto a = (*page)->annot(k);
                if (a && a->subtype() == pdf::AnnotSubtype::Stamp)
                  out.back().push_back(annotString(*a, "Subj"));
              }
            }
            // Each page object has gone out of scope at the end of its loop pass, so none is left
            // when the document is closed.
            s.close(*h);
            return out;
          })
      .get();
}

TEST_F(StampTest, PicturesAreStampedAtMostTwoThousandPixelsWide) {
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{612, 792}}));
  writeBytes(note() / "assets/big.png", makePng(4000, 3000));
  Manifest m;
  PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {p};
  writeManifest(note(), m);
  savePage(note(), p, "", docWith({}, {}, {Picture{"x", "assets/big.png", Rect{100, 100, 500, 400}},
                                          Picture{"y", "../outside.png", Rect{0, 0, 10, 10}}}));
  // The file that "../outside.png" names does exist and is a valid picture. Its stamp is therefore
  // missing because of the path, not because there was nothing to read.
  writeBytes(dir / "outside.png", makePng(10, 10));
  ASSERT_TRUE(writeNotePdf(worker, note(), target()));
  ToolRun list = runTool("pdfimages -list " + q(target()));
  // 4000 x 3000 is halved to 2000 x 1500, so the height follows the width and the picture keeps
  // its shape.
  EXPECT_NE(list.out.find(" image    2000  1500 "), std::string::npos) << list.out;
  auto bytes = readText(target());
  auto stamps = stampsOf(worker, Bytes(bytes->begin(), bytes->end()));
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0].size(), 1u);  // the unsafe picture path is unreadable
}

TEST_F(StampTest, FormulaInATextBoxBecomesAFormulaStamp) {
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{612, 792}}));
  Manifest m;
  PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {p};
  writeManifest(note(), m);
  savePage(note(), p, "", docWith({}, {TextBox({100, 100}, "area $x^2$ here", 14, 1.55),
                                        TextBox({100, 300}, "no formula", 14, 1.55)}));
  PackServices services;
  // Stands in for the formula renderer with a fixed picture, so the test does not depend on how
  // formulas are set. Only the box with a part between dollar signs should lead to a stamp.
  services.formulaPng = [](const std::string&, double, Argb) -> Result<FormulaImage> {
    return FormulaImage{makePng(40, 20, 0xFF000000)};
  };
  auto bytes = packNote(worker, note(), services);
  ASSERT_TRUE(bytes) << bytes.error().message;
  auto stamps = stampsOf(worker, *bytes);
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0], (std::vector<std::string>{"Vellumor formula"}));
}

// The PNG with its header's width and height replaced (the header's checksum made to match).
Bytes claimingSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  auto put = [&](std::size_t at, std::uint32_t v) {
    // PNG numbers are stored with the highest byte first.
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  // In a PNG the header's width sits at byte 16 and its height at byte 20, after the signature,
  // the chunk length and the chunk type.
  put(16, width);
  put(20, height);
  std::uint32_t crc = 0xFFFFFFFFu;
  // The checksum covers the chunk type and its 13 data bytes, 12 to 28, and is stored right after
  // them at 29. Without a matching one the file could be refused as damaged, which would hide
  // whether the size was checked.
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= png[i];
    // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is applied
    // only when that bit is set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  put(29, ~crc);
  return png;
}

TEST_F(StampTest, LayerPicturesAboveTheEditorsPixelCapAreNotDecoded) {
  PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
  p.ink = "pages/" + p.id + ".ink.json";
  const fs::path png = note() / ("pages/" + p.id + ".layer.png");
  writeText(note() / ("pages/" + p.id + ".layer.json"), R"({"rect":[0,0,100,100]})");
  writeBytes(png, makePng(100, 100));
  // The same folder loads with an honest picture, which shows that the refusals below are due to
  // the picture file alone.
  auto ok = loadLayer(note(), p);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->first.width(), 100);
  // 20,000 x 20,000 would take 1.6 GB decoded; 40 megapixels is the cap.
  writeBytes(png, claimingSize(makePng(100, 100), 20000, 20000));
  EXPECT_FALSE(loadLayer(note(), p));
  // 8000 x 5001 is 40,008,000 pixels, just over the cap, so this checks the limit closely.
  writeBytes(png, claimingSize(makePng(100, 100), 8000, 5001));
  EXPECT_FALSE(loadLayer(note(), p));
  // Not a PNG at all.
  writeText(png, "GIF89a not a layer");
  EXPECT_FALSE(loadLayer(note(), p));
}

TEST_F(StampTest, CutLayersAreBakedInTheArchiveOnly) {
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{720, 720}}));
  Manifest m;
  PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {p};
  writeManifest(note(), m);
  const std::string id = p.id;
  // The layer has 100 x 100 pixels for a rectangle of 100 x 100 units, so a page position and a
  // pixel position are the same number.
  writeBytes(note() / ("pages/" + id + ".layer.png"), makePng(100, 100, 0xFFFF0000));
  writeText(note() / ("pages/" + id + ".layer.json"), R"({"rect":[0,0,100,100]})");
  // A cut 20 wide at (50, 50) reaches 10 units in each direction. It must clear the pixel in the
  // middle and leave the one at (5, 5) opaque.
  Stroke cut = strokeOf({{50, 50}}, 20);
  auto list = [](std::vector<Stroke> v) { return Doc::listOf(std::move(v)); };
  // The fourth list holds the cuts; the visible strokes in the first one are empty.
  Doc doc(list({}), std::make_shared<const std::vector<TextBox>>(),
          std::make_shared<const std::vector<PdfHighlight>>(), list({cut}),
          std::make_shared<const std::vector<Picture>>());
  savePage(note(), p, "", doc);
  // Kept to show that baking happens on the archived copies: both files in the note's own folder
  // must still have the same bytes afterwards.
  const auto inkBefore = readText(note() / *p.ink);
  const auto pngBefore = readText(note() / ("pages/" + id + ".layer.png"));

  ASSERT_TRUE(writeNotePdf(worker, note(), target()));
  const std::string ink = archived(target(), *p.ink);
  // Once the cut is part of the picture it must vanish from the archived ink, or it would be
  // applied again after unpacking.
  EXPECT_EQ(ink.find("cuts"), std::string::npos) << ink;
  EXPECT_NE(ink.find("\"strokes\""), std::string::npos) << ink;
  const std::string png = archived(target(), "pages/" + id + ".layer.png");
  auto baked = toolkit::Image::decode({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
  ASSERT_TRUE(baked);
  EXPECT_EQ(baked->pixel(50, 50).alpha(), 0);
  EXPECT_EQ(baked->pixel(5, 5).alpha(), 255);
  EXPECT_EQ(readText(note() / *p.ink), inkBefore);
  EXPECT_EQ(readText(note() / ("pages/" + id + ".layer.png")), pngBefore);
  const std::string out = readText(target()).value_or("");
  EXPECT_EQ(stampsOf(worker, Bytes(out.begin(), out.end())), (std::vector<std::vector<std::string>>{{""}}));
}

}  // namespace
}  // namespace vellumor::notes

#include "unpack.h"

namespace vellumor::notes {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Every regular file under a folder, by relative path.
std::map<std::string, std::string> filesUnder(const fs::path& root) {
  // Keys use forward slashes and are relative to the root, so the results for two different
  // folders can be compared entry by entry.
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = readText(e.path()).value_or("");
  return out;
}

TEST_F(PackTest, PackThenUnpackRestoresTheFolder) {
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{612, 792}, {400, 400}}));
  writeBytes(note() / "assets/pic.png", makePng(30, 20));
  Manifest m;
  m.title = "Everything";
  // The three pages cover the three kinds, and between them they use every sort of content the
  // packer has to carry.
  PageEntry flow = withSide(PageEntry::flow());
  PageEntry pdfPage = PageEntry::pdfPage("source/doc.pdf", 1);
  PageEntry canvas = PageEntry::canvas();
  m.pages = {flow, pdfPage, canvas};
  writeManifest(note(), m);
  savePage(note(), flow, "# Heading\n\nSome **bold** text",
           docWith({strokeOf({{10, 10}, {50, 60}, {90, 20}})}, {TextBox({50, 400}, "a box", 17, 1.55)},
                   {Picture{"p", "assets/pic.png", Rect{100, 100, 200, 180}}}));
  savePage(note(), *flow.side, "side", Doc());
  auto list = [](auto v) { return Doc::listOf(std::move(v)); };
  Doc pdfDoc(list(std::vector<Stroke>{strokeOf({{100, 100}, {300, 200}})}),
             list(std::vector<TextBox>{TextBox({100, 500}, "typed on the PDF", 14, 1.55)}),
             list(std::vector<PdfHighlight>{PdfHighlight(0x80FFFF00, 0, 4, {Rect{100, 100, 200, 120}})}),
             list(std::vector<Stroke>{strokeOf({{20, 20}}, 10)}),
             list(std::vector<Picture>{Picture{"q", "assets/pic.png", Rect{300, 300, 360, 340}}}));
  savePage(note(), pdfPage, "", pdfDoc);
  const std::string layer = "pages/" + pdfPage.id + ".layer.png";
  writeBytes(note() / layer, makePng(72, 72, 0xFF00AA00));
  writeText(note() / ("pages/" + pdfPage.id + ".layer.json"), R"({"rect":[0,0,72,72]})");
  writeText(note() / ("pages/" + canvas.id + ".canvas"), R"({"nodes":[],"edges":[]})");
  attachedNote(attachmentFolder(note()) / "inner", "Inner", "attachment.pdf", worker);

  ASSERT_TRUE(writeNotePdf(worker, note(), target()));
  expectQpdfClean(target());
  EXPECT_NE(runTool("pdftotext " + q(target()) + " -").out.find("Heading"), std::string::npos);
  // The PDF page carries the note's own annotations: its stroke, typed text and highlight.
  const auto kinds = worker.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
                             std::vector<std::vector<pdf::AnnotSubtype>> out;
                             auto h = s.open(target().string());
                             if (!h) return out;
                             for (int i = 0; i < s.document(*h)->pageCount(); ++i) {
                               auto page = std::move(*s.document(*h)->loadPage(i));
                               out.emplace_back();
                               // Counts only annotations signed with the note's own author name,
                               // so anything the source page might bring along is left out.
                               for (int k = 0; k < page->annotCount(); ++k)
                                 if (auto a = page->annot(k); a && annotString(*a, "T") == kOwnAuthor)
                                   out.back().push_back(a->subtype());
                             }
                             s.close(*h);
                             return out;
                           }).get();
  ASSERT_EQ(kinds.size(), 4u);  // flow page, its side page, the PDF page, the canvas
  auto countOf = [&](int page, pdf::AnnotSubtype t) { return std::count(kinds[page].begin(), kinds[page].end(), t); };
  // Exactly one ink annotation: the stroke is drawn, while the cut on the same page must not
  // appear as ink.
  EXPECT_EQ(countOf(2, pdf::AnnotSubtype::Ink), 1);
  EXPECT_EQ(countOf(2, pdf::AnnotSubtype::FreeText), 1);
  EXPECT_EQ(countOf(2, pdf::AnnotSubtype::Highlight), 1);

  const fs::path back = dir / "back";
  auto r = unpackNote(worker, target(), back);
  ASSERT_TRUE(r) << r.error().message;
  // A call without an error can still carry a result that tests false, so both levels are checked.
  ASSERT_TRUE(*r);

  auto before = filesUnder(note());
  auto after = filesUnder(back);
  // Goes through the original files, so a lost or changed one is caught, while extra files in the
  // restored folder are not looked at here.
  for (const auto& [path, bytes] : before) {
    // These parts are expected to differ: the manifest has new paths and indexes, the source was
    // replaced by the packed document, and attached notes were packed on their own.
    if (path == "vellumor.json" || path.rfind("source/", 0) == 0 || path.rfind(".attachments/", 0) == 0) continue;
    if (path == layer || path == *pdfPage.ink) continue;  // baked: checked below
    ASSERT_TRUE(after.count(path)) << path;
    EXPECT_EQ(after[path], bytes) << path;
  }
  EXPECT_TRUE(after.count("source/note.pdf"));
  EXPECT_EQ(after[*pdfPage.ink].find("cuts"), std::string::npos);
  auto restoredDoc = NoteFiles::of(back, pdfPage)->load();
  ASSERT_TRUE(restoredDoc);
  EXPECT_EQ(restoredDoc->strokes(), pdfDoc.strokes());
  // Compared with the boxes loaded from the original folder rather than with pdfDoc, because
  // loading a PDF page marks its boxes as wide and the ones built above were not loaded.
  EXPECT_EQ(restoredDoc->texts(), NoteFiles::of(note(), pdfPage)->load()->texts());
  EXPECT_EQ(restoredDoc->highlights(), pdfDoc.highlights());
  EXPECT_EQ(restoredDoc->pictures(), pdfDoc.pictures());
  EXPECT_TRUE(restoredDoc->cuts().empty());

  auto restored = Manifest::read(back);
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->pages.size(), 3u);
  EXPECT_EQ(restored->title, m.title);
  // Flow and canvas entries come back unchanged, ids and paths included; just the PDF page's entry
  // is rewritten.
  EXPECT_EQ(restored->pages[0], flow);
  EXPECT_EQ(restored->pages[2], canvas);
  EXPECT_EQ(restored->pages[1].src, "source/note.pdf");
  EXPECT_EQ(restored->pages[1].index, 2);  // after the flow page and its side page
  auto inner = Manifest::read(attachmentFolder(back) / "inner");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->title, "Inner");

  // The restored folder packs again, with its restored attached note still attached.
  ASSERT_TRUE(writeNotePdf(worker, back, dir / "again.pdf"));
  EXPECT_EQ(embedded(dir / "again.pdf"), (std::vector<std::string>{"Inner.pdf", "note.md", "vellumor.zip"}));

  // Round after round the file keeps its size: nothing of an earlier archive stays behind.
  const fs::path back2 = dir / "back2";
  auto r2 = unpackNote(worker, dir / "again.pdf", back2);
  ASSERT_TRUE(r2 && *r2);
  ASSERT_TRUE(writeNotePdf(worker, back2, dir / "third.pdf"));
  // Compares the third file with the second, both made from unpacked folders. The 4096 bytes leave
  // room for small differences, but not for an old archive carried along.
  EXPECT_LE(fs::file_size(dir / "third.pdf"), fs::file_size(dir / "again.pdf") + 4096);
}

}  // namespace
}  // namespace vellumor::notes

namespace vellumor::notes {
namespace {

using namespace testing;

// Unpacked and packed again thirty times without a change, a note PDF keeps its size.
TEST_F(PackTest, RoundsWithoutChangeKeepTheSize) {
  // A PDF page with ink and typed text together with a flow page, so each round has to take out
  // and write again both added annotations and added pages.
  writeBytes(note() / "source/doc.pdf", makePdf(worker, {{612, 792}}, false));
  Manifest m;
  PageEntry pdfPage = PageEntry::pdfPage("source/doc.pdf", 0);
  PageEntry flow = PageEntry::flow();
  m.pages = {pdfPage, flow};
  writeManifest(note(), m);
  savePage(note(), pdfPage, "", docWith({strokeOf({{100, 100}, {300, 200}})}, {TextBox({100, 500}, "typed", 14, 1.55)}));
  savePage(note(), flow, "words", docWith({strokeOf({{10, 10}, {50, 60}})}));
  fs::path pdf = dir / "round-0.pdf";
  ASSERT_TRUE(writeNotePdf(worker, note(), pdf));
  std::uintmax_t first = 0;
  for (int round = 1; round <= 30; ++round) {
    const fs::path back = dir / ("back-" + std::to_string(round));
    auto r = unpackNote(worker, pdf, back);
    ASSERT_TRUE(r && *r) << round;
    const fs::path next = dir / ("round-" + std::to_string(round) + ".pdf");
    ASSERT_TRUE(writeNotePdf(worker, back, next)) << round;
    // The first repacked file is the baseline rather than the original packing, so whatever
    // changes once on the first unpacking is not counted as growth.
    if (round == 1) first = fs::file_size(next);
    pdf = next;
  }
  const auto last = fs::file_size(pdf);
  // One percent in whole bytes: a file of 50,000 may grow to 50,500 over the remaining rounds.
  EXPECT_LE(last, first + first / 100) << first << " -> " << last;
  // Shrinking is a failure too, since nothing was removed and a smaller file could mean lost
  // content.
  EXPECT_GE(last, first - first / 100) << first << " -> " << last;
  expectQpdfClean(pdf);
}

TEST_F(PackTest, StoreOpensAndSavesNotePdfsThroughThePacker) {
  Manifest m;
  m.title = "Stored";
  PageEntry f = PageEntry::flow();
  m.pages = {f};
  writeManifest(note(), m);
  savePage(note(), f, "first words", Doc());
  const auto pdfPath = dir / "library/Stored.pdf";
  std::filesystem::create_directories(pdfPath.parent_path());
  ASSERT_TRUE(writeNotePdf(worker, note(), pdfPath));

  PdfNotePacker packer(worker);
  auto count = packer.pageCount(pdfPath);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 1);
  // The store works in a folder of its own and calls the packer for both directions, unpacking on
  // open and packing on save.
  NoteStore store(dir / "open", packer);
  auto opened = store.open(pdfPath);
  ASSERT_TRUE(opened) << opened.error().message;
  // The open can succeed and still give no folder, so the inner value is checked before it is
  // used.
  ASSERT_TRUE(*opened);
  auto files = NoteFiles::of(**opened, f);
  ASSERT_TRUE(files);
  EXPECT_EQ(*files->loadText(), "first words");
  ASSERT_TRUE(files->saveText("second words"));
  // File times come from a coarse clock and can lag the store's record of the open.
  const auto later = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count() + 2000000;
  // Puts the file's time two seconds ahead, so that the store sees the page as changed since it
  // was opened.
  setMtime(*files->markdownFile(), later);
  auto saved = store.save(**opened);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, StoreSave::saved);
  // Reads the library file itself, so this passes only if the save went back into the PDF that was
  // opened.
  EXPECT_NE(runTool("pdftotext " + q(pdfPath) + " -").out.find("second words"), std::string::npos);
}

}  // namespace
}  // namespace vellumor::notes

namespace vellumor::notes {
namespace {

TEST(Assemble, DeletesReordersImportsAndCopiesRepeats) {
  pdf::Worker worker;
  auto widths = worker.submit(pdf::Priority::Visible, [](pdf::Session& s) {
                        std::vector<float> out;
                        int t = *s.create(), r = *s.create();
                        // The widths 100, 200, 300 and 400 identify the pages after they have been
                        // moved.
                        for (int i = 0; i < 4; ++i) (void)s.document(t)->insertBlankPage(i, 100.f * (i + 1), 500);
                        (void)s.document(r)->insertBlankPage(0, 700, 500);
                        // T's page 2 (300 wide) is not used; page 1 comes before page 0 and twice.
                        AssembleRequest req{t, {{t, 1}, {r, 0}, {t, 1}, {t, 0}, {t, 3}}};
                        if (!assemble(s, req)) return out;
                        for (int i = 0; i < s.document(t)->pageCount(); ++i)
                          out.push_back(s.document(t)->pageSize(i)->width);
                        return out;
                      }).get();
  // Follows the request entry by entry: page 1 is 200, the page from the other document 700, then
  // page 1 again, page 0 and page 3. The repeat must be a copy, since one page cannot stand in two
  // places.
  EXPECT_EQ(widths, (std::vector<float>{200, 700, 200, 100, 400}));
}

}  // namespace
}  // namespace vellumor::notes

namespace vellumor::notes {
namespace {

using namespace testing;

TEST_F(PackTest, RotatedPageStampsInTheFrameOfItsSize) {
  Bytes source = makePdf(worker, {{612, 792}});
  // The rotation has to be in the source file before the note is written, so it is applied in one
  // job and saved back to bytes.
  source = worker.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
                   auto h = s.openBytes(source);
                   (void)(*s.document(*h)->loadPage(0))->setRotation(90);
                   auto b = s.document(*h)->saveToBytes();
                   s.close(*h);
                   return Bytes(b->begin(), b->end());
                 }).get();
  writeBytes(note() / "source/doc.pdf", source);
  writeBytes(note() / "assets/p.png", makePng(20, 20));
  Manifest m;
  PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
  m.pages = {p};
  writeManifest(note(), m);
  savePage(note(), p, "", docWith({}, {}, {Picture{"x", "assets/p.png", Rect{0, 0, 360, 100}}}));
  auto bytes = packNote(worker, note());
  ASSERT_TRUE(bytes) << bytes.error().message;
  auto rect = worker.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
                      std::optional<pdf::Rect> r;
                      auto h = s.openBytes(*bytes);
                      auto page = s.document(*h)->loadPage(0);
                      for (int k = 0; k < (*page)->annotCount(); ++k)
                        if (auto a = (*page)->annot(k); a && a->subtype() == pdf::AnnotSubtype::Stamp) r = a->rect();
                      // The page is released before its document is closed, because it belongs to
                      // that document.
                      page->reset();
                      s.close(*h);
                      return r;
                    }).get();
  ASSERT_TRUE(rect);
  // The frame is the visible face, 792 wide after the turn; the picture's top left corner on
  // that face is the page's own lower left (a quarter turn clockwise), so in PDF space it spans
  // x 0..100 units down the face and y 0..360 units along it.
  const double scale = 792.0 / 720;
  // With the scale of 1.1 the stamp is 110 points wide and 396 high, although the picture is wider
  // than it is high on the visible page. A packer that ignored the turn would swap these.
  EXPECT_NEAR(rect->left, 0, 0.01);
  EXPECT_NEAR(rect->right, 100 * scale, 0.01);
  EXPECT_NEAR(rect->bottom, 0, 0.01);
  EXPECT_NEAR(rect->top, 360 * scale, 0.01);
}

}  // namespace
}  // namespace vellumor::notes

namespace vellumor::notes {
namespace {

// Filing a PDF reads its facts first: a protected PDF says so, a readable one gives its pages.
TEST_F(PackTest, PdfFactsKeepThePasswordApart) {
  const fs::path plain = dir / "plain.pdf", locked = dir / "locked.pdf";
  writeBytes(plain, makePdf(worker, {{612, 792}, {612, 792}}));
  // The arguments are the user password, the owner password and the key length. A user password is
  // needed here, as a file with just an owner password can be opened without one.
  ASSERT_EQ(runTool("qpdf --encrypt secret owner 256 -- " + q(plain) + " " + q(locked)).status, 0);
  auto facts = pdfFacts(worker, plain);
  ASSERT_TRUE(facts) << facts.error().message;
  EXPECT_EQ(facts->first, 2);
  auto refused = pdfFacts(worker, locked);
  ASSERT_FALSE(refused);
  // A locked file and a broken one must give different kinds of error, so that the caller can ask
  // for a password instead of calling the file damaged.
  EXPECT_EQ(refused.error().kind, ErrorKind::Password);
  writeBytes(dir / "junk.pdf", Bytes{'n', 'o', 't'});
  auto junk = pdfFacts(worker, dir / "junk.pdf");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().kind, ErrorKind::Format);
}


// Two packings of two notes at once, on two threads sharing the PDF worker, give what each
// gives alone: nothing of one packing (typed text waiting for its fonts, formula pictures)
// reaches the other.
TEST_F(PackTest, TwoNotesPackedAtOnceComeOutAsEachAlone) {
  struct Case {
    std::string name, typed;
    Argb ink;
  };
  const std::vector<Case> cases = {{"alpha", "Alpha **one** $x^2$", 0xFF2040A0}, {"beta", "Beta *two* $y$ words", 0xFFA02040}};
  PackServices services;
  services.formulaPng = [](const std::string& latex, double, Argb) -> Result<FormulaImage> {
    // The width depends on the length of the formula: "x^2" gives 40 pixels and "y" gives 20. A
    // formula picture that reached the wrong note would therefore change its page.
    return FormulaImage{makePng(10 + 10 * static_cast<int>(latex.size()), 20, 0xFF000000)};
  };
  for (const Case& c : cases) {
    const fs::path folder = dir / c.name;
    writeBytes(folder / "source/doc.pdf", makePdf(worker, {{612, 792}}));
    Manifest m;
    PageEntry p = PageEntry::pdfPage("source/doc.pdf", 0);
    PageEntry f = PageEntry::flow();
    m.pages = {p, f};
    writeManifest(folder, m);
    savePage(folder, p, "", docWith({strokeOf({{100, 500}, {400, 520}}, 4, c.ink)},
                                    {TextBox({100, 100}, c.typed, 20, 1.55), TextBox({300, 300}, c.name, 14, 1.55)}));
    savePage(folder, f, c.name + " flow text", Doc());
  }
  // A page picture of a packed PDF, rendered by poppler.
  auto picture = [&](const fs::path& pdf, int page) {
    // The file name contains both the PDF's name and the page number, so the pictures of different
    // runs do not overwrite each other.
    const fs::path stem = dir / (pdf.stem().string() + "-" + std::to_string(page));
    ToolRun r = runTool("pdftoppm -r 36 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " -singlefile " + q(pdf) + " " + q(stem));
    EXPECT_EQ(r.status, 0) << r.out;
    return readText(stem.string() + ".ppm").value_or("");
  };
  std::map<std::string, std::vector<std::string>> alone;
  for (const Case& c : cases) {
    const fs::path out = dir / (c.name + "-alone.pdf");
    ASSERT_TRUE(writeNotePdf(worker, dir / c.name, out, services));
    alone[c.name] = {picture(out, 1), picture(out, 2)};
    ASSERT_FALSE(alone[c.name][0].empty());
  }
  // If the two notes looked alike, content swapped between them could not be noticed below.
  ASSERT_NE(alone["alpha"][0], alone["beta"][0]);

  // Each round, both packings meet after writing their typed text and before giving it its
  // fonts, so whatever one packing kept between those steps would be seen by the other.
  std::mutex m;
  std::condition_variable met;
  std::set<std::thread::id> atSave;
  setCrumbSink([&](std::string_view t) {
    // The sink is called with many progress notes; this one marks the point where the two packings
    // should meet.
    if (t != "> save") return;
    std::unique_lock<std::mutex> lock(m);
    // A thread waits only at its first save in a round. Later saves, from the same packing, pass
    // straight through.
    if (!atSave.insert(std::this_thread::get_id()).second) return;
    met.notify_all();
    // Bounded, so a packing that never gets there fails the comparison instead of hanging.
    met.wait_for(lock, std::chrono::seconds(20), [&] { return atSave.size() >= 2; });
  });
  // Removes the sink on every way out, including an early return from a failed ASSERT. It is
  // declared after the mutex, the condition and the set, so it runs before they are destroyed and
  // the sink can no longer refer to them.
  struct NoSink {
    ~NoSink() { setCrumbSink({}); }
  } noSink;
  for (int round = 0; round < 3; ++round) {
    {
      std::lock_guard<std::mutex> lock(m);
      // Without this, the ids of an earlier round could make the count reach two before both
      // threads have arrived.
      atSave.clear();
    }
    // All slots exist before the threads start. Each thread writes to its own element, so no lock
    // is needed for the results.
    std::vector<Result<void>> results(cases.size(), Result<void>());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cases.size(); ++i)
      threads.emplace_back([&, i] {
        results[i] = writeNotePdf(worker, dir / cases[i].name, dir / (cases[i].name + "-both.pdf"), services);
      });
    // Both threads must be joined before the first ASSERT, because returning with a joinable
    // thread still in the vector would end the process.
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      ASSERT_TRUE(results[i]) << results[i].error().message;
      const fs::path both = dir / (cases[i].name + "-both.pdf");
      // The pages are compared as rendered pictures rather than as file bytes, so ids or times
      // inside the files cannot cause a false difference.
      EXPECT_EQ(picture(both, 1), alone[cases[i].name][0]) << cases[i].name << " round " << round;
      EXPECT_EQ(picture(both, 2), alone[cases[i].name][1]) << cases[i].name << " round " << round;
    }
  }
}

}  // namespace
}  // namespace vellumor::notes
