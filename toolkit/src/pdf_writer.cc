/*
 * Draws shapes, text and pictures through cairo and collects the resulting PDF in memory. create()
 * opens a stream surface that writes into Impl::out, drawing calls act on one shared context and
 * its current path, endPage() emits a page, and finish() closes the document and hands over the
 * bytes. Cairo keeps the first error in the context, so the drawing methods do not check for one
 * and finish() reports it. Fonts and pictures are named by their index in the lists that
 * loadFont() and addPicture() append to.
 */
#include "toolkit/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <mutex>

#include "base/handle.h"
#include "toolkit/canvas.h"

namespace toolkit {

using vellumor::base::CHandle;
using vellumor::base::ErrorKind;
using vellumor::base::Result;
using vellumor::base::fail;
using Bytes = std::vector<std::uint8_t>;

namespace {

using SurfacePtr = CHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = CHandle<cairo_t, cairo_destroy>;
using FacePtr = CHandle<cairo_font_face_t, cairo_font_face_destroy>;

// FreeType's library object is shared; faces are made and dropped under one lock.
std::mutex& ftMutex() {
  static std::mutex m;
  return m;
}

FT_Library ftLibrary() {
  // Initialized once per process. A failed start leaves null for good, and each later loadFont()
  // then reports it.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Cairo identifies user data by the address of the key, so its content does not matter.
const cairo_user_data_key_t kFaceKey{};

// Cairo calls this when it destroys the font face. It takes ftMutex, which is not recursive, so
// the last reference to a loaded face must not be dropped while that lock is held.
void doneFace(void* face) {
  std::lock_guard<std::mutex> lock(ftMutex());
  FT_Done_Face(static_cast<FT_Face>(face));
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  // An exception must not pass through cairo's C code, so a failed allocation is turned into a
  // status that cairo records.
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

void freeBytes(void* p) { delete static_cast<Bytes*>(p); }

bool isJpeg(std::span<const std::uint8_t> b) { return b.size() > 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

void setColor(cairo_t* cr, Color c) {
  // Alpha is the top byte: 0x80FF0000 gives a = 128/255, about 0.5, with r = 1 and g = b = 0.
  const double a = (c.argb >> 24) / 255.0;
  const double r = ((c.argb >> 16) & 0xFF) / 255.0, g = ((c.argb >> 8) & 0xFF) / 255.0, b = (c.argb & 0xFF) / 255.0;
  if (a >= 1) cairo_set_source_rgb(cr, r, g, b);
  else cairo_set_source_rgba(cr, r, g, b, a);
}

}  // namespace

struct PdfWriter::Impl {
  // Declared first so that it is destroyed last: closing the surface can still write through
  // appendBytes into this buffer.
  Bytes out;
  SurfacePtr surface;
  CairoPtr cr;
  std::vector<FacePtr> fonts;
  std::vector<SurfacePtr> pictures;
  bool finished = false;
};

PdfWriter::PdfWriter() : impl_(std::make_unique<Impl>()) {}
PdfWriter::~PdfWriter() = default;

Result<std::unique_ptr<PdfWriter>> PdfWriter::create(double width, double height) {
  std::unique_ptr<PdfWriter> w(new PdfWriter());
  Impl& m = *w->impl_;
  // The stream keeps a pointer to m.out. Impl lives on the heap, so the address holds when the
  // writer's unique_ptr is moved.
  m.surface.reset(cairo_pdf_surface_create_for_stream(appendBytes, &m.out, width, height));
  // Cairo returns an error object instead of null, so failure shows only in the status.
  if (cairo_surface_status(m.surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, "The PDF writer could not start");
  m.cr.reset(cairo_create(m.surface.get()));
  if (cairo_status(m.cr.get()) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, "The PDF writer could not start");
  return w;
}

Result<PdfWriter::FontId> PdfWriter::loadFont(const std::string& path) {
  std::lock_guard<std::mutex> lock(ftMutex());
  FT_Library lib = ftLibrary();
  if (!lib) return fail(ErrorKind::Internal, "The font library could not start");
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) != 0)
    return fail(ErrorKind::Io, "The PDF font " + path + " could not be loaded");
  FacePtr cf(cairo_ft_font_face_create_for_ft_face(face, 0));
  // The cairo face owns the FreeType face from here on and frees it when cairo drops it.
  if (cairo_font_face_status(cf.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(cf.get(), &kFaceKey, face, doneFace) != CAIRO_STATUS_SUCCESS) {
    // Cairo has not taken the face over if attaching it failed, so it is freed here. Going through
    // doneFace() would lock ftMutex a second time and deadlock.
    FT_Done_Face(face);
    return fail(ErrorKind::Internal, "The PDF font " + path + " could not be used");
  }
  impl_->fonts.push_back(std::move(cf));
  return static_cast<FontId>(impl_->fonts.size() - 1);
}

// Stores the decoded pixels and, for a JPEG, also attaches the original bytes, which cairo's PDF
// output can embed without encoding the picture again. Returns nullopt if decoding or creating the
// surface fails.
std::optional<PdfWriter::PictureId> PdfWriter::addPicture(std::span<const std::uint8_t> bytes) {
  auto img = Image::decode(bytes);
  if (!img || img->isNull()) return std::nullopt;
  SurfacePtr surf(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img->width(), img->height()));
  if (cairo_surface_status(surf.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards.
  cairo_surface_flush(surf.get());
  unsigned char* dst = cairo_image_surface_get_data(surf.get());
  const int stride = cairo_image_surface_get_stride(surf.get());
  // Only the pixel bytes of a row are copied, because the two images may pad their rows
  // differently.
  const std::size_t row = static_cast<std::size_t>(img->width()) * 4;
  for (int y = 0; y < img->height(); ++y)
    std::memcpy(dst + static_cast<std::size_t>(y) * stride, img->data() + static_cast<std::size_t>(y) * img->stride(), row);
  cairo_surface_mark_dirty(surf.get());
  if (isJpeg(bytes)) {
    // On success cairo owns the copy and releases it through freeBytes. On failure it is deleted
    // here, and the picture still works from its pixels.
    auto* copy = new Bytes(bytes.begin(), bytes.end());
    if (cairo_surface_set_mime_data(surf.get(), CAIRO_MIME_TYPE_JPEG, copy->data(), copy->size(), freeBytes, copy) !=
        CAIRO_STATUS_SUCCESS)
      delete copy;
  }
  impl_->pictures.push_back(std::move(surf));
  return static_cast<PictureId>(impl_->pictures.size() - 1);
}

Size PdfWriter::pictureSize(PictureId picture) const {
  // An unknown id gives an empty size, which drawPicture() relies on to draw nothing.
  if (picture < 0 || static_cast<std::size_t>(picture) >= impl_->pictures.size()) return {};
  cairo_surface_t* s = impl_->pictures[static_cast<std::size_t>(picture)].get();
  return {double(cairo_image_surface_get_width(s)), double(cairo_image_surface_get_height(s))};
}

void PdfWriter::save() { cairo_save(impl_->cr.get()); }
void PdfWriter::restore() { cairo_restore(impl_->cr.get()); }

// Cairo intersects the new clip with the current one, so it can only shrink; wrap it in save() and
// restore() to get the old area back.
void PdfWriter::clip(const Rect& r) {
  cairo_new_path(impl_->cr.get());
  cairo_rectangle(impl_->cr.get(), r.x, r.y, r.width, r.height);
  cairo_clip(impl_->cr.get());
}

void PdfWriter::drawPicture(PictureId picture, const Rect& into) {
  const Size px = pictureSize(picture);
  // Written as a negated comparison so that NaN is rejected too. The empty test also keeps the
  // divisions below from dividing by zero.
  if (px.isEmpty() || !(into.width > 0) || !(into.height > 0)) return;
  cairo_t* cr = impl_->cr.get();
  cairo_save(cr);
  cairo_translate(cr, into.x, into.y);
  // Each axis scales on its own: a 200 by 100 picture drawn into 50 by 50 uses 0.25 and 0.5, so
  // its proportions are not kept.
  cairo_scale(cr, into.width / px.width, into.height / px.height);
  cairo_set_source_surface(cr, impl_->pictures[static_cast<std::size_t>(picture)].get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
}

void PdfWriter::fillRect(const Rect& r, Color color) {
  cairo_t* cr = impl_->cr.get();
  // Drops any path still being built, so finish a shape with fill() or stroke() before calling
  // this.
  cairo_new_path(cr);
  cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  fill(color);
}

void PdfWriter::moveTo(Point p) { cairo_move_to(impl_->cr.get(), p.x, p.y); }
void PdfWriter::lineTo(Point p) { cairo_line_to(impl_->cr.get(), p.x, p.y); }
void PdfWriter::curveTo(Point c1, Point c2, Point to) {
  cairo_curve_to(impl_->cr.get(), c1.x, c1.y, c2.x, c2.y, to.x, to.y);
}
void PdfWriter::arc(Point c, double radius, double from, double to) {
  // Angles are in radians. If there is a current point, cairo joins it to the start of the arc
  // with a line; newSubpath() prevents that.
  cairo_arc(impl_->cr.get(), c.x, c.y, radius, from, to);
}
void PdfWriter::closeSubpath() { cairo_close_path(impl_->cr.get()); }
void PdfWriter::newSubpath() { cairo_new_sub_path(impl_->cr.get()); }

void PdfWriter::fill(Color color) {
  setColor(impl_->cr.get(), color);
  // Filling clears the path, as stroking does, so a shape that needs both must be built twice.
  cairo_fill(impl_->cr.get());
}

void PdfWriter::stroke(Color color, double width, Cap cap, Join join) {
  cairo_t* cr = impl_->cr.get();
  setColor(cr, color);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, cap == Cap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, join == Join::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_stroke(cr);
}

// The origin is the left end of the baseline, not the top corner of the text. An unknown font id
// draws nothing.
void PdfWriter::drawText(FontId font, double size, Color color, Point origin, const std::string& utf8) {
  if (font < 0 || static_cast<std::size_t>(font) >= impl_->fonts.size()) return;
  cairo_t* cr = impl_->cr.get();
  cairo_set_font_face(cr, impl_->fonts[static_cast<std::size_t>(font)].get());
  cairo_set_font_size(cr, size);
  setColor(cr, color);
  cairo_new_path(cr);
  cairo_move_to(cr, origin.x, origin.y);
  cairo_show_text(cr, utf8.c_str());
}

void PdfWriter::setPageSize(double width, double height) {
  // Cairo expects this before anything is drawn on the current page.
  cairo_pdf_surface_set_size(impl_->surface.get(), width, height);
}

void PdfWriter::endPage() { cairo_show_page(impl_->cr.get()); }

Result<std::vector<std::uint8_t>> PdfWriter::finish() {
  Impl& m = *impl_;
  if (m.finished) return fail(ErrorKind::Internal, "The PDF was finished already");
  // Set before the checks, so a failed finish cannot be tried again.
  m.finished = true;
  if (cairo_status(m.cr.get()) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, std::string("The PDF writer failed: ") + cairo_status_to_string(cairo_status(m.cr.get())));
  // The context goes first, then finishing the surface writes the rest of the document into m.out.
  // No drawing call may follow, since the context is gone.
  m.cr.reset();
  cairo_surface_finish(m.surface.get());
  if (cairo_surface_status(m.surface.get()) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, "The PDF writer could not finish the document");
  // The surface is released before the buffer is moved out, because its stream still points there.
  m.surface.reset();
  m.pictures.clear();
  m.fonts.clear();
  return std::move(m.out);
}

}  // namespace toolkit
