/*
 * Draws the picture of a pen, highlighter, eraser or lasso in the current colours, and the shade
 * that leaves a chosen region clear. CasePainter::paint() works in fixed drawing coordinates that
 * one transform maps to the view, and paints from back to front, so later shapes cover the joints
 * of earlier ones. The lasso's rope is stroked as a path and then sampled into points, along which
 * twists() lays its marks.
 */
#include "editor/case_painters.h"

#include <cmath>
#include <vector>

namespace vellumor::editor {

namespace {

using toolkit::Color;
using toolkit::Paint;
using toolkit::Path;
using toolkit::Point;
using toolkit::Rect;

Paint line(Color c, double w = 1.0, toolkit::StrokeCap cap = toolkit::StrokeCap::Round) {
  return Paint::stroke(c, w, cap, toolkit::StrokeJoin::Round);
}

void box(toolkit::Canvas& c, Rect r, double radius, Color fill, Color edge) {
  c.drawRoundedRect(r, toolkit::Radii(radius), Paint::fill(fill));
  c.drawRoundedRect(r, toolkit::Radii(radius), line(edge));
}

// The contour is closed here, so callers list each corner once.
Path polygon(std::initializer_list<Point> pts) {
  Path p;
  bool first = true;
  for (Point q : pts) {
    if (first) p.moveTo(q);
    else p.lineTo(q);
    first = false;
  }
  p.close();
  return p;
}

// Bernstein form of the cubic: t 0 gives a and t 1 gives d. It follows the same curve as
// cubicTo(), which keeps the marks on the rope.
Point cubicAt(Point a, Point b, Point c, Point d, double t) {
  const double u = 1 - t;
  return {u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x + t * t * t * d.x,
          u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y + t * t * t * d.y};
}

// Dashes of `on` length every `every` along a polyline contour: the rope's twist marks.
void twists(toolkit::Canvas& c, const std::vector<Point>& pts) {
  // Running length up to each point: (0,0), (3,4), (3,10) give 0, 5, 11.
  std::vector<double> at{0};
  for (std::size_t i = 1; i < pts.size(); ++i) at.push_back(at.back() + std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y));
  // Finds the segment that holds length d and interpolates in it. With the lengths 0, 5, 11, d = 8
  // lies halfway along the second segment. Needs at least two points; a segment of no length gives
  // its start instead of dividing by zero.
  auto pointAt = [&](double d) {
    std::size_t i = 1;
    while (i + 1 < pts.size() && at[i] < d) ++i;
    const double seg = at[i] - at[i - 1];
    const double t = seg > 0 ? std::clamp((d - at[i - 1]) / seg, 0.0, 1.0) : 0;
    return Point{pts[i - 1].x + (pts[i].x - pts[i - 1].x) * t, pts[i - 1].y + (pts[i].y - pts[i - 1].y) * t};
  };
  const double total = at.back();
  const Paint mark = line(Color{0xFFE8CC9C}, 1.2, toolkit::StrokeCap::Butt);
  // Dashes of 1.6 with gaps of 2.2. Steps of 0.4 let a dash bend with the rope, and the last one
  // is cut at the end of the contour.
  for (double d = 0; d < total; d += 3.8) {
    Path piece;
    piece.moveTo(pointAt(d));
    for (double e = d + 0.4; e < std::min(d + 1.6, total); e += 0.4) piece.lineTo(pointAt(e));
    piece.lineTo(pointAt(std::min(d + 1.6, total)));
    c.drawPath(piece, mark);
  }
}

}  // namespace

// Moves each channel 45% of the way to 0x11 and makes the result opaque: 0xFFFEEAB7 becomes
// 0xFF93886C.
std::uint32_t CasePainter::hlEdge() const {
  auto mix = [](std::uint32_t a, std::uint32_t b, int shift) {
    const double x = ((a >> shift) & 0xFF), y = ((b >> shift) & 0xFF);
    return static_cast<std::uint32_t>(std::lround(x + (y - x) * 0.45)) << shift;
  };
  return 0xFF000000u | mix(hlColour, 0xFF111111u, 16) | mix(hlColour, 0xFF111111u, 8) | mix(hlColour, 0xFF111111u, 0);
}

// Compares the fields that paint() reads. A new field used there must be added here, or its change
// would not show.
bool CasePainter::shouldRepaint(const CasePainter& o) const {
  return lift != o.lift || penColour != o.penColour || hlColour != o.hlColour || kind != o.kind;
}

