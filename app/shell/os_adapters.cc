/*
 * Connects the shell to the desktop: it puts pictures on the clipboard, opens file choosers, saves
 * bytes to a chosen path and opens links. The chooser functions turn the platform's answer into an
 * optional path through one helper and pass it to the caller's callback. The function variables at
 * the end forward to the functions above them, and callers can go through these so that another
 * implementation can be assigned at run time.
 */
#include "shell/os_adapters.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/file_chooser.h"
#include "platform/url_launcher.h"
#include "base/swap_file.h"
#include "detail/file_io.h"
#include "base/process.h"

namespace vellumor::shell {
namespace {

namespace platform = toolkit::platform;

std::optional<std::string> chosenPath(const platform::PathResult& result) {
  if (!result) return std::nullopt;
  return *result;
}

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char above 0x7F can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

bool writeClipboardPicture(const Bytes& png) {
  try {
    // runProcess takes its input as a pointer to a string. Building it from the range keeps zero
    // bytes, which PNG data contains.
    const std::string input(png.begin(), png.end());
    const std::vector<std::vector<std::string>> commands = {
        {"wl-copy", "--type", "image/png"},
        {"xclip", "-selection", "clipboard", "-t", "image/png", "-i"},
    };
    // Tried in order, and the first program that starts and exits with 0 ends the search. xclip
    // therefore runs only when wl-copy could not be started or reported failure.
    for (const auto& argv : commands) {
      base::ProcessResult r = base::runProcess(argv, &input);
      if (r.started && r.exitCode == 0) return true;
    }
  } catch (...) {
  }
  return false;
}

void writeClipboardPictureAsync(Loop& loop, const Queue& desktop, Bytes png, BoolCallback done) {
  // The result outlives this function because both closures share it. It relies on the second
  // closure running after the first has finished.
  auto ok = std::make_shared<bool>(false);
  runInBackground(
      desktop, loop, [ok, png = std::move(png)] { *ok = writeClipboardPicture(png); },
      [ok, done = std::move(done)] {
        if (done) done(*ok);
      });
}

std::optional<Bytes> readClipboardPicture() { return std::nullopt; }

// done is called without a check, so it must hold a function. It receives nullopt when no path was
// chosen.
void choosePdf(PathCallback done) {
  platform::openPdf([done = std::move(done)](platform::PathResult r) { done(chosenPath(r)); });
}

void choosePicture(PathCallback done) {
  platform::openPicture([done = std::move(done)](platform::PathResult r) { done(chosenPath(r)); });
}

void saveFileAs(const std::string& suggestedName, Bytes bytes, const std::string& mimeType,
                std::function<void(SaveResult)> done) {
  // The request carries one group named after the upper-case extension and the "Save" button.
  platform::saveAs(suggestedName, mimeType,
                   [bytes = std::move(bytes), done = std::move(done)](platform::PathResult r) {
                     std::optional<std::string> path = chosenPath(r);
                     // No path gives saved = false with empty text, while a failed write below
                     // carries a message, so the caller can tell the two apart.
                     if (!path) {
                       done({false, ""});
                       return;
                     }
                     if (!base::SwapFile::write(*path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), base::SwapFile::Folders::MustExist)) {
                       done({false, "The file could not be written: " + *path});
                       return;
                     }
                     done({true, ""});
                   });
}

bool isOpenableLink(const std::string& uri) {
  size_t colon = uri.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = lower(uri.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

void openLinkWithDesktop(const std::string& uri) {
  if (!isOpenableLink(uri)) return;
  try {
    (void)platform::openUrl(uri);
  } catch (...) {
  }
}

void windowsPdfDefaultSuggestionDefault(BoolCallback done) {
  if (done) done(false);
}

std::function<void(Bytes, BoolCallback)> copyPictureToClipboard = [](Bytes png, BoolCallback done) {
  writeClipboardPictureAsync(mainLoop(), {}, std::move(png), std::move(done));
};
std::function<void(Bytes, BoolCallback)> savePictureAsFile = [](Bytes png, BoolCallback done) {
  // The callback gets only a bool here, so a cancelled dialog and a failed write both arrive as
  // false.
  saveFileAs("vellumor-selection.png", std::move(png), "image/png", [done = std::move(done)](SaveResult r) {
    if (done) done(r.saved);
  });
};
std::function<void(PathCallback)> pickPdfFile = [](PathCallback done) { choosePdf(std::move(done)); };
std::function<void(const std::string&)> openLink = [](const std::string& uri) { openLinkWithDesktop(uri); };
std::function<void(BoolCallback)> windowsPdfDefaultSuggestion = [](BoolCallback done) {
  windowsPdfDefaultSuggestionDefault(std::move(done));
};

}  // namespace vellumor::shell
