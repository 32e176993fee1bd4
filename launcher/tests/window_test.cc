// Starts the bundled program on the X server the test runs under (xvfb-run) and checks what a
// user would see: the window, its title, size and icon, the first frame's pixels, and what the
// appcode's entry received.
#include <gtest/gtest.h>
// Xlib defines None, Bool and Status as macros: it comes after the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/pdf_bytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One started program; ended (SIGTERM) and reaped when it goes out of scope.
class Launched {
 public:
  Launched(const fs::path& program, const std::vector<std::string>& args, const fs::path& argsLog,
           const fs::path& output) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("VELLUMOR_ARGS_LOG=", 0) != 0) env.emplace_back(*e);
    }
    if (!argsLog.empty()) env.push_back("VELLUMOR_ARGS_LOG=" + argsLog.string());
    env.push_back("GTK_A11Y=none");
    env.push_back("NO_AT_BRIDGE=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStore{program.string()};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Launched() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The exit status once the process has ended by itself within the limit.
  std::optional<int> waitExit(std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (pid_ > 0 && Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
  }
  bool exited() {
    int status = 0;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_ && (pid_ = -1, true);
  }

 private:
  pid_t pid_ = -1;
};

struct Pixel {
  int r, g, b;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_ && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display: run under xvfb-run";
    // A busy machine can leave the server briefly unreachable between two tests: try again.
    for (int i = 0; !display_ && i < 50; ++i) {
      usleep(100 * 1000);
      display_ = XOpenDisplay(nullptr);
    }
    ASSERT_NE(display_, nullptr) << "cannot open the X display " << std::getenv("DISPLAY");
    tmp_ = fs::temp_directory_path() /
           ("vellumor-window-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(tmp_);
    fs::create_directories(tmp_);
    // The program keeps its library here, never in the real home: one folder and one note.
    fs::create_directories(tmp_ / "home" / "notes" / "Physics");
    std::ofstream(tmp_ / "home" / "notes" / "Lab report.pdf") << "%PDF-1.4\n%%EOF\n";
    setenv("VELLUMOR_HOME", (tmp_ / "home").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VELLUMOR_HOME");
    if (display_) XCloseDisplay(display_);
    if (!tmp_.empty()) fs::remove_all(tmp_);
  }

  std::optional<std::string> stringProperty(Window w, const char* name) {
    Atom atom = XInternAtom(display_, name, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, atom, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success || !data) {
      return std::nullopt;
    }
    std::string out(reinterpret_cast<char*>(data), count * (format / 8));
    XFree(data);
    return out;
  }

  std::vector<unsigned long> cardinals(Window w, const char* name, long max = 1 << 20) {
    Atom atom = XInternAtom(display_, name, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display_, w, atom, 0, max, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success && data) {
      auto* values = reinterpret_cast<unsigned long*>(data);  // 32-bit items arrive as longs
      out.assign(values, values + count);
      XFree(data);
    }
    return out;
  }

  void collect(Window w, pid_t pid, std::vector<Window>* out) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(display_, w, &attrs) && attrs.map_state == IsViewable) {
      std::vector<unsigned long> owner = cardinals(w, "_NET_WM_PID", 1);
      if (!owner.empty() && static_cast<pid_t>(owner[0]) == pid) out->push_back(w);
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display_, w, &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n; ++i) collect(children[i], pid, out);
      if (children) XFree(children);
    }
  }

  // The shown top-level window of the process, once it is mapped.
  std::optional<Window> waitForWindow(Launched& app, std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      std::vector<Window> found;
      collect(DefaultRootWindow(display_), app.pid(), &found);
      if (!found.empty()) return found.front();
      if (app.exited()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
  }

  // Grabs the window's pixels; also written as PNG so a person can look at them.
  std::vector<uint32_t> grab(Window w, int* width, int* height, const std::string& pngName) {
    XWindowAttributes attrs;
    XGetWindowAttributes(display_, w, &attrs);
    *width = attrs.width;
    *height = attrs.height;
    std::vector<uint32_t> pixels(static_cast<size_t>(attrs.width) * attrs.height);
    XImage* image = XGetImage(display_, w, 0, 0, attrs.width, attrs.height, AllPlanes, ZPixmap);
    if (!image) return {};
    for (int y = 0; y < attrs.height; ++y)
      for (int x = 0; x < attrs.width; ++x)
        pixels[static_cast<size_t>(y) * attrs.width + x] = 0xff000000u | (XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                             CAIRO_FORMAT_RGB24, attrs.width, attrs.height,
                                                             attrs.width * 4);
    cairo_surface_write_to_png(s, (fs::path(VELLUMOR_TEST_OUT_DIR) / pngName).c_str());
    cairo_surface_destroy(s);
    return pixels;
  }

  static Pixel at(const std::vector<uint32_t>& px, int width, int x, int y) {
    uint32_t v = px[static_cast<size_t>(y) * width + x];
    return {int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff)};
  }

  static bool near(Pixel p, uint32_t rgb, int tolerance = 6) {
    return std::abs(p.r - int((rgb >> 16) & 0xff)) <= tolerance && std::abs(p.g - int((rgb >> 8) & 0xff)) <= tolerance &&
           std::abs(p.b - int(rgb & 0xff)) <= tolerance;
  }

  // Accent pixels (the head's "New" button) in the rectangle.
  static int accentIn(const std::vector<uint32_t>& px, int width, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += near(at(px, width, x, y), 0x4f7cf7, 40);
    return n;
  }

  // Waits until the home screen is on screen: its sidebar and the head's accent "New" button.
  bool waitForHomeScreen(Window w, std::vector<uint32_t>* px, int* width, int* height, const std::string& png) {
    auto end = Clock::now() + std::chrono::seconds(10);
    do {
      *px = grab(w, width, height, png);
      if (!px->empty() && *width >= 1280 && *height >= 300 && near(at(*px, *width, 20, 300), 0xfafbfc) &&
          accentIn(*px, *width, 1150, 60, 1250, 220) > 50) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < end);
    return false;
  }

  Display* display_ = nullptr;
  fs::path tmp_;
};

