/*
 * Draws a view tree or a whole host into an image, with pixel sizes rounded up from logical size
 * times scale. The PNG path goes through the image path and turns a null image into an error. The
 * damage path keeps the caller's window image between calls and redraws just the dirty rectangles,
 * falling back to a full render when the image no longer fits.
 */
#include "toolkit/render.h"

#include <cmath>

#include "detail/cairo_canvas.h"
#include "toolkit/host.h"
#include "detail/host_paint.h"

namespace toolkit {

Image renderToImage(View& root, Size size, double scale, Color background) {
  // The negated test also catches NaN, which `scale <= 0` would let through.
  if (!(scale > 0)) scale = 1;
  Image img = Image::create(int(std::ceil(size.width * scale)), int(std::ceil(size.height * scale)));
  if (img.isNull()) return img;
  root.layout(Constraints::tight(size));
  auto canvas = Canvas::forImage(img, scale);
  canvas->clear(background);
  // The root's own position is the parent's business; draw it at the origin.
  canvas->translate(-root.position().x, -root.position().y);
  root.paint(*canvas);
  return img;
}

Result<void> renderToPng(View& root, Size size, double scale, const std::string& path,
                         Color background) {
  Image img = renderToImage(root, size, scale, background);
  if (img.isNull()) return fail(ErrorKind::Limit, "nothing to render at that size");
  return img.writePng(path);
}

Image renderHost(Host& host, Color background) {
  Size vp = host.viewportSize();
  double scale = host.deviceScale();
  Image img = Image::create(int(std::ceil(vp.width * scale)), int(std::ceil(vp.height * scale)));
  if (img.isNull()) return img;
  auto canvas = Canvas::forImage(img, 1);
  canvas->clear(background);
  cairo_t* cr = detail::cairoOf(*canvas);
  cairo_scale(cr, scale, scale);
  detail::HostPainter::paint(host, cr);
  return img;
}

void renderHostDamage(Host& host, Image& window, Color background) {
  const Size vp = host.viewportSize();
  const double scale = host.deviceScale() > 0 ? host.deviceScale() : 1;
  const int w = int(std::ceil(vp.width * scale)), h = int(std::ceil(vp.height * scale));
  // The size test comes before needsPaint(), so a new or resized window is filled even when
  // nothing is dirty.
  if (window.isNull() || window.width() != w || window.height() != h) {
    window = renderHost(host, background);
    return;
  }
  if (!host.needsPaint()) return;
  auto canvas = Canvas::forImage(window, 1);
  cairo_t* cr = detail::cairoOf(*canvas);
  cairo_scale(cr, scale, scale);
  for (const Rect& r : host.dirtyRegion()) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  cairo_clip(cr);
  // The clip is set before this save, so it survives the restore and still limits the host's
  // painting; just the operator and the source colour are undone. SOURCE replaces old pixels, so a
  // translucent background does not build up over repeated repaints.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, background.red() / 255.0, background.green() / 255.0, background.blue() / 255.0,
                        background.alpha() / 255.0);
  cairo_paint(cr);
  cairo_restore(cr);
  detail::HostPainter::paint(host, cr);
}

}  // namespace toolkit
