/*
 * Collects time-stamped lines and frame statistics in one process-wide state and formats them as a
 * plain text report. note() and once() both write through append(), which stamps the text with the
 * stopwatch; frame timings only update counters and maxima. Nothing here takes a lock, so the
 * calls belong on one thread.
 */
#include "shell/trace.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace vellumor::shell {
namespace {

struct State {
  std::optional<std::chrono::steady_clock::time_point> start;
  std::function<int64_t()> clock;  // tests only
  std::vector<std::string> lines;
  // Texts already written by once(); note() neither reads nor fills this set.
  std::set<std::string> seen;
  int64_t frames = 0, slowBuilds = 0, slowRasters = 0, maxBuild = 0, maxRaster = 0;
  bool hooked = false;
};

// A function-local static is built at its first use, so tracing also works while other files'
// globals are being initialised.
State& state() {
  static State s;
  return s;
}

// The stopwatch starts at its first use.
int64_t elapsedUs() {
  State& s = state();
  // The test clock counts milliseconds, while callers of this function expect microseconds.
  if (s.clock) return s.clock() * 1000;
  auto now = std::chrono::steady_clock::now();
  if (!s.start) s.start = now;
  return std::chrono::duration_cast<std::chrono::microseconds>(now - *s.start).count();
}

void append(const std::string& text) {
  int64_t ms = elapsedUs() / 1000;
  State& s = state();
  // When the list is full, new lines are dropped and the earliest ones stay.
  if (s.lines.size() < Trace::kMaxLines) s.lines.push_back(Trace::line(ms, text));
}

std::string envOrDash(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty gives an empty text, not a dash.
  return v ? std::string(v) : std::string("-");
}

std::string osVersion() {
  struct utsname u {};
  if (uname(&u) != 0) return "";
  return std::string(u.sysname) + " " + u.release + " " + u.version;
}

// At least one digit after the point: 1.0, 1.25.
std::string ratio(double r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", r);
  std::string s = buf;
  // "%.6g" prints 2.0 as "2", which becomes "2.0"; 1.25 already has a point. The letters catch
  // exponents such as "1e+06", and "inf" and "nan", where a suffix would make no sense.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

int64_t Trace::viewChanges = 0;

std::string Trace::pad(int64_t ms) {
  std::string n = std::to_string(ms);
  // The length check comes first because 6 - n.size() is unsigned and would wrap for seven digits
  // or more.
  return n.size() >= 6 ? n : std::string(6 - n.size(), ' ') + n;
}

std::string Trace::line(int64_t ms, const std::string& text) { return pad(ms) + " ms  " + text; }

void Trace::note(const std::string& text) { append(text); }

void Trace::once(const std::string& text) {
  State& s = state();
  if (s.lines.size() >= kMaxLines || s.seen.count(text)) {
    elapsedUs();  // the first call still starts the stopwatch
    return;
  }
  s.seen.insert(text);
  append(text);
}

bool Trace::hookFrames(const FrameHook& registerCallback) {
  State& s = state();
  if (s.hooked) return false;
  // Set before the callback runs, so a nested call is refused too. An empty callback also uses up
  // the registration.
  s.hooked = true;
  if (registerCallback) registerCallback(&Trace::onFrameTimings);
  return true;
}

void Trace::onFrameTimings(const std::vector<FrameTiming>& timings) {
  State& s = state();
  for (const FrameTiming& t : timings) {
    ++s.frames;
    // Integer division drops the fraction before the comparison: 16900 us becomes 16 and is not
    // slow, 17000 us becomes 17 and is.
    int64_t build = (t.buildFinishUs - t.buildStartUs) / 1000;
    int64_t raster = (t.rasterFinishUs - t.rasterStartUs) / 1000;
    if (build > kSlowFrameMs) ++s.slowBuilds;
    if (raster > kSlowFrameMs) ++s.slowRasters;
    s.maxBuild = std::max(s.maxBuild, build);
    s.maxRaster = std::max(s.maxRaster, raster);
  }
}

std::string Trace::report(const std::optional<WindowFacts>& window) {
  State& s = state();
  std::string out = "Vellumor timing details\n";
  out += std::string("version ") + kAppVersion + ", linux " + osVersion() + "\n";
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when the number is unknown; the report then says 1.
  out += "cpu cores " + std::to_string(cores < 1 ? 1 : cores) + ", window ";
  if (window) {
    out += std::to_string(std::llround(window->physicalWidth)) + "x" +
           std::to_string(std::llround(window->physicalHeight)) + " px, scale " +
           ratio(window->devicePixelRatio);
  } else {
    out += "?";
  }
  out += "\n";
  out += "session " + envOrDash("XDG_SESSION_TYPE") + ", desktop " + envOrDash("XDG_CURRENT_DESKTOP") +
         ", gdk backend " + envOrDash("GDK_BACKEND") + ", software GL " +
         envOrDash("LIBGL_ALWAYS_SOFTWARE") + "\n";
  char secs[64];
  std::snprintf(secs, sizeof secs, "%.1f", static_cast<double>(elapsedUs()) / 1e6);
  out += std::string("running for ") + secs + " s: " + std::to_string(s.frames) +
         " frames, build over 16 ms: " + std::to_string(s.slowBuilds) + " (max " +
         std::to_string(s.maxBuild) + " ms), raster over 16 ms: " + std::to_string(s.slowRasters) +
         " (max " + std::to_string(s.maxRaster) + " ms), view changes: " + std::to_string(viewChanges) +
         "\n";
  // The header already ends with a newline, so the one before the first entry makes the blank
  // line. The report itself ends without a newline.
  for (const std::string& l : s.lines) out += "\n" + l;
  return out;
}

// Refers to the live list, so later notes show up in it and a reset empties it.
const std::vector<std::string>& Trace::lines() { return state().lines; }
int64_t Trace::frames() { return state().frames; }
int64_t Trace::slowBuilds() { return state().slowBuilds; }
int64_t Trace::slowRasters() { return state().slowRasters; }
int64_t Trace::maxBuild() { return state().maxBuild; }
int64_t Trace::maxRaster() { return state().maxRaster; }

void Trace::resetForTests(std::function<int64_t()> clockMs) {
  // Replacing the whole state also clears the stopwatch and allows frames to be hooked again.
  // viewChanges lives outside the state and needs its own reset.
  state() = State{};
  state().clock = std::move(clockMs);
  viewChanges = 0;
}

}  // namespace vellumor::shell
