/*
 * Checks the timing log kept by Trace and the fixed flag set returned by lab(). Trace holds its
 * state for the whole process, so the fixture resets it around a test and swaps the stopwatch for
 * a variable that the test sets by hand. The report tests split the text into lines and compare
 * them by index, so adding or moving a header line changes those numbers.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "shell/lab.h"
#include "shell/trace.h"
#include "test_support.h"

namespace vellumor::shell {
namespace {

using testing::ScopedEnv;

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock lambda captures this fixture. TearDown must therefore reset Trace again, or it
    // would keep a callable that refers to a destroyed object.
    Trace::resetForTests([this] { return nowMs; });
  }
  void TearDown() override { Trace::resetForTests(); }
  int64_t nowMs = 0;
};

TEST_F(TraceTest, LinesArePaddedToSixCharactersAndNeverCut) {
  nowMs = 12;
  Trace::note("text");
  nowMs = 1234567;
  Trace::note("late");
  ASSERT_EQ(Trace::lines().size(), 2u);
  // Four spaces and "12" fill the six characters; the seven digits of 1234567 are kept whole.
  EXPECT_EQ(Trace::lines()[0], "    12 ms  text");
  EXPECT_EQ(Trace::lines()[1], "1234567 ms  late");
  EXPECT_EQ(Trace::pad(0), "     0");
  EXPECT_EQ(Trace::pad(123456), "123456");
}

TEST_F(TraceTest, OnceWritesATextOnceNoteEveryTime) {
  Trace::once("app started");
  Trace::once("app started");
  Trace::note("tick");
  Trace::note("tick");
  // Two once() calls give one line and two note() calls give two, so three in all.
  ASSERT_EQ(Trace::lines().size(), 3u);
  EXPECT_EQ(Trace::lines()[0], "     0 ms  app started");
}

TEST_F(TraceTest, KeepsAtMost120LinesAndTheReportListsThemAfterItsHeader) {
  for (int i = 0; i < 121; ++i) Trace::note("line " + std::to_string(i));
  ASSERT_EQ(Trace::lines().size(), 120u);
  EXPECT_EQ(Trace::lines().back(), "     0 ms  line 119");
  // A full list also stops once; its text is not marked as seen.
  Trace::once("late milestone");
  EXPECT_EQ(Trace::lines().size(), 120u);

  std::vector<std::string> report = splitLines(Trace::report());
  // Five header lines and one blank line come before the log, so the first entry has index 6.
  ASSERT_EQ(report.size(), 6u + 120u);
  EXPECT_EQ(report[0], "Vellumor timing details");
  EXPECT_EQ(report[5], "");
  EXPECT_EQ(report[6], "     0 ms  line 0");
  EXPECT_EQ(report.back(), "     0 ms  line 119");
}

TEST_F(TraceTest, FramesCountWholeMillisecondsAndSlowIsOverSixteen) {
  EXPECT_TRUE(Trace::hookFrames({}));
  // The empty callback above already took the single registration, so this one must be refused
  // without being run.
  EXPECT_FALSE(Trace::hookFrames([](auto) { ADD_FAILURE() << "registered twice"; }));
  // An entry holds build start, build finish, raster start and raster finish in microseconds. The
  // second raster runs from 100 to 40100, which is 40 ms.
  Trace::onFrameTimings({
      {0, 16900, 0, 1000},      // 16.9 ms build: 16, not slow
      {0, 17000, 100, 40100},   // 17.0 ms build: slow; 40 ms raster: slow
      {0, 3000, 0, 16999},      // raster 16.999 ms: 16
  });
  EXPECT_EQ(Trace::frames(), 3);
  EXPECT_EQ(Trace::slowBuilds(), 1);
  EXPECT_EQ(Trace::slowRasters(), 1);
  EXPECT_EQ(Trace::maxBuild(), 17);
  EXPECT_EQ(Trace::maxRaster(), 40);
}

TEST_F(TraceTest, ReportLinesWithoutWindowAndWithoutSessionVariables) {
  ScopedEnv a("XDG_SESSION_TYPE", std::nullopt), b("XDG_CURRENT_DESKTOP", std::nullopt),
      c("GDK_BACKEND", std::nullopt), d("LIBGL_ALWAYS_SOFTWARE", std::nullopt);
  Trace::hookFrames({});
  Trace::onFrameTimings({{0, 20000, 0, 5000}});
  Trace::viewChanges = 3;
  nowMs = 2540;
  Trace::note("first frame drawn");
  std::vector<std::string> report = splitLines(Trace::report());
  // Five header lines, the blank line and one note make seven.
  ASSERT_EQ(report.size(), 7u);
  EXPECT_EQ(report[1].rfind("version 0.4.1, linux Linux ", 0), 0u) << report[1];
  EXPECT_TRUE(report[2].rfind("cpu cores ", 0) == 0 && report[2].ends_with(", window ?")) << report[2];
  EXPECT_EQ(report[3], "session -, desktop -, gdk backend -, software GL -");
  // 2540 ms on the test clock prints as 2.5 s.
  EXPECT_EQ(report[4],
            "running for 2.5 s: 1 frames, build over 16 ms: 1 (max 20 ms), raster over 16 ms: 0 (max 5 ms), "
            "view changes: 3");
  EXPECT_EQ(report[6], "  2540 ms  first frame drawn");
}

TEST_F(TraceTest, ReportNamesTheWindowAndTheSessionVariables) {
  ScopedEnv a("XDG_SESSION_TYPE", "wayland"), b("XDG_CURRENT_DESKTOP", "GNOME"), c("GDK_BACKEND", "x11"),
      d("LIBGL_ALWAYS_SOFTWARE", "1");
  // The sizes are rounded to whole pixels, 2560.4 to 2560 and 1439.6 to 1440, while the scale
  // keeps its decimals.
  std::vector<std::string> report = splitLines(Trace::report(WindowFacts{2560.4, 1439.6, 2.0}));
  EXPECT_TRUE(report[2].ends_with(", window 2560x1440 px, scale 2.0")) << report[2];
  EXPECT_EQ(report[3], "session wayland, desktop GNOME, gdk backend x11, software GL 1");
  report = splitLines(Trace::report(WindowFacts{1600, 900, 1.25}));
  EXPECT_TRUE(report[2].ends_with(", window 1600x900 px, scale 1.25")) << report[2];
}

TEST(LabTest, FlagsAreFixedAndAnUnknownFlagFails) {
  EXPECT_TRUE(lab()["sheet"]);
  EXPECT_TRUE(lab()["designC"]);
  EXPECT_TRUE(lab().designC());
  EXPECT_EQ(lab().flags().size(), 2u);
  // The lookup is case-sensitive, so "Sheet" is as unknown as "other".
  EXPECT_THROW(lab()["Sheet"], std::out_of_range);
  EXPECT_THROW(lab()["other"], std::out_of_range);
}

}  // namespace
}  // namespace vellumor::shell
