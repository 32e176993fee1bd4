// The space switcher's texts and rows, and the state's switching and making of spaces and
// semesters on real folders.
#include "library/space_switcher.h"

#include <gtest/gtest.h>

#include <ctime>

#include "home_navigation.h"
#include "library/home_c.h"
#include "library/home_list.h"
#include "notes/note_pdf.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

using namespace testing;

TEST(SpaceSwitcher, ShelfLabelAndPanelRows) {
  // The fields are folder, name, icon, whether it uses semesters, and the semesters as pairs of
  // folder and name.
  Space school{"/n", "School", "backpack", true, {{"/n", ""}}};
  EXPECT_EQ(shelfLabel(school, school.semesters[0]), "School") << "the unnamed first semester";
  school.semesters = {{"/n", "A"}, {"/n/B", "B"}, {"/n/C", "C"}};
  EXPECT_EQ(shelfLabel(school, school.semesters[2]), "School, C");
  Space club{"/n/Club", "Club", "globe", false, {{"/n/Club", "x"}}};
  EXPECT_EQ(shelfLabel(club, club.semesters[0]), "Club");

  std::vector<std::string> got;
  // B is passed as the shown semester, so the star must sit on B while "Now" stays with C, the
  // last in the list.
  for (const SwitcherRow& r : switcherRows({school, club}, school, school.semesters[1]))
    got.push_back(r.key + "|" + r.label + "|" + r.sub + (r.selected ? "|*" : ""));
  // Each row reads key, label, sub and a star if selected. Headings have no key, and the row "||"
  // is the empty one between the two sections. Semesters run newest first, the reverse of their
  // stored order.
  EXPECT_EQ(got, (std::vector<std::string>{"|Spaces|", "space:School|School||*", "space:Club|Club|", "new-space|New space|", "||",
                                           "|Semesters in School|", "semester:C|C|Now", "semester:B|B||*", "semester:A|A|",
                                           "new-semester|Start a new semester|"}));
  // No semester section without semesters; only the action with just the first semester.
  EXPECT_EQ(switcherRows({club}, club, club.semesters[0]).size(), 3u);
  Space one{"/n", "School", "house", true, {{"/n", ""}}};
  EXPECT_EQ(switcherRows({one}, one, one.semesters[0]).back().key, "new-semester");
  // Heading, School, new space, divider, heading and new semester: a lone unnamed semester gets no
  // row of its own.
  EXPECT_EQ(switcherRows({one}, one, one.semesters[0]).size(), 6u);
}

// Answers without touching the disk, so that the tests exercise real folders but no PDF work.
struct FakePacker : notes::NotePacker {
  Result<bool> unpackNote(const fs::path&, const fs::path&) override { return false; }
  Result<void> writeNotePdf(const fs::path&, const fs::path&) override { return {}; }
  Result<int> pageCount(const fs::path&) override { return 1; }
  Result<void> adoptNoteAnnotations(const fs::path&, const notes::Manifest&) override { return {}; }
};