const fs::path kProgram = VELLUMOR_PROGRAM;

TEST_F(WindowTest, TwoPathsReachTheEntryInOrderAndTheWindowShowsTheFirstFrame) {
  fs::path log = tmp_ / "args.txt";
  std::vector<std::string> args = {(tmp_ / "first note.pdf").string(), (tmp_ / "second.pdf").string()};
  Launched app(kProgram, args, log, tmp_ / "output.txt");
  ASSERT_GT(app.pid(), 0);
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");

  EXPECT_EQ(stringProperty(*w, "_NET_WM_NAME").value_or(""), "Vellumor");
  EXPECT_EQ(stringProperty(*w, "WM_NAME").value_or(""), "Vellumor");
  XWindowAttributes attrs;
  XGetWindowAttributes(display_, *w, &attrs);
  EXPECT_EQ(attrs.width, 1280);
  EXPECT_EQ(attrs.height, 720);

  std::vector<uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(waitForHomeScreen(*w, &px, &width, &height, "launcher_window.png"))
      << "the home screen never appeared; see launcher_window.png";
  // The first PDF argument was opened at start: it does not exist, so a message near the
  // bottom of the window says so (its card fades in).
  int dark = 0;
  auto until = Clock::now() + std::chrono::seconds(10);
  while (dark <= 1000 && Clock::now() < until) {
    dark = 0;
    for (int y = 560; y < 716; ++y)
      for (int x = 24; x < 1256; ++x) {
        Pixel p = at(px, width, x, y);
        if (p.r + p.g + p.b < 200) ++dark;
      }
    if (dark <= 1000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      px = grab(*w, &width, &height, "launcher_window.png");
    }
  }
  EXPECT_GT(dark, 1000);

  EXPECT_EQ(readFile(log), args[0] + "\n" + args[1] + "\n");
  EXPECT_EQ(readFile(tmp_ / "output.txt").find("could not start"), std::string::npos);
}

TEST_F(WindowTest, WithoutArgumentsTheEntryGetsNone) {
  fs::path log = tmp_ / "args.txt";
  Launched app(kProgram, {}, log, tmp_ / "output.txt");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  std::vector<uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(waitForHomeScreen(*w, &px, &width, &height, "launcher_window_no_args.png"));
  ASSERT_TRUE(fs::exists(log));
  EXPECT_EQ(readFile(log), "");
}

