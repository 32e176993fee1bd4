/*
 * Tests the gliding scroll view, the icon and cover artwork, and the colour picker with its HSV
 * conversion. The glide tests place frames at chosen times, because the first frame after a scroll
 * only sets time zero. The picker tests first call its drag and key methods directly, then repeat
 * the input through the host to cover routing and focus.
 */
#include "design_support.h"
#include "shell/colour_picker.h"
#include "shell/glide_scroll.h"
#include "shell/icons.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {
class GlideTest : public DsTest {
 protected:
  // 3000 px of content in a 300 px viewport leaves plenty of room below, so scrolls of a few
  // hundred px never reach the end.
  GlideScrollView* make() {
    return mount(std::make_unique<GlideScrollView>(std::make_unique<SizedBox>(400.0, 3000.0)), {400, 300});
  }
};
}  // namespace

TEST_F(GlideTest, WheelStepGlidesAbout63PercentIn120msAndRestsNearTheTarget) {
  GlideScrollView* g = make();
  g->pointerScroll(100);
  frame(1.0);  // time zero of the glide
  // Six steps of 20 ms, not one of 120 ms: a single frame counts for at most 1/30 s, as the next
  // test shows.
  for (int i = 1; i <= 6; ++i) frame(1.0 + 0.02 * i);
  EXPECT_NEAR(g->offset().y, 100 * (1 - std::exp(-1.0)), 0.5);
  runTo(3);
  EXPECT_FALSE(g->gliding());
  EXPECT_GT(g->offset().y, 99.5);
  EXPECT_LE(g->offset().y, 100);
  EXPECT_FALSE(host().wantsFrame());
}

TEST_F(GlideTest, LateFrameIsCappedAtAThirtiethAndStepsAddUp) {
  GlideScrollView* g = make();
  g->pointerScroll(100);
  frame(1.0);
  frame(1.5);  // a very late frame
  // The half-second gap moves the view only as far as 1/30 s would, about 24 px.
  EXPECT_NEAR(g->offset().y, 100 * (1 - std::exp(-(1.0 / 30) / 0.12)), 0.01);
  g->pointerScroll(100);  // a second step while gliding
  // A new step extends the old target instead of starting from the current offset: at 24 px, about
  // 176 px remain.
  EXPECT_NEAR(g->pending(), 200 - g->offset().y, 1e-9);
  runTo(4);
  EXPECT_NEAR(g->offset().y, 200, 0.5);
}

TEST_F(GlideTest, DragStopsItAtTheEndItStaysAndDisposeLeavesNoTicker) {
  GlideScrollView* g = make();
  g->pointerScroll(-100);  // already at the top
  runTo(2);
  // There is nothing above the top, so the glide must end without moving the view.
  EXPECT_EQ(g->offset().y, 0);
  EXPECT_FALSE(g->gliding());
  g->pointerScroll(300);
  frame(2.1);
  // The frame at 2.1 only starts the clock; this one moves the view, so the press below interrupts
  // a glide in progress.
  frame(2.15);
  double at = g->offset().y;
  host().pointer(ptr(PointerPhase::Down, {200, 150}));
  EXPECT_FALSE(g->gliding());
  EXPECT_EQ(g->pending(), 0);
  runTo(3);
  // The press discards the remaining distance, and later frames must not resume it.
  EXPECT_EQ(g->offset().y, at);
  g->pointerScroll(100);
  // Destroys the scroll view, so g is invalid from here on; its ticker must go with it.
  host().setRoot(nullptr);  // disposed mid-glide
  EXPECT_FALSE(host().hasActiveTickers());
  // A wheel notch arrives as a scroll event of 48 px steps.
  GlideScrollView* h = make();
  ScrollEvent e;
  e.position = {200, 150};
  e.deltaY = 1;
  host().scroll(e);
  EXPECT_TRUE(h->gliding());
  EXPECT_DOUBLE_EQ(h->pending(), 48);
}

