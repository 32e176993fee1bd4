// Drawing surface used by views: paths, paints, clips, layers, images, pictures and text.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "toolkit/color.h"
#include "toolkit/geometry.h"
#include "base/result.h"

namespace toolkit {

// Errors are the base layer's values.
using vellumor::base::Error;
using vellumor::base::ErrorKind;
using vellumor::base::Result;
using vellumor::base::fail;


class TextLayout;

enum class FillRule { NonZero, EvenOdd };

// Outline built from segments; kept as our own command list so it can be reused on any canvas.
class Path {
 public:
  enum class Verb : uint8_t { Move, Line, Quad, Cubic, Close };

  Path& moveTo(Point p);
  Path& lineTo(Point p);
  Path& quadTo(Point control, Point end);
  Path& cubicTo(Point c1, Point c2, Point end);
  // Arc of the circle at center; angles in radians, positive sweep goes clockwise on screen.
  // Joins the current point with a line when there is one.
  Path& arc(Point center, double radius, double startAngle, double sweepAngle);
  Path& close();
  Path& addRect(const Rect& r);
  Path& addRoundedRect(const Rect& r, double radius);
  Path& addOval(const Rect& r);
  Path& addCircle(Point center, double radius) {
    return addOval({center.x - radius, center.y - radius, 2 * radius, 2 * radius});
  }
  Path& setFillRule(FillRule rule) {
    fillRule_ = rule;
    return *this;
  }
  Path transformed(const Matrix4& m) const;

  FillRule fillRule() const { return fillRule_; }
  bool isEmpty() const { return verbs_.empty(); }
  // Control-point bounds: cheap and never smaller than the outline.
  Rect bounds() const;
  const std::vector<Verb>& verbs() const { return verbs_; }
  const std::vector<Point>& points() const { return points_; }

 private:
  std::vector<Verb> verbs_;
  std::vector<Point> points_;
  FillRule fillRule_ = FillRule::NonZero;
  bool hasCurrent_ = false;
};

struct GradientStop {
  double offset = 0;  // 0..1
  Color color;
};

struct Gradient {
  enum class Kind { Linear, Radial };
  Kind kind = Kind::Linear;
  Point start, end;       // linear: from start to end; radial: both circles' centres
  double startRadius = 0, endRadius = 0;
  std::vector<GradientStop> stops;

  static Gradient linear(Point from, Point to, std::vector<GradientStop> stops) {
    return {Kind::Linear, from, to, 0, 0, std::move(stops)};
  }
  static Gradient radial(Point center, double radius, std::vector<GradientStop> stops) {
    return {Kind::Radial, center, center, 0, radius, std::move(stops)};
  }
};

enum class StrokeCap { Butt, Round, Square };
enum class StrokeJoin { Miter, Round, Bevel };
enum class BlendMode { SourceOver, Multiply, Screen, Clear, Source, DestinationOut };

struct Paint {
  enum class Style { Fill, Stroke };
  Style style = Style::Fill;
  Color color = colors::kBlack;
  std::shared_ptr<const Gradient> gradient;  // replaces color when set
  double strokeWidth = 1;
  StrokeCap cap = StrokeCap::Butt;
  StrokeJoin join = StrokeJoin::Miter;
  double miterLimit = 4;
  std::vector<double> dashes;  // on/off lengths; empty = solid
  BlendMode blend = BlendMode::SourceOver;
  bool antialias = true;

  static Paint fill(Color c) {
    Paint p;
    p.color = c;
    return p;
  }
  static Paint stroke(Color c, double width, StrokeCap cap = StrokeCap::Butt,
                      StrokeJoin join = StrokeJoin::Miter) {
    Paint p;
    p.style = Style::Stroke;
    p.color = c;
    p.strokeWidth = width;
    p.cap = cap;
    p.join = join;
    return p;
  }
  Paint& withGradient(Gradient g) {
    gradient = std::make_shared<const Gradient>(std::move(g));
    return *this;
  }
};

// Per-corner radii, clockwise from top-left.
struct Radii {
  double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
  Radii() = default;
  Radii(double all) : topLeft(all), topRight(all), bottomRight(all), bottomLeft(all) {}  // NOLINT
  Radii(double tl, double tr, double br, double bl)
      : topLeft(tl), topRight(tr), bottomRight(br), bottomLeft(bl) {}
  friend bool operator==(const Radii&, const Radii&) = default;
  bool isZero() const { return topLeft == 0 && topRight == 0 && bottomRight == 0 && bottomLeft == 0; }
};

// Decoded raster image, shared and immutable once built (copying shares pixels).
// Pixels are 32-bit premultiplied ARGB in native byte order, rows `stride()` bytes apart.
class Image {
 public:
  Image();
  ~Image();
  Image(const Image&);
  Image& operator=(const Image&);
  Image(Image&&) noexcept;
  Image& operator=(Image&&) noexcept;

