// Math alphabets: a letter or digit in an alphabet -> a code point of the Mathematical
// Alphanumeric Symbols block (or its Letterlike holes), and the character classes the glyph
// chain needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kolvane/ast/enums.h"

namespace kolvane::layout {

enum class MathVariant {
  normal,
  italic,
  bold,
  boldItalic,
  script,
  boldScript,
  fraktur,
  boldFraktur,
  doubleStruck,
  sans,
  sansBold,
  sansItalic,
  sansBoldItalic,
  monospace,
  doubleStruckItalic
};

// "MathVariant.doubleStruck"
std::string toString(MathVariant v);

char32_t styledCodePoint(char32_t c, MathVariant v);
MathVariant defaultVariant(char32_t c);
// `command` without backslash ("mathbb").
MathVariant variantFor(FontCommand command, char32_t c);
MathVariant variantFor(std::u16string_view command, char32_t c);
// Position in the mathematical Greek alphabets (0-57), or none.
std::optional<int> greekIndex(char32_t c);

bool isInvisible(char32_t c);
// True for an empty text and for a text made only of invisible code points.
bool invisibleText(std::u16string_view text);
bool isCombiningMark(char32_t c);
std::optional<char32_t> wideForm(char32_t c);
std::optional<AtomType> wideAtom(char32_t c);
// Mirrorable flag of a glyph of this code point in a symbol of this class.
bool hasDirection(char32_t c, AtomType cls);

// Number of a shaped script (0: none).
int scriptOf(char32_t c);
bool isRtlText(std::u16string_view text);

// Code points of UTF-16 text, surrogate pairs joined.
std::u32string codePoints(std::u16string_view text);
char32_t firstCodePoint(std::u16string_view text);
std::u16string fromCodePoint(char32_t c);

}  // namespace kolvane::layout
