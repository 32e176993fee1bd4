// Planted: another package's internals.
#include "rich/detail/runs.h"
