// The canvas page file on disk. Blocking file work: call from a background queue.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "canvas/canvas.h"

namespace vellumor::canvas {

struct CanvasFile {
  CanvasDoc doc;
  // The file holds text that is no canvas (damaged, or written by something else).
  bool unreadable = false;
};

// A missing file is an empty canvas.
CanvasFile readCanvasFile(const std::filesystem::path& path);

// Writes doc.encode() through the atomic writer. A file on disk that is not a readable canvas is
// first kept beside it as "<name>.bad" (or ".bad-2", ...), so no user data is ever overwritten.
base::Result<void> writeCanvasFile(const std::filesystem::path& path, const CanvasDoc& doc);

// Whether a file text reads as a canvas: a JSON object, or nothing at all.
bool readableCanvasText(const std::string& text);

}  // namespace vellumor::canvas
