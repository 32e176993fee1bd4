/*
 * Lets the user choose a colour by hue, saturation and value, with the pointer or the arrow keys.
 * ColourPicker owns the one Hsv state; the area, the hue strip and the preview hold a reference to
 * the picker and draw from that state. Input reaches a PickerPart, which passes it to the picker's
 * drag or key method; that method updates the state and calls changed() to repaint all three. The
 * caller hears nothing during this: onPick_ runs only when the button is pressed.
 */
#include "shell/colour_picker.h"

#include <algorithm>
#include <cmath>

#include "toolkit/canvas.h"

namespace vellumor::shell {

using namespace toolkit;

// Hue comes from the largest channel and the difference of the other two. For (255, 0, 128) red
// leads and (g - b) / d is about -0.5, giving -30 degrees, which is wrapped to 330. For a grey d
// is 0, so the hue step is skipped; for black the saturation is set to 0 rather than dividing by
// zero.
Hsv Hsv::fromColour(Color c) {
  double r = c.red() / 255.0, g = c.green() / 255.0, b = c.blue() / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsv h;
  h.value = mx;
  h.saturation = mx > 0 ? d / mx : 0;
  if (d > 0) {
    if (mx == r)
      h.hue = 60 * std::fmod((g - b) / d, 6.0);
    else if (mx == g)
      h.hue = 60 * ((b - r) / d + 2);
    else
      h.hue = 60 * ((r - g) / d + 4);
    if (h.hue < 0) h.hue += 360;
  }
  h.alpha = c.opacity();
  return h;
}

// Splits the colour wheel into six sectors of 60 degrees: c is the strongest channel, x the middle
// one, and m lifts all three to the wanted value. Hue 30 at full saturation and value gives hp =
// 0.5 and x = 0.5, so (255, 128, 0). A hue of 360 wraps to 0, but a negative hue has no sector, so
// callers must keep it at 0 or above.
Color Hsv::toColour() const {
  double c = value * saturation, hp = std::fmod(hue, 360.0) / 60, x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1) r = c, g = x;
  else if (hp < 2) r = x, g = c;
  else if (hp < 3) g = c, b = x;
  else if (hp < 4) g = x, b = c;
  else if (hp < 5) r = x, b = c;
  else r = c, b = x;
  double m = value - c;
  auto ch = [m](double v) { return int(std::lround((v + m) * 255)); };
  return Color::fromARGB(int(std::lround(alpha * 255)), ch(r), ch(g), ch(b));
}

Color Hsv::pureHue() const { return Hsv{hue, 1, 1, 1}.toColour(); }

namespace {

constexpr double kAreaHeight = 150, kStripHeight = 28, kThumb = 20;

void drawThumb(Canvas& canvas, Point centre, Color fill) {
  canvas.drawShadow({centre.x - kThumb / 2, centre.y - kThumb / 2, kThumb, kThumb}, Radii(kThumb / 2),
                    Color(0x55000000), 3);
  canvas.drawCircle(centre, kThumb / 2, Paint::fill(fill));
  // A 3-wide stroke at radius 8.5 covers 7 to 10, so the white ring ends exactly at the thumb's
  // edge.
  canvas.drawCircle(centre, kThumb / 2 - 1.5, Paint::stroke(colors::kWhite, 3));
}

// The area and the strip: pointer, keys, focus and their drawing.
class PickerPart : public View, public Accessible {
 public:
  PickerPart(ColourPicker& picker, bool isArea) : picker_(picker), area_(isArea) {
    setFocusable(true);
    setCursor(Cursor::Pointer);
  }
  AccessibleNode accessibleNode() const override {
    return {AccessibleNode::Role::Slider, area_ ? "Colour area: paleness and darkness" : "Hue", true, {}};
  }
  std::string key() const { return area_ ? "colour-area" : "colour-hue"; }
  // The thumb is centred on the chosen point and hangs over the edge at the extremes, so the
  // painted area must be larger than the bounds or parts of it would be left behind on repaint.
  Rect paintBounds() const override { return bounds().inflated(kThumb); }

 protected:
  Size onLayout(const Constraints& c) override {
    return c.constrain({picker_.width(), area_ ? kAreaHeight : kStripHeight});
  }
  void onPaint(Canvas& canvas) override {
    const Hsv& h = picker_.hsv();
    Rect r = bounds();
    if (area_) {
      canvas.save();
      canvas.clipRoundedRect(r, Radii(10));
      // White to the pure hue from left to right is saturation; the second gradient, clear to
      // black from top to bottom, lowers the value.
      canvas.drawRect(r, Paint().withGradient(Gradient::linear({0, 0}, {r.width, 0},
                                                               {{0, colors::kWhite}, {1, h.pureHue()}})));
      canvas.drawRect(r, Paint().withGradient(Gradient::linear({0, 0}, {0, r.height},
                                                               {{0, colors::kTransparent}, {1, colors::kBlack}})));
      // The clip ends before the thumb is drawn, or a thumb at the border would be cut off.
      canvas.restore();
      // Position is the inverse of dragArea: at width 200, saturation 0.25 and value 0.8 put the
      // thumb at (50, 30). It is drawn opaque even if the colour is not.
      drawThumb(canvas, {h.saturation * picker_.width(), (1 - h.value) * kAreaHeight}, h.toColour().withAlpha(255));
    } else {
      std::vector<GradientStop> stops;
      // Seven stops 60 degrees apart; the last, 360, is red again, like the first.
      for (int i = 0; i <= 6; ++i) stops.push_back({i / 6.0, Hsv{i * 60.0, 1, 1, 1}.toColour()});
      canvas.drawRoundedRect(r, Radii(14), Paint().withGradient(Gradient::linear({0, 0}, {r.width, 0}, stops)));
      // The 10 taken off here is added back as kThumb / 2 below, so the centre lies at the hue's
      // share of the width.
      double left = h.hue / 360 * picker_.width() - 10;
      drawThumb(canvas, {left + kThumb / 2, 4 + kThumb / 2}, h.pureHue());
    }
    if (hasFocus() && keyboardNav().value())
      canvas.drawRoundedRect(r.inflated(2), Radii(area_ ? 12 : 16), Paint::stroke(Ds::accent, 2));
  }
  bool onPointer(const PointerEvent& e) override {
    if (e.phase == PointerPhase::Down || e.phase == PointerPhase::Move) {
      // A move without the primary button is mere hovering and must not change the colour.
      if (e.phase == PointerPhase::Move && !(e.buttons & kPrimaryButton)) return false;
      if (e.phase == PointerPhase::Down) requestFocus();
      area_ ? picker_.dragArea(e.position) : picker_.dragHue(e.position);
      return true;
    }
    return e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel;
  }
  bool onKey(const KeyEvent& e) override {
    if (e.phase != KeyPhase::Down) return false;
    return area_ ? picker_.areaKey(e) : picker_.hueKey(e);
  }
  void onFocusChanged(bool) override { markNeedsPaint(); }

