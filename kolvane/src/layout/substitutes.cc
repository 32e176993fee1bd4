// Glyph substitutes (the last resort of the glyph chain), combining marks over a base, and the
// small glyph drawing tools shared with the synthetic symbols. Nothing here throws: a missing
// glyph gives none (substitutes) or is left out (marks).
#include <algorithm>
#include <array>

#include "kolvane/layout/alphabets.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {

// Handle length of a cubic curve, as a fraction of the radius, that closely approximates a quarter
// circle.
constexpr double kArc = 0.5523;

// U+20E1 lies inside the range but is an arrow above the base, so it is left to the ordinary mark
// placement.
bool isEnclosingMark(char32_t c) { return c >= 0x20DD && c <= 0x20E4 && c != 0x20E1; }

// These marks strike through the base, so marked centres their ink on it instead of using accent
// positions.
bool isOverlayMark(char32_t c) {
  return (c >= 0x334 && c <= 0x338) || c == 0x20D2 || c == 0x20D3 || (c >= 0x20D8 && c <= 0x20DA) || c == 0x20E5 ||
         c == 0x20E6 || c == 0x20EA || c == 0x20EB;
}

Box glyphBox(const MathFont& f, const ItemInfo& inf, double scale, int glyph) {
  return Stretcher(f).glyphBox(glyph, inf, scale);
}

// The main font's own glyphs of the text side by side; none as soon as one is missing.
std::optional<Box> plainGlyphs(Engine& e, std::u16string_view text, const SymbolNode& n, double scale) {
  std::vector<Box> parts;
  const ItemInfo inf = e.info(n);
  for (char32_t c : codePoints(text)) {
    const int g = e.main.glyph(c);
    if (g <= 0) return std::nullopt;
    parts.push_back(glyphBox(e.main, inf, scale, g));
  }
  return Box::hbox(parts);
}

// A small raised schwa from the fallback font, its top at the subscript letters' height.
std::optional<Box> subscriptLetter(Engine& e, const SymbolNode& n, const LayoutContext& ctx) {
  const MathFont& stix = MathFont::stixTwo();
  const int g = stix.glyph(0x259);
  if (g <= 0) return std::nullopt;
  const double s = ctx.scale();
  const Box b = glyphBox(stix, e.info(n), 0.65 * s, g);
  const int a = e.main.glyph(0x2090);
  // The target height comes from the main font's own subscript a, or else from its x-height. With
  // an x-height of 0.4 the target is 0.3; a schwa 0.4 high shrinks to 0.26 and is raised by 0.04
  // em.
  const double target = a > 0 ? e.main.metrics(a).height : 0.75 * e.main.xHeight();
  return b.raise((target - 0.65 * stix.metrics(g).height) * s).decorate(std::nullopt, ctx.color);
}

std::optional<Box> vulgarFraction(Engine& e, std::u16string_view num, std::u16string_view den, const SymbolNode& n,
                                  const LayoutContext& ctx) {
  int slash = e.main.glyph(0x2044);
  if (slash <= 0) slash = e.main.glyph('/');
  const double s = ctx.scale();
  const auto top = plainGlyphs(e, num, n, 0.6 * s);
  const auto bottom = plainGlyphs(e, den, n, 0.6 * s);
  // One missing glyph rejects the whole fraction, so digits and slash are never mixed with another
  // font.
  if (!top || !bottom || slash <= 0) return std::nullopt;
  // The negative kern draws both small numbers in under the slash.
  const Box kern = Box::blank(-0.08 * s);
  return Box::hbox({top->raise(0.33 * s), kern, glyphBox(e.main, e.info(n), s, slash), kern, *bottom})
      .decorate(std::nullopt, ctx.color);
}

std::optional<Box> uprightLetters(Engine& e, std::u16string_view text, const SymbolNode& n, const LayoutContext& ctx) {
  const auto b = plainGlyphs(e, text, n, ctx.scale());
  if (!b) return std::nullopt;
  return b->decorate(std::nullopt, ctx.color);
}

