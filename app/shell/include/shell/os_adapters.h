// Thin adapters between the screens and the desktop: clipboard pictures, file dialogs, links.
// They report ordinary failures by their result and never throw, except saveFileAs, whose
// write errors reach the caller. Callbacks run on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/loop.h"

namespace vellumor::shell {

using Bytes = std::vector<uint8_t>;
using BoolCallback = std::function<void(bool)>;
using PathCallback = std::function<void(std::optional<std::string>)>;

// Blocking: wl-copy, then xclip; true when one of them took the picture (exit code 0).
bool writeClipboardPicture(const Bytes& png);
void writeClipboardPictureAsync(Loop& loop, const Queue& desktop, Bytes png, BoolCallback done);
// Pasting pictures is not offered on Linux.
std::optional<Bytes> readClipboardPicture();

// None when the dialog was cancelled or no file chooser is available.
void choosePdf(PathCallback done);
void choosePicture(PathCallback done);

// False when cancelled; an error text when the chosen file could not be written.
struct SaveResult {
  bool saved = false;
  std::string error;  // not empty: the write failed
};
void saveFileAs(const std::string& suggestedName, Bytes bytes, const std::string& mimeType,
                std::function<void(SaveResult)> done);

// Whether openLink hands the URI on: the schemes http, https and mailto only.
bool isOpenableLink(const std::string& uri);
// Opens the link with the desktop's default program, or does nothing; never fails.
void openLinkWithDesktop(const std::string& uri);

// Windows only; on Linux always false.
void windowsPdfDefaultSuggestionDefault(BoolCallback done);

// Global function values the screens call; tests and other platforms replace them.
extern std::function<void(Bytes, BoolCallback)> copyPictureToClipboard;
extern std::function<void(Bytes, BoolCallback)> savePictureAsFile;
extern std::function<void(PathCallback)> pickPdfFile;
extern std::function<void(const std::string&)> openLink;
extern std::function<void(BoolCallback)> windowsPdfDefaultSuggestion;

}  // namespace vellumor::shell
