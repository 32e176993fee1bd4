/*
 * Computes 4x4 matrix determinants and inverses, parses hex colours and blends two colours. Both
 * matrix methods build the same twelve 2x2 minors, so a change to the element layout must be made
 * in both. Failure comes back as an empty optional, for a singular matrix as for malformed colour
 * text.
 */
#include <cmath>
#include <cstdio>

#include "toolkit/color.h"
#include "toolkit/geometry.h"

namespace toolkit {

double Matrix4::determinant() const {
  const auto& a = m_;
  // Same 2x2 minors as inverted().
  double b00 = a[0] * a[5] - a[1] * a[4], b01 = a[0] * a[6] - a[2] * a[4];
  double b02 = a[0] * a[7] - a[3] * a[4], b03 = a[1] * a[6] - a[2] * a[5];
  double b04 = a[1] * a[7] - a[3] * a[5], b05 = a[2] * a[7] - a[3] * a[6];
  double b06 = a[8] * a[13] - a[9] * a[12], b07 = a[8] * a[14] - a[10] * a[12];
  double b08 = a[8] * a[15] - a[11] * a[12], b09 = a[9] * a[14] - a[10] * a[13];
  double b10 = a[9] * a[15] - a[11] * a[13], b11 = a[10] * a[15] - a[11] * a[14];
  // Laplace expansion: each minor of elements 0 to 7 is paired with its complement from elements 8
  // to 15. For the identity b00 and b11 are 1 and the other products vanish, giving 1.
  return b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
}

std::optional<Matrix4> Matrix4::inverted() const {
  const auto& a = m_;
  double b00 = a[0] * a[5] - a[1] * a[4], b01 = a[0] * a[6] - a[2] * a[4];
  double b02 = a[0] * a[7] - a[3] * a[4], b03 = a[1] * a[6] - a[2] * a[5];
  double b04 = a[1] * a[7] - a[3] * a[5], b05 = a[2] * a[7] - a[3] * a[6];
  double b06 = a[8] * a[13] - a[9] * a[12], b07 = a[8] * a[14] - a[10] * a[12];
  double b08 = a[8] * a[15] - a[11] * a[12], b09 = a[9] * a[14] - a[10] * a[13];
  double b10 = a[9] * a[15] - a[11] * a[13], b11 = a[10] * a[15] - a[11] * a[14];
  double det = b00 * b11 - b01 * b10 + b02 * b09 + b03 * b08 - b04 * b07 + b05 * b06;
  // The comparison is exact, so a tiny non-zero determinant still yields an inverse. NaN and
  // infinity are refused because they would spread into the result.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  double id = 1.0 / det;
  Matrix4 r;
  auto& o = r.m_;
  o[0] = (a[5] * b11 - a[6] * b10 + a[7] * b09) * id;
  o[1] = (-a[1] * b11 + a[2] * b10 - a[3] * b09) * id;
  o[2] = (a[13] * b05 - a[14] * b04 + a[15] * b03) * id;
  o[3] = (-a[9] * b05 + a[10] * b04 - a[11] * b03) * id;
  o[4] = (-a[4] * b11 + a[6] * b08 - a[7] * b07) * id;
  o[5] = (a[0] * b11 - a[2] * b08 + a[3] * b07) * id;
  o[6] = (-a[12] * b05 + a[14] * b02 - a[15] * b01) * id;
  o[7] = (a[8] * b05 - a[10] * b02 + a[11] * b01) * id;
  o[8] = (a[4] * b10 - a[5] * b08 + a[7] * b06) * id;
  o[9] = (-a[0] * b10 + a[1] * b08 - a[3] * b06) * id;
  o[10] = (a[12] * b04 - a[13] * b02 + a[15] * b00) * id;
  o[11] = (-a[8] * b04 + a[9] * b02 - a[11] * b00) * id;
  o[12] = (-a[4] * b09 + a[5] * b07 - a[6] * b06) * id;
  o[13] = (a[0] * b09 - a[1] * b07 + a[2] * b06) * id;
  o[14] = (-a[12] * b03 + a[13] * b01 - a[14] * b00) * id;
  o[15] = (a[8] * b03 - a[9] * b01 + a[10] * b00) * id;
  return r;
}

std::optional<Color> Color::parse(std::string_view s) {
  if (s.empty() || s[0] != '#') return std::nullopt;
  s.remove_prefix(1);
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    // Beyond eight digits the high ones fall out of the 32 bits; the length check below refuses
    // such text anyway.
    v = v * 16 + uint32_t(d);
  }
  switch (s.size()) {
    case 3: {
      // Multiplying by 0x11 doubles a digit: 1af gives 0x11, 0xaa and 0xff, so the colour is
      // 0xff11aaff.
      uint32_t r = (v >> 8) & 0xf, g = (v >> 4) & 0xf, b = v & 0xf;
      return Color(0xff000000 | (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11));
    }
    case 6: return Color(0xff000000 | v);
    // Alpha comes first: 80ff0000 is red with alpha 0x80.
    case 8: return Color(v);
    default: return std::nullopt;
  }
}

Color Color::lerp(Color a, Color b, double t) {
  // Rounds to nearest, so 0 to 255 at t = 0.5 gives 128; t is not clamped here.
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return fromARGB(mix(a.alpha(), b.alpha()), mix(a.red(), b.red()), mix(a.green(), b.green()),
                  mix(a.blue(), b.blue()));
}

}  // namespace toolkit
