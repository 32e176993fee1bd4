// The home route's root: the home screen's view (`HomeView`) under the snack messages and the
// navigator of its dialogs and menus, with the note editors over it.
// It hands its editors' reports to the note sessions of `HomeState` and keeps no library state.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/home_state.h"
#include "toolkit/animation.h"
#include "toolkit/view.h"

namespace vellumor::notes {
class PdfPages;
}  // namespace vellumor::notes

namespace vellumor::shell {
class UpdateState;
}  // namespace vellumor::shell

namespace vellumor::library {

class HomeView;
class PdfCovers;

// What the note editor tells the home screen: its route is gone, and its last save ended
// (ok false: something was not written; `error` says what).
struct EditorExit {
  std::function<void()> closed;
  std::function<void(bool ok, const std::string& error)> saved;
};

// A note editor shown over the list; `close` ends it as its own close button does.
struct EditorRoute {
  std::unique_ptr<toolkit::View> view;
  std::function<void()> close;
  // The note was renamed on the home screen: the editor shows and keeps the new title.
  std::function<void(const std::string& title)> retitle;
};

// Builds the editor for a request (the composition root supplies it; the library does not
// know the editor). `pages` serves PDF pages and outlives the route.
using EditorFactory =
    std::function<EditorRoute(const EditorRequest&, HomeState&, notes::PdfPages& pages, EditorExit exit)>;

class HomeList : public toolkit::View {
 public:

  // `state` must outlive the view.
  // testRun: fixed texts where the real ones vary (HomeEnv::testRun).
  explicit HomeList(HomeState& state, bool testRun = false);
  ~HomeList() override;

  // Hooks for `HomeHooks`: the editor stand-in and the messages.
  void showEditor(const EditorRequest& request);
  // The note at relPath was renamed to title: an editor open on it follows.
  void noteRenamed(const std::string& relPath, const std::string& title);
  void closeEditor(int openId);
  void showSnack(const Snack& snack);
  void stateChanged();


  HomeState& state() { return state_; }
  // Keeps what the state depends on alive as long as the view.
  void keep(std::shared_ptr<void> owned) { owned_ = std::move(owned); }
  // The real editor; without one an opened note shows as an "Open: <title>" row.
  void setEditorFactory(EditorFactory factory, notes::PdfPages* pages) {
    factory_ = std::move(factory);
    pages_ = pages;
  }
  // The editor view shown for an open, or nullptr.
  toolkit::View* editorView(int openId) const;
  // The grow-in / shrink-out of an editor opened as a popup (not tabbed), or nullptr.
  const toolkit::AnimationController* popupAnimation(int openId) const;
  // A navigator above everything shown, for one prompt, and what takes it away again.
  std::pair<toolkit::View*, std::function<void()>> lendPromptLayer();
  // The home screen's view (under the navigator).
  HomeView& home() const { return *home_; }
  // PDF covers of the note tiles, rendered through `pages`.
  void setCovers(notes::PdfPages& pages);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  bool onScroll(const toolkit::ScrollEvent& e) override;
  bool onKey(const toolkit::KeyEvent& e) override;

 private:
  void editorClosed(int openId);

  class PopupFrame;
  struct Shown {
    int openId = 0;
    toolkit::View* view = nullptr;
    PopupFrame* frame = nullptr;  // the popup around `view`, when not tabbed
    std::function<void()> close;
    std::string relPath;
    std::function<void(const std::string&)> retitle;
  };
  EditorFactory factory_;
  notes::PdfPages* pages_ = nullptr;
  std::vector<Shown> shown_;
  std::shared_ptr<void> owned_;
  HomeState& state_;
  NoteSessions& sessions_;  // the editor routes report to it
  std::vector<EditorRequest> editors_;
  double scroll_ = 0;
  HomeView* home_ = nullptr;
  toolkit::View* messenger_ = nullptr;
  std::unique_ptr<PdfCovers> covers_;
};

// What the composition root hands the home route: folders, the PDF side's services and the
// loop's hooks. The route owns none of the services.
struct HomeRouteConfig {
  std::optional<fs::path> notesDir;   // none: ~/Documents/Vellumor
  std::optional<fs::path> stateDir;   // none: $XDG_DATA_HOME/vellumor (~/.local/share/vellumor)
  std::optional<std::string> pendingPdf;
  notes::NotePacker* packer = nullptr;  // required; must outlive the route
  PdfFacts pdfFacts;
  // Runs fn after the delay on the UI thread (the shell's loop). Required.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
  std::function<void(ExitSave)> saveOnExit;
  std::function<void(const std::string&)> trace;
  std::function<void(const fs::path&, std::function<void(Result<void>)>)> reveal;
  // The file queue and the way back to the UI thread (see HomeHooks); `post` is callable
  // from any thread (PDF answers come through it too). The file queue also takes the writes
  // of the device state and the card cache.
  std::function<void(std::function<void()>)> background;
  std::function<void(std::function<void()>)> post;
  // Runs fn once the first frame is on screen. Set: the boot waits for it and reads the
  // library on the file queue. Empty: the route boots at once, in place.
  std::function<void(std::function<void()>)> afterFirstFrame;
  // The note editor and the PDF pages it shows (owned by the composition root).
  EditorFactory makeEditor;
  notes::PdfPages* pages = nullptr;
  // The update round's notice for the home screen's update card (outlives the route).
  shell::UpdateState* updates = nullptr;
  // Whether the library keeps notes as PDF files (and converts folder notes).
  bool notesAsPdfs = true;
  // Test runs show fixed texts where the real ones vary.
  bool testRun = false;
};

// The home route: the state and the list view that shows it. A failed boot leaves the list
// empty (the trace says why).
std::unique_ptr<HomeList> makeHomeRoute(HomeRouteConfig config);

}  // namespace vellumor::library
