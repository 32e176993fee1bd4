// Plain value types for positions, sizes and 2-D/3-D transforms in logical pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace toolkit {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Point {
  double x = 0;
  double y = 0;
  friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
  friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
  friend Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Point, Point) = default;
  double length() const { return std::hypot(x, y); }
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(Size, Size) = default;
  bool isEmpty() const { return !(width > 0) || !(height > 0); }
};

struct Insets {
  double left = 0, top = 0, right = 0, bottom = 0;
  static Insets all(double v) { return {v, v, v, v}; }
  static Insets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  double horizontal() const { return left + right; }
  double vertical() const { return top + bottom; }
  friend bool operator==(Insets, Insets) = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;

  static Rect fromLTRB(double l, double t, double r, double b) { return {l, t, r - l, b - t}; }
  static Rect fromSize(Size s) { return {0, 0, s.width, s.height}; }
  static Rect fromPointSize(Point p, Size s) { return {p.x, p.y, s.width, s.height}; }

  double left() const { return x; }
  double top() const { return y; }
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  Point origin() const { return {x, y}; }
  Size size() const { return {width, height}; }
  Point center() const { return {x + width / 2, y + height / 2}; }
  bool isEmpty() const { return !(width > 0) || !(height > 0); }

  // Half-open: the right and bottom edges belong to the neighbour.
  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < right() && p.y < bottom(); }
  bool intersects(const Rect& o) const {
    return !isEmpty() && !o.isEmpty() && o.x < right() && x < o.right() && o.y < bottom() &&
           y < o.bottom();
  }
  Rect intersected(const Rect& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    if (r <= l || b <= t) return {};
    return fromLTRB(l, t, r, b);
  }
  // Union; an empty rectangle adds nothing.
  Rect united(const Rect& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    return fromLTRB(std::min(x, o.x), std::min(y, o.y), std::max(right(), o.right()),
                    std::max(bottom(), o.bottom()));
  }
  Rect translated(Point d) const { return {x + d.x, y + d.y, width, height}; }
  Rect inflated(double d) const { return {x - d, y - d, width + 2 * d, height + 2 * d}; }
  Rect deflated(const Insets& i) const {
    return {x + i.left, y + i.top, std::max(0.0, width - i.horizontal()),
            std::max(0.0, height - i.vertical())};
  }
  // Smallest rectangle with integer edges that covers this one.
  Rect roundedOut() const {
    return fromLTRB(std::floor(x), std::floor(y), std::ceil(right()), std::ceil(bottom()));
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// 4 x 4 matrix, column-major (m[col * 4 + row]), acting on column vectors. Most of the app uses
// it as a 2-D affine transform; the full form keeps perspective for page flips.
class Matrix4 {
 public:
  Matrix4() { m_ = identityValues(); }
  static Matrix4 identity() { return {}; }
  static Matrix4 fromColumnMajor(const std::array<double, 16>& v) {
    Matrix4 r;
    r.m_ = v;
    return r;
  }
  static Matrix4 translation(double tx, double ty, double tz = 0) {
    Matrix4 r;
    r.m_[12] = tx;
    r.m_[13] = ty;
    r.m_[14] = tz;
    return r;
  }
  static Matrix4 scaling(double sx, double sy, double sz = 1) {
    Matrix4 r;
    r.m_[0] = sx;
    r.m_[5] = sy;
    r.m_[10] = sz;
    return r;
  }
  // Rotation about the z axis (the screen's normal); positive turns x towards y.
  static Matrix4 rotationZ(double radians) {
    Matrix4 r;
    double c = std::cos(radians), s = std::sin(radians);
    r.m_[0] = c;
    r.m_[1] = s;
    r.m_[4] = -s;
    r.m_[5] = c;
    return r;
  }
  // 2-D affine form: x' = a x + c y + e, y' = b x + d y + f.
  static Matrix4 affine(double a, double b, double c, double d, double e, double f) {
    Matrix4 r;
    r.m_[0] = a;
    r.m_[1] = b;
    r.m_[4] = c;
    r.m_[5] = d;
    r.m_[12] = e;
    r.m_[13] = f;
    return r;
  }

  double operator()(int row, int col) const { return m_[col * 4 + row]; }
  double& at(int row, int col) { return m_[col * 4 + row]; }
  const std::array<double, 16>& values() const { return m_; }

  friend Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += a(rr, k) * b(k, c);
        r.m_[c * 4 + rr] = s;
      }
    return r;
  }
  friend bool operator==(const Matrix4&, const Matrix4&) = default;

  // this * other: other acts first.
  Matrix4 then(const Matrix4& after) const { return after * *this; }
  Matrix4& translate(double tx, double ty) { return *this = *this * translation(tx, ty); }
  Matrix4& scale(double sx, double sy) { return *this = *this * scaling(sx, sy); }
  Matrix4& rotate(double radians) { return *this = *this * rotationZ(radians); }

  bool isIdentity() const { return m_ == identityValues(); }
  // True when the matrix has no perspective or z part, so it is exactly a 2-D affine map.
  bool isAffine2D() const {
    return m_[3] == 0 && m_[7] == 0 && m_[15] == 1 && m_[2] == 0 && m_[6] == 0 && m_[8] == 0 &&
           m_[9] == 0 && m_[11] == 0 && m_[14] == 0 && m_[10] == 1;
  }
  double determinant() const;
  // Empty when the matrix is singular (a view scaled to zero cannot be hit).
  std::optional<Matrix4> inverted() const;

  // Maps a point on the z = 0 plane, with the perspective divide.
  Point map(Point p) const {
    double x = m_[0] * p.x + m_[4] * p.y + m_[12];
    double y = m_[1] * p.x + m_[5] * p.y + m_[13];
    double w = m_[3] * p.x + m_[7] * p.y + m_[15];
    if (w != 1 && w != 0) return {x / w, y / w};
    return {x, y};
  }
  // Bounding box of the mapped corners.
  Rect mapRect(const Rect& r) const {
    Point a = map({r.left(), r.top()}), b = map({r.right(), r.top()});
    Point c = map({r.left(), r.bottom()}), d = map({r.right(), r.bottom()});
    return Rect::fromLTRB(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}),
                          std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y}));
  }

 private:
  static std::array<double, 16> identityValues() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  }
  std::array<double, 16> m_;
};

}  // namespace toolkit
