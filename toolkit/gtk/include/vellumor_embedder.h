/* The GTK side of the toolkit engine, as the launcher and the platform plugins see it.
 *
 * VellumorEngineProject carries what the engine starts with (the arguments for the appcode's
 * entry). VellumorView is the widget that runs the engine: once realized it loads the appcode
 * from lib/ beside the program, hands it the arguments and shows its frames. The view is also
 * the plugin registry. Main thread only. */
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS


/* Engine project. */
#define VELLUMOR_TYPE_ENGINE_PROJECT (vellumor_engine_project_get_type())
G_DECLARE_FINAL_TYPE(VellumorEngineProject, vellumor_engine_project, VELLUMOR, ENGINE_PROJECT, GObject)

/* A project with the default settings: the appcode is lib/libvellumor_app.so beside the program. */
VellumorEngineProject* vellumor_engine_project_new(void);

/* Copies the NULL-terminated vector (NULL = none); the appcode's entry receives it unchanged. */
void vellumor_engine_project_set_entrypoint_arguments(VellumorEngineProject* project,
                                                                               char** arguments);
/* Borrowed, NULL-terminated, never NULL. */
gchar** vellumor_engine_project_get_entrypoint_arguments(VellumorEngineProject* project);
/* Another application code library for programs beside the app (the design gallery); NULL or ""
 * restores the default. The path is the program's own choice, never outside input. */
void vellumor_engine_project_set_appcode_path(VellumorEngineProject* project, const gchar* path);
/* Borrowed; NULL for the default. */
const gchar* vellumor_engine_project_get_appcode_path(VellumorEngineProject* project);

/* Plugin registrar: what one plugin gets to register itself. */
#define VELLUMOR_TYPE_PLUGIN_REGISTRAR (vellumor_plugin_registrar_get_type())
G_DECLARE_FINAL_TYPE(VellumorPluginRegistrar, vellumor_plugin_registrar, VELLUMOR, PLUGIN_REGISTRAR, GObject)

/* The view the plugin serves (borrowed; NULL once the view is gone). Dialogs take its top-level
 * window as their parent. */
GtkWidget* vellumor_plugin_registrar_get_view(VellumorPluginRegistrar* registrar);
const gchar* vellumor_plugin_registrar_get_name(VellumorPluginRegistrar* registrar);

/* Plugin registry: an interface the view implements. */
#define VELLUMOR_TYPE_PLUGIN_REGISTRY (vellumor_plugin_registry_get_type())
G_DECLARE_INTERFACE(VellumorPluginRegistry, vellumor_plugin_registry, VELLUMOR, PLUGIN_REGISTRY, GObject)

struct _VellumorPluginRegistryInterface {
  GTypeInterface g_iface;
  VellumorPluginRegistrar* (*get_registrar_for_plugin)(VellumorPluginRegistry* registry, const gchar* name);
};

/* A new registrar for the plugin `name` (transfer full: release with g_object_unref). */
VellumorPluginRegistrar* vellumor_plugin_registry_get_registrar_for_plugin(
    VellumorPluginRegistry* registry, const gchar* name);

/* The view. */
#define VELLUMOR_TYPE_VIEW (vellumor_view_get_type())
G_DECLARE_FINAL_TYPE(VellumorView, vellumor_view, VELLUMOR, VIEW, GtkDrawingArea)

/* A view on the project (the view keeps its own reference to it). Signal "first-frame"
 * (VellumorView* view): the engine has drawn its first frame. */
VellumorView* vellumor_view_new(VellumorEngineProject* project);

/* Painted behind the engine's frames and while none is there. */
void vellumor_view_set_background_color(VellumorView* view, const GdkRGBA* color);

/* Names of the plugins registered so far, in order (borrowed, NULL-terminated). */
const gchar* const* vellumor_view_get_plugin_names(VellumorView* view);

G_END_DECLS
