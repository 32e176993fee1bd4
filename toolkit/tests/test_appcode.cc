// A tiny appcode for the headless tool's test: known shapes, an animation and its arguments.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "toolkit/animation.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace {

// Green square slides from x=0 to x=200 over half a second.
class Slider : public toolkit::View {
 public:
  // The slide starts with the construction of the view. The listener captures this, which holds
  // because the controller is a member and goes with the view.
  Slider() : anim_(0.5) {
    anim_.addListener([this] { markNeedsPaint(); });
    anim_.forward();
  }

 protected:
  void onPaint(toolkit::Canvas& c) override {
    c.drawRect({anim_.lerp(0, 200), 0, 40, 40}, toolkit::Paint::fill(toolkit::Color(0xff00ff00)));
  }

 private:
  toolkit::AnimationController anim_;
};

}  // namespace

// C linkage keeps the name unmangled, so a loader can look it up in the library. The arguments are
// written out before the failure switches are read.
extern "C" int vellumor_appcode_main(int argc, const char* const* argv) {
  using namespace toolkit;
  std::string joined;
  for (int i = 0; i < argc; ++i) {
    if (i) joined += '\n';
    joined += argv[i];
  }
  if (const char* out = std::getenv("TK_TEST_ARGS_OUT")) {
    if (FILE* f = std::fopen(out, "w")) {
      std::fputs(joined.c_str(), f);
      std::fclose(f);
    }
  }
  if (std::getenv("TK_TEST_FAIL")) return 3;
  if (std::getenv("TK_TEST_THROW")) throw std::runtime_error("no screen today");

  // Every pointer event, one a line, for the replay tests.
  if (const char* out = std::getenv("TK_TEST_EVENTS_OUT")) {
    // Static, so the observer can use it without a capture and it stays open after this function
    // has returned.
    static FILE* events = std::fopen(out, "w");
    if (events)
      Host::instance().addPointerObserver([](const PointerEvent& e) {
        // The replay test reads these fields back in this order, separated by blanks.
        std::fprintf(events, "%d %d %.2f %.2f %.3f %d %.4f %lld\n", static_cast<int>(e.kind), static_cast<int>(e.phase),
                     e.position.x, e.position.y, e.pressure, e.hasPressure ? 1 : 0, e.timeSeconds,
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch()).count()));
        // The file is never closed here, so each line is flushed as soon as it is written.
        std::fflush(events);
      });
  }
  auto root = std::make_unique<Stack>();
  root->setExpand(true);
  root->add(std::make_unique<BoxView>(Decoration::filled(Color(0xffffffff))));
  // Blue square at (20, 60), 100 x 100.
  auto square = std::make_unique<BoxView>(Decoration::filled(Color(0xff0000ff)));
  square->setFixedSize(100, 100);
  root->add(std::make_unique<Positioned>(std::move(square), 20, 60));
  // 240 wide, so the 40 wide square still fits at the end of its slide, x 200.
  root->add(std::make_unique<Positioned>(std::make_unique<Slider>(), 0, 0, std::nullopt,
                                         std::nullopt, 240, 40));
  TextStyle style;
  style.size = 18;
  root->add(std::make_unique<Positioned>(TextView::utf8(joined, style), 140, 60));
  runApp(std::move(root));
  return 0;
}
