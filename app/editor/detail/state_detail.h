// What the editor state's source files share and nobody else sees.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_state.h"

namespace vellumor::editor {

// pictureWidth of a page whose render failed: never tried again while it stays near.
inline constexpr int kFailedWidth = 1048576;

struct LoadedSide {
  PageEntry entry;
  std::optional<notes::NoteFiles> files;
  Doc doc;
  std::string text;
};

struct LoadedPage {
  PageEntry entry;
  std::optional<notes::NoteFiles> files;  // none when the entry's paths leave the folder
  Doc doc;
  std::string text;
  std::optional<LoadedSide> side;
  bool hasLayer = false;
  // A canvas page's map; none for other pages.
  std::shared_ptr<const ::vellumor::canvas::CanvasDoc> canvas;
};

// Read off the UI thread; error set when loading stopped at a step.
struct LoadedNote {
  std::optional<fs::path> folder;
  std::vector<LoadedPage> pages;
  std::optional<std::string> title;
  bool autoTitle = false;
  std::vector<HandIn::Attachment> attachments;
  std::string error;
};

// Blocking: the folder, its manifest and every page's files.
void readNote(LoadedNote& note, const std::optional<fs::path>& handedIn, bool sheet);

// Height of a page text laid out 672 wide in the page text style (0 when empty).
double measureText(const std::string& markdown);
// Sets the page's textHeight and trailingBlank (the height of the blank lines at its end).
void measurePageText(Pg& pg);

// The final save's outcome, kept apart from the state, which may be gone when it ends.
struct Saver::CloseOut {
  std::function<void(SaveOutcome)> onClosed;
  std::vector<std::string> errors;
  SaveOutcome outcome() const {
    if (errors.empty()) return {};
    return {false, errors.back()};
  }
};

}  // namespace vellumor::editor
