#include "base/process.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vellumor::base
