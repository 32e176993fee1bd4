// Small rules of the editor that need no state: the highlight paint, the raster layer's
// coverage grid and files, the names and folder of PDF copies, and the pages panel's sizes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notes/note_files.h"
#include "toolkit/color.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

// The highlight paint of a colour: each channel c becomes clamp(2c - 1, 0, 1), alpha 0.5.
struct MarkerColour {
  double r = 0, g = 0, b = 0, a = 0.5;
};
MarkerColour markerPaint(double r, double g, double b);
MarkerColour markerPaint(std::uint32_t argb);

// One byte per 8 x 8 cell of straight RGBA pixels: 1 when any pixel has alpha above 24.
struct LayerGrid {
  int w = 0, h = 0;
  std::vector<std::uint8_t> cells;
};
LayerGrid layerGrid(const std::uint8_t* rgba, int width, int height);

// The layer files beside a page's ink file ("x.ink.json" -> "x.layer.png", "x.layer.json").
std::optional<std::filesystem::path> layerPng(const std::filesystem::path& folder, const notes::PageEntry& e);
std::optional<std::filesystem::path> layerInfo(const std::filesystem::path& folder, const notes::PageEntry& e);
// The "rect" of a placement file's text (left, top, right, bottom), or none.
std::optional<toolkit::Rect> layerRectOf(const std::string& json);
// Layer pictures larger than this are not decoded.
inline constexpr std::uintmax_t kMaxLayerBytes = 32u << 20;
inline constexpr std::int64_t kMaxLayerPixels = 40'000'000;
// Width and height from a PNG's header; none when the bytes are not a PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> pngSize(const std::vector<std::uint8_t>& bytes);

// File-safe name: reserved and control characters become spaces, white space collapses, dots
// at the ends go, at most 60 characters; the fallback when nothing is left.
std::string cleanName(const std::string& text, const std::string& fallback = "Untitled");
// The PDF copy's file name of a note title: "Note.pdf" for a blank title.
std::string pdfFileName(const std::string& title);
// "<per-user temporary folder>/Vellumor PDFs", made when missing. The per-user folder is
// $XDG_RUNTIME_DIR, else "<tmp>/vellumor-<uid>" created 0700 and refused when it is a link
// or belongs to someone else.
std::optional<std::filesystem::path> pdfCopyFolder();

// Pages panel sizes.
inline constexpr double kThumbWidth = 132;
toolkit::Size thumbBox(double pageHeight);
double rowExtent(double pageHeight);
// Page indices to queue when the panel opens at `current` of `count` pages.
std::pair<int, int> thumbRange(int current, int count);
// The page a typed number goes to: digits only, clamped; none for anything else.
std::optional<int> pageJumpTarget(const std::string& typed, int count);

}  // namespace vellumor::editor
