// The format items for the editor's bars, which rebuild them whenever their signature (the
// edited text, its styles at the selection, the box's size, the open popup) changes, and the two
// popups they open. The buttons never take the focus, so the text keeps its caret while they act.
#include "editor/format_strip.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "detail/text_edit.h"
#include "editor/ink_page.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/colour_dots.h"
#include "editor/pictures_ui.h"
#include "editor/popup_place.h"
#include "editor/text_highlight.h"
#include "editor/screen_bars.h"
#include "editor/text_boxes.h"
#include "rich/lines.h"
#include "shell/ds_button.h"
#include "shell/ds_menu.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {

using shell::Icon;
using shell::IconFamily;
using toolkit::Color;

constexpr Color kIconMuted{0xFF5E6672};

Icon regular(char32_t c) { return Icon{c, IconFamily::Regular}; }
Icon bold(char32_t c) { return Icon{c, IconFamily::Bold}; }

// The rule takes 13 pixels of the row's width in all: 6 of padding, 1 of line, 6 of padding.
std::unique_ptr<toolkit::View> separator() {
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Color{0xFFE7EBF0}));
  line->setFixedSize(1, 22);
  return std::make_unique<toolkit::Padding>(toolkit::Insets{6, 0, 6, 0}, std::move(line));
}

std::unique_ptr<toolkit::View> sign(char32_t glyph, double left, double right) {
  return std::make_unique<toolkit::Padding>(toolkit::Insets{left, 0, right, 0}, shell::iconView(regular(glyph), 20, kIconMuted));
}

// The width is fixed by the caller, so the buttons on either side stay where they are when the
// number gains or loses a digit.
std::unique_ptr<toolkit::View> numberLabel(const std::string& text, double width) {
  auto t = toolkit::TextView::utf8(text, shell::Ds::inter(700, shell::Ds::ink, 14));
  auto box = std::make_unique<toolkit::SizedBox>(width, 36.0, std::make_unique<toolkit::Center>(std::move(t)));
  return box;
}

// Rounds as printf does, so 1.36 gives "1.4". snprintf cuts the text to the buffer, so a huge
// value is shortened instead of overrunning it.
std::string oneDecimal(double v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Base and extent are passed on in the order the controller holds them, with no sorting and no
// validity check.
rich::TextSelection selOf(const rich::PageText& ctl) { return {ctl.selection().base, ctl.selection().extent}; }

// The find compares each std::string with the characters of name, not with its address, so any
// equal literal matches.
bool has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The line style chip: "Text style, <name>", opening the style menu.
std::unique_ptr<toolkit::View> styleChip(InkPage& page, const std::string& name, bool open) {
  auto label = toolkit::TextView::utf8(name, [] {
    auto st = shell::Ds::bodyStrong(shell::Ds::deep(shell::Ds::accent));
    st.size = 14;
    return st;
  }());
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  // The label takes what the fixed width leaves over: 140 less 12 and 8 of insets and 14 of icon
  // is 106 pixels, and the icon stays at the right edge.
  row->add(toolkit::expanded(std::move(label)));
  row->add(shell::iconView(bold(0xE136), 14, kIconMuted));
  const Color rest = shell::Ds::tint(shell::Ds::accent, open ? 0.18 : 0.06);
  auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(rest, toolkit::Radii(10)), std::move(row),
                                                  toolkit::Insets{12, 0, 8, 0});
  face->setFixedSize(140, 36);
  // Taken before the face is moved into the chip. The chip owns the face from then on, so the
  // pointer holds for as long as the chip's hover callback can use it.
  toolkit::BoxView* faceView = face.get();
  shell::DsPressableOptions o;
  o.label = "Text style, " + name;
  o.focusRadius = 10;
  o.pressScale = 0.92;
  // The menu hangs from the chip itself, which is there while it is pressed.
  auto self = std::make_shared<const toolkit::View*>(nullptr);
  // The options are built before the chip exists, so the tap captures a shared slot that is filled
  // in once the chip is made. Capturing the chip's pointer by value here would fix it at null and
  // lose the anchor.
  o.onTap = [&page, self] { toggleStripPopup(page, PopupKind::style, *self); };
  // An open menu outranks hovering: the tint is 0.18 while open, otherwise 0.12 hovered and 0.06
  // at rest. The open and rest values must match those of the initial fill, or the chip would
  // change shade after its first hover.
  auto chip = std::make_unique<shell::DsPressable>(o, std::move(face), [faceView, open](bool hovered, bool) {
    faceView->setColor(shell::Ds::tint(shell::Ds::accent, open ? 0.18 : hovered ? 0.12 : 0.06));
  });
  *self = chip.get();
  return chip;
}