TEST_F(DsTest, DuoIconIsExactlyItsSizeWithA20PercentBackLayer) {
  auto icon = std::make_unique<DuoIcon>(std::make_pair(Icon{0xE0E6, IconFamily::Duotone}, Icon{0xE0E6, IconFamily::Duotone}),
                                        Ds::accent, 44);
  DuoIcon* raw = icon.get();
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(icon)));
  EXPECT_EQ(raw->size(), (Size{44, 44}));
  ASSERT_EQ(raw->childCount(), 2u);
  auto* back = static_cast<IconView*>(raw->childAt(0));
  EXPECT_EQ(back->icon().family, IconFamily::Duotone);
  for (IconFamily f : {IconFamily::Regular, IconFamily::Fill, IconFamily::Bold, IconFamily::Duotone}) {
    TextStyle s;
    s.family = iconFamilyName(f);
    EXPECT_EQ(resolvedFontFamily(s).rfind("Phosphor", 0), 0u) << s.family;  // the icon font, no fallback
  }
  // The glyph draws something inside its square.
  Image img = shot();
  int inked = 0;
  // On a white backdrop, red below 0xE0 counts as ink. Needing more than 40 such pixels rules out
  // an almost blank glyph.
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < 44; ++x)
      if (img.pixel(x, y).red() < 0xE0) ++inked;
  EXPECT_GT(inked, 40);
  // The pixels just right of the icon must stay white, so nothing spills out of its square.
  for (int x = 44; x < 60; ++x) EXPECT_TRUE(near(img.pixel(x, 22), Ds::white));
}

TEST_F(DsTest, EmptyIllustrationSheetsOverlapInOrder) {
  auto e = std::make_unique<EmptyIllustration>();
  EmptyIllustration* raw = e.get();
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(e)));
  EXPECT_EQ(raw->size(), (Size{156, 120}));
  Image img = shot();
  // Sheet 2 spans 36..103, sheet 3 starts at 72: their overlap shows sheet 3's fill.
  Color fill3 = Ds::tint(Color(0xFF4F7CF7), 0.22), fill2 = Ds::tint(Color(0xFFF4C95D), 0.22),
        fill1 = Ds::tint(Color(0xFF22B8CF), 0.22);
  // x = 95 lies in the overlap of sheets 2 and 3, x = 60 only on sheet 2, and x = 15 to the left
  // of it on sheet 1.
  EXPECT_TRUE(near(img.pixel(95, 95), fill3, 6));
  EXPECT_TRUE(near(img.pixel(60, 90), fill2, 6));
  EXPECT_TRUE(near(img.pixel(15, 70), fill1, 6));
}

TEST_F(DsTest, SubjectCoverTintsAndPlacesItsIcon) {
  auto c = std::make_unique<SubjectCover>("Xyzzy", Color(0xFF22B8CF));
  SubjectCover* raw = c.get();
  // The width is fixed at 240 and the height left open, so the 104 px checked below is the cover's
  // own.
  mount(std::make_unique<SizedBox>(240.0, std::nullopt, std::make_unique<Align>(Alignment::topLeft(), std::move(c))));
  EXPECT_EQ(raw->size().height, 104);
  View* icon = raw->childAt(2);
  Rect r = icon->rectToRoot(icon->bounds());
  // The icon sits 16 px from the left and 12 px above the bottom edge, which puts its top at 48.
  EXPECT_EQ(r, (Rect{16, 104 - 12 - 44, 44, 44}));
  EXPECT_TRUE(near(shot().pixel(235, 2), Ds::tint(Color(0xFF22B8CF), 0.16), 40));
}

namespace {
class PickerTest : public DsTest {
 protected:
  // mount returns the Align, and the picker is its first child. The condition is evaluated before
  // either branch, so host().root() is already the new tree when it is read.
  ColourPicker* make(Color c) {
    return mount(std::make_unique<Align>(Alignment::topLeft(), std::make_unique<ColourPicker>(c, [this](Color p) {
                   picked.push_back(p);
                 }, 284)),
                 {400, 400})
        ->childAt(0) == nullptr
               ? nullptr
               : static_cast<ColourPicker*>(host().root()->childAt(0));
  }
  std::vector<Color> picked;
};
}  // namespace

