// File dialogs of the desktop. A plugin installs the implementation; without one every call
// answers NotAvailable. Main thread only. A refused call runs its callback at once; a dialog's
// answer comes later on the main loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace toolkit::platform {

struct FileTypeGroup {
  std::string label;
  std::vector<std::string> extensions;  // without the dot: "pdf"
  std::vector<std::string> mimeTypes;
};

struct OpenFileRequest {
  std::string title;
  std::vector<FileTypeGroup> groups;
  std::string confirmButtonText;
};

struct SaveFileRequest {
  std::string title;
  std::vector<FileTypeGroup> groups;
  std::string suggestedName;
  std::string confirmButtonText;
};

// The chosen path, or no path when the user cancelled.
using PathResult = Result<std::optional<std::string>>;
using PathCallback = std::function<void(PathResult)>;

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  virtual void openFile(const OpenFileRequest& request, PathCallback done) = 0;
  virtual void saveFile(const SaveFileRequest& request, PathCallback done) = 0;
};

// Replaces the installed chooser; nullptr removes it.
void installFileChooser(std::unique_ptr<FileChooser> chooser);
bool hasFileChooser();

void openFile(const OpenFileRequest& request, PathCallback done);
void saveFile(const SaveFileRequest& request, PathCallback done);

// The app's three dialogs.
OpenFileRequest pdfRequest();
OpenFileRequest pictureRequest();
// One group named after the extension of suggestedName (the part after its last dot, or the
// whole name when it has none), confirm text "Save".
SaveFileRequest saveAsRequest(const std::string& suggestedName, const std::string& mimeType);

inline void openPdf(PathCallback done) { openFile(pdfRequest(), std::move(done)); }
inline void openPicture(PathCallback done) { openFile(pictureRequest(), std::move(done)); }
inline void saveAs(const std::string& suggestedName, const std::string& mimeType, PathCallback done) {
  saveFile(saveAsRequest(suggestedName, mimeType), std::move(done));
}

}  // namespace toolkit::platform