// One button of the strip as plain data, from which formatItems makes the views and formatLabels
// takes the names.
struct Item {
  std::string label;
  Icon icon;
  // Gets the page and controller at the moment of the tap, so an item holds no reference to a
  // particular text.
  std::function<void(InkPage&, rich::PageText&)> act;
  // The name to look for among the active styles; a null leaves the button unlit whatever the
  // selection holds.
  const char* on = nullptr;
  bool small = false;
  std::optional<std::string> glyph;
};

// The order is part of the contract: formatItems sets its separator by index, before the seventh
// entry, and formatLabels reports the labels in this same order.
std::vector<Item> textItems() {
  // Builds the action for one list style. The toggle is computed from the styled text and
  // selection at the tap, and runFormat receives the selection that the toggle returns along with
  // the new text, while the pending styles pass through unchanged.
  auto list = [](rich::ListStyle style) {
    return [style](InkPage& page, rich::PageText& ctl) {
      const rich::ToggleResult r = rich::toggleList(ctl.styled(), selOf(ctl), style);
      runFormat(page, ctl, {ctl.pending(), r.selection, r.styled});
    };
  };
  auto inlineKind = [](rich::Kind kind) {
    return [kind](InkPage& page, rich::PageText& ctl) { toggleInline(page, ctl, kind); };
  };
  // Formula has no icon code point and carries its own glyph text instead.
  return {
      {"Bold", regular(0xE5BE), inlineKind(rich::Kind::bold), "bold", true, {}},
      {"Italic", regular(0xE5C0), inlineKind(rich::Kind::italic), "italic", true, {}},
      {"Strikethrough", regular(0xE5C2), inlineKind(rich::Kind::strike), "strike", true, {}},
      {"Code", regular(0xE1BC), inlineKind(rich::Kind::code), "code", true, {}},
      {"Link", regular(0xE2E2), [](InkPage& page, rich::PageText& ctl) { askLink(page, ctl); }, "link", true, {}},
      {"Formula", regular(0), [](InkPage&, rich::PageText& ctl) { ctl.insertFormula(); }, "formula", true, "\u221Ax"},
      {"Bullet list", regular(0xE2F2), list(rich::ListStyle::bullet), "bullet", false, {}},
      {"Numbered list", regular(0xE2F6), list(rich::ListStyle::number), "number", false, {}},
      {"Task list", regular(0xE186), list(rich::ListStyle::task), "task", false, {}},
  };
}

// The format items of a text: the chip and the text items, and for a box its own controls.
std::vector<std::unique_ptr<toolkit::View>> formatItems(InkPage& page, rich::PageText& ctl, bool box) {
  std::vector<std::unique_ptr<toolkit::View>> out;
  const std::vector<std::string> active = rich::activeStyles(ctl.styled(), selOf(ctl), ctl.pending());
  out.push_back(styleChip(page, rich::lineStyleName(ctl.styled(), selOf(ctl), ctl.pending()), stripPopup(page) == PopupKind::style));
  out.push_back(separator());
  const std::vector<Item> items = textItems();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    // Indexes 0 to 5 are the small inline items and 6 to 8 the lists. Adding an inline item to
    // textItems means moving this number too.
    if (i == 6) out.push_back(separator());
    shell::DockButtonOptions o;
    o.on = it.on && has(active, it.on);
    // The filled form is the same code point taken from the Fill family, so an item needs only one
    // code.
    o.filled = Icon{it.icon.codePoint, IconFamily::Fill};
    if (it.small) o.size = 36;
    o.glyph = it.glyph;
    // The list of items is local and dies when this function returns, so the tap needs its own
    // copy of the action.
    auto act = it.act;
    // The captured controller address is only compared, not followed; the action runs on the
    // controller that textTarget returns at the tap.
    out.push_back(shell::dockButton(it.label, it.icon, [&page, act, want = &ctl] {
      // The controller may have gone (the edit ended) since the strip was built.
      TextTarget t = textTarget(page);
      if (t.ctl == want) act(page, *t.ctl);
    }, o));
  }
  if (!box) return out;
  // If no box is found, the strip ends after the text items even though the caller asked for a
  // box.
  const auto b = editedBox(page);
  if (!b) return out;
  out.push_back(separator());
  out.push_back(sign(0xE6EE, 4, 2));
  // In resizeEditedBox the first number steps the text size and the second the line spacing, so
  // each control leaves the other at 0.
  out.push_back(shell::dockButton("Smaller text", bold(0xE32A), [&page] { resizeEditedBox(page, -1, 0); }));
  // Shows the size rounded to a whole number, so 15.5 reads "16" and 15.4 reads "15"; the
  // signature keeps the unrounded value.
  out.push_back(numberLabel(std::to_string(static_cast<int>(std::lround(b->size()))), 26));
  out.push_back(shell::dockButton("Bigger text", bold(0xE3D4), [&page] { resizeEditedBox(page, 1, 0); }));
  shell::DockButtonOptions spacing;
  // The button is lit while its popup is open, which stays true because the popup's kind is part
  // of the signature.
  spacing.on = stripPopup(page) == PopupKind::box;
  auto self = std::make_shared<const toolkit::View*>(nullptr);
  // Uses the same late-filled slot as the style chip, since the button cannot capture its own
  // address while it is being made.
  auto lineSpacing = shell::dockButton("Line spacing", regular(0xEB04), [&page, self] { toggleStripPopup(page, PopupKind::box, *self); }, spacing);
  *self = lineSpacing.get();
  out.push_back(std::move(lineSpacing));
  out.push_back(separator());
  shell::DockButtonOptions danger;
  danger.tint = shell::Ds::danger;
  out.push_back(shell::dockButton("Delete this text box", regular(0xE4A6), [&page] { deleteEditingBox(page); }, danger));
  return out;
}

