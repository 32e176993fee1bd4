// Cairo side of Canvas, Image and Picture; shared by the toolkit's sources only.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "toolkit/canvas.h"

namespace toolkit {

struct Canvas::Impl {
  struct Saved {
    bool layer;
    double opacity;
    BlendMode blend;
  };
  cairo_t* cr = nullptr;
  bool owned = false;
  std::vector<Saved> stack;
  // Device-space clip box, computed when first needed after a clip change.
  bool clipKnown = false;
  double clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
  // Whether r (user space) can touch the clip; exact for scale/translate, conservative else.
  bool mayDraw(const Rect& r);
  ~Impl() {
    if (owned && cr) cairo_destroy(cr);
  }
};

struct Image::Impl {
  cairo_surface_t* surface = nullptr;  // CAIRO_FORMAT_ARGB32
  explicit Impl(cairo_surface_t* s) : surface(s) {}
  ~Impl() {
    if (surface) cairo_surface_destroy(surface);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
};

struct Picture::Impl {
  cairo_surface_t* recording = nullptr;
  Rect bounds;
  ~Impl() {
    if (recording) cairo_surface_destroy(recording);
  }
};

namespace detail {
// A canvas drawing on cr (not owned).
std::unique_ptr<Canvas> canvasForCairo(cairo_t* cr);
inline cairo_t* cairoOf(Canvas& c) { return c.impl()->cr; }
void setSourceColor(cairo_t* cr, Color c);
// User space to device pixels, including the target's device scale (HiDPI windows), which
// cairo keeps out of the CTM. `restore` gets the matrix to put back afterwards and
// `pixels` one in which a unit is one device pixel.
struct DeviceSpace {
  cairo_matrix_t toDevice;
  cairo_matrix_t restore;
  cairo_matrix_t pixels;
};
DeviceSpace deviceSpace(cairo_t* cr);
}  // namespace detail

}  // namespace toolkit
