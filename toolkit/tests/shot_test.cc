// Runs the headless screenshot tool on the test appcode and checks the PNG's pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "toolkit/canvas.h"

using namespace toolkit;

namespace {

std::string shell(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int runShot(const std::string& args) {
  std::string cmd = shell(VELLUMOR_SHOT) + " --app " + shell(TEST_APPCODE) + " " + args;
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

Image load(const std::string& path) {
  auto img = Image::load(path);
  return img ? *img : Image();
}

bool isColor(Color c, uint32_t want) {
  Color w(want);
  return std::abs(c.red() - w.red()) < 8 && std::abs(c.green() - w.green()) < 8 &&
         std::abs(c.blue() - w.blue()) < 8;
}

}  // namespace

TEST(Shot, WritesPngOfGivenSizeShowingTheScreenAfterTheFrames) {
  std::string out = ::testing::TempDir() + "/tk_shot.png";
  std::string argsFile = ::testing::TempDir() + "/tk_shot_args.txt";
  std::remove(out.c_str());
  ASSERT_EQ(runShot("--size 320x200 --scale 2 --frames 30 --time-ms 1000 --env TK_TEST_ARGS_OUT=" +
                    shell(argsFile) + " --out " + shell(out) +
                    " -- '/tmp/first note.pdf' /tmp/second.pdf"),
            0);
  Image img = load(out);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.width(), 640);
  EXPECT_EQ(img.height(), 400);
  // Blue square at (20, 60) 100 x 100 logical, on white.
  EXPECT_TRUE(isColor(img.pixel(2 * 25, 2 * 65), 0xff0000ff));
  EXPECT_TRUE(isColor(img.pixel(2 * 115, 2 * 155), 0xff0000ff));
  EXPECT_TRUE(isColor(img.pixel(2 * 125, 2 * 190), 0xffffffff));
  // After a second the green square has slid from x 0 to x 200.
  EXPECT_TRUE(isColor(img.pixel(2 * 220, 2 * 20), 0xff00ff00));
  EXPECT_TRUE(isColor(img.pixel(2 * 20, 2 * 20), 0xffffffff));
  // The arguments are drawn as dark text right of the square.
  int dark = 0;
  for (int y = 2 * 60; y < 2 * 110; ++y)
    for (int x = 2 * 140; x < 2 * 300; ++x) dark += img.pixel(x, y).red() < 100;
  EXPECT_GT(dark, 200);
  // They reached the entry exactly, in order, without the program name.
  std::ifstream in(argsFile);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "/tmp/first note.pdf\n/tmp/second.pdf");
}

TEST(Shot, EarlyFrameShowsTheAnimationStartAndDefaultSize) {
  std::string out = ::testing::TempDir() + "/tk_shot_early.png";
  ASSERT_EQ(runShot("--frames 1 --out " + shell(out)), 0);
  Image img = load(out);
  ASSERT_EQ(img.width(), 1280);
  ASSERT_EQ(img.height(), 720);
  EXPECT_TRUE(isColor(img.pixel(20, 20), 0xff00ff00));
  EXPECT_TRUE(isColor(img.pixel(220, 20), 0xffffffff));
}

TEST(Shot, ReportsBadInputAndFailingAppcode) {
  std::string out = ::testing::TempDir() + "/tk_shot_bad.png";
  EXPECT_EQ(runShot("--size 0x10 --out " + shell(out) + " 2>/dev/null"), 2);
  EXPECT_EQ(runShot("--frames 1 2>/dev/null"), 2);  // no --out
  EXPECT_EQ(runShot("--env TK_TEST_FAIL=1 --out " + shell(out) + " 2>/dev/null"), 1);
  std::string err = ::testing::TempDir() + "/tk_shot_err.txt";
  EXPECT_EQ(runShot("--env TK_TEST_THROW=1 --out " + shell(out) + " 2>" + shell(err)), 1);
  std::ifstream in(err);
  std::string message((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(message.find("no screen today"), std::string::npos) << message;
  std::string cmd = shell(VELLUMOR_SHOT) + " --app /nonexistent/lib.so --out " + shell(out) + " 2>/dev/null";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
}
