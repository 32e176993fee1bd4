/*
 * Builds the canvas editing screen: a header, a surface that draws the scene, and a layer of
 * floating controls above it. CanvasSurface translates pointer, scroll, pinch and key events for
 * CanvasEditorState, which owns the document and the mode and calls back through onRepaint and
 * onRebuild. A repaint only moves and redraws what exists, while a rebuild discards the controls
 * and makes them anew from the state; the surface itself stays. CanvasEditor also serves the state
 * as its platform for clipboard, timers, text measuring and focus. Callbacks that can outlast the
 * editor check alive_, and closing_ stops view work during destruction.
 */
#include "canvas/canvas_editor.h"

#include <chrono>
#include <cmath>

#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_menu.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"

namespace vellumor::canvas {

using shell::Ds;
using toolkit::Canvas;
using toolkit::Constraints;
using toolkit::Paint;
using toolkit::Rect;
using toolkit::Size;
using toolkit::View;

namespace {

constexpr Color kInk{0xFF171A1F};
constexpr Color kLine{0xFFE7EBF0};
constexpr Color kDisabled{0xFFD5DBE3};

Color deskFor(Color accent) { return shell::mix(Color(0xFFF3F5F7), accent, 0.06); }

// Shared by the card's text field and cardTextHeight, so that measured heights match what the
// field shows. Change it in one place only.
toolkit::TextStyle cardFieldStyle() {
  toolkit::TextStyle s;
  s.family = "Nunito";
  s.size = 16;
  s.lineHeight = 1.45;
  s.weight = 500;
  s.variations = "wght=500";
  s.color = kInk;
  return s;
}

// Frames of the floating controls: white, hairline border, rounded, with a shadow.
std::unique_ptr<View> floatingFrame(std::unique_ptr<View> content, bool popup) {
  toolkit::Decoration d = toolkit::Decoration::filled(toolkit::colors::kWhite, 12);
  d.borderColor = kLine;
  d.borderWidth = 1;
  d.shadows = {popup ? toolkit::BoxShadow{Color(0x1F171A1F), 28, {0, 10}, 0}
                     : toolkit::BoxShadow{Color(0x14171A1F), 18, {0, 6}, 0}};
  return std::make_unique<toolkit::BoxView>(d, std::move(content), toolkit::Insets::all(2));
}

std::unique_ptr<View> iconButton(char32_t icon, const std::string& label, std::function<void()> tap,
                                 Color colour, double size) {
  return std::make_unique<shell::DsIconButton>(shell::Icon{icon}, label, std::move(tap), colour, size);
}

// A small toolkit view whose only job is to paint a header bar behind its content.
class HeaderBar : public View {
 public:
  HeaderBar(Color accent, std::unique_ptr<View> row) : accent_(accent) { addChild(std::move(row)); }

 protected:
  // The bar is 56 units plus the 3 of the accent stripe, 59 in all, and the row starts below the
  // stripe at y 3.
  Size onLayout(const Constraints& c) override {
    Size s = childAt(0)->layout(Constraints{c.maxWidth, c.maxWidth, 0, kHeight});
    (void)s;
    childAt(0)->setPosition({8, 3});
    return {c.maxWidth, kHeight + 3};
  }
  void onPaint(Canvas& canvas) override {
    Size s = size();
    // White goes first, as the stripe and the bottom line are drawn over it.
    canvas.drawRect({0, 0, s.width, s.height}, Paint::fill(toolkit::colors::kWhite));
    canvas.drawRect({0, 0, s.width, 3}, Paint::fill(accent_));
    canvas.drawRect({0, s.height - 1, s.width, 1}, Paint::fill(kLine));
  }

