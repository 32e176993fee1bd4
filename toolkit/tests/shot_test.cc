// Runs the headless screenshot tool on the test appcode and checks the PNG's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "toolkit/canvas.h"

using namespace toolkit;

namespace {

// Quotes a string as one shell word. Inside single quotes nothing can be escaped, so each quote
// closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// args goes into the command unquoted so that callers can pass several options and redirections;
// they must put paths through shell() themselves. Returns the exit status, or -1 if the command
// did not exit normally.
int runShot(const std::string& args) {
  std::string cmd = shell(VELLUMOR_SHOT) + " --app " + shell(TEST_APPCODE) + " " + args;
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A failed load becomes a default Image, which the callers catch with their checks on isNull() or
// the size.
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
  // A picture left by an earlier run must not pass for this one's output.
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
  // Pixels are logical coordinates times the scale of 2. The square ends at (120, 160), so (115,
  // 155) is just inside its far corner and (125, 190) is outside.
  EXPECT_TRUE(isColor(img.pixel(2 * 115, 2 * 155), 0xff0000ff));
  EXPECT_TRUE(isColor(img.pixel(2 * 125, 2 * 190), 0xffffffff));
  // After a second the green square has slid from x 0 to x 200.
  EXPECT_TRUE(isColor(img.pixel(2 * 220, 2 * 20), 0xff00ff00));
  // The slider is 40 wide, so at x 200 it covers 200 to 240 and has left the place where it
  // started.
  EXPECT_TRUE(isColor(img.pixel(2 * 20, 2 * 20), 0xffffffff));
  // The arguments are drawn as dark text right of the square.
  int dark = 0;
  // The blue square has no red either and would count as dark, so the scan starts at x 140, beyond
  // its right edge at 120.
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
  // With neither size nor scale given the picture is 1280 x 720 at scale 1, so pixels equal
  // logical coordinates. A single frame leaves the slider at x 0.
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
  // The appcode returns 3 here, but the tool reports 1: the app's own code is not passed on.
  // Status 2 is kept for command lines the tool cannot use.
  EXPECT_EQ(runShot("--env TK_TEST_FAIL=1 --out " + shell(out) + " 2>/dev/null"), 1);
  std::string err = ::testing::TempDir() + "/tk_shot_err.txt";
  EXPECT_EQ(runShot("--env TK_TEST_THROW=1 --out " + shell(out) + " 2>" + shell(err)), 1);
  std::ifstream in(err);
  std::string message((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(message.find("no screen today"), std::string::npos) << message;
  // Built by hand because runShot() always names the test appcode.
  std::string cmd = shell(VELLUMOR_SHOT) + " --app /nonexistent/lib.so --out " + shell(out) + " 2>/dev/null";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
}

namespace {

// One line of the log the test appcode writes, with the fields in the order it prints them. time
// is the event's own time stamp; realMs comes from the steady clock, so only differences between
// two entries mean anything.
struct Logged {
  int kind, phase;
  double x, y, pressure;
  bool hasPressure;
  double time;
  long long realMs;
};

// Writes the steps to a file, replays them through the tool and returns the pointer events the
// appcode logged. The exit status goes to rc, so a caller can tell a rejected script from one
// without events.
std::vector<Logged> replayed(const std::string& steps, int* rc) {
  // ctest runs each test in a process of its own, side by side: the files are the process's.
  const std::string dir = ::testing::TempDir() + "/tk_replay_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string input = dir + "/steps.txt", events = dir + "/events.txt", out = dir + "/replay.png";
  // The temporary stream is closed at the end of this statement, so the steps are on file before
  // the tool starts.
  std::ofstream(input) << steps;
  // Tests call this several times with the same directory; without the removal a rejected script
  // would return the events of the call before.
  std::remove(events.c_str());
  *rc = runShot("--frames 1 --env TK_TEST_EVENTS_OUT=" + shell(events) + " --input " + shell(input) + " --out " +
                shell(out) + " 2>/dev/null");
  std::vector<Logged> got;
  std::ifstream in(events);
  Logged l{};
  int has = 0;
  while (in >> l.kind >> l.phase >> l.x >> l.y >> l.pressure >> has >> l.time >> l.realMs) {
    l.hasPressure = has;
    got.push_back(l);
  }
  return got;
}

// The appcode logs the toolkit's enums cast to int, so these numbers must match the order of the
// enumerators.
constexpr int kMouse = 0, kTouch = 1, kStylus = 2, kEraser = 3;
constexpr int kDown = 0, kMove = 1, kUp = 2;

}  // namespace

// A stroke is pressed at its first point, moves along its polyline in small steps at 240 Hz and
// lifts at its last point; pens carry the pressure given with @, run linearly between points.
TEST(Shot, StrokesReplayAsPolylinesWithPressure) {
  int rc = -1;
  // The polyline is 30 px across and 30 px down. Steps of at most 3 px make that at least 20
  // moves, and the press and the lift bring it to 22.
  auto ev = replayed("stroke pen 10 10 @0.2 40 10 @0.8 40 40\n", &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_GE(ev.size(), 22u);
  EXPECT_EQ(ev.front().phase, kDown);
  EXPECT_EQ(ev.back().phase, kUp);
  for (const Logged& e : ev) {
    EXPECT_EQ(e.kind, kStylus);
    EXPECT_TRUE(e.hasPressure);
    EXPECT_LE(e.x, 40.001);
  }
  EXPECT_DOUBLE_EQ(ev.front().pressure, 0.2);
  EXPECT_DOUBLE_EQ(ev.back().x, 40);
  EXPECT_DOUBLE_EQ(ev.back().y, 40);
  EXPECT_DOUBLE_EQ(ev.back().pressure, 0.8) << "the last given pressure holds to the end";
  double lastX = 10, lastPressure = 0.2, lastTime = ev.front().time;
  for (size_t i = 1; i + 1 < ev.size(); ++i) {
    const Logged& e = ev[i];
    EXPECT_EQ(e.phase, kMove);
    EXPECT_LE(std::hypot(e.x - lastX, 0), 3.01) << "samples at most 3 px apart";
    // Only the first segment runs along y 10, so this leaves out the downward one, where the
    // pressure just holds.
    if (e.y == 10) {
      EXPECT_GE(e.pressure, lastPressure - 1e-9) << "pressure rises along the first segment";
      lastPressure = e.pressure;
    }
    EXPECT_NEAR(e.time - lastTime, 1.0 / 240, 1e-3);
    lastX = e.x;
    lastTime = e.time;
  }
  // A half-way sample of the first segment has half-way pressure.
  bool half = false;
  // From x 10 in steps of 3 px the fifth sample is at 25, half of the way to 40, where the
  // pressure is 0.2 + 0.6 / 2 = 0.5.
  for (const Logged& e : ev)
    if (e.y == 10 && std::abs(e.x - 25) < 0.01) half = std::abs(e.pressure - 0.5) < 0.01;
  EXPECT_TRUE(half);

  // Fingers and mice report no pressure; the eraser end does.
  struct Case {
    const char* word;
    int kind;
    bool pressure;
  };
  for (const Case& c : {Case{"touch", kTouch, false}, Case{"mouse", kMouse, false}, Case{"eraser", kEraser, true}}) {
    // No @ is given, so the eraser has to report a pressure without being told one.
    auto got = replayed(std::string("stroke ") + c.word + " 5 5 20 5\n", &rc);
    ASSERT_EQ(rc, 0) << c.word;
    ASSERT_GE(got.size(), 3u) << c.word;
    EXPECT_EQ(got.front().kind, c.kind) << c.word;
    EXPECT_EQ(got.front().hasPressure, c.pressure) << c.word;
    EXPECT_EQ(got.back().phase, kUp) << c.word;
  }
}

// `sleep` and a stroke's `hold` take real time (the app's timers must run); `wait` does not.
TEST(Shot, SleepAndHoldRunInRealTime) {
  int rc = -1;
  auto ev = replayed("click 1 1\nwait 2000\nclick 2 2\nsleep 400\nclick 3 3\nstroke pen 10 10 30 10 hold 300\n", &rc);
  ASSERT_EQ(rc, 0);
  // Finds a press by its x. The log keeps two decimals, so the whole numbers in the script compare
  // exactly. The pointer leads into ev, which must stay unchanged while it is used.
  auto downAt = [&](double x) -> const Logged* {
    for (const Logged& e : ev)
      if (e.phase == kDown && e.x == x) return &e;
    return nullptr;
  };
  const Logged *a = downAt(1), *b = downAt(2), *c = downAt(3), *d = downAt(10);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_GE(b->time - a->time, 2.0) << "wait moves the frame clock";
  EXPECT_LT(b->realMs - a->realMs, 1500) << "wait runs faster than real time";
  // Unlike wait, sleep has to move both clocks.
  EXPECT_GE(c->realMs - b->realMs, 400);
  EXPECT_GE(c->time - b->time, 0.4);
  const Logged& lift = ev.back();
  ASSERT_EQ(lift.phase, kUp);
  EXPECT_DOUBLE_EQ(lift.x, 30);
  EXPECT_GE(lift.realMs - d->realMs, 300) << "the pen rests before it lifts";
}

TEST(Shot, RejectsStrokesItCannotRead) {
  // In turn: no point, half a point, an odd number of coordinates, an unknown tool, pressure
  // before the first point, pressure above 1, hold without a duration, points after hold, and a
  // sleep that is not a number. Each is a script of its own, so one rejection cannot hide another.
  for (const char* bad : {"stroke pen\n", "stroke pen 10\n", "stroke pen 10 10 20\n", "stroke quill 1 1 2 2\n",
                          "stroke pen @0.5 10 10 20 20\n", "stroke pen 10 10 @1.5 20 20\n",
                          "stroke pen 10 10 20 20 hold\n", "stroke pen 10 10 hold 5 20 20\n", "sleep soon\n"}) {
    int rc = -1;
    replayed(bad, &rc);
    EXPECT_EQ(rc, 1) << bad;
  }
}
