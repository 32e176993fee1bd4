// The home screen's view of `HomeState`: the desk layout (tab strip, sidebar of places,
// notes page with breadcrumbs, head buttons and the grid of tiles) for windows at least 600 px
// wide, the phone layout with its floating "New" button below that, and the trash and settings
// pages. It keeps no library state: every rebuild reads the state's parts it holds, every
// control calls one of their workflows.
//
// The state asks for names, folders, colours and PDFs through synchronous hooks; this view
// answers them with dialogs, which are asynchronous. `PromptRelay` bridges the two: a first
// call opens the dialog and answers "nothing"; the dialog's answer then runs the same workflow
// again, and this time the hook hands the answer over at once.
#pragma once

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/home_state.h"
#include "toolkit/view.h"

namespace vellumor::notes {
class PdfPages;
}  // namespace vellumor::notes
namespace vellumor::shell {
class UpdateState;
}  // namespace vellumor::shell

namespace vellumor::library {

class PdfCovers;

struct HomeEnv {
  // Microseconds since the epoch; empty: the system clock.
  std::function<std::int64_t()> clock;
  // PDF covers of note tiles (none: PDF notes show their text).
  PdfCovers* covers = nullptr;
  // The logo's link; empty: the desktop's default program.
  std::function<void(const std::string&)> openLink;
  // Test runs show fixed texts where the real ones vary.
  bool testRun = false;
  // Whether the design-C layouts show (else the classic one); empty: the lab's flag.
  std::function<bool()> designC;
  // The update round's notice, shown as a card at the top level; must outlive the view.
  shell::UpdateState* updates = nullptr;
};

// Where a view handed in from outside reports its controls by stable key: the view, what a
// tap runs (may be empty) and the accessible label.
using HomeKeySink =
    std::function<void(const std::string& key, toolkit::View* view, std::function<void()> tap, const std::string& label)>;

// The notebook import from OneNote, which the composition root wires in (this package does not
// know it). Every member may be empty; with `available` empty or false nothing of it shows.
struct HomeOneNote {
  // Whether OneNote is on this computer (asked at every build).
  std::function<bool()> available;
  // Runs once, at the first build after the library has been read.
  std::function<void()> booted;
  // The card of the notes' top level outside the desk layout; nullptr while it is hidden.
  std::function<std::unique_ptr<toolkit::View>(double width, const HomeKeySink& keys)> card;
  // The place "Imported" of the desk layout.
  std::function<std::unique_ptr<toolkit::View>(const HomeKeySink& keys)> panel;
  // New pages over all notebooks read (the sidebar's count).
  std::function<int()> newPages;
  // The phone layout's menu entry: choose notebooks to bring over.
  std::function<void()> choose;
  // The place "Imported" was entered.
  std::function<void()> entered;
  // Keeps what the members use alive as long as the view.
  std::shared_ptr<void> owner;
};

class HomeView : public toolkit::View {
 public:
  static constexpr double kTabbedFrom = 600;
  // Folders with more tiles build each tile when it first comes on screen.
  static constexpr std::size_t kEagerTiles = 80;
  static constexpr const char* kVideoLink = "https://www.youtube.com/results?search_query=vellumor+notes";

  // Holds the parts of `state` it shows and acts on; `state` must outlive the view.
  HomeView(HomeState& state, HomeEnv env = {});
  ~HomeView() override;
  // Follows the update round's notice (the card shows while one exists).
  void setUpdates(shell::UpdateState* updates);
  // Offers the notebook import (its card, menu entry and place) as `oneNote` says.
  void setOneNote(HomeOneNote oneNote);

  // The state changed: the tree is rebuilt at the next layout (never inside a handler).
  void rebuild();
  // Only the tabs changed: the desk's tab strip is made again, the page stays as it is.
  void rebuildTabs();
  // The design-C layouts, else the classic one.
  bool designC() const;
  // Desk layout (and notes in tabs) at this width.
  bool tabbed() const { return designC() && width_ >= kTabbedFrom; }

