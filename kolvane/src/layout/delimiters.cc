// Delimiters of a given size, \big and friends, and \left ... \middle ... \right groups.
#include <cmath>

#include "kolvane/layout/alphabets.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {
char32_t delimiterCodePoint(std::u16string_view t) {
  if (t == u"\u2223") return '|';
  if (t == u"\u2225") return 0x2016;
  if (t == u"\u27E8") return 0x27E8;
  if (t == u"\u27E9") return 0x27E9;
  return firstCodePoint(t);
}
// An empty box gives false, so it is not taken for a stretchable drawing.
bool onlyStrokedPaths(const Box& b) {
  if (b.itemCount() == 0) return false;
  for (const auto& it : b.list()) {
    const auto* p = std::get_if<PathItem>(&it);
    if (!p || !p->strokeWidth) return false;
  }
  return true;
}
}  // namespace

// Stretches a glyph vertically to exactly `size` and leaves its width alone. The bottom ends up on
// the baseline, so the caller has to centre the box. Returns nothing for a glyph without vertical
// extent, which would mean dividing by zero.
std::optional<Box> Engine::stretchedGlyph(const MathFont& f, int glyph, const LayoutContext& ctx, const ItemInfo& inf,
                                          double size) {
  const auto& m = f.metrics(glyph);
  const double s = ctx.scale();
  if (m.height + m.depth <= 0) return std::nullopt;
  const double k = size / ((m.height + m.depth) * s);
  const double upm = f.unitsPerEm();
  // The minus sign turns the font's upward y into the layout's downward y. With height 0.7, depth
  // 0.3, scale 1 and size 2, k is 2 and the shift -0.6: the bottom lands at 0.6 - 0.6 = 0 and the
  // top at -1.4 - 0.6 = -2.
  const Affine tr{s / upm, 0, 0, -k * s / upm, 0, -k * m.depth * s};
  PathItem p = PathItem::glyph(GlyphSource{&f, glyph, tr}, inf, ctx.color);
  return Box(m.advance * s, size, 0, 0, 0, std::make_shared<const std::vector<DisplayItem>>(1, p));
}

// Scales about the vertical centre c, which stays fixed. Height 0.7 and depth 0.3 at size 2 give c
// = -0.2, f = 2, height 1.2 and depth 0.8. Items other than paths are left out, so callers check
// with onlyStrokedPaths() first.
Box Engine::stretchPaths(const Box& b, double size) {
  const double c = (b.depth - b.height) / 2;
  const double f = size / (b.height + b.depth);
  const Affine tr{1, 0, 0, f, 0, c - c * f};
  std::vector<DisplayItem> list;
  for (const auto& it : b.list())
    if (const auto* p = std::get_if<PathItem>(&it)) {
      PathItem q = *p;
      q.commands = tr.path(p->commands);
      list.push_back(q);
    }
  Box r(b.width, size / 2 - c, c + size / 2);
  return r.withItems(std::move(list));
}

// Looks for the delimiter in the main font, then in the fallback font, and last as a drawn symbol.
// Glyphs are centred on the axis; a symbol is centred only when it has been stretched.
Box Engine::delimiter(std::u16string_view text, const LayoutContext& ctx, const ItemInfo& inf, double size) {
  const double s = ctx.scale();
  if (text == u".") return Box::blank(0.12 * s);
  const char32_t c = delimiterCodePoint(text);
  std::optional<Box> box;
  if (const int g = main.glyph(c); g > 0) {
    box = stretcher.vertical(g, inf, size, s);
    // These three code points are stretched directly if the font has no vertical data for them and
    // the box falls more than a sixth short of the size.
    if ((c == 0x23AA || c == 0x23AE || c == 0x23D0) && size > 1.2 * (box->height + box->depth) &&
        !main.verticalStretch(g))
      if (auto sg = stretchedGlyph(main, g, ctx, inf, size)) box = sg;
  } else {
    const MathFont& f = MathFont::stixTwo();
    if (const int fg = f.glyph(c); fg > 0) {
      const Stretcher st(f);
      box = st.vertical(fg, inf, size, s);
      const auto con = f.verticalStretch(fg);
      if ((!con || con->parts.empty()) && size > 1.2 * (box->height + box->depth)) {
        // Starts from the last listed variant, if there is one, rather than from the base glyph.
        const int pick = con && !con->variants.empty() ? con->variants.back().first : fg;
        if (auto sg = stretchedGlyph(f, pick, ctx, inf, size)) box = sg;
      }
    }
  }
  if (!box) {
    Box sym = symbolOf(std::u16string(text), AtomType::ord, inf.span.value_or(SourceSpan(0, 0)), ctx);
    if (!onlyStrokedPaths(sym)) return sym;
    if (size > 1.2 * (sym.height + sym.depth)) return centerOnAxis(stretchPaths(sym, size), ctx);
    return sym;
  }
  return centerOnAxis(*box, ctx).decorate(std::nullopt, ctx.color);
}

