// Generated from the list of platform plugins; do not edit by hand.
#include "generated_plugin_registrant.h"

#include "file_chooser_plugin.h"
#include "printing_plugin.h"
#include "url_launcher_plugin.h"

void vellumor_register_plugins(VellumorPluginRegistry* registry) {
  g_autoptr(VellumorPluginRegistrar) file_chooser_registrar =
      vellumor_plugin_registry_get_registrar_for_plugin(registry, "FileChooserPlugin");
  file_chooser_plugin_register_with_registrar(file_chooser_registrar);
  g_autoptr(VellumorPluginRegistrar) printing_registrar =
      vellumor_plugin_registry_get_registrar_for_plugin(registry, "PrintingPlugin");
  printing_plugin_register_with_registrar(printing_registrar);
  g_autoptr(VellumorPluginRegistrar) url_launcher_registrar =
      vellumor_plugin_registry_get_registrar_for_plugin(registry, "UrlLauncherPlugin");
  url_launcher_plugin_register_with_registrar(url_launcher_registrar);
}
