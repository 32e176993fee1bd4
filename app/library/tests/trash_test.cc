/*
 * Drives the library's trash on real files in a temporary folder, under a clock the tests set by
 * hand. The tests mostly move items into the trash, then compare the listing, the recorded places
 * and the restored paths with fixed expectations. Where a case needs an exact stamp or an odd
 * entry, the test writes straight into the trash folder instead. Stamps come from the clock, so a
 * test that depends on order or age moves the clock or computes the stamp from it.
 */
#include <gtest/gtest.h>

#include "library.h"
#include "test_support.h"

namespace vellumor::library {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::TempDir;
using testing::writeText;

// Members initialise in declaration order: the library takes its root from the temporary folder,
// so the folder must stay declared first.
class Trash : public ::testing::Test {
 protected:
  TempDir dir;
  std::int64_t now = 1767225600000;
  // The clock reads the field at each call, so a test moves time forward simply by changing it.
  Library lib{dir.path, [this] { return now; }};
};

TEST_F(Trash, DeletingRecordsThePlaceAndTheListingShowsIt) {
  writeText(dir.path / "Physics/Waves.pdf", "w");
  auto entry = lib.trashItem(dir.path / "Physics/Waves.pdf");
  ASSERT_TRUE(entry);
  const std::string stamped = std::to_string(now) + "-Waves.pdf";
  EXPECT_EQ(*entry, lib.trash() / stamped);
  EXPECT_EQ(*readText(lib.placesFile()), "{\"" + stamped + "\":\"Physics\"}");

  // A later stamp gives the listing a definite order, newest first.
  now += 5;
  fs::create_directories(dir.path / "Chemistry");
  ASSERT_TRUE(lib.trashItem(dir.path / "Chemistry"));
  // No number stands before a dash here, so the listing must pass over this entry and count three.
  fs::create_directories(lib.trash() / "junk");
  fs::create_directories(lib.trash() / (std::to_string(now + 9) + "-Folder.pdf"));

  auto listed = lib.trashed();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].name, "Folder.pdf");  // a folder keeps its ending
  EXPECT_EQ((*listed)[1].name, "Chemistry");
  EXPECT_EQ((*listed)[1].place, "");
  EXPECT_EQ((*listed)[2].name, "Waves");
  EXPECT_EQ((*listed)[2].place, "Physics");
  EXPECT_EQ((*listed)[2].deletedMillis, now - 5);
}

// Both deletions want the same stamped name, so the second must get another one rather than
// replace the first.
TEST_F(Trash, TwoSameNamedItemsInOneMillisecondBothSurvive) {
  writeText(dir.path / "A/Waves.pdf", "a");
  writeText(dir.path / "B/Waves.pdf", "b");
  auto first = lib.trashItem(dir.path / "A/Waves.pdf");
  auto second = lib.trashItem(dir.path / "B/Waves.pdf");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(*readText(*first), "a");
  EXPECT_EQ(*readText(*second), "b");
  auto listed = lib.trashed();
  ASSERT_EQ(listed->size(), 2u);
  auto restoredA = lib.restoreTrashed((*listed)[1]);
  auto restoredB = lib.restoreTrashed((*listed)[0]);
  ASSERT_TRUE(restoredA && restoredB);
  // Both come back as exactly Waves.pdf, so whatever tells the two entries apart has to sit in the
  // stamp, which restoring strips, and not in the name.
  EXPECT_EQ(*readText(dir.path / "A/Waves.pdf"), "a");
  EXPECT_EQ(*readText(dir.path / "B/Waves.pdf"), "b");
}

TEST_F(Trash, RestoreKeepsDashesAndFindsAFreeName) {
  fs::create_directories(dir.path / "plan-b");
  fs::create_directories(dir.path / "Subject/Maths");
  ASSERT_TRUE(lib.trashItem(dir.path / "plan-b"));
  ASSERT_TRUE(lib.trashItem(dir.path / "Subject/Maths"));
  fs::create_directories(dir.path / "Subject/Maths");  // the place is taken again
  auto listed = lib.trashed();
  ASSERT_EQ(listed->size(), 2u);
  // Both items were deleted in the same millisecond, so the loop tells them apart by name and
  // doesn't rely on their order.
  for (const Trashed& t : *listed) {
    auto back = lib.restoreTrashed(t);
    ASSERT_TRUE(back) << back.error().message;
    if (t.name == "plan-b") EXPECT_EQ(*back, dir.path / "plan-b");
    else EXPECT_EQ(*back, dir.path / "Subject/Maths 2");
  }
}