TEST_F(WindowTest, IconIsFoundBesideTheRealProgramWhenStartedThroughALink) {
  fs::path link = tmp_ / "vellumor-link";
  fs::create_symlink(fs::absolute(kProgram), link);
  Launched app(link, {}, {}, tmp_ / "output.txt");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  std::vector<unsigned long> icon = cardinals(*w, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u) << "no icon on the window";
  EXPECT_GT(icon[0], 0u);
  EXPECT_EQ(icon[0], icon[1]) << "a square icon";
  EXPECT_GE(icon.size(), 2 + icon[0] * icon[1]);
}

// On a scaled screen the window has twice the pixels and the frame is drawn sharp at that scale.
TEST_F(WindowTest, ScaledScreenDrawsTheFrameAtTheDeviceScale) {
  setenv("GDK_SCALE", "2", 1);
  Launched app(kProgram, {}, {}, tmp_ / "output.txt");
  unsetenv("GDK_SCALE");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  XWindowAttributes attrs;
  XGetWindowAttributes(display_, *w, &attrs);
  EXPECT_EQ(attrs.width, 2560);
  EXPECT_EQ(attrs.height, 1440);
  bool shown = false;
  std::vector<uint32_t> px;
  int width = 0, height = 0;
  auto end = Clock::now() + std::chrono::seconds(10);
  while (!shown && Clock::now() < end) {
    px = grab(*w, &width, &height, "launcher_window_scaled.png");
    shown = !px.empty() && width >= 2560 && accentIn(px, width, 2300, 232, 2500, 268) > 200 &&
            near(at(px, width, 20, 20), 0xf6f7f9);
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(shown);
  // The note row's action sits at twice its logical place, and nothing is drawn at the
  // logical place itself.
  EXPECT_EQ(accentIn(px, width, 1150, 116, 1250, 134), 0);
}

// Closing the window (as a window manager asks) ends the program cleanly.
// Start-up waits for nothing: the first frame is on screen before the library has been read.
TEST_F(WindowTest, TheFirstFrameComesBeforeTheBootEnds) {
  const fs::path trace = tmp_ / "trace.txt";
  setenv("VELLUMOR_TRACE_FILE", trace.c_str(), 1);
  Launched app(kProgram, {}, {}, tmp_ / "output.txt");
  unsetenv("VELLUMOR_TRACE_FILE");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  for (int i = 0; i < 200 && !fs::exists(trace); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string log = readFile(trace);
  const auto frame = log.find("home: first frame drawn");
  const auto starting = log.find("home: starting");
  const auto read = log.find("home: library read");
  ASSERT_NE(frame, std::string::npos) << log;
  ASSERT_NE(read, std::string::npos) << log;
  EXPECT_LT(frame, starting) << log;
  EXPECT_LT(starting, read) << log;
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProcessWithStatusZero) {
  Launched app(kProgram, {"/tmp/x.pdf"}, {}, tmp_ / "output.txt");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  std::vector<uint32_t> px;
  int width = 0, height = 0;
  ASSERT_TRUE(waitForHomeScreen(*w, &px, &width, &height, "launcher_window_close.png"));
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = *w;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, *w, False, NoEventMask, &e);
  XFlush(display_);
  std::optional<int> status = app.waitExit(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "still running after the window was closed";
  EXPECT_EQ(*status, 0) << readFile(tmp_ / "output.txt");
}

// A one-page PDF a user might keep among their notes.
std::string onePagePdf() {
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
  };
  return vellumor::testing::pdfOfObjects(objects);
}

// A second launch that names a PDF while the program runs on the same folders hands the PDF
// over and ends at once; the running window makes a note of it in the inbox.
TEST_F(WindowTest, ASecondLaunchHandsItsPdfToTheRunningWindow) {
  const fs::path pdf = tmp_ / "Worksheet.pdf";
  std::ofstream(pdf, std::ios::binary) << onePagePdf();
  Launched first(kProgram, {}, {}, tmp_ / "output.txt");
  ASSERT_TRUE(waitForWindow(first)) << readFile(tmp_ / "output.txt");
  Launched second(kProgram, {pdf.string()}, {}, tmp_ / "second.txt");
  std::optional<int> status = second.waitExit(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the second launch kept running";
  EXPECT_EQ(*status, 0) << readFile(tmp_ / "second.txt");
  const fs::path note = tmp_ / "home" / "notes" / "Unsorted" / "Worksheet";
  for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && !fs::is_directory(note);)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::is_directory(note)) << readFile(tmp_ / "output.txt");
  EXPECT_FALSE(first.exited()) << "the first window stays";
}

