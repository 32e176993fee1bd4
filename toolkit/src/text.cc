/*
 * Lays out styled text with Pango and draws it through cairo, caching the work between frames.
 * Building joins the spans into one UTF-16 text, converts it to UTF-8 for Pango and attaches
 * attributes by byte range; the queries convert Pango's byte and code point positions back to
 * UTF-16 units. Drawing turns the layout into plain glyph runs once, then into a small raster that
 * is composited on later frames, with Pango's own renderer as the fallback. Copies of a layout
 * share one Impl, so a change must call unshare() first and then applyParagraph(), which drops the
 * caches.
 */
#include "toolkit/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "detail/cairo_canvas.h"
#include "detail/fonts.h"
#include "detail/utf16.h"

namespace toolkit {

// Glyphs of one run, positioned in layout coordinates, ready for cairo_show_glyphs.
struct GlyphRun {
  // Holds a reference taken in buildRuns() and released by dropRuns(). The struct has no
  // destructor, so clearing the vector alone would leak the font.
  cairo_scaled_font_t* font = nullptr;
  std::vector<cairo_glyph_t> glyphs;
  double r = 0, g = 0, b = 0, a = 1;
};

struct TextLayout::Impl {
  std::u16string text;
  detail::Utf16Map map;
  ParagraphStyle para;
  PangoLayout* layout = nullptr;
  // Set by applyParagraph(). The queries and the drawing code stop at this count, although Pango
  // may have laid out more lines.
  int visibleLines = 0;  // lines shown when maxLines cuts without an ellipsis
  // Pango ignores attributes on an empty text, so its set line height is kept here.
  double emptyLineHeight = 0;
  struct Box {
    // Offset of the placeholder's character in the UTF-8 text, which is how Pango addresses it.
    int byte;
    Placeholder p;
  };
  std::vector<Box> placeholders;
  // Drawing cache: labels are drawn every frame, shaping and the renderer's per-run work
  // need only happen once. Empty `fast` means the layout needs Pango's own renderer
  // (decorations, backgrounds, missing glyphs).
  bool runsBuilt = false;
  bool fast = false;
  std::vector<GlyphRun> runs;
  // The glyphs rasterised once for a scale and sub-pixel offset, composited after that.
  struct Raster {
    cairo_surface_t* surface = nullptr;
    double sx = 0, sy = 0;
    int fx = 0, fy = 0;  // quarter pixels
    // Position of the surface's top left corner relative to the whole device pixel that holds the
    // text origin.
    int offX = 0, offY = 0;
  } raster;
  void dropRaster();
  // The raster is made from the runs, so it goes with them. `fast` keeps its old value and means
  // something only while runsBuilt is true.
  void dropRuns() {
    for (GlyphRun& r : runs) cairo_scaled_font_destroy(r.font);
    runs.clear();
    runsBuilt = false;
    dropRaster();
  }
  ~Impl() {
    dropRuns();
    if (layout) g_object_unref(layout);
  }
};

namespace {

constexpr double kScale = PANGO_SCALE;
// All layouts' rasters together stay within this; past it, text is drawn glyph by glyph.
constexpr size_t kRasterBudget = 64u << 20;
// Grows in drawRaster() and shrinks in dropRaster(), both by rasterSize() of the same surface, so
// the two sides balance.
size_t rasterBytes = 0;
size_t rasterSize(cairo_surface_t* s) {
  return size_t(cairo_image_surface_get_stride(s)) * size_t(cairo_image_surface_get_height(s));
}
double fromPango(int v) { return v / kScale; }
// Rounds to the nearest Pango unit, 1024 to one layout unit: 1.5 becomes 1536.
int toPango(double v) { return int(std::lround(v * kScale)); }

PangoFontDescription* describe(const TextStyle& s) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, s.family.c_str());
  // An absolute size is not converted from points by the font resolution. The lower bound keeps a
  // zero or negative size from reaching Pango.
  pango_font_description_set_absolute_size(d, std::max(0.1, s.size) * kScale);
  pango_font_description_set_weight(d, PangoWeight(std::clamp(s.weight, 100, 1000)));
  pango_font_description_set_style(d, s.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  if (!s.variations.empty()) pango_font_description_set_variations(d, s.variations.c_str());
  return d;
}

// Takes over the attribute, since the list owns it after the insert. The range has to be set first
// because the list orders attributes by their start index. Indexes are UTF-8 bytes, with the end
// exclusive.
void addAttr(PangoAttrList* list, PangoAttribute* a, int start, int end) {
  a->start_index = guint(start);
  a->end_index = guint(end);
  pango_attr_list_insert(list, a);
}

// Spreads 8 bits over 16 so that both ends match: 0 stays 0 and 255 * 257 is 65535.
uint16_t c16(int channel) { return uint16_t(channel * 257); }

void styleRange(PangoAttrList* list, const TextStyle& s, int b0, int b1) {
  PangoFontDescription* d = describe(s);
  addAttr(list, pango_attr_font_desc_new(d), b0, b1);
  pango_font_description_free(d);
  // Pango keeps colour and alpha as separate attributes; buildRuns() reads both back from each
  // run.
  addAttr(list, pango_attr_foreground_new(c16(s.color.red()), c16(s.color.green()), c16(s.color.blue())), b0, b1);
  addAttr(list, pango_attr_foreground_alpha_new(c16(s.color.alpha())), b0, b1);
  if (s.letterSpacing != 0) addAttr(list, pango_attr_letter_spacing_new(toPango(s.letterSpacing)), b0, b1);
  // An absolute height: the factor form would scale the font's own line height, not the size.
  if (s.lineHeight > 0)
    addAttr(list, pango_attr_line_height_new_absolute(toPango(s.lineHeight * s.size)), b0, b1);
  if (s.underline) addAttr(list, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b0, b1);
  if (s.strike) addAttr(list, pango_attr_strikethrough_new(TRUE), b0, b1);
  if (s.background) {
    Color c = *s.background;
    addAttr(list, pango_attr_background_new(c16(c.red()), c16(c.green()), c16(c.blue())), b0, b1);
    addAttr(list, pango_attr_background_alpha_new(c16(c.alpha())), b0, b1);
  }
  if (!s.features.empty()) addAttr(list, pango_attr_font_features_new(s.features.c_str()), b0, b1);
}

// Applies im.para to the Pango layout and counts the lines again. Text and attributes must already
// be set, since the count makes Pango lay the text out. The cached runs go first because their
// glyph positions belong to the old line breaks.
void applyParagraph(TextLayout::Impl& im) {
  im.dropRuns();
  const ParagraphStyle& p = im.para;
  PangoLayout* l = im.layout;
  bool bounded = p.maxWidth < kInfinity && p.maxWidth >= 0;
  // Ellipsizing needs a width as much as wrapping does. With neither, -1 leaves each paragraph on
  // one line at its natural width.
  pango_layout_set_width(l, bounded && (p.wrap || p.ellipsis) ? toPango(p.maxWidth) : -1);
  pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(l, p.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                : p.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT);
  pango_layout_set_justify(l, p.align == TextAlign::Justify);
  // Pango ellipsizes at a line limit (negative height); without a limit wrapped text has
  // nothing to cut, unwrapped text is cut to one line per paragraph.
  if (p.ellipsis && bounded && (p.maxLines > 0 || !p.wrap)) {
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(l, p.wrap ? -p.maxLines : -1);
  } else {
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_height(l, -1);
  }
  int n = pango_layout_get_line_count(l);
  // Pango's negative height limits lines per paragraph, so two paragraphs with maxLines 3 can
  // still give 6 lines. This count cuts the whole text to 3.
  im.visibleLines = p.maxLines > 0 ? std::min(n, p.maxLines) : n;
}

// Spans are taken by value because placeholder spans have their text rewritten. The order matters:
// the map needs the joined text, the attribute ranges need the map, and applyParagraph() needs the
// finished attributes.
std::shared_ptr<TextLayout::Impl> build(std::vector<TextSpan> spans, const ParagraphStyle& para) {
  auto im = std::make_shared<TextLayout::Impl>();
  // Whatever text a placeholder span carried is replaced by one object replacement character, so
  // each box takes exactly one UTF-16 unit and has one byte offset to look it up by.
  for (TextSpan& s : spans)
    if (s.placeholder) s.text.assign(1, u'\ufffc');
  for (const TextSpan& s : spans) im->text += s.text;
  im->map = detail::Utf16Map(im->text);
  im->para = para;
  im->layout = pango_layout_new(detail::pangoContext());
  const std::string& utf8 = im->map.utf8();
  pango_layout_set_text(im->layout, utf8.data(), int(utf8.size()));
  // The first style also sets the base font, so an empty text still has a line height.
  TextStyle base = spans.empty() ? TextStyle{} : spans.front().style;
  PangoFontDescription* d = describe(base);
  pango_layout_set_font_description(im->layout, d);
  pango_font_description_free(d);
  PangoAttrList* attrs = pango_attr_list_new();
  // A line holds what stands on it: a box taller than the set line height (a matrix in a
  // formula) takes no line height, so Pango grows its line to the box's ascent and descent.
  const double baseLine = base.lineHeight > 0 ? base.lineHeight * base.size : 0;
  // Byte ranges of boxes taller than their line. They are added in span order, so they are
  // ascending and do not overlap, which the gap loop below relies on.
  std::vector<std::pair<int, int>> tall;
  int unit = 0;
  for (const TextSpan& s : spans) {
    // Units are counted across spans and mapped to bytes. For "é" followed by a placeholder the
    // unit ranges are 0-1 and 1-2, but the byte ranges are 0-2 and 2-5.
    int b0 = im->map.byteOfUnit(unit);
    unit += int(s.text.size());
    int b1 = im->map.byteOfUnit(unit);
    TextStyle st = s.style;
    if (s.placeholder) {
      const double line = st.lineHeight > 0 ? st.lineHeight * st.size : baseLine;
      // With a size of 16 and a line height of 1.25 the line is 20, so a box 24 high counts as
      // tall and one 18 high does not.
      if (line > 0 && s.placeholder->size.height > line) {
        st.lineHeight = 0;
        tall.emplace_back(b0, b1);
      }
    }
    // Empty spans among others are skipped, but a lone empty span still gets its style.
    if (b1 > b0 || spans.size() == 1) styleRange(attrs, st, b0, std::max(b1, b0));
    if (s.placeholder) {
      const Placeholder& p = *s.placeholder;
      // Pango's shape boxes are relative to the baseline, y growing downwards.
      PangoRectangle box{0, -toPango(p.baseline), toPango(p.size.width), toPango(p.size.height)};
      addAttr(attrs, pango_attr_shape_new(&box, &box), b0, b1);
      im->placeholders.push_back({b0, p});
    }
  }
  if (base.lineHeight > 0 && im->text.empty()) im->emptyLineHeight = base.lineHeight * base.size;
  if (base.lineHeight > 0) {
    int from = 0;
    // An empty range at the end of the text closes the last gap. With 30 bytes and a tall box at
    // 10-13, the loop sets the base line height on 0-10 and 13-30. Adjacent boxes leave no gap and
    // add nothing; the extra test covers empty text, where the range is 0-0.
    tall.emplace_back(int(utf8.size()), int(utf8.size()));
    for (const auto& [b0, b1] : tall) {
      if (b0 > from || (from == 0 && b0 == 0 && tall.size() == 1))
        addAttr(attrs, pango_attr_line_height_new_absolute(toPango(baseLine)), from, b0);
      from = b1;
    }
  }
  pango_layout_set_attributes(im->layout, attrs);
  // The layout holds its own reference to the list, so this one can go.
  pango_attr_list_unref(attrs);
  applyParagraph(*im);
  return im;
}

// Logical extent of the visible lines.
PangoRectangle visibleExtent(const TextLayout::Impl& im) {
  PangoRectangle logical;
  pango_layout_get_extents(im.layout, nullptr, &logical);
  if (im.emptyLineHeight > 0) logical.height = toPango(im.emptyLineHeight);
  int n = pango_layout_get_line_count(im.layout);
  if (im.visibleLines >= n) return logical;
  PangoLayoutIter* it = pango_layout_get_iter(im.layout);
  int bottom = 0, left = INT32_MAX, right = INT32_MIN;
  for (int i = 0; i < im.visibleLines; ++i) {
    PangoRectangle lr;
    pango_layout_iter_get_line_extents(it, nullptr, &lr);
    bottom = lr.y + lr.height;
    left = std::min(left, lr.x);
    right = std::max(right, lr.x + lr.width);
    if (!pango_layout_iter_next_line(it)) break;
  }
  pango_layout_iter_free(it);
  return {left, logical.y, right - left, bottom - logical.y};
}

// False when a run needs more than plain coloured glyphs.
bool buildRuns(TextLayout::Impl& im) {
  im.dropRuns();
  // Set even if the layout turns out to need Pango's renderer, so drawText() does not repeat the
  // examination on each frame.
  im.runsBuilt = true;
  PangoLayoutIter* it = pango_layout_get_iter(im.layout);
  bool ok = true;
  int line = 0;
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    // A null run marks the end of a line. In this do-while loop `continue` jumps to the condition,
    // so the iterator still advances.
    if (!run) {
      if (++line >= im.visibleLines) break;
      continue;
    }
    if (run->y_offset != 0 || !PANGO_IS_CAIRO_FONT(run->item->analysis.font)) {
      ok = false;
      break;
    }
    GlyphRun gr;
    for (GSList* l = run->item->analysis.extra_attrs; l; l = l->next) {
      auto* attr = static_cast<PangoAttribute*>(l->data);
      switch (attr->klass->type) {
        case PANGO_ATTR_FOREGROUND: {
          PangoColor c = reinterpret_cast<PangoAttrColor*>(attr)->color;
          gr.r = c.red / 65535.0, gr.g = c.green / 65535.0, gr.b = c.blue / 65535.0;
          break;
        }
        case PANGO_ATTR_FOREGROUND_ALPHA:
          gr.a = reinterpret_cast<PangoAttrInt*>(attr)->value / 65535.0;
          break;
        case PANGO_ATTR_UNDERLINE:
        case PANGO_ATTR_STRIKETHROUGH:
        case PANGO_ATTR_BACKGROUND:
        case PANGO_ATTR_SHAPE:
        case PANGO_ATTR_OVERLINE:
          ok = false;
          break;
        default:
          break;
      }
    }
    // The breaks inside the switch leave only the switch, so the result is tested here, after the
    // attribute loop.
    if (!ok) break;
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(it, nullptr, &logical);
    double baseline = fromPango(pango_layout_iter_get_baseline(it));
    // x is the pen position in Pango units. It moves by each glyph's width, while x_offset and
    // y_offset shift just the one glyph. Staying in integers until the conversion avoids adding up
    // rounding errors.
    int x = logical.x;
    PangoGlyphString* gs = run->glyphs;
    gr.glyphs.reserve(size_t(gs->num_glyphs));
    for (int i = 0; i < gs->num_glyphs; ++i) {
      const PangoGlyphInfo& gi = gs->glyphs[i];
      // An empty glyph draws nothing, but its width still moves the pen.
      if (gi.glyph == PANGO_GLYPH_EMPTY) {
        x += gi.geometry.width;
        continue;
      }
      if (gi.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
        ok = false;  // hex boxes are drawn by Pango
        break;
      }
      gr.glyphs.push_back({gi.glyph, fromPango(x + gi.geometry.x_offset),
                           baseline + fromPango(gi.geometry.y_offset)});
      x += gi.geometry.width;
    }
    if (!ok) break;
    // The reference is taken after the last check that can abandon the run, so an early break
    // leaves no font to release.
    gr.font = cairo_scaled_font_reference(
        pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
    im.runs.push_back(std::move(gr));
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);
  // Runs gathered before the failure are thrown away, as Pango will draw the whole layout.
  // dropRuns() clears runsBuilt, so it is set again.
  if (!ok) {
    im.dropRuns();
    im.runsBuilt = true;
  }
  im.fast = ok;
  return ok;
}

}  // namespace