  // A new transparent image.
  static Image create(int width, int height);
  // PNG, JPEG and the other formats the image loader knows.
  static Result<Image> decode(std::span<const uint8_t> bytes);
  // Decoded straight to at most maxWidth x maxHeight, keeping the aspect ratio (0 = free).
  static Result<Image> decode(std::span<const uint8_t> bytes, int maxWidth, int maxHeight);
  // Raw pixels, rows without gaps, 4 bytes each: blue, green, red, alpha, premultiplied.
  static Result<Image> fromBgraPremultiplied(std::span<const uint8_t> pixels, int width,
                                             int height);
  // The same, taking the buffer over instead of converting a copy (a page picture is tens of
  // megabytes, and it comes back to the UI thread).
  static Result<Image> adoptBgraPremultiplied(std::vector<uint8_t>&& pixels, int width, int height);
  static Result<Image> load(const std::string& path);

  bool isNull() const;
  int width() const;
  int height() const;
  int stride() const;
  const uint8_t* data() const;
  uint8_t* mutableData();  // detaches from other copies first
  // Unpremultiplied colour of one pixel; transparent outside the image.
  Color pixel(int x, int y) const;

  // Straight (not premultiplied) RGBA bytes, rows without gaps.
  std::vector<uint8_t> toRgba() const;
  Result<std::vector<uint8_t>> encodePng() const;
  Result<void> writePng(const std::string& path) const;

  struct Impl;
  explicit Image(std::shared_ptr<Impl> impl);
  Impl* impl() const { return impl_.get(); }

 private:
  std::shared_ptr<Impl> impl_;
};

class Canvas;

// Drawing commands recorded once and replayed many times (e.g. a page's ink).
class Picture {
 public:
  Picture();
  ~Picture();
  Picture(const Picture&);
  Picture& operator=(const Picture&);
  bool isNull() const;
  Rect bounds() const;  // the recording's extent (inked area)

  struct Impl;
  explicit Picture(std::shared_ptr<Impl> impl);
  Impl* impl() const { return impl_.get(); }

 private:
  std::shared_ptr<Impl> impl_;
};

// Records into a Picture: draw on canvas(), then finish().
class PictureRecorder {
 public:
  // cull: the area that may be drawn; empty = unbounded.
  explicit PictureRecorder(Rect cull = {});
  ~PictureRecorder();
  PictureRecorder(const PictureRecorder&) = delete;
  PictureRecorder& operator=(const PictureRecorder&) = delete;
  Canvas& canvas();
  Picture finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Low filters well at any size (a box filter when shrinking, whose cost grows with the
// shrink); Medium is plain bilinear at every size, for a picture drawn smaller only for a
// moment (a zoom under way); High is the best filter.
enum class ImageQuality { Nearest, Low, High, Medium };

class Canvas {
 public:
  struct Impl;
  explicit Canvas(std::unique_ptr<Impl> impl);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // A canvas drawing into img (which must not be shared while drawing).
  static std::unique_ptr<Canvas> forImage(Image& img, double scale = 1.0);

  void save();
  void restore();
  int saveCount() const;
  // Everything until the matching restore() is composited with this opacity.
  void saveLayer(double opacity, BlendMode blend = BlendMode::SourceOver);

  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void rotate(double radians);
  // Uses the 2-D part of m (perspective is flattened).
  void transform(const Matrix4& m);
  Matrix4 matrix() const;
  // From local coordinates to the target's pixels (the matrix with the surface's own scale).
  Matrix4 deviceMatrix() const;

  void clipRect(const Rect& r);
  void clipRoundedRect(const Rect& r, const Radii& radii);
  void clipPath(const Path& p);
  // Current clip in local coordinates (bounding box); empty rect when all is clipped.
  Rect clipBounds() const;
  // True when nothing drawn inside r could show (outside the clip).
  bool quickReject(const Rect& r) const;

  void clear(Color c);
  void drawRect(const Rect& r, const Paint& p);
  void drawRoundedRect(const Rect& r, const Radii& radii, const Paint& p);
  void drawOval(const Rect& r, const Paint& p);
  void drawCircle(Point c, double radius, const Paint& p);
  void drawLine(Point a, Point b, const Paint& p);
  void drawPath(const Path& path, const Paint& p);
  // Soft shadow under a rounded rectangle: blur is the blur radius, spread grows the shape.
  void drawShadow(const Rect& r, const Radii& radii, Color color, double blur, Point offset = {},
                  double spread = 0);
  void drawImage(const Image& img, const Rect& dst, ImageQuality q = ImageQuality::Low);
  void drawImageRect(const Image& img, const Rect& src, const Rect& dst,
                     ImageQuality q = ImageQuality::Low);
  void drawPicture(const Picture& pic);
  // Draws the layout with its top-left corner at origin.
  void drawText(const TextLayout& layout, Point origin);

  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace toolkit
