/*
 * Implements 2D drawing on top of Cairo. Path collects verbs and points in its own lists, and
 * Canvas replays them into a cairo_t, then fills, strokes or clips. Canvas also keeps a stack of
 * saves and layers beside Cairo's own, so restore() knows whether a layer has to be composited.
 * Small solid rounded rectangles and blurred shadows go through alpha masks held in per-thread
 * caches, which own the surfaces. PictureRecorder points a Canvas at a recording surface and hands
 * that surface over to a Picture. Drawing helpers leave the operator at OVER and the fill rule at
 * winding, because later calls rely on those defaults.
 */
#include "toolkit/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>

#include "detail/cairo_canvas.h"

namespace toolkit {

// ---- Path.

Path& Path::moveTo(Point p) {
  // verbs_ and points_ advance at different rates: Move and Line add one point, Quad two, Cubic
  // three and Close none. appendPath steps through the points by the same counts, so the two must
  // change together.
  verbs_.push_back(Verb::Move);
  points_.push_back(p);
  hasCurrent_ = true;
  return *this;
}

Path& Path::lineTo(Point p) {
  // With no current point the line becomes the start of a new subpath and no segment is added.
  if (!hasCurrent_) return moveTo(p);
  verbs_.push_back(Verb::Line);
  points_.push_back(p);
  return *this;
}

Path& Path::quadTo(Point c, Point e) {
  // Without a current point the curve starts at its own first control point; cubicTo does the
  // same.
  if (!hasCurrent_) moveTo(c);
  verbs_.push_back(Verb::Quad);
  points_.push_back(c);
  points_.push_back(e);
  return *this;
}

Path& Path::cubicTo(Point c1, Point c2, Point e) {
  if (!hasCurrent_) moveTo(c1);
  verbs_.push_back(Verb::Cubic);
  points_.push_back(c1);
  points_.push_back(c2);
  points_.push_back(e);
  return *this;
}

Path& Path::arc(Point c, double r, double start, double sweep) {
  Point p0{c.x + r * std::cos(start), c.y + r * std::sin(start)};
  // An open subpath is joined to the arc's start by a straight line. addRoundedRect relies on this
  // for its sides.
  if (hasCurrent_) lineTo(p0); else moveTo(p0);
  // Cubic pieces of at most a quarter turn keep the error far below a pixel.
  int n = std::max(1, int(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
  // A full circle gives four pieces. The 1e-9 in the count keeps rounding noise in the quotient
  // from adding a fifth, and a zero sweep still gives one piece.
  double step = sweep / n;
  // Length of the control arms for a unit circle, about 0.5523 for a quarter turn. A negative
  // sweep makes it negative, so the same formulas draw the arc the other way round.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  double a = start;
  for (int i = 0; i < n; ++i) {
    double b = a + step;
    Point s{std::cos(a), std::sin(a)}, e{std::cos(b), std::sin(b)};
    // The control points lie on the tangents at both ends, (-s.y, s.x) being the tangent direction
    // at s. Neighbouring pieces thus meet without a kink.
    cubicTo({c.x + r * (s.x - k * s.y), c.y + r * (s.y + k * s.x)},
            {c.x + r * (e.x + k * e.y), c.y + r * (e.y - k * e.x)},
            {c.x + r * e.x, c.y + r * e.y});
    a = b;
  }
  return *this;
}

Path& Path::close() {
  // Repeated closes collapse into one, and closing an empty path adds no verb. With no current
  // point left, the next lineTo opens a new subpath.
  if (!verbs_.empty() && verbs_.back() != Verb::Close) verbs_.push_back(Verb::Close);
  hasCurrent_ = false;
  return *this;
}

Path& Path::addRect(const Rect& r) {
  moveTo({r.left(), r.top()});
  lineTo({r.right(), r.top()});
  lineTo({r.right(), r.bottom()});
  lineTo({r.left(), r.bottom()});
  return close();
}

Path& Path::addRoundedRect(const Rect& r, double radius) {
  // Half the shorter side is the largest radius that fits: radius 30 on a 100x20 rectangle becomes
  // 10.
  radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
  if (radius <= 0) return addRect(r);
  // Forgetting the current point makes the first arc start with a move; otherwise a line would run
  // in from the previous shape.
  hasCurrent_ = false;
  arc({r.right() - radius, r.top() + radius}, radius, -M_PI / 2, M_PI / 2);
  arc({r.right() - radius, r.bottom() - radius}, radius, 0, M_PI / 2);
  arc({r.left() + radius, r.bottom() - radius}, radius, M_PI / 2, M_PI / 2);
  arc({r.left() + radius, r.top() + radius}, radius, M_PI, M_PI / 2);
  return close();
}

Path& Path::addOval(const Rect& r) {
  // A unit circle scaled into r.
  Path unit;
  unit.arc({0, 0}, 1, 0, 2 * M_PI).close();
  // The scale applies first and the translation second, so the unit circle is stretched about its
  // centre before it moves to the middle of r.
  Matrix4 m = Matrix4::translation(r.center().x, r.center().y) *
              Matrix4::scaling(r.width / 2, r.height / 2);
  Path t = unit.transformed(m);
  // The appended oval brings its own Move and ends with Close, so no point is current afterwards,
  // just as after close().
  hasCurrent_ = false;
  verbs_.insert(verbs_.end(), t.verbs_.begin(), t.verbs_.end());
  points_.insert(points_.end(), t.points_.begin(), t.points_.end());
  return *this;
}

Path Path::transformed(const Matrix4& m) const {
  Path r = *this;
  // Under an affine matrix, moving the control points moves the curves exactly, so the verbs can
  // stay as they are.
  for (Point& p : r.points_) p = m.map(p);
  return r;
}

// This is the box of the control points, which can be larger than the curve. A quad (0,0), (5,10),
// (10,0) reports height 10 although the curve reaches only 5.
Rect Path::bounds() const {
  if (points_.empty()) return {};
  double l = points_[0].x, t = points_[0].y, rr = l, b = t;
  for (Point p : points_) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    rr = std::max(rr, p.x);
    b = std::max(b, p.y);
  }
  return Rect::fromLTRB(l, t, rr, b);
}

// ---- Helpers.

namespace detail {

void setSourceColor(cairo_t* cr, Color c) {
  cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0,
                        c.alpha() / 255.0);
}

// Cairo's matrix leaves out the surface's device scale, so it is multiplied in here to get real
// pixels. With a device scale of 2, an offset of 10 becomes 20, and the pixels matrix scales by
// 0.5 so that one unit is one pixel. The restore member keeps the matrix to put back afterwards.
DeviceSpace deviceSpace(cairo_t* cr) {
  DeviceSpace d;
  cairo_get_matrix(cr, &d.restore);
  double sx = 1, sy = 1;
  // Inside a layer the drawing goes to the group's surface, so the scale is read from there and
  // not from the base target.
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
  d.toDevice = d.restore;
  d.toDevice.xx *= sx, d.toDevice.xy *= sx, d.toDevice.x0 *= sx;
  d.toDevice.yx *= sy, d.toDevice.yy *= sy, d.toDevice.y0 *= sy;
  cairo_matrix_init_scale(&d.pixels, 1 / sx, 1 / sy);
  return d;
}

std::unique_ptr<Canvas> canvasForCairo(cairo_t* cr) {
  auto impl = std::make_unique<Canvas::Impl>();
  // The owned flag is not set here, unlike in forImage and PictureRecorder, which create their own
  // cairo_t and set it to true.
  impl->cr = cr;
  return std::make_unique<Canvas>(std::move(impl));
}

}  // namespace detail

namespace {

cairo_operator_t toCairo(BlendMode b) {
  switch (b) {
    case BlendMode::SourceOver: return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Source: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
  }
  // Reached only by a value outside the enumerators, which then draws as ordinary source-over.
  return CAIRO_OPERATOR_OVER;
}

void appendPath(cairo_t* cr, const Path& path) {
  // Adds to whatever path cr already holds, so callers start with cairo_new_path.
  const auto& pts = path.points();
  size_t i = 0;
  for (Path::Verb v : path.verbs()) {
    switch (v) {
      case Path::Verb::Move:
        cairo_move_to(cr, pts[i].x, pts[i].y);
        i += 1;
        break;
      case Path::Verb::Line:
        cairo_line_to(cr, pts[i].x, pts[i].y);
        i += 1;
        break;
      case Path::Verb::Quad: {
        // Cairo has no quadratic segment; raise it to a cubic.
        double x0, y0;
        // The raised curve needs the segment's start, which is the current point left by the verbs
        // before it. The new control points sit two thirds of the way to the old one: for 0, 30,
        // 60 on one axis they are 20 and 40.
        cairo_get_current_point(cr, &x0, &y0);
        Point c = pts[i], e = pts[i + 1];
        cairo_curve_to(cr, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                       e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y), e.x, e.y);
        i += 2;
        break;
      }
      case Path::Verb::Cubic:
        cairo_curve_to(cr, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                       pts[i + 2].y);
        i += 3;
        break;
      case Path::Verb::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

void appendRoundedRect(cairo_t* cr, const Rect& r, const Radii& rad) {
  // Every radius is capped on its own at half the shorter side, so neighbouring corners cannot
  // overlap.
  double maxR = std::min(r.width, r.height) / 2;
  auto cl = [&](double v) { return std::clamp(v, 0.0, maxR); };
  double tl = cl(rad.topLeft), tr = cl(rad.topRight), br = cl(rad.bottomRight),
         bl = cl(rad.bottomLeft);
  // cairo_arc would otherwise draw a line from the previous current point. If the first corner is
  // square, cairo_line_to with no current point acts as a move.
  cairo_new_sub_path(cr);
  if (tr > 0) cairo_arc(cr, r.right() - tr, r.top() + tr, tr, -M_PI / 2, 0);
  else cairo_line_to(cr, r.right(), r.top());
  if (br > 0) cairo_arc(cr, r.right() - br, r.bottom() - br, br, 0, M_PI / 2);
  else cairo_line_to(cr, r.right(), r.bottom());
  if (bl > 0) cairo_arc(cr, r.left() + bl, r.bottom() - bl, bl, M_PI / 2, M_PI);
  else cairo_line_to(cr, r.left(), r.bottom());
  if (tl > 0) cairo_arc(cr, r.left() + tl, r.top() + tl, tl, M_PI, 3 * M_PI / 2);
  else cairo_line_to(cr, r.left(), r.top());
  cairo_close_path(cr);
}

// Applies p's source and stroke settings, then fills or strokes the current path.
void finish(cairo_t* cr, const Paint& p) {
  cairo_pattern_t* pattern = nullptr;
  // A gradient without stops falls back to the plain colour.
  if (p.gradient && p.gradient->stops.size() > 0) {
    const Gradient& g = *p.gradient;
    pattern = g.kind == Gradient::Kind::Linear
                  ? cairo_pattern_create_linear(g.start.x, g.start.y, g.end.x, g.end.y)
                  : cairo_pattern_create_radial(g.start.x, g.start.y, g.startRadius, g.end.x,
                                                g.end.y, g.endRadius);
    for (const GradientStop& s : g.stops)
      cairo_pattern_add_color_stop_rgba(pattern, s.offset, s.color.red() / 255.0,
                                        s.color.green() / 255.0, s.color.blue() / 255.0,
                                        s.color.alpha() / 255.0);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // cairo_set_source takes its own reference, so destroying the pattern at the end releases just
    // the one held here.
    cairo_set_source(cr, pattern);
  } else {
    detail::setSourceColor(cr, p.color);
  }
  cairo_set_operator(cr, toCairo(p.blend));
  cairo_set_antialias(cr, p.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  if (p.style == Paint::Style::Fill) {
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, p.strokeWidth);
    cairo_set_line_cap(cr, p.cap == StrokeCap::Round    ? CAIRO_LINE_CAP_ROUND
                           : p.cap == StrokeCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, p.join == StrokeJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                            : p.join == StrokeJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                          : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, p.miterLimit);
    // The dash setting stays on the context between strokes. Passing zero dashes turns off
    // whatever an earlier stroke set.
    cairo_set_dash(cr, p.dashes.empty() ? nullptr : p.dashes.data(), int(p.dashes.size()), 0);
    cairo_stroke(cr);
  }
  if (pattern) cairo_pattern_destroy(pattern);
  // The operator also persists, and the mask and image calls elsewhere composite without setting
  // one, so it goes back to OVER.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// ---- Shadows: an alpha mask of the shape, box-blurred three times (close to a Gaussian).

void boxBlur(std::vector<uint8_t>& a, int w, int h, int stride, int r, bool horizontal) {
  if (r <= 0) return;
  // A copy of the row or column is needed because at() overwrites values the sliding window has
  // yet to subtract.
  std::vector<uint8_t> line(size_t(horizontal ? w : h));
  int n = horizontal ? h : w, len = horizontal ? w : h;
  int div = 2 * r + 1;
  for (int k = 0; k < n; ++k) {
    auto at = [&](int i) -> uint8_t& {
      return horizontal ? a[size_t(k) * stride + i] : a[size_t(i) * stride + k];
    };
    for (int i = 0; i < len; ++i) line[size_t(i)] = at(i);
    int sum = 0;
    // Pixels beyond the ends count as zero, so coverage fades out towards the border of the mask.
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < len) ? line[size_t(i)] : 0;
    for (int i = 0; i < len; ++i) {
      at(i) = uint8_t(sum / div);
      int add = i + r + 1, sub = i - r;
      // Moving the window adds one pixel and drops one, so the cost per pixel does not grow with
      // the radius.
      sum += (add < len ? line[size_t(add)] : 0) - (sub >= 0 ? line[size_t(sub)] : 0);
    }
  }
}

// Sizes, radii and blur are in scaled mask pixels and must match exactly for a cache hit. The
// padding is not part of the key because drawShadow derives it from blur alone.
struct ShadowKey {
  int w, h;
  double tl, tr, br, bl, blur;
  bool operator==(const ShadowKey&) const = default;
};

size_t surfaceBytes(cairo_surface_t* s) {
  return size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
}

// Blurred masks are costly and the same card shadow repeats: keep the last few, within a
// memory budget (a page-sized shadow is megabytes).
constexpr size_t kShadowCacheBytes = 48u << 20;

// Returns a surface the cache owns, most recently used first. A later call on the same thread may
// evict it, so callers use it at once and do not destroy it.
cairo_surface_t* shadowMask(const ShadowKey& key, int pad) {
  thread_local std::list<std::pair<ShadowKey, cairo_surface_t*>> cache;
  thread_local size_t bytes = 0;
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->first == key) {
      // splice relinks the node without copying it, so the iterator stays valid for the return.
      cache.splice(cache.begin(), cache, it);
      return it->second;
    }
  int w = key.w + 2 * pad, h = key.h + 2 * pad;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  appendRoundedRect(cr, {double(pad), double(pad), double(key.w), double(key.h)},
                    Radii(key.tl, key.tr, key.br, key.bl));
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Cairo must finish its drawing before the pixels are read directly, and must be told once they
  // have been changed; hence the flush here and cairo_surface_mark_dirty after the copy back.
  cairo_surface_flush(s);
  int stride = cairo_image_surface_get_stride(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  std::vector<uint8_t> a(data, data + size_t(stride) * h);
  // Three box passes of radius ~sigma approximate a Gaussian of that sigma.
  int r = std::max(1, int(std::lround(key.blur / 2)));
  // A blur of 20 gives radius 10, so three passes spread the edge by 30 pixels, within the 33 of
  // padding that drawShadow asks for.
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(a, w, h, stride, r, true);
    boxBlur(a, w, h, stride, r, false);
  }
  std::memcpy(data, a.data(), a.size());
  cairo_surface_mark_dirty(s);
  cache.emplace_front(key, s);
  bytes += surfaceBytes(s);
  // The newest entry stays even when it exceeds the budget by itself, because it is about to be
  // returned.
  while (cache.size() > 1 && (cache.size() > 24 || bytes > kShadowCacheBytes)) {
    bytes -= surfaceBytes(cache.back().second);
    cairo_surface_destroy(cache.back().second);
    cache.pop_back();
  }
  return s;
}

// ---- Small solid rounded rectangles (buttons, cards, chips) are the bulk of a frame. Their
// antialiased coverage depends only on size, radii and the sub-pixel offset, so it is rendered
// once into a mask and then composited, which is several times faster than filling the path.

struct RoundKey {
  // Rounding to quarters lets nearly equal shapes share a mask: a width of 10.3 is stored as 41,
  // which is 10.25 pixels. The ordering exists for the std::map lookup.
  int w, h, fx, fy, tl, tr, br, bl;  // quarter device pixels
  auto operator<=>(const RoundKey&) const = default;
};

constexpr double kQuarter = 4;
constexpr double kMaxMaskSide = 512;

cairo_surface_t* roundedMask(const RoundKey& k) {
  thread_local std::map<RoundKey, cairo_surface_t*> cache;
  thread_local size_t bytes = 0;
  if (auto it = cache.find(k); it != cache.end()) return it->second;
  // Emptying happens before the new mask is made, so the returned surface remains valid until the
  // next call on this thread.
  if (cache.size() >= 512 || bytes > (16u << 20)) {
    // Simple and bounded: start over when full (a frame rarely has that many shapes).
    for (auto& [key, surf] : cache) cairo_surface_destroy(surf);
    cache.clear();
    bytes = 0;
  }
  // Back from quarters to pixels. The surface covers offset plus size rounded up, so a shape that
  // starts between pixels still fits.
  double fx = k.fx / kQuarter, fy = k.fy / kQuarter, w = k.w / kQuarter, h = k.h / kQuarter;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, int(std::ceil(fx + w)),
                                                  int(std::ceil(fy + h)));
  cairo_t* cr = cairo_create(s);
  appendRoundedRect(cr, {fx, fy, w, h},
                    Radii(k.tl / kQuarter, k.tr / kQuarter, k.br / kQuarter, k.bl / kQuarter));
  // A new context paints opaque black, which in an alpha-only surface leaves plain coverage.
  cairo_fill(cr);
  cairo_destroy(cr);
  cache.emplace(k, s);
  bytes += surfaceBytes(s);
  return s;
}

// Composites a cached mask when the transform is a plain scale + translation; false otherwise.
bool fillRoundedFast(cairo_t* cr, const Rect& r, const Radii& rad, Color color) {
  detail::DeviceSpace ds = detail::deviceSpace(cr);
  const cairo_matrix_t& m = ds.toDevice;
  // A mask is an upright picture, so rotation, skew and mirroring are left to the path fill. A
  // false result means nothing has been drawn yet.
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  double dx = m.x0 + r.x * m.xx, dy = m.y0 + r.y * m.yy;
  double dw = r.width * m.xx, dh = r.height * m.yy;
  // Written as a negated test so that NaN sizes are refused as well.
  if (!(dw > 0 && dh > 0) || dw > kMaxMaskSide || dh > kMaxMaskSide) return false;
  if (std::abs(dx) > 1e6 || std::abs(dy) > 1e6) return false;
  auto q = [](double v) { return int(std::lround(v * kQuarter)); };
  double ix = std::floor(dx), iy = std::floor(dy);
  int fx = q(dx - ix), fy = q(dy - iy);
  // A fraction can round up to a whole pixel: 12.9 splits into 12 and 0.9, which is 3.6 quarters
  // and rounds to 4, so it becomes pixel 13 with offset 0.
  if (fx == int(kQuarter)) ix += 1, fx = 0;
  if (fy == int(kQuarter)) iy += 1, fy = 0;
  double maxR = std::min(dw, dh) / 2;
  auto qr = [&](double v, double s) { return q(std::clamp(v * s, 0.0, maxR)); };
  // With unequal scales the smaller one is used for the radii, which keeps the corners circular.
  double rs = std::min(m.xx, m.yy);
  RoundKey key{q(dw), q(dh), fx, fy, qr(rad.topLeft, rs), qr(rad.topRight, rs),
               qr(rad.bottomRight, rs), qr(rad.bottomLeft, rs)};
  // Sizes that round to zero quarters count as handled, so the caller does not go on to fill a
  // path.
  if (key.w == 0 || key.h == 0) return true;
  cairo_surface_t* mask = roundedMask(key);
  // In pixel units, at a whole-pixel position, the mask lands one to one and is not resampled. The
  // user's matrix must be put back before returning.
  cairo_set_matrix(cr, &ds.pixels);
  detail::setSourceColor(cr, color);
  cairo_mask_surface(cr, mask, ix, iy);
  cairo_set_matrix(cr, &ds.restore);
  return true;
}

}  // namespace

// ---- Canvas.

bool Canvas::Impl::mayDraw(const Rect& r) {
  // Compares the transformed bounding box of r with the clip, both in the same space. The answer
  // is conservative: true means the rectangle may show, not that it does.
  if (r.isEmpty()) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (!clipKnown) {
    // Clip extents come back in user space, so the identity matrix is set while they are read.
    // They are cached until a clip call or restore() clears clipKnown.
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
    cairo_set_matrix(cr, &m);
    clipKnown = true;
  }
  double xs[4] = {r.left(), r.right(), r.left(), r.right()};
  double ys[4] = {r.top(), r.top(), r.bottom(), r.bottom()};
  int n = (m.xy == 0 && m.yx == 0) ? 2 : 4;  // axis-aligned: two corners suffice
  double x0 = kInfinity, y0 = kInfinity, x1 = -kInfinity, y1 = -kInfinity;
  for (int i = 0; i < n; ++i) {
    // Indices 0 and 3 are opposite corners, enough when the axes stay aligned; a rotated rectangle
    // needs the four of them.
    int k = n == 2 ? i * 3 : i;
    double x = xs[k], y = ys[k];
    cairo_matrix_transform_point(&m, &x, &y);
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
  }
  return x0 < clipX1 && x1 > clipX0 && y0 < clipY1 && y1 > clipY0;
}

Canvas::Canvas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Canvas::~Canvas() {
  while (!impl_->stack.empty()) restore();
}

std::unique_ptr<Canvas> Canvas::forImage(Image& img, double scale) {
  // This has to come before cairo_create, which then takes the surface the image holds after the
  // detach.
  img.mutableData();  // detach shared pixels before drawing
  auto impl = std::make_unique<Impl>();
  impl->cr = cairo_create(img.impl()->surface);
  impl->owned = true;
  cairo_scale(impl->cr, scale, scale);
  return std::make_unique<Canvas>(std::move(impl));
}

void Canvas::save() {
  cairo_save(impl_->cr);
  impl_->stack.push_back({false, 1, BlendMode::SourceOver});
}

void Canvas::saveLayer(double opacity, BlendMode blend) {
  // The save comes before the group, so restore() can unwind in reverse order. Drawing gathers in
  // the group, and the opacity later applies to it as a whole; overlapping shapes inside do not
  // show through each other.
  cairo_save(impl_->cr);
  cairo_push_group(impl_->cr);
  impl_->stack.push_back({true, std::clamp(opacity, 0.0, 1.0), blend});
}

void Canvas::restore() {
  // A restore without a matching save is ignored.
  if (impl_->stack.empty()) return;
  Impl::Saved s = impl_->stack.back();
  impl_->stack.pop_back();
  impl_->clipKnown = false;
  cairo_t* cr = impl_->cr;
  if (s.layer) {
    // Popping turns the layer into the source. The blend operator set next is undone by the
    // cairo_restore below, which also brings back the matrix and clip from the time of the save.
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, toCairo(s.blend));
    cairo_paint_with_alpha(cr, s.opacity);
  }
  cairo_restore(cr);
}

