// The note the editor shows: its folder and its title. UI thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vellumor::editor {

class NoteInfo {
 public:
  explicit NoteInfo(std::string shown) : title_(std::move(shown)) {}

  // The note's folder: the one handed in, then the one read (none for a note without one).
  const std::optional<std::filesystem::path>& dir() const { return dir_; }
  void setDir(std::optional<std::filesystem::path> dir) { dir_ = std::move(dir); }

  // The title shown: the home screen's until the note's own is read.
  const std::string& title() const { return title_; }
  // The title the manifest keeps; none while the note has none of its own.
  const std::optional<std::string>& stored() const { return stored_; }
  // Whether the title follows the first line of the first page.
  bool autoTitle() const { return autoTitle_; }

  // What the note's manifest says.
  void read(const std::optional<std::string>& title, bool autoTitle) {
    if (title) stored_ = title_ = *title;
    autoTitle_ = autoTitle;
  }
  // A title the user typed: it stays as it is from now on.
  void rename(const std::string& title) {
    autoTitle_ = false;
    stored_ = title_ = title;
  }
  // A title taken from the first page's first line.
  void named(const std::string& name) { stored_ = title_ = name; }

 private:
  std::optional<std::filesystem::path> dir_;
  std::string title_;
  std::optional<std::string> stored_;
  bool autoTitle_ = false;
};

}  // namespace vellumor::editor
