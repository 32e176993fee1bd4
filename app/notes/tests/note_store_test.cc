/*
 * Runs NoteStore in a temporary folder against a fake packer, with the clock and the host name
 * held by the test. Opening a PDF gives a working folder with a `.store.json` record of the PDF's
 * size and time and of the last save; later opens and saves compare the PDF and the folder's file
 * times with that record to choose between reusing, unpacking, writing back and keeping both.
 * Since times decide so much, tests set `now` and file times by hand instead of waiting. The
 * packer's counters show whether a PDF was really unpacked or written.
 */
#include "note_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "base/swap_file.h"
#include "test_support.h"

namespace vellumor::notes {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::setMtime;
using testing::TempDir;
using testing::writeText;

// Clock values, file times and record times here are all in microseconds.
constexpr std::int64_t kSecond = 1000000;

// Stands in for the PDF side. A "note PDF" is a file starting with "NOTE"; unpacking puts
// its bytes into content.txt, packing writes "NOTE" + content.txt back. A "plain PDF" is
// "PLAIN <pages>".
class FakePacker : public NotePacker {
 public:
  int unpacks = 0;
  int writes = 0;
  int adopts = 0;
  // Stays in force for each write until it is reset, so a test can fail one save and then let the
  // retry through.
  std::optional<Error> writeFails;
  bool adoptFails = false;

  Result<bool> unpackNote(const fs::path& pdf, const fs::path& folder) override {
    // Counts attempts, including those that find no note.
    ++unpacks;
    auto bytes = readText(pdf);
    // False means a readable answer of "no note here", which is not an error.
    if (!bytes || bytes->rfind("NOTE", 0) != 0) return false;
    Manifest m;
    m.pages.push_back(PageEntry::flow());
    if (auto r = m.write(folder); !r) return failWith(r.error());
    writeText(folder / "content.txt", bytes->substr(4));
    return true;
  }

  Result<void> writeNotePdf(const fs::path& folder, const fs::path& target) override {
    // Fails before the count and before the target is touched, so `writes` leaves out refused
    // writes.
    if (writeFails) return failWith(*writeFails);
    ++writes;
    return base::SwapFile::write(target, "NOTE" + readText(folder / "content.txt").value_or(""));
  }

  // Where a save "dies": the record as it stood at that moment is kept, and put back after the
  // save returns, as if the process had been killed there.
  enum class Kill { never, beforeSwap, afterSwap };
  Kill kill = Kill::never;
  std::optional<std::string> recordAtKill;

  // The callback gets the exact bytes that will become the PDF, before the target changes. If it
  // fails, the old PDF stays as it was.
  Result<void> writeNotePdf(const fs::path& folder, const fs::path& target, const BeforeSwap& beforeSwap) override {
    if (writeFails) return failWith(*writeFails);
    const std::string bytes = "NOTE" + readText(folder / "content.txt").value_or("");
    if (auto r = beforeSwap(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())); !r) return r;
    // The record is read after the callback, so it holds whatever the store noted there. The
    // temporary file is left beside the PDF as a killed process would leave it, and `writes` does
    // not grow.
    if (kill == Kill::beforeSwap) {
      recordAtKill = readText(folder / ".store.json");
      writeText(fs::path(target.string() + ".tmp"), bytes);
      return fail(ErrorKind::Internal, "killed");
    }
    ++writes;
    auto w = base::SwapFile::write(target, bytes);
    // By now the target is the new PDF, but control has not returned to the store, so the record
    // is still the one from before the save finished.
    if (kill == Kill::afterSwap) recordAtKill = readText(folder / ".store.json");
    return w;
  }

  // "PLAIN 3" gives 3. "PLAIN 0" succeeds with 0, which leaves it to the store to refuse a PDF
  // without pages.
  Result<int> pageCount(const fs::path& pdf) override {
    auto bytes = readText(pdf);
    int pages = 0;
    if (!bytes || std::sscanf(bytes->c_str(), "PLAIN %d", &pages) != 1)
      return fail(ErrorKind::Format, "not a PDF");
    return pages;
  }

