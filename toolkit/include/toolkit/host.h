// The engine of the process and the contract with its host (the GTK embedder or a headless
// runner). Main thread only. Only hosts include this header; it is the one that names Cairo.
#pragma once


#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/geometry.h"
#include "toolkit/error_boundary.h"
#include "toolkit/view.h"

namespace toolkit {

namespace detail {
struct HostPainter;
}  // namespace detail

class Ticker;

// System clipboard as the host provides it; headless hosts keep an in-memory one.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& utf8) = 0;
  // Calls back with the text, or empty when the clipboard holds none (may be asynchronous).
  virtual void readText(std::function<void(std::optional<std::string>)> done) = 0;
  virtual void setImagePng(std::vector<uint8_t> /*png*/) {}
  virtual void readImagePng(std::function<void(std::optional<std::vector<uint8_t>>)> done) {
    done(std::nullopt);
  }
};

class Host final : public TreeOwner {
 public:
  static Host& instance();

  void setArguments(std::vector<std::string> args);
  const std::vector<std::string>& arguments() const { return args_; }

  // ---- Tree and viewport.
  void setRoot(std::unique_ptr<View> root);
  View* root() const { return root_.get(); }
  // Logical pixels; deviceScale is what the host multiplies by when painting.
  void setViewport(double width, double height, double deviceScale);
  Size viewportSize() const { return viewport_; }
  double deviceScale() const { return scale_; }

  // ---- Frames. The engine calls the requester when it wants a frame (a tick, a layout or a
  // repaint); the host then calls frame() with its clock, and paint() when dirtyRegion() is
  // not empty (queueing a redraw of those rectangles).
  void setFrameRequester(std::function<void()> request);
  void requestFrame();
  bool wantsFrame() const;
  // Runs tickers and animations for this time, then layout.
  void frame(double timeSeconds);
  double frameTime() const { return frameTime_; }
  // True while frame() runs its tickers and layout or paint() draws (not in post-frame callbacks
  // nor in input handling).
  bool inFramePhase() const { return framePhase_ > 0; }
  // Painting the tree onto a window or an image is the embedder's: see detail/host_paint.h
  // inside the toolkit.
  // Root-coordinate rectangles changed since the last paint.
  const std::vector<Rect>& dirtyRegion() const { return dirty_; }
  bool needsPaint() const { return !dirty_.empty(); }
  uint64_t paintCount() const { return paintCount_; }
  // Background work whose result the tree still waits for (UI thread only): the app counts
  // what it hands to its queues, so a headless run can wait until the screen has settled.
  void workStarted() { ++pendingWork_; }
  void workEnded() { if (pendingWork_ > 0) --pendingWork_; }
  int pendingWork() const { return pendingWork_; }

  // ---- Input, in root (logical window) coordinates.
  void pointer(const PointerEvent& e);
  bool key(const KeyEvent& e);
  void scroll(const ScrollEvent& e);
  void gesture(const GestureEvent& e);
  void textInput(const TextInputEvent& e);
  // The focused view takes text (the host should focus its input method context).
  bool wantsTextInput() const;
  Rect textInputCaretRect() const;
  // Called when wantsTextInput() or the caret rectangle may have changed.
  void setTextInputListener(std::function<void()> changed);
  void setCursorListener(std::function<void(Cursor)> listener);
  Cursor currentCursor() const { return cursor_; }

  // ---- Observers see every pointer event and key press before dispatch; they never consume.
  int addPointerObserver(std::function<void(const PointerEvent&)> observer);
  int addKeyObserver(std::function<void(const KeyEvent&)> observer);
  void removeObserver(int id);
  // False once the observer was removed (or dropped by reset()).
  bool hasObserver(int id) const;

  // ---- Drag and drop and tooltips (see drag_drop.h), drawn above the whole tree.
  bool dragActive() const;
  // The tooltip's text while its bubble shows.
  std::optional<std::string> shownTooltip() const;
  // Shows the tooltip of the area under the pointer now, as its timer would (tests, pictures).
  void showPendingTooltip();

  // Runs once after the next frame has been painted (or found nothing to paint).
  void addPostFrameCallback(std::function<void()> callback);
  struct FrameTiming {
    double frameTime = 0;  // the frame clock's time, seconds
    double buildMs = 0;    // tickers and layout
    double paintMs = 0;
  };
  void setFrameTimingListener(std::function<void(const FrameTiming&)> listener);

  // The platform asks to quit (window closed). The handler answers through reply, possibly
  // later (after saving); without a handler the answer is yes at once.
  // Brings the window to the front (a file handed over by a later launch); the embedder sets
  // how. Without one nothing happens.
  void setPresentRequester(std::function<void()> present) { presentRequester_ = std::move(present); }
  void presentWindow() {
    if (presentRequester_) presentRequester_();
  }

  using ExitHandler = std::function<void(std::function<void(bool allow)> reply)>;
  void setExitHandler(ExitHandler handler);
  void requestExit(std::function<void(bool allow)> reply);

