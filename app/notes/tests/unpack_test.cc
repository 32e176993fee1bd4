/*
 * Tests how a note folder is recovered from a PDF that embeds it as vellumor.zip. The helpers
 * build real input: makeZip writes archives with libzip, declareSize falsifies their sizes, and
 * lyingPdf and makeNotePdf produce the PDFs around them. The first tests feed path names, archives
 * and pdf.json text straight to the parsing functions. The fixture tests send a PDF through
 * unpackBytes into a temporary folder, then reopen the written source PDF with contentsOf on the
 * same worker. Refused content is expected as a false result with no target folder, not as an
 * error.
 */
#include "unpack.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "ink_annots.h"
#include "note_files.h"
#include "pdf/attachment_stream.h"
#include "pdf_tools.h"
#include "testing/pdf_bytes.h"

namespace vellumor::notes {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::TempDir;
using Files = std::vector<std::pair<std::string, std::string>>;

// A real archive of the files, deflated.
Bytes makeZip(const Files& files, zip_int32_t method = ZIP_CM_DEFLATE) {
  TempDir dir;
  const fs::path path = dir / "a.zip";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  EXPECT_NE(z, nullptr);
  for (const auto& [name, bytes] : files) {
    // The last argument 0 leaves ownership with the caller: libzip keeps a pointer into `bytes`
    // and reads it only in zip_close, so `files` must stay alive and unchanged until then.
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    // Without ZIP_FL_OVERWRITE, adding a name a second time would fail with -1. With it, the new
    // content takes the index of the existing entry.
    const zip_int64_t i = zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    EXPECT_GE(i, 0) << name;
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), method, 0);
  }
  // Compression and writing happen here, so the file on disk can be read back only after this call
  // has succeeded.
  EXPECT_EQ(zip_close(z), 0);
  return testing::readBytes(path);
}

// Rewrites the uncompressed size that the central directory (and local header) of entry
// `index` declares.
void declareSize(Bytes& zip, int index, std::uint32_t size) {
  int seen = 0;
  // Looks for the signature of a central directory header, whose fixed part is 46 bytes long. The
  // bound keeps the fields read below, which end at offset 46, inside the buffer.
  for (std::size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) {
      if (seen++ != index) continue;
      // Offset 24 holds the uncompressed size and offset 42 the position of the local header,
      // which repeats that size at its own offset 22. The bytes are copied in host order, which
      // fits ZIP's little-endian fields on a little-endian machine.
      std::memcpy(&zip[i + 24], &size, 4);
      std::uint32_t local = 0;
      std::memcpy(&local, &zip[i + 42], 4);
      std::memcpy(&zip[local + 22], &size, 4);
      return;
    }
  }
  ADD_FAILURE() << "no entry " << index;
}

// The ids are fixed so that noteFiles can name matching page files. The ink file of bbbbbbbb is
// listed here but not in the archive, which unpacking accepts: it checks that listed paths are
// safe, not that they exist.
Manifest twoPages() {
  Manifest m;
  PageEntry a = PageEntry::pdfPage("source/note.pdf", 0);
  a.id = "aaaaaaaa";
  a.ink = "pages/aaaaaaaa.ink.json";
  PageEntry b = PageEntry::pdfPage("source/note.pdf", 1);
  b.id = "bbbbbbbb";
  b.ink = "pages/bbbbbbbb.ink.json";
  m.pages = {a, b};
  m.title = "Physics";
  return m;
}

// The smallest set of files that unpacks. Callers vary pdf.json, which decides which annotations,
// page boxes and attached notes are handled.
Files noteFiles(const std::string& pdfJson) {
  return {{"vellumor.json", twoPages().toJsonText()},
          {"pdf.json", pdfJson},
          {"pages/aaaaaaaa.ink.json", R"({"v":1,"strokes":[]})"},
          {"pages/aaaaaaaa.md", "hello\n<!-- ink: aaaaaaaa.ink.json -->\n"}};
}


