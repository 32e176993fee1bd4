#pragma once

// Case folding for finding text: "Übungen" and "übungen" fold alike, as do "STRASSE" and
// "Straße". For comparison only; never shown.

#include <string>
#include <string_view>

namespace vellumor::rich {

// The full Unicode case fold of UTF-8 text; invalid sequences fold to U+FFFD.
std::string foldCase(std::string_view utf8);

}  // namespace vellumor::rich
