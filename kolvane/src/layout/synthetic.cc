// Symbols that the math fonts lack, drawn as paths at the current size and colour. Shapes are
// written in a drawing frame with y up from the baseline and turned into item coordinates
// (y down) by `up`; circles from Engine::circle are made in item coordinates directly.
// Nothing is cached: every call builds a new box.
#include <cmath>
#include <numbers>

#include "detail/engine.h"

namespace kolvane::layout::detail {

namespace {

using Commands = std::vector<PathCommand>;
// Both mirrored shapes and angle-based shapes work in radians with y up, so a positive angle here
// turns counterclockwise on the page until `up` flips the result.
constexpr double kPi = std::numbers::pi;

// Every y negated, control points included.
Commands up(Commands cs) {
  // The list is taken by value, so a caller that passes `p.cs` keeps its own unflipped copy. A
  // path must go through here exactly once, since a second pass would turn it upside down again.
  for (auto& c : cs) {
    std::visit(
        [](auto& p) {
          using T = std::decay_t<decltype(p)>;
          // ClosePath matches none of the branches and passes through unchanged, as it has no
          // coordinates. A new command type with coordinates would also pass through silently
          // until it gets a branch here.
          if constexpr (std::is_same_v<T, font::MoveTo> || std::is_same_v<T, font::LineTo>) {
            p.y = -p.y;
          } else if constexpr (std::is_same_v<T, font::QuadTo>) {
            p.y1 = -p.y1;
            p.y = -p.y;
          } else if constexpr (std::is_same_v<T, font::CubicTo>) {
            p.y1 = -p.y1;
            p.y2 = -p.y2;
            p.y = -p.y;
          }
        },
        c);
  }
  return cs;
}

// Every x replaced by width - x.
Commands mirrored(Commands cs, double width) {
  // This works on x alone, so it can run before or after `up`. With width 0.3, a point at x = 0.11
  // lands at 0.19 and the point at 0 lands on the right edge. The direction of travel is reversed
  // too, which would matter for overlapping filled shapes but not for the stroked ones that use it
  // here.
  for (auto& c : cs) {
    std::visit(
        [width](auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, font::MoveTo> || std::is_same_v<T, font::LineTo>) {
            p.x = width - p.x;
          } else if constexpr (std::is_same_v<T, font::QuadTo>) {
            p.x1 = width - p.x1;
            p.x = width - p.x;
          } else if constexpr (std::is_same_v<T, font::CubicTo>) {
            p.x1 = width - p.x1;
            p.x2 = width - p.x2;
            p.x = width - p.x;
          }
        },
        c);
  }
  return cs;
}

// Commands in the drawing frame that remember the current point for quarter arcs.
struct Pen {
  Commands cs;
  // The current point that `quarter` starts from. Each drawing step must update it together with
  // `cs`, or the next arc would begin somewhere other than where the path ends.
  double x = 0, y = 0;
  Pen& move(double nx, double ny) {
    cs.push_back(font::MoveTo{nx, ny});
    x = nx;
    y = ny;
    return *this;
  }
  Pen& line(double nx, double ny) {
    cs.push_back(font::LineTo{nx, ny});
    x = nx;
    y = ny;
    return *this;
  }
  Pen& cubic(double x1, double y1, double x2, double y2, double nx, double ny) {
    cs.push_back(font::CubicTo{x1, y1, x2, y2, nx, ny});
    x = nx;
    y = ny;
    return *this;
  }
  // A quarter arc from the current point: horizontal-first leaves horizontally.
  Pen& quarter(bool horizontalFirst, double nx, double ny) {
    // The old x and y are the start of the arc, so they are overwritten only after this call.
    cs.push_back(Engine::quarter(horizontalFirst, x, y, nx, ny));
    x = nx;
    y = ny;
    return *this;
  }
  Pen& close() {
    // The current point stays at the last drawn point and does not return to the start of the
    // subpath. Begin the next subpath with `move` before drawing an arc.
    cs.push_back(font::ClosePath{});
    return *this;
  }
};

// The measures and the item making of one symbol.
class Drawer {
 public:
  Drawer(Engine& e, const SymbolNode& n, const LayoutContext& ctx)
      : e_(e), ctx_(ctx), inf_(e.info(n)), s(ctx.scale()), u(s / 18), A(ctx.c(MathConstant::axisHeight)),
        T(ctx.c(MathConstant::fractionRuleThickness)) {}

  std::optional<Box> draw(char32_t c, const SymbolNode& n);

