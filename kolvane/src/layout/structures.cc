// Fractions, radicals, scripts, large operators and limits.
#include <cmath>

#include "kolvane/layout/alphabets.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {
std::shared_ptr<const std::vector<DisplayItem>> one(DisplayItem it) {
  return std::make_shared<const std::vector<DisplayItem>>(1, std::move(it));
}
}  // namespace

// ---------------------------------------------------------------- fractions

Box Engine::frac(const FracNode& n, const LayoutContext& ctx0in, const Box* numerator, const Box* denominator) {
  const LayoutContext ctx = n.style ? ctx0in.withStyle(*n.style, false) : ctx0in;
  LayoutContext nc, dc;
  if (!n.continued) {
    nc = ctx.numerator();
    dc = ctx.denominator();
  } else {
    // Both parts of a continued fraction stay in display style, so nested levels do not shrink.
    // The denominator is cramped regardless of the context.
    nc = ctx.withStyle(MathStyle::display, ctx.cramped);
    dc = ctx.withStyle(MathStyle::display, true);
  }
  Box num = numerator ? *numerator : n.num ? nodeBox(*n.num, nc) : Box();
  Box den = denominator ? *denominator : n.den ? nodeBox(*n.den, dc) : Box();
  if (n.continued) {
    // Gives the numerator at least 0.3 em of depth and 0.7 em of height, so that rows of a
    // continued fraction keep an even spacing. withSize takes the depth first.
    num = num.withSize(std::max(num.depth, 0.3 * nc.scale()), std::max(num.height, 0.7 * nc.scale()));
  }
  const bool D = ctx.isDisplay();
  const double a = ctx.c(MathConstant::axisHeight);
  double t = 0;
  if (n.hasBar) t = n.bar ? ctx.length(*n.bar) : ctx.c(MathConstant::fractionRuleThickness);
  // A bar of zero thickness draws nothing but still uses the shifts and gaps of a barred fraction,
  // because the choice below depends on hasBar and not on t.
  if (t < 0) t = 0;
  double u, v;
  if (!n.hasBar) {
    u = ctx.c(D ? MathConstant::stackTopDisplayStyleShiftUp : MathConstant::stackTopShiftUp);
    v = ctx.c(D ? MathConstant::stackBottomDisplayStyleShiftDown : MathConstant::stackBottomShiftDown);
    const double gapMin = ctx.c(D ? MathConstant::stackDisplayStyleGapMin : MathConstant::stackGapMin);
    // The gap runs from the numerator's bottom to the denominator's top. With u = 0.7, depth 0.2,
    // height 0.7 and v = 0.35 it is 0.5 - 0.35 = 0.15; a minimum of 0.35 then moves each part away
    // by 0.1.
    const double gap = (u - num.depth) - (den.height - v);
    if (gap < gapMin) u += (gapMin - gap) / 2, v += (gapMin - gap) / 2;
  } else {
    u = ctx.c(D ? MathConstant::fractionNumeratorDisplayStyleShiftUp : MathConstant::fractionNumeratorShiftUp);
    v = ctx.c(D ? MathConstant::fractionDenominatorDisplayStyleShiftDown : MathConstant::fractionDenominatorShiftDown);
    const double numGap = ctx.c(D ? MathConstant::fractionNumDisplayStyleGapMin : MathConstant::fractionNumeratorGapMin);
    const double denGap = ctx.c(D ? MathConstant::fractionDenomDisplayStyleGapMin : MathConstant::fractionDenominatorGapMin);
    // The bar is centred on the axis, so its edges lie at a + t/2 and a - t/2. Each shift grows
    // until its part clears the nearer edge by the required gap; the two sides are independent,
    // unlike the split used without a bar.
    u = std::max(u, a + t / 2 + numGap + num.depth);
    v = std::max(v, den.height + denGap - a + t / 2);
  }
  const double W = std::max(num.width, den.width);
  const std::u16string_view align = n.align ? std::u16string_view(*n.align) : std::u16string_view();
  // The alignment moves the numerator only; the denominator stays centred. Any value other than l
  // or r centres the numerator too.
  const double nx = align == u"l" ? 0 : align == u"r" ? W - num.width : (W - num.width) / 2;
  Box stack = Box::vbox({{num, -u, nx}, {den, v, (W - den.width) / 2}}, W);
  if (t > 0) {
    RectItem r;
    r.color = ctx.color;
    r.info = info(n);
    // A rule is placed by its top edge, and y grows downward, hence the negated upper edge of the
    // bar.
    r.x = 0, r.y = -(a + t / 2), r.width = W, r.height = t;
    std::vector<DisplayItem> list = stack.list();
    list.push_back(r);
    stack = stack.withItems(std::move(list));
  }
  const double s = ctx.scale();
  auto side = [&](const std::optional<std::u16string>& d) {
    // A side without a delimiter still takes 0.12 em. fracFit subtracts twice this amount, so the
    // two numbers must change together.
    if (!d) return Box::blank(0.12 * s);
    return delimiter(*d, ctx, info(n), (D ? 2.39 : 1.01) * s);
  };
  return Box::hbox({side(n.left), stack, side(n.right)});
}