  Result<void> adoptNoteAnnotations(const fs::path& folder, const Manifest&) override {
    ++adopts;
    if (adoptFails) return fail(ErrorKind::Format, "bad annotations");
    // The marker file lets a test see that adoption reached this folder.
    writeText(folder / "source/note.pdf.adopted", "");
    return {};
  }
};

// Uses the system clock so that the values can be compared with real file times.
std::int64_t realMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

class NoteStoreTest : public ::testing::Test {
 protected:
  // The clock starts a minute ahead, so files the test makes are older than the records.
  std::int64_t now = realMicros() + 60 * kSecond;
  std::string host = "testhost";
  TempDir dir;
  FakePacker packer;
  // Declared last because it refers to the members above. The lambdas read `now` and `host` at
  // each call, so a test can change either between two calls.
  NoteStore store{dir / "open", packer, [this] { return now; }, [this] { return host; }};

  fs::path notePdf(const std::string& name, const std::string& content) {
    const auto p = dir / name;
    writeText(p, "NOTE" + content);
    return p;
  }

  // Unwraps both layers, the result and the optional folder. On failure it reports and returns an
  // empty path, so the test goes on to its own checks.
  fs::path opened(const fs::path& pdf) {
    auto r = store.open(pdf);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    EXPECT_TRUE(r && r->has_value());
    return r && *r ? **r : fs::path();
  }

  // An edit in the working folder, `after` past the record's time.
  void edit(const fs::path& folder, const std::string& content, std::int64_t after = kSecond) {
    // Writing stamps the file with the real time, so the time is set afterwards. A negative
    // `after` makes the edit older than the record. The folder must have a readable record.
    writeText(folder / "content.txt", content);
    setMtime(folder / "content.txt", NoteStore::recordOf(folder)->saved + after);
  }

  // An error is already reported by the EXPECT, so the `locked` returned for it cannot pass
  // unnoticed even where a test expects `locked`.
  StoreSave saved(const fs::path& folder) {
    auto r = store.save(folder);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    return r ? *r : StoreSave::locked;
  }
};

TEST_F(NoteStoreTest, FolderForIsTheShellsSha256Prefix) {
  const fs::path pdf = dir / "My notes/Übung 1.pdf";
  // `printf %s` adds no newline, which would change the hash. The single quotes carry the space in
  // the path through the shell.
  const std::string cmd = "printf %s '" + pdf.string() + "' | sha256sum | cut -c1-16";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, p), nullptr);
  ::pclose(p);
  // The first 16 hex digits stand for 8 bytes of the hash; the length given here also drops the
  // newline that `cut` prints.
  EXPECT_EQ(store.folderFor(pdf), dir / "open" / std::string(buf, 16));

  // Relative paths are made absolute against the current folder, nothing more.
  const fs::path cwd = fs::current_path();
  // Relative paths depend on the process's current folder, so both calls are made before it is put
  // back.
  fs::current_path(dir.path());
  const auto relative = store.folderFor("x.pdf");
  const auto dotted = store.folderFor("./x.pdf");
  fs::current_path(cwd);
  EXPECT_EQ(relative, store.folderFor(dir / "x.pdf"));
  // "./x.pdf" is not tidied up, so it is hashed as a different path and gets a folder of its own.
  EXPECT_NE(dotted, relative);
}

