/*
 * Checks the logic behind the "Imported" panel without building views: how many pages are new,
 * which sections the left list offers when browsing or searching, and how times and progress are
 * put into words. books() supplies two notebooks, and a map from notebook id to the pages already
 * here plays the part of the records.
 */
#include "onenote/onenote_panel.h"

#include <gtest/gtest.h>

namespace vellumor::onenote {
namespace {

// Seven sections and seven pages: five Biology sections with one page each, Optics with two, and
// Waves with none. The Biology page names start with a blank so that trimming is exercised.
std::vector<OneNoteBook> books() {
  OneNoteBook bio;
  bio.id = "bio";
  bio.name = "Biology";
  for (int i = 0; i < 5; ++i) {
    OneNoteSection s;
    s.name = "Week " + std::to_string(i);
    s.pages = {{"b" + std::to_string(i), "2024-01-0" + std::to_string(i + 1) + "T00:00:00Z", " Cells " + std::to_string(i)}};
    bio.sections.push_back(s);
  }
  OneNoteBook phys;
  phys.id = "phys";
  phys.name = "Physics";
  OneNoteSection optics;
  optics.name = "Optics";
  optics.groups = {"Year 1"};
  optics.pages = {{"p1", "2024-02-01T00:00:00Z", "Lenses"}, {"p2", "2023-01-01T00:00:00Z", "Mirrors"}};
  phys.sections.push_back(optics);
  OneNoteSection waves;
  waves.name = "Waves";
  phys.sections.push_back(waves);
  return {bio, phys};
}

TEST(OneNotePanel, NewCountsFollowTheRecords) {
  auto b = books();
  std::map<std::string, OneNoteHere> here;
  // An empty map means that nothing has been recorded, so 5 + 2 pages are new.
  EXPECT_EQ(oneNoteImportedNew(b, here), 7);
  here["phys"].here = {"p1"};
  EXPECT_EQ(oneNoteNewIn(b[1], b[1].sections[0], here), 1);
  EXPECT_EQ(oneNoteImportedNew(b, here), 6);
  // A section counts as changed when its newest page was, here p1 and not p2.
  EXPECT_EQ(oneNoteChanged(b[1].sections[0]), "2024-02-01T00:00:00Z");
}

TEST(OneNotePanel, LeftListBrowsesAndFinds) {
  auto b = books();
  auto browse = oneNoteSectionsList(b, "");
  ASSERT_EQ(browse.recent.size(), 4u);  // 7 sections: "Changed lately" shows
  // Rows carry indexes into the list they were made from, so they are only good for that same list
  // in the same order.
  EXPECT_EQ(b[browse.recent[0].book].sections[browse.recent[0].section].name, "Optics");
  EXPECT_EQ(browse.recent[0].key, "recent");
  EXPECT_EQ(b[browse.recent[1].book].sections[browse.recent[1].section].name, "Week 4");

  // The query is trimmed and its case ignored. A hit on a page names that page in sub, while a hit
  // on the group path or section name shows the notebook alone.
  auto found = oneNoteSectionsList(b, "  LENS ");
  ASSERT_EQ(found.found.size(), 1u);
  EXPECT_EQ(found.found[0].sub, "Physics, \u201CLenses\u201D");
  auto byGroup = oneNoteSectionsList(b, "year 1/opt");
  ASSERT_EQ(byGroup.found.size(), 1u);
  EXPECT_EQ(byGroup.found[0].sub, "Physics");
  EXPECT_EQ(oneNoteSectionsList(b, "cells 3").found[0].sub, "Biology, \u201CCells 3\u201D");
  EXPECT_EQ(oneNoteSectionsList(b, "zebra").nothing, "Nothing in OneNote is called that.");
  // Letters beyond ASCII fold too.
  b[0].sections[0].pages.push_back({"p\u00DC", "", "\u00DCbungen zur Stra\u00DFe"});
  EXPECT_EQ(oneNoteSectionsList(b, "\u00FCbungen").found.size(), 1u);
  // The sharp s folds to "ss", so a match can differ in length from the query.
  EXPECT_EQ(oneNoteSectionsList(b, "STRASSE").found.size(), 1u);

  // One Biology section and two Physics sections are left, too few for "Changed lately" to appear.
  b[0].sections.resize(1);
  EXPECT_TRUE(oneNoteSectionsList(b, "").recent.empty());
  // The number shown is that of the page in work, held at the total: 12 done of 12 stays 12 and
  // does not become 13.
  EXPECT_EQ(oneNotePanelProgressLine({"Lenses", 12, 12}), "Bringing 12 of 12 over: Lenses");
  EXPECT_EQ(oneNotePanelProgressLine({"", 0, 0}), "Asking OneNote for your notebooks");
}

// "Changed lately" orders by the time the texts mean, not by their letters, and passes over
// texts that are no time at all.
TEST(OneNotePanel, ChangedLatelyReadsTheTimes) {
  OneNoteBook b;
  b.id = "b";
  b.name = "School";
  // In UTC, S0 is 05:00, S4 is 05:30 and S1 is 06:00, although S0 would come first by its letters.
  // S6 is the fifth valid time and falls off the list of four.
  const char* times[] = {"2024-03-01T10:00:00+05:00", "2024-03-01T06:00:00Z", "zzz", "2023-01-01T00:00:00Z",
                         "2024-03-01T05:30:00.500Z", "", "2022-06-01T00:00:00Z"};
  for (int i = 0; i < 7; ++i) {
    OneNoteSection s;
    s.name = "S" + std::to_string(i);
    s.pages = {{"p" + std::to_string(i), times[i], "Page"}};
    b.sections.push_back(s);
  }
  // S2 now has one unreadable time and one valid one; the valid one counts.
  b.sections[2].pages.push_back({"late", "2021-01-01T00:00:00Z", "Old"});
  EXPECT_EQ(oneNoteChanged(b.sections[2]), "2021-01-01T00:00:00Z");
  EXPECT_EQ(oneNoteChanged(b.sections[5]), "");
  auto list = oneNoteSectionsList({b}, "");
  std::vector<std::string> names;
  for (const auto& r : list.recent) names.push_back(b.sections[r.section].name);
  EXPECT_EQ(names, (std::vector<std::string>{"S1", "S4", "S0", "S3"}));
  EXPECT_EQ(oneNoteTime("2024-03-01T10:00:00+05:00"), oneNoteTime("2024-03-01T05:00:00Z"));
  // An offset of 25 hours is out of range, so the whole text is no time.
  EXPECT_EQ(oneNoteTime("2024-03-01T10:00:00+25:00"), std::nullopt);
}

}  // namespace
}  // namespace vellumor::onenote