 private:
  Engine& e_;
  // Held by reference, as is the engine, so a Drawer must not outlive the call that supplied them.
  const LayoutContext& ctx_;
  const ItemInfo inf_;
  // The declaration order counts: `u` is initialised from `s`, so `s` has to come first. `s` is
  // the scale of the context, `u` an eighteenth of it, `A` the axis height and `T` the fraction
  // rule thickness; the shapes below are expressed in these four.
  const double s, u, A, T;

  // A path is either stroked or filled. An empty `stroke` means fill, and any given value, even 0,
  // means an outline of that width. The commands must already be in item coordinates.
  PathItem item(Commands cs, std::optional<double> stroke) const {
    PathItem p;
    p.color = ctx_.color;
    p.info = inf_;
    p.commands = std::move(cs);
    p.strokeWidth = stroke;
    p.fill = !stroke;
    return p;
  }
  // Uses the same 1.2 T as the default of `strokedBox`, so symbols made either way have matching
  // line weight. It does not flip y; the caller passes the result of `up`.
  PathItem stroked(Commands itemCommands) const { return item(std::move(itemCommands), 1.2 * T); }
  static Box boxOf(double w, double h, double d, std::vector<DisplayItem> items) {
    return Box(w, h, d, 0, 0, std::make_shared<const std::vector<DisplayItem>>(std::move(items)));
  }
  Box withItem(double w, double h, double d, PathItem p) const { return boxOf(w, h, d, {std::move(p)}); }

  // The box of a stroked path in the drawing frame: height and depth from its y extent.
  Box strokedBox(const Commands& cs, double width, std::optional<double> stroke = std::nullopt) const {
    // This value serves both the measuring and the drawing, so the box and the ink agree on the
    // line width.
    const double t = stroke ? *stroke : 1.2 * T;
    // Starting from 0 keeps the baseline inside the box: a path that lies wholly above it gets
    // bottom = 0 and not its own lowest point.
    double top = 0, bottom = 0;
    // Control points are measured like end points. A Bézier curve stays within the hull of its
    // control points, so the box can come out too tall for a curve but not too short.
    auto take = [&](double y) {
      top = std::max(top, y);
      bottom = std::min(bottom, y);
    };
    for (const auto& c : cs) {
      std::visit(
          [&](const auto& p) {
            using Cmd = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<Cmd, font::MoveTo> || std::is_same_v<Cmd, font::LineTo>) {
              take(p.y);
            } else if constexpr (std::is_same_v<Cmd, font::QuadTo>) {
              take(p.y1);
              take(p.y);
            } else if constexpr (std::is_same_v<Cmd, font::CubicTo>) {
              take(p.y1);
              take(p.y2);
              take(p.y);
            }
          },
          c);
    }
    // Half the stroke sticks out on each side. With top = 0.8, bottom = -0.1 and t = 0.04 the
    // height is 0.82 and the depth 0.12. The depth is therefore at least t / 2 even for a shape
    // above the baseline. The width is taken as given, so callers leave their own side space for
    // the stroke.
    return withItem(width, top + t / 2, std::max(0.0, t / 2 - bottom), item(up(cs), t));
  }

  Box hook(bool left) const {
    const double w = 0.3 * s, r = 0.11 * s;
    Pen p;
    // The path runs left along the axis, then bends up through two quarter arcs that meet at x =
    // 0, and ends in an upper arm at A + 2r. That arm stops at 0.6 w = 0.18 s, so it is shorter
    // than the lower one.
    p.move(w, A).line(r, A).quarter(true, 0, A + r).quarter(false, r, A + 2 * r).line(0.6 * w, A + 2 * r);
    return strokedBox(left ? p.cs : mirrored(p.cs, w), w);
  }

  Box bracePiece(bool mirror, bool upward) const {
    const double t = 0.08 * s, b = 0.2 * s, w = 0.45 * s;
    Pen p;
    // Starting at t / 2 puts the outer edge of the stroke exactly on x = 0. The straight part lies
    // on the baseline and runs to the full width without side space, so that a neighbouring piece
    // or rule can join it. With `upward` the box is 0.24 s high and 0.04 s deep; without it the
    // two values swap.
    p.move(t / 2, upward ? b : -b).quarter(false, b + t / 2, 0).line(w, 0);
    return strokedBox(mirror ? mirrored(p.cs, w) : p.cs, w, t);
  }

