// Reordering pages by dragging their rows in the pages panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "editor_fixture.h"
#include "notes/note_files.h"
#include "temp_dir.h"

namespace vellumor::editor {
namespace {

using testing::Editor;
using testing::TempDir;

// Names each page by its 1-based place in ids, the order before the drag, so a result reads as a
// permutation of the start. A page whose id is not in ids is left out, which makes the list too
// short to match.
std::vector<std::string> order(const InkPageState& s, const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const PgRef& p : s.column().pages())
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (p->entry->id == ids[k]) out.push_back(std::to_string(k + 1));
  return out;
}

// The same naming for the manifest on disk, to show that the move was saved and not just made in
// memory. A manifest that can't be read gives an empty list, which fails the comparison.
std::vector<std::string> manifestOrder(const fs::path& dir, const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  auto m = notes::Manifest::read(dir);
  if (!m) return out;
  for (const auto& e : m->pages)
    for (std::size_t k = 0; k < ids.size(); ++k)
      if (e.id == ids[k]) out.push_back(std::to_string(k + 1));
  return out;
}

TEST(PageDrag, ADroppedRowMovesItsPageOneUndoStepPerPlace) {
  struct Case {
    int from, to;
    std::vector<std::string> after;
  };
  // from and to are 0-based, the names in after 1-based: {1, 4} takes page "2" to the end.
  const std::vector<Case> cases{
      {1, 4, {"1", "3", "4", "5", "2"}},
      {4, 0, {"5", "1", "2", "3", "4"}},
      {2, 9, {"1", "2", "4", "5", "3"}},  // past the end: the last place
  };
  for (const Case& c : cases) {
    TempDir dir;
    Editor e;
    InkPageArgs a;
    a.dir = dir.path;
    InkPageState& s = e.open(a);
    for (int i = 0; i < 4; ++i) s.column().addPage(i);
    e.loop.drain();
    ASSERT_EQ(s.column().pages().size(), 5u);
    std::vector<std::string> ids;
    for (const PgRef& p : s.column().pages()) ids.push_back(p->entry->id);
    const std::vector<std::string> start{"1", "2", "3", "4", "5"};
    // Taken after the pages are added, so the later check counts only the drag's own steps.
    const int journalBefore = static_cast<int>(s.journal().size());

    // Held by reference to the page, since index c.from belongs to another page after the move.
    const PgRef moved = s.column().pages()[static_cast<std::size_t>(c.from)];
    s.column().dragPage(moved, c.to);
    e.loop.drain();
    EXPECT_EQ(order(s, ids), c.after) << c.from << " to " << c.to;
    EXPECT_EQ(manifestOrder(dir.path, ids), c.after);
    EXPECT_EQ(s.column().pages()[static_cast<std::size_t>(s.column().current())], moved) << "the moved page is current";
    // The target is clamped as the drop is: from 2 to 9 ends at 4, which is two places and two
    // steps.
    const int places = std::abs(std::clamp(c.to, 0, 4) - c.from);
    EXPECT_EQ(static_cast<int>(s.journal().size()), journalBefore + places);

    // Each undo takes the page back one place.
    for (int k = places; k > 0; --k) {
      // k is the number of places still to undo. For 1 to 4 the page is seen at 4, 3 and 2 before
      // each undo, and for 4 to 0 at 0, 1, 2 and 3.
      EXPECT_EQ(s.column().indexOf(moved.get()), c.from + (std::clamp(c.to, 0, 4) > c.from ? k : -k));
      s.journal().undoAny();
    }
    e.loop.drain();
    EXPECT_EQ(order(s, ids), start);
    EXPECT_EQ(manifestOrder(dir.path, ids), start);
    for (int k = 0; k < places; ++k) s.journal().redoAny();
    EXPECT_EQ(order(s, ids), c.after);
    e.state.reset();
  }
}

TEST(PageDrag, ADropAtItsOwnPlaceChangesNothing) {
  TempDir dir;
  Editor e;
  InkPageArgs a;
  a.dir = dir.path;
  InkPageState& s = e.open(a);
  s.column().addPage(0);
  s.column().addPage(1);
  e.loop.drain();
  // A copy of the list, so a reorder in place would still show up in the comparison.
  const auto before = s.column().pages();
  const auto journalBefore = s.journal().size();
  s.column().dragPage(s.column().pages()[1], 1);
  EXPECT_EQ(s.column().pages(), before);
  EXPECT_EQ(s.journal().size(), journalBefore);
}

}  // namespace
}  // namespace vellumor::editor
