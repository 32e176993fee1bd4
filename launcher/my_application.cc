/*
 * Runs the launcher as a GTK application that hosts the engine's view in one window. The command
 * line handler keeps the arguments, registers the application and activates it; activation builds
 * the window and hands the arguments to the engine. The window appears only when the view signals
 * its first frame. The kept arguments live in the application object until it is disposed, so they
 * must be stored before activation.
 */
#include "my_application.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "generated_plugin_registrant.h"
#include "vellumor_embedder.h"

struct _MyApplication {
  GtkApplication parent_instance;
  char** kept_arguments;  // owned, without the program name
};

// Defines the type function and my_application_parent_class, which the overrides below use to
// chain up.
G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

static void first_frame_cb(MyApplication*, VellumorView* view) {
  // The signal is connected swapped, so the application comes first and the emitting view second;
  // the window is found from the view.
  gtk_widget_show(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

  // A header bar fits GNOME Shell and Wayland; other X11 window managers draw their own title.
  gboolean use_header_bar = TRUE;
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  // A build with X11 support can still run on Wayland, so the screen is tested at run time before
  // any X11 call.
  if (GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) use_header_bar = FALSE;
  }
#endif
  if (use_header_bar) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, "Vellumor");
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    // The title bar has to be set before the window is realized, which realizing the view further
    // down also causes.
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, "Vellumor");
  }

  gtk_window_set_default_size(window, 1280, 720);

  // The icon sits beside the real program, also when started through a link.
  gchar* exe_path = g_file_read_link("/proc/self/exe", nullptr);
  // If the link cannot be read, only the icon is skipped.
  if (exe_path != nullptr) {
    gchar* exe_dir = g_path_get_dirname(exe_path);
    gchar* icon_path = g_build_filename(exe_dir, "data", "app.kavo.vellumor.png", nullptr);
    // A missing or unreadable icon is not reported; without an error to fill, GTK would warn.
    g_autoptr(GError) icon_error = nullptr;
    gtk_window_set_icon_from_file(window, icon_path, &icon_error);
    g_free(icon_path);
    g_free(exe_dir);
  }

  VellumorEngineProject* project = vellumor_engine_project_new();
  vellumor_engine_project_set_entrypoint_arguments(project, self->kept_arguments);

  VellumorView* view = vellumor_view_new(project);
  GdkRGBA background_color;
  gdk_rgba_parse(&background_color, "#000000");
  vellumor_view_set_background_color(view, &background_color);
  gtk_widget_show(GTK_WIDGET(view));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // The window stays hidden until the engine has drawn its first frame.
  g_signal_connect_swapped(view, "first-frame", G_CALLBACK(first_frame_cb), self);
  // Realizing needs the view inside its window, and the handler is connected first so that the
  // first frame cannot be missed.
  gtk_widget_realize(GTK_WIDGET(view));

  vellumor_register_plugins(VELLUMOR_PLUGIN_REGISTRY(view));

  gtk_widget_grab_focus(GTK_WIDGET(view));

  g_object_unref(project);
  g_free(exe_path);
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // Only the arguments after the program name go to the engine. A process started with an
  // empty vector has no program name either.
  self->kept_arguments = g_strdupv(**arguments != nullptr ? *arguments + 1 : *arguments);

  g_autoptr(GError) error = nullptr;
  // Registering runs startup, and GApplication must be registered before it can be activated.
  if (!g_application_register(application, nullptr, &error)) {
    g_log(nullptr, G_LOG_LEVEL_WARNING, "Failed to register: %s", error->message);
    *exit_status = 1;
    // TRUE means the command line is fully handled, also on failure: the run ends with the status
    // set above.
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  // GTK initialises itself in the parent's startup, so no window could be made without this call.
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  // Dispose can run more than once; clearing the pointer makes a second pass do nothing.
  g_clear_pointer(&self->kept_arguments, g_strfreev);
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

// GObject zeroes the instance, so the kept arguments start as null.
static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
  // Set before any window exists, because GTK derives the window's class name from the program
  // name.
  g_set_prgname("app.kavo.vellumor");
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", "app.kavo.vellumor", "flags",
                                     G_APPLICATION_NON_UNIQUE, nullptr));
}
