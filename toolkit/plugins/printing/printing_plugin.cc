// Printing through GtkPrintOperation: each page is laid on its own paper size and drawn from the
// pixels the app renders for it at the printer's resolution. Sharing hands the PDF to a program
// the user picks from the desktop's "open with" list.
#include "printing_plugin.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "detail/view_ref.h"
#include "platform/printing.h"
#include "printing_export.h"

namespace toolkit::plugins {
namespace {

using platform::ErrorKind;
using platform::PrintJob;
using platform::PrintOutcome;

// Enough for sharp text on paper; larger pages are drawn at a lower resolution.
constexpr double kMaxDpi = 300;
constexpr int kMaxSide = 8192;

struct PrintRun {
  PrintJob job;
  platform::PrintCallback done;
  bool reported = false;

  void report(platform::Result<PrintOutcome> r) {
    if (reported) return;
    reported = true;
    done(std::move(r));
  }
};

void onRequestPageSetup(GtkPrintOperation*, GtkPrintContext*, gint page, GtkPageSetup* setup, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  if (page < 0 || static_cast<size_t>(page) >= run->job.pages.size()) return;
  const platform::PageSize& size = run->job.pages[page];
  bool landscape = size.widthPt > size.heightPt;
  double w = landscape ? size.heightPt : size.widthPt;
  double h = landscape ? size.widthPt : size.heightPt;
  GtkPaperSize* paper = gtk_paper_size_new_custom("vellumor-page", "Page", w, h, GTK_UNIT_POINTS);
  gtk_page_setup_set_paper_size(setup, paper);
  gtk_paper_size_free(paper);
  gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
  for (GtkUnit u : {GTK_UNIT_POINTS}) {
    gtk_page_setup_set_top_margin(setup, 0, u);
    gtk_page_setup_set_bottom_margin(setup, 0, u);
    gtk_page_setup_set_left_margin(setup, 0, u);
    gtk_page_setup_set_right_margin(setup, 0, u);
  }
}

void onDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint page, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  if (page < 0 || static_cast<size_t>(page) >= run->job.pages.size()) return;
  const platform::PageSize& size = run->job.pages[page];
  double areaW = gtk_print_context_get_width(context);  // points (the operation's unit)
  double areaH = gtk_print_context_get_height(context);
  double dpi = std::min({gtk_print_context_get_dpi_x(context), gtk_print_context_get_dpi_y(context), kMaxDpi});
  if (!(dpi > 0)) dpi = kMaxDpi;
  double fit = std::min(areaW / size.widthPt, areaH / size.heightPt);
  double drawW = size.widthPt * fit, drawH = size.heightPt * fit;
  double px = std::min(1.0, kMaxSide / std::max(drawW, drawH) * 72 / dpi) * dpi / 72;
  int pixelW = std::max(1, static_cast<int>(std::lround(drawW * px)));
  int pixelH = std::max(1, static_cast<int>(std::lround(drawH * px)));

