/*
 * Holds images as Cairo ARGB32 surfaces and converts them to and from encoded files and raw
 * pixels. Decoding feeds bytes through a GdkPixbuf loader, with a callback that limits the size
 * before allocation, then applies the embedded rotation and premultiplies the result into a
 * surface. Copies of an image share one surface until mutableData() is called, which gives the
 * caller its own. Direct pixel access has to be framed by a Cairo flush before and a dirty mark
 * after writing.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "detail/cairo_canvas.h"
#include "toolkit/canvas.h"

#include <bit>

namespace toolkit {
namespace {

// gdk-pixbuf gives straight RGB(A) bytes; Cairo wants premultiplied native-endian ARGB.
cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pb) {
  int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  int n = gdk_pixbuf_get_n_channels(pb);
  bool alpha = gdk_pixbuf_get_has_alpha(pb);
  int srcStride = gdk_pixbuf_get_rowstride(pb);
  const guchar* src = gdk_pixbuf_read_pixels(pb);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  uint8_t* dst = cairo_image_surface_get_data(s);
  int dstStride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    // Rows are addressed by stride because either side may pad them; the size_t cast keeps the
    // offset from overflowing int.
    const guchar* p = src + size_t(y) * srcStride;
    auto* q = reinterpret_cast<uint32_t*>(dst + size_t(y) * dstStride);
    for (int x = 0; x < w; ++x, p += n) {
      uint32_t a = alpha ? p[3] : 255;
      // Adding 127 rounds to nearest: colour 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      q[x] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
    }
  }
  // Tells Cairo that the memory changed behind its back, so nothing it cached from the surface is
  // used.
  cairo_surface_mark_dirty(s);
  return s;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  // Cairo may hand over the PNG in many pieces, so each is appended.
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Image::Image() = default;
Image::~Image() = default;
Image::Image(const Image&) = default;
Image& Image::operator=(const Image&) = default;
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;
Image::Image(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

Image Image::create(int width, int height) {
  // Cairo's image surfaces take at most 32767 pixels per side. Failure yields a null image, which
  // callers must test for.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return {};
  }
  return Image(std::make_shared<Impl>(s));
}

// Zero limits mean no scaling; the cap on total pixels still applies.
Result<Image> Image::decode(std::span<const uint8_t> bytes) { return decode(bytes, 0, 0); }

namespace {

struct SizeRequest {
  int maxWidth, maxHeight;
  bool tooLarge = false;
};

// More pixels than any camera takes: a few bytes of header can claim gigabytes of them, which
// the loader would allocate (at full size even for a scaled decode) before reading any data.
constexpr std::int64_t kMaxDecodePixels = std::int64_t(1) << 27;

// Runs inside the loader's write or close, once the header has given the size and before pixels
// are allocated.
void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* r = static_cast<SizeRequest*>(data);
  // Widened first, since 65536 x 65536 would overflow an int.
  if (std::int64_t(width) * height > kMaxDecodePixels) {
    // A size of zero makes the loader stop before it allocates anything.
    r->tooLarge = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
    return;
  }
  // The smaller ratio wins and the image is never enlarged: 4000 x 3000 within 1000 x 1000 gives k
  // = 0.25, hence 1000 x 750.
  double k = 1;
  if (r->maxWidth > 0 && width > r->maxWidth) k = std::min(k, double(r->maxWidth) / width);
  if (r->maxHeight > 0 && height > r->maxHeight) k = std::min(k, double(r->maxHeight) / height);
  if (k < 1)
    gdk_pixbuf_loader_set_size(loader, std::max(1, int(width * k + 0.5)), std::max(1, int(height * k + 0.5)));
}

}  // namespace

Result<Image> Image::fromBgraPremultiplied(std::span<const uint8_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0) return fail(ErrorKind::Internal, "image size must be positive");
  if (pixels.size() != size_t(width) * size_t(height) * 4)
    return fail(ErrorKind::Internal, "pixel data does not match " + std::to_string(width) + " x " + std::to_string(height));
  Image img = create(width, height);
  if (img.isNull()) return fail(ErrorKind::Limit, "image too large");
  // The new image has a single holder, so this returns its own memory without copying.
  uint8_t* dst = img.mutableData();
  // Cairo's ARGB32 is exactly this layout on little-endian machines; copy row by row.
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels.data() + size_t(y) * width * 4;
    auto* row = reinterpret_cast<uint32_t*>(dst + size_t(y) * img.stride());
    for (int x = 0; x < width; ++x, src += 4)
      row[x] = uint32_t(src[3]) << 24 | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  }
  cairo_surface_mark_dirty(img.impl()->surface);
  return img;
}

Result<Image> Image::adoptBgraPremultiplied(std::vector<uint8_t>&& pixels, int width, int height) {
  if (width <= 0 || height <= 0) return fail(ErrorKind::Internal, "image size must be positive");
  if (pixels.size() != size_t(width) * size_t(height) * 4)
    return fail(ErrorKind::Internal, "pixel data does not match " + std::to_string(width) + " x " + std::to_string(height));
  // Cairo's ARGB32 rows of this width have no padding, and its pixels are these bytes on a
  // little-endian machine.
  if (std::endian::native != std::endian::little ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4)
    return fromBgraPremultiplied(pixels, width, height);
  // The surface points into this buffer, so the vector moves to the heap and must live as long as
  // the surface. From here on the caller's vector has been emptied, even if the call fails.
  auto* owned = new std::vector<uint8_t>(std::move(pixels));
  cairo_surface_t* s = cairo_image_surface_create_for_data(owned->data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
  // Cairo identifies user data by the key's address, so its contents do not matter but its
  // lifetime does.
  static cairo_user_data_key_t key;
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &key, owned, [](void* p) { delete static_cast<std::vector<uint8_t>*>(p); }) !=
          CAIRO_STATUS_SUCCESS) {
    // The destructor callback was not attached on this path, so the vector is deleted by hand,
    // after the surface that points into it.
    cairo_surface_destroy(s);
    delete owned;
    return fail(ErrorKind::Limit, "image too large");
  }
  return Image(std::make_shared<Impl>(s));
}

std::vector<uint8_t> Image::toRgba() const {
  std::vector<uint8_t> out;
  if (!impl_) return out;
  out.reserve(size_t(width()) * height() * 4);
  for (int y = 0; y < height(); ++y)
    for (int x = 0; x < width(); ++x) {
      // Reading through pixel() undoes the premultiplication, so the output is straight RGBA, four
      // bytes per pixel without row padding.
      Color c = pixel(x, y);
      out.insert(out.end(), {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), uint8_t(c.alpha())});
    }
  return out;
}

Result<Image> Image::decode(std::span<const uint8_t> bytes, int maxWidth, int maxHeight) {
  if (bytes.empty()) return fail(ErrorKind::Format, "empty image data");
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // Lives on the stack and is reached by the callback, so the loader must be closed before this
  // function returns.
  SizeRequest request{maxWidth, maxHeight};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &request);
  GError* err = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &err);
  // close() must run even after a failed write, or the loader complains on unref.
  ok = gdk_pixbuf_loader_close(loader, ok ? &err : nullptr) && ok;
  // The pixbuf belongs to the loader, so the loader is released only after the pixels have been
  // converted.
  GdkPixbuf* pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::string message = err ? err->message : "unrecognised image data";
  if (err) g_error_free(err);
  if (!pb) {
    g_object_unref(loader);
    // Checked before the general failure, because stopping the loader also leaves no pixbuf.
    if (request.tooLarge) return fail(ErrorKind::Limit, "image too large");
    return fail(ErrorKind::Format, "cannot decode image: " + message);
  }
  // Photos from phones carry their rotation in EXIF.
  GdkPixbuf* oriented = gdk_pixbuf_apply_embedded_orientation(pb);
  cairo_surface_t* s = surfaceFromPixbuf(oriented ? oriented : pb);
  if (oriented) g_object_unref(oriented);
  g_object_unref(loader);
  if (!s) return fail(ErrorKind::Limit, "image too large");
  return Image(std::make_shared<Impl>(s));
}

Result<Image> Image::load(const std::string& path) {
  gchar* data = nullptr;
  gsize len = 0;
  GError* err = nullptr;
  if (!g_file_get_contents(path.c_str(), &data, &len, &err)) {
    std::string m = err ? err->message : "cannot read";
    if (err) g_error_free(err);
    return fail(ErrorKind::Io, m);
  }
  // The result has its own surface, so the file data can be freed straight afterwards.
  auto r = decode({reinterpret_cast<const uint8_t*>(data), len});
  g_free(data);
  return r;
}

bool Image::isNull() const { return !impl_; }
int Image::width() const { return impl_ ? cairo_image_surface_get_width(impl_->surface) : 0; }
int Image::height() const { return impl_ ? cairo_image_surface_get_height(impl_->surface) : 0; }
int Image::stride() const { return impl_ ? cairo_image_surface_get_stride(impl_->surface) : 0; }

const uint8_t* Image::data() const {
  if (!impl_) return nullptr;
  cairo_surface_flush(impl_->surface);
  return cairo_image_surface_get_data(impl_->surface);
}

uint8_t* Image::mutableData() {
  if (!impl_) return nullptr;
  // Copy on write: when other images share the surface, this one switches to a private copy and
  // the others keep the old pixels.
  if (impl_.use_count() > 1) {
    Image copy = create(width(), height());
    if (!copy.impl_) return nullptr;
    cairo_surface_flush(copy.impl_->surface);
    uint8_t* dst = cairo_image_surface_get_data(copy.impl_->surface);
    if (!dst) return nullptr;
    // Both surfaces have the same format and width, hence the same stride, and one block copy
    // covers all rows.
    std::memcpy(dst, data(), size_t(stride()) * height());
    cairo_surface_mark_dirty(copy.impl_->surface);
    impl_ = copy.impl_;
  }
  cairo_surface_flush(impl_->surface);
  return cairo_image_surface_get_data(impl_->surface);
}

Color Image::pixel(int x, int y) const {
  if (!impl_ || x < 0 || y < 0 || x >= width() || y >= height()) return colors::kTransparent;
  uint32_t v = reinterpret_cast<const uint32_t*>(data() + size_t(y) * stride())[x];
  uint32_t a = v >> 24;
  // Fully transparent pixels carry no colour, and the division below needs a non-zero alpha.
  if (a == 0) return colors::kTransparent;
  // Stored 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a round trip from 200 can be off by
  // one. The cap covers a component larger than its alpha.
  auto un = [a](uint32_t c) { return int(std::min<uint32_t>(255, (c * 255 + a / 2) / a)); };
  return Color::fromARGB(int(a), un((v >> 16) & 0xff), un((v >> 8) & 0xff), un(v & 0xff));
}

Result<std::vector<uint8_t>> Image::encodePng() const {
  if (!impl_) return fail(ErrorKind::Internal, "no image");
  std::vector<uint8_t> out;
  if (cairo_surface_write_to_png_stream(impl_->surface, appendBytes, &out) != CAIRO_STATUS_SUCCESS)
    return fail(ErrorKind::Internal, "PNG encoding failed");
  return out;
}

Result<void> Image::writePng(const std::string& path) const {
  auto png = encodePng();
  if (!png) return propagate(png);
  GError* err = nullptr;
  // GLib writes a temporary file and renames it, so a failed write leaves an existing file as it
  // was.
  if (!g_file_set_contents(path.c_str(), reinterpret_cast<const gchar*>(png->data()),
                           gssize(png->size()), &err)) {
    std::string m = err ? err->message : "cannot write";
    if (err) g_error_free(err);
    return fail(ErrorKind::Io, "cannot write " + path + ": " + m);
  }
  return {};
}

}  // namespace toolkit
