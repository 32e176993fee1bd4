// Text helpers for names: UTF-8 <-> code points, Unicode white space, UTF-16 lengths.
//
// Names are measured in UTF-16 code units (the unit the stored limits were chosen in), but a
// cut never lands inside a surrogate pair: that would leave an invalid name on disk.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumor::library::detail {

// Invalid bytes decode to U+FFFD.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);

bool isSpace(char32_t c);
// Every run of white space becomes one blank.
std::u32string collapseSpace(std::u32string_view text);
std::u32string trim(std::u32string_view text);
std::string trimUtf8(std::string_view text);

std::size_t utf16Length(std::u32string_view text);
// The longest prefix of at most `units` UTF-16 code units made of whole code points.
std::u32string cutUtf16(std::u32string_view text, std::size_t units);
std::string cutUtf16(std::string_view utf8, std::size_t units);
// The UTF-16 unit offset of code point index `i`.
std::size_t utf16Offset(std::u32string_view text, std::size_t i);

// Lower case for sort keys and folder comparisons (ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic).
std::string toLower(std::string_view utf8);
// a < b in UTF-16 code-unit order.
bool lessUtf16(std::string_view a, std::string_view b);

bool endsWithNoCase(std::string_view text, std::string_view asciiSuffix);

}  // namespace vellumor::library::detail