Box Engine::delimSize(const DelimSizeNode& n, const LayoutContext& ctx) {
  static const double sizes[] = {0, 1.2, 1.8, 2.4, 3.0};
  // A size outside 0 to 4 is treated as 0, which asks for no minimum height.
  const int k = n.size >= 0 && n.size <= 4 ? n.size : 0;
  return delimiter(n.delim, ctx, info(n), sizes[k] * ctx.scale());
}

// Lays out the body first, because the delimiters' size depends on it, and fills in the middle
// delimiters afterwards.
Pieces Engine::leftRightPieces(const LeftRightNode& n, const LayoutContext& ctx) {
  Pieces body;
  std::vector<std::pair<size_t, const MiddleNode*>> middles;
  if (n.body) {
    for (const MathNode* k : kids(*n.body)) {
      if (const auto* m = k->as<MiddleNode>()) {
        middles.emplace_back(body.size(), m);
        // An empty placeholder keeps the position without adding to the measured height.
        body.push_back(Piece::makeAtom(Box(), AtomType::open, ctx));
      } else {
        Pieces tmp;
        pieces(*k, ctx, tmp);
        for (auto& p : tmp) body.push_back(std::move(p));
      }
    }
  }
  double H = 0, D = 0;
  for (const auto& p : body) H = std::max(H, p.box.height), D = std::max(D, p.box.depth);
  const double a = ctx.c(MathConstant::axisHeight);
  // Delimiters are centred on the axis, so the side reaching further from it decides. With H = 1,
  // D = 0.5 and a = 0.25, delta is 0.75.
  const double delta = std::max(H - a, D + a);
  // Small bodies are covered to 90.1%, large ones to all but half an em: at scale 1, delta 0.75
  // gives 1.3515 and delta 5 gives 9.5.
  const double size = std::max(0.901 * 2 * delta, 2 * delta - 0.5 * ctx.scale());
  for (const auto& [pos, m] : middles) {
    Piece p = Piece::makeAtom(delimiter(m->delim, ctx, info(*m), size), AtomType::open, ctx);
    body[pos] = std::move(p);
  }
  Pieces out;
  Piece l = Piece::makeAtom(delimiter(n.left, ctx, info(n), size), AtomType::open, ctx);
  // The opening +1 and the closing -1 cancel out across the group.
  l.level = 1;
  out.push_back(std::move(l));
  for (auto& p : body) out.push_back(std::move(p));
  Piece r = Piece::makeAtom(delimiter(n.right, ctx, info(n), size), AtomType::close, ctx);
  r.level = -1;
  out.push_back(std::move(r));
  return out;
}

Box Engine::leftRight(const LeftRightNode& n, const LayoutContext& ctx) {
  // Raised before the pieces are built, so the body is laid out as nested too.
  Restore<int> depth(rowDepth, rowDepth + 1);
  return assemble(leftRightPieces(n, ctx), ctx);
}

}  // namespace kolvane::layout::detail
