// vellumor-shot: runs the appcode headless for some frames and writes what it shows as a PNG.
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_chooser.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/text.h"

namespace {

constexpr const char* kUsage =
    "usage: vellumor-shot [--app LIB] [--size WxH] [--scale S] [--frames N] [--time-ms T]\n"
    "                     [--settle-ms T] [--env K=V]... [--background #rrggbb] [--input FILE]\n"
    "                     --out FILE.png [-- ARGS...]\n"
    "  --input FILE: after settling, one step a line:\n"
    "    click X Y [COUNT] [mouse|touch|pen]\n"
    "    drag X1 Y1 X2 Y2                      (the mouse, in 10 moves)\n"
    "    stroke pen|eraser|touch|mouse X1 Y1 [@P] X2 Y2 [@P] ... [hold MS]\n"
    "        a polyline pressed at its first point and lifted at its last, sampled every 3 px\n"
    "        at 240 Hz; @P after a point is the pressure there (0..1, 0.5 until given,\n"
    "        interpolated along the line); hold MS rests at the last point MS real\n"
    "        milliseconds before the lift\n"
    "    type TEXT\n"
    "    key NAME [ctrl] [shift] [alt] [meta]  (a letter or Escape, Tab, Return, BackSpace,\n"
    "        Delete, Home, End, Left, Right, Up, Down)\n"
    "    wait MS     frames MS ahead on the frame clock, faster than real time, each after\n"
    "        the work the app started off the UI thread has come back\n"
    "    sleep MS    MS real milliseconds: the app's timers run (autosave, snapping)\n"
    "    choose [PATH]  the next file dialog to open answers PATH (cancelled without one)\n"
    "    shot FILE.png\n"
    "    close       the window's close button: the app is told it is closing and asked to\n"
    "        quit, and its save on closing runs to its end (later steps see the app after it)\n"
    "  Before each picture, transitions (snack bars, dialogs) are let finish.\n";

// File dialogs answered by the replay's "choose" steps, in order, on the main loop as a dialog
// would; a dialog with no answer queued is cancelled.
class ReplayChooser final : public toolkit::platform::FileChooser {
 public:
  static std::vector<std::optional<std::string>>& answers() {
    static std::vector<std::optional<std::string>> queued;
    return queued;
  }
  void openFile(const toolkit::platform::OpenFileRequest&, toolkit::platform::PathCallback done) override {
    answer(std::move(done));
  }
  void saveFile(const toolkit::platform::SaveFileRequest&, toolkit::platform::PathCallback done) override {
    answer(std::move(done));
  }

 private:
  static void answer(toolkit::platform::PathCallback done) {
    std::optional<std::string> path;
    if (!answers().empty()) {
      path = answers().front();
      answers().erase(answers().begin());
    }
    auto* call = new std::pair<toolkit::platform::PathCallback, std::optional<std::string>>(std::move(done), path);
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto* c = static_cast<std::pair<toolkit::platform::PathCallback, std::optional<std::string>>*>(data);
          c->first(toolkit::platform::PathResult(c->second));
          delete c;
          return G_SOURCE_REMOVE;
        },
        call);
  }
};

struct Options {
  std::string app;
  double width = 1280, height = 720, scale = 1;
  int frames = 1;
  double timeMs = 0;
  double settleMs = 0;  // real time the app may keep working (its timers run) before the picture
  std::vector<std::string> env;
  std::string out;
  std::string input;
  toolkit::Color background = toolkit::colors::kBlack;  // the window's view background
  std::vector<std::string> args;
};

bool parseNumber(const std::string& s, double* out) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !(v >= 0)) return false;
  *out = v;
  return true;
}

