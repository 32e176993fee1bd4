#include "kolvane_paint/math_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>

#include "kolvane_paint/engine_font.h"
#include "kolvane_paint/lru_cache.h"
#include "kolvane/layout/layout.h"
#include "toolkit/canvas.h"

namespace kolvane::paint {
namespace {

using layout::DisplayItem;
using layout::MathLayout;

constexpr double kSize = 40;  // pixels per em
constexpr int kPad = 12;

struct Rendered {
  MathLayout layout;
  toolkit::Image image;
  toolkit::Point origin;
  // Pixel box of the layout's box.
  double left, top, right, bottom;
};

class MathPainterTest : public ::testing::Test {
 protected:
  Rendered render(const std::u16string& source, double scale = 1.0) {
    Rendered r;
    r.layout = layout::renderLatex(source, {}, shaper_);
    const auto& box = r.layout.root;
    int w = int(std::ceil(box.width * kSize)) + 2 * kPad;
    int h = int(std::ceil((box.height + box.depth) * kSize)) + 2 * kPad;
    r.origin = {double(kPad), kPad + box.height * kSize};
    r.left = kPad;
    r.top = kPad;
    r.right = kPad + box.width * kSize;
    r.bottom = kPad + (box.height + box.depth) * kSize;
    r.image = toolkit::Image::create(int(w * scale), int(h * scale));
    {
      auto canvas = toolkit::Canvas::forImage(r.image, scale);
      canvas->clear(toolkit::colors::kWhite);
      painter_.paint(*canvas, r.origin, r.layout.items(), toolkit::colors::kBlack, scale, kSize);
    }
    if (const char* dir = std::getenv("KOLVANE_PAINT_PNG_DIR")) {
      std::string name;
      for (char16_t c : source) name += std::isalnum(int(c)) ? char(c) : '_';
      (void)r.image.writePng(std::string(dir) + "/" + name + ".png");
    }
    return r;
  }

  static bool dark(const toolkit::Image& img, int x, int y) {
    auto c = img.pixel(x, y);
    return c.alpha() > 0 && (c.red() + c.green() + c.blue()) < 3 * 128;
  }

  ParagraphTextShaper shaper_;
  MathPainter painter_{shaper_};
};

TEST_F(MathPainterTest, InkStaysInsideTheBox) {
  for (const char16_t* source : {u"\\frac{a}{b}", u"x^2+y^2", u"\\sqrt{x}", u"\\text{if } x", u"\\text{pg}",
                                u"\\frac{\\text{pq}}{\\text{gy}}"}) {
    SCOPED_TRACE(toolkit::toUtf8(source));
    Rendered r = render(source);
    const auto& img = r.image;
    int inked = 0;
    double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (dark(img, x, y)) {
          ++inked;
          minX = std::min(minX, double(x));
          maxX = std::max(maxX, double(x + 1));
          minY = std::min(minY, double(y));
          maxY = std::max(maxY, double(y + 1));
        }
    ASSERT_GT(inked, 50);
    // Glyph ink may overhang its advance by a little (italic letters); never by much.
    constexpr double kSlack = 3;
    EXPECT_GE(minX, r.left - kSlack);
    EXPECT_LE(maxX, r.right + kSlack);
    EXPECT_GE(minY, r.top - kSlack);
    EXPECT_LE(maxY, r.bottom + kSlack);
    // Ink reaches near both ends of the box (fractions keep a little space on each side).
    EXPECT_LT(minX - r.left, 0.25 * kSize);
    EXPECT_LT(r.right - maxX, 0.25 * kSize);
  }
}

// Finds the fraction bar: a rule item or a horizontal line item.
std::optional<Band> barRow(const Rendered& r, double* x1, double* x2) {
  for (const auto& item : r.layout.items()) {
    if (const auto* rect = std::get_if<layout::RectItem>(&item)) {
      *x1 = rect->x * kSize + r.origin.x;
      *x2 = *x1 + rect->width * kSize;
      return Band{rect->y * kSize + r.origin.y, rect->height * kSize};
    }
    if (const auto* line = std::get_if<layout::LineItem>(&item); line && line->y1 == line->y2) {
      *x1 = std::min(line->x1, line->x2) * kSize + r.origin.x;
      *x2 = std::max(line->x1, line->x2) * kSize + r.origin.x;
      double t = line->thickness * kSize;
      return Band{line->y1 * kSize + r.origin.y - t / 2, t};
    }
  }
  return std::nullopt;
}

TEST_F(MathPainterTest, FractionRuleIsASolidDarkRow) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Rendered r = render(u"\\frac{a}{b}", scale);
    double x1 = 0, x2 = 0;
    auto bar = barRow(r, &x1, &x2);
    ASSERT_TRUE(bar) << "no rule item in the fraction";
    int row = int(std::floor((bar->start + bar->extent / 2) * scale));
    int from = int(std::ceil(x1 * scale)) + 1, to = int(std::floor(x2 * scale)) - 1;
    ASSERT_LT(from, to);
    for (int x = from; x < to; ++x) EXPECT_TRUE(dark(r.image, x, row)) << "x=" << x;
    // The rule sits between the numerator's and the denominator's ink, with white around it.
    int above = row - int(std::ceil(3 * scale)) - 1, below = row + int(std::ceil(3 * scale)) + 1;
    int darkAbove = 0, darkBelow = 0;
    for (int x = from; x < to; ++x) {
      darkAbove += dark(r.image, x, above);
      darkBelow += dark(r.image, x, below);
    }
    EXPECT_LT(darkAbove, (to - from) / 2);
    EXPECT_LT(darkBelow, (to - from) / 2);
  }
}

