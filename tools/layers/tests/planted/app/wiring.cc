// Planted: the composition root reaches MuPDF and GTK only through their packages.
#include <mupdf/fitz.h>
#include <gtk/gtk.h>
#include "editor/ink_page.h"