std::u16string romanNumeral(char32_t c) {
  static constexpr std::array<std::u16string_view, 16> numerals{u"I",  u"II",  u"III", u"IV", u"V",  u"VI",
                                                                u"VII", u"VIII", u"IX", u"X",  u"XI", u"XII",
                                                                u"L",  u"C",   u"D",   u"M"};
  // Expects U+2160 to U+217F. Both rows of sixteen start at a multiple of 16, so the remainder is
  // the index: U+2173 gives 3, IV, which the next step turns into iv.
  std::u16string r(numerals[c % 16]);
  if (c >= 0x2170)
    for (auto& ch : r) ch = static_cast<char16_t>(ch - u'A' + u'a');
  return r;
}

// The letters of the Arabic mathematical alphabets by their position in a block.
constexpr std::array<char16_t, 32> kArabicLetters{
    0x0627, 0x0628, 0x062C, 0x062F, 0x0647, 0x0648, 0x0632, 0x062D, 0x0637, 0x064A, 0x0643,
    0x0644, 0x0645, 0x0646, 0x0633, 0x0639, 0x0641, 0x0635, 0x0642, 0x0631, 0x0634, 0x062A,
    0x062B, 0x062E, 0x0630, 0x0636, 0x0638, 0x063A, 0x066E, 0x06BA, 0x06A1, 0x066F};

// The joiner or tatweel around a letter makes the shaper pick the block's letter form.
std::u16string arabicText(char32_t c) {
  // Blocks of 32 start at U+1EE00, so the remainder picks the letter and the quotient the form.
  // U+1EE21 is offset 33: letter 1, U+0628, in form 1, followed by a joiner.
  const char16_t letter = kArabicLetters[c % 32];
  switch ((c - 0x1EE00) / 32) {
    case 1:
      return {letter, 0x200D};
    case 2:
      return {0x200D, letter};
    case 3:
      return {letter, 0x0640};
    default:
      return {letter};
  }
}

}  // namespace

// Tries a wide form first, then single replacements, then the ranges for Roman numerals and Arabic
// letters. The result is empty both for characters without a substitute and when a glyph that a
// substitute needs is missing.
std::optional<Box> Engine::substitute(char32_t c, const SymbolNode& n, const LayoutContext& ctx) {
  if (auto f = wideForm(c)) return glyphOf(n, *f, ctx);
  switch (c) {
    case 0x037B:
    case 0x2184:
      return reflected('c', ctx, n);
    case 0x03FD:
    case 0x2183:
      return reflected('C', ctx, n);
    case 0x037F:
      return glyphOf(n, 'J', ctx);
    case 0x03F2:
      return glyphOf(n, 'c', ctx);
    case 0x03F3:
      return glyphOf(n, 'j', ctx);
    case 0x03F9:
      return glyphOf(n, 'C', ctx);
    case 0x2094:
      return subscriptLetter(*this, n, ctx);
    case 0x2150:
      return vulgarFraction(*this, u"1", u"7", n, ctx);
    case 0x2151:
      return vulgarFraction(*this, u"1", u"9", n, ctx);
    case 0x2152:
      return vulgarFraction(*this, u"1", u"10", n, ctx);
    case 0x215F:
      return vulgarFraction(*this, u"1", u"", n, ctx);
    case 0x2189:
      return vulgarFraction(*this, u"0", u"3", n, ctx);
    case 0x218A:
      return turned('2', ctx, n, true);
    case 0x218B:
      return turned('3', ctx, n, true);
    case 0x3000:
      return Box::blank(ctx.scale());
    default:
      break;
  }
  if (c >= 0x2160 && c <= 0x217F) return uprightLetters(*this, romanNumeral(c), n, ctx);
  if (c >= 0x1EE00 && c <= 0x1EEBB) return shapeText(arabicText(c), ctx.textFont, ctx, info(n));
  return std::nullopt;
}