TEST_F(NoteStoreTest, UnchangedPdfIsUnpackedOnce) {
  const auto pdf = notePdf("a.pdf", "hello");
  const auto folder = opened(pdf);
  EXPECT_EQ(folder, store.folderFor(pdf));
  EXPECT_EQ(readText(folder / "content.txt"), "hello");
  EXPECT_EQ(opened(pdf), folder);
  EXPECT_EQ(packer.unpacks, 1);
  EXPECT_FALSE(fs::exists(folder.string() + ".new"));

  const auto rec = NoteStore::recordOf(folder);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->pdf, pdf.string());
  // Four bytes of "NOTE" and five of "hello".
  EXPECT_EQ(rec->size, 9);
  // Opening stamps the record a little past the clock, while a save that writes stamps the clock's
  // time itself.
  EXPECT_EQ(rec->saved, now + NoteStore::kClockSlackMicros);
  // Pins the exact text: the order of the keys, no spaces, and no other key while no save is
  // pending.
  EXPECT_EQ(readText(folder / ".store.json"),
            R"({"pdf":")" + pdf.string() + R"(","size":9,"modified":)" + std::to_string(rec->modified) +
                R"(,"saved":)" + std::to_string(now + NoteStore::kClockSlackMicros) + "}");
  EXPECT_EQ(store.pdfOf(folder), pdf);
}

TEST_F(NoteStoreTest, ChangedPdfWithoutNewWorkIsUnpackedAfresh) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  // The bytes stay the same, so the time alone must be enough to count as a change.
  setMtime(pdf, NoteStore::recordOf(folder)->modified + kSecond);  // same size, new time
  EXPECT_EQ(opened(pdf), folder);
  EXPECT_EQ(packer.unpacks, 2);
  EXPECT_EQ(packer.writes, 0);
  EXPECT_FALSE(fs::exists(dir / "a (testhost).pdf"));
}

TEST_F(NoteStoreTest, ChangedPdfWithNewerWorkKeepsBoth) {
  const auto pdf = notePdf("Lecture.PDF", "v1");
  auto folder = opened(pdf);
  edit(folder, "my work");
  // The PDF now differs from the record while the folder holds an edit newer than it, so neither
  // side may be dropped.
  writeText(pdf, "NOTEv2 from elsewhere");
  now += 5 * kSecond;
  folder = opened(pdf);
  // The copy takes the stem, the host name and a lower-case ".pdf", whatever the case of the
  // original's ending.
  EXPECT_EQ(readText(dir / "Lecture (testhost).pdf"), "NOTEmy work");
  EXPECT_EQ(readText(folder / "content.txt"), "v2 from elsewhere") << "then shows the changed PDF";
  EXPECT_EQ(store.pdfOf(folder), pdf);

  // Again, with the first copy's name taken.
  edit(folder, "more work");
  writeText(pdf, "NOTEv3");
  folder = opened(pdf);
  // A taken name gets a number after the host name, and the earlier copy keeps its content.
  EXPECT_EQ(readText(dir / "Lecture (testhost 2).pdf"), "NOTEmore work");
  EXPECT_EQ(readText(dir / "Lecture (testhost).pdf"), "NOTEmy work");
}

TEST_F(NoteStoreTest, FailedKeepBothKeepsTheWorkingFolder) {
  const auto pdf = notePdf("a.pdf", "v1");
  const auto folder = opened(pdf);
  edit(folder, "unsaved");
  writeText(pdf, "NOTEv2");
  // The copy of the edited work cannot be written, so the open has to fail before it unpacks the
  // changed PDF into the folder.
  packer.writeFails = Error{ErrorKind::Io, "read-only folder"};
  auto r = store.open(pdf);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(readText(folder / "content.txt"), "unsaved");
  EXPECT_EQ(packer.unpacks, 1) << "nothing is unpacked over unsaved work";

  packer.writeFails.reset();
  // The edit was still in the folder, so the retry writes the copy and then opens the changed PDF.
  EXPECT_EQ(opened(pdf), folder);
  EXPECT_EQ(readText(dir / "a (testhost).pdf"), "NOTEunsaved");
}

TEST_F(NoteStoreTest, PdfWithoutNoteGivesNone) {
  writeText(dir / "plain.pdf", "PLAIN 2");
  auto r = store.open(dir / "plain.pdf");
  ASSERT_TRUE(r.has_value());
  // The call succeeds but holds no folder, which keeps "no note" apart from a failure.
  EXPECT_FALSE(r->has_value());
  EXPECT_FALSE(fs::exists(store.folderFor(dir / "plain.pdf").string() + ".new"));
  EXPECT_FALSE(fs::exists(store.folderFor(dir / "plain.pdf")));
}

