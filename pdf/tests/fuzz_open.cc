// Fuzz entry: any bytes as a PDF, read through every reader of the layer.
#include <cstddef>
#include <cstdint>

#include "exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto ctx = vellumor::pdf::Context::create();
  if (!ctx || size > (1u << 20)) return 0;
  vellumor::pdf::test::exercise(**ctx, std::vector<std::uint8_t>(data, data + size));
  return 0;
}
