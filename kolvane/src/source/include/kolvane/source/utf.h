#pragma once

#include "base/utf.h"

namespace kolvane {

// UTF-8 <-> UTF-16 for callers at the engine's edge: the base layer's strict converter.
using vellumor::base::toUtf16;
using vellumor::base::toUtf8;

}  // namespace kolvane