void TextLayout::Impl::dropRaster() {
  if (raster.surface) {
    // The size is read from the surface, so the subtraction must come before the destroy.
    rasterBytes -= rasterSize(raster.surface);
    cairo_surface_destroy(raster.surface);
  }
  raster = {};
}

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(const TextLayout&) = default;
TextLayout& TextLayout::operator=(const TextLayout&) = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

TextLayout::TextLayout(std::u16string_view text, const TextStyle& style, const ParagraphStyle& para)
    : impl_(build({TextSpan{std::u16string(text), style}}, para)) {}

TextLayout::TextLayout(std::vector<TextSpan> spans, const ParagraphStyle& para)
    : impl_(build(std::move(spans), para)) {}

TextLayout TextLayout::fromUtf8(std::string_view text, const TextStyle& style,
                                const ParagraphStyle& para) {
  return TextLayout(toUtf16(text), style, para);
}

// Gives this object its own Impl before a change, so that other copies keep their layout. Runs and
// raster are not copied: they hold owned references, and the next draw builds them afresh.
void TextLayout::unshare() {
  if (!impl_ || impl_.use_count() == 1) return;
  auto copy = std::make_shared<Impl>();
  copy->text = impl_->text;
  copy->map = impl_->map;
  copy->para = impl_->para;
  copy->layout = pango_layout_copy(impl_->layout);
  copy->visibleLines = impl_->visibleLines;
  copy->emptyLineHeight = impl_->emptyLineHeight;
  copy->placeholders = impl_->placeholders;
  impl_ = std::move(copy);
}

