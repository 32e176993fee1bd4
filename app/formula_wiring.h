// Joins the formula editor and its views to rich text and to the note export: typeset inline
// formulas, one measure for every layout of them, and formula pictures in packed and exported
// PDFs.
#pragma once

#include "notes/pack_services.h"

namespace vellumor::app {

// Typeset formulas in rich text. Called once by the composition root on the UI thread, before
// any note is shown.
void installFormulas();

// The formula painter and measure for packing notes. Call on the UI thread: pictures are
// painted there, and a packing on another thread hands the painting over.
notes::PackServices formulaPackServices();

}  // namespace vellumor::app
