/*
 * Checks how spaces and semesters are recognised by their marker files, named after the date and
 * made on disk. Reading gives the root space first, then the folders with a space.json, each with
 * its semesters in order of start. Making a semester copies the skeleton of the chosen subjects,
 * and a second read confirms what was stored. The clock can be passed in, so that start times do
 * not depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "spaces.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// The suggestion is the term after the given date and "before" the term of the date itself, unless
// names are already in use.
TEST(Spaces, TermNamesFromAFixedDate) {
  auto june = Spaces::termNames({2025, 6, 20}, {""});
  EXPECT_EQ(june.suggestion, "Autumn semester 2025");
  EXPECT_EQ(june.before, "Spring semester 2025");
  auto december = Spaces::termNames({2025, 12, 10}, {});
  EXPECT_EQ(december.suggestion, "Spring semester 2026");
  // The spring name is taken, so the suggestion moves on to autumn, and "before" is the existing
  // name and not December's own term.
  auto taken = Spaces::termNames({2025, 12, 10}, {"Spring semester 2026"});
  EXPECT_EQ(taken.suggestion, "Autumn semester 2026");
  EXPECT_EQ(taken.before, "Spring semester 2026");
  // January still belongs to the autumn term of the year before. The next two lines pin the other
  // border, between 31 July and 1 August.
  EXPECT_EQ(Spaces::termName({2026, 1, 31}), "Autumn semester 2025");
  EXPECT_EQ(Spaces::termName({2026, 7, 31}), "Spring semester 2026");
  EXPECT_EQ(Spaces::termName({2026, 8, 1}), "Autumn semester 2026");
}

TEST(Spaces, DefaultsForTheRootAndForBadValues) {
  TempDir dir;
  // An unknown icon becomes "notebook", and "semesters" must be a real boolean: the text "yes"
  // counts as false.
  writeText(dir.path / "Work/space.json", R"({"icon":"rocket","semesters":"yes"})");
  writeText(dir.path / ".Hidden/space.json", "{}");
  // The file's presence makes the folder a space, even if its content is no object; the name then
  // comes from the folder.
  writeText(dir.path / "arts/space.json", "[1]");
  Spaces spaces(dir.path);
  auto all = spaces.read();
  ASSERT_TRUE(all);
  // The root, arts and Work; the hidden folder is skipped. Case is ignored in the order, as W
  // sorts before a in plain bytes.
  ASSERT_EQ(all->size(), 3u);
  // The root needs no marker file. It has defaults of its own and one unnamed semester, which is
  // the library folder itself.
  const Space& root = (*all)[0];
  EXPECT_EQ(root.name, "School");
  EXPECT_EQ(root.icon, "backpack");
  EXPECT_TRUE(root.usesSemesters);
  ASSERT_EQ(root.semesters.size(), 1u);
  EXPECT_EQ(root.current().folder, dir.path);
  EXPECT_EQ(root.current().name, "");
  EXPECT_EQ((*all)[1].name, "arts");
  const Space& work = (*all)[2];
  EXPECT_EQ(work.name, "Work");
  EXPECT_EQ(work.icon, "notebook");
  EXPECT_FALSE(work.usesSemesters);
}

TEST(Spaces, SemestersSortByStartAndBadDatesByStatusTime) {
  TempDir dir;
  // B starts before A, so sorting by name would give a different order.
  writeText(dir.path / "B/semester.json", R"({"started":"2025-09-01T08:30:00.123456"})");
  writeText(dir.path / "A/semester.json", R"({"started":"2026-02-01T08:30:00.000001"})");
  // A number is no date, so the file's status time stands in. It is the present moment, later than
  // A's start, which puts C last.
  writeText(dir.path / "C/semester.json", R"({"started":42})");  // status time: now
  auto all = Spaces(dir.path).read();
  ASSERT_TRUE(all);
  std::vector<std::string> names;
  for (const Semester& s : (*all)[0].semesters) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "B", "A", "C"}));
  EXPECT_EQ(Spaces::parseStarted("2025-09-01"), Spaces::parseStarted("2025-09-01T00:00:00.000"));
  // With a Z the time is UTC, so 1.5 seconds after the epoch are 1500000 microseconds in every
  // time zone.
  EXPECT_EQ(*Spaces::parseStarted("1970-01-01T00:00:01.5Z"), 1500000);
  // An impossible day is refused and not rolled over into March.
  EXPECT_EQ(Spaces::parseStarted("2025-02-30"), std::nullopt);
  EXPECT_EQ(Spaces::parseStarted("soon"), std::nullopt);
}

TEST(Spaces, NewSpaceAndNewSemesterWithSkeleton) {
  TempDir dir, outside;
  const std::int64_t start = 1751000000000000;  // mid 2025
  Spaces spaces(dir.path, [&] { return start; });
  auto first = spaces.newSpace("Home", "house", true);
  auto second = spaces.newSpace("Home", "house", false);
  ASSERT_TRUE(first && second);
  // The second space of the same name gets a numbered folder and leaves the first as it was.
  EXPECT_EQ(second->folder, dir.path / "Home 2");
  EXPECT_EQ(*readText(dir.path / "Home/space.json"),
            "{\n\t\"name\": \"Home\",\n\t\"icon\": \"house\",\n\t\"semesters\": true\n}");

  const fs::path maths = first->folder / "Maths";
  writeText(maths / "folder.json", R"({"color":1})");
  // From here on come things that must not be copied: a hidden folder, a note, a PDF, a semester
  // folder and a link leading outside.
  fs::create_directories(maths / "Algebra/.git");
  testing::makeNote(maths / "Algebra/Note");
  writeText(maths / "Sheet.pdf", "x");
  writeText(maths / "Shelf/semester.json", "{}");
  writeText(outside.path / "Secret/folder.json", "{}");
  fs::create_directory_symlink(outside.path, maths / "Linked");

  auto term = spaces.newSemester(*first, "Autumn semester 2025", "Spring semester 2025", {maths});
  ASSERT_TRUE(term) << term.error().message;
  EXPECT_EQ(term->folder, first->folder / "Autumn semester 2025");
  const fs::path copy = term->folder / "Maths";
  // The subject's folder.json comes along unchanged, so its colour is kept.
  EXPECT_EQ(*readText(copy / "folder.json"), R"({"color":1})");
  EXPECT_TRUE(fs::is_directory(copy / "Algebra"));
  EXPECT_FALSE(fs::exists(copy / "Algebra/Note"));
  EXPECT_FALSE(fs::exists(copy / "Algebra/.git"));
  EXPECT_FALSE(fs::exists(copy / "Sheet.pdf"));
  EXPECT_FALSE(fs::exists(copy / "Shelf"));
  // symlink_status looks at the link itself; exists on the plain path would follow it and miss a
  // copied link with no target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "Linked")));
  // The start comes from the clock passed in. Only the year is compared, which no time zone can
  // shift in the middle of 2025.
  EXPECT_NE(readText(term->folder / "semester.json")->find("\"started\": \"2025-"), std::string::npos);

  auto reread = spaces.read();
  // Index 1, as the root comes first and "Home 2" after Home.
  const Space& home = (*reread)[1];
  ASSERT_EQ(home.semesters.size(), 2u);
  // The name passed for the earlier semester is now stored with it.
  EXPECT_EQ(home.semesters[0].name, "Spring semester 2025");
  EXPECT_EQ(home.current().name, "Autumn semester 2025");
  // Storing that name must not lose the fields already in space.json.
  EXPECT_NE(readText(dir.path / "Home/space.json")->find("\"icon\": \"house\""), std::string::npos);
}

}  // namespace
}  // namespace vellumor::library