  Box pentastar() const {
    // The centre is at height R, so the upright arm ends at 2R = A + 6u. The two lowest arms, at
    // 234 and 306 degrees, end about 0.19 R above the baseline.
    const double R = (A + 6 * u) / 2, cx = 7 * u;
    Pen p;
    for (int i = 0; i < 5; ++i) {
      const double th = kPi / 2 + 2 * kPi * i / 5;
      p.move(cx, R).line(cx + R * std::cos(th), R + R * std::sin(th));
    }
    return strokedBox(p.cs, 14 * u, 0.8 * T);
  }

  Box atariBox() const {
    const double H = 0.694 * s, W = 0.7333333333333333 * H, d = W / 2, e = H / 2;
    // The corner triangles and the middle diamond have parallel slanted edges. F moves each edge
    // 0.075 W away from the line that joins the midpoints of two neighbouring sides, which leaves
    // an even empty band 0.15 W wide between them.
    const double F = 0.075 * W * std::sqrt(d * d + e * e), gx = d - F / e, gy = e - F / d;
    Pen p;
    // Each row holds a corner and the signs that point from it into the box, so one formula serves
    // all four triangles. Their winding differs from corner to corner, which does no harm because
    // the filled parts do not overlap.
    const double corners[4][4] = {{0, 0, 1, 1}, {W, 0, -1, 1}, {W, H, -1, -1}, {0, H, 1, -1}};
    for (const auto& k : corners) p.move(k[0], k[1]).line(k[0] + k[2] * gx, k[1]).line(k[0], k[1] + k[3] * gy).close();
    p.move(d - gx, e).line(d, e - gy).line(d + gx, e).line(d, e + gy).close();
    return withItem(W, H, 0, item(up(p.cs), std::nullopt));
  }

  Box veryHighFrequency() const {
    // The distance between neighbouring curves. The middle one swings around the axis itself and
    // the other two lie g above and below it.
    const double g = (A + 0.04 * s) / 3;
    Pen p;
    for (double off : {-g, 0.0, g}) {
      // One full sine period from x = u to 13u, drawn as 32 straight pieces of 0.375u. The first
      // point uses `move` so that the three curves stay separate subpaths.
      for (int k = 0; k <= 32; ++k) {
        const double x = u + 12 * u * k / 32, y = A + off + 0.45 * A * std::sin(2 * kPi * k / 32);
        if (k == 0)
          p.move(x, y);
        else
          p.line(x, y);
      }
    }
    return strokedBox(p.cs, 14 * u);
  }

  Box hexastar(bool vertical) const {
    // R is chosen so that the star is 2.3 A across the flat direction: 2R is about 2.656 A, and
    // times cos 30 degrees gives 2.3 A. That is why the upright form needs a width of 2.3 A and
    // the lying form about 2.65 A, each with u of side space.
    const double W = (vertical ? 2.3 * A : 2.65 * A) + 2 * u, cx = W / 2, R = 2.3 * A / std::sqrt(3.0);
    Pen p;
    for (int i = 0; i < 3; ++i) {
      const double th = i * kPi / 3 + (vertical ? kPi / 2 : 0);
      p.move(cx - R * std::cos(th), A - R * std::sin(th)).line(cx + R * std::cos(th), A + R * std::sin(th));
    }
    return strokedBox(p.cs, W, 0.8 * T);
  }

  Box halfCircle(bool left) const {
    const double r = 6 * u, c = 7 * u, xb = left ? c - r : c + r;
    Pen p;
    // The straight edge goes down and the two arcs lead back up through (xb, A). Since only xb
    // depends on `left`, both halves have the same straight edge in the middle of the box.
    p.move(c, A + r).line(c, A - r).quarter(true, xb, A).quarter(false, c, A + r);
    return strokedBox(p.cs, 14 * u, 0.8 * T);
  }

  Box bell() const {
    // Everything is laid out symmetrically about c: e1 and e2 are the sides of the body and add up
    // to W, as do the outer edges u and W - u. A change on one side needs its counterpart in the
    // two cubics of the other.
    const double W = 1.7 * A + u, c = W / 2, e1 = u + (c - u) / 3, e2 = W - e1;
    const double y0 = 1.5 * u, y1 = 1.5 * u + 0.06 * s, top = 1.9 * A;
    const double f = (y1 + top) / 2, g = f - (f - y1) / 2, h = f + 0.55 * (top - f);
    Pen p;
    p.move(u, y0).line(u, y1);
    p.cubic(u + 0.8 * (e1 - u), y1, e1, g, e1, f);
    p.cubic(e1, h, c - 0.6 * (c - e1), top, c, top);
    p.cubic(c + 0.6 * (e2 - c), top, e2, h, e2, f);
    p.cubic(e2, g, W - u - 0.8 * (W - u - e2), y1, W - u, y1);
    p.line(W - u, y0).close();
    Commands cs = up(p.cs);
    // The circle is already in item coordinates, where -0.8u is above the baseline. With radius
    // 0.8u it spans 0 to 1.6u and so just touches the body, which begins at 1.5u. It must be
    // appended after `up`, or it would land below the baseline.
    const Commands clapper = Engine::circle(c, -0.8 * u, 0.8 * u);
    cs.insert(cs.end(), clapper.begin(), clapper.end());
    return withItem(W, top, 0, item(std::move(cs), std::nullopt));
  }

