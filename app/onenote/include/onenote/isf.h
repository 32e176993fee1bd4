// Decoder of handwriting stored as Ink Serialized Format 1.0: strokes with their points after
// the ink's transform, pressures, colour, pen width and the highlighter flag. Everything else in
// the stream (GUID tables, custom properties, timing, recognition) is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"

namespace vellumor::onenote {

struct IsfStroke {
  std::vector<double> xs;  // ink units (0.01 mm) after the transform
  std::vector<double> ys;
  std::optional<std::vector<double>> pressures;  // 0..1, nothing when the stroke has none
  std::uint32_t colour = 0;  // 0xRRGGBB
  double width = 53;         // ink units, scaled by the transform
  bool highlighter = false;
};

// All strokes of `bytes` in stream order, or a Format error "ISF: <what>" that loses the whole
// drawing. Memory is bounded by the data: no count read from the stream is trusted for a size.
base::Result<std::vector<IsfStroke>> readIsf(std::span<const std::uint8_t> bytes);

}  // namespace vellumor::onenote
