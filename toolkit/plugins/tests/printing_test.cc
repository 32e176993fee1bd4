// What a choice in the print dialog starts, printed to a file through GTK's own "Print to File"
// printer: the document itself where the whole of it goes to a printer that takes PDF, and
// otherwise only the chosen pages, drawn from pixels the app hands over later, at the chosen
// resolution, each on its own paper size.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cstdlib>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printing_export.h"

namespace toolkit::plugins {
namespace {

namespace fs = std::filesystem;

// The exit status is not looked at. Callers add 2>&1 so that a tool's own complaint lands in the
// returned text and can show up in the failed expectation.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// A PDF with real text on each of its pages.
void writeTextPdf(const fs::path& file, int pages) {
  cairo_surface_t* s = cairo_pdf_surface_create(file.c_str(), 595, 842);
  cairo_t* cr = cairo_create(s);
  for (int i = 0; i < pages; ++i) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 24);
    cairo_move_to(cr, 72, 100);
    cairo_show_text(cr, ("Page " + std::to_string(i + 1) + " of the notes").c_str());
    cairo_show_page(cr);
  }
  // Cairo completes the PDF when the surface is finished, which here happens once its last
  // reference is gone. The context holds one, so both are destroyed before the file is read.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// Called by GTK for the printers it finds; TRUE ends the search. The reference taken here keeps
// the printer alive after the enumeration and is dropped in TearDown.
gboolean findFilePrinter(GtkPrinter* printer, gpointer data) {
  if (g_strcmp0(gtk_printer_get_name(printer), "Print to File") != 0) return FALSE;
  *static_cast<GtkPrinter**>(data) = GTK_PRINTER(g_object_ref(printer));
  return TRUE;
}

class PrintToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open the display";
    dir_ = fs::temp_directory_path() / ("vellumor-print-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // The last argument makes the call wait until the enumeration is over, so printer_ can be
    // checked right after it.
    gtk_enumerate_printers(findFilePrinter, &printer_, nullptr, TRUE);
    ASSERT_NE(printer_, nullptr) << "GTK's file printer is missing";
  }
  // Also runs after a skipped or failed SetUp, when the printer may still be null and the folder
  // unnamed.
  void TearDown() override {
    if (printer_) g_object_unref(printer_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Settings for the file printer writing `out` in `format`.
  GtkPrintSettings* settings(const fs::path& out, const char* format = "pdf") {
    // The caller owns the returned settings: print() releases them, while a test that calls
    // printChosen directly has to do it itself.
    GtkPrintSettings* s = gtk_print_settings_new();
    gtk_print_settings_set_printer(s, gtk_printer_get_name(printer_));
    gchar* uri = g_filename_to_uri(out.c_str(), nullptr, nullptr);
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, format);
    return s;
  }

  // Prints and runs the main loop until the outcome came.
  platform::Result<platform::PrintOutcome> print(platform::PrintJob job, GtkPrintSettings* s) {
    // The callback may run inside printChosen, as it does for a refused job, or from a later turn
    // of the main loop; testing the optional before each turn covers both.
    std::optional<platform::Result<platform::PrintOutcome>> outcome;
    printChosen(std::move(job), printer_, s, nullptr, nullptr,
                [&](platform::Result<platform::PrintOutcome> r) { outcome = std::move(r); });
    const gint64 until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (!outcome && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
    // The file backend finishes writing after it reported.
    for (int i = 0; i < 50; ++i) g_main_context_iteration(nullptr, FALSE);
    g_object_unref(s);
    if (!outcome) return platform::fail(platform::ErrorKind::Internal, "no outcome within a minute");
    return *outcome;
  }

  fs::path dir_;
  GtkPrinter* printer_ = nullptr;
};

struct Asked {
  int index, width, height;
};

// Pictures that come back from the main loop a little later, as from the app's PDF worker:
// page i in colours[i], or none when its colour is 0.
platform::PrintJob laterPictures(std::vector<platform::PageSize> pages, std::vector<uint32_t> colours,
                                 std::vector<Asked>& asked) {
  platform::PrintJob job;
  job.jobName = "Biology notes.pdf";
  job.pages = std::move(pages);
  // asked is held by reference and has to outlive the job, while the colours are copied into it.
  job.renderPage = [&asked, colours](int index, int w, int h, platform::PageDelivery deliver) {
    asked.push_back({index, w, h});
    const uint32_t argb = colours.at(static_cast<size_t>(index));
    // The delivery has to survive until the timer fires, and GLib carries a single pointer, so it
    // is moved into a function on the heap. The timer callback deletes it and returns
    // G_SOURCE_REMOVE, so it fires once and the memory is freed once.
    auto* later = new std::function<void()>([deliver = std::move(deliver), argb, w, h] {
      if (!argb) return deliver(std::nullopt);
      deliver(platform::PageImage{w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb)});
    });
    g_timeout_add(
        20,
        [](gpointer data) {
          auto* fn = static_cast<std::function<void()>*>(data);
          (*fn)();
          delete fn;
          return G_SOURCE_REMOVE;
        },
        later);
  };
  return job;
}

// Lets pdftoppm draw one page, counted from 1, at 10 dpi and returns the middle pixel as 0xRRGGBB.
// A page of 595 by 842 points becomes about 83 by 117 pixels, so the offset is (58 * 83 + 41) * 3
// = 14565. With -singlefile the output is root plus .ppm, without a page number.
uint32_t centre(const fs::path& pdf, int page, const fs::path& root) {
  capture("pdftoppm -r 10 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
          pdf.string() + "' '" + root.string() + "' 2>&1");
  std::istringstream in(slurp(root.string() + ".ppm"));
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // A single whitespace byte separates the header from the pixels; skipping more could swallow
  // pixel bytes that look like blanks.
  in.get();
  std::string data((std::istreambuf_iterator<char>(in)), {});
  // Returned for an unreadable picture. Its lower three bytes are far from the colours the tests
  // expect, so expectNear fails on it.
  if (magic != "P6" || data.size() < size_t(w) * h * 3) return 0xdeadbeef;
  size_t at = (size_t(h / 2) * w + w / 2) * 3;
  return (uint32_t(uint8_t(data[at])) << 16) | (uint32_t(uint8_t(data[at + 1])) << 8) | uint8_t(data[at + 2]);
}

// Compares channel by channel, because in the packed number a single step in red would count as
// 65536.
void expectNear(uint32_t got, uint32_t want, const std::string& what) {
  for (int shift : {16, 8, 0})
    EXPECT_NEAR(int((got >> shift) & 0xff), int((want >> shift) & 0xff), 8) << what;
}

TEST_F(PrintToFile, TheWholeDocumentGoesToThePrinterAsItIsWithItsText) {
  const fs::path source = dir_ / "note.pdf", out = dir_ / "out.pdf";
  writeTextPdf(source, 300);
  std::vector<Asked> asked;
  platform::PrintJob job = laterPictures(std::vector<platform::PageSize>(300, {595, 842}),
                                         std::vector<uint32_t>(300, 0xff808080), asked);
  // The pictures are still on offer, so asked would reveal a page that was drawn instead of taken
  // from the PDF.
  job.pdfPath = source.string();
  auto r = print(std::move(job), settings(out));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, platform::PrintOutcome::Printed);
  EXPECT_TRUE(asked.empty()) << "no page was drawn";
  ASSERT_TRUE(fs::exists(out));
  EXPECT_EQ(slurp(out), slurp(source));
  const std::string fonts = capture("pdffonts '" + out.string() + "' 2>&1");
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
}

