// Planted: the library may not use the PDF layer.
#include "pdf/worker.h"
