// Planted: text shaping lives only in the toolkit.
#include <hb.h>
