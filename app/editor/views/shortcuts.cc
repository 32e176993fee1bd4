/*
 * Builds the list of key hints, shows it in a modal dialog over the editor, and offers other code
 * the same way to open and close such a dialog. showShortcuts turns the rows into a dialog view
 * and hands it to showEditorDialog, which wraps it in a ModalLayer, adds that to the page and
 * gives it the focus. Closing runs the other way: closeEditorDialog climbs from a view inside the
 * dialog to its layer, and the layer takes itself out of its owner and returns the focus to it.
 */
#include "editor/shortcuts.h"

#include <memory>

#include "editor/ink_page.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/lab.h"
#include "toolkit/events.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::editor {

// The rows for a sheet are made from the common list: the single-letter tool keys go and Ctrl +
// digit rows take their place at the end.
std::vector<ShortcutRow> shortcutRows(bool sheet) {
  std::vector<ShortcutRow> rows = {
      {"Space", "Page down"},
      {"Shift + Space", "Page up"},
      {"Ctrl + wheel", "Zoom"},
      {"Ctrl + plus, minus", "Zoom in, out"},
      {"Ctrl + 0", "Fit the page"},
      {"P", "Pen"},
      {"E", "Eraser"},
      {"H", "Highlighter"},
      {"T", "Text box, then click the page"},
      {"Ctrl + Z", "Undo"},
      {"Ctrl + Y", "Redo"},
      {"Ctrl + C", "Copy selected text"},
      {"Ctrl + V", "Paste text, or a picture (a screenshot) onto the page"},
      {"Delete", "Remove the chosen picture"},
      {"Tab", "Indent while typing (Shift + Tab: back)"},
      {"Esc", "Leave the text or a text box, close a panel, drop a selection"},
  };
  if (!sheet) return rows;
  // Rows are picked by their exact key text, so a change to one of these four labels above has to
  // be repeated here or the row stays in the sheet's list.
  std::erase_if(rows, [](const ShortcutRow& r) {
    return r.keys == "P" || r.keys == "E" || r.keys == "H" || r.keys == "T";
  });
  rows.push_back({"Ctrl + 1", "Pen"});
  rows.push_back({"Ctrl + 2", "Highlighter"});
  rows.push_back({"Ctrl + 3", "Eraser"});
  rows.push_back({"Ctrl + 4", "Lasso"});
  return rows;
}

namespace {

// A modal layer over the whole editor: an ink barrier (a press on it closes the dialog) under
// the centred dialog; nothing reaches the pages while it is shown, and Esc closes it.
class ModalLayer final : public toolkit::View {
 public:
  explicit ModalLayer(std::unique_ptr<toolkit::View> content) {
    setFocusable(true);
    add(std::make_unique<toolkit::Center>(std::move(content)));
  }
  // Does nothing once the layer has no parent, so a second call is harmless. The layer is handed
  // to the host rather than dropped here, because close() also runs from the layer's own onPointer
  // and onKey, which still have to return.
  void close() {
    toolkit::View* owner = parent();
    if (!owner) return;
    owner->requestFocus();
    if (auto mine = owner->removeChild(this)) toolkit::Host::instance().retire(std::move(mine));
    owner->markNeedsPaint();
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    for (const auto& ch : children()) {
      ch->layout(toolkit::Constraints::tight(s));
      ch->setPosition({0, 0});
    }
    return s;
  }
  void onPaint(toolkit::Canvas& canvas) override {
    canvas.drawRect(bounds(), toolkit::Paint::fill(shell::Ds::ink.withOpacity(0.32)));
  }
  bool onPointer(const toolkit::PointerEvent& e) override {
    // Presses the dialog's controls did not take end here; only those outside it close it.
    if (e.phase == toolkit::PointerPhase::Down) pressedOutside_ = !insideDialog(e.position);
    // Both the press and the release must fall outside the dialog. A drag that starts inside it
    // and ends on the barrier, or the reverse, leaves it open.
    if (e.phase == toolkit::PointerPhase::Up && pressedOutside_ && !insideDialog(e.position)) {
      pressedOutside_ = false;
      close();
    }
    return true;
  }
  bool onScroll(const toolkit::ScrollEvent&) override { return true; }
  bool onGesture(const toolkit::GestureEvent&) override { return true; }
  bool onKey(const toolkit::KeyEvent& e) override {
    if (e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape) close();
    return true;
  }