 private:
  ColourPicker& picker_;
  bool area_;
};

class Preview : public View {
 public:
  explicit Preview(ColourPicker& p) : picker_(p) { setHitTestMode(HitTestMode::None); }

 protected:
  Size onLayout(const Constraints& c) override { return c.constrain({40, 40}); }
  void onPaint(Canvas& canvas) override {
    canvas.drawCircle({20, 20}, 20, Paint::fill(picker_.current()));
    canvas.drawCircle({20, 20}, 19.5, Paint::stroke(Ds::lineStrong, 1));
  }

 private:
  ColourPicker& picker_;
};

// Steps are shares of the full range, 3% per key press. Y grows downwards as on screen, so Up is
// negative.
std::optional<Point> arrowStep(uint32_t k) {
  switch (k) {
    case keys::kLeft: return Point{-0.03, 0};
    case keys::kRight: return Point{0.03, 0};
    case keys::kUp: return Point{0, -0.03};
    case keys::kDown: return Point{0, 0.03};
    default: return std::nullopt;
  }
}

}  // namespace

ColourPicker::ColourPicker(Color colour, std::function<void(Color)> onPick, double width)
    : c_(Hsv::fromColour(colour)), onPick_(std::move(onPick)), width_(width) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  auto col = std::make_unique<Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(CrossAlign::Stretch);
  // add() hands back a plain pointer; the view tree owns the parts, and changed() uses these
  // pointers to repaint them.
  area_ = col->add(std::make_unique<PickerPart>(*this, true));
  col->add(std::make_unique<SizedBox>(std::nullopt, 12.0));
  hue_ = col->add(std::make_unique<PickerPart>(*this, false));
  col->add(std::make_unique<SizedBox>(std::nullopt, 12.0));
  auto row = std::make_unique<Row>();
  row->setCrossAlign(CrossAlign::Center);
  preview_ = row->add(std::make_unique<Preview>(*this));
  row->add(std::make_unique<SizedBox>(12.0, std::nullopt));
  use_ = row->add(expanded(std::make_unique<DsButton>(
      "Use this colour", [this] { if (onPick_) onPick_(current()); }, DsButtonKind::primary, std::nullopt, 40)));
  col->add(std::move(row));
  add(std::make_unique<SizedBox>(width_, std::nullopt, std::move(col)));
}

// All three repaint after any change, since the area's background depends on the hue and the
// preview on everything.
void ColourPicker::changed() {
  area_->markNeedsPaint();
  hue_->markNeedsPaint();
  preview_->markNeedsPaint();
}

void ColourPicker::dragArea(Point p) {
  // Clamping lets a drag run past the border while the thumb stays at the edge.
  c_.saturation = std::clamp(p.x / width_, 0.0, 1.0);
  c_.value = std::clamp(1 - p.y / kAreaHeight, 0.0, 1.0);
  changed();
}

void ColourPicker::dragHue(Point p) {
  // Stops just short of 360, which would be the same red as 0, so the hue stays in the range that
  // hueKey also keeps.
  c_.hue = std::clamp(p.x / width_ * 360, 0.0, 359.9);
  changed();
}

bool ColourPicker::areaKey(const KeyEvent& e) {
  auto d = arrowStep(e.keyval);
  if (!d) return false;
  c_.saturation = std::clamp(c_.saturation + d->x, 0.0, 1.0);
  // Subtracted because Up has a negative y and should make the colour lighter.
  c_.value = std::clamp(c_.value - d->y, 0.0, 1.0);
  changed();
  return true;
}

bool ColourPicker::hueKey(const KeyEvent& e) {
  auto d = arrowStep(e.keyval);
  if (!d) return false;
  // The hue goes round instead of stopping. One step is 10.8 degrees: from 5, Left gives -5.8, and
  // adding 360 makes it 354.2. The outer fmod brings sums of 360 or more back into range. Up and
  // Down leave the hue alone but are still consumed.
  c_.hue = std::fmod(std::fmod(c_.hue + d->x * 360, 360.0) + 360, 360.0);
  changed();
  return true;
}

}  // namespace vellumor::shell
