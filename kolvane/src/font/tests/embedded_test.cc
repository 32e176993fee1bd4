// The two math fonts built into the program.
#include <cairo.h>
#include <gtest/gtest.h>

#include <thread>

#include "kolvane/font/gsub.h"
#include "kolvane/font/math_font.h"

namespace kolvane::font {
namespace {

// Sizes, table lists and glyph counts pin the exact font files, so swapping a font means updating
// them together. The counts 4802 and 6760 appear again as literals in the outline test further
// down.
TEST(EmbeddedFonts, AreTheExpectedFiles) {
  EXPECT_EQ(latinModernMathBytes().size(), 733736u);
  EXPECT_EQ(stixTwoMathBytes().size(), 838508u);
  const OpenTypeFont& lm = MathFont::latinModern().font();
  const OpenTypeFont& stix = MathFont::stixTwo().font();
  EXPECT_EQ(lm.tableTags(), (std::vector<std::string>{"CFF ", "FFTM", "GDEF", "GPOS", "GSUB", "MATH", "OS/2", "cmap",
                                                      "head", "hhea", "hmtx", "maxp", "name", "post"}));
  EXPECT_EQ(stix.tableTags(), (std::vector<std::string>{"CFF ", "DSIG", "GDEF", "GPOS", "GSUB", "MATH", "OS/2", "cmap",
                                                        "head", "hhea", "hmtx", "maxp", "name", "post"}));
  for (const OpenTypeFont* f : {&lm, &stix}) {
    // The number spells "OTTO" in ASCII, the sfnt version of fonts with CFF outlines.
    EXPECT_EQ(f->reader().u32(0), 0x4F54544Fu);
    EXPECT_EQ(f->unitsPerEm(), 1000);
    EXPECT_FALSE(f->has("fvar"));
    EXPECT_EQ(f->reader().u32(f->table("GSUB")), 0x00010000u);
    EXPECT_EQ(f->reader().u32(f->table("GDEF")), 0x00010000u);
    EXPECT_TRUE(f->variations().empty());
  }
  EXPECT_EQ(lm.glyphCount(), 4802);
  EXPECT_EQ(stix.glyphCount(), 6760);
  EXPECT_EQ(lm.os2XHeight(), 431);
  EXPECT_EQ(stix.os2XHeight(), 473);
  EXPECT_EQ(lm.familyName(), "Latin Modern Math");
  EXPECT_EQ(stix.familyName(), "STIX Two Math");
}

TEST(EmbeddedFonts, AreBuiltOnceAndShared) {
  const MathFont* seen[4] = {};
  // Each thread writes only its own slots, 0 and 2 here and 1 and 3 below, and both are joined
  // before any slot is read.
  std::thread a([&] { seen[0] = &MathFont::latinModern(); seen[2] = &MathFont::stixTwo(); });
  std::thread b([&] { seen[1] = &MathFont::latinModern(); seen[3] = &MathFont::stixTwo(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[2], seen[3]);
  EXPECT_EQ(seen[0], &MathFont::latinModern());
  // Neither font has an fvar table, so asking for a weight must give back the shared object
  // itself; comparing addresses tells it from an equal copy.
  EXPECT_EQ(MathFont::latinModern().instance({{"wght", 700}}).get(), &MathFont::latinModern());
}

// Lengths are in ems and percentages are fractions: the x-height of 431 units at 1000 units per em
// reads as 0.431.
TEST(EmbeddedFonts, Constants) {
  const MathFont& lm = MathFont::latinModern();
  const MathFont& stix = MathFont::stixTwo();
  EXPECT_DOUBLE_EQ(lm.constant("scriptPercentScaleDown"), 0.7);
  EXPECT_DOUBLE_EQ(lm.constant("scriptScriptPercentScaleDown"), 0.5);
  EXPECT_DOUBLE_EQ(lm.constant("radicalDegreeBottomRaisePercent"), 0.6);
  EXPECT_DOUBLE_EQ(lm.constant("axisHeight"), 0.25);
  EXPECT_DOUBLE_EQ(lm.constant("fractionRuleThickness"), 0.04);
  EXPECT_DOUBLE_EQ(stix.constant("scriptScriptPercentScaleDown"), 0.55);
  EXPECT_DOUBLE_EQ(lm.minConnectorOverlap(), 0.02);
  EXPECT_DOUBLE_EQ(stix.minConnectorOverlap(), 0.1);
  EXPECT_DOUBLE_EQ(lm.xHeight(), 0.431);
  EXPECT_DOUBLE_EQ(stix.xHeight(), 0.473);
  EXPECT_THROW(lm.constant("noSuchThing"), ArgumentError);
}

TEST(EmbeddedFonts, GlyphsScriptVariantsAndStretchyParentheses) {
  for (const MathFont* f : {&MathFont::latinModern(), &MathFont::stixTwo()}) {
    const int x = f->glyph(0x1D465);  // mathematical italic small x
    ASSERT_NE(x, 0);
    const auto& ssty = f->font().gsub()->feature("ssty");
    ASSERT_TRUE(ssty.count(x));
    const std::vector<int>& alternates = ssty.at(x);
    ASSERT_EQ(alternates.size(), 2u);
    // Level 0 is the base glyph, levels 1 and 2 pick the first and second alternate, and a deeper
    // level stays at the last one.
    EXPECT_EQ(f->scriptVariant(x, 0), x);
    EXPECT_EQ(f->scriptVariant(x, 1), alternates[0]);
    EXPECT_EQ(f->scriptVariant(x, 2), alternates[1]);
    EXPECT_EQ(f->scriptVariant(x, 3), alternates[1]);
    // No character is mapped at U+10FFFF, so the lookup gives glyph 0, the missing glyph.
    EXPECT_EQ(f->glyph(0x10FFFF), 0);

    auto paren = f->verticalStretch(f->glyph('('));
    ASSERT_TRUE(paren);
    ASSERT_GE(paren->variants.size(), 3u);
    // Sizes must grow strictly; two equal neighbours fail as well.
    for (size_t i = 1; i < paren->variants.size(); ++i) EXPECT_GT(paren->variants[i].second, paren->variants[i - 1].second);
    ASSERT_GE(paren->parts.size(), 3u);
    EXPECT_TRUE(std::any_of(paren->parts.begin(), paren->parts.end(), [](const StretchPart& p) { return p.extender; }));
    EXPECT_FALSE(f->horizontalStretch(f->glyph('(')));

    const GlyphMetrics& space = f->metrics(f->glyph(' '));
    EXPECT_EQ(space.height, 0);
    EXPECT_EQ(space.inkLeft, 0);
    // A space has no ink to centre an accent on, so the accent point is half the advance.
    EXPECT_DOUBLE_EQ(space.topAccent, space.advance / 2);
  }
  // A few glyphs of the fallback font list four script forms.
  const auto& stixSsty = MathFont::stixTwo().font().gsub()->feature("ssty");
  EXPECT_TRUE(std::any_of(stixSsty.begin(), stixSsty.end(), [](const auto& e) { return e.second.size() == 4; }));
}

TEST(EmbeddedFonts, EveryGlyphHasAnOutlineFromManyThreads) {
  // Four threads fill the caches of the shared fonts at once; each must see whole outlines.
  std::vector<std::thread> threads;
  std::atomic<int> drawn{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Odd threads take one font and even threads the other, so two threads walk the same glyphs
      // of each font in the same order.
      const MathFont& f = t % 2 ? MathFont::stixTwo() : MathFont::latinModern();
      for (int g = 0; g < f.font().glyphCount(); ++g) {
        if (!f.outline(g).empty()) ++drawn;
        f.metrics(g);
      }
    });
  }
  for (auto& th : threads) th.join();
  // Each font is walked twice, which makes 23,124 requests, and more than 20,811 of them must give
  // a non-empty outline. The slack is for blank glyphs such as the space.
  EXPECT_GT(drawn.load(), 2 * (4802 + 6760) * 9 / 10);
}

// Draws the first glyphs of a font in a grid with Cairo (y up in the font, down on the page) and
// checks that each cell with an outline has ink. The picture is kept for a look.
int drawGrid(const MathFont& font, int first, const std::string& file) {
  constexpr int kCols = 16, kRows = 12, kCell = 48;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCols * kCell, kRows * kCell);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  int missing = 0;
  for (int i = 0; i < kCols * kRows; ++i) {
    const int g = first + i;
    // The origin sits 8 pixels from the left and 36 from the top of a 48-pixel cell, which leaves
    // 12 pixels for descenders.
    const double ox = (i % kCols) * kCell + 8, oy = (i / kCols) * kCell + 36;
    // One em of 1000 units becomes 28.8 pixels; a font with another em size would need its own
    // divisor.
    const double s = kCell * 0.6 / 1000;
    cairo_new_path(cr);
    // The current point, in font units, is kept because a quadratic needs its start point below.
    double cx = 0, cy = 0;
    for (const PathCommand& c : font.outline(g).commands()) {
      auto X = [&](double x) { return ox + x * s; };
      auto Y = [&](double y) { return oy - y * s; };
      if (auto* m = std::get_if<MoveTo>(&c)) cairo_move_to(cr, X(m->x), Y(m->y)), cx = m->x, cy = m->y;
      else if (auto* l = std::get_if<LineTo>(&c)) cairo_line_to(cr, X(l->x), Y(l->y)), cx = l->x, cy = l->y;
      else if (auto* q = std::get_if<QuadTo>(&c)) {
        // Cairo has only cubic curves, so the quadratic is raised to one: each control point lies
        // two thirds of the way from an end to the quadratic's control point. With start 0,
        // control 30 and end 60 they fall at 20 and 40.
        cairo_curve_to(cr, X(cx + 2.0 / 3 * (q->x1 - cx)), Y(cy + 2.0 / 3 * (q->y1 - cy)),
                       X(q->x + 2.0 / 3 * (q->x1 - q->x)), Y(q->y + 2.0 / 3 * (q->y1 - q->y)), X(q->x), Y(q->y));
        cx = q->x, cy = q->y;
      } else if (auto* k = std::get_if<CubicTo>(&c)) {
        cairo_curve_to(cr, X(k->x1), Y(k->y1), X(k->x2), Y(k->y2), X(k->x), Y(k->y));
        cx = k->x, cy = k->y;
      } else cairo_close_path(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
    // Cairo asks for a flush before the pixels are read directly, or pending drawing might not be
    // in them yet.
    cairo_surface_flush(surface);
    const GlyphBounds& b = font.outline(g).bounds();
    // Two pixels are about 69 font units, so glyphs thinner than that are drawn but not checked.
    if ((b.xMax - b.xMin) * s < 2 || (b.yMax - b.yMin) * s < 2) continue;  // too thin to hit a pixel centre
    // Ink at some pixel inside the glyph's box.
    bool inked = false;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The page's y axis points down, so the top row comes from yMax and the bottom row from yMin.
    for (int py = static_cast<int>(oy - b.yMax * s); py <= oy - b.yMin * s && !inked; ++py)
      for (int px = static_cast<int>(ox + b.xMin * s); px <= ox + b.xMax * s && !inked; ++px) {
        // A glyph can reach past the edge of the picture, and those pixels are not in the buffer.
        if (px < 0 || py < 0 || px >= kCols * kCell || py >= kRows * kCell) continue;
        // Pixels are four bytes wide and black on white leaves only greys, so one channel is
        // enough; below 128 means roughly half covered or more.
        inked = data[py * stride + px * 4] < 128;
      }
    if (!inked) ++missing;
  }
  cairo_surface_write_to_png(surface, file.c_str());
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return missing;
}

TEST(EmbeddedFonts, GlyphGridsHaveInk) {
  EXPECT_EQ(drawGrid(MathFont::latinModern(), 0, std::string(KOLVANE_TEST_OUTPUT_DIR) + "/kolvane_font_grid_lm.png"), 0);
  // The grid holds 192 glyphs, here 1000 to 1191, so the first glyph plus 191 must stay below the
  // glyph count.
  EXPECT_EQ(drawGrid(MathFont::stixTwo(), 1000, std::string(KOLVANE_TEST_OUTPUT_DIR) + "/kolvane_font_grid_stix.png"), 0);
}

}  // namespace
}  // namespace kolvane::font
