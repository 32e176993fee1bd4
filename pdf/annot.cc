// Annotations are handled at the level of their dictionaries, in PDF space, so that what the
// caller sets is exactly what the file says; the loaded MuPDF page is only used for drawing and
// reloaded after a change.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/utf.h"
#include "detail/impl.h"
#include "pdf/document.h"

namespace vellumor::pdf {

using detail::caught;
using detail::guard;

namespace detail {
// Releases the reference taken by Page::annot or handed over by Page::createAnnot. The context is
// reached through page, which is still alive here because members are destroyed after the
// destructor body.
AnnotImpl::~AnnotImpl() { pdf_drop_obj(page->doc->ctx, obj); }
}  // namespace detail

namespace {

// The position of a name is the numeric value of its AnnotSubtype: createAnnot indexes with the
// enumerator and subtype() casts the index back, so "Ink" at 15 has to stay at 15. Slot 0 is a
// placeholder that both skip.
const char* const kSubtypeNames[] = {
    "", "Text", "Link", "FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Highlight",
    "Underline", "Squiggly", "StrikeOut", "Stamp", "Caret", "Ink", "Popup", "FileAttachment", "Sound",
    "Movie", "Widget", "Screen", "PrinterMark", "TrapNet", "Watermark", "3D", "RichMedia",
    "XFAWidget", "Redact"};
constexpr int kSubtypeCount = sizeof(kSubtypeNames) / sizeof(kSubtypeNames[0]);

// Returns a borrowed array, or null when /Annots is missing or is not an array, so callers treat a
// malformed entry like an absent one.
pdf_obj* annotsOf(fz_context* ctx, pdf_obj* page) {
  pdf_obj* a = pdf_dict_get(ctx, page, PDF_NAME(Annots));
  return pdf_is_array(ctx, a) ? a : nullptr;
}

unsigned toByte(float v) {
  // Written as a negated comparison so that NaN also ends up as 0 and never reaches lround.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  // Rounds to the nearest step: 0.5 gives 127.5, which becomes 128.
  return static_cast<unsigned>(std::lround(v * 255));
}

}  // namespace

// Counts array entries of whatever type, so a loop up to this count can still meet an entry that
// annot() refuses because it is not a dictionary. Damage reads as zero.
int Page::annotCount() {
  fz_context* ctx = impl_->doc->ctx;
  int n = 0;
  fz_try(ctx) {
    pdf_obj* a = annotsOf(ctx, impl_->obj);
    n = a ? pdf_array_len(ctx, a) : 0;
  }
  fz_catch(ctx) { n = 0; }
  return n;
}

Result<Annotation> Page::annot(int index) {
  fz_context* ctx = impl_->doc->ctx;
  pdf_obj* obj = nullptr;
  fz_try(ctx) {
    pdf_obj* a = annotsOf(ctx, impl_->obj);
    // The entry is taken as it stands in the array, usually an indirect reference, so later edits
    // through the handle reach the shared object and not a copy.
    if (a && index >= 0 && index < pdf_array_len(ctx, a)) obj = pdf_array_get(ctx, a, index);
    if (!pdf_is_dict(ctx, obj)) obj = nullptr;
    // The array lends its entry. The handle needs its own reference to stay valid after
    // removeAnnot deletes the entry.
    pdf_keep_obj(ctx, obj);
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "The annotation is damaged.")); }
  if (!obj) return fail(ErrorKind::Format, "The page has no annotation at that place.");
  Annotation an;
  an.impl_ = std::make_unique<detail::AnnotImpl>();
  an.impl_->page = impl_;
  an.impl_->obj = obj;
  return an;
}