TEST_F(MathPainterTest, TextRunIsDrawnWhereTheLayoutPutIt) {
  Rendered r = render(u"\\text{if } x");
  const layout::TextItem* text = nullptr;
  for (const auto& item : r.layout.items())
    if (const auto* t = std::get_if<layout::TextItem>(&item)) text = t;
  ASSERT_NE(text, nullptr);
  double x1 = text->x * kSize + r.origin.x, x2 = x1 + text->width * kSize;
  int baseline = int(text->y * kSize + r.origin.y);
  int inkInRun = 0;
  for (int y = baseline - int(0.7 * kSize); y < baseline; ++y)
    for (int x = int(x1); x < int(x2); ++x) inkInRun += dark(r.image, x, y);
  EXPECT_GT(inkInRun, 30);
  // Nothing below the run's descent: "if" has no descender.
  int inkBelow = 0;
  for (int y = baseline + 2; y < r.image.height(); ++y)
    for (int x = int(x1); x < int(x2); ++x) inkBelow += dark(r.image, x, y);
  EXPECT_EQ(inkBelow, 0);
}

TEST_F(MathPainterTest, ItemColourWinsOverTheDefault) {
  Rendered r = render(u"\\textcolor{red}{x}");
  int red = 0, black = 0;
  for (int y = 0; y < r.image.height(); ++y)
    for (int x = 0; x < r.image.width(); ++x) {
      auto c = r.image.pixel(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++red;
      if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++black;
    }
  EXPECT_GT(red, 30);
  EXPECT_EQ(black, 0);
}

TEST_F(MathPainterTest, EmptyListPaintsNothing) {
  auto img = toolkit::Image::create(20, 20);
  auto canvas = toolkit::Canvas::forImage(img);
  painter_.paint(*canvas, {10, 10}, {}, toolkit::colors::kBlack, 1, kSize);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(img.pixel(x, y).alpha(), 0);
}

// Ink box of an image on white; empty (right < left) when nothing is dark.
struct Ink {
  double left = 1e9, top = 1e9, right = -1, bottom = -1;
  int count = 0;
};
Ink inkOf(const toolkit::Image& img) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      auto c = img.pixel(x, y);
      if (c.alpha() > 0 && c.red() + c.green() + c.blue() < 3 * 128) {
        ++ink.count;
        ink.left = std::min(ink.left, double(x));
        ink.right = std::max(ink.right, double(x + 1));
        ink.top = std::min(ink.top, double(y));
        ink.bottom = std::max(ink.bottom, double(y + 1));
      }
    }
  return ink;
}

