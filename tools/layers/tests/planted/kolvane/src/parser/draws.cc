// Planted: the formula engine is pure C++.
#include "toolkit/canvas.h"
#include <cairo.h>
