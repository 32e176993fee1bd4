// Joins the formula editor and its views to rich text and to the note export: typeset inline
// formulas, one measure for every layout of them, and formula pictures in packed and exported
// PDFs. Called once by the composition root on the UI thread, before any note is shown.
#pragma once

namespace vellumor::app {

void installFormulas();

}  // namespace vellumor::app
