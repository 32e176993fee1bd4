// What a choice in the print dialog starts, without the dialog: the chosen printer and
// settings (for instance "Print to File" with an output URI), for checking the printed pages.
#pragma once

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "platform/printing.h"

namespace toolkit::plugins {

// GTK must be initialised; the outcome comes through `done` from the main loop (or at once for
// a job that fails its checks). `parent` null: no progress window.
void printChosen(platform::PrintJob job, GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup,
                 GtkWindow* parent, platform::PrintCallback done);

}  // namespace toolkit::plugins
