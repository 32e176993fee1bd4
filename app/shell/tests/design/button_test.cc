/*
 * Checks the buttons' colours, sizes, hit areas and hover effects. The tests mount views in the
 * shared host, send pointer events, advance time by hand and then read either view state or
 * rendered pixels. DockTest wraps three dock buttons in a HoverGlide, whose single highlight moves
 * between them. With animations on, a hover shows its full effect only after further frames, so
 * the order of event, frames and check matters.
 */
#include "design_support.h"
#include "shell/ds_button.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {
class ButtonTest : public DsTest {};

struct KindCase {
  DsButtonKind kind;
  bool enabled;
  Color rest, hover, content;
};
}  // namespace

TEST_F(ButtonTest, ColoursPerKind) {
  // Wash at zero alpha: a ghost button's resting and hover colours differ only in alpha. When
  // disabled it stays clear on hover as well.
  const Color clear = Ds::wash.withAlpha(0);
  const KindCase cases[] = {
      {DsButtonKind::primary, true, Ds::accent, Ds::accentHover, Ds::white},
      {DsButtonKind::tonal, true, Ds::tint(Ds::accent, 0.12), Ds::tint(Ds::accent, 0.19), Ds::deep(Ds::accent)},
      {DsButtonKind::ghost, true, clear, Ds::wash, Ds::muted},
      {DsButtonKind::primary, false, Ds::wash, Ds::wash, Ds::muted},
      {DsButtonKind::tonal, false, Ds::wash, Ds::wash, Ds::muted},
      {DsButtonKind::ghost, false, clear, clear, Ds::muted},
  };
  for (const KindCase& c : cases) {
    ButtonColours got = buttonColours(c.kind, c.enabled);
    // All rows share these checks, so the streamed kind and enabled flag tell which row failed.
    EXPECT_EQ(got.rest, c.rest) << int(c.kind) << c.enabled;
    EXPECT_EQ(got.hover, c.hover) << int(c.kind) << c.enabled;
    EXPECT_EQ(got.content, c.content) << int(c.kind) << c.enabled;
  }
}

TEST_F(ButtonTest, PrimaryShapeHoverAndHitArea) {
  int taps = 0;
  auto b = std::make_unique<DsButton>("Open", [&] { ++taps; }, DsButtonKind::primary, std::nullopt, 32);
  // Taken before ownership moves into the tree; it stays valid while the button is mounted.
  DsButton* raw = b.get();
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(b)), {300, 100});
  // A 32 px face centred in a 44 px hit box.
  Rect hit = raw->rectToRoot(raw->bounds());
  Rect face = raw->face().rectToRoot(raw->face().bounds());
  EXPECT_EQ(hit.height, 44);
  EXPECT_EQ(face.height, 32);
  // (44 - 32) / 2 = 6 px of hit area above the face.
  EXPECT_EQ(face.y, 6);
  EXPECT_GE(face.width, 44);
  Image img = shot();
  // 3 px in at mid height is clear of both the rounded corners and the text, which starts 18 px
  // in.
  EXPECT_TRUE(near(img.pixel(int(face.x + 3), int(face.center().y)), Ds::accent));
  // The corner pixel lies outside the arc and shows the white background. The next check samples
  // the top edge where the arc ends; both allow more tolerance for smoothed edges.
  EXPECT_TRUE(near(img.pixel(int(face.x), int(face.y)), Ds::white, 10));  // radius 12 corner
  EXPECT_TRUE(near(img.pixel(int(face.x + 12), int(face.y + 1)), Ds::accent, 10));
  // Text is white and inset by the 18 px padding.
  bool whiteInside = false;
  // One near-white pixel on the middle row is enough; the tolerance of 30 accepts smoothed glyph
  // edges.
  for (int x = int(face.x + 18); x < int(face.right() - 18); ++x)
    if (near(img.pixel(x, int(face.center().y)), Ds::white, 30)) whiteInside = true;
  EXPECT_TRUE(whiteInside);
  for (int x = int(face.x + 2); x < int(face.x + 17); ++x)
    EXPECT_TRUE(near(img.pixel(x, int(face.center().y)), Ds::accent)) << x;
  // A click 4 px above the face still lands.
  click({face.center().x, 2});
  EXPECT_EQ(taps, 1);
  host().pointer(ptr(PointerPhase::Hover, face.center(), 0));
  // Half a second of frames lets the hover colour settle before it is sampled.
  runTo(0.5);
  EXPECT_TRUE(near(shot().pixel(int(face.x + 3), int(face.center().y)), Ds::accentHover));
}

