// Pen input: pointer routing (stylus, eraser end, mouse, touch, touch pad), the live stroke
// with its motion model and snapping, the eraser, the lasso, and the scroll, zoom, fling and
// glide gestures of the note editor's page area.
//
// One `PenInput` per editor, used on the UI thread only. It reaches the editor's state only
// through the roles of `PenRoles`, so recorded event scripts can be replayed through it in
// tests exactly as devices deliver them. Positions of events are local (page-area pixels); page points are the
// target page's units (screen = (page + page origin) * scale + offset).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/eraser.h"
#include "editor/lasso.h"
#include "editor/pen_model.h"
#include "notes/document.h"
#include "toolkit/canvas.h"
#include "toolkit/events.h"

namespace vellumor::shell {
class Loop;
}

namespace vellumor::editor {

class InkPageState;

enum class Tool { pen, highlighter, eraser, lasso };

struct PenStyleValues {
  double size = 2.2;      // 0.5 .. 20
  bool pressure = true;
  double marker = 14;     // 4 .. 40
  bool snap = true;
};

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

// Pen input reaches the editor through the roles below, each a small interface of its own:
// the view on screen, the pages, the target page's ink and the page tools. A role's defaults
// are "nothing there", so a fake plays only the roles a test needs.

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
  // The page's imported ink layer, which the eraser rubs out of pixel by pixel.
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

// The offer shown while the pen rests.
struct SnapHint {
  std::vector<toolkit::Point> shape;
  toolkit::Point anchor;
  double progress = 0;
  std::optional<std::vector<toolkit::Point>> from;
  double appliedAt = 0;  // seconds on the offer's ticker
};

// The gesture log: one line per raw gesture event, at most 601 per run, only when a file is
// set. Created 0600, appended to, never through a symbolic link.
class PinchLog {
 public:
  static void setFile(std::optional<std::filesystem::path> file);
  static void log(const std::string& text);
  static int calls();
};

class PenInput {
 public:
  explicit PenInput(const PenRoles& roles);
  ~PenInput();
  PenInput(const PenInput&) = delete;
  PenInput& operator=(const PenInput&) = delete;

  // Routes by phase; true when the event was taken.
  bool pointer(const toolkit::PointerEvent& e);
  void down(const toolkit::PointerEvent& e);
  void move(const toolkit::PointerEvent& e);
  void up(const toolkit::PointerEvent& e);
  void hover(const toolkit::PointerEvent& e);
  void signal(const toolkit::ScrollEvent& e);
  void gesture(const toolkit::GestureEvent& e);

  // Commits a stroke still being drawn, as a lift would (the editor is closing).
  void finish();

  // Whether a press belongs to the page area rather than to the page text field under it:
  // drawing pointers, touches near pen activity, presses on boxes and pictures, and quick
  // second taps away from the text's lines. May make the page under the press the target.
  // `e` is in page-area pixels, like every event here; a page text field's press claim
  // (shell::PressClaim) asks it before the field takes a press.
  bool claims(const toolkit::PointerEvent& e);
  // Whether a pointer writes: a pen always, a mouse with the highlighter or the lasso, a hand
  // or mouse otherwise only with "Hand and mouse draw too" (a touch never while the pen is near).
  bool draws(const toolkit::PointerEvent& e) const;
  // Whether a drawing press rubs out: the pen's eraser end, a pen with a side button held, or
  // the eraser tool.
  bool erases(const toolkit::PointerEvent& e) const;
  // A touch that lands while the pen is near is a resting hand: it is ignored until it lifts.
  bool resting(const toolkit::PointerEvent& e) const;
  // The tap count a press would have: one more than the last tap when it comes less than
  // 400 ms after it and less than 24 px from it, for every kind of pointer; 1 for a press
  // that inks. `countTap` records a repeated tap that another layer took (a word selection).
  int tapCount(const toolkit::PointerEvent& down) const;
  void countTap(const toolkit::PointerEvent& down, int count);
  // Set by an inner control (a seam handle, the open box editor) that took a press, just
  // before that press reaches `down`: the press is then swallowed after the target page
  // follows it, and it neither draws nor taps.
  bool seamPress = false;

  // Touch-pad sequences (built from smooth scrolling and pinches).
  void padStart(toolkit::Point local);
  void padMove(toolkit::Point local, double scale, toolkit::Point pan, bool control, std::int64_t timeUs);
  void padEnd(std::int64_t timeUs);
  void glide(toolkit::Point distance);
  void coastFromFlick(std::optional<toolkit::Point> velocity = std::nullopt);
  void stopCoast();
  bool coasting() const;
  toolkit::Point glideLeft() const { return glideLeft_; }