Box Engine::fracFit(const FracNode& n, const LayoutContext& ctxIn, double width) {
  const LayoutContext ctx = n.style ? ctxIn.withStyle(*n.style, false) : ctxIn;
  LayoutContext nc = n.continued ? ctx.withStyle(MathStyle::display, ctx.cramped) : ctx.numerator();
  LayoutContext dc = n.continued ? ctx.withStyle(MathStyle::display, true) : ctx.denominator();
  const double avail = width - 0.24 * ctx.scale();
  Box num = n.num ? brokenCentred(*n.num, nc, avail) : Box();
  Box den = n.den ? brokenCentred(*n.den, dc, avail) : Box();
  // Passes ctxIn rather than ctx, since frac applies the node's own style itself.
  return frac(n, ctxIn, &num, &den);
}

// ---------------------------------------------------------------- radicals

Box Engine::sqrt(const SqrtNode& n, const LayoutContext& ctx) {
  const Box b = n.body ? nodeBox(*n.body, ctx.cramp()) : Box();
  double theta = ctx.c(MathConstant::radicalRuleThickness);
  if (theta < 0) theta = 0;
  double phi = ctx.c(ctx.isDisplay() ? MathConstant::radicalDisplayStyleVerticalGap : MathConstant::radicalVerticalGap);
  const double size = b.height + b.depth + phi + theta;
  const int g = main.glyph(0x221A);
  Box sign = stretcher.vertical(g, info(n), size, ctx.scale());
  // A sign taller than needed shares its surplus: if 12 is needed and the sign measures 14, the
  // rule rises by 1 and the sign reaches 1 below the body.
  if (sign.height + sign.depth > size) phi += (sign.height + sign.depth - size) / 2;
  const double top = b.height + phi + theta;
  // Lifts the sign until its top meets the upper edge of the rule. This has to follow the change
  // of phi, on which top depends.
  sign = sign.raise(top - sign.height).decorate(std::nullopt, ctx.color);
  const double w = sign.width;
  RectItem r;
  r.color = ctx.color;
  r.info = info(n);
  r.x = w, r.y = -top, r.width = b.width, r.height = theta;
  std::vector<DisplayItem> list = sign.list();
  {
    const ItemList moved = b.itemsAt(w, 0);
    list.insert(list.end(), moved->begin(), moved->end());
  }
  list.push_back(r);
  // The extra ascender is empty space above the rule: it enlarges the box, while the rule stays at
  // top.
  Box rad(b.width + w, top + ctx.c(MathConstant::radicalExtraAscender), std::max(b.depth, sign.depth));
  rad = rad.withItems(std::move(list));
  if (!n.index) return rad;

  // Spacing nodes that adjust the degree are taken out of its row and summed as offsets instead of
  // being laid out. Their widths are eighteenths of an em, so 3 at a scale of 12 gives 2.
  const MathNode* index = n.index.get();
  double left = 0, up = 0;
  std::unique_ptr<BorrowedRow> rest;
  if (const auto* row = index->as<RowNode>()) {
    bool took = false;
    NodeList keep;
    for (const MathNode* c : kids(*row)) {
      const auto* sp = c->as<SpaceNode>();
      if (sp && (sp->role == SpaceRole::rootLeft || sp->role == SpaceRole::rootUp)) {
        (sp->role == SpaceRole::rootLeft ? left : up) += (sp->width ? sp->width->value : 0) / 18 * ctx.scale();
        took = true;
      } else {
        keep.push_back(c);
      }
    }
    if (took) {
      // The source row is left untouched; a borrowed copy without the adjusting nodes takes its
      // place. rest must live until the degree has been laid out, because index points into it.
      rest = std::make_unique<BorrowedRow>(keep, row->span, row->braced);
      index = rest.get();
    }
  }
  Box gb = nodeBox(*index, ctx.withStyle(MathStyle::scriptScript, ctx.cramped));
  const double kb = ctx.c(MathConstant::radicalKernBeforeDegree), ka = ctx.c(MathConstant::radicalKernAfterDegree);
  // This constant is a ratio, so it is read from the font directly and not scaled by the context.
  const double rr = main.constant(MathConstant::radicalDegreeBottomRaisePercent);
  const double H = sign.height, E = sign.depth;
  // The raise is measured from the bottom of the sign: with H = 10, E = 2 and a ratio of 0.6 the
  // degree's baseline lands 7.2 - 2 = 5.2 above the main baseline.
  gb = gb.raise(rr * (H + E) - E + up);
  // A is how far the degree pushes the root to the right. When the kern after it outweighs its
  // width, A is negative and B shifts everything back: kb = 1, width 2 and ka = -5 give A = -2 and
  // B = 2, so the root starts at 0 and the degree at 3. The left offset moves the degree alone.
  const double A = kb + gb.width + ka, B = A < 0 ? -A : 0;
  Box out = Box::vbox({{gb, 0, kb - left + B}, {rad, 0, A + B}}, b.width + w + A + B);
  return Box(out.width, std::max(rad.height, gb.height), std::max(rad.depth, gb.depth), 0, 0, out.items);
}

