// Spaces, rules, axis centring, laps, phantoms, reflections, image placeholders, references,
// tags, errors and incomplete input.
#include <cmath>

#include "detail/engine.h"

namespace kolvane::layout::detail {

// In em; a font without a space glyph gives a third of an em.
double spaceAdvance(const MathFont& f) {
  const int g = f.glyph(0x20);
  return g > 0 ? f.metrics(g).advance : 0.3333;
}

Box Engine::space(const SpaceNode& n, const LayoutContext& ctx) {
  switch (n.role) {
    case SpaceRole::vertical:
      return Box();
    // A fill that draws something shows it 2 em wide where no line or cell widens it; the
    // other fills are blank there.
    case SpaceRole::dotFill:
    case SpaceRole::ruleFill:
    case SpaceRole::upBraceFill:
    case SpaceRole::downBraceFill:
    case SpaceRole::dotsForColumns:
      return fillBox(n, ctx);
    default:
      break;
  }
  if (n.spaceKind == SpaceKind::interword || n.spaceKind == SpaceKind::nonBreaking)
    return Box::blank(spaceAdvance(main) * ctx.scale());
  return Box::blank(n.width ? ctx.length(*n.width) : 0);
}

// Negative thicknesses become 0; NaN would fail the comparison, so it is tested for and passed
// through unchanged.
double Engine::thick(double x) { return x >= 0 || std::isnan(x) ? x : 0; }

Box Engine::rule(const RuleNode& n, const LayoutContext& ctx) {
  const double w = ctx.length(n.width);
  double h = ctx.length(n.height);
  if (h < 0) h = 0;
  const double s = n.shift ? ctx.length(*n.shift) : 0;
  RectItem r;
  r.color = ctx.color;
  r.info = info(n);
  // A positive shift lifts the rule, a negative one sinks it: height 0.5 and shift -0.1 give y =
  // -0.4, a box height of 0.4 and a depth of 0.1.
  r.x = 0, r.y = -(h + s), r.width = w, r.height = h;
  return Box(w, h + s, -s, 0, 0, std::make_shared<const std::vector<DisplayItem>>(1, r));
}

Box Engine::centerOnAxis(const Box& b, const LayoutContext& ctx) {
  // Height 0.7 and depth 0.1 have their middle at 0.3; with the axis at 0.25 the box is lowered by
  // 0.05, leaving 0.65 above and 0.15 below the baseline.
  return b.raise(ctx.c(MathConstant::axisHeight) - (b.height - b.depth) / 2);
}

Box Engine::lap(const LapNode& n, const LayoutContext& ctx) {
  Box b = n.body ? nodeBox(*n.body, ctx) : Box();
  // The result has no width, so the body hangs over: ending here for "left", centred for "center",
  // starting here for any other side.
  const double dx = n.side == u"left" ? -b.width : n.side == u"center" ? -b.width / 2 : 0;
  return Box(0, b.height, b.depth, 0, 0, b.itemsAt(dx, 0));
}

// The body is laid out only for its size and its items are dropped; the height flag governs the
// depth as well.
Box Engine::phantom(const PhantomNode& n, const LayoutContext& ctx) {
  Box b = n.body ? nodeBox(*n.body, ctx) : Box();
  return Box(n.width ? b.width : 0, n.height ? b.height : 0, n.height ? b.depth : 0);
}

namespace {
std::vector<PathCommand> mirrorCommands(const std::vector<PathCommand>& cmds, double w) {
  return Affine{-1, 0, 0, 1, w, 0}.path(cmds);
}
}  // namespace

// Mirrors at the box's middle: a left edge x becomes w - x - width, so with w = 2 a rectangle at
// 0.3 of width 0.5 moves to 1.2. Glyphs, text and images toggle a flag, as moving them does not
// mirror their shape. The source box is left unchanged.
Box Engine::reflect(const Box& b) {
  const double w = b.width;
  std::vector<DisplayItem> list;
  list.reserve(b.itemCount());
  for (const auto& it : b.list()) {
    list.push_back(std::visit(
        [w](const auto& x) -> DisplayItem {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, GlyphItem>)
            return x.withFlip(!x.flip, w - x.x - x.advance());
          else if constexpr (std::is_same_v<T, TextItem> || std::is_same_v<T, ImageItem>)
            return x.withReflected(!x.reflected, w - x.x - x.width);
          else if constexpr (std::is_same_v<T, RectItem>) {
            T r = x;
            r.x = w - x.x - x.width;
            return r;
          } else if constexpr (std::is_same_v<T, LineItem>) {
            T r = x;
            r.x1 = w - x.x1, r.x2 = w - x.x2;
            return r;
          } else {
            T r = x;
            r.commands = mirrorCommands(x.commands, w);
            // The source is mapped by the same transform as the commands, so the two stay in step.
            if (r.source) r.source = r.source->mapped(Affine{-1, 0, 0, 1, w, 0});
            return r;
          }
        },
        it));
  }
  Box r(b.width, b.height, b.depth);
  return r.withItems(std::move(list));
}

