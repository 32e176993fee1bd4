/*
 * Tests for attachments and for the ways of saving: full, incremental, to memory and to a file.
 * The fixture holds just a context; each test opens its own documents and usually judges a save by
 * opening the result again. Incremental saves are also compared byte by byte with what came
 * before, and failed saves with the file that was already there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "fixtures.h"
#include "pdf/document.h"

namespace vellumor::pdf {
namespace {

using test::TempDir;

class PdfAttachSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { ctx = std::move(*Context::create()); }
  // A failed open is recorded as a test failure and gives null.
  std::unique_ptr<WorkerDocument> open(std::vector<std::uint8_t> bytes) {
    auto d = WorkerDocument::openBytes(*ctx, std::move(bytes));
    EXPECT_TRUE(d) << (d ? "" : d.error().message);
    return d ? std::move(*d) : nullptr;
  }
  std::vector<std::u16string> names(WorkerDocument& d) {
    std::vector<std::u16string> out;
    for (int i = 0; i < d.attachmentCount(); ++i) out.push_back(*d.attachmentName(i));
    return out;
  }
  std::unique_ptr<Context> ctx;
};

TEST_F(PdfAttachSaveTest, AttachmentsAddReadReplaceAndDelete) {
  auto d = open(test::makeTextPdf({{612, 792}}));
  EXPECT_EQ(d->attachmentCount(), 0);
  EXPECT_FALSE(d->attachmentName(0));
  // One large and one tiny payload, so the contents cannot be mixed up after sorting.
  const std::vector<std::uint8_t> zip(100000, 0x5A), md = {'#', ' ', 'h', 'i'};
  auto z = d->addAttachment(u"vellumor.zip");
  ASSERT_TRUE(z);
  // The index is used at once, because a later add can shift it: note.md sorts first and moves
  // vellumor.zip from 0 to 1.
  ASSERT_TRUE(d->setAttachmentBytes(*z, zip));
  auto m = d->addAttachment(u"note.md");
  ASSERT_TRUE(m);
  ASSERT_TRUE(d->setAttachmentBytes(*m, md));
  // This attachment never gets bytes; after reopening it is still listed and reads as empty. Its
  // name sorts last because Ä has a higher code than any ASCII letter.
  auto e = d->addAttachment(u"Ärger.pdf");
  ASSERT_TRUE(e);
  EXPECT_FALSE(d->addAttachment(u""));
  // Tree order is sorted by name.
  EXPECT_EQ(names(*d), (std::vector<std::u16string>{u"note.md", u"vellumor.zip", u"Ärger.pdf"}));

  auto again = open(*d->saveToBytes());
  ASSERT_EQ(again->attachmentCount(), 3);
  EXPECT_EQ(*again->attachmentBytes(0), md);
  EXPECT_EQ(*again->attachmentBytes(1), zip);
  EXPECT_TRUE(again->attachmentBytes(2)->empty());
  EXPECT_FALSE(again->attachmentBytes(3));

  // A name that is there already is refused and changes nothing.
  EXPECT_FALSE(again->addAttachment(u"note.md"));
  EXPECT_EQ(again->attachmentCount(), 3);
  EXPECT_EQ(*again->attachmentBytes(0), md);

  // Index 1 is vellumor.zip; the entry after it moves down from 2 to 1.
  ASSERT_TRUE(again->deleteAttachment(1));
  EXPECT_FALSE(again->deleteAttachment(5));
  EXPECT_EQ(names(*again), (std::vector<std::u16string>{u"note.md", u"Ärger.pdf"}));
}

TEST_F(PdfAttachSaveTest, IncrementalUpdateAppendsToTheOriginalBytes) {
  const auto original = test::makeTextPdf({{612, 792}});
  auto d = open(original);
  {
    // The inner scope lets go of the page and annotation before the save. A page still held would
    // make a second incremental save fail, as tested further down.
    auto p = d->loadPage(0);
    auto a = (*p)->createAnnot(AnnotSubtype::Ink);
    const Point pts[] = {{10, 10}, {20, 20}};
    a->addInkStroke(pts);
    a->setStringValue("T", u"Vellumor");
  }
  auto bytes = d->saveIncrementalToBytes();
  ASSERT_TRUE(bytes) << bytes.error().message;
  ASSERT_GT(bytes->size(), original.size());
  EXPECT_TRUE(std::equal(original.begin(), original.end(), bytes->begin()));
  // Only the appended part is searched, since the original bytes have an end marker of their own.
  // /Prev links the new cross-reference section to the earlier one.
  std::string tail(bytes->begin() + static_cast<long>(original.size()), bytes->end());
  EXPECT_NE(tail.find("/Prev"), std::string::npos);
  EXPECT_NE(tail.find("%%EOF"), std::string::npos);

  auto again = open(*bytes);
  // No repair means the reader could follow the cross-reference chain as written.
  EXPECT_FALSE(again->wasRepaired());
  auto p = again->loadPage(0);
  ASSERT_EQ((*p)->annotCount(), 1);
  EXPECT_EQ((*p)->annot(0)->stringValue("T"), u"Vellumor");

  // A second update goes after the first, keeping the first one's bytes.
  ASSERT_TRUE(d->insertBlankPage(1, 100, 100));
  auto second = d->saveIncrementalToBytes();
  ASSERT_TRUE(second) << second.error().message;
  // The comparison is with the first update's output, not the original, so both earlier layers
  // must be intact.
  EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), second->begin()));
  auto both = open(*second);
  EXPECT_FALSE(both->wasRepaired());
  EXPECT_EQ(both->pageCount(), 2);
  EXPECT_EQ((*both->loadPage(0))->annotCount(), 1);

  // Saved while a page was open: that update is fine, a later one is refused.
  {
    // The page stays open across both saves. The first succeeds; the second is refused as
    // Unsupported, while a full save still works afterwards.
    auto held = d->loadPage(0);
    ASSERT_TRUE(d->insertBlankPage(2, 100, 100));
    ASSERT_TRUE(d->saveIncrementalToBytes());
    auto blocked = d->saveIncrementalToBytes();
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, ErrorKind::Unsupported);
  }
  EXPECT_TRUE(d->saveToBytes());

  // A document created from nothing has no earlier file bytes that an update could be appended to.
  auto fresh = WorkerDocument::create(*ctx);
  ASSERT_TRUE(fresh);
  EXPECT_EQ((*fresh)->saveIncrementalToBytes().error().kind, ErrorKind::Unsupported);
}

TEST_F(PdfAttachSaveTest, SavesGoThroughATemporaryFileAndKeepTheOldOneOnFailure) {
  TempDir dir;
  const std::string path = dir.file("note.pdf");
  test::writeFile(path, test::makeTextPdf({{612, 792}}));
  auto d = WorkerDocument::open(*ctx, path);
  ASSERT_TRUE(d);
  ASSERT_TRUE((*d)->insertBlankPage(1, 100, 100));
  ASSERT_TRUE((*d)->saveIncremental(path));
  // After a successful save the temporary file next to the target must be gone.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  auto reread = WorkerDocument::open(*ctx, path);
  ASSERT_TRUE(reread);
  EXPECT_EQ((*reread)->pageCount(), 2);

  ASSERT_TRUE((*d)->saveCopy(dir.file("copy.pdf")));
  EXPECT_EQ((*WorkerDocument::open(*ctx, dir.file("copy.pdf")))->pageCount(), 2);

  // A folder that cannot be written (root writes anyway): the error is a value and the target
  // stays as it was.
  if (::geteuid() != 0) {
    const auto before = test::readFile(path);
    ::chmod(dir.path.c_str(), 0500);
    // Mode 0500 takes away write permission on the folder, so no temporary file can be created in
    // it.
    auto failed = (*d)->saveCopy(path);
    ::chmod(dir.path.c_str(), 0700);
    // The folder's permissions are restored before this check, because a failing ASSERT returns at
    // once and would leave it read-only.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, ErrorKind::Io);
    EXPECT_EQ(test::readFile(path), before);
  }
  // Read again here because the copy above exists only inside the branch that root skips.
  const auto before = test::readFile(path);
  auto missingDir = (*d)->saveCopy(dir.file("no/such/dir/x.pdf"));
  ASSERT_FALSE(missingDir);
  EXPECT_EQ(missingDir.error().kind, ErrorKind::Io);
  // A failed incremental save leaves neither a changed target nor a temporary file.
  auto notThere = (*d)->saveIncremental(dir.file("no/such/dir/y.pdf"));
  ASSERT_FALSE(notThere);
  // The save must not create the missing parent folders on its way to failing.
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
  EXPECT_EQ(test::readFile(path), before);
}

// A full save writes annotation dictionaries compactly with sorted keys and a classic
// cross-reference table; byte-level revisions of saved files depend on this layout.
TEST_F(PdfAttachSaveTest, FullSaveLayoutOfAnnotations) {
  auto d = open(test::makeTextPdf({{612, 792}}));
  {
    // The page and annotation go out of scope before the document is written.
    auto p = d->loadPage(0);
    auto f = (*p)->createAnnot(AnnotSubtype::FreeText);
    f->setRect(Rect{300, 600, 500, 640});
    f->setStringValue("VellumorText", u"hi");
    f->setStringValue("Contents", u"hi");
    f->setStringValue("T", u"Vellumor");
    f->setFlags(4);
    f->setAppearance(u"BT /F1 12 Tf 300 620 Td (hi) Tj ET");
  }
  auto bytes = d->saveToBytes();
  ASSERT_TRUE(bytes);
  std::string text(bytes->begin(), bytes->end());
  // The compact form has no space between a key and the dictionary after it. Later searches start
  // at this offset, so they skip anything before this annotation's /AP.
  const auto ap = text.find("/AP<</N ");
  ASSERT_NE(ap, std::string::npos);
  const auto rect = text.find("/Rect[300 600 500 640]", ap);
  const auto sub = text.find("/Subtype/FreeText", ap);
  ASSERT_NE(rect, std::string::npos);
  ASSERT_NE(sub, std::string::npos);
  // Sorted keys put /AP first, then /Rect, /Subtype and /VellumorText.
  EXPECT_LT(rect, sub);
  EXPECT_LT(sub, text.find("/VellumorText", ap));
  // The distance limit makes it likely that both keys belong to the same dictionary and not to a
  // later object.
  EXPECT_LT(sub - ap, 4000u);
  // A file with a cross-reference stream has no trailer keyword, so finding it on its own line
  // shows the classic table.
  EXPECT_NE(text.find("\ntrailer\n"), std::string::npos);
  EXPECT_NE(text.find("startxref"), std::string::npos);
}

}  // namespace
}  // namespace vellumor::pdf
