// Planted: the composition root reaches MuPDF and GTK only through their packages (a tab
// before the path is an include too).
#include	<mupdf/fitz.h>
#include	<gtk/gtk.h>
#include "editor/ink_page.h"
