// Accents, over/under lines, braces with labels and extensible arrows.
#include <cmath>

#include "kolvane/layout/alphabets.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {

// The whole text must match a key: "^" gives U+0302, a longer text nothing. Callers then fall back
// to the character itself or, for stretchy marks, to a drawn shape.
std::optional<char32_t> combiningAccent(std::u16string_view t) {
  static const std::pair<std::u16string_view, char32_t> table[] = {
      {u"^", 0x302},      {u"\u02C7", 0x30C},  {u"~", 0x303},       {u"\u00B4", 0x301},  {u"`", 0x300},
      {u"\u02D9", 0x307}, {u"\u00A8", 0x308},  {u"\u20DB", 0x20DB}, {u"\u20DC", 0x20DC}, {u"\u02D8", 0x306},
      {u"\u02C9", 0x304}, {u"\u20D7", 0x20D7}, {u"\u02DA", 0x30A},  {u"\u02DD", 0x30B},  {u"\u00B8", 0x327},
      {u"\u02DB", 0x328}, {u".", 0x323},       {u"\u02CD", 0x331},  {u"_", 0x332},
  };
  for (const auto& [k, v] : table)
    if (k == t) return v;
  return std::nullopt;
}

std::shared_ptr<const std::vector<DisplayItem>> listOf(std::vector<DisplayItem> v) {
  return std::make_shared<const std::vector<DisplayItem>>(std::move(v));
}

}  // namespace

// The order of the cases matters: marks below leave first, then stretchy marks without a combining
// form and texts over one UTF-16 unit, and the rest is set as one glyph. The result keeps the
// base's width, so a wide accent overhangs its neighbours.
Box Engine::accent(const AccentNode& n, const LayoutContext& ctx) {
  // A braced single symbol counts as that symbol, so the accent finds its attachment point.
  const SymbolNode* baseSym = n.base ? n.base->as<SymbolNode>() : nullptr;
  if (const auto* r = n.base ? n.base->as<RowNode>() : nullptr; r && r->items.size() == 1 && r->items[0])
    baseSym = r->items[0]->as<SymbolNode>();
  const Box b = baseSym ? symbol(*baseSym, ctx.cramp()) : n.base ? nodeBox(*n.base, ctx.cramp()) : Box();
  const ItemInfo inf = info(n);
  if (n.under) return underAccent(n, b, ctx, inf);
  const auto table = combiningAccent(n.accent);
  if ((n.stretchy && !table) || n.accent.size() > 1) return overStretch(n, b, ctx, inf);
  const char32_t first = firstCodePoint(n.accent);
  // The combining glyph is tried before the character as written; if the font has neither, the
  // bare base is returned.
  int g = main.glyph(table ? *table : first);
  if (g <= 0) g = main.glyph(first);
  if (g <= 0) return b;
  const double s = ctx.scale();
  Box a = n.stretchy ? stretcher.horizontalScaled(g, inf, b.width, s) : stretcher.glyphBox(g, inf, s);
  // The accent rises only by the base's excess over accentBaseHeight: a base 0.7 high against 0.45
  // lifts it 0.25, one 0.3 high not at all. The stretcher takes no colour, so it is set here.
  a = a.raise(std::max(0.0, b.height - ctx.c(MathConstant::accentBaseHeight))).decorate(std::nullopt, ctx.color);
  // b.topAccent is an offset from the base's middle and counts for single symbols only; the mark's
  // own topAccent is measured from its glyph's left edge.
  double baseAttach = b.width / 2;
  if (baseSym) baseAttach += b.topAccent;
  double accAttach = a.width / 2;
  for (const auto& it : a.list())
    if (const auto* gi = std::get_if<GlyphItem>(&it)) {
      accAttach = main.metrics(gi->glyph).topAccent * s;
      break;
    }
  // skew counts eighteenths of an em. For a base 0.6 wide with topAccent 0.05, a mark attached at
  // 0.25 and no skew, x = 0.3 + 0.05 - 0.25 = 0.1.
  const double x = baseAttach + n.skew * s / 18 - accAttach;
  Box st = Box::vbox({{b, 0, 0}, {a, 0, x}}, b.width);
  return Box(b.width, std::max(b.height, a.height), b.depth, b.italic, b.topAccent, st.items);
}