TEST_F(NoteStoreTest, SaveWritesOnlyWhenThereIsWork) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  // With nothing newer than the record the answer is still `saved`, and the packer is not asked to
  // write.
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(packer.writes, 0);

  edit(folder, "two");
  // Moves the clock past the edit's time. The save stamps the record with it, so the same edit no
  // longer counts as work in the save after.
  now += 10 * kSecond;
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(packer.writes, 1);
  EXPECT_EQ(readText(pdf), "NOTEtwo");
  EXPECT_EQ(NoteStore::recordOf(folder)->saved, now);
  EXPECT_EQ(opened(pdf), folder);
  EXPECT_EQ(packer.unpacks, 1) << "the record follows the written PDF";
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(packer.writes, 1);
}

// File times lag the stamp's clock by up to a tick: an edit stamped a little before the last
// save still counts, one well before it does not.
TEST_F(NoteStoreTest, AnEditJustBeforeTheStampStillCounts) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  edit(folder, "two");
  now += 10 * kSecond;
  ASSERT_EQ(saved(folder), StoreSave::saved);
  ASSERT_EQ(packer.writes, 1);

  edit(folder, "three", -5000);  // 5 ms before the stamp: within the clock's lag
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(packer.writes, 2);
  EXPECT_EQ(readText(pdf), "NOTEthree");

  edit(folder, "four", -kSecond);  // a whole second before: already in the PDF
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(packer.writes, 2);
}

TEST_F(NoteStoreTest, SaveRewritesADeletedPdf) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  edit(folder, "two");
  // A missing PDF is not taken for an outside change: the save writes it again under its own name,
  // with no copy.
  fs::remove(pdf);
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(readText(pdf), "NOTEtwo");
}

TEST_F(NoteStoreTest, LockedPdfKeepsTheWorkUnsaved) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  edit(folder, "two");
  const auto before = NoteStore::recordOf(folder);
  // An Io error is reported as `locked`, not as a failure. The record must stay as it was, or the
  // edit would look saved and later saves would skip it.
  packer.writeFails = Error{ErrorKind::Io, "held open"};
  EXPECT_EQ(saved(folder), StoreSave::locked);
  EXPECT_EQ(NoteStore::recordOf(folder), before);
  EXPECT_EQ(readText(pdf), "NOTEone");

  // Another kind of error is passed on to the caller with its message.
  packer.writeFails = Error{ErrorKind::Format, "broken page"};
  auto r = store.save(folder);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "broken page");

  packer.writeFails.reset();
  EXPECT_EQ(saved(folder), StoreSave::saved);
  EXPECT_EQ(readText(pdf), "NOTEtwo");
}

TEST_F(NoteStoreTest, SaveAfterAnOutsideChangeKeepsBoth) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  edit(folder, "mine");
  writeText(pdf, "NOTEtheirs");
  EXPECT_EQ(saved(folder), StoreSave::keptBoth);
  EXPECT_EQ(readText(pdf), "NOTEtheirs");
  EXPECT_EQ(readText(dir / "a (testhost).pdf"), "NOTEmine");
  // After a save that kept both, the folder belongs to the copy, so further edits go there and not
  // into the other program's PDF. An open that keeps both instead leaves the folder with the
  // original.
  EXPECT_EQ(store.pdfOf(folder), dir / "a (testhost).pdf");
}