// Builds a root from a radical character and the node after it. A null result means that the node
// cannot be an operand, such as a relation, a closing fence or a space. The sign's text must start
// with U+221A, U+221B or U+221C, since anything but the first two gets the degree 4.
const MathNode* Engine::typedRadical(const SymbolNode& sign, const MathNode& next) {
  if (const auto* s = next.as<SymbolNode>()) {
    if (s->atom == AtomType::bin || s->atom == AtomType::rel || s->atom == AtomType::punct ||
        s->atom == AtomType::close)
      return nullptr;
  }
  if (next.as<BreakNode>() || next.as<LineBreakNode>() || next.as<CellColorNode>() || next.as<SpaceNode>())
    return nullptr;
  // The new nodes borrow `next` (and its base); they are released when the engine ends, see make().
  const char16_t c = sign.text[0];
  auto degree = [&]() -> NodePtr {
    if (c == 0x221A) return nullptr;
    auto r = std::make_unique<RowNode>(sign.span);
    r->items.push_back(std::make_unique<SymbolNode>(c == 0x221B ? u"3" : u"4", AtomType::ord, sign.span));
    return r;
  };
  auto borrowed = [](const MathNode* n) -> NodePtr { return std::make_unique<BorrowedRow>(NodeList{n}, n->span); };
  // Scripts on the operand belong to the root as a whole: a radical before x with superscript 2
  // becomes the square of the root of x. Only the base goes under the rule, and the scripts are
  // hung on a new node around the root. Operands with scripts in front are taken whole below.
  if (const auto* sc = next.as<ScriptsNode>(); sc && sc->base && !sc->presub && !sc->presup) {
    auto sq = std::make_unique<SqrtNode>(sign.span.cover(sc->base->span));
    sq->body = borrowed(sc->base.get());
    sq->index = degree();
    auto out = std::make_unique<ScriptsNode>(sign.span.cover(next.span));
    out->base = std::move(sq);
    if (sc->sub) out->sub = borrowed(sc->sub.get());
    if (sc->sup) out->sup = borrowed(sc->sup.get());
    return make(std::move(out));
  }
  auto sq = std::make_unique<SqrtNode>(sign.span.cover(next.span));
  sq->body = borrowed(&next);
  sq->index = degree();
  return make(std::move(sq));
}