Box Engine::underAccent(const AccentNode& n, const Box& b, const LayoutContext& ctx, const ItemInfo& inf) {
  const double gap = ctx.c(MathConstant::underbarVerticalGap);
  const double s = ctx.scale();
  Box mark;
  if (n.accent == u"underlinesegment") {
    mark = segment(ctx, inf, b.width);
  } else {
    const auto table = combiningAccent(n.accent);
    const char32_t f = firstCodePoint(n.accent);
    const char32_t t = table ? *table : f;
    int g;
    if (!n.stretchy) {
      g = main.glyph(t);
    } else {
      // A stretchy mark starts from the character as written and changes to the combining glyph
      // only if the font can stretch that one horizontally.
      g = main.glyph(f);
      if (t != f) {
        const int gt = main.glyph(t);
        if (gt > 0 && main.horizontalStretch(gt)) g = gt;
      }
    }
    if (g <= 0) g = main.glyph(f);
    if (g <= 0) return b;
    if (n.stretchy && !table)
      mark = arrowShape(n.accent, ctx, inf, b.width);
    else if (n.stretchy)
      mark = stretcher.horizontalScaled(g, inf, b.width, s);
    else
      mark = stretcher.glyphBox(g, inf, s);
  }
  // The mark's top lands half the gap below the base: depth 0.2, gap 0.1 and mark height 0.3 lower
  // it by 0.55. The lowered mark's depth then serves as the depth of the result.
  mark = mark.raise(-(b.depth + 0.5 * gap + mark.height)).decorate(std::nullopt, ctx.color);
  // The narrower of the two is moved right: a mark 1.0 wide under a base 0.6 wide gives e = -0.2,
  // so the base starts at 0.2 and the mark at 0.
  const double e = (b.width - mark.width) / 2;
  Box st = Box::vbox({{b, 0, std::max(0.0, -e)}, {mark, 0, std::max(0.0, e)}});
  return Box(std::max(b.width, mark.width), b.height, mark.depth, 0, 0, st.items);
}

// Works like underAccent, mirrored: the mark's bottom lies half the gap above the base, and its
// height after the raise becomes the height of the result.
Box Engine::overStretch(const AccentNode& n, const Box& b, const LayoutContext& ctx, const ItemInfo& inf) {
  const double gap = ctx.c(MathConstant::overbarVerticalGap);
  Box mark = n.accent == u"overlinesegment" ? segment(ctx, inf, b.width)
             : n.accent == u"widetriangle"  ? triangle(ctx, inf, b.width)
                                            : arrowShape(n.accent, ctx, inf, b.width);
  mark = mark.raise(b.height + 0.5 * gap + mark.depth).decorate(std::nullopt, ctx.color);
  const double e = (b.width - mark.width) / 2;
  Box st = Box::vbox({{b, 0, std::max(0.0, -e)}, {mark, 0, std::max(0.0, e)}});
  return Box(std::max(b.width, mark.width), mark.height, b.depth, 0, 0, st.items);
}

Box Engine::triangle(const LayoutContext& ctx, const ItemInfo& inf, double width) {
  const double th = ctx.c(MathConstant::overbarRuleThickness), s = ctx.scale();
  const double w = std::max(width, 0.5 * s);
  // The height grows with the width, from 0.24 em at the minimum width of 0.5 em to a ceiling of
  // 0.4 em from 2.5 em on.
  const double k = std::min(0.4, 0.08 * w / s + 0.2);
  auto ln = [&](double x1, double y1, double x2, double y2) {
    LineItem l;
    l.color = ctx.color;
    l.info = inf;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2, l.thickness = th;
    return DisplayItem(l);
  };
  // The ends are pulled in by half a thickness, so the bottom stroke rests on the baseline instead
  // of straddling it.
  return Box(w, k * s, 0, 0, 0,
             listOf({ln(0, -th / 2, w, -th / 2), ln(0, -th / 2, w / 2, -k * s + th / 2),
                     ln(w / 2, -k * s + th / 2, w, -th / 2)}));
}

