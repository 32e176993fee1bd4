// Painting the host's tree onto a Cairo context: for the toolkit's own embedders (the GTK view,
// the headless renderer), never for the application, which sees no Cairo type.
#pragma once

#include <cairo.h>

#include "toolkit/host.h"

namespace toolkit::detail {

struct HostPainter {
  // Paints the whole tree in logical coordinates (the caller applies the scale). Subtrees
  // outside the cairo clip are skipped; the dirty region is cleared.
  static void paint(Host& host, cairo_t* cr);
};

}  // namespace toolkit::detail
