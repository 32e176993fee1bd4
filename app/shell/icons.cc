/*
 * Draws icon font glyphs and the pictures built from them: two-layer icons, patterned covers and
 * the sheets of an empty page. An icon view lays out its one glyph as text ahead of painting, and
 * the larger views stack such views as children, so the order in which children are added is the
 * order of their layers. Some layouts also pick out children by index or type, so constructors and
 * onLayout must change together.
 */
#include "shell/icons.h"

#include <cmath>

#include "toolkit/canvas.h"

namespace vellumor::shell {

using namespace toolkit;

const char* iconFamilyName(IconFamily f) {
  switch (f) {
    case IconFamily::Fill: return "PhosphorFill";
    case IconFamily::Bold: return "PhosphorBold";
    case IconFamily::Duotone: return "PhosphorDuotone";
    case IconFamily::Regular: break;
  }
  // Regular leaves the switch by its break and lands here, as would a value outside the enum.
  return "PhosphorRegular";
}

IconView::IconView(Icon icon, double size, Color colour) : icon_(icon), size_(size), colour_(colour) {
  setHitTestMode(HitTestMode::None);
  rebuild();
}

// The colour is part of the text layout, so that is rebuilt; the size stays the same and a repaint
// is enough.
void IconView::setColour(Color colour) {
  if (colour == colour_) return;
  colour_ = colour;
  rebuild();
  markNeedsPaint();
}

void IconView::rebuild() {
  TextStyle s;
  s.family = iconFamilyName(icon_.family);
  s.size = size_;
  s.color = colour_;
  std::u16string text;
  char32_t cp = icon_.codePoint;
  // Code points above 0xFFFF need two UTF-16 units: 0x1F600 less 0x10000 is 0xF600, which gives
  // 0xD83D and 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    text += char16_t(0xD800 + (cp >> 10));
    text += char16_t(0xDC00 + (cp & 0x3FF));
  } else {
    text += char16_t(cp);
  }
  layout_ = TextLayout(text, s);
}

Size IconView::onLayout(const Constraints& c) { return c.constrain({size_, size_}); }

void IconView::onPaint(Canvas& canvas) {
  // The icon fonts draw their glyphs on a 1 em square; centre the line box in ours.
  Point at{(size().width - layout_.width()) / 2, (size().height - layout_.height()) / 2};
  canvas.drawText(layout_, at);
}

std::unique_ptr<IconView> iconView(Icon icon, double size, Color colour) {
  return std::make_unique<IconView>(icon, size, colour);
}

DuoIcon::DuoIcon(std::pair<Icon, Icon> glyphs, Color colour, double size) : size_(size) {
  setHitTestMode(HitTestMode::None);
  // The second glyph goes in first, to lie beneath, at a fifth of the colour's own opacity: 0.5
  // becomes 0.1.
  add(iconView(glyphs.second, size, colour.withOpacity(colour.opacity() * 0.2)));
  add(iconView(glyphs.first, size, colour));
}

Size DuoIcon::onLayout(const Constraints& c) {
  Size s = c.constrain({size_, size_});
  for (const auto& ch : children()) {
    ch->layout(Constraints::tight(s));
    ch->setPosition({});
  }
  return s;
}

CoverPainter defaultCoverPattern(const std::string& name, Color colour) {
  // An FNV-1a hash of the name's bytes, so the same name gets the same stripes. The gap falls in
  // 14 to 23 and the offset in 0 to 19.
  unsigned h = 2166136261u;
  for (unsigned char ch : name) h = (h ^ ch) * 16777619u;
  double gap = 14 + h % 10, offset = (h >> 8) % 20;
  Color c = colour.withOpacity(0.26);
  return [gap, offset, c](Canvas& canvas, Size s) {
    canvas.save();
    canvas.clipRect(Rect::fromSize(s));
    // The lines rise to the right by the full height, so they must start left of the box to fill
    // its upper left part. At height 100 and offset 5 the first starts at x = -95 and meets the
    // top at x = 5. The clip cuts off what lies outside.
    for (double x = -s.height + offset; x < s.width; x += gap)
      canvas.drawLine({x, s.height}, {x + s.height, 0}, Paint::stroke(c, 1.5));
    canvas.restore();
  };
}

std::pair<Icon, Icon> defaultSubjectGlyph(const std::string&) {
  // A closed book and its backing layer.
  return {Icon{0xE0E7, IconFamily::Duotone}, Icon{0xE0E6, IconFamily::Duotone}};
}

