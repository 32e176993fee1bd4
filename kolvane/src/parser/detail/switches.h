#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kolvane/ast/enums.h"

namespace kolvane::parser::detail {

std::optional<MathStyle> styleSwitch(const std::u16string& cmd);
std::optional<int> sizeSwitch(const std::u16string& cmd);
// Font of a switch in math mode (or any mode for the newer ones).
std::optional<std::u16string> fontSwitch(const std::u16string& cmd);
// The seven old font commands in text mode.
std::optional<std::u16string> textFontSwitch(const std::u16string& cmd);
bool isSwitch(const std::u16string& cmd);  // font, style, size or \color
bool isInfix(const std::u16string& cmd);
bool isRowCommand(const std::u16string& cmd);
// Every switch and infix name, in table order.
const std::vector<std::u16string>& switchAndInfixNames();

}  // namespace kolvane::parser::detail
