// Glyph substitutes, combining marks, synthetic and drawn symbols (stand-ins for now).
#include "layout/alphabets.h"
#include "layout/detail/engine.h"

namespace kolvane::layout::detail {

std::optional<Box> Engine::synthetic(char32_t, const SymbolNode&, const LayoutContext&) { return std::nullopt; }

std::optional<Box> Engine::substitute(char32_t c, const SymbolNode& n, const LayoutContext& ctx) {
  if (auto f = wideForm(c)) return glyphOf(n, *f, ctx);
  if (c == 0x3000) return Box::blank(ctx.scale());
  return std::nullopt;
}

Box Engine::marked(const SymbolNode& n, const std::u32string& cps, const LayoutContext& ctx) {
  // The base alone, marks placed over its centre from the main font where it has them.
  const Box base = symbolOf(fromCodePoint(cps[0]), n.atom, n.span, ctx);
  std::vector<DisplayItem> list = base.list();
  double h = base.height;
  for (size_t i = 1; i < cps.size(); ++i) {
    const int g = main.glyph(cps[i]);
    if (g <= 0) continue;
    Box m = stretcher.glyphBox(g, info(n), ctx.scale()).decorate(std::nullopt, ctx.color);
    {
      const ItemList moved = m.itemsAt((base.width - m.width) / 2, 0);
      list.insert(list.end(), moved->begin(), moved->end());
    }
    h = std::max(h, m.height);
  }
  Box r(base.width, h, base.depth);
  return r.withItems(std::move(list));
}

}  // namespace kolvane::layout::detail
