// Appearance streams of annotations: set from content text, extended by path and image objects,
// and read back object by object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/utf.h"
#include "detail/impl.h"
#include "pdf/document.h"

namespace vellumor::pdf {

using detail::caught;
using detail::guard;

namespace {

// Accepts both shapes of AP/N: a single stream, or a dictionary of states in which AS names the
// current one. The result is borrowed from the annotation, so callers must not drop it. Null means
// there is no usable stream, which readers treat as nothing drawn and appendToAppearance as a
// reason to create one.
pdf_obj* normalStream(fz_context* ctx, pdf_obj* annot) {
  pdf_obj* n = pdf_dict_getp(ctx, annot, "AP/N");
  if (pdf_is_stream(ctx, n)) return n;
  if (pdf_is_dict(ctx, n)) {
    pdf_obj* s = pdf_dict_get(ctx, n, pdf_dict_get(ctx, annot, PDF_NAME(AS)));
    if (pdf_is_stream(ctx, s)) return s;
  }
  return nullptr;
}

// Reorders the corners so that x0 <= x1 and y0 <= y1, because a Rect may name any two opposite
// corners: [90 40 10 20] becomes 10, 20, 90, 40. A Rect that cannot be read gives the empty
// rectangle at the origin.
fz_rect annotRect(fz_context* ctx, pdf_obj* annot) {
  fz_rect r{0, 0, 0, 0};
  if (!detail::readRect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect)), &r)) return fz_make_rect(0, 0, 0, 0);
  return fz_make_rect(std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1));
}

