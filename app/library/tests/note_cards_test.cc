/*
 * Checks the stored card facts of PDFs: page count and snippet, kept in one JSON file under a key
 * made from the path. An entry counts only while the PDF's size and modification time match those
 * saved with it. Writing happens behind the caller's back, so the tests wait on note or call flush
 * before they read the file or load it into a second NoteCards.
 */
#include <gtest/gtest.h>

#include "note_cards.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::mtimeOf;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// The PDF must exist, as file_size throws otherwise.
FileFacts factsOf(const fs::path& p) {
  return FileFacts{static_cast<std::int64_t>(fs::file_size(p)), mtimeOf(p)};
}

TEST(NoteCards, StoresSizeTimePagesSnippetAndInvalidatesOnTouch) {
  TempDir dir;
  const fs::path pdf = dir.path / "Essay.pdf";
  writeText(pdf, "0123456789");
  // Times are in microseconds; the uneven last digits show whether any are lost on the way to the
  // file and back.
  testing::setMtime(pdf, 1700000000654321);
  const fs::path file = dir.path / "state/cards.json";
  {
    NoteCards cards(file);
    cards.note(pdf, CardFacts{12, "First line"}).wait();
    // The entry holds size, time, pages and snippet in that order; the 10 is the length of
    // "0123456789".
    EXPECT_EQ(*readText(file), "{\"" + NoteCards::key(pdf) +
                                   "\":[10,1700000000654321,12,\"First line\"]}");
    EXPECT_EQ(cards.lookup(pdf, factsOf(pdf)), (CardFacts{12, "First line"}));
  }
  NoteCards reloaded(file);
  EXPECT_EQ(reloaded.lookup(pdf, factsOf(pdf)), (CardFacts{12, "First line"}));
  // One microsecond is enough to make the entry stale, even though the size still matches.
  testing::setMtime(pdf, 1700000000654322);  // touched, same bytes
  EXPECT_EQ(reloaded.lookup(pdf, factsOf(pdf)), std::nullopt);
}

TEST(NoteCards, MalformedEntriesAndFilesGiveNothing) {
  TempDir dir;
  const fs::path pdf = dir.path / "a.pdf";
  writeText(pdf, "abc");
  const FileFacts st = factsOf(pdf);
  const std::string key = NoteCards::key(pdf);
  const std::string t = std::to_string(st.modified);
  // In turn: an entry that is too short, a size given as text, a snippet that is a number, and an
  // object in place of the array.
  for (const std::string& entry :
       {"[3," + t + ",12]", "[\"3\"," + t + ",12,null]", "[3," + t + ",12,5]", std::string("{\"a\":1}")}) {
    writeText(dir.path / "cards.json", "{\"" + key + "\":" + entry + "}");
    EXPECT_EQ(NoteCards(dir.path / "cards.json").lookup(pdf, st), std::nullopt) << entry;
  }
  // A null snippet is valid and means that the PDF has none, unlike the missing fourth element
  // above.
  writeText(dir.path / "cards.json", "{\"" + key + "\":[3," + t + ",4,null]}");
  EXPECT_EQ(NoteCards(dir.path / "cards.json").lookup(pdf, st), (CardFacts{4, std::nullopt}));

  writeText(dir.path / "cards.json", "[1,2,3]");
  NoteCards cards(dir.path / "cards.json");
  EXPECT_EQ(cards.lookup(pdf, st), std::nullopt);
  // A file whose root is not an object is replaced by a proper one at the next note.
  cards.note(pdf, CardFacts{1, std::nullopt}).wait();
  EXPECT_EQ(readText(dir.path / "cards.json")->front(), '{');
}

TEST(NoteCards, AVanishedPdfChangesNothingAndOverlappingNotesAllLand) {
  TempDir dir;
  const fs::path file = dir.path / "cards.json";
  NoteCards cards(file);
  // The wait must still end when there is no PDF to measure, and no file may appear.
  cards.note(dir.path / "gone.pdf", CardFacts{1, "x"}).wait();
  EXPECT_FALSE(fs::exists(file));
  std::vector<fs::path> pdfs;
  for (int i = 0; i < 20; ++i) {
    std::string n = std::to_string(i);
    n.append(".pdf");
    pdfs.push_back(dir.path / n);
    writeText(pdfs.back(), std::string(i + 1, 'x'));
    // Not waited for, so that the twenty writes can overlap. Losing one to another would show as a
    // missing entry after the reload.
    cards.note(pdfs.back(), CardFacts{i, std::nullopt});
  }
  cards.flush();
  NoteCards reloaded(file);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(reloaded.lookup(pdfs[i], factsOf(pdfs[i])), (CardFacts{i, std::nullopt}));
  EXPECT_FALSE(fs::exists(dir.path / "cards.json.tmp"));
}

}  // namespace
}  // namespace vellumor::library
