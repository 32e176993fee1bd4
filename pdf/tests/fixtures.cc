/*
 * Builds the PDFs the tests read and wraps the files, shell commands and pixels they need. The
 * drawing functions share one pattern: a Cairo PDF surface streams its output through collect into
 * a byte vector, which is complete only once the surface is finished. Other tests write these
 * bytes to a temporary directory, let external tools rewrite or inspect them through run, and load
 * results with readFile. Failures come back as values, such as an empty vector or -1, so callers
 * have to check them.
 */
#include "fixtures.h"

#include "testing/pdf_bytes.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace vellumor::pdf::test {

namespace {
// Cairo calls this for each chunk of output, with the vector as closure. The vector must stay
// alive until the surface is finished.
cairo_status_t collect(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

// `sizes` needs at least one entry, as the first one creates the surface.
std::vector<std::uint8_t> makeTextPdf(const std::vector<std::pair<double, double>>& sizes, bool withLink,
                                      bool secondLine) {
  std::vector<std::uint8_t> out;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(collect, &out, sizes[0].first, sizes[0].second);
  cairo_t* cr = cairo_create(s);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // Cairo wants the page size set before anything is drawn on that page, so this comes first in
    // each round.
    cairo_pdf_surface_set_size(s, sizes[i].first, sizes[i].second);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 72, 100);
    std::string t = "Page " + std::to_string(i + 1);
    cairo_show_text(cr, t.c_str());
    if (secondLine) {
      cairo_move_to(cr, 72, 300);
      cairo_show_text(cr, "x\u00b2 = \U0001D465");
    }
    if (withLink && i == 0) {
      // Link rectangles are x, y, width and height from the top left. On a 792 pt high page this
      // one spans 72 to 172 across and 572 to 592 up in PDF space.
      cairo_tag_begin(cr, CAIRO_TAG_LINK, "uri='https://example.org/a' rect=[72 200 100 20]");
      cairo_tag_end(cr, CAIRO_TAG_LINK);
      // Refers to a destination that is only defined on the last page, further down. Cairo
      // resolves the name when it writes the document.
      cairo_tag_begin(cr, CAIRO_TAG_LINK, "dest='last' rect=[72 300 100 20]");
      cairo_tag_end(cr, CAIRO_TAG_LINK);
    }
    if (withLink && i + 1 == sizes.size()) {
      cairo_tag_begin(cr, CAIRO_TAG_DEST, "name='last'");
      cairo_tag_end(cr, CAIRO_TAG_DEST);
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing writes the rest of the PDF into `out`, so it must happen before the return.
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return out;
}

std::vector<std::uint8_t> makeLinePdf(const std::string& line, double size) {
  std::vector<std::uint8_t> out;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(collect, &out, 612, 792);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 72, 100);
  cairo_show_text(cr, line.c_str());
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return out;
}

std::vector<std::uint8_t> makeImagePdf() {
  std::vector<std::uint8_t> out;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(collect, &out, 612, 792);
  cairo_t* cr = cairo_create(s);
  // 200 x 100 pixels at a scale of 0.5 make 100 x 50 pt. Only the left half is filled, and the
  // right half keeps the transparent pixels a new image surface starts with.
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
  cairo_t* ic = cairo_create(img);
  cairo_set_source_rgba(ic, 1, 0, 0, 1);
  cairo_rectangle(ic, 0, 0, 100, 100);
  cairo_fill(ic);
  cairo_destroy(ic);
  // Translating before scaling keeps the offset at (200, 300). The other way round it would be
  // halved.
  cairo_translate(cr, 200, 300);
  cairo_scale(cr, 0.5, 0.5);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_paint(cr);
  // The context still holds its own reference to the image as its source, so this only drops ours.
  cairo_surface_destroy(img);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
  return out;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int run(const std::string& command, std::string* out) {
  // The redirection also sends error output into the pipe, so `out` can hold diagnostics as well.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::string text;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
  int status = pclose(p);
  if (out) *out = text;
  // A command ended by a signal gives -1, the same as a shell that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> assemblePdf(const std::vector<std::string>& objects, const std::string& trailer,
                                      std::size_t* xrefAt) {
  const std::string out = testing::pdfOfObjects(objects, trailer, xrefAt, 0, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool haveTool(const std::string& name) { return run("command -v " + name + " >/dev/null") == 0; }

std::string fixtureDir() {
  const char* d = std::getenv("VELLUMOR_PDF_FIXTURES");
  // The fallback is relative, so it depends on the working directory of the test run.
  return d ? d : "pdf/tests/data";
}

std::uint32_t pixel(const Bitmap& b, int x, int y) {
  // Pixels are stored as B, G, R, A and `stride` counts bytes per row. The bytes 00 00 FF FF give
  // 0xFFFF0000, opaque red.
  const std::uint8_t* p = b.pixels.data() + static_cast<std::size_t>(y) * b.stride + x * 4;
  return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

}  // namespace vellumor::pdf::test
