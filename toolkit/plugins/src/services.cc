/*
 * Keeps the process's file chooser, link launcher and document printer, and routes the app's calls
 * to them. Plugins move their objects into one shared holder, and the free functions look the
 * service up there on every call, so a replacement takes effect with the next request. Links,
 * print jobs and shared PDFs are checked before the lookup, so bad input is answered with
 * Unsupported even when the service is absent. File dialogs, printing and sharing report refusals
 * through the callback before returning; links report them in the returned Result.
 */
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/file_chooser.h"
#include "platform/printing.h"
#include "platform/url_launcher.h"

namespace toolkit::platform {
namespace {

// One implementation of each service per process, installed by the launcher's plugins.
// Main thread only, like every caller.
struct Installed {
  std::unique_ptr<FileChooser> fileChooser;
  std::unique_ptr<UrlLauncher> urlLauncher;
  std::unique_ptr<DocumentPrinter> printer;
};

Installed& installed() {
  // Built on the first call, so a plugin can register whatever the order of static initialisation.
  static Installed* services = new Installed();  // never destroyed: plugins may outlive statics
  return *services;
}

// Returns the bare error wrapper rather than a Result, so one helper serves callbacks and returns
// with different value types.
Unexpected<Error> notAvailable(const char* what) {
  return fail(ErrorKind::NotAvailable, std::string(what) + " is not available");
}

std::string lower(std::string s) {
  // Through unsigned char, because std::tolower is undefined for negative values, which bytes
  // above 0x7f become where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void installFileChooser(std::unique_ptr<FileChooser> chooser) { installed().fileChooser = std::move(chooser); }
bool hasFileChooser() { return installed().fileChooser != nullptr; }

void openFile(const OpenFileRequest& request, PathCallback done) {
  if (!installed().fileChooser) return done(notAvailable("The file dialog"));
  installed().fileChooser->openFile(request, std::move(done));
}

void saveFile(const SaveFileRequest& request, PathCallback done) {
  if (!installed().fileChooser) return done(notAvailable("The file dialog"));
  installed().fileChooser->saveFile(request, std::move(done));
}

OpenFileRequest pdfRequest() {
  return OpenFileRequest{"Open a PDF", {FileTypeGroup{"PDF", {"pdf"}, {}}}, "Open"};
}

OpenFileRequest pictureRequest() {
  return OpenFileRequest{
      "Choose a picture", {FileTypeGroup{"Pictures", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}, {}}}, "Open"};
}

SaveFileRequest saveAsRequest(const std::string& suggestedName, const std::string& mimeType) {
  // "scan.final.pdf" gives extension "pdf" and label "PDF"; "notes" has no dot and gives "notes"
  // and "NOTES".
  size_t dot = suggestedName.rfind('.');
  std::string ext = dot == std::string::npos ? suggestedName : suggestedName.substr(dot + 1);
  std::string label = ext;
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  FileTypeGroup group{label, {ext}, {}};
  if (!mimeType.empty()) group.mimeTypes.push_back(mimeType);
  return SaveFileRequest{"Save as", {group}, suggestedName, "Save"};
}

void installUrlLauncher(std::unique_ptr<UrlLauncher> launcher) { installed().urlLauncher = std::move(launcher); }
bool hasUrlLauncher() { return installed().urlLauncher != nullptr; }

Result<void> checkUrl(const std::string& url) {
  // Unsigned, so that bytes of UTF-8 text compare as 0x80 and above instead of as negative
  // numbers, which the first test would refuse.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return fail(ErrorKind::Unsupported, "The link holds blanks or control characters");
  }
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  size_t colon = url.find(':');
  // An empty URL has no colon and ends here, so url[0] is read only when it exists.
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return fail(ErrorKind::Unsupported, "The link has no scheme");
  }
  // "localhost:8080" passes this loop and is refused below, as the unknown scheme "localhost".
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return fail(ErrorKind::Unsupported, "The link has no scheme");
  }
  std::string scheme = lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "file") {
    return fail(ErrorKind::Unsupported, "Links of the kind \"" + scheme + "\" are not opened");
  }
  std::string rest = url.substr(colon + 1);
  bool hierarchical = scheme != "mailto";
  if (hierarchical ? (rest.size() < 3 || rest.compare(0, 2, "//") != 0) : rest.empty()) {
    return fail(ErrorKind::Unsupported, "The link is incomplete");
  }
  if ((scheme == "http" || scheme == "https") && (rest.size() == 2 || rest[2] == '/')) {
    return fail(ErrorKind::Unsupported, "The link names no host");
  }
  return {};
}

Result<void> openUrl(const std::string& url) {
  Result<void> ok = checkUrl(url);
  if (!ok) return ok;
  if (!installed().urlLauncher) return notAvailable("Opening links");
  return installed().urlLauncher->launch(url);
}

void installDocumentPrinter(std::unique_ptr<DocumentPrinter> printer) { installed().printer = std::move(printer); }
bool hasDocumentPrinter() { return installed().printer != nullptr; }

Result<void> checkPrintJob(const PrintJob& job) {
  if (job.pages.empty()) return fail(ErrorKind::Unsupported, "The document has no pages");
  if (!job.renderPage) return fail(ErrorKind::Unsupported, "The document has no page renderer");
  for (const PageSize& page : job.pages) {
    // NaN is not <= 0, so the sign tests alone would let it through; the printer later divides by
    // the page's longer side.
    if (!std::isfinite(page.widthPt) || !std::isfinite(page.heightPt) || page.widthPt <= 0 || page.heightPt <= 0) {
      return fail(ErrorKind::Unsupported, "A page of the document has no size");
    }
  }
  if (!job.pdfPath.empty()) {
    std::error_code ec;
    const std::filesystem::path path(job.pdfPath);
    // With the error code, a failed lookup counts as "not a file" instead of throwing.
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec))
      return fail(ErrorKind::Unsupported, "The PDF to print was not found");
  }
  return {};
}

void printDocument(PrintJob job, PrintCallback done) {
  Result<void> ok = checkPrintJob(job);
  // The error is wrapped anew because Result<void> is not the type the callback takes.
  if (!ok) return done(Unexpected<Error>{ok.error()});
  if (!installed().printer) return done(notAvailable("Printing"));
  installed().printer->print(std::move(job), std::move(done));
}

void sharePdf(const std::string& pdfPath, ShareCallback done) {
  std::error_code ec;
  std::filesystem::path path(pdfPath);
  if (pdfPath.empty() || !path.is_absolute() || !std::filesystem::is_regular_file(path, ec)) {
    return done(fail(ErrorKind::Unsupported, "The PDF to share was not found"));
  }
  // Sharing belongs to the document printer, so removing that printer ends both services.
  if (!installed().printer) return done(notAvailable("Sharing"));
  installed().printer->share(pdfPath, std::move(done));
}

}  // namespace toolkit::platform
