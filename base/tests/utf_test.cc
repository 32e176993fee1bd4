/*
 * Checks the converters against one table of byte strings and the UTF-16 they must give, with
 * well-formed text, overlongs, surrogates and truncated sequences. Both tests use the table: the
 * first decodes, validates and sanitizes each input, the second encodes the expected units and
 * decodes them back.
 */
#include "base/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace vellumor::base {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::u16string out;
};

// Each maximal ill-formed subsequence is one U+FFFD; a byte that cannot continue the sequence
// starts the next one.
const Case kCases[] = {
    {"ascii", "abc", u"abc"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
    {"overlong three-byte slash", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead F5", "\xF5\x80", u"\uFFFD\uFFFD"},
    {"truncated three-byte", "\xE2\x82", u"\uFFFD"},
    {"truncated then ascii", "\xE2\x82x", u"\uFFFDx"},
    {"stray continuation", "a\x80z", u"a\uFFFDz"},
    {"lead without continuation", "\xC3(", u"\uFFFD("},
    {"largest scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"replacement written out", "\xEF\xBF\xBD", u"\uFFFD"},
};

TEST(Utf, DecodesStrictlyWithOneReplacementPerIllFormedPart) {
  for (const Case& c : kCases) {
    EXPECT_EQ(toUtf16(c.in), c.out) << c.name;
    // An expected U+FFFD marks bad input, except in the row where that character is itself written
    // out and so counts as valid.
    const bool clean = c.out.find(u'\uFFFD') == std::u16string::npos || c.in == "\xEF\xBF\xBD";
    EXPECT_EQ(isValidUtf8(c.in), clean) << c.name;
    EXPECT_EQ(toUtf16Strict(c.in).has_value(), clean) << c.name;
    // Sanitized text is valid and decodes to the same units.
    EXPECT_TRUE(isValidUtf8(sanitizeUtf8(c.in))) << c.name;
    EXPECT_EQ(toUtf16(sanitizeUtf8(c.in)), c.out) << c.name;
  }
}

TEST(Utf, EncodesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(toUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
  // The literal is in two parts because a 'b' right after \xBD would be read as another hex digit.
  EXPECT_EQ(toUtf8(lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // With the low half first the two units form no pair, so each is replaced.
  const std::u16string swapped = {char16_t(0xDC00), char16_t(0xD800)};
  EXPECT_EQ(toUtf8(swapped), "\xEF\xBF\xBD\xEF\xBF\xBD");
  for (const Case& c : kCases) EXPECT_EQ(toUtf16(toUtf8(c.out)), c.out) << c.name;
}

}  // namespace
}  // namespace vellumor::base
