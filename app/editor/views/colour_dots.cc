/*
 * Builds the row of colour dots and the colour panel, and sends a chosen colour to the pen, the
 * highlighter or the selected text. dotMode() works out from the selection and the tool what a tap
 * means; the row, the panel and applyColour() each ask it anew, so a tap follows the state at that
 * moment. Pins, panel flags and text hooks live in a DotsState, which attachColourDots() must hang
 * on the page before hooks can be set or the panel opened. Taps inside the panel change that state
 * and then rebuild or close the popup.
 */
#include "editor/colour_dots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "detail/features.h"
#include "detail/keyed.h"
#include "editor/ink_page.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/pen_panel.h"
#include "editor/screen_bars.h"
#include "shell/colour_picker.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/canvas.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {

using shell::Ds;
using toolkit::Color;
using toolkit::Size;
using toolkit::View;

constexpr Color kHoverFill{0xFFF3F5F7};
constexpr Color kRim{0xFFD5DBE3};
constexpr Color kChosen{0xFF4F7CF7};

}  // namespace

// The editor's colour state: pins (read once, at first use), the panel's views and the text
// tools' hooks. The editor holds it, so it lives and goes with it.
class detail::DotsState {
 public:
  // Unset means not read yet, which differs from a list that was read; pinsOf() fills each one
  // when it is first asked for.
  std::optional<std::vector<std::uint32_t>> penPins, hlPins;
  // Which face colourPanel() builds. anyColour wins over editPins, and openColourPanel() clears
  // both.
  bool editPins = false, anyColour = false;
  TextColouring text;
  // Goes up with each togglePin(), so that dotsSignature() changes when the pins may have.
  int revision = 0;
};

namespace {

using detail::DotsState;

// Null until attachColourDots() has run on this page.
DotsState* stateOf(const InkPage& page) { return page.features().dots.get(); }

// Shift 24 is alpha, 16 red, 8 green and 0 blue.
std::uint32_t channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// False as well when the text tools have not set the hook.
bool textSelected(const InkPage& page) {
  const DotsState* d = stateOf(page);
  return d && d->text.selected && d->text.selected();
}

// A dot cell: a pressable `cell` wide and 44 high around a circle of the content with 2 px of
// room, filled while hovered and ringed when selected (or, lighter, while hovered).
std::unique_ptr<View> dotCell(std::string key, std::string label, bool selected, Color ring, double cell,
                              double diameter, std::function<void(toolkit::Canvas&, toolkit::Point, double)> content,
                              std::function<void()> tap) {
  // Shared because the painter and the hover callback are stored in different objects, and both
  // need the same flag.
  auto hovered = std::make_shared<bool>(false);
  auto face = std::make_unique<toolkit::CustomPaintView>(
      [=](toolkit::Canvas& canvas, Size s) {
        const toolkit::Point c{s.width / 2, s.height / 2};
        // For a diameter of 18 the dot ends at radius 9, and r is 11. The ring, 2 wide around
        // radius 12, covers 11 to 13, which leaves 2 px clear; the hover disc reaches 13 as well.
        const double r = diameter / 2 + 2;
        if (*hovered) canvas.drawCircle(c, r + 2, toolkit::Paint::fill(kHoverFill));
        if (selected) canvas.drawCircle(c, r + 1, toolkit::Paint::stroke(ring, 2));
        else if (*hovered) canvas.drawCircle(c, r + 1, toolkit::Paint::stroke(kRim, 2));
        content(canvas, c, diameter);
      },
      Size{cell, 44});
  // Taken before the face is moved into the pressable, so the hover callback can ask it to
  // repaint.
  auto* raw = face.get();
  shell::DsPressableOptions o;
  o.label = std::move(label);
  o.selected = selected;
  o.focusRadius = 22;
  o.pressScale = 0.92;
  // Copied here because the same action is also handed to keyed() below, which gets the moved
  // original.
  o.onTap = tap;
  auto pressable = std::make_unique<shell::DsPressable>(o, std::move(face), [hovered, raw](bool h, bool) {
    *hovered = h;
    raw->markNeedsPaint();
  });
  return detail::keyed(std::move(key), std::move(pressable), std::move(tap));
}

void paintDot(toolkit::Canvas& canvas, toolkit::Point c, double d, std::uint32_t colour) {
  canvas.drawCircle(c, d / 2, toolkit::Paint::fill(Color(colour)));
  // Very light colours get a thin rim; without it their edge would be lost on a light ground.
  if (luminanceOf(colour) > 0.8) canvas.drawCircle(c, d / 2 - 0.5, toolkit::Paint::stroke(kRim, 1));
}

// Declared early because openColourPanel() builds it from outside the unnamed namespace.
std::unique_ptr<View> colourPanel(InkPage& page);

}  // namespace