Box Engine::segment(const LayoutContext& ctx, const ItemInfo& inf, double width) {
  const double th = ctx.c(MathConstant::overbarRuleThickness), t = 0.2 * ctx.scale();
  auto rect = [&](double x, double y, double w, double h) {
    RectItem r;
    r.color = ctx.color;
    r.info = inf;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return DisplayItem(r);
  };
  // The bar is centred in the 0.2 em height, and both end ticks lie inside the width.
  return Box(width, t, 0, 0, 0,
             listOf({rect(0, -t / 2 - th / 2, width, th), rect(0, -t, th, t), rect(width - th, -t, th, t)}));
}

Box Engine::line(const LineNode& n, const LayoutContext& ctx) {
  RectItem r;
  r.color = ctx.color;
  r.info = info(n);
  // The body is set cramped under an overline but not above an underline. With height 0.7, gap
  // 0.15, thickness 0.05 and extra 0.05 the rule's top is at -0.9 and the box is 0.95 high.
  if (n.over) {
    const Box b = n.body ? nodeBox(*n.body, ctx.cramp()) : Box();
    const double gap = ctx.c(MathConstant::overbarVerticalGap), th = std::max(0.0, ctx.c(MathConstant::overbarRuleThickness));
    const double extra = ctx.c(MathConstant::overbarExtraAscender);
    r.x = 0, r.y = -(b.height + gap + th), r.width = b.width, r.height = th;
    // The items of a box are shared and const, so the rule is appended to a copy.
    std::vector<DisplayItem> list = b.list();
    list.push_back(r);
    return Box(b.width, b.height + gap + th + extra, b.depth, 0, 0, listOf(std::move(list)));
  }
  const Box b = n.body ? nodeBox(*n.body, ctx) : Box();
  const double gap = ctx.c(MathConstant::underbarVerticalGap), th = std::max(0.0, ctx.c(MathConstant::underbarRuleThickness));
  const double extra = ctx.c(MathConstant::underbarExtraDescender);
  r.x = 0, r.y = b.depth + gap, r.width = b.width, r.height = th;
  std::vector<DisplayItem> list = b.list();
  list.push_back(r);
  return Box(b.width, b.height, b.depth + gap + th + extra, 0, 0, listOf(std::move(list)));
}

Box Engine::braceShape(const BraceNode& n, const LayoutContext& ctx, double width) {
  const int g = n.brace.empty() ? 0 : main.glyph(firstCodePoint(n.brace));
  // Without a glyph a blank of the body's width stands in, and the callers place the labels as
  // usual.
  if (g <= 0) return Box::blank(width);
  return stretcher.horizontalFit(g, info(n), width, ctx.scale()).decorate(std::nullopt, ctx.color);
}

Box Engine::brace(const BraceNode& n, const LayoutContext& ctx) {
  const Box b = n.body ? nodeBox(*n.body, ctx) : Box();
  Box shape = braceShape(n, ctx, b.width);
  if (n.over)
    shape = shape.raise(b.height + ctx.c(MathConstant::stretchStackGapBelowMin) + shape.depth);
  else
    shape = shape.raise(-(b.depth + ctx.c(MathConstant::stretchStackGapAboveMin) + shape.height));
  const double e = (b.width - shape.width) / 2;
  return Box::vbox({{b, 0, std::max(0.0, -e)}, {shape, 0, std::max(0.0, e)}}, std::max(b.width, shape.width));
}

