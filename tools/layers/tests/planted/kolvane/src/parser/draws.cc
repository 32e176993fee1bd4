// Planted: the formula engine is pure C++.
#include "toolkit/canvas.h"
#include <cairo.h>
#include "layout/box.h"
#include "kolvane/macros/detail/definers.h"
