// The package table: commands of mathtools, commath, interval, colours, cases, tensors and other
// packages, one definition each.

#include "macros/extensions/commath.h"
#include "macros/extensions/core.h"
#include "macros/extensions/maps.h"

namespace kolvane::extensions {

const Definitions& packageDefinitions() {
  static const Definitions d = [] {
    Definitions d;
    return d;
  }();
  return d;
}

}  // namespace kolvane::extensions