  Box bigParallel() const {
    const bool display = ctx_.isDisplay();
    const double H = display ? 1.4 * s : s, W = display ? 10 * u : 8 * u;
    Pen p;
    // Both bars are drawn upward from the baseline; the vertical placement is left to
    // `centerOnAxis` afterwards.
    p.move(u, 0).line(u, H).move(W - u, 0).line(W - u, H);
    return e_.centerOnAxis(strokedBox(p.cs, W, 0.065 * s), ctx_);
  }

  Box leftRightArrowEq() const {
    // The double arrow lies `dl` above the axis and the plain line `dl` below it, so they are
    // 0.2155 s apart with the axis in the middle.
    const double x0 = 0.75 * u, x1 = 14 * u - 0.75 * u, dl = 0.2155 * s / 2, yt = A + dl;
    const double hl = 3 * u, k = 0.24 * 0.694 * s;
    Pen p;
    p.move(x0, yt).line(x1, yt);
    p.move(x1 - hl, yt + k).line(x1, yt).line(x1 - hl, yt - k);
    p.move(x0 + hl, yt + k).line(x0, yt).line(x0 + hl, yt - k);
    p.move(u, A - dl).line(13 * u, A - dl);
    return strokedBox(p.cs, 14 * u);
  }

  Box accumulate(bool apexHead, bool flipped) const {
    const double W = 12 * u, c = W / 2, d = 0.6 * c, foot = -0.194 * s, apex = 0.694 * s;
    // Flipping maps y to 0.5s - y: a curly wedge becomes a curly vee.
    auto Y = [&](double y) { return flipped ? 0.5 * s - y : y; };
    Pen p;
    p.move(0, Y(foot)).cubic(d, Y(-0.0362 * s), c, Y(0.2565 * s), c, Y(apex));
    p.move(W, Y(foot)).cubic(W - d, Y(-0.0362 * s), c, Y(0.2565 * s), c, Y(apex));
    // (dx, dy) is the direction the arrow points in, before flipping. The barbs leave the tip 0.6
    // radians to either side of the opposite direction. Because the points pass through Y, one set
    // of directions serves the wedge and the vee.
    auto head = [&](double x, double y, double dx, double dy) {
      const double L = 0.2 * s, phi = std::atan2(dy, dx) + kPi;
      p.move(x + L * std::cos(phi + 0.6), Y(y + L * std::sin(phi + 0.6)));
      p.line(x, Y(y));
      p.line(x + L * std::cos(phi - 0.6), Y(y + L * std::sin(phi - 0.6)));
    };
    if (apexHead) {
      head(c, apex, 0, 1);
    } else {
      // The direction is the tangent of the curve at its foot: from the nearest control point it
      // goes d sideways and 0.194 - 0.0362 = 0.1578 s down. Changing that control point means
      // changing this number too.
      head(0, foot, -d, -0.1578 * s);
      head(W, foot, d, -0.1578 * s);
    }
    return strokedBox(p.cs, W);
  }

  Box moo() const {
    const double W = 14 * u, c = 7 * u, a = 2 * u, e = 4 * u, e2 = 10 * u;
    Pen p;
    // The left branch; the next line is its mirror image about c = 7u, so paired x values add up
    // to 14u, as 5.65u and 8.35u do.
    p.move(c, 2 * A).line(c, A).cubic(c, 0.45 * A, 5.65 * u, 0, e, 0).cubic(2.9 * u, 0, a, 0.165 * A, a, 0.3 * A);
    p.move(c, A).cubic(c, 0.45 * A, 8.35 * u, 0, e2, 0).cubic(11.1 * u, 0, W - a, 0.165 * A, W - a, 0.3 * A);
    p.move(a, A).line(W - a, A);
    return strokedBox(p.cs, W);
  }