// A save killed on either side of the swap: the next open and save see the old or the new file
// as ours, never as another program's change, and nothing is left beside the PDF.
TEST_F(NoteStoreTest, ASaveKilledAroundTheSwapIsNeverTakenForAnOutsideChange) {
  for (const auto kill : {FakePacker::Kill::beforeSwap, FakePacker::Kill::afterSwap}) {
    const bool after = kill == FakePacker::Kill::afterSwap;
    SCOPED_TRACE(after ? "killed after the swap" : "killed before the swap");
    const auto pdf = notePdf("a.pdf", "one");
    // The last line of each pass removes the folder, so the second pass starts from a fresh
    // unpack.
    const auto folder = opened(pdf);
    edit(folder, "two");
    packer.kill = kill;
    (void)store.save(folder);
    packer.kill = FakePacker::Kill::never;
    ASSERT_TRUE(packer.recordAtKill);
    // The save may have rewritten the record after the point of the kill. Putting the earlier text
    // back leaves the disk as the killed process would have.
    writeText(folder / ".store.json", *packer.recordAtKill);
    packer.recordAtKill.reset();
    // Before the swap the old PDF is in place, after it the new one. The checks that follow must
    // hold in both cases.
    EXPECT_EQ(readText(pdf), after ? "NOTEtwo" : "NOTEone");

    // A leftover of an older version's saves in the temporary folder goes too.
    const fs::path leftover = fs::temp_directory_path() / ("vellumor-update-" + std::to_string(::getpid()));
    writeText(leftover, "half a note");
    store.sweep();
    EXPECT_FALSE(fs::exists(dir / "a.pdf.tmp"));
    EXPECT_FALSE(fs::exists(leftover));
    // Opening again reuses the folder: no unpack over the work in it.
    const int unpacks = packer.unpacks;
    EXPECT_EQ(opened(pdf), folder);
    EXPECT_EQ(packer.unpacks, unpacks);
    edit(folder, "three");
    EXPECT_EQ(saved(folder), StoreSave::saved);
    EXPECT_EQ(readText(pdf), "NOTEthree");
    EXPECT_FALSE(fs::exists(dir / "a (testhost).pdf"));
    EXPECT_EQ(store.pdfOf(folder), pdf);
    // A completed save clears the pending hash that an interrupted one can leave in the record.
    EXPECT_TRUE(NoteStore::recordOf(folder)->pendingHash.empty());
    fs::remove_all(folder);
  }
}

TEST_F(NoteStoreTest, HostNamesAreCleaned) {
  struct Case {
    std::string host;
    std::string file;
  };
  // Characters that do not belong in a file name become spaces, dots at the ends are dropped, and
  // an empty name becomes "Untitled".
  for (const Case& c : {Case{"lab:pc/7", "a (lab pc 7).pdf"}, Case{"", "a (Untitled).pdf"},
                        Case{"..box..", "a (box).pdf"}}) {
    host = c.host;
    const auto pdf = notePdf("a.pdf", "one");
    const auto folder = opened(pdf);
    edit(folder, "mine");
    writeText(pdf, "NOTEtheirs");
    EXPECT_EQ(saved(folder), StoreSave::keptBoth);
    EXPECT_TRUE(fs::exists(dir / c.file)) << c.file;
    // Each pass starts without the copy, so a later name cannot be pushed to a numbered one.
    fs::remove(dir / c.file);
  }
}

TEST_F(NoteStoreTest, SaveIfIdleWaitsTwoMinutes) {
  const auto pdf = notePdf("a.pdf", "one");
  const auto folder = opened(pdf);
  auto idle = store.saveIfIdle(folder);
  ASSERT_TRUE(idle.has_value());
  EXPECT_FALSE(idle->has_value()) << "nothing changed";

  const std::int64_t change = NoteStore::recordOf(folder)->saved + 10 * kSecond;
  // A file in a subfolder counts as a change too, so the search for new work goes below the top
  // folder.
  writeText(folder / "pages/x.md", "typed");
  setMtime(folder / "pages/x.md", change);
  // The wait runs from the latest change, not from the last save: at 119 seconds nothing is
  // written, at exactly 120 it is.
  now = change + 119 * kSecond;
  idle = store.saveIfIdle(folder);
  ASSERT_TRUE(idle.has_value());
  EXPECT_FALSE(idle->has_value());
  EXPECT_EQ(packer.writes, 0);

  now = change + 120 * kSecond;
  idle = store.saveIfIdle(folder);
  ASSERT_TRUE(idle.has_value());
  EXPECT_EQ(*idle, StoreSave::saved);
  EXPECT_EQ(packer.writes, 1);
}