std::unique_ptr<toolkit::View> styleMenu(InkPage& page) {
  struct Style {
    const char* label;
    const char* key;
    double size;
    int weight;
    bool italic;
    std::optional<rich::Kind> kind;
    int level;
  };
  // Static because the menu's callback reads this table after styleMenu has returned.
  static const Style styles[] = {
      {"Normal text", "style:normal", 14, 700, false, std::nullopt, 0},
      {"Title", "style:title", 22, 800, false, rich::Kind::heading, 1},
      {"Heading", "style:heading", 18, 800, false, rich::Kind::heading, 2},
      {"Subheading", "style:subheading", 15, 800, false, rich::Kind::heading, 3},
      {"Quote", "style:quote", 14, 700, true, rich::Kind::quote, 0},
  };
  std::vector<shell::DsMenuEntry> entries;
  // The count must equal the rows of the table. The row index becomes the entry's value, which is
  // how the callback finds the row again.
  for (int i = 0; i < 5; ++i) {
    const Style& st = styles[i];
    shell::DsMenuEntry e;
    e.value = i;
    e.label = st.label;
    e.key = st.key;
    toolkit::TextStyle look = shell::Ds::bodyStrong(Color{0xFF171A1F});
    look.size = st.size;
    look.weight = st.weight;
    look.italic = st.italic;
    e.style = look;
    entries.push_back(std::move(e));
  }
  auto panel = std::make_unique<shell::DsMenuPanel>(entries, [&page](std::any v) {
    // The pointer form of any_cast gives null for a value of another type instead of throwing, so
    // such a value is ignored.
    const int* i = std::any_cast<int>(&v);
    if (!i) return;
    const Style& st = styles[*i];
    // Closing comes before the target check, so choosing an entry shuts the menu even if the text
    // is no longer being edited.
    closeStripPopup(page);
    TextTarget t = textTarget(page);
    if (!t) return;
    // Only headings carry a level: Title passes 1, Heading 2 and Subheading 3. Quote passes an
    // empty value, and Normal text an empty kind as well.
    const rich::Value value = st.kind == rich::Kind::heading ? rich::Value(st.level) : rich::Value();
    runFormat(page, *t.ctl, rich::setLineStyle(t.ctl->styled(), selOf(*t.ctl), st.kind, value, t.ctl->pending()));
  });
  return panel;
}

std::unique_ptr<toolkit::View> boxOptions(InkPage& page) {
  const auto b = editedBox(page);
  auto row = std::make_unique<toolkit::Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(sign(0xEB04, 6, 2));
  // The number shows the box's line height as it is now: the options are made anew after each step.
  row->add(shell::dockButton("Less space between lines", bold(0xE32A), [&page] {
    resizeEditedBox(page, 0, -1);
    rebuildEditorPopup(page);
  }));
  row->add(numberLabel(b ? oneDecimal(b->lineHeight()) : "", 30));
  row->add(shell::dockButton("More space between lines", bold(0xE3D4), [&page] {
    resizeEditedBox(page, 0, 1);
    rebuildEditorPopup(page);
  }));
  return std::make_unique<toolkit::Padding>(toolkit::Insets::all(4), std::move(row));
}

