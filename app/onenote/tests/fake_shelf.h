// A small stand-in for the note library behind NoteShelf, enough for the import's tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "onenote/note_shelf.h"

namespace vellumor::onenote {

// Replaces characters that Windows forbids in file names with spaces, then trims spaces and dots
// from both ends: "a/b." becomes "a b". A name such as "..." is left empty and yields the
// fallback, so a folder name is not empty as long as the fallback isn't.
inline std::string fakeCleanName(std::string_view name, std::string_view fallback) {
  std::string out;
  for (char c : name) out += std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos || c < 32 ? ' ' : c;
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && (out.front() == ' ' || out.front() == '.')) out.erase(0, 1);
  return out.empty() ? std::string(fallback) : out;
}

// Makes a new folder and does not reuse an existing one: a second "Lenses" becomes "Lenses 2". An
// error from creating the parent is not checked here, but it surfaces when creating the folder
// itself fails.
inline base::Result<std::filesystem::path> fakeUnique(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::path p = dir / name;
  for (int n = 2; std::filesystem::exists(p); ++n) p = dir / (name + " " + std::to_string(n));
  if (!std::filesystem::create_directory(p, ec)) return base::fail(base::ErrorKind::Io, "cannot create " + p.string());
  return p;
}

inline NoteShelf fakeShelf(const std::filesystem::path& root) {
  NoteShelf s;
  s.root = root;
  s.cleanName = fakeCleanName;
  s.createNote = [](std::string_view title, const std::filesystem::path& folder) -> base::Result<std::filesystem::path> {
    auto p = fakeUnique(folder, fakeCleanName(title, "Untitled"));
    // Writing this file is what makes isNote recognise the folder as a note. The temporary stream
    // closes at the end of the statement, so the file is complete before the path is returned.
    if (p) std::ofstream(*p / "vellumor.json") << R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";
    return p;
  };
  s.createFolder = [](std::string_view name, const std::filesystem::path& inside) {
    return fakeUnique(inside, fakeCleanName(name, "New subject"));
  };
  s.isNote = [](const std::filesystem::path& f) {
    return std::filesystem::exists(f / "vellumor.json") || std::filesystem::exists(f / "note.md");
  };
  return s;
}

}  // namespace vellumor::onenote
