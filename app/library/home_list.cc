/*
 * Hosts the home screen with the note editors opened over it, and builds the whole route together
 * with its state. The constructor nests the home view in a navigator and that in a snack
 * messenger; each editor then becomes a further child laid out over it at full size. The state
 * drives the view through hooks that share one pointer to it, and the view reports back by open id
 * with lastSaved and routeClosed. The list `shown_` ties an id to its editor view, popup frame and
 * callbacks until the editor is closed.
 */
#include "library/home_list.h"

#include <algorithm>

#include "library/home_c.h"
#include "library/pdf_covers.h"
#include "note_sessions.h"
#include "shell/design.h"
#include "shell/ds_menu.h"
#include "shell/ds_snack.h"
#include "shell/linux_desktop.h"
#include "toolkit/canvas.h"
#include "toolkit/animation.h"
#include "toolkit/navigator.h"
#include "toolkit/events.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace vellumor::library {

namespace {

constexpr toolkit::Color kPaper{0xfff6f7f9};
constexpr toolkit::Color kInk{0xff171a1f};
constexpr toolkit::Color kMuted{0xff6b7280};
constexpr toolkit::Color kAccent{0xff4f7cf7};
constexpr toolkit::Color kRule{0xffe5e7eb};
constexpr double kInset = 24;
constexpr double kEndZone = 96;  // the "Delete" / "Undo" / "Close" end of a row

}  // namespace

// An editor opened over the phone layout: it grows in about where the pointer went down and
// shrinks out there again when it closes.
class HomeList::PopupFrame final : public toolkit::View {
 public:
  PopupFrame(std::unique_ptr<toolkit::View> editor, toolkit::Alignment from, bool grow)
      : options_(shell::openFromRoute(from, grow, shell::Ds::animationsOff())), animation_(options_.durationSeconds) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    body_ = addChild(options_.customTransition(animation_, std::move(editor)));
    // Dismissed counts only once close() has been called. The callback is moved into a local
    // first, so it no longer lives in the frame while it has the frame removed.
    animation_.addStatusListener([this](toolkit::AnimationStatus st) {
      if (st != toolkit::AnimationStatus::Dismissed || !closing_) return;
      if (auto done = std::move(gone_)) done();
    });
    // A duration of 0 skips the run and puts the editor at full size at once.
    if (options_.durationSeconds > 0) animation_.forward();
    else animation_.setValue(1);
  }
  // The transition listens to the animation: it goes first.
  ~PopupFrame() override { clearChildren(); }

  // Runs `gone` once the popup has shrunk out (at once when it shows no animation).
  void close(std::function<void()> gone) {
    // A second close is ignored and its callback is dropped, so the removal runs once.
    if (closing_) return;
    closing_ = true;
    // While the popup shrinks it takes no more pointers, so a tap cannot reach an editor that is
    // already closing.
    setHitTestMode(toolkit::HitTestMode::None);
    // A route without a reverse duration counts as 0 and closes at once. So does one still at
    // value 0, where nothing has grown that could shrink.
    const double back = options_.reverseDurationSeconds.value_or(0);
    if (back <= 0 || animation_.rawValue() == 0) {
      gone();
      return;
    }
    // Stored before the reverse starts, because the status listener reads it when the animation
    // ends.
    gone_ = std::move(gone);
    animation_.setDuration(back);
    animation_.reverse();
  }
  const toolkit::AnimationController& animation() const { return animation_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    body_->layout(toolkit::Constraints::tight(s));
    body_->setPosition({0, 0});
    return s;
  }

 private:
  // Must stay declared above `animation_`: members are initialised in this order, and the
  // animation takes its duration from these options.
  toolkit::RouteOptions options_;
  toolkit::AnimationController animation_;
  toolkit::View* body_ = nullptr;
  bool closing_ = false;
  std::function<void()> gone_;
};

// The raw `home_` pointer stays good while ownership moves from the local to the navigator, to the
// messenger and at last to this view's children.
HomeList::HomeList(HomeState& state, bool testRun) : state_(state), sessions_(state.sessions()) {
  HomeEnv env;
  env.testRun = testRun;
  auto home = std::make_unique<HomeView>(state_, std::move(env));
  home_ = home.get();
  auto nav = std::make_unique<toolkit::Navigator>();
  toolkit::RouteOptions first = toolkit::RouteOptions::page(toolkit::RouteTransition::None);
  nav->push(std::move(home), first);
  auto messenger = std::make_unique<shell::SnackMessenger>(std::move(nav));
  messenger_ = addChild(std::move(messenger));
}