// Built at the first call and then kept, so references to the families stay valid. Swatches are
// matched by their full ARGB value, so changing a colour here also changes which stored pins carry
// a name or a check mark.
const std::vector<Family>& penPalette() {
  static const std::vector<Family> kPalette = {
      {"Neutral", {{"Black", 0xFF111111}, {"Graphite", 0xFF4B5563}, {"Grey", 0xFF9CA3AF}}},
      {"Blue", {{"Navy", 0xFF1E3A8A}, {"Blue", 0xFF4F7CF7}, {"Sky", 0xFF0EA5E9}, {"Turquoise", 0xFF22B8CF}}},
      {"Green", {{"Forest", 0xFF166534}, {"Green", 0xFF38C793}, {"Lime", 0xFF65A30D}}},
      {"Warm", {{"Brown", 0xFF92400E}, {"Orange", 0xFFFF9F43}, {"Sun", 0xFFFBBF24}}},
      {"Red and pink", {{"Red", 0xFFDC2626}, {"Rose", 0xFFF43F5E}, {"Pink", 0xFFF46AC2}}},
      {"Purple", {{"Plum", 0xFF6D28D9}, {"Violet", 0xFF8B6FF7}, {"Lilac", 0xFFC084FC}}},
  };
  return kPalette;
}

const std::vector<Family>& highlighterPalette() {
  static const std::vector<Family> kPalette = {
      {"Warm", {{"Yellow", 0xFFFEEAB7}, {"Lemon", 0xFFFFF59D}, {"Peach", 0xFFFFD6A5}, {"Orange", 0xFFFFC078}}},
      {"Cool", {{"Mint", 0xFFB9F0DC}, {"Lime", 0xFFD9F99D}, {"Sky", 0xFFB6E3F7}, {"Blue", 0xFFC3D2FA}}},
      {"Pink and purple", {{"Pink", 0xFFFBC9E8}, {"Rose", 0xFFFFC2CB}, {"Lilac", 0xFFD8CCFA}, {"Grey", 0xFFDDE1E6}}},
  };
  return kPalette;
}

// Needs an exact match, alpha included. A colour from the free picker that is in no family is
// called "Colour".
std::string colourName(std::uint32_t colour, const std::vector<Family>& palette) {
  for (const Family& f : palette)
    for (const Swatch& s : f.swatches)
      if (s.colour == colour) return s.name;
  return "Colour";
}

// Seven pins, one below the limit of eight in togglePinIn(), so one more can be added before
// another has to go.
const std::vector<std::uint32_t>& defaultPenPins() {
  static const std::vector<std::uint32_t> kPins = {0xFF111111, 0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43,
                                                   0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};
  return kPins;
}

// Serves both as the default highlighter pins and as the row shown when the page has no colour
// state.
const std::vector<std::uint32_t>& highlightColours() {
  static const std::vector<std::uint32_t> kColours = {kHighlightYellow, paleOf(0xFF4F7CF7), paleOf(0xFF38C793),
                                                      paleOf(0xFFF46AC2), paleOf(0xFF8B6FF7)};
  return kColours;
}

// Mixes each channel, alpha too: t 0 gives a, t 1 gives b. Keep t within 0 and 1, since a negative
// channel would wrap to a huge unsigned value and be capped to 255.
std::uint32_t mixArgb(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const double x = channel(a, shift) / 255.0, y = channel(b, shift) / 255.0;
    const auto v = static_cast<std::uint32_t>(std::lround((x + (y - x) * t) * 255));
    out |= std::min<std::uint32_t>(v, 255) << shift;
  }
  return out;
}

// Goes a third of the way from white to the colour, whose alpha is forced to opaque first:
// 0xFF4F7CF7 becomes 0xFFC5D4FC.
std::uint32_t paleOf(std::uint32_t colour) { return mixArgb(0xFFFFFFFF, colour | 0xFF000000u, 0.33); }

