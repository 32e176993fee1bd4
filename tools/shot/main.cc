// vellumor-shot: runs the appcode headless for some frames and writes what it shows as a PNG.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/text.h"

namespace {

constexpr const char* kUsage =
    "usage: vellumor-shot [--app LIB] [--size WxH] [--scale S] [--frames N] [--time-ms T]\n"
    "                     [--settle-ms T] [--env K=V]... [--background #rrggbb] --out FILE.png [-- ARGS...]\n";

struct Options {
  std::string app;
  double width = 1280, height = 720, scale = 1;
  int frames = 1;
  double timeMs = 0;
  double settleMs = 0;  // real time the app may keep working (its timers run) before the picture
  std::vector<std::string> env;
  std::string out;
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
  if (changed || host.needsPaint()) {
    host.frame(o.timeMs / 1000.0);
    img = toolkit::renderHost(host, o.background);
  }
  auto written = img.writePng(o.out);
  if (!written) {
    std::fprintf(stderr, "vellumor-shot: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}