// What the strip shows, as text: the bars rebuild the format items when it changes.
std::string textSignature(InkPage& page) {
  // Anything formatItems draws from must be written here, or the strip goes on showing the old
  // state. A box at size 16 and line height 1.25 adds " size 16 lh 1.25", and a step in either
  // number changes the string.
  std::ostringstream o;
  TextTarget t = textTarget(page);
  const PgRef target = page.state().column().target();
  if (!t || !target || !target->files) return o.str();
  // The controller's address is included so that moving to another text with identical styles
  // still rebuilds the strip. Without it the buttons would keep comparing against the former
  // controller and ignore taps.
  o << (t.box ? "box " : "text ") << t.ctl << ' ' << rich::lineStyleName(t.ctl->styled(), selOf(*t.ctl), t.ctl->pending());
  for (const std::string& a : rich::activeStyles(t.ctl->styled(), selOf(*t.ctl), t.ctl->pending())) o << ' ' << a;
  if (auto b = editedBox(page)) o << " size " << b->size() << " lh " << b->lineHeight();
  if (const auto open = stripPopup(page)) o << " popup " << *open;
  return o.str();
}

// The anchor of a strip popup: the control that opens it, in page-area pixels.
toolkit::Rect stripAnchor(InkPage& page, const toolkit::View* a) {
  const toolkit::Rect area = page.pageArea();
  if (a) {
    // The view's bounds go to root coordinates, then to the page's, then lose the page area's
    // origin. A page point of (300, 50) with the area at (0, 44) becomes (300, 6).
    const toolkit::Rect r = a->rectToRoot(a->bounds());
    const toolkit::Point o = page.fromRoot({r.x, r.y});
    return {o.x - area.x, o.y - area.y, r.width, r.height};
  }
  // With no control to hang from, the popup uses a fixed spot near the area's top left.
  return {8, 0, 44, 44};
}

}  // namespace

// The callbacks stored here hold the page by reference and look up the edited text on each call,
// so the page must outlive them, but no text needs to.
void attachFormatStrip(InkPage& page) {
  TextContext text;
  text.items = [&page] {
    std::vector<std::unique_ptr<toolkit::View>> out;
    const PgRef target = page.state().column().target();
    TextTarget t = textTarget(page);
    // The same three conditions make textSignature return nothing, so an absent strip and an empty
    // signature go together.
    if (!target || !target->files || !t) return out;
    return formatItems(page, *t.ctl, t.box);
  };
  text.signature = [&page] { return textSignature(page); };
  setTextContext(page, std::move(text));
  // The colour dots colour or highlight the selected words.
  TextColouring colouring;
  colouring.selected = [&page] {
    TextTarget t = textTarget(page);
    // A bare caret does not count as selected; the selection must be valid and span something.
    return t && t.ctl->selection().isValid() && !t.ctl->selection().isCollapsed();
  };
  colouring.colour = [&page](std::uint32_t c) {
    TextTarget t = textTarget(page);
    if (!t) return;
    if (c != kInkBlack) return toggleInline(page, *t.ctl, rich::Kind::color, rich::Value(rich::Color{c}));
    // Black is the text's own colour: it takes the colour off instead of writing black.
    const auto [a, b] = rich::wordOr(t.ctl->text(), selOf(*t.ctl));
    // The colour is removed over the range wordOr gives, while the selection handed on is the one
    // the user had.
    runFormat(page, *t.ctl, {t.ctl->pending(), selOf(*t.ctl), rich::setStyle(t.ctl->styled(), rich::Kind::color, a, b, {}, false)});
  };
  colouring.highlight = [&page](std::uint32_t c) { highlightTextSelection(page, c); };
  setTextColouring(page, std::move(colouring));
}