// Relative luminance of an sRGB colour: the channels are made linear, then weighted. Black gives 0
// and white 1; alpha is ignored.
double luminanceOf(std::uint32_t colour) {
  auto lin = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(channel(colour, 16) / 255.0) + 0.7152 * lin(channel(colour, 8) / 255.0) +
         0.0722 * lin(channel(colour, 0) / 255.0);
}

// Values outside 32 bits are dropped. If nothing usable is left, the defaults stand in, so a
// stored empty list also brings the defaults back. Duplicates and lists longer than eight pass
// through as stored.
std::vector<std::uint32_t> pinnedColours(const std::optional<std::vector<std::int64_t>>& stored,
                                         const std::vector<std::uint32_t>& defaults) {
  std::vector<std::uint32_t> out;
  if (stored)
    for (std::int64_t v : *stored)
      if (v >= 0 && v <= 0xFFFFFFFFll) out.push_back(static_cast<std::uint32_t>(v));
  if (out.empty()) out = defaults;
  return out;
}

// Returns whether the list changed. A ninth pin is refused, and so is taking off the last one,
// which keeps the row from becoming empty.
bool togglePinIn(std::vector<std::uint32_t>& pins, std::uint32_t colour) {
  const auto at = std::find(pins.begin(), pins.end(), colour);
  if (at == pins.end()) {
    if (pins.size() >= 8) return false;
    pins.push_back(colour);
    return true;
  }
  if (pins.size() <= 1) return false;
  pins.erase(at);
  return true;
}

// Appends the current colour when it is not pinned, so the row can show what the pen writes with:
// seven pins and a freely picked colour make eight dots. With a selection the tap goes to the
// text, so the pins stand alone.
std::vector<std::uint32_t> dotRow(const std::vector<std::uint32_t>& pins, std::uint32_t current, bool selectionMode) {
  std::vector<std::uint32_t> out = pins;
  if (!selectionMode && std::find(out.begin(), out.end(), current) == out.end()) out.push_back(current);
  return out;
}

// Gives for example "ink:ff111111". Eight hex digits and the terminator fit the buffer.
std::string dotKey(const std::string& word, std::uint32_t colour) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", colour);
  return word + ":" + buf;
}

// A PDF selection means highlighting whatever the tool is; selected text means highlighting only
// with the highlighter, and colouring words otherwise. Text selected with the pen in hand sets
// textField and colourWords and leaves the other two false.
DotMode dotModeFor(bool textSelection, bool pdfSelection, bool highlighterTool) {
  DotMode m;
  m.textField = textSelection;
  m.highlightSelection = pdfSelection || (textSelection && highlighterTool);
  // Also true while a selection is highlighted, so testing this one flag picks the right palette,
  // pins and colour.
  m.highlighter = m.highlightSelection || highlighterTool;
  m.colourWords = textSelection && !m.highlightSelection;
  return m;
}

DotMode dotMode(const InkPage& page) {
  const PenInput* pen = page.pen();
  return dotModeFor(textSelected(page), pdfSelectedText(page).has_value(), pen && pen->tool == Tool::highlighter);
}

// Without a state the hooks are dropped, so attachColourDots() has to run first.
void setTextColouring(InkPage& page, TextColouring colouring) {
  if (DotsState* d = stateOf(page)) d->text = std::move(colouring);
}

// A second call keeps the state that is there, with its pins and hooks.
void attachColourDots(InkPage& page) {
  if (!stateOf(page)) page.features().dots = std::make_shared<DotsState>();
}

// Asks for the stored pins once per list and keeps the answer. The reference points into the
// page's state, so a later togglePin() shows through it.
const std::vector<std::uint32_t>& pinsOf(InkPage& page, bool highlighter) {
  static const std::vector<std::uint32_t> kNone;
  DotsState* d = stateOf(page);
  // Without a state there is nowhere to keep pins, so the defaults are given and the stored ones
  // are not asked for.
  if (!d) return highlighter ? highlightColours() : defaultPenPins();
  auto& slot = highlighter ? d->hlPins : d->penPins;
  if (!slot) {
    const auto& ask = page.state().args().pins;
    slot = pinnedColours(ask ? ask(highlighter ? "highlighter" : "pen") : std::nullopt,
                         highlighter ? highlightColours() : defaultPenPins());
  }
  return *slot;
}

