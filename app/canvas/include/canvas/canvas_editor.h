// The full-screen canvas editor: header, the canvas surface with its scene and overlay, the
// selection tool bar, zoom and history controls, the add bar and the inline text fields.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "canvas/canvas.h"
#include "canvas/canvas_editor_state.h"
#include "canvas/canvas_paint.h"
#include "toolkit/animation.h"
#include "toolkit/text_field.h"
#include "toolkit/timer.h"
#include "toolkit/view.h"
#include "toolkit/views.h"

namespace vellumor::canvas {

class CanvasSurface;

class CanvasEditor : public toolkit::View, private CanvasPlatform {
 public:
  // onChanged gets a fresh copy after every recorded change, undo and redo.
  CanvasEditor(const CanvasDoc& doc, std::string title, std::function<void(const CanvasDoc&)> onChanged,
               Color accent);
  ~CanvasEditor() override;

  CanvasEditorState& state() { return *state_; }
  // The control with this stable key ("canvas:back", "canvas-toolbar", ...), or null.
  toolkit::View* find(const std::string& key) const;
  // Leaves the editor: finishes an open edit, then pops the route.
  void leave();
  // Records the card, group or label being typed, as leaving would, without leaving: the note
  // calls it before it saves on closing. The destructor does it too.
  void finishEdit();
  // False once the editor is gone.
  std::shared_ptr<const bool> alive() const { return alive_; }
  // Tests drive the platform parts the desktop would give.
  void setHeldKeys(HeldKeys keys) { held_ = keys; }
  void setClockForTests(std::function<double()> nowMs) { clock_ = std::move(nowMs); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onKey(const toolkit::KeyEvent& e) override;

 private:
  friend class CanvasSurface;
  // CanvasPlatform
  HeldKeys heldKeys() const override { return held_; }
  double nowMs() const override;
  bool animationsOff() const override;
  double cardTextHeight(const std::string& text, double width) const override;
  void writeClipboard(const std::string& text) override;
  void readClipboard(std::function<void(std::optional<std::string>)> done) override;
  void startPressTimer(int ms, std::function<void()> fn) override;
  void cancelPressTimer() override;
  void startGlideTicks() override;
  void stopGlideTicks() override;
  void contextMenu(Point local, Point global) override;
  void focusField() override;
  void focusCanvas() override;

  void rebuild();
  void repaint();
  void buildControls();
  void buildEditorBox();
  void fieldChanged();
  std::unique_ptr<toolkit::View> keyed(const std::string& key, std::unique_ptr<toolkit::View> v);

  std::string title_;
  Color accent_;
  std::unique_ptr<CanvasEditorState> state_;
  HeldKeys held_;
  std::function<double()> clock_;
  toolkit::Stack* stack_ = nullptr;
  toolkit::Stack* overlays_ = nullptr;
  std::string boxFor_;
  toolkit::View* toolbarView_ = nullptr;
  CanvasSurface* surface_ = nullptr;
  toolkit::View* controls_ = nullptr;
  toolkit::TextView* zoomText_ = nullptr;
  toolkit::TextField* field_ = nullptr;
  std::shared_ptr<toolkit::TextEditingController> fieldController_;
  bool syncingField_ = false;
  bool closing_ = false;  // in the destructor: no rebuilding or focusing any more
  std::map<std::string, toolkit::View*> keys_;
  toolkit::Timer pressTimer_;
  toolkit::Ticker glide_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int keyObserver_ = 0;
  std::string toolbarKey_;
  std::unique_ptr<toolkit::AnimationController> toolbarIn_;
};

// The note editor's entry: pushes the canvas editor on the nearest navigator; the editor
// pushed, or null without a navigator.
CanvasEditor* openCanvasEditor(toolkit::View* context, const CanvasDoc& doc, const std::string& noteTitle,
                      std::function<void(const CanvasDoc&)> onChanged, Color accent);

}  // namespace vellumor::canvas