HomeList::~HomeList() = default;

// This view owns the covers and lends the home view a plain pointer, then rebuilds it so that the
// covers come into use.
void HomeList::setCovers(notes::PdfPages& pages) {
  covers_ = std::make_unique<PdfCovers>(pages);
  home_->env_.covers = covers_.get();
  home_->rebuild();
}

void HomeList::noteRenamed(const std::string& relPath, const std::string& title) {
  for (const Shown& s : shown_)
    if (s.relPath == relPath && s.retitle) s.retitle(title);
}

// With a factory and pages the request becomes a real editor. If either is missing, or the factory
// returns no view, it is kept in `editors_`, where closeEditor finds it by its id.
void HomeList::showEditor(const EditorRequest& request) {
  if (factory_ && pages_) {
    const int id = request.openId;
    EditorExit exit;
    exit.closed = [this, id] { editorClosed(id); };
    // The home screen outlives its editors' last saves only while it exists.
    exit.saved = [this, id, alive = std::weak_ptr<void>(owned_)](bool ok, const std::string& error) {
      // The weak pointer comes from `owned_`, so keep() has to run before an editor opens: with
      // nothing kept it would count as expired and the save report would be lost.
      if (alive.expired()) return;
      if (!ok) {
        Snack s;
        s.kind = Snack::Kind::problem;
        s.title = "Not saved yet";
        s.text = "Some changes of the note could not be written.";
        s.details = error;
        showSnack(s);
      }
      // Reported after a failed save too, because the close-out waits for the last save to be
      // over, whatever its result.
      sessions_.lastSaved(id);
    };
    // The editor's prompts (its filing chooser) are the home screen's, so they run inside it.
    EditorRequest r = request;
    // The editor is this view's child, so the home screen outlives its calls. It covers the
    // home screen's navigator, so its prompts open in a navigator lent above it.
    r.prompting = [this](std::function<void()> step) {
      home().runPrompting(std::move(step), [this] { return lendPromptLayer(); });
    };
    EditorRoute route = factory_(r, state_, *pages_, std::move(exit));
    if (route.view) {
      toolkit::View* v = route.view.get();
      PopupFrame* frame = nullptr;
      // A tab's editor is added bare. Its frame stays null, which later makes editorClosed remove
      // it without an animation.
      if (request.tabRoute) {
        addChild(std::move(route.view));
      } else {
        const toolkit::Alignment from = shell::tapAlignment(home().takeLastPointerDown(), size());
        auto owned = std::make_unique<PopupFrame>(std::move(route.view), from, request.growIn);
        frame = owned.get();
        addChild(std::move(owned));
      }
      // `v` is the editor itself even when a frame wraps it; the frame is kept beside it because
      // then the frame is the child to remove.
      shown_.push_back({id, v, frame, std::move(route.close), request.relPath, std::move(route.retitle)});
      v->requestFocus();
      markNeedsLayout();
      return;
    }
  }
  editors_.push_back(request);
  stateChanged();
}

// Adds a navigator as the last child, above the editor, and returns a view inside it for prompts
// to open from, with the function that takes the layer away. The base page is empty and not
// opaque, so the editor stays visible below.
std::pair<toolkit::View*, std::function<void()>> HomeList::lendPromptLayer() {
  auto owned = std::make_unique<toolkit::Navigator>();
  toolkit::Navigator* nav = owned.get();
  toolkit::RouteOptions under = toolkit::RouteOptions::page(toolkit::RouteTransition::None);
  under.opaque = false;
  auto base = std::make_unique<toolkit::View>();
  toolkit::View* context = base.get();
  nav->push(std::move(base), under);
  addChild(std::move(owned));
  markNeedsLayout();
  // Copies of the returned function share this flag. A second call would otherwise look for a
  // navigator that may be destroyed by then.
  auto gone = std::make_shared<bool>(false);
  return {context, [this, nav, gone] {
            if (*gone) return;
            *gone = true;
            if (auto v = removeChild(nav)) toolkit::Host::instance().retire(std::move(v));
            markNeedsLayout();
            markNeedsPaint();
          }};
}

