// Fuzz entry: opening a font and reading every table, glyph and outline it has.
#include <cstddef>
#include <cstdint>

#include "font_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kolvane::font::fuzzing::exerciseFont(std::vector<uint8_t>(data, data + size));
  return 0;
}
