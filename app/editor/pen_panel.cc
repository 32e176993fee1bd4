/*
 * Shows one popup at a time as a child covering the ink page, and builds the pen settings panel
 * that goes in it. Opening a popup first closes the one already open, and asking for the same name
 * again just closes it. The panel's controls hold no settings of their own: a tap writes the new
 * style to the page, then has the layer run its stored build function again, which reads the style
 * afresh. What is open is found by searching the page's children, so no separate pointer can go
 * stale.
 */
#include "editor/pen_panel.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "editor/ink_page.h"
#include "editor/pen_style.h"
#include "editor/popup_place.h"
#include "editor/screen_bars.h"
#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "toolkit/canvas.h"
#include "toolkit/events.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {

using toolkit::Color;

constexpr Color kHover{0xFFF3F5F7};
constexpr Color kInkDot{0xFF111111};
constexpr Color kOnTrack{0xFF4F7CF7};
constexpr Color kOffTrack{0xFFE7EBF0};

// A popup over the editor: presses outside its content close it and reach nothing else.
class PopupLayer final : public toolkit::View {
 public:
  // `build` runs once in here, before the layer has a parent, and again on every rebuild. It must
  // therefore be callable repeatedly and must not need the layer to be in the page yet.
  PopupLayer(InkPage& page, std::string name, toolkit::Rect anchor, std::function<std::unique_ptr<View>()> build)
      : page_(page), name_(std::move(name)), anchor_(anchor), build_(std::move(build)) {
    setFocusable(true);
    rebuild();
    // A key with nothing focused goes to the window's root, past the editor: while this popup
    // is open an Escape then comes here instead.
    escapeWatch_ = toolkit::Host::instance().addKeyObserver([this](const toolkit::KeyEvent& e) {
      // The observer hears keys wherever they go, so it steps in only when no view has focus and
      // the layer is still attached. Taking the focus is enough: onKey does the closing.
      if (isEscape(e) && !toolkit::Host::instance().focusedView() && parent()) requestFocus();
    });
  }
  ~PopupLayer() override { stopWatching(); }
  // Caps Lock is masked out, so Escape still counts while it is on; with Shift, Ctrl or another
  // modifier held it does not.
  static bool isEscape(const toolkit::KeyEvent& e) {
    return e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape && !(e.modifiers & ~toolkit::kCapsLock);
  }
  const std::string& name() const { return name_; }
  // The old content may be inside its own handler: it is retired, not destroyed.
  void rebuild() {
    // Each pass takes child 0 until none is left, so after the add below the surface is the sole
    // child. onLayout and inside() rely on that when they use childAt(0).
    while (childCount()) {
      if (auto old = removeChild(childAt(0))) toolkit::Host::instance().retire(std::move(old));
    }
    auto surface = std::make_unique<toolkit::BoxView>(surfaceLook(), build_());
    add(std::move(surface));
    markNeedsLayout();
  }
  // A second call finds no parent and does nothing. The owner is kept in a local because the
  // parent link is gone once the layer is removed, yet the owner still has to be repainted.
  void close() {
    View* owner = parent();
    if (!owner) return;
    stopWatching();
    // The focus comes back to the editor from the popup; a text field elsewhere keeps it.
    const View* focused = toolkit::Host::instance().focusedView();
    // This has to come before the removal, while the focused view can still be recognised as a
    // descendant of the layer.
    if (!focused || isAncestorOf(focused)) owner->requestFocus();
    if (auto mine = owner->removeChild(this)) toolkit::Host::instance().retire(std::move(mine));
    owner->markNeedsPaint();
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    const toolkit::Rect area = page_.pageArea();
    // The anchor is in page-area pixels, so placement is worked out within the area alone; the
    // area's own offset is added when the surface is positioned. Below 600 pixels the area counts
    // as narrow.
    const PopupPlace place = placePopup(name_, area.width, area.height, anchor_, 0, area.width < 600);
    if (childCount()) {
      View* surface = childAt(0);
      // The surface is measured loosely first, so small content keeps its natural size and large
      // content is held to the room the placement leaves.
      const toolkit::Size want = surface->layout(toolkit::Constraints::loose({place.maxWidth, place.maxHeight}));
      const toolkit::Rect box = place.boxFor(area.width, area.height, want.width, want.height);
      surface->setPosition({area.x + box.x, area.y + box.y});
    }
    return s;
  }
  bool onPointer(const toolkit::PointerEvent& e) override {
    if (e.phase == toolkit::PointerPhase::Down && !inside(e.position)) {
      close();
      return true;
    }
    // A press on the surface that lands here is swallowed too, so it can't draw on the page
    // underneath.
    return true;
  }
  bool onScroll(const toolkit::ScrollEvent&) override { return true; }
  bool onKey(const toolkit::KeyEvent& e) override {
    if (isEscape(e)) {
      close();
      return true;
    }
    return false;
  }

