// Printing: GTK's print dialog shows at once, before any page work. The choice becomes a
// GtkPrintJob for the chosen printer. When the printer takes PDF and the job leaves nothing for
// us to do (all pages, no copies, order or page set the printer does not do itself), the
// note's PDF file goes to it unchanged, so its text stays text. Otherwise only the pages the
// job asks for are drawn, one at a time: the app renders each into pixels at the resolution
// of the print settings (on its PDF worker), and the picture is laid onto the job's page on a
// worker thread, while a small window shows the progress and offers to stop. Sharing hands the
// PDF to a program the user picks from the desktop's "open with" list.
#include "printing_plugin.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "detail/view_ref.h"
#include "platform/printing.h"
#include "printing_export.h"

namespace toolkit::plugins {
namespace {

using platform::ErrorKind;
using platform::PrintJob;
using platform::PrintOutcome;

// The resolution the print settings ask for, within these; larger pages are drawn lower so that
// no side passes kMaxSide pixels.
constexpr double kMinDpi = 72;
constexpr double kMaxDpi = 600;
constexpr int kMaxSide = 8192;

bool validImage(const platform::PageImage& image) {
  return image.width > 0 && image.height > 0 && image.width <= kMaxSide && image.height <= kMaxSide &&
         image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

// The pages the job asks for, in printing order: ranges, then the page set over them, then
// reversed, then copies (collated or page by page). What the printer does itself GTK has
// already taken out of the job.
std::vector<int> pageOrder(GtkPrintJob* pj, int count) {
  std::vector<int> pages;
  if (gtk_print_job_get_pages(pj) == GTK_PRINT_PAGES_RANGES) {
    gint n = 0;
    GtkPageRange* ranges = gtk_print_job_get_page_ranges(pj, &n);
    for (gint r = 0; r < n; ++r)
      for (int p = std::max(0, ranges[r].start); p <= std::min(count - 1, ranges[r].end); ++p) pages.push_back(p);
  } else {
    for (int p = 0; p < count; ++p) pages.push_back(p);
  }
  const GtkPageSet set = gtk_print_job_get_page_set(pj);
  if (set != GTK_PAGE_SET_ALL) {
    std::vector<int> kept;
    for (size_t i = set == GTK_PAGE_SET_ODD ? 0 : 1; i < pages.size(); i += 2) kept.push_back(pages[i]);
    pages = std::move(kept);
  }
  if (gtk_print_job_get_reverse(pj)) std::reverse(pages.begin(), pages.end());
  const int copies = std::clamp(gtk_print_job_get_num_copies(pj), 1, 999);
  std::vector<int> out;
  out.reserve(pages.size() * copies);
  if (gtk_print_job_get_collate(pj)) {
    for (int c = 0; c < copies; ++c) out.insert(out.end(), pages.begin(), pages.end());
  } else {
    for (int p : pages) out.insert(out.end(), copies, p);
  }
  return out;
}

bool leavesNothingToDo(GtkPrintJob* pj) {
  return gtk_print_job_get_pages(pj) == GTK_PRINT_PAGES_ALL && gtk_print_job_get_page_set(pj) == GTK_PAGE_SET_ALL &&
         !gtk_print_job_get_reverse(pj) && gtk_print_job_get_num_copies(pj) <= 1 &&
         std::abs(gtk_print_job_get_scale(pj) - 1.0) < 1e-6;
}

bool takesWholePdf(const PrintJob& job, GtkPrinter* printer, GtkPrintSettings* settings, GtkPrintJob* pj) {
  if (job.pdfPath.empty() || !gtk_printer_accepts_pdf(printer)) return false;
  // "Print to File" keeps its format here; it writes PDF unless told otherwise.
  const gchar* format = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
  if (format && g_strcmp0(format, "pdf") != 0) return false;
  return leavesNothingToDo(pj);
}

// One print job on its way to the printer. Holds itself while pages are drawn; freed after the
// job was sent (or failed, or was stopped).
class JobRun : public std::enable_shared_from_this<JobRun> {
 public:
  JobRun(PrintJob job, GtkPrintJob* pj, platform::PrintCallback done)
      : job_(std::move(job)), pj_(pj), done_(std::move(done)) {}
  ~JobRun() {
    closeProgress();
    g_object_unref(pj_);
  }

  void sendFile() {
    GError* error = nullptr;
    if (!gtk_print_job_set_source_file(pj_, job_.pdfPath.c_str(), &error)) {
      finish(platform::fail(ErrorKind::Io, error ? error->message : "The PDF could not be read"));
      g_clear_error(&error);
      return;
    }
    send();
  }

  void drawPages(GtkPrintSettings* settings, GtkWindow* parent) {
    GError* error = nullptr;
    surface_ = gtk_print_job_get_surface(pj_, &error);  // the job's own
    if (!surface_) {
      finish(platform::fail(ErrorKind::Io, error ? error->message : "The printer could not take the pages"));
      g_clear_error(&error);
      return;
    }
    order_ = pageOrder(pj_, static_cast<int>(job_.pages.size()));
    if (order_.empty()) return finish(platform::fail(ErrorKind::Unsupported, "None of the chosen pages is in the note"));
    dpi_ = std::clamp(static_cast<double>(gtk_print_settings_get_resolution(settings)), kMinDpi, kMaxDpi);
    scale_ = std::clamp(gtk_print_job_get_scale(pj_), 0.05, 4.0);
    if (parent) showProgress(parent);
    self_ = shared_from_this();
    nextPage();
  }

 private:
  struct Drawing {
    cairo_surface_t* surface;
    platform::PageSize size;
    double scale;
    std::optional<platform::PageImage> image;
  };

  void nextPage() {
    if (stopped_) return finish(PrintOutcome::Cancelled);
    if (next_ == order_.size()) {
      cairo_surface_finish(surface_);
      return send();
    }
    updateProgress();
    const int index = order_[next_];
    const platform::PageSize size = job_.pages[static_cast<size_t>(index)];
    const double side = std::max(size.widthPt, size.heightPt) * scale_;
    const double px = std::min(dpi_ / 72, kMaxSide / side);
    const int w = std::max(1, static_cast<int>(std::lround(size.widthPt * scale_ * px)));
    const int h = std::max(1, static_cast<int>(std::lround(size.heightPt * scale_ * px)));
    std::weak_ptr<JobRun> weak = weak_from_this();
    job_.renderPage(index, w, h, [weak, size](std::optional<platform::PageImage> image) {
      auto self = weak.lock();
      if (!self || self->drawing_) return;
      self->drawing_ = true;
      self->layPage(size, std::move(image));
    });
  }

  // Lays the picture on its page (the page's own size) on a worker thread: compressing a page
  // of pixels takes long.
  void layPage(platform::PageSize size, std::optional<platform::PageImage> image) {
    auto* d = new Drawing{surface_, size, scale_, std::move(image)};
    if (d->image && !validImage(*d->image)) d->image.reset();  // a page the app could not render stays blank
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* held = static_cast<std::shared_ptr<JobRun>*>(data);
          std::shared_ptr<JobRun> self = *held;
          delete held;
          (void)g_task_propagate_boolean(G_TASK(result), nullptr);
          self->drawing_ = false;
          ++self->next_;
          self->nextPage();
        },
        new std::shared_ptr<JobRun>(shared_from_this()));
    g_task_set_task_data(task, d, [](gpointer p) { delete static_cast<Drawing*>(p); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
      auto* d = static_cast<Drawing*>(data);
      switch (cairo_surface_get_type(d->surface)) {
        case CAIRO_SURFACE_TYPE_PDF: cairo_pdf_surface_set_size(d->surface, d->size.widthPt, d->size.heightPt); break;
        case CAIRO_SURFACE_TYPE_PS: cairo_ps_surface_set_size(d->surface, d->size.widthPt, d->size.heightPt); break;
        default: break;
      }
      cairo_t* cr = cairo_create(d->surface);
      if (d->image) {
        platform::PageImage& image = *d->image;
        cairo_surface_t* pixels = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(image.pixels.data()), CAIRO_FORMAT_ARGB32, image.width, image.height,
            image.width * 4);
        cairo_scale(cr, d->size.widthPt * d->scale / image.width, d->size.heightPt * d->scale / image.height);
        cairo_set_source_surface(cr, pixels, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_surface_finish(pixels);
        cairo_surface_destroy(pixels);
      }
      cairo_show_page(cr);
      cairo_destroy(cr);
      g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
  }

  void send() {
    closeProgress();
    gtk_print_job_send(
        pj_,
        [](GtkPrintJob*, gpointer data, const GError* error) {
          auto* held = static_cast<std::shared_ptr<JobRun>*>(data);
          if (error) (*held)->finish(platform::fail(ErrorKind::Io, error->message));
          else (*held)->finish(PrintOutcome::Printed);
        },
        new std::shared_ptr<JobRun>(shared_from_this()),
        [](gpointer data) {
          // The job may still be in its own call; the run (and its reference) goes once the loop is back.
          g_idle_add(
              [](gpointer held) {
                delete static_cast<std::shared_ptr<JobRun>*>(held);
                return G_SOURCE_REMOVE;
              },
              data);
        });
  }

  void finish(platform::Result<PrintOutcome> r) {
    if (!reported_) {
      reported_ = true;
      done_(std::move(r));
    }
    closeProgress();
    self_.reset();  // may free this run: nothing after it
  }

  void showProgress(GtkWindow* parent) {
    progress_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_add_weak_pointer(G_OBJECT(progress_), reinterpret_cast<gpointer*>(&progress_));
    gtk_window_set_title(GTK_WINDOW(progress_), "Printing");
    gtk_window_set_transient_for(GTK_WINDOW(progress_), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(progress_), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(progress_), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(progress_), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(box), 18);
    label_ = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    bar_ = gtk_progress_bar_new();
    gtk_widget_set_size_request(bar_, 320, -1);
    GtkWidget* stop = gtk_button_new_with_label("Cancel");
    gtk_widget_set_halign(stop, GTK_ALIGN_END);
    gtk_box_pack_start(GTK_BOX(box), label_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), bar_, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), stop, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(progress_), box);
    auto stopIt = +[](GtkWidget*, gpointer data) { static_cast<JobRun*>(data)->stopped_ = true; };
    g_signal_connect(stop, "clicked", G_CALLBACK(stopIt), this);
    g_signal_connect(progress_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<JobRun*>(data)->stopped_ = true;
                       return TRUE;
                     }),
                     this);
    gtk_widget_show_all(progress_);
  }

  void updateProgress() {
    if (!progress_) return;
    char text[96];
    std::snprintf(text, sizeof text, "Preparing page %zu of %zu\u2026", next_ + 1, order_.size());
    gtk_label_set_text(GTK_LABEL(label_), text);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), static_cast<double>(next_) / order_.size());
  }

  void closeProgress() {
    if (progress_) gtk_widget_destroy(progress_);  // the weak pointer clears it
  }

  PrintJob job_;
  GtkPrintJob* pj_;
  platform::PrintCallback done_;
  std::shared_ptr<JobRun> self_;
  cairo_surface_t* surface_ = nullptr;
  std::vector<int> order_;
  size_t next_ = 0;
  double dpi_ = 300, scale_ = 1;
  bool drawing_ = false;
  bool stopped_ = false;
  bool reported_ = false;
  GtkWidget* progress_ = nullptr;
  GtkWidget* label_ = nullptr;
  GtkWidget* bar_ = nullptr;
};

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


