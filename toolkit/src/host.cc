/*
 * Runs one view tree: it routes input to views, drives tickers, layout and painting, and keeps
 * focus, hover, pointer captures, drags and tooltips. Input enters through pointer(), key() and
 * their siblings, is offered to a target view and climbs through its parents until one accepts it.
 * Changes collect in a dirty list and request a frame; frame() then ticks and lays out, and the
 * painter draws the tree with the overlays on top. Views are held here by raw pointer, so
 * viewDetached() and setRoot() must clear those pointers before a view goes away. Callbacks may
 * change the tree or the host's state, which is why many methods update their fields first and
 * look again afterwards.
 */
#include "toolkit/host.h"

#include "detail/host_paint.h"

#include <optional>

#include <algorithm>
#include <chrono>

#include "detail/cairo_canvas.h"
#include "toolkit/animation.h"
#include "toolkit/canvas.h"
#include "toolkit/drag_drop.h"
#include "toolkit/timer.h"
#include "toolkit/views.h"

namespace toolkit {
namespace {

// Used until the host installs the system clipboard.
class MemoryClipboard final : public Clipboard {
 public:
  void setText(const std::string& utf8) override { text_ = utf8; }
  // The callback runs before this returns, and gets an empty optional until some text has been
  // set. Text and image are stored independently, so setting one leaves the other.
  void readText(std::function<void(std::optional<std::string>)> done) override { done(text_); }
  void setImagePng(std::vector<uint8_t> png) override { png_ = std::move(png); }
  void readImagePng(std::function<void(std::optional<std::vector<uint8_t>>)> done) override {
    done(png_);
  }

 private:
  std::optional<std::string> text_;
  std::optional<std::vector<uint8_t>> png_;
};

double nowMs() {
  using namespace std::chrono;
  // A steady clock does not jump when the wall time is changed, so differences between two
  // readings are usable as durations.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Keeps the dirty list short: beyond this many rectangles they collapse into one.
constexpr size_t kMaxDirtyRects = 8;

// Offers an event to a view and then to its ancestors, stopping at the first that returns true.
// The parent is read after the call, so the view must still be alive when its handler returns.
template <class Fn>
bool bubble(View* from, Fn&& deliver) {
  for (View* v = from; v; v = v->parent())
    if (deliver(v)) return true;
  return false;
}

// Parents come before their children, which gives the Tab order. A hidden view takes its whole
// subtree out, while a visible view that cannot take focus still has its children searched.
void collectFocusable(View* v, std::vector<View*>& out) {
  if (!v->visible()) return;
  if (v->focusable()) out.push_back(v);
  for (auto& c : v->children()) collectFocusable(c.get(), out);
}

// Searches the last child first and children before the view itself, so a nested scope wins over
// the one around it. Hidden subtrees and those closed to hit testing are passed over.
View* lastFocusScope(View* v) {
  if (!v->visible() || v->hitTestMode() == HitTestMode::None) return nullptr;
  for (auto it = v->children().rbegin(); it != v->children().rend(); ++it)
    if (View* s = lastFocusScope(it->get())) return s;
  return v->isFocusScope() ? v : nullptr;
}

}  // namespace

Host& Host::instance() {
  static Host* host = new Host();  // never destroyed: views may outlive static teardown order
  return *host;
}

// The drag in progress (or the press that may become one) and the tooltip bubble.
struct Host::Overlays {
  DragSource* source = nullptr;  // set from the press on a source until the drag ends
  int pointerId = 0;
  Point down, last;
  double downTime = 0;
  bool active = false;
  Point grab;  // where the feedback is held, in its own coordinates
  std::unique_ptr<View> feedback;
  DropTarget* over = nullptr;
  Timer pressTimer;

