// A stand-in appcode for the window checks: one view that takes every kind of input, writes
// what reached it to $VELLUMOR_PROBE_LOG and shows with its colour what it saw last
// (green at start, red after a press, blue after text).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/file_chooser.h"
#include "platform/printing.h"
#include "platform/url_launcher.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/timer.h"

namespace {

void logLine(const std::string& line) {
  const char* path = std::getenv("VELLUMOR_PROBE_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

const char* kindName(toolkit::PointerKind k) {
  switch (k) {
    case toolkit::PointerKind::Mouse: return "mouse";
    case toolkit::PointerKind::Touch: return "touch";
    case toolkit::PointerKind::Stylus: return "stylus";
    case toolkit::PointerKind::Eraser: return "eraser";
  }
  return "?";
}

class Probe : public toolkit::View {
 public:
  Probe() { setFocusable(true); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.biggest(); }
  void onPaint(toolkit::Canvas& canvas) override { canvas.drawRect(bounds(), toolkit::Paint::fill(colour_)); }

  bool onPointer(const toolkit::PointerEvent& e) override {
    using toolkit::PointerPhase;
    if (e.phase != PointerPhase::Down && e.phase != PointerPhase::Up) return false;
    char line[160];
    std::snprintf(line, sizeof line, "pointer %s %.0f %.0f button=%d clicks=%d kind=%s",
                  e.phase == PointerPhase::Down ? "down" : "up", e.position.x, e.position.y, e.button, e.clickCount,
                  kindName(e.kind));
    logLine(line);
    if (e.phase == PointerPhase::Down) show(toolkit::Color(0xffd02020));
    return true;
  }
  bool onKey(const toolkit::KeyEvent& e) override {
    if (e.phase == toolkit::KeyPhase::Down) logLine("key down " + std::to_string(e.keyval));
    return false;
  }
  bool onTextInput(const toolkit::TextInputEvent& e) override {
    if (e.kind == toolkit::TextInputKind::Preedit) logLine("text preedit " + e.text);
    if (e.kind == toolkit::TextInputKind::PreeditEnd) logLine("text preedit-end");
    if (e.kind == toolkit::TextInputKind::Commit) {
      logLine("text commit " + e.text);
      show(toolkit::Color(0xff2040d0));
    }
    return true;
  }
  bool onScroll(const toolkit::ScrollEvent& e) override {
    char line[80];
    std::snprintf(line, sizeof line, "scroll %.0f %.0f", e.deltaX, e.deltaY);
    logLine(line);
    return true;
  }
  bool acceptsTextInput() const override { return true; }
  toolkit::Rect textInputCaretRect() const override { return {10, 10, 1, 20}; }

 private:
  void show(toolkit::Color c) {
    colour_ = c;
    markNeedsPaint();
  }
  toolkit::Color colour_{0xff20a040};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int vellumor_appcode_main(int argc, const char* const* argv) {
  if (std::getenv("VELLUMOR_PROBE_THROW")) throw std::runtime_error("probe refuses to start");
  auto probe = std::make_unique<Probe>();
  Probe* raw = probe.get();
  toolkit::runApp(std::move(probe));
  raw->requestFocus();
  logLine("started " + std::to_string(argc));
  // Each argument in hexadecimal, so blanks, line breaks and empty ones come through exactly.
  for (int i = 0; i < argc; ++i) {
    std::string hex;
    for (const char* c = argv[i]; *c; ++c) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(*c));
      hex += two;
    }
    logLine("arg " + std::to_string(i) + " [" + hex + "]");
  }
  // With a delay set, the probe answers a close request only after that time: it refuses
  // the first request when asked to, and allows the next.
  if (const char* delay = std::getenv("VELLUMOR_PROBE_EXIT_DELAY_MS")) {
    static toolkit::Timer exitTimer;
    static int asked = 0;
    int ms = std::atoi(delay);
    bool refuseFirst = std::getenv("VELLUMOR_PROBE_EXIT_REFUSE_FIRST") != nullptr;
    toolkit::Host::instance().setExitHandler([ms, refuseFirst](std::function<void(bool)> reply) {
      int n = ++asked;
      logLine("exit asked " + std::to_string(n));
      exitTimer.start(ms, [reply, n, refuseFirst] {
        bool allow = !(refuseFirst && n == 1);
        logLine(std::string(allow ? "exit allowed " : "exit refused ") + std::to_string(n));
        reply(allow);
      });
    });
  }
  // The launcher's plugins are in place before the entry runs.
  logLine(std::string("platform chooser=") + (toolkit::platform::hasFileChooser() ? "1" : "0") +
          " printer=" + (toolkit::platform::hasDocumentPrinter() ? "1" : "0") +
          " links=" + (toolkit::platform::hasUrlLauncher() ? "1" : "0"));
  return 0;
}
