/*
 * Exercises the life of a note made from an opened PDF, against real files in temporary folders.
 * Opening hashes the PDF, looks for a note with that hash, and otherwise creates one in Unsorted
 * with a record in opened.json. That record holds the hash, the name, some text, a stamp of the
 * note's content and, once chosen, a destination. Settling then drops an untouched note, moves one
 * that has a usable destination, or leaves it in place. The record on disk is the state the steps
 * share, so a note has to be marked before it can be given a destination or settled.
 */
#include <gtest/gtest.h>

#include <algorithm>


#include "inbox.h"
#include "library.h"
#include "notes/note_files.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempDir;
using testing::writeText;

class InboxTest : public ::testing::Test {
 protected:
  // The open workflow's disk side: a note in Unsorted made from the PDF, then marked.
  fs::path openPdf(const fs::path& pdf) {
    auto hash = Inbox::hashOf(pdf);
    // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
    // function that returns a path.
    EXPECT_TRUE(hash);
    // The outer result says whether the search worked, the inner one whether a note was found.
    // Returning here means a second open of the same bytes neither creates nor marks anything.
    if (auto found = inbox.find(*hash); found && *found) return **found;
    auto note = lib.createNote(Library::prettyName(Library::name(pdf)), inbox.dir(), false, true);
    EXPECT_TRUE(note);
    notes::PageEntry page = notes::PageEntry::pdfPage("source/a.pdf", 0);
    // Tests later write to these two paths to turn the fresh note into one with content.
    page.md = "pages/p.md";
    page.ink = "pages/p.ink.json";
    EXPECT_TRUE(Library::writeManifest(*note, {page}, "Essay"));
    // Marking comes last, since the stamp depends on the manifest: a manifest written afterwards
    // would make the untouched note look changed. The 5000 characters exceed what the record
    // keeps, so the cut to 4000 is covered too.
    EXPECT_TRUE(inbox.mark(*note, *hash, pdf.string(), std::string(5000, 't')));
    return *note;
  }

  // Edits the record as raw text, which gets places into it that Inbox::fileTo would refuse. The
  // key must already be there, so a destination has to be set first.
  static void setFileTo(const fs::path& note, const std::string& place) {
    std::string text = *readText(note / "opened.json");
    const std::string key = "\"fileTo\":\"";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    // Searching from behind the opening quote finds the closing one, so only the value between
    // them is replaced. This relies on a value without escaped quotes.
    const std::size_t end = text.find('"', at + key.size());
    text.replace(at + key.size(), end - at - key.size(), place);
    writeText(note / "opened.json", text);
  }

  // The order of these members matters: lib is built from dir.path and inbox from lib. PDFs go
  // into home, outside the library.
  TempDir dir, home;
  int sleeps = 0;
  Library lib{dir.path};
  // The injected sleep only counts its calls, so retries cost the tests no time.
  Inbox inbox{lib, [this](std::chrono::milliseconds) { ++sleeps; }};
};

TEST_F(InboxTest, OpenMarkFindSettle) {
  const fs::path pdf = home.path / "Essay_final.pdf";
  writeText(pdf, "%PDF-1.7 bytes");
  const fs::path note = openPdf(pdf);
  EXPECT_EQ(note.parent_path(), dir.path / "Unsorted");
  auto rec = Inbox::read(note);
  ASSERT_TRUE(rec && *rec);
  ASSERT_EQ((*rec)->hash->size(), 64u);
  EXPECT_EQ((*rec)->hash->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ((*rec)->name, "Essay_final.pdf");
  EXPECT_EQ((*rec)->text->size(), Inbox::kTextUnits);
  // Compares the whole file, which fixes the order of the keys and shows that no fileTo is written
  // while no destination is set.
  EXPECT_EQ(*readText(note / "opened.json"),
            R"({"hash":")" + *(*rec)->hash + R"(","name":"Essay_final.pdf","text":")" +
                std::string(4000, 't') + R"(","stamp":")" + *(*rec)->stamp + R"("})");

  // The same bytes under another name lead to the same note.
  const fs::path copy = home.path / "copy.pdf";
  fs::copy_file(pdf, copy);
  EXPECT_EQ(openPdf(copy), note);
  EXPECT_EQ(fs::directory_iterator(dir.path / "Unsorted")->path(), note);

  EXPECT_TRUE(inbox.waiting(note));
  EXPECT_FALSE(*inbox.written(note));
  // A fresh note without content or destination is not reported as unfiled, so merely looking at a
  // PDF causes no reminder.
  EXPECT_TRUE(inbox.unfiled()->empty());
  auto settled = inbox.settle(note);
  ASSERT_TRUE(settled);
  // Success with an empty inner value means the note was dropped.
  EXPECT_FALSE(settled->has_value());
  EXPECT_FALSE(fs::exists(note));
  // The dropped note must not turn up as a trash item; only dot-named entries may be there.
  for (const auto& e : fs::directory_iterator(lib.trash()))
    EXPECT_EQ(e.path().filename().string()[0], '.') << e.path();
  EXPECT_EQ(*readText(pdf), "%PDF-1.7 bytes");
}