  TooltipArea* tipAnchor = nullptr;
  bool tipSuppressed = false;  // pressed: no bubble until the pointer moves to another area
  std::unique_ptr<View> tip;
  Timer tipTimer;
};

Host::Host() : clipboard_(std::make_shared<MemoryClipboard>()), overlays_(std::make_unique<Overlays>()) {}

Host::~Host() = default;

void Host::setArguments(std::vector<std::string> args) { args_ = std::move(args); }

void Host::setRoot(std::unique_ptr<View> root) {
  // Captures, overlays, hover and focus hold raw pointers into the old tree, so all are cleared
  // before that tree is destroyed.
  captures_.clear();
  // The old tree goes without detaching view by view: drop what pointed into it.
  overlays_ = std::make_unique<Overlays>();
  hovered_ = nullptr;
  if (focused_) {
    View* f = focused_;
    // Cleared before the callback, so the view already sees itself as unfocused while it reacts.
    focused_ = nullptr;
    f->onFocusChanged(false);
  }
  if (root_) root_->setOwner(nullptr);
  // Moving the tree out first leaves root_ null while the old views are destroyed, so code reached
  // from their destructors finds no half-destroyed root.
  std::unique_ptr<View> old = std::move(root_);
  old.reset();
  root_ = std::move(root);
  if (root_) {
    root_->setOwner(this);
    root_->markNeedsLayout();
  }
  viewNeedsPaint(Rect::fromSize(viewport_));
  notifyTextInput();
}

void Host::setViewport(double width, double height, double deviceScale) {
  // Negative sizes become zero, and below a scale that is not positive becomes 1.
  Size s{std::max(0.0, width), std::max(0.0, height)};
  if (s == viewport_ && deviceScale == scale_) return;
  viewport_ = s;
  scale_ = deviceScale > 0 ? deviceScale : 1;
  if (root_) root_->markNeedsLayout();
  viewNeedsPaint(Rect::fromSize(viewport_));
}

void Host::setFrameRequester(std::function<void()> request) {
  frameRequester_ = std::move(request);
  // A frame asked for before the requester was installed is passed on now; otherwise
  // requestFrame() would keep returning early and nothing would start the first frame.
  if (frameRequested_ && frameRequester_) frameRequester_();
}

void Host::requestFrame() {
  // Requests are merged: the flag stays set until frame() clears it, so many changes in one event
  // lead to a single call of the requester.
  if (frameRequested_) return;
  frameRequested_ = true;
  if (frameRequester_) frameRequester_();
}

bool Host::wantsFrame() const {
  return frameRequested_ || hasActiveTickers() || (root_ && root_->needsLayout());
}

namespace {
// Counts the frame work in progress and undoes its count on destruction, even when an exception
// leaves the scope. Callers hold it in an optional so that the phase can end before the function
// does.
struct PhaseScope {
  explicit PhaseScope(int& depth) : depth_(depth) { ++depth_; }
  ~PhaseScope() { --depth_; }
  int& depth_;
};
}  // namespace

void Host::frame(double timeSeconds) {
  const double start = nowMs();
  // Cleared before any work, so that a request made by a ticker or during layout schedules another
  // frame instead of being swallowed.
  frameRequested_ = false;
  // Views removed since the last frame are destroyed here, outside the event handlers that may
  // still have been using them.
  retired_.clear();
  frameTime_ = timeSeconds;
  std::optional<PhaseScope> phase(std::in_place, framePhase_);
  // Tickers may start or stop others while ticking; tick a snapshot.
  std::vector<Ticker*> snapshot = tickers_;
  // The search compares addresses only, so a ticker that an earlier one removed is skipped without
  // being touched. One added during the loop waits for the next frame.
  for (Ticker* t : snapshot)
    if (std::find(tickers_.begin(), tickers_.end(), t) != tickers_.end() && t->isActive())
      t->tick(timeSeconds);
  if (root_ && root_->needsLayout()) {
    root_->layout(Constraints::tight(viewport_));
    root_->setPosition({});
    notifyTextInput();
  }
  phase.reset();
  // The paint time starts at zero and is filled in by the painter if this frame is drawn.
  timing_ = {timeSeconds, nowMs() - start, 0};
  if (hasActiveTickers()) requestFrame();
  // With a paint pending the callbacks are left to the painter, so they run after the drawing;
  // with none they would otherwise wait for a paint that may not come.
  if (!needsPaint()) runPostFrame();
}

void Host::runPostFrame() {
  std::vector<std::function<void()>> callbacks;
  // Swapped out first, so a callback may add another one; that one runs after a later frame and
  // cannot extend this loop.
  callbacks.swap(postFrame_);
  for (auto& cb : callbacks) cb();
}

void detail::HostPainter::paint(Host& host, cairo_t* cr) {
  const double start = nowMs();
  std::optional<PhaseScope> phase(std::in_place, host.framePhase_);
  if (host.root_) {
    // Something may have invalidated the layout since frame() ran, and painting needs settled
    // positions.
    if (host.root_->needsLayout()) {
      host.root_->layout(Constraints::tight(host.viewport_));
    }
    std::unique_ptr<Canvas> canvas = detail::canvasForCairo(cr);
    host.root_->paint(*canvas);
    host.paintOverlays(*canvas);
  }
  phase.reset();
  host.dirty_.clear();
  ++host.paintCount_;
  host.timing_.paintMs = nowMs() - start;
  if (host.timingListener_) host.timingListener_(host.timing_);
  host.runPostFrame();
}

int Host::addPointerObserver(std::function<void(const PointerEvent&)> observer) {
  // The three observer lists draw from one counter, so an id is unique across them and
  // removeObserver() needs no hint about the kind.
  pointerObservers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

int Host::addKeyObserver(std::function<void(const KeyEvent&)> observer) {
  keyObservers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

int Host::addLifecycleObserver(std::function<void(AppState)> observer) {
  lifecycleObservers_.emplace_back(nextObserverId_, std::move(observer));
  return nextObserverId_++;
}

void Host::setAppState(AppState state) {
  if (state == appState_) return;
  appState_ = state;
  // An observer may remove itself or others: call those still registered, by id.
  std::vector<int> ids;
  for (const auto& [id, fn] : lifecycleObservers_) ids.push_back(id);
  for (int id : ids) {
    auto it = std::find_if(lifecycleObservers_.begin(), lifecycleObservers_.end(),
                           [id](const auto& p) { return p.first == id; });
    if (it == lifecycleObservers_.end()) continue;
    // Called through a copy, because an observer that removes itself would otherwise destroy the
    // function while it is running.
    auto fn = it->second;
    fn(state);
  }
}

void Host::removeObserver(int id) {
  std::erase_if(pointerObservers_, [id](const auto& p) { return p.first == id; });
  std::erase_if(keyObservers_, [id](const auto& p) { return p.first == id; });
  std::erase_if(lifecycleObservers_, [id](const auto& p) { return p.first == id; });
}

bool Host::hasObserver(int id) const {
  auto has = [id](const auto& list) {
    return std::any_of(list.begin(), list.end(), [id](const auto& p) { return p.first == id; });
  };
  return has(pointerObservers_) || has(keyObservers_) || has(lifecycleObservers_);
}

void Host::addPostFrameCallback(std::function<void()> callback) {
  postFrame_.push_back(std::move(callback));
  // Without this a callback added while the host is idle would wait for an unrelated change.
  requestFrame();
}

void Host::setFrameTimingListener(std::function<void(const FrameTiming&)> listener) {
  timingListener_ = std::move(listener);
}

void Host::setExitHandler(ExitHandler handler) { exitHandler_ = std::move(handler); }

void Host::requestExit(std::function<void(bool)> reply) {
  // With no handler installed the exit is granted at once. Otherwise the handler receives the
  // reply function and decides when to call it.
  if (!exitHandler_) {
    reply(true);
    return;
  }
  exitHandler_(std::move(reply));
}

void Host::viewNeedsPaint(const Rect& rootArea) {
  // Before a viewport is known nothing is clipped, so early requests are not lost as empty areas.
  Rect r = viewport_.isEmpty() ? rootArea : rootArea.intersected(Rect::fromSize(viewport_));
  if (r.isEmpty()) return;
  r = r.roundedOut();
  // If joining the new area to an existing one does not enlarge it, the new area lies inside.
  for (const Rect& d : dirty_)
    if (d.united(r) == d) return;  // already covered
  // With eight rectangles stored, a ninth that none of them covers replaces the list by one
  // rectangle around all nine.
  if (dirty_.size() >= kMaxDirtyRects) {
    Rect all = r;
    for (const Rect& d : dirty_) all = all.united(d);
    dirty_.assign(1, all);
  } else {
    dirty_.push_back(r);
  }
  requestFrame();
}

void Host::viewNeedsLayout() { requestFrame(); }

// Forgets a view that is leaving the tree. Its parent link must still be in place, since hover
// moves to that parent below.
void Host::viewDetached(View* view) {
  std::erase_if(captures_, [&](const Capture& c) { return c.view == view; });
  // The view may be half destroyed already: forget it without calling into it.
  Overlays& o = *overlays_;
  if (o.over == view) o.over = nullptr;
  if (o.source == view) {
    o.source = nullptr;
    o.pressTimer.cancel();
    if (o.active) {
      o.active = false;
      if (o.feedback) overlayNeedsPaint(o.feedback.get());
      o.feedback.reset();
      // A target inside the source goes with it.
      DropTarget* t = std::exchange(o.over, nullptr);
      if (t && !view->isAncestorOf(t)) t->setDragOver(false);
    }
  }
  if (o.tipAnchor == view) {
    o.tipAnchor = nullptr;
    hideTooltip();
  }
  // The pointer is still over what is left: the removed subtree's parent.
  if (hovered_ && view->isAncestorOf(hovered_)) hovered_ = view->parent();
  if (focused_ == view) {
    focused_ = nullptr;
    notifyTextInput();
  }
}

View* Host::hitTestRoot(Point p) const {
  if (!root_) return nullptr;
  return root_->hitTest(p - root_->position());
}

void Host::pointer(const PointerEvent& e) {
  // Walks a copy, so observers may add or remove observers; one removed during the loop still
  // receives this event.
  for (auto& [id, o] : std::vector(pointerObservers_)) o(e);
  // A running drag consumes its pointer's events, so views see none of them until it ends.
  if (dragPointer(e)) return;
  auto deliver = [&](View* v) {
    PointerEvent local = e;
    local.position = v->fromRoot(e.position);
    return v->onPointer(local);
  };
  auto captured = std::find_if(captures_.begin(), captures_.end(),
                               [&](const Capture& c) { return c.pointerId == e.pointerId; });

  // Leaving clears the hover but keeps a capture, so a view being dragged still gets later events
  // of that pointer.
  if (e.phase == PointerPhase::Leave) {
    updateHover(nullptr, e);
    return;
  }
  if (e.phase == PointerPhase::Down) {
    View* target = hitTestRoot(e.position);
    if (e.kind == PointerKind::Mouse || e.kind == PointerKind::Stylus) updateHover(target, e);
    View* handler = nullptr;
    bubble(target, [&](View* v) {
      if (!deliver(v)) return false;
      handler = v;
      return true;
    });
    // The handler keeps the pointer even when it moves off the view (unless it just left
    // the tree; retired views stay valid until the next frame).
    if (handler && handler->root() != root_.get()) handler = nullptr;
    if (handler) {
      // Searched again because the handlers just called may have changed the list, which would
      // invalidate the iterator found earlier.
      captured = std::find_if(captures_.begin(), captures_.end(),
                              [&](const Capture& c) { return c.pointerId == e.pointerId; });
      if (captured != captures_.end())
        captured->view = handler;
      else
        captures_.push_back({e.pointerId, handler});
    }
    hideTooltip();
    // Must follow the hover update, which lifts the suppression whenever the pointer enters
    // another tooltip area.
    overlays_->tipSuppressed = true;
    pressStarted(target, e);
    updateCursor();
    return;
  }
  if (captured != captures_.end()) {
    View* v = captured->view;
    // The view is copied out and the capture dropped before delivery, so the handler is free to
    // change the captures itself.
    if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) captures_.erase(captured);
    deliver(v);
    // Hover stays frozen while a captured pointer moves, and catches up with whatever lies under
    // it afterwards.
    if (e.phase != PointerPhase::Move) updateHover(hitTestRoot(e.position), e);
    updateCursor();
    return;
  }
  View* target = hitTestRoot(e.position);
  if (e.kind != PointerKind::Touch) updateHover(target, e);
  bubble(target, deliver);
}

// Compares the ancestor chains of the old and new targets and tells just the views in one of them.
// Moving between two siblings notifies those two and not their shared parent. Leaving runs from
// the inside out, entering from the outside in.
void Host::updateHover(View* target, const PointerEvent&) {
  if (target == hovered_) {
    updateCursor();
    return;
  }
  std::vector<View*> oldPath, newPath;
  for (View* v = hovered_; v; v = v->parent()) oldPath.push_back(v);
  for (View* v = target; v; v = v->parent()) newPath.push_back(v);
  hovered_ = target;
  for (View* v : oldPath)
    if (std::find(newPath.begin(), newPath.end(), v) == newPath.end()) v->onHoverChanged(false);
  for (auto it = newPath.rbegin(); it != newPath.rend(); ++it)
    if (std::find(oldPath.begin(), oldPath.end(), *it) == oldPath.end())
      (*it)->onHoverChanged(true);
  updateTooltip();
  updateCursor();
}

void Host::updateCursor() {
  // A captured pointer keeps the cursor of its view (dragging a splitter off the handle).
  View* from = captures_.empty() ? hovered_ : captures_.front().view;
  Cursor c = Cursor::Default;
  // The nearest view that names a cursor decides; if the whole chain inherits, the default stays.
  for (View* v = from; v; v = v->parent())
    if (v->cursor() != Cursor::Inherit) {
      c = v->cursor();
      break;
    }
  if (c == cursor_) return;
  cursor_ = c;
  if (cursorListener_) cursorListener_(c);
}

bool Host::key(const KeyEvent& e) {
  for (auto& [id, o] : std::vector(keyObservers_)) o(e);
  // Without focus a key goes to the root alone, having no ancestors to climb.
  View* target = focused_ ? focused_ : root_.get();
  if (bubble(target, [&](View* v) { return v->onKey(e); })) return true;
  // Tab moves focus only after the views have declined it, so an editor can keep it for itself.
  // Control, Alt and Super combinations are left unhandled here.
  if (e.phase == KeyPhase::Down && (e.keyval == keys::kTab || e.keyval == keys::kLeftTab) &&
      !(e.modifiers & (kControl | kAlt | kSuper))) {
    // Shift+Tab may arrive as its own key value or as Tab with the Shift modifier; both go
    // backward.
    bool backward = e.keyval == keys::kLeftTab || (e.modifiers & kShift);
    return moveFocus(!backward);
  }
  return false;
}

void Host::scroll(const ScrollEvent& e) {
  bubble(hitTestRoot(e.position), [&](View* v) {
    ScrollEvent local = e;
    local.position = v->fromRoot(e.position);
    return v->onScroll(local);
  });
}

void Host::gesture(const GestureEvent& e) {
  bubble(hitTestRoot(e.position), [&](View* v) {
    GestureEvent local = e;
    local.position = v->fromRoot(e.position);
    return v->onGesture(local);
  });
}

void Host::textInput(const TextInputEvent& e) {
  if (!focused_) return;
  bubble(focused_, [&](View* v) { return v->onTextInput(e); });
  // Sent whether or not a view took the text, because the caret may have moved and the listener
  // has to ask for its rectangle again.
  notifyTextInput();
}

bool Host::wantsTextInput() const { return focused_ && focused_->acceptsTextInput(); }

Rect Host::textInputCaretRect() const {
  if (!wantsTextInput()) return {};
  return focused_->rectToRoot(focused_->textInputCaretRect());
}

void Host::setTextInputListener(std::function<void()> changed) {
  textInputListener_ = std::move(changed);
}

void Host::setCursorListener(std::function<void(Cursor)> listener) {
  cursorListener_ = std::move(listener);
}

void Host::notifyTextInput() {
  if (textInputListener_) textInputListener_();
}

void Host::setFocus(View* view) {
  if (view == focused_) return;
  // A view outside the current tree is refused, since no detach would later clear the pointer. A
  // null view passes and removes the focus.
  if (view && (!root_ || !root_->isAncestorOf(view))) return;
  View* old = focused_;
  // Switched before either callback, so both views see the new state when they react.
  focused_ = view;
  if (old) old->onFocusChanged(false);
  if (view) view->onFocusChanged(true);
  notifyTextInput();
}

bool Host::moveFocus(bool forward) {
  if (!root_) return false;
  View* scope = nullptr;
  for (View* v = focused_; v; v = v->parent())
    if (v->isFocusScope()) {
      scope = v;
      break;
    }
  // Nothing focused: start in the topmost scope (the last in tree order, e.g. a dialog).
  if (!focused_) scope = lastFocusScope(root_.get());
  if (!scope) scope = root_.get();
  std::vector<View*> order;
  collectFocusable(scope, order);
  if (order.empty()) return false;
  auto it = std::find(order.begin(), order.end(), focused_);
  size_t n = order.size();
  size_t next;
  // The focused view is missing from the list when there is none or it has become hidden; the move
  // then starts at an end.
  if (it == order.end())
    next = forward ? 0 : n - 1;
  else {
    size_t i = size_t(it - order.begin());
    // Wraps at both ends. With three views, going back from index 0 gives (0 + 3 - 1) % 3 = 2;
    // adding n first keeps the unsigned value from dropping below zero.
    next = forward ? (i + 1) % n : (i + n - 1) % n;
  }
  setFocus(order[next]);
  return true;
}

void Host::setClipboard(std::shared_ptr<Clipboard> clipboard) {
  clipboard_ = clipboard ? std::move(clipboard) : std::make_shared<MemoryClipboard>();
}

Clipboard& Host::clipboard() { return *clipboard_; }

void Host::addTicker(Ticker* t) {
  // Adding a ticker twice has no further effect. The pointer is not owned, so a ticker must be
  // removed before it is destroyed.
  if (std::find(tickers_.begin(), tickers_.end(), t) == tickers_.end()) tickers_.push_back(t);
  requestFrame();
}

void Host::removeTicker(Ticker* t) { std::erase(tickers_, t); }

bool Host::hasActiveTickers() const {
  return std::any_of(tickers_.begin(), tickers_.end(), [](Ticker* t) { return t->isActive(); });
}

// Takes ownership of a removed view and delays its destruction until the next frame, so a handler
// of that view which is still running can finish.
void Host::retire(std::unique_ptr<View> view) {
  if (view) retired_.push_back(std::move(view));
}

std::unique_ptr<View> Host::buildErrorView(const ErrorDetails& details) const {
  if (errorViewBuilder_) return errorViewBuilder_(details);
  TextStyle style;
  style.size = 12;
  style.color = Color(0xFF5E6672);
  return std::make_unique<BoxView>(Decoration::filled(Color(0xFFFAFBFC)),
                                   TextView::utf8(details.message, style), Insets::all(16));
}

// ---- Drag and drop

bool Host::dragActive() const { return overlays_->active; }

void Host::pressStarted(View* target, const PointerEvent& e) {
  Overlays& o = *overlays_;
  // A drag starts from mouse button 1, touch or a stylus tip, and a second press cannot replace
  // one already running.
  if (o.active || (e.kind == PointerKind::Mouse && e.button != 1) || e.kind == PointerKind::Eraser) return;
  DragSource* source = nullptr;
  // Climbs from the pressed view, so the innermost of several nested sources wins.
  for (View* v = target; v && !source; v = v->parent()) source = dynamic_cast<DragSource*>(v);
  o.source = source;
  o.pressTimer.cancel();
  if (!source) return;
  o.pointerId = e.pointerId;
  o.down = o.last = e.position;
  o.downTime = e.timeSeconds;
  // The timer serves a pointer held still, which sends no events; dragPointer() covers a move that
  // arrives after the delay but before the timer fires. The state is checked again because the
  // press may have ended meanwhile.
  o.pressTimer.start(static_cast<int>(DragSource::kLongPress * 1000), [this] {
    if (overlays_->source && !overlays_->active) {
      startDrag();
      requestFrame();
    }
  });
}

// Returns true when the drag has consumed the event. While the press is still undecided it returns
// false, so the event also takes its normal route.
bool Host::dragPointer(const PointerEvent& e) {
  Overlays& o = *overlays_;
  if (!o.source || e.pointerId != o.pointerId) return false;
  if (!o.active) {
    if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) {
      o.source = nullptr;
      o.pressTimer.cancel();
      return false;
    }
    if (e.phase != PointerPhase::Move) return false;
    const bool held = e.timeSeconds - o.downTime >= DragSource::kLongPress;
    if (!held) {
      // Moving away before the long press ends makes it an ordinary press (a scroll, a tap).
      if ((e.position - o.down).length() > DragSource::kSlop) {
        o.source = nullptr;
        o.pressTimer.cancel();
      }
      return false;
    }
    startDrag();
    if (!o.active) return false;
  }
  switch (e.phase) {
    case PointerPhase::Move:
    case PointerPhase::Hover:
      moveDrag(e.position);
      break;
    case PointerPhase::Up:
      // Updates the target for the release position first, as the drop goes to whatever was found
      // last.
      moveDrag(e.position);
      endDrag(true);
      break;
    case PointerPhase::Cancel:
      endDrag(false);
      break;
    default:
      break;
  }
  return true;
}

void Host::startDrag() {
  Overlays& o = *overlays_;
  DragSource* source = o.source;
  if (!source || o.active) return;
  if (source->root() != root_.get()) {
    o.source = nullptr;
    return;
  }
  o.active = true;
  o.pressTimer.cancel();
  hideTooltip();
  // Whatever took the press lets go of it: a button under the source must not fire.
  auto captured = std::find_if(captures_.begin(), captures_.end(),
                               [&](const Capture& c) { return c.pointerId == o.pointerId; });
  if (captured != captures_.end()) {
    View* v = captured->view;
    // Erased before the call because the handler may change the captures and invalidate the
    // iterator.
    captures_.erase(captured);
    PointerEvent cancel;
    cancel.phase = PointerPhase::Cancel;
    cancel.pointerId = o.pointerId;
    cancel.position = v->fromRoot(o.last);
    v->onPointer(cancel);
  }
  // Handlers may change the tree (and with a new root, the overlays): look again after each.
  if (overlays_->source != source) return;  // the cancel took the source away
  // The press in the source's own coordinates: pressed at (110, 60) with the source at (100, 50),
  // the grab point is (10, 10).
  overlays_->grab = overlays_->down - source->toRoot({0, 0});
  source->setDragging(true);
  if (source->onDragChanged) source->onDragChanged(true);
  if (overlays_->source == source && source->feedback) {
    std::unique_ptr<View> feedback = source->feedback();
    Overlays& now = *overlays_;
    if (feedback && now.source == source) {
      const Size fs = feedback->layout(Constraints::loose(viewport_));
      // The feedback may be smaller than the source: a grab at x = 80 on feedback 50 wide becomes
      // 50, so the pointer stays on its edge.
      now.grab = {std::clamp(now.grab.x, 0.0, fs.width), std::clamp(now.grab.y, 0.0, fs.height)};
      now.feedback = std::move(feedback);
    }
  }
  // Finds the target under a pointer that has not moved, and places the feedback, without waiting
  // for the next event.
  if (overlays_->source == source) moveDrag(overlays_->last);
}

void Host::moveDrag(Point p) {
  Overlays& o = *overlays_;
  if (!o.active || !o.source) return;
  o.last = p;
  if (o.feedback) {
    // Marked before and after the move, so the old place is redrawn as well as the new one.
    overlayNeedsPaint(o.feedback.get());
    o.feedback->setPosition(p - o.grab);
    overlayNeedsPaint(o.feedback.get());
  }
  DropTarget* target = nullptr;
  for (View* v = hitTestRoot(p); v && !target; v = v->parent()) {
    auto* t = dynamic_cast<DropTarget*>(v);
    // A target that refuses the payload does not end the search; an ancestor may still accept it.
    if (t && t->accepts && t->accepts(o.source->payload())) target = t;
  }
  if (target == o.over) return;
  DropTarget* old = std::exchange(o.over, target);
  if (old) old->setDragOver(false);
  // The old target's reaction may have ended the drag or changed the target, so the new one is
  // told only if it is still current.
  if (target && overlays_->over == target) target->setDragOver(true);
}

void Host::endDrag(bool drop) {
  Overlays& o = *overlays_;
  // The drag state is taken out before any callback, so code called below sees no active drag and
  // may start afresh.
  DragSource* source = std::exchange(o.source, nullptr);
  DropTarget* target = std::exchange(o.over, nullptr);
  const bool wasActive = std::exchange(o.active, false);
  o.pressTimer.cancel();
  if (o.feedback) overlayNeedsPaint(o.feedback.get());
  o.feedback.reset();
  if (!wasActive || !source) return;
  const Point last = o.last;
  // Payload and callbacks are copied while both views are known to be alive; the calls below may
  // destroy them.
  std::any payload = source->payload();
  std::function<void(const std::any&)> onDrop = target && drop ? target->onDrop : nullptr;
  std::function<void(bool)> changed = source->onDragChanged;
  if (target) target->setDragOver(false);
  source->setDragging(false);
  if (changed) changed(false);
  // Last: the drop may rebuild the tree the source and the target live in.
  if (onDrop) onDrop(payload);
  // Drag events bypass the hover logic, so hover still names the view from before the drag until
  // this.
  updateHover(hitTestRoot(last), PointerEvent{});
}

void Host::overlayNeedsPaint(const View* v) {
  // Overlays have no parent in the tree, so their position is already in host coordinates.
  viewNeedsPaint(v->paintBounds().translated(v->position()).inflated(24));
}

void Host::paintOverlays(Canvas& canvas) {
  if (overlays_->feedback) overlays_->feedback->paint(canvas);
  if (overlays_->tip) overlays_->tip->paint(canvas);
}

// ---- Tooltips

std::optional<std::string> Host::shownTooltip() const {
  if (!overlays_->tip || !overlays_->tipAnchor) return std::nullopt;
  return overlays_->tipAnchor->tooltip();
}

void Host::updateTooltip() {
  Overlays& o = *overlays_;
  TooltipArea* area = nullptr;
  for (View* v = hovered_; v && !area; v = v->parent()) {
    auto* a = dynamic_cast<TooltipArea*>(v);
    if (a && !a->tooltip().empty()) area = a;
  }
  // Movement within one area neither restarts the delay nor lifts the suppression set by a press.
  if (area == o.tipAnchor) return;
  hideTooltip();
  o.tipAnchor = area;
  o.tipSuppressed = false;
  if (area && !o.active)
    o.tipTimer.start(static_cast<int>(TooltipArea::kTooltipDelay * 1000), [this] {
      showPendingTooltip();
      requestFrame();
    });
}

void Host::showPendingTooltip() {
  Overlays& o = *overlays_;
  o.tipTimer.cancel();
  TooltipArea* area = o.tipAnchor;
  if (!area || o.tipSuppressed || o.active || o.tip || area->root() != root_.get()) return;
  TextStyle style;
  style.family = "Inter";
  style.size = 12;
  style.weight = 500;
  style.color = colors::kWhite;
  Decoration d = Decoration::filled(Color(0xE6171A1F), 6);
  auto tip = std::make_unique<BoxView>(d, TextView::utf8(area->tooltip(), style), Insets{8, 5, 8, 5});
  const double margin = 4;
  const Size size = tip->layout(Constraints::loose({std::max(0.0, viewport_.width - 2 * margin), kInfinity}));
  const Rect at = area->rectToRoot(area->bounds());
  double x = at.x + (at.width - size.width) / 2;
  // With a viewport 200 wide and a bubble of 80, an area at x = 170, width 20, asks for 140 and
  // gets 116. The outer max wins for a bubble that is too wide, pinning it to the left margin.
  x = std::max(margin, std::min(x, viewport_.width - size.width - margin));
  double y = at.bottom() + 6;
  // Flips above the area when there is no room below: area from 80 to 94, bubble 20 high, viewport
  // 100 high gives y = 54.
  if (y + size.height > viewport_.height - margin) y = std::max(margin, at.y - 6 - size.height);
  tip->setPosition({x, y});
  o.tip = std::move(tip);
  overlayNeedsPaint(o.tip.get());
}

void Host::hideTooltip() {
  Overlays& o = *overlays_;
  o.tipTimer.cancel();
  if (!o.tip) return;
  // The area is marked while the bubble still exists, as its bounds are needed.
  overlayNeedsPaint(o.tip.get());
  o.tip.reset();
}

void Host::reset() {
  // Comes first because it marks areas dirty and requests a frame; the lines below then clear
  // those leftovers.
  setRoot(nullptr);
  retired_.clear();
  args_.clear();
  dirty_.clear();
  frameRequested_ = false;
  frameRequester_ = nullptr;
  cursorListener_ = nullptr;
  textInputListener_ = nullptr;
  cursor_ = Cursor::Default;
  viewport_ = {};
  scale_ = 1;
  clipboard_ = std::make_shared<MemoryClipboard>();
  pointerObservers_.clear();
  keyObservers_.clear();
  lifecycleObservers_.clear();
  appState_ = AppState::resumed;
  postFrame_.clear();
  timingListener_ = nullptr;
  exitHandler_ = nullptr;
  presentRequester_ = nullptr;
  animationsEnabled_ = true;
}

void runApp(std::unique_ptr<View> root) { Host::instance().setRoot(std::move(root)); }

// ---- View members that need the host.

bool View::hasFocus() const { return Host::instance().focusedView() == this; }

void View::requestFocus() {
  // A view that is not attached to the host is ignored, since its request could not be honoured.
  if (owner() == &Host::instance()) Host::instance().setFocus(this);
}

void View::releaseFocus() {
  if (hasFocus()) Host::instance().setFocus(nullptr);
}

}  // namespace toolkit
