// The stored rich-text syntax: reading (parseMarkdown), writing (toMarkdown) and the bullet and
// task-box forms of files versus the editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rich.h"

namespace vellumor::rich {

// Any text reads; what matches no rule is text. Never fails.
Styled parseMarkdown(std::u16string_view text);
// The least marked-up form that reads back to the same value; never fails.
std::u16string toMarkdown(const Styled& styled);

// File list markers ("- ", "- [ ] ", "- [x] ") to editor ones ("• ", boxes), outside fences.
std::u16string bulletsForEditor(std::u16string_view text);
// Editor list markers to file ones, outside fences.
std::u16string bulletsForFile(std::u16string_view text);

namespace detail {

struct Written {
  std::u16string text;
  std::vector<Mark> expressed;  // the marks this write can carry, the reference of the read-back
};
// One writing mode: 0 markdown delimiters, 1 with escapes, 2 tag pairs with escapes.
Written write(const Styled& styled, int mode);

std::u16string hideEscapes(std::u16string_view text);
std::u16string showEscapes(std::u16string_view text);
std::u16string keepEscapes(std::u16string_view text);
bool isEscapable(char16_t c);  // ASCII punctuation

// Line patterns of the file form, shared with the list operations.
struct TaskMatch {
  int indent = -1;     // length of the indentation, -1 for no match
  char16_t box = 0;    // the task box character
};
TaskMatch matchTaskBox(std::u16string_view line);  // "^([ \t]*)([box]) "

}  // namespace detail

}  // namespace vellumor::rich
