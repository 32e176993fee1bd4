/*
 * Checks how the app deals with the Linux desktop: its menu entry and icon, showing a file in its
 * folder, the clipboard, links and file dialogs. Nothing real is opened. Shim programs log their
 * arguments and return a chosen exit code, environment variables point into a temporary folder,
 * and a scripted launcher and chooser stand in for the toolkit's. The launcher and the chooser are
 * installed for the whole process, so each test that installs one removes it again with nullptr.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/file_chooser.h"
#include "platform/url_launcher.h"
#include "shell/linux_desktop.h"
#include "shell/os_adapters.h"
#include "test_support.h"

namespace vellumor::shell {
namespace {

using namespace std::chrono_literals;
using testing::readText;
using testing::ScopedEnv;
using testing::Shims;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

// The path holds the characters that need care inside a quoted Exec argument: dollar, double
// quote, backslash and backquote, plus a space.
TEST(DesktopEntryTest, ExecIsQuotedAndEscapedTwice) {
  const std::string p = "/tmp/a b/$x\"y\\z`q";
  // The first pass puts a backslash before each special character, the second doubles every
  // backslash for the entry file. So a dollar sign ends up with two backslashes before it, and a
  // single backslash becomes four.
  EXPECT_EQ(execArg(p), R"("/tmp/a b/\\$x\\"y\\\\z\\`q")");
  // TryExec holds a plain path, not a command line, so it gets no quotes and just the second pass:
  // its backslash is doubled once and the dollar sign stays bare.
  EXPECT_EQ(desktopEntry(p, "/home/u/.local/share/icons/app.kavo.vellumor.png"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vellumor\n"
            "Comment=Notes, drawing and PDFs on one page\n"
            "Exec=\"/tmp/a b/\\\\$x\\\\\"y\\\\\\\\z\\\\`q\" %f\n"
            "TryExec=/tmp/a b/$x\"y\\\\z`q\n"
            "Icon=/home/u/.local/share/icons/app.kavo.vellumor.png\n"
            "StartupWMClass=app.kavo.vellumor\n"
            "MimeType=application/pdf;\n"
            "Categories=Education;\n"
            "Terminal=false\n");
}

class IntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size of 300 bytes matters, because an installed icon is compared with the shipped one by
    // size.
    writeText(shipped, std::string(300, 'i'));
  }
  // Returns nanoseconds, so that a rewrite within the same second is noticed too.
  time_t mtime(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec;
  }
  // This member has to stay first. Members are built in the order they are declared, and the paths
  // below are made from dir and then from data.
  TempDir dir;
  std::string shipped = dir / "bundle/data/app.kavo.vellumor.png";
  std::string data = dir / "data";
  std::string entry = data + "/applications/app.kavo.vellumor.desktop";
  std::string icon = data + "/icons/app.kavo.vellumor.png";
  Shims shims;
  ScopedEnv home{"HOME", dir / "home"};
  ScopedEnv xdg{"XDG_DATA_HOME", data};
  // Cleared so that a value inherited from the surrounding environment cannot influence the
  // results.
  ScopedEnv testRun{kTestRunVariable, std::nullopt};
};

TEST_F(IntegrationTest, WritesOnceAndASecondStartTouchesNothing) {
  shims.add("update-desktop-database", 0);
  const std::string program = "/tmp/a b/$x\"y\\z";
  ScopedEnv appImage("APPIMAGE", program);
  EXPECT_TRUE(integrateLinuxDesktop(shipped, false));
  EXPECT_EQ(readText(entry), desktopEntry(program, icon));
  EXPECT_EQ(readText(icon), readText(shipped));
  // The database tool may still be running when the call returns, so its log is awaited for up to
  // 5 s instead of being read at once.
  ASSERT_TRUE(shims.waitForCalls("update-desktop-database", 1, 5s));
  EXPECT_EQ(shims.log(), "update-desktop-database\n[" + data + "/applications]\n");

  auto entryTime = mtime(entry), iconTime = mtime(icon);
  // With entry and icon both current there is nothing to write, and the answer is false.
  EXPECT_FALSE(integrateLinuxDesktop(shipped, false));
  // A wrongly started second run would show up in the log only after a moment, so the test gives
  // it time before counting.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(shims.calls("update-desktop-database"), 1u);
  EXPECT_EQ(mtime(entry), entryTime);
  EXPECT_EQ(mtime(icon), iconTime);
}

TEST_F(IntegrationTest, AMovedProgramRewritesTheEntryButNotAnEqualSizedIcon) {
  shims.add("update-desktop-database", 0);
  {
    ScopedEnv appImage("APPIMAGE", "/opt/one/Vellumor.AppImage");
    EXPECT_TRUE(integrateLinuxDesktop(shipped, false));
  }
  writeText(icon, std::string(300, 'o'));  // same size, other bytes: left alone
  ScopedEnv appImage("APPIMAGE", "/opt/two/Vellumor.AppImage");
  // The entry names the program's path, so a new path makes it outdated and the database tool runs
  // a second time.
  EXPECT_TRUE(integrateLinuxDesktop(shipped, false));
  EXPECT_EQ(readText(entry), desktopEntry("/opt/two/Vellumor.AppImage", icon));
  EXPECT_EQ(readText(icon), std::string(300, 'o'));
  EXPECT_TRUE(shims.waitForCalls("update-desktop-database", 2, 5s));
  // An icon of another size is replaced even when the entry is current.
  writeText(icon, "small");
  // The icon now has 5 bytes against the shipped 300. That difference alone is enough for a true
  // result.
  EXPECT_TRUE(integrateLinuxDesktop(shipped, false));
  EXPECT_EQ(readText(icon), readText(shipped));
}

TEST_F(IntegrationTest, DoesNothingOutsideAnAppImageOrInTestRuns) {
  {
    ScopedEnv appImage("APPIMAGE", std::nullopt);
    EXPECT_FALSE(integrateLinuxDesktop(shipped, false));
  }
  {
    ScopedEnv appImage("APPIMAGE", "/opt/Vellumor.AppImage");
    EXPECT_FALSE(integrateLinuxDesktop(shipped, true));
  }
  // Neither call may even create the data folder.
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(IntegrationTest, EmptyDataHomeMeansHomeAndFailuresGiveFalse) {
  shims.add("update-desktop-database", 0);
  ScopedEnv appImage("APPIMAGE", "/opt/Vellumor.AppImage");
  {
    // An empty variable counts as unset, so the entry goes to .local/share below HOME.
    ScopedEnv emptyXdg("XDG_DATA_HOME", "");
    EXPECT_TRUE(integrateLinuxDesktop(shipped, false));
    EXPECT_TRUE(fs::exists(dir / "home/.local/share/applications/app.kavo.vellumor.desktop"));
  }
  // A data folder that is a file cannot hold the entry.
  writeText(dir / "blocked", "x");
  ScopedEnv blocked("XDG_DATA_HOME", dir / "blocked");
  // Failing gives a plain false, the same answer as when nothing had to be written, so callers
  // cannot tell the two apart.
  EXPECT_FALSE(integrateLinuxDesktop(shipped, false));
  EXPECT_FALSE(integrateLinuxDesktop(dir / "missing-icon.png", false));
}

TEST(RevealTest, FallsBackToXdgOpenOnTheFolder) {
  Shims shims;
  // An exit code of 1 plays a desktop without a file manager on the bus, which makes the call go
  // on to xdg-open.
  shims.add("gdbus", 1);
  shims.add("xdg-open", 0);
  RevealResult r = revealOnLinux("/tmp/it's here/note one.pdf");
  EXPECT_TRUE(r.ok) << r.error;
  // gdbus takes the list as text in single quotes, so the apostrophe gets a backslash and the
  // spaces become %20 in the URI. The empty argument after it is the startup id. xdg-open gets the
  // bare folder path without any escaping.
  EXPECT_EQ(shims.log(),
            "gdbus\n[call]\n[--session]\n[--dest]\n[org.freedesktop.FileManager1]\n[--object-path]\n"
            "[/org/freedesktop/FileManager1]\n[--method]\n[org.freedesktop.FileManager1.ShowItems]\n"
            "[['file:///tmp/it\\'s%20here/note%20one.pdf']]\n[]\n"
            "xdg-open\n[/tmp/it's here]\n");
}

TEST(RevealTest, GdbusSuccessEndsItAndXdgOpenErrorsAreReported) {
  {
    Shims shims;
    shims.add("gdbus", 0);
    shims.add("xdg-open", 0);
    EXPECT_TRUE(revealOnLinux("/tmp/x.pdf").ok);
    EXPECT_EQ(shims.calls("xdg-open"), 0u);
  }
  {
    // A missing gdbus is handled like a failing one. The error then comes from xdg-open: the
    // program's name followed by what it wrote to stderr, line break included.
    Shims shims;  // no gdbus at all
    shims.add("xdg-open", 4, false, "echo 'no method available' >&2\n");
    RevealResult r = revealOnLinux("/tmp/x.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "xdg-open: no method available\n");
  }
  {
    Shims shims;  // neither program
    EXPECT_FALSE(revealOnLinux("/tmp/x.pdf").ok);
  }
}

TEST(ClipboardTest, TriesWlCopyThenXclipWithTheSameBytes) {
  Bytes png;
  // 200000 bytes are more than a Linux pipe normally holds (64 KiB), so the writer has to keep
  // feeding while the program reads. The values wrap at 256 and take every byte value, zero and
  // line breaks included.
  for (int i = 0; i < 200000; ++i) png.push_back(static_cast<uint8_t>(i * 7));
  const std::string bytes(png.begin(), png.end());
  {
    Shims shims;  // a session without wl-copy
    shims.add("xclip", 0, true);
    EXPECT_TRUE(writeClipboardPicture(png));
    EXPECT_EQ(shims.log(), "xclip\n[-selection]\n[clipboard]\n[-t]\n[image/png]\n[-i]\n");
    EXPECT_EQ(readText(shims.dir() + "/xclip.stdin"), bytes);
  }
  {
    Shims shims;  // wl-copy without a display exits 1
    shims.add("wl-copy", 1, true);
    shims.add("xclip", 0, true);
    EXPECT_TRUE(writeClipboardPicture(png));
    EXPECT_EQ(shims.calls("wl-copy"), 1u);
    // wl-copy has read everything before it fails, so xclip must be given the bytes again from the
    // start.
    EXPECT_EQ(readText(shims.dir() + "/wl-copy.stdin"), bytes);
    EXPECT_EQ(readText(shims.dir() + "/xclip.stdin"), bytes);
  }
  {
    Shims shims;
    shims.add("wl-copy", 1);
    shims.add("xclip", 1);
    EXPECT_FALSE(writeClipboardPicture(png));
  }
  {
    Shims shims;  // a program that never reads its input fails cleanly
    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default would end the whole
    // test program.
    shims.add("wl-copy", 3);
    EXPECT_FALSE(writeClipboardPicture(png));
  }
  EXPECT_FALSE(readClipboardPicture());
}

TEST(ClipboardTest, ADaemonKeepingThePipesDoesNotKeepUsWaiting) {
  Shims shims;
  // Like the real programs: a child stays behind with our pipes while the program exits.
  shims.add("wl-copy", 0, true, "/bin/sleep 3 &\n");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(writeClipboardPicture(Bytes{1, 2, 3}));
  // The child holds the pipes for 3 s. Waiting for them to close would break the 2 s limit;
  // waiting for the program's own exit does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Notes each address and then reports a failure, so one test covers both the filter and the
// silence on errors. The list belongs to the test, because the launcher is destroyed when it is
// uninstalled.
class RecordingLauncher final : public toolkit::platform::UrlLauncher {
 public:
  explicit RecordingLauncher(std::vector<std::string>* seen) : seen_(seen) {}
  toolkit::platform::Result<void> launch(const std::string& url) override {
    seen_->push_back(url);
    return toolkit::platform::fail(toolkit::platform::ErrorKind::Io, "launch failed");
  }

 private:
  std::vector<std::string>* seen_;
};

TEST(OpenLinkTest, OnlyHttpHttpsAndMailtoAreHandedOnAndFailuresAreSilent) {
  std::vector<std::string> seen;
  toolkit::platform::installUrlLauncher(std::make_unique<RecordingLauncher>(&seen));
  for (const char* uri : {"https://example.org/a", "http://example.org", "mailto:a@b.c", "HTTPS://x.org",
                          "file:///etc/passwd", "javascript:alert(1)", "ftp://x", "example.org", ""})
    openLink(uri);
  // Takes out the launcher, which points at seen. The call after it must do nothing and stay
  // quiet.
  toolkit::platform::installUrlLauncher(nullptr);
  openLink("https://example.org/none-installed");
  EXPECT_EQ(seen, (std::vector<std::string>{"https://example.org/a", "http://example.org", "mailto:a@b.c",
                                            "HTTPS://x.org"}));
}

// Keeps each request and answers inside the call, so a test can read the result on the next line.
// An empty answer plays a cancelled dialog.
class ScriptedChooser final : public toolkit::platform::FileChooser {
 public:
  std::optional<std::string> answer;
  std::vector<toolkit::platform::OpenFileRequest> opens;
  std::vector<toolkit::platform::SaveFileRequest> saves;
  void openFile(const toolkit::platform::OpenFileRequest& r, toolkit::platform::PathCallback done) override {
    opens.push_back(r);
    done(answer);
  }
  void saveFile(const toolkit::platform::SaveFileRequest& r, toolkit::platform::PathCallback done) override {
    saves.push_back(r);
    done(answer);
  }
};

TEST(FileDialogTest, DialogsAskForTheirTypesAndSaveWritesTheBytes) {
  TempDir dir;
  auto owned = std::make_unique<ScriptedChooser>();
  ScriptedChooser* chooser = owned.get();
  toolkit::platform::installFileChooser(std::move(owned));

  chooser->answer = dir / "picked.pdf";
  std::optional<std::string> got;
  pickPdfFile([&](std::optional<std::string> p) { got = p; });
  EXPECT_EQ(got, dir / "picked.pdf");
  ASSERT_EQ(chooser->opens.size(), 1u);
  EXPECT_EQ(chooser->opens[0].groups[0].label, "PDF");
  choosePicture([&](std::optional<std::string> p) { got = p; });
  EXPECT_EQ(chooser->opens[1].groups[0].extensions,
            (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp", "bmp"}));

  chooser->answer = dir / "out.final.pdf";
  SaveResult saved;
  saveFileAs("report.final.pdf", Bytes{'%', 'P', 'D', 'F'}, "application/pdf", [&](SaveResult r) { saved = r; });
  EXPECT_TRUE(saved.saved);
  EXPECT_EQ(readText(dir / "out.final.pdf"), "%PDF");
  const auto& req = chooser->saves.back();
  EXPECT_EQ(req.groups[0].label, "PDF");
  // The extension comes from the last dot of the suggested name, so report.final.pdf gives pdf and
  // not final.pdf.
  EXPECT_EQ(req.groups[0].extensions, std::vector<std::string>{"pdf"});
  EXPECT_EQ(req.groups[0].mimeTypes, std::vector<std::string>{"application/pdf"});
  EXPECT_EQ(req.suggestedName, "report.final.pdf");
  EXPECT_EQ(req.confirmButtonText, "Save");

  bool pictureSaved = false;
  chooser->answer = dir / "sel.png";
  savePictureAsFile(Bytes{1, 2}, [&](bool ok) { pictureSaved = ok; });
  EXPECT_TRUE(pictureSaved);
  // Pictures bring their own file name and type, since the caller hands over just the bytes.
  EXPECT_EQ(chooser->saves.back().suggestedName, "vellumor-selection.png");
  EXPECT_EQ(chooser->saves.back().groups[0].label, "PNG");

  // Cancelled: nothing written, no error. Unwritable: an error for the caller.
  chooser->answer = std::nullopt;
  saveFileAs("notes", Bytes{1}, "text/plain", [&](SaveResult r) { saved = r; });
  EXPECT_FALSE(saved.saved);
  EXPECT_TRUE(saved.error.empty());
  // A name without a dot has no extension to show, so the whole name in capitals becomes the
  // label.
  EXPECT_EQ(chooser->saves.back().groups[0].label, "NOTES");
  // The parent folder does not exist and is not created, so the write fails and the reason reaches
  // the caller.
  chooser->answer = dir / "no/such/folder/x.pdf";
  saveFileAs("x.pdf", Bytes{1}, "application/pdf", [&](SaveResult r) { saved = r; });
  EXPECT_FALSE(saved.saved);
  EXPECT_FALSE(saved.error.empty());

  toolkit::platform::installFileChooser(nullptr);
  // A value that no dialog returns. If the callback were not called at all, it would still be here
  // and the check would fail.
  got = "unchanged";
  choosePdf([&](std::optional<std::string> p) { got = p; });
  EXPECT_EQ(got, std::nullopt);  // no chooser on this desktop
  // Starts as true, so the false below shows that the callback has run.
  bool suggestion = true;
  windowsPdfDefaultSuggestion([&](bool s) { suggestion = s; });
  EXPECT_FALSE(suggestion);
}

}  // namespace
}  // namespace vellumor::shell