TEST_F(InboxTest, OneStrokeKeepsTheNoteAsUnfiled) {
  writeText(home.path / "a.pdf", "A");
  const fs::path note = openPdf(home.path / "a.pdf");
  writeText(note / "pages/p.ink.json", R"({"strokes":[{"id":"s1"}],"texts":[]})");
  EXPECT_TRUE(*inbox.written(note));
  EXPECT_EQ(*inbox.unfiled(), std::vector<fs::path>{note});
  EXPECT_EQ(**inbox.settle(note), note);
  EXPECT_TRUE(fs::exists(note));

  // Dismissed reminders leave the list whatever the state.
  auto text = *readText(note / "opened.json");
  // Cuts off the closing brace and appends one more field, which works because the record ends in
  // the brace with no newline after it.
  writeText(note / "opened.json", text.substr(0, text.size() - 1) + R"(,"reminderDismissed":true})");
  EXPECT_TRUE(inbox.unfiled()->empty());
}

TEST_F(InboxTest, StampFollowsContentNotNoise) {
  const fs::path note = dir.path / "N";
  writeText(note / "vellumor.json", R"({"v":2,"title":"T","pages":[{"id":"a","kind":"flow","md":"pages/a.md","ink":"pages/a.ink.json"}]})");
  writeText(note / "pages/a.md", "<!-- ink: a.ink.json -->\n");
  writeText(note / "pages/a.ink.json", R"({"strokes":[],"texts":[]})");
  writeText(note / "pages/a.png", "picture bytes");
  const std::string base = *Inbox::stamp(note);
  EXPECT_EQ(*Inbox::stamp(note), base);
  writeText(note / "pages/b.png", "other");  // layer images do not count
  EXPECT_EQ(*Inbox::stamp(note), base);
  writeText(note / "pages/a.ink.json", R"({"strokes":[],"texts":[],"pictures":[{"id":"p"}]})");
  // Kept as the new baseline, so that the next difference can come only from the page added to the
  // manifest.
  const std::string withPicture = *Inbox::stamp(note);
  EXPECT_NE(withPicture, base);
  writeText(note / "vellumor.json", R"({"v":2,"title":"T","pages":[{"id":"a","kind":"flow","md":"pages/a.md","ink":"pages/a.ink.json"},{"id":"c","kind":"canvas"}]})");
  EXPECT_NE(*Inbox::stamp(note), withPicture);
  writeText(note / "vellumor.json", "{broken");
  EXPECT_TRUE(Inbox::stamp(note));  // "manifest ?" still stamps
}

