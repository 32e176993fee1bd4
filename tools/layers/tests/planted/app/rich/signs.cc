// Planted: rich text has no business with signatures.
#include <sodium.h>