 private:
  static toolkit::Decoration surfaceLook() {
    toolkit::Decoration d = toolkit::Decoration::filled(shell::Ds::white, toolkit::Radii(16));
    d.borderColor = Color{0xFFE3E7EC};
    d.borderWidth = 1;
    d.shadows.push_back({Color(0x26000000), 24, {0, 8}, 0});
    return d;
  }
  // The point and the surface's position are both in the layer's own coordinates. With no content
  // everything counts as outside, so any press closes the layer.
  bool inside(toolkit::Point p) const {
    if (!childCount()) return false;
    const View* s = childAt(0);
    return toolkit::Rect::fromPointSize(s->position(), s->size()).contains(p);
  }
  // Called from both close() and the destructor; zeroing the id makes the second call harmless.
  // Without it the observer would outlive the layer it captured.
  void stopWatching() {
    if (escapeWatch_) toolkit::Host::instance().removeObserver(escapeWatch_);
    escapeWatch_ = 0;
  }
  InkPage& page_;
  std::string name_;
  toolkit::Rect anchor_;
  std::function<std::unique_ptr<View>()> build_;
  int escapeWatch_ = 0;
};

// Returns the first layer among the children, which is enough because both toggle functions close
// the open one before adding another.
PopupLayer* openLayer(const InkPage& page) {
  for (const auto& ch : page.children())
    if (auto* layer = dynamic_cast<PopupLayer*>(ch.get())) return layer;
  return nullptr;
}

std::unique_ptr<toolkit::View> pressable(std::string label, bool selected, double radius, double pressScale,
                                         std::function<void()> onTap, std::unique_ptr<toolkit::View> look,
                                         shell::DsPressable::Look onLook = {}) {
  shell::DsPressableOptions o;
  o.label = std::move(label);
  o.selected = selected;
  o.focusRadius = radius;
  o.pressScale = pressScale;
  o.onTap = std::move(onTap);
  return std::make_unique<shell::DsPressable>(o, std::move(look), std::move(onLook));
}

// `layer` is a reference to the caller's pointer, not a copy: it is still null while the first
// build runs and is read only at the tap.
std::unique_ptr<toolkit::View> widthButton(InkPage& page, PopupLayer*& layer, double width) {
  const PenStyle pen = penStyleOf(page);
  const bool selected = std::abs(pen.size - width) < 0.01;
  const Color accent{page.state().args().accent};
  // Shared by the painter and the hover callback, so a hover change needs just a repaint and not a
  // rebuild. The selected state is fixed at build time and does need one.
  auto hovered = std::make_shared<bool>(false);
  auto face = std::make_unique<toolkit::CustomPaintView>(
      [selected, accent, width, hovered](toolkit::Canvas& canvas, toolkit::Size s) {
        const toolkit::Point c{s.width / 2, s.height / 2};
        if (selected) {
          canvas.drawCircle(c, 22, toolkit::Paint::fill(shell::Ds::tint(accent, 0.18)));
          // The ring's centre line is at 21.25 and its stroke is 1.5 wide, so its outer edge lies
          // at 21.25 + 0.75 = 22, flush with the tinted disc.
          canvas.drawCircle(c, 21.25, toolkit::Paint::stroke(accent, 1.5));
        } else if (*hovered) {
          canvas.drawCircle(c, 22, toolkit::Paint::fill(kHover));
        }
        canvas.drawCircle(c, penDotDiameter(width) / 2, toolkit::Paint::fill(kInkDot));
      },
      toolkit::Size{44, 44});
  // Taken before the face is moved into the pressable, which owns it from then on; the hover
  // callback belongs to that same pressable.
  auto* faceRaw = face.get();
  return pressable(
      penWidthName(width) + " line", selected, 22, 0.98,
      [&page, &layer, width] {
        setPenStyle(page, penStyleOf(page).copyWith(width));
        if (layer) layer->rebuild();
      },
      std::move(face), [hovered, faceRaw](bool hover, bool) {
        *hovered = hover;
        faceRaw->markNeedsPaint();
      });
}