 private:
  static constexpr double kHeight = 56;
  Color accent_;
};

toolkit::Cursor cursorOf(CanvasEditorState::CursorKind k) {
  using K = CanvasEditorState::CursorKind;
  switch (k) {
    case K::grabbing: return toolkit::Cursor::Grabbing;
    case K::precise: return toolkit::Cursor::Crosshair;
    case K::ew: return toolkit::Cursor::ResizeEW;
    case K::ns: return toolkit::Cursor::ResizeNS;
    case K::nwse: return toolkit::Cursor::ResizeNWSE;
    case K::nesw: return toolkit::Cursor::ResizeNESW;
    case K::basic: return toolkit::Cursor::Default;
  }
  return toolkit::Cursor::Default;
}

DeviceKind deviceOf(toolkit::PointerKind k) {
  switch (k) {
    case toolkit::PointerKind::Touch: return DeviceKind::touch;
    case toolkit::PointerKind::Stylus:
    // The eraser end of a pen is handled as a stylus.
    case toolkit::PointerKind::Eraser: return DeviceKind::stylus;
    case toolkit::PointerKind::Mouse: return DeviceKind::mouse;
  }
  return DeviceKind::mouse;
}

// Overlay children let presses through wherever they draw nothing.
std::unique_ptr<toolkit::Positioned> placed(std::unique_ptr<View> child, std::optional<double> left,
                                            std::optional<double> top, std::optional<double> right = {},
                                            std::optional<double> bottom = {}) {
  auto p = std::make_unique<toolkit::Positioned>(std::move(child), left, top, right, bottom);
  p->setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  return p;
}

// Removed views may be the ones whose handler is running: keep them until the next frame.
void retireChildren(View* parent) {
  while (parent->childCount()) toolkit::Host::instance().retire(parent->removeChild(parent->childAt(parent->childCount() - 1)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The surface: scene under the view transform, the overlay on top, and all canvas input.

class CanvasSurface : public View {
 public:
  explicit CanvasSurface(CanvasEditor& editor) : ed_(editor), appear_([this](double) { markNeedsPaint(); }) {
    // The field box follows the card under pan and zoom and may reach past the surface, so it is
    // clipped.
    setClipsChildren(true);
    // The surface must be able to hold the focus for canvas keys to arrive at onKey.
    setFocusable(true);
  }
  // The ticker's callback uses this view, so it must not tick after the view is gone.
  ~CanvasSurface() override { appear_.stop(); }

  // Replaces whatever box is shown; a null box just removes it. The place is in canvas units, not
  // screen pixels.
  void setEditorBox(std::unique_ptr<View> box, CRect place) {
    retireChildren(this);
    boxPlace_ = place;
    if (box) addChild(std::move(box));
    markNeedsLayout();
  }
  // Moves the box without replacing it, which leaves the field inside with its focus and caret.
  void movePlace(CRect place) {
    boxPlace_ = place;
    markNeedsLayout();
  }
  bool hasBox() const { return childCount() > 0; }
  // Pan and zoom need no new layout: the box is laid out in canvas units, and only its position
  // and transform depend on the view.
  void viewChanged() {
    if (childCount()) placeBox();
    markNeedsPaint();
  }

 protected:
  Size onLayout(const Constraints& c) override {
    Size s = c.biggest();
    // An unbounded parent gives an infinite size, which the fit and the view transform could not
    // use.
    if (!std::isfinite(s.width)) s.width = 800;
    if (!std::isfinite(s.height)) s.height = 600;
    CanvasEditorState& st = ed_.state();
    st.setSize(s.width, s.height);
    // The first fit waits for a real size, and setSize must come before it. The fitted flag keeps
    // later layouts from moving a view the user has changed.
    if (!st.fitted && s.width > 0 && s.height > 0) st.firstFit();
    if (childCount()) {
      // The box gets its unzoomed size and placeBox scales it, so a card 250 wide covers 500
      // pixels at scale 2 and its text wraps the same at each zoom.
      childAt(0)->layout(Constraints::tight({boxPlace_.width(), boxPlace_.height()}));
      placeBox();
    }
    return s;
  }

  void onPaint(Canvas& canvas) override {
    CanvasEditorState& st = ed_.state();
    canvas.save();
    canvas.clipRect(bounds());
    // This inner save holds only the pan and zoom. It is restored before paintOverlay, which draws
    // in surface coordinates, while the outer clip covers both.
    canvas.save();
    canvas.translate(st.view.offset.x, st.view.offset.y);
    canvas.scale(st.view.scale, st.view.scale);
    // Declared out here because scene.doc may point at it until paintScene is done.
    CanvasDoc reconnectCopy;
    SceneInput scene;
    scene.doc = &st.doc;
    if (st.mode == Mode::reconnect && st.selectedEdge) {
      reconnectCopy = st.doc;
      // The edge being reconnected is left out of a copy, so its old line is not drawn beside the
      // preview and the real document stays unchanged.
      std::erase_if(reconnectCopy.edges, [&](const CEdge& e) { return e.id == *st.selectedEdge; });
      scene.doc = &reconnectCopy;
    }
    scene.selectedEdge = st.selectedEdge;
    scene.editingId = st.editing;
    scene.labelEdge = st.labelEdge;
    scene.preview = st.connectionPreview();
    // Cards count as lifted only during a move; at other times the set stays empty.
    if (st.mode == Mode::move) scene.lifted = {st.selection.begin(), st.selection.end()};
    scene.accent = Color(st.accent);
    scene.appearing = appearing();
    paintScene(canvas, scene, texts_);
    canvas.restore();
    paintOverlay(canvas, st);
    canvas.restore();
  }

  // Translates the event, refreshes the held modifiers and only then calls the state, so that
  // held_ already fits the event being handled. Each phase ends by taking over the cursor the
  // state chose.
  bool onPointer(const toolkit::PointerEvent& e) override {
    CanvasEditorState& st = ed_.state();
    PointerInput in;
    in.pointer = e.pointerId;
    in.kind = deviceOf(e.kind);
    in.position = e.position;
    in.global = toRoot(e.position);
    in.buttons = 0;
    if (e.buttons & toolkit::kPrimaryButton) in.buttons |= 1;
    if (e.buttons & toolkit::kSecondaryButton) in.buttons |= 2;
    if (e.buttons & toolkit::kMiddleButton) in.buttons |= 4;
    // A press may come without button bits. They are then taken from the button number: 3 gives 2
    // (secondary), 2 gives 4 (middle) and any other gives 1 (primary).
    if (e.phase == toolkit::PointerPhase::Down && in.buttons == 0) in.buttons = e.button == 3 ? 2 : e.button == 2 ? 4 : 1;
    ed_.held_.shift = e.modifiers & toolkit::kShift;
    // The Super key counts as Ctrl here, as it does in onScroll and onKey.
    ed_.held_.ctrl = e.modifiers & (toolkit::kControl | toolkit::kSuper);
    ed_.held_.alt = e.modifiers & toolkit::kAlt;
    switch (e.phase) {
      case toolkit::PointerPhase::Down:
        // With an edit open the field keeps the focus and the state decides what the press does.
        // Asking before onDown means that any focus change made there has the last word.
        if (!hasFocus() && !st.editing && !st.labelEdge) requestFocus();
        st.onDown(in);
        break;
      case toolkit::PointerPhase::Move: st.onMove(in); break;
      case toolkit::PointerPhase::Up: st.onUp(in); break;
      case toolkit::PointerPhase::Cancel:
        // A cancelled pointer takes the same way as a release, with the flag telling the state
        // that it was no real one.
        in.cancel = true;
        st.onUp(in);
        break;
      case toolkit::PointerPhase::Hover: st.onHover(in); break;
      case toolkit::PointerPhase::Leave: st.onLeave(); break;
    }
    // Read after the handler above, which may have changed it.
    setCursor(cursorOf(st.cursor));
    return true;
  }
  void onHoverChanged(bool inside) override {
    if (!inside) ed_.state().onLeave();
  }
  bool onScroll(const toolkit::ScrollEvent& e) override {
    // The modifiers are refreshed before onSignal, as in onPointer. A wheel delta of 1 then
    // becomes 100, a smooth delta of 1.5 becomes 30.
    ed_.held_.shift = e.modifiers & toolkit::kShift;
    ed_.held_.ctrl = e.modifiers & (toolkit::kControl | toolkit::kSuper);
    // Wheel notches become about 100 logical pixels; touch-pad motion is already fine-grained.
    double k = e.smooth ? 20 : 100;
    ed_.state().onSignal(e.position, e.deltaX * k, e.deltaY * k);
    return true;
  }
  bool onGesture(const toolkit::GestureEvent& e) override {
    // Other gestures are declined so that they can go elsewhere. For a pinch the end phase needs
    // no work but is still consumed.
    if (e.kind != toolkit::GestureKind::Pinch) return false;
    CanvasEditorState& st = ed_.state();
    if (e.phase == toolkit::GesturePhase::Begin) st.padStart();
    else if (e.phase == toolkit::GesturePhase::Update) st.padMove(e.position, e.delta, e.scale);
    return true;
  }
  bool onKey(const toolkit::KeyEvent& e) override { return ed_.onKey(e); }
  // Empty canvas must take presses too, as panning, marquees and double-clicks start there.
  bool hitSelf(toolkit::Point) const override { return true; }

 private:
  // Needs a child; both callers check childCount first. Position and scale come from the same view
  // that onPaint applies to the scene, so the field stays on its card.
  void placeBox() {
    CanvasEditorState& st = ed_.state();
    View* box = childAt(0);
    box->setPosition(st.view.toScreen({boxPlace_.left, boxPlace_.top}));
    box->setTransform(toolkit::Matrix4::scaling(st.view.scale, st.view.scale));
  }

  // Gives the entrance progress of fresh nodes by id, from 0 to below 1. A node first painted 0.03
  // s ago has 0.25, as the entrance takes 0.12 s; a finished one is left out of the map.
  std::map<std::string, double> appearing() {
    CanvasEditorState& st = ed_.state();
    double now = ed_.nowMs() / 1000;
    std::map<std::string, double> out;
    std::set<std::string> present;
    bool running = false;
    for (const CNode& n : st.doc.nodes) {
      if (!st.fresh.count(n.id)) continue;
      present.insert(n.id);
      auto it = started_.find(n.id);
      // The clock starts at a node's first paint, not when it was added, so no part of the
      // entrance is missed.
      if (it == started_.end()) it = started_.emplace(n.id, now).first;
      double v = std::clamp((now - it->second) / 0.12, 0.0, 1.0);
      if (v < 1) {
        out[n.id] = v;
        running = true;
      }
    }
    // A card that left the scene plays again when undo or redo brings it back.
    std::erase_if(started_, [&](const auto& kv) { return !present.count(kv.first); });
    // Each tick asks for a repaint, which calls this method again. That loop lasts only while some
    // node is unfinished, so an idle canvas draws no frames for it.
    if (running && !appear_.isActive()) appear_.start();
    if (!running && appear_.isActive()) appear_.stop();
    return out;
  }

  CanvasEditor& ed_;
  TextCache texts_;
  // In canvas units; placeBox turns it into a screen position.
  CRect boxPlace_;
  // Time of first paint in seconds, by node id. Finished nodes stay listed while present, or their
  // entrance would start again.
  std::map<std::string, double> started_;
  toolkit::Ticker appear_;
};

// A colour dot's disc: 22 across, 24 while hovered, easing between them over 120 ms.
class ColourDisc final : public toolkit::View {
 public:
  ColourDisc(Color fill, Color border, double borderWidth)
      : fill_(fill), border_(border), borderWidth_(borderWidth), grow_(Ds::motion(0.12)) {
    // The disc takes no presses itself, so that they reach the pressable around it.
    setHitTestMode(toolkit::HitTestMode::None);
    grow_.addListener([this] { markNeedsPaint(); });
  }
  void setHovered(bool hovered) { grow_.animateTo(hovered ? 1 : 0); }
  double radius() const { return grow_.lerp(11, 12); }

 protected:
  // Asks for 36 x 44, more than the disc needs, which gives the dot a larger area to press.
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.constrain({36, 44}); }
  void onPaint(Canvas& c) override {
    const Point m{size().width / 2, size().height / 2};
    c.drawCircle(m, radius(), Paint::fill(fill_));
    c.drawCircle(m, radius(), Paint::stroke(border_, borderWidth_));
  }

 private:
  Color fill_, border_;
  double borderWidth_;
  toolkit::AnimationController grow_;
};

// ---------------------------------------------------------------------------------------------

CanvasEditor::CanvasEditor(const CanvasDoc& doc, std::string title,
                           std::function<void(const CanvasDoc&)> onChanged, Color accent)
    : title_(std::move(title)), accent_(accent), glide_([this](double elapsed) { state_->glideStep(elapsed); }) {
  // The state must exist before the callbacks, the listener and rebuild() below, which all use it.
  // The glide ticker set up earlier also reaches for it, but does nothing until started.
  state_ = std::make_unique<CanvasEditorState>(doc, std::move(onChanged), static_cast<CanvasPlatform&>(*this), accent.argb);
  state_->onRebuild = [this] { rebuild(); };
  state_->onRepaint = [this] { repaint(); };
  fieldController_ = std::make_shared<toolkit::TextEditingController>();
  // Reports typing to the state. The one controller serves each field made later, so this listener
  // is added only once.
  fieldController_->addListener([this] { fieldChanged(); });

  auto column = std::make_unique<toolkit::Column>();
  column->setCrossAlign(toolkit::CrossAlign::Stretch);
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(keyed("canvas:back", iconButton(0xE138, "Back to the note", [this] { leave(); }, kInk, 22)));
  row->add(std::make_unique<toolkit::SizedBox>(4, 0));
  toolkit::ParagraphStyle one;
  one.maxLines = 1;
  one.ellipsis = true;
  auto titleView = std::make_unique<toolkit::TextView>(toolkit::toUtf16(title_), Ds::title(Ds::deep(accent_)), one);
  row->add(toolkit::expanded(std::move(titleView)));
  column->add(std::make_unique<HeaderBar>(accent_, std::move(row)));
  auto stack = std::make_unique<toolkit::Stack>();
  stack->setExpand(true);
  // Only a borrowed pointer: the view tree owns the stack, and rebuild() adds the surface and
  // overlays to it.
  stack_ = stack.get();
  column->add(toolkit::expanded(std::move(stack)));
  addChild(std::move(column));

  // Watching at the host catches modifier keys even while a field or nothing on the canvas has the
  // focus. Pointer events correct shift, ctrl and alt as well, but the space state comes from here
  // alone.
  keyObserver_ = toolkit::Host::instance().addKeyObserver([this, alive = alive_](const toolkit::KeyEvent& e) {
    if (!*alive) return;
    bool down = e.phase == toolkit::KeyPhase::Down;
    if (e.keyval == toolkit::keys::kSpace) held_.space = down;
    if (e.keyval == 0xffe1 || e.keyval == 0xffe2) held_.shift = down;
    if (e.keyval == 0xffe3 || e.keyval == 0xffe4 || e.keyval == 0xffe7 || e.keyval == 0xffe8) held_.ctrl = down;
    if (e.keyval == 0xffe9 || e.keyval == 0xffea) held_.alt = down;
  });
  // Comes last, since the first rebuild creates the surface and overlays and needs the stack, the
  // state and the field controller.
  rebuild();
}

CanvasEditor::~CanvasEditor() {
  // Taken away with an edit open (the window, tab or note closing): what was typed is kept.
  closing_ = true;
  // With closing_ already set, any rebuild, repaint or focus request caused by this returns at
  // once instead of working on views about to go.
  state_->finishEdit();
  *alive_ = false;
  // By now alive_ is false, so a clipboard answer or menu choice that arrives later finds it and
  // does nothing.
  toolkit::Host::instance().removeObserver(keyObserver_);
  pressTimer_.cancel();
  glide_.stop();
}

// Gives null for an unknown key. Most entries point at controls that the next rebuild replaces, so
// don't hold on to the result.
toolkit::View* CanvasEditor::find(const std::string& key) const {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : it->second;
}

// Records a borrowed pointer and passes ownership straight back. A key used again points at the
// newer view.
std::unique_ptr<View> CanvasEditor::keyed(const std::string& key, std::unique_ptr<View> v) {
  keys_[key] = v.get();
  return v;
}

void CanvasEditor::finishEdit() { state_->finishEdit(); }

// The edit is ended first, so that typed text reaches the document before the screen goes. If
// there is nothing to pop, the editor stays open with the edit finished.
void CanvasEditor::leave() {
  state_->finishEdit();
  if (auto* nav = toolkit::Navigator::of(this); nav && nav->canPop()) nav->pop();
}

Size CanvasEditor::onLayout(const Constraints& c) {
  Size s = c.biggest();
  childAt(0)->layout(Constraints::tight(s));
  childAt(0)->setPosition({0, 0});
  return s;
}

// The tinted desk is painted here; the surface above it draws the scene without a background of
// its own in this code.
void CanvasEditor::onPaint(Canvas& canvas) { canvas.drawRect(bounds(), Paint::fill(deskFor(accent_))); }

bool CanvasEditor::onKey(const toolkit::KeyEvent& e) {
  // Key releases are left to others; the key observer follows held modifiers separately.
  if (e.phase != toolkit::KeyPhase::Down) return false;
  // Escape in a field ends the edit and keeps what was typed.
  if ((state_->editing || state_->labelEdge) && e.keyval == toolkit::keys::kEscape) {
    state_->finishEdit();
    return true;
  }
  CanvasEditorState::Key k;
  k.keyval = e.keyval;
  k.ctrl = e.modifiers & (toolkit::kControl | toolkit::kSuper);
  k.shift = e.modifiers & toolkit::kShift;
  k.repeat = e.repeat;
  // Two keys are also reported through hidUsage, chosen by keycode instead of keyval, so the state
  // can recognise them where the layout gives another keyval.
  if (e.keycode == 10) k.hidUsage = 0x1E;
  if (e.keycode == 11) k.hidUsage = 0x1F;
  return state_->onKey(k);
}

// ---- Platform

double CanvasEditor::nowMs() const {
  // A clock set in clock_ takes precedence. Otherwise the steady clock is used, which never runs
  // backwards, so only differences between two readings have a meaning.
  if (clock_) return clock_();
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool CanvasEditor::animationsOff() const { return Ds::animationsOff(); }

// Measures with the style and centring of the card's field. The width is held to at least 1, so a
// narrow card still gives a valid paragraph.
double CanvasEditor::cardTextHeight(const std::string& text, double width) const {
  toolkit::ParagraphStyle para;
  para.align = toolkit::TextAlign::Center;
  para.maxWidth = std::max(width, 1.0);
  return toolkit::TextLayout::fromUtf8(text, cardFieldStyle(), para).height();
}

void CanvasEditor::writeClipboard(const std::string& text) { toolkit::Host::instance().clipboard().setText(text); }

void CanvasEditor::readClipboard(std::function<void(std::optional<std::string>)> done) {
  // The answer comes later, perhaps after the editor has closed. The shared alive_ flag is
  // captured by value, so checking it does not touch the editor.
  toolkit::Host::instance().clipboard().readText([alive = alive_, done](std::optional<std::string> t) {
    if (*alive) done(std::move(t));
  });
}

void CanvasEditor::startPressTimer(int ms, std::function<void()> fn) { pressTimer_.start(ms, std::move(fn)); }
void CanvasEditor::cancelPressTimer() { pressTimer_.cancel(); }
void CanvasEditor::startGlideTicks() {
  // Stopping first makes a glide that is already running begin anew.
  glide_.stop();
  glide_.start();
}
void CanvasEditor::stopGlideTicks() { glide_.stop(); }

// The state supplies the entries for the pressed point, and the chosen entry's value goes back to
// runMenuChoice. The same value forms the item's key, so an entry "remove" is found as
// "canvas-menu:remove".
void CanvasEditor::contextMenu(Point local, Point) {
  auto entries = state_->openContextMenu(local);
  std::vector<shell::DsMenuItem<std::string>> items;
  for (const auto& e : entries) {
    shell::DsMenuItem<std::string> item;
    item.value = e.value;
    item.label = e.text;
    item.icon = shell::Icon{e.icon};
    item.danger = e.value == "remove";
    item.key = "canvas-menu:" + e.value;
    items.push_back(std::move(item));
  }
  // A 1 x 1 anchor at the pointer: the menu opens with its corner there. The canvas holds the
  // focus first, so that it comes back to the canvas (the anchor goes at once) and keys keep
  // reaching it after the menu.
  focusCanvas();
  auto anchor = placed(std::make_unique<toolkit::SizedBox>(1, 1), local.x,
                                                      local.y);
  View* anchorView = overlays_->addChild(std::move(anchor));
  // The anchor was added a moment ago; laying out now gives it a position before the menu is
  // opened from it.
  overlays_->layout(overlays_->lastConstraints());
  shell::showDsMenu<std::string>(anchorView, items, [this, alive = alive_](std::optional<std::string> v) {
    // The menu can outlive the editor, so alive_ is checked before any member is used.
    if (!*alive) return;
    if (v) state_->runMenuChoice(*v);
    // A choice that opened a field keeps the focus there.
    if (!state_->editing && !state_->labelEdge) focusCanvas();
  });
  toolkit::Host::instance().retire(overlays_->removeChild(anchorView));
}

// field_ is null while no edit is open, and the request is then dropped.
void CanvasEditor::focusField() {
  if (field_ && !closing_) field_->requestFocus();
}

void CanvasEditor::focusCanvas() {
  if (surface_ && !closing_) surface_->requestFocus();
}

// ---- Building

void CanvasEditor::repaint() {
  if (closing_) return;
  if (surface_) surface_->viewChanged();
  if (zoomText_) zoomText_->setText(toolkit::toUtf16(std::to_string(std::lround(state_->view.scale * 100)) + "%"));
  markNeedsPaint();
}

void CanvasEditor::fieldChanged() {
  // Set while text is loaded from the state, which would otherwise get its own text back as
  // typing.
  if (syncingField_) return;
  state_->typed(toolkit::toUtf8(fieldController_->text()));
}

// Makes the field box match the edit in the state. The same edit keeps its box, another edit gets
// a new one, and no edit removes it. All fields share fieldController_, so replacing a field does
// not lose the text.
void CanvasEditor::buildEditorBox() {
  CanvasEditorState& st = *state_;
  // The prefix keeps a card and an edge with the same id apart: id "a1" gives "n:a1" or "e:a1".
  std::string target = st.editing ? "n:" + *st.editing : st.labelEdge ? "e:" + *st.labelEdge : "";
  if (target == boxFor_ && surface_->hasBox()) {
    // Same edit: only follow the card as it grows; the field keeps focus and caret.
    if (st.editing) {
      // If the edited node has left the document, the code falls through to the part below, which
      // removes the box.
      if (const CNode* n = st.doc.node(*st.editing)) {
        if (n->isGroup())
          surface_->movePlace({n->rect.left, n->rect.top - 34, n->rect.left + std::max(200.0, n->rect.width()), n->rect.top});
        else
          surface_->movePlace(n->rect);
        return;
      }
    } else if (st.labelEdge) {
      // A label box stays where it was first placed, so there is nothing to move.
      return;
    }
  }
  boxFor_ = target;
  // The old field is about to be retired, so neither field_ nor find() may lead to it any longer.
  field_ = nullptr;
  keys_.erase("canvas-field");
  // Aligned as the text shows once the edit ends, with a faint word while it is empty.
  auto makeField = [&](const toolkit::TextStyle& style, bool multiline, const char16_t* placeholder,
                       toolkit::TextAlign align) {
    auto f = std::make_unique<toolkit::TextField>(fieldController_);
    f->setStyle(style);
    f->setMultiline(multiline);
    f->setAlign(align);
    f->setPlaceholder(placeholder, kInk.withOpacity(0.4));
    f->setCaretColor(accent_);
    // Enter ends the edit in a group name or label, while a card's field is multiline and gets no
    // submit handler.
    if (!multiline) f->onSubmit = [this] { state_->finishEdit(); };
    field_ = f.get();
    keys_["canvas-field"] = f.get();
    return f;
  };
  // Copies the state's text into the field with syncingField_ set, so that neither the text nor
  // the selection change is reported as typing.
  auto load = [&] {
    syncingField_ = true;
    fieldController_->setText(toolkit::toUtf16(st.field));
    // Counted in UTF-16 units, as the field holds its text. For "abc" the selection is 0 to 3 with
    // fieldSelectAll, otherwise the caret stands at 3.
    int len = static_cast<int>(fieldController_->text().size());
    fieldController_->setSelection(st.fieldSelectAll ? toolkit::TextSelection{0, len} : toolkit::TextSelection{len, len});
    syncingField_ = false;
  };
  if (st.editing) {
    const CNode* n = st.doc.node(*st.editing);
    if (!n) {
      surface_->setEditorBox(nullptr, {});
      return;
    }
    // Loading only when the text differs leaves the caret alone if the field already holds what
    // the state has.
    if (toolkit::toUtf8(fieldController_->text()) != st.field) load();
    if (n->isGroup()) {
      toolkit::TextStyle s = Ds::title(kInk);
      s.size = 17;
      auto box = std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(),
                                                  makeField(s, false, u"Group name", toolkit::TextAlign::Left));
      // The name field sits in the 34 units above the group and is at least 200 wide: a group 120
      // wide at left 50, top 100 gets a box from 50 to 250 and from 66 to 100. The branch for an
      // unchanged edit must use the same figures, or the box would jump.
      surface_->setEditorBox(std::move(box), {n->rect.left, n->rect.top - 34,
                                              n->rect.left + std::max(200.0, n->rect.width()), n->rect.top});
    } else {
      auto c = canvasColour(n->color);
      // A coloured card keeps its tint while edited; one without a valid colour is white.
      toolkit::Decoration d = toolkit::Decoration::filled(c ? Ds::tint(Color(*c), 0.1) : toolkit::colors::kWhite, 10);
      d.borderColor = accent_;
      d.borderWidth = 2;
      d.shadows = {toolkit::BoxShadow{Color(0x14171A1F), 18, {0, 6}, 0}};
      auto box = std::make_unique<toolkit::BoxView>(
          d, std::make_unique<toolkit::Center>(makeField(cardFieldStyle(), true, u"Type here", toolkit::TextAlign::Center)),
          toolkit::Insets{15, 11, 15, 11});
      // The box takes the card's own rect and so covers it exactly.
      surface_->setEditorBox(std::move(box), n->rect);
    }
    return;
  }
  if (st.labelEdge) {
    const CEdge* e = st.doc.edge(*st.labelEdge);
    // An edge may have no geometry, and then there is no middle to put a label box on.
    auto g = e ? st.geom(*e) : std::nullopt;
    if (!g) {
      surface_->setEditorBox(nullptr, {});
      return;
    }
    if (toolkit::toUtf8(fieldController_->text()) != st.field) load();
    toolkit::Decoration d = toolkit::Decoration::filled(toolkit::colors::kWhite, 10);
    d.borderColor = accent_;
    d.borderWidth = 2;
    toolkit::TextStyle s = Ds::label(kInk);
    s.size = 14;
    auto box = std::make_unique<toolkit::BoxView>(
        d, std::make_unique<toolkit::Center>(makeField(s, false, u"Label", toolkit::TextAlign::Center)),
                                                  toolkit::Insets{10, 0, 10, 0});
    Point m = g->mid();
    // A box of 220 x 40 around the middle of the line: a middle at (300, 200) gives 190 to 410
    // across and 180 to 220 down.
    surface_->setEditorBox(std::move(box), {m.x - 110, m.y - 20, m.x + 110, m.y + 20});
    return;
  }
  surface_->setEditorBox(nullptr, {});
}

// Runs after changes that alter which controls are shown. The surface and the overlay stack are
// made once and kept; the controls are always made new. During destruction it does nothing.
void CanvasEditor::rebuild() {
  if (closing_) return;
  CanvasEditorState& st = *state_;
  // Must be read before buildEditorBox, which may replace the field and with it the focus.
  bool focusWasOnField = field_ && field_->hasFocus();
  (void)st;
  // Drops the keys of controls that are about to go. The back button and the surface outlive a
  // rebuild, and buildEditorBox looks after the field's own key.
  std::erase_if(keys_, [](const auto& kv) {
    return kv.first != "canvas:back" && kv.first != "canvas-surface" && kv.first != "canvas-field";
  });
  // Cleared along with the old controls, as repaint() would otherwise set text on a retired view.
  zoomText_ = nullptr;
  if (!surface_) {
    auto surface = std::make_unique<CanvasSurface>(*this);
    surface_ = surface.get();
    keys_["canvas-surface"] = surface.get();
    // Added before the overlays, so it lies under them. The four zeros pin both layers to the
    // edges of the stack.
    stack_->add(std::make_unique<toolkit::Positioned>(std::move(surface), 0, 0, 0, 0));
    auto overlays = std::make_unique<toolkit::Stack>();
    overlays->setExpand(true);
    overlays_ = overlays.get();
    stack_->add(std::make_unique<toolkit::Positioned>(std::move(overlays), 0, 0, 0, 0));
    surface_->requestFocus();
  }
  // The entrance animation can still tick for the old bar; its listener returns when this is null.
  toolbarView_ = nullptr;
  // Controls may be removed from inside their own tap handler: retire, never delete.
  retireChildren(overlays_);
  View* oldField = field_;
  buildEditorBox();
  // Focus moves only to a field that replaced the focused one. Comparing addresses works because
  // the old field is retired, not freed, and so still occupies its own.
  if (focusWasOnField && field_ && field_ != oldField) field_->requestFocus();
  buildControls();
  markNeedsLayout();
  markNeedsPaint();
}

// Expects overlays_ to be empty, as rebuild() leaves it, and fills it from the current state: the
// hint, the selection bar, zoom and history, then the add bar. Button handlers act on the state
// when tapped, and the state then decides whether to rebuild.
void CanvasEditor::buildControls() {
  CanvasEditorState& st = *state_;

  // Empty-canvas hint.
  bool anyCard = std::any_of(st.doc.nodes.begin(), st.doc.nodes.end(), [](const CNode& n) { return !n.isGroup(); });
  // Groups alone still count as an empty canvas.
  if (!anyCard && !st.editing) {
    auto col = std::make_unique<toolkit::Column>();
    col->setCrossAlign(toolkit::CrossAlign::Center);
    col->setMainAlign(toolkit::MainAlign::Center);
    col->add(shell::iconView(shell::Icon{0xE6CE}, 40, kDisabled));
    col->add(std::make_unique<toolkit::SizedBox>(0, 12));
    col->add(std::make_unique<toolkit::TextView>(u"Double-click anywhere to add a card", Ds::bodyStrong(Ds::muted)));
    col->add(std::make_unique<toolkit::SizedBox>(0, 4));
    col->add(std::make_unique<toolkit::TextView>(u"Drag from the dot on a card's side to connect it", Ds::label()));
    auto hint = std::make_unique<toolkit::Center>(std::move(col));
    // Presses go through the hint to the surface, so a double-click on the words adds a card too.
    hint->setHitTestMode(toolkit::HitTestMode::None);
    overlays_->add(placed(std::move(hint), 0, 0, 0, 0));
  }

  // Selection tool bar.
  auto box = st.selectionBox();
  bool busy = st.mode == Mode::move || st.mode == Mode::resize || st.mode == Mode::marquee ||
              st.mode == Mode::connect || st.mode == Mode::reconnect || st.mode == Mode::pinch;
  // The bar is left out while a drag or an edit is under way, so it neither trails the cards nor
  // covers the field.
  if (box && !busy && !st.editing && !st.labelEdge) {
    const CEdge* edge = st.selectedEdge ? st.doc.edge(*st.selectedEdge) : nullptr;
    // Null unless exactly one card or group is selected; the edit button and the card's current
    // colour depend on it.
    const CNode* single = st.selection.size() == 1 ? st.doc.node(st.selection[0]) : nullptr;
    auto main = std::make_unique<toolkit::Row>();
    main->setFillMainAxis(false);
    // Counted to work out the bar's width, which is needed before layout.
    int buttons = 0;
    auto add = [&](const std::string& key, char32_t icon, const std::string& label, std::function<void()> tap, bool lit) {
      main->add(keyed("canvas:" + key, iconButton(icon, label, std::move(tap), lit ? accent_ : kInk, 20)));
      ++buttons;
    };
    add("remove", 0xE4A6, "Remove", [this] { state_->removeSelection(); }, false);
    add("colour", 0xE6C8, "Set colour", [this] {
      // A toggle: a second press closes the panel. As panel holds one name, opening this one
      // closes the direction panel.
      state_->panel = state_->panel == std::optional<std::string>("colour") ? std::nullopt : std::optional<std::string>("colour");
      state_->changed();
    }, st.panel == std::optional<std::string>("colour"));
    if (edge) {
      // One icon each for arrows at both ends, at one end and at none.
      char32_t dirIcon = edge->fromArrow && edge->toArrow ? 0xE0A0 : (edge->fromArrow || edge->toArrow) ? 0xE06C : 0xE6D2;
      add("direction", dirIcon, "Line direction", [this] {
        state_->panel = state_->panel == std::optional<std::string>("direction") ? std::nullopt : std::optional<std::string>("direction");
        state_->changed();
      }, st.panel == std::optional<std::string>("direction"));
      // The handler keeps a copy of the id, since the edge pointer may no longer be valid at the
      // time of the tap.
      std::string id = edge->id;
      add("label", 0xE3B4, "Edit label", [this, id] { state_->startLabelEdit(id); }, false);
    } else {
      add("zoom", 0xE30C, "Zoom to selection", [this] { state_->zoomToSelection(); }, false);
    }
    if (single && (single->isText() || single->isGroup())) {
      std::string id = single->id;
      add("edit", 0xE3B4, single->isGroup() ? "Rename group" : "Edit", [this, id] { state_->startEdit(id); }, false);
    }
    if (!edge && !st.selection.empty()) add("group", 0xE69C, "Create group", [this] { state_->groupSelection(); }, false);

    auto bar = std::make_unique<toolkit::Column>();
    bar->setCrossAlign(toolkit::CrossAlign::Start);
    bar->add(keyed("canvas-toolbar", floatingFrame(std::move(main), true)));
    if (st.panel == std::optional<std::string>("colour")) {
      std::optional<std::string> current = single ? single->color : edge ? edge->color : std::nullopt;
      auto dots = std::make_unique<toolkit::Row>();
      dots->setFillMainAxis(false);
      static constexpr uint32_t kPalette[] = {0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43, 0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};
      // Index -1 stands for no colour and comes first, so the loop makes seven dots. Keys count
      // from 0 while the spoken labels count from 1.
      for (int i = -1; i < 6; ++i) {
        std::optional<std::string> value = i < 0 ? std::nullopt : std::optional<std::string>(canvasHex(kPalette[i]));
        Color fill = i < 0 ? toolkit::colors::kWhite : Color(kPalette[i]);
        // This compares text, so a dot is marked only for a colour stored in canvasHex's form,
        // such as #4F7CF7 with capitals.
        bool chosen = value == current;
        auto disc = std::make_unique<ColourDisc>(fill, chosen ? kInk : i < 0 ? kDisabled : fill, chosen ? 2 : 1);
        // The disc moves into the pressable that also holds the hover callback, so this plain
        // pointer stays usable there.
        ColourDisc* shown = disc.get();
        shell::DsPressableOptions o;
        o.label = i < 0 ? "No colour" : "Colour " + std::to_string(i + 1);
        o.selected = chosen;
        o.focusRadius = 22;
        o.pressScale = 0.98;
        o.onTap = [this, value] { state_->setColour(value); };
        dots->add(keyed("canvas-colour:" + (i < 0 ? std::string("none") : std::to_string(i)),
                        std::make_unique<shell::DsPressable>(o, std::move(disc), [shown](bool hovered, bool) {
                          shown->setHovered(hovered);
                        })));
      }
      bar->add(std::make_unique<toolkit::SizedBox>(0, 8));
      bar->add(floatingFrame(std::move(dots), true));
    } else if (st.panel == std::optional<std::string>("direction") && edge) {
      auto dirs = std::make_unique<toolkit::Row>();
      dirs->setFillMainAxis(false);
      struct Dir { const char* key; char32_t icon; const char* label; bool from, to; } table[] = {
          {"dir-none", 0xE6D2, "Nondirectional", false, false},
          {"dir-one", 0xE06C, "Unidirectional", false, true},
          {"dir-both", 0xE0A0, "Bidirectional", true, true}};
      for (const Dir& d : table) {
        // Both ends have to match for a button to be lit.
        bool lit = edge->fromArrow == d.from && edge->toArrow == d.to;
        dirs->add(keyed(std::string("canvas:") + d.key,
                        iconButton(d.icon, d.label, [this, d] { state_->setDirection(d.from, d.to); }, lit ? accent_ : kInk, 20)));
      }
      bar->add(std::make_unique<toolkit::SizedBox>(0, 8));
      bar->add(floatingFrame(std::move(dirs), true));
    }
    // The bar has not been laid out yet, so its width is reckoned at 44 for each button plus 6:
    // five buttons give 226.
    double W = 44.0 * buttons + 6;
    double w = st.width, h = st.height;
    // Centres the bar on the selection, 8 from either edge. With a width of 800 and a bar of 226,
    // a selection centred on 700 would give 587 and is held to 566. The inner max keeps the upper
    // limit from falling below 8, where clamp would be undefined.
    double left = std::clamp((box->left + box->right) / 2 - W / 2, 8.0, std::max(8.0, w - W - 8));
    // Goes 64 above the selection if that leaves more than 8 at the top: a box top of 100 gives
    // 36. A top of 60 would give -4, so the bar goes 20 below the box instead, but no lower than h
    // - 114, which leaves space for an open panel.
    double top = box->top - 64 > 8 ? box->top - 64 : std::min(box->bottom + 20, h - 114);
    // The entrance plays once per selection.
    std::string selKey;
    for (const auto& id : st.selection) selKey += id + ",";
    selKey += st.selectedEdge.value_or("");
    auto* barView = overlays_->add(placed(std::move(bar), left, top));
    // The same selection keeps its running controller, so a rebuild halfway, as when a panel
    // opens, does not start the entrance again.
    if (selKey != toolbarKey_) {
      toolbarKey_ = selKey;
      toolbarIn_ = std::make_unique<toolkit::AnimationController>(Ds::motion(0.12), toolkit::Curve::cubicBezier(0.33, 1, 0.68, 1));
      toolbarIn_->addListener([this] {
        // Null until the new bar is stored below, and again during a rebuild; a tick at such a
        // time is skipped.
        if (!toolbarView_) return;
        double t = toolbarIn_->value();
        toolbarView_->setOpacity(t);
        // The bar rises by 4 units as it fades in: at 0.25 it is still 3 units low.
        toolbarView_->setTransform(toolkit::Matrix4::translation(0, (1 - t) * 4));
      });
      toolbarIn_->forward();
    }
    toolbarView_ = barView;
    // The new view takes over the animation's present value at once, since a finished entrance
    // sends no more ticks to set it.
    double v = toolbarIn_ ? toolbarIn_->value() : 1;
    barView->setOpacity(v);
    barView->setTransform(toolkit::Matrix4::translation(0, (1 - v) * 4));
  } else {
    // With the key forgotten, the entrance plays again when the bar returns, even for the same
    // selection after a drag or an edit.
    toolbarKey_.clear();
  }

  // Zoom and history controls.
  auto zoomGroup = std::make_unique<toolkit::Column>();
  // The steps are inverse, 1.25 x 0.8 = 1, so one press of each leads back to the same scale
  // unless a limit was met.
  zoomGroup->add(keyed("canvas:zoom-in", iconButton(0xE310, "Zoom in", [this] { state_->zoomBy(1.25); }, kInk, 20)));
  zoomGroup->add(keyed("canvas:zoom-out", iconButton(0xE30E, "Zoom out", [this] { state_->zoomBy(0.8); }, kInk, 20)));
  auto zt = std::make_unique<toolkit::TextView>(toolkit::toUtf16(std::to_string(std::lround(st.view.scale * 100)) + "%"),
                                                Ds::small(kInk));
  // Kept so that repaint() can change the percentage without a rebuild.
  zoomText_ = zt.get();
  keys_["canvas:zoom-text"] = zt.get();
  auto ztBox = std::make_unique<toolkit::BoxView>(toolkit::Decoration{}, std::make_unique<toolkit::Center>(std::move(zt)));
  ztBox->setFixedSize(44, 32);
  shell::DsPressableOptions zo;
  zo.label = "Reset zoom";
  zo.focusRadius = 10;
  zo.pressScale = 0.98;
  zo.onTap = [this] { state_->resetZoom(); };
  toolkit::BoxView* ztFace = ztBox.get();
  zoomGroup->add(keyed("canvas:zoom-reset", std::make_unique<shell::DsPressable>(zo, std::move(ztBox), [ztFace](bool hovered, bool) {
                   ztFace->setDecoration(toolkit::Decoration::filled(hovered ? Color(0xFFF3F5F7) : toolkit::colors::kTransparent, 10));
                 })));
  zoomGroup->add(keyed("canvas:fit", iconButton(0xE1D0, "Zoom to fit", [this] { state_->fit(); }, kInk, 20)));
  auto history = std::make_unique<toolkit::Column>();
  // Without a step to take, the button gets no handler and a pale icon. Both are fixed here, so
  // only a rebuild brings them up to date.
  history->add(keyed("canvas:undo", iconButton(0xE08A, "Undo", st.canUndo() ? std::function<void()>([this] { state_->undo(); }) : nullptr,
                                               st.canUndo() ? kInk : kDisabled, 20)));
  history->add(keyed("canvas:redo", iconButton(0xE08C, "Redo", st.canRedo() ? std::function<void()>([this] { state_->redo(); }) : nullptr,
                                               st.canRedo() ? kInk : kDisabled, 20)));
  auto controls = std::make_unique<toolkit::Column>();
  controls->setSpacing(8);
  controls->setCrossAlign(toolkit::CrossAlign::End);
  controls->add(floatingFrame(std::move(zoomGroup), false));
  controls->add(floatingFrame(std::move(history), false));
  // With left unset and top and right at 16, the column keeps to the upper right corner at its own
  // width.
  overlays_->add(placed(std::move(controls), std::nullopt, 16, 16));

  // Add bar.
  auto addRow = std::make_unique<toolkit::Row>();
  addRow->setFillMainAxis(false);
  auto addButton = [&](const std::string& key, char32_t icon, const std::string& label, std::function<void()> tap) {
    auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration{},
                                                   std::make_unique<toolkit::Center>(shell::iconView(shell::Icon{icon}, 22, kInk)),
                                                   toolkit::Insets{12, 0, 12, 0});
    // Only the height is fixed. The width follows from the icon and insets: 22 + 12 + 12 = 46.
    face->setFixedSize(std::nullopt, 44);
    toolkit::BoxView* f = face.get();
    shell::DsPressableOptions o;
    o.label = label;
    o.focusRadius = 10;
    o.pressScale = 0.98;
    o.onTap = std::move(tap);
    addRow->add(keyed(key, std::make_unique<shell::DsPressable>(o, std::move(face), [f](bool hovered, bool) {
                  f->setDecoration(toolkit::Decoration::filled(hovered ? Color(0xFFF3F5F7) : toolkit::colors::kTransparent, 10));
                })));
  };
  addButton("canvas:add-card", 0xE348, "Add card", [this] {
    // The middle is worked out at the tap, so the card lands in the centre of what is visible
    // then.
    state_->addCard(state_->view.toCanvas({state_->width / 2, state_->height / 2}));
  });
  addButton("canvas:add-group", 0xE69C, "Add group", [this] { state_->addGroup(); });
  auto addBar = std::make_unique<toolkit::Align>(toolkit::Alignment::bottomCenter(), floatingFrame(std::move(addRow), false));
  // The aligning view can be as wide as the canvas; presses beside the bar have to pass through it
  // to the surface. The mode set by placed() covers only the outer wrapper.
  addBar->setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  overlays_->add(placed(std::move(addBar), 0, std::nullopt, 0, 16));
}

// Pushes an editor onto the navigator found from context. The navigator takes ownership, so the
// returned pointer is borrowed and ends with the screen. Without a context or navigator nothing
// opens, onChanged is never called, and the result is null.
CanvasEditor* openCanvasEditor(toolkit::View* context, const CanvasDoc& doc, const std::string& noteTitle,
                               std::function<void(const CanvasDoc&)> onChanged, Color accent) {
  auto* nav = context ? toolkit::Navigator::of(context) : nullptr;
  if (!nav) return nullptr;
  std::string title = noteTitle;
  // A title of only blanks would leave the header empty, so a general word takes its place.
  if (title.find_first_not_of(" \t\r\n") == std::string::npos) title = "Canvas";
  auto editor = std::make_unique<CanvasEditor>(doc, title, std::move(onChanged), accent);
  // Taken before the move, which leaves editor null.
  CanvasEditor* shown = editor.get();
  nav->push(std::move(editor));
  return shown;
}

}  // namespace vellumor::canvas
