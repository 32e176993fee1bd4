#pragma once

#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The program's application object: non-unique, so every start is a process with its own window.
MyApplication* my_application_new();
