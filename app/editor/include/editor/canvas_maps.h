// The editor state's canvas pages (state/canvas_pages.cc): adding one, opening a page's
// full-screen canvas editor, and keeping what that editor changes. UI thread only.
#pragma once

#include <memory>

namespace vellumor::canvas {
class CanvasDoc;
}  // namespace vellumor::canvas

namespace vellumor::editor {

class InkPageState;
class Pg;
using PgRef = std::shared_ptr<Pg>;

class CanvasMaps {
 public:
  explicit CanvasMaps(InkPageState& state) : state_(state) {}
  CanvasMaps(const CanvasMaps&) = delete;
  CanvasMaps& operator=(const CanvasMaps&) = delete;

  // Adds a canvas page after `after` as one undo step and opens its editor after the next frame.
  void add(int after);
  // Opens the page's canvas editor over the note editor; each change is written to its map file.
  void open(const PgRef& pg);

 private:
  // Takes the adding of a canvas page that now holds cards out of the journal.
  void keep(const PgRef& pg);
  // Queues a write of the page's map file.
  void save(const PgRef& pg, const ::vellumor::canvas::CanvasDoc& doc);

  InkPageState& state_;
};

}  // namespace vellumor::editor
