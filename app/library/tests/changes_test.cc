/*
 * Checks the Library calls that change files on disk: creating, moving, renaming, setting aside,
 * converting to PDF and migrating. Each test builds its files in a temporary folder, makes a call,
 * then compares both the returned path and what is on disk. The fixture replaces the clock and the
 * sleep function, so the names of set-aside folders are known in advance and retries cost no time.
 */
#include <gtest/gtest.h>

#include "fake_packer.h"
#include "library.h"
#include "notes/note_files.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::makeNote;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// Milliseconds since the epoch. Tests use it to build the expected name of a set-aside folder,
// such as this number followed by "-Lab".
constexpr std::int64_t kMs = 1767225600000;  // 2026-01-01

// GoogleTest makes a new fixture for each test, so the folder and the sleep count start fresh
// every time.
class Changes : public ::testing::Test {
 protected:
  TempDir dir;
  int sleeps = 0;
  // Must stay below dir and sleeps: members are initialised in order, and lib takes dir.path. The
  // sleep function only counts its calls.
  Library lib{dir.path, [] { return kMs; }, [this](std::chrono::milliseconds) { ++sleeps; }};
};

// The manifests are compared as whole strings, so a changed key order fails even when the JSON
// means the same. Only the auto-named note has "title" and "auto" here.
TEST_F(Changes, CreateNoteWritesTheManifestInKeyOrder) {
  // An inner "Maths" already exists, so the new note has to become "Maths 2".
  fs::create_directories(dir.path / "Maths/Maths");
  auto plain = lib.createNote("Maths", dir.path / "Maths");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, dir.path / "Maths/Maths 2");
  EXPECT_EQ(*readText(*plain / "vellumor.json"),
            R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})");

  auto dated = lib.createNote("7 March", dir.path, /*autoName=*/true);
  ASSERT_TRUE(dated);
  EXPECT_EQ(*readText(*dated / "vellumor.json"),
            R"({"v":2,"title":"7 March","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})");

  // A name of spaces only becomes "Untitled", the missing parent folders are created, and a blank
  // note is left as an empty folder without a manifest.
  auto blank = lib.createNote("   ", dir.path / "New/Place", false, /*blank=*/true);
  ASSERT_TRUE(blank);
  EXPECT_EQ(*blank, dir.path / "New/Place/Untitled");
  EXPECT_TRUE(fs::is_empty(*blank));
  EXPECT_FALSE(fs::exists(dir.path / "vellumor.json.tmp"));
}

// A blank name gets the default, a taken name gets a number, and a slash becomes a space so that
// the name stays a single folder.
TEST_F(Changes, CreateFolderCleansAndNumbers) {
  EXPECT_EQ(*lib.createFolder("  "), dir.path / "New subject");
  EXPECT_EQ(*lib.createFolder("New subject"), dir.path / "New subject 2");
  EXPECT_EQ(*lib.createFolder("Al/gebra", dir.path / "Maths"), dir.path / "Maths/Al gebra");
}

TEST_F(Changes, MoveRenamesAndNeverGoesIntoItself) {
  writeText(dir.path / "Essay.PDF", "mine");
  writeText(dir.path / "Target/Essay.pdf", "theirs");
  // "Essay.PDF" clashes with "Essay.pdf" although the case differs. The moved file gets the number
  // and a lower-case extension, and the file already there keeps its content.
  auto moved = lib.move(dir.path / "Essay.PDF", dir.path / "Target");
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, dir.path / "Target/Essay 2.pdf");
  EXPECT_EQ(*readText(dir.path / "Target/Essay.pdf"), "theirs");

  fs::create_directories(dir.path / "Maths/Algebra");
  // Moving a folder into its own subfolder counts as success but changes nothing, and the old path
  // comes back.
  auto same = lib.move(dir.path / "Maths", dir.path / "Maths/Algebra");
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, dir.path / "Maths");
  EXPECT_TRUE(fs::is_directory(dir.path / "Maths/Algebra"));
}

TEST_F(Changes, RenameNote) {
  writeText(dir.path / "Essay.pdf", "x");
  // Once trimmed, this is the name the file already has, so it must not clash with itself and
  // become "Essay 2.pdf". A blank name also leaves the file alone.
  EXPECT_EQ(*lib.renameNote(dir.path / "Essay.pdf", " Essay "), dir.path / "Essay.pdf");
  EXPECT_EQ(*lib.renameNote(dir.path / "Essay.pdf", "   "), dir.path / "Essay.pdf");
  EXPECT_EQ(*lib.renameNote(dir.path / "Essay.pdf", "Final: essay"), dir.path / "Final essay.pdf");

  makeNote(dir.path / "Old");
  // A folder name cannot hold the slash, so the folder becomes "Waves Sound" while the manifest
  // keeps the title as typed.
  auto renamed = lib.renameNote(dir.path / "Old", "Waves / Sound");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, dir.path / "Waves Sound");
  EXPECT_EQ(notes::Manifest::read(*renamed)->title, "Waves / Sound");

  fs::create_directories(dir.path / "Plain");
  EXPECT_EQ(*lib.rename(dir.path / "Plain", "Plain"), dir.path / "Plain");
  EXPECT_EQ(*lib.rename(dir.path / "Plain", "Waves Sound"), dir.path / "Waves Sound 2");
}

