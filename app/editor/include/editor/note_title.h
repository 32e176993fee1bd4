// The note's title in the editor's bar, and the place to rename the note: a press turns it into
// a text field in place; Enter or a press elsewhere renames, Esc keeps the old title.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/text_field.h"

namespace vellumor::editor {

class InkPage;

inline constexpr int kTitleMax = 120;

// What a title field accepts after an edit: at most 120 characters; a longer paste is cut to
// fit, whole characters only.
toolkit::TextEditingValue limitTitle(const toolkit::TextEditingValue& before,
                                     const toolkit::TextEditingValue& after);

// Renames the open note: the title stops following the first line, the bar shows it at once
// and the manifest is written.
void renameNote(InkPage& page, const std::string& title);

// Starts renaming in the bar (the field takes the whole title, selected).
void startRenaming(InkPage& page);
bool renaming(const InkPage& page);

}  // namespace vellumor::editor
