// The sizes of the home screen's grids, and the wrap that lays out tiles and cards.
#pragma once

#include <chrono>

#include "toolkit/view.h"

namespace vellumor::library {

// The desk and phone grid of tiles for a content width x.
struct TileGrid {
  bool narrow = false;
  int columns = 2;
  double slot = 168;     // sets the tiles' heights and the spacing; tiles stay 168 wide
  double spacing = 16;   // between tiles of a line
  double lineGap = 32;   // between lines
  static constexpr double kTileWidth = 168;
  double noteHeight() const { return 1.29 * slot; }
  double coverHeight() const { return 0.74 * slot; }
};
TileGrid tileGrid(double x);

// The classic layout's cards for a body width (capped at 1120).
struct CardColumns {
  double width = 0;  // the capped width
  int columns = 1;
  double gap = 12;
  double card = 0;
};
CardColumns cardColumns(double width);

// When the card at index i starts its entrance.
inline std::chrono::milliseconds staggerDelay(int index) {
  return std::chrono::milliseconds(30 * (index < 9 ? (index < 0 ? 0 : index) : 9));
}

// Children left to right, wrapping at the width; `spacing` between children of a line,
// `lineGap` between lines, each line's children aligned at their bottom edges.
class TileWrap : public toolkit::View {
 public:
  TileWrap(double spacing, double lineGap) : spacing_(spacing), lineGap_(lineGap) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  }
  // Lines of child indexes after the last layout.
  int lines() const { return lines_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  double spacing_, lineGap_;
  int lines_ = 0;
};

}  // namespace vellumor::library