SubjectCover::SubjectCover(std::string name, Color colour, double height, std::unique_ptr<View> overlay,
                           CoverPainter pattern, std::optional<std::pair<Icon, Icon>> glyphs)
    : height_(height) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  add(std::make_unique<BoxView>(Decoration::filled(Ds::tint(colour, 0.16))));
  add(std::make_unique<CustomPaintView>(pattern ? pattern : defaultCoverPattern(name, colour)));
  // Must stay the third child, as onLayout finds the icon by index 2.
  add(std::make_unique<DuoIcon>(glyphs ? *glyphs : defaultSubjectGlyph(name), Ds::deep(colour), 44));
  if (overlay) addChild(std::move(overlay));
}

Size SubjectCover::onLayout(const Constraints& c) {
  // An unbounded width cannot be filled, so 200 stands in for it.
  Size s = c.constrain({c.hasBoundedWidth() ? c.maxWidth : 200, height_});
  for (size_t i = 0; i < childCount(); ++i) {
    View* ch = childAt(i);
    if (i == 2) {
      Size is = ch->layout(Constraints::loose(s));
      // Sits 16 from the left and 12 above the bottom: in a height of 120, an icon 44 high starts
      // at y = 64.
      ch->setPosition({16, s.height - 12 - is.height});
    } else if (auto* p = dynamic_cast<Positioned*>(ch)) {
      Rect r = p->place(s);
      p->setPosition(r.origin());
    } else {
      ch->layout(Constraints::tight(s));
      ch->setPosition({});
    }
  }
  return s;
}

namespace {

class Sheet : public View {
 public:
  Sheet(Color c, double angle) : angle_(angle) {
    setHitTestMode(HitTestMode::None);
    Decoration d = Decoration::filled(Ds::tint(c, 0.22), Radii(16));
    d.borderColor = c.withOpacity(0.55);
    d.borderWidth = 1.5;
    auto bars = std::make_unique<Column>();
    bars->setFillMainAxis(false);
    bars->setCrossAlign(CrossAlign::Start);
    for (int i = 0; i < 4; ++i) {
      auto bar = std::make_unique<BoxView>(Decoration::filled(c.withOpacity(0.5), Radii(2)));
      bar->setFixedSize(i < 3 ? 45.6 : 24, 4);
      bars->add(std::move(bar));
      bars->add(std::make_unique<SizedBox>(std::nullopt, 7.0));
    }
    auto card = std::make_unique<BoxView>(d, std::move(bars), Insets::all(12));
    card->setFixedSize(67.2, 86.4);
    add(std::move(card));
  }

 protected:
  Size onLayout(const Constraints&) override {
    Size s{67.2, 86.4};
    childAt(0)->layout(Constraints::tight(s));
    double cx = s.width / 2, cy = s.height / 2;
    // Turns the sheet about its centre: read from the right, the centre moves to the origin, the
    // sheet is rotated and then moved back.
    setTransform(Matrix4::translation(cx, cy) * Matrix4::rotationZ(angle_) * Matrix4::translation(-cx, -cy));
    return s;
  }

 private:
  double angle_;
};

}  // namespace

std::unique_ptr<View> EmptyIllustration::sheet(Color colour, double left, double angle) {
  // Sheets further right sit a little lower: a left of 0, 36 and 72 gives a top of 9.6, 13.92 and
  // 18.24.
  return std::make_unique<Positioned>(std::make_unique<Sheet>(colour, angle), left, left * 0.12 + 9.6);
}

EmptyIllustration::EmptyIllustration(double) {
  setHitTestMode(HitTestMode::None);
  addChild(sheet(Color(0xFF22B8CF), 0, -0.12));
  addChild(sheet(Color(0xFFF4C95D), 36, 0.05));
  addChild(sheet(Color(0xFF4F7CF7), 72, 0.14));
}

Size EmptyIllustration::onLayout(const Constraints& c) {
  Size s = c.constrain({156, 120});
  for (const auto& ch : children()) {
    // The cast holds because the constructor adds only what sheet() returns, which is a
    // Positioned.
    auto* p = static_cast<Positioned*>(ch.get());
    Rect r = p->place(s);
    p->setPosition(r.origin());
  }
  return s;
}

}  // namespace vellumor::shell
