// The two math fonts are linked in as raw bytes by the assembler's .incbin (see CMakeLists.txt):
// nothing to decode at run time and nothing large for the compiler to parse.
#include <cstdint>
#include <span>

#include "kolvane/font/math_font.h"

extern "C" {
extern const uint8_t kolvane_latin_modern_math_bytes[];
extern const uint64_t kolvane_latin_modern_math_size;
extern const uint8_t kolvane_stix_two_math_bytes[];
extern const uint64_t kolvane_stix_two_math_size;
}

namespace kolvane::font {

std::span<const uint8_t> latinModernMathBytes() {
  return {kolvane_latin_modern_math_bytes, static_cast<size_t>(kolvane_latin_modern_math_size)};
}

std::span<const uint8_t> stixTwoMathBytes() {
  return {kolvane_stix_two_math_bytes, static_cast<size_t>(kolvane_stix_two_math_size)};
}

}  // namespace kolvane::font