void TextLayout::setMaxWidth(double width) {
  // An equal width returns early, which keeps the shared Impl and its drawing caches.
  if (!impl_ || impl_->para.maxWidth == width) return;
  unshare();
  impl_->para.maxWidth = width;
  applyParagraph(*impl_);
}

const std::u16string& TextLayout::text() const {
  static const std::u16string empty;
  return impl_ ? impl_->text : empty;
}

const ParagraphStyle& TextLayout::paragraphStyle() const {
  static const ParagraphStyle none;
  return impl_ ? impl_->para : none;
}

bool TextLayout::isEmpty() const { return !impl_ || impl_->text.empty(); }

double TextLayout::width() const { return impl_ ? fromPango(visibleExtent(*impl_).width) : 0; }
double TextLayout::height() const { return impl_ ? fromPango(visibleExtent(*impl_).height) : 0; }
double TextLayout::left() const { return impl_ ? fromPango(visibleExtent(*impl_).x) : 0; }
double TextLayout::baseline() const {
  return impl_ ? fromPango(pango_layout_get_baseline(impl_->layout)) : 0;
}

double TextLayout::lastBaseline() const {
  auto ls = lines();
  return ls.empty() ? 0 : ls.back().baseline;
}

int TextLayout::lineCount() const { return impl_ ? impl_->visibleLines : 0; }