Ink paintItems(MathPainter& painter, const std::vector<DisplayItem>& items, int w = 120, int h = 80) {
  auto img = toolkit::Image::create(w, h);
  {
    auto canvas = toolkit::Canvas::forImage(img);
    canvas->clear(toolkit::colors::kWhite);
    painter.paint(*canvas, {20, 50}, items, toolkit::colors::kBlack, 1, kSize);
  }
  return inkOf(img);
}

TEST_F(MathPainterTest, EveryCorpusFormulaPaintsInsideItsBox) {
  std::ifstream in(KOLVANE_PARSER_CORPUS);
  ASSERT_TRUE(in) << KOLVANE_PARSER_CORPUS;
  std::string line;
  int formulas = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Laps and smashes put ink outside the box on purpose.
    if (line.find("lap") != std::string::npos || line.find("\\smash") != std::string::npos) continue;
    SCOPED_TRACE(line);
    Rendered r = render(toolkit::toUtf16(line));
    Ink ink = inkOf(r.image);
    EXPECT_GT(ink.count, 0);
    // Overhangs (italic letters, accents, big operators) stay within a fifth of an em.
    const double slack = 0.2 * kSize;
    EXPECT_GE(ink.left, r.left - slack);
    EXPECT_LE(ink.right, r.right + slack);
    EXPECT_GE(ink.top, r.top - slack);
    EXPECT_LE(ink.bottom, r.bottom + slack);
    ++formulas;
  }
  EXPECT_GT(formulas, 20);
}

TEST_F(MathPainterTest, FlippedGlyphIsMirroredWithinItsAdvance) {
  const auto& font = layout::MathFont::latinModern();
  layout::GlyphItem glyph;
  glyph.font = &font;
  glyph.glyph = font.glyph(U'\u2192');  // an arrow: its ink is far from symmetric
  ASSERT_GT(glyph.glyph, 0);
  Ink plain = paintItems(painter_, {glyph});
  Ink flipped = paintItems(painter_, {glyph.withFlip(true, glyph.x)});
  ASSERT_GT(plain.count, 20);
  EXPECT_NEAR(flipped.count, plain.count, plain.count / 10);
  // Mirrored about the middle of the advance: the left and right margins swap.
  double advance = glyph.advance() * kSize;
  EXPECT_NEAR(flipped.left - 20, 20 + advance - plain.right, 1.5);
  EXPECT_NEAR(flipped.top, plain.top, 1);
}

TEST_F(MathPainterTest, SlantedAndReflectedTextRuns) {
  layout::TextItem text;
  text.text = u"l";
  text.width = shaper_.shape(text.text, text.font).width;
  Ink upright = paintItems(painter_, {text});
  ASSERT_GT(upright.count, 10);

  layout::TextItem slanted = text;
  slanted.font.slanted = true;
  Ink leaning = paintItems(painter_, {slanted});
  // Leans right about the baseline: the top moves right, the foot stays.
  EXPECT_GT(leaning.right, upright.right + 0.5 * (50 - upright.top) / 6 - 2);
  EXPECT_NEAR(leaning.bottom, upright.bottom, 1);

  layout::TextItem wide;
  wide.text = u"l      ";
  wide.width = shaper_.shape(wide.text, wide.font).width;
  Ink left = paintItems(painter_, {wide});
  Ink mirrored = paintItems(painter_, {wide.withReflected(true, wide.x)});
  // The run is mirrored about its middle: the ink moves from the left end to the right end.
  double mid = 20 + wide.width * kSize / 2;
  EXPECT_LT(left.right, mid);
  EXPECT_GT(mirrored.left, mid);
}

