// Any bytes through the converter: it never crashes, sanitized text is valid, and UTF-16 made
// from it comes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor::base;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string clean = sanitizeUtf8(in);
  if (!isValidUtf8(clean)) std::abort();
  if (toUtf8(toUtf16(in)) != clean) std::abort();
  if (isValidUtf8(in) && clean != in) std::abort();
  return 0;
}