std::vector<LineMetrics> TextLayout::lines() const {
  std::vector<LineMetrics> out;
  if (!impl_) return out;
  PangoLayoutIter* it = pango_layout_get_iter(impl_->layout);
  do {
    if (int(out.size()) >= impl_->visibleLines) break;
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle lr;
    pango_layout_iter_get_line_extents(it, nullptr, &lr);
    LineMetrics m;
    // Pango gives the line's range in bytes; callers get UTF-16 units.
    m.start = impl_->map.unitOfByte(line->start_index);
    m.end = impl_->map.unitOfByte(line->start_index + line->length);
    m.left = fromPango(lr.x);
    m.top = fromPango(lr.y);
    m.width = fromPango(lr.width);
    m.height = fromPango(lr.height);
    m.baseline = fromPango(pango_layout_iter_get_baseline(it));
    out.push_back(m);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

int TextLayout::lineForOffset(int offset) const {
  if (!impl_) return 0;
  int line = 0, x = 0;
  pango_layout_index_to_line_x(impl_->layout, impl_->map.byteOfUnit(offset), FALSE, &line, &x);
  // An offset on a line that is cut off is reported on the last visible line: with 5 lines laid
  // out and 3 visible, index 4 becomes 2.
  return std::min(line, std::max(0, impl_->visibleLines - 1));
}

bool TextLayout::isEllipsized() const {
  return impl_ && pango_layout_is_ellipsized(impl_->layout);
}

Rect TextLayout::caretRect(int offset) const {
  if (!impl_) return {};
  PangoRectangle strong;
  // Only the strong cursor is asked for, the one for text in the base direction; the caret has no
  // width of its own.
  pango_layout_get_cursor_pos(impl_->layout, impl_->map.byteOfUnit(offset), &strong, nullptr);
  return {fromPango(strong.x), fromPango(strong.y), 0, fromPango(strong.height)};
}

std::vector<Rect> TextLayout::selectionRects(int start, int end) const {
  std::vector<Rect> out;
  if (!impl_) return out;
  if (start > end) std::swap(start, end);
  int b0 = impl_->map.byteOfUnit(start), b1 = impl_->map.byteOfUnit(end);
  if (b0 == b1) return out;
  PangoLayoutIter* it = pango_layout_get_iter(impl_->layout);
  int lineNo = 0;
  do {
    if (lineNo++ >= impl_->visibleLines) break;
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    int ls = line->start_index, le = line->start_index + line->length;
    int s = std::max(b0, ls), e = std::min(b1, le);
    // An empty line has s == e but is kept when the selection runs past it. In "ab\n\ncd" the
    // second line is at byte 3: selecting 0-5 keeps it, while 0-3 merely touches it and skips it.
    if (s > e || (s == e && !(b0 <= ls && b1 > le))) continue;
    int y0, y1;
    pango_layout_iter_get_line_yrange(it, &y0, &y1);
    int* ranges = nullptr;
    int n = 0;
    // One line can give several x ranges, because a selection that is continuous in the text may
    // be split on screen where writing directions mix. The array is ours to free.
    pango_layout_line_get_x_ranges(line, s, e, &ranges, &n);
    for (int i = 0; i < n; ++i)
      out.push_back(Rect::fromLTRB(fromPango(ranges[2 * i]), fromPango(y0),
                                   fromPango(ranges[2 * i + 1]), fromPango(y1)));
    g_free(ranges);
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return out;
}

int TextLayout::hitTest(Point p) const {
  if (!impl_) return 0;
  int index = 0, trailing = 0;
  // The return value is not needed: for a point outside the text Pango still fills in the closest
  // position.
  pango_layout_xy_to_index(impl_->layout, toPango(p.x), toPango(p.y), &index, &trailing);
  // trailing counts the code points of the cluster when the point lies in its second half.
  return impl_->map.unitOfCp(impl_->map.cpOfByte(index) + trailing);
}

// Pango has one attribute per code point plus one for the end of the text. Code points that are no
// caret stop are passed over: from before an "e" with a combining accent the next stop is after
// the accent. With none left, the result is the end of the text.
int TextLayout::nextCaretOffset(int offset) const {
  if (!impl_) return 0;
  int n = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(impl_->layout, &n);
  int cp = impl_->map.cpOfUnit(offset);
  for (int c = cp + 1; c < n; ++c)
    if (attrs[c].is_cursor_position) return impl_->map.unitOfCp(c);
  return impl_->map.units();
}

int TextLayout::previousCaretOffset(int offset) const {
  if (!impl_) return 0;
  int n = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(impl_->layout, &n);
  int cp = std::min(impl_->map.cpOfUnit(offset), n - 1);
  if (impl_->map.unitOfCp(cp) < offset) ++cp;  // offset was inside a pair: its start is previous
  // The loop ends before 0 because the start of the text is the fallback result.
  for (int c = cp - 1; c > 0; --c)
    if (attrs[c].is_cursor_position) return impl_->map.unitOfCp(c);
  return 0;
}

// Gives one rect per placeholder in span order, including boxes on cut lines, so indexes match the
// placeholders. A box with its baseline at 30 on a line whose baseline is 50 gets its top at 20.
std::vector<Rect> TextLayout::placeholderRects() const {
  std::vector<Rect> out;
  if (!impl_) return out;
  std::vector<double> baselines;
  for (const LineMetrics& l : lines()) baselines.push_back(l.baseline);
  for (const Impl::Box& b : impl_->placeholders) {
    PangoRectangle pos;
    pango_layout_index_to_pos(impl_->layout, b.byte, &pos);
    int line = 0, x = 0;
    pango_layout_index_to_line_x(impl_->layout, b.byte, FALSE, &line, &x);
    double base = line < int(baselines.size()) ? baselines[size_t(line)] : 0;
    // Pango reports a negative width for right-to-left text, where x is the right edge; the
    // smaller value is the left edge either way.
    out.push_back({fromPango(std::min(pos.x, pos.x + pos.width)), base - b.p.baseline, b.p.size.width,
                   b.p.size.height});
  }
  return out;
}

// Walks back to a word start and forward to a word end, each walk beginning at the offset itself.
// In "ab cd" both offset 1 and offset 2 give {0, 2}. With no word start at or before the offset,
// the range is empty.
std::pair<int, int> TextLayout::wordAt(int offset) const {
  if (!impl_) return {0, 0};
  int n = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(impl_->layout, &n);
  int cp = std::clamp(impl_->map.cpOfUnit(offset), 0, n - 1);
  int s = cp, e = cp;
  while (s > 0 && !attrs[s].is_word_start) --s;
  while (e < n - 1 && !attrs[e].is_word_end) ++e;
  if (!attrs[s].is_word_start) return {offset, offset};
  return {impl_->map.unitOfCp(s), impl_->map.unitOfCp(e)};
}

// Loads the font and asks it for its family, which can differ from the requested one when that is
// not installed. The name belongs to the description, so it is copied before the description is
// freed. The result is empty if no font loads.
std::string resolvedFontFamily(const TextStyle& style) {
  PangoContext* ctx = detail::pangoContext();
  PangoFontDescription* d = describe(style);
  PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(ctx), ctx, d);
  pango_font_description_free(d);
  if (!font) return {};
  PangoFontDescription* got = pango_font_describe(font);
  std::string family = pango_font_description_get_family(got) ? pango_font_description_get_family(got) : "";
  pango_font_description_free(got);
  g_object_unref(font);
  return family;
}

namespace {

// Draws in layout coordinates under the current transform; the caller must already have moved the
// origin.
void showRuns(cairo_t* cr, const TextLayout::Impl& im) {
  for (const GlyphRun& r : im.runs) {
    if (r.glyphs.empty()) continue;
    cairo_set_scaled_font(cr, r.font);
    cairo_set_source_rgba(cr, r.r, r.g, r.b, r.a);
    cairo_show_glyphs(cr, r.glyphs.data(), int(r.glyphs.size()));
  }
}

constexpr double kSubpixel = 4;
constexpr double kMaxRasterPixels = 512 * 256;


// Composites the cached raster when the transform is a scale + translation; false otherwise.
bool drawRaster(cairo_t* cr, TextLayout::Impl& im, Point origin) {
  detail::DeviceSpace ds = detail::deviceSpace(cr);
  const cairo_matrix_t& m = ds.toDevice;
  // Rotation, skew and mirroring are left to direct glyph drawing. The negated comparisons reject
  // NaN as well.
  if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
  double dx = m.x0 + origin.x * m.xx, dy = m.y0 + origin.y * m.yy;
  if (std::abs(dx) > 1e6 || std::abs(dy) > 1e6) return false;
  double ix = std::floor(dx), iy = std::floor(dy);
  // The origin is snapped to quarter pixels, so at most 16 sub-pixel positions exist per scale. A
  // dx of 10.3 is drawn at 10.25; 10.9 rounds to four quarters, which the next lines carry over to
  // pixel 11 with fx 0.
  int fx = int(std::lround((dx - ix) * kSubpixel)), fy = int(std::lround((dy - iy) * kSubpixel));
  if (fx == int(kSubpixel)) ix += 1, fx = 0;
  if (fy == int(kSubpixel)) iy += 1, fy = 0;
  auto& r = im.raster;
  // Moving the text by whole pixels changes just ix and iy, so the raster is reused. Changes to
  // the layout need no test here because they drop the raster.
  if (!r.surface || r.sx != m.xx || r.sy != m.yy || r.fx != fx || r.fy != fy) {
    PangoRectangle ink;
    pango_layout_get_extents(im.layout, &ink, nullptr);
    // Ink extents are used since glyphs can reach outside their logical box. The edges are in
    // device pixels, relative to (ix, iy).
    double l = fx / kSubpixel + fromPango(ink.x) * m.xx, t = fy / kSubpixel + fromPango(ink.y) * m.yy;
    double rr = l + fromPango(ink.width) * m.xx, b = t + fromPango(ink.height) * m.yy;
    // One spare pixel on each side leaves room for antialiased edges. A left edge of 0.25 and a
    // right edge of 30.5 give offX -1 and a width of 33.
    int offX = int(std::floor(l)) - 1, offY = int(std::floor(t)) - 1;
    int w = int(std::ceil(rr)) + 1 - offX, h = int(std::ceil(b)) + 1 - offY;
    if (w <= 0 || h <= 0 || double(w) * h > kMaxRasterPixels) return false;
    // The old raster goes before the budget test so its bytes count as free. If the test fails the
    // cache stays empty, and the next draw tries again.
    im.dropRaster();
    if (rasterBytes + size_t(w) * size_t(h) * 4 > kRasterBudget) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    rasterBytes += rasterSize(s);
    cairo_t* c = cairo_create(s);
    // The translation is in pixels and must precede the scale, or it would be scaled too.
    cairo_translate(c, fx / kSubpixel - offX, fy / kSubpixel - offY);
    cairo_scale(c, m.xx, m.yy);
    cairo_font_options_t* fo = cairo_font_options_create();
    // The target's font options are copied so that hinting and antialiasing match text drawn on it
    // directly.
    cairo_get_font_options(cr, fo);
    cairo_set_font_options(c, fo);
    cairo_font_options_destroy(fo);
    showRuns(c, im);
    cairo_destroy(c);
    r = {s, m.xx, m.yy, fx, fy, offX, offY};
  }
  // The raster is already in device pixels, so it is painted at a whole-pixel position without the
  // scale, which would otherwise be applied twice.
  cairo_set_matrix(cr, &ds.pixels);
  cairo_set_source_surface(cr, r.surface, ix + r.offX, iy + r.offY);
  cairo_paint(cr);
  cairo_set_matrix(cr, &ds.restore);
  return true;
}

}  // namespace

// The layout is const, yet its Impl's caches are filled here, so copies that share the Impl also
// share the runs and the raster.
void Canvas::drawText(const TextLayout& layout, Point origin) {
  TextLayout::Impl* im = layout.impl();
  if (!im || im->text.empty()) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  int n = pango_layout_get_line_count(im->layout);
  if (im->visibleLines < n) {
    // maxLines without an ellipsis: cut after the last allowed line.
    PangoRectangle ext = visibleExtent(*im);
    // The clip is meant to cut vertically. The 1e4 of slack on each side keeps glyphs that
    // overhang the line horizontally.
    cairo_rectangle(cr, origin.x - 1e4, origin.y, 2e4 + fromPango(ext.width), fromPango(ext.height));
    cairo_clip(cr);
  }
  if (!im->runsBuilt) buildRuns(*im);
  if (im->fast) {
    if (!drawRaster(cr, *im, origin)) {
      cairo_translate(cr, origin.x, origin.y);
      showRuns(cr, *im);
    }
  } else {
    // Pango takes the current point as the layout's top left corner, where the fast path needs a
    // translation.
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, im->layout);
  }
  cairo_restore(cr);
}

}  // namespace toolkit