// Formats a number for a content stream. Fixed notation is needed because PDF syntax has no
// exponents, and NaN or infinity would not be a number there at all, so both become 0.
std::string num(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s(buf);
  // Trim trailing zeros to keep streams small.
  auto dot = s.find('.');
  // 0.5 goes "0.5000" to "0.5", and 2 goes "2.0000" to "2." to "2". The search for the dot keeps
  // the zeros of whole numbers such as 100 out of the trimming.
  if (dot != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative value such as -0.00001 prints as "-0.0000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

// How many entries the appearance's resource category already has (to name new ones).
int resourceCount(fz_context* ctx, pdf_obj* annot, const char* category) {
  // A missing stream, Resources or category counts as 0, and so does an error, so callers outside
  // an fz_try can use the result directly.
  int n = 0;
  fz_try(ctx) {
    pdf_obj* ap = normalStream(ctx, annot);
    pdf_obj* d = ap ? pdf_dict_gets(ctx, pdf_dict_get(ctx, ap, PDF_NAME(Resources)), category) : nullptr;
    n = pdf_is_dict(ctx, d) ? pdf_dict_len(ctx, d) : 0;
  }
  fz_catch(ctx) { n = 0; }
  return n;
}

// Appends `content` to the annotation's normal appearance (creating it with the rect as box),
// adding `addRes` (category name -> entries) to its resources.
bool appendToAppearance(detail::AnnotImpl& a, const std::string& content, const char* category,
                        const char* resName, pdf_obj* resValue) {
  fz_context* ctx = a.page->doc->ctx;
  pdf_document* doc = a.page->doc->doc;
  pdf_obj* obj = a.obj;
  // Plain pointers and sizes are taken before fz_try, since MuPDF errors leave the block by
  // longjmp, which runs no C++ destructors.
  const char* text = content.c_str();
  const std::size_t len = content.size();
  fz_buffer* buf = nullptr;
  fz_buffer* old = nullptr;
  pdf_obj* res = nullptr;
  pdf_obj* xobj = nullptr;
  // fz_var keeps these locals out of registers, so that after a longjmp the cleanup sees the
  // values assigned inside the block and not older ones.
  fz_var(buf);
  fz_var(old);
  fz_var(res);
  fz_var(xobj);
  fz_try(ctx) {
    fz_rect box = annotRect(ctx, obj);
    pdf_obj* ap = normalStream(ctx, obj);
    buf = fz_new_buffer(ctx, len + 64);
    if (ap) {
      old = pdf_load_stream(ctx, ap);
      fz_append_buffer(ctx, buf, old);
      // The separator keeps the last token of the old content from running into the first of the
      // new: "Q" followed by "q" would otherwise read as "Qq".
      fz_append_byte(ctx, buf, '\n');
      pdf_obj* r = pdf_dict_get(ctx, ap, PDF_NAME(Resources));
      // Works on a copy, because a Resources dictionary can be shared with other streams, which
      // must not gain the new entry.
      res = pdf_is_dict(ctx, r) ? pdf_copy_dict(ctx, r) : pdf_new_dict(ctx, doc, 2);
    } else {
      res = pdf_new_dict(ctx, doc, 2);
    }
    fz_append_data(ctx, buf, text, len);
    if (category && resValue) {
      pdf_obj* cat = pdf_dict_gets(ctx, res, category);
      if (!pdf_is_dict(ctx, cat)) {
        cat = pdf_new_dict(ctx, doc, 1);
        pdf_dict_puts_drop(ctx, res, category, cat);
      } else {
        // pdf_copy_dict is shallow, so the category inside the copied resources is still the
        // original object and needs its own copy before it is changed. puts_drop hands our
        // reference to res, which keeps cat alive for the next put.
        cat = pdf_copy_dict(ctx, cat);
        pdf_dict_puts_drop(ctx, res, category, cat);
      }
      pdf_dict_puts(ctx, cat, resName, resValue);
    }
    if (ap) {
      // Updates the existing stream object in place, so AP/N and its state entries need no
      // relinking. The buffer holds decoded old content plus the addition, hence it is passed as
      // uncompressed content.
      pdf_update_xobject(ctx, doc, ap, box, fz_identity, res, buf);
    } else {
      xobj = pdf_new_xobject(ctx, doc, box, fz_identity, res, buf);
      pdf_obj* apd = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
      pdf_dict_put(ctx, apd, PDF_NAME(N), xobj);
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    fz_drop_buffer(ctx, old);
    pdf_drop_obj(ctx, res);
    pdf_drop_obj(ctx, xobj);
  }
  fz_catch(ctx) { return false; }
  // Reached only on success, since the catch above returns first. The flag lives on the page,
  // which this annotation shares with whatever else uses that page.
  a.page->stale = true;
  return true;
}

// Builds a colour operator with components scaled from 0..255 to 0..1; larger values are capped at
// 255. Red 255, green 128, blue 0 with "RG" gives "1 0.502 0 RG ". Alpha cannot be expressed here
// and travels through alphaState.
std::string rgbOps(const Color& c, const char* op) {
  return num(std::min(c.r, 255u) / 255.0) + " " + num(std::min(c.g, 255u) / 255.0) + " " +
         num(std::min(c.b, 255u) / 255.0) + " " + op + " ";
}

// Sets CA for strokes and ca for fills to the same opacity. The caller owns the returned
// dictionary. Errors are rethrown after dropping the half-built one, so calls must sit inside an
// fz_try.
pdf_obj* alphaState(fz_context* ctx, pdf_document* doc, float alpha) {
  pdf_obj* gs = pdf_new_dict(ctx, doc, 3);
  fz_try(ctx) {
    pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
    pdf_dict_put_real(ctx, gs, PDF_NAME(CA), alpha);
    pdf_dict_put_real(ctx, gs, PDF_NAME(ca), alpha);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, gs);
    fz_rethrow(ctx);
  }
  return gs;
}

}  // namespace

// The text is taken as content stream operators and replaces the appearance outright, unlike
// appendObject, which keeps what is there. Returns false if MuPDF reports an error.
bool Annotation::setAppearance(std::u16string_view content) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_document* doc = impl_->page->doc->doc;
  pdf_obj* obj = impl_->obj;
  const std::string body = base::toUtf8(content);
  const char* text = body.c_str();
  const std::size_t len = body.size();
  fz_buffer* buf = nullptr;
  pdf_obj* res = nullptr;
  pdf_obj* xobj = nullptr;
  fz_var(buf);
  fz_var(res);
  fz_var(xobj);
  fz_try(ctx) {
    if (len == 0) {
      // Empty content removes the whole AP entry, including any rollover or down appearances, and
      // not just the normal one.
      pdf_dict_del(ctx, obj, PDF_NAME(AP));
    } else {
      fz_rect box = annotRect(ctx, obj);
      buf = fz_new_buffer(ctx, len + 16);
      pdf_obj* ca = pdf_dict_get(ctx, obj, PDF_NAME(CA));
      // The annotation's opacity must reach the stream, which has no resources of its own.
      if (pdf_is_number(ctx, ca) && pdf_to_real(ctx, ca) < 1) {
        res = pdf_new_dict(ctx, doc, 1);
        pdf_obj* ext = pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), 1);
        // With CA 0.5 the resources hold a state named GS with both opacities at 0.5, and the
        // stream starts with "/GS gs ", so everything the text draws afterwards uses it unless it
        // sets another state. At full opacity res stays null and no prefix is written.
        pdf_dict_puts_drop(ctx, ext, "GS", alphaState(ctx, doc, pdf_to_real(ctx, ca)));
        fz_append_string(ctx, buf, "/GS gs ");
      }
      fz_append_data(ctx, buf, text, len);
      xobj = pdf_new_xobject(ctx, doc, box, fz_identity, res, buf);
      // Puts a fresh AP dictionary in place, so N is its sole entry and earlier state dictionaries
      // are gone.
      pdf_obj* apd = pdf_dict_put_dict(ctx, obj, PDF_NAME(AP), 1);
      pdf_dict_put(ctx, apd, PDF_NAME(N), xobj);
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, res);
    pdf_drop_obj(ctx, xobj);
  }
  fz_catch(ctx) { return false; }
  impl_->page->stale = true;
  return true;
}