// The last choice, for the next dialog, always starting from all pages again.
GtkPrintSettings*& lastSettings() {
  static GtkPrintSettings* settings = nullptr;
  return settings;
}

struct DialogRun {
  PrintJob job;
  platform::PrintCallback done;
  ViewRef* view;  // the printer's own, which lives as long as the process
};

void onPrintResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
  if (response != GTK_RESPONSE_OK) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
    run->done(PrintOutcome::Cancelled);
    return;
  }
  auto* unix = GTK_PRINT_UNIX_DIALOG(dialog);
  GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix);
  if (printer) g_object_ref(printer);
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(unix);  // a new one
  GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(unix);
  if (setup) g_object_ref(setup);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (!printer) {
    run->done(platform::fail(ErrorKind::Io, "No printer was chosen"));
  } else {
    gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
    GtkPrintSettings*& last = lastSettings();
    if (last) g_object_unref(last);
    last = gtk_print_settings_copy(settings);
    gtk_print_settings_set_print_pages(last, GTK_PRINT_PAGES_ALL);
    printChosen(std::move(run->job), printer, settings, setup, run->view->window(), std::move(run->done));
  }
  if (printer) g_object_unref(printer);
  if (setup) g_object_unref(setup);
  g_object_unref(settings);
}

class GtkDocumentPrinter final : public platform::DocumentPrinter {
 public:
  explicit GtkDocumentPrinter(GtkWidget* view) : view_(view) {}