// A small PDF whose embedded files claim far more data than they hold: (name, stated size,
// stated /Length or 0 for the true one, data).
struct Claim {
  std::string name;
  long long size;
  long long length;
  std::string data;
};
// Objects get their numbers from the order in which they are pushed, so the file specification of
// file i is 4 + 2i and its stream the number after it. For i = 2 that is 8 and 9. Pushing another
// object in between would break these references.
Bytes lyingPdf(const std::vector<Claim>& files) {
  std::vector<std::string> objects;
  auto object = [&](const std::string& body) { objects.push_back(body); };
  std::string names;
  const int first = 4;  // objects 1-3: catalog, pages, page
  for (std::size_t i = 0; i < files.size(); ++i)
    names += "(" + files[i].name + ") " + std::to_string(first + 2 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names + "] >> >> >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Claim& f = files[i];
    object("<< /Type /Filespec /F (" + f.name + ") /UF (" + f.name + ") /EF << /F " + std::to_string(first + 2 * i + 1) +
           " 0 R >> >>");
    const long long length = f.length ? f.length : static_cast<long long>(f.data.size());
    object("<< /Type /EmbeddedFile /Params << /Size " + std::to_string(f.size) + " >> /Length " +
           std::to_string(length) + " >>\nstream\n" + f.data + "\nendstream");
  }
  const std::string out = vellumor::testing::pdfOfObjects(objects);
  return Bytes(out.begin(), out.end());
}

// Five embedded files claiming 100-400 MB each, one of them the note archive.
Bytes hugeClaimsPdf() {
  // The stated sizes add up to 1.4 GB while each stream holds four bytes. The vellumor.zip data is
  // only the signature of a ZIP end record, too short for an archive, so unpacking must find no
  // note here.
  return lyingPdf({{"a.bin", 100000000, 25000000, "aaaa"},
                   {"b.bin", 200000000, 50000000, "bbbb"},
                   {"vellumor.zip", 400000000, 100000000, "PK\x05\x06"},
                   {"c.bin", 400000000, 100000000, "cccc"},
                   {"d.bin", 300000000, 0, "dddd"}});
}

// Returns the number after `key`, in kB, or -1 if no line starts with it. The key includes the
// colon; atol skips the blanks after it and stops before the unit.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

TEST(SafeRelativeTest, AcceptsOnlyPlainRelativePaths) {
  // Dots are refused only when they make up a whole segment, so "..a" and "b.." pass while ".."
  // does not.
  for (const char* ok : {"a", "pages/p1.md", "a b/c.d", ".attachments/x", "..a/b.."}) EXPECT_TRUE(safeRelative(ok)) << ok;
  for (const char* bad : {"", "/a", "a\\b", "c:x", "a//b", "a/", "./a", "a/./b", "..", "a/../b", "a/.."})
    EXPECT_FALSE(safeRelative(bad)) << bad;
}

TEST(ReadArchiveTest, KeepsArchiveOrderAndLetsALaterDuplicateReplaceTheBytes) {
  // "dir/" is a directory entry, which the reader skips, and b.txt occurs twice, so four inputs
  // give two files.
  const Bytes zip = makeZip({{"b.txt", "one"}, {"a.txt", "two"}, {"dir/", ""}, {"b.txt", "three"}});
  auto files = readArchive(zip);
  ASSERT_TRUE(files) << files.error().message;
  // libzip itself replaces a duplicate when writing; the order stays first-seen.
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].first, "b.txt");
  EXPECT_EQ((*files)[0].second, "three");
  EXPECT_EQ((*files)[1].first, "a.txt");
}

