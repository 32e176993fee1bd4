// The editor state's page column (page_layout.cc): the view onto the column of page slots (zoom,
// scale and offset), the layout of the slots and its easing, and the lookups from points to pages.
//
// Geometry: document units, a page is 720 wide, y down; a screen point (logical pixels of the
// page area) is document point * scale + offset. UI thread only.
#pragma once

#include <memory>
#include <optional>
#include <set>

#include "notes/document.h"
#include "toolkit/geometry.h"

namespace vellumor::editor {

class InkPageState;
class Pg;
using PgRef = std::shared_ptr<Pg>;

class PageColumn {
 public:
  explicit PageColumn(InkPageState& state) : state_(state) {}
  PageColumn(const PageColumn&) = delete;
  PageColumn& operator=(const PageColumn&) = delete;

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

 private:
  InkPageState& state_;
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
