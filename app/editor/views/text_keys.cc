// The keys, clipboard and link dialog shared by the text box editor and the page text field.
// Ctrl and Meta are interchangeable in every binding; the other modifiers must match exactly.
#include <algorithm>

#include "detail/text_edit.h"
#include "editor/ink_page.h"
#include "editor/shortcuts.h"
#include "editor/text_rules.h"
#include "rich/lines.h"
#include "rich/rich.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/icons.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {

using toolkit::KeyEvent;

rich::TextSelection selOf(const rich::PageText& ctl) {
  const toolkit::TextSelection s = ctl.selection();
  return {s.base, s.extent};
}

std::u16string fromClipboard(const std::string& utf8) {
  std::u16string t = toolkit::toUtf16(utf8);
  std::u16string out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') continue;
    out += t[i];
  }
  return out;
}

// Replaces the selection (the end when there is none) by text, caret after it.
void replaceSelection(rich::PageText& ctl, const std::u16string& with) {
  const int n = static_cast<int>(ctl.text().size());
  const toolkit::TextSelection sel = ctl.selection().isValid() ? ctl.selection() : toolkit::TextSelection::collapsed(n);
  const int s = std::clamp(sel.start(), 0, n), e = std::clamp(sel.end(), s, n);
  std::u16string t = ctl.text();
  t.replace(static_cast<std::size_t>(s), static_cast<std::size_t>(e - s), with);
  const int caret = s + static_cast<int>(with.size());
  ctl.setValue({std::move(t), toolkit::TextSelection::collapsed(caret), {}});
}

}  // namespace

bool openFormulaUnder(rich::PageText& ctl, const notes::RichLayout& laid, toolkit::Point at) {
  const std::vector<toolkit::Rect> boxes = laid.text.placeholderRects();
  std::size_t next = 0;
  for (const rich::Span& span : laid.spans) {
    const auto* f = std::get_if<rich::FormulaPlaceholder>(&span);
    if (!f) continue;
    if (next >= boxes.size()) break;
    const toolkit::Rect box = boxes[next++];
    if (!box.contains(at)) continue;
    ctl.openFormulaAt(f->offset, {at.x - box.x, at.y - box.y}, f->fontSize);
    return ctl.formula() != nullptr;
  }
  return false;
}

RichClipboard& richClipboard(InkPage& page) { return *page.state().args().clipboard; }

bool lineKey(InkPage& page, rich::PageText& ctl, const KeyEvent& e) {
  const std::uint32_t mods = e.modifiers & (toolkit::kShift | toolkit::kControl | toolkit::kAlt | toolkit::kSuper);
  const bool press = e.phase == toolkit::KeyPhase::Down;
  rich::FormulaEditing* open = ctl.formula();
  if (!open) {
    const toolkit::TextSelection sel = ctl.selection();
    if (!press || mods || !sel.isValid() || !sel.isCollapsed()) return false;
    const std::u16string& t = ctl.text();
    const int c = sel.extent;
    if (e.keyval == toolkit::keys::kRight && c < static_cast<int>(t.size()) && t[static_cast<std::size_t>(c)] == rich::kFormulaChar) {
      ctl.openFormula(c, true);
      return true;
    }
    if (e.keyval == toolkit::keys::kLeft && c > 0 && c <= static_cast<int>(t.size()) &&
        t[static_cast<std::size_t>(c - 1)] == rich::kFormulaChar) {
      ctl.openFormula(c - 1, false);
      return true;
    }
    // A whole formula goes with one key only once it is seen selected: the first Backspace
    // after it selects it, the next deletes the selection.
    if (e.keyval == toolkit::keys::kBackSpace && c > 0 && c <= static_cast<int>(t.size()) &&
        t[static_cast<std::size_t>(c - 1)] == rich::kFormulaChar) {
      ctl.setSelection({c, c - 1});
      return true;
    }
    return false;
  }
  const bool command = (mods & (toolkit::kControl | toolkit::kSuper)) != 0;
  const std::u16string typed = toolkit::toUtf16(e.text);
  const bool printable = !typed.empty() && typed[0] > 31 && typed[0] != 127;
  // Typed characters arrive as text, which the controller hands to the open formula.
  if (press && printable && (!command || (mods & toolkit::kAlt))) return false;
  if (press && e.keyval == toolkit::keys::kBackSpace && open->latex().empty()) {
    ctl.closeFormula(false);
    return true;
  }
  auto close = [&ctl](bool forward) { ctl.closeFormula(forward); };
  // A copy inside the formula pastes into text as a formula, as a copy of the whole one does.
  const std::uint32_t letter = e.keyval < 128 ? (e.keyval | 0x20) : e.keyval;
  std::optional<std::u16string> copied;
  if (press && command && !(mods & (toolkit::kAlt | toolkit::kShift)) && (letter == 'c' || letter == 'x'))
    copied = open->selectedLatex();
  const bool used = open->key(e, close, close);
  if (copied && !copied->empty()) {
    rich::Styled part;
    part.text = std::u16string(1, rich::kFormulaChar);
    part.marks.push_back(rich::Mark{rich::Kind::formula, 0, 1, *copied});
    richClipboard(page) = RichClip{std::move(part), *copied};
  }
  // An editor that ignores Escape (the plain source editor) must still let the text go on.
  if (!used && press && e.keyval == toolkit::keys::kEscape && ctl.formula()) ctl.closeFormula(true);
  return press;
}