void togglePin(InkPage& page, std::uint32_t colour, bool highlighter) {
  DotsState* d = stateOf(page);
  if (!d) return;
  // Called for its effect: it fills the list, which the next line dereferences without a test.
  pinsOf(page, highlighter);
  auto& pins = *(highlighter ? d->hlPins : d->penPins);
  togglePinIn(pins, colour);
  ++d->revision;
  // Stored after every toggle, also when the limits kept the list as it was.
  if (const auto& store = page.state().args().setPins) {
    std::vector<std::int64_t> ints(pins.begin(), pins.end());
    store(highlighter ? "highlighter" : "pen", ints);
  }
  page.markNeedsPaint();
}

// Sends the colour to one target. highlightSelection is tested first because it implies
// m.highlighter; the other way round, a selection would only change the tool's colour.
void applyColour(InkPage& page, std::uint32_t colour) {
  PenInput* pen = page.pen();
  if (!pen) return;
  const DotMode m = dotMode(page);
  DotsState* d = stateOf(page);
  if (m.highlightSelection) {
    // Set before the call below, which is given no colour. When that call reports false, the text
    // tools' hook gets the colour instead.
    pen->hlColour = colour;
    if (!highlightPdfSelection(page) && d && d->text.highlight) d->text.highlight(colour);
  } else if (m.colourWords) {
    // Colours the words only; the pen keeps its own colour.
    if (d && d->text.colour) d->text.colour(colour);
  } else if (m.highlighter) {
    pen->hlColour = colour;
  } else {
    pen->penColour = colour;
  }
  page.markNeedsPaint();
}

double classicDotCell(double barWidth, bool narrow) {
  // Shares the width beyond 560 among seven cells: a bar of 763 gives 29. Up to 728 the cell stays
  // at 24, and from 798 on at 34.
  return narrow ? 44 : std::clamp((barWidth - 560) / 7, 24.0, 34.0);
}

// False only with the eraser in hand and nothing selected to colour, the same eraser rule by which
// colourDots() returns no row.
bool moreColoursShown(const InkPage& page) {
  const PenInput* pen = page.pen();
  const DotMode m = dotMode(page);
  return !(pen && pen->tool == Tool::eraser && !m.highlightSelection && !m.colourWords);
}

std::unique_ptr<View> moreColoursDot(InkPage& page, double cell) {
  // Leaves 8 px of the cell for ring and gap: a cell of 24 gives a dot of 16, and from 26 on it
  // stays 18.
  const double d = std::min(cell - 8, 18.0);
  const bool open = editorPopup(page) == PopupKind::colours;
  return dotCell("More colours", "More colours", open, kChosen, cell, d,
                 [](toolkit::Canvas& canvas, toolkit::Point c, double dia) {
                   canvas.drawCircle(c, dia / 2, toolkit::Paint::fill(kHoverFill));
                   canvas.drawCircle(c, dia / 2 - 0.5, toolkit::Paint::stroke(kRim, 1));
                   auto plus = toolkit::TextLayout::fromUtf8(
                       "\xEE\x8F\x94", [&] {
                         toolkit::TextStyle t;
                         t.family = shell::iconFamilyName(shell::IconFamily::Bold);
                         t.size = dia * 0.7;
                         t.color = Color(0xFF5E6672);
                         return t;
                       }());
                   canvas.drawText(plus, {c.x - plus.width() / 2, c.y - plus.height() / 2});
                 },
                 [&page] { openColourPanel(page); });
}