TEST(ReadArchiveTest, RefusesHostileArchives) {
  // `error` is a part of the expected message, so that a case cannot pass by being refused for
  // some other reason.
  struct Case {
    const char* what;
    Bytes zip;
    const char* error;
  };
  std::vector<Case> cases;
  // One bad name refuses the whole archive, although the entry before it is fine. Names are
  // checked while the directory is read, before any content is inflated.
  for (const char* name : {"/etc/x", "a\\b", "c:/x", "a//b", "./a", "a/../../b", ".."})
    cases.push_back({name, makeZip({{"ok.txt", "x"}, {name, "never used"}}), "unsafe name"});
  // Six bytes are fewer than the 22 of an end record, so this is refused before libzip sees it;
  // libzip could take so little data for a new, empty archive.
  cases.push_back({"not a zip", Bytes{'P', 'K', 3, 4, 0, 0}, "not a ZIP"});
  cases.push_back({"empty bytes", Bytes{}, "not a ZIP"});
  // Declared sizes: 1 GiB in all passes the cap (and then fails as a lie); one byte more fails the cap.
  Bytes exact = makeZip({{"a", "aaaa"}, {"b", "bbbb"}});
  // Twice 2^29 is 2^30. The cap check compares total > cap - size, which is false when both sides
  // are equal, so this archive gets as far as inflating, where entry "a" yields 4 bytes instead of
  // 536870912.
  declareSize(exact, 0, 1u << 29);
  declareSize(exact, 1, 1u << 29);
  cases.push_back({"exactly 1 GiB, lying", exact, "shorter than declared"});
  Bytes over = exact;
  declareSize(over, 1, (1u << 29) + 1);
  cases.push_back({"1 GiB + 1", over, "too large"});
  // Content that inflates past what it declares.
  Bytes bomb = makeZip({{"zeros", std::string(1 << 20, '\0')}});
  declareSize(bomb, 0, 1000);
  cases.push_back({"inflates past its size", bomb, ""});
  for (const Case& c : cases) {
    auto r = readArchive(c.zip);
    ASSERT_FALSE(r) << c.what;
    EXPECT_NE(r.error().message.find(c.error), std::string::npos) << c.what << ": " << r.error().message;
  }
}

TEST(ReadArchiveTest, TheCapCountsDeclaredBytesExactly) {
  // With a cap of 1000 the sizes 600 + 400 just fit. With 999 the second entry fails, since the
  // 600 already counted exceed 999 - 400 = 599.
  const Bytes zip = makeZip({{"a", std::string(600, 'a')}, {"b", std::string(400, 'b')}});
  EXPECT_TRUE(readArchive(zip, 1000));
  auto over = readArchive(zip, 999);
  ASSERT_FALSE(over);
  EXPECT_NE(over.error().message.find("too large"), std::string::npos);
}

TEST(ReadPackInfoTest, ReadsMembersAndRefusesMalformedOnes) {
  // Optional parts are read leniently and required ones strictly: a bad crop or folder is dropped,
  // while a bad media box, page key or file name refuses the whole text.
  auto info = readPackInfo(
      R"({"v":1,"boxes":{"0":{"media":[0,0,612,792],"crop":[1,2,3]},"2":{"media":[-40,0,652,792],"crop":[0,0,612,792]}},)"
      R"("before":{"0":3.9},"attachments":[{"folder":"Lab","file":"Lab.pdf"},{"folder":7,"file":"x.pdf"}]})");
  ASSERT_TRUE(info) << info.error().message;
  EXPECT_EQ(info->boxes.at(0).media, (pdf::Rect{0, 0, 612, 792}));
  EXPECT_FALSE(info->boxes.at(0).crop);  // too short: none
  EXPECT_EQ(info->boxes.at(2).crop, (pdf::Rect{0, 0, 612, 792}));
  // Counts are cut towards zero, not rounded, so 3.9 becomes 3.
  EXPECT_EQ(info->before.at(0), 3);
  ASSERT_EQ(info->attachments.size(), 2u);
  // The member stays in the list without a folder. Unpacking then skips it as an attached note but
  // still removes its file from the source PDF.
  EXPECT_FALSE(info->attachments[1].folder);
  // Page keys may hold digits only, which rules out both "x" and "-1".
  for (const char* bad : {"[]", "{", R"({"boxes":[]})", R"({"boxes":{"x":{"media":[0,0,1,1]}}})",
                          R"({"boxes":{"0":{"media":[0,0,1]}}})", R"({"boxes":{"-1":{"media":[0,0,1,1]}}})",
                          R"({"before":{"0":"3"}})", R"({"attachments":{}})", R"({"attachments":[{"folder":"a"}]})",
                          R"({"attachments":[3]})"})
    EXPECT_FALSE(readPackInfo(bad)) << bad;
}

