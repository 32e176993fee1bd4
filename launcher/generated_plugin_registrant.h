// Generated from the list of platform plugins; do not edit by hand.
#pragma once

#include "vellumor_embedder.h"

// Registers the platform plugins with the registry, in their fixed order.
void vellumor_register_plugins(VellumorPluginRegistry* registry);