TEST_F(InboxTest, SameContentGivesTheSameStampWhateverTheFileOrder) {
  const std::string manifest =
      R"({"v":2,"pages":[{"id":"a","kind":"pdf","src":"source/x.pdf","index":3},{"id":"b","kind":"flow"}]})";
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) files.push_back("pages/" + std::string(1, char('a' + i)) + ".md");
  for (const fs::path& note : {dir.path / "One", dir.path / "Two"}) {
    writeText(note / "vellumor.json", manifest);
    for (const std::string& f : files) writeText(note / f, "text of " + f);
    // The second note gets its files in the opposite order. A directory listing may follow
    // creation order, and the stamp must not depend on that.
    std::reverse(files.begin(), files.end());
  }
  EXPECT_EQ(*Inbox::stamp(dir.path / "One"), *Inbox::stamp(dir.path / "Two"));
  // The manifest names no md file, yet this change counts: the stamp covers what lies in pages,
  // not just what the manifest lists.
  writeText(dir.path / "Two/pages/c.md", "changed");
  EXPECT_NE(*Inbox::stamp(dir.path / "One"), *Inbox::stamp(dir.path / "Two"));
}

TEST_F(InboxTest, FileToRecordsAndSettleMoves) {
  writeText(home.path / "a.pdf", "A");
  const fs::path note = openPdf(home.path / "a.pdf");
  fs::create_directories(dir.path / "Physics/Waves");

  // Refused in turn: a folder outside the library, the note itself, the inbox, a folder that does
  // not exist, the trash, and a path that starts inside but climbs out through its dots.
  for (const fs::path& bad :
       {home.path, note, dir.path / "Unsorted", dir.path / "Missing", dir.path / ".trash",
        dir.path / "Physics/../../elsewhere"}) {
    auto r = inbox.fileTo(note, bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().message.find("The destination is no longer available"), std::string::npos);
  }
  ASSERT_TRUE(inbox.fileTo(note, dir.path));
  // An empty string stands for the top of the library, which differs from no value at all, meaning
  // no destination.
  EXPECT_EQ(Inbox::read(note).value()->fileTo, "");
  ASSERT_TRUE(inbox.fileTo(note, dir.path / "Physics/Waves/"));
  // The place is stored relative to the library and without the trailing slash, and it replaces
  // the earlier choice.
  EXPECT_EQ(Inbox::read(note).value()->fileTo, "Physics/Waves");
  EXPECT_EQ(*inbox.unfiled(), std::vector<fs::path>{note});  // destined, though unwritten

  auto settled = inbox.settle(note);
  ASSERT_TRUE(settled && *settled);
  EXPECT_EQ(**settled, dir.path / "Physics/Waves" / Library::name(note));
  auto rec = Inbox::read(**settled);
  ASSERT_TRUE(rec && *rec);
  // The move uses up the destination but keeps the rest of the record, so opening the same PDF
  // again leads to the filed note.
  EXPECT_FALSE((*rec)->fileTo);
  EXPECT_TRUE((*rec)->hash);
  // Filed notes are still found by their hash.
  EXPECT_EQ(*inbox.find(*(*rec)->hash), **settled);
}

TEST_F(InboxTest, SettleKeepsTheNoteWhenTheDestinationIsGoneOrOutside) {
  writeText(home.path / "a.pdf", "A");
  const fs::path note = openPdf(home.path / "a.pdf");
  fs::create_directories(dir.path / "Later");
  ASSERT_TRUE(inbox.fileTo(note, dir.path / "Later"));
  fs::remove(dir.path / "Later");
  EXPECT_EQ(**inbox.settle(note), note);
  // The destination stays on record even though the folder is gone, and the note is listed as
  // unfiled.
  EXPECT_EQ(Inbox::read(note).value()->fileTo, "Later");
  EXPECT_EQ(*inbox.unfiled(), std::vector<fs::path>{note});

  // A record edited to point out of the library or into the trash keeps the note.
  fs::create_directories(dir.path / ".trash");
  // The trash folder was just created, and the first path leads to home when both temporary
  // folders share a parent. The places exist, so the refusal has to come from where they are.
  for (const std::string& place : {"../" + Library::name(home.path), std::string(".trash")}) {
    setFileTo(note, place);
    EXPECT_EQ(**inbox.settle(note), note) << place;
    EXPECT_FALSE(fs::exists(home.path / Library::name(note)));
    EXPECT_TRUE(fs::exists(note / "opened.json"));
  }
}