// Returns the decoded bytes of the normal stream as they stand, including any "/GS gs " prefix
// added by setAppearance. An absent stream, a read error and a failed copy all give nullopt.
std::optional<std::string> Annotation::appearanceContent() {
  fz_context* ctx = impl_->page->doc->ctx;
  fz_buffer* buf = nullptr;
  fz_try(ctx) {
    pdf_obj* ap = normalStream(ctx, impl_->obj);
    if (ap) buf = pdf_load_stream(ctx, ap);
  }
  fz_catch(ctx) { return std::nullopt; }
  if (!buf) return std::nullopt;
  unsigned char* data = nullptr;
  std::size_t len = fz_buffer_storage(ctx, buf, &data);
  std::optional<std::string> out;
  // The copy can throw; catching it here lets the buffer be dropped on that path too.
  try {
    out = std::string(reinterpret_cast<const char*>(data), len);
  } catch (...) {
  }
  fz_drop_buffer(ctx, buf);
  return out;
}

// Writes the path as one self-contained piece of content and adds it through appendToAppearance. A
// red stroke of width 2 at (10, 20) without segments becomes "q 1 0 0 RG 2 w 0 J 0 j 10 20 m 10 20
// l S Q". The q and Q pair keeps colour, width and opacity from leaking into objects appended
// later.
bool Annotation::appendObject(const PathObject& path) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_document* doc = impl_->page->doc->doc;
  float alpha = 1;
  // One opacity serves the whole object, and the stroke's takes precedence: with stroke alpha 128
  // and fill alpha 255, both are painted at about 0.502. The fill's alpha counts when there is no
  // stroke.
  if (path.stroke) alpha = std::min(path.stroke->a, 255u) / 255.f;
  else if (path.fill) alpha = std::min(path.fill->a, 255u) / 255.f;
  std::string gsName;
  std::string s = "q ";
  if (alpha < 1) {
    // The number is the count of existing graphics states, so the first one added to an appearance
    // without any is GSo0. The name must be settled before the content is built, as the content
    // refers to it.
    gsName = "GSo" + std::to_string(resourceCount(ctx, impl_->obj, "ExtGState"));
    s += "/" + gsName + " gs ";
  }
  if (path.stroke) s += rgbOps(*path.stroke, "RG");
  if (path.fill) s += rgbOps(*path.fill, "rg");
  // PDF defines cap and join styles 0 to 2, so other values are pulled to the nearest of these.
  s += num(path.strokeWidth) + " w " + std::to_string(std::clamp(path.lineCap, 0, 2)) + " J " +
       std::to_string(std::clamp(path.lineJoin, 0, 2)) + " j ";
  s += num(path.start.x) + " " + num(path.start.y) + " m ";
  for (const auto& seg : path.segments) {
    s += num(seg.c1.x) + " " + num(seg.c1.y) + " " + num(seg.c2.x) + " " + num(seg.c2.y) + " " +
         num(seg.end.x) + " " + num(seg.end.y) + " c ";
  }
  // A lone move paints nothing. The zero-length line gives the stroke something to draw, which
  // shows as a dot with round caps.
  if (path.segments.empty()) s += num(path.start.x) + " " + num(path.start.y) + " l ";
  // B fills and strokes, f fills, S strokes, and n ends the path without painting when neither
  // colour is set.
  s += path.stroke && path.fill ? "B" : path.fill ? "f" : path.stroke ? "S" : "n";
  s += " Q";
  if (gsName.empty()) return appendToAppearance(*impl_, s, nullptr, nullptr, nullptr);
  pdf_obj* gs = nullptr;
  fz_try(ctx) { gs = alphaState(ctx, doc, alpha); }
  fz_catch(ctx) { return false; }
  bool ok = appendToAppearance(*impl_, s, "ExtGState", gsName.c_str(), gs);
  // The resources hold their own reference by now, and appendToAppearance reports errors by its
  // result instead of throwing, so this drop is reached either way.
  pdf_drop_obj(ctx, gs);
  return ok;
}

