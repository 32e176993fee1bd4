/*
 * Checks what happens while a note opens: restoring its view, failing on a broken manifest,
 * merging work done before the load answers, settling the title, and refusing paths outside the
 * note's folder. Each test first writes the files it needs to a temporary folder, then opens an
 * editor on it. Load results come back through a fake loop, so nothing arrives until the test
 * drains it or waits on it. Delayed saves run once the test moves the clock on, after which the
 * files are read back from disk.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "editor/note_title.h"
#include "editor_fixture.h"
#include "temp_dir.h"
#include "view_fixture.h"

namespace vellumor::editor {
namespace {

using testing::Editor;
using testing::TempDir;

TEST(Opening, ASavedViewIsClampedAndReportedBack) {
  TempDir dir;
  Editor e;
  std::optional<std::pair<double, double>> reported;
  InkPageArgs a;
  a.dir = dir.path;
  // A zoom of 50 is far past the upper limit, so the column must clamp it, and the report must
  // carry the clamped value rather than the stored one.
  a.view = ViewRecord{0, 50};
  a.reportView = [&reported](double y, double zoom) { reported = std::pair{y, zoom}; };
  InkPageState& s = e.open(a, nullptr, {1000, 800});
  EXPECT_DOUBLE_EQ(s.column().zoom(), s.column().maxZoom());
  e.loop.drain();
  s.reportView();
  ASSERT_TRUE(reported);
  EXPECT_DOUBLE_EQ(reported->second, s.column().maxZoom());
}

TEST(Opening, ANoteThatFailedToLoadNeverReportsItsView) {
  TempDir dir;
  // Not valid JSON, so the load fails and the page on screen is not the note's. Its scroll
  // position and zoom say nothing about the note and must not be passed on.
  std::ofstream(dir.path / "vellumor.json") << "[broken";
  Editor e;
  bool reported = false;
  InkPageArgs a;
  a.dir = dir.path;
  a.reportView = [&reported](double, double) { reported = true; };
  InkPageState& s = e.open(a);
  EXPECT_TRUE(s.loadFailed());
  s.reportView();
  EXPECT_FALSE(reported);
  // The student is told, instead of facing an empty page that takes nothing in.
  EXPECT_EQ(e.notices, std::vector<std::string>{"This note could not be opened. Its files are left as they are."});
}

TEST(Opening, StrokesDrawnWhileLoadingStayAfterTheLoadedOnes) {
  TempDir dir;
  {
    notes::Manifest m = notes::Manifest::legacy();
    ASSERT_TRUE(m.write(dir.path));
    auto files = notes::NoteFiles::of(dir.path, m.pages[0]);
    notes::Stroke old(0xFF000000u);
    old.points = {{1, 1}, {2, 2}};
    old.widths = {2, 2};
    ASSERT_TRUE(files->save(Doc().withStrokes({old})));
  }
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState::Services sv;
  sv.loop = &e.loop;
  sv.io = &e.io;
  sv.nowMicros = [&e] { return e.loop.nowMicros(); };
  // Built by hand instead of through the fixture's open, because the test has to act between the
  // load request and its answer.
  InkPageState s(a, sv);
  s.column().setViewport({1000, 800});
  s.load();  // the answer waits in the loop
  notes::Stroke early(0xFF111111u);
  early.points = {{5, 5}, {9, 9}};
  early.widths = {2, 2};
  // Committed to a document that is still empty. When the answer arrives, the loaded strokes must
  // go in underneath, not replace this one; the two colours show the order.
  s.journal().commit(s.column().doc().withStrokes({early}));
  e.loop.drain();
  ASSERT_EQ(s.column().doc().strokes().size(), 2u);
  EXPECT_EQ(s.column().doc().strokes()[0].color, 0xFF000000u);
  EXPECT_EQ(s.column().doc().strokes()[1].color, 0xFF111111u);
  // Lets the delayed save run. Reading through a new file object then proves that the merged
  // strokes reached the disk, not just the screen.
  e.loop.advance(1100);
  auto back = notes::NoteFiles::of(dir.path, notes::Manifest::legacy().pages[0])->load();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->strokes().size(), 2u);
}

TEST(Opening, TheAutomaticTitleFollowsTheFirstLine) {
  TempDir dir;
  {
    notes::Manifest m = notes::Manifest::legacy();
    m.autoTitle = true;
    m.title = "Untitled";
    ASSERT_TRUE(m.write(dir.path));
  }
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  // The library's rule stands behind this seam; here a first line without its heading mark.
  a.nameFromText = [](const std::string& md) -> std::optional<std::string> {
    const std::string line = md.substr(0, md.find('\n'));
    if (line.empty()) return std::nullopt;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "# Physics notes" becomes "Physics notes".
    return line.rfind("# ", 0) == 0 ? line.substr(2) : line;
  };
  InkPageState& s = e.open(a);
  s.journal().setPageText(s.column().target(), "# Physics notes\nmore", e.loop.nowMicros());
  e.loop.advance(1100);
  EXPECT_EQ(s.note().title(), "Physics notes");
  auto m = notes::Manifest::read(dir.path);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->title, "Physics notes");
  // The flag stays set after an automatic rename, so later edits of the first line can still
  // change the title.
  EXPECT_TRUE(m->autoTitle);
  // An empty first page leaves the title alone.
  s.journal().setPageText(s.column().target(), "", e.loop.nowMicros());
  e.loop.advance(1100);
  EXPECT_EQ(s.note().title(), "Physics notes");
}

// The home screen renames an open note by telling its editor, which may still be loading: the
// title read from the manifest must not take the new one back, and the new one is written.
TEST(Opening, ATitleGivenWhileTheNoteLoadsIsKeptAndWritten) {
  TempDir dir;
  {
    notes::Manifest m = notes::Manifest::legacy();
    m.title = "Lab";
    m.autoTitle = true;
    ASSERT_TRUE(m.write(dir.path));
  }
  testing::FakeLoop loop;
  testing::ClosingViews closing;
  InkPage* page = testing::mountView(dir.path, loop, closing);
  renameNote(*page, "Optics");  // the load's answer waits in the loop
  ASSERT_TRUE(loop.waitFor([&] { return page->state().loaded(); }));
  EXPECT_EQ(page->state().note().title(), "Optics");
  // Reads the manifest afresh on each call, as it is asked twice: after the rename and again after
  // the close. A title given by hand also turns the automatic one off, or the next edit of the
  // text could replace it.
  auto titled = [&] {
    auto m = notes::Manifest::read(dir.path);
    return m && m->title == "Optics" && !m->autoTitle;
  };
  EXPECT_TRUE(loop.waitFor(titled));
  // Closing the view may write the manifest once more, so the title is checked again only after
  // the close has finished.
  toolkit::Host::instance().reset();
  ASSERT_TRUE(loop.waitFor([&] { return closing.allClosed(); }));
  EXPECT_TRUE(titled()) << "the close wrote the old title back";
}

TEST(Opening, ManifestPathsThatLeaveTheFolderAreNeverUsed) {
  TempDir dir;
  const std::string manifest =
      R"({"v":2,"pages":[{"id":"a1","kind":"flow","md":"../outside.md","ink":"../outside.ink.json"},)"
      R"({"id":"a2","kind":"pdf","ink":"pages/a2.ink.json","src":"/etc/passwd","index":0}]})";
  std::ofstream(dir.path / "vellumor.json") << manifest;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  ASSERT_EQ(s.column().pages().size(), 2u);
  // The page keeps its place in the column but has no files attached, so nothing is read from or
  // written to the paths above the folder.
  EXPECT_FALSE(s.column().pages()[0]->files);
  EXPECT_TRUE(s.column().pages()[1]->pdfFailed);
  // A PDF page whose source is refused still gets a fixed height, so it takes up room in the
  // column.
  EXPECT_NEAR(*s.column().pages()[1]->fixedHeight, 1018.08, 1e-9);
  // Steps into a, back out to the note's folder, then one level above it. The path has to be
  // resolved as a whole, as its first part looks harmless.
  EXPECT_FALSE(confined(dir.path, "a/../../x"));
  EXPECT_FALSE(confined(dir.path, "/abs"));
  EXPECT_TRUE(confined(dir.path, "pages/x.ink.json"));
  // By its text "link/x" stays inside the folder. Only following the link shows that it ends up in
  // /tmp.
  std::filesystem::create_directory_symlink("/tmp", dir.path / "link");
  EXPECT_FALSE(confined(dir.path, "link/x"));
}

}  // namespace
}  // namespace vellumor::editor
