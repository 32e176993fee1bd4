// Planted: the shell packs no archives and reads no note records.
#include <simdjson.h>
#include <zip.h>
