/*
 * Checks how raw text becomes a stored name and how library paths are read, compared and made
 * unique. The text rules run as a table: each NameCase row goes through apply, which picks the
 * Library function by the row's rule. Cuts inside an emoji and the date name have tests of their
 * own. The path tests build small trees in a TempDir, because kinds, moves and free names depend
 * on what is on disk.
 */
#include <gtest/gtest.h>

#include "library.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

using testing::TempDir;
using testing::writeText;

// The expected value is optional because the "text" rule can find no name at all, which differs
// from an empty one. An empty fallback means that cleanName is called without one and uses its own
// default, "Untitled".
struct NameCase {
  const char* rule;
  std::string input;
  std::string fallback;
  std::optional<std::string> expected;
};

// Any rule other than the three tested for ends in prettyName, so a mistyped rule in a row would
// quietly test the wrong function.
std::optional<std::string> apply(const NameCase& c) {
  // Copied into a string so that == compares the text and not two pointers.
  const std::string rule = c.rule;
  if (rule == "clean") return c.fallback.empty() ? Library::cleanName(c.input) : Library::cleanName(c.input, c.fallback);
  if (rule == "title") return Library::cleanTitle(c.input);
  if (rule == "text") return Library::nameFromText(c.input);
  return Library::prettyName(c.input);
}

class NameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRules, GiveTheStoredName) {
  EXPECT_EQ(apply(GetParam()), GetParam().expected) << GetParam().rule << ": " << GetParam().input;
}

// 59 letters, a blank and two more letters. A cut at 60 units would end in the blank, and the
// blank has to go too, which leaves 59.
const std::string k61 = std::string(59, 'a') + " bc";
// The same trap for titles: the 120th unit is the blank, so 119 letters are expected.
const std::string k130 = std::string(119, 'x') + " " + std::string(10, 'y');

// The "text" rows strip Markdown marks; seven hashes stay because a heading has at most six. Their
// limit is 40 units, cut at a word where there is one: "The quick brown fox jumps over the lazy"
// has 39 and " dog" would make 43, while 45 letters without a blank are cut hard to 40.
INSTANTIATE_TEST_SUITE_P(
    Library, NameRules,
    ::testing::Values(
        NameCase{"clean", "  a/b:c  ", "", "a b c"},
        NameCase{"clean", "..notes..", "", "notes"},
        NameCase{"clean", "...", "", "Untitled"},
        NameCase{"clean", "   ", "New subject", "New subject"},
        NameCase{"clean", k61, "", std::string(59, 'a')},
        NameCase{"clean", "tab\there\x01?x", "", "tab here x"},
        NameCase{"title", "Lab\treport\n 2", "", "Lab report 2"},
        NameCase{"title", k130, "", std::string(119, 'x')},
        NameCase{"text", "\n\n## Waves and *sound*", "", "Waves and sound"},
        NameCase{"text", "- [x] Buy chalk", "", "Buy chalk"},
        NameCase{"text", "[Homework](http://x) due", "", "Homework due"},
        NameCase{"text", "\\# not a heading", "", "not a heading"},
        NameCase{"text", "1) <b>Step</b> one", "", "Step one"},
        NameCase{"text", "####### seven", "", "####### seven"},
        NameCase{"text", " \n  \n", "", std::nullopt},
        NameCase{"text", "The quick brown fox jumps over the lazy dog again and again", "",
                 "The quick brown fox jumps over the lazy"},
        NameCase{"text", std::string(45, 'w'), "", std::string(40, 'w')},
        NameCase{"pretty", "lab_report_FINAL.PDF", "", "lab report FINAL"},
        NameCase{"pretty", std::string(35, 'a') + " " + std::string(40, 'b') + ".pdf", "",
                 std::string(35, 'a')},
        NameCase{"pretty", "..hidden.pdf", "", "hidden"}));

// Lengths count UTF-16 units although the strings are UTF-8, where this emoji takes four bytes.
TEST(NameRules, CutsNeverSplitASurrogatePair) {
  // 59 ASCII units then one emoji (two UTF-16 units): the 60-unit cut falls inside it.
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(Library::cleanName(std::string(59, 'a') + emoji), std::string(59, 'a'));
  // 58 and 2 make exactly 60, so the emoji stays. A count in bytes would give 62 and fail here.
  EXPECT_EQ(Library::cleanName(std::string(58, 'a') + emoji), std::string(58, 'a') + emoji);
  EXPECT_EQ(Library::cleanTitle(std::string(119, 'a') + emoji + "z"), std::string(119, 'a'));
  EXPECT_EQ(Library::nameFromText(std::string(39, 'a') + emoji + "tail"), std::string(39, 'a'));
}

TEST(NameRules, DateName) {
  EXPECT_EQ(Library::dateName({2024, 3, 7}), "7 March");
  EXPECT_EQ(Library::dateName({2031, 12, 25}), "25 December");
}

