// Enclosures: frames, rounded boxes, circles, strikes, the cancel family, long division, actuarial
// and phasor marks, and overprinted layers.
#include <array>
#include <cmath>
#include <string_view>

#include "detail/enclose.h"
#include "detail/engine.h"

namespace kolvane::layout::detail {

using font::ClosePath;
using font::CubicTo;
using font::LineTo;
using font::MoveTo;
using font::QuadTo;

namespace {

constexpr double kKappa = 0.5522847498;  // cubic control distance of a quarter circle

bool has(const EncloseNode& n, std::u16string_view name) { return n.notation.count(std::u16string(name)) > 0; }

}  // namespace

// Looks through rows of one item, colours and fonts for a lone symbol. An empty row, a missing
// body or a second item makes it false. The cancel strokes use the answer to choose which way they
// stick out.
bool isCharacterBox(const MathNode& node) {
  if (node.as<SymbolNode>()) return true;
  if (const auto* r = node.as<RowNode>()) return r->items.size() == 1 && r->items[0] && isCharacterBox(*r->items[0]);
  if (const auto* c = node.as<ColorNode>()) return c->body && isCharacterBox(*c->body);
  if (const auto* f = node.as<FontNode>()) return f->body && isCharacterBox(*f->body);
  return false;
}

std::vector<PathCommand> roundedRect(double top, double width, double height, double radius) {
  // The radius is limited to half the shorter side, or opposite corners would run into each other.
  // A box 1 wide and 0.3 high asked for 0.2 gets 0.15.
  const double r = std::min(radius, std::min(width, height) / 2), k = kKappa * r;
  const double w = width, b = top + height;
  return {MoveTo{r, top},
          LineTo{w - r, top},
          CubicTo{w - r + k, top, w, top + r - k, w, top + r},
          LineTo{w, b - r},
          CubicTo{w, b - r + k, w - r + k, b, w - r, b},
          LineTo{r, b},
          CubicTo{r - k, b, 0, b - r + k, 0, b - r},
          LineTo{0, top + r},
          CubicTo{0, top + r - k, r - k, top, r, top},
          ClosePath{}};
}

// Four quarter arcs from the rightmost point, with the control distance scaled separately for each
// axis.
std::vector<PathCommand> ellipse(double cx, double cy, double rx, double ry) {
  const double kx = kKappa * rx, ky = kKappa * ry;
  return {MoveTo{cx + rx, cy},
          CubicTo{cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry},
          CubicTo{cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy},
          CubicTo{cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry},
          CubicTo{cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy},
          ClosePath{}};
}

// Returns the line followed by a filled head whose tip is the line's end. The head's size follows
// the context's scale and not the thickness. On a rightward line at scale 1, its back corners lie
// 0.18 behind the tip and 0.087 to each side.
std::vector<DisplayItem> arrowLine(const LayoutContext& ctx, std::optional<LatexColor> color, const ItemInfo& info,
                                   double x1, double y1, double x2, double y2, double thickness) {
  LineItem line;
  line.color = color;
  line.info = info;
  line.x1 = x1, line.y1 = y1, line.x2 = x2, line.y2 = y2;
  line.thickness = thickness;
  const double th = std::atan2(y2 - y1, x2 - x1), s = 0.2 * ctx.scale();
  PathItem head;
  head.color = color;
  head.info = info;
  head.fill = true;
  head.commands = {MoveTo{x2, y2}, LineTo{x2 - s * std::cos(th - 0.45), y2 - s * std::sin(th - 0.45)},
                   LineTo{x2 - s * std::cos(th + 0.45), y2 - s * std::sin(th + 0.45)}, ClosePath{}};
  return {line, head};
}

// The body's baseline is y = 0 with y downwards, and the frame spans 0 to W and -T to D. Items are
// painted in the order they are added: background, body, marks, and then the second layer or
// target.
Box Engine::enclose(const EncloseNode& n, const LayoutContext& ctx) {
  const Box body = n.body ? nodeBox(*n.body, ctx) : Box();
  const ItemInfo inf = info(n);
  const double m = ctx.scale();
  const double A = body.width, h = body.height, d = body.depth;

  const bool cancel = n.cancel;
  const bool single = cancel && n.body && isCharacterBox(*n.body);
  // Cancel strokes overshoot the body by 0.2 m, sideways for a longer body and up and down for a
  // single character. Other strikes end at the body's corners.
  const double overX = cancel && !single ? 0.2 * m : 0;
  const double overY = single ? 0.2 * m : 0;
  const double t = thick(n.rule ? ctx.length(*n.rule) : (cancel ? 0.046 : 0.04) * m);

  const bool longdiv = has(n, u"longdiv"), actuarial = has(n, u"actuarial");
  // Padding needs a surrounding shape or a background; without one a given pad has no effect.
  const bool padded = has(n, u"box") || has(n, u"roundedbox") || has(n, u"circle") || n.bg;
  const double p = padded ? (n.pad ? ctx.length(*n.pad) : 0.3 * m) : 0;
  const double side = padded ? p : longdiv ? 0.1 * m : 0;
  // Long division reserves room for its curve at the left. At scale 1, an unpadded body 1 wide and
  // 0.7 high gets L = 0.4, R = 0.1, W = 1.5 and T = 0.8.
  const double L = side + (longdiv ? 0.3 * m : 0);
  const double R = side + (actuarial ? 0.1 * m : 0);
  const double T = h + p + (longdiv || actuarial ? 0.1 * m : 0);
  const double D = d + p;
  const double W = L + A + R;
  const std::optional<LatexColor> color = n.border ? n.border : ctx.color;

  std::vector<DisplayItem> items;
  auto rect = [&](double x, double y, double w, double hh, std::optional<LatexColor> c) {
    RectItem r;
    r.color = c;
    r.info = inf;
    r.x = x, r.y = y, r.width = w, r.height = hh;
    items.push_back(r);
  };
  auto line = [&](double x1, double y1, double x2, double y2) {
    LineItem l;
    l.color = color;
    l.info = inf;
    l.x1 = x1, l.y1 = y1, l.x2 = x2, l.y2 = y2;
    l.thickness = t;
    items.push_back(l);
  };
  auto stroke = [&](std::vector<PathCommand> commands) {
    PathItem pi;
    pi.color = color;
    pi.info = inf;
    pi.commands = std::move(commands);
    pi.strokeWidth = t;
    items.push_back(std::move(pi));
  };
  // These four bars lie inside the frame's edges, so a thicker rule takes space from the padding
  // and does not enlarge the box.
  auto top = [&] { rect(0, -T, W, t, color); };
  auto bottom = [&] { rect(0, D - t, W, t, color); };
  auto leftSide = [&] { rect(0, -T, t, T + D, color); };
  auto rightSide = [&] { rect(W - t, -T, t, T + D, color); };

  // Added before the body, which would otherwise be covered.
  if (n.bg) rect(0, -T, W, T + D, n.bg);
  {
    const ItemList moved = body.itemsAt(L, 0);
    items.insert(items.end(), moved->begin(), moved->end());
  }
  // The notation set keeps no order of its own, so the names are drawn in this fixed order.
  static constexpr std::array<std::u16string_view, 16> kOrder = {
      u"box",      u"roundedbox", u"circle",      u"slash",       u"updiagonalstrike", u"downdiagonalstrike",
      u"horizontalstrike", u"verticalstrike", u"updiagonalarrow", u"actuarial", u"phasorangle", u"longdiv",
      u"top",      u"bottom",     u"left",        u"right"};
  // Names missing from the list draw nothing in this loop. Overprint is one of them and is handled
  // after it.
  for (const std::u16string_view name : kOrder) {
    if (!has(n, name)) continue;
    if (name == u"box") {
      top(), bottom(), leftSide(), rightSide();
    } else if (name == u"roundedbox") {
      stroke(roundedRect(-T, W, T + D, 0.2 * m));
    } else if (name == u"circle") {
      // The frame's middle is at (D - T) / 2, as T counts upwards: T = 1 and D = 0.4 give a centre
      // at -0.3 and a radius of 0.7. The outline is a true circle only when W equals T + D.
      stroke(ellipse(W / 2, (D - T) / 2, W / 2, (T + D) / 2));
    } else if (name == u"slash") {
      const Box slash = symbolOf(u"/", AtomType::ord, n.span, ctx.withColor(color)).decorate(std::nullopt, color);
      const ItemList placed = slash.itemsAt(L + (A - slash.width) / 2, 0);  // keep the list alive
      for (const DisplayItem& it : *placed) items.push_back(withInfo(it, inf));
    } else if (name == u"updiagonalstrike") {
      // Strikes span the body and leave out the padding, hence L and A where the frame's sides use
      // W.
      line(L - overX, d + overY, L + A + overX, -h - overY);
    } else if (name == u"downdiagonalstrike") {
      line(L - overX, -h - overY, L + A + overX, d + overY);
    } else if (name == u"horizontalstrike") {
      line(L, (d - h) / 2, L + A, (d - h) / 2);
    } else if (name == u"verticalstrike") {
      line(L + A / 2, -h, L + A / 2, d);
    } else if (name == u"updiagonalarrow") {
      for (DisplayItem& it : arrowLine(ctx, color, inf, L, d, L + A, -h, t)) items.push_back(std::move(it));
    } else if (name == u"actuarial") {
      top(), rightSide();
    } else if (name == u"phasorangle") {
      line(0, D, L + 0.4 * m, -T);
      bottom();
    } else if (name == u"longdiv") {
      top();
      // The control point lies 0.3 m to the right, but a quadratic curve reaches half of that. It
      // bulges by 0.15 m and stays within the room reserved at the left.
      stroke({MoveTo{0, -T}, QuadTo{0.3 * m, (D - T) / 2, 0, D}});
    } else if (name == u"top") {
      top();
    } else if (name == u"bottom") {
      bottom();
    } else if (name == u"left") {
      leftSide();
    } else if (name == u"right") {
      rightSide();
    }
  }

  // The second layer is centred over the body on the same baseline. A taller layer raises the
  // height or depth, while a wider one hangs over equally on both sides without changing the
  // width. The return keeps it from being set again as a target below.
  if (has(n, u"overprint") && n.to) {
    const Box layer = nodeBox(*n.to, ctx);
    const ItemList moved = layer.itemsAt(L + (A - layer.width) / 2, 0);
    items.insert(items.end(), moved->begin(), moved->end());
    return Box(W, std::max(T, layer.height), std::max(D, layer.depth)).withItems(std::move(items));
  }
  const Box frame = Box(W, T, D).withItems(std::move(items));
  if (!n.to) return frame;
  // The \cancelto target: script size, 0.05 em right of the frame, its bottom 0.1 em above the body.
  const Box target = nodeBox(*n.to, ctx.sup());
  // Minus the target's depth puts its bottom, not its baseline, at the wanted height. With h =
  // 0.7, a depth of 0.05 and scale 1, the baseline is at -0.85 and the bottom at -0.8.
  const double tx = W + 0.05 * m, ty = -(h + 0.1 * m + target.depth);
  std::vector<DisplayItem> all = frame.list();
  const ItemList moved = target.itemsAt(tx, ty);
  all.insert(all.end(), moved->begin(), moved->end());
  // The width now ends at the target's right edge. The target may rise above the frame but lies
  // above the body, so the depth stays D.
  return Box(tx + target.width, std::max(T, target.height - ty), D).withItems(std::move(all));
}

}  // namespace kolvane::layout::detail
