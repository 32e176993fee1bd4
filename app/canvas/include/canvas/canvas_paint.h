// Drawing a canvas document: the scene (groups, edges, cards) in canvas units, the editor's
// overlay in screen pixels, and the read-only preview used on pages and in the pages panel.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "canvas/canvas.h"
#include "canvas/canvas_editor_state.h"
#include "canvas/edge_geom.h"
#include "toolkit/canvas.h"
#include "toolkit/text.h"
#include "toolkit/view.h"

namespace vellumor::canvas {

using toolkit::Color;

Color lineColour(Color accent);
Color cardBorder(Color c);

// Laid-out card texts and labels, kept between paints; bounded.
class TextCache {
 public:
  // Markdown's links, marks and headings in the accent.
  const toolkit::TextLayout& cardText(const std::string& text, double width, Color accent);
  const toolkit::TextLayout& caption(const std::string& text, double width);
  const toolkit::TextLayout& groupLabel(const std::string& text, Color colour, double width);
  const toolkit::TextLayout& edgeLabel(const std::string& text, Color colour);

 private:
  const toolkit::TextLayout& get(const std::string& key, const std::function<toolkit::TextLayout()>& make);
  std::unordered_map<std::string, toolkit::TextLayout> layouts_;
};

struct SceneInput {
  const CanvasDoc* doc = nullptr;
  std::optional<std::string> selectedEdge;
  std::optional<std::string> editingId;
  std::optional<std::string> labelEdge;
  std::optional<EdgeGeom> preview;
  std::set<std::string> lifted;
  Color accent{0xFF4F7CF7};
  // Appear progress (0..1) of fresh cards still animating; others are fully shown.
  std::map<std::string, double> appearing;
};

// In canvas units, under whatever transform the caller set.
void paintScene(toolkit::Canvas& canvas, const SceneInput& scene, TextCache& texts);
void drawEdge(toolkit::Canvas& canvas, const EdgeGeom& g, Color line, Color accent, bool selected,
              bool fromArrow, bool toArrow);
void arrowHead(toolkit::Canvas& canvas, Point tip, Point dir, Color fill);
// In screen pixels.
void paintOverlay(toolkit::Canvas& canvas, const CanvasEditorState& state);

// Read-only view of a whole canvas scaled into its box; "Empty canvas" without cards.
class CanvasPreview : public toolkit::View {
 public:
  CanvasPreview(CanvasDoc doc, Color accent);
  void setDoc(CanvasDoc doc);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;

 private:
  CanvasDoc doc_;
  Color accent_;
  TextCache texts_;
};

}  // namespace vellumor::canvas