// Null when there is no pen, or when the eraser is in hand without a selection; callers must
// expect that.
std::unique_ptr<View> colourDots(InkPage& page, double cell, bool narrow) {
  const PenInput* pen = page.pen();
  if (!pen) return nullptr;
  const DotMode m = dotMode(page);
  // In this mode a tap acts on the selected text, so no dot is marked as current and the current
  // colour is not added to the row.
  const bool selectionMode = m.highlightSelection || m.colourWords;
  if (pen->tool == Tool::eraser && !selectionMode) return nullptr;
  const std::vector<std::uint32_t>& pins = pinsOf(page, m.highlighter);
  const std::uint32_t current = m.highlighter ? pen->hlColour : pen->penColour;
  const double d = std::min(cell - 8, 18.0);
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->setFillMainAxis(false);
  row->add(std::make_unique<toolkit::SizedBox>(6.0, std::nullopt));
  if (selectionMode) {
    const char32_t glyph = m.highlightSelection ? 0xEC76 : 0xED34;
    const char* label = m.highlightSelection ? "Highlight the selection" : "Colour the selected words";
    row->add(detail::keyed(label, shell::iconView({glyph}, 16, shell::editorTheme().scheme.primary)));
    row->add(std::make_unique<toolkit::SizedBox>(2.0, std::nullopt));
  }
  // Puts the target into each key, so the same colour has a different key as ink, highlight or
  // text colour.
  const std::string word = m.colourWords ? "text" : !m.highlighter ? "ink" : "hl";
  const auto& palette = m.highlighter ? highlighterPalette() : penPalette();
  for (std::uint32_t c : dotRow(pins, current, selectionMode)) {
    // Highlighter colours are pale, so their ring is darkened by 45% to stand out; a pen dot is
    // ringed in its own colour.
    const Color ring = m.highlighter ? Color(mixArgb(c, 0xFF111111, 0.45)) : Color(c);
    row->add(dotCell(dotKey(word, c), colourName(c, palette), !selectionMode && c == current, ring, cell, d,
                     [c](toolkit::Canvas& canvas, toolkit::Point at, double dia) { paintDot(canvas, at, dia, c); },
                     [&page, c] { applyColour(page, c); }));
  }
  // The narrow row leaves this dot out; moreColoursDot() can be placed on its own.
  if (!narrow) row->add(moreColoursDot(page, cell));
  return row;
}

// A short string that changes when the mode or the pins may have changed. Selected text with the
// pen in hand, after two pin toggles, gives "1001:2". The current colour is not part of it.
std::string dotsSignature(const InkPage& page) {
  const DotsState* d = stateOf(page);
  const DotMode m = dotMode(page);
  std::string sig = std::to_string(m.textField) + std::to_string(m.highlightSelection) + std::to_string(m.highlighter) +
                    std::to_string(m.colourWords);
  if (d) sig += ":" + std::to_string(d->revision);
  return sig;
}

std::string colourPanelTitle(const DotMode& mode) {
  // Tested first, so it also covers a selection about to be highlighted.
  if (mode.highlighter) return "Highlighter colours";
  if (mode.colourWords) return "Text colours";
  return "Pen colours";
}

void openColourPanel(InkPage& page) {
  DotsState* d = stateOf(page);
  if (!d) return;
  // The panel opens on the palette, even if it was left in the picker or while editing pins.
  d->editPins = false;
  d->anyColour = false;
  // Used when the dot is not found on screen. Otherwise the dot's rectangle is made relative to
  // the page area: x 300 with the area at 60 gives 240.
  toolkit::Rect anchor{8, 0, 44, 44};
  if (auto r = screenControl(page, "More colours")) {
    const toolkit::Rect area = page.pageArea();
    anchor = {r->x - area.x, r->y - area.y, r->width, r->height};
  }
  // Hands over a builder instead of a finished view, because the panel's content depends on the
  // flags and pins at the time it is built.
  toggleEditorPopup(page, PopupKind::colours, anchor, [&page] { return colourPanel(page); });
  page.markNeedsPaint();
}

