// The eraser's geometry on a page's content: rubbing out parts of strokes, erasing whole
// strokes, removing highlights and cutting the page's raster layer.
//
// Pure functions of Doc values, called on the UI thread by the pointer handlers; the caller
// commits the result (the first change of a press opens an undo step, later ones merge).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "notes/document.h"

namespace vellumor::editor {

// The eraser radius in page units: 10 screen px for "Rub out", 12 for "Erase whole line".
double eraserRadius(bool rubsOut, double scale);

double segmentDistance(notes::Point a, notes::Point b, notes::Point p);

// The strokes with every part within r of p removed; none when no stroke was hit. The first
// piece of a cut stroke keeps its id, later pieces get fresh ids; single points are dropped.
std::optional<notes::StrokeList> rubOut(const notes::StrokeList& strokes, notes::Point p, double r);

// A page's raster layer coverage: one byte per 8x8-pixel cell, row by row.
struct LayerCoverage {
  const std::vector<std::uint8_t>* cells = nullptr;
  int columns = 0;
  int rows = 0;
  notes::Rect rect;  // page units the layer picture covers
};
bool layerTouchedBy(const LayerCoverage& layer, notes::Point p, double r);

struct EraseResult {
  notes::Doc doc;
  std::optional<notes::Stroke> rubbed;  // the press's layer cut after this step
  bool layerTouched = false;
};
// Drops the stroke boxes `eraseAt` keeps between moves, with the stroke list they were made
// for (held so that list's buffers keep their identity); an editor that closes calls it.
void forgetEraserBoxes();

// One eraser position. `rubbed` is the press's layer cut so far. None when nothing changed.
std::optional<EraseResult> eraseAt(const notes::Doc& doc, notes::Point p, double r, bool rubsOut,
                                   bool layerTouched, const std::optional<notes::Stroke>& rubbed);

}  // namespace vellumor::editor
