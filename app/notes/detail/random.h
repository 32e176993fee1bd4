// The program's cryptographically secure random source (libsodium). Safe from any thread.
#pragma once

#include <cstdint>

namespace vellumor::notes::detail {

std::uint32_t random32();
// Uniform in [0, upper).
std::uint32_t randomBelow(std::uint32_t upper);

}  // namespace vellumor::notes::detail
