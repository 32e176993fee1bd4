// The editor state's page column: the page slots and the target page among them, the view onto
// them (zoom, scale and offset), their layout and its easing and the lookups from points to pages
// (page_layout.cc), the page operations (page_ops.cc, pages_drag.cc) and the margin tab
// (margin_tab.cc).
//
// Page operations are one journal step each and write the manifest at once; no page file is ever
// deleted (a page taken out lives on in the journal and in its last place, so undo brings it back
// with its history).
//
// Geometry: document units, a page is 720 wide, y down; a screen point (logical pixels of the
// page area) is document point * scale + offset. UI thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notes/document.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

class InkPageState;
class Pg;
using PgRef = std::shared_ptr<Pg>;

class PageColumn {
 public:
  // Starts with one empty slot, where the note shows until it is loaded.
  explicit PageColumn(InkPageState& state);
  ~PageColumn();
  PageColumn(const PageColumn&) = delete;
  PageColumn& operator=(const PageColumn&) = delete;

  // ---- the slots
  const std::vector<PgRef>& pages() const { return pages_; }
  // The flow slots' index of the target page (or of its host), and the side page worked on.
  int current() const { return current_; }
  const PgRef& activeSide() const { return activeSide_; }
  // The page pen, keys and commands act on: the active side page, else the current one.
  PgRef target() const;
  const notes::Doc& doc() const;
  // The flow slots, each followed by its side page.
  std::vector<PgRef> all() const;
  // -1 when the page is not a flow slot.
  int indexOf(const Pg* pg) const;
  // Marks the page worked on: it keeps its room below and its shown height while visible.
  void work(const PgRef& pg);
  // Makes a flow or side page of the column the target.
  void enter(const PgRef& pg);
  // The column as loaded (or as a test or benchmark lays it out).
  void setPages(std::vector<PgRef> pages);
  // Puts slots in at `at` (clamped); the first becomes the target. No journal step.
  void insert(int at, const std::vector<PgRef>& slots);
  // A list the pages of one import share (`Pg::group`), kept while the column lives.
  std::vector<PgRef>* newGroup();

  bool inSheet(const Pg& pg) const;
  bool marginOpen(Pg& pg) const;
  // The room beside a page: its margin (held, used or being drawn into), the sheet's paper.
  double extra(Pg& pg) const;
  double usedLeft(Pg& pg) const;
  double usedRight(Pg& pg) const;
  bool scrollSide(Pg& side, double dy);
  // The target page shows its `index`th Doc (the history slider).
  void gotoDoc(int index);

  // ---- the view
  double zoom() const { return zoom_; }
  double scale() const { return scale_; }
  const toolkit::Point& offset() const { return offset_; }
  const toolkit::Size& viewport() const { return viewport_; }
  // Moves the column under the view as it stands (the next settling keeps it in bounds).
  void setOffset(toolkit::Point offset) { offset_ = offset; }
  void setOffsetY(double y) { offset_.y = y; }
  // The page area's size; the next settling fits the column to it.
  void setViewport(toolkit::Size size) { viewport_ = size; }
  // The next settling puts the column back at its start sideways.
  void recentreSoon() { recentre_ = true; }
  // A pinch holds the column where the fingers put it; its end lets it ease back in bounds.
  void pinch(bool on);
  // Index of the page at 35% of the view's height; counts of view changes and of layouts.
  int shownPage() const { return shownPage_; }
  int viewTick() const { return viewTick_; }
  int layoutTick() const { return layoutTick_; }
  void bumpLayout() { ++layoutTick_; }

  double contentWidth() const;
  double fit() const;
  double minZoom() const;
  double maxZoom() const;
  // Where the column's top stands in the page area; the bars raise it where something floats
  // over the top of the pages (the design layout's tool shelf), so the first lines show below it.
  double viewTop() const;
  double topRoom() const { return topRoom_; }
  void setTopRoom(double room) { topRoom_ = room; }
  double layerWidth() const;

  // Screen point of the page area to document units.
  toolkit::Point toDoc(toolkit::Point screen) const {
    return {(screen.x - offset_.x) / scale_, (screen.y - offset_.y) / scale_};
  }
  // Zooms by a factor about a screen point (wheel with Ctrl, pinch).
  void zoomAt(toolkit::Point screen, double factor);
  void scrollBy(double dx, double dy);
  // The fitted view at the note's start (Ctrl+0, "Reset view"): zoom 1, the first page at the top.
  void resetZoom();
  // A zoom handed in (a restored view), kept within the limits.
  void setZoom(double zoom);