  Box merge() const {
    const double W = 16 * u, a = 1.1 * u, b = W - a, c = a + 0.65 * (b - a), d = (a + c) / 2, H = 0.694 * s;
    // The second peak is the first one moved right by this much, so that it ends at b. Here b - a
    // = 13.8u and the peak is 8.97u wide, which gives a shift of 4.83u.
    const double shift = b - c;
    Pen p;
    p.move(a, 0).line(d, H).line(c, 0);
    p.move(a + shift, 0).line(d + shift, H).line(b, 0);
    return strokedBox(p.cs, W);
  }

  // Shared by `subbag` and `bagElement`, so both symbols open equally wide.
  double bagSpread() const { return 0.592625 * s; }

  Box subbag(bool mirror) const {
    const double S = bagSpread(), W = 14 * u, a = 1.5 * u, x1 = W - a, g = 0.2155 * s;
    // The bag and the line g below it are centred on the axis as one unit: the top is (S + g) / 2
    // above it and the line (S + g) / 2 below it.
    const double top = A + (S + g) / 2, bottom = top - S, mid = top - S / 2;
    Pen p;
    p.move(x1, top).line(7 * u, top).quarter(true, a, mid).quarter(false, 7 * u, bottom).line(x1, bottom);
    // q is half an arm of the plus sign. It leaves 0.12 s free above and below, and both strokes
    // of the plus have the same length.
    const double xp = x1 + 0.4 * (a - x1), q = (S - 0.24 * s) / 2;
    p.move(xp, mid + q).line(xp, mid - q).move(xp - q, mid).line(xp + q, mid);
    p.move(a, bottom - g).line(x1, bottom - g);
    return strokedBox(mirror ? mirrored(p.cs, W) : p.cs, W);
  }

  Box bagIntersection(bool big) const {
    const bool display = ctx_.isDisplay();
    const double W = big ? (display ? 20 * u : 15 * u) : 12 * u;
    const double H = big ? (display ? 1.4 * s : s) : 0.5552 * s;
    const double t = big ? 0.065 * s : 1.2 * T;
    Pen p;
    p.move(u, 0).line(u, 2 * H / 3).quarter(false, W / 2, H).quarter(true, W - u, 2 * H / 3).line(W - u, 0);
    // `in` keeps the plus clear of the sides. `half` is half its horizontal length and is used for
    // the vertical stroke as well, so the plus stays regular at each size.
    const double in = u + 2 * (big ? t : 0.04 * s), y = 0.47 * H, half = (W - 2 * in) / 2;
    p.move(in, y).line(W - in, y).move(W / 2, y - half).line(W / 2, y + half);
    const Box b = strokedBox(p.cs, W, t);
    return big ? e_.centerOnAxis(b, ctx_) : b;
  }

  Box bagElement(bool mirror) const {
    const double S = bagSpread(), W = 12 * u, a = 1.5 * u, x1 = W - a, top = A + S / 2, bottom = A - S / 2;
    Pen p;
    p.move(x1, top).line(7 * u, top).quarter(true, a, A).quarter(false, 7 * u, bottom).line(x1, bottom);
    p.move(a, A).line(x1, A);
    // The cross stroke lies 47 percent of the way from the open end to the closed end and stops
    // 0.12 s short of both arms.
    const double xv = x1 + 0.47 * (a - x1);
    p.move(xv, top - 0.12 * s).line(xv, bottom + 0.12 * s);
    return strokedBox(mirror ? mirrored(p.cs, W) : p.cs, W);
  }

  Box wave(bool gluon) const {
    const double L = 1.2 * s, q = L / 4, k = 0.12 * s;
    Pen p;
    p.move(0, A);
    double height = A + k;
    if (!gluon) {
      for (int j = 0; j < 4; ++j) {
        // Both control points lie 1.3 k from the axis, but such a cubic reaches only three
        // quarters of that, 0.975 k. The curve therefore stays within the A + k used for the
        // height.
        const double yj = j % 2 == 0 ? A + 1.3 * k : A - 1.3 * k;
        p.cubic(j * q + q / 3, yj, j * q + 2 * q / 3, yj, j * q + q, A);
      }
    } else {
      // Four loops of a prolate cycloid above the axis.
      const double r = q / (2 * kPi), h = 2.2 * r;
      for (int j = 0; j < 4; ++j) {
        for (int i = 1; i <= 24; ++i) {
          const double phi = 2 * kPi * i / 24;
          p.line(j * q + r * phi - h * std::sin(phi), A + h * (1 - std::cos(phi)));
        }
      }
      height = A + 2 * h;
    }
    // The depth k - A is not clamped as in `strokedBox`. It is negative when the axis is higher
    // than k, and the box then ends above the baseline.
    return withItem(L, height, k - A, stroked(up(p.cs)));
  }

