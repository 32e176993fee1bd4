#include "base/process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace vellumor::base {
namespace {

TEST(Process, PassesArgumentsVerbatimAndReportsExitAndErrors) {
  // Arguments reach the program as they are: no shell sees the quote or the semicolon.
  const std::string input = "abc";
  ProcessResult r = runProcess({"sh", "-c", "read x; [ \"$x\" = abc ] && echo \"$1\" >&2; exit 7", "sh",
                                "it's; fine"},
                               &input, true);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(r.standardError, "it's; fine\n");

  ProcessResult missing = runProcess({"/nonexistent/program"});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(runProcess({}).started);
}

TEST(Process, AChildThatStopsReadingDoesNotKillUs) {
  const std::string big(1 << 20, 'x');
  ProcessResult r = runProcess({"true"}, &big);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
}

// A started program runs on its own, is nobody's child here (nothing is left to reap), and a
// program that cannot be started says so.
TEST(Process, StartedProgramsRunOnTheirOwnAndLeaveNoChild) {
  const std::filesystem::path mark =
      std::filesystem::temp_directory_path() / ("vellumor-detached-" + std::to_string(getpid()));
  std::filesystem::remove(mark);
  ASSERT_TRUE(startDetached({"sh", "-c", "echo \"$1\" > \"$2\"", "sh", "it's; here", mark.string()}));
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(mark, ec);
    if (!ec && size > 0) break;
    usleep(10000);
  }
  std::ifstream in(mark);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "it's; here");
  std::filesystem::remove(mark);
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  EXPECT_FALSE(startDetached({"/nonexistent/program"}));
  EXPECT_FALSE(startDetached({}));
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

}  // namespace
}  // namespace vellumor::base
