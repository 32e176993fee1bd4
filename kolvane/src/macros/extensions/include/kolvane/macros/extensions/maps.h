#pragma once

// The package maps the fallback map is composed of.

#include "kolvane/macros/extensions/core.h"

namespace kolvane::extensions {

// The package table: mathtools, commath, interval, colours, cases, tensors and other commands.
const Definitions& packageDefinitions();
// The derivative package: \odv .. \jdv, \odif .. \adif and \slashfrac.
const Definitions& derivativeDefinitions();

}  // namespace kolvane::extensions