bool parse(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) o->args.push_back(argv[i]);
      break;
    }
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--app" && value(&v)) {
      o->app = v;
    } else if (a == "--size" && value(&v)) {
      auto x = v.find('x');
      if (x == std::string::npos || !parseNumber(v.substr(0, x), &o->width) ||
          !parseNumber(v.substr(x + 1), &o->height) || o->width < 1 || o->height < 1 ||
          o->width > 16384 || o->height > 16384) {
        *error = "bad --size (want WxH, e.g. 1280x720): " + v;
        return false;
      }
    } else if (a == "--scale" && value(&v)) {
      if (!parseNumber(v, &o->scale) || o->scale <= 0 || o->scale > 8) {
        *error = "bad --scale: " + v;
        return false;
      }
    } else if (a == "--frames" && value(&v)) {
      double n;
      if (!parseNumber(v, &n) || n < 1 || n > 100000) {
        *error = "bad --frames: " + v;
        return false;
      }
      o->frames = int(n);
    } else if (a == "--time-ms" && value(&v)) {
      if (!parseNumber(v, &o->timeMs)) {
        *error = "bad --time-ms: " + v;
        return false;
      }
    } else if (a == "--settle-ms" && value(&v)) {
      if (!parseNumber(v, &o->settleMs) || o->settleMs < 0 || o->settleMs > 20000) {
        *error = "bad --settle-ms: " + v;
        return false;
      }
    } else if (a == "--env" && value(&v)) {
      if (v.find('=') == std::string::npos || v.front() == '=') {
        *error = "bad --env (want K=V): " + v;
        return false;
      }
      o->env.push_back(v);
    } else if (a == "--background" && value(&v)) {
      auto c = toolkit::Color::parse(v);
      if (!c) {
        *error = "bad --background: " + v;
        return false;
      }
      o->background = *c;
    } else if (a == "--input" && value(&v)) {
      o->input = v;
    } else if (a == "--out" && value(&v)) {
      o->out = v;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      *error = "unknown or incomplete option: " + a;
      return false;
    }
  }
  if (o->out.empty()) {
    *error = "--out is required";
    return false;
  }
  return true;
}


// Runs what the app queued and shows one frame at `now` seconds, painting what changed as a
// window would (views may act on what they paint).
void pump(toolkit::Host& host, double now, int rounds = 3) {
  for (int r = 0; r < rounds; ++r) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    host.frame(now);
    if (host.needsPaint()) (void)toolkit::renderHost(host, toolkit::colors::kBlack);
  }
}

// Frames on the real clock for `ms` milliseconds: the app's own timers run as in a window.
void sleepReal(toolkit::Host& host, double& now, double ms) {
  const gint64 until = g_get_monotonic_time() + static_cast<gint64>(ms * 1000);
  gint64 last = g_get_monotonic_time();
  for (gint64 t = last; t < until; t = g_get_monotonic_time()) {
    now += double(t - last) / 1e6;
    last = t;
    pump(host, now, 1);
    g_usleep(static_cast<gulong>(std::min<gint64>(4000, std::max<gint64>(until - g_get_monotonic_time(), 0))));
  }
}

// Lets what is coming in finish (a snack bar's or a dialog's fade) before a picture: half a
// second on the frame clock, which no message or dialog outlasts on its own.
void finishTransitions(toolkit::Host& host, double& now) {
  for (int i = 0; i < 32; ++i) {
    now += 0.016;
    pump(host, now, 1);
  }
}

struct StrokePoint {
  double x, y, pressure;
};