TEST_F(ButtonTest, DisabledPrimaryIsGreyAndGhostStaysClear) {
  auto col = std::make_unique<Column>();
  // The null callback is what makes these buttons disabled.
  auto* a = col->add(std::make_unique<DsButton>("Save", nullptr, DsButtonKind::primary));
  auto* g = col->add(std::make_unique<DsButton>("Skip", nullptr, DsButtonKind::ghost));
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(col)), {300, 200});
  Rect fa = a->face().rectToRoot(a->face().bounds());
  Rect fg = g->face().rectToRoot(g->face().bounds());
  host().pointer(ptr(PointerPhase::Hover, fa.center(), 0));
  runTo(0.5);
  // Drawn over paper instead of white, so a clear ghost button must show exactly the background.
  Image img = shot(Ds::paper);
  EXPECT_TRUE(near(img.pixel(int(fa.x + 3), int(fa.center().y)), Ds::wash));
  EXPECT_TRUE(near(img.pixel(int(fg.x + 3), int(fg.center().y)), Ds::paper));
  EXPECT_FALSE(a->pressable().shownHover());
}

TEST_F(ButtonTest, IconButtonCircleOnHover) {
  auto b = std::make_unique<DsIconButton>(Icon{0xE4A6}, "Close", [] {}, Ds::muted, 22);
  DsIconButton* raw = b.get();
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(b)), {100, 100});
  EXPECT_EQ(raw->size(), (Size{44, 44}));
  EXPECT_TRUE(near(shot().pixel(3, 22), Ds::white));
  host().pointer(ptr(PointerPhase::Hover, {22, 22}, 0));
  runTo(0.5);
  Image img = shot();
  // The button's centre is (22, 22) and its radius 22: (3, 22) lies inside the circle, while (1,
  // 1) is about 29 px away and stays white.
  EXPECT_TRUE(near(img.pixel(3, 22), Ds::wash));
  EXPECT_TRUE(near(img.pixel(1, 1), Ds::white));  // a circle
  EXPECT_EQ(raw->pressable().options().focusRadius, 22);
}

namespace {
// Three 44 px buttons side by side, with centres at x = 22, 66 and 110; the last has no callback
// and is disabled. The pointers do not own the views, which belong to the mounted tree.
class DockTest : public DsTest {
 protected:
  void SetUp() override {
    // Must come first: it resets the host, which would otherwise drop what is mounted below.
    DsTest::SetUp();
    auto row = std::make_unique<Row>();
    // Keeps the row as wide as its buttons, so that a point such as (500, 150) counts as outside
    // it.
    row->setFillMainAxis(false);
    a = row->add(dockButton("Pen", Icon{0xE3AE}, [] {}));
    b = row->add(dockButton("Eraser", Icon{0xE20E}, [] {}));
    off = row->add(dockButton("Undo", Icon{0xE438}, nullptr));
    auto g = std::make_unique<HoverGlide>(std::move(row));
    glide = g.get();
    mount(std::make_unique<Align>(Alignment::topLeft(), std::move(g)), {800, 200});
  }
  void hover(Point p) { host().pointer(ptr(PointerPhase::Hover, p, 0)); }
  DockButton *a = nullptr, *b = nullptr, *off = nullptr;
  HoverGlide* glide = nullptr;
};
}  // namespace

TEST_F(DockTest, HighlightGlidesWithA45msConstantAndFadesAfterGrace) {
  hover({22, 22});
  frame(1.0);  // the ticker's time zero
  EXPECT_NEAR(glide->amount(), 0, 1e-9);
  frame(1.045);
  EXPECT_NEAR(glide->amount(), 1 - std::exp(-1.0), 1e-6);  // about 63 %
  EXPECT_EQ(glide->rect(), (Rect{0, 0, 44, 44}));  // appeared in place
  runTo(1.6);
  // The ticker has to stop once the highlight has arrived, or the host would keep drawing frames
  // for nothing.
  EXPECT_FALSE(glide->ticking());
  EXPECT_NEAR(glide->amount(), 1, 0.01);
  // To the neighbour: it slides.
  hover({66, 22});
  frame(2.0);
  frame(2.045);
  // After one time constant of 45 ms the highlight has covered 63 % of the 44 px, about 27.8 px.
  EXPECT_NEAR(glide->rect().x, 44 * (1 - std::exp(-1.0)), 1e-6);
  runTo(2.6);
  EXPECT_EQ(glide->rect().x, 44);
  // Leave the row: stays for 90 ms, then decays and the ticker stops.
  hover({500, 150});
  frame(3.0);
  frame(3.08);
  // 80 ms after the first frame is still inside the 90 ms grace. At 3.2 s the fade has been
  // running for about 110 ms.
  EXPECT_GT(glide->amount(), 0.99);
  frame(3.2);
  EXPECT_LT(glide->amount(), 0.99);
  runTo(4);
  EXPECT_FALSE(glide->ticking());
  EXPECT_EQ(glide->amount(), 0);
  EXPECT_FALSE(host().wantsFrame());
}