  // Shows the dialog and returns; nothing of the document is read before the user chose.
  void print(PrintJob job, platform::PrintCallback done) override {
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", view_.window());
    auto* unix = GTK_PRINT_UNIX_DIALOG(dialog);
    gtk_print_unix_dialog_set_manual_capabilities(
        unix, static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                                GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                                GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                                GTK_PRINT_CAPABILITY_GENERATE_PS));
    gtk_print_unix_dialog_set_embed_page_setup(unix, FALSE);
    if (lastSettings()) gtk_print_unix_dialog_set_settings(unix, lastSettings());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    auto* run = new DialogRun{std::move(job), std::move(done), &view_};
    g_signal_connect(dialog, "response", G_CALLBACK(onPrintResponse), run);
    gtk_widget_show(dialog);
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

void printChosen(platform::PrintJob job, GtkPrinter* printer, GtkPrintSettings* settings, GtkPageSetup* setup,
                 GtkWindow* parent, platform::PrintCallback done) {
  platform::Result<void> ok = platform::checkPrintJob(job);
  if (!ok) return done(platform::Unexpected<platform::Error>{ok.error()});
  if (!printer) return done(platform::fail(ErrorKind::Io, "No printer was chosen"));
  GtkPageSetup* own = setup ? nullptr : gtk_page_setup_new();
  // Asks the printer what it does itself; the job's own settings say what is left to us.
  GtkPrintJob* pj = gtk_print_job_new(job.jobName.empty() ? "Vellumor" : job.jobName.c_str(), printer, settings,
                                      setup ? setup : own);
  if (own) g_object_unref(own);
  const bool whole = takesWholePdf(job, printer, settings, pj);
  auto run = std::make_shared<JobRun>(std::move(job), pj, std::move(done));
  if (whole) run->sendFile();
  else run->drawPages(settings, parent);
}

}  // namespace toolkit::plugins

void printing_plugin_register_with_registrar(VellumorPluginRegistrar* registrar) {
  g_return_if_fail(VELLUMOR_IS_PLUGIN_REGISTRAR(registrar));
  toolkit::platform::installDocumentPrinter(
      std::make_unique<toolkit::plugins::GtkDocumentPrinter>(vellumor_plugin_registrar_get_view(registrar)));
}