int Canvas::saveCount() const { return int(impl_->stack.size()); }

void Canvas::translate(double dx, double dy) { cairo_translate(impl_->cr, dx, dy); }
void Canvas::scale(double sx, double sy) {
  // Both factors are replaced even if just one is zero, so scale(0, 2) shrinks both axes to almost
  // nothing.
  if (sx == 0 || sy == 0) sx = sy = 1e-9;  // Cairo rejects singular matrices
  cairo_scale(impl_->cr, sx, sy);
}
void Canvas::rotate(double radians) { cairo_rotate(impl_->cr, radians); }

void Canvas::transform(const Matrix4& m) {
  cairo_matrix_t cm;
  // Takes the affine 2D part of the matrix: the upper left 2x2 block and the x and y translation.
  // The depth and perspective entries are dropped.
  cairo_matrix_init(&cm, m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3));
  if (cairo_matrix_invert(&cm) != CAIRO_STATUS_SUCCESS) {
    // Degenerate (scaled to nothing): draw nothing rather than put Cairo in error.
    cairo_rectangle(impl_->cr, 0, 0, 0, 0);
    // The empty clip hides later drawing until the matching restore().
    cairo_clip(impl_->cr);
    return;
  }
  // The inversion test overwrote cm, so it has to be filled again.
  cairo_matrix_init(&cm, m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3));
  cairo_transform(impl_->cr, &cm);
}