TEST_F(DockTest, DisabledButtonGetsNoRegionAndRemovalHidesAtOnce) {
  hover({22, 22});
  runTo(1);
  hover({110, 22});  // the disabled one: the first button was left
  // Moving onto a disabled button counts as leaving: the owner is cleared at once, while the
  // highlight itself still needs frames to fade.
  EXPECT_EQ(glide->owner(), nullptr);
  runTo(2);
  EXPECT_EQ(glide->amount(), 0);
  hover({66, 22});
  runTo(3);
  EXPECT_EQ(glide->owner(), b);
  // removeChild hands back ownership and reset destroys the button, so b dangles from here on. The
  // highlight must vanish without waiting for a frame.
  b->parent()->removeChild(b).reset();
  EXPECT_EQ(glide->amount(), 0);
  EXPECT_FALSE(glide->ticking());
}

TEST_F(DockTest, InstantWithoutMotionAndPaintsCapsule) {
  // With animations off the highlight jumps to its end state, so no frame is needed between a
  // hover and its check. TearDown switches them on again.
  Ds::setAnimationsOff(true);
  hover({22, 22});
  EXPECT_EQ(glide->amount(), 1);
  EXPECT_FALSE(glide->ticking());
  Image img = shot();
  // (22, 3) is inside the capsule near its top edge; (2, 2) is cut off by the rounded corner.
  EXPECT_TRUE(near(img.pixel(22, 3), Ds::tint(Ds::accent, 0.08)));
  EXPECT_TRUE(near(img.pixel(2, 2), Ds::white));
  hover({500, 150});
  EXPECT_EQ(glide->amount(), 0);
}

// With no HoverGlide around the row, each button has to paint its own hover tint.
TEST_F(DsTest, DockButtonAloneLightsItselfAndToggleReportsState) {
  auto row = std::make_unique<Row>();
  row->setFillMainAxis(false);
  DockButtonOptions on;
  on.filled = Icon{0xE3AE, IconFamily::Fill};
  on.on = true;
  auto* t = row->add(dockButton("Pen", Icon{0xE3AE}, [] {}, on));
  auto* plain = row->add(dockButton("Undo", Icon{0xE438}, [] {}));
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(row)), {800, 100});
  EXPECT_EQ(t->pressable().accessibleNode().selected, std::optional<bool>(true));
  // A button that is not a toggle reports no selected state at all, which is different from
  // reporting false.
  EXPECT_FALSE(plain->pressable().accessibleNode().selected.has_value());
  Image img = shot();
  // The switched-on button is tinted at 18 % without any hover; the plain one reaches 8 % only
  // under the pointer.
  EXPECT_TRUE(near(img.pixel(22, 3), Ds::tint(Ds::accent, 0.18)));
  host().pointer(ptr(PointerPhase::Hover, {66, 22}, 0));
  runTo(0.5);
  EXPECT_TRUE(near(shot().pixel(66, 3), Ds::tint(Ds::accent, 0.08)));
}

TEST_F(DsTest, DockButtonsUse44pxSlotsInACompactWindow) {
  DockButtonOptions small;
  small.size = 36;
  auto row = std::make_unique<Row>();
  row->setFillMainAxis(false);
  auto* d = row->add(dockButton("Pen", Icon{0xE3AE}, [] {}, small));
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(row)), {800, 100});
  EXPECT_EQ(d->size(), (Size{36, 44}));
  host().setViewport(500, 100, 1);
  d->markNeedsLayout();
  frame(1);
  // In the 500 px wide window the slot grows to 44 px although 36 was asked for. The size is read
  // only after a layout request and a frame.
  EXPECT_EQ(d->size(), (Size{44, 44}));
}
