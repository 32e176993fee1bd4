// The worker side of taking over other programs' annotations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rich/edit.h"
#include "rich/markdown.h"
#include "take_over.h"
#include "toolkit/text.h"

namespace vellumor::notes {

namespace {

// Used when neither the annotation nor its appearance gives a colour. Both fallbacks carry full
// alpha, like the values `rgb` builds.
constexpr Argb kInkFallback = 0xFF171A1F;
constexpr Argb kHighlightFallback = 0xFFF4C95D;

// Packs an opaque ARGB value. Each channel is capped at 255 first, or a larger one would spill
// into its neighbour: rgb(300, 16, 0) gives 0xFFFF1000.
Argb rgb(unsigned r, unsigned g, unsigned b) {
  return 0xFF000000u | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

// `_annotColor`: the annotation colour, else the first colour its appearance draws with.
Argb annotColor(pdf::Annotation& a, Argb fallback, bool fill = false) {
  if (auto c = a.color(pdf::ColorType::Color)) return rgb(c->r, c->g, c->b);
  // The appearance objects are read just for subtypes the library can list them for; the others
  // get the fallback.
  if (!pdf::Annotation::isObjectSupportedSubtype(a.subtype())) return fallback;
  for (const pdf::AppearanceObject& o : a.appearanceObjects()) {
    // Ink is drawn with strokes and highlights are filled areas, so the caller picks which of the
    // two colours counts.
    const auto& c = fill ? o.fill : o.stroke;
    if (c) return rgb(c->r, c->g, c->b);
  }
  return fallback;
}

// Covers the Unicode spaces as well as the ASCII ones. A no-break space or a byte order mark at
// the edge of a text would otherwise make a blank text look filled, or make two equal texts differ
// in takeFreeText.
bool isSpace(char16_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

std::u16string trimmed(std::u16string s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isSpace(s[a])) ++a;
  while (b > a && isSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Turns both "\r\n" and a lone "\r" into one "\n", so "a\r\nb\rc" becomes "a\nb\nc". takeFreeText
// counts lines by "\n", so a pair must not count twice.
std::u16string unixLines(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

// A linear scan over the operands: the text comes from outside files and may be of any length
// (a backtracking matcher once overflowed the worker's stack on 30,000 digits).
double daFontSize(std::string_view da) {
  constexpr double kDefault = 12;
  constexpr std::size_t kMaxNumber = 32;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
  // The last token before the current one. In "/Helv 14 Tf" it is "14" when "Tf" is reached, and
  // the result is 14. The first "Tf" decides; nothing after it is read.
  std::string_view prev;
  std::size_t i = 0;
  while (i < da.size()) {
    while (i < da.size() && space(da[i])) ++i;
    const std::size_t start = i;
    while (i < da.size() && !space(da[i])) ++i;
    const std::string_view token = da.substr(start, i - start);
    if (token == "Tf") {
      if (prev.empty() || prev.size() > kMaxNumber) return kDefault;
      // Digits and dots alone pass. strtod would also accept signs, exponents, hex and "inf".
      if (prev.find_first_not_of("0123456789.") != std::string_view::npos) return kDefault;
      // strtod needs a terminating zero, which a view into the middle of `da` does not have.
      const std::string number(prev);
      char* end = nullptr;
      const double v = std::strtod(number.c_str(), &end);
      // The end check rejects a number read only in part, such as "1.2.3". A size of 0, which in
      // PDF asks for automatic sizing, also gives the default.
      if (end != number.c_str() + number.size() || !std::isfinite(v) || v <= 0 || v > 1000) return kDefault;
      return v;
    }
    if (!token.empty()) prev = token;
  }
  return kDefault;
}

namespace {

// Turns the paths of one ink annotation into strokes of one colour and one width. False means
// nothing was taken, and takeAnnotations then leaves the annotation in the PDF.
bool takeInk(pdf::Annotation& a, const PageFrame& f, ImportedAnnots& taken) {
  const int paths = a.inkListCount();
  if (paths <= 0) return false;
  const Argb color = annotColor(a, kInkFallback);
  double width = 2;
  if (auto b = a.border(); b && b->width > 0) width = b->width;
  // Border widths are in PDF units. Dividing by the scale brings them to the units of the points
  // that f.px and f.py return.
  const double w = width / f.scale();
  std::vector<Stroke> strokes;
  for (int i = 0; i < paths; ++i) {
    const auto points = a.inkListPath(i);
    if (points.empty()) continue;
    Stroke s(color);
    s.points.reserve(points.size());
    for (const auto& p : points) s.points.push_back({f.px(p.x), f.py(p.y)});
    // One width per point, all equal, as the annotation has a single border width.
    s.widths.assign(points.size(), w);
    strokes.push_back(std::move(s));
  }
  // The page's lists are reversed into annotation order at the end; the paths of one
  // annotation go in backwards so they come out in their own order.
  taken.strokes.insert(taken.strokes.end(), std::make_move_iterator(strokes.rbegin()),
                       std::make_move_iterator(strokes.rend()));
  // Moving the elements out does not change the vector's size, so this still tells whether any
  // path had points.
  return !strokes.empty();
}

// Builds a text box from the annotation's words, its rectangle and the font size in its appearance
// string. All checks that can refuse come before the box is added, so false leaves `taken`
// unchanged.
bool takeFreeText(pdf::Annotation& a, const PageFrame& f, ImportedAnnots& taken) {
  const std::u16string contents = trimmed(unixLines(a.stringValue("Contents")));
  if (contents.empty()) return false;
  std::u16string markdown = a.stringValue("VellumorText");
  // The stored markdown counts only while its plain text still matches Contents. If another
  // program edited the words, Contents wins and the old formatting is dropped.
  if (!markdown.empty() && trimmed(rich::plainText(rich::parseMarkdown(markdown))) != contents) markdown.clear();
  const auto rect = a.rect();
  if (!rect) return false;
  const double s = daFontSize(annotString(a, "DA"));
  const auto lines = static_cast<double>(std::count(contents.begin(), contents.end(), u'\n'));
  const double height = rect->top - rect->bottom;
  // One line of text in a box lower than 1.9 font sizes is a single line; at size 12 the limit is
  // 22.8. A higher box without a line break is treated as wrapped text and gets a fixed width
  // below.
  const bool singleLine = lines == 0 && height < 1.9 * s;
  if (markdown.empty()) markdown = rich::toMarkdown(rich::Styled{contents, {}});
  const double scale = f.scale();
  // `lines` counts breaks, so there is one more line than that. A height of 60 at size 12 with two
  // breaks gives 60 / 36, about 1.67; the clamp holds extreme boxes between 1 and 2.5.
  const double lineHeight = std::clamp(height / (s * (lines + 1)), 1.0, 2.5);
  std::optional<double> fixed;
  // At scale 1 a rectangle 200 wide gives 208, and one 40 wide gives 35.2, which is raised to 48.
  if (!singleLine) fixed = std::max(48.0, (rect->right - rect->left) / scale * 1.08 - 8);
  taken.boxes.emplace_back(Point{f.px(rect->left) - 4, f.py(rect->top) - 4}, toolkit::toUtf8(markdown), s / scale,
                           lineHeight, std::nullopt, fixed, true);
  return true;
}

bool takeHighlight(pdf::Annotation& a, const PageFrame& f, ImportedAnnots& taken,
                   const std::function<const pdf::PageText*()>& pageText) {
  const int quads = a.attachmentPointCount();
  if (quads <= 0) return false;
  // Start values for a minimum and a maximum: `first` lies above the indexes expected, and `end`
  // at -1 means that no right end was found.
  std::int64_t first = 1073741824, end = -1;
  std::vector<Rect> rects;
  for (int i = 0; i < quads; ++i) {
    const auto q = a.attachmentPoints(i);
    if (!q) continue;
    const float xs[] = {q->p1.x, q->p2.x, q->p3.x, q->p4.x}, ys[] = {q->p1.y, q->p2.y, q->p3.y, q->p4.y};
    const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    // PDF y grows upwards, so maxY is the top edge of the rectangle and minY the bottom.
    rects.push_back({f.px(minX), f.py(maxY), f.px(maxX), f.py(minY)});
    // The text is probed at mid-height a little inside both ends, so the hit falls on the marked
    // characters and not on their neighbours. A quad 100 wide is probed 2.5 in from each side.
    const double midY = (minY + maxY) / 2, inset = (maxX - minX) * 0.02 + 0.5;
    if (const pdf::PageText* text = pageText()) {
      const int ia = pdf::charIndexAtPos(*text, {static_cast<float>(minX + inset), static_cast<float>(midY)}, 2, 2);
      const int ib = pdf::charIndexAtPos(*text, {static_cast<float>(maxX - inset), static_cast<float>(midY)}, 2, 2);
      if (ia >= 0) first = std::min<std::int64_t>(first, ia);
      // `end` is exclusive, hence the one added to the last character's index.
      if (ib >= 0) end = std::max<std::int64_t>(end, ib + 1);
    }
  }
  if (rects.empty()) return false;
  // Without a hit at both ends the range becomes empty (0, 0). The highlight is still taken,
  // placed by its rectangles alone.
  if (end < 0 || end < first) first = end = 0;
  Argb color = annotColor(a, kHighlightFallback, true);
  // Colours of other authors are turned into pastels; the program's own highlights keep theirs
  // exactly.
  if (annotString(a, "T") != kOwnAuthor) color = rich::pastelOf(rich::Color{color}).argb;
  taken.highlights.emplace_back(color, first, end, std::move(rects));
  return true;
}

// Looks for a picture that covers at least 90% of the page and is mostly transparent, copies it
// and removes it from the page. At most one is taken.
std::optional<OverlayImage> takeOverlay(pdf::Page& page, const PageFrame& f) {
  const double threshold = 0.9 * (f.right - f.left) * (f.top - f.bottom);
  auto images = page.images();
  if (!images) return std::nullopt;
  // Later images are painted over earlier ones, so the search starts at the top.
  for (int i = static_cast<int>(images->size()) - 1; i >= 0; --i) {
    const pdf::PageImage& im = (*images)[static_cast<std::size_t>(i)];
    const pdf::Rect& b = im.bounds;
    const double w = b.right - b.left, h = b.top - b.bottom;
    // Two negative sides would multiply to a positive area, so the width is tested too; it is the
    // divisor below.
    if (w * h < threshold || w <= 0) continue;
    double factor = 1;
    // Renders at about the picture's own resolution: 1200 pixels across 600 units give a factor of
    // 2. The limits are 1 and 4.
    if (im.pixelWidth != 0) factor = std::clamp(im.pixelWidth / w, 1.0, 4.0);
    auto bitmap = page.renderImage(i, static_cast<float>(factor));
    if (!bitmap) continue;
    auto overlay = copyOverlay(*bitmap, {f.px(b.left), f.py(b.top), f.px(b.right), f.py(b.bottom)});
    // The copy counts only once the original is off the page; otherwise the picture would show in
    // both places.
    if (overlay && page.removeImage(i)) return overlay;
  }
  return std::nullopt;
}

}  // namespace

// Accepts a bitmap as an overlay if it looks like drawing on a clear sheet, and copies its pixels.
// Bitmaps with impossible sizes or too few bytes are refused before any pixel is read.
std::optional<OverlayImage> copyOverlay(const pdf::Bitmap& bm, const Rect& rect) {
  if (bm.width <= 0 || bm.height <= 0 || bm.stride < bm.width * 4 ||
      bm.pixels.size() < static_cast<std::size_t>(bm.stride) * static_cast<std::size_t>(bm.height))
    return std::nullopt;
  std::size_t samples = 0, clear = 0, inked = 0;
  // Every sixth pixel in both directions is enough to judge the picture; a 60 by 60 bitmap gives
  // 100 samples.
  for (int y = 0; y < bm.height; y += 6)
    for (int x = 0; x < bm.width; x += 6) {
      const std::uint8_t alpha = bm.pixels[static_cast<std::size_t>(y) * bm.stride + static_cast<std::size_t>(x) * 4 + 3];
      ++samples;
      if (alpha < 8) ++clear;
      if (alpha > 32) ++inked;
    }
  // At least half the samples must be clear and one must be inked, so an opaque scan or a blank
  // layer is refused. Of 100 samples, 50 clear ones pass and 49 do not.
  if (clear * 2 < samples || inked == 0) return std::nullopt;
  OverlayImage o;
  o.width = bm.width;
  o.height = bm.height;
  o.rect = rect;
  // The copy has no padding between rows, whatever the stride of the source.
  const std::size_t row = static_cast<std::size_t>(bm.width) * 4;
  o.pixels.resize(row * static_cast<std::size_t>(bm.height));
  // The layer's bitmaps are premultiplied already, as the overlay keeps them.
  for (int y = 0; y < bm.height; ++y)
    std::copy_n(bm.pixels.data() + static_cast<std::size_t>(y) * bm.stride, row, o.pixels.data() + y * row);
  return o;
}

// Takes what it can from one page into note form and removes it from the loaded document, not from
// the file. An empty result means the page gave nothing, did not load, or is rotated.
std::optional<ImportedAnnots> takeAnnotations(pdf::WorkerDocument& doc, int index) {
  auto loaded = doc.loadPage(index);
  if (!loaded) return std::nullopt;
  std::unique_ptr<pdf::Page> page = std::move(*loaded);
  if (page->rotation() != 0) return std::nullopt;
  const PageFrame f = pageFrame(*page);
  ImportedAnnots taken;
  taken.overlay = takeOverlay(*page, f);
  std::optional<pdf::PageText> text;
  // Remembers the attempt and not just the result, so a page whose text cannot be read is not
  // tried again for each quad. Pages without highlights never extract their text.
  bool textTried = false;
  auto pageText = [&]() -> const pdf::PageText* {
    if (!textTried) {
      textTried = true;
      if (auto t = page->text()) text = std::move(*t);
    }
    return text ? &*text : nullptr;
  };
  std::vector<int> remove;
  // Runs backwards so that `remove` ends up highest first, as the removal loop needs.
  for (int k = page->annotCount() - 1; k >= 0; --k) {
    auto annot = page->annot(k);
    if (!annot) continue;
    bool took = false;
    switch (annot->subtype()) {
      case pdf::AnnotSubtype::Ink: took = takeInk(*annot, f, taken); break;
      case pdf::AnnotSubtype::FreeText: took = takeFreeText(*annot, f, taken); break;
      case pdf::AnnotSubtype::Highlight: took = takeHighlight(*annot, f, taken, pageText); break;
      // A formula stamp is removed without adding anything to `taken`.
      case pdf::AnnotSubtype::Stamp: took = annotString(*annot, "Subj") == "Vellumor formula"; break;
      default: break;
    }
    if (took) remove.push_back(k);
  }
  // Highest first, so no removal shifts another. One that fails stays in the PDF as well as in
  // the note: drawn twice, nothing lost.
  for (int k : remove) bestEffort(page->removeAnnot(k));
  // Both are tested because a page may have lost just formula stamps. It must still be reported,
  // or importPdfAnnotations would see no change and not save the PDF.
  if (taken.empty() && remove.empty()) return std::nullopt;
  std::reverse(taken.strokes.begin(), taken.strokes.end());
  std::reverse(taken.boxes.begin(), taken.boxes.end());
  std::reverse(taken.highlights.begin(), taken.highlights.end());
  return taken;
}

// Runs on the PDF worker. Without `indexes` all pages are visited; with them, numbers outside the
// document are never reached. Pages that gave nothing are left out of the map, so an empty map
// means an unchanged document.
std::map<int, ImportedAnnots> takeAll(pdf::Session& session, const TakeRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  std::map<int, ImportedAnnots> out;
  for (int i = 0; i < request.count; ++i) {
    if (request.indexes && std::find(request.indexes->begin(), request.indexes->end(), i) == request.indexes->end())
      continue;
    if (auto t = takeAnnotations(doc, i)) out.emplace(i, std::move(*t));
  }
  return out;
}

}  // namespace vellumor::notes