// "Waves 2" already agrees with the title "waves", since case and the added number are ignored.
// "Other" does not agree with "Sound", and that name is taken, so it becomes "Sound 2". A manifest
// that cannot be parsed gives an error.
TEST_F(Changes, SyncFolderNameAgreesWithNumberedNames) {
  makeNote(dir.path / "Waves 2", R"({"v":2,"title":"waves","pages":[{"id":"p1","kind":"flow"}]})");
  EXPECT_EQ(*lib.syncFolderName(dir.path / "Waves 2"), dir.path / "Waves 2");
  makeNote(dir.path / "Sound");
  makeNote(dir.path / "Other", R"({"v":2,"title":"Sound","pages":[{"id":"p1","kind":"flow"}]})");
  EXPECT_EQ(*lib.syncFolderName(dir.path / "Other"), dir.path / "Sound 2");
  makeNote(dir.path / "Bad", "{oops");
  EXPECT_FALSE(lib.syncFolderName(dir.path / "Bad"));
}

TEST_F(Changes, SyncFolderNameRetriesAFailingRename) {
  // The new name would pass PATH_MAX: 1 + 3 attempts, 3 waits, the folder unchanged.
  const fs::path parent = testing::deepFolder(dir.path, 4040);
  makeNote(parent / "Old", R"({"v":2,"title":")" + std::string(58, 'N') +
                               R"(","pages":[{"id":"p1","kind":"flow"}]})");
  auto r = lib.syncFolderName(parent / "Old", 3, std::chrono::milliseconds(400));
  // Running out of attempts is not an error: the call succeeds and returns the old path.
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, parent / "Old");
  EXPECT_EQ(sleeps, 3);
}

// One row of the table below: the three files of a note, and whether dropIfEmpty() should set it
// aside. The text in what labels a failure.
struct DropCase {
  const char* what;
  std::string manifest;
  std::string md;
  std::string ink;
  bool dropped;
};

class DropIfEmpty : public Changes, public ::testing::WithParamInterface<DropCase> {};

// The base case: auto-named with a single page. The rows that expect a drop or test the content
// start from it.
const std::string kAutoOne =
    R"({"v":2,"title":"7 March","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";
const std::string kEmptyInk = R"({"strokes":[],"texts":[]})";

// The return value, the missing note folder and the copy under kept() must all agree, so a note
// that was deleted instead of moved would fail.
TEST_P(DropIfEmpty, SetsAsideOnlyUntouchedAutoNamedNotes) {
  const DropCase& c = GetParam();
  const fs::path note = makeNote(dir.path / "7 March", c.manifest);
  writeText(note / "note.md", c.md);
  writeText(note / "note.ink.json", c.ink);
  EXPECT_EQ(lib.dropIfEmpty(note), c.dropped) << c.what;
  EXPECT_EQ(fs::exists(note), !c.dropped);
  EXPECT_EQ(fs::exists(lib.kept() / (std::to_string(kMs) + "-7 March")), c.dropped);
}

// Only the first row is dropped; its ink comment does not count as writing, but the same comment
// after "Hello" does not hide the word. Ink that cannot be parsed keeps the note, because it
// cannot be shown to be empty.
INSTANTIATE_TEST_SUITE_P(
    Library, DropIfEmpty,
    ::testing::Values(
        DropCase{"empty", kAutoOne, "<!-- ink: note.ink.json -->\n", kEmptyInk, true},
        DropCase{"picture", kAutoOne, "", R"({"strokes":[],"texts":[],"pictures":[{"id":"x"}]})", false},
        DropCase{"stroke", kAutoOne, "", R"({"strokes":[{"id":"s"}],"texts":[]})", false},
        DropCase{"text", kAutoOne, "Hello <!-- ink: note.ink.json -->", kEmptyInk, false},
        DropCase{"broken ink", kAutoOne, "", "{", false},
        DropCase{"not auto", R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})", "", kEmptyInk, false},
        DropCase{"two pages", R"({"v":2,"auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"},{"id":"p2","kind":"flow"}]})", "", kEmptyInk, false}));

TEST_F(Changes, ConvertToPdfBesideAnExistingPdfKeepsTheTime) {
  const fs::path note = makeNote(dir.path / "Lab");
  writeText(note / "note.md", "Results");
  // The later of the two times set here, and the one the PDF must carry, down to the microsecond.
  testing::setMtime(note / "note.md", 1700000000123456);
  testing::setMtime(note / "vellumor.json", 1600000000000000);
  writeText(dir.path / "Lab.pdf", "older");
  testing::FakePacker packer;
  auto pdf = lib.convertToPdf(note, packer);
  // The result has two layers: the outer one holds an error, the inner one may be empty when no
  // PDF was made. The message is read only when the outer one failed.
  ASSERT_TRUE(pdf && *pdf) << (pdf ? "none" : pdf.error().message);
  EXPECT_EQ(**pdf, dir.path / "Lab 2.pdf");
  EXPECT_EQ(testing::mtimeOf(**pdf), 1700000000123456);
  EXPECT_EQ(*readText(dir.path / "Lab.pdf"), "older");
  EXPECT_FALSE(fs::exists(note));
  EXPECT_TRUE(fs::exists(lib.kept() / (std::to_string(kMs) + "-Lab") / "note.md"));
}