TEST_F(MathPainterTest, DashedLinesAndPaths) {
  layout::LineItem line;
  line.x1 = 0, line.y1 = 0, line.x2 = 2, line.y2 = 0;
  line.thickness = 0.05;  // 2 px: dashes of 8, gaps of 8
  auto img = toolkit::Image::create(120, 80);
  {
    auto canvas = toolkit::Canvas::forImage(img);
    canvas->clear(toolkit::colors::kWhite);
    layout::LineItem dashed = line;
    dashed.dashed = true;
    painter_.paint(*canvas, {20, 50}, {dashed}, toolkit::colors::kBlack, 1, kSize);
  }
  EXPECT_TRUE(dark(img, 24, 50));   // inside the first dash
  EXPECT_FALSE(dark(img, 32, 50));  // in the first gap
  EXPECT_TRUE(dark(img, 40, 50));   // the second dash

  layout::PathItem square;
  square.commands = {font::MoveTo{0, -1}, font::LineTo{1, -1}, font::LineTo{1, 0}, font::LineTo{0, 0},
                     font::ClosePath{}};
  square.fill = true;
  Ink filled = paintItems(painter_, {square});
  EXPECT_NEAR(filled.left, 20, 1);
  EXPECT_NEAR(filled.right, 60, 1);
  EXPECT_NEAR(filled.top, 10, 1);
  EXPECT_NEAR(filled.bottom, 50, 1);
  EXPECT_NEAR(filled.count, 1600, 80);

  square.fill = false;
  square.strokeWidth = 0.05;
  Ink outline = paintItems(painter_, {square});
  EXPECT_LT(outline.count, 400);
  EXPECT_NEAR(outline.left, 19, 1.5);
}

// Items no sane layout makes must still paint (or be skipped) without crashing or hanging.
TEST_F(MathPainterTest, DegenerateItemsDoNotCrashOrHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const auto& font = layout::MathFont::latinModern();
  std::vector<DisplayItem> items;
  for (int id : {-1, 0, 1 << 20}) {
    layout::GlyphItem g;
    g.font = &font;
    g.glyph = id;
    items.push_back(g);
  }
  layout::GlyphItem noFont;
  items.push_back(noFont);
  layout::GlyphItem nanGlyph;
  nanGlyph.font = &font;
  nanGlyph.glyph = font.glyph('x');
  nanGlyph.x = nan;
  items.push_back(nanGlyph);
  layout::RectItem rect;
  rect.width = nan;
  rect.height = inf;
  items.push_back(rect);
  layout::LineItem dashed;
  dashed.x2 = 1e9;
  dashed.thickness = 1e-9;
  dashed.dashed = true;
  items.push_back(dashed);
  dashed.x2 = inf;
  dashed.thickness = 0.05;
  items.push_back(dashed);
  layout::TextItem text;
  text.scale = 0;
  text.text = u"x";
  items.push_back(text);
  layout::PathItem empty;
  empty.fill = true;
  empty.strokeWidth = 0.1;
  items.push_back(empty);
  layout::ImageItem image;
  image.width = image.height = 1;
  items.push_back(image);
  paintItems(painter_, items);
}

// Painted at a device pixel ratio: the picture has ratio times the pixels.
toolkit::Image paintAt(MathPainter& painter, const std::vector<DisplayItem>& items, double ratio,
                       toolkit::Point origin = {20, 50}, int w = 120, int h = 80) {
  auto img = toolkit::Image::create(int(w * ratio), int(h * ratio));
  auto canvas = toolkit::Canvas::forImage(img, ratio);
  canvas->clear(toolkit::colors::kWhite);
  painter.paint(*canvas, origin, items, toolkit::colors::kBlack, ratio, kSize);
  return img;
}

// Device pixel rows (or columns) of a column (row) of the picture that are inked at all.
std::vector<int> inkedRows(const toolkit::Image& img, int x) {
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y)
    if (img.pixel(x, y).red() < 250) rows.push_back(y);
  return rows;
}

