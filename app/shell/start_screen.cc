/*
 * Paints one static screen: an accent tile with a leaf mark, the title to its right and the
 * startup arguments listed below. The view takes all the space it is offered, and onPaint derives
 * its positions from kTile, so moving the tile moves the mark, title and list with it.
 */
#include "shell/start_screen.h"

#include <string>

#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace vellumor::shell {
namespace {

using toolkit::Point;

// The leaf mark in a 100 x 100 box at origin, scaled by s.
void paintMark(toolkit::Canvas& canvas, Point origin, double s, toolkit::Color leaf, toolkit::Color vein) {
  // Maps mark coordinates to the canvas. With the origin (84, 80) and s = 0.8 used below, (50, 6)
  // lands at (124, 84.8), on the tile's vertical centre line.
  auto p = [&](double x, double y) { return Point{origin.x + x * s, origin.y + y * s}; };
  toolkit::Path body;
  // The outline runs from the tip down the right side to (50, 88) and back up the left, mirrored
  // about x = 50. Change both halves together.
  body.moveTo(p(50, 6))
      .cubicTo(p(63, 20), p(81, 36), p(80, 60))
      .cubicTo(p(79, 76), p(65, 86), p(50, 88))
      .cubicTo(p(35, 86), p(21, 76), p(20, 60))
      .cubicTo(p(19, 36), p(37, 20), p(50, 6))
      .close();
  canvas.drawPath(body, toolkit::Paint::fill(leaf));
  canvas.drawLine(p(50, 86), p(50, 96), toolkit::Paint::stroke(leaf, 4 * s, toolkit::StrokeCap::Round));
  toolkit::Path midrib;
  midrib.moveTo(p(48.1, 88)).lineTo(p(49.5, 22)).lineTo(p(50.5, 22)).lineTo(p(51.9, 88)).close();
  canvas.drawPath(midrib, toolkit::Paint::fill(vein));
  // Each row holds the start height on the midrib, the sideways reach and the rise. The first row
  // on the right runs from (50, 70) to (70, 55), bending at (57, 67.75).
  const double veins[3][3] = {{70, 20, 15}, {55, 17, 14}, {41, 12, 12}};
  for (const auto& v : veins) {
    for (int side : {-1, 1}) {
      toolkit::Path stroke;
      stroke.moveTo(p(50, v[0])).quadTo(p(50 + 0.35 * side * v[1], v[0] - 0.15 * v[2]), p(50 + side * v[1], v[0] - v[2]));
      canvas.drawPath(stroke, toolkit::Paint::stroke(vein, 2.1 * s, toolkit::StrokeCap::Round));
    }
  }
}

}  // namespace

StartScreen::StartScreen(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

toolkit::Size StartScreen::onLayout(const toolkit::Constraints& c) { return c.biggest(); }

void StartScreen::onPaint(toolkit::Canvas& canvas) {
  canvas.drawRect(bounds(), toolkit::Paint::fill(kBackground));
  canvas.drawRoundedRect(kTile, toolkit::Radii(28), toolkit::Paint::fill(kAccent));
  paintMark(canvas, {kTile.x + 20, kTile.y + 16}, 0.8, toolkit::colors::kWhite, kAccent);

  toolkit::TextStyle title;
  title.size = 56;
  title.weight = 800;
  title.color = kInk;
  title.letterSpacing = -0.5;
  canvas.drawText(toolkit::TextLayout::fromUtf8("Vellumor", title), {kTile.right() + 32, kTile.y + 22});

  toolkit::TextStyle label;
  label.size = 18;
  label.weight = 700;
  label.color = kInk;
  toolkit::TextStyle line = label;
  line.weight = 400;
  line.color = toolkit::Color(0xff4b5563);
  toolkit::ParagraphStyle para;
  // Leaves the tile's left margin on the right too: 800 wide gives 672. The lower bound keeps the
  // width positive in very narrow windows.
  para.maxWidth = std::max(1.0, size().width - 2 * kTile.x);
  para.maxLines = 1;
  para.ellipsis = true;

  double y = kTile.bottom() + 48;
  std::string heading = arguments_.empty() ? "Started without arguments"
                                           : "Arguments (" + std::to_string(arguments_.size()) + ")";
  canvas.drawText(toolkit::TextLayout::fromUtf8(heading, label, para), {kTile.x, y});
  y += 36;
  for (const std::string& argument : arguments_) {
    // Rows start at 268 and step by 28, so a 300 px high view draws those at 268 and 296 and stops
    // at 324.
    if (y > size().height) break;
    canvas.drawText(toolkit::TextLayout::fromUtf8(argument, line, para), {kTile.x, y});
    y += 28;
  }
}

}  // namespace vellumor::shell
