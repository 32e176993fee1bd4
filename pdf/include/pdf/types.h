// Plain values that cross between the PDF worker and its callers. All geometry is in PDF user
// space: points, origin at the bottom left of the unrotated page, y upwards.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellumor::pdf {

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  float left = 0, bottom = 0, right = 0, top = 0;
  float width() const { return right - left; }
  float height() const { return top - bottom; }
  bool operator==(const Rect&) const = default;
};

// An affine map: (x, y) goes to (a x + c y + e, b x + d y + f).
struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// One quadrilateral of a text-markup annotation, corners in the order the format stores them:
// upper left, upper right, lower left, lower right.
struct Quad {
  Point p1, p2, p3, p4;
  bool operator==(const Quad&) const = default;
};

struct Color {
  unsigned r = 0, g = 0, b = 0, a = 255;  // 0..255 each
  bool operator==(const Color&) const = default;
};

// Leaves new elements uninitialised: a raster is written in full right after it is made, and
// zeroing megabytes first would cost as much as drawing a page.
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U> struct rebind { using other = NoInitAllocator<U>; };
  NoInitAllocator() = default;
  template <class U> NoInitAllocator(const NoInitAllocator<U>&) {}
  template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
  template <class U, class... A> void construct(U* p, A&&... a) { ::new (static_cast<void*>(p)) U(std::forward<A>(a)...); }
};
using PixelBuffer = std::vector<std::uint8_t, NoInitAllocator<std::uint8_t>>;

// 32 bits per pixel, bytes blue, green, red, alpha, colours premultiplied by alpha.
struct Bitmap {
  int width = 0, height = 0, stride = 0;
  PixelBuffer pixels;
};

struct RenderRequest {
  // Size of the whole page raster in pixels; the page (after its rotation) is stretched to it.
  int fullWidth = 0, fullHeight = 0;
  // Region of that raster to render; width or height 0 means the whole raster.
  int x = 0, y = 0, width = 0, height = 0;
  bool annotations = true;   // annotations and form fields
  bool transparent = false;  // else over opaque white
};

// Text of a page: one box per UTF-16 code unit of `text`; generated line breaks ("\r\n") have
// empty boxes. `boxes` span the line's height (the font's ascent to its descent), as a
// selection shows them; `glyphs` (same indices) hug the ink of each glyph as its font draws
// it: an underscore's box lies under the baseline, a dot's on it. A character that draws no
// ink (a space, a glyph the font cannot bound) has its line box there too.
struct PageText {
  std::u16string text;
  std::vector<Rect> boxes;
  std::vector<Rect> glyphs;
};

struct Link {
  std::vector<Rect> rects;
  std::optional<std::string> uri;   // outside address
  std::optional<int> pageNumber;    // 1-based target page in the same document
};

struct PageSize {
  float width = 0, height = 0;  // points, after the page's rotation
};

// Annotation subtypes by their numbers in the format's list (the order viewers use).
enum class AnnotSubtype : int {
  Unknown = 0, Text = 1, Link = 2, FreeText = 3, Line = 4, Square = 5, Circle = 6, Polygon = 7,
  Polyline = 8, Highlight = 9, Underline = 10, Squiggly = 11, StrikeOut = 12, Stamp = 13,
  Caret = 14, Ink = 15, Popup = 16, FileAttachment = 17, Sound = 18, Movie = 19, Widget = 20,
  Screen = 21, PrinterMark = 22, TrapNet = 23, Watermark = 24, ThreeD = 25, RichMedia = 26,
  XfaWidget = 27, Redact = 28,
};

enum class ColorType { Color, InteriorColor };

struct Border {
  float horizontalRadius = 0, verticalRadius = 0, width = 0;
};

// What an appearance stream draws, object by object, for reading other programs' colours.
struct AppearanceObject {
  enum class Kind { Path, Text, Image, Shading } kind = Kind::Path;
  std::optional<Color> fill, stroke;
};

// A path to draw into an annotation's appearance: cubic Béziers from a start point.
struct PathObject {
  struct Segment { Point c1, c2, end; };
  Point start;
  std::vector<Segment> segments;
  std::optional<Color> stroke, fill;
  float strokeWidth = 1;
  int lineCap = 0, lineJoin = 0;  // 0 butt/miter, 1 round, 2 square/bevel
};

// A picture to draw into an annotation's appearance; `matrix` maps the unit square onto the page.
struct ImageObject {
  Bitmap bitmap;  // premultiplied BGRA, as `Bitmap`
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// An image drawn by a page's content stream (top level only).
struct PageImage {
  Rect bounds;
  int pixelWidth = 0, pixelHeight = 0;
};


}  // namespace vellumor::pdf