bool Annotation::appendObject(const ImageObject& image) {
  fz_context* ctx = impl_->page->doc->ctx;
  pdf_document* doc = impl_->page->doc->doc;
  const Bitmap& b = image.bitmap;
  // The last row need not carry stride padding: width 10, stride 48 and height 3 require 48 * 2 +
  // 40 = 136 bytes, not 144.
  if (b.width <= 0 || b.height <= 0 || b.stride < b.width * 4 ||
      b.pixels.size() < static_cast<std::size_t>(b.stride) * static_cast<std::size_t>(b.height - 1) + b.width * 4u)
    return false;
  // Colour and alpha planes, colours back from premultiplied form.
  std::vector<unsigned char> rgb, mask;
  try {
    rgb.resize(static_cast<std::size_t>(b.width) * b.height * 3);
    mask.resize(static_cast<std::size_t>(b.width) * b.height);
  } catch (...) {
    return false;
  }
  bool hasAlpha = false;
  for (int y = 0; y < b.height; ++y) {
    const unsigned char* row = b.pixels.data() + static_cast<std::size_t>(y) * b.stride;
    for (int x = 0; x < b.width; ++x) {
      const unsigned char* px = row + x * 4;
      unsigned a = px[3];
      std::size_t i = static_cast<std::size_t>(y) * b.width + x;
      // Undoes premultiplication with rounding: v 64 at alpha 128 gives (16320 + 64) / 128 = 128.
      // Alpha 0 has no recoverable colour and yields 0, which also avoids dividing by zero. The
      // cap covers input whose colour exceeds its alpha.
      auto un = [a](unsigned v) { return a == 0 ? 0u : std::min(255u, (v * 255 + a / 2) / a); };
      // Pixels are stored blue, green, red, alpha, while DeviceRGB wants red first, hence the
      // reversed indices.
      rgb[i * 3] = static_cast<unsigned char>(un(px[2]));
      rgb[i * 3 + 1] = static_cast<unsigned char>(un(px[1]));
      rgb[i * 3 + 2] = static_cast<unsigned char>(un(px[0]));
      mask[i] = static_cast<unsigned char>(a);
      if (a != 255) hasAlpha = true;
    }
  }
  const std::string name = "Imo" + std::to_string(resourceCount(ctx, impl_->obj, "XObject"));
  // An image fills the unit square, and cm maps that square to the page: 100 0 0 50 20 30 draws it
  // 100 wide and 50 high with its lower left corner at (20, 30).
  const std::string content = "q " + num(image.a) + " " + num(image.b) + " " + num(image.c) + " " +
                              num(image.d) + " " + num(image.e) + " " + num(image.f) + " cm /" + name + " Do Q";
  const unsigned char* rgbData = rgb.data();
  const unsigned char* maskData = mask.data();
  const int w = b.width, h = b.height;
  pdf_obj* img = nullptr;
  pdf_obj* dict = nullptr;
  pdf_obj* sdict = nullptr;
  pdf_obj* smask = nullptr;
  fz_buffer* cbuf = nullptr;
  fz_buffer* mbuf = nullptr;
  fz_var(img);
  fz_var(dict);
  fz_var(sdict);
  fz_var(smask);
  fz_var(cbuf);
  fz_var(mbuf);
  fz_try(ctx) {
    // clen goes in as the capacity and comes back as the compressed size. fz_deflate writes
    // straight into the buffer's storage, so the length has to be set by hand afterwards.
    size_t clen = fz_deflate_bound(ctx, static_cast<size_t>(w) * h * 3);
    cbuf = fz_new_buffer(ctx, clen);
    fz_deflate(ctx, cbuf->data, &clen, rgbData, static_cast<size_t>(w) * h * 3, FZ_DEFLATE_DEFAULT);
    cbuf->len = clen;
    dict = pdf_new_dict(ctx, doc, 8);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
    pdf_dict_put_int(ctx, dict, PDF_NAME(Width), w);
    pdf_dict_put_int(ctx, dict, PDF_NAME(Height), h);
    pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
    pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
    pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    // A fully opaque bitmap gets no soft mask. Otherwise the alpha plane becomes a gray image of
    // the same size, which must be added first so that the colour image's dictionary can refer to
    // it.
    if (hasAlpha) {
      size_t mlen = fz_deflate_bound(ctx, static_cast<size_t>(w) * h);
      mbuf = fz_new_buffer(ctx, mlen);
      fz_deflate(ctx, mbuf->data, &mlen, maskData, static_cast<size_t>(w) * h, FZ_DEFLATE_DEFAULT);
      mbuf->len = mlen;
      sdict = pdf_new_dict(ctx, doc, 8);
      pdf_dict_put(ctx, sdict, PDF_NAME(Type), PDF_NAME(XObject));
      pdf_dict_put(ctx, sdict, PDF_NAME(Subtype), PDF_NAME(Image));
      pdf_dict_put_int(ctx, sdict, PDF_NAME(Width), w);
      pdf_dict_put_int(ctx, sdict, PDF_NAME(Height), h);
      pdf_dict_put(ctx, sdict, PDF_NAME(ColorSpace), PDF_NAME(DeviceGray));
      pdf_dict_put_int(ctx, sdict, PDF_NAME(BitsPerComponent), 8);
      pdf_dict_put(ctx, sdict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
      smask = pdf_add_stream(ctx, doc, mbuf, sdict, 1);
      pdf_dict_put(ctx, dict, PDF_NAME(SMask), smask);
    }
    // The final 1 says the data is already compressed, matching the Filter entry set above.
    img = pdf_add_stream(ctx, doc, cbuf, dict, 1);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, dict);
    pdf_drop_obj(ctx, sdict);
    pdf_drop_obj(ctx, smask);
    fz_drop_buffer(ctx, cbuf);
    fz_drop_buffer(ctx, mbuf);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, img);
    return false;
  }
  bool ok = appendToAppearance(*impl_, content, "XObject", name.c_str(), img);
  pdf_drop_obj(ctx, img);
  return ok;
}

