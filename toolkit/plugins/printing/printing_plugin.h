#pragma once

#include "vellumor_embedder.h"

G_BEGIN_DECLS

// Installs GTK's print dialog and the desktop's "open with" chooser as the app's document printer.
void printing_plugin_register_with_registrar(VellumorPluginRegistrar* registrar);

G_END_DECLS
