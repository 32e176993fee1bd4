/*
 * Pins the design's fixed values (colour mixes, durations, text styles, theme settings) and checks
 * the accent scope and the brand mark. Most expectations are written out as numbers, so a change
 * to a token has to be made here too. The plain tests call the functions directly, while the logo
 * test mounts a tree, and both mark tests probe rendered pixels. The animation switch and the
 * host's setting are shared by the whole process, so the motion test puts them back before it
 * ends.
 */
#include "design_support.h"
#include "shell/brand_mark.h"
#include "shell/ds_pressable.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

TEST(DsTokens, TintDeepAndMotion) {
  // 0.13 of the way from white: each channel on its own, rounded.
  Color t = Ds::tint(Ds::accent);
  // For the accent's red, 255 - 79 is 176, and 176 * 0.13 is 22.88, rounded to 23, which gives
  // 232. Green comes to 238 and blue to 254.
  EXPECT_EQ(t, Color::fromARGB(255, 255 - std::lround((255 - 0x4F) * 0.13), 255 - std::lround((255 - 0x7C) * 0.13),
                               255 - std::lround((255 - 0xF7) * 0.13)));
  EXPECT_EQ(t, Ds::tint(Ds::accent, 0.13));
  EXPECT_EQ(Ds::tint(Ds::accent, 0), Ds::white);
  EXPECT_EQ(Ds::tint(Ds::accent, 1), Ds::accent);
  // Halfway from alpha 128 to 255 is 191.5, which rounds up to 192, or 0xC0.
  EXPECT_EQ(Ds::tint(Color(0x804F7CF7), 0.5).alpha(), 0xC0);  // alpha blends too
  EXPECT_EQ(Ds::deep(Ds::ink), Ds::ink);
  // deep goes 42 % of the way to ink, which is why ink itself stays unchanged above. White's red
  // falls by 232 * 0.42 = 97.44 to 157.56, rounded to 158.
  EXPECT_EQ(Ds::deep(Ds::white), Color::fromARGB(255, std::lround(255 + (0x17 - 255) * 0.42),
                                                 std::lround(255 + (0x1A - 255) * 0.42), std::lround(255 + (0x1F - 255) * 0.42)));
  Ds::setAnimationsOff(false);
  EXPECT_DOUBLE_EQ(Ds::motion(0.12), 0.12);
  Ds::setAnimationsOff(true);
  EXPECT_DOUBLE_EQ(Ds::motion(0.12), 0);
  EXPECT_DOUBLE_EQ(Ds::motion(5.6), 0);
  // The app's own switch is released first, so that the zero below can come only from the host's
  // setting.
  Ds::setAnimationsOff(false);
  // The desktop's own setting, as the host reports it.
  toolkit::Host::instance().setAnimationsEnabled(false);
  EXPECT_DOUBLE_EQ(Ds::motion(0.12), 0);
  // Drops the host's setting again; otherwise durations would stay at zero for the tests that
  // follow in this process.
  toolkit::Host::instance().reset();
  EXPECT_DOUBLE_EQ(Ds::motion(0.12), 0.12);
}

TEST(DsTokens, SevenTextStyles) {
  // One expected style per row, beside the style the function really returns.
  struct Row {
    TextStyle s;
    const char* family;
    int weight;
    double size, height, spacing;
    Color colour;
  };
  const Row rows[] = {
      {Ds::small(), "Inter", 500, 12, 1.3, 0, Ds::muted},
      {Ds::label(), "Inter", 500, 13, 1.3, 0, Ds::muted},
      {Ds::body(), "Inter", 400, 15, 1.5, 0, Ds::ink},
      {Ds::bodyStrong(), "Inter", 600, 15, 1.5, 0, Ds::ink},
      {Ds::title(), "Manrope", 700, 16, 1.25, 0, Ds::ink},
      {Ds::heading(), "Manrope", 700, 22, 1.2, -0.2, Ds::ink},
      {Ds::pageTitle(), "Manrope", 800, 30, 1.15, -0.4, Ds::ink},
  };
  for (const Row& r : rows) {
    // Adds the row's family, weight and size to a failure, since the checks in the loop look the
    // same for all rows.
    SCOPED_TRACE(r.family + std::to_string(r.weight) + "/" + std::to_string(r.size));
    EXPECT_EQ(r.s.family, r.family);
    EXPECT_EQ(r.s.weight, r.weight);
    EXPECT_DOUBLE_EQ(r.s.size, r.size);
    EXPECT_DOUBLE_EQ(r.s.lineHeight, r.height);
    EXPECT_DOUBLE_EQ(r.s.letterSpacing, r.spacing);
    EXPECT_EQ(r.s.color, r.colour);
    // The weight is stored twice, as a number and as a variable font axis setting, and the two
    // must agree.
    EXPECT_EQ(r.s.variations, "wght=" + std::to_string(r.weight));
    // Asks which family the font system really picks. A missing font would be replaced by another
    // family and fail here.
    EXPECT_EQ(resolvedFontFamily(r.s), r.family);
  }
  EXPECT_EQ(Ds::label(Ds::danger).color, Ds::danger);
  EXPECT_FALSE(Ds::inter(500, Ds::ink, 14).lineHeight > 0);
  // The bundled static weights really differ (no fallback to one face).
  TextStyle light = Ds::body(), heavy = Ds::pageTitle();
  // Size and family are made equal so that only the weight can change the width. A gap of more
  // than 5 px shows that two different faces were used.
  heavy.size = light.size = 30;
  heavy.family = light.family = "Manrope";
  light.weight = 400;
  light.variations = "wght=400";
  EXPECT_GT(TextLayout(u"Vellumor notes", heavy).width(), TextLayout(u"Vellumor notes", light).width() + 5);
}