toolkit::View* HomeList::editorView(int openId) const {
  for (const Shown& s : shown_)
    if (s.openId == openId) return s.view;
  return nullptr;
}

// The editor's route is gone: it may be inside its own handler, so the view lives on to the
// next frame.
void HomeList::editorClosed(int openId) {
  auto it = std::find_if(shown_.begin(), shown_.end(), [openId](const Shown& s) { return s.openId == openId; });
  if (it == shown_.end()) return;
  // Copied out before the erase, which invalidates the iterator.
  toolkit::View* v = it->frame ? it->frame : it->view;
  PopupFrame* frame = it->frame;
  // Erased before the shrinking starts: keys and pointers go back to the home screen at once, and
  // a repeated call for this id finds nothing.
  shown_.erase(it);
  // Runs after the popup has shrunk, so the session hears of the closed route only when the view
  // has left the tree.
  auto gone = [this, v, openId] {
    if (auto owned = removeChild(v)) toolkit::Host::instance().retire(std::move(owned));
    sessions_.routeClosed(openId);
    stateChanged();
  };
  if (frame) frame->close(gone);
  else gone();
}

// Null for an unknown id and also for a tab's editor, which has no frame.
const toolkit::AnimationController* HomeList::popupAnimation(int openId) const {
  for (const Shown& s : shown_)
    if (s.openId == openId) return s.frame ? &s.frame->animation() : nullptr;
  return nullptr;
}

// The stand-in editor has nothing left to save once it closes.
void HomeList::closeEditor(int openId) {
  for (const Shown& s : shown_)
    if (s.openId == openId) {
      // A copy, because closing can erase this entry from `shown_` while the function still runs.
      // The loop is left right after for the same reason.
      auto close = s.close;
      if (close) close();
      else editorClosed(openId);
      return;
    }
  auto it = std::find_if(editors_.begin(), editors_.end(),
                         [openId](const EditorRequest& r) { return r.openId == openId; });
  if (it == editors_.end()) return;
  editors_.erase(it);
  // The last save is reported before the route, so routeClosed finds it seen and closes out at
  // once instead of waiting for it.
  sessions_.lastSaved(openId);
  sessions_.routeClosed(openId);
  stateChanged();
}

void HomeList::showSnack(const Snack& snack) {
  // The cast holds because the constructor is where `messenger_` is set, and it puts a
  // SnackMessenger there.
  auto* m = static_cast<shell::SnackMessenger*>(messenger_);
  switch (snack.kind) {
    case Snack::Kind::done:
      shell::DsSnack::showOn(*m, {shell::Icon{shell::DsSnack::kDoneIcon}, shell::Ds::success, snack.title, {}, {}, {}}, 4);
      break;
    case Snack::Kind::problem: {
      shell::SnackContent c{shell::Icon{shell::DsSnack::kProblemIcon}, shell::Ds::danger, snack.title, snack.text, {}, {}};
      if (!snack.details.empty()) c.details = snack.details;
      shell::DsSnack::showOn(*m, c, 8);
      break;
    }
    case Snack::Kind::undo: {
      // Copied because the button may be pressed long after the snack passed in is gone.
      auto undo = snack.undo;
      shell::SnackContent c{shell::Icon{shell::DsSnack::kDoneIcon}, shell::Ds::success, snack.title, {}, {}, 8.0};
      shell::DsSnack::showOn(*m, c, 8, shell::SnackAction{"Undo", [this, undo] {
                                if (undo) undo();
                              }});
      break;
    }
  }
  stateChanged();
}

void HomeList::stateChanged() {
  if (home_) home_->rebuild();
  markNeedsPaint();
}

// Escape acts on the press alone, so its release does not go back a second time. While an editor
// is shown the key is left unhandled.
bool HomeList::onKey(const toolkit::KeyEvent& e) {
  if (!shown_.empty()) return false;
  if (e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape) return home_->back();
  return false;
}

toolkit::Size HomeList::onLayout(const toolkit::Constraints& c) {
  const toolkit::Size s = c.biggest();
  for (const auto& child : children()) {
    child->layout(toolkit::Constraints::tight(s));
    child->setPosition({0, 0});
  }
  return s;
}

// The views take pointers and scrolls; the editor covers the home screen while it is shown.
bool HomeList::onPointer(const toolkit::PointerEvent&) { return !shown_.empty(); }

