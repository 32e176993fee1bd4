/*
 * A GObject that holds the engine's start settings: an argument vector and an optional library
 * path. Setters store their own copies and free the old ones, getters lend the stored pointers,
 * and finalize releases both. A borrowed result therefore lasts only until the next matching set
 * or the end of the object.
 */
#include "vellumor_embedder.h"

struct _VellumorEngineProject {
  GObject parent_instance;
  gchar** arguments;  // owned, NULL-terminated, never NULL
  gchar* appcode;     // owned; NULL = the default library
};

G_DEFINE_TYPE(VellumorEngineProject, vellumor_engine_project, G_TYPE_OBJECT)

static void vellumor_engine_project_finalize(GObject* object) {
  VellumorEngineProject* self = VELLUMOR_ENGINE_PROJECT(object);
  g_strfreev(self->arguments);
  g_free(self->appcode);
  // Chained last, because the parent's finalize ends the object's life.
  G_OBJECT_CLASS(vellumor_engine_project_parent_class)->finalize(object);
}

static void vellumor_engine_project_class_init(VellumorEngineProjectClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = vellumor_engine_project_finalize;
}

static void vellumor_engine_project_init(VellumorEngineProject* self) {
  // One zeroed slot is an empty NULL-terminated vector, so readers can loop without testing for
  // NULL. The path needs no line here, as GObject zero-fills new instances.
  self->arguments = g_new0(gchar*, 1);
}

VellumorEngineProject* vellumor_engine_project_new(void) {
  return VELLUMOR_ENGINE_PROJECT(g_object_new(VELLUMOR_TYPE_ENGINE_PROJECT, nullptr));
}

void vellumor_engine_project_set_entrypoint_arguments(VellumorEngineProject* self, char** arguments) {
  g_return_if_fail(VELLUMOR_IS_ENGINE_PROJECT(self));
  g_strfreev(self->arguments);
  self->arguments = arguments ? g_strdupv(arguments) : g_new0(gchar*, 1);
}

gchar** vellumor_engine_project_get_entrypoint_arguments(VellumorEngineProject* self) {
  g_return_val_if_fail(VELLUMOR_IS_ENGINE_PROJECT(self), nullptr);
  return self->arguments;
}

void vellumor_engine_project_set_appcode_path(VellumorEngineProject* self, const gchar* path) {
  g_return_if_fail(VELLUMOR_IS_ENGINE_PROJECT(self));
  g_free(self->appcode);
  // An empty string is stored as NULL, so readers have a single value to test for the default.
  self->appcode = path && *path ? g_strdup(path) : nullptr;
}

const gchar* vellumor_engine_project_get_appcode_path(VellumorEngineProject* self) {
  g_return_val_if_fail(VELLUMOR_IS_ENGINE_PROJECT(self), nullptr);
  return self->appcode;
}