  // ---- what holds pages still: presses drawing on paper, a box or page text being edited, a
  // screen snip's region (column units: pages under it stay near however far the drag scrolls)
  const std::set<int>& pointers() const { return pointers_; }
  void setPointers(std::set<int> pointers) { pointers_ = std::move(pointers); }
  void press(int pointer) { pointers_.insert(pointer); }
  void release(int pointer) { pointers_.erase(pointer); }
  void setEditingBox(bool on) { editingBox_ = on; }
  const std::weak_ptr<Pg>& textFocus() const { return textFocus_; }
  void setTextFocus(std::weak_ptr<Pg> pg) { textFocus_ = std::move(pg); }
  const std::optional<notes::Rect>& snipRegion() const { return snipRegion_; }
  void setSnipRegion(std::optional<notes::Rect> region) { snipRegion_ = region; }

  // ---- layout
  // Lays the slots out at their target heights; true when a slot moved or changed size.
  bool layoutPages();
  // Lays out and eases the sizes to their targets (on the size ticker, else at once).
  void followSizes();
  // One frame of the size easing; true while another is needed.
  bool sizesTick(double dt);
  // Fits the column to a page area of `size` and keeps the offset in bounds.
  bool settleTo(toolkit::Size size);
  // After any change of view or layout: settles, marks the pages near the view, repaints.
  void viewChanged();
  // The editor closes: the size ticker stops.
  void stop();
  PgRef pageAtDoc(toolkit::Point docPoint) const;
  PgRef sideAt(toolkit::Point screen) const;

  // ---- page operations
  void addPage(int after, bool show = true);
  void deletePage(const PgRef& pg);
  // Takes a page (with `single` false: its whole import) out of the column or puts it back at
  // its last place.
  void setPageIn(const PgRef& pg, bool insert, bool single = false);
  void movePage(const PgRef& pg, int step, bool record = true);
  void movePageBy(const PgRef& pg, int steps);
  // A dragged page dropped at index `to`: one undo step for each place it moved.
  void dragPage(const PgRef& pg, int to);
  // After the next frame: the page's top to the view's top and, with focus, the caret into its text.
  void showPage(const PgRef& pg, bool focus = true);
  // Side pages: a flow page beside a PDF page, its files named after the host's id.
  void addSide(const PgRef& host);
  void putSide(const PgRef& host, const PgRef& side);
  void removeSide(const PgRef& side);
  // The view settles again after the next frame.
  void seenSoon();

  // ---- margin tab (a PDF page's notes margin, sheet mode off)
  struct MarginTab {
    bool open = false, enabled = true;
    std::string key;
  };
  MarginTab marginTab(const PgRef& pg) const;
  // Opens a 240-unit margin or closes it; a tab that is not enabled does nothing.
  void tapMarginTab(const PgRef& pg);
  // Whether a point in target-page units lies on the target page's sheet.
  bool onSheet(toolkit::Point p) const;

 private:
  InkPageState& state_;
  std::vector<PgRef> pages_;
  int current_ = 0;
  PgRef activeSide_;
  // Where each page taken out of the column stood, for putting it back.
  std::map<const Pg*, int> placedAt_;
  std::vector<std::unique_ptr<std::vector<PgRef>>> groups_;
  double zoom_ = 1;
  double scale_ = 1;
  toolkit::Point offset_{0, 16};
  toolkit::Size viewport_;
  double targetX_ = 0;
  bool easeX_ = false;
  bool wasZoomedIn_ = false;
  bool recentre_ = true;
  bool zooming_ = false;
  bool zoomEnded_ = false;
  int shownPage_ = 0;
  int viewTick_ = 0;
  int layoutTick_ = 0;
  double topRoom_ = 0;
  bool sizeTickerOn_ = false;
  std::set<int> pointers_;
  bool editingBox_ = false;
  std::weak_ptr<Pg> textFocus_;
  std::optional<notes::Rect> snipRegion_;
};

}  // namespace vellumor::editor
