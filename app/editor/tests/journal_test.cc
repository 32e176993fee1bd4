/*
 * Drives the ink editor through its undo journal and checks both the pages in memory and what
 * reaches the disk. Tests open a page column on a temporary directory, change it through the
 * column or the journal, and move the fixture's loop forward by hand so that delayed saves run at
 * known moments. Strokes go to whichever page was entered last, so a test enters a page before
 * drawing on it. The side page tests repeat the delete and undo cases for a page attached to a
 * host page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "editor_fixture.h"
#include "notes/note_files.h"
#include "temp_dir.h"
#include "toolkit/events.h"

namespace vellumor::editor {
namespace {

namespace fs = std::filesystem;
using testing::Editor;
using testing::TempDir;

// Commits a whole new document, the current strokes plus one line at height y, so each call is one
// undo step on the active page. The y value lets a test tell afterwards which stroke survived.
void draw(InkPageState& s, double y) {
  notes::Stroke st(0xFF111111u);
  st.points = {{10, y}, {200, y}};
  st.widths = {2, 2};
  auto strokes = s.column().doc().strokes();
  strokes.push_back(st);
  s.journal().commit(s.column().doc().withStrokes(std::move(strokes)));
}

std::set<fs::path> filesIn(const fs::path& dir) {
  std::set<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.insert(e.path());
  return out;
}

TEST(Journal, AStrokeAfterUndoDropsTheRedo) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  draw(s, 10);
  draw(s, 20);
  s.journal().undoAny();
  EXPECT_TRUE(s.journal().canRedo());
  draw(s, 30);
  EXPECT_FALSE(s.journal().canRedo());
  EXPECT_EQ(s.column().doc().strokes().size(), 2u);
  EXPECT_EQ(s.column().doc().strokes()[1].points[0].y, 30);
  // The history holds the empty page, the page with y = 10 and the page with y = 10 and 30; the
  // state with y = 20 was dropped by the new stroke.
  EXPECT_EQ(s.column().target()->docs.size(), 3u);
  s.journal().undoAny();
  s.journal().undoAny();
  EXPECT_TRUE(s.column().doc().strokes().empty());
  EXPECT_FALSE(s.journal().canUndo());
  s.journal().undoAny();  // nothing left: no effect
  EXPECT_TRUE(s.column().doc().strokes().empty());
}

TEST(Journal, TypingWithinASecondIsOneStep) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  PgRef p = s.column().target();
  std::string text;
  for (char c : std::string("abc")) {
    text += c;
    s.journal().setPageText(p, text, e.loop.nowMicros());
    // The keys fall at 0, 300 and 600 ms, each within a second of the one before, so all three
    // join one step and a single undo empties the text.
    e.loop.advance(300);
  }
  s.journal().undoAny();
  EXPECT_EQ(p->text, "");
  s.journal().redoAny();
  EXPECT_EQ(p->text, "abc");
  // A pause of a second or more starts a new step.
  e.loop.advance(1000);
  // The last key was at 600 ms and this one comes at 1900 ms, so the undo takes back only the "d".
  s.journal().setPageText(p, "abcd", e.loop.nowMicros());
  s.journal().undoAny();
  EXPECT_EQ(p->text, "abc");
}

TEST(Journal, UndoKeysMatchTheirModifiersExactly) {
  using K = UndoKey;
  using namespace toolkit;
  // Shift selects redo for z whether the key arrives as 'z' or 'Z', and Caps Lock is ignored. Any
  // other extra modifier turns the match off, including Control and Super held together.
  struct Case {
    uint32_t key, mods;
    K want;
  } cases[] = {
      {'z', kControl, K::undo},          {'z', kControl | kShift, K::redo}, {'Z', kControl | kShift, K::redo},
      {'y', kControl, K::redo},          {'z', kSuper, K::undo},            {'z', kSuper | kShift, K::redo},
      {'y', kSuper, K::redo},            {'y', kControl | kShift, K::none}, {'z', kControl | kAlt, K::none},
      {'z', kControl | kSuper, K::none}, {'z', 0, K::none},                 {'x', kControl, K::none},
      {'z', kControl | kCapsLock, K::undo},
  };
  for (const Case& c : cases) EXPECT_EQ(undoKeyOf(c.key, c.mods), c.want) << c.key << " " << c.mods;
}

TEST(Journal, DeletingAPageAndUndoingRestoresTheManifestAndDeletesNoFile) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  // The new column starts with one page, so four additions after the last page make the five
  // expected below.
  for (int i = 0; i < 4; ++i) s.column().addPage(static_cast<int>(s.column().pages().size()) - 1, false);
  for (std::size_t i = 0; i < s.column().pages().size(); ++i) {
    s.column().enter(s.column().pages()[i]);
    draw(s, 10.0 + static_cast<double>(i));
  }
  // Longer than the save delay, so the strokes and the manifest are on disk before the snapshot is
  // taken.
  e.loop.advance(1100);
  auto before = notes::Manifest::read(dir.path);
  ASSERT_TRUE(before);
  ASSERT_EQ(before->pages.size(), 5u);
  const auto files = filesIn(dir.path);
  PgRef third = s.column().pages()[2];
  s.column().deletePage(third);
  // Draining without moving the clock is enough here: a change to the page list is written without
  // the delay that strokes have.
  e.loop.drain();
  auto without = notes::Manifest::read(dir.path);
  ASSERT_TRUE(without);
  EXPECT_EQ(without->pages.size(), 4u);
  s.journal().undoAny();
  e.loop.drain();
  // Undo puts back the same page object, not a fresh one read from disk, so its strokes are still
  // with it.
  EXPECT_EQ(s.column().pages()[2], third);
  EXPECT_EQ(third->doc().strokes().size(), 1u);
  auto after = notes::Manifest::read(dir.path);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pages, before->pages);
  // Only paths are compared. Files may be rewritten, but deleting a page must leave them in place,
  // since undo brings back an entry that refers to them.
  for (const fs::path& f : files) EXPECT_TRUE(fs::exists(f)) << f;
  s.journal().redoAny();
  EXPECT_EQ(s.column().pages().size(), 4u);
}

// A page taken out of the column before its change was written gets written once it is back:
// redo a stroke, redo the page's deletion within the save delay, then undo the deletion.
TEST(Journal, APageBackInTheColumnWritesItsUnsavedChange) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  s.column().addPage(0, false);
  PgRef second = s.column().pages()[1];
  s.column().enter(second);
  draw(s, 10);
  e.loop.advance(1100);
  s.column().deletePage(second);
  s.journal().undoAny();  // the page is back
  s.journal().undoAny();  // the stroke goes
  // This save puts the page on disk without its stroke. A stroke found there at the end can
  // therefore only come from a save made after the redo.
  e.loop.advance(1100);
  s.journal().redoAny();  // the stroke again, not yet written
  s.journal().redoAny();  // the page out again before the save
  // The save delay runs out while the page is outside the column, which is the moment its pending
  // change could get lost.
  e.loop.advance(1100);
  s.journal().undoAny();  // the page back, showing its stroke
  e.loop.advance(1100);
  ASSERT_EQ(s.column().pages()[1], second);
  ASSERT_EQ(second->doc().strokes().size(), 1u);
  ASSERT_TRUE(second->files);
  // Read back from the files, because the page in memory shows the stroke whether or not it was
  // saved.
  auto onDisk = second->files->load();
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->strokes().size(), 1u);
}

TEST(Journal, MovingAPageIsOneStepPerPlace) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  for (int i = 0; i < 3; ++i) s.column().addPage(static_cast<int>(s.column().pages().size()) - 1, false);
  const auto order = s.column().pages();
  PgRef last = s.column().pages()[3];
  for (int i = 0; i < 3; ++i) s.column().movePage(last, -1);
  EXPECT_EQ(s.column().pages()[0], last);
  EXPECT_EQ(s.column().current(), 0);
  s.column().movePage(last, -1);  // the first page cannot move up
  EXPECT_EQ(s.column().pages()[0], last);
  // Three undos match the three real moves. Had the refused fourth move recorded a step, the first
  // undo would be spent on it and the page would stop at index 2, one place short.
  for (int i = 0; i < 3; ++i) s.journal().undoAny();
  EXPECT_EQ(s.column().pages(), order);
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

// Ink drawn on a side page just before its host is deleted is written once the host is back.
TEST(SidePages, AHostBackInTheColumnWritesItsSidePagesInk) {
  TempDir dir;
  {
    // The manifest has to be on disk before the editor opens the directory, as the column takes
    // its pages from it.
    notes::Manifest m;
    m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", 0));
    m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", 1));
    ASSERT_TRUE(m.write(dir.path));
  }
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  PgRef host = s.column().pages()[1];
  s.column().addSide(host);
  // The side page is attached by work queued on the loop, so host->side is checked only after
  // draining.
  e.loop.drain();
  ASSERT_TRUE(host->side);
  s.column().enter(host->side);
  draw(s, 50);
  // No loop time passes between the stroke and this deletion, so the ink is still unsaved when the
  // host leaves and takes its side page along.
  s.column().deletePage(host);
  e.loop.advance(1100);
  s.journal().undoAny();
  e.loop.advance(1100);
  auto m = notes::Manifest::read(dir.path);
  ASSERT_TRUE(m);
  // A side page is stored inside its host's entry and does not count as a page of its own, so the
  // size stays 2.
  ASSERT_EQ(m->pages.size(), 2u);
  EXPECT_TRUE(m->pages[1].side);
  // The files are looked up from the entry and loaded anew, so the check does not lean on the page
  // in memory.
  auto files = notes::NoteFiles::of(dir.path, *host->side->entry);
  ASSERT_TRUE(files);
  auto d = files->load();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->strokes().size(), 1u);
}

TEST(SidePages, RemovingAndUndoingKeepsTheSameSlotAndFiles) {
  TempDir dir;
  {
    notes::Manifest m;
    m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", 0));
    ASSERT_TRUE(m.write(dir.path));
  }
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  PgRef host = s.column().pages()[0];
  s.column().addSide(host);
  e.loop.drain();
  ASSERT_TRUE(host->side);
  PgRef side = host->side;
  // The host owns its side page while the side refers back weakly, so the two do not keep each
  // other alive.
  EXPECT_EQ(side->host.lock(), host);
  s.column().enter(side);
  EXPECT_EQ(s.column().target(), side);
  draw(s, 50);
  e.loop.advance(1100);
  auto m = notes::Manifest::read(dir.path);
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->pages[0].side);
  // The side's id is derived from its host's, so adding a side to the same host again leads to the
  // same files.
  EXPECT_EQ(m->pages[0].side->id, host->entry->id + "s");
  s.column().removeSide(side);
  EXPECT_FALSE(host->side);
  // Removing the side page that was entered must also clear it as the active one, or later strokes
  // would go to a detached page.
  EXPECT_FALSE(s.column().activeSide());
  s.journal().undoAny();
  EXPECT_EQ(host->side, side);
  s.journal().redoAny();
  EXPECT_FALSE(host->side);
  // Added again, it finds its ink in its files.
  s.column().addSide(host);
  e.loop.drain();
  ASSERT_TRUE(host->side);
  // This is a new page object, unlike the one undo returned. Its stroke comes from the files saved
  // before the removal, which shows that removing a side page leaves its ink on disk.
  EXPECT_NE(host->side, side);
  EXPECT_EQ(host->side->doc().strokes().size(), 1u);
}

}  // namespace
}  // namespace vellumor::editor
