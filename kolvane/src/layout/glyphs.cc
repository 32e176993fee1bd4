// The glyph chain: what one math character becomes.
#include "kolvane/layout/alphabets.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

// Turns a symbol's text into a box by trying ever less exact sources. Text with several visible
// code points is shaped as a whole or put together by composite, which sends single characters
// back through symbolOf; one visible character goes to glyphOf. That tries drawn dots, the main
// font, synthetic shapes and STIX Two before a substitute. The recursion ends because each step
// passes on fewer code points, or a plain dot in place of an ellipsis.
Box Engine::symbolOf(std::u16string text, AtomType cls, SourceSpan span, const LayoutContext& ctx) {
  SymbolNode* n = make(std::make_unique<SymbolNode>(std::move(text), cls, span));
  return symbol(*n, ctx);
}

Box Engine::symbol(const SymbolNode& n, const LayoutContext& ctx) {
  const std::u32string cps = codePoints(n.text);
  if (cps.empty()) return Box();
  if (cps.size() == 1) {
    if (isInvisible(cps[0])) return Box();
    if (auto b = glyphOf(n, cps[0], ctx)) return *b;
    return unsupported(n, ctx);
  }
  std::u32string visible;
  for (char32_t c : cps)
    if (!isInvisible(c)) visible.push_back(c);
  if (visible.empty()) return Box();
  // The whole text is shaped, invisible code points included, and only its first visible character
  // decides this.
  if (scriptOf(visible[0]) != 0) return shapeText(n.text, ctx.textFont, ctx, info(n));
  if (visible.size() > 1) return composite(n, visible, ctx);
  if (auto b = glyphOf(n, visible[0], ctx)) return *b;
  return unsupported(n, ctx);
}

// Needs at least two code points, since cps[1] is read at once. Marks after a base go to marked;
// U+0338 as the second code point is kept out of that, as it is drawn as a slash.
Box Engine::composite(const SymbolNode& n, const std::u32string& cps, const LayoutContext& ctx) {
  bool allMarks = cps[1] != 0x338;
  for (size_t i = 1; i < cps.size() && allMarks; ++i) allMarks = isCombiningMark(cps[i]);
  if (allMarks) return marked(n, cps, ctx);
  if (cps.size() == 2 && cps[1] == 0x338) {
    const Box base = symbolOf(fromCodePoint(cps[0]), n.atom, n.span, ctx);
    const Box slash = symbolOf(u"/", AtomType::ord, n.span, ctx);
    std::vector<DisplayItem> list = base.list();
    {
      // Centres the slash on the base: widths 0.8 and 0.5 give an offset of 0.15. A slash wider
      // than the base starts left of the origin, and the box keeps the base's width either way.
      const ItemList moved = slash.itemsAt((base.width - slash.width) / 2, 0);
      list.insert(list.end(), moved->begin(), moved->end());
    }
    Box r(base.width, std::max(base.height, slash.height), std::max(base.depth, slash.depth));
    return r.withItems(std::move(list)).decorate(std::nullopt, ctx.color);
  }
  std::vector<Box> parts;
  const double kern = -0.06 * ctx.scale();
  for (size_t i = 0; i < cps.size(); ++i) {
    if (i > 0) parts.push_back(Box::blank(kern));
    parts.push_back(symbolOf(fromCodePoint(cps[i]), n.atom, n.span, ctx));
  }
  return Box::hbox(parts);
}

Box Engine::dots(const SymbolNode& n, char32_t c, const LayoutContext& ctx) {
  const Box dot = symbolOf(c == 0x22EF ? u"\u22C5" : u".", AtomType::ord, n.span, ctx);
  const double s = ctx.scale(), mu = s / 18;
  if (c == 0x22EE) {
    Box st = Box::vbox({{dot, -0.8 * s, 0}, {dot, -0.4 * s, 0}, {dot, 0, 0}}, dot.width);
    // The dots sit at 0, 0.4 and 0.8 above the baseline, times the scale, with 0.6 more left free
    // above the top one. A dot 0.1 high at scale 1 gives a height of 1.5.
    return Box(dot.width, 0.8 * s + dot.height + 0.6 * s, 0, 0, 0, st.items);
  }
  if (c == 0x22F1) {
    return Box::hbox({Box::blank(mu), dot.raise(0.7 * s), Box::blank(2 * mu), dot.raise(0.4 * s), Box::blank(2 * mu),
                      dot.raise(0.1 * s), Box::blank(mu)});
  }
  const double k = ctx.displayOrText() ? 3 * mu : 0;
  return Box::hbox({dot, Box::blank(k), dot, Box::blank(k), dot});
}

Box Engine::unsupported(const SymbolNode& n, const LayoutContext& ctx) {
  return shapeText(n.text, ctx.textFont, ctx, info(n));
}

std::optional<Box> Engine::glyphOf(const SymbolNode& n, char32_t c, const LayoutContext& ctx) {
  if (c == 0x2026 || c == 0x22EE || c == 0x22EF || c == 0x22F1) return dots(n, c, ctx);
  const MathVariant v = ctx.mathFont ? variantFor(*ctx.mathFont, c) : defaultVariant(c);
  const char32_t styled = styledCodePoint(c, v);
  const double s = ctx.scale();
  const bool mirror = hasDirection(c, n.atom);
  int g = main.glyph(styled);
  // A font without the styled form still supplies the plain letter before other sources are tried.
  if (g <= 0 && styled != c) g = main.glyph(c);
  if (g > 0) {
    if (ctx.style == MathStyle::script)
      g = main.scriptVariant(g, 1);
    else if (ctx.style == MathStyle::scriptScript)
      g = main.scriptVariant(g, 2);
    return stretcher.glyphBox(g, info(n), s, mirror).decorate(std::nullopt, ctx.color);
  }
  if (auto b = synthetic(c, n, ctx)) return b;
  // Searching STIX Two again is pointless when it is the main font, and characters of a shaped
  // script skip it.
  if (&main == &MathFont::stixTwo() || scriptOf(c) != 0) return substitute(c, n, ctx);
  const MathFont& stix = MathFont::stixTwo();
  int sg = stix.glyph(styled);
  if (sg <= 0 && styled != c) sg = stix.glyph(c);
  if (sg <= 0) return substitute(c, n, ctx);
  const Stretcher st(stix);
  return st.glyphBox(sg, info(n), s, mirror).decorate(std::nullopt, ctx.color);
}

AtomType Engine::symbolAtom(const SymbolNode& n) {
  // Tests the first UTF-16 unit only, as a cheap filter. Surrogates lie above 0x2FFF, so
  // characters beyond the BMP get through to wideAtom, which sees the joined code point.
  if (n.atom != AtomType::ord || n.cmd || n.text.empty() || n.text[0] <= 0x2FFF) return n.atom;
  if (auto a = wideAtom(firstCodePoint(n.text))) return *a;
  return n.atom;
}

}  // namespace kolvane::layout::detail
