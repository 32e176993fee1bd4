#pragma once

#include <array>
#include <string>
#include <unordered_map>

namespace kolvane::detail {

// Position -> glyph text; the empty text where the font has no counterpart.
const std::array<std::u16string, 128>& cmr();
const std::array<std::u16string, 128>& cmmi();
const std::array<std::u16string, 128>& cmsy();
// The extension family: small delimiters and the big operators (as control words).
const std::unordered_map<int, std::u16string>& cmex();
// Accent code (code & 4095) -> accent command.
const std::unordered_map<int, std::u16string>& mathAccents();

}  // namespace kolvane::detail
