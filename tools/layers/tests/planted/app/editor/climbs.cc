// Planted: a path that climbs out of the package into the PDF layer.
#include "../../pdf/include/pdf/worker.h"