  // Controls by their stable keys, for tests and keyboard drivers; tap runs what a tap runs.
  toolkit::View* find(const std::string& key) const;
  bool tap(const std::string& key);
  std::vector<std::string> keys() const;
  // Accessible labels by key (sidebar items with their counts).
  std::string labelOf(const std::string& key) const;

  // ---- the state's hooks ----
  std::optional<std::string> ask(const AskRequest& request);
  std::optional<fs::path> chooseFolder(const std::string& title, const std::vector<FolderChoice>& rows);
  std::optional<std::int64_t> pickColour(std::optional<std::int64_t> present);
  std::optional<fs::path> pickPdf();
  // Runs a step begun by a view over this screen (an editor's filing) that may prompt; the
  // prompt opens in the layer `lend` gives (a view under a navigator above that view, and what
  // removes the layer again), and the prompt's answer runs the step again.
  using PromptLayer = std::function<std::pair<toolkit::View*, std::function<void()>>()>;
  void runPrompting(std::function<void()> step, PromptLayer lend);
  // Test hook: the next prompt's answer comes from here instead of a dialog.
  std::function<std::optional<std::any>(const std::string& kind, const std::any& request)> answerPrompt;

  // Where the last pointer went down, in window coordinates (the open workflow's animation).
  std::optional<toolkit::Point> lastPointerDown() const { return lastDown_; }
  // The same, cleared: an open uses it once.
  std::optional<toolkit::Point> takeLastPointerDown() { return std::exchange(lastDown_, std::nullopt); }
  // Whether the last rebuild laid cards out with their entrance delays, and the delays.
  const std::vector<int>& entranceDelays() const { return delays_; }

  // Shows a place; "Imported" also tells the notebook import that it was entered.
  void goPlace(Place place);
  // The menu entry "From OneNote".
  void fromOneNote();

  // The back action: true when the home screen took it (false: leave the app).
  bool back();

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  void watchPresses();
  bool onKey(const toolkit::KeyEvent& e) override;

 private:
  struct Keyed {
    toolkit::View* view = nullptr;
    std::function<void()> tap;
    std::string label;
  };
  struct Relay {
    std::function<void()> retry;
    toolkit::View* anchor = nullptr;
    PromptLayer lend;
    std::optional<std::any> answer;
  };
  class Builder;
  friend class Builder;

  void build();
  // Runs a workflow that may prompt; the prompt's answer runs it again.
  void run(std::function<void()> action, toolkit::View* anchor = nullptr);
  template <class T>
  std::optional<T> relayed(const std::string& kind, std::any request,
                           std::function<void(std::function<void(std::optional<T>)>)> show);
  void snack(const Snack& s);

  HomeState& state_;  // what the boot read
  HomeNavigation& nav_;
  NoteSessions& sessions_;
  HomeTabs& tabs_;
  CardActions& actions_;
  HomeEnv env_;
  std::shared_ptr<bool> alive_;
  std::map<std::string, Keyed> keys_;
  Relay relay_;
  double width_ = 0, height_ = 0;
  bool dirty_ = true;
  bool builtTabbed_ = false;
  double builtWidth_ = -1;
  std::string scrollKey_;
  double scrollY_ = 0;
  toolkit::View* scroll_ = nullptr;
  std::optional<toolkit::Point> lastDown_;
  int downObserver_ = -1;
  std::vector<int> delays_;
  int updatesListener_ = -1;
  HomeOneNote oneNote_;
  bool oneNoteBooted_ = false;
  int generation_ = 0;
  // The classic layout's page, its folder and the old page passing out.
  toolkit::View* strip_ = nullptr;  // the desk's tab strip
  toolkit::View* classicPage_ = nullptr;
  std::string classicKey_;
  std::unique_ptr<toolkit::View> outgoing_;
  int labListener_ = -1;
  friend class HomeList;
};

}  // namespace vellumor::library