// ---------------------------------------------------------------- scripts

namespace {
// Accepts null, so callers can pass an absent superscript directly.
bool isPrime(const MathNode* n) {
  const auto* s = n ? n->as<SymbolNode>() : nullptr;
  return s && s->prime && s->text == u"\u2032";
}
}  // namespace

// Attaches up to four scripts to a base. Operators with limits and braces with labels are handed
// to their own layouts first. A given baseBox takes the place of the base node; the result is then
// an ordinary atom and gets no glyph kerns, since no symbol is known.
Piece Engine::scripts(const ScriptsNode& n, const LayoutContext& ctx, const Box* baseBox) {
  const MathNode* B = baseBox ? nullptr : n.base.get();
  if (B) {
    if (const auto* o = B->as<OpNode>(); o && limitsApply(*o, ctx) && !n.presub && !n.presup)
      return Piece::makeAtom(limits(n, *o, ctx), AtomType::op, ctx);
    if (const auto* br = B->as<BraceNode>()) return Piece::makeAtom(braceWithLabel(n, *br, ctx), AtomType::op, ctx);
  }
  const AtomType cls = B ? typeOf(*B) : AtomType::ord;
  const auto* symB = B ? B->as<SymbolNode>() : nullptr;
  // A symbol base is its glyph box, without the italic-correction blank a row appends: the
  // superscript adds the correction itself and the subscript stays tucked under the letter.
  const bool glyphBase = symB && symB->text != u"\u3000";  // the ideographic space is glue
  Box b = baseBox ? *baseBox : glyphBase ? symbol(*symB, ctx) : B ? nodeBox(*B, ctx) : Box();
  const auto* opB = B ? B->as<OpNode>() : nullptr;
  const bool symbolBase = symB || (opB && opB->symbol);
  const double ic = b.italic;

  // Primes at the start of the superscript join the base at full size.
  std::optional<Box> sup, sub, psup, psub;
  bool supUnchanged = true;
  NodeList supKids;
  if (isPrime(n.sup.get()))
    supKids = {n.sup.get()};
  else if (const auto* r = n.sup ? n.sup->as<RowNode>() : nullptr)
    supKids = kids(*r);
  // Leading primes are set in the base's own style and become part of b, with the italic
  // correction inserted before them. Clearing supUnchanged keeps that correction from being added
  // again to the rest of the superscript. If there are only primes, sup stays empty and no
  // superscript shift applies.
  if (!supKids.empty() && isPrime(supKids[0])) {
    size_t k = 0;
    while (k < supKids.size() && isPrime(supKids[k])) ++k;
    const Box pr = row(NodeList(supKids.begin(), supKids.begin() + k), ctx);
    b = Box::hbox({b, Box::blank(symbolBase ? ic : 0), pr});
    supUnchanged = false;
    if (k < supKids.size()) sup = row(NodeList(supKids.begin() + k, supKids.end()), ctx.sup());
  } else if (n.sup) {
    sup = nodeBox(*n.sup, ctx.sup());
  }
  if (n.sub) sub = nodeBox(*n.sub, ctx.sub());
  if (n.presup) psup = nodeBox(*n.presup, ctx.sup());
  if (n.presub) psub = nodeBox(*n.presub, ctx.sub());

  double u = 0, v = 0;
  // A bare symbol takes its shifts from the font constants alone. Other bases hang their scripts
  // from their own edges: a height of 2 with a maximum drop of 0.25 starts u at 1.75.
  if (!(symB && supUnchanged)) {
    u = std::max(0.0, b.height - ctx.c(MathConstant::superscriptBaselineDropMax));
    v = std::max(0.0, b.depth + ctx.c(MathConstant::subscriptBaselineDropMin));
  }
  // Scripts in front and behind share u and v, so that they line up across the base; the larger
  // extent of each pair decides.
  const double supDepth = std::max(sup ? sup->depth : 0, psup ? psup->depth : 0);
  const double subHeight = std::max(sub ? sub->height : 0, psub ? psub->height : 0);
  const bool hasSup = sup || psup, hasSub = sub || psub;
  if (hasSup) {
    u = std::max(u, ctx.c(ctx.cramped ? MathConstant::superscriptShiftUpCramped : MathConstant::superscriptShiftUp));
    u = std::max(u, supDepth + ctx.c(MathConstant::superscriptBottomMin));
  }
  if (hasSub) {
    v = std::max(v, ctx.c(MathConstant::subscriptShiftDown));
    // The limit on the subscript's top applies only without a superscript; with one, the gap rule
    // below takes over.
    if (!hasSup) v = std::max(v, subHeight - ctx.c(MathConstant::subscriptTopMax));
  }
  if (hasSup && hasSub) {
    // With u = 0.4, depth 0.05, height 0.45 and v = 0.2 the gap is 0.35 - 0.25 = 0.1; a minimum of
    // 0.2 lowers the subscript to v = 0.3.
    const double gap = (u - supDepth) - (subHeight - v);
    if (gap < ctx.c(MathConstant::subSuperscriptGapMin)) v += ctx.c(MathConstant::subSuperscriptGapMin) - gap;
    // Then, if the superscript's bottom is too low, both scripts rise by the same amount, which
    // leaves the gap just set unchanged. The order matters, since v must be final before it is
    // shifted.
    const double e = ctx.c(MathConstant::superscriptBottomMaxWithSubscript) - (u - supDepth);
    if (e > 0) u += e, v -= e;
  }
  const double a = ctx.c(MathConstant::spaceAfterScript);
  std::vector<Box::Placed> placed;
  double x0 = 0;
  if (psup || psub) {
    // Scripts in front are aligned on the right, so the narrower one also touches the base.
    const double P = std::max(psup ? psup->width : 0, psub ? psub->width : 0);
    if (psup) placed.push_back({*psup, -u, P - psup->width});
    if (psub) placed.push_back({*psub, v, P - psub->width});
    x0 = P + a;
  }
  placed.push_back({b, 0, x0});
  const double x1 = x0 + b.width;
  double right = x1;
  if (sup) {
    const double k = symB ? mathKern(*symB, font::MathKernCorner::topRight, ctx, u) : 0;
    // The italic correction moves the superscript past the slant of a symbol. It is left out after
    // primes, where b already contains it.
    const double x = x1 + k + (symB && supUnchanged ? ic : 0);
    placed.push_back({*sup, -u, x});
    right = std::max(right, x + sup->width);
  }
  if (sub) {
    const double k = symB ? mathKern(*symB, font::MathKernCorner::bottomRight, ctx, -v) : 0;
    // For a symbol operator such as an integral the subscript moves back by the italic correction,
    // under the slanted stroke.
    const double x = (opB && opB->symbol) ? x1 - ic + k : x1 + k;
    placed.push_back({*sub, v, x});
    right = std::max(right, x + sub->width);
  }
  const double width = right + (sup || sub ? a : 0);
  Box out = Box::vbox(placed, width);
  // The italic correction is reported as zero, because it has already been used in placing the
  // scripts.
  return Piece::makeAtom(Box(out.width, out.height, out.depth, 0, 0, out.items), cls, ctx);
}