Matrix4 Canvas::matrix() const {
  cairo_matrix_t cm;
  cairo_get_matrix(impl_->cr, &cm);
  return Matrix4::affine(cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0);
}

// Differs from matrix() by including the surface's device scale, so it maps to real pixels.
Matrix4 Canvas::deviceMatrix() const {
  const cairo_matrix_t cm = detail::deviceSpace(impl_->cr).toDevice;
  return Matrix4::affine(cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0);
}

void Canvas::clipRect(const Rect& r) {
  // Cairo intersects the new clip with the old one, so a clip can shrink but not grow until
  // restore(). The cached extents no longer hold.
  impl_->clipKnown = false;
  cairo_new_path(impl_->cr);
  cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
  cairo_clip(impl_->cr);
}

void Canvas::clipRoundedRect(const Rect& r, const Radii& radii) {
  impl_->clipKnown = false;
  cairo_new_path(impl_->cr);
  appendRoundedRect(impl_->cr, r, radii);
  cairo_clip(impl_->cr);
}

void Canvas::clipPath(const Path& p) {
  impl_->clipKnown = false;
  cairo_new_path(impl_->cr);
  appendPath(impl_->cr, p);
  cairo_set_fill_rule(impl_->cr, p.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                    : CAIRO_FILL_RULE_WINDING);
  cairo_clip(impl_->cr);
  // The fill rule persists on the context, and the other shapes expect winding.
  cairo_set_fill_rule(impl_->cr, CAIRO_FILL_RULE_WINDING);
}

