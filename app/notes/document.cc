/*
 * Holds a note's content as values that are replaced rather than changed: a Doc keeps shared
 * constant lists of strokes, text boxes, highlights, cuts and pictures, and an edit builds a new
 * Doc that reuses the lists it did not touch. A text box is edited likewise, by building another
 * box with the same id. Its rectangle is measured on first use, through the function given to
 * setTextMeasure or else through measureBox, and then kept. The extents of a Doc rest on these
 * rectangles, so the measure has to be installed before they are first asked for.
 */
#include "document.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "detail/random.h"
#include "text_box_layout.h"

namespace vellumor::notes {
namespace {

TextMeasure& measureSlot() {
  static TextMeasure measure;
  return measure;
}

// Must stay in ascending order: stepSize takes the first larger entry going up and the last
// smaller one going down.
constexpr std::array<double, 9> kSizeSteps = {8, 10, 12, 14, 17, 22, 28, 36, 48};

template <class T>
Doc::List<T> share(std::vector<T> items) {
  // Because the list is const, several Docs can hold it at once, and passing it on costs a pointer
  // rather than a copy of the items.
  return std::make_shared<const std::vector<T>>(std::move(items));
}

Doc::List<Stroke> share(StrokeList items) { return std::make_shared<const StrokeList>(std::move(items)); }

template <class T>
Doc::List<T> joined(const std::vector<T>& a, const std::vector<T>& b) {
  std::vector<T> out;
  out.reserve(a.size() + b.size());
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return share(std::move(out));
}

Doc::List<Stroke> joined(const StrokeList& a, const StrokeList& b) {
  StrokeList out = a;
  out.insert(out.end(), b.begin(), b.end());
  return share(std::move(out));
}

}  // namespace

std::string newId() {
  std::string out;
  out.reserve(32);
  // Room for eight hex digits and the terminator. Zero padding keeps the id at 4 x 8 = 32
  // characters even when a random value is small.
  char group[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(group, sizeof group, "%08x", static_cast<unsigned>(detail::random32()));
    out += group;
  }
  return out;
}

// A box that already holds a rectangle keeps it; the new function serves boxes measured after this
// call.
void setTextMeasure(TextMeasure measure) { measureSlot() = std::move(measure); }

Stroke::Stroke(Argb c, std::optional<std::string> i) : id(i ? std::move(*i) : newId()), color(c) {}

PdfHighlight::PdfHighlight(Argb c, std::int64_t f, std::int64_t t, std::vector<Rect> r,
                           std::optional<std::string> i)
    : id(i ? std::move(*i) : newId()), color(c), from(f), to(t), rects(std::move(r)) {}

// --- TextBox ---

TextBox::TextBox(Point position, std::string text, double size, double lineHeight,
                 std::optional<std::string> id, std::optional<double> fixedWidth, bool wide, bool sheet)
    : id_(id ? std::move(*id) : newId()),
      position_(position),
      text_(std::move(text)),
      size_(size),
      lineHeight_(lineHeight),
      fixedWidth_(fixedWidth),
      wide_(wide),
      sheet_(sheet) {}

bool operator==(const TextBox& a, const TextBox& b) {
  // The cached rectangle is left out, so a measured box still equals its unmeasured twin.
  return a.id_ == b.id_ && a.position_ == b.position_ && a.text_ == b.text_ &&
         a.size_ == b.size_ && a.lineHeight_ == b.lineHeight_ && a.fixedWidth_ == b.fixedWidth_ &&
         a.wide_ == b.wide_ && a.sheet_ == b.sheet_;
}

double TextBox::autoWidthAt(Point position, bool wide, bool sheet) {
  const double pageWidth = sheet ? 27070 : wide ? 1200 : 720;
  // Stops 8 units before the page's right edge, with at most 600 and at least 48. On a 720 page, x
  // = 24 gives 600, x = 200 gives 512 and x = 700 gives 48.
  return std::max(std::min(pageWidth - position.x - 8, 600.0), 48.0);
}

Rect TextBox::rect() const {
  if (!rect_) {
    const double maxWidth = fixedWidth_ ? *fixedWidth_ : autoWidth();
    TextExtent extent;
    if (const auto& measure = measureSlot()) {
      extent = measure(*this, maxWidth);
    } else {
      const auto layout = measureBox(*this);
      extent = {layout.width(), layout.height()};
    }
    // A fixed width holds even when the text is narrower, while the height still comes from the
    // measured text.
    const double textWidth = fixedWidth_ ? *fixedWidth_ : extent.width;
    rect_ = Rect{position_.x, position_.y, position_.x + textWidth + 2 * kInset,
                 position_.y + extent.height + 2 * kInset};
  }
  return *rect_;
}

int TextBox::indexAt(Point point) const {
  const auto layout = measureBox(*this);
  // The layout counts from its own corner, so the box's position and inset are taken off the page
  // point first.
  return layout.hitTest({point.x - position_.x - kInset, point.y - position_.y - kInset});
}

TextBox TextBox::edited(Point position, std::string text, std::optional<double> fixedWidth) const {
  // Keeping the id makes the result the same box to its users. The new object has no cached
  // rectangle, so the changed text is measured afresh.
  return TextBox(position, std::move(text), size_, lineHeight_, id_, fixedWidth, wide_, sheet_);
}

TextBox TextBox::stepSize(int step) const {
  std::optional<double> next;
  // Only whether step is at least 1 matters, not its amount. Size 17 goes to 22 or 14, and an
  // in-between 15 to 17 or 14. Past either end of the table nothing is found and an unchanged copy
  // is returned.
  if (step >= 1) {
    for (double s : kSizeSteps) {
      if (s > size_) { next = s; break; }
    }
  } else {
    for (double s : kSizeSteps) {
      if (s < size_) next = s;
    }
  }
  if (!next) return *this;
  return TextBox(position_, text_, *next, lineHeight_, id_, fixedWidth_, wide_, sheet_);
}

TextBox TextBox::stepHeight(int step) const {
  const double h = std::clamp(lineHeight_ + step * 0.1, 1.0, 2.5);
  // One decimal, taken from the exact binary value: 1.55 + 0.1 is a hair above 1.65.
  char text[32];
  // Writing and strtod follow the same locale, so the decimal sign written is the one read back. A
  // step up from 1.55 gives 1.7, and a step down from there 1.6.
  std::snprintf(text, sizeof text, "%.1f", h);
  return TextBox(position_, text_, size_, std::strtod(text, nullptr), id_, fixedWidth_, wide_, sheet_);
}

// --- Doc ---

Doc::Doc() {
  // Built once and shared, so an empty Doc allocates no lists and starts without null pointers,
  // which empty() would otherwise dereference.
  static const auto noStrokes = share(StrokeList{});
  static const auto noTexts = share(std::vector<TextBox>{});
  static const auto noHighlights = share(std::vector<PdfHighlight>{});
  static const auto noPictures = share(std::vector<Picture>{});
  strokes_ = noStrokes;
  texts_ = noTexts;
  highlights_ = noHighlights;
  cuts_ = noStrokes;
  pictures_ = noPictures;
}

Doc::Doc(List<Stroke> strokes, List<TextBox> texts, List<PdfHighlight> highlights,
         List<Stroke> cuts, List<Picture> pictures)
    : Doc() {
  // A null argument leaves the empty list set by Doc() in place.
  if (strokes) strokes_ = std::move(strokes);
  if (texts) texts_ = std::move(texts);
  if (highlights) highlights_ = std::move(highlights);
  if (cuts) cuts_ = std::move(cuts);
  if (pictures) pictures_ = std::move(pictures);
}

Doc Doc::withStrokes(StrokeList strokes) const {
  return Doc(share(std::move(strokes)), texts_, highlights_, cuts_, pictures_);
}

Doc Doc::withBoxes(std::vector<TextBox> texts) const {
  return Doc(strokes_, share(std::move(texts)), highlights_, cuts_, pictures_);
}

Doc Doc::withPictures(std::vector<Picture> pictures) const {
  return Doc(strokes_, texts_, highlights_, cuts_, share(std::move(pictures)));
}

// Items of this Doc come before those of o, so o's pictures and strokes are painted over these on
// export. Ids are not compared: an item present in both appears twice.
Doc Doc::plus(const Doc& o) const {
  return Doc(joined(strokes(), o.strokes()), joined(texts(), o.texts()),
             joined(highlights(), o.highlights()), joined(cuts(), o.cuts()),
             joined(pictures(), o.pictures()));
}

bool Doc::empty() const {
  return strokes_->empty() && texts_->empty() && highlights_->empty() && cuts_->empty() &&
         pictures_->empty();
}

double Doc::left() const {
  // Starting at 0 means the result is never positive: content from x = 30 on gives 0, content from
  // x = -12 gives -12. Stroke widths, highlights and cuts do not count.
  double v = 0;
  for (const auto& s : strokes())
    for (const auto& p : s.points) v = std::min(v, p.x);
  for (const auto& t : texts()) v = std::min(v, t.rect().left);
  for (const auto& p : pictures()) v = std::min(v, p.rect.left);
  return v;
}

double Doc::right() const {
  double v = 0;
  for (const auto& s : strokes())
    for (const auto& p : s.points) v = std::max(v, p.x);
  for (const auto& t : texts()) v = std::max(v, t.rect().right);
  for (const auto& p : pictures()) v = std::max(v, p.rect.right);
  return v;
}

double Doc::bottom() const {
  double v = 0;
  for (const auto& s : strokes())
    for (const auto& p : s.points) v = std::max(v, p.y);
  for (const auto& t : texts()) v = std::max(v, t.rect().bottom);
  for (const auto& p : pictures()) v = std::max(v, p.rect.bottom);
  return v;
}

}  // namespace vellumor::notes