TEST_F(MathPainterTest, ThinRulesAndLinesCoverWholeDevicePixels) {
  struct Case {
    double ratio, y, thickness;  // logical pixels
    bool line;
    std::vector<int> rows;       // device rows, every one fully dark
  } cases[] = {
      {2, 10.2, 0.6, false, {21}},            // 1.2 device pixels: one, 0.5 logical pixels
      {2, 10.2, 0.6, true, {20}},             // a line is centred on its y
      {2, 10, 3, false, {20, 21, 22, 23, 24, 25}},  // 6 device pixels keep thickness and place
      {1, 10.3, 0.3, false, {10}},            // thinner than a device pixel: exactly one
      {1, 10, 0.3, true, {10}},
      {2, 10.1, 0.2, true, {20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ratio << " y=" << c.y << " t=" << c.thickness << " line=" << c.line);
    std::vector<DisplayItem> items;
    if (c.line) {
      layout::LineItem l;
      l.x2 = 1;
      l.y1 = l.y2 = c.y / kSize;
      l.thickness = c.thickness / kSize;
      items.push_back(l);
    } else {
      layout::RectItem r;
      r.width = 1;
      r.y = c.y / kSize;
      r.height = c.thickness / kSize;
      items.push_back(r);
    }
    auto img = paintAt(painter_, items, c.ratio, {20, 0}, 120, 40);
    const int x = int(40 * c.ratio);
    EXPECT_EQ(inkedRows(img, x), c.rows);
    for (int y : c.rows) EXPECT_LT(img.pixel(x, y).red(), 8) << y;
  }
}

TEST_F(MathPainterTest, DashesAndGapsAreFourTimesTheThickness) {
  layout::LineItem line;
  line.x2 = 20 / kSize;  // 20 pixels long, 1 thick: dashes 0-4, 8-12, 16-20
  line.thickness = 1 / kSize;
  line.dashed = true;
  auto img = paintAt(painter_, {line}, 1, {20, 50});
  for (int x = 16; x < 44; ++x) {
    const bool inDash = x >= 20 && x < 40 && (x - 20) % 8 < 4;
    EXPECT_EQ(img.pixel(x, 50).red() < 128, inDash) << "x=" << x;
  }
  // A line of no length draws nothing, dashed or not.
  layout::LineItem dot;
  dot.thickness = 0.05;
  dot.dashed = true;
  EXPECT_EQ(paintItems(painter_, {dot}).count, 0);
}

TEST_F(MathPainterTest, PicturePlaceholderIsAFaintFrameWhateverTheOpacity) {
  for (uint32_t argb : {0xFF000000u, 0x40000000u, 0xFF0000FFu}) {
    SCOPED_TRACE(argb);
    layout::ImageItem image;
    image.width = image.height = 1;
    image.color = kolvane::LatexColor{argb};
    auto img = paintAt(painter_, {image}, 1, {20.5, 20.5});
    // The hairline frame on column 20, at 30 % over white; the inside stays white.
    const auto edge = img.pixel(20, 40);
    EXPECT_NEAR(edge.red(), 255 * 0.7 + ((argb & 0xFF0000) >> 16) * 0.3, 6);
    EXPECT_NEAR(edge.blue(), 255 * 0.7 + (argb & 0xFF) * 0.3, 6);
    EXPECT_EQ(img.pixel(40, 40).red(), 255);
  }
}

// A glyph drawn as text after an open outline run lies on top of it, as the items are ordered.
TEST_F(MathPainterTest, TextGlyphAfterAnOutlineRunStaysOnTop) {
  const auto& lm = layout::MathFont::latinModern();
  EngineFont::of(lm).waitLoaded();
  ASSERT_TRUE(EngineFont::of(lm).ready());
  layout::GlyphItem piece;
  piece.font = &lm;
  piece.glyph = lm.glyph(U'\u2211');
  piece.mirrorable = true;
  piece.color = kolvane::LatexColor{0xFFFF0000};
  layout::GlyphItem far = piece;
  far.x = 10;  // off the picture
  layout::GlyphItem over = piece;
  over.mirrorable = false;
  over.color = kolvane::LatexColor{0xFF000000};
  auto img = paintAt(painter_, {piece, far, over}, 1);
  int red = 0, black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      auto c = img.pixel(x, y);
      red += c.red() > 200 && c.green() < 60;
      black += c.red() < 60 && c.green() < 60;
    }
  EXPECT_GT(black, 100);
  EXPECT_LT(red, black / 10);
}