  // Tools and styles.
  Tool tool = Tool::pen;
  bool handDraws = false;
  // The text-box mode of the design layout: no pointer draws, taps go to the text tools.
  bool textMode = false;
  bool rubsOut = false;
  PenStyleValues pen;
  notes::Argb penColour = 0xFF111111u;
  notes::Argb hlColour = 0xFFFEEAB7u;
  void choose(Tool t);
  void pressLasso();
  void lassoDelete();
  void lassoSelect(std::optional<LassoIds> selection);

  // Drawing state, for painting and tests.
  const std::optional<notes::Stroke>& live() const { return live_; }
  std::optional<notes::Stroke> liveInk() const { return inkTo(std::nullopt); }
  std::optional<notes::Stroke> wetInk() const { return inkTo(predicted_); }
  const std::optional<SnapHint>& snapHint() const { return snapHint_; }
  bool snapped() const { return snapped_; }
  bool marking() const { return marking_; }
  const std::optional<LassoIds>& lasso() const { return lasso_; }
  std::optional<notes::Rect> lassoBounds() const;
  const std::optional<std::vector<notes::Point>>& lassoPath() const { return lassoPath_; }
  const std::optional<LassoXf>& lassoXf() const { return lassoXf_; }
  const std::set<std::string>& lassoHidden() const { return lassoHidden_; }
  std::optional<toolkit::Point> cursorAt() const { return cursorAt_; }
  toolkit::Cursor cursor() const { return cursor_; }
  bool drawing() const { return !pointers_.empty(); }
  // Whether a pointer's press is still under way here (drawing or dragging a picture): its
  // events belong to pen input wherever they go until it lifts.
  bool holds(int pointer) const {
    return pointers_.count(pointer) || (picPointer_ && *picPointer_ == pointer);
  }
  int inkTick() const { return inkTick_; }

  // Paints what pen input adds over the target page, in its page units: the wet stroke, the
  // snap offer and the lasso. `unit` is one screen pixel in page units.
  void paintTarget(toolkit::Canvas& canvas, double unit) const;
  // The tool strip and the painted pen or eraser cursor, in local (page-area) pixels.
  void paintCursor(toolkit::Canvas& canvas) const;

  // The tool strip along the bottom of the page area: the four tools, the eraser's two modes
  // and "Hand and mouse draw too", until the editor's tool bar offers them.
  enum class StripAction { pen, highlighter, eraser, lasso, eraseLines, rubOut, handDraws };
  struct StripItem {
    StripAction action;
    std::string label;  // shown only
    toolkit::Rect rect;
    bool selected = false;
  };
  std::vector<StripItem> strip() const;
  bool showStrip = true;
  // Pressing "Pen" while the pen is already the tool opens the pen panel at that button.
  std::function<void(const toolkit::Rect& anchor)> openPenPanel;
  // Fills a stored stroke's outline, from a cache of outlines built once per stroke.
  void paintStroke(toolkit::Canvas& canvas, const notes::Stroke& stroke) const;

  // Time stamps of the last stylus and touch events (µs), for palm rejection.
  std::int64_t lastPenAt() const { return lastPenAt_; }

 private:
  struct Press {
    std::int64_t time;
    toolkit::Point at;
  };
  struct LastTap {
    std::int64_t time;
    int count;
    toolkit::Point at;
  };
  struct LassoDragState {
    LassoDrag drag;
    bool moved = false;
  };

  bool stripPointer(const toolkit::PointerEvent& e);
  void pressStrip(StripAction action);
  bool isPen(const toolkit::PointerEvent& e) const;
  bool penIsNear(std::int64_t t) const { return t - lastPenAt_ < 1000000; }
  toolkit::Point toCanvas(toolkit::Point local) const;
  bool onPaper(toolkit::Point page) const;
  void add(const toolkit::PointerEvent& e);
  std::optional<notes::Stroke> inkTo(std::optional<toolkit::Point> extra) const;
  void eraseAt(toolkit::Point page);
  void dropLive();
  bool tapWithTool(const toolkit::PointerEvent& e, toolkit::Point local, bool placeCaret);
  void navTap(const toolkit::PointerEvent& e, toolkit::Point local);
  void bump();
  // Repaints where the live stroke changed since the last paint: its samples from `from` on
  // (with the stretch whose smoothing and tapered end a new sample moves), and the tail and
  // prediction it showed before.
  void bumpWet(size_t from);
  // A rectangle in the target page's units, in local pixels.
  toolkit::Rect toLocal(const toolkit::Rect& page) const;
  // Where the painted cursor was and goes, in local pixels.
  static toolkit::Rect cursorArea(toolkit::Point a, toolkit::Point b);

