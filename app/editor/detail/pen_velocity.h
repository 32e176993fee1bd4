// The touch velocity estimate behind flings: a least-squares line through the finger's
// positions of the last 100 ms, per axis.
#pragma once

#include <cstdint>
#include <deque>

#include "editor/pen_input.h"

namespace vellumor::editor {

struct PenInput::Velocity {
  struct Sample {
    std::int64_t t;
    toolkit::Point p;
  };
  std::deque<Sample> samples;

  void add(std::int64_t t, toolkit::Point p) {
    samples.push_back({t, p});
    while (samples.size() > 20 || (samples.size() > 2 && t - samples.front().t > 100000)) samples.pop_front();
  }
  // Screen px per second; zero without two samples spread in time.
  toolkit::Point estimate() const {
    if (samples.size() < 2) return {0, 0};
    double n = double(samples.size()), st = 0, sx = 0, sy = 0;
    std::int64_t t0 = samples.back().t;
    for (const Sample& s : samples) {
      st += double(s.t - t0) / 1e6;
      sx += s.p.x;
      sy += s.p.y;
    }
    double mt = st / n, mx = sx / n, my = sy / n, stt = 0, stx = 0, sty = 0;
    for (const Sample& s : samples) {
      double dt = double(s.t - t0) / 1e6 - mt;
      stt += dt * dt;
      stx += dt * (s.p.x - mx);
      sty += dt * (s.p.y - my);
    }
    if (!(stt > 0)) return {0, 0};
    return {stx / stt, sty / stt};
  }
};

}  // namespace vellumor::editor