// Reads the font's kern for the styled letter, which may differ from that of the plain one. The
// height is converted to ems for the lookup and the kern back to a length. Characters the main
// font lacks get no kern.
double Engine::mathKern(const SymbolNode& sym, font::MathKernCorner corner, const LayoutContext& ctx, double height) {
  if (sym.text.empty()) return 0;
  const char32_t c = firstCodePoint(sym.text);
  const MathVariant v = ctx.mathFont ? variantFor(*ctx.mathFont, c) : defaultVariant(c);
  const int g = main.glyph(styledCodePoint(c, v));
  if (g <= 0) return 0;
  const double s = ctx.scale();
  return main.kernAt(g, corner, height / s) * s;
}

// ---------------------------------------------------------------- operators

Box Engine::op(const OpNode& n, const LayoutContext& ctx) {
  if (!n.symbol) {
    // A text configured for the command takes precedence over the operator's body.
    if (n.cmd) {
      auto it = options.operatorTexts.find(*n.cmd);
      if (it != options.operatorTexts.end()) return shapeText(it->second, TextFont{}, ctx, info(n));
    }
    Box b = n.body ? nodeBox(*n.body, withFont(ctx, FontCommand::mathrm)) : Box();
    return b.island(++islandCounter);
  }
  const SymbolNode* sym = n.body ? n.body->as<SymbolNode>() : nullptr;
  // A row holding a single symbol counts as that symbol, so grouping does not prevent the larger
  // display glyph.
  if (!sym && n.body)
    if (const auto* r = n.body->as<RowNode>(); r && r->items.size() == 1 && r->items[0])
      sym = r->items[0]->as<SymbolNode>();
  if (!sym) return n.body ? nodeBox(*n.body, ctx) : Box();
  if (sym->text.empty()) return symbol(*sym, ctx);
  const char32_t c = firstCodePoint(sym->text);
  const MathFont* f = &main;
  int g = main.glyph(c);
  if (g <= 0) {
    f = &MathFont::stixTwo();
    g = f->glyph(c);
  }
  if (g <= 0) return symbol(*sym, ctx);
  const auto st = f->verticalStretch(g);
  // In display style the first variant that reaches the minimum height is used, or the last one if
  // none does. Both values are in ems, so no scale is applied, and the minimum comes from the main
  // font even for a fallback glyph.
  if (ctx.isDisplay() && st && !st->variants.empty()) {
    const double minH = main.constant(MathConstant::displayOperatorMinHeight);
    int chosen = st->variants.back().first;
    for (const auto& [vg, adv] : st->variants)
      if (adv >= minH) {
        chosen = vg;
        break;
      }
    g = chosen;
  }
  const double s = ctx.scale();
  const Stretcher local(*f);
  // A glyph index has meaning only in its own font, so a fallback glyph needs a stretcher bound to
  // that font.
  const Stretcher& str = f == &main ? stretcher : local;
  Box b = str.glyphBox(g, info(n), s, true).decorate(std::nullopt, ctx.color);
  const auto& m = f->metrics(g);
  const double h = m.height + m.depth;
  // Small symbols without stretch data are enlarged to a total height of 1.4 em in display style
  // and 1 em elsewhere: a height of 0.7 in display gives k = 2. The h > 0 test also guards the
  // division.
  if (n.enlarge && h > 0 && h < 0.8 && !f->verticalStretch(g)) {
    const double k = (ctx.isDisplay() ? 1.4 : 1.0) / h;
    const double upm = f->unitsPerEm();
    const Affine tr{k * s / upm, 0, 0, -k * s / upm, 0, 0};
    PathItem p = PathItem::glyph(GlyphSource{f, g, tr}, info(n), ctx.color);
    b = Box(m.advance * k * s, m.height * k * s, m.depth * k * s, 0, 0, one(p));
  }
  return centerOnAxis(b, ctx);
}

