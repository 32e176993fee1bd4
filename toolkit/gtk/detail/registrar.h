#pragma once

#include "vellumor_embedder.h"

// Made by the view for each plugin that asks; the registrar watches the view weakly.
VellumorPluginRegistrar* vellumor_plugin_registrar_new_for_view(GtkWidget* view, const gchar* name);