bool HomeList::onScroll(const toolkit::ScrollEvent&) { return !shown_.empty(); }

void HomeList::onPaint(toolkit::Canvas&) {}

}  // namespace vellumor::library

#include <cstdlib>

#include "notes/note_store.h"


namespace vellumor::library {

namespace {

// A relative XDG_DATA_HOME is ignored. With /data the result is /data/vellumor; with it unset and
// HOME at /home/u it is /home/u/.local/share/vellumor; with neither it lies under /tmp.
fs::path defaultStateDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return fs::path(x) / "vellumor";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "vellumor";
}

struct Owned {
  std::unique_ptr<HomeState> state;
};

}  // namespace

std::unique_ptr<HomeList> makeHomeRoute(HomeRouteConfig config) {
  auto owned = std::make_shared<Owned>();
  // State and view need each other: the hooks are made first and capture this cell, which holds
  // null until the view exists. Hooks called before that do nothing or return an empty answer.
  auto view = std::shared_ptr<HomeList*>(new HomeList*(nullptr));
  HomeConfig c;
  c.notesDir = config.notesDir;
  c.stateDir = config.stateDir ? *config.stateDir : defaultStateDir();
  c.pendingPdf = config.pendingPdf;
  c.packer = config.packer;
  c.notesAsPdfs = config.notesAsPdfs;
  c.stateWrites = config.background;
  HomeHooks h;
  h.after = config.after;
  h.saveOnExit = config.saveOnExit;
  h.trace = config.trace;
  h.pdfFacts = config.pdfFacts;
  h.reveal = config.reveal;
  h.background = config.background;
  h.post = config.post;
  h.pushEditor = [view](const EditorRequest& r) {
    if (*view) (*view)->showEditor(r);
  };
  h.renamed = [view](const std::string& relPath, const std::string& title) {
    if (*view) (*view)->noteRenamed(relPath, title);
  };
  h.popRoute = [view](int id) {
    if (*view) (*view)->closeEditor(id);
  };
  h.snack = [view](const Snack& s) {
    if (*view) (*view)->showSnack(s);
  };
  h.changed = [view] {
    if (*view) (*view)->stateChanged();
  };
  h.tabsChanged = [view] {
    if (*view) (*view)->home().rebuildTabs();
  };
  h.tabbed = [view] { return *view && (*view)->home().tabbed(); };
  h.ask = [view](const AskRequest& r) -> std::optional<std::string> {
    if (!*view) return std::nullopt;
    return (*view)->home().ask(r);
  };
  h.chooseFolder = [view](const std::string& title, const std::vector<FolderChoice>& rows) -> std::optional<fs::path> {
    if (!*view) return std::nullopt;
    return (*view)->home().chooseFolder(title, rows);
  };
  h.pickColour = [view](std::optional<std::int64_t> present) -> std::optional<std::int64_t> {
    if (!*view) return std::nullopt;
    return (*view)->home().pickColour(present);
  };
  h.pickPdf = [view]() -> std::optional<fs::path> {
    if (!*view) return std::nullopt;
    return (*view)->home().pickPdf();
  };
  // The state comes before the view, which keeps a reference to it.
  owned->state = std::make_unique<HomeState>(std::move(c), std::move(h));
  auto list = std::make_unique<HomeList>(*owned->state, config.testRun);
  *view = list.get();
  if (config.makeEditor && config.pages) {
    list->setEditorFactory(config.makeEditor, config.pages);
  }
  if (config.pages) list->setCovers(*config.pages);
  if (config.updates) list->home().setUpdates(config.updates);
  // From here the view holds the state alive. This comes before the boot, since editors opened
  // from then on tie their save reports to it.
  list->keep(owned);
  auto booted = [view, trace = config.trace](Result<void> r) {
    if (!r && trace) trace("home: boot failed: " + r.error().message);
    if (*view) (*view)->stateChanged();
  };
  // The boot is put off until the first frame is shown, and skipped if the view is gone by then.
  // Without this hook it runs here, before the route is returned.
  if (config.afterFirstFrame) {
    HomeState* state = owned->state.get();
    std::weak_ptr<Owned> alive = owned;
    config.afterFirstFrame([state, alive, booted] {
      if (alive.lock()) state->bootAsync(booted);
    });
  } else {
    booted(owned->state->boot());
  }
  list->stateChanged();
  return list;
}

}  // namespace vellumor::library
