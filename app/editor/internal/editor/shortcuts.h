// The "Keyboard shortcuts" dialog of the editor: one row per shortcut, keys in bold.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace toolkit {
class View;
}

namespace vellumor::editor {

class InkPage;

struct ShortcutRow {
  std::string keys, description;
  friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};

// The rows in order; the endless sheet puts the tools on Ctrl + 1 to 4 instead of letters
// (letters typed there start text).
std::vector<ShortcutRow> shortcutRows(bool sheet);

// Opens the dialog over the editor.
bool showShortcuts(InkPage& page);

// Shows a dialog frame modally over the editor, and closes the one a view sits in.
bool showEditorDialog(InkPage& page, std::unique_ptr<toolkit::View> dialog);
void closeEditorDialog(toolkit::View* inside);

}  // namespace vellumor::editor