TEST_F(NoteStoreTest, SweepKeepsFourteenDays) {
  const auto keep = opened(notePdf("keep.pdf", "k"));
  const auto drop = opened(notePdf("drop.pdf", "d"));
  const auto busy = opened(notePdf("busy.pdf", "b"));
  const std::int64_t t0 = now;
  // Each folder's record is rewritten as saved at t0 or one second earlier.
  auto stampSaved = [&](const fs::path& folder, std::int64_t saved) {
    auto rec = *NoteStore::recordOf(folder);
    writeText(folder / ".store.json", R"({"pdf":")" + rec.pdf + R"(","size":)" +
                                          std::to_string(rec.size) + R"(,"modified":)" +
                                          std::to_string(rec.modified) + R"(,"saved":)" +
                                          std::to_string(saved) + "}");
  };
  stampSaved(keep, t0);
  stampSaved(drop, t0 - kSecond);
  stampSaved(busy, t0 - kSecond);
  // Newer than this folder's record by one second. The content of `drop` keeps its real time,
  // about a minute before the test's clock, and so does not count as work.
  setMtime(busy / "content.txt", t0);  // unsaved work

  // Three things without a record: a leftover ".new" folder, which is swept at once, and a folder
  // and a loose file, which are not the store's to remove.
  writeText(dir / "open/stale.new/content.txt", "");
  writeText(dir / "open/other/content.txt", "");
  writeText(dir / "open/loose-file", "");

  // At this moment `keep` is exactly the sweep age and stays, while `drop` is one second older and
  // goes.
  now = t0 + NoteStore::kSweepAgeMicros;
  store.sweep();
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_FALSE(fs::exists(drop));
  EXPECT_TRUE(fs::exists(busy));
  EXPECT_FALSE(fs::exists(dir / "open/stale.new"));
  EXPECT_TRUE(fs::exists(dir / "open/other"));
  EXPECT_TRUE(fs::exists(dir / "open/loose-file"));

  // One microsecond past the limit is enough for `keep`.
  now += 1;
  store.sweep();
  EXPECT_FALSE(fs::exists(keep));
  EXPECT_TRUE(fs::exists(busy)) << "unsaved work survives however old";

  NoteStore elsewhere(dir / "missing", packer);
  // Sweeping a store whose folder does not exist must not create it.
  elsewhere.sweep();
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(NoteStoreTest, MovedCarriesTheFolderAndRecord) {
  store.moved(dir / "none.pdf", dir / "other.pdf").value();
  EXPECT_FALSE(fs::exists(dir / "open")) << "no record, nothing happens";

  const auto a = notePdf("a.pdf", "one");
  const auto folder = opened(a);
  const auto before = *NoteStore::recordOf(folder);
  const auto b = dir / "Renamed.pdf";
  // The new path already has a working folder from an earlier PDF of that name, so the move has to
  // replace it.
  const auto stale = opened(notePdf("Renamed.pdf", "stale"));
  // The PDF is renamed by the caller; `moved` takes care of the working folder and its record.
  fs::rename(a, b);

  ASSERT_TRUE(store.moved(a, b));
  EXPECT_FALSE(fs::exists(folder));
  const auto moved = store.folderFor(b);
  EXPECT_EQ(moved, stale);
  EXPECT_EQ(readText(moved / "content.txt"), "one") << "the old new-path folder was replaced";
  const auto rec = NoteStore::recordOf(moved);
  ASSERT_TRUE(rec);
  // The path is the one value that changes. The size and times must carry over, or the next open
  // would see a changed PDF and unpack again.
  EXPECT_EQ(rec->pdf, b.string());
  EXPECT_EQ(rec->size, before.size);
  EXPECT_EQ(rec->modified, before.modified);
  EXPECT_EQ(rec->saved, before.saved);
  EXPECT_FALSE(fs::exists(moved / ".store.json.tmp"));

  EXPECT_EQ(opened(b), moved);
  // The two are the first opens of a.pdf and of the stale PDF, so opening after the move added
  // none.
  EXPECT_EQ(packer.unpacks, 2) << "the moved folder is reused";

  ASSERT_TRUE(store.moved(b, b));
  EXPECT_TRUE(fs::exists(moved)) << "a move onto itself keeps the folder";
}

TEST_F(NoteStoreTest, UnreadableRecordsCountAsNone) {
  const auto folder = opened(notePdf("a.pdf", "one"));
  // Lacks just the size, so each case below that uses it fails because of the size alone.
  const std::string base = R"("pdf":"/x.pdf","modified":1,"saved":2)";
  // In turn: a size with a decimal point, no save time, a size given as text, an array, a cut-off
  // object, and a path that is a number.
  for (const std::string& text :
       {"{" + base + R"(,"size":1.0})", std::string(R"({"pdf":"/x.pdf","size":1,"modified":1})"),
        "{" + base + R"(,"size":"1"})", std::string("[]"), std::string("{"),
        std::string(R"({"pdf":3,"size":1,"modified":1,"saved":2})")}) {
    writeText(folder / ".store.json", text);
    EXPECT_FALSE(NoteStore::recordOf(folder)) << text;
    EXPECT_FALSE(store.pdfOf(folder));
  }
  // The same text with a whole-number size is accepted, which shows that the refusals above came
  // from the bad value.
  writeText(folder / ".store.json", "{" + base + R"(,"size":1})");
  EXPECT_TRUE(NoteStore::recordOf(folder));
}

TEST_F(NoteStoreTest, AdoptMakesOnePdfPagePerPage) {
  const auto pdf = dir / "slides.pdf";
  writeText(pdf, "PLAIN 3");
  auto r = store.adopt(pdf);
  ASSERT_TRUE(r.has_value() && r->has_value());
  const auto folder = **r;
  EXPECT_EQ(folder, store.folderFor(pdf));
  // The PDF is copied unchanged into the folder, and the pages refer to that copy by its relative
  // path.
  EXPECT_EQ(readText(folder / "source/note.pdf"), "PLAIN 3");
  EXPECT_TRUE(fs::exists(folder / "source/note.pdf.adopted"));
  auto m = Manifest::read(folder);
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->pages.size(), 3u);
  // Page i of the note shows page i of the PDF, counted from 0. Each page has an ink file named
  // after its id and no text file.
  for (std::int64_t i = 0; i < 3; ++i) {
    const auto& p = m->pages[static_cast<std::size_t>(i)];
    EXPECT_EQ(p.kind, PageKind::pdf);
    EXPECT_EQ(p.src, "source/note.pdf");
    EXPECT_EQ(p.index, i);
    EXPECT_EQ(p.ink, "pages/" + p.id + ".ink.json");
    EXPECT_FALSE(p.md);
  }
  EXPECT_FALSE(m->title);
  EXPECT_EQ(store.pdfOf(folder), pdf);
  EXPECT_FALSE(fs::exists(folder.string() + ".new"));
}

TEST_F(NoteStoreTest, AdoptFailuresGiveNoneAndNoTwin) {
  struct Case {
    const char* content;
    bool adoptFails;
  };
  // No pages, not a PDF, and a failure in the last step after the page count succeeded. Each gives
  // no folder instead of an error.
  for (const Case c : {Case{"PLAIN 0", false}, Case{"garbage", false}, Case{"PLAIN 2", true}}) {
    const auto pdf = dir / "x.pdf";
    writeText(pdf, c.content);
    packer.adoptFails = c.adoptFails;
    auto r = store.adopt(pdf);
    ASSERT_TRUE(r.has_value()) << c.content;
    EXPECT_FALSE(r->has_value()) << c.content;
    // The third case matters most here, as the packer fails after it has been handed a folder;
    // neither that nor the final one may remain.
    EXPECT_FALSE(fs::exists(store.folderFor(pdf).string() + ".new"));
    EXPECT_FALSE(fs::exists(store.folderFor(pdf)));
  }
  auto missing = store.adopt(dir / "does-not-exist.pdf");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());
}

}  // namespace
}  // namespace vellumor::notes