 private:
  // The dialog is the only child of the Center, which is the layer's first child. For a
  // DialogFrame the visible surface counts, not the whole frame view, and both sides are compared
  // in root coordinates.
  bool insideDialog(toolkit::Point p) const {
    if (childCount() == 0 || childAt(0)->childCount() == 0) return false;
    const toolkit::View* dialog = childAt(0)->childAt(0);
    if (const auto* frame = dynamic_cast<const shell::DialogFrame*>(dialog); frame && frame->surface()) {
      const toolkit::Rect r = frame->surface()->rectToRoot(frame->surface()->bounds());
      return r.contains(toRoot(p));
    }
    return dialog->rectToRoot(dialog->bounds()).contains(toRoot(p));
  }
  bool pressedOutside_ = false;
};

}  // namespace

bool showEditorDialog(InkPage& page, std::unique_ptr<toolkit::View> dialog) {
  if (!dialog) return false;
  auto* layer = page.add(std::make_unique<ModalLayer>(std::move(dialog)));
  page.markNeedsLayout();
  // Without the focus the layer's onKey would not get Esc.
  layer->requestFocus();
  return true;
}

// The nearest layer above the given view is closed. A null view, or one that sits in no layer,
// ends the loop with nothing done.
void closeEditorDialog(toolkit::View* inside) {
  for (toolkit::View* v = inside; v; v = v->parent())
    if (auto* layer = dynamic_cast<ModalLayer*>(v)) return layer->close();
}

bool showShortcuts(InkPage& page) {
  const bool sheet = shell::lab()["sheet"];
  auto column = std::make_unique<toolkit::Column>();
  column->setCrossAlign(toolkit::CrossAlign::Stretch);
  column->setFillMainAxis(false);
  for (const ShortcutRow& r : shortcutRows(sheet)) {
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Start);
    row->setFillMainAxis(false);
    // The fixed width of 150 for the keys makes the descriptions start at the same place in every
    // row.
    row->add(std::make_unique<toolkit::SizedBox>(
        150.0, std::nullopt, toolkit::TextView::utf8(r.keys, shell::Ds::inter(700, shell::Ds::ink, 15, 1.5))));
    row->add(toolkit::expanded(toolkit::TextView::utf8(r.description, shell::Ds::body())));
    column->add(std::make_unique<toolkit::Padding>(toolkit::Insets::symmetric(0, 3), std::move(row)));
  }
  // A short window scrolls the list rather than cutting it.
  auto body = std::make_unique<toolkit::ScrollView>(
      std::make_unique<toolkit::Padding>(toolkit::Insets::symmetric(24, 0), std::move(column)));
  // The button finds its layer through the frame it sits in.
  auto frame = std::make_shared<toolkit::View*>(nullptr);
  std::vector<std::unique_ptr<toolkit::View>> actions;
  // The frame needs its button at construction, so the button comes first and captures a shared
  // cell that is still null. The cell is filled below, before the dialog is shown and can be
  // pressed.
  actions.push_back(std::make_unique<shell::DsButton>("Close", [frame] { closeEditorDialog(*frame); }));
  auto dialog = std::make_unique<shell::DialogFrame>("Keyboard shortcuts", std::move(body), std::move(actions),
                                                     false, 400);
  *frame = dialog.get();
  return showEditorDialog(page, std::move(dialog));
}

}  // namespace vellumor::editor