// The first match wins: selected PDF text, then a lasso, then a chosen picture, then the edited
// text. Each case returns at once, so the items of two cases are not mixed.
std::vector<std::unique_ptr<toolkit::View>> contextItems(InkPage& page) {
  std::vector<std::unique_ptr<toolkit::View>> out;
  if (auto text = pdfSelectedText(page)) {
    // The text is read again at the tap, so what is copied is the selection at that moment and not
    // the one found when the button was built.
    out.push_back(shell::dockButton("Copy", regular(0xE1CA), [&page] {
      if (auto t = pdfSelectedText(page)) toolkit::Host::instance().clipboard().setText(toolkit::toUtf8(*t));
    }));
    return out;
  }
  shell::DockButtonOptions danger;
  danger.tint = shell::Ds::danger;
  if (page.pen() && page.pen()->lasso()) {
    out.push_back(shell::dockButton("Delete selection", regular(0xE4A6), [&page] {
      if (page.pen()) page.pen()->lassoDelete();
    }, danger));
    return out;
  }
  if (const PgRef t = page.state().column().target())
    for (const notes::Picture& p : t->doc().pictures())
      if (pictureLook(page, *t, p).chosen) {
        // Deletes by sending pictureKey a made-up Delete key press. The loop returns at the first
        // chosen picture, so several chosen pictures still give one button.
        out.push_back(shell::dockButton("Delete picture", regular(0xE4A6), [&page] {
          toolkit::KeyEvent del;
          del.keyval = toolkit::keys::kDelete;
          pictureKey(page, del);
        }, danger));
        return out;
      }
  const PgRef target = page.state().column().target();
  if (!target || !target->files) return out;
  TextTarget t = textTarget(page);
  if (!t) return out;
  return formatItems(page, *t.ctl, t.box);
}

// Must be kept in step with formatItems by hand, since the chip's prefix and the four box labels
// are written out again here. Separators and the sign have no label: the result holds 10 entries
// for a plain text and 14 for a box.
std::vector<std::string> formatLabels(bool box, const std::string& lineStyle) {
  std::vector<std::string> out{"Text style, " + lineStyle};
  for (const Item& it : textItems()) out.push_back(it.label);
  if (box)
    for (const char* l : {"Smaller text", "Bigger text", "Line spacing", "Delete this text box"}) out.push_back(l);
  return out;
}

void closeStripPopup(InkPage& page) {
  // The check leaves other editor popups open, as stripPopup reports only its own three kinds.
  if (stripPopup(page)) closeEditorPopup(page);
}

void toggleStripPopup(InkPage& page, PopupKind kind, const toolkit::View* anchor) {
  // The anchor becomes a rectangle before the call, so the view behind it is not kept. The content
  // comes from a builder that looks up the text when run, and gives an empty view rather than null
  // if editing has ended.
  toggleEditorPopup(page, kind, stripAnchor(page, anchor), [&page, kind]() -> std::unique_ptr<toolkit::View> {
    if (!textTarget(page)) return std::make_unique<toolkit::SizedBox>(0.0, 0.0);
    return kind == PopupKind::style ? styleMenu(page) : boxOptions(page);
  });
  page.markNeedsPaint();
}

void openTextMenu(InkPage& page, toolkit::Point root) {
  TextTarget t = textTarget(page);
  const bool selected = t && t.ctl->selection().isValid() && !t.ctl->selection().isCollapsed();
  // Each entry acts on the text being edited when it is chosen.
  auto on = [&page](std::function<void(rich::PageText&)> fn) -> std::function<void()> {
    return [&page, fn = std::move(fn)] {
      if (TextTarget now = textTarget(page)) fn(*now.ctl);
    };
  };
  std::vector<EditorMenuItem> items;
  // Without a selection, Cut and Copy stay in the list with an empty function as their action.
  items.push_back({"Cut", selected ? on([&page](rich::PageText& c) { copyText(page, c, true); }) : std::function<void()>{}});
  items.push_back({"Copy", selected ? on([&page](rich::PageText& c) { copyText(page, c, false); }) : std::function<void()>{}});
  items.push_back({"Paste", on([&page](rich::PageText& c) { pasteText(page, c); })});
  // Runs from 0 to the text's length, so "hello" is selected from 0 to 5 with the moving end last.
  items.push_back({"Select all", on([](rich::PageText& c) { c.setSelection({0, static_cast<int>(c.text().size())}); })});
  for (EditorMenuItem& it : items) it.key = "text-menu:" + it.label;
  const toolkit::Point at = page.fromRoot(root);
  // The anchor has no width or height, so the menu hangs from the pressed point itself.
  toggleEditorMenu(page, PopupKind::text, {at.x, at.y, 0, 0}, std::move(items));
  page.markNeedsPaint();
}

std::optional<PopupKind> stripPopup(const InkPage& page) {
  const std::optional<PopupKind> open = editorPopup(page);
  // An empty optional equals none of these kinds, so no open popup falls through to nullopt. The
  // text menu counts too, so closeStripPopup also closes it and opening it alters the signature.
  if (open == PopupKind::style || open == PopupKind::box || open == PopupKind::text) return open;
  return std::nullopt;
}

}  // namespace vellumor::editor