// Where the PDF cannot go as it is, only the pages asked are drawn, at the chosen resolution.
struct DrawnCase {
  const char* name;
  const char* format;
  // Counted from 0, as GTK stores ranges: 1-2 means the second and third page, which are indices 1
  // and 2 in asked.
  const char* ranges;  // null: all pages
  std::vector<int> asked;
};

class PrintDrawn : public PrintToFile, public ::testing::WithParamInterface<DrawnCase> {};

TEST_P(PrintDrawn, OnlyTheChosenPagesAreDrawnAtTheChosenResolution) {
  const DrawnCase& c = GetParam();
  const fs::path source = dir_ / "note.pdf", out = dir_ / (std::string("out.") + c.format);
  writeTextPdf(source, 4);
  std::vector<Asked> asked;
  platform::PrintJob job =
      laterPictures({{595, 842}, {842, 595}, {300, 300}, {595, 842}}, {0xffd02020, 0xff2040d0, 0, 0xff20a040}, asked);
  // The PDF is on offer here too, so these cases show drawing being chosen over passing the file
  // on: for a part of the pages, and for an output format other than PDF.
  job.pdfPath = source.string();
  GtkPrintSettings* s = settings(out, c.format);
  gtk_print_settings_set_resolution(s, 200);
  if (c.ranges) {
    gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
    gtk_print_settings_set(s, GTK_PRINT_SETTINGS_PAGE_RANGES, c.ranges);
  }
  auto r = print(std::move(job), s);
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_TRUE(fs::exists(out));
  std::vector<int> indices;
  for (const Asked& a : asked) {
    indices.push_back(a.index);
    const platform::PageSize size = std::vector<platform::PageSize>{{595, 842}, {842, 595}, {300, 300}, {595, 842}}[a.index];
    // At 200 dpi a width of 595 points is 595 / 72 * 200 = 1652.8 pixels; two pixels of slack
    // leave the rounding open.
    EXPECT_NEAR(a.width, size.widthPt / 72 * 200, 2) << "page " << a.index;
    EXPECT_NEAR(a.height, size.heightPt / 72 * 200, 2) << "page " << a.index;
  }
  // Order and number matter as well as the choice: a page drawn twice or out of turn fails.
  EXPECT_EQ(indices, c.asked);
  if (std::string(c.format) != "pdf") {
    EXPECT_EQ(slurp(out).rfind("%!PS", 0), 0u);
    return;
  }
  // Pages keep their own sizes and show their pixels; the page without a picture is blank.
  std::string info = capture("pdfinfo -f 1 -l 9 '" + out.string() + "' 2>&1");
  // pdfinfo pads its columns with blanks. Removing one blank from the first double one until none
  // is left makes them single, so the fixed texts below can match.
  for (size_t at; (at = info.find("  ")) != std::string::npos;) info.erase(at, 1);
  const std::vector<int>& pages = c.asked;
  EXPECT_NE(info.find("Pages: " + std::to_string(pages.size())), std::string::npos) << info;
  const char* sizes[] = {"595 x 842", "842 x 595", "300 x 300", "595 x 842"};
  const uint32_t colours[] = {0xd02020, 0x2040d0, 0xffffff, 0x20a040};
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string n = std::to_string(p + 1);
    // Output pages count from 1, while sizes and colours are looked up by the index in the job.
    // For the range 1-2, output page 1 is job page 1, with 842 x 595 and 0x2040d0.
    EXPECT_NE(info.find("Page " + n + " size: " + sizes[pages[p]] + " pts"), std::string::npos) << info;
    expectNear(centre(out, static_cast<int>(p + 1), dir_ / ("page" + n)), colours[pages[p]], "page " + n);
  }
  // The pictures are embedded at the chosen 200 ppi.
  std::istringstream list(capture("pdfimages -list '" + out.string() + "' 2>&1"));
  std::string line;
  int images = 0;
  while (std::getline(list, line)) {
    std::istringstream cols(line);
    std::vector<std::string> f;
    for (std::string w; cols >> w;) f.push_back(w);
    // Skips the heading, the ruled line and masks; in an image row f[12] is the horizontal
    // resolution.
    if (f.size() < 14 || f[2] != "image") continue;
    ++images;
    EXPECT_NEAR(std::atof(f[12].c_str()), 200, 3) << line;
  }
  // Without this the loop would also pass on a list with no image row.
  EXPECT_GT(images, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, PrintDrawn,
    ::testing::Values(DrawnCase{"Range", "pdf", "1-2", {1, 2}}, DrawnCase{"OnePage", "pdf", "3", {3}},
                      DrawnCase{"PostScript", "ps", nullptr, {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<DrawnCase>& i) { return std::string(i.param.name); });

TEST_F(PrintToFile, InvalidJobsAreRefusedWithoutWritingAFile) {
  const fs::path out = dir_ / "none.pdf";
  std::optional<platform::Result<platform::PrintOutcome>> got;
  GtkPrintSettings* s = settings(out);
  // The job has no pages and no renderer. The answer is read without running the main loop, so the
  // refusal has to come before printChosen returns.
  printChosen(platform::PrintJob{"x", {}, nullptr}, printer_, s, nullptr, nullptr,
              [&](platform::Result<platform::PrintOutcome> r) { got = std::move(r); });
  g_object_unref(s);
  ASSERT_TRUE(got);
  ASSERT_FALSE(*got);
  EXPECT_EQ(got->error().kind, platform::ErrorKind::Unsupported);
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace toolkit::plugins
