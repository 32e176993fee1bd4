// What pen input needs of the editor, as small roles: the view on screen, the pages, the
// target page's ink and the page tools. The editor plays them (pen_host.cc); a role's defaults
// are "nothing there", so tests and benchmarks fake only the roles they need.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "editor/eraser.h"
#include "editor/lasso.h"
#include "notes/document.h"
#include "toolkit/canvas.h"
#include "toolkit/events.h"

namespace vellumor::shell {
class Loop;
}

namespace vellumor::editor {

// What routing needs of the target page (the active side page, else the current page).
struct PenPage {
  const void* id = nullptr;  // identity of the page slot; null while there is none
  bool isPdf = false, isCanvas = false, inSheet = false, marginOpen = false, isSide = false;
  double x = 0, top = 0, sideScroll = 0;
  double visibleHeight = 0;  // a side page's window, else the page height
  double hostHeight = 0;
  double liveBottom = 0, liveMargin = 0;
  bool hasFiles = true;  // false only for the placeholder shown before the note has loaded
};

// The page area on screen: its tickers, scale and offset, repaints and the cursor.
class PenView {
 public:
  virtual ~PenView() = default;

  virtual shell::Loop& loop() = 0;
  // A steady clock for tickers (glides, flings, the snap ring).
  virtual std::int64_t nowMicros() = 0;
  virtual bool animations() const { return true; }
  virtual bool mounted() const = 0;

  virtual double scale() const = 0;
  virtual toolkit::Point offset() const = 0;
  virtual void setOffset(toolkit::Point offset) = 0;
  // Zooms by a factor about a local point within the zoom limits, keeping the document point
  // under it fixed; marks a zoom as running. Does not run the view change.
  virtual void zoomAt(toolkit::Point local, double factor) = 0;
  virtual void viewChanged() = 0;
  // The page area's size, for placing the tool strip; empty: no strip.
  virtual toolkit::Size viewport() const { return {}; }
  // The pointers drawing on paper (the view settling holds still while there are any).
  virtual void drawingChanged(const std::set<int>& pointers) { (void)pointers; }

  virtual void repaint() = 0;
  // Repaints only part of the page area (local pixels): where the live stroke changed.
  virtual void repaintArea(const toolkit::Rect& local) {
    (void)local;
    repaint();
  }
  virtual void setCursor(toolkit::Cursor cursor) { (void)cursor; }
};

// Which page pen input works on (the target: the active side page, else the current page)
// and the pages around it.
class PenPages {
 public:
  virtual ~PenPages() = default;

  virtual PenPage target() const = 0;
  // Makes the page under a local point the target page.
  virtual void switchTo(toolkit::Point local) = 0;
  // Makes the page of a PenPage id the target page again; false when it is gone.
  virtual bool enterPage(const void* id) { return target().id == id; }
  // Whether a point lies over a page other than the target page.
  virtual bool overOtherPage(toolkit::Point local) const { return (void)local, false; }
  // Scrolls the active side page; false when there is none or it is at its end.
  virtual bool scrollTargetSide(double dy) = 0;
  // Scrolls the side page under a local point; false when there is none or it is at its end.
  virtual bool scrollSideAt(toolkit::Point local, double dy) = 0;

  // The endless sheet: a pen press above the first PDF page adds a note page there; a press
  // below the last PDF page appends one. True when a page was added.
  virtual bool sheet() const = 0;
  virtual bool pageAbove(toolkit::Point local) { return (void)local, false; }
  virtual bool openBelow(toolkit::Point local) { return (void)local, false; }
  // A short tap on a canvas page (the PenPage id) opens its canvas editor.
  virtual void openMap(const void* page) { (void)page; }
};

// The target page's ink: what pen input draws on, commits to and rubs out of.
class InkTarget {
 public:
  virtual ~InkTarget() = default;

