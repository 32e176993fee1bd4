#pragma once

#include <string>
#include <string_view>

namespace kolvane {

// UTF-8 <-> UTF-16 for callers at the engine's edge. Invalid UTF-8 bytes become U+FFFD; lone
// surrogates are written as U+FFFD in UTF-8.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace kolvane