// `pen|eraser|touch|mouse X Y [@P] X Y [@P] ... [hold MS]`; false when it cannot be read.
bool parseStroke(const std::string& rest, toolkit::PointerKind* kind, std::vector<StrokePoint>* points, double* holdMs) {
  std::vector<std::string> words;
  for (size_t i = 0; i < rest.size();) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    size_t j = i;
    while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
    if (j > i) words.push_back(rest.substr(i, j - i));
    i = j;
  }
  if (words.empty()) return false;
  const std::string& k = words[0];
  if (k == "pen") *kind = toolkit::PointerKind::Stylus;
  else if (k == "eraser") *kind = toolkit::PointerKind::Eraser;
  else if (k == "touch") *kind = toolkit::PointerKind::Touch;
  else if (k == "mouse") *kind = toolkit::PointerKind::Mouse;
  else return false;
  *holdMs = 0;
  std::vector<double> coords;
  std::vector<std::optional<double>> given;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    double v = 0;
    if (w == "hold") {
      if (i + 2 != words.size() || !parseNumber(words[i + 1], holdMs) || *holdMs > 60000) return false;
      break;
    }
    if (w[0] == '@') {
      if (coords.size() % 2 || coords.empty() || given.back() || !parseNumber(w.substr(1), &v) || v > 1) return false;
      given.back() = v;
      continue;
    }
    if (!parseNumber(w, &v)) return false;
    coords.push_back(v);
    if (coords.size() % 2 == 0) given.emplace_back();
  }
  if (coords.size() < 2 || coords.size() % 2) return false;
  // Pressure given at some points runs linearly between them, and stays at the ends.
  const size_t n = given.size();
  std::vector<double> pressure(n, 0.5);
  std::optional<size_t> prev;
  for (size_t i = 0; i < n; ++i) {
    if (!given[i]) continue;
    if (!prev) {
      for (size_t j = 0; j <= i; ++j) pressure[j] = *given[i];
    } else {
      for (size_t j = *prev + 1; j <= i; ++j)
        pressure[j] = *given[*prev] + (*given[i] - *given[*prev]) * double(j - *prev) / double(i - *prev);
    }
    prev = i;
  }
  if (prev)
    for (size_t j = *prev + 1; j < n; ++j) pressure[j] = *given[*prev];
  for (size_t i = 0; i < n; ++i) points->push_back({coords[2 * i], coords[2 * i + 1], pressure[i]});
  return true;
}

uint32_t keyvalOf(const std::string& name) {
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  struct Named {
    const char* name;
    uint32_t keyval;
  };
  static const Named named[] = {{"Escape", 0xff1b}, {"Tab", 0xff09}, {"Return", 0xff0d}, {"BackSpace", 0xff08},
                                {"Left", 0xff51},   {"Up", 0xff52},  {"Right", 0xff53},  {"Down", 0xff54},
                                {"Delete", 0xffff}, {"Home", 0xff50}, {"End", 0xff57}};
  for (const Named& n : named)
    if (name == n.name) return n.keyval;
  return 0;
}

