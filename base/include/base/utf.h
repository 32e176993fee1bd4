// The one UTF-8 <-> UTF-16 converter. Strict: overlong forms, surrogate code points, values past
// U+10FFFF and stray or truncated bytes are never decoded; each maximal ill-formed subsequence
// becomes one U+FFFD (so "E0 80 AF" gives three, "ED A0 80" gives three, "E2 82" gives one).
// Lone UTF-16 surrogates become U+FFFD in UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellumor::base {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `at` and moves `at` past it (past the ill-formed part: U+FFFD).
// Precondition: at < s.size().
char32_t nextCodePoint(std::string_view s, std::size_t& at);
// Appends `cp` as UTF-8; surrogates and values past U+10FFFF are written as U+FFFD.
void appendUtf8(std::string& out, char32_t cp);
// Appends `cp` as one or two UTF-16 units; surrogates and values past U+10FFFF as U+FFFD.
void appendUtf16(std::u16string& out, char32_t cp);

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

// True when `s` is well-formed UTF-8 (nothing would be replaced).
bool isValidUtf8(std::string_view s);
// The UTF-16 form of well-formed UTF-8, or nothing when any byte is ill-formed.
std::optional<std::u16string> toUtf16Strict(std::string_view utf8);
// `s` with every ill-formed part replaced by U+FFFD.
std::string sanitizeUtf8(std::string_view s);

}  // namespace vellumor::base
