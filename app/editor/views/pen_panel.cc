/*
 * Builds the popup that edits a page's pen style, with width buttons and two switches, and opens
 * it against an anchor rectangle. Each control is drawn from the style read while the popup is
 * built and holds its selected state as a fixed copy. A tap therefore writes the changed style
 * through setPenStyle and then calls rebuildEditorPopup, in that order, so the new controls read
 * the new values. Hover is the exception: it is shown in place, without a rebuild.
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

// The look is the visible child, while onLook is told of state changes; the callers here use its
// first flag as hover and ignore the second.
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

// The selected ring is fixed when the button is built, but hover can change later, so the painter
// reads it through a shared flag.
std::unique_ptr<toolkit::View> widthButton(InkPage& page, double width) {
  const PenStyle pen = penStyleOf(page);
  // Sizes are doubles that may have been through JSON, so they match within 0.01: 3.005 selects
  // the 3.0 button, 3.1 does not.
  const bool selected = std::abs(pen.size - width) < 0.01;
  const Color accent{page.state().args().accent};
  // Shared by the paint closure and the hover callback, which both outlive this call; a local bool
  // would dangle.
  auto hovered = std::make_shared<bool>(false);
  auto face = std::make_unique<toolkit::CustomPaintView>(
      [selected, accent, width, hovered](toolkit::Canvas& canvas, toolkit::Size s) {
        const toolkit::Point c{s.width / 2, s.height / 2};
        if (selected) {
          canvas.drawCircle(c, 22, toolkit::Paint::fill(shell::Ds::tint(accent, 0.18)));
          // Half of the 1.5 stroke lies outside the radius, so the ring ends at 21.25 + 0.75 = 22,
          // flush with the tint and the 44-unit face.
          canvas.drawCircle(c, 21.25, toolkit::Paint::stroke(accent, 1.5));
        } else if (*hovered) {
          canvas.drawCircle(c, 22, toolkit::Paint::fill(kHover));
        }
        canvas.drawCircle(c, penDotDiameter(width) / 2, toolkit::Paint::fill(kInkDot));
      },
      toolkit::Size{44, 44});
  // Taken before face is moved away. The move hands over ownership without relocating the view, so
  // the pointer holds for as long as the pressable keeps its child.
  auto* faceRaw = face.get();
  return pressable(
      penWidthName(width) + " line", selected, 22, 0.98,
      [&page, width] {
        // Starts from the style at the time of the tap, not the one read at build, so the other
        // fields keep their latest values.
        setPenStyle(page, penStyleOf(page).copyWith(width));
        rebuildEditorPopup(page);
      },
      std::move(face), [hovered, faceRaw](bool hover, bool) {
        *hovered = hover;
        faceRaw->markNeedsPaint();
      });
}

std::unique_ptr<toolkit::View> switchRow(InkPage& page, const char* title, const char* subtitle,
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
        // In the 28-unit-high view the track starts at y = 2. The knob's centre is at x = 12 when
        // off and 28 when on, and its radius of 9 leaves a 3-unit rim.
        const toolkit::Rect track{0, (s.height - 24) / 2, 40, 24};
        canvas.drawRoundedRect(track, toolkit::Radii(12), toolkit::Paint::fill(on ? kOnTrack : kOffTrack));
        canvas.drawCircle({on ? track.right() - 12 : track.x + 12, track.y + 12}, 9, toolkit::Paint::fill(shell::Ds::white));
      },
      toolkit::Size{40, 28});
  // The drawn switch takes no hits itself, so a press on it counts as a press on the whole row.
  sw->setHitTestMode(toolkit::HitTestMode::None);
  row->add(std::move(sw));
  auto box = std::make_unique<toolkit::BoxView>(toolkit::Decoration{}, std::move(row), toolkit::Insets{12, 8, 12, 8});
  auto* boxRaw = box.get();
  return pressable(
      title, on, 12, 0.98,
      [&page, flip] {
        setPenStyle(page, flip(penStyleOf(page)));
        rebuildEditorPopup(page);
      },
      std::move(box), [boxRaw](bool hover, bool) {
        boxRaw->setDecoration(toolkit::Decoration::filled(hover ? kHover : shell::Ds::white.withAlpha(0), toolkit::Radii(12)));
      });
}

}  // namespace

// Gives the name within 0.01 of a listed width, otherwise the number to one decimal: 4.5 gives
// "Thick", 5 gives "5.0".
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


void togglePenPanel(InkPage& page, const toolkit::Rect& anchor) {
  // The style is read inside the builder, so each run sees current values. The page is captured by
  // reference and must outlive the popup.
  toggleEditorPopup(page, PopupKind::pen, anchor, [&page]() -> std::unique_ptr<toolkit::View> {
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
      for (double w : kPenWidths) widths->add(widthButton(page, w));
      column->add(std::make_unique<toolkit::Padding>(toolkit::Insets{4, 0, 4, 8}, std::move(widths)));
    }
    // The flips fill copyWith by position: an empty first argument keeps the size, and the second
    // one sets pressure.
    column->add(switchRow(page, "Pressure", "Press harder for a thicker line", pen.pressure,
                          [](const PenStyle& s) { return s.copyWith(std::nullopt, !s.pressure); }));
    column->add(switchRow(page, "Straighten shapes",
                          "Hold the pen still at the end of a line, circle, rectangle or triangle and it snaps clean",
                          pen.snap, [](const PenStyle& s) { return s.copyWith(std::nullopt, std::nullopt, !s.snap); }));
    return std::make_unique<toolkit::SizedBox>(
        300.0, std::nullopt, std::make_unique<toolkit::Padding>(toolkit::Insets{8, 12, 8, 8}, std::move(column)));
  });
}

}  // namespace vellumor::editor
