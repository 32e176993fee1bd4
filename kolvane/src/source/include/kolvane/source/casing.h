#pragma once

#include <string>
#include <string_view>

namespace kolvane {

// Full Unicode case mapping of a text, character by character without context (no final-sigma
// or language rules): "éaß" upper-cases to "ÉASS". Lone surrogates are kept as they are.
std::u16string toUpperCase(std::u16string_view text);
std::u16string toLowerCase(std::u16string_view text);

}  // namespace kolvane