Box Engine::braceWithLabel(const ScriptsNode& s, const BraceNode& n, const LayoutContext& ctx) {
  const Box r = brace(n, ctx);
  std::optional<Box> sup, sub;
  if (s.sup) sup = nodeBox(*s.sup, ctx.sup());
  if (s.sub) sub = nodeBox(*s.sub, ctx.sub());
  // A superscript on an under brace sits on the side away from the brace, so stackLimits places
  // both scripts. What remains is an over brace, or an under brace with at most a subscript.
  if (!n.over && sup) return stackLimits(r, &*sup, sub ? &*sub : nullptr, ctx, 0);
  const double W = std::max({r.width, sup ? sup->width : 0.0, sub ? sub->width : 0.0});
  std::vector<Box::Placed> placed{{r, 0, (W - r.width) / 2}};
  if (sup) {
    // The larger of the font's shift and the clearing distance wins: 0.6 against 0.9 + 0.1 + 0.05
    // raises the label by 1.05.
    const double shift =
        std::max(ctx.c(MathConstant::stretchStackTopShiftUp), r.height + ctx.c(MathConstant::stretchStackGapAboveMin) + sup->depth);
    placed.push_back({*sup, -shift, (W - sup->width) / 2});
  }
  if (sub) {
    const double shift =
        std::max(ctx.c(MathConstant::stretchStackBottomShiftDown), r.depth + ctx.c(MathConstant::stretchStackGapBelowMin) + sub->height);
    placed.push_back({*sub, shift, (W - sub->width) / 2});
  }
  return Box::vbox(placed, W);
}

// ---------------------------------------------------------------- arrows

Box Engine::extArrow(const ExtArrowNode& n, const LayoutContext& ctx) {
  std::optional<Box> above, below;
  if (n.above) above = nodeBox(*n.above, ctx.sup());
  if (n.below) below = nodeBox(*n.below, ctx.sub());
  const double L = std::max(above ? above->width : 0.0, below ? below->width : 0.0);
  const double s = ctx.scale();
  // The wider label gets 0.35 em on each side, with 1.5 em as the minimum: a 2 em label gives 2.7
  // em, a 0.5 em label 1.5 em.
  const double W = std::max(1.5 * s, L + 0.7 * s);
  const bool right = n.cmd == u"\\xrightequilibrium";
  const Box arrow = right || n.cmd == u"\\xleftequilibrium" ? unequalHarpoons(right, ctx, info(n), W)
                                                              : arrowShape(n.arrow, ctx, info(n), W);
  return stackArrow(arrow, above ? &*above : nullptr, below ? &*below : nullptr, ctx);
}

// An equilibrium that lies to one side: the harpoon towards that side runs the full width, the
// other one is half as long and centred under or over it (the arrow widens until the half is no
// shorter than the font's harpoon). The two stand as far apart as in the font's own pair of equal
// harpoons (0.2 em without one).
Box Engine::unequalHarpoons(bool rightLong, const LayoutContext& ctx, const ItemInfo& inf, double W) {
  const double s = ctx.scale();
  auto glyphBox = [&](char32_t c) -> std::optional<Box> {
    const int g = main.glyph(c);
    if (g <= 0) return std::nullopt;
    return stretcher.glyphBox(g, inf, s).decorate(std::nullopt, ctx.color);
  };
  const std::optional<Box> up = glyphBox(U'\u21C0'), down = glyphBox(U'\u21BD'), pair = glyphBox(U'\u21CC');
  W = std::max({W, up ? 2 * up->width : 0.0, down ? 2 * down->width : 0.0});
  // The short one is the font's own harpoon when half the width is about its size.
  auto harpoon = [&](const std::optional<Box>& own, std::u16string_view text, bool full) {
    // For a half width of 1 em, a font harpoon of 0.9 em or more is taken unchanged. It may be
    // narrower than the half, so the loop below centres by the box's real width.
    if (!full && own && own->width >= 0.9 * W / 2) return *own;
    return arrowShape(text, ctx, inf, full ? W : W / 2);
  };
  double d = 0.1 * s;
  if (pair && up) {
    // The pair's extra height over the single upper harpoon tells how far the font raises it.
    // Values outside 0 to 0.5 em are ignored; d applies both up and down, so the harpoons stand
    // 2·d apart.
    const double raised = pair->height - up->height;
    if (raised > 0 && raised < 0.5 * s) d = raised;
  }
  const Box upper = harpoon(up, u"\u21C0", rightLong);
  const Box lower = harpoon(down, u"\u21BD", !rightLong);
  std::vector<DisplayItem> list;
  for (const auto& [b, dy] : {std::pair<const Box&, double>{upper, -d}, {lower, d}}) {
    const ItemList moved = b.itemsAt((W - b.width) / 2, dy);
    list.insert(list.end(), moved->begin(), moved->end());
  }
  return Box(W, std::max(upper.height + d, lower.height - d), std::max(lower.depth + d, upper.depth - d), 0, 0,
             listOf(std::move(list)));
}

