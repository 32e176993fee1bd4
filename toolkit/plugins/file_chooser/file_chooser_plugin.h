#pragma once

#include "vellumor_embedder.h"

G_BEGIN_DECLS

// Installs the desktop's file dialogs as the app's file chooser.
void file_chooser_plugin_register_with_registrar(VellumorPluginRegistrar* registrar);

G_END_DECLS
