// The diffcoeff commands.

#include "macros/extensions/more_packages.h"

namespace kolvane::extensions {

void addDiffcoeff(Definitions&) {}

}  // namespace kolvane::extensions
