/*
 * Checks how the shell starts and how it exits: picking a PDF from the arguments, passing on later
 * open calls, choosing folders and updater settings, and the order of save, install and exit. The
 * exit and timer tests run on FakeLoop, whose clock moves only through advance(), so limits of
 * many seconds are checked to the millisecond without waiting. Several tests touch process-wide
 * state, such as the save hook, the pending PDF and the trace, and put it back before they end.
 */
#include <gtest/gtest.h>

#include "shell/app_lifecycle.h"
#include "shell/startup.h"
#include "test_support.h"

namespace vellumor::shell {
namespace {

using namespace std::chrono_literals;
using testing::FakeLoop;

// The suffix must include the dot and end the argument, so "pdf" and "a.pdf.txt" are passed over,
// while a bare ".pdf" counts. The first match wins over later ones and keeps its own spelling, as
// "Scan.PDF" does over "b.pdf".
TEST(PendingPdfTest, FirstArgumentEndingInPdfIgnoringCase) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  } cases[] = {
      {{"notes.txt", "Scan.PDF", "b.pdf"}, "Scan.PDF"},
      {{".pdf"}, ".pdf"},
      {{"pdf", "a.pdf.txt", "x.Pdf"}, "x.Pdf"},
      {{"notes.txt", "--flag"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(choosePendingPdf(c.args), c.expected) << c.args.size();
}

// A call gets through only if the method is exactly "open", case included, and the value holds a
// string. Paths that arrive before anyone listens are not kept for later, so "/early.pdf" must be
// missing from got.
TEST(OpenChannelTest, OnlyOpenWithATextReachesTheStream) {
  ExternalOpens opens;
  std::vector<std::string> got;
  handleOpenChannelCall(opens, "open", std::string("/early.pdf"));  // nobody listens: dropped
  auto id = opens.listen([&](const std::string& p) { got.push_back(p); });
  handleOpenChannelCall(opens, "open", std::string("/a b/c.pdf"));
  handleOpenChannelCall(opens, "open", int64_t{42});
  handleOpenChannelCall(opens, "open", ChannelValue{});
  handleOpenChannelCall(opens, "show", std::string("/x.pdf"));
  handleOpenChannelCall(opens, "Open", std::string("/y.pdf"));
  EXPECT_EQ(got, std::vector<std::string>{"/a b/c.pdf"});
  // Every listener gets each path; a cancelled one gets nothing more.
  std::vector<std::string> second;
  // Joins after "/a b/c.pdf" went out and stays on after the first listener is cancelled, so the
  // two lists overlap only in "/d.pdf".
  auto id2 = opens.listen([&](const std::string& p) { second.push_back(p); });
  handleOpenChannelCall(opens, "open", std::string("/d.pdf"));
  opens.cancel(id);
  handleOpenChannelCall(opens, "open", std::string("/e.pdf"));
  opens.cancel(id2);
  EXPECT_EQ(got, (std::vector<std::string>{"/a b/c.pdf", "/d.pdf"}));
  EXPECT_EQ(second, (std::vector<std::string>{"/d.pdf", "/e.pdf"}));
}

// Settings with which an Updater counts as supported; tests switch updates off by passing them
// through appConfigFor with a home folder.
UpdaterSettings onSettings() {
  UpdaterSettings s;
  s.version = "0.4.1";
  s.manifestUrl = "https://127.0.0.1:1/latest.json";
  return s;
}

TEST(AppConfigTest, HomeChoosesTheFoldersAndSwitchesUpdatesOff) {
  AppConfig home = appConfigFor("/tmp/x", onSettings());
  EXPECT_EQ(home.notesDir, "/tmp/x/notes");
  EXPECT_EQ(home.stateDir, "/tmp/x/state");
  EXPECT_EQ(home.pinchLogFile, "/tmp/x/pinch-log.txt");
  EXPECT_EQ(home.updater.version, "");
  EXPECT_EQ(home.updater.manifestUrl, onSettings().manifestUrl);  // the other settings stay

  // A null pointer, which getenv gives for an unset variable, and an empty value are treated
  // alike: no folders are chosen and the version stays.
  for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
    AppConfig plain = appConfigFor(unset, onSettings());
    EXPECT_FALSE(plain.notesDir || plain.stateDir || plain.pinchLogFile);
    EXPECT_EQ(plain.updater.version, "0.4.1");
  }
}

TEST(AppConfigTest, NoUpdateHostInTheBuildMeansNoUpdater) {
  // Holds for builds with and without an update server.
  UpdaterSettings s = defaultUpdaterSettings();
  if (s.manifestUrl.empty()) {
    EXPECT_FALSE(Updater(s).supported());
  } else {
    EXPECT_TRUE(s.manifestUrl.starts_with("https://") && s.manifestUrl.ends_with("/latest.json"));
    EXPECT_TRUE(s.version.empty() || s.version == "0.4.1");
  }
  EXPECT_EQ(s.platform, "linux");
}

// Records installs and exits as text with the fake time at which they happen, so one comparison
// checks both order and timing. The updater is built from default settings and arms no timer,
// which lets pendingTimers() show just what an exit request left behind. The install step finishes
// only when a test calls installDone.
class ExitTest : public ::testing::Test {
 protected:
  UpdaterSettings off() { return {}; }
  std::unique_ptr<AppLifecycle> make() {
    return std::make_unique<AppLifecycle>(loop, Updater(off()), [this](std::function<void()> done) {
      events.push_back("install at " + std::to_string(loop.now().count()));
      installDone = std::move(done);
    });
  }
  std::function<void()> allow() {
    return [this] { events.push_back("exit at " + std::to_string(loop.now().count())); };
  }
  // The flag alone separates an update that is ready to install from mere news of one.
  UpdateNotice readyNotice(bool ready) { return {{"0.5.0", "https://h/f", std::string(64, 'a'), {}}, ready}; }

  FakeLoop loop;
  std::vector<std::string> events;
  std::function<void()> installDone;
};

// One millisecond before the limit nothing has happened; at 20000 the exit goes ahead without the
// save. The late done call must then be ignored, or a second exit would be recorded.
TEST_F(ExitTest, ASlowSaveIsAbandonedAfterTwentySeconds) {
  auto app = make();
  std::function<void()> lateDone;
  app->onExitRequest([&](std::function<void()> done) { lateDone = done; }, allow());
  loop.advance(19999ms);
  EXPECT_TRUE(events.empty());
  loop.advance(1ms);
  EXPECT_EQ(events, std::vector<std::string>{"exit at 20000"});
  lateDone();  // the save ending at 30 s changes nothing
  loop.advance(10s);
  EXPECT_EQ(events.size(), 1u);
}

// Neither request advances the loop, so both exits must happen inside onExitRequest itself. The
// throwing hook must also leave no time-out timer behind.
TEST_F(ExitTest, AThrowingHookOrNoHookExitsAtOnce) {
  auto app = make();
  app->onExitRequest([](std::function<void()>) { throw std::runtime_error("save failed"); }, allow());
  app->onExitRequest(SaveHook{}, allow());
  EXPECT_EQ(events, (std::vector<std::string>{"exit at 0", "exit at 0"}));
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

// The save ends at 2000, well before the 20 s limit; a time-out left armed would still show up in
// pendingTimers().
TEST_F(ExitTest, ASaveThatEndsGoesOnWhenItEndsAndCancelsTheTimeOut) {
  auto app = make();
  app->onExitRequest([&](std::function<void()> done) { loop.after(2s, done); }, allow());
  loop.advance(2s);
  EXPECT_EQ(events, std::vector<std::string>{"exit at 2000"});
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

// The save ends at 1000 and the install starts then. Another 60 s passes, three times the save
// limit, without an exit; installDone then lets it go ahead at 1000 + 60000 = 61000.
TEST_F(ExitTest, AReadyUpdateIsInstalledBeforeTheExit) {
  auto app = make();
  app->updates().setNotice(readyNotice(true));
  app->onExitRequest([&](std::function<void()> done) { loop.after(1s, done); }, allow());
  loop.advance(1s);
  EXPECT_EQ(events, std::vector<std::string>{"install at 1000"});
  loop.advance(60s);  // the installation has no time limit
  EXPECT_EQ(events.size(), 1u);
  installDone();
  EXPECT_EQ(events, (std::vector<std::string>{"install at 1000", "exit at 61000"}));
}

TEST_F(ExitTest, NewsOrADismissedReadyNoticeInstallsNothing) {
  auto app = make();
  app->updates().setNotice(readyNotice(false));
  app->onExitRequest(SaveHook{}, allow());
  app->updates().setNotice(readyNotice(true));
  app->updates().dismiss();
  app->onExitRequest(SaveHook{}, allow());
  EXPECT_EQ(events, (std::vector<std::string>{"exit at 0", "exit at 0"}));
}

// The overload without a hook argument takes the one held by saveOnExit().
TEST_F(ExitTest, TheExitUsesTheGlobalHook) {
  auto app = make();
  int saves = 0;
  saveOnExit() = [&](std::function<void()> done) {
    ++saves;
    done();
  };
  app->onExitRequest(allow());
  // Runs anything posted without moving the clock, so the exit is still recorded at 0.
  loop.runPosted();
  // The hook refers to the local saves counter, so it must be gone before this test returns.
  saveOnExit() = nullptr;
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(events, std::vector<std::string>{"exit at 0"});
}

// Each AppLifecycle lives in its own block, so the last check sees the loop after its destructor
// has run: the one armed timer must be gone, since the loop outlives the app.
TEST(UpdateTimerTest, ArmedOnlyForASupportedUpdaterAndCancelledWithTheApp) {
  FakeLoop loop;
  {
    AppLifecycle off(loop, Updater(appConfigFor("/tmp/x", onSettings()).updater));
    EXPECT_FALSE(off.updateTimerArmed());
    EXPECT_EQ(loop.pendingTimers(), 0u);
  }
  {
    AppLifecycle on(loop, Updater(onSettings()));
    EXPECT_TRUE(on.updateTimerArmed());
    EXPECT_EQ(loop.pendingTimers(), 1u);
  }
  EXPECT_EQ(loop.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vellumor::shell

namespace vellumor::shell {
namespace {

TEST(StartShellTest, TakesThePdfMarksTheMilestonesAndReadsTheHome) {
  testing::FakeLoop loop;
  testing::ScopedEnv home("VELLUMOR_HOME", "/tmp/x");
  testing::ScopedEnv appImage("APPIMAGE", std::nullopt);  // the desktop integration does nothing
  // A clock fixed at 5 makes the trace lines below exact.
  Trace::resetForTests([] { return int64_t{5}; });
  std::function<void()> afterFrame;
  int frameHooks = 0;
  // The first hook only counts its calls; the second keeps the function it is given, so the test
  // decides when the first frame is over. The "first frame drawn" line is expected once afterFrame
  // has run.
  AppConfig config = startShell({"notes.txt", "Scan.PDF", "b.pdf"}, loop,
                                {[&](auto) { ++frameHooks; }, [&](std::function<void()> fn) { afterFrame = fn; }});
  EXPECT_EQ(pendingPdf(), "Scan.PDF");
  EXPECT_EQ(pinchLogFile(), "/tmp/x/pinch-log.txt");
  EXPECT_EQ(config.stateDir, "/tmp/x/state");
  EXPECT_FALSE(Updater(config.updater).supported());
  EXPECT_EQ(frameHooks, 1);
  ASSERT_TRUE(afterFrame);
  afterFrame();
  EXPECT_EQ(Trace::lines(), (std::vector<std::string>{"     5 ms  app started", "     5 ms  first frame drawn"}));
  // These values outlive the test, so they are cleared for whatever runs next in the same process.
  Trace::resetForTests();
  pendingPdf().reset();
  pinchLogFile().reset();
}

}  // namespace
}  // namespace vellumor::shell
