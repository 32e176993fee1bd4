// Draws the window icon at build time: the brand leaf on a rounded tile.
//   make_icon <output.png> [size]
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <algorithm>

namespace {

// The leaf in a 100 x 100 box, scaled by s.
void drawLeaf(cairo_t* cr, double s, double r, double g, double b) {
  // Coordinates and line widths both go through p, so the leaf scales as a whole: with a scale of
  // 1.792, x = 50 lands at 89.6 pixels.
  auto p = [s](double v) { return v * s; };
  cairo_new_path(cr);
  // The outline mirrors itself about x = 50 (63 against 37, 81 against 19), so a point moved on
  // one side needs its twin moved too.
  cairo_move_to(cr, p(50), p(6));
  cairo_curve_to(cr, p(63), p(20), p(81), p(36), p(80), p(60));
  cairo_curve_to(cr, p(79), p(76), p(65), p(86), p(50), p(88));
  cairo_curve_to(cr, p(35), p(86), p(21), p(76), p(20), p(60));
  cairo_curve_to(cr, p(19), p(36), p(37), p(20), p(50), p(6));
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_fill(cr);

  // The stem keeps the leaf's colour and starts at y = 86, inside the body, so no gap shows at the
  // joint.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, p(4));
  cairo_move_to(cr, p(50), p(86));
  cairo_line_to(cr, p(50), p(96));
  cairo_stroke(cr);

  // A filled sliver, since a stroke cannot taper: 3.8 units wide at the base, 1 at the tip. The
  // veins reuse this white.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, p(48.1), p(88));
  cairo_line_to(cr, p(49.5), p(22));
  cairo_line_to(cr, p(50.5), p(22));
  cairo_line_to(cr, p(51.9), p(88));
  cairo_close_path(cr);
  cairo_fill(cr);

  cairo_set_line_width(cr, p(2.1));
  // Each row holds the start height on the midrib, the reach sideways and the rise.
  const double veins[3][3] = {{70, 20, 15}, {55, 17, 14}, {41, 12, 12}};
  for (const auto& v : veins) {
    for (int side : {-1, 1}) {
      // Quadratic from (50, y) through control (50 + 0.35 side dx, y - 0.15 dy) to (50 + side dx, y - dy).
      double x0 = 50, y0 = v[0];
      double cx = 50 + 0.35 * side * v[1], cy = v[0] - 0.15 * v[2];
      double x1 = 50 + side * v[1], y1 = v[0] - v[2];
      cairo_move_to(cr, p(x0), p(y0));
      // Cairo has only cubic curves, so each control point lies two thirds of the way from an end
      // to the quadratic's control. First row, right side: control (57, 67.75) gives (54.67, 68.5)
      // and (61.33, 63.5).
      cairo_curve_to(cr, p(x0 + 2.0 / 3 * (cx - x0)), p(y0 + 2.0 / 3 * (cy - y0)), p(x1 + 2.0 / 3 * (cx - x1)),
                     p(y1 + 2.0 / 3 * (cy - y1)), p(x1), p(y1));
      cairo_stroke(cr);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_icon <output.png> [size]\n");
    return 2;
  }
  int size = argc > 2 ? std::atoi(argv[2]) : 256;
  // Text that is no number reads as 0 and ends up here; a size out of range becomes 256, not the
  // nearest limit.
  if (size < 16 || size > 1024) size = 256;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);

  // White tile with rounded corners and a faint ring.
  double inset = size * 0.04, side = size - 2 * inset, radius = size * 0.22;
  // Each arc is joined to the previous one by a straight line, so four quarter turns, clockwise
  // from the top right, also draw the edges.
  cairo_new_sub_path(cr);
  cairo_arc(cr, inset + side - radius, inset + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, inset + side - radius, inset + side - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, inset + radius, inset + side - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, inset + radius, inset + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Preserving the path lets the ring below follow the same outline.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 0x17 / 255.0, 0x1a / 255.0, 0x1f / 255.0, 0.12);
  cairo_set_line_width(cr, std::max(1.0, size / 128.0));
  cairo_stroke(cr);

  // The leaf, 70 % of the tile, centred.
  double mark = size * 0.7;
  cairo_save(cr);
  cairo_translate(cr, (size - mark) / 2, (size - mark) / 2);
  drawLeaf(cr, mark / 100, 0x4f / 255.0, 0x7c / 255.0, 0xf7 / 255.0);
  cairo_restore(cr);

  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
