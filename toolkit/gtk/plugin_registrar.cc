/*
 * Implements the object a plugin receives to reach its view, and the interface through which it
 * asks for one. The registrar owns its name but only watches the view, so a plugin may hold it
 * longer than the view lives. The registry function checks its arguments and passes the call to
 * the implementing class.
 */
#include "vellumor_embedder.h"

#include "detail/registrar.h"

struct _VellumorPluginRegistrar {
  GObject parent_instance;
  gchar* name;
  GtkWidget* view;  // weak: cleared when the view is finalized
};

G_DEFINE_TYPE(VellumorPluginRegistrar, vellumor_plugin_registrar, G_TYPE_OBJECT)

static void vellumor_plugin_registrar_dispose(GObject* object) {
  VellumorPluginRegistrar* self = VELLUMOR_PLUGIN_REGISTRAR(object);
  // GObject may run dispose more than once; clearing the field makes a second run skip this block.
  if (self->view) {
    // Without this, the view would later write NULL into the registrar's freed memory.
    g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
    self->view = nullptr;
  }
  G_OBJECT_CLASS(vellumor_plugin_registrar_parent_class)->dispose(object);
}

static void vellumor_plugin_registrar_finalize(GObject* object) {
  // Freed here and not in dispose, so the name stays readable until the last reference is gone.
  g_free(VELLUMOR_PLUGIN_REGISTRAR(object)->name);
  G_OBJECT_CLASS(vellumor_plugin_registrar_parent_class)->finalize(object);
}

static void vellumor_plugin_registrar_class_init(VellumorPluginRegistrarClass* klass) {
  G_OBJECT_CLASS(klass)->dispose = vellumor_plugin_registrar_dispose;
  G_OBJECT_CLASS(klass)->finalize = vellumor_plugin_registrar_finalize;
}

static void vellumor_plugin_registrar_init(VellumorPluginRegistrar*) {}

VellumorPluginRegistrar* vellumor_plugin_registrar_new_for_view(GtkWidget* view, const gchar* name) {
  VellumorPluginRegistrar* self =
      VELLUMOR_PLUGIN_REGISTRAR(g_object_new(VELLUMOR_TYPE_PLUGIN_REGISTRAR, nullptr));
  self->name = g_strdup(name);
  self->view = view;
  // GObject keeps the address of the field itself and sets it to NULL when the view goes. A null
  // view is accepted and leaves the registrar without one from the start.
  if (view) g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
  return self;
}

GtkWidget* vellumor_plugin_registrar_get_view(VellumorPluginRegistrar* self) {
  g_return_val_if_fail(VELLUMOR_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->view;
}

const gchar* vellumor_plugin_registrar_get_name(VellumorPluginRegistrar* self) {
  g_return_val_if_fail(VELLUMOR_IS_PLUGIN_REGISTRAR(self), nullptr);
  return self->name;
}

// The registry interface.
G_DEFINE_INTERFACE(VellumorPluginRegistry, vellumor_plugin_registry, G_TYPE_OBJECT)

static void vellumor_plugin_registry_default_init(VellumorPluginRegistryInterface*) {}

VellumorPluginRegistrar* vellumor_plugin_registry_get_registrar_for_plugin(VellumorPluginRegistry* registry,
                                                                           const gchar* name) {
  g_return_val_if_fail(VELLUMOR_IS_PLUGIN_REGISTRY(registry), nullptr);
  g_return_val_if_fail(name != nullptr, nullptr);
  // Calls straight through the interface's slot, so an implementing class has to fill it in.
  return VELLUMOR_PLUGIN_REGISTRY_GET_IFACE(registry)->get_registrar_for_plugin(registry, name);
}
