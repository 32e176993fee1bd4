// What a packing needs from outside the note package, handed to each packing explicitly. Every
// service may be empty: then canvas pages read as empty text, formulas in typed text take a
// square of their font size and are left out of the PDF.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "document.h"
#include "result.h"
#include "rich/spans.h"

namespace vellumor::notes {

// The outline text of a canvas page file (the canvas package knows how to read one).
using CanvasOutline = std::function<std::string(std::string_view canvasFileText)>;
// A formula picture: PNG bytes at 4 times its logical size, that size and its baseline from the
// top. A size of 0 stands for the formula's measured box.
struct FormulaImage {
  std::vector<std::uint8_t> png;
  double width = 0, height = 0, baseline = 0;
};
// The formula painter. Called from the thread that packs.
using FormulaPng = std::function<Result<FormulaImage>(const std::string& latex, double size, Argb color)>;

// Where a formula's picture goes: at its own size (never stretched to the box), its baseline on
// the line's `baseline`, from the left of the formula's measured `box`.
inline Rect formulaPictureRect(const Rect& box, double baseline, const FormulaImage& image) {
  if (!(image.width > 0) || !(image.height > 0)) return box;
  const double top = baseline - image.baseline;
  return {box.left, top, box.left + image.width, top + image.height};
}

struct PackServices {
  CanvasOutline canvasOutline;
  FormulaPng formulaPng;
  // Sizes of inline formula places, as the formula painter lays them out.
  rich::FormulaDimensions formulaDimensions;
  // Whether notes show as one endless sheet (the lab flag), which gives text boxes their room.
  // Called from the thread that packs; empty: separate pages.
  std::function<bool()> sheet;
};

}  // namespace vellumor::notes
