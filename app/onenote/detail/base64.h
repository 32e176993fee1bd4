// Standard base64 (A-Z a-z 0-9 + /, "=" padding) for the bridge's command line and the page
// data it hands over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor::onenote::detail {

std::string encodeBase64(std::span<const std::uint8_t> bytes);
// Nothing on any character outside the alphabet (white space included: callers strip it),
// a length that is not a multiple of four, or misplaced padding.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);
// `text` without space, tab, CR, LF, form feed and vertical tab.
std::string withoutSpace(std::string_view text);

}  // namespace vellumor::onenote::detail