// Closing the window while the open note's save takes 30 s: the window keeps answering, and
// the program ends once the 20 s the close waits for a save are over, not when the save ends.
TEST_F(WindowTest, ASlowSaveOnCloseEndsAtTheCapWithoutFreezingTheWindow) {
  // The last note of the previous run opens at start: a PDF in the library.
  std::ofstream(tmp_ / "home" / "notes" / "Lab report.pdf", std::ios::binary) << onePagePdf();
  fs::create_directories(tmp_ / "home" / "state");
  std::ofstream(tmp_ / "home" / "state" / "state.json") << R"({"last":"Lab report.pdf"})";
  const fs::path trace = tmp_ / "trace.txt";
  setenv("VELLUMOR_TRACE_FILE", trace.c_str(), 1);
  setenv("VELLUMOR_TEST_EXIT_SAVE_MS", "30000", 1);
  Launched app(kProgram, {}, {}, tmp_ / "output.txt");
  unsetenv("VELLUMOR_TRACE_FILE");
  unsetenv("VELLUMOR_TEST_EXIT_SAVE_MS");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  // The home screen opened the note once its tab is kept; then the editor loads it.
  const fs::path state = tmp_ / "home" / "state" / "state.json";
  for (auto end = Clock::now() + std::chrono::seconds(20);
       Clock::now() < end && readFile(state).find("\"tabs\"") == std::string::npos;)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(readFile(state).find("\"tabs\""), std::string::npos) << readFile(state) << readFile(tmp_ / "output.txt");
  std::this_thread::sleep_for(std::chrono::seconds(2));

  const Window root = DefaultRootWindow(display_);
  XSelectInput(display_, root, SubstructureNotifyMask);
  const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
  auto send = [&](Atom what, long stamp) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = *w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(what);
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = static_cast<long>(*w);
    XSendEvent(display_, *w, False, NoEventMask, &e);
    XFlush(display_);
  };
  // A window whose loop runs answers a ping at once (to the root window).
  auto answersPing = [&](long stamp) {
    send(ping, stamp);
    auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end) {
      while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == ClientMessage && e.xclient.message_type == protocols &&
            static_cast<Atom>(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == stamp)
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(answersPing(1)) << "the window does not answer pings at all";

  const auto asked = Clock::now();
  send(XInternAtom(display_, "WM_DELETE_WINDOW", False), CurrentTime);
  for (long stamp = 2; Clock::now() - asked < std::chrono::seconds(17); ++stamp) {
    EXPECT_TRUE(answersPing(stamp)) << "frozen " << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count() << " ms after the close";
    EXPECT_FALSE(app.exited()) << "ended before the save's time was up";
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  std::optional<int> status = app.waitExit(std::chrono::seconds(10));
  const auto took = Clock::now() - asked;
  ASSERT_TRUE(status) << "still running 27 s after the close\n" << readFile(trace);
  EXPECT_EQ(*status, 0) << readFile(tmp_ / "output.txt");
  EXPECT_GE(took, std::chrono::milliseconds(19500));
  // The log written on closing: the editor had the note, the save started and never ended.
  const std::string log = readFile(trace);
  const auto ready = log.find("note: ready"), saving = log.find("exit: saving"), closing = log.find("exit: closing");
  ASSERT_NE(ready, std::string::npos) << log;
  ASSERT_NE(saving, std::string::npos) << log;
  ASSERT_NE(closing, std::string::npos) << log;
  EXPECT_LT(ready, saving) << log;
  EXPECT_LT(saving, closing) << log;
  EXPECT_EQ(log.find("exit: saved"), std::string::npos) << "the 30 s save cannot have ended\n" << log;
}

TEST_F(WindowTest, TwoStartsAreTwoProcessesWithTwoWindows) {
  Launched first(kProgram, {}, {}, tmp_ / "first.txt");
  Launched second(kProgram, {}, {}, tmp_ / "second.txt");
  std::optional<Window> a = waitForWindow(first);
  std::optional<Window> b = waitForWindow(second);
  ASSERT_TRUE(a) << readFile(tmp_ / "first.txt");
  ASSERT_TRUE(b) << readFile(tmp_ / "second.txt");
  EXPECT_NE(*a, *b);
  EXPECT_FALSE(first.exited());
  EXPECT_FALSE(second.exited());
}

// A copy of the bundle whose appcode is the given library (none: no appcode at all).
fs::path copyBundle(const fs::path& into, const fs::path& appcode) {
  fs::path bundle = kProgram.parent_path();
  fs::create_directories(into / "lib");
  fs::copy_file(kProgram, into / "vellumor");
  for (const auto& entry : fs::directory_iterator(bundle / "lib")) {
    if (entry.path().filename() != "libvellumor_app.so") fs::copy(entry.path(), into / "lib" / entry.path().filename());
  }
  if (!appcode.empty()) fs::copy_file(appcode, into / "lib" / "libvellumor_app.so");
  return into / "vellumor";
}

long contextSwitches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
  std::string key;
  long total = 0, value = 0;
  while (in >> key) {
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      in >> value;
      total += value;
    }
  }
  return total;
}