  virtual const notes::Doc& doc() const = 0;
  // One undo step of the target page (merged into the previous one with `merge`), then saving.
  virtual void commit(notes::Doc doc, bool merge) = 0;
  // A commit whose change shows only inside `local` (a stroke added where it was drawn).
  virtual void commitIn(notes::Doc doc, bool merge, const toolkit::Rect& local) {
    (void)local;
    commit(std::move(doc), merge);
  }
  // Marks the target page as written on.
  virtual void work() = 0;
  virtual void setLiveGrowth(double bottom, double margin) = 0;
  // Where the target PDF page's raster layer has ink, for the eraser to rub out of.
  virtual std::optional<LayerCoverage> layer() const { return std::nullopt; }
  virtual void layerChanged() {}
  // Draws the target page's pictures and text boxes among `ids` as the page shows them, in
  // page units (the lasso's drag preview, under its transform).
  virtual void paintItems(toolkit::Canvas& canvas, const LassoIds& ids) const { (void)canvas, (void)ids; }
};

// What the page tools offer the routing, taps and the hover cursor. `page` points are in the
// target page's units, `local` points in page-area pixels. A tool pen input is not given never
// takes a press.

// Text boxes: whether one lies under a point, opening the topmost one there, the open one.
class TextBoxTools {
 public:
  virtual ~TextBoxTools() = default;
  virtual bool boxAt(toolkit::Point page) const { return (void)page, false; }
  virtual bool openBoxAt(toolkit::Point page) { return (void)page, false; }
  // A repeated tap of a pointer that does not draw, on empty paper: a new text box.
  virtual bool newBoxAt(toolkit::Point page) { return (void)page, false; }
  // A new box on the PDF's blank answer line under a point.
  virtual bool newBoxOnLine(toolkit::Point page) { return (void)page, false; }
  virtual bool editing() const { return false; }
  virtual void finishEdit() {}
};

// Pictures. `picDown` may take a press (a drag of the chosen picture or its handle, or a mouse
// choosing another one while not inking); the pointer's moves and lift then go to `picMove`
// and `picUp`, which answers whether the picture changed.
class PictureTools {
 public:
  virtual ~PictureTools() = default;
  virtual bool picDown(const toolkit::PointerEvent& e, toolkit::Point page, bool inks) {
    return (void)e, (void)page, (void)inks, false;
  }
  virtual void picMove(const toolkit::PointerEvent& e) { (void)e; }
  virtual bool picUp(const toolkit::PointerEvent& e) { return (void)e, false; }
  virtual bool picAt(toolkit::Point page) const { return (void)page, false; }
  // Chooses the picture under a point; false when there is none.
  virtual bool picTap(toolkit::Point page) { return (void)page, false; }
  enum class PicSpot { none, inside, handle };
  // Where a point lies on the chosen picture of the target page.
  virtual PicSpot picSpot(toolkit::Point page) const { return (void)page, PicSpot::none; }
};

// PDF text of the target page: the character under a point (within `slop` units), a selection
// between two characters, and links.
class PdfTextTools {
 public:
  virtual ~PdfTextTools() = default;
  virtual std::optional<std::int64_t> pdfCharAt(toolkit::Point page, double slop) const {
    return (void)page, (void)slop, std::nullopt;
  }
  virtual void pdfSelect(std::int64_t from, std::int64_t to) { (void)from, (void)to; }
  virtual bool pdfLinkAt(toolkit::Point page) const { return (void)page, false; }
  // Follows the link under a point: web and mail addresses go to the desktop, a link into the
  // document glides to its page. False when there is no link.
  virtual bool openPdfLinkAt(toolkit::Point page) { return (void)page, false; }
};

// The page text: its area, its lines, links and task boxes, the caret and its focus.
class PageTextTools {
 public:
  virtual ~PageTextTools() = default;
  virtual bool inText(toolkit::Point page) const { return (void)page, false; }
  virtual bool onPageText(toolkit::Point local) const { return (void)local, false; }
  virtual bool inTextField(toolkit::Point local) const { return (void)local, false; }
  virtual bool textFocused() const { return false; }
  virtual bool textLinkOrTaskAt(toolkit::Point local) const { return (void)local, false; }
  virtual bool openTextLinkAt(toolkit::Point local) { return (void)local, false; }
  virtual bool toggleTaskAt(toolkit::Point local) { return (void)local, false; }
  virtual bool placeCaret(toolkit::Point local) { return (void)local, false; }
  // Moves the caret to the end of the page text, with blank lines down to a tapped height.
  virtual void continueBelow(toolkit::Point page) { (void)page; }
};

// The roles one pen input plays against; each must outlive it. A page tool left null is none.
struct PenRoles {
  PenView& view;
  PenPages& pages;
  InkTarget& ink;
  TextBoxTools* boxes = nullptr;
  PictureTools* pictures = nullptr;
  PdfTextTools* pdfText = nullptr;
  PageTextTools* pageText = nullptr;
};

}  // namespace vellumor::editor
