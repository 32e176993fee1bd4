// vellumor-gallery: the design-system board in a window (the engine runs the gallery appcode).
#include <gtk/gtk.h>

#include <string>

#include "toolkit/host.h"
#include "vellumor_embedder.h"

static void onFirstFrame(VellumorView*, gpointer window) { gtk_widget_show(GTK_WIDGET(window)); }

static void activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "Vellumor design gallery");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 940);
  VellumorEngineProject* project = vellumor_engine_project_new();
  std::string lib = toolkit::programDir() + "/lib/libvellumor_gallery.so";
  vellumor_engine_project_set_appcode_path(project, lib.c_str());
  VellumorView* view = vellumor_view_new(project);
  g_object_unref(project);
  g_signal_connect(view, "first-frame", G_CALLBACK(onFirstFrame), window);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // The window stays hidden until the first frame: the view itself must be realized to draw
  // one (realizing the window alone leaves its hidden child without a surface).
  gtk_widget_realize(GTK_WIDGET(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

int main(int argc, char** argv) {
  GtkApplication* app = gtk_application_new("app.kavo.vellumor.gallery", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  g_object_unref(app);
  return status;
}