void CasePainter::paint(toolkit::Canvas& c, toolkit::Size size) const {
  c.save();
  c.translate((size.width - 32) / 2, lift);
  // Maps 28 by 64 drawing units to 32 by 73 pixels, after the translation has centred the 32 and
  // moved the picture by `lift`.
  c.scale(32.0 / 28, 73.0 / 64);
  const Color grey{0xFF8E96A3};
  switch (kind) {
    case CaseKind::pen: {
      box(c, Rect::fromLTRB(8.5, 24.5, 19.5, 68.5), 2, Color{0xFFFFFFFF}, grey);
      const Path cone = polygon({{8.5, 24.5}, {12, 12}, {16, 12}, {19.5, 24.5}});
      c.drawPath(cone, Paint::fill(Color{0xFFEEF0F3}));
      c.drawPath(cone, line(grey));
      c.drawPath(polygon({{12, 12}, {14, 5}, {16, 12}}), Paint::fill(Color{penColour}));
      c.drawRect(Rect::fromLTRB(9, 33, 19, 38), Paint::fill(Color{penColour}));
      break;
    }
    case CaseKind::hl: {
      box(c, Rect::fromLTRB(5.5, 24.5, 22.5, 68.5), 3, Color{0xFFFFFFFF}, grey);
      const Path tip = polygon({{8.5, 24.5}, {8.5, 15}, {19.5, 10}, {19.5, 24.5}});
      c.drawPath(tip, Paint::fill(Color{hlColour}));
      c.drawPath(tip, line(Color{hlEdge()}));
      c.drawRect(Rect::fromLTRB(6, 33, 22, 39), Paint::fill(Color{hlColour}));
      break;
    }
    case CaseKind::eraser: {
      box(c, Rect::fromLTRB(5.5, 8.5, 22.5, 32.5), 4, Color{0xFFF5D8DE}, Color{0xFFC3909C});
      // Drawn second so that the sleeve, starting at 24.5, covers the rubber's lower end at 32.5.
      box(c, Rect::fromLTRB(5.5, 24.5, 22.5, 68.5), 2, Color{0xFFDDE3EB}, grey);
      c.drawLine({6, 31}, {22, 31}, line(Color{0x808E96A3}));
      break;
    }
    case CaseKind::lasso: {
      const Color rope{0xFFB4864A};
      std::vector<Point> loop;
      // Starts at the top, and point 96 repeats point 0 to close the loop. Centre and radii match
      // the oval added below (14 - 11 = 3, 12.5 + 8 = 20.5); change both together.
      for (int i = 0; i <= 96; ++i) {
        const double a = -M_PI / 2 + 2 * M_PI * i / 96;
        loop.push_back({14 + 11 * std::cos(a), 12.5 + 8 * std::sin(a)});
      }
      Path loopPath;
      loopPath.addOval(Rect::fromLTRB(3, 4.5, 25, 20.5));
      // Each piece must start where the one before ends: cubicTo() goes on from the current point,
      // while cubicAt() uses the listed start.
      const Point segs[4][4] = {{{14, 21}, {12.6, 24.6}, {15.4, 27.6}, {14.2, 31.4}},
                                {{14.2, 31.4}, {13, 35.2}, {12.8, 38.2}, {14.5, 42}},
                                {{14.5, 42}, {16.2, 45.8}, {15.4, 49.6}, {14.2, 53.4}},
                                {{14.2, 53.4}, {13, 57.2}, {14.7, 60.8}, {14.8, 68.4}}};
      Path ropePath;
      ropePath.moveTo(segs[0][0]);
      std::vector<Point> ropePts{segs[0][0]};
      for (const auto& s : segs) {
        ropePath.cubicTo(s[1], s[2], s[3]);
        // k starts at 1 because the end of the previous piece is already in the list; a repeated
        // point would add a segment of no length.
        for (int k = 1; k <= 24; ++k) ropePts.push_back(cubicAt(s[0], s[1], s[2], s[3], k / 24.0));
      }
      c.drawPath(loopPath, line(rope, 3.0));
      twists(c, loop);
      c.drawPath(ropePath, line(rope, 3.0));
      twists(c, ropePts);
      // The knot goes on last and hides the gap between the loop's bottom at 20.5 and the rope's
      // start at 21.
      c.drawRoundedRect(Rect::fromLTRB(10.5, 18, 17.5, 23.5), toolkit::Radii(2.2), Paint::fill(rope));
      break;
    }
  }
  c.restore();
}

void paintSnipShade(toolkit::Canvas& c, toolkit::Size size, const std::optional<Rect>& region) {
  // The alpha is 0.28 * 255 = 71.4, rounded to 71, which gives 0x47171A1F.
  const Color shade{(static_cast<std::uint32_t>(std::lround(0.28 * 255)) << 24) | 0x171A1Fu};
  const Rect all{0, 0, size.width, size.height};
  if (!region) {
    c.drawRect(all, Paint::fill(shade));
    return;
  }
  Path p;
  p.addRect(all);
  // The region as an inner contour of opposite winding leaves it clear.
  const Rect r = *region;
  p.moveTo({r.x, r.y});
  p.lineTo({r.x, r.bottom()});
  p.lineTo({r.right(), r.bottom()});
  p.lineTo({r.right(), r.y});
  p.close();
  // Under the even-odd rule a point in the region lies within both contours, counts two and stays
  // unfilled, whichever way each contour runs.
  p.setFillRule(toolkit::FillRule::EvenOdd);
  c.drawPath(p, Paint::fill(shade));
  c.drawRect(r, Paint::stroke(Color{0xFF4F7CF7}, 2.0));
}

}  // namespace vellumor::editor