  void holdWatch(const toolkit::PointerEvent& e);
  void snapLook();
  void snapTick();
  void snapApply(double elapsed);
  void snapStop();
  void glideTo(double t);

  void lassoDown(const toolkit::PointerEvent& e, toolkit::Point p);
  void lassoMove(const toolkit::PointerEvent& e);
  void lassoUp(const toolkit::PointerEvent& e);
  toolkit::Cursor lassoCursor(toolkit::Point p) const;
  toolkit::Rect pageBounds() const;
  void updateCursor(const toolkit::PointerEvent& e);

  void coastTick();
  void startTicker();
  void zoomed();

  PenView& view_;
  PenPages& pages_;
  InkTarget& ink_;
  TextBoxTools& boxes_;
  PictureTools& pictures_;
  PdfTextTools& pdfText_;
  PageTextTools& pageText_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Routing.
  std::int64_t lastPenAt_ = -86'400'000'000;
  std::int64_t lastTouchAt_ = -86'400'000'000;
  std::set<int> swallowed_;
  std::set<int> pointers_;
  std::vector<std::pair<int, toolkit::Point>> touchAt_;
  std::map<int, Press> pressAt_;
  std::optional<LastTap> lastTap_;
  // A press on a canvas page that may still become the tap that opens it.
  struct MapPress {
    std::int64_t time;
    const void* page;
    int pointer;
    toolkit::Point at;
  };
  std::optional<MapPress> canvasPress_;
  // The pointer dragging a picture, and the PDF character a mouse drag selects from.
  std::optional<int> picPointer_;
  std::optional<std::int64_t> selAnchor_;
  bool erasing_ = false;
  bool marking_ = false;
  bool erasedAny_ = false;
  std::optional<notes::Stroke> rubbed_;
  struct Velocity;
  std::unique_ptr<Velocity> velocity_;
  std::optional<toolkit::Point> hoverAt_;
  std::optional<toolkit::Point> cursorAt_;
  toolkit::Cursor cursor_ = toolkit::Cursor::Text;

  // The live stroke.
  std::optional<notes::Stroke> live_;
  const void* livePage_ = nullptr;
  std::unique_ptr<InkModel> model_;
  size_t committed_ = 0;
  std::optional<toolkit::Point> predicted_;
  std::uint64_t predictTimer_ = 0;
  std::optional<toolkit::Point> lastGlobal_;
  std::int64_t lastPointAt_ = 0;
  int inkTick_ = 0;
  // The live stroke's widest width so far, and the page-unit area of its tail painted last.
  double liveWidest_ = 0;
  std::optional<toolkit::Rect> wetShown_;
  // The live outline, built piece by piece as the stroke grows (see pen_tools.cc).
  struct WetOutline;
  std::unique_ptr<WetOutline> wet_;

  // Snapping.
  bool snapped_ = false;
  toolkit::Point holdAt_;
  std::uint64_t holdTimer_ = 0;
  std::optional<SnapHint> snapHint_;
  int snapSerial_ = 0;
  std::int64_t snapStartUs_ = 0;
  std::uint64_t snapTimer_ = 0;

  // Lasso.
  std::optional<LassoIds> lasso_;
  const void* lassoPage_ = nullptr;
  std::optional<std::vector<notes::Point>> lassoPath_;
  std::optional<int> lassoPointer_;
  std::optional<LassoDragState> lassoDrag_;
  std::optional<LassoXf> lassoXf_;
  std::set<std::string> lassoHidden_;

  // Gestures.
  enum class Coast { none, glide, fling };
  Coast coast_ = Coast::none;
  toolkit::Point glideLeft_;
  std::int64_t coastStartUs_ = 0, coastLastUs_ = 0;
  toolkit::Point flingFrom_, flingVelocity_;
  std::uint64_t coastTimer_ = 0;
  double padScale_ = 1;
  bool padZooming_ = false;
  bool padActive_ = false;
  std::vector<std::pair<std::int64_t, toolkit::Point>> padSamples_;

  std::optional<int> stripPress_;
  std::optional<StripAction> stripItem_;

  struct OutlineCache;
  std::unique_ptr<OutlineCache> outlines_;
};

// An editor state playing pen input's roles; repaint and cursor go to the view showing it.
// Without the editor view (state-only tests, benchmarks) it offers no page tools.
class EditorPenRoles {
 public:
  virtual ~EditorPenRoles() = default;
  virtual PenRoles roles() = 0;
};
std::unique_ptr<EditorPenRoles> editorPenRoles(InkPageState& state, std::function<void()> repaint,
                                               std::function<void(toolkit::Cursor)> setCursor);

}  // namespace vellumor::editor
