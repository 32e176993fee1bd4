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
// The formula painter: PNG bytes at 4 times the size. Called from the thread that packs.
using FormulaPng = std::function<Result<std::vector<std::uint8_t>>(const std::string& latex, double size, Argb color)>;

struct PackServices {
  CanvasOutline canvasOutline;
  FormulaPng formulaPng;
  // Sizes of inline formula places, as the formula painter lays them out.
  rich::FormulaDimensions formulaDimensions;
};

}  // namespace vellumor::notes
