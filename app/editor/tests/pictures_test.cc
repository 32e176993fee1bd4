/*
 * Drives the editor with a fake clock and a fake PDF layer to check page pictures, PDF import,
 * page margins, packed copies and printing. The fake layer records renders and closes at once but
 * delivers its answers through the loop, so a test must drain or advance the loop before it looks
 * for results. An editor that was given the layer has to let go of it, by dispose or by resetting
 * its state, before the layer is destroyed. The last two tests call plain functions on pixels and
 * text and need no editor.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>

#include "editor_fixture.h"
#include "platform/printing.h"
#include "shell/trace.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

using testing::Editor;
using testing::TempDir;

// PDF pages that answer through the fake loop, with white pixels.
class FakePdf final : public notes::PdfPages {
 public:
  explicit FakePdf(testing::FakeLoop& loop, int pages) : loop_(loop), pages_(pages) {}
  void open(const std::filesystem::path&, std::function<void(notes::Result<notes::PdfDocInfo>)> done) override {
    notes::PdfDocInfo info;
    info.handle = 7;
    for (int i = 0; i < pages_; ++i) info.pages.push_back({612, 792});
    // The answer is posted, not given inside open, so the caller gets it on a later turn of the
    // loop.
    loop_.post([done, info] { done(info); });
  }
  // A zero width or height stands for the whole page in that direction, so the full size is used
  // instead: a request with just a full size of 1700 x 2200 yields 1700 x 2200 white pixels. The
  // request is recorded before the answer is posted, so renders can be counted without running the
  // loop.
  void render(int, int index, notes::RasterArea a, bool, std::function<void(notes::Result<notes::PagePixels>)> done) override {
    requests.push_back({index, a});
    notes::PagePixels px;
    px.width = a.width > 0 ? a.width : a.fullWidth;
    px.height = a.height > 0 ? a.height : a.fullHeight;
    // The cast comes first so that the product is computed in size_t and cannot overflow an int.
    px.bgra.assign(static_cast<std::size_t>(px.width) * px.height * 4, 0xFF);
    loop_.post([done, px = std::move(px)]() mutable { done(std::move(px)); });
  }
  void close(int) override { ++closed; }
  void packNote(const std::filesystem::path&, const std::filesystem::path& target,
                std::function<void(notes::Result<void>)> done) override {
    packed = target;
    // The file appears only when the second is up, which lets a test look at the state while
    // packing is still under way.
    loop_.after(std::chrono::milliseconds(1000), [target, done] {
      std::ofstream(target) << "%PDF-1.4 packed";
      done({});
    });
  }
  // Takes over one stroke onto page 1 when `adopts` is set, like marks another program drew there.
  void adoptAnnotations(const std::filesystem::path& folder, const std::string&, std::map<int, notes::PageEntry> pages,
                        std::function<void(notes::Result<bool>)> done) override {
    // Counted even when nothing is adopted. The map is keyed by the page's index in the PDF, so
    // key 1 is its second page, which lands at column index 2 when the import follows a single
    // page.
    adoptedPages = static_cast<int>(pages.size());
    if (adopts && pages.count(1)) {
      notes::Stroke st(0xFF111111u);
      st.points = {{10, 30}, {200, 30}};
      st.widths = {2, 2};
      // The callback carries just a bool; the stroke itself reaches the editor through the saved
      // page file.
      ASSERT_TRUE(notes::NoteFiles::of(folder, pages.at(1))->save(notes::Doc().withStrokes({st})));
    }
    loop_.post([done, took = adopts] { done(took); });
  }
  bool adopts = false;
  int adoptedPages = 0;
  std::filesystem::path packed;
  struct Request {
    int index;
    notes::RasterArea area;
  };
  std::vector<Request> requests;
  int closed = 0;

 private:
  testing::FakeLoop& loop_;
  int pages_;
};

// The entries share one source file and differ only in their index, so several pages stand on a
// single document. A failed ASSERT leaves just this helper; the calling test runs on.
void writePdfNote(const std::filesystem::path& dir, int pages) {
  notes::Manifest m;
  for (int i = 0; i < pages; ++i) m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", i));
  ASSERT_TRUE(m.write(dir));
  std::filesystem::create_directories(dir / "source");
  std::ofstream(dir / "source" / "a.pdf") << "%PDF-1.4";
}

// Looks for the text anywhere in a line, not only at its start, so a fragment such as "px of 2880"
// is enough.
bool traced(const std::string& prefix) {
  for (const std::string& l : shell::Trace::lines())
    if (l.find(prefix) != std::string::npos) return true;
  return false;
}

TEST(Pictures, PicturesClimbTheLadderAndTilesServeDeepZoom) {
  TempDir dir;
  writePdfNote(dir.path, 3);
  // The trace is static, so lines left by an earlier test could otherwise satisfy the checks
  // below.
  shell::Trace::resetForTests();
  Editor e;
  FakePdf pdf(e.loop, 3);
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, &pdf, {1000, 800});
  ASSERT_TRUE(s.column().pages()[0]->pdfPage);
  // The page is scaled to the column's 720 units: 612 x 792 becomes 720 x about 931.76.
  EXPECT_NEAR(s.column().pages()[0]->height, 792.0 * 720 / 612, 1e-9);
  e.loop.drain();
  ASSERT_FALSE(pdf.requests.empty());
  EXPECT_EQ(pdf.requests[0].index, 0);
  // A smaller picture comes first, so the page shows something soon; the 720 px one is expected
  // only after the view has rested.
  EXPECT_EQ(pdf.requests[0].area.fullWidth, 480);
  EXPECT_TRUE(traced("picture: page 1 at 480 px"));
  e.loop.advance(200);
  EXPECT_EQ(s.pictures().images(*s.column().pages()[0]).pictureWidth, 720);  // the full width once the view is still
  EXPECT_TRUE(traced("picture: page 1 at 720 px"));
  // Zoom 4: the picture stops at 2000 px and a tile covers the visible part.
  s.column().zoomAt({500, 100}, 4);
  e.loop.advance(300);
  EXPECT_EQ(s.pictures().images(*s.column().pages()[0]).pictureWidth, 2000);
  ASSERT_FALSE(s.pictures().images(*s.column().pages()[0]).tile.isNull());
  // The tile has the scale of the whole page at this zoom, 720 x 4 = 2880 px, but only a part of
  // that page is rendered, at most 16 million pixels.
  EXPECT_EQ(s.pictures().images(*s.column().pages()[0]).tileWidth, 2880);
  EXPECT_TRUE(traced("px of 2880"));
  const auto& last = pdf.requests.back().area;
  EXPECT_LE(static_cast<double>(last.width) * last.height, 16'000'000);
  // Back at fit the tile goes, and the large picture gives way to one of the shown size (drawn
  // shrunk, it would cost every frame).
  s.column().zoomAt({500, 100}, 0.25);
  e.loop.advance(300);
  EXPECT_TRUE(s.pictures().images(*s.column().pages()[0]).tile.isNull());
  EXPECT_EQ(s.pictures().images(*s.column().pages()[0]).pictureWidth, 720);
  const std::size_t count = pdf.requests.size();
  e.loop.advance(500);
  EXPECT_EQ(pdf.requests.size(), count);  // a still view renders nothing more
  s.dispose();
  EXPECT_EQ(pdf.closed, 1);  // one shared document
}

TEST(Import, APdfComesInAsOneUndoableGroup) {
  TempDir dir;
  Editor e;
  FakePdf pdf(e.loop, 3);
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, &pdf, {1000, 800});
  const auto file = dir.path / "in.pdf";
  std::ofstream(file) << "%PDF-1.4 fake";
  // Stays without a value until the callback runs, so an answer that never came is told apart from
  // one that did.
  std::optional<std::string> result;
  s.imports().importPdf(file, 0, [&result](std::string err) { result = err; });
  e.loop.drain();
  ASSERT_EQ(result, "");
  // The note's own page stays at index 0 and the three PDF pages follow at 1 to 3.
  ASSERT_EQ(s.column().pages().size(), 4u);
  const std::string src = *s.column().pages()[1]->entry->src;
  EXPECT_EQ(src.size(), std::string("source/12345678.pdf").size());
  EXPECT_TRUE(std::filesystem::exists(dir.path / src));
  auto m = notes::Manifest::read(dir.path);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->pages.size(), 4u);
  // Deleting one of them and undoing that keeps the group whole for the import's undo.
  s.column().deletePage(s.column().pages()[2]);
  // The first undo brings back the deleted page and the second takes all three imported pages
  // away; redo returns them together. The column goes from 3 pages to 4, 1 and 4.
  s.journal().undoAny();
  ASSERT_EQ(s.column().pages().size(), 4u);
  s.journal().undoAny();
  EXPECT_EQ(s.column().pages().size(), 1u);
  s.journal().redoAny();
  EXPECT_EQ(s.column().pages().size(), 4u);
  EXPECT_EQ(*s.column().pages()[1]->entry->index, 0);
  // Not a PDF: a clear message and the column unchanged.
  std::ofstream(dir.path / "x.pdf") << "hello";
  // Cleared so that the first import's answer cannot pass for the second's.
  result.reset();
  s.imports().importPdf(dir.path / "x.pdf", 0, [&result](std::string err) { result = err; });
  e.loop.drain();
  EXPECT_EQ(result, "The file is not a PDF.");
  EXPECT_EQ(s.column().pages().size(), 4u);
  e.state.reset();  // before the fake PDF layer goes
}

TEST(Import, MarksOtherProgramsDrewIntoThePdfBecomeInkOfTheNewPages) {
  TempDir dir;
  Editor e;
  FakePdf pdf(e.loop, 3);
  // Must be set before the import: the fake reads it when adoptAnnotations is called, not when the
  // answer is delivered.
  pdf.adopts = true;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, &pdf, {1000, 800});
  const auto file = dir.path / "in.pdf";
  std::ofstream(file) << "%PDF-1.4 fake";
  std::optional<std::string> result;
  s.imports().importPdf(file, 0, [&result](std::string err) { result = err; });
  e.loop.drain();
  ASSERT_EQ(result, "");
  ASSERT_EQ(s.column().pages().size(), 4u);
  EXPECT_EQ(pdf.adoptedPages, 3) << "every page of the PDF is offered";
  EXPECT_EQ(pdf.closed, 1) << "the counting opening is closed again";
  EXPECT_TRUE(s.column().pages()[1]->doc().strokes().empty());
  ASSERT_EQ(s.column().pages()[2]->doc().strokes().size(), 1u);
  EXPECT_TRUE(s.column().pages()[3]->doc().strokes().empty());
  // The taken-over ink is on disk already: nothing to save, and one undo still removes the import.
  s.journal().undoAny();
  EXPECT_EQ(s.column().pages().size(), 1u);
  // The fake layer is declared after the editor and so is destroyed before it; the state that uses
  // the layer has to go first.
  e.state.reset();
}

TEST(MarginTab, OpensAndClosesAMarginUnlessInkReachesIntoIt) {
  TempDir dir;
  writePdfNote(dir.path, 2);
  Editor e;
  e.sheet = false;
  FakePdf pdf(e.loop, 2);
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a, &pdf, {1400, 800});
  e.loop.drain();
  const PgRef pg = s.column().pages()[0];
  // This is a copy that does not follow the page, so the tab is asked for again after a change.
  auto tab = s.column().marginTab(pg);
  EXPECT_FALSE(tab.open);
  EXPECT_TRUE(tab.enabled);
  EXPECT_EQ(tab.key, "margin-tab:0");
  s.column().tapMarginTab(pg);
  EXPECT_EQ(pg->marginHeld, 240);
  EXPECT_TRUE(s.column().marginTab(pg).open);
  // The shown margin follows: the paper widens by the margin, and narrows again on closing.
  EXPECT_EQ(pg->marginShown, 240);
  s.column().tapMarginTab(pg);
  EXPECT_EQ(pg->marginHeld, 0);
  EXPECT_EQ(pg->marginShown, 0);
  // A stroke out to x = 725 keeps the margin: the tab is disabled and ignores taps.
  s.column().tapMarginTab(pg);
  notes::Stroke st(0xFF111111u);
  // The paper is 720 wide without its margin, so this stroke reaches 5 units into the margin, and
  // closing it would leave ink off the paper.
  st.points = {{600, 100}, {725, 100}};
  st.widths = {2, 2};
  s.column().enter(s.column().pages()[0]);
  s.journal().commit(s.column().doc().withStrokes({st}));
  tab = s.column().marginTab(pg);
  EXPECT_TRUE(tab.open);
  EXPECT_FALSE(tab.enabled);
  s.column().tapMarginTab(pg);
  EXPECT_EQ(pg->marginHeld, 240);
  e.state.reset();
}

// The edges themselves belong to the sheet. With sheet off, x runs from 0 to 720 and y from 0 to
// the page height, and half a unit beyond is outside. With sheet on, the left edge lies out at
// -26350.
TEST(MarginTab, OnSheetHoldsTheBoundsOfTheTargetPage) {
  struct Case {
    bool sheet;
    toolkit::Point p;
    bool on;
  };
  const std::vector<Case> cases{
      {true, {-26350, 10}, true},  {true, {-26350.5, 10}, false}, {false, {0, 0}, true},
      {false, {-0.5, 10}, false},  {false, {720, 10}, true},      {false, {720.5, 10}, false},
      {false, {10, -0.5}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Editor e;
    e.sheet = c.sheet;
    InkPageArgs a;
    a.dir = dir.path;
    InkPageState& s = e.open(a, nullptr, {1000, 800});
    ASSERT_FALSE(s.column().pages().empty());
    // An open margin would widen the paper and move the right edge past 720.
    s.column().pages()[0]->marginShown = 0;
    EXPECT_EQ(s.column().onSheet(c.p), c.on) << c.sheet << " " << c.p.x << "," << c.p.y;
    EXPECT_TRUE(s.column().onSheet({10, s.column().pages()[0]->height}));
    EXPECT_FALSE(s.column().onSheet({10, s.column().pages()[0]->height + 0.5}));
  }
}

TEST(Copies, AFolderNoteIsPackedIntoThePrivateFolderUnderItsTitle) {
  TempDir dir, run;
  std::filesystem::permissions(run.path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", run.path.c_str(), 1);
  Editor e;
  FakePdf pdf(e.loop, 1);
  std::vector<std::string> notices;
  InkPageArgs a;
  a.dir = dir.path;
  a.title = "a/b:c";
  InkPageState& s = e.open(a, &pdf, {1000, 800});
  s.services().notice = [&notices](const std::string& t) { notices.push_back(t); };
  std::optional<notes::Result<std::filesystem::path>> got;
  s.copies().withPdf([&got](notes::Result<std::filesystem::path> r) { got = std::move(r); });
  e.loop.advance(500);
  EXPECT_FALSE(got);
  EXPECT_TRUE(notices.empty());
  // A short wait passes without a word and a longer one is announced: no notice at 500 ms, one at
  // 800 ms, and the file is due at 1000 ms.
  e.loop.advance(300);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "Getting the PDF ready\u2026");
  e.loop.advance(400);
  // The optional tells whether an answer came, the Result inside it whether packing worked.
  ASSERT_TRUE(got && *got);
  // The slash and the colon turn into spaces, so the title makes one file name and no subfolder.
  EXPECT_EQ(**got, run.path / "Vellumor PDFs" / "a b c.pdf");
  EXPECT_TRUE(std::filesystem::exists(**got));
  ::unsetenv("XDG_RUNTIME_DIR");
  e.state.reset();
}

// Takes the job as the print dialog would, and keeps it for the test to choose pages.
class HeldPrinter final : public toolkit::platform::DocumentPrinter {
 public:
  // The installed printer is handed over through a unique_ptr, so it passes what it receives back
  // through references to the test's locals, which must outlive any call to it.
  HeldPrinter(std::optional<toolkit::platform::PrintJob>& job, toolkit::platform::PrintCallback& done, int& requestsThen,
              const FakePdf& pdf)
      : job_(job), done_(done), requestsThen_(requestsThen), pdf_(pdf) {}
  void print(toolkit::platform::PrintJob job, toolkit::platform::PrintCallback done) override {
    requestsThen_ = static_cast<int>(pdf_.requests.size());
    job_ = std::move(job);
    done_ = std::move(done);
  }
  void share(const std::string&, toolkit::platform::ShareCallback done) override { done(false); }

 private:
  std::optional<toolkit::platform::PrintJob>& job_;
  toolkit::platform::PrintCallback& done_;
  int& requestsThen_;
  const FakePdf& pdf_;
};

// The dialog gets the note's PDF itself before any page is rendered; afterwards only the pages
// the printer asks for are rendered, at the size it asks, and the document closes when done.
TEST(Copies, PrintingHandsOverThePdfAndRendersOnlyThePagesAskedAfterTheDialog) {
  TempDir run;
  std::filesystem::permissions(run.path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", run.path.c_str(), 1);
  // The colon goes and a single space remains between the words; a title of nothing but spaces
  // falls back to "Note".
  for (const auto& [title, name] : {std::pair<std::string, std::string>{"Biology: cells", "Biology cells.pdf"},
                                    {"   ", "Note.pdf"}}) {
    TempDir dir;
    Editor e;
    // The fake reports 300 pages for whatever file is opened, so rendering the whole document
    // ahead of the dialog would show up in the requests.
    FakePdf pdf(e.loop, 300);
    std::optional<toolkit::platform::PrintJob> job;
    toolkit::platform::PrintCallback done;
    int requestsThen = -1;
    toolkit::platform::installDocumentPrinter(std::make_unique<HeldPrinter>(job, done, requestsThen, pdf));
    InkPageArgs a;
    a.dir = dir.path;
    a.title = title;
    InkPageState& s = e.open(a, &pdf, {1000, 800});
    // Drops whatever opening the editor asked for, so the counts below belong to printing alone.
    pdf.requests.clear();
    std::vector<std::string> errors;
    s.copies().printNote([&errors](const std::string& error) { errors.push_back(error); });
    e.loop.advance(1500);
    ASSERT_TRUE(job) << title;
    EXPECT_EQ(requestsThen, 0) << "nothing is rendered before the dialog";
    EXPECT_EQ(job->jobName, name);
    EXPECT_EQ(job->pdfPath, (run.path / "Vellumor PDFs" / name).string());
    EXPECT_EQ(job->pages.size(), 300u);
    e.loop.drain();
    EXPECT_TRUE(pdf.requests.empty());

    std::optional<toolkit::platform::PageImage> got;
    // Pages count from 0, so 149 is the 150th.
    job->renderPage(149, 1700, 2200, [&got](std::optional<toolkit::platform::PageImage> image) { got = std::move(image); });
    e.loop.drain();
    ASSERT_EQ(pdf.requests.size(), 1u);
    EXPECT_EQ(pdf.requests[0].index, 149);
    EXPECT_EQ(pdf.requests[0].area.fullWidth, 1700);
    EXPECT_EQ(pdf.requests[0].area.fullHeight, 2200);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width, 1700);
    // One element per pixel here, while the fake's buffer holds four bytes for each.
    EXPECT_EQ(got->pixels.size(), 1700u * 2200u);
    EXPECT_EQ(pdf.closed, 0);
    // The document stays open while the printer may still ask for pages. The outcome callback
    // closes it directly, with no turn of the loop.
    done(toolkit::platform::PrintOutcome::Printed);
    EXPECT_EQ(pdf.closed, 1);
    EXPECT_TRUE(errors.empty());
    e.state.reset();
  }
  // The installed printer still refers to locals of the last round, which are gone, so it is taken
  // out before anything could print through it.
  toolkit::platform::installDocumentPrinter(nullptr);
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(Pictures, HighlightsMultiplyIntoWhite) {
  std::vector<std::uint8_t> px(10 * 10 * 4, 0xFF);
  notes::PdfHighlight h(0xFFFEEAB7u, 0, 3, {notes::Rect{2, 2, 5, 5}, notes::Rect{3, 3, 6, 6}});
  // Pixels are stored blue, green, red, alpha, and white times a colour is that colour, so
  // 0xFFFEEAB7 leaves B7, EA, FE. Point (3, 3) lies in both rectangles; multiplying twice would
  // darken its blue to 183 x 183 / 255, about 131, instead of 183.
  multiplyHighlights(px.data(), 10, 10, {0, 0, 10, 10}, {h});
  auto at = [&px](int x, int y) { return &px[(static_cast<std::size_t>(y) * 10 + x) * 4]; };
  EXPECT_EQ(at(3, 3)[0], 0xB7);
  EXPECT_EQ(at(3, 3)[1], 0xEA);
  EXPECT_EQ(at(3, 3)[2], 0xFE);
  EXPECT_EQ(at(3, 3)[3], 0xFF);  // overlapping rectangles act once, alpha untouched
  EXPECT_EQ(at(9, 9)[0], 0xFF);
  // A highlight wholly outside the region changes nothing.
  std::vector<std::uint8_t> clean(10 * 10 * 4, 0xFF);
  notes::PdfHighlight away(0xFF000000u, 0, 1, {notes::Rect{50, 50, 60, 60}});
  multiplyHighlights(clean.data(), 10, 10, {0, 0, 10, 10}, {away});
  EXPECT_EQ(clean, std::vector<std::uint8_t>(10 * 10 * 4, 0xFF));
  EXPECT_EQ(hlKey({}), 0u);
  // The key ignores the rectangles, two against none here, but a colour that differs by one
  // changes it.
  EXPECT_EQ(hlKey({h}), hlKey({notes::PdfHighlight(0xFFFEEAB7u, 0, 3, {})}));
  EXPECT_NE(hlKey({h}), hlKey({notes::PdfHighlight(0xFFFEEAB8u, 0, 3, {})}));
}

TEST(Pictures, PdfTextUsableNeedsMostlyGoodCharacters) {
  // One bad character in five is tolerated and two are not, whether a box is far too tall or the
  // character is a replacement or private-use one. Blank text is refused, and without boxes the
  // characters alone decide.
  const toolkit::Rect small{0, 0, 5, 10}, tall{0, 0, 5, 200};
  struct Case {
    std::u16string text;
    std::vector<toolkit::Rect> boxes;
    bool want;
  } cases[] = {
      {u"   ", {}, false},
      {u"abcde", {tall, small, small, small, small}, true},
      {u"abcde", {tall, tall, small, small, small}, false},
      {u"ab\uFFFDde", {}, true},
      {u"\uE000\uE001cde", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pdfTextUsable(c.text, c.boxes, 800), c.want);
}

}  // namespace
}  // namespace vellumor::editor
