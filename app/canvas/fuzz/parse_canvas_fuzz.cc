#include <cstddef>
#include <cstdint>
#include <string>

#include "canvas/canvas.h"

// Reading must never fail, and what it writes must read back to the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto doc = vellumor::canvas::CanvasDoc::parse(text);
  std::string once = doc.encode();
  std::string twice = vellumor::canvas::CanvasDoc::parse(once).encode();
  if (once != twice) __builtin_trap();
  (void)doc.outline();
  (void)doc.clone();
  return 0;
}