// Essay.Pdf is a file and Essay.pdf a folder beside it, so this test needs a file system that
// tells case apart.
TEST(LibraryPaths, NamesAndKinds) {
  TempDir dir;
  writeText(dir.path / "Essay.Pdf", "x");
  writeText(dir.path / ".notes.pdf", "x");
  std::filesystem::create_directories(dir.path / "Essay.pdf");
  std::filesystem::create_directories(dir.path / "x.pdf");
  std::filesystem::create_symlink(dir.path / "Essay.Pdf", dir.path / "link.pdf");
  EXPECT_EQ(Library::noteName(dir.path / "Essay.Pdf"), "Essay");
  // A folder keeps its ending, since there ".pdf" is part of the name and not a file type.
  EXPECT_EQ(Library::noteName(dir.path / "Essay.pdf"), "Essay.pdf");
  // A trailing slash leaves std::filesystem's filename() empty, yet the folder's name must still
  // come out.
  EXPECT_EQ(Library::name(dir.path / "Essay.pdf/"), "Essay.pdf");
  EXPECT_TRUE(Library::isPdfNote(dir.path / "Essay.Pdf"));
  EXPECT_FALSE(Library::isPdfNote(dir.path / ".notes.pdf"));
  EXPECT_FALSE(Library::isPdfNote(dir.path / "x.pdf"));
  EXPECT_FALSE(Library::isPdfNote(dir.path / "link.pdf"));
  EXPECT_TRUE(Library::isPdfNote(dir.path / "link.pdf", /*followLinks=*/true));
}

TEST(LibraryPaths, RelNoteAtAndCanMove) {
  TempDir dir;
  Library lib(dir.path);
  std::filesystem::create_directories(dir.path / "Maths/Algebra");
  std::filesystem::create_directories(dir.path / "Maths 2");
  std::filesystem::create_directories(dir.path / "Plain");
  writeText(dir.path / "Maths/Waves.pdf", "x");
  testing::makeNote(dir.path / "Maths/Note");
  EXPECT_EQ(lib.rel(dir.path / "Maths/Waves.pdf"), "Maths/Waves.pdf");
  EXPECT_EQ(lib.noteAt("Maths/Waves.pdf"), dir.path / "Maths/Waves.pdf");
  EXPECT_EQ(lib.noteAt("Maths/Note"), dir.path / "Maths/Note");
  // A plain folder exists but is no note, so it gives the same answer as a missing path.
  EXPECT_EQ(lib.noteAt("Plain"), std::nullopt);
  EXPECT_EQ(lib.noteAt("Missing.pdf"), std::nullopt);

  const auto maths = dir.path / "Maths";
  EXPECT_FALSE(lib.canMove(maths, maths / "Algebra"));
  EXPECT_FALSE(lib.canMove(maths, maths));
  EXPECT_FALSE(lib.canMove(maths));
  // "Maths 2" starts with the text "Maths" but does not lie inside it; comparing the paths as
  // plain strings would refuse this move.
  EXPECT_TRUE(lib.canMove(maths, dir.path / "Maths 2"));
  EXPECT_FALSE(lib.canMove(maths / "Waves.pdf", maths));
  // Without a target the move goes to the library's root. Waves.pdf can go there, while Maths,
  // refused above, is there already.
  EXPECT_TRUE(lib.canMove(maths / "Waves.pdf"));
}

TEST(LibraryPaths, UniqueNames) {
  TempDir dir;
  writeText(dir.path / "Maths", "a file");
  std::filesystem::create_directories(dir.path / "Maths 2");
  std::filesystem::create_directories(dir.path / "Essay");
  writeText(dir.path / "Lab.PDF", "x");
  // A file blocks a name just as a folder does: "Maths" is a file and "Maths 2" a folder, so 3 is
  // the first free number.
  EXPECT_EQ(*Library::uniqueName(dir.path, "Maths"), "Maths 3");
  EXPECT_EQ(*Library::uniqueName(dir.path, "Physics"), "Physics");
  // The folder "Essay" blocks the PDF name too, although "Essay.pdf" itself does not exist.
  EXPECT_EQ(*Library::uniquePdfName(dir.path, "Essay"), "Essay 2.pdf");
  // Exact checks: a PDF differing only in case does not block.
  EXPECT_EQ(*Library::uniquePdfName(dir.path, "Lab"), "Lab.pdf");
}

// A usable title comes back as stored, outer blanks included. One of blanks alone, or a manifest
// that does not parse, gives way to the folder's name.
TEST(LibraryPaths, TitleOfFallsBackToTheFolderName) {
  TempDir dir;
  testing::makeNote(dir.path / "A", R"({"v":2,"title":"  Waves ","pages":[{"id":"p1","kind":"flow"}]})");
  testing::makeNote(dir.path / "B", R"({"v":2,"title":"   ","pages":[{"id":"p1","kind":"flow"}]})");
  testing::makeNote(dir.path / "C", "{broken");
  EXPECT_EQ(Library::titleOf(dir.path / "A"), "  Waves ");
  EXPECT_EQ(Library::titleOf(dir.path / "B"), "B");
  EXPECT_EQ(Library::titleOf(dir.path / "C"), "C");
}

}  // namespace
}  // namespace vellumor::library
