#pragma once

#include "vellumor_embedder.h"

G_BEGIN_DECLS

// Installs the desktop's default programs as the app's link opener.
void url_launcher_plugin_register_with_registrar(VellumorPluginRegistrar* registrar);

G_END_DECLS