  Box octagon() const {
    const double R = 0.35 * s, cx = R + 0.05 * s;
    Pen p;
    for (int k = 0; k <= 8; ++k) {
      // Starting at an eighth of pi gives flat edges at the top and bottom. The ninth point
      // repeats the first and so closes the outline.
      const double phi = -(kPi / 8 + k * kPi / 4), x = cx + R * std::cos(phi), y = A + R * std::sin(phi);
      if (k == 0)
        p.move(x, y);
      else
        p.line(x, y);
    }
    return withItem(2 * cx, A + R, R - A, stroked(up(p.cs)));
  }

  Box steepArrow(double th) const {
    // The box covers the slanted shaft plus 0.1 s on each side. At 3 pi / 8 that is about 0.344 s
    // + 0.2 s. The absolute values are needed because the angle may point left or down.
    const double l = 0.9 * s, W = std::abs(std::cos(th)) * l + 0.2 * s, cx = W / 2;
    const double dx = l / 2 * std::cos(th), dy = l / 2 * std::sin(th);
    const double tx = cx + dx, ty = A + dy;
    Pen p;
    p.move(cx - dx, A - dy).line(tx, ty);
    p.move(tx + 0.18 * s * std::cos(th + kPi - 0.45), ty + 0.18 * s * std::sin(th + kPi - 0.45));
    p.line(tx, ty);
    p.line(tx + 0.18 * s * std::cos(th + kPi + 0.45), ty + 0.18 * s * std::sin(th + kPi + 0.45));
    const double half = std::abs(std::sin(th)) * l / 2;
    return withItem(W, A + half, half - A, stroked(up(p.cs)));
  }

  Box junction(double th) const {
    const double l = 0.32 * s, cx = l + 0.06 * s;
    Pen p;
    for (double phi : {th, th + 2 * kPi / 3, th - 2 * kPi / 3})
      p.move(cx, A).line(cx - l * std::cos(phi), A + l * std::sin(phi));
    return withItem(2 * cx, A + l, l - A, stroked(up(p.cs)));
  }

  Box barWithStroke() const {
    const double x = 0.25 * s;
    Pen p;
    p.move(x, 0.75 * s).line(x, -0.25 * s).move(x - 0.14 * s, A).line(x + 0.14 * s, A);
    return withItem(0.5 * s, 0.75 * s, 0.25 * s, stroked(up(p.cs)));
  }

  Box circledWedge(bool vee, bool square = false) const {
    const double r = 0.32 * s, cx = r + 0.06 * s;
    Commands cs;
    if (square) {
      Pen f;
      f.move(cx - r, A + r).line(cx + r, A + r).line(cx + r, A - r).line(cx - r, A - r).close();
      cs = up(f.cs);
    } else {
      // The circle is made in item coordinates, hence the centre at -A, while the square above and
      // the wedge below are drawn with y up and flipped. They may only be joined after that.
      cs = Engine::circle(cx, -A, r);
    }
    const double ya = vee ? A - 0.62 * r : A + 0.62 * r, yf = vee ? A + 0.62 * r : A - 0.62 * r;
    Pen w;
    w.move(cx - 0.55 * r, yf).line(cx, ya).line(cx + 0.55 * r, yf);
    const Commands wedge = up(w.cs);
    cs.insert(cs.end(), wedge.begin(), wedge.end());
    return withItem(2 * cx, A + r, r - A, stroked(std::move(cs)));
  }

  Box doubleCeilFloor(bool ceiling, bool left) const {
    // The right-hand form is the left-hand one mirrored in the width of 0.46 s: 0.08 becomes 0.38
    // and 0.2 becomes 0.26. The cap starts at the outer bar and crosses the inner one.
    const double outer = left ? 0.08 * s : 0.38 * s, inner = left ? 0.2 * s : 0.26 * s;
    const double capEnd = left ? 0.38 * s : 0.08 * s, yc = ceiling ? 0.75 * s : -0.25 * s;
    Pen p;
    p.move(outer, 0.75 * s).line(outer, -0.25 * s);
    p.move(inner, 0.75 * s).line(inner, -0.25 * s);
    p.move(outer, yc).line(capEnd, yc);
    return withItem(0.46 * s, 0.75 * s, 0.25 * s, stroked(up(p.cs)));
  }

