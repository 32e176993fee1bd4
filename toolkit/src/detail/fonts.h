#pragma once

#include <pango/pango.h>

namespace toolkit::detail {
// The shared Pango context on the private font map; created with the bundle fonts on first use.
PangoContext* pangoContext();
// Bumped whenever fonts are added, so cached layouts know to re-shape.
unsigned fontGeneration();
}  // namespace toolkit::detail
