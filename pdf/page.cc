/*
 * Gives access to the pages of an open PDF through MuPDF: geometry, rendering to 32-bit bitmaps,
 * text with boxes, links and the images of the content stream. Geometry is read straight from the
 * page dictionary, while rendering, text, links and image scans go through loadedPage, which loads
 * MuPDF's page on first use. Edits change the dictionary or the content and mark the page stale,
 * so the next loadedPage call loads it afresh. Errors leave MuPDF by longjmp and are caught per
 * method, which returns an error Result or a plain fallback. Pages share their document's context
 * and scratch buffer, so calls on one document must not overlap.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "detail/impl.h"
#include "pdf/document.h"

namespace vellumor::pdf {

using detail::caught;
using detail::guard;

namespace detail {

// The context is reached through the document, so the document must still be alive here. The
// loaded page may never have been needed, hence the check.
PageImpl::~PageImpl() {
  fz_context* ctx = doc->ctx;
  if (page) fz_drop_page(ctx, &page->super);
  pdf_drop_obj(ctx, obj);
  --doc->openPages;
}

// Returns a borrowed page that stays valid until the next call after an edit, which drops it.
// pdf_load_page can throw, so call this inside an fz_try. If loading fails, page stays null and
// the next call tries again.
pdf_page* loadedPage(PageImpl* p) {
  fz_context* ctx = p->doc->ctx;
  if (p->page && p->stale) {
    fz_drop_page(ctx, &p->page->super);
    p->page = nullptr;
    // The index holds pointers to annotations owned by the page just dropped, so it must go with
    // it.
    p->annotIndex.clear();
    p->indexed = false;
  }
  if (!p->page) {
    p->page = pdf_load_page(ctx, p->doc->doc, p->index);
    p->stale = false;
  }
  return p->page;
}

// Finds the page's loaded annotation for a dictionary, or nullptr. The index is built on the first
// lookup after a load and makes later ones a single hash probe.
pdf_annot* findLoadedAnnot(PageImpl* p, pdf_obj* obj) {
  fz_context* ctx = p->doc->ctx;
  pdf_page* page = loadedPage(p);
  if (!p->indexed) {
    p->annotIndex.clear();
    for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
      // Both the stored key and the lookup use the resolved object, so a reference and the
      // dictionary it points at find the same annotation.
      const void* key = pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, a));
      // Inserting can throw a C++ exception, which must not cross MuPDF's setjmp frames, hence the
      // guard. For a repeated key emplace keeps the first annotation.
      guard(ctx, [&] { p->annotIndex.emplace(key, a); });
    }
    // Set only once the loop has finished: if it throws halfway, the next lookup clears the
    // partial index and builds it again.
    p->indexed = true;
  }
  const auto it = p->annotIndex.find(pdf_resolve_indirect(ctx, obj));
  return it == p->annotIndex.end() ? nullptr : it->second;
}

}  // namespace detail

namespace {

Rect toRect(fz_rect r) { return Rect{r.x0, r.y0, r.x1, r.y1}; }

constexpr long long kMaxPixels = 1LL << 26;  // 64 M pixels, 256 MB

}  // namespace

Page::~Page() = default;

int Page::index() const { return impl_->index; }

// Reads the inherited value too, since a page may take its rotation from a parent node. The result
// is 0, 90, 180 or 270: -90 becomes 270, 450 becomes 90, and an irregular 100 is rounded down to
// 90. Unreadable values count as 0.
int Page::rotation() {
  fz_context* ctx = impl_->doc->ctx;
  int r = 0;
  fz_try(ctx) { r = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, impl_->obj, PDF_NAME(Rotate))); }
  fz_catch(ctx) { r = 0; }
  r %= 360;
  if (r < 0) r += 360;
  return (r / 90) * 90;  // the format allows multiples of 90 only
}

Result<void> Page::setRotation(int degrees) {
  fz_context* ctx = impl_->doc->ctx;
  if (degrees % 90 != 0) return fail(ErrorKind::Internal, "A page turns in quarter turns only.");
  // The remainder of a negative number is negative in C++, so 360 is added before the second
  // remainder: -450 gives -90, then 270.
  int r = ((degrees % 360) + 360) % 360;
  fz_try(ctx) { pdf_dict_put_int(ctx, impl_->obj, PDF_NAME(Rotate), r); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not turn the page.")); }
  // The page MuPDF has loaded predates the change; without this mark, render and text would go on
  // using it.
  impl_->stale = true;
  return {};
}

// Width as displayed, with the rotation applied: a 612 by 792 page turned by 90 degrees is 792
// wide. It needs no loaded page, so it follows setRotation and setCropBox at once. Returns 0 when
// the boxes cannot be read.
float Page::width() {
  fz_context* ctx = impl_->doc->ctx;
  fz_rect b{};
  fz_try(ctx) {
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, impl_->obj, &box, &ctm);
    b = fz_transform_rect(box, ctm);
  }
  fz_catch(ctx) { return 0; }
  return b.x1 - b.x0;
}

float Page::height() {
  fz_context* ctx = impl_->doc->ctx;
  fz_rect b{};
  fz_try(ctx) {
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, impl_->obj, &box, &ctm);
    b = fz_transform_rect(box, ctm);
  }
  fz_catch(ctx) { return 0; }
  return b.y1 - b.y0;
}

// Unlike width and height, this returns the box before the transform, in the page's own PDF
// coordinates, so rotation does not swap its sides.
Result<Rect> Page::boundingBox() {
  fz_context* ctx = impl_->doc->ctx;
  fz_rect box{};
  fz_try(ctx) {
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, impl_->obj, &box, &ctm);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The page's boxes are damaged.")); }
  if (fz_is_empty_rect(box)) return fail(ErrorKind::Format, "The page has an empty box.");
  return toRect(box);
}

namespace {

// Looks the box up on the page and then its ancestors. A missing or unreadable box gives nullopt;
// a missing crop box is not replaced by the media box here.
std::optional<Rect> boxFor(detail::PageImpl& p, pdf_obj* key) {
  fz_context* ctx = p.doc->ctx;
  fz_rect r{};
  int ok = 0;
  fz_try(ctx) { ok = detail::readRect(ctx, pdf_dict_get_inheritable(ctx, p.obj, key), &r); }
  fz_catch(ctx) { ok = 0; }
  if (!ok) return std::nullopt;
  return toRect(r);
}

// Writes the box into the page's own dictionary, where it overrides an inherited one without
// touching other pages that inherit the same value.
Result<void> setBox(detail::PageImpl& p, pdf_obj* key, const Rect& r) {
  fz_context* ctx = p.doc->ctx;
  fz_try(ctx) {
    pdf_dict_put_drop(ctx, p.obj, key, detail::newRectArray(ctx, p.doc->doc, r.left, r.bottom, r.right, r.top));
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Internal, "Could not set the page box.")); }
  p.stale = true;
  return {};
}

}  // namespace

std::optional<Rect> Page::mediaBox() { return boxFor(*impl_, PDF_NAME(MediaBox)); }
std::optional<Rect> Page::cropBox() { return boxFor(*impl_, PDF_NAME(CropBox)); }
Result<void> Page::setMediaBox(const Rect& r) { return setBox(*impl_, PDF_NAME(MediaBox), r); }
Result<void> Page::setCropBox(const Rect& r) { return setBox(*impl_, PDF_NAME(CropBox), r); }

namespace {

// 24-bit RGB rows to opaque 32-bit BGRA. Reads one byte past each pixel's three; the scratch
// buffer has room for it.
void widenRowsPlain(const unsigned char* src, std::ptrdiff_t srcStride, unsigned char* dst, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const unsigned char* s = src + y * srcStride;
    unsigned char* d = dst + static_cast<std::ptrdiff_t>(y) * w * 4;
    for (int x = 0; x < w; ++x, s += 3, d += 4) {
      std::uint32_t v;
      std::memcpy(&v, s, 4);
      // For the bytes 10 20 30 and a following 40 (hex), v is 0x40302010. Red moves up to
      // 0x100000, green stays at 0x2000, blue comes down to 0x30, and the stray 40 is masked off.
      // The result 0xFF102030 is stored as 30 20 10 FF.
      v = 0xFF000000u | ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);  // little-endian: B, G, R, A
      std::memcpy(d, &v, 4);
    }
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels a step with one byte shuffle (SSSE3, present on every x86-64 machine of the
// last fifteen years; checked at run time).
__attribute__((target("ssse3"))) void widenRowsSsse3(const unsigned char* src, std::ptrdiff_t srcStride,
                                                     unsigned char* dst, int w, int h) {
  // Entries run from the lowest byte up, and each names the source byte to take. An entry of -1
  // gives a zero byte, which the OR with `opaque` turns into alpha 255.
  const __m128i shuffle = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (int y = 0; y < h; ++y) {
    const unsigned char* s = src + y * srcStride;
    unsigned char* d = dst + static_cast<std::ptrdiff_t>(y) * w * 4;
    // A load at pixel x ends at byte 3x + 16, which must not pass 3w + 1; that is the condition x
    // + 5 <= w. With w = 8 the loop runs once, because a second step at x = 4 would need w >= 9.
    int x = 0;
    // 16 bytes read for 12 used: stop while the read stays inside the row's 3 * w bytes + 1.
    for (; x + 5 <= w; x += 4, s += 12, d += 16) {
      const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(px, shuffle), opaque));
    }
    // One to four pixels are left in a non-empty row. Only one row is passed, so the stride of 0
    // is never used.
    widenRowsPlain(s, 0, d, w - x, 1);
  }
}
#endif

// The processor is asked once, on the first call. Both routines produce the same bytes and need
// the same one spare byte after the last row.
void widenRows(const unsigned char* src, std::ptrdiff_t srcStride, unsigned char* dst, int w, int h) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return widenRowsSsse3(src, srcStride, dst, w, h);
#endif
  widenRowsPlain(src, srcStride, dst, w, h);
}

}  // namespace

// fullWidth and fullHeight are the raster size of the whole page; x, y, width and height pick the
// region of that raster to draw. A width or height of zero or less means the full one. Tiles asked
// for with the same full size share one scale and so fit together.
Result<Bitmap> Page::render(const RenderRequest& req, const CancelToken* cancel) {
  fz_context* ctx = impl_->doc->ctx;
  if (req.fullWidth <= 0 || req.fullHeight <= 0) return fail(ErrorKind::Internal, "The raster size is empty.");
  const int w = req.width > 0 ? req.width : req.fullWidth;
  const int h = req.height > 0 ? req.height : req.fullHeight;
  if (w <= 0 || h <= 0) return fail(ErrorKind::Internal, "The region is empty.");
  // The product is formed in 64 bits, since two large ints could overflow. 8192 by 8192 is exactly
  // the limit and still passes. The limit also keeps w * 4 below within the range of an int.
  if (static_cast<long long>(w) * h > kMaxPixels) return fail(ErrorKind::Limit, "The picture is too large to render.");
  if (cancel && cancel->cancelled()) return fail(ErrorKind::Cancelled, "Cancelled.");

  Bitmap bmp;
  bmp.width = w;
  bmp.height = h;
  bmp.stride = w * 4;
  try {
    bmp.pixels.resize(static_cast<std::size_t>(bmp.stride) * static_cast<std::size_t>(h));
  } catch (...) {
    return fail(ErrorKind::Limit, "Not enough memory to render the page.");
  }
  // The pixmap of the transparent case draws straight into this memory, so bmp.pixels must not be
  // resized from here on.
  unsigned char* samples = bmp.pixels.data();
  unsigned char* scratch = nullptr;
  if (!req.transparent) {
    try {
      // Three bytes per RGB pixel, plus the one byte that widening reads beyond the last pixel.
      const std::size_t need = static_cast<std::size_t>(w) * 3 * static_cast<std::size_t>(h) + 1;
      // The buffer is kept between renders. For 1000 by 1000 pixels, need is 3,000,001 bytes, and
      // an existing buffer is replaced only if it is larger than 13,048,580.
      if (impl_->doc->scratch.size() < need) impl_->doc->scratch.resize(need);
      // A much smaller render does not keep a huge buffer alive.
      else if (impl_->doc->scratch.size() > 4 * need + (1u << 20)) impl_->doc->scratch = PixelBuffer(need);
    } catch (...) {
      return fail(ErrorKind::Limit, "Not enough memory to render the page.");
    }
    scratch = impl_->doc->scratch.data();
  }
  // MuPDF looks at the cookie's abort flag while it interprets the page, which lets a cancel stop
  // a render that is already running.
  fz_cookie* cookie = cancel ? &cancel->state()->cookie : nullptr;
  // The pixmap is given the region's place in the full raster, so the matrix needs no shift for x
  // and y and the device clips the rest away.
  const fz_irect area{req.x, req.y, req.x + w, req.y + h};
  const float fw = static_cast<float>(req.fullWidth), fh = static_cast<float>(req.fullHeight);
  const bool annots = req.annotations, clear = req.transparent;
  detail::PageImpl* p = impl_.get();

  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  // fz_var keeps the pointers' current values intact across a longjmp; without it fz_always could
  // drop outdated ones.
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    pdf_page* page = detail::loadedPage(p);
    fz_rect box;
    fz_matrix ctm;
    pdf_page_transform(ctx, page, &box, &ctm);
    // The page's bounds after its own transform. They supply the offset and size for the new
    // matrix below, which takes the place of ctm.
    fz_rect b = fz_transform_rect(box, ctm);
    if (b.x1 - b.x0 <= 0 || b.y1 - b.y0 <= 0) fz_throw(ctx, FZ_ERROR_SYNTAX, "empty page");
    // The page's own transform (flip, rotation) is applied by the interpreter; this one maps
    // the page's fitz box onto the raster.
    ctm = fz_translate(-b.x0, -b.y0);
    // The two directions scale independently, so the caller decides the proportions. A 612 by 792
    // page at 1224 by 1584 is scaled by 2 both ways.
    ctm = fz_concat(ctm, fz_scale(fw / (b.x1 - b.x0), fh / (b.y1 - b.y0)));
    // MuPDF's fast paths are for RGB (drawing in BGR takes twice as long): draw in RGB and swap
    // to BGR afterwards. Over white there is nothing to blend with, so that case draws without
    // alpha (about twice as fast again) and widens to 32 bits after.
    if (clear) {
      pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), area, nullptr, 1, samples);
      fz_clear_pixmap(ctx, pix);
    } else {
      pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), area, nullptr, 0, scratch);
      // Every component set to 255 is white paper, on which the page is then drawn without alpha.
      fz_clear_pixmap_with_value(ctx, pix, 255);
    }
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    pdf_run_page_contents(ctx, page, dev, ctm, cookie);
    if (annots) {
      pdf_run_page_annots(ctx, page, dev, ctm, cookie);
      pdf_run_page_widgets(ctx, page, dev, ctm, cookie);
    }
    // Closing finishes the drawing, so it comes before the samples are read or rearranged.
    fz_close_device(ctx, dev);
    if (clear) {
      // Swaps red and blue in place and leaves the fourth byte, alpha, where it is.
      for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h * 4; i < n; i += 4) {
        unsigned char r = samples[i];
        samples[i] = samples[i + 2];
        samples[i + 2] = r;
      }
    } else {
      widenRows(fz_pixmap_samples(ctx, pix), fz_pixmap_stride(ctx, pix), samples, w, h);
    }
  }
  // Runs after success and failure alike; dropping null is allowed. The pixmap does not own the
  // samples it was given, so the bitmap's pixels survive.
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The page could not be rendered.")); }
  // An aborted run ends without an error but leaves the picture incomplete, so the flag has to be
  // checked here.
  if (cookie && cookie->abort) return fail(ErrorKind::Cancelled, "Cancelled.");
  return bmp;
}

namespace {

// Appends one character and keeps text, boxes and glyphs the same length: one entry for each
// UTF-16 unit. Both halves of a surrogate pair get the same rectangles.
void pushChar(fz_context* ctx, PageText& out, int c, const Rect& r, const Rect& glyph) {
  guard(ctx, [&] {
    const int units = c >= 0x10000 && c <= 0x10FFFF ? 2 : 1;
    if (units == 2) {
      // U+1F600 gives v = 0xF600; its upper bits, 0x3D, make 0xD83D and its lower ten, 0x200, make
      // 0xDE00.
      int v = c - 0x10000;
      out.text.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.text.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      // Negative values and those beyond U+10FFFF become the replacement character, still as one
      // unit.
      out.text.push_back(static_cast<char16_t>(c < 0 || c > 0xFFFF ? 0xFFFD : c));
    }
    for (int i = 0; i < units; ++i) {
      out.boxes.push_back(r);
      out.glyphs.push_back(glyph);
    }
  });
}

// The ink bounds of every glyph the page draws, keyed by where its pen stood (the character's
// origin in the text extraction, in the same page space), 1/16 point apart. Glyphs drawn at
// one origin (a ligature's parts, overprinting) share the union of their bounds.
struct GlyphInk {
  std::unordered_map<std::uint64_t, fz_rect> at;
  // Packs two signed cell numbers into one key. The cast to 32 bits first keeps a negative y from
  // spreading its sign bits over the half that holds x.
  static std::uint64_t key(long x, long y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  }
  // A coordinate of 72.5 falls in cell 1160, and so does anything within 1/32 point of it.
  static long cell(float v) { return std::lround(static_cast<double>(v) * 16); }
  void add(fz_point origin, fz_rect bounds) {
    auto [it, fresh] = at.emplace(key(cell(origin.x), cell(origin.y)), bounds);
    if (!fresh) it->second = fz_union_rect(it->second, bounds);
  }
  // The bounds at an origin, within a cell either way (the two passes round alike, but a
  // value on a cell's edge may fall to either side).
  const fz_rect* find(fz_point origin) const {
    const long x = cell(origin.x), y = cell(origin.y);
    for (long dy = -1; dy <= 1; ++dy)
      for (long dx = -1; dx <= 1; ++dx)
        if (auto it = at.find(key(x + dx, y + dy)); it != at.end()) return &it->second;
    // No glyph was noted near this origin; text() then uses the character's line box instead.
    return nullptr;
  }
};

// A MuPDF device that only gathers glyph bounds. The fz_device must stay the first member, because
// the callbacks get a pointer to it and cast that back. The ink map is borrowed and must outlive
// the device.
struct GlyphDevice {
  fz_device super;
  GlyphInk* ink;
};

// Notes the bounds of each glyph in a text object. All the text callbacks below lead here, so a
// glyph that is both filled and stroked is noted twice, and the union leaves its bounds unchanged.
void boundGlyphs(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  auto* d = reinterpret_cast<GlyphDevice*>(dev);
  for (const fz_text_span* span = text->head; span; span = span->next) {
    if (span->wmode) continue;  // vertical text keeps its line boxes
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item& item = span->items[i];
      // An item without a glyph of its own has nothing to measure.
      if (item.gid < 0) continue;
      // The span's matrix carries size and shape, the item the pen position. After the concat, e
      // and f are the pen in page space, the very point used as the key.
      fz_matrix trm = span->trm;
      trm.e = item.x;
      trm.f = item.y;
      trm = fz_concat(trm, ctm);
      const fz_rect b = fz_bound_glyph(ctx, span->font, item.gid, trm);
      // A blank such as a space has no ink, and infinite bounds would swamp a union.
      if (fz_is_empty_rect(b) || fz_is_infinite_rect(b)) continue;
      guard(ctx, [&] { d->ink->add(fz_make_point(trm.e, trm.f), b); });
    }
  }
}

void onGlyphFill(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*, const float*,
                 float, fz_color_params) {
  boundGlyphs(ctx, dev, text, ctm);
}
void onGlyphStroke(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
  boundGlyphs(ctx, dev, text, ctm);
}
void onGlyphClip(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
  boundGlyphs(ctx, dev, text, ctm);
}
void onGlyphClipStroke(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*, fz_matrix ctm,
                       fz_rect) {
  boundGlyphs(ctx, dev, text, ctm);
}
// Invisible text (the words laid over a scanned page) is extracted too, so it is bounded too.
void onGlyphIgnore(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  boundGlyphs(ctx, dev, text, ctm);
}

}  // namespace

// Goes over the page twice: first a GlyphDevice collects the ink bounds by pen position, then
// MuPDF's text extraction supplies the characters, whose origins are looked up among them.
Result<PageText> Page::text() {
  fz_context* ctx = impl_->doc->ctx;
  PageText out;
  PageText* o = &out;
  GlyphInk ink;
  GlyphInk* glyphs = &ink;
  detail::PageImpl* p = impl_.get();
  fz_stext_page* st = nullptr;
  fz_device* dev = nullptr;
  fz_var(st);
  fz_var(dev);
  fz_try(ctx) {
    pdf_page* page = detail::loadedPage(p);
    fz_matrix toPdf = detail::fitzToPdf(ctx, p->obj);
    // First the glyphs' own bounds: the extraction's boxes span the whole line height.
    auto* d = reinterpret_cast<GlyphDevice*>(fz_new_device_of_size(ctx, sizeof(GlyphDevice)));
    // Stored in dev at once, so that fz_always frees the device whatever throws next.
    dev = &d->super;
    d->ink = glyphs;
    dev->fill_text = onGlyphFill;
    dev->stroke_text = onGlyphStroke;
    dev->clip_text = onGlyphClip;
    dev->clip_stroke_text = onGlyphClipStroke;
    dev->ignore_text = onGlyphIgnore;
    // The identity matrix keeps the pen positions in the same space as the extraction's origins;
    // any other matrix would make the lookups miss.
    fz_run_page(ctx, &page->super, dev, fz_identity, nullptr);
    fz_close_device(ctx, dev);
    fz_stext_options opts{};
    opts.flags = FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_MEDIABOX_CLIP;
    st = fz_new_stext_page_from_page(ctx, &page->super, &opts);
    // Counts lines across blocks, so a break goes between two lines but neither before the first
    // nor after the last. Lines "ab" and "cd" give "ab\r\ncd", six units with six boxes.
    int lines = 0;
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
      if (b->type != FZ_STEXT_BLOCK_TEXT) continue;
      for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
        if (lines++ > 0) {
          pushChar(ctx, *o, '\r', Rect{}, Rect{});
          pushChar(ctx, *o, '\n', Rect{}, Rect{});
        }
        for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
          const fz_rect line = fz_rect_from_quad(ch->quad);
          // The lookup takes the untransformed origin, as the map is in fitz space; only the
          // rectangles are then converted to PDF space.
          const fz_rect* glyph = glyphs->find(ch->origin);
          const Rect r = toRect(fz_transform_rect(line, toPdf));
          pushChar(ctx, *o, ch->c, r, glyph ? toRect(fz_transform_rect(*glyph, toPdf)) : r);
        }
      }
    }
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_stext_page(ctx, st);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The page's text could not be read.")); }
  return out;
}

namespace {

// Adds a link to either an address or a page. The page comes in counted from 0, with -1 for none,
// and is stored counted from 1. The address is copied, so it outlives MuPDF's list.
void pushLink(fz_context* ctx, std::vector<Link>& out, const Rect& r, const char* uri, int page) {
  guard(ctx, [&] {
    Link l;
    l.rects.push_back(r);
    if (uri) l.uri = std::string(uri);
    if (page >= 0) l.pageNumber = page + 1;
    out.push_back(std::move(l));
  });
}

}  // namespace

// Returns links to addresses and to pages of this document. A link without a target, or whose
// target cannot be resolved, is left out rather than reported.
Result<std::vector<Link>> Page::links() {
  fz_context* ctx = impl_->doc->ctx;
  std::vector<Link> out;
  std::vector<Link>* o = &out;
  detail::PageImpl* p = impl_.get();
  fz_link* links = nullptr;
  fz_var(links);
  fz_try(ctx) {
    pdf_page* page = detail::loadedPage(p);
    fz_matrix toPdf = detail::fitzToPdf(ctx, p->obj);
    links = fz_load_links(ctx, &page->super);
    for (fz_link* l = links; l; l = l->next) {
      if (!l->uri) continue;
      fz_rect r = fz_transform_rect(l->rect, toPdf);
      if (fz_is_external_link(ctx, l->uri)) {
        pushLink(ctx, *o, toRect(r), l->uri, -1);
      } else {
        float x = 0, y = 0;
        fz_location loc = fz_resolve_link(ctx, &p->doc->doc->super, l->uri, &x, &y);
        // A location is a chapter and a page within it; this turns it into one number counted over
        // the whole document.
        int n = loc.page >= 0 ? fz_page_number_from_location(ctx, &p->doc->doc->super, loc) : -1;
        if (n >= 0) pushLink(ctx, *o, toRect(r), nullptr, n);
      }
    }
  }
  fz_always(ctx) { fz_drop_link(ctx, links); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The page's links could not be read.")); }
  return out;
}

// ---- Images of the page's content stream ----

namespace {

// State for one run of the image filter, in one of three uses: list every image, keep one for
// rendering, or drop one. Images are numbered in the order the filter meets them. `kept` is an
// owned reference that the caller must drop.
struct ImageScan {
  std::vector<PageImage>* list = nullptr;  // enumeration
  int want = -1;                           // index to keep (render) or drop (remove)
  bool drop = false;
  int seen = 0;
  fz_image* kept = nullptr;
  fz_matrix keptCtm{};
};

// MuPDF's filter keeps an XObject image when the callback hands back the same pointer, and
// drops what it gets back for an inline image; so only the inline case takes a reference.
fz_image* scanImage(fz_context* ctx, void* opaque, fz_matrix ctm, const char* name, fz_image* image) {
  auto* s = static_cast<ImageScan*>(opaque);
  // Counted for each image, whatever happens to it, so that numbers agree between a listing and a
  // later render or removal. Once image 1 is removed, the former image 2 is number 1 in the next
  // scan.
  int i = s->seen++;
  if (s->list) {
    // PDF paints an image into the unit square, so the transformed square gives its bounds on the
    // page.
    fz_rect r = fz_transform_rect(fz_unit_rect, ctm);
    PageImage pi{Rect{r.x0, r.y0, r.x1, r.y1}, image->w, image->h};
    guard(ctx, [&] { s->list->push_back(pi); });
  }
  if (i == s->want) {
    // Returning null tells the filter to leave the image out.
    if (s->drop) return nullptr;
    if (!s->kept) {
      // The filter's own reference does not last beyond the scan, so one is taken here.
      s->kept = fz_keep_image(ctx, image);
      s->keptCtm = ctm;
    }
  }
  const bool inlineImage = name && std::strcmp(name, "<inline>") == 0;
  return inlineImage ? fz_keep_image(ctx, image) : image;
}

// Runs the page's content through the image filter; `write` replaces the page's content with
// the filtered stream.
void runImageFilter(fz_context* ctx, detail::PageImpl* p, ImageScan* scan, bool write) {
  pdf_page* page = detail::loadedPage(p);
  pdf_filter_options opts{};
  opts.opaque = scan;
  opts.image_filter = scanImage;
  opts.sanitize = 1;
  if (write) {
    pdf_filter_page_contents(ctx, p->doc->doc, page, &opts);
    // The loaded page was read before its content changed, so the next use has to reload it.
    p->stale = true;
    return;
  }
  // The read-only run sends the filtered stream to a buffer that is thrown away, along with the
  // new resources; only what scanImage notes is of use.
  fz_buffer* buf = nullptr;
  pdf_processor* out = nullptr;
  pdf_processor* filter = nullptr;
  pdf_obj* newRes = nullptr;
  fz_var(buf);
  fz_var(out);
  fz_var(filter);
  fz_var(newRes);
  fz_try(ctx) {
    pdf_obj* res = pdf_page_resources(ctx, page);
    pdf_obj* contents = pdf_page_contents(ctx, page);
    buf = fz_new_buffer(ctx, 1024);
    out = pdf_new_buffer_processor(ctx, buf, 0);
    newRes = pdf_new_dict(ctx, p->doc->doc, 1);
    filter = pdf_new_filter_processor(ctx, p->doc->doc, out, res, newRes, -1, fz_identity, &opts);
    pdf_process_contents(ctx, filter, p->doc->doc, res, contents, nullptr);
    // The filter passes its output on to `out`, so it is closed first, while `out` can still take
    // the rest.
    pdf_close_processor(ctx, filter);
    pdf_close_processor(ctx, out);
  }
  fz_always(ctx) {
    pdf_drop_processor(ctx, filter);
    pdf_drop_processor(ctx, out);
    pdf_drop_obj(ctx, newRes);
    fz_drop_buffer(ctx, buf);
  }
  // Hands the error on to the caller's fz_try, so this function must be called inside one.
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace

// Lists the images in content order; the position in this list is the index that renderImage and
// removeImage expect. The rectangles are in PDF space, without the page's rotation.
Result<std::vector<PageImage>> Page::images() {
  fz_context* ctx = impl_->doc->ctx;
  std::vector<PageImage> out;
  ImageScan scan;
  scan.list = &out;
  ImageScan* s = &scan;
  detail::PageImpl* p = impl_.get();
  fz_try(ctx) { runImageFilter(ctx, p, s, false); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The page's content could not be read.")); }
  return out;
}

// Draws one image as placed on the page, on a transparent ground, at `factor` pixels per unit of
// PDF space. An image placed 200 by 100 with factor 2 gives 400 by 200 pixels; each side is held
// between 1 and 8192.
Result<Bitmap> Page::renderImage(int index, float factor) {
  fz_context* ctx = impl_->doc->ctx;
  ImageScan scan;
  scan.want = index;
  ImageScan* s = &scan;
  detail::PageImpl* p = impl_.get();
  fz_try(ctx) { runImageFilter(ctx, p, s, false); }
  fz_catch(ctx) {
    // The scan may have kept the image before the content failed further on, so its reference is
    // released here too.
    fz_drop_image(ctx, scan.kept);
    return fail(caught(ctx, ErrorKind::Format, "The page's content could not be read."));
  }
  // Also the answer to a negative index, which no image number matches.
  if (!scan.kept) return fail(ErrorKind::Internal, "The page has no such image.");
  fz_rect b = fz_transform_rect(fz_unit_rect, scan.keptCtm);
  if (!(factor > 0) || !std::isfinite(factor)) factor = 1;
  int w = std::clamp(static_cast<int>(std::ceil((b.x1 - b.x0) * factor)), 1, 8192);
  int h = std::clamp(static_cast<int>(std::ceil((b.y1 - b.y0) * factor)), 1, 8192);
  Bitmap bmp;
  bmp.width = w;
  bmp.height = h;
  bmp.stride = w * 4;
  try {
    bmp.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  } catch (...) {
    fz_drop_image(ctx, scan.kept);
    return fail(ErrorKind::Limit, "Not enough memory to render the picture.");
  }
  unsigned char* samples = bmp.pixels.data();
  fz_image* img = scan.kept;
  // Images are stored bottom-up; then PDF space (y up) of the bounds onto the pixmap (y down).
  fz_matrix ctm = fz_pre_scale(fz_pre_translate(scan.keptCtm, 0, 1), 1, -1);
  // Moves the top left corner of the bounds to the origin, then flips y while scaling. With bounds
  // from (100, 500) to (300, 600) and 400 by 200 pixels, (100, 600) lands on (0, 0) and (300, 500)
  // on (400, 200).
  ctm = fz_concat(ctm, fz_translate(-b.x0, -b.y1));
  ctm = fz_concat(ctm, fz_scale(w / (b.x1 - b.x0), -h / (b.y1 - b.y0)));
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    // The pixmap is already BGR, so unlike in Page::render no channels are swapped afterwards.
    pix = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), fz_make_irect(0, 0, w, h), nullptr, 1, samples);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    // Filling does not apply the image's own mask, so the mask is set as a clip around the fill
    // and popped again.
    if (img->mask) {
      fz_clip_image_mask(ctx, dev, img->mask, ctm, fz_infinite_rect);
      fz_fill_image(ctx, dev, img, ctm, 1, fz_default_color_params);
      fz_pop_clip(ctx, dev);
    } else {
      fz_fill_image(ctx, dev, img, ctm, 1, fz_default_color_params);
    }
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    fz_drop_image(ctx, img);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The picture could not be rendered.")); }
  return bmp;
}

// Rewrites the page's content without the chosen image. The images are counted first, so a bad
// index or unreadable content fails before anything is written.
Result<void> Page::removeImage(int index) {
  fz_context* ctx = impl_->doc->ctx;
  ImageScan scan;
  scan.want = index;
  scan.drop = true;
  ImageScan* s = &scan;
  detail::PageImpl* p = impl_.get();
  int count = 0;
  {
    auto all = images();
    if (!all) return propagate(all);
    count = static_cast<int>(all->size());
  }
  if (index < 0 || index >= count) return fail(ErrorKind::Internal, "The page has no such image.");
  fz_try(ctx) { runImageFilter(ctx, p, s, true); }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The page's content could not be rewritten.")); }
  return {};
}

// ---- Lookups on extracted text ----

int charIndexAtPos(const PageText& t, Point pt, float tolX, float tolY) {
  // A box that contains the point wins at once, the first in text order. Otherwise the nearest box
  // within the tolerances is taken, and -1 means there is none.
  int best = -1;
  double bestDist = 0;
  for (std::size_t i = 0; i < t.boxes.size(); ++i) {
    const Rect& r = t.boxes[i];
    // Line breaks carry empty boxes and can never be hit.
    if (r.left >= r.right || r.bottom >= r.top) continue;
    if (pt.x >= r.left && pt.x <= r.right && pt.y >= r.bottom && pt.y <= r.top) return static_cast<int>(i);
    if (pt.x < r.left - tolX || pt.x > r.right + tolX || pt.y < r.bottom - tolY || pt.y > r.top + tolY) continue;
    // The distance to the box's edge in each direction, 0 where the point lies within its span. A
    // point 3 to the right and 4 above gives d = 25; squares are enough for comparing.
    double dx = pt.x < r.left ? r.left - pt.x : (pt.x > r.right ? pt.x - r.right : 0);
    double dy = pt.y < r.bottom ? r.bottom - pt.y : (pt.y > r.top ? pt.y - r.top : 0);
    double d = dx * dx + dy * dy;
    // The strict comparison leaves a tie with the earlier character.
    if (best < 0 || d < bestDist) {
      best = static_cast<int>(i);
      bestDist = d;
    }
  }
  return best;
}

// A character belongs to the area when the centre of its box does: a box from 10 to 20 is outside
// an area that ends at 14. Surrogate halves share a box and so stay together. Line breaks have
// empty boxes and are left out, so lines are joined directly.
std::u16string textInRect(const PageText& t, const Rect& area) {
  std::u16string out;
  for (std::size_t i = 0; i < t.boxes.size() && i < t.text.size(); ++i) {
    const Rect& r = t.boxes[i];
    if (r.left >= r.right || r.bottom >= r.top) continue;
    float cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
    if (cx >= area.left && cx <= area.right && cy >= area.bottom && cy <= area.top) out.push_back(t.text[i]);
  }
  return out;
}

}  // namespace vellumor::pdf