Box Engine::graphics(const GraphicsNode& n, const LayoutContext& ctx) {
  const double w = n.width ? ctx.length(*n.width) : ctx.scale();
  const std::optional<double> t = n.totalheight ? std::optional<double>(ctx.length(*n.totalheight)) : std::nullopt;
  // Height falls back to totalheight and then to the width. Depth is what totalheight has beyond
  // height: 1.0 against 0.6 gives 0.4; with only totalheight given it is 0.
  const double h = n.height ? ctx.length(*n.height) : t ? *t : w;
  const double d = t && *t - h > 0 ? *t - h : 0;
  ImageItem im;
  im.info = info(n);
  im.source = n.src;
  im.x = 0, im.y = -h, im.width = w, im.height = h + d;
  im.alt = n.alt;
  return Box(w, h, d, 0, 0, std::make_shared<const std::vector<DisplayItem>>(1, im));
}

Box Engine::ref(const RefNode& n, const LayoutContext& ctx) {
  auto it = options.referenceTexts.find(n.name);
  const std::u16string text = it != options.referenceTexts.end() ? it->second : u"??";
  if (!n.eq || !parse.tagForm()) return shapeText(n.eq ? u"(" + text + u")" : text, TextFont{}, ctx, info(n));
  // formed takes a row, so the reference text is wrapped in a new one; the node is handed over to
  // make, and the returned pointer is used from then on.
  auto content = std::make_unique<RowNode>(n.span);
  content->items.push_back(std::make_unique<TextNode>(text, n.span));
  const RowNode* row = make(std::move(content));
  return formed(*row, ctx.textModeHere(), n);
}

Box Engine::tagBox(const TagNode& n, const LayoutContext& ctx) {
  LayoutContext c = ctx.withStyle(MathStyle::text, ctx.cramped);
  c.textMode = true;
  if (!n.body) return Box();
  // A starred tag is set without the tag form or parentheses.
  if (n.starred) return textGroup(*n.body, c);
  return formed(*n.body, c, n);
}

// Without a tag form the content gets plain parentheses; with one, left, content and right are
// joined in that order, absent sides adding nothing.
Box Engine::formed(const RowNode& content, const LayoutContext& ctx, const MathNode& node) {
  const TagForm* form = parse.tagForm();
  if (!form) {
    return Box::hbox({shapeText(u"(", TextFont{}, ctx, info(node)), textGroup(content, ctx),
                      shapeText(u")", TextFont{}, ctx, info(node))});
  }
  std::vector<Box> parts;
  if (form->left) parts.push_back(textGroup(*form->left, ctx));
  if (form->font && form->font->size() > 1) {
    parts.push_back(textGroup(content, withFont(ctx, form->fontCommand)));
  } else {
    parts.push_back(textGroup(content, ctx));
  }
  if (form->right) parts.push_back(textGroup(*form->right, ctx));
  return Box::hbox(parts);
}

Box Engine::error(const ErrorNode& n, const LayoutContext& ctx) {
  // An empty raw text still shows, as a question mark.
  Box b = shapeText(n.raw.empty() ? u"?" : n.raw, TextFont{}, ctx, info(n));
  return b.decorate(std::nullopt, LatexColor{0xFFCC0000});
}

Box Engine::incomplete(const MathNode&, const LayoutContext&) { return Box(); }

}  // namespace kolvane::layout::detail