TEST_F(PickerTest, LayoutAndGradients) {
  ColourPicker* p = make(Color(0xFFFF0000));
  EXPECT_EQ(p->area()->size(), (Size{284, 150}));
  EXPECT_EQ(p->hueStrip()->size(), (Size{284, 28}));
  // 150 px of colour area plus a 12 px gap.
  EXPECT_EQ(p->hueStrip()->rectToRoot(p->hueStrip()->bounds()).y, 162);
  EXPECT_EQ(p->preview()->size(), (Size{40, 40}));
  Rect button = p->useButton()->face().rectToRoot(p->useButton()->face().bounds());
  EXPECT_EQ(button.height, 40);
  EXPECT_NEAR(button.right(), 284, 0.01);
  // The button starts after the 40 px preview and a 12 px gap and fills the remaining 232 px.
  EXPECT_NEAR(button.x, 52, 0.01);
  Image img = shot();
  // Sampled a few pixels in from the corner, so the expected colour already carries a little red
  // and darkness.
  EXPECT_TRUE(near(img.pixel(4, 3), Color(0xFFF8F5F5), 12));  // white at the top left
  EXPECT_TRUE(near(img.pixel(140, 147), Color(0xFF030303), 8));  // black at the bottom
  EXPECT_TRUE(near(img.pixel(142, 176), Color(0xFF00FFFF), 12));  // cyan in the middle of the strip
  EXPECT_TRUE(findAccessible(p, "Hue"));
  EXPECT_TRUE(findAccessible(p, "Colour area: paleness and darkness"));
}

TEST_F(PickerTest, PointerClampsAndKeysStepAndWrapKeepingAlpha) {
  ColourPicker* p = make(Color(0x80FF0000));
  p->dragHue({10000, 5});
  // The strip stops just short of 360, which would be the same red as 0.
  EXPECT_DOUBLE_EQ(p->hsv().hue, 359.9);
  p->dragArea({-50, -50});
  EXPECT_DOUBLE_EQ(p->hsv().saturation, 0);
  EXPECT_DOUBLE_EQ(p->hsv().value, 1);
  p->dragArea({140, 1000});
  // Value falls from 1 at the top of the area to 0 at the bottom, and drags outside are clamped to
  // these ends.
  EXPECT_DOUBLE_EQ(p->hsv().value, 0);
  EXPECT_EQ(p->current().alpha(), 0x80);
  p->dragHue({284.0 * 355 / 360, 5});
  KeyEvent right;
  right.keyval = keys::kRight;
  EXPECT_TRUE(p->hueKey(right));
  // One key step is 10.8 degrees: 355 + 10.8 = 365.8, which wraps to 5.8.
  EXPECT_NEAR(p->hsv().hue, 5.8, 1e-9);
  KeyEvent up;
  up.keyval = keys::kUp;
  EXPECT_TRUE(p->hueKey(up));
  EXPECT_NEAR(p->hsv().hue, 5.8, 1e-9);  // swallowed
  KeyEvent letter;
  letter.keyval = 'a';
  // Keys the picker has no use for return false, so they remain available to others.
  EXPECT_FALSE(p->hueKey(letter));
  EXPECT_FALSE(p->areaKey(letter));
  p->dragArea({142, 75});
  EXPECT_TRUE(p->areaKey(right));
  EXPECT_TRUE(p->areaKey(up));
  // The drag to the middle sets both to 0.5; Right then adds 0.03 to saturation and Up adds 0.03
  // to value.
  EXPECT_NEAR(p->hsv().saturation, 0.53, 1e-9);
  EXPECT_NEAR(p->hsv().value, 0.53, 1e-9);
  EXPECT_TRUE(picked.empty());  // nothing until the button
  // Through the host: a press and drag on the strip, keys on the focused area.
  click({283, 176});
  // y = 176 is the middle of the strip, and x = 283 gives about 358.7 degrees, just under the cap.
  EXPECT_DOUBLE_EQ(p->hsv().hue, std::clamp(283.0 / 284 * 360, 0.0, 359.9));
  click({100, 50});
  // The click also moves focus to the area, which is why the Left key below changes saturation and
  // not hue.
  EXPECT_TRUE(p->area()->hasFocus());
  double s = p->hsv().saturation;
  press(keys::kLeft);
  EXPECT_NEAR(p->hsv().saturation, s - 0.03, 1e-9);
  Rect button = p->useButton()->face().rectToRoot(p->useButton()->face().bounds());
  click(button.center());
  // The button reports exactly once, and the alpha of 0x80 from the start has survived every edit.
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], p->current());
  EXPECT_EQ(picked[0].alpha(), 0x80);
}

TEST(Hsv, RoundTripsColours) {
  // Black and white are included because they have no hue of their own, and one translucent colour
  // checks that alpha survives.
  for (uint32_t c : {0xFF4F7CF7u, 0xFFD64545u, 0xFF38C793u, 0x80FF9F43u, 0xFF000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Hsv::fromColour(Color(c)).toColour(), Color(c)) << std::hex << c;
  }
  EXPECT_EQ(Hsv::fromColour(Color(0xFF3377AA)).pureHue().alpha(), 255);
}