TEST(DsTokens, ThemeSettings) {
  Theme t = Ds::theme();
  EXPECT_EQ(t.scheme.primary, Ds::accent);
  EXPECT_EQ(t.scheme.onPrimary, Ds::white);
  EXPECT_EQ(t.scheme.surface, Ds::white);
  EXPECT_EQ(t.scheme.onSurface, Ds::ink);
  EXPECT_EQ(t.scheme.onSurfaceVariant, Ds::muted);
  EXPECT_EQ(t.scheme.outline, Ds::line);
  EXPECT_EQ(t.scheme.outlineVariant, Ds::line);
  EXPECT_EQ(t.scheme.error, Ds::danger);
  EXPECT_EQ(t.scheme.primaryContainer, Ds::tint(Ds::accent, 0.14));
  EXPECT_EQ(t.scheme.onPrimaryContainer, Ds::deep(Ds::accent));
  EXPECT_TRUE(t.scheme.surfaceTint.isTransparent());
  EXPECT_EQ(t.scaffoldBackground, Ds::paper);
  EXPECT_DOUBLE_EQ(t.dialogRadius, 24);
  EXPECT_EQ(t.dialogBorder, Ds::line);
  EXPECT_DOUBLE_EQ(t.menuRadius, 14);
  EXPECT_EQ(t.menuBorder, Ds::lineStrong);
  EXPECT_DOUBLE_EQ(t.fieldRadius, 12);
  EXPECT_EQ(t.fieldFocusBorder, Ds::accent);
  EXPECT_DOUBLE_EQ(t.fieldFocusBorderWidth, 2);
  EXPECT_EQ(t.fieldPadding, (Insets{16, 14, 16, 14}));
  EXPECT_EQ(t.fieldHint.color, Ds::muted.withOpacity(0.7));
  EXPECT_EQ(t.snackBackground, Ds::ink);
  EXPECT_EQ(t.snackAction, Ds::snackAction);
  EXPECT_DOUBLE_EQ(t.snackWidth, 420);
  EXPECT_DOUBLE_EQ(t.snackRadius, 12);
  // This is the accent colour with alpha 0x40, about a quarter opaque.
  EXPECT_EQ(t.selection, Color(0x404F7CF7));
  const Theme& e = editorTheme();
  // Comparing addresses shows that both calls return the same object, so references to it can be
  // kept.
  EXPECT_EQ(&e, &editorTheme());  // built once
  EXPECT_EQ(e.fontFamily, "Nunito");
  EXPECT_EQ(e.dialogTitle.family, "Nunito");
  EXPECT_TRUE(e.fieldsDefault);
  EXPECT_EQ(e.scheme.primary, Ds::accent);
}