// The stretched glyph is used if it reaches 98% of W. Otherwise the shape is drawn: two rules for
// "=", else a shaft ending in the unstretched glyph.
Box Engine::arrowShape(std::u16string_view text, const LayoutContext& ctx, const ItemInfo& inf, double W) {
  const double s = ctx.scale();
  const char32_t c = firstCodePoint(text);
  const int g = text.empty() ? 0 : main.glyph(c);
  if (g > 0) {
    Box b = stretcher.horizontal(g, inf, W, s);
    if (b.width >= 0.98 * W) return b.decorate(std::nullopt, ctx.color);
  }
  const double th = ctx.c(MathConstant::fractionRuleThickness);
  auto rect = [&](double x, double y, double w, double h) {
    RectItem r;
    r.color = ctx.color;
    r.info = inf;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return DisplayItem(r);
  };
  if (text == u"=") {
    return Box(W, 0.1 * s + th, 0.1 * s + th, 0, 0, listOf({rect(0, -(0.1 * s + th), W, th), rect(0, 0.1 * s, W, th)}));
  }
  Box head = g > 0 ? stretcher.glyphBox(g, inf, s).decorate(std::nullopt, ctx.color) : Box();
  const double e = std::max(0.0, W - head.width);
  // The shaft runs one rule thickness into the head, so no seam shows between them.
  std::vector<DisplayItem> list{rect(0, -th / 2, e + th, th)};
  {
    const ItemList moved = head.itemsAt(e, 0);
    list.insert(list.end(), moved->begin(), moved->end());
  }
  return Box(W, std::max(head.height, th), std::max(head.depth, th), 0, 0, listOf(std::move(list)));
}

Box Engine::stackArrow(const Box& arrowIn, const Box* above, const Box* below, const LayoutContext& ctx) {
  // The arrow is centred first, because the label shifts build on its height and depth there. The
  // font's shifts count half as minimums: 0.6 / 2 against 0.4 + 0.1 + 0.05 gives 0.55.
  const Box arrow = centerOnAxis(arrowIn, ctx);
  const double W = std::max({arrow.width, above ? above->width : 0.0, below ? below->width : 0.0});
  std::vector<Box::Placed> placed{{arrow, 0, (W - arrow.width) / 2}};
  if (above) {
    const double shift =
        std::max(0.5 * ctx.c(MathConstant::stretchStackTopShiftUp), arrow.height + ctx.c(MathConstant::stretchStackGapAboveMin) + above->depth);
    placed.push_back({*above, -shift, (W - above->width) / 2});
  }
  if (below) {
    const double shift = std::max(0.5 * ctx.c(MathConstant::stretchStackBottomShiftDown),
                                  arrow.depth + ctx.c(MathConstant::stretchStackGapBelowMin) + below->height);
    placed.push_back({*below, shift, (W - below->width) / 2});
  }
  return Box::vbox(placed, W);
}

}  // namespace kolvane::layout::detail