// Builds the dictionary, registers it as an indirect object and appends the reference to /Annots,
// so the new annotation has the highest index. The rectangle starts as all zeros and is meant to
// be filled through setRect.
Result<Annotation> Page::createAnnot(AnnotSubtype subtype) {
  fz_context* ctx = impl_->doc->ctx;
  int s = static_cast<int>(subtype);
  // The range check guards the table lookup below: 0 is the placeholder and 28, "Redact", is the
  // last valid index.
  if (s <= 0 || s >= kSubtypeCount) return fail(ErrorKind::Unsupported, "That kind of annotation is not supported.");
  const char* name = kSubtypeNames[s];
  pdf_document* doc = impl_->doc->doc;
  pdf_obj* page = impl_->obj;
  pdf_obj* dict = nullptr;
  pdf_obj* ref = nullptr;
  // Both are assigned inside fz_try and read after a possible longjmp. Without fz_var their values
  // in the cleanup blocks would be indeterminate.
  fz_var(dict);
  fz_var(ref);
  fz_try(ctx) {
    dict = pdf_new_dict(ctx, doc, 6);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Annot));
    pdf_dict_put_name(ctx, dict, PDF_NAME(Subtype), name);
    pdf_dict_put_drop(ctx, dict, PDF_NAME(Rect), detail::newRectArray(ctx, doc, 0, 0, 0, 0));
    pdf_dict_put(ctx, dict, PDF_NAME(P), page);
    // Keys stay in sorted order from here on (MuPDF inserts into a sorted dictionary in
    // place), so a full save writes /AP before /Rect and /Subtype, the layout that the
    // note documents' byte-level revision looks for.
    pdf_sort_dict(ctx, dict);
    ref = pdf_add_object(ctx, doc, dict);
    pdf_obj* annots = annotsOf(ctx, page);
    // A value under /Annots that is not an array is replaced here. The page dictionary owns the
    // new array, so it is not dropped.
    if (!annots) annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
    pdf_array_push(ctx, annots, ref);
  }
  // The document holds its own reference after pdf_add_object, so the local one goes on success
  // and on failure alike.
  fz_always(ctx) { pdf_drop_obj(ctx, dict); }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, ref);
    return fail(caught(ctx, ErrorKind::Internal, "Could not add the annotation."));
  }
  impl_->stale = true;
  Annotation an;
  an.impl_ = std::make_unique<detail::AnnotImpl>();
  an.impl_->page = impl_;
  // The reference returned by pdf_add_object passes to the handle, hence no keep here and no drop
  // on the success path.
  an.impl_->obj = ref;
  return an;
}

// Takes the entry out of /Annots, which moves each later annotation down by one index: after
// removing 2, the former 3 is found at 2. Remove from the highest index down when deleting
// several.
Result<void> Page::removeAnnot(int index) {
  fz_context* ctx = impl_->doc->ctx;
  // The result is carried out in a flag because returning from inside fz_try would leave MuPDF's
  // exception stack unbalanced.
  int ok = 0;
  fz_try(ctx) {
    pdf_obj* a = annotsOf(ctx, impl_->obj);
    if (a && index >= 0 && index < pdf_array_len(ctx, a)) {
      pdf_array_delete(ctx, a, index);
      ok = 1;
    }
  }
  fz_catch(ctx) { return fail(caught(ctx, ErrorKind::Format, "Could not remove the annotation.")); }
  if (!ok) return fail(ErrorKind::Format, "The page has no annotation at that place.");
  impl_->stale = true;
  return {};
}

// Defaulted here, where AnnotImpl is a complete type. A moved-from Annotation has no impl_, and
// the other methods dereference it unchecked, so it may only be destroyed or assigned to.
Annotation::Annotation(Annotation&&) noexcept = default;
Annotation& Annotation::operator=(Annotation&&) noexcept = default;
Annotation::~Annotation() = default;

AnnotSubtype Annotation::subtype() {
  fz_context* ctx = impl_->page->doc->ctx;
  const char* n = "";
  fz_try(ctx) { n = pdf_to_name(ctx, pdf_dict_get(ctx, impl_->obj, PDF_NAME(Subtype))); }
  fz_catch(ctx) { n = ""; }
  // Starts at 1 because a missing /Subtype yields an empty name, which would otherwise match slot
  // 0.
  for (int i = 1; i < kSubtypeCount; ++i)
    if (std::strcmp(n, kSubtypeNames[i]) == 0) return static_cast<AnnotSubtype>(i);
  return AnnotSubtype::Unknown;
}