  // ---- Application lifecycle, as the desktop reports it: the window has the keyboard focus
  // (resumed), has lost it (inactive), is minimised or otherwise not shown (hidden), or is
  // being closed (paused). Hosts report every change; observers hear only real changes, in
  // the order they were added. A headless host stays resumed.
  enum class AppState { resumed, inactive, hidden, paused };
  void setAppState(AppState state);
  AppState appState() const { return appState_; }
  // Removed with removeObserver().
  int addLifecycleObserver(std::function<void(AppState)> observer);

  // ---- Platform settings. The host reports whether the desktop wants animations (the user's
  // accessibility setting); views make their transitions instant when it does not.
  void setAnimationsEnabled(bool enabled) { animationsEnabled_ = enabled; }
  bool animationsEnabled() const { return animationsEnabled_; }

  // ---- Focus.
  View* focusedView() const { return focused_; }
  void setFocus(View* view);  // nullptr clears
  // Tab order: depth-first tree order of focusable views inside the current focus scope.
  bool moveFocus(bool forward);

  // ---- Clipboard (an in-memory one until the host installs the system's).
  void setClipboard(std::shared_ptr<Clipboard> clipboard);
  Clipboard& clipboard();

  // ---- Tickers register themselves here.
  void addTicker(Ticker* t);
  void removeTicker(Ticker* t);
  bool hasActiveTickers() const;

  // Keeps a view removed from the tree alive until the next frame, so a handler may remove
  // the view it runs in.
  void retire(std::unique_ptr<View> view);

  // ---- What replaces a screen that failed (see ErrorBoundary). Empty restores the plain
  // default. Kept across reset(): it is a setting of the program, not of a tree.
  void setErrorViewBuilder(ErrorViewBuilder builder) { errorViewBuilder_ = std::move(builder); }
  std::unique_ptr<View> buildErrorView(const ErrorDetails& details) const;

  // Drops the tree, focus, captures and listeners (tests; a host shutting down).
  void reset();

  // TreeOwner
  void viewNeedsPaint(const Rect& rootArea) override;
  void viewNeedsLayout() override;
  void viewDetached(View* view) override;

 private:
  friend struct detail::HostPainter;
  struct Overlays;
  Host();
  ~Host() override;
  // True when a drag took the event.
  bool dragPointer(const PointerEvent& e);
  void pressStarted(View* target, const PointerEvent& e);
  void startDrag();
  void moveDrag(Point p);
  void endDrag(bool drop);
  void updateTooltip();
  void hideTooltip();
  void overlayNeedsPaint(const View* v);
  void paintOverlays(Canvas& canvas);
  void updateHover(View* target, const PointerEvent& e);
  void updateCursor();
  void notifyTextInput();
  View* hitTestRoot(Point p) const;

  std::vector<std::string> args_;
  std::unique_ptr<View> root_;
  Size viewport_;
  double scale_ = 1;
  std::function<void()> frameRequester_;
  bool frameRequested_ = false;
  double frameTime_ = 0;
  int framePhase_ = 0;
  bool animationsEnabled_ = true;
  std::vector<Rect> dirty_;
  uint64_t paintCount_ = 0;
  int pendingWork_ = 0;
  std::vector<Ticker*> tickers_;
  // Pointer state: the view holding each captured pointer and the hovered path's end.
  struct Capture {
    int pointerId;
    View* view;
  };
  std::vector<Capture> captures_;
  View* hovered_ = nullptr;
  View* focused_ = nullptr;
  Cursor cursor_ = Cursor::Default;
  std::function<void(Cursor)> cursorListener_;
  std::function<void()> textInputListener_;
  std::shared_ptr<Clipboard> clipboard_;
  std::vector<std::unique_ptr<View>> retired_;
  int nextObserverId_ = 1;
  std::vector<std::pair<int, std::function<void(const PointerEvent&)>>> pointerObservers_;
  std::vector<std::pair<int, std::function<void(const KeyEvent&)>>> keyObservers_;
  std::vector<std::pair<int, std::function<void(AppState)>>> lifecycleObservers_;
  AppState appState_ = AppState::resumed;
  std::vector<std::function<void()>> postFrame_;
  std::function<void(const FrameTiming&)> timingListener_;
  FrameTiming timing_;
  ExitHandler exitHandler_;
  std::function<void()> presentRequester_;
  ErrorViewBuilder errorViewBuilder_;
  std::unique_ptr<Overlays> overlays_;
  void runPostFrame();
};

// Makes root the engine's tree (what the appcode's entry calls).
void runApp(std::unique_ptr<View> root);

// Loads the appcode shared library and calls its entry
//   extern "C" int vellumor_appcode_main(int argc, const char* const* argv)
// with args (the program name not included). False with a message on failure.
bool loadAppcode(const std::string& libraryPath, const std::vector<std::string>& args,
                 std::string* error);
// "<dir of /proc/self/exe>/lib/libvellumor_app.so"
std::string defaultAppcodePath();
// "<dir of /proc/self/exe>/data", or $VELLUMOR_DATA_DIR when set.
std::string dataDir();
// Directory holding the running program.
std::string programDir();

}  // namespace toolkit