TEST_F(Trash, RestoreGoesToTheRootWhenThePlaceIsGoneOrUnsafe) {
  TempDir outside;
  fs::create_directories(dir.path / "Gone");
  writeText(dir.path / "A.pdf", "1");
  writeText(dir.path / "B.pdf", "2");
  writeText(dir.path / "C.pdf", "3");
  writeText(dir.path / "Gone/D.pdf", "4");
  auto a = lib.trashItem(dir.path / "A.pdf");
  auto b = lib.trashItem(dir.path / "B.pdf");
  auto c = lib.trashItem(dir.path / "C.pdf");
  auto d = lib.trashItem(dir.path / "Gone/D.pdf");
  // Works only after D.pdf has moved to the trash, as this call removes a folder only when it is
  // empty.
  fs::remove(dir.path / "Gone");
  const std::string rel = fs::relative(outside.path, dir.path).string();
  // Restoring by listing entry reads just the path and the place, so the name and time can stay
  // blank.
  auto restoreWith = [&](const fs::path& entry, const std::string& place) {
    return lib.restoreTrashed(Trashed{entry, "", 0, place});
  };
  EXPECT_EQ(*restoreWith(*a, rel), dir.path / "A.pdf");
  EXPECT_EQ(*restoreWith(*b, ".trash"), dir.path / "B.pdf");
  // The steps cancel out: x/.. is nothing, the next .. leaves the root, and the root's own name
  // leads back in, so the target is the root itself.
  EXPECT_EQ(*restoreWith(*c, "x/../../" + Library::name(dir.path)), dir.path / "C.pdf");
  EXPECT_EQ(*restoreWith(*d, "Gone"), dir.path / "D.pdf");
  EXPECT_TRUE(fs::is_empty(outside.path));
}

TEST_F(Trash, PlacesOfRestoredEntriesVanishAtTheNextWrite) {
  writeText(dir.path / "Physics/A.pdf", "a");
  writeText(dir.path / "Physics/B.pdf", "b");
  auto a = lib.trashItem(dir.path / "Physics/A.pdf");
  ASSERT_TRUE(lib.restore(*a, dir.path / "Physics"));
  // The file still holds the record, but reading drops keys whose entry has left the trash.
  EXPECT_TRUE(lib.places().empty());
  now += 1;
  ASSERT_TRUE(lib.trashItem(dir.path / "Physics/B.pdf"));
  // Deleting B.pdf rewrote the file from that filtered map, which is when A.pdf's record really
  // goes.
  EXPECT_EQ(readText(lib.placesFile())->find("A.pdf"), std::string::npos);
  EXPECT_EQ(lib.places().size(), 1u);
}

TEST_F(Trash, NoPlacesFileRestoresIntoTheRoot) {
  writeText(dir.path / "Physics/Waves.pdf", "w");
  ASSERT_TRUE(lib.trashItem(dir.path / "Physics/Waves.pdf"));
  fs::remove(lib.placesFile());
  auto listed = lib.trashed();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].place, "");
  EXPECT_EQ(*lib.restoreTrashed((*listed)[0]), dir.path / "Waves.pdf");
}

TEST_F(Trash, EmptyOldTrashCutsAtExactlyThirtyDays) {
  TempDir outside;
  writeText(outside.path / "precious.txt", "keep me");
  // An entry stamped exactly at the cutoff stays and one a millisecond older goes; the names below
  // sit on both sides of that edge.
  const std::int64_t cutoff = now - Library::kTrashDaysMillis;
  fs::create_directories(lib.kept());
  writeText(lib.trash() / (std::to_string(cutoff) + "-Stays.pdf"), "x");
  writeText(lib.trash() / (std::to_string(cutoff - 1) + "-Goes/note.md"), "x");
  // Links to the outside folder, one nested and one at the top, show that removal takes the link
  // and leaves its target alone.
  fs::create_directory_symlink(outside.path, lib.trash() / (std::to_string(cutoff - 1) + "-Goes/link"));
  fs::create_directory_symlink(outside.path, lib.trash() / (std::to_string(cutoff - 1) + "-Link"));
  fs::create_directories(lib.kept() / (std::to_string(cutoff - 1) + "-Old"));
  fs::create_directories(lib.kept() / (std::to_string(cutoff) + "-New"));
  writeText(lib.placesFile(), "{}");

  ASSERT_TRUE(lib.emptyOldTrash());
  EXPECT_TRUE(fs::exists(lib.trash() / (std::to_string(cutoff) + "-Stays.pdf")));
  EXPECT_FALSE(fs::exists(lib.trash() / (std::to_string(cutoff - 1) + "-Goes")));
  // Asks about the link itself, since a plain existence check follows it and would also report a
  // dangling link as gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(lib.trash() / (std::to_string(cutoff - 1) + "-Link"))));
  EXPECT_FALSE(fs::exists(lib.kept() / (std::to_string(cutoff - 1) + "-Old")));
  EXPECT_TRUE(fs::exists(lib.kept() / (std::to_string(cutoff) + "-New")));
  EXPECT_TRUE(fs::exists(lib.placesFile()));
  EXPECT_EQ(*readText(outside.path / "precious.txt"), "keep me");
}

TEST_F(Trash, ListingAMissingTrashCreatesNothing) {
  auto listed = lib.trashed();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_FALSE(fs::exists(lib.trash()));
  EXPECT_TRUE(lib.emptyOldTrash());
}

}  // namespace
}  // namespace vellumor::library