std::optional<Rect> Annotation::rect() {
  fz_context* ctx = impl_->page->doc->ctx;
  fz_rect r{};
  int ok = 0;
  fz_try(ctx) { ok = detail::readRect(ctx, pdf_dict_get(ctx, impl_->obj, PDF_NAME(Rect)), &r); }
  fz_catch(ctx) { ok = 0; }
  if (!ok) return std::nullopt;
  // A PDF rectangle may name any two opposite corners, so they are put in order: [100 50 10 200]
  // becomes 10, 50, 100, 200.
  return Rect{std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

namespace {

// Finds the stream that setRect and transform must keep in step with /Rect. The result is
// borrowed, and null means there is no appearance to adjust.
pdf_obj* normalAppearance(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* n = pdf_dict_getp(ctx, annot, "AP/N");
  // Has to come before the dictionary test, since a stream also counts as a dictionary in MuPDF.
  if (pdf_is_stream(ctx, n)) return n;
  // A state dictionary: the stream of the current state.
  if (pdf_is_dict(ctx, n)) {
    pdf_obj* as = pdf_dict_get(ctx, annot, PDF_NAME(AS));
    pdf_obj* s = pdf_dict_get(ctx, n, as);
    if (pdf_is_stream(ctx, s)) return s;
  }
  return nullptr;
}

}  // namespace

bool Annotation::setRect(const Rect& r) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_document* doc = impl_->page->doc->doc;
  pdf_obj* obj = impl_->obj;
  fz_try(ctx) {
    pdf_dict_put_drop(ctx, obj, PDF_NAME(Rect), detail::newRectArray(ctx, doc, r.left, r.bottom, r.right, r.top));
    pdf_obj* ap = normalAppearance(ctx, obj);
    // A viewer fits the appearance's /BBox, after its /Matrix, into /Rect. With equal boxes and an
    // identity matrix, content drawn in page coordinates is neither scaled nor shifted. A second
    // array is built because each put takes ownership of its own.
    if (ap) pdf_dict_put_drop(ctx, ap, PDF_NAME(BBox), detail::newRectArray(ctx, doc, r.left, r.bottom, r.right, r.top));
  }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

namespace {

// Maps a flat x, y list in place. An absent or non-array value has length 0 and is left alone, as
// is an unpaired last number. Moving by (5, 0) turns [1 2 3 4] into [6 2 8 4].
void mapPairs(fz_context* ctx, pdf_obj* arr, fz_matrix m) {
  const int n = pdf_array_len(ctx, arr);
  for (int i = 0; i + 1 < n; i += 2) {
    // Both coordinates are read before either is written, since each result depends on the old x
    // and y.
    const fz_point p = fz_transform_point_xy(pdf_array_get_real(ctx, arr, i), pdf_array_get_real(ctx, arr, i + 1), m);
    pdf_array_put_drop(ctx, arr, i, pdf_new_real(ctx, p.x));
    pdf_array_put_drop(ctx, arr, i + 1, pdf_new_real(ctx, p.y));
  }
}

}  // namespace

// Applies one matrix to the rectangle, ink strokes, quads and appearance together, so the geometry
// in the dictionary and the drawn picture move as one.
bool Annotation::transform(const Matrix& mx) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_document* doc = impl_->page->doc->doc;
  pdf_obj* obj = impl_->obj;
  const fz_matrix m{mx.a, mx.b, mx.c, mx.d, mx.e, mx.f};
  fz_try(ctx) {
    fz_rect r;
    if (detail::readRect(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Rect)), &r)) {
      // The result is the upright box around the transformed corners: a quarter turn with matrix 0
      // 1 -1 0 0 0 takes (0, 0, 10, 20) to (-20, 0, 0, 10).
      r = fz_transform_rect(r, m);
      pdf_dict_put_drop(ctx, obj, PDF_NAME(Rect), detail::newRectArray(ctx, doc, r.x0, r.y0, r.x1, r.y1));
    }
    pdf_obj* ink = pdf_dict_get(ctx, obj, PDF_NAME(InkList));
    for (int i = 0; i < pdf_array_len(ctx, ink); ++i) mapPairs(ctx, pdf_array_get(ctx, ink, i), m);
    mapPairs(ctx, pdf_dict_get(ctx, obj, PDF_NAME(QuadPoints)), m);
    pdf_obj* ap = normalAppearance(ctx, obj);
    if (ap) {
      const fz_matrix had = pdf_dict_get_matrix(ctx, ap, PDF_NAME(Matrix));
      // The order matters: fz_concat applies the existing matrix first and the new one after it.
      // The stream content and /BBox stay untouched, and a missing /Matrix counts as identity.
      pdf_dict_put_matrix(ctx, ap, PDF_NAME(Matrix), fz_concat(had, m));
    }
  }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

