// Printing a note: its PDF (as "Save a copy" makes it) is rendered page by page on the PDF
// worker first, within a pixel budget, because the print dialog asks for pages synchronously
// on the UI thread, which must never wait for the worker.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "detail/state_detail.h"
#include "platform/printing.h"

namespace vellumor::editor {

namespace {

constexpr double kPrintDpi = 150;
constexpr std::int64_t kPrintBudgetPixels = 100'000'000;  // 400 MB of page pictures at most

struct PrintRun {
  int handle = 0;
  std::vector<notes::PdfPageSize> sizes;
  std::vector<std::shared_ptr<toolkit::platform::PageImage>> images;
  double dpi = kPrintDpi;
};

}  // namespace

void InkPageState::printNote(std::function<void(std::string)> done) {
  auto report = [done](const std::string& e) {
    if (done) done(e);
  };
  if (!services_.pdf) return report("Printing is not available.");
  withPdf([this, alive = alive_, report](notes::Result<fs::path> pdf) {
    if (!*alive) return;
    if (!pdf) return report("Could not print the note: " + pdf.error().message);
    services_.pdf->open(*pdf, [this, alive, report](notes::Result<notes::PdfDocInfo> info) {
      if (!*alive) return;
      if (!info || info->pages.empty()) return report("Could not print the note.");
      auto run = std::make_shared<PrintRun>();
      run->handle = info->handle;
      run->sizes = info->pages;
      double area = 0;
      for (const auto& s : run->sizes) area += s.width * s.height / (72.0 * 72.0);
      // Long notes print at a lower resolution so that all pages fit the budget.
      if (area > 0) run->dpi = std::clamp(std::sqrt(kPrintBudgetPixels / area), 50.0, kPrintDpi);
      run->images.resize(run->sizes.size());
      auto next = std::make_shared<std::function<void(std::size_t)>>();
      // Each render's answer holds the chain; the chain only refers to itself weakly.
      *next = [this, alive, run, report, self = std::weak_ptr<std::function<void(std::size_t)>>(next)](std::size_t i) {
        if (!*alive) return;
        if (i == run->sizes.size()) {
          services_.pdf->close(run->handle);
          toolkit::platform::PrintJob job;
          job.jobName = title.empty() ? "Note" : title;
          for (const auto& s : run->sizes) job.pages.push_back({s.width, s.height});
          job.renderPage = [run](int index, int, int) -> std::optional<toolkit::platform::PageImage> {
            if (index < 0 || index >= static_cast<int>(run->images.size()) || !run->images[static_cast<std::size_t>(index)])
              return std::nullopt;
            return *run->images[static_cast<std::size_t>(index)];
          };
          toolkit::platform::printDocument(std::move(job), [report](auto r) {
            if (!r) report("Could not print the note.");
          });
          return;
        }
        const auto& s = run->sizes[i];
        notes::RasterArea a;
        a.fullWidth = std::max(1, static_cast<int>(s.width / 72 * run->dpi));
        a.fullHeight = std::max(1, static_cast<int>(s.height / 72 * run->dpi));
        auto chain = self.lock();
        if (!chain) return;
        services_.pdf->render(run->handle, static_cast<int>(i), a, false,
                              [run, next = chain, i, token = busyToken()](notes::Result<notes::PagePixels> px) {
                                if (px && px->width > 0) {
                                  auto img = std::make_shared<toolkit::platform::PageImage>();
                                  img->width = px->width;
                                  img->height = px->height;
                                  img->pixels.resize(static_cast<std::size_t>(px->width) * px->height);
                                  // Opaque BGRA bytes are premultiplied ARGB words on this machine.
                                  std::memcpy(img->pixels.data(), px->bgra.data(), img->pixels.size() * 4);
                                  run->images[i] = std::move(img);
                                }
                                if (*next) (*next)(i + 1);
                              });
      };
      (*next)(0);
    });
  });
}

}  // namespace vellumor::editor