// Builds the base from the first code point and adds the marks one after another, each placed
// against the result so far. cps must not be empty.
Box Engine::marked(const SymbolNode& n, const std::u32string& cps, const LayoutContext& ctx) {
  Box run = symbolOf(fromCodePoint(cps[0]), n.atom, n.span, ctx);
  const double s = ctx.scale();
  const MathFont& stix = MathFont::stixTwo();
  for (size_t i = 1; i < cps.size(); ++i) {
    const char32_t m = cps[i];
    if (isEnclosingMark(m)) {
      // The enclosure becomes the new base, so later marks are placed around the outline and not
      // the bare letter.
      run = enclosed(run, m, n, ctx);
      continue;
    }
    const MathFont* f = &main;
    int g = main.glyph(m);
    // The fallback is skipped when the main font is that same font, as the lookup would fail
    // again.
    if (g <= 0 && &main != &stix) {
      f = &stix;
      g = stix.glyph(m);
    }
    if (g <= 0) continue;
    const auto& mm = f->metrics(g);
    const Box mark = glyphBox(*f, info(n), s, g).decorate(std::nullopt, ctx.color);
    double x = 0, up = 0;
    if (isOverlayMark(m)) {
      x = run.width / 2 - (mm.inkLeft + mm.inkRight) / 2 * s;
    } else {
      // The base stores its accent position relative to its centre, the mark from its own origin.
      // With width 6, offset 0.5 and a mark accent of 0.2 em at s = 10, x is 3.5 - 2 = 1.5.
      x = run.width / 2 + run.topAccent - mm.topAccent * s;
      // Marks above sit on what is built so far; marks below stay where the font puts them.
      if (mm.height > 0.05) up = std::max(0.0, run.height - f->xHeight() * s);
    }
    std::vector<DisplayItem> list = run.list();
    const ItemList moved = mark.itemsAt(x, -up);
    list.insert(list.end(), moved->begin(), moved->end());
    // The width stays that of the base, so a wide mark does not push neighbours apart. Keeping the
    // italic correction and accent position lets the next mark align at the same point.
    Box next(run.width, std::max(run.height, mark.height + up), std::max(run.depth, mark.depth - up), run.italic,
             run.topAccent);
    run = next.withItems(std::move(list));
  }
  return run;
}

// Draws an outline around the box. Coordinates have y growing downward, so a height of 7 and a
// depth of 1 put the centre at cy = -3.
Box Engine::enclosed(const Box& b, char32_t mark, const SymbolNode& n, const LayoutContext& ctx) {
  const double s = ctx.scale();
  const double th = ctx.c(MathConstant::fractionRuleThickness), pad = 0.12 * s;
  const double w = b.width, h = b.height, d = b.depth;
  const double cx = w / 2 + pad, cy = (d - h) / 2;
  // Half the side of a square that holds the larger dimension of the base plus padding; the other
  // shapes are multiples of it.
  const double g = std::max(w / 2, (h + d) / 2) + pad;
  std::vector<PathCommand> path;
  // G and M are the outline's half width and half height. A shape that outgrows the square must
  // set them, because the final box is computed from them.
  double G = g, M = g;
  // Traces the square clockwise from the top left, with o as the corner radius; zero leaves out
  // the curves and gives sharp corners.
  auto square = [&](double o) {
    path.push_back(font::MoveTo{cx - g + o, cy - g});
    path.push_back(font::LineTo{cx + g - o, cy - g});
    if (o > 0) path.push_back(quarter(true, cx + g - o, cy - g, cx + g, cy - g + o));
    path.push_back(font::LineTo{cx + g, cy + g - o});
    if (o > 0) path.push_back(quarter(false, cx + g, cy + g - o, cx + g - o, cy + g));
    path.push_back(font::LineTo{cx - g + o, cy + g});
    if (o > 0) path.push_back(quarter(true, cx - g + o, cy + g, cx - g, cy + g - o));
    path.push_back(font::LineTo{cx - g, cy - g + o});
    if (o > 0) path.push_back(quarter(false, cx - g, cy - g + o, cx - g + o, cy - g));
    path.push_back(font::ClosePath{});
  };
  switch (mark) {
    case 0x20DD:
    case 0x20E0:
      G = M = 1.1 * g;
      path = circle(cx, cy, G);
      if (mark == 0x20E0) {
        // 0.7071 is the sine and cosine of 45 degrees, so the diagonal's ends lie on the circle.
        path.push_back(font::MoveTo{cx - 0.7071 * M, cy - 0.7071 * M});
        path.push_back(font::LineTo{cx + 0.7071 * M, cy + 0.7071 * M});
      }
      break;
    case 0x20DE:
      square(0);
      break;
    case 0x20E2:
      square(0.25 * g);
      break;
    case 0x20E3: {
      const double o = 0.25 * g;
      square(o);
      // The keycap gets an extra line slightly above its bottom side, shortened to stay clear of
      // the rounded corners.
      path.push_back(font::MoveTo{cx - g + o, cy + g - 0.15 * g});
      path.push_back(font::LineTo{cx + g - o, cy + g - 0.15 * g});
      break;
    }
    case 0x20DF:
      G = M = 1.4 * g;
      path = {font::MoveTo{cx, cy - M}, font::LineTo{cx + M, cy}, font::LineTo{cx, cy + M}, font::LineTo{cx - M, cy},
              font::ClosePath{}};
      break;
    default:  // U+20E4, the only other enclosing mark
      G = 1.5 * g;
      // The apex is M above the centre but the base only 0.75 * M below it; the box still reserves
      // M on both sides.
      M = 1.3 * g;
      path = {font::MoveTo{cx, cy - M}, font::LineTo{cx + G, cy + 0.75 * M}, font::LineTo{cx - G, cy + 0.75 * M},
              font::ClosePath{}};
      break;
  }
  // The line width is added on each side because the stroke extends beyond the path.
  const double W = 2 * (pad + std::max(w / 2, G - pad) + th);
  PathItem outline;
  outline.color = ctx.color;
  outline.info = info(n);
  outline.commands = std::move(path);
  outline.strokeWidth = th;
  outline.fill = false;
  // The base and the outline are shifted separately, so that both end up centred at W / 2; the
  // path was built around cx.
  std::vector<DisplayItem> list = *b.itemsAt((W - w) / 2, 0);
  list.push_back(translate(outline, W / 2 - cx, 0));
  Box r(W, std::max(h, M - cy + th), std::max(d, cy + M + th));
  return r.withItems(std::move(list));
}