// Converts gray, RGB or CMYK, told apart by array length, to 8-bit RGB. Any other length,
// including an empty array, gives no colour.
std::optional<Color> Annotation::color(ColorType type) {
  fz_context* ctx = impl_->page->doc->ctx;
  float v[4] = {0, 0, 0, 0};
  int n = 0;
  float alpha = 1;
  pdf_obj* key = type == ColorType::Color ? PDF_NAME(C) : PDF_NAME(IC);
  fz_try(ctx) {
    pdf_obj* arr = pdf_dict_get(ctx, impl_->obj, key);
    n = pdf_is_array(ctx, arr) ? pdf_array_len(ctx, arr) : 0;
    if (n == 1 || n == 3 || n == 4) {
      for (int i = 0; i < n; ++i) v[i] = pdf_array_get_real(ctx, arr, i);
    } else {
      n = 0;
    }
    pdf_obj* ca = pdf_dict_get(ctx, impl_->obj, PDF_NAME(CA));
    // /CA is reported with the main colour; the interior colour comes back with alpha 255.
    if (type == ColorType::Color && pdf_is_number(ctx, ca)) alpha = pdf_to_real(ctx, ca);
  }
  fz_catch(ctx) { n = 0; }
  if (n == 0) return std::nullopt;
  float rgb[3];
  if (n == 1) {
    rgb[0] = rgb[1] = rgb[2] = v[0];
  } else if (n == 3) {
    rgb[0] = v[0], rgb[1] = v[1], rgb[2] = v[2];
  } else {
    // Plain CMYK conversion without a colour profile: 0 1 1 0 gives pure red, and 0 0 0 0.5 gives
    // 128 in each channel.
    rgb[0] = (1 - v[0]) * (1 - v[3]), rgb[1] = (1 - v[1]) * (1 - v[3]), rgb[2] = (1 - v[2]) * (1 - v[3]);
  }
  return Color{toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]), toByte(alpha)};
}

bool Annotation::setColor(ColorType type, const Color& c) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_obj* obj = impl_->obj;
  // Components above 255 are clamped, so 300 is stored as 1.0.
  const float r = std::min(c.r, 255u) / 255.f, g = std::min(c.g, 255u) / 255.f, b = std::min(c.b, 255u) / 255.f;
  const float a = std::min(c.a, 255u) / 255.f;
  const bool main = type == ColorType::Color;
  fz_try(ctx) {
    // Puts a fresh array in place of the old one, so the three pushes cannot append to earlier
    // components, and a gray or CMYK colour becomes RGB.
    pdf_obj* arr = pdf_dict_put_array(ctx, obj, main ? PDF_NAME(C) : PDF_NAME(IC), 3);
    pdf_array_push_real(ctx, arr, r);
    pdf_array_push_real(ctx, arr, g);
    pdf_array_push_real(ctx, arr, b);
    if (main) {
      // Opacity defaults to 1 when /CA is absent, so an opaque colour removes the key; leaving it
      // would keep an earlier transparency. An interior colour's alpha is ignored.
      if (a < 1) pdf_dict_put_real(ctx, obj, PDF_NAME(CA), a);
      else pdf_dict_del(ctx, obj, PDF_NAME(CA));
    }
  }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

std::optional<Border> Annotation::border() {
  fz_context* ctx = impl_->page->doc->ctx;
  Border b;
  int ok = 0;
  fz_try(ctx) {
    pdf_obj* arr = pdf_dict_get(ctx, impl_->obj, PDF_NAME(Border));
    // The /Border array is tried first, which is where setBorder writes, so a width set there is
    // read back. Entries after the third, such as a dash pattern, are not reported.
    if (pdf_is_array(ctx, arr) && pdf_array_len(ctx, arr) >= 3) {
      b.horizontalRadius = pdf_array_get_real(ctx, arr, 0);
      b.verticalRadius = pdf_array_get_real(ctx, arr, 1);
      b.width = pdf_array_get_real(ctx, arr, 2);
      ok = 1;
    } else {
      // The border style dictionary states the width in most other programs' files.
      pdf_obj* w = pdf_dict_getp(ctx, impl_->obj, "BS/W");
      if (pdf_is_number(ctx, w)) {
        b.width = pdf_to_real(ctx, w);
        ok = 1;
      }
    }
  }
  fz_catch(ctx) { ok = 0; }
  if (!ok) return std::nullopt;
  return b;
}

