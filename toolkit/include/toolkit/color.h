// 32-bit ARGB colour, not premultiplied.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace toolkit {

// Packs four 8-bit channels into one word, alpha in the top byte, then red, green and blue; the
// factories shift channels into place and the accessors shift them back out.
struct Color {
  uint32_t argb = 0xff000000;

  constexpr Color() = default;
  constexpr explicit Color(uint32_t value) : argb(value) {}
  // Each channel keeps only its low 8 bits, so values outside 0..255 wrap instead of clamping: 256
  // becomes 0.
  static constexpr Color fromARGB(int a, int r, int g, int b) {
    return Color((uint32_t(a & 0xff) << 24) | (uint32_t(r & 0xff) << 16) |
                 (uint32_t(g & 0xff) << 8) | uint32_t(b & 0xff));
  }
  // Adding 0.5 before the cast rounds to nearest, so opacity 0.5 gives alpha 128; keep opacity
  // within 0..1, as fromARGB wraps larger results.
  static constexpr Color fromRGBO(int r, int g, int b, double opacity) {
    return fromARGB(int(opacity * 255 + 0.5), r, g, b);
  }
  // "#rgb", "#rrggbb" or "#aarrggbb"; empty for anything else.
  static std::optional<Color> parse(std::string_view hex);

  constexpr int alpha() const { return int(argb >> 24); }
  constexpr int red() const { return int((argb >> 16) & 0xff); }
  constexpr int green() const { return int((argb >> 8) & 0xff); }
  constexpr int blue() const { return int(argb & 0xff); }
  constexpr double opacity() const { return alpha() / 255.0; }
  constexpr Color withAlpha(int a) const { return Color((argb & 0x00ffffff) | (uint32_t(a & 0xff) << 24)); }
  constexpr Color withOpacity(double o) const { return withAlpha(int(o * 255 + 0.5)); }
  constexpr bool isTransparent() const { return alpha() == 0; }
  // Linear blend in sRGB space, enough for UI states.
  static Color lerp(Color a, Color b, double t);
  // Compares the whole word, so fully transparent colours with different RGB are unequal.
  friend constexpr bool operator==(Color, Color) = default;
};

namespace colors {
inline constexpr Color kTransparent{0x00000000};
inline constexpr Color kBlack{0xff000000};
inline constexpr Color kWhite{0xffffffff};
}  // namespace colors

}  // namespace toolkit
