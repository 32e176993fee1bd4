// Runs a print job without a dialog and writes it as a PDF file: the same page setup and
// drawing as printing, for "print to file" and for checking the pages.
#pragma once

#include <string>

#include "platform/printing.h"

namespace toolkit::plugins {

// GTK must be initialised. Synchronous.
platform::Result<void> exportPrintJob(platform::PrintJob job, const std::string& pdfPath);

}  // namespace toolkit::plugins
