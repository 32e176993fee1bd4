// Printing and sharing PDF documents. A printer that takes PDF gets the document file as it
// is; where pages must be drawn instead (a printer without PDF, a page range, several pages on
// a sheet), the app renders just those pages into pixels on request, after the user chose, so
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

// Hands the picture of a page to the printer, on the main thread; no picture leaves the page
// blank. Called once; may be called before the renderer returns.
using PageDelivery = std::function<void(std::optional<PageImage>)>;

struct PrintJob {
  std::string jobName;
  std::vector<PageSize> pages;
  // Renders page `index` at the given pixel size and delivers it later; only the pages the user
  // chose are asked, one at a time, after the dialog closed.
  std::function<void(int index, int pixelWidth, int pixelHeight, PageDelivery deliver)> renderPage;
  // The document itself (an absolute path), or empty: a printer that takes PDF prints this file
  // unchanged when the user chose all pages with nothing to rearrange.
  std::string pdfPath;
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

// Invalid for a job without pages, without a renderer, with a page size that is not a
// positive finite number, or with a document path that is not an absolute path to a file.
Result<void> checkPrintJob(const PrintJob& job);

void printDocument(PrintJob job, PrintCallback done);
// Invalid when the path is not an absolute path to an existing file.
void sharePdf(const std::string& pdfPath, ShareCallback done);

}  // namespace toolkit::platform