// These extents are in the current user space, unlike the ones mayDraw caches under the identity
// matrix.
Rect Canvas::clipBounds() const {
  double x1, y1, x2, y2;
  cairo_clip_extents(impl_->cr, &x1, &y1, &x2, &y2);
  return Rect::fromLTRB(x1, y1, x2, y2);
}

bool Canvas::quickReject(const Rect& r) const { return !impl_->mayDraw(r); }

void Canvas::clear(Color c) {
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  // SOURCE replaces colour and alpha rather than blending, so a transparent colour erases. The
  // current clip still limits the area.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  detail::setSourceColor(cr, c);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Canvas::drawRect(const Rect& r, const Paint& p) {
  cairo_new_path(impl_->cr);
  cairo_rectangle(impl_->cr, r.x, r.y, r.width, r.height);
  finish(impl_->cr, p);
}

void Canvas::drawRoundedRect(const Rect& r, const Radii& radii, const Paint& p) {
  // The cached mask can express only a solid, antialiased source-over fill. Other paints, and
  // shapes the fast path declines, go through the path below.
  if (p.style == Paint::Style::Fill && !p.gradient && p.blend == BlendMode::SourceOver &&
      p.antialias && !radii.isZero() && fillRoundedFast(impl_->cr, r, radii, p.color))
    return;
  cairo_new_path(impl_->cr);
  appendRoundedRect(impl_->cr, r, radii);
  finish(impl_->cr, p);
}