std::unique_ptr<toolkit::View> switchRow(InkPage& page, PopupLayer*& layer, const char* title, const char* subtitle,
                                         bool on, std::function<PenStyle(const PenStyle&)> flip) {
  auto text = std::make_unique<toolkit::Column>();
  text->setFillMainAxis(false);
  text->add(toolkit::TextView::utf8(title, shell::Ds::bodyStrong()));
  text->add(toolkit::TextView::utf8(subtitle, shell::Ds::small()));
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->setSpacing(12);
  row->add(toolkit::expanded(std::move(text)));
  auto sw = std::make_unique<toolkit::CustomPaintView>(
      [on](toolkit::Canvas& canvas, toolkit::Size s) {
        // In the 40 by 28 view the track starts at y = 2. The knob's centre is at x = 28 when on
        // and 12 when off, and its radius of 9 leaves a 3 pixel rim.
        const toolkit::Rect track{0, (s.height - 24) / 2, 40, 24};
        canvas.drawRoundedRect(track, toolkit::Radii(12), toolkit::Paint::fill(on ? kOnTrack : kOffTrack));
        canvas.drawCircle({on ? track.right() - 12 : track.x + 12, track.y + 12}, 9, toolkit::Paint::fill(shell::Ds::white));
      },
      toolkit::Size{40, 28});
  // The switch is only a picture of the state; taking it out of hit testing lets a press on it
  // count for the whole row.
  sw->setHitTestMode(toolkit::HitTestMode::None);
  row->add(std::move(sw));
  auto box = std::make_unique<toolkit::BoxView>(toolkit::Decoration{}, std::move(row), toolkit::Insets{12, 8, 12, 8});
  auto* boxRaw = box.get();
  return pressable(
      title, on, 12, 0.98,
      [&page, &layer, flip] {
        // The flip is applied to the style as it is at the tap, not as it was when the row was
        // built, so other changes made since are kept.
        setPenStyle(page, flip(penStyleOf(page)));
        if (layer) layer->rebuild();
      },
      std::move(box), [boxRaw](bool hover, bool) {
        boxRaw->setDecoration(toolkit::Decoration::filled(hover ? kHover : shell::Ds::white.withAlpha(0), toolkit::Radii(12)));
      });
}

}  // namespace

// Matches within 0.01, so 2.205 is still "Fine"; a width without a name is given as a number, such
// as "3.7".
std::string penWidthName(double width) {
  struct Named {
    double width;
    const char* name;
  };
  static constexpr Named kNames[] = {{1.5, "Extra fine"}, {2.2, "Fine"}, {3.0, "Medium"}, {4.5, "Thick"}, {7.0, "Extra thick"}};
  for (const Named& n : kNames)
    if (std::abs(n.width - width) < 0.01) return n.name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", width);
  return buf;
}

bool penPanelOpen(const InkPage& page) {
  const PopupLayer* layer = openLayer(page);
  return layer && layer->name() == "pen";
}

