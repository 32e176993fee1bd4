/*
 * Checks how a library folder is read into cards and how whole trees are walked. The fixture lays
 * out one folder with notes, PDFs, subfolders and things to hide; scan turns it into a Listing,
 * and the tests look notes up by title. The other tests build their own trees for the first line,
 * created folders, links, the latest note, the folder order and the search for notes. Facts about
 * a plain PDF come through the lookup hook, which has to be set before the scan.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "library.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::makeNote;
using testing::setMtime;
using testing::TempDir;
using testing::writeText;

// One day in microseconds, the unit of the modified times.
constexpr std::int64_t kDay = 86400LL * 1000000;

// The pointer leads into the listing and is good only while that listing lives. It is null when no
// note has the title, so check it before use.
const NoteInfo* noteTitled(const Listing& l, const std::string& title) {
  auto it = std::find_if(l.notes.begin(), l.notes.end(),
                         [&](const NoteInfo& n) { return n.title == title; });
  return it == l.notes.end() ? nullptr : &*it;
}

// A folder with one of everything a listing must show or hide.
class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path r = dir.path;
    writeText(r / "Report.PDF", "%PDF-not-really");  // never opened
    writeText(r / ".hidden.pdf", "x");
    writeText(r / "picture.png", "x");
    fs::create_directories(r / ".trash");
    // The marker file makes School a space and Term 2 below a semester. Neither may appear among
    // the ordinary folders.
    writeText(r / "School/space.json", "{}");
    writeText(r / "Term 2/semester.json", "{}");
    fs::create_directories(r / "Physics/Waves");
    makeNote(r / "Physics/Lab");
    writeText(r / "Physics/Essay.pdf", "x");
    // The colour is larger than a signed 32-bit number can hold, so it also checks that the value
    // is read wide enough.
    writeText(r / "Physics/folder.json", R"({"color":4278190335})");
    writeText(r / "Chemistry/folder.json", R"({"color":"red"})");
    makeNote(r / "Broken", "{not json");
    // A note without a manifest: note.md alone makes the folder a note. Its heading is empty and
    // its second line a comment, so the first text is in the third.
    writeText(r / "Legacy/note.md", "# \n<!-- ink: note.ink.json -->\n- [ ] **Buy** chalk\n");
    makeNote(r / "Long");
    // One letter more than the 90 that a card shows.
    writeText(r / "Long/note.md", std::string(91, 'L'));
    // The title differs from the folder's name, and the first page is a PDF without text, so the
    // first line has to come from page b.
    makeNote(r / "Cover", R"({"v":2,"title":"Lab sheet","pages":[{"id":"a","kind":"pdf","src":"source/s.pdf","index":2},{"id":"b","kind":"flow","md":"pages/b.md","ink":"pages/b.ink.json"},{"id":"c","kind":"flow"}]})");
    writeText(r / "Cover/pages/b.md", "First line of b");
  }
  // GoogleTest makes a new fixture for each test, so changed times and files do not reach the next
  // one.
  TempDir dir;
};

TEST_F(ScanFixture, ListsNotesAndFoldersAndHidesTheRest) {
  Library lib(dir.path);
  auto listing = lib.scan(dir.path);
  ASSERT_TRUE(listing) << listing.error().message;

  std::vector<std::string> folders;
  for (const auto& f : listing->folders) folders.push_back(f.name);
  EXPECT_EQ(folders, (std::vector<std::string>{"Chemistry", "Physics"}));
  const FolderInfo& physics = listing->folders[1];
  EXPECT_EQ(physics.colour, 4278190335);
  // Lab and Essay.pdf are the notes, Waves is the one folder; folder.json counts as neither.
  EXPECT_EQ(physics.notes, 2);
  EXPECT_EQ(physics.folders, 1);
  EXPECT_EQ(listing->folders[0].colour, std::nullopt);  // "color" is a text

  // Report, Broken, Legacy, Long and Cover. The hidden PDF and the picture are left out.
  ASSERT_EQ(listing->notes.size(), 5u);
  const NoteInfo* report = noteTitled(*listing, "Report");
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->pages, 0);  // no card facts without the cache
  EXPECT_EQ(report->pdfPath, dir.path / "Report.PDF");

  const NoteInfo* broken = noteTitled(*listing, "Broken");
  ASSERT_NE(broken, nullptr);
  // A manifest that does not parse still gives a card, with one page.
  EXPECT_EQ(broken->pages, 1);
  EXPECT_EQ(broken->pdfPath, std::nullopt);

  const NoteInfo* legacy = noteTitled(*listing, "Legacy");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(legacy->pages, 1);
  // The list mark, the checkbox and the bold marks are gone.
  EXPECT_EQ(legacy->firstLine, "Buy chalk");

  const NoteInfo* longNote = noteTitled(*listing, "Long");
  ASSERT_NE(longNote, nullptr);
  EXPECT_EQ(longNote->firstLine, std::string(90, 'L') + "\u2026");

  const NoteInfo* cover = noteTitled(*listing, "Lab sheet");
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->pages, 3);
  EXPECT_EQ(cover->pdfPath, dir.path / "Cover/source/s.pdf");
  // The index is the page within the source PDF, not the place in the note.
  EXPECT_EQ(cover->pdfIndex, 2);
  EXPECT_EQ(cover->firstLine, "First line of b");
}

TEST_F(ScanFixture, NotesAreNewestFirstAndCardFactsComeFromTheLookup) {
  Library lib(dir.path);
  setMtime(dir.path / "Report.PDF", 5 * kDay);
  // Long's text is newer than its manifest, and the note must take the later of the two.
  setMtime(dir.path / "Long/note.md", 9 * kDay);
  setMtime(dir.path / "Long/vellumor.json", 1 * kDay);
  int lookups = 0;
  // Called for the PDF lying directly in the scanned folder, not for Physics/Essay.pdf or the
  // source inside Cover; hence the count of one.
  lib.lookup = [&](const fs::path& pdf, const FileFacts& st) -> std::optional<CardFacts> {
    ++lookups;
    EXPECT_EQ(pdf, dir.path / "Report.PDF");
    EXPECT_EQ(st.modified, 5 * kDay);
    return CardFacts{12, "Snippet"};
  };
  auto listing = lib.scan(dir.path);
  ASSERT_TRUE(listing);
  EXPECT_EQ(lookups, 1);
  for (std::size_t i = 1; i < listing->notes.size(); ++i)
    EXPECT_GE(listing->notes[i - 1].modified, listing->notes[i].modified);
  const NoteInfo* report = noteTitled(*listing, "Report");
  EXPECT_EQ(report->pages, 12);
  EXPECT_EQ(report->firstLine, "Snippet");
  // With a snippet the card has text to show and gets no PDF path. The second scan has no snippet,
  // and the path is back.
  EXPECT_EQ(report->pdfPath, std::nullopt);
  EXPECT_EQ(noteTitled(*listing, "Long")->modified, 9 * kDay);

  lib.lookup = [](const fs::path&, const FileFacts&) { return CardFacts{12, std::nullopt}; };
  report = nullptr;
  auto again = lib.scan(dir.path);
  report = noteTitled(*again, "Report");
  EXPECT_EQ(report->pages, 12);
  EXPECT_EQ(report->pdfPath, dir.path / "Report.PDF");
}

// A note's first line keeps its inline formulas whole (the card typesets them): the marks
// around them go, their LaTeX stays, and the 90-character cut never splits one.
TEST(Scan, TheFirstLineKeepsFormulasWhole) {
  // The cut is at 90. After 80 letters and a blank, the 13 characters of $x_{12345}+y$ would end
  // at 94, so the whole formula goes and the blank stays. The short $x$ ends at 84, and " after"
  // fills the line to exactly 90.
  const std::string longWords(80, 'w');
  struct Case {
    std::string markdown, want;
  } cases[] = {
      {"# Energy $E=m_0c^2$ and *bold* `code`", "Energy $E=m_0c^2$ and bold code"},
      {"- a_b $\\frac{a_1}{b_2}$ **c**", "ab $\\frac{a_1}{b_2}$ c"},
      // Not formulas, as the page text reads them: a price, a blank after the opening sign.
      {"costs $5 or $6_a", "costs $5 or $6a"},
      {"$ x_1$", "$ x1$"},
      {longWords + " $x_{12345}+y$ after", longWords + " \u2026"},
      {longWords + " $x$ after the cut", longWords + " $x$ after\u2026"},
  };
  // Underscores outside a formula are dropped as marks, so a_b becomes ab, while those inside
  // $...$ stay.
  for (const Case& c : cases) EXPECT_EQ(Library::firstLine(c.markdown), c.want) << c.markdown;
}

TEST(Scan, MissingFolderIsCreatedEmptyFolderNoteTakesItsOwnTime) {
  TempDir dir;
  Library lib(dir.path);
  // Neither New nor Deep exists yet; scanning makes both and reports an empty listing, not an
  // error.
  auto listing = lib.scan(dir.path / "New/Deep");
  ASSERT_TRUE(listing);
  EXPECT_TRUE(listing->folders.empty() && listing->notes.empty());
  EXPECT_TRUE(fs::is_directory(dir.path / "New/Deep"));

  writeText(dir.path / "Vanishing/note.md", "x");
  setMtime(dir.path / "Vanishing/note.md", 0);
  // Set last, because creating note.md changes the folder's own time. With the text's time at 0,
  // the folder's time is what remains.
  setMtime(dir.path / "Vanishing", 7 * kDay);
  auto info = lib.info(dir.path / "Vanishing");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->modified, 7 * kDay);
}

TEST(Scan, ALinkedFolderIsListedButWalksDoNotFollowIt) {
  TempDir dir, outside;
  makeNote(outside.path / "Far");
  fs::create_directories(dir.path / "Local");
  // A link can lead out of the library or back into it, so scan shows it as a folder but the
  // recursive walks leave it alone.
  fs::create_directory_symlink(outside.path, dir.path / "Linked");
  Library lib(dir.path);
  auto listing = lib.scan(dir.path);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->folders.size(), 2u);
  auto latest = lib.latest();
  ASSERT_TRUE(latest);
  // The result has two layers: the call succeeded, and there is no note. An empty library is not a
  // failure.
  EXPECT_FALSE(latest->has_value());
  auto folders = Library::allFolders(dir.path);
  ASSERT_TRUE(folders);
  EXPECT_EQ(folders->size(), 1u);
  auto notes = lib.folderNotes({});
  ASSERT_TRUE(notes);
  EXPECT_TRUE(notes->empty());
}

TEST(Scan, LatestFindsTheNewestNoteWithItsFolders) {
  TempDir dir;
  Library lib(dir.path);
  writeText(dir.path / "Old.pdf", "x");
  setMtime(dir.path / "Old.pdf", 2 * kDay);
  writeText(dir.path / "School/space.json", "{}");
  writeText(dir.path / "School/Maths/Algebra/New.pdf", "x");
  setMtime(dir.path / "School/Maths/Algebra/New.pdf", 3 * kDay);
  // Its time is the moment of the test and so the newest here, but hidden folders must not be
  // searched.
  writeText(dir.path / ".trash/1-Newest.pdf", "x");
  auto latest = lib.latest();
  ASSERT_TRUE(latest && *latest);
  EXPECT_EQ((*latest)->note.title, "New");
  // Outermost first, with the space included, so the walk does go into folders that a listing
  // hides.
  EXPECT_EQ((*latest)->folders, (std::vector<std::string>{"School", "Maths", "Algebra"}));
}

// Each folder comes directly before its own subfolders, and the start folder itself is not in the
// list. Plain byte order would put B before a. The note and the semester folder are left out.
TEST(Scan, AllFoldersIsPreOrderByLowerCaseName) {
  TempDir dir;
  fs::create_directories(dir.path / "Subject/B");
  fs::create_directories(dir.path / "Subject/a/c");
  makeNote(dir.path / "Subject/a/Note");
  writeText(dir.path / "Subject/Shelf/semester.json", "{}");
  auto folders = Library::allFolders(dir.path / "Subject");
  ASSERT_TRUE(folders);
  std::vector<std::pair<std::string, int>> got;
  for (const auto& f : *folders) got.emplace_back(Library::name(f.folder), f.depth);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"c", 1}, {"B", 0}}));
}

TEST(Scan, FolderNotesSkipsTheInboxButSearchesShelves) {
  TempDir dir;
  Library lib(dir.path);
  makeNote(dir.path / "Unsorted/Inbox note");
  makeNote(dir.path / "Home/Term/Deep note");
  writeText(dir.path / "Home/space.json", "{}");
  writeText(dir.path / "Home/Term/semester.json", "{}");
  makeNote(dir.path / "Top");
  makeNote(dir.path / "Top/pages/Inner");  // inside a note: not searched
  // The names given are skipped. The walk goes through the space and the semester to Deep note but
  // stops at Top, as a note's inside holds its pages.
  auto notes = lib.folderNotes({"Unsorted"});
  ASSERT_TRUE(notes);
  std::vector<std::string> names;
  for (const auto& n : *notes) names.push_back(Library::name(n));
  // Sorted because the test is about which notes are found, not their order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Deep note", "Top"}));
}

TEST(Scan, CardFactsOfAFolderNote) {
  TempDir dir;
  Library lib(dir.path);
  writeText(dir.path / "N/note.md", "Hello");
  EXPECT_EQ(*lib.cardFactsOf(dir.path / "N"), (CardFacts{1, "Hello"}));
  makeNote(dir.path / "P", R"({"v":2,"pages":[{"id":"a","kind":"pdf","src":"s.pdf"}]})");
  // A PDF page counts as a page but yields no text, so the snippet is absent and not empty.
  EXPECT_EQ(*lib.cardFactsOf(dir.path / "P"), (CardFacts{1, std::nullopt}));
}

}  // namespace
}  // namespace vellumor::library