std::optional<Box> Engine::reflected(char32_t c, const LayoutContext& ctx, const SymbolNode& n) {
  const int g = main.glyph(c);
  if (g <= 0) return std::nullopt;
  const auto& m = main.metrics(g);
  const double s = ctx.scale(), k = s / main.unitsPerEm();
  // Mirrors left to right: x becomes the advance minus x, so ink from 0.1 to 0.45 of a 0.5 em
  // advance lands at 0.05 to 0.4. The negative y scale is just the usual upright orientation.
  const GlyphSource src{&main, g, Affine{-k, 0, 0, -k, m.advance * s, 0}};
  return Box(m.advance * s, m.height * s, m.depth * s, 0, 0,
             std::make_shared<const std::vector<DisplayItem>>(1, PathItem::glyph(src, info(n), ctx.color)));
}

std::optional<Box> Engine::turned(char32_t c, const LayoutContext& ctx, const SymbolNode& n, bool mirror) {
  const int g = main.glyph(c);
  if (g <= 0) return std::nullopt;
  const auto& m = main.metrics(g);
  const double s = ctx.scale(), k = s / main.unitsPerEm();
  // A positive y scale turns the font's y-up outline upside down in the y-down item frame.
  const GlyphSource src{&main, g, Affine{mirror ? -k : k, 0, 0, k, mirror ? m.advance * s : 0, (m.depth - m.height) * s}};
  return Box(m.advance * s, m.height * s, m.depth * s, 0, 0,
             std::make_shared<const std::vector<DisplayItem>>(1, PathItem::glyph(src, info(n), ctx.color)));
}

// Draws a rounded corner from (a, b) to (c, d). The flag tells whether the curve leaves
// horizontally and arrives vertically or the reverse, which must match the straight sides it
// joins.
font::CubicTo Engine::quarter(bool horizontalFirst, double a, double b, double c, double d) {
  if (horizontalFirst) return {a + (c - a) * kArc, b, c, d + (b - d) * kArc, c, d};
  return {a, b + (d - b) * kArc, c + (a - c) * kArc, d, c, d};
}

// Four quarter arcs starting at the rightmost point; each ends where the next begins, so the
// outline closes without a gap.
std::vector<PathCommand> Engine::circle(double cx, double cy, double r) {
  const double k = kArc * r;
  return {font::MoveTo{cx + r, cy},
          font::CubicTo{cx + r, cy + k, cx + k, cy + r, cx, cy + r},
          font::CubicTo{cx - k, cy + r, cx - r, cy + k, cx - r, cy},
          font::CubicTo{cx - r, cy - k, cx - k, cy - r, cx, cy - r},
          font::CubicTo{cx + k, cy - r, cx + r, cy - k, cx + r, cy},
          font::ClosePath{}};
}

}  // namespace kolvane::layout::detail