// A note PDF: page 0 carries 3 annotations of another program from before packing, then one of
// ours, then (optionally) one another program added later; page 1 only ours. Page 0 was widened.
class UnpackTest : public ::testing::Test {
 protected:
  struct Note {
    Files archive;
    bool foreignAfter = true;
    std::vector<std::pair<std::string, Bytes>> extra = {};  // more embedded files
  };

  Bytes makeNotePdf(const Note& note) {
    const Bytes zip = makeZip(note.archive);
    // The lambda captures by reference. That holds because get() below blocks until the job has
    // run, while `note` and `zip` are still alive.
    return worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
      auto h = s.create();
      pdf::WorkerDocument& d = *s.document(*h);
      EXPECT_TRUE(d.insertBlankPage(0, 612, 792));
      EXPECT_TRUE(d.insertBlankPage(1, 612, 792));
      {
        auto page = *d.loadPage(0);
        // These take annotation indexes 0 to 2. A "before" count of 3 in pdf.json protects exactly
        // them, whoever their author is.
        for (int i = 0; i < 3; ++i) {
          auto a = *page->createAnnot(pdf::AnnotSubtype::Square);
          a.setRect({10.f + 20 * i, 10, 20.f + 20 * i, 20});
          a.setStringValue("T", u"Other");
        }
        // Our ink annotation lands at index 3, the first one that stripping looks at when the
        // count is 3. It must therefore be created after the squares and before the foreign one.
        Stroke st(0xFF000000);
        st.points = {{100, 100}, {200, 120}};
        st.widths = {3, 3};
        inkAnnot(*page, st, PageFrame{0, 0, 612, 792});
        if (note.foreignAfter) {
          auto a = *page->createAnnot(pdf::AnnotSubtype::Text);
          a.setRect({300, 300, 320, 320});
          a.setStringValue("T", u"Later");
        }
        // The page is widened by 40 points on both sides only after the ink was placed, so the
        // frame passed to inkAnnot is still the original 612 by 792. The "boxes" member of
        // pdf.json has to undo this.
        EXPECT_TRUE(page->setMediaBox({-40, 0, 652, 792}));
        EXPECT_TRUE(page->setCropBox({-40, 0, 652, 792}));
      }
      {
        auto page = *d.loadPage(1);
        PdfHighlight hl(0xFFF4C95D, 0, 0, {{10, 10, 100, 20}});
        // Two of ours in a row show that removal copes with shifting indexes: going upwards,
        // deleting index 0 would move the second to 0 and skip it.
        highlightAnnot(*page, hl, PageFrame{0, 0, 612, 792});
        highlightAnnot(*page, hl, PageFrame{0, 0, 612, 792});
      }
      auto attach = [&](const std::string& name, const Bytes& bytes) {
        auto i = d.addAttachment(testing::wide16(name));
        EXPECT_TRUE(d.setAttachmentBytes(*i, bytes));
      };
      attach("vellumor.zip", zip);
      attach("note.md", Bytes{'#', ' ', 'P'});
      for (const auto& [name, bytes] : note.extra) attach(name, bytes);
      auto out = *d.saveToBytes();
      s.close(*h);
      return out;
    }).get();
  }

  // The counter gives each input its own file name, so one test can unpack several PDFs without
  // overwriting an earlier one.
  Result<bool> unpackBytes(const Bytes& pdf, const fs::path& target) {
    const fs::path file = dir_ / ("in-" + std::to_string(n_++) + ".pdf");
    testing::writeBytes(file, pdf);
    return unpackNote(worker_, file, target);
  }

  // Annotation counts per page and embedded file names of a PDF file.
  std::pair<std::vector<int>, std::vector<std::string>> contentsOf(const fs::path& pdf) {
    return worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
      std::pair<std::vector<int>, std::vector<std::string>> out;
      auto h = s.open(pdf.string());
      EXPECT_TRUE(h);
      // EXPECT_TRUE does not stop the job, and ASSERT_ cannot be used in a lambda that returns a
      // value, so a failed open has to leave here before the handle is used.
      if (!h) return out;
      pdf::WorkerDocument& d = *s.document(*h);
      for (int i = 0; i < d.pageCount(); ++i) out.first.push_back((*d.loadPage(i))->annotCount());
      for (int i = 0; i < d.attachmentCount(); ++i) out.second.push_back(toolkit::toUtf8(*d.attachmentName(i)));
      s.close(*h);
      return out;
    }).get();
  }

  pdf::Worker worker_;
  TempDir dir_;
  int n_ = 0;
};