bool Engine::limitsApply(const OpNode& n, const LayoutContext& ctx) {
  switch (n.limits) {
    case LimitsMode::automatic:
      return n.defaultLimits && ctx.isDisplay();
    case LimitsMode::limits:
      return true;
    case LimitsMode::noLimits:
      return false;
    case LimitsMode::displayLimits:
      return ctx.isDisplay();
  }
  return false;
}

Box Engine::limits(const ScriptsNode& s, const OpNode& n, const LayoutContext& ctx) {
  Box o = op(n, ctx);
  std::optional<Box> up, lo;
  if (s.sup) up = nodeBox(*s.sup, ctx.sup());
  if (s.sub) lo = nodeBox(*s.sub, ctx.sub());
  // Only symbol operators are slanted enough to offset their limits; named ones get centred
  // limits.
  const double italic = n.symbol ? o.italic : 0;
  Box r = stackLimits(o, up ? &*up : nullptr, lo ? &*lo : nullptr, ctx, italic);
  if (n.smash && r.width > o.width) {
    // Negative blanks cancel the overhang of wide limits on the chosen sides. An operator of width
    // 10 under a limit of 16 gives k = -3, so one side leaves a width of 13 and both leave 10.
    const double k = -(r.width - o.width) / 2;
    std::vector<Box> parts;
    if (n.smash->find(u'l') != std::u16string::npos) parts.push_back(Box::blank(k));
    parts.push_back(r);
    if (n.smash->find(u'r') != std::u16string::npos) parts.push_back(Box::blank(k));
    return Box::hbox(parts);
  }
  return r;
}

