// Empty maps for the units and chemistry packages until their own files define them.
#include "macros/extensions/core.h"

namespace kolvane::extensions {

const Definitions& mhchemDefinitions() {
  static const Definitions d;
  return d;
}

const Definitions& siunitxDefinitions() {
  static const Definitions d;
  return d;
}

}  // namespace kolvane::extensions