namespace {

std::unique_ptr<View> swatchButton(InkPage& page, const Swatch& sw, const DotMode& m, bool pinned, bool current,
                                   bool editing) {
  const std::uint32_t c = sw.colour;
  const bool ringed = !editing && !m.colourWords && !m.highlightSelection && current;
  // While pins are edited, "selected" means pinned; otherwise it means the current colour. With a
  // text selection nothing is selected.
  const bool selected = editing ? pinned : (!m.colourWords && !m.highlightSelection && current);
  auto hovered = std::make_shared<bool>(false);
  auto face = std::make_unique<toolkit::CustomPaintView>(
      [=](toolkit::Canvas& canvas, Size s) {
        const toolkit::Point at{s.width / 2, s.height / 2};
        if (*hovered) canvas.drawCircle(at, 22, toolkit::Paint::fill(kHoverFill));
        canvas.drawCircle(at, 16, toolkit::Paint::fill(Color(c)));
        // The stroke covers radius 13 to 16, inside the disc, so a ringed swatch is no larger than
        // the others.
        if (ringed) canvas.drawCircle(at, 14.5, toolkit::Paint::stroke(kChosen, 3));
        else canvas.drawCircle(at, 15.5, toolkit::Paint::stroke(kRim, 1));
        if (editing && pinned) {
          toolkit::TextStyle t;
          t.family = shell::iconFamilyName(shell::IconFamily::Bold);
          t.size = 18;
          // A dark mark on light swatches and a white one on dark, so the check can be read on
          // both.
          t.color = luminanceOf(c) > 0.5 ? Color(0xFF111111) : Ds::white;
          auto check = toolkit::TextLayout::fromUtf8("\xEE\x86\x82", t);
          canvas.drawText(check, {at.x - check.width() / 2, at.y - check.height() / 2});
        }
      },
      Size{44, 44});
  auto* raw = face.get();
  // `hl` is fixed when the panel is built, so a pin goes into the list the panel shows. Editing
  // rebuilds the panel and leaves it open for more taps; picking a colour closes it.
  auto tap = [&page, c, editing, hl = m.highlighter] {
    if (editing) {
      togglePin(page, c, hl);
      rebuildEditorPopup(page);
    } else {
      applyColour(page, c);
      closeEditorPopup(page);
    }
  };
  shell::DsPressableOptions o;
  o.label = std::string(sw.name) + (pinned ? ", pinned" : "");
  o.selected = selected;
  o.focusRadius = 22;
  o.pressScale = 0.92;
  o.onTap = tap;
  auto p = std::make_unique<shell::DsPressable>(o, std::move(face), [hovered, raw](bool h, bool) {
    *hovered = h;
    raw->markNeedsPaint();
  });
  return detail::keyed(dotKey("pick", c), std::move(p), tap);
}

std::unique_ptr<View> anyColourRow(InkPage& page) {
  auto ring = std::make_unique<toolkit::CustomPaintView>(
      [](toolkit::Canvas& canvas, Size s) {
        // The hue wheel: thin wedges around the centre through the six stops.
        static constexpr std::uint32_t kStops[] = {0xFFFF3B30, 0xFFFFCC00, 0xFF34C759, 0xFF00C7BE,
                                                   0xFF007AFF, 0xFFAF52DE, 0xFFFF3B30};
        const toolkit::Point c{s.width / 2, s.height / 2};
        // Wedges of 5 degrees, coloured between neighbouring stops. Wedge 30 has seg 2.5, so it
        // lies halfway between stops 2 and 3. The last stop repeats the first, which closes the
        // circle without a jump.
        const int steps = 72;
        for (int i = 0; i < steps; ++i) {
          const double t = double(i) / steps;
          const double seg = t * 6;
          // The cap keeps k + 1 within the seven stops.
          const int k = std::min(5, static_cast<int>(seg));
          const Color col(mixArgb(kStops[k], kStops[k + 1], seg - k));
          // Starts at the top. The extra 0.01 radian makes each wedge overlap the next, so no thin
          // seams show between them.
          const double a0 = t * 2 * M_PI - M_PI / 2, a1 = (t + 1.0 / steps) * 2 * M_PI - M_PI / 2 + 0.01;
          toolkit::Path wedge;
          wedge.moveTo(c);
          wedge.lineTo({c.x + 16 * std::cos(a0), c.y + 16 * std::sin(a0)});
          wedge.lineTo({c.x + 16 * std::cos(a1), c.y + 16 * std::sin(a1)});
          wedge.close();
          canvas.drawPath(wedge, toolkit::Paint::fill(col));
        }
      },
      Size{32, 32});
  auto r = std::make_unique<toolkit::Row>();
  r->setCrossAlign(toolkit::CrossAlign::Center);
  r->setSpacing(12);
  r->add(std::move(ring));
  auto label = Ds::bodyStrong(Ds::ink);
  label.size = 14;
  r->add(toolkit::expanded(toolkit::TextView::utf8("Any colour", label)));
  auto box = std::make_unique<toolkit::BoxView>(toolkit::Decoration{}, std::move(r), toolkit::Insets{8, 6, 8, 6});
  box->setFixedSize(std::nullopt, 44);
  auto* raw = box.get();
  // Only sets the flag and rebuilds; the picker itself comes from the other branch of
  // colourPanel().
  auto tap = [&page] {
    if (DotsState* d = stateOf(page)) d->anyColour = true;
    rebuildEditorPopup(page);
  };
  shell::DsPressableOptions o;
  o.label = "Any colour";
  o.focusRadius = 10;
  o.pressScale = 0.98;
  o.onTap = tap;
  auto p = std::make_unique<shell::DsPressable>(o, std::move(box), [raw](bool h, bool) {
    // Transparent when not hovered, with the same corner radius.
    raw->setDecoration(toolkit::Decoration::filled(h ? kHoverFill : Color(0x00FFFFFF), toolkit::Radii(10)));
  });
  return detail::keyed("Any colour", std::move(p), tap);
}

// Builds one of two faces from the state: the free picker when anyColour is set, else the palette,
// which doubles as the pin editor. Its buttons change the flags and rebuild, so a view here need
// not update itself.
std::unique_ptr<View> colourPanel(InkPage& page) {
  DotsState* d = stateOf(page);
  PenInput* pen = page.pen();
  const DotMode m = dotMode(page);
  const bool editing = d && d->editPins;
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  const std::uint32_t current = pen ? (m.highlighter ? pen->hlColour : pen->penColour) : kInkBlack;
  if (d && d->anyColour) {
    auto head = std::make_unique<toolkit::Row>();
    head->setCrossAlign(toolkit::CrossAlign::Center);
    auto back = [&page] {
      if (DotsState* s = stateOf(page)) s->anyColour = false;
      rebuildEditorPopup(page);
    };
    head->add(detail::keyed("Back to colours",
                            std::make_unique<shell::DsIconButton>(shell::Icon{0xE138}, "Back to colours", back, Ds::ink, 22),
                            back));
    head->add(toolkit::expanded(toolkit::TextView::utf8("Any colour", Ds::title())));
    col->add(std::move(head));
    col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 8.0));
    // The highlighter's colour is already pale and the picked one is made pale again below, so the
    // picker starts from a darker shade than the current one.
    const std::uint32_t start = m.highlighter ? mixArgb(current, 0xFF111111, 0.25) : current;
    const bool hl = m.highlighter;
    col->add(std::make_unique<shell::ColourPicker>(
        Color(start),
        [&page, hl](Color chosen) {
          // Picks for the highlighter are thinned by paleOf(), so even a strong colour leaves the
          // text under it readable; pen colours go in as chosen.
          applyColour(page, hl ? paleOf(chosen.argb) : chosen.argb);
          closeEditorPopup(page);
        },
        284));
  } else {
    auto head = std::make_unique<toolkit::Row>();
    head->setCrossAlign(toolkit::CrossAlign::Center);
    head->add(toolkit::expanded(toolkit::TextView::utf8(colourPanelTitle(m), Ds::title())));
    auto flip = [&page] {
      if (DotsState* s = stateOf(page)) s->editPins = !s->editPins;
      rebuildEditorPopup(page);
    };
    head->add(detail::keyed("Edit pinned colours",
                            std::make_unique<shell::DsButton>(editing ? "Done" : "Edit pinned", flip,
                                                              editing ? shell::DsButtonKind::primary : shell::DsButtonKind::tonal,
                                                              std::nullopt, 32),
                            flip));
    col->add(std::move(head));
    col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 4.0));
    const auto& palette = m.highlighter ? highlighterPalette() : penPalette();
    // Outside editing this names the current colour, or says "Colour" for one that is not in the
    // palette.
    col->add(toolkit::TextView::utf8(editing ? "Tap a colour to pin it to the bar or take it off" : colourName(current, palette),
                                     Ds::label()));
    if (!editing) {
      col->add(anyColourRow(page));
      col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 4.0));
    }
    col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 8.0));
    const std::vector<std::uint32_t>& pins = pinsOf(page, m.highlighter);
    for (const Family& f : palette) {
      auto r = std::make_unique<toolkit::Row>();
      r->setFillMainAxis(false);
      for (const Swatch& sw : f.swatches) {
        // Pinned colours that are in no family have no swatch here, so they cannot be taken off
        // from this list.
        const bool pinned = std::find(pins.begin(), pins.end(), sw.colour) != pins.end();
        r->add(swatchButton(page, sw, m, pinned, sw.colour == current, editing));
      }
      col->add(std::make_unique<toolkit::Padding>(toolkit::Insets{0, 0, 0, 8}, std::move(r)));
    }
  }
  // 300 less the insets of 8 on each side leaves the 284 given to the picker above; change them
  // together.
  return std::make_unique<toolkit::SizedBox>(
      300.0, std::nullopt, std::make_unique<toolkit::Padding>(toolkit::Insets{8, 8, 8, 12}, std::move(col)));
}

}  // namespace

}  // namespace vellumor::editor
