// Bitmaps stamped onto PDF pages as Stamp annotations: a page's raster layer (with its eraser
// cuts cleared), its pictures and the formulas inside its text boxes.
//
// Layer making runs on the UI thread (toolkit image decoder and canvas); `insertLayers` runs on
// the PDF worker and gets plain data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document.h"
#include "note_container.h"
#include "note_files.h"
#include "result.h"
#include "toolkit/canvas.h"

namespace vellumor::notes {

// Blue, green, red, alpha (straight alpha), rows top to bottom without gaps.
struct ExportLayer {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  Rect rect;  // page units
  bool formula = false;
};

inline constexpr int kStampMaxWidth = 2000;
// A tall picture would otherwise decode at 2000 px wide to any height.
inline constexpr int kStampMaxHeight = 8000;
inline constexpr std::u16string_view kFormulaSubject = u"Vellumor formula";

// Layer pictures with more pixels than this are not decoded (the editor's import has the same cap).
inline constexpr std::int64_t kLayerMaxPixels = 40'000'000;
// Whether the bytes are a PNG whose header gives a size within kLayerMaxPixels: a small file can
// claim a picture of gigabytes, so nothing else is decoded as a layer.
bool layerPngWithinCap(std::string_view bytes);
// `loadLayer`: the page's raster layer picture and its placement; none when missing or bad, or
// when the picture is not a PNG within kLayerMaxPixels.
std::optional<std::pair<toolkit::Image, Rect>> loadLayer(const std::filesystem::path& folder,
                                                         const PageEntry& entry);
// The picture with the cut strokes cleared out (round caps and joins), same size.
toolkit::Image bakeLayer(const toolkit::Image& picture, const Rect& rect, const std::vector<Stroke>& cuts);
// Straight BGRA bytes of a picture.
std::vector<std::uint8_t> straightBgra(const toolkit::Image& picture);

std::optional<ExportLayer> layerForExport(const std::filesystem::path& folder, const PageEntry& entry,
                                          const Doc& doc);
// `_bakeCuts`: rewrites the archive copies of cut layers and their ink files (without
// "cuts"). An ink file that is not UTF-8 JSON fails (ErrorKind::Format).
Result<void> bakeCuts(const std::filesystem::path& folder, const Manifest& manifest, FileMap& files);
// `_imageLayer`: decoded at most 2000 px wide (and 8000 px high); none when it cannot be decoded.
std::optional<ExportLayer> imageLayer(const std::vector<std::uint8_t>& bytes, const Rect& rect);
std::optional<ExportLayer> pictureLayer(const ReadNoteFile& read, const Picture& picture);

// An inline formula's place in page units and what to typeset.
struct FormulaPlace {
  Rect rect;
  double baseline = 0;
  std::string latex;
  double size = 0;
  Argb color = 0;
};
// Where a text box's inline formulas lie, by the FreeText layout with these formula sizes.
std::vector<FormulaPlace> formulaPlaces(const TextBox& box, const rich::FormulaDimensions& dimensions = {});
// `_formulaLayers`: one stamp per formula that typesets. Without a formula painter, formulas
// are left out (logged once).
std::vector<ExportLayer> formulaLayers(const TextBox& box, const PackServices& services);

struct LayerRequest {
  int handle = 0;
  std::vector<std::pair<int, ExportLayer>> items;  // page index, layer
};
// `_insertLayers`: a Stamp per item, after the page's annotations; items whose page or
// annotation cannot be made are skipped.
void insertLayers(pdf::Session& session, const LayerRequest& request);
std::future<void> insertLayersOn(pdf::Worker& worker, LayerRequest request);

}  // namespace vellumor::notes