TEST_F(MathPainterTest, TextParagraphCacheIsBounded) {
  // Every zoom step makes a new size: the cache keeps only the most recent runs.
  layout::TextItem text;
  text.text = u"run";
  auto img = toolkit::Image::create(4, 4);
  auto canvas = toolkit::Canvas::forImage(img);
  const size_t extra = 30;
  for (size_t i = 0; i < MathPainter::kTextParagraphs + extra; ++i)
    painter_.paint(*canvas, {0, 0}, {text}, toolkit::colors::kBlack, 1, 10 + 0.01 * double(i));
  EXPECT_EQ(painter_.cachedTextParagraphs(), MathPainter::kTextParagraphs);
  // A run that was evicted paints the same as before.
  layout::TextItem word;
  word.text = u"word";
  word.width = shaper_.shape(word.text, word.font).width;
  Ink first = paintItems(painter_, {word});
  for (size_t i = 0; i < MathPainter::kTextParagraphs; ++i)
    painter_.paint(*canvas, {0, 0}, {word}, toolkit::colors::kBlack, 1, 100 + 0.01 * double(i));
  Ink again = paintItems(painter_, {word});
  EXPECT_EQ(again.count, first.count);
  EXPECT_EQ(again.left, first.left);
  EXPECT_EQ(again.right, first.right);
}

TEST(LruCache, DropsTheLeastRecentlyUsedEntry) {
  LruCache<int, int> cache(3);
  int made = 0;
  auto get = [&](int k) { return cache.get(k, [&] { ++made; return k * 10; }); };
  EXPECT_EQ(get(1), 10);
  get(2);
  get(3);
  EXPECT_EQ(get(1), 10);  // found: 1 is now the most recent
  EXPECT_EQ(made, 3);
  get(4);  // evicts 2, the least recently used
  EXPECT_FALSE(cache.contains(2));
  EXPECT_TRUE(cache.contains(1));
  EXPECT_TRUE(cache.contains(3));
  EXPECT_EQ(cache.size(), 3u);
  get(2);
  EXPECT_EQ(made, 5);
  EXPECT_FALSE(cache.contains(3));
}

TEST(SnapBand, ThinBandsLandOnWholeDevicePixels) {
  struct Case {
    paint::Band in;
    double ratio;
    double start, extent;
  } cases[] = {
      {{10.3, 0.6}, 1, 10, 1},     // below one pixel: one pixel, around the centre
      {{10.2, 1.6}, 1, 10, 2},     // rounded to two
      {{10.2, 1.6}, 2, 10.5, 1.5},   // 3.2 device pixels: 3 of them
      {{10.0, 5.0}, 1, 10, 5},     // 4 device pixels or more stay
      {{10.3, 0.6}, 0, 10.3, 0.6},  // no ratio: untouched
      {{10.3, 0.0}, 1, 10.3, 0.0},  // empty: untouched
  };
  for (const auto& c : cases) {
    auto out = snapBand(c.in, c.ratio);
    EXPECT_DOUBLE_EQ(out.start, c.start) << c.in.start << "," << c.in.extent << " @" << c.ratio;
    EXPECT_DOUBLE_EQ(out.extent, c.extent);
  }
}

}  // namespace
}  // namespace kolvane::paint