TEST(SpaceSwitcher, NewSpaceAndSemesterBecomeCurrentAndAreRemembered) {
  TempDir dir;
  FakePacker packer;
  fs::create_directories(dir.path / "notes" / "Maths" / "Algebra");
  fs::create_directories(dir.path / "notes" / "Unsorted");
  HomeRouteConfig c;
  c.notesDir = dir.path / "notes";
  c.stateDir = dir.path / "state";
  c.packer = &packer;
  // Delayed work is dropped, so nothing runs later than the calls made here.
  c.after = [](std::chrono::milliseconds, std::function<void()>) {};
  auto list = makeHomeRoute(c);
  HomeState& s = list->state();
  list->layout(toolkit::Constraints::tight({1280, 720}));
  EXPECT_TRUE(list->home().find("space-switcher"));

  // A blank name is no error: the call succeeds and the count below stays at the one root space.
  ASSERT_TRUE(s.navigation().newSpace("   ", "house", false));
  EXPECT_EQ(s.navigation().spaces().size(), 1u) << "a blank name makes nothing";
  ASSERT_TRUE(s.navigation().newSpace("Club", "globe", true));
  ASSERT_TRUE(s.navigation().currentSpace());
  EXPECT_EQ(s.navigation().currentSpace()->name, "Club");
  EXPECT_EQ(s.navigation().here(), dir.path / "notes" / "Club");
  // The device state keeps the folder's name, which is how the choice can be found again.
  EXPECT_EQ(s.deviceState()->space(), "Club");

  // Back to the root space, then a new semester taking over Maths (never "Unsorted").
  s.navigation().showSpace(s.navigation().spaces().front(), s.navigation().spaces().front().current());
  auto plan = s.navigation().semesterPlan();
  ASSERT_TRUE(plan);
  // Of the two folders under the root only Maths is offered as a subject.
  ASSERT_EQ(plan->subjects.size(), 1u);
  EXPECT_EQ(plan->subjects[0].name, "Maths");
  // No fixed clock is given here, so the name depends on the day of the run; the test below pins
  // it.
  EXPECT_FALSE(plan->suggestion.empty());
  // Takes the new name, the name for the semester before it and the subject folders to carry over.
  ASSERT_TRUE(s.navigation().newSemester(plan->suggestion, plan->before, {plan->subjects[0].dir}));
  ASSERT_TRUE(s.navigation().currentSemester());
  EXPECT_EQ(s.navigation().currentSemester()->name, plan->suggestion);
  EXPECT_TRUE(fs::is_directory(s.navigation().here() / "Maths" / "Algebra")) << "the subject's topics come along";
  // The root space is remembered as an empty string, as it has no folder name below the notes
  // folder.
  EXPECT_EQ(s.deviceState()->space(), "");
}

// On 10 June 2026, in a library whose root space has only its own unnamed semester, the new
// semester is suggested as the autumn term and the first semester is named as the spring term
// when the new one is made; the next suggestion skips the name now taken.
TEST(SpaceSwitcher, SemesterNamesOnAFixedDay) {
  TempDir dir;
  FakePacker packer;
  fs::create_directories(dir.path / "notes" / "Maths");
  // Years count from 1900 and months from 0, so 5 is June. Noon keeps the date clear of midnight,
  // and -1 lets mktime work out summer time itself. The seconds are then turned into microseconds,
  // the clock's unit.
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 10;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::int64_t june10 = static_cast<std::int64_t>(std::mktime(&tm)) * 1000000;
  HomeConfig c;
  c.notesDir = dir.path / "notes";
  c.stateDir = dir.path / "state";
  c.packer = &packer;
  HomeHooks hooks;
  hooks.after = [](std::chrono::milliseconds, std::function<void()>) {};
  // Set before the state is made, since the suggested names follow from this time.
  hooks.clock = [june10] { return june10; };
  HomeState s(c, hooks);
  ASSERT_TRUE(s.boot());
  s.navigation().showSpace(s.navigation().spaces().front(), s.navigation().spaces().front().current());

  auto plan = s.navigation().semesterPlan();
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->suggestion, "Autumn semester 2026");
  EXPECT_EQ(plan->stays, "Spring semester 2026") << "the explanation line names the unnamed first semester";
  EXPECT_EQ(plan->before, "Spring semester 2026");
  // No subjects are passed, so the new semester must start without folders, as checked below.
  ASSERT_TRUE(s.navigation().newSemester(plan->suggestion, plan->before, {}));
  ASSERT_EQ(s.navigation().currentSpace()->semesters.size(), 2u);
  // Making the second semester also names the first, which had no name until now.
  EXPECT_EQ(s.navigation().currentSpace()->semesters[0].name, "Spring semester 2026");
  EXPECT_EQ(s.navigation().currentSemester()->name, "Autumn semester 2026");
  EXPECT_TRUE(s.navigation().listing() && s.navigation().listing()->folders.empty()) << "started clean: no subjects";

  auto next = s.navigation().semesterPlan();
  ASSERT_TRUE(next);
  // The clock still says June, but autumn 2026 is taken, so the next term after it is offered. The
  // semester before now has a name of its own, and that name is used.
  EXPECT_EQ(next->suggestion, "Spring semester 2027");
  EXPECT_EQ(next->before, "Autumn semester 2026");
  EXPECT_EQ(next->stays, "Autumn semester 2026");
}

}  // namespace
}  // namespace vellumor::library
