// The canvas editor's state: its own copy of the document, the selection, inline edits, the
// undo journal of file texts, the viewport with its glide and the pointer gesture machine.
// Everything runs on the UI thread; the platform (clipboard, timers, frame ticks, keyboard
// state, text measuring) comes in through CanvasPlatform so the state runs headless in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/edge_geom.h"

namespace vellumor::canvas {

struct HeldKeys {
  bool ctrl = false;  // Control or Meta
  bool shift = false;
  bool alt = false;
  bool space = false;
};

class CanvasPlatform {
 public:
  virtual ~CanvasPlatform() = default;
  virtual HeldKeys heldKeys() const { return {}; }
  virtual double nowMs() const = 0;
  virtual bool animationsOff() const { return false; }
  // Height of the card text laid out at the given width (the card text style).
  virtual double cardTextHeight(const std::string& text, double width) const = 0;
  virtual void writeClipboard(const std::string& text) { (void)text; }
  // Calls back later (or at once) with the clipboard's plain text, or none.
  virtual void readClipboard(std::function<void(std::optional<std::string>)> done) {
    done(std::nullopt);
  }
  // One-shot timer; a new start replaces the pending one.
  virtual void startPressTimer(int ms, std::function<void()> fn) = 0;
  virtual void cancelPressTimer() = 0;
  // Frame ticks for the glide: the platform calls glideStep(elapsed) until stopGlideTicks.
  virtual void startGlideTicks() = 0;
  virtual void stopGlideTicks() = 0;
  virtual void contextMenu(Point local, Point global) { (void)local, (void)global; }
  virtual void focusField() {}
  virtual void focusCanvas() {}
};

class CanvasView {
 public:
  double scale = 1;
  Point offset;
  Point toScreen(Point p) const { return p * scale + offset; }
  Point toCanvas(Point p) const { return {(p.x - offset.x) / scale, (p.y - offset.y) / scale}; }
  CRect rectToScreen(const CRect& r) const {
    Point a = toScreen({r.left, r.top}), b = toScreen({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
  }
};

enum class Mode {
  none, pan, pendingEmpty, pendingCard, pendingEdge, touchCard, move, resize, connect,
  reconnect, marquee, pinch
};

enum class DeviceKind { mouse, touch, stylus };

struct PointerInput {
  int pointer = 0;
  DeviceKind kind = DeviceKind::mouse;
  Point position;        // surface-local screen pixels
  Point global;          // for menus
  uint32_t buttons = 1;  // 1 primary, 2 secondary, 4 middle
  bool cancel = false;
};

class CanvasEditorState {
 public:
  CanvasEditorState(const CanvasDoc& doc, std::function<void(const CanvasDoc&)> onChanged,
                    CanvasPlatform& platform, uint32_t accent = 0xFF4F7CF7);

  // ---- Rebuild and repaint signals for the screen.
  std::function<void()> onRebuild;  // the document, selection or edit changed
  std::function<void()> onRepaint;  // only the overlay or view changed

  // ---- Document and journal.
  CanvasDoc doc;
  uint32_t accent;
  std::vector<std::string> journal;
  std::size_t journalAt = 0;
  int repaint = 0;

  // ---- Selection and edits.
  std::vector<std::string> selection;  // insertion-ordered set
  std::optional<std::string> selectedEdge;
  std::optional<std::string> editing;
  std::optional<std::string> labelEdge;
  bool editingGroup = false;
  std::set<std::string> fresh;
  std::optional<std::string> panel;  // "colour", "direction"
  // The inline field's text; fieldSelectAll tells the screen how to place the caret.
  std::string field;
  bool fieldSelectAll = false;

  // ---- Viewport.
  CanvasView view;
  double width = 0, height = 0;  // surface size
  bool fitted = false;

  // ---- Gestures.
  Mode mode = Mode::none;
  int pointer = -1;
  DeviceKind kind = DeviceKind::mouse;
  Point downAt, lastAt, downGlobal;
  std::optional<std::string> pressCard, pressEdge;
  bool pressWasSelected = false;
  std::vector<std::pair<std::string, CRect>> moveStart;
  CRect resizeStart;
  int resizeEdges = 0;
  std::optional<std::string> linkFrom;
  CSide linkFromSide = CSide::right;
  Point linkEnd;
  std::optional<std::string> linkTo;
  std::optional<CSide> linkToSide;
  bool linkMovesFrom = false;
  std::optional<CRect> marquee;
  std::vector<std::string> marqueeBase;
  std::vector<std::pair<Point, Point>> guides;
  std::vector<std::pair<int, Point>> touches;
  double pinchDistance = 1, pinchScale = 1;
  Point pinchAnchor;
  bool padZooming = false;
  double padScale = 1;
  double tapTime = -1e18;
  Point tapAt;
  std::optional<std::string> tapTarget;
  std::optional<std::string> hoverCard;
  std::optional<CSide> hoverSide;
  std::optional<Point> hoverAt;
  enum class CursorKind { basic, grabbing, precise, ew, ns, nwse, nesw };
  CursorKind cursor = CursorKind::basic;

  // ---- Commands.
  void push();
  void changed();
  void bumpRepaint();
  void startEdit(const std::string& id);
  void startLabelEdit(const std::string& id);
  void finishEdit();
  void typed(const std::string& text);
  CNode* addCard(Point p, bool edit = true, const std::string& text = "");
  void addGroup(std::optional<CRect> around = std::nullopt);
  void groupSelection();
  void duplicate();
  void copy(bool cut = false);
  void paste();
  void insert(const CanvasDoc& source, Point at);
  void removeSelection();
  void selectAll();
  void setColour(std::optional<std::string> colour);
  void setDirection(bool fromArrow, bool toArrow);
  void toFront(const std::string& id);
  void undo();
  void redo();
  void gotoEntry(std::size_t index);
  bool canUndo() const { return journalAt >= 1; }
  bool canRedo() const { return journalAt + 1 < journal.size(); }
  bool isSelected(const std::string& id) const;

  // ---- Viewport commands.
  void setView(Point offset, double scale);
  void zoomBy(double factor);
  void resetZoom();
  void fit();
  void zoomToSelection();
  void fitTo(std::optional<CRect> r, bool glide = true, double maxScale = 1.0);
  void glideTo(Point offset, double scale, bool glide = true);
  void glideStep(double elapsedSeconds);
  bool gliding() const { return gliding_; }
  void stopGlide();
  // A wheel or scroll step in logical pixels at a surface point.
  void onSignal(Point position, double dx, double dy);
  // Called at every layout of the surface; schedules the first fit.
  void setSize(double w, double h);
  // The screen runs this after the frame that first had a real size.
  void firstFit();

  // ---- Pointer gestures.
  void onDown(const PointerInput& e);
  void onMove(const PointerInput& e);
  void onUp(const PointerInput& e);
  void onHover(const PointerInput& e);
  void onLeave();
  void padStart();
  void padMove(Point position, Point panDelta, double scale);

  // ---- Hit tests.
  std::optional<std::string> nodeAt(Point p, const std::optional<std::string>& except = {},
                                    double slop = 0) const;
  std::optional<std::string> edgeAt(Point p) const;
  std::vector<std::string> dotCards() const;
  std::optional<std::pair<std::string, CSide>> dotAt(Point q) const;
  std::optional<std::pair<std::string, int>> resizeAt(Point q) const;
  static CRect groupLabelRect(const CNode& group);
  std::optional<EdgeGeom> geom(const CEdge& e) const { return geomOf(doc, e); }

  // ---- Moving and resizing.
  void startMove();
  std::vector<std::string> carried(const std::vector<std::string>& ids) const;
  void moveTo();
  Point snap(const std::vector<CRect>& moving, const std::set<std::string>& excluded);
  void resizeTo();

  // ---- Keys and menu. Returns whether the key was handled.
  struct Key {
    uint32_t keyval = 0;    // X keysym
    uint32_t hidUsage = 0;  // physical position, 0 when unknown
    bool ctrl = false, shift = false;
    bool repeat = false;
  };
  bool onKey(const Key& key);
  struct MenuEntry {
    std::string value, text;
    uint32_t icon;
  };
  // Selects what lies under the point and gives the menu's entries.
  std::vector<MenuEntry> openContextMenu(Point local);
  void runMenuChoice(const std::string& value);

  // What the screen shows while a connection is drawn, or none.
  std::optional<EdgeGeom> connectionPreview() const;
  // The surface rectangle the tool bar sits against, or none.
  std::optional<CRect> selectionBox() const;

 private:
  HeldKeys keys() const { return platform_.heldKeys(); }
  bool spaceHeld() const { return !editing && !labelEdge && keys().space; }
  void select(const std::string& id);
  void unselect(const std::string& id);
  double dragThreshold() const { return kind == DeviceKind::touch ? 8 : 4; }
  bool isDouble(Point position, const std::string& target);
  void dropArrow(Point p);
  void dropReconnect();
  void marqueeTo(Point p);
  void startPinch();
  void pinch();
  void pan(Point by);
  CanvasDoc selectionDoc() const;
  Point centre() const { return {width / 2, height / 2}; }

  std::function<void(const CanvasDoc&)> onChanged_;
  CanvasPlatform& platform_;
  bool gliding_ = false;
  double glideFromScale_ = 1, glideToScale_ = 1;
  Point glideFromOffset_, glideToOffset_;
  double glideSeconds_ = 0;
  Point menuAt_;
  std::optional<std::string> menuCard_, menuEdge_;
};

}  // namespace vellumor::canvas
