// Page content records: everything on one page of a note apart from its page text.
//
// All records are plain values used on the UI thread. `Doc` is immutable and shares the
// lists it does not change, so the undo history can keep a value per edit cheaply.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "notes/stroke.h"
#include "notes/stroke_list.h"

namespace vellumor::notes {

class TextBox;

// Size of a box's laid-out text (without the 4-unit inset), for a maximum width.
struct TextExtent {
  double width = 0;
  double height = 0;
};
using TextMeasure = std::function<TextExtent(const TextBox& box, double maxWidth)>;

// Replaces the toolkit text layout behind TextBox::rect (for example with fixed metrics);
// an empty measure puts the layout back. Call on the UI thread only.
void setTextMeasure(TextMeasure measure);

class TextBox {
 public:
  // The text colour every box is drawn and written with.
  static constexpr Argb kColor = 0xFF111111u;
  static constexpr double kInset = 4;
  static constexpr double kDefaultLineHeight = 1.55;

  TextBox(Point position, std::string text, double size, double lineHeight,
          std::optional<std::string> id = std::nullopt,
          std::optional<double> fixedWidth = std::nullopt, bool wide = false, bool sheet = false);

  const std::string& id() const { return id_; }
  Point position() const { return position_; }
  // Rich text in the page text file syntax, UTF-8.
  const std::string& text() const { return text_; }
  double size() const { return size_; }
  double lineHeight() const { return lineHeight_; }
  std::optional<double> fixedWidth() const { return fixedWidth_; }
  bool wide() const { return wide_; }
  // Made on an endless sheet (the lab flag "sheet"): the room to its right is the sheet's.
  bool sheet() const { return sheet_; }

  // Outline in page units: text plus the inset on every side. Measured on first use and
  // kept; the box is immutable so it never goes stale.
  Rect rect() const;
  // The UTF-16 offset of the displayed text nearest to a point in page units.
  int indexAt(Point point) const;

  static double autoWidthAt(Point position, bool wide = false, bool sheet = false);
  double autoWidth() const { return autoWidthAt(position_, wide_, sheet_); }

  TextBox edited(Point position, std::string text, std::optional<double> fixedWidth) const;
  // Next listed size up for step >= 1, else down; the same box when there is none.
  TextBox stepSize(int step) const;
  // Line height moved by step * 0.1 within 1.0..2.5, rounded through one-decimal text.
  TextBox stepHeight(int step) const;

  friend bool operator==(const TextBox& a, const TextBox& b);

 private:
  std::string id_;
  Point position_;
  std::string text_;
  double size_;
  double lineHeight_;
  std::optional<double> fixedWidth_;
  bool wide_;
  bool sheet_ = false;
  mutable std::optional<Rect> rect_;
};

struct Picture {
  std::string id;
  // Relative to the note folder, e.g. "assets/<id>.png".
  std::string source;
  Rect rect;
  friend bool operator==(const Picture&, const Picture&) = default;
};

struct PdfHighlight {
  PdfHighlight(Argb color, std::int64_t from, std::int64_t to, std::vector<Rect> rects,
               std::optional<std::string> id = std::nullopt);

  std::string id;
  Argb color = 0;
  // Character range in the PDF page's text, half open.
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::vector<Rect> rects;
  friend bool operator==(const PdfHighlight&, const PdfHighlight&) = default;
};

namespace detail {
template <class T>
struct DocListOf {
  using type = std::vector<T>;
};
// Strokes are the one list that grows long on a page: it shares its chunks between steps.
template <>
struct DocListOf<Stroke> {
  using type = StrokeList;
};
}  // namespace detail

class Doc {
 public:
  template <class T>
  using List = std::shared_ptr<const typename detail::DocListOf<T>::type>;

  // A shared list made from a vector (strokes become a StrokeList).
  template <class T>
  static List<T> listOf(std::vector<T> items) {
    return std::make_shared<const typename detail::DocListOf<T>::type>(std::move(items));
  }

  Doc();
  Doc(List<Stroke> strokes, List<TextBox> texts, List<PdfHighlight> highlights, List<Stroke> cuts,
      List<Picture> pictures);

  const StrokeList& strokes() const { return *strokes_; }
  const std::vector<TextBox>& texts() const { return *texts_; }
  const std::vector<PdfHighlight>& highlights() const { return *highlights_; }
  const StrokeList& cuts() const { return *cuts_; }
  const std::vector<Picture>& pictures() const { return *pictures_; }

  // The shared lists themselves, for callers that want to keep sharing them.
  const List<Stroke>& strokeList() const { return strokes_; }
  const List<TextBox>& textList() const { return texts_; }
  const List<PdfHighlight>& highlightList() const { return highlights_; }
  const List<Stroke>& cutList() const { return cuts_; }
  const List<Picture>& pictureList() const { return pictures_; }

  Doc withStrokes(StrokeList strokes) const;
  Doc withBoxes(std::vector<TextBox> texts) const;
  Doc withPictures(std::vector<Picture> pictures) const;
  // This Doc's items followed by the other's, list by list, in new lists.
  Doc plus(const Doc& other) const;

  bool empty() const;

  // Extent of the content; 0 always counts, so left <= 0 <= right, bottom >= 0. Stroke
  // widths, highlights and cuts do not count.
  double left() const;
  double right() const;
  double bottom() const;

 private:
  List<Stroke> strokes_;
  List<TextBox> texts_;
  List<PdfHighlight> highlights_;
  List<Stroke> cuts_;
  List<Picture> pictures_;
};

}  // namespace vellumor::notes
