/*
 * Translates one key event into calls on the formula editor and reports whether the key was used.
 * Keys with a fixed meaning are handled first, then command chords, and what remains is typed as
 * text, so the order of the branches decides who gets a key. The editor finishes its pending input
 * before the close or leave callback runs.
 */
#include <cctype>

#include "kolvane/source/grapheme.h"
#include "toolkit/host.h"
#include "toolkit/text.h"
#include "vellumor_formula/views.h"

namespace vellumor::formula {

bool formulaKey(FormulaEditor& editor, const toolkit::KeyEvent& event,
                const std::function<const FormulaGeometry&()>& geometry, const std::function<void(bool)>& close,
                const std::function<void(bool)>& leave) {
  namespace keys = toolkit::keys;
  if (event.phase == toolkit::KeyPhase::Up) return false;
  const uint32_t k = event.keyval;
  const bool shift = event.modifiers & toolkit::kShift;
  // Control with Alt does not count as a command, because AltGr can arrive as that pair and must
  // still type its character.
  const bool command = (event.modifiers & (toolkit::kControl | toolkit::kSuper)) && !(event.modifiers & toolkit::kAlt);
  if (k == keys::kReturn || k == keys::kKpEnter || k == keys::kEscape) {
    editor.finish();
    if (close) close(true);
    return true;
  }
  if (k == keys::kLeft || k == keys::kRight) {
    const bool right = k == keys::kRight;
    const bool noSelection = !editor.anchor() || *editor.anchor() == editor.caret().index;
    // An arrow leaves the formula only from its outermost position, with no selection and no open
    // piece; otherwise it moves the caret.
    if (!shift && noSelection && !editor.openPiece()) {
      const auto pos = editor.positions();
      if (!pos.empty() && editor.caret() == (right ? pos.back() : pos.front())) {
        editor.finish();
        if (leave) leave(right);
        return true;
      }
    }
    editor.moveBy(right ? 1 : -1, shift);
    return true;
  }
  if (k == keys::kUp || k == keys::kDown) {
    if (geometry)
      if (auto to = geometry().vertical(editor.positions(), editor.caret(), k == keys::kUp)) editor.setCaret(*to);
    return true;
  }
  if (k == keys::kHome) return editor.home(shift), true;
  if (k == keys::kEnd) return editor.end(shift), true;
  if (k == keys::kBackSpace) return editor.backspace(), true;
  if (k == keys::kDelete) return editor.deleteForward(), true;
  if (k == keys::kTab || k == keys::kLeftTab) return editor.nextBox(), true;
  if (command) {
    // tolower is defined only for unsigned char values and EOF, hence the limit. Folding makes the
    // chords work with Shift or Caps Lock.
    const uint32_t c = k < 128 ? static_cast<uint32_t>(std::tolower(static_cast<int>(k))) : k;
    if (c == 'a') {
      editor.selectAll();
    } else if (c == 'c' || c == 'x') {
      if (auto text = c == 'c' ? editor.copy() : editor.cut())
        toolkit::Host::instance().clipboard().setText(toolkit::toUtf8(*text));
    } else if (c == 'v') {
      // The answer may come later; by then the editor may be gone.
      std::weak_ptr<const int> alive = editor.lifetime();
      FormulaEditor* target = &editor;
      toolkit::Host::instance().clipboard().readText([alive, target](std::optional<std::string> text) {
        // The lifetime check must come before target is touched.
        if (alive.expired() || !text || text->empty()) return;
        target->paste(toolkit::toUtf16(*text));
      });
    } else if (c == 'z' && !shift) {
      editor.undo();
    } else if (c == 'z' || c == 'y') {
      editor.redo();
    }
    // Unknown chords are consumed too, so their letter is not typed into the formula.
    return true;
  }
  const std::u16string text = toolkit::toUtf16(event.text);
  if (text.empty() || text[0] <= 31 || text[0] == 127) return false;
  for (size_t i = 0; i < text.size();) {
    // Typing by grapheme cluster keeps a base letter and its combining marks together; the minimum
    // of one guarantees that the loop advances.
    const size_t n = std::max<size_t>(1, kolvane::graphemeClusterLength(std::u16string_view(text).substr(i)));
    editor.type(std::u16string_view(text).substr(i, n));
    i += n;
  }
  return true;
}

}  // namespace vellumor::formula