void Canvas::drawOval(const Rect& r, const Paint& p) { drawPath(Path().addOval(r), p); }

void Canvas::drawCircle(Point c, double radius, const Paint& p) {
  cairo_new_path(impl_->cr);
  cairo_arc(impl_->cr, c.x, c.y, radius, 0, 2 * M_PI);
  finish(impl_->cr, p);
}

void Canvas::drawLine(Point a, Point b, const Paint& p) {
  Paint s = p;
  // A line has no area to fill, so the copy is switched to stroking whatever style the caller
  // gave.
  s.style = Paint::Style::Stroke;
  cairo_new_path(impl_->cr);
  cairo_move_to(impl_->cr, a.x, a.y);
  cairo_line_to(impl_->cr, b.x, b.y);
  finish(impl_->cr, s);
}

void Canvas::drawPath(const Path& path, const Paint& p) {
  cairo_t* cr = impl_->cr;
  cairo_new_path(cr);
  appendPath(cr, path);
  cairo_set_fill_rule(cr, path.fillRule() == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                               : CAIRO_FILL_RULE_WINDING);
  finish(cr, p);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Builds a blurred alpha mask in device pixels, or takes it from the cache, and paints the colour
// through it. Large shadows use a small mask whose middle row and column are stretched.
void Canvas::drawShadow(const Rect& rect, const Radii& radii, Color color, double blur,
                        Point offset, double spread) {
  if (color.isTransparent()) return;
  Rect r = rect.inflated(spread).translated(offset);
  if (r.isEmpty()) return;
  if (blur <= 0.5) {
    drawRoundedRect(r, radii, Paint::fill(color));
    return;
  }
  cairo_t* cr = impl_->cr;
  // Blur in device pixels so the shadow stays smooth under zoom.
  cairo_matrix_t m = detail::deviceSpace(cr).toDevice;
  // The square root of the determinant is the mean scale, which rotation does not change: a turn
  // combined with a scale of 2 still gives 2.
  double s = std::sqrt(std::abs(m.xx * m.yy - m.xy * m.yx));
  if (!(s > 0)) return;
  // Beyond a factor of 4 the mask is enlarged by Cairo, which bounds the size of the blur.
  s = std::min(s, 4.0);
  ShadowKey key{int(std::ceil(r.width * s)),
                int(std::ceil(r.height * s)),
                radii.topLeft * s,
                radii.topRight * s,
                radii.bottomRight * s,
                radii.bottomLeft * s,
                blur * s};
  int pad = int(std::ceil(key.blur * 1.6)) + 1;
  // Away from the corners a blurred rectangle is the same across its whole length: a large one
  // is drawn from the mask of a small one whose middle row and column stretch (a page shadow
  // while zooming would otherwise blur a page-sized mask at every step).
  const int reach = 3 * std::max(1, int(std::lround(key.blur / 2)));
  // Far enough in that neither the rounding nor the blur of a corner reaches the middle line. At s
  // = 1, radius 12 and blur 20 give 12 + 30 + 2 = 44, so the small mask is 89 wide.
  const int corner = int(std::ceil(std::max({key.tl, key.tr, key.br, key.bl}))) + reach + 2;
  const int W = key.w, H = key.h;
  // The odd size leaves exactly one middle line, at index corner, for the stretching. The axes are
  // reduced independently, so a long thin shadow may shrink along one of them.
  if (W > 2 * corner + 1) key.w = 2 * corner + 1;
  if (H > 2 * corner + 1) key.h = 2 * corner + 1;
  if (key.w > 4096 || key.h > 4096) return;
  cairo_surface_t* mask = shadowMask(key, pad);
  cairo_save(cr);
  cairo_translate(cr, r.x, r.y);
  // From here one unit is one mask pixel, which is why the offsets and spans below are in mask
  // pixels.
  cairo_scale(cr, 1 / s, 1 / s);
  detail::setSourceColor(cr, color);
  if (key.w == W && key.h == H) {
    cairo_mask_surface(cr, mask, -pad, -pad);
  } else {
    // Three spans a side in mask pixels: the start up to the middle, the middle line, the end;
    // in the shadow the middle line covers what the large rectangle has more.
    struct Span {
      int from, size;  // in the mask
      double at, length;  // where it goes, relative to the rectangle's origin
    };
    auto spans = [pad](int small, int large, int mid) {
      std::vector<Span> out;
      if (small == large) {
        out.push_back({0, small + 2 * pad, double(-pad), double(small + 2 * pad)});
        return out;
      }
      // Small 89, large 800, middle 44 and padding 33 give: 77 pixels placed from -33 to 44, one
      // line stretched from 44 to 756, and 77 pixels from 756 to 833. That ends at 800 + 33, so
      // the spans meet without a gap.
      const int grow = large - small;
      out.push_back({0, pad + mid, double(-pad), double(pad + mid)});
      out.push_back({pad + mid, 1, double(mid), double(grow + 1)});
      out.push_back({pad + mid + 1, small + pad - mid - 1, double(mid + 1 + grow), double(small + pad - mid - 1)});
      return out;
    };
    const std::vector<Span> xs = spans(key.w, W, corner), ys = spans(key.h, H, corner);
    for (const Span& x : xs)
      for (const Span& y : ys) {
        // A separate surface for the part confines sampling to it. With PAD, a part one pixel wide
        // then repeats its own value and not its neighbours'.
        cairo_surface_t* part = cairo_surface_create_for_rectangle(mask, x.from, y.from, x.size, y.size);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(part);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
        cairo_matrix_t m;
        // A pattern matrix maps user space to the pattern, so the offset is negative: x.at has to
        // land on 0.
        cairo_matrix_init_translate(&m, -x.at, -y.at);
        cairo_pattern_set_matrix(pat, &m);
        cairo_save(cr);
        // PAD extends the pattern without end, so the tile must be clipped or it would darken its
        // neighbours.
        cairo_rectangle(cr, x.at, y.at, x.length, y.length);
        cairo_clip(cr);
        cairo_mask(cr, pat);
        cairo_restore(cr);
        cairo_pattern_destroy(pat);
        cairo_surface_destroy(part);
      }
  }
  cairo_restore(cr);
}

void Canvas::drawImage(const Image& img, const Rect& dst, ImageQuality q) {
  if (img.isNull()) return;
  drawImageRect(img, {0, 0, double(img.width()), double(img.height())}, dst, q);
}

void Canvas::drawImageRect(const Image& img, const Rect& src, const Rect& dst, ImageQuality q) {
  // Empty rectangles would give zero or undefined scale factors below.
  if (img.isNull() || src.isEmpty() || dst.isEmpty()) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
  cairo_clip(cr);
  // Moves to the corner of dst, scales source pixels to fit, then shifts the image so the corner
  // of src sits at the origin. A source 100 wide drawn into 50 gets a factor of 0.5.
  cairo_translate(cr, dst.x, dst.y);
  cairo_scale(cr, dst.width / src.width, dst.height / src.height);
  cairo_set_source_surface(cr, img.impl()->surface, -src.x, -src.y);
  // Filter and extend belong to the source pattern, so they are set after the source is installed.
  cairo_pattern_set_filter(cairo_get_source(cr), q == ImageQuality::Nearest  ? CAIRO_FILTER_NEAREST
                                                 : q == ImageQuality::High   ? CAIRO_FILTER_BEST
                                                 : q == ImageQuality::Medium ? CAIRO_FILTER_BILINEAR
                                                                             : CAIRO_FILTER_GOOD);
  // Edge samples repeat the border pixels; otherwise a scaled image would blend into transparency
  // along its rim. The clip above keeps the repeated pixels inside dst.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Canvas::drawPicture(const Picture& pic) {
  if (pic.isNull()) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  // The recording is placed at the origin and drawn through the current matrix and clip.
  cairo_set_source_surface(cr, pic.impl()->recording, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

// ---- Picture.

Picture::Picture() = default;
Picture::~Picture() = default;
Picture::Picture(const Picture&) = default;
Picture& Picture::operator=(const Picture&) = default;
Picture::Picture(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
bool Picture::isNull() const { return !impl_; }
Rect Picture::bounds() const { return impl_ ? impl_->bounds : Rect{}; }

// The surface belongs to the recorder until finish() passes it on. The canvas draws into it and
// has to be dropped first.
struct PictureRecorder::Impl {
  cairo_surface_t* surface = nullptr;
  std::unique_ptr<Canvas> canvas;
};

PictureRecorder::PictureRecorder(Rect cull) : impl_(std::make_unique<Impl>()) {
  cairo_rectangle_t extents{cull.x, cull.y, cull.width, cull.height};
  // An empty cull rectangle makes the recording unbounded.
  impl_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA,
                                                  cull.isEmpty() ? nullptr : &extents);
  auto ci = std::make_unique<Canvas::Impl>();
  ci->cr = cairo_create(impl_->surface);
  ci->owned = true;
  impl_->canvas = std::make_unique<Canvas>(std::move(ci));
}

PictureRecorder::~PictureRecorder() {
  // Destroying the canvas still runs any open restores, which need the surface alive.
  impl_->canvas.reset();
  if (impl_->surface) cairo_surface_destroy(impl_->surface);
}

Canvas& PictureRecorder::canvas() { return *impl_->canvas; }

Picture PictureRecorder::finish() {
  // Dropping the canvas unwinds open saves and layers, so their content is recorded before the
  // extents are measured. References obtained from canvas() earlier are invalid from here on.
  impl_->canvas.reset();
  auto pi = std::make_shared<Picture::Impl>();
  pi->recording = impl_->surface;
  // Ownership has moved to the picture; clearing the pointer keeps the recorder from destroying
  // the same surface.
  impl_->surface = nullptr;
  double x, y, w, h;
  // The bounds are the area actually inked, not the cull rectangle.
  cairo_recording_surface_ink_extents(pi->recording, &x, &y, &w, &h);
  pi->bounds = {x, y, w, h};
  // A recorder can be reused: start a fresh recording.
  impl_->surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  // The next recording has no extents, whatever cull rectangle the constructor was given.
  auto ci = std::make_unique<Canvas::Impl>();
  ci->cr = cairo_create(impl_->surface);
  ci->owned = true;
  impl_->canvas = std::make_unique<Canvas>(std::move(ci));
  return Picture(std::move(pi));
}

}  // namespace toolkit