// Centres a base between optional limits, for operators as well as over and under nodes. A null
// limit adds neither space nor padding.
Box Engine::stackLimits(const Box& base, const Box* upper, const Box* lower, const LayoutContext& ctx, double italic) {
  const double W = std::max({base.width, upper ? upper->width : 0.0, lower ? lower->width : 0.0});
  const double eps = 0.1 * ctx.scale();
  std::vector<Box::Placed> placed{{base, 0, (W - base.width) / 2}};
  double needH = base.height, needD = base.depth;
  if (upper) {
    const double rise = std::max(ctx.c(MathConstant::upperLimitBaselineRiseMin), ctx.c(MathConstant::upperLimitGapMin) + upper->depth);
    // The rise counts from the top of the base, not its baseline. Half the italic correction moves
    // the upper limit right and the lower one left, following the slant: 0.4 gives 0.2 each way.
    placed.push_back({*upper, -(base.height + rise), (W - upper->width) / 2 + italic / 2});
    needH = base.height + rise + upper->height + eps;
  }
  if (lower) {
    const double drop = std::max(ctx.c(MathConstant::lowerLimitBaselineDropMin), ctx.c(MathConstant::lowerLimitGapMin) + lower->height);
    placed.push_back({*lower, base.depth + drop, (W - lower->width) / 2 - italic / 2});
    needD = base.depth + drop + lower->depth + eps;
  }
  Box st = Box::vbox(placed, W);
  // Adds the 0.1 em padding outside the limits; the maxima ensure that the box is never made
  // smaller than its contents.
  return st.withSize(std::max(st.depth, needD), std::max(st.height, needH));
}

Box Engine::overUnder(const OverUnderNode& n, const LayoutContext& ctx) {
  Box base = n.base ? nodeBox(*n.base, ctx) : Box();
  std::optional<Box> ov, un;
  if (n.over) ov = nodeBox(*n.over, ctx.sup());
  if (n.under) un = nodeBox(*n.under, ctx.sub());
  return stackLimits(base, ov ? &*ov : nullptr, un ? &*un : nullptr, ctx, 0);
}

}  // namespace kolvane::layout::detail
