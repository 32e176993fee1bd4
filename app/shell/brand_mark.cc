/*
 * Draws the leaf mark from vector paths and builds the two headers that carry the name. paintMark
 * does the drawing at any size; VellumorMark wraps it as a view, and logo places that view in a
 * small white tile beside the text. wordmark is text alone.
 */
#include "shell/brand_mark.h"

#include "toolkit/canvas.h"

namespace vellumor::shell {

using namespace toolkit;

// Coordinates are on a grid 100 units wide, scaled by the width alone, so the caller should pass a
// square. At width 18 a unit is 0.18, and the 4-unit stalk is 0.72 thick.
void paintMark(Canvas& canvas, Size size, Color colour) {
  const double s = size.width / 100;
  auto p = [s](double x, double y) { return Point{x * s, y * s}; };
  Path leaf;
  leaf.moveTo(p(50, 6))
      .cubicTo(p(63, 20), p(81, 36), p(80, 60))
      .cubicTo(p(79, 76), p(65, 86), p(50, 88))
      .cubicTo(p(35, 86), p(21, 76), p(20, 60))
      .cubicTo(p(19, 36), p(37, 20), p(50, 6))
      .close();
  canvas.drawPath(leaf, Paint::fill(colour));
  // Starts at 86, inside the leaf that ends at 88, so no gap shows at the joint.
  canvas.drawLine(p(50, 86), p(50, 96), Paint::stroke(colour, 4 * s, StrokeCap::Round));
  Path rib;
  // The rib is a filled shape because it tapers, from 3.8 units at the foot to 1 at the top, which
  // a stroke of one width cannot do.
  rib.moveTo(p(48.1, 88)).lineTo(p(49.5, 22)).lineTo(p(50.5, 22)).lineTo(p(51.9, 88)).close();
  canvas.drawPath(rib, Paint::fill(colors::kWhite));
  const Paint vein = Paint::stroke(colors::kWhite, 2.1 * s, StrokeCap::Round);
  // Each row holds the start height on the rib, the reach sideways and the rise. The first row
  // runs from (50, 70) to (70, 55), and mirrored to (30, 55).
  const double veins[3][3] = {{70, 20, 15}, {55, 17, 14}, {41, 12, 12}};
  for (const auto& v : veins) {
    double y = v[0], dx = v[1], dy = v[2];
    for (int side : {-1, 1}) {
      Path q;
      // The control point lies at 35% of the reach but only 15% of the rise, so a vein leaves the
      // rib flat and then bends upwards.
      q.moveTo(p(50, y)).quadTo(p(50 + 0.35 * side * dx, y - 0.15 * dy), p(50 + side * dx, y - dy));
      canvas.drawPath(q, vein);
    }
  }
}

VellumorMark::VellumorMark(double size, Color colour) : size_(size), colour_(colour) {
  // The mark is decoration: pointer events go to whatever holds it.
  setHitTestMode(HitTestMode::None);
}

void VellumorMark::setSize(double size) {
  if (size == size_) return;
  size_ = size;
  markNeedsLayout();
  markNeedsPaint();
}

void VellumorMark::setColour(Color colour) {
  if (!shouldRepaint(colour_, colour)) return;
  colour_ = colour;
  markNeedsPaint();
}

Size VellumorMark::onLayout(const Constraints& c) { return c.constrain({size_, size_}); }

void VellumorMark::onPaint(Canvas& canvas) { paintMark(canvas, size(), colour_); }

std::unique_ptr<View> wordmark() {
  TextStyle s = Ds::heading();
  s.size = 20;
  s.letterSpacing = -0.3;
  return TextView::utf8("Vellumor", s);
}

std::unique_ptr<View> logo() {
  auto row = std::make_unique<Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(CrossAlign::Center);
  Decoration d = Decoration::filled(colors::kWhite, Radii(8));
  d.shadows.push_back({Color(0x0F171A1F), 0, {}, 1});
  // An 18-unit mark centred in a 26-unit tile leaves 4 units on each side.
  auto tile = std::make_unique<BoxView>(d, std::make_unique<Center>(std::make_unique<VellumorMark>(18, Ds::accent)));
  tile->setFixedSize(26, 26);
  row->add(std::move(tile));
  row->add(std::make_unique<SizedBox>(8.0, std::nullopt));
  TextStyle t = Ds::manrope(800, Ds::ink, 14, 0, -0.1);
  t.lineHeight = 0;
  row->add(TextView::utf8("Vellumor", t));
  return row;
}

}  // namespace vellumor::shell