namespace {
// Home on the first row of a list item lands after its marker, so Delete there never takes the
// bullet; the field's own Home serves every other row.
bool homeAfterMarker(rich::PageText& ctl, const toolkit::TextField& field, bool extend) {
  const toolkit::TextSelection sel = ctl.selection();
  const std::u16string_view t = ctl.text();
  const int n = static_cast<int>(t.size());
  if (!sel.isValid() || sel.extent > n) return false;
  const int caret = sel.extent;
  const auto lf = caret > 0 ? t.substr(0, static_cast<std::size_t>(caret)).rfind(u'\n') : std::u16string_view::npos;
  const int ls = lf == std::u16string_view::npos ? 0 : static_cast<int>(lf) + 1;
  const auto next = t.find(u'\n', static_cast<std::size_t>(ls));
  const int le = next == std::u16string_view::npos ? n : static_cast<int>(next);
  const int prefix = rich::listPrefixLength(t.substr(static_cast<std::size_t>(ls), static_cast<std::size_t>(le - ls)));
  if (prefix < 0) return false;
  const int content = ls + prefix;
  const auto rows = field.layoutObject().lines();
  const int row = field.layoutObject().lineForOffset(caret);
  if (row >= 0 && row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)].start > content) return false;
  ctl.setSelection({extend ? sel.base : content, content});
  return true;
}
}  // namespace

bool formatKey(InkPage& page, rich::PageText& ctl, toolkit::TextField& field, const KeyEvent& e) {
  if (e.phase != toolkit::KeyPhase::Down) return false;
  const std::uint32_t mods = e.modifiers & (toolkit::kShift | toolkit::kControl | toolkit::kAlt | toolkit::kSuper);
  const bool ctrl = mods & toolkit::kControl, meta = mods & toolkit::kSuper, shift = mods & toolkit::kShift;
  if (!(mods & toolkit::kAlt) && !ctrl && !meta) {
    if (e.keyval == toolkit::keys::kHome) return homeAfterMarker(ctl, field, shift);
    if (e.keyval == toolkit::keys::kTab && !shift) {
      indent(ctl, true);
      return true;
    }
    if ((e.keyval == toolkit::keys::kTab && shift) || e.keyval == toolkit::keys::kLeftTab) {
      indent(ctl, false);
      return true;
    }
    return false;
  }
  if ((mods & toolkit::kAlt) || ctrl == meta) return false;
  const std::uint32_t k = e.keyval < 128 ? (e.keyval | 0x20) : e.keyval;
  if (k == 'b' && !shift) toggleInline(page, ctl, rich::Kind::bold);
  else if (k == 'i' && !shift) toggleInline(page, ctl, rich::Kind::italic);
  else if (k == 'x' && shift) toggleInline(page, ctl, rich::Kind::strike);
  else if (k == 'k' && !shift) askLink(page, ctl);
  else if (k == 'c' && !shift) copyText(page, ctl, false);
  else if (k == 'x' && !shift) copyText(page, ctl, true);
  else if (k == 'v' && !shift) pasteText(page, ctl);
  else return false;
  return true;
}

bool textKey(InkPage& page, rich::PageText& ctl, toolkit::TextField& field, const KeyEvent& e) {
  return lineKey(page, ctl, e) || formatKey(page, ctl, field, e);
}

void toggleInline(InkPage& page, rich::PageText& ctl, rich::Kind kind, const rich::Value& value) {
  breakTextStep(page);
  ctl.format(rich::toggleStyle(ctl.styled(), selOf(ctl), kind, ctl.pending(), value));
}

void runFormat(InkPage& page, rich::PageText& ctl, const rich::ToggleResult& r) {
  breakTextStep(page);
  ctl.format(r);
}

void indent(rich::PageText& ctl, bool in) {
  const toolkit::TextSelection sel = ctl.selection();
  if (!sel.isValid()) return;
  auto r = indented(ctl.text(), sel.start(), sel.end(), in);
  if (!r) return;
  ctl.setValue({std::move(r->text), toolkit::TextSelection::collapsed(r->caret), {}});
}

void copyText(InkPage& page, rich::PageText& ctl, bool cut) {
  const toolkit::TextSelection sel = ctl.selection();
  const int n = static_cast<int>(ctl.text().size());
  if (!sel.isValid() || sel.isCollapsed()) return;
  const int s = std::clamp(sel.start(), 0, n), e = std::clamp(sel.end(), s, n);
  // The styled part is kept for pasting within the app (formulas come back as formulas, bold
  // as bold); the system clipboard gets the plain text, formulas as "$latex$".
  rich::CopiedPart c = rich::copyStyledPart(ctl.styled(), s, e);
  richClipboard(page) = RichClip{std::move(c.part), c.plain};
  toolkit::Host::instance().clipboard().setText(toolkit::toUtf8(c.plain));
  if (cut) replaceSelection(ctl, u"");
}

