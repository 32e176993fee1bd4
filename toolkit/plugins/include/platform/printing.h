// Printing and sharing PDF documents. The app renders each page into pixels on request, so
// the printer plugin needs no PDF reader of its own. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace toolkit::platform {

struct PageSize {
  double widthPt = 0;  // PDF points, 1/72 inch
  double heightPt = 0;
};

// Premultiplied ARGB, one uint32_t per pixel, rows top to bottom without padding.
struct PageImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

struct PrintJob {
  std::string jobName;
  std::vector<PageSize> pages;
  // Renders page `index` at the given pixel size; no image skips the page (left blank).
  std::function<std::optional<PageImage>(int index, int pixelWidth, int pixelHeight)> renderPage;
};

enum class PrintOutcome { Printed, Cancelled };
using PrintCallback = std::function<void(Result<PrintOutcome>)>;

// Shared = the desktop took the file; false = the user cancelled.
using ShareCallback = std::function<void(Result<bool>)>;

class DocumentPrinter {
 public:
  virtual ~DocumentPrinter() = default;
  // Called only with jobs that passed checkPrintJob.
  virtual void print(PrintJob job, PrintCallback done) = 0;
  // Hands a PDF file to another program of the desktop.
  virtual void share(const std::string& pdfPath, ShareCallback done) = 0;
};

void installDocumentPrinter(std::unique_ptr<DocumentPrinter> printer);
bool hasDocumentPrinter();

// Invalid for a job without pages, without a renderer, or with a page size that is not a
// positive finite number.
Result<void> checkPrintJob(const PrintJob& job);

void printDocument(PrintJob job, PrintCallback done);
// Invalid when the path is not an absolute path to an existing file.
void sharePdf(const std::string& pdfPath, ShareCallback done);

}  // namespace toolkit::platform