// ---- Reading what an appearance draws ----

namespace {

// MuPDF hands callbacks a pointer to super, which is cast back to this struct, so super must stay
// the first member. fz_new_device_of_size allocates raw memory and runs no constructor, so members
// must be plain data. The vector is borrowed from appearanceObjects.
struct ObjectDevice {
  fz_device super;
  std::vector<AppearanceObject>* out;
};

// Converts from the colour space in use to RGB bytes, rounding to nearest: 0.5 becomes 128.
// Without a colour space or components there is no colour to report.
std::optional<Color> rgbOf(fz_context* ctx, fz_colorspace* cs, const float* color, float alpha) {
  if (!cs || !color) return std::nullopt;
  float rgb[3] = {0, 0, 0};
  fz_convert_color(ctx, cs, color, fz_device_rgb(ctx), rgb, nullptr, fz_default_color_params);
  auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
  return Color{byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), byte(alpha)};
}

// push_back can throw, and MuPDF's C frames lie between this call and appearanceObjects, so it
// goes through guard.
void record(fz_context* ctx, fz_device* dev, AppearanceObject o) {
  auto* d = reinterpret_cast<ObjectDevice*>(dev);
  guard(ctx, [&] { d->out->push_back(o); });
}

// A path painted with B reaches the device as a fill and a stroke, and so produces two entries,
// one with fill set and one with stroke set.
void onFillPath(fz_context* ctx, fz_device* dev, const fz_path*, int, fz_matrix, fz_colorspace* cs,
                const float* color, float alpha, fz_color_params) {
  AppearanceObject o;
  o.kind = AppearanceObject::Kind::Path;
  o.fill = rgbOf(ctx, cs, color, alpha);
  record(ctx, dev, o);
}

