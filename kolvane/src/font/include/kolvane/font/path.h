// The outline vocabulary shared by glyph outlines, drawn symbols and painted paths.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kolvane::font {

struct MoveTo {
  double x = 0, y = 0;
  bool operator==(const MoveTo&) const = default;
};
struct LineTo {
  double x = 0, y = 0;
  bool operator==(const LineTo&) const = default;
};
struct QuadTo {
  double x1 = 0, y1 = 0, x = 0, y = 0;
  bool operator==(const QuadTo&) const = default;
};
struct CubicTo {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
  bool operator==(const CubicTo&) const = default;
};
struct ClosePath {
  bool operator==(const ClosePath&) const = default;
};

using PathCommand = std::variant<MoveTo, LineTo, QuadTo, CubicTo, ClosePath>;

// "M12.0,-3.5", "L..", "Q..", "C..", "Z".
std::string toString(const PathCommand& command);
// Shortest round-trip decimal; whole numbers keep ".0".
std::string formatNumber(double value);

struct GlyphBounds {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool operator==(const GlyphBounds&) const = default;
  std::string toString() const;
};

// An immutable list of commands (shared between copies: copying a path never copies its list)
// with its tight bounding box, computed on the first read of `bounds`. A path and its bounds are
// not guarded: the font computes the bounds of every path before it caches and shares it.
class GlyphPath {
 public:
  GlyphPath();
  explicit GlyphPath(std::vector<PathCommand> commands);

  const std::vector<PathCommand>& commands() const { return *commands_; }
  bool empty() const { return commands_->empty(); }
  // Exact box of the drawn curve (control points are not included); (0,0,0,0) without points.
  const GlyphBounds& bounds() const;
  // Whether both paths share one command list (a path handed through unchanged).
  bool sameCommands(const GlyphPath& other) const { return commands_ == other.commands_; }

 private:
  std::shared_ptr<const std::vector<PathCommand>> commands_;
  struct BoundsSlot {
    std::optional<GlyphBounds> value;
  };
  std::shared_ptr<BoundsSlot> bounds_;
};

namespace detail {
// Parameters t in (0,1) where one axis of a cubic has a zero derivative.
std::vector<double> cubicExtrema(double p0, double p1, double p2, double p3);
}  // namespace detail

}  // namespace kolvane::font