bool escapeClosesPopup(InkPage& page, const toolkit::KeyEvent& e) {
  // The key is tested first, so other keys leave the popup alone. An Escape with no popup open
  // gives false, leaving the key for the caller to use.
  return PopupLayer::isEscape(e) && closeEditorPopup(page);
}

bool closeEditorPopup(InkPage& page) {
  PopupLayer* layer = openLayer(page);
  if (!layer) return false;
  layer->close();
  return true;
}

void toggleEditorPopup(InkPage& page, const std::string& name, const toolkit::Rect& anchor,
                       std::function<std::unique_ptr<toolkit::View>()> build) {
  if (PopupLayer* open = openLayer(page)) {
    // Compared before closing, since close() takes the layer out of the page. A different name
    // falls through and opens the new popup in its place.
    const bool same = open->name() == name;
    open->close();
    if (same) return;
  }
  // The layer takes the focus at once so that Escape reaches its onKey.
  page.add(std::make_unique<PopupLayer>(page, name, anchor, std::move(build)))->requestFocus();
  page.markNeedsLayout();
  page.markNeedsPaint();
}

void rebuildEditorPopup(InkPage& page) {
  if (PopupLayer* open = openLayer(page)) open->rebuild();
}

std::string editorPopup(const InkPage& page) {
  const PopupLayer* open = openLayer(page);
  return open ? open->name() : std::string();
}

void togglePenPanel(InkPage& page, const toolkit::Rect& anchor) {
  if (PopupLayer* open = openLayer(page)) {
    const bool same = open->name() == "pen";
    open->close();
    if (same) return;
  }
  // The layer's own pointer, for the controls to rebuild it after a change.
  auto self = std::make_shared<PopupLayer*>(nullptr);
  auto build = [&page, self]() -> std::unique_ptr<toolkit::View> {
    // Refers to the slot inside `self`, which the build function keeps alive for as long as the
    // layer stores that function. The controls can thus hold the reference across rebuilds.
    PopupLayer*& layer = *self;
    const PenStyle pen = penStyleOf(page);
    auto column = std::make_unique<toolkit::Column>();
    column->setFillMainAxis(false);
    column->setCrossAlign(toolkit::CrossAlign::Stretch);
    column->add(std::make_unique<toolkit::Padding>(toolkit::Insets{12, 0, 12, 8},
                                                   toolkit::TextView::utf8("Pen", shell::Ds::title())));
    // The design layout's tool shelf has width buttons of its own.
    if (!designInUse(page)) {
      auto widths = std::make_unique<toolkit::Row>();
      widths->setMainAlign(toolkit::MainAlign::SpaceBetween);
      for (double w : kPenWidths) widths->add(widthButton(page, layer, w));
      column->add(std::make_unique<toolkit::Padding>(toolkit::Insets{4, 0, 4, 8}, std::move(widths)));
    }
    // copyWith takes width, pressure and snap by position; std::nullopt marks the ones this switch
    // leaves as they are.
    column->add(switchRow(page, layer, "Pressure", "Press harder for a thicker line", pen.pressure,
                          [](const PenStyle& s) { return s.copyWith(std::nullopt, !s.pressure); }));
    column->add(switchRow(page, layer, "Straighten shapes",
                          "Hold the pen still at the end of a line, circle, rectangle or triangle and it snaps clean",
                          pen.snap, [](const PenStyle& s) { return s.copyWith(std::nullopt, std::nullopt, !s.snap); }));
    return std::make_unique<toolkit::SizedBox>(
        300.0, std::nullopt, std::make_unique<toolkit::Padding>(toolkit::Insets{8, 12, 8, 8}, std::move(column)));
  };
  // The constructor already runs `build` while the slot is null, so the pointer is filled in right
  // after, before any control can be tapped.
  auto layer = std::make_unique<PopupLayer>(page, "pen", anchor, std::move(build));
  *self = layer.get();
  page.add(std::move(layer))->requestFocus();
  page.markNeedsLayout();
}

}  // namespace vellumor::editor