void onStrokePath(fz_context* ctx, fz_device* dev, const fz_path*, const fz_stroke_state*, fz_matrix,
                  fz_colorspace* cs, const float* color, float alpha, fz_color_params) {
  AppearanceObject o;
  o.kind = AppearanceObject::Kind::Path;
  o.stroke = rgbOf(ctx, cs, color, alpha);
  record(ctx, dev, o);
}

void onFillText(fz_context* ctx, fz_device* dev, const fz_text*, fz_matrix, fz_colorspace* cs,
                const float* color, float alpha, fz_color_params) {
  AppearanceObject o;
  o.kind = AppearanceObject::Kind::Text;
  o.fill = rgbOf(ctx, cs, color, alpha);
  record(ctx, dev, o);
}

void onStrokeText(fz_context* ctx, fz_device* dev, const fz_text*, const fz_stroke_state*, fz_matrix,
                  fz_colorspace* cs, const float* color, float alpha, fz_color_params) {
  AppearanceObject o;
  o.kind = AppearanceObject::Kind::Text;
  o.stroke = rgbOf(ctx, cs, color, alpha);
  record(ctx, dev, o);
}

void onImage(fz_context* ctx, fz_device* dev, fz_image*, fz_matrix, float, fz_color_params) {
  AppearanceObject o;
  o.kind = AppearanceObject::Kind::Image;
  record(ctx, dev, o);
}

void onShade(fz_context* ctx, fz_device* dev, fz_shade*, fz_matrix, float, fz_color_params) {
  AppearanceObject o;
  o.kind = AppearanceObject::Kind::Shading;
  record(ctx, dev, o);
}

}  // namespace

// Replays the annotation into a device that draws nothing and notes each painting call, so entries
// come in painting order. An annotation not found among the page's loaded ones gives an empty
// list.
std::vector<AppearanceObject> Annotation::appearanceObjects() {
  fz_context* ctx = impl_->page->doc->ctx;
  std::vector<AppearanceObject> out;
  detail::PageImpl* p = impl_->page.get();
  pdf_obj* target = impl_->obj;
  fz_device* dev = nullptr;
  fz_var(dev);
  fz_try(ctx) {
    pdf_annot* found = detail::findLoadedAnnot(p, target);
    if (found) {
      auto* d = reinterpret_cast<ObjectDevice*>(fz_new_device_of_size(ctx, sizeof(ObjectDevice)));
      dev = &d->super;
      d->out = &out;
      // Callbacks left unset are skipped by MuPDF, so clips and image masks, for instance, add no
      // entries of their own.
      dev->fill_path = onFillPath;
      dev->stroke_path = onStrokePath;
      dev->fill_text = onFillText;
      dev->stroke_text = onStrokeText;
      dev->fill_image = onImage;
      dev->fill_shade = onShade;
      pdf_run_annot(ctx, found, dev, fz_identity, nullptr);
      fz_close_device(ctx, dev);
    }
  }
  fz_always(ctx) { fz_drop_device(ctx, dev); }
  // A failure midway discards the entries gathered so far; callers never get a partial list.
  fz_catch(ctx) { out.clear(); }
  return out;
}

}  // namespace vellumor::pdf
