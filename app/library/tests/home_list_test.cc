// The plain home list driven by taps, wired as the app wires it, on real files.
#include "library/home_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "pdf/worker.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

using namespace testing;
using Kind = HomeList::Row::Kind;

std::size_t rowOf(const HomeList& list, Kind kind, const std::string& label = {}) {
  for (std::size_t i = 0; i < list.rows().size(); ++i)
    if (list.rows()[i].kind == kind && (label.empty() || list.rows()[i].label == label)) return i;
  ADD_FAILURE() << "no row " << label;
  return list.rows().size();
}

TEST(HomeList, OpenCloseDeleteAndUndoByTaps) {
  TempDir dir;
  {
    pdf::Worker worker;
    auto bytes = worker
                     .submit(pdf::Priority::Visible,
                             [](pdf::Session& s) -> std::vector<std::uint8_t> {
                               auto h = s.create();
                               if (!h) return {};
                               (void)s.document(*h)->insertBlankPage(0, 612, 792);
                               auto b = s.document(*h)->saveToBytes();
                               s.close(*h);
                               return b ? *b : std::vector<std::uint8_t>{};
                             })
                     .get();
    ASSERT_FALSE(bytes.empty());
    writeText(dir.path / "notes" / "Physics" / "Waves.pdf", std::string(bytes.begin(), bytes.end()));
  }
  std::vector<std::function<void()>> later;
  HomeRouteConfig c;
  c.notesDir = dir.path / "notes";
  c.stateDir = dir.path / "state";
  c.after = [&](std::chrono::milliseconds, std::function<void()> fn) { later.push_back(fn); };
  auto list = makeHomeRoute(c);
  ASSERT_TRUE(list->state().listing());

  list->tap(rowOf(*list, Kind::folder, "[Physics]"), false);
  EXPECT_EQ(list->rows()[rowOf(*list, Kind::back)].label, "< Notes / Physics");
  list->tap(rowOf(*list, Kind::note, "Waves"), false);
  ASSERT_TRUE(list->state().noteOpen());
  list->tap(rowOf(*list, Kind::openNote, "Open: Waves"), false);
  EXPECT_FALSE(list->state().noteOpen());
  const fs::path pdf = dir.path / "notes" / "Physics" / "Waves.pdf";
  EXPECT_TRUE(fs::exists(pdf));

  list->tap(rowOf(*list, Kind::note, "Waves"), true);
  EXPECT_FALSE(fs::exists(pdf));
  const std::size_t message = rowOf(*list, Kind::message, "Deleted \"Waves\"");
  list->tap(message, true);
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_EQ(list->rows()[rowOf(*list, Kind::note)].label, "Waves");
}

}  // namespace
}  // namespace vellumor::library
