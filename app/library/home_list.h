// A plain list of the shown folder, standing in for the home screen's views: the trail with a
// back row, the folders and notes (tap to enter or open, "Delete" at the row's end), the trash
// with its entries (tap to restore), the open note with a "Close" row, and the latest message
// with its "Undo".
//
// It reads `LauncherState` and calls its workflows; it keeps no library state. Until the note
// editor exists, an opened note is only shown by name: "Close" reports the editor's route as
// closed after its last save, which starts the close-out (the write-back of a PDF note).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/launcher.h"
#include "toolkit/view.h"

namespace vellumor::library {

class HomeList : public toolkit::View {
 public:
  static constexpr double kRow = 40;

  // `state` must outlive the view.
  explicit HomeList(LauncherState& state);

  // Hooks for `LauncherHooks`: the editor stand-in and the messages.
  void showEditor(const EditorRequest& request);
  void closeEditor(int openId);
  void showSnack(const Snack& snack);
  void stateChanged();

  // What a row does when tapped (index into `rows`), for tests and keys.
  struct Row {
    enum class Kind { back, trash, folder, note, trashed, openNote, message } kind;
    std::string label;
    std::size_t index = 0;  // into the listing's folders / notes or the trash entries
  };
  const std::vector<Row>& rows() const { return rows_; }
  void tap(std::size_t row, bool atEnd);

  LauncherState& state() { return state_; }
  // Keeps what the state depends on alive as long as the view.
  void keep(std::shared_ptr<void> owned) { owned_ = std::move(owned); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  bool onScroll(const toolkit::ScrollEvent& e) override;

 private:
  void rebuild();

  std::shared_ptr<void> owned_;
  LauncherState& state_;
  std::vector<Row> rows_;
  std::vector<EditorRequest> editors_;
  std::optional<Snack> snack_;
  double scroll_ = 0;
};

struct HomeRouteConfig {
  std::optional<fs::path> notesDir;   // none: ~/Documents/Vellumor
  std::optional<fs::path> stateDir;   // none: $XDG_DATA_HOME/vellumor (~/.local/share/vellumor)
  std::optional<std::string> pendingPdf;
  // Runs fn after the delay on the UI thread (the shell's loop). Required.
  std::function<void(std::chrono::milliseconds, std::function<void()>)> after;
  std::function<void(std::function<void()>)> saveOnExit;
  std::function<void(const std::string&)> trace;
};

// The home route, booted: a PDF worker and packer, the state and the list view that shows it.
// A failed boot leaves the list empty (the trace says why).
std::unique_ptr<HomeList> makeHomeRoute(HomeRouteConfig config);

}  // namespace vellumor::library