  Box starOfDavid() const {
    // With k = R cos 30 degrees and the far side at R / 2, both triangles are equilateral and
    // share the centre (cx, A).
    const double R = 0.38 * s, cx = R + 0.06 * s, k = R * std::cos(kPi / 6);
    Pen p;
    p.move(cx, A + R).line(cx + k, A - R / 2).line(cx - k, A - R / 2).close();
    p.move(cx, A - R).line(cx - k, A + R / 2).line(cx + k, A + R / 2).close();
    return withItem(2 * cx, A + R, R - A, stroked(up(p.cs)));
  }

  Box wholeNote() const {
    // Negative because the note is built directly in item coordinates. The head is 0.17 s high on
    // each side of this centre, so it rests on the baseline and reaches 0.34 s.
    const double a = 0.26 * s, cx = a + 0.05 * s, cy = -0.17 * s;
    // The 13 points of a four-cubic ellipse, rotated and placed in item coordinates.
    auto ellipse = [&](double rx, double ry, double rot) {
      const double k = 0.5523;
      const double local[13][2] = {{rx, 0},        {rx, k * ry},   {k * rx, ry},  {0, ry},       {-k * rx, ry},
                                   {-rx, k * ry},  {-rx, 0},       {-rx, -k * ry}, {-k * rx, -ry}, {0, -ry},
                                   {k * rx, -ry},  {rx, -k * ry},  {rx, 0}};
      std::vector<std::pair<double, double>> pts;
      for (const auto& q : local)
        pts.emplace_back(cx + q[0] * std::cos(rot) - q[1] * std::sin(rot), cy + q[0] * std::sin(rot) + q[1] * std::cos(rot));
      return pts;
    };
    Commands cs;
    const auto head = ellipse(a, 0.17 * s, 0);
    cs.push_back(font::MoveTo{head[0].first, head[0].second});
    // Point 0 is the start; each step then uses two control points and an end point: 1 to 3, 4 to
    // 6, 7 to 9 and 10 to 12.
    for (int i = 1; i < 13; i += 3)
      cs.push_back(font::CubicTo{head[i].first, head[i].second, head[i + 1].first, head[i + 1].second,
                                 head[i + 2].first, head[i + 2].second});
    cs.push_back(font::ClosePath{});
    // The hole runs the other way round so that non-zero filling leaves it empty.
    const auto hole = ellipse(0.11 * s, 0.15 * s, -0.6);
    cs.push_back(font::MoveTo{hole[0].first, hole[0].second});
    // Walks the same points backwards. Point 12 equals point 0, so the first curve uses 11, 10 and
    // ends at 9, and the last one ends at 0.
    for (int i = 10; i >= 1; i -= 3)
      cs.push_back(font::CubicTo{hole[i + 1].first, hole[i + 1].second, hole[i].first, hole[i].second,
                                 hole[i - 1].first, hole[i - 1].second});
    cs.push_back(font::ClosePath{});
    return withItem(2 * a + 0.1 * s, 0.34 * s, 0, item(std::move(cs), std::nullopt));
  }

  Box doubleBackslash() const {
    Pen p;
    for (double o : {0.0, 0.22 * s}) p.move(0.08 * s + o, 0.75 * s).line(0.48 * s + o, -0.25 * s);
    return withItem(0.78 * s, 0.75 * s, 0.25 * s, stroked(up(p.cs)));
  }

  Box earth() const {
    const double t = 1.5 * T, r = 0.2 * s, W = 2 * r + t + 0.1 * s, cx = W / 2;
    // The centre is r + t / 2 above the baseline, so the outer edge of the stroke just touches it.
    Commands cs = Engine::circle(cx, -(r + t / 2), r);
    Pen p;
    p.move(cx, 2 * r + t / 2).line(cx, 2 * r + t / 2 + 0.4 * s);
    // The crossbar sits halfway up the 0.4 s stem, since r is 0.2 s.
    p.move(cx - 0.14 * s, 3 * r + t / 2).line(cx + 0.14 * s, 3 * r + t / 2);
    const Commands cross = up(p.cs);
    cs.insert(cs.end(), cross.begin(), cross.end());
    return withItem(W, 2 * r + t + 0.4 * s, 0, item(std::move(cs), t));
  }

  std::optional<Box> circledLetter() const {
    const MathFont& f = e_.main;
    const int g = f.glyph('S');
    // Without the letter in the main font there is no symbol at all, and the caller gets an empty
    // result.
    if (g <= 0) return std::nullopt;
    const auto& m = f.metrics(g);
    const double r = 0.45 * s, W = 2 * r + T + 0.1 * s, cx = W / 2, cy = m.height * s / 2;
    const double k = 0.7 * s / f.unitsPerEm();
    // The letter is drawn at 70 percent size with y negated, as font outlines have y up. The
    // offsets take back half its scaled advance and half its scaled height less depth, which puts
    // its middle on the centre of the circle.
    const GlyphSource src{&f, g, Affine{k, 0, 0, -k, cx - 0.35 * m.advance * s, -cy + 0.35 * (m.height - m.depth) * s}};
    return boxOf(W, cy + r + T / 2, r - cy + T / 2,
                 {item(Engine::circle(cx, -cy, r), T), PathItem::glyph(src, inf_, ctx_.color)});
  }
};