bool Annotation::setBorder(const Border& b) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_obj* obj = impl_->obj;
  fz_try(ctx) {
    pdf_obj* arr = pdf_dict_put_array(ctx, obj, PDF_NAME(Border), 3);
    pdf_array_push_real(ctx, arr, b.horizontalRadius);
    pdf_array_push_real(ctx, arr, b.verticalRadius);
    pdf_array_push_real(ctx, arr, b.width);
  }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

// Zero stands for an absent /F as well as for a failed read.
int Annotation::flags() {
  fz_context* ctx = impl_->page->doc->ctx;
  int f = 0;
  fz_try(ctx) { f = pdf_dict_get_int(ctx, impl_->obj, PDF_NAME(F)); }
  fz_catch(ctx) { f = 0; }
  return f;
}

bool Annotation::setFlags(int f) {
  fz_context* ctx = impl_->page->doc->ctx;
  fz_try(ctx) { pdf_dict_put_int(ctx, impl_->obj, PDF_NAME(F), f); }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

bool Annotation::hasKey(std::string_view key) {
  fz_context* ctx = impl_->page->doc->ctx;
  // MuPDF wants a terminated string, which a string_view does not promise. The copy is made
  // outside fz_try so that a longjmp cannot skip its destructor.
  std::string k(key);
  const char* kc = k.c_str();
  int has = 0;
  fz_try(ctx) { has = pdf_dict_gets(ctx, impl_->obj, kc) != nullptr; }
  fz_catch(ctx) { has = 0; }
  return has != 0;
}

// Returns an empty string for a missing key, a value that is not a string, or a failure; hasKey
// tells an absent key from an empty text.
std::u16string Annotation::stringValue(std::string_view key) {
  fz_context* ctx = impl_->page->doc->ctx;
  std::string k(key);
  const char* kc = k.c_str();
  const char* text = nullptr;
  fz_try(ctx) {
    pdf_obj* v = pdf_dict_gets(ctx, impl_->obj, kc);
    if (pdf_is_string(ctx, v)) text = pdf_to_text_string(ctx, v);
  }
  fz_catch(ctx) { text = nullptr; }
  if (!text) return {};
  // The text is borrowed from the string object, and is converted after the try block so that a
  // C++ exception cannot leave it halfway.
  return base::toUtf16(text);
}

bool Annotation::setStringValue(std::string_view key, std::u16string_view value) {
  fz_context* ctx = impl_->page->doc->ctx;
  if (key.empty()) return false;
  std::string k(key);
  std::string v = base::toUtf8(value);
  const char* kc = k.c_str();
  const char* vc = v.c_str();
  fz_try(ctx) { pdf_dict_puts_drop(ctx, impl_->obj, kc, pdf_new_text_string(ctx, vc)); }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

int Annotation::inkListCount() {
  fz_context* ctx = impl_->page->doc->ctx;
  int n = 0;
  fz_try(ctx) {
    pdf_obj* l = pdf_dict_get(ctx, impl_->obj, PDF_NAME(InkList));
    n = pdf_is_array(ctx, l) ? pdf_array_len(ctx, l) : 0;
  }
  fz_catch(ctx) { n = 0; }
  return n;
}

// Pairs up the numbers of one stroke; five numbers give two points. An index out of range gives an
// empty path, and a failure midway discards the points already read.
std::vector<Point> Annotation::inkListPath(int index) {
  fz_context* ctx = impl_->page->doc->ctx;
  std::vector<Point> out;
  std::vector<Point>* o = &out;
  fz_try(ctx) {
    pdf_obj* path = pdf_array_get(ctx, pdf_dict_get(ctx, impl_->obj, PDF_NAME(InkList)), index);
    int n = pdf_is_array(ctx, path) ? pdf_array_len(ctx, path) / 2 : 0;
    guard(ctx, [&] { o->reserve(static_cast<std::size_t>(n)); });
    for (int i = 0; i < n; ++i) {
      Point p{pdf_array_get_real(ctx, path, 2 * i), pdf_array_get_real(ctx, path, 2 * i + 1)};
      guard(ctx, [&] { o->push_back(p); });
    }
  }
  fz_catch(ctx) { out.clear(); }
  return out;
}

// Appends one stroke and returns its index for inkListPath, or -1 on failure or for no points.
// /Rect and the appearance are not adjusted here.
int Annotation::addInkStroke(std::span<const Point> points) {
  fz_context* ctx = impl_->page->doc->ctx;
  if (points.empty()) return -1;
  pdf_obj* obj = impl_->obj;
  const Point* pts = points.data();
  const int n = static_cast<int>(points.size());
  int index = -1;
  fz_try(ctx) {
    pdf_obj* list = pdf_dict_get(ctx, obj, PDF_NAME(InkList));
    if (!pdf_is_array(ctx, list)) list = pdf_dict_put_array(ctx, obj, PDF_NAME(InkList), 1);
    pdf_obj* path = pdf_array_push_array(ctx, list, 2 * n);
    for (int i = 0; i < n; ++i) {
      pdf_array_push_real(ctx, path, pts[i].x);
      pdf_array_push_real(ctx, path, pts[i].y);
    }
    index = pdf_array_len(ctx, list) - 1;
  }
  fz_catch(ctx) { return -1; }
  impl_->page->stale = true;
  return index;
}

int Annotation::attachmentPointCount() {
  fz_context* ctx = impl_->page->doc->ctx;
  int n = 0;
  fz_try(ctx) {
    pdf_obj* q = pdf_dict_get(ctx, impl_->obj, PDF_NAME(QuadPoints));
    // Each quad takes eight numbers, so 20 numbers count as two and the remainder is ignored.
    n = pdf_is_array(ctx, q) ? pdf_array_len(ctx, q) / 8 : 0;
  }
  fz_catch(ctx) { n = 0; }
  return n;
}

std::optional<Quad> Annotation::attachmentPoints(int index) {
  fz_context* ctx = impl_->page->doc->ctx;
  float v[8];
  int ok = 0;
  fz_try(ctx) {
    pdf_obj* q = pdf_dict_get(ctx, impl_->obj, PDF_NAME(QuadPoints));
    if (pdf_is_array(ctx, q) && index >= 0 && index < pdf_array_len(ctx, q) / 8) {
      ok = 1;
      for (int i = 0; i < 8; ++i) {
        pdf_obj* x = pdf_array_get(ctx, q, index * 8 + i);
        // One entry that is not a number rejects the whole quad. For index 1 the entries checked
        // are 8 to 15.
        if (!pdf_is_number(ctx, x)) ok = 0;
        v[i] = pdf_to_real(ctx, x);
      }
    }
  }
  fz_catch(ctx) { ok = 0; }
  if (!ok) return std::nullopt;
  return Quad{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
}

// Adds the corners in the order p1 to p4, the same order in which attachmentPoints reads them
// back, creating the array for the first quad.
bool Annotation::appendAttachmentPoints(const Quad& q) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_obj* obj = impl_->obj;
  const float v[8] = {q.p1.x, q.p1.y, q.p2.x, q.p2.y, q.p3.x, q.p3.y, q.p4.x, q.p4.y};
  fz_try(ctx) {
    pdf_obj* arr = pdf_dict_get(ctx, obj, PDF_NAME(QuadPoints));
    if (!pdf_is_array(ctx, arr)) arr = pdf_dict_put_array(ctx, obj, PDF_NAME(QuadPoints), 8);
    for (float x : v) pdf_array_push_real(ctx, arr, x);
  }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

// Narrower than createAnnot, which accepts every named kind in the table: a Highlight can be
// created but gets false here.
bool Annotation::isObjectSupportedSubtype(AnnotSubtype s) {
  return s == AnnotSubtype::Ink || s == AnnotSubtype::Stamp;
}

}  // namespace vellumor::pdf