TEST(DsTokens, AccentScopeHandsDownItsColourAndNotifiesOnlyOnChange) {
  auto leaf = std::make_unique<View>();
  View* raw = leaf.get();
  EXPECT_EQ(AccentScope::of(raw), Ds::accent);  // no scope
  // The leaf sits in a scope without a colour, which sits in one with a colour. The search stops
  // at the nearest scope, so the leaf gets the default accent and not the outer colour.
  AccentScope outer(Color(0xFF22B8CF), std::make_unique<AccentScope>(std::nullopt, std::move(leaf)));
  EXPECT_EQ(AccentScope::of(raw), Ds::accent);  // nearest scope has no colour
  auto* inner = static_cast<AccentScope*>(outer.childAt(0));
  int heard = 0;
  inner->changes().addListener([&] { ++heard; });
  inner->setColour(Color(0xFFF46AC2));
  EXPECT_EQ(AccentScope::of(raw), Color(0xFFF46AC2));
  // Setting the same colour again must not reach the listener, so the count stays at one.
  inner->setColour(Color(0xFFF46AC2));
  EXPECT_EQ(heard, 1);
}

class MarkTest : public DsTest {};

TEST_F(MarkTest, LeafAtHundredAndEighteenPixels) {
  for (double size : {100.0, 18.0}) {
    SCOPED_TRACE(size);
    VellumorMark mark(size, Ds::accent);
    int scale = size < 50 ? 10 : 1;  // render small marks at a higher scale to probe them
    Image img = renderToImage(mark, {size, size}, scale);
    // Maps the mark's 100-unit drawing grid to pixels. At size 18 and scale 10 the factor is 1.8,
    // so the point (50, 60) is read at pixel (90, 108).
    double k = size / 100 * scale;
    auto at = [&](double x, double y) { return img.pixel(int(x * k), int(y * k)); };
    // (40, 50) lies just under the middle left vein: only its anti-aliased fringe may touch it.
    if (size == 100) {
      EXPECT_TRUE(near(at(40, 50), Ds::accent, 10));
    }
    EXPECT_TRUE(near(at(30, 62), Ds::accent));
    EXPECT_TRUE(near(at(65, 75), Ds::accent));
    EXPECT_TRUE(near(at(50, 60), Ds::white));  // midrib
    EXPECT_TRUE(near(at(50, 93), Ds::accent));  // stem
    EXPECT_EQ(at(50, 3).alpha(), 0);           // clear above the tip
    EXPECT_EQ(at(10, 60).alpha(), 0);          // clear beside the leaf
    // The points are written as a start on the midrib at x 50 plus the vein's reach: this one ends
    // at (30, 55), the next at (62, 29).
    EXPECT_TRUE(near(at(50 - 20, 70 - 15), Ds::white, 40));  // end of the lowest left vein
    EXPECT_TRUE(near(at(50 + 12, 41 - 12), Ds::white, 40));  // end of the top right vein
  }
  // The colour alone decides about a repaint, so equal colours skip it.
  EXPECT_FALSE(VellumorMark::shouldRepaint(Ds::accent, Ds::accent));
  EXPECT_TRUE(VellumorMark::shouldRepaint(Ds::accent, Ds::success));
}

TEST_F(MarkTest, MarkIsOneImageNodeAndLogoBadge) {
  auto root = std::make_unique<Align>(Alignment::topLeft(), logo());
  auto* r = mount(std::move(root), {200, 40});
  View* mark = findAccessible(r, "Vellumor");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(accessibleNodeOf(mark)->role, AccessibleNode::Role::Image);
  Rect m = mark->rectToRoot(mark->bounds());
  EXPECT_EQ(m.size(), (Size{18, 18}));
  Image img = shot(Ds::paper);
  EXPECT_TRUE(near(img.pixel(2, 13), Ds::white));             // the white tile
  // On the 18 px mark the grid point (30, 62) lies at 30 * 0.18 = 5.4 and 62 * 0.18 = 11.2,
  // rounded.
  EXPECT_TRUE(near(img.pixel(int(m.x + 5.4), int(m.y + 11.2)), Ds::accent, 12));  // the leaf at (30, 62)
  // Name text starts 8 px after the tile.
  bool inkAfter = false;
  // Looks for at least one dark pixel where the name should begin, without tying the test to exact
  // glyph shapes.
  for (int x = 34; x < 60; ++x)
    for (int y = 5; y < 35; ++y)
      if (img.pixel(x, y).red() < 0x60) inkAfter = true;
  EXPECT_TRUE(inkAfter);
  // The text area starts at 34 and the gap is 8 px, so the tile ends at 26 and column 30 runs down
  // the middle of the gap.
  for (int y = 0; y < 40; ++y) EXPECT_TRUE(near(img.pixel(30, y), Ds::paper, 6)) << y;  // the gap
}
