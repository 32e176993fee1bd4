/*
 * Checks how seams between the pages of a sheet note show, take a pull and make room for writing.
 * Each test builds the same three-page note, a note page and then two PDF pages, and drives its
 * seams directly. A pull runs in order: roomStart, roomPull, roomEnd.
 */
#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

using testing::Editor;
using testing::TempDir;

// A sheet note of a note page followed by two PDF pages (no PDF behind them).
InkPageState& sheetNote(Editor& e, const TempDir& dir) {
  notes::Manifest m;
  m.pages.push_back(notes::PageEntry::flow());
  m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", 0));
  m.pages.push_back(notes::PageEntry::pdfPage("source/a.pdf", 1));
  // Written before the open, which is told only the folder.
  EXPECT_TRUE(m.write(dir.path));
  e.sheet = true;
  InkPageArgs a;
  a.dir = dir.path;
  return e.open(a);
}

TEST(Sheet, SeamsShowAbovePdfPagesAndBelowALastOne) {
  TempDir dir;
  Editor e;
  InkPageState& s = sheetNote(e, dir);
  // Seam i lies below page i, so -1 is the top edge of the note and 2 the foot of the last PDF
  // page.
  EXPECT_FALSE(s.seams().seamShown(-1));  // the first page is a note page
  EXPECT_TRUE(s.seams().seamShown(0));
  EXPECT_TRUE(s.seams().seamShown(1));
  EXPECT_TRUE(s.seams().seamShown(2));
  EXPECT_EQ(SheetSeams::linesLabel(1), "1 line");
  EXPECT_EQ(SheetSeams::linesLabel(-1), "-1 line");
  EXPECT_EQ(SheetSeams::linesLabel(2), "2 lines");
}

TEST(Sheet, PullingASeamAddsWholeRuledLines) {
  TempDir dir;
  Editor e;
  InkPageState& s = sheetNote(e, dir);
  for (auto& p : s.column().pages()) p->worked = false;
  s.column().layoutPages();
  PgRef note = s.column().pages()[0];
  const double before = note->height;
  s.seams().roomStart(0);
  ASSERT_EQ(s.seams().roomPage(), note);
  // Two lines in screen units plus 1: a third line is started, so the label reads 3.
  s.seams().roomPull(26.35 * 2 * s.column().scale() + 1);
  // Pulls add up: a further 0 leaves the label at 3.
  s.seams().roomPull(0);
  ASSERT_TRUE(s.seams().roomLabel());
  EXPECT_EQ(s.seams().roomLabel()->first, 0);
  EXPECT_EQ(s.seams().roomLabel()->second, 3);  // every started line counts
  s.seams().roomEnd();
  EXPECT_FALSE(s.seams().roomLabel());
  EXPECT_GT(note->targetHeight, before);
  // A pull at the seam between two PDF pages first inserts a note page there.
  const std::size_t n = s.column().pages().size();
  s.seams().roomStart(1);
  EXPECT_EQ(s.column().pages().size(), n + 1);
  // Seam 1 lies below page 1, so the new page takes index 2 and the second PDF page moves to 3.
  EXPECT_FALSE(s.column().pages()[2]->isPdf());
  EXPECT_EQ(s.seams().roomPage(), s.column().pages()[2]);
  s.seams().roomEnd();
}

TEST(Sheet, PressingBelowALastPdfPageAppendsANotePage) {
  TempDir dir;
  Editor e;
  InkPageState& s = sheetNote(e, dir);
  const std::size_t n = s.column().pages().size();
  PgRef last = s.column().pages().back();
  // One unit above the page's foot is still on the page, so nothing is appended.
  EXPECT_FALSE(s.seams().openBelow(last, last->height - 1));
  EXPECT_TRUE(s.seams().openBelow(last, last->height + 5));
  EXPECT_EQ(s.column().pages().size(), n + 1);
  EXPECT_FALSE(s.column().pages().back()->isPdf());
}

}  // namespace
}  // namespace vellumor::editor
