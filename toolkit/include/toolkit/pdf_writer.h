// A vector PDF drawn page by page and kept in memory: fonts from font files, pictures (JPEG
// data embedded as it is), filled and stroked paths, clipping. Coordinates are points with the
// origin at the page's top left, y growing down. Callers see no Cairo or FreeType type.
//
// One writer is used by one thread at a time; writers on different threads are independent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "toolkit/color.h"
#include "toolkit/geometry.h"

namespace toolkit {

class PdfWriter {
 public:
  using FontId = int;
  using PictureId = int;
  enum class Cap { butt, round };
  enum class Join { miter, round };

  // Pages of width x height points. Fails (Internal) when the PDF surface cannot start.
  static vellumor::base::Result<std::unique_ptr<PdfWriter>> create(double width, double height);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // A font file's first face. Io when it cannot be read, Internal when it cannot be used.
  vellumor::base::Result<FontId> loadFont(const std::string& path);
  // A picture file's bytes; none when they do not decode. Each picture is embedded once, however
  // often it is drawn.
  std::optional<PictureId> addPicture(std::span<const std::uint8_t> encoded);
  // Its size in pixels.
  Size pictureSize(PictureId picture) const;

  // The graphics state: the clip and the transform.
  void save();
  void restore();
  void clip(const Rect& r);

  void drawPicture(PictureId picture, const Rect& into);
  void fillRect(const Rect& r, Color color);

  // The current path.
  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point c1, Point c2, Point to);
  void arc(Point centre, double radius, double fromAngle, double toAngle);
  void closeSubpath();
  void newSubpath();
  void fill(Color color);
  void stroke(Color color, double width, Cap cap = Cap::butt, Join join = Join::miter);

  // Text from `font` with its baseline starting at `origin` (no shaping beyond the font's own
  // glyph map: the caller has placed each word).
  void drawText(FontId font, double size, Color color, Point origin, const std::string& utf8);

  // The size of the page being drawn and of those after it; call before drawing on the page.
  void setPageSize(double width, double height);
  void endPage();
  // Ends the document and gives its bytes; the writer cannot be used afterwards.
  vellumor::base::Result<std::vector<std::uint8_t>> finish();

 private:
  PdfWriter();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace toolkit
