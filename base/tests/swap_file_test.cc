/*
 * Exercises the swap on real files in a temporary folder: retries, replacement, leftover temporary
 * files, failed writes and a process killed while saving. Attempts and pauses are counted through
 * hooks around the real rename, so the retry tests wait only where the real delay is measured. The
 * last test uses fork() and SIGKILL to check that the target holds one whole version after each
 * kill.
 */
#include "base/swap_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "testing/temp_dir.h"

namespace vellumor::base {
namespace {

namespace fs = std::filesystem;
using vellumor::testing::readText;
using vellumor::testing::TempDir;
using vellumor::testing::writeText;

// Counts the attempts while the real rename does the work.
struct CountingHooks {
  int attempts = 0;
  int pauses = 0;
  std::function<void(int)> onPause;
  // The lambdas keep a pointer to this object, so it has to outlive the hooks. real is captured by
  // value because the local ends with this call.
  detail::SwapHooks hooks() {
    auto real = detail::realSwapHooks();
    return {[this, real](const fs::path& a, const fs::path& b) {
              ++attempts;
              return real.rename(a, b);
            },
            [this] {
              ++pauses;
              // The pause number starts at 1, which lets a test change the disk between two chosen
              // attempts.
              if (onPause) onPause(pauses);
            }};
  }
};

TEST(SwapFile, UnrenamableTargetGivesUpAfterElevenAttempts) {
  TempDir dir;
  const auto target = dir / "page.ink.json";
  // rename() cannot put a file over a directory, so each attempt fails the same way, even when the
  // tests run as root.
  writeText(target / "inside", "a folder in the way cannot be replaced by a file");
  const auto tmp = dir / "page.ink.json.tmp";
  writeText(tmp, "new");

  CountingHooks counting;
  auto r = detail::swapWith(tmp, target, counting.hooks());
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(counting.attempts, 11);
  EXPECT_EQ(counting.pauses, 10);
  EXPECT_EQ(readText(tmp), "new") << "the temporary file stays";
  EXPECT_TRUE(fs::is_directory(target));

  // With the real pauses: ten waits of 50 ms.
  const auto start = std::chrono::steady_clock::now();
  // The failed swap above left tmp in place, so it serves again here.
  EXPECT_FALSE(SwapFile::swapFor(tmp, target));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(SwapFile, SucceedsOnceTheTargetIsFree) {
  TempDir dir;
  const auto target = dir / "vellumor.json";
  writeText(target / "blocker", "");
  const auto tmp = dir / "vellumor.json.tmp";
  writeText(tmp, "{}");
  CountingHooks counting;
  counting.onPause = [&](int pause) {
    // Attempts one and two fail, the folder goes during the second pause, and the third rename
    // succeeds.
    if (pause == 2) fs::remove_all(target);
  };
  ASSERT_TRUE(detail::swapWith(tmp, target, counting.hooks()));
  EXPECT_EQ(counting.attempts, 3);
  EXPECT_EQ(readText(target), "{}");
  EXPECT_FALSE(fs::exists(tmp));
}

TEST(SwapFile, WriteReplacesAndCreatesFolders) {
  TempDir dir;
  const auto target = dir / "deep/er/file.json";
  ASSERT_TRUE(SwapFile::write(target, "one"));
  ASSERT_TRUE(SwapFile::write(target, "two"));
  EXPECT_EQ(readText(target), "two");
  EXPECT_FALSE(fs::exists(dir / "deep/er/file.json.tmp"));
}

TEST(SwapFile, LeftoverTwinIsReplacedNeverFollowed) {
  TempDir dir;
  const auto target = dir / "a.json";
  const auto victim = dir / "victim";
  writeText(victim, "untouched");
  fs::create_symlink(victim, dir / "a.json.tmp");
  ASSERT_TRUE(SwapFile::write(target, "new"));
  EXPECT_EQ(readText(victim), "untouched");
  EXPECT_EQ(readText(target), "new");
  EXPECT_FALSE(fs::is_symlink(target));
}

TEST(SwapFile, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const auto target = dir / "a.json";
  ASSERT_TRUE(SwapFile::write(target, "old"));
  // The twin's place is taken by a non-empty folder: the write itself fails.
  writeText(dir / "a.json.tmp/x", "");
  // unlink() does not remove a directory, so write() returns an error before it touches the
  // target.
  auto r = SwapFile::write(target, "new");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(readText(target), "old");
}

TEST(SwapFile, CommitFlushesAnotherWritersTwinAndCleansUpOnFailure) {
  TempDir dir;
  const auto target = dir / "note.pdf";
  writeText(dir / "note.pdf.tmp", "%PDF");
  ASSERT_TRUE(SwapFile::commit(dir / "note.pdf.tmp", target));
  EXPECT_EQ(readText(target), "%PDF");
  // A twin that is not there cannot be committed, and the target stays.
  auto r = SwapFile::commit(dir / "gone.tmp", target);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(readText(target), "%PDF");
}

// A child saves big versions of one file over and over and is killed at a random moment;
// the file must always be one whole version.
TEST(SwapFile, KilledMidSaveLeavesOldOrNewNeverTorn) {
  TempDir dir;
  const auto target = dir / "page.ink.json";
  constexpr std::size_t kSize = 2 << 20;
  // Each version is a single letter repeated, so a file mixed from two neighbouring versions shows
  // a second letter. The letters wrap around: n = 27 gives 'b' again, like n = 1.
  auto version = [](int n) { return std::string(kSize, static_cast<char>('a' + n % 26)); };
  ASSERT_TRUE(SwapFile::write(target, version(0)));

  std::mt19937 rng(1234);
  int killedMidWrite = 0;
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 1;; ++n) {
        // _exit() skips destructors, so the child does not remove the folder the parent still
        // uses. Status 3 is a normal exit, which the WIFSIGNALED check in the parent reports as a
        // failure.
        if (!SwapFile::write(target, version(n))) ::_exit(3);
      }
    }
    ::usleep(2000 + rng() % 40000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: " << status;
    // A temporary file still present means the kill came before the rename; the next child's
    // write() removes it.
    killedMidWrite += fs::exists(dir / "page.ink.json.tmp");

    const auto text = readText(target);
    ASSERT_TRUE(text.has_value());
    ASSERT_EQ(text->size(), kSize) << "round " << round;
    ASSERT_EQ(text->find_first_not_of((*text)[0]), std::string::npos) << "torn in round " << round;
  }
  EXPECT_GT(killedMidWrite, 0) << "no kill landed while a version was being written";
}

}  // namespace
}  // namespace vellumor::base