TEST_F(UnpackTest, EmbeddedFilesReadWithOneCopyMatchTheLayersOwnReading) {
  worker_.submit(pdf::Priority::Visible, [](pdf::Session& s) {
    auto h = s.create();
    pdf::WorkerDocument& d = *s.document(*h);
    EXPECT_TRUE(d.insertBlankPage(0, 100, 100));
    Bytes big(300000);
    // A varying pattern, so that chunks lost, repeated or put in the wrong order show up in the
    // comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7919 >> 5);
    EXPECT_TRUE(d.setAttachmentBytes(*d.addAttachment(u"b.bin"), big));
    EXPECT_TRUE(d.setAttachmentBytes(*d.addAttachment(u"a.txt"), Bytes{'h', 'i'}));
    EXPECT_TRUE(d.setAttachmentBytes(*d.addAttachment(u"empty"), Bytes{}));
    auto reopened = s.openBytes(*d.saveToBytes());
    pdf::WorkerDocument& r = *s.document(*reopened);
    ASSERT_EQ(r.attachmentCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*pdf::readAttachmentData(r, i), *r.attachmentBytes(i)) << i;
    EXPECT_FALSE(pdf::readAttachmentData(r, 3));
    EXPECT_FALSE(pdf::readAttachmentData(r, -1));
    // The index is looked up by name, so the test does not depend on the order in which the saved
    // PDF lists its embedded files.
    int bin = 0;
    while (bin < 3 && *r.attachmentName(bin) != u"b.bin") ++bin;
    // The limit is inclusive: 300000 bytes pass a limit of 300000, and one less gives a Limit
    // error rather than cut data.
    EXPECT_EQ(pdf::readAttachmentData(r, bin, 300000)->size(), 300000u);
    auto limited = pdf::readAttachmentData(r, bin, 299999);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error().kind, pdf::ErrorKind::Limit);
    s.close(*reopened);
    s.close(*h);
  }).get();
}

TEST_F(UnpackTest, StatedSizesOfEmbeddedFilesCostNothingUntilTheDataIsThere) {
  const Bytes pdf = hugeClaimsPdf();
  EXPECT_LT(pdf.size(), 2000u);
  worker_.submit(pdf::Priority::Visible, [&](pdf::Session& s) {
    auto h = s.openBytes(pdf);
    ASSERT_TRUE(h) << h.error().message;
    pdf::WorkerDocument& d = *s.document(*h);
    ASSERT_EQ(d.attachmentCount(), 5);
    EXPECT_EQ(pdf::attachmentIndex(d, "vellumor.zip"), 2);
    EXPECT_EQ(pdf::attachmentIndex(d, "nothing"), -1);
    for (int i = 0; i < 5; ++i) {
      auto data = pdf::readAttachmentData(d, i);
      ASSERT_TRUE(data) << i;
      // Capacity is checked rather than size, because memory reserved on the word of the stated
      // size would show only there.
      EXPECT_LT(data->capacity(), 1u << 20) << i;
    }
    s.close(*h);
  }).get();
  // An honest stated size ends in a buffer of exactly that size.
  worker_.submit(pdf::Priority::Visible, [](pdf::Session& s) {
    auto h = s.create();
    pdf::WorkerDocument& d = *s.document(*h);
    EXPECT_TRUE(d.insertBlankPage(0, 100, 100));
    EXPECT_TRUE(d.setAttachmentBytes(*d.addAttachment(u"big"), Bytes(3'000'001, 7)));
    auto reopened = s.openBytes(*d.saveToBytes());
    auto data = pdf::readAttachmentData(*s.document(*reopened), 0);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 3'000'001u);
    EXPECT_EQ(data->capacity(), 3'000'001u);
    s.close(*reopened);
    s.close(*h);
  }).get();
}

