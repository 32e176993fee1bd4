// Printing a note: its PDF (as "Save a copy" makes it) goes to the print dialog at once. The
// printer takes the file itself where it can; otherwise it asks for the pages the user chose,
// at the size it prints them, and each is rendered then on the PDF worker. Nothing is rendered
// before the dialog returns.
#include <cstring>
#include <memory>

#include "detail/state_detail.h"
#include "editor/page_tools.h"
#include "platform/printing.h"

namespace vellumor::editor {

void PdfCopies::printNote(std::function<void(std::string)> done) {
  auto report = [done](const std::string& e) {
    if (done) done(e);
  };
  if (!state_.services().pdf) return report("Printing is not available.");
  withPdf([this, alive = state_.alive(), report](notes::Result<fs::path> pdf) {
    if (!*alive) return;
    if (!pdf) return report("Could not print the note: " + pdf.error().message);
    const fs::path file = *pdf;
    state_.services().pdf->open(file, [this, alive, report, file](notes::Result<notes::PdfDocInfo> info) {
      if (!*alive) {
        if (info) state_.services().pdf->close(info->handle);
        return;
      }
      if (!info || info->pages.empty()) return report("Could not print the note.");
      // The worker outlives every editor; the print run may outlive this one.
      notes::PdfPages* worker = state_.services().pdf;
      const int handle = info->handle;
      toolkit::platform::PrintJob job;
      job.jobName = pdfFileName(state_.note().title());
      job.pdfPath = file.string();
      for (const auto& s : info->pages) job.pages.push_back({s.width, s.height});
      job.renderPage = [worker, handle](int index, int width, int height, toolkit::platform::PageDelivery deliver) {
        notes::RasterArea a;
        a.fullWidth = std::max(1, width);
        a.fullHeight = std::max(1, height);
        worker->render(handle, index, a, false, [deliver = std::move(deliver)](notes::Result<notes::PagePixels> px) {
          if (!px || px->width <= 0 || px->height <= 0) return deliver(std::nullopt);
          toolkit::platform::PageImage img;
          img.width = px->width;
          img.height = px->height;
          img.pixels.resize(static_cast<std::size_t>(px->width) * px->height);
          // Opaque BGRA bytes are premultiplied ARGB words on this machine.
          std::memcpy(img.pixels.data(), px->bgra.data(), img.pixels.size() * 4);
          deliver(std::move(img));
        });
      };
      toolkit::platform::printDocument(std::move(job), [worker, handle, report, alive](auto r) {
        worker->close(handle);
        if (!r && *alive) report("Could not print the note.");
      });
    });
  });
}

}  // namespace vellumor::editor