TEST_F(InboxTest, SettleRetriesFileSystemFailures) {
  writeText(home.path / "A long essay name.pdf", "A");
  const fs::path note = openPdf(home.path / "A long essay name.pdf");
  // The note's name below this folder passes PATH_MAX, so every move attempt fails.
  const fs::path dest = testing::deepFolder(dir.path, 4090);
  // The folder's own path still fits the limit, so it is accepted as a destination; only adding
  // the note's name makes it too long.
  ASSERT_TRUE(inbox.fileTo(note, dest));
  auto r = inbox.settle(note, 15, std::chrono::milliseconds(400));
  // Running out of retries is not an error: the note stays where it was and keeps its destination
  // for a later attempt.
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(**r, note);
  EXPECT_EQ(sleeps, 15);
  EXPECT_EQ(Inbox::read(note).value()->fileTo, lib.rel(dest));
}

TEST_F(InboxTest, FindSkipsTheTrashAndSettleAllLeavesOneAlone) {
  writeText(home.path / "a.pdf", "A");
  writeText(home.path / "b.pdf", "B");
  const fs::path a = openPdf(home.path / "a.pdf");
  const fs::path b = openPdf(home.path / "b.pdf");
  const std::string hashA = *Inbox::hashOf(home.path / "a.pdf");
  auto entry = lib.trashItem(a);
  ASSERT_TRUE(entry);
  // The search itself succeeds and finds nothing, so opening the PDF again would make a new note
  // instead of returning the trashed one.
  EXPECT_EQ(*inbox.find(hashA), std::nullopt);
  ASSERT_TRUE(lib.restoreTrashed(lib.trashed()->front()));
  EXPECT_EQ(*inbox.find(hashA), a);  // restored to its place in the inbox

  // Both notes are equally untouched, so b survives only because it is passed as the exception.
  ASSERT_TRUE(inbox.settleAll(b));
  EXPECT_FALSE(fs::exists(a));  // fresh, so dropped
  EXPECT_TRUE(fs::exists(b));   // the one being reopened
}

TEST_F(InboxTest, UnfiledIsNewestFirst) {
  writeText(home.path / "a.pdf", "A");
  writeText(home.path / "b.pdf", "B");
  const fs::path a = openPdf(home.path / "a.pdf");
  const fs::path b = openPdf(home.path / "b.pdf");
  // Typed text makes both notes count as written; otherwise neither would be listed.
  for (const fs::path& n : {a, b}) writeText(n / "pages/p.md", "typed line");
  // The older note gets the later time, so the expected order cannot come from the order of
  // creation.
  testing::setMtime(a, 2000000000000000);
  testing::setMtime(b, 1000000000000000);
  EXPECT_EQ(*inbox.unfiled(), (std::vector<fs::path>{a, b}));
  testing::setMtime(b, 3000000000000000);
  EXPECT_EQ(*inbox.unfiled(), (std::vector<fs::path>{b, a}));
  // An unreadable record takes only its own note off the list; the call still succeeds for the
  // others.
  writeText(a / "opened.json", "{broken");
  EXPECT_EQ(*inbox.unfiled(), (std::vector<fs::path>{b}));
}

TEST(InboxNorm, FoldersCompareLooselyAndHashesAreStreamed) {
  // Case, the kind of slash and trailing slashes are ignored, but a name that merely begins the
  // same is a different folder.
  EXPECT_TRUE(Inbox::same("/n/Unsorted/", "/n/unsorted"));
  EXPECT_TRUE(Inbox::same("C:\\n\\Unsorted", "c:/n/unsorted//"));
  EXPECT_FALSE(Inbox::same("/n/Unsorted", "/n/Unsorted 2"));
  TempDir dir;
  writeText(dir.path / "abc", "abc");
  // This is the SHA-256 digest of the three bytes "abc", so the hash covers the content alone and
  // not the file name.
  EXPECT_EQ(*Inbox::hashOf(dir.path / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file that cannot be opened gives an error, not the hash of empty input, which would make all
  // missing files look alike.
  EXPECT_FALSE(Inbox::hashOf(dir.path / "missing"));
}

}  // namespace
}  // namespace vellumor::library
