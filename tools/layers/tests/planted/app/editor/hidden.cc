// Planted: an include that hides its target behind a macro.
#define WORKER "pdf/worker.h"
#include WORKER