void pasteText(InkPage& page, rich::PageText& ctl) {
  // The controller belongs to an editor of this page; it is looked up again when the text arrives.
  const bool box = textTarget(page).box;
  toolkit::Host::instance().clipboard().readText([&page, alive = page.state().alive(), box, want = &ctl](std::optional<std::string> text) {
    if (!*alive) return;
    TextTarget t = textTarget(page);
    if (!t || t.ctl != want || t.box != box) return;  // the field has gone meanwhile
    if (!text || text->empty()) return;  // pictures from the clipboard are not read here
    const std::u16string plain = fromClipboard(*text);
    const auto& clip = richClipboard(page);
    if (clip && plain == clip->plain && t.ctl->selection().isValid()) {
      t.ctl->insertCopied(clip->part);
      return;
    }
    replaceSelection(*t.ctl, plain);
  });
}

void askLink(InkPage& page, rich::PageText& ctl) {
  const auto [a, b] = rich::wordOr(ctl.text(), selOf(ctl));
  if (a >= b) return;
  std::optional<std::u16string> current;
  for (const rich::Mark& m : ctl.marks())
    if (m.kind == rich::Kind::link && m.start < b && a < m.end) {
      if (const auto* v = std::get_if<std::u16string>(&m.value)) current = *v;
      break;
    }
  const bool box = textTarget(page).box;
  holdTextOpen(page, true);
  // Releases the hold when the dialog goes, however it closes.
  struct Hold {
    InkPage* page;
    std::shared_ptr<bool> alive;
    ~Hold() {
      if (*alive) holdTextOpen(*page, false);
    }
  };
  // Made in place: a temporary Hold would release the hold at once.
  std::shared_ptr<Hold> hold(new Hold{&page, page.state().alive()});
  auto address = std::make_shared<toolkit::TextEditingController>(current.value_or(u""));
  auto apply = [&page, hold, box, want = &ctl, a = a, b = b](std::u16string value) {
    if (!*hold->alive) return;
    TextTarget t = textTarget(page);
    if (!t || t.ctl != want || t.box != box) return;
    breakTextStep(page);
    const int n = static_cast<int>(t.ctl->text().size());
    const int s = std::min(a, n), e = std::min(b, n);
    t.ctl->apply(rich::setLink(t.ctl->styled(), s, e, rich::trim(value)), rich::TextSelection::collapsed(e));
  };
  auto frame = std::make_shared<toolkit::View*>(nullptr);
  auto field = std::make_unique<toolkit::TextField>(address);
  field->setStyle(shell::Ds::body());
  toolkit::TextField* fieldView = field.get();
  auto done = [frame, address, apply] {
    const std::u16string value = address->text();
    toolkit::View* f = *frame;
    apply(value);
    closeEditorDialog(f);
  };
  field->onSubmit = done;
  auto row = std::make_unique<toolkit::Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(shell::iconView(shell::Icon{0xE2E2, shell::IconFamily::Regular}, 18, toolkit::Color{0xFF4F7CF7}));
  row->add(std::make_unique<toolkit::SizedBox>(8.0, 0.0));
  // The hint stands inside the field while it is empty.
  field->setPlaceholder(u"example.org/page", shell::Ds::muted);
  row->add(toolkit::expanded(std::move(field)));
  toolkit::Decoration d = toolkit::Decoration::filled(shell::Ds::white, 12);
  d.borderColor = shell::Ds::lineStrong;
  d.borderWidth = 1;
  auto column = std::make_unique<toolkit::Column>();
  column->setFillMainAxis(false);
  column->setCrossAlign(toolkit::CrossAlign::Stretch);
  column->add(std::make_unique<toolkit::BoxView>(d, std::move(row), toolkit::Insets{12, 10, 12, 10}));
  std::vector<std::unique_ptr<toolkit::View>> actions;
  if (current)
    actions.push_back(std::make_unique<shell::DsButton>("Remove link", [frame, apply] {
      toolkit::View* f = *frame;
      apply(u"");
      closeEditorDialog(f);
    }, shell::DsButtonKind::ghost, std::nullopt, 40));
  actions.push_back(std::make_unique<shell::DsButton>("Done", done, shell::DsButtonKind::primary, std::nullopt, 40));
  auto dialog = std::make_unique<shell::DialogFrame>("Link", std::move(column), std::move(actions), true, 400);
  *frame = dialog.get();
  if (!showEditorDialog(page, std::move(dialog))) return;
  address->setSelection({0, static_cast<int>(address->text().size())});
  fieldView->requestFocus();
}

}  // namespace vellumor::editor
