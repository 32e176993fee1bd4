// Line styles (title, heading, subheading, quote) and lists over the lines a selection touches.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "edit.h"

namespace vellumor::rich {

// From the start of the first selected line to the end of the last; a selection that ends right
// after a line break does not touch the next line.
std::pair<int, int> selLines(std::u16string_view text, TextSelection sel);
// "Normal text", "Title", "Heading", "Subheading" or "Quote".
std::string lineStyleName(const Styled& s, TextSelection sel, const std::optional<StyleSet>& pending);
// Heading steps none, 1, 2, 3, none; quote switches on or off.
ToggleResult toggleLineStyle(const Styled& s, TextSelection sel, Kind kind, const std::optional<StyleSet>& pending);
// Sets heading (with a level), quote, or no line style (kind none).
ToggleResult setLineStyle(const Styled& s, TextSelection sel, std::optional<Kind> kind, const Value& value,
                          const std::optional<StyleSet>& pending);
std::optional<ListStyle> kindOf(std::u16string_view line);
ToggleResult toggleList(const Styled& s, TextSelection sel, ListStyle style);
// Flips the task box at or just before the offset; none when there is no box there.
std::optional<TextValue> toggleTaskAt(const TextValue& value, int offset);

}  // namespace vellumor::rich