// A note left without closing (the app killed) still has its folder's date name; its PDF takes
// the title instead: an auto-named note's first line, else the manifest's title.
TEST_F(Changes, ConvertToPdfTakesTheTitleNotAStaleFolderName) {
  // The note's folder name, its manifest, the text of note.md and the PDF name expected from them.
  struct Case {
    const char* folder;
    const char* manifest;
    const char* md;
    const char* pdf;
  };
  const Case cases[] = {
      {"31 December", R"({"v":2,"title":"31 December","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})",
       "# Photosynthesis makes sugar\nin the leaves", "Photosynthesis makes sugar.pdf"},
      {"30 December", R"({"v":2,"title":"Cells","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})",
       "Cells", "Cells.pdf"},
      {"29 December", R"({"v":2,"title":"29 December","auto":true,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})",
       "", "29 December.pdf"},  // nothing written: the date name stays
      {"Waves 2", R"({"v":2,"title":"waves","pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})",
       "Sound travels", "Waves 2.pdf"},  // the folder agrees with the title
      {"Draft", R"({"v":2,"title":"Optics / lenses","pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})",
       "Light bends", "Optics lenses.pdf"},  // a typed title, not the first line
      {"28 December", R"({"v":2,"title":"28 December","auto":true,"pages":[{"id":"p1","kind":"flow","md":"../outside.md"}]})",
       "", "28 December.pdf"},  // a page path outside the folder is not read
  };
  // Lies where "../outside.md" leads from a note folder. If that path were followed, the last case
  // would take its name from "Secret" instead of keeping its date.
  writeText(dir.path / "outside.md", "Secret");
  for (const Case& c : cases) {
    // Names the case in failure messages, as all cases share the same assertions.
    SCOPED_TRACE(c.folder);
    const fs::path note = makeNote(dir.path / c.folder, c.manifest);
    writeText(note / "note.md", c.md);
    testing::FakePacker packer;
    auto pdf = lib.convertToPdf(note, packer);
    ASSERT_TRUE(pdf && *pdf) << (pdf ? "none" : pdf.error().message);
    EXPECT_EQ(**pdf, dir.path / c.pdf);
    EXPECT_TRUE(fs::exists(dir.path / c.pdf));
  }
}

// A packer failure gives a successful result with no PDF in it. Neither the PDF nor its .tmp file
// may remain, and the note must stay in place.
TEST_F(Changes, ConvertToPdfFailureLeavesNothingBehind) {
  const fs::path note = makeNote(dir.path / "Lab");
  testing::FakePacker packer;
  packer.failAfterTmp = true;
  auto pdf = lib.convertToPdf(note, packer);
  ASSERT_TRUE(pdf);
  EXPECT_FALSE(pdf->has_value());
  EXPECT_FALSE(fs::exists(dir.path / "Lab.pdf"));
  EXPECT_FALSE(fs::exists(dir.path / "Lab.pdf.tmp"));
  EXPECT_TRUE(fs::exists(note / "vellumor.json"));
}

// When the folder cannot be set aside after packing, the new PDF goes again: the folder stays
// the one copy of the note, to be converted later, instead of the note showing twice.
TEST_F(Changes, ConvertToPdfKeepsOneCopyWhenTheFolderCannotBeSetAside) {
  const fs::path note = makeNote(dir.path / "Lab");
  writeText(note / "note.md", "Results");
  // A plain file at this path prevents a folder from being made there, whatever rights the user
  // running the test has.
  writeText(lib.kept(), "a file where the folder for set-aside notes would go");
  testing::FakePacker packer;
  auto pdf = lib.convertToPdf(note, packer);
  // Unlike a packer failure, this one is returned as an error.
  EXPECT_FALSE(pdf);
  EXPECT_FALSE(fs::exists(dir.path / "Lab.pdf"));
  EXPECT_EQ(*readText(note / "note.md"), "Results");
}

TEST_F(Changes, FolderColourAndMigration) {
  fs::create_directories(dir.path / "Maths");
  ASSERT_TRUE(Library::setFolderColor(dir.path / "Maths", 0xFF00FF00));
  EXPECT_EQ(Library::folderColor(dir.path / "Maths"), 0xFF00FF00);

  writeText(dir.path / "note.md", "old");
  fs::create_directories(dir.path / "pages");
  ASSERT_TRUE(lib.migrate());
  EXPECT_EQ(*readText(dir.path / "My first note/note.md"), "old");
  EXPECT_TRUE(fs::is_directory(dir.path / "My first note/pages"));
  EXPECT_TRUE(fs::is_directory(dir.path / "Maths"));
  EXPECT_FALSE(fs::exists(dir.path / "note.md"));
}

}  // namespace
}  // namespace vellumor::library
