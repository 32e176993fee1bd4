// The pages panel as the editor shows it: a header with "Close pages", the "Go to page" field, and
// the list of page rows (grip, thumbnail, number and, with the design bar, the page's menu
// button). It stands beside the page area in the wide layout and lies over the pages, with a
// shadow, in the compact one, so opening it there never moves the view.
//
// Painted by the editor and fed its pointer, scroll and key events first; all in the editor's
// coordinates. UI thread only; owned by the editor and never outlives it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "notes/text_box_layout.h"
#include "toolkit/animation.h"
#include "toolkit/canvas.h"
#include "toolkit/events.h"
#include "toolkit/geometry.h"
#include "toolkit/text.h"

namespace vellumor::editor {
class InkPage;
class Pg;
using PgRef = std::shared_ptr<Pg>;
}  // namespace vellumor::editor

namespace vellumor::editor::detail {

class AccessSpots;

class PagesPanelUi {
 public:
  explicit PagesPanelUi(InkPage& page);
  ~PagesPanelUi();
  PagesPanelUi(const PagesPanelUi&) = delete;
  PagesPanelUi& operator=(const PagesPanelUi&) = delete;

  // Lies over the pages (the compact layout) rather than beside them.
  bool over() const;
  // What the panel takes from the page area's left edge: nothing while closed or over the pages.
  double inset() const;
  // The panel's box; empty while closed.
  toolkit::Rect rect() const;

  void paint(toolkit::Canvas& canvas);
  // True when the event was the panel's (presses on it never reach the pages beneath).
  bool pointer(const toolkit::PointerEvent& e);
  bool scroll(const toolkit::ScrollEvent& e);
  bool gesture(const toolkit::GestureEvent& e);
  bool key(const toolkit::KeyEvent& e);

  // A control by its key ("Close pages", "Page number in list", "page-list", "page:3", "move-page:3",
  // "page-menu:3", "thumb:3"), where it is shown now.
  std::optional<toolkit::Rect> control(const std::string& key) const;
  double rowTop(int i) const;
  toolkit::Rect grip(int i) const;
  int rowAt(double y) const;
  bool typing() const { return typing_; }
  double scrollOffset() const { return scroll_; }

 private:
  struct Drag {
    PgRef page;
    int from = 0, to = 0;
    double y = 0;  // the pointer's height now
  };
  enum class Part { none, close, jump, row, grip, menu };
  struct Hit {
    Part part = Part::none;
    int row = -1;
  };
  // Row extents summed from the first row, refreshed at each entry (heights change under us).
  void measure() const;
  double topOf(int i) const;
  int rowAtY(double y) const;
  toolkit::Rect gripOf(int i) const;
  std::optional<toolkit::Rect> controlOf(const std::string& key) const;
  double top() const;
  double listTop() const;
  double listHeight() const;
  double maxScroll() const;
  toolkit::Rect rowBox(int i) const;
  toolkit::Rect closeButton() const;
  toolkit::Rect jumpPill() const;
  std::optional<toolkit::Rect> menuButton(int i) const;
  toolkit::Rect thumbRect(int i) const;
  Hit hitAt(toolkit::Point p) const;
  bool menuButtons() const;
  bool dragPointer(const toolkit::PointerEvent& e);
  void endTyping(bool go);
  void glideTo(int index);
  void follow();
  void scrollTo(double target);
  void paintRow(toolkit::Canvas& canvas, int i, int current);
  void paintThumb(toolkit::Canvas& canvas, Pg& p, const toolkit::Rect& box);
  void paintJump(toolkit::Canvas& canvas);
  void paintDrag(toolkit::Canvas& canvas);
  const notes::RichLayout& textOf(const Pg& p);
  // The controls shown now, by their announced labels; kept in step after each frame.
  std::vector<std::pair<std::string, toolkit::Rect>> announced() const;
  void announce();

  InkPage& page_;
  mutable std::vector<double> prefix_;
  AccessSpots* access_ = nullptr;  // a child of the editor, for as long as it lives
  std::vector<std::pair<std::string, toolkit::Rect>> announced_;
  bool announcing_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  double scroll_ = 0;
  int followed_ = -1;
  bool typing_ = false, allSelected_ = false;
  std::string typed_;
  std::optional<Drag> drag_;
  Hit hover_, pressed_;
  bool inside_ = false;
  // The list's glide to the current row.
  std::unique_ptr<toolkit::Ticker> glide_;
  double glideFrom_ = 0, glideTo_ = 0;
  // The list scrolling under a row dragged to its edge.
  std::unique_ptr<toolkit::Ticker> edge_;
  double edgeLast_ = 0;
  double edgeSpeed() const;
  bool pinching_ = false;
  // Thumbnail text of note pages, laid out once per text.
  struct Laid {
    bool made = false;
    std::string source;
    notes::RichLayout layout;
  };
  std::unordered_map<const Pg*, Laid> texts_;
};

}  // namespace vellumor::editor::detail
