#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "toolkit/host.h"

namespace toolkit::gtk {

// The desktop's clipboard (the CLIPBOARD selection of the view's display) for the engine.
std::shared_ptr<Clipboard> makeGtkClipboard(GtkWidget* view);

}  // namespace toolkit::gtk