int run(const std::string& command) { return std::system(command.c_str()); }

// A bundle without the appcode library still shows its window, with the reason in it and in the log.
TEST_F(WindowTest, MissingAppcodeStillShowsAWindowWithTheReason) {
  Launched app(copyBundle(tmp_ / "bundle", {}), {}, {}, tmp_ / "output.txt");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  std::vector<uint32_t> px;
  int width = 0, height = 0;
  bool text = false;
  auto end = Clock::now() + std::chrono::seconds(10);
  while (!text && Clock::now() < end) {
    px = grab(*w, &width, &height, "launcher_window_no_appcode.png");
    ASSERT_FALSE(px.empty());
    EXPECT_TRUE(near(at(px, width, width - 5, height - 5), 0x000000)) << "the view's black background";
    for (int y = 30; y < 70 && !text; ++y)
      for (int x = 30; x < 400 && !text; ++x) text = at(px, width, x, y).g > 150;
    if (!text) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(text) << "no error text in the window";
  std::string output = readFile(tmp_ / "output.txt");
  EXPECT_NE(output.find("libvellumor_app.so"), std::string::npos) << output;
  EXPECT_EQ(output.find("icon"), std::string::npos) << "a missing icon is not reported: " << output;
}

// An appcode whose start throws leaves the window up with the reason instead of a crash.
TEST_F(WindowTest, AnAppcodeThatThrowsAtStartStillGivesAWindow) {
  setenv("VELLUMOR_PROBE_THROW", "1", 1);
  Launched app(copyBundle(tmp_ / "bundle", VELLUMOR_PROBE_APPCODE), {}, {}, tmp_ / "output.txt");
  unsetenv("VELLUMOR_PROBE_THROW");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  auto end = Clock::now() + std::chrono::seconds(10);
  while (readFile(tmp_ / "output.txt").find("probe refuses to start") == std::string::npos && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(readFile(tmp_ / "output.txt").find("probe refuses to start"), std::string::npos)
      << readFile(tmp_ / "output.txt");
  EXPECT_FALSE(app.exited());
}

class InputTest : public WindowTest {
 protected:
  // Both wait on what the program shows or logs, up to 30 s of real time (a loaded machine
  // starts and paints slowly); they end as soon as it is there.
  bool waitForColour(Window w, uint32_t rgb, const std::string& png) {
    auto end = Clock::now() + std::chrono::seconds(30);
    do {
      int width = 0, height = 0;
      std::vector<uint32_t> px = grab(w, &width, &height, png);
      if (!px.empty() && near(at(px, width, 50, 50), rgb)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return false;
  }
  bool waitForLog(const fs::path& log, const std::string& line) {
    auto end = Clock::now() + std::chrono::seconds(30);
    do {
      if (readFile(log).find(line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < end);
    return false;
  }
};

std::string hex(const std::string& s) {
  std::string out;
  char two[3];
  for (unsigned char c : s) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// Whatever the arguments hold, the entry gets them byte for byte, in order, without the program.
TEST_F(InputTest, ArgumentsReachTheEntryUnchanged) {
  fs::path log = tmp_ / "probe.txt";
  setenv("VELLUMOR_PROBE_LOG", log.c_str(), 1);
  const std::vector<std::string> args = {"", "two words.pdf", "--not-an-option", "line\nbreak", "\xc3\xbc" "ber.pdf", "-"};
  Launched app(copyBundle(tmp_ / "bundle", VELLUMOR_PROBE_APPCODE), args, {}, tmp_ / "output.txt");
  unsetenv("VELLUMOR_PROBE_LOG");
  ASSERT_TRUE(waitForWindow(app)) << readFile(tmp_ / "output.txt");
  ASSERT_TRUE(waitForLog(log, "started " + std::to_string(args.size()))) << readFile(log);
  std::string want;
  for (size_t i = 0; i < args.size(); ++i) want += "arg " + std::to_string(i) + " [" + hex(args[i]) + "]\n";
  EXPECT_NE(readFile(log).find(want), std::string::npos) << readFile(log);
}

// Pointer, keys, text through the input method and the wheel reach the appcode's view, and
// what it changes is painted; at rest the program does not wake up.
TEST_F(InputTest, DesktopInputReachesTheViewAndRepaintsIt) {
  if (std::string(XDOTOOL).empty()) GTEST_SKIP() << "xdotool missing";
  fs::path log = tmp_ / "probe.txt";
  setenv("VELLUMOR_PROBE_LOG", log.c_str(), 1);
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  Launched app(copyBundle(tmp_ / "bundle", VELLUMOR_PROBE_APPCODE), {"one"}, {}, tmp_ / "output.txt");
  unsetenv("VELLUMOR_PROBE_LOG");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  ASSERT_TRUE(waitForColour(*w, 0x20a040, "launcher_probe.png"));
  EXPECT_TRUE(waitForLog(log, "started 1"));
  EXPECT_TRUE(waitForLog(log, "platform chooser=1 printer=1 links=1")) << readFile(log);

  // Nothing moves on screen, so once its start-up has ended nothing should run: no frame ticks,
  // no timers. A loaded machine draws out the start's last frames, so the program gets until a
  // quiet stretch of 1.5 s comes, within 20 s; one that keeps waking up never has one.
  long woke = 0;
  for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end;) {
    const long before = contextSwitches(app.pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    woke = contextSwitches(app.pid()) - before;
    if (woke < 10) break;
  }
  EXPECT_LT(woke, 10) << "the idle program keeps waking up";

  std::string id = std::to_string(*w);
  std::string xdo = std::string(XDOTOOL);
  ASSERT_EQ(run(xdo + " mousemove --window " + id + " 100 200 click 1"), 0);
  EXPECT_TRUE(waitForLog(log, "pointer down 100 200 button=1 clicks=1 kind=mouse")) << readFile(log);
  EXPECT_TRUE(waitForLog(log, "pointer up 100 200 button=1 clicks=1 kind=mouse")) << readFile(log);
  EXPECT_TRUE(waitForColour(*w, 0xd02020, "launcher_probe.png")) << "the press was not painted";

  ASSERT_EQ(run(xdo + " windowfocus --sync " + id + " type --delay 30 'hé'"), 0);
  EXPECT_TRUE(waitForLog(log, "text commit h")) << readFile(log);
  EXPECT_TRUE(waitForLog(log, "text commit \xc3\xa9")) << readFile(log);
  EXPECT_TRUE(waitForColour(*w, 0x2040d0, "launcher_probe.png")) << "the text was not painted";
  // Unicode entry of the input method composes in a preedit before it commits.
  ASSERT_EQ(run(xdo + " key ctrl+shift+u e 9 space"), 0);
  EXPECT_TRUE(waitForLog(log, "text preedit-end")) << readFile(log);
  EXPECT_NE(readFile(log).find("text preedit u"), std::string::npos) << readFile(log);
  ASSERT_EQ(run(xdo + " key Return"), 0);
  EXPECT_TRUE(waitForLog(log, "key down 65293")) << readFile(log);

  ASSERT_EQ(run(xdo + " click 5"), 0);
  EXPECT_TRUE(waitForLog(log, "scroll 0 1")) << readFile(log);
}

// Under GNOME Shell the window gets a header bar: the app's frame starts below it.
TEST_F(WindowTest, GnomeShellGetsAHeaderBar) {
  // Pose as the window manager: the check window on the root names "GNOME Shell".
  Window root = DefaultRootWindow(display_);
  Window check = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
  Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom wmName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  const char* name = "GNOME Shell";
  XChangeProperty(display_, check, wmName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name),
                  static_cast<int>(std::strlen(name)));
  XChangeProperty(display_, check, supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XChangeProperty(display_, root, supporting, XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&check), 1);
  XSync(display_, False);

  fs::path log = tmp_ / "args.txt";
  {
    Launched app(kProgram, {}, log, tmp_ / "output.txt");
    std::optional<Window> w = waitForWindow(app);
    ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    // The first row's accent action appears lower by the header bar's height.
    int accentTop = -1;
    auto end = Clock::now() + std::chrono::seconds(10);
    while (accentTop < 0 && Clock::now() < end) {
      px = grab(*w, &width, &height, "launcher_window_header_bar.png");
      for (int y = 0; y < std::min(height, 400) && accentTop < 0; ++y)
        if (accentIn(px, width, 1150, y, 1250, y + 1) > 0) accentTop = y;
      if (accentTop < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_GT(accentTop, 76 + 24) << "no header bar above the view";
    EXPECT_FALSE(near(at(px, width, 640, 10), 0xf6f7f9)) << "the top strip is the app's, not a header bar";
  }
  XDeleteProperty(display_, root, supporting);
  XDestroyWindow(display_, check);
  XSync(display_, False);
}

}  // namespace

// A close waits for the app's answer (it may still be saving) without blocking the loop: a
// refusal keeps the window, a later yes closes it.
TEST_F(InputTest, ClosingWaitsForTheAppsAnswer) {
  fs::path log = tmp_ / "probe.txt";
  setenv("VELLUMOR_PROBE_LOG", log.c_str(), 1);
  setenv("VELLUMOR_PROBE_EXIT_DELAY_MS", "400", 1);
  setenv("VELLUMOR_PROBE_EXIT_REFUSE_FIRST", "1", 1);
  Launched app(copyBundle(tmp_ / "bundle", VELLUMOR_PROBE_APPCODE), {}, {}, tmp_ / "output.txt");
  unsetenv("VELLUMOR_PROBE_LOG");
  unsetenv("VELLUMOR_PROBE_EXIT_DELAY_MS");
  unsetenv("VELLUMOR_PROBE_EXIT_REFUSE_FIRST");
  std::optional<Window> w = waitForWindow(app);
  ASSERT_TRUE(w) << readFile(tmp_ / "output.txt");
  ASSERT_TRUE(waitForLog(log, "started 0")) << readFile(log);
  auto askToClose = [&] {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = *w;
    e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, *w, False, NoEventMask, &e);
    XFlush(display_);
  };
  askToClose();
  ASSERT_TRUE(waitForLog(log, "exit refused 1")) << readFile(log);
  EXPECT_FALSE(app.waitExit(std::chrono::milliseconds(300))) << "closed although the app refused";
  askToClose();
  askToClose();  // a second request while one is pending is not asked again
  std::optional<int> status = app.waitExit(std::chrono::seconds(20));
  ASSERT_TRUE(status) << readFile(log);
  EXPECT_EQ(*status, 0) << readFile(tmp_ / "output.txt");
  const std::string text = readFile(log);
  EXPECT_NE(text.find("exit asked 1\nexit refused 1\nexit asked 2\nexit allowed 2\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("exit asked 3"), std::string::npos) << text;
}
