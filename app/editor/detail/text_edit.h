// What the text box editor, the page text field, the text keys and the format strip share.
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/editor_state.h"
#include "notes/text_box_layout.h"
#include "rich/page_text.h"
#include "toolkit/events.h"
#include "toolkit/text_field.h"
#include "toolkit/view.h"

namespace vellumor::editor {

class InkPage;

// A view laid over the whole editor whose children sit in document units: it clips to the page
// area and follows the view's scale and offset, so pointer moves reach its children already
// divided by the zoom.
class DocLayer : public toolkit::View {
 public:
  explicit DocLayer(InkPage& page);
  // Where the editing views go (document units).
  toolkit::View& doc() const { return *doc_; }
  // Re-reads the page area and the view transform.
  void follow();
  // Document units of a root point.
  toolkit::Point docPoint(toolkit::Point root) const;
  InkPage& inkPage() const { return page_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  // Lays out and places the children of doc().
  virtual void arrange() {}
  InkPage& page_;

 private:
  toolkit::View* area_ = nullptr;
  toolkit::View* doc_ = nullptr;
};

// The text that the format items and text keys act on: the edited box's, else the page text
// being edited. The field is the one showing it.
struct TextTarget {
  rich::PageText* ctl = nullptr;
  toolkit::TextField* field = nullptr;
  bool box = false;
  explicit operator bool() const { return ctl != nullptr; }
};
TextTarget textTarget(InkPage& page);
// The parts of it that the box editor and the page text field answer for.
TextTarget boxTarget(InkPage& page);
TextTarget pageTextTarget(InkPage& page);
void breakBoxStep(InkPage& page);
void holdBoxOpen(InkPage& page, bool hold);
void holdPageTextOpen(InkPage& page, bool hold);

// The next text change starts an undo step of its own, in the box and in the page text.
void breakTextStep(InkPage& page);
// The editor stops finishing a text edit when its field loses the focus while a dialog of the
// text (the link dialog) is open; the field gets the focus back when it closes.
void holdTextOpen(InkPage& page, bool hold);

// Every key event of a text field of the editor: the formula keys first, then the format keys.
// True when the key was used.
bool textKey(InkPage& page, rich::PageText& ctl, toolkit::TextField& field, const toolkit::KeyEvent& e);
// The format key bindings alone (bold, italic, strike, link, copy, cut, paste, indent).
bool formatKey(InkPage& page, rich::PageText& ctl, toolkit::TextField& field, const toolkit::KeyEvent& e);
// The formula keys: arrows into an inline formula, and every key while one is open.
bool lineKey(InkPage& page, rich::PageText& ctl, const toolkit::KeyEvent& e);

// Inline style on or off over the selection or the word at the caret, as an undo step of its own.
void toggleInline(InkPage& page, rich::PageText& ctl, rich::Kind kind, const rich::Value& value = {});
// A format operation's result put into the text as an undo step of its own.
void runFormat(InkPage& page, rich::PageText& ctl, const rich::ToggleResult& r);
// Tab (in) and Shift+Tab (out).
void indent(rich::PageText& ctl, bool in);
// Copy or cut; the styled part also goes to the editor's rich clipboard.
void copyText(InkPage& page, rich::PageText& ctl, bool cut);
// Paste: the rich clipboard's part when the system clipboard still holds its plain text.
void pasteText(InkPage& page, rich::PageText& ctl);
// The link dialog over the word or selection.
void askLink(InkPage& page, rich::PageText& ctl);

// A tap that opened a text at `at` (in the text's own coordinates, laid out as `laid`) and hit
// one of its formulas opens that formula with its caret where the tap was. False: no formula there.
bool openFormulaUnder(rich::PageText& ctl, const notes::RichLayout& laid, toolkit::Point at);

// The page's rich clipboard (InkPageArgs::clipboard).
RichClipboard& richClipboard(InkPage& page);

}  // namespace vellumor::editor
