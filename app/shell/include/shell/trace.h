// The timing log of the run: milestones stamped with milliseconds since the first trace call,
// plus frame statistics. Kept in memory only; UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_version.h"

namespace vellumor::shell {

struct FrameTiming {
  int64_t buildStartUs = 0;
  int64_t buildFinishUs = 0;
  int64_t rasterStartUs = 0;
  int64_t rasterFinishUs = 0;
};

// The first view's physical size and device pixel ratio, for the report.
struct WindowFacts {
  double physicalWidth = 0;
  double physicalHeight = 0;
  double devicePixelRatio = 1;
};

class Trace {
 public:
  static constexpr size_t kMaxLines = 120;
  static constexpr int64_t kSlowFrameMs = 16;

  static void note(const std::string& text);
  static void once(const std::string& text);
  // Registers onFrameTimings through the given hook, once per run. The hook receives the
  // callback the toolkit should call with each batch of timings. False when already hooked.
  using FrameHook = std::function<void(std::function<void(const std::vector<FrameTiming>&)>)>;
  static bool hookFrames(const FrameHook& registerCallback);
  static void onFrameTimings(const std::vector<FrameTiming>& timings);

  static std::string report(const std::optional<WindowFacts>& window = std::nullopt);
  static std::string pad(int64_t ms);
  static std::string line(int64_t ms, const std::string& text);

  static const std::vector<std::string>& lines();
  static int64_t frames();
  static int64_t slowBuilds();
  static int64_t slowRasters();
  static int64_t maxBuild();
  static int64_t maxRaster();
  // Bumped by the note editor on each change of its view.
  static int64_t viewChanges;

  // Tests: clear everything and take milliseconds since start from `clock`.
  static void resetForTests(std::function<int64_t()> clockMs = {});
};

}  // namespace vellumor::shell