std::optional<Box> Drawer::draw(char32_t c, const SymbolNode& n) {
  switch (c) {
    // Two letters are turned glyphs and not paths: U+2132 is made from F and U+2141 from the
    // sans-serif G at U+1D5A6.
    case 0x2132:
      return e_.turned('F', ctx_, n, false);
    case 0x2141:
      return e_.turned(0x1D5A6, ctx_, n, true);
    case 0x244A:
      return doubleBackslash();
    case 0x24C8:
      return circledLetter();
    case 0x2641:
      return earth();
    case 0x2721:
      return starOfDavid();
    case 0x27CA:
      return barWithStroke();
    case 0x27CE:
      return circledWedge(false, true);
    case 0x27CF:
      return circledWedge(true, true);
    case 0x1D15D:
      return wholeNote();
    // From here on the codes are private-use ones, so their meaning is fixed only by this table
    // and by whoever writes them into a symbol. Renumbering a case here needs the same change
    // there.
    case 0xF0001:
      return doubleCeilFloor(true, true);
    case 0xF0002:
      return doubleCeilFloor(true, false);
    case 0xF0003:
      return doubleCeilFloor(false, true);
    case 0xF0004:
      return doubleCeilFloor(false, false);
    case 0xF0005:
      return circledWedge(true);
    case 0xF0006:
      return circledWedge(false);
    case 0xF0007:
      return junction(0);
    case 0xF0008:
      return junction(kPi);
    case 0xF0009:
      return junction(-kPi / 2);
    case 0xF000A:
      return steepArrow(3 * kPi / 8);
    case 0xF000B:
      return steepArrow(5 * kPi / 8);
    case 0xF000C:
      return steepArrow(-3 * kPi / 8);
    case 0xF000D:
      return steepArrow(-5 * kPi / 8);
    case 0xF000E:
      return octagon();
    case 0xF000F:
      return wave(false);
    case 0xF0010:
      return wave(true);
    case 0xF0011:
      return bagElement(false);
    case 0xF0012:
      return bagElement(true);
    case 0xF0013:
      return bagIntersection(false);
    case 0xF0014:
      return subbag(false);
    case 0xF0015:
      return subbag(true);
    case 0xF0016:
      return merge();
    case 0xF0017:
      return moo();
    case 0xF0018:
      return accumulate(true, false);
    case 0xF0019:
      return accumulate(false, false);
    // Heads at the feet together with flipping give a vee whose two upper ends carry the
    // arrowheads.
    case 0xF001A:
      return accumulate(false, true);
    case 0xF001B:
      return accumulate(true, true);
    case 0xF001C:
      return leftRightArrowEq();
    case 0xF001D:
      return bagIntersection(true);
    case 0xF001E:
      return bigParallel();
    case 0xF001F:
      return bell();
    case 0xF0020:
      return halfCircle(true);
    case 0xF0021:
      return halfCircle(false);
    case 0xF0022:
      return hexastar(false);
    case 0xF0023:
      return hexastar(true);
    case 0xF0024:
      return veryHighFrequency();
    case 0xF0025:
      return atariBox();
    case 0xF0026:
      return pentastar();
    // U+F0027 and U+F0028 have no case in this switch and go to the default below.
    case 0xF0029:
      return bracePiece(false, false);
    case 0xF002A:
      return bracePiece(true, false);
    case 0xF002B:
      return bracePiece(false, true);
    case 0xF002C:
      return bracePiece(true, true);
    case 0xF002D:
      return hook(true);
    case 0xF002E:
      return hook(false);
    default:
      // Any other character is passed to `dingbat`, whose result is returned as it is.
      return e_.dingbat(c, ctx_, n);
  }
}

}  // namespace

std::optional<Box> Engine::synthetic(char32_t c, const SymbolNode& n, const LayoutContext& ctx) {
  // The Drawer is a temporary that ends with this statement, so its references to the engine and
  // the context stay valid while it draws.
  return Drawer(*this, n, ctx).draw(c, n);
}

}  // namespace kolvane::layout::detail