// Replays the steps of an input file; false with a message on a step it cannot read.
bool replay(toolkit::Host& host, const std::string& file, double& now, std::string* error) {
  FILE* f = std::fopen(file.c_str(), "r");
  if (!f) {
    *error = "cannot read " + file;
    return false;
  }
  char buf[4096];
  int line = 0;
  bool ok = true;
  while (ok && std::fgets(buf, sizeof buf, f)) {
    ++line;
    std::string l(buf);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    const auto sp = l.find(' ');
    const std::string cmd = l.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : l.substr(sp + 1);
    auto pointer = [&](toolkit::PointerPhase phase, double x, double y, int count, toolkit::PointerKind kind,
                       std::optional<double> pressure = std::nullopt) {
      toolkit::PointerEvent e;
      e.kind = kind;
      e.phase = phase;
      e.position = {x, y};
      e.pointerId = kind == toolkit::PointerKind::Mouse ? 0 : 7;
      e.button = phase == toolkit::PointerPhase::Move ? 0 : 1;
      e.buttons = phase == toolkit::PointerPhase::Up ? 0 : toolkit::kPrimaryButton;
      e.clickCount = count;
      e.timeSeconds = now;
      if (pressure) {
        e.pressure = *pressure;
        e.hasPressure = true;
      }
      host.pointer(e);
    };
    if (cmd == "click") {
      double x = 0, y = 0;
      int count = 1;
      char kind[16] = "mouse";
      if (std::sscanf(rest.c_str(), "%lf %lf %d %15s", &x, &y, &count, kind) < 2) ok = false;
      const std::string k = kind;
      const auto pk = k == "touch" ? toolkit::PointerKind::Touch : k == "pen" ? toolkit::PointerKind::Stylus
                                                                              : toolkit::PointerKind::Mouse;
      for (int i = 1; ok && i <= count; ++i) {
        pointer(toolkit::PointerPhase::Down, x, y, i, pk);
        now += 0.05;
        pump(host, now, 1);
        pointer(toolkit::PointerPhase::Up, x, y, i, pk);
        now += 0.05;
        pump(host, now, 1);
      }
    } else if (cmd == "drag") {
      double x1, y1, x2, y2;
      if (std::sscanf(rest.c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2) != 4) {
        ok = false;
        break;
      }
      pointer(toolkit::PointerPhase::Down, x1, y1, 1, toolkit::PointerKind::Mouse);
      for (int i = 1; i <= 10; ++i) {
        now += 0.02;
        pointer(toolkit::PointerPhase::Move, x1 + (x2 - x1) * i / 10, y1 + (y2 - y1) * i / 10, 1, toolkit::PointerKind::Mouse);
        pump(host, now, 1);
      }
      pointer(toolkit::PointerPhase::Up, x2, y2, 1, toolkit::PointerKind::Mouse);
    } else if (cmd == "stroke") {
      toolkit::PointerKind kind = toolkit::PointerKind::Stylus;
      std::vector<StrokePoint> pts;
      double holdMs = 0;
      if (!parseStroke(rest, &kind, &pts, &holdMs)) {
        ok = false;
        break;
      }
      // Pens report pressure; a finger or a mouse does not.
      const bool pressed = kind == toolkit::PointerKind::Stylus || kind == toolkit::PointerKind::Eraser;
      auto at = [&](double p) { return pressed ? std::optional<double>(p) : std::nullopt; };
      pointer(toolkit::PointerPhase::Down, pts[0].x, pts[0].y, 1, kind, at(pts[0].pressure));
      int samples = 0;
      for (size_t i = 1; i < pts.size(); ++i) {
        const StrokePoint& a = pts[i - 1];
        const StrokePoint& b = pts[i];
        const int steps = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 3)));
        for (int j = 1; j <= steps; ++j) {
          const double f = double(j) / steps;
          now += 1.0 / 240;
          pointer(toolkit::PointerPhase::Move, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 1, kind,
                  at(a.pressure + (b.pressure - a.pressure) * f));
          // A frame at the screen's 60 Hz, every fourth sample.
          if (++samples % 4 == 0) pump(host, now, 1);
        }
      }
      pump(host, now, 1);
      if (holdMs > 0) sleepReal(host, now, holdMs);
      const StrokePoint& last = pts.back();
      pointer(toolkit::PointerPhase::Up, last.x, last.y, 1, kind, at(last.pressure));
    } else if (cmd == "close") {
      host.setAppState(toolkit::Host::AppState::paused);
      bool answered = false;
      host.requestExit([&answered](bool) { answered = true; });
      for (int waited = 0; waited < 6000 && !answered; ++waited) {
        pump(host, now, 1);
        g_usleep(4000);
      }
      if (!answered) ok = false;
    } else if (cmd == "sleep") {
      double ms = 0;
      if (!parseNumber(rest, &ms) || ms > 600000) {
        ok = false;
        break;
      }
      sleepReal(host, now, ms);
    } else if (cmd == "type") {
      toolkit::TextInputEvent e;
      e.kind = toolkit::TextInputKind::Commit;
      e.text = rest;
      host.textInput(e);
    } else if (cmd == "key") {
      char name[32] = "";
      std::sscanf(rest.c_str(), "%31s", name);
      toolkit::KeyEvent e;
      e.keyval = keyvalOf(name);
      if (e.keyval == 0) ok = false;
      if (rest.find(" ctrl") != std::string::npos) e.modifiers |= toolkit::kControl;
      if (rest.find(" shift") != std::string::npos) e.modifiers |= toolkit::kShift;
      if (rest.find(" alt") != std::string::npos) e.modifiers |= toolkit::kAlt;
      if (rest.find(" meta") != std::string::npos) e.modifiers |= toolkit::kSuper;
      e.timeSeconds = now;
      host.key(e);
      e.phase = toolkit::KeyPhase::Up;
      host.key(e);
    } else if (cmd == "choose") {
      if (rest.empty()) ReplayChooser::answers().push_back(std::nullopt);
      else ReplayChooser::answers().push_back(rest);
    } else if (cmd == "wait") {
      // The frame clock runs ahead of real time but never ahead of the work the app started off
      // the UI thread (a note being made or opened, a page picture): each frame first lets that
      // work come back, so what a step waits for is there however loaded the machine is. At
      // most 20 s of real time a step.
      const double ms = std::atof(rest.c_str());
      const gint64 giveUp = g_get_monotonic_time() + 20'000'000;
      for (double t = 0; t < ms; t += 16) {
        while (host.pendingWork() > 0 && g_get_monotonic_time() < giveUp) {
          pump(host, now, 1);
          g_usleep(2000);
        }
        now += 0.016;
        pump(host, now, 1);
        g_usleep(2000);
      }
    } else if (cmd == "shot") {
      pump(host, now);
      finishTransitions(host, now);
      auto written = toolkit::renderHost(host, toolkit::colors::kBlack).writePng(rest);
      if (!written) ok = false;
    } else {
      ok = false;
    }
    now += 0.02;
    pump(host, now);
  }
  std::fclose(f);
  if (!ok) *error = file + ":" + std::to_string(line) + ": cannot read this step";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!parse(argc, argv, &o, &error)) {
    std::fprintf(stderr, "vellumor-shot: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  for (const std::string& kv : o.env) {
    auto eq = kv.find('=');
    setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
  }
  // The bundle's fonts only, as in the app (the toolkit adds data/fonts on first use).
  if (toolkit::fontFamilies().empty())
    std::fprintf(stderr, "vellumor-shot: warning: no fonts in %s/fonts\n", toolkit::dataDir().c_str());
  toolkit::Host& host = toolkit::Host::instance();
  host.setViewport(o.width, o.height, o.scale);
  std::string app = o.app.empty() ? toolkit::defaultAppcodePath() : o.app;
  // Replays answer the app's file dialogs themselves ("choose" steps).
  if (!o.input.empty()) toolkit::platform::installFileChooser(std::make_unique<ReplayChooser>());
  if (!toolkit::loadAppcode(app, o.args, &error)) {
    std::fprintf(stderr, "vellumor-shot: %s\n", error.c_str());
    return 1;
  }
  // Frames spread evenly over the time, the last one at exactly --time-ms.
  for (int i = 0; i < o.frames; ++i) {
    double t = o.frames > 1 ? o.timeMs * i / (o.frames - 1) : o.timeMs;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    host.frame(t / 1000.0);
  }
  // The first picture is the first frame; work the app starts after it off the UI thread (its
  // boot) ends before the picture that is written, waiting at most 20 s.
  toolkit::Image img = toolkit::renderHost(host, o.background);
  bool changed = false;
  const gint64 settleUntil = g_get_monotonic_time() + static_cast<gint64>(o.settleMs * 1000);
  for (int waited = 0; waited < 4000; ++waited) {
    bool ran = false;
    while (g_main_context_iteration(nullptr, FALSE)) ran = true;
    // What the work brought is laid out in a frame, which may start more work (a note that
    // opened asks for its page pictures then).
    if (ran) {
      changed = true;
      host.frame(o.timeMs / 1000.0);
      continue;
    }
    if (host.pendingWork() == 0 && g_get_monotonic_time() >= settleUntil) break;
    g_usleep(5000);
  }
  if (!o.input.empty()) {
    double now = o.timeMs / 1000.0;
    if (!replay(host, o.input, now, &error)) {
      std::fprintf(stderr, "vellumor-shot: %s\n", error.c_str());
      return 1;
    }
    pump(host, now);
    // What the steps started off the UI thread (a save, a page picture) comes back first, so
    // the note on disk and the picture are what the user would find.
    for (int waited = 0; waited < 4000 && host.pendingWork() > 0; ++waited) {
      pump(host, now, 1);
      g_usleep(5000);
    }
    pump(host, now);
    finishTransitions(host, now);
    img = toolkit::renderHost(host, o.background);
    changed = false;
  } else if (changed || o.settleMs > 0 || host.needsPaint()) {
    // What the work brought, with a message or dialog the app showed meanwhile drawn fully in.
    double now = o.timeMs / 1000.0;
    host.frame(now);
    finishTransitions(host, now);
    img = toolkit::renderHost(host, o.background);
  }
  auto written = img.writePng(o.out);
  if (!written) {
    std::fprintf(stderr, "vellumor-shot: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
