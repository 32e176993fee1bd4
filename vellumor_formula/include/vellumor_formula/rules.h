// Text rules shared by the formula reader, writer and typing rules: chemical words, charges,
// text-mode escapes, unit expressions, single characters and the letter shortcuts. Pure, total,
// no state; every text is UTF-16 and "one character" means one code point.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vellumor::formula {

bool isLetter(std::u16string_view text);
bool isDigit(std::u16string_view text);

std::u16string escapeText(std::u16string_view text);
std::u16string unescapeText(std::u16string_view text);

bool isUnit(std::u16string_view text);
std::u16string unitNice(std::u16string_view text);

std::u16string chemPrep(std::u16string_view text);
std::u16string chemUnprep(std::u16string_view text);
// `chemistry`: the formula already holds chemistry, which lets "CO" or "e-" count.
bool isChemical(std::u16string_view word, bool chemistry);
bool isElement(std::u16string_view symbol);

// Typed letter sequence -> LaTeX or template ("#?" marks an empty slot). Built once.
const std::map<std::u16string, std::u16string>& shortcuts();
// The shortcuts whose key begins with a capital.
const std::map<std::u16string, std::u16string>& capitalWords();

std::u16string trimmed(std::u16string_view text);

}  // namespace vellumor::formula