  std::optional<platform::PageImage> image = run->job.renderPage(page, pixelW, pixelH);
  if (!image || image->width <= 0 || image->height <= 0 || image->width > kMaxSide || image->height > kMaxSide ||
      image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) {
    return;  // a page the app could not render stays blank
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(image->pixels.data()), CAIRO_FORMAT_ARGB32, image->width, image->height,
      image->width * 4);
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  cairo_save(cr);
  cairo_translate(cr, (areaW - drawW) / 2, (areaH - drawH) / 2);
  cairo_scale(cr, drawW / image->width, drawH / image->height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

void onDone(GtkPrintOperation* op, GtkPrintOperationResult result, gpointer data) {
  auto* run = static_cast<PrintRun*>(data);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError* error = nullptr;
    gtk_print_operation_get_error(op, &error);
    run->report(platform::fail(ErrorKind::Io, error ? error->message : "Printing failed"));
    g_clear_error(&error);
  } else {
    run->report(result == GTK_PRINT_OPERATION_RESULT_CANCEL ? PrintOutcome::Cancelled : PrintOutcome::Printed);
  }
}

struct ShareRun {
  platform::ShareCallback done;
  GFile* file;
};

void onShareResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<ShareRun> run(static_cast<ShareRun*>(data));
  platform::Result<bool> result = false;
  if (response == GTK_RESPONSE_OK) {
    GAppInfo* app = gtk_app_chooser_get_app_info(GTK_APP_CHOOSER(dialog));
    if (app) {
      GList files{run->file, nullptr, nullptr};
      GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(dialog)));
      GError* error = nullptr;
      if (g_app_info_launch(app, &files, G_APP_LAUNCH_CONTEXT(context), &error)) {
        result = true;
      } else {
        result = platform::fail(ErrorKind::Io, error ? error->message : "The program could not be started");
      }
      g_clear_error(&error);
      g_object_unref(context);
      g_object_unref(app);
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  g_object_unref(run->file);
  run->done(std::move(result));
}

// The operation for one job; `run` is freed with it, after "done".
GtkPrintOperation* makeOperation(PrintRun* run) {
  GtkPrintOperation* op = gtk_print_operation_new();
  gtk_print_operation_set_job_name(op, run->job.jobName.empty() ? "Vellumor" : run->job.jobName.c_str());
  gtk_print_operation_set_n_pages(op, static_cast<gint>(run->job.pages.size()));
  gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
  gtk_print_operation_set_use_full_page(op, TRUE);
  gtk_print_operation_set_allow_async(op, TRUE);
  gtk_print_operation_set_embed_page_setup(op, FALSE);
  g_signal_connect(op, "request-page-setup", G_CALLBACK(onRequestPageSetup), run);
  g_signal_connect(op, "draw-page", G_CALLBACK(onDrawPage), run);
  g_signal_connect(op, "done", G_CALLBACK(onDone), run);
  g_object_set_data_full(G_OBJECT(op), "vellumor-print-run", run, [](gpointer p) { delete static_cast<PrintRun*>(p); });
  return op;
}

class GtkDocumentPrinter final : public platform::DocumentPrinter {
 public:
  explicit GtkDocumentPrinter(GtkWidget* view) : view_(view) {}

  void print(PrintJob job, platform::PrintCallback done) override {
    auto* run = new PrintRun{std::move(job), std::move(done)};
    GtkPrintOperation* op = makeOperation(run);
    GError* error = nullptr;
    GtkPrintOperationResult result =
        gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, view_.window(), &error);
    // Without a running operation "done" may not come; report the synchronous outcome here.
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
      run->report(platform::fail(ErrorKind::Io, error ? error->message : "Printing failed"));
    } else if (result != GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) {
      run->report(result == GTK_PRINT_OPERATION_RESULT_CANCEL ? PrintOutcome::Cancelled : PrintOutcome::Printed);
    }
    g_clear_error(&error);
    g_object_unref(op);  // an asynchronous run holds its own reference until done
  }

  void share(const std::string& pdfPath, platform::ShareCallback done) override {
    GFile* file = g_file_new_for_path(pdfPath.c_str());
    GtkWidget* dialog = gtk_app_chooser_dialog_new(view_.window(), GTK_DIALOG_MODAL, file);
    gtk_app_chooser_dialog_set_heading(GTK_APP_CHOOSER_DIALOG(dialog), "Share the PDF with");
    auto* run = new ShareRun{std::move(done), file};
    g_signal_connect(dialog, "response", G_CALLBACK(onShareResponse), run);
    gtk_widget_show(dialog);
  }

 private:
  ViewRef view_;
};

}  // namespace

platform::Result<void> exportPrintJob(platform::PrintJob job, const std::string& pdfPath) {
  platform::Result<void> ok = platform::checkPrintJob(job);
  if (!ok) return ok;
  platform::Result<void> outcome;
  auto* run = new PrintRun{std::move(job), [&outcome](platform::Result<PrintOutcome> r) {
                             if (!r) outcome = platform::fail(r.error());
                           }};
  GtkPrintOperation* op = makeOperation(run);
  gtk_print_operation_set_allow_async(op, FALSE);
  gtk_print_operation_set_export_filename(op, pdfPath.c_str());
  GError* error = nullptr;
  GtkPrintOperationResult result = gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_EXPORT, nullptr, &error);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    run->report(platform::fail(ErrorKind::Io, error ? error->message : "The PDF could not be written"));
  }
  g_clear_error(&error);
  g_object_unref(op);
  return outcome;
}

}  // namespace toolkit::plugins

void printing_plugin_register_with_registrar(VellumorPluginRegistrar* registrar) {
  g_return_if_fail(VELLUMOR_IS_PLUGIN_REGISTRAR(registrar));
  toolkit::platform::installDocumentPrinter(
      std::make_unique<toolkit::plugins::GtkDocumentPrinter>(vellumor_plugin_registrar_get_view(registrar)));
}
