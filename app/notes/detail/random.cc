#include "detail/random.h"

#include <sodium.h>

#include <cstdlib>

namespace vellumor::notes::detail {
namespace {

void ensureSodium() {
  // Magic-static: initialised once, thread-safe. Without a working random source no
  // identifier can be made, so there is nothing sensible to fall back to.
  static const bool ready = [] { return sodium_init() >= 0; }();
  if (!ready) std::abort();
}

}  // namespace

std::uint32_t random32() {
  ensureSodium();
  return randombytes_random();
}

std::uint32_t randomBelow(std::uint32_t upper) {
  ensureSodium();
  return randombytes_uniform(upper);
}

}  // namespace vellumor::notes::detail
