// Pen input: pointer routing (stylus, eraser end, mouse, touch, touch pad), the live stroke
// with its motion model and snapping, the eraser, the lasso, and the scroll, zoom, fling and
// glide gestures of the note editor's page area.
//
// One `PenInput` per editor, used on the UI thread only. It reaches the editor's state only
// through the roles of `PenRoles` (pen_roles.h), so recorded event scripts can be replayed
// through it in tests exactly as devices deliver them. Positions of events are local
// (page-area pixels); page points are the target page's units
// (screen = (page + page origin) * scale + offset).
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
#include "editor/pen_roles.h"
#include "notes/document.h"
#include "toolkit/canvas.h"
#include "toolkit/events.h"

namespace vellumor::editor {

class InkPageState;

enum class Tool { pen, highlighter, eraser, lasso };

struct PenStyleValues {
  double size = 2.2;      // 0.5 .. 20
  bool pressure = true;
  double marker = 14;     // 4 .. 40
  bool snap = true;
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