// Opening the PDF the way the note store does, in a child process that reports its peak memory.
TEST(UnpackMemoryTest, APdfClaimingGigabytesUnpacksInLittleMemory) {
  TempDir dir;
  const fs::path file = dir / "claims.pdf";
  testing::writeBytes(file, hugeClaimsPdf());
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit and never returns into the test runner. That also skips
  // destructors, so the temporary folder is removed by the parent alone.
  if (pid == 0) {
    ::close(pipeFds[0]);
    // Resets the peak so it counts from here.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = statusKb("VmRSS:");
    bool ok = false;
    {
      // fork copies only the calling thread, so the worker is created on the child's side instead
      // of being inherited.
      pdf::Worker worker;
      auto r = unpackNote(worker, file, dir / "out");
      ok = r && !*r;
    }
    const long peak = statusKb("VmHWM:");
    const long report[3] = {before, peak, ok ? 1 : 0};
    (void)!::write(pipeFds[1], report, sizeof report);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  long report[3] = {-1, -1, 0};
  // The parent has closed its own write end, so if the child dies early this read returns 0 and
  // the test fails instead of waiting forever.
  ASSERT_EQ(::read(pipeFds[0], report, sizeof report), static_cast<ssize_t>(sizeof report));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(report[2], 1) << "the PDF holds no note";
  // Rules out the -1 that statusKb gives for a missing line, which would make the difference below
  // meaningless.
  ASSERT_GT(report[0], 0);
  EXPECT_LT(report[1] - report[0], 100 * 1024) << "peak grew from " << report[0] << " kB to " << report[1] << " kB";
}

TEST_F(UnpackTest, RestoresTheFolderAndStripsOnlyOurOwnAnnotations) {
  // Page 0 has five annotations and a count of 3, so stripping visits index 4, foreign and kept,
  // then index 3, ours and removed. Page 1 has no count and is searched from index 0. The box has
  // no crop, so the crop box is set to the media box as well.
  Note note{noteFiles(R"({"v":1,"boxes":{"0":{"media":[0,0,612,792]}},"before":{"0":3},"attachments":[]})")};
  // No attachment member names this file, so it belongs to the PDF itself and must survive.
  note.extra = {{"other.txt", Bytes{'x'}}};
  // 256 KiB that hardly compress. They make the archive larger than the 64 KiB allowed for the
  // source PDF below, and they need several 64 KiB reads, so the path that inflates while writing
  // is exercised with more than one chunk.
  std::string noise(256 << 10, '\0');
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
  note.archive.emplace_back("assets/noise.bin", noise);
  const fs::path target = dir_ / "out/new";
  auto r = unpackBytes(makeNotePdf(note), target);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(*r);
  EXPECT_EQ(testing::readText(target / "pages/aaaaaaaa.md"), "hello\n<!-- ink: aaaaaaaa.ink.json -->\n");
  EXPECT_TRUE(fs::exists(target / "vellumor.json"));
  EXPECT_FALSE(fs::exists(target / "pdf.json"));
  EXPECT_FALSE(fs::exists(target / "note.md"));
  EXPECT_EQ(testing::readText(target / "assets/noise.bin"), noise);
  const fs::path pdf = target / "source/note.pdf";
  EXPECT_LT(fs::file_size(pdf), 64u << 10);  // the archive left the file, not only its listing
  // Page 0: the 3 from before and the later foreign one stay, ours goes; page 1 loses all.
  auto [annots, embedded] = contentsOf(pdf);
  EXPECT_EQ(annots, (std::vector<int>{4, 0}));
  EXPECT_EQ(embedded, (std::vector<std::string>{"other.txt"}));
  EXPECT_FALSE(fs::exists(target / "source/note.pdf.adopted"));  // someone else wrote since

  // Other programs read the result: boxes restored, embedded files listed.
  auto check = testing::qpdfCheck(pdf);
  EXPECT_EQ(check.status, 0) << check.out;
  auto info = testing::run("pdfinfo -box " + testing::quoted(pdf));
  const auto media = info.out.find("MediaBox:");
  ASSERT_NE(media, std::string::npos) << info.out;
  // Only the MediaBox line is searched, since another box with the same numbers would otherwise
  // satisfy the check.
  const std::string line = info.out.substr(media, info.out.find('\n', media) - media);
  EXPECT_NE(line.find(" 0.00     0.00   612.00   792.00"), std::string::npos) << line;
  auto detach = testing::run("pdfdetach -list " + testing::quoted(pdf));
  EXPECT_NE(detach.out.find("1 embedded files"), std::string::npos) << detach.out;
}

TEST_F(UnpackTest, WritesTheMarkerWhenNothingForeignIsLeft) {
  // The marker depends on foreign annotations at or above the "before" count. The three squares
  // lie below it and are not looked at, so they do not prevent the marker.
  Note note{noteFiles(R"({"v":1,"boxes":{},"before":{"0":3},"attachments":[]})")};
  note.foreignAfter = false;
  const fs::path target = dir_ / "clean";
  auto r = unpackBytes(makeNotePdf(note), target);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(testing::readText(target / "source/note.pdf.adopted"), "");
  EXPECT_EQ(contentsOf(target / "source/note.pdf").first, (std::vector<int>{3, 0}));
}

TEST_F(UnpackTest, UnpacksAttachedNotesAndSkipsBadMembers) {
  Note inner{noteFiles(R"({"v":1})")};
  const Bytes innerPdf = makeNotePdf(inner);
  // Only the first member can be unpacked. "a/b" is a safe path but a folder must be a single
  // segment, Gone.pdf is not embedded, and Plain.pdf is too short to open as a PDF. Each of these
  // is skipped without failing the outer note.
  Note outer{noteFiles(R"({"v":1,"attachments":[{"folder":"Lab","file":"Lab.pdf"},{"folder":"a/b","file":"Lab.pdf"},)"
                       R"({"folder":"Gone","file":"Gone.pdf"},{"folder":"Plain","file":"Plain.pdf"}]})")};
  outer.extra = {{"Lab.pdf", innerPdf}, {"Plain.pdf", Bytes{'%', 'P', 'D', 'F'}}};
  const fs::path target = dir_ / "outer";
  auto r = unpackBytes(makeNotePdf(outer), target);
  ASSERT_TRUE(r && *r) << (r ? "" : r.error().message);
  EXPECT_TRUE(fs::exists(target / ".attachments/Lab/vellumor.json"));
  EXPECT_TRUE(fs::exists(target / ".attachments/Lab/source/note.pdf"));
  EXPECT_FALSE(fs::exists(target / ".attachments/a"));
  EXPECT_FALSE(fs::exists(target / ".attachments/Gone"));
  EXPECT_FALSE(fs::exists(target / ".attachments/Plain"));
  // The attached PDFs leave the note's source PDF.
  EXPECT_TRUE(contentsOf(target / "source/note.pdf").second.empty());
}

TEST_F(UnpackTest, BadContentGivesFalseAndWritesNothing) {
  const std::string info = R"({"v":1})";
  Manifest unsafeSrc = twoPages();
  unsafeSrc.pages[1].src = "source/../../x.pdf";
  Manifest unsafeSide = twoPages();
  // The side page hangs off its page entry and is not in the page list, so its paths need a check
  // of their own.
  unsafeSide.pages[0].side = std::make_shared<PageEntry>(PageEntry::sideOf("aaaaaaaa"));
  std::const_pointer_cast<PageEntry>(unsafeSide.pages[0].side)->md = "/abs.md";
  struct Case {
    const char* what;
    Files files;
  };
  // Replaces the content of a file that is there, or appends the file if it is not, so every other
  // file of the case stays valid.
  auto with = [&](const std::string& name, const std::string& bytes) {
    Files f = noteFiles(info);
    for (auto& [n, b] : f)
      if (n == name) b = bytes;
    if (std::none_of(f.begin(), f.end(), [&](auto& e) { return e.first == name; })) f.emplace_back(name, bytes);
    return f;
  };
  auto without = [&](const std::string& name) {
    Files f = noteFiles(info);
    std::erase_if(f, [&](auto& e) { return e.first == name; });
    return f;
  };
  const std::vector<Case> cases = {
      {"no manifest", without("vellumor.json")},
      {"no pdf.json", without("pdf.json")},
      {"manifest not JSON", with("vellumor.json", "{")},
      {"manifest not UTF-8", with("vellumor.json", "{\"pages\":[],\"title\":\"\xff\"}")},
      {"pages not a list", with("vellumor.json", R"({"pages":{}})")},
      {"title not a text", with("vellumor.json", R"({"pages":[],"title":3})")},
      {"unsafe src", with("vellumor.json", unsafeSrc.toJsonText())},
      {"unsafe side page", with("vellumor.json", unsafeSide.toJsonText())},
      {"pdf.json not an object", with("pdf.json", "[1]")},
      {"bad before", with("pdf.json", R"({"before":{"0":"x"}})")},
      {"ink file not an object", with("pages/x.ink.json", "[]")},
      {"unsafe picture", with("pages/x.ink.json", R"({"pictures":[{"id":"p","s":"../a.png","r":[0,0,1,1]}]})")},
      {"bad picture", with("pages/x.ink.json", R"({"pictures":[{"id":"p","s":"a.png"}]})")},
      {"unsafe entry", with("a/../b", "x")},
  };
  // The cases can share one target because none may create it: the checks come before the first
  // folder is made.
  for (const Case& c : cases) {
    const fs::path target = dir_ / "t";
    auto r = unpackBytes(makeNotePdf(Note{c.files}), target);
    // Bad content is reported as the value false. An error result is kept for failures such as
    // writing or a password.
    ASSERT_TRUE(r) << c.what << ": " << r.error().message;
    EXPECT_FALSE(*r) << c.what;
    EXPECT_FALSE(fs::exists(target)) << c.what;
  }
}

TEST_F(UnpackTest, PlainDamagedOrMissingPdfsHoldNoNote) {
  const Bytes plain = worker_.submit(pdf::Priority::Visible, [](pdf::Session& s) {
    auto h = s.create();
    EXPECT_TRUE(s.document(*h)->insertBlankPage(0, 100, 100));
    // An embedded archive under another name is not taken for a note.
    auto i = s.document(*h)->addAttachment(u"other.zip");
    EXPECT_TRUE(s.document(*h)->setAttachmentBytes(*i, Bytes{'P', 'K'}));
    auto out = *s.document(*h)->saveToBytes();
    s.close(*h);
    return out;
  }).get();
  // The first PDF opens but lacks the note archive; the other two do not open at all. Both ways
  // end in false.
  for (const Bytes& b : {plain, Bytes{'h', 'e', 'l', 'l', 'o'}, Bytes{}}) {
    auto r = unpackBytes(b, dir_ / "t");
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_FALSE(fs::exists(dir_ / "t"));
  }
  // A path that cannot be opened also counts as holding no note; among open failures, only a
  // password is reported as an error.
  auto missing = unpackNote(worker_, dir_ / "nope.pdf", dir_ / "t");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

}  // namespace
}  // namespace vellumor::notes
