#include "editor/ink_page.h"

#include <optional>
#include <string_view>
#include <utility>

#include "detail/access_spots.h"

#include "detail/features.h"
#include "detail/pages_panel_ui.h"

#include "canvas/canvas_editor.h"
#include "editor/canvas_pages.h"
#include "editor/colour_dots.h"
#include "editor/screen_bars.h"
#include "editor/pen_style.h"
#include "editor/pen_panel.h"
#include "editor/popup_place.h"
#include "editor/shortcuts.h"
#include "editor/note_title.h"
#include "editor/pdf_text_ui.h"
#include "editor/pictures_ui.h"
#include "editor/snip_ui.h"
#include "editor/text_boxes.h"
#include "editor/format_strip.h"
#include "editor/page_text_field.h"
#include "shell/trace.h"
#include "shell/design.h"
#include "shell/ds_snack.h"
#include "shell/icons.h"
#include "base/utf.h"
#include "editor/pen_input.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "editor/ink_painter.h"
#include "editor/text_rules.h"
#include "editor/page_tools.h"
#include "rich/markdown.h"
#include "shell/compact_controls.h"
#include "shell/lab.h"
#include "shell/os_adapters.h"
#include "shell/loop.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace vellumor::editor {

namespace {

using toolkit::Color;
using toolkit::Point;
using toolkit::Rect;

constexpr Color kPaper{0xFFFFFFFF};
constexpr Color kInk{0xFF171A1F};
constexpr Color kMuted{0xFF5E6672};
constexpr Color kRule{0xFFE3E6EA};
constexpr Color kSheetLine{0xFFE8EDF5};

// Where the sheet's ruled lines stand below a page's top, modulo one line: on the baseline of
// the page text's lines, so typed text sits on them as on paper.
double sheetLinePhase() {
  static const double phase = [] {
    const auto lines = pageTextLayout("Ag").lines();
    const double baseline = kPageTextTop + (lines.empty() ? kPageTextLine * 0.75 : lines.front().baseline);
    return std::fmod(baseline, kPageTextLine);
  }();
  return phase;
}

toolkit::TextStyle style(double size, Color c, int weight = 400, const char* family = "Inter") {
  toolkit::TextStyle s;
  s.family = family;
  s.size = size;
  s.color = c;
  s.weight = weight;
  return s;
}

}  // namespace

InkPage::InkPage(InkPageArgs args, notes::PdfPages* pdf, shell::Loop& loop) {
  panelUi_ = std::make_unique<detail::PagesPanelUi>(*this);
  features_ = std::make_unique<detail::Features>(*this);
  setFocusable(true);
  setClipsChildren(true);
  io_ = args.files ? Background::onQueue(loop, args.files) : Background::thread(loop);
  InkPageState::Services s;
  s.loop = &loop;
  s.io = io_.get();
  s.pdf = pdf;
  s.sheet = [] { return shell::lab()["sheet"]; };
  s.afterFrame = [](std::function<void()> fn) {
    toolkit::Host::instance().addPostFrameCallback(std::move(fn));
    toolkit::Host::instance().requestFrame();
  };
  s.changed = [this] { changedIn(std::nullopt); };
  // An empty area: no page is painted again, the bars follow the state after the frame.
  s.barsChanged = [this] { changedIn(Rect{}); };
  s.sizeTicker = [this](bool on) {
    if (on) {
      lastTick_ = -1;
      sizeTicker_->start();
    } else {
      sizeTicker_->stop();
    }
  };
  s.notice = [this](const std::string& text) { showMessage(text); };
  s.work = [](int delta) {
    if (delta > 0) toolkit::Host::instance().workStarted();
    else toolkit::Host::instance().workEnded();
  };
  s.problem = [this](const std::string& title, const std::string& text, const std::string& details) {
    // Title, what happens now, and what went wrong, each on its own line.
    problem_ = title + "\n" + text + (details.empty() ? "" : "\n" + details);
    // Shown for 10 s; a note that cannot be saved keeps its message while saving fails.
    problemShown_ = true;
    if (problemTimer_) state_->services().loop->cancel(problemTimer_);
    problemTimer_ = state_->services().loop->after(std::chrono::seconds(10), [this, alive = state_->alive()] {
      if (!*alive) return;
      problemTimer_ = 0;
      problemShown_ = false;
      markNeedsPaint();
    });
    markNeedsPaint();
  };
  s.animations = [] { return toolkit::Host::instance().animationsEnabled(); };
  s.pushCanvas = [this](const canvas::CanvasDoc& doc, const std::string& title,
                        std::function<void(const canvas::CanvasDoc&)> onChanged, std::uint32_t accent) {
    canvas::CanvasEditor* shown = pushCanvasEditor(*this, doc, title, std::move(onChanged), accent);
    if (shown) openCanvas_ = {shown, shown->alive()};
    return shown != nullptr;
  };
  s.dpr = std::max(1.0, toolkit::Host::instance().deviceScale());
  s.focusText = [this](const PgRef& pg) { focusPageText(*this, pg); };
  s.boxStep = [this](bool back, bool apply) { return stepEditedBox(*this, back, apply); };
  s.finishEdit = [this] { finishTextBox(*this); };
  sizeTicker_ = std::make_unique<toolkit::Ticker>([this](double elapsed) {
    const double dt = lastTick_ < 0 ? 1.0 / 60 : std::max(0.0, elapsed - lastTick_);
    lastTick_ = elapsed;
    state_->column().sizesTick(dt);
  });
  state_ = std::make_unique<InkPageState>(std::move(args), std::move(s));
  attachPenInput(*this);
  adoptStoredPenStyle(*this);
  attachPdfText(*this);
  attachPictures(*this);
  attachPictureEditing(*this);
  attachTextBoxes(*this);
  attachColourDots(*this);
  // The bars hold the tools now; pen input's own strip stays off.
  if (pen_) pen_->showStrip = false;
  // Below the bars, so a tab scrolled under them is covered there.
  attachMarginTabs(*this);
  attachScreen(*this);
  // The format items go into the bars; their popups lie over everything.
  attachFormatStrip(*this);
  stackAccess_ = add(std::make_unique<detail::AccessSpots>());
  state_->load();
  lifecycleObserver_ = toolkit::Host::instance().addLifecycleObserver(
      [this](toolkit::Host::AppState st) { appStateChanged(st); });
  // The page layout switched in the settings (one sheet or separate pages): lay out afresh,
  // centred again on the column.
  labListener_ = shell::lab().addListener([this] {
    if (!state_->mounted()) return;
    state_->column().recentreSoon();
    state_->column().viewChanged();
    markNeedsPaint();
  });
  // Headless runs (the test environment) keep the main loop turning until the note is on
  // screen, so a shot taken after a few frames shows it; a window never spins.
  headless_ = state_->args().headless;
  loop_ = &loop;
  if (headless_) {
    // Each frame restarts the pump while work is under way (a render pass waits for frames).
    pumpTicker_ = std::make_unique<toolkit::Ticker>([this](double) {
      if (!state_->mounted() || !state_->busy()) {
        if (state_->loaded() || !state_->mounted()) pumpTicker_->stop();
        return;
      }
      if (!pumping_) pump(*loop_, std::chrono::steady_clock::now());
    });
    pumpTicker_->start();
    pump(loop, std::chrono::steady_clock::now());
  }
}

void InkPage::changedIn(const std::optional<Rect>& local) {
  // A change inside one part of the pages repaints that part, unless the pages panel shows
  // the pages too (its pictures of them change with it).
  if (local && !state_->panel().open()) {
    const Rect area = pageArea();
    markNeedsPaint(local->translated({area.x, area.y}).intersected(area));
  } else {
    markNeedsPaint();
  }
  screenPainted(*this);
  if (headless_ && pumpTicker_ && !pumpTicker_->isActive()) pumpTicker_->start();
  toolkit::Host::instance().requestFrame();
}

void InkPage::pump(shell::Loop& loop, std::chrono::steady_clock::time_point started) {
  pumping_ = true;
  loop.post([this, &loop, started, alive = state_->alive()] {
    if (!*alive) return;  // the view may be gone with its state: touch nothing of it
    if (!state_->busy()) {
      pumping_ = false;
      return;
    }
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
      pumping_ = false;
      return;
    }
    pump(loop, started);
  });
}

InkPage::~InkPage() {
  toolkit::Host::instance().removeObserver(lifecycleObserver_);
  shell::lab().removeListener(labListener_);
  sizeTicker_->stop();
  if (pumpTicker_) pumpTicker_->stop();
  if (state_->mounted()) {
    // Taken away without close(): what is being drawn or typed still goes into the last save.
    if (pen_) pen_->finish();
    finishTextBox(*this);
    finishCanvasEdit();
    state_->dispose();
  }
}

void InkPage::finishCanvasEdit() {
  if (openCanvas_.editor && openCanvas_.alive && *openCanvas_.alive) openCanvas_.editor->finishEdit();
}

void InkPage::appStateChanged(toolkit::Host::AppState st) {
  using S = toolkit::Host::AppState;
  if (st == S::resumed || closed_ || !state_->mounted()) return;
  if (st == S::inactive) {
    storeTextBox(*this);
  } else {
    if (pen_) pen_->finish();  // a stroke being drawn is kept
    finishTextBox(*this);
    finishCanvasEdit();  // and the card being typed in the open canvas
  }
  state_->saver().saveNow();
  state_->reportView();
}

void InkPage::close() {
  if (closed_) return;
  closed_ = true;
  auto onClose = state_->args().onClose;
  if (pen_) pen_->finish();  // a stroke being drawn is kept
  finishTextBox(*this);       // and so is the text of a box still being written
  finishCanvasEdit();         // and of a card in the open canvas
  state_->dispose();
  if (onClose) onClose();
}

double InkPage::barHeight() const { return screenTop(*this); }

Rect InkPage::pageArea() const {
  const double left = panelInset();
  const double top = barHeight();
  return {left, top, std::max(0.0, size().width - left), std::max(0.0, size().height - top - screenBottom(*this))};
}

// The bars' buttons that menus hang from, where they are shown now.
std::vector<InkPage::BarButton> InkPage::barButtons() const {
  std::vector<BarButton> out;
  for (const char* label : {"Pages", "Undo", "Redo", "More", "Add a page", "Share", "PDF attachments", "File note"})
    if (auto r = screenControl(*this, label)) out.push_back({label, *r});
  return out;
}

bool InkPage::press(Command command) {
  InkPageState& s = *state_;
  if (!s.mounted()) return false;
  switch (command) {
    case Command::pages:
      s.panel().setOpen(!s.panel().open());
      markNeedsLayout();
      break;
    case Command::addNotePage: s.column().addPage(s.column().current()); break;
    case Command::addCanvas: s.maps().add(s.column().current()); break;
    case Command::addMenu: openAddMenu(); break;
    case Command::share: openShareMenu(); break;
    case Command::addPdf:
      if (!s.loaded() || s.loadFailed()) return false;
      addPdfAfter(s.column().current());
      break;
    case Command::picture: pickPicture(*this); break;
    case Command::more: openMoreMenu(); break;
    case Command::undo: s.journal().undoAny(); break;
    case Command::redo: s.journal().redoAny(); break;
    case Command::attachments: showAttachments(); break;
    case Command::fileNote: s.handIn().fileNote(); break;
  }
  markNeedsPaint();
  return true;
}

void InkPage::showMessage(std::string text, std::function<void()> undo) {
  message_ = std::move(text);
  messageUndo_ = std::move(undo);
  // An offer to undo holds only while nothing else has been done or undone since.
  messageJournal_.reset();
  if (messageUndo_) messageJournal_ = {state_->journal().at(), state_->journal().size()};
  if (messageTimer_) loop_->cancel(messageTimer_);
  messageTimer_ = loop_->after(std::chrono::milliseconds(8000), [this, alive = state_->alive()] {
    if (!*alive) return;
    messageTimer_ = 0;
    message_.clear();
    messageUndo_ = nullptr;
    markNeedsPaint();
  });
  markNeedsPaint();
}

void InkPage::showProblem(const std::string& title, const std::string& text, const std::string& details) {
  if (shell::SnackMessenger::of(this)) return shell::DsSnack::problem(this, title, text, details);
  showMessage(title + ". " + text + (details.empty() ? "" : "\n" + details));
}

Rect InkPage::messageBox() const {
  auto t = toolkit::TextLayout::fromUtf8(message_, style(14, kPaper, 600));
  const double w = t.width() + (messageUndo_ ? 90 : 32);
  const double h = std::max(44.0, t.height() + 26);
  return {(size().width - w) / 2, size().height - 28 - h, w, h};
}

void InkPage::dropStaleUndo() {
  if (!messageUndo_ || !messageJournal_ || *messageJournal_ == std::pair{state_->journal().at(), state_->journal().size()})
    return;
  // Something was done or undone since the offer: its Undo would undo something else.
  message_.clear();
  messageUndo_ = nullptr;
  messageJournal_.reset();
  markNeedsPaint();
}

namespace {
// The bar button a menu hangs from, in editor pixels.
Rect barAnchor(const InkPage& page, const std::string& label) {
  if (auto r = screenControl(page, label)) return *r;
  return {page.size().width - 52, std::max(0.0, page.barHeight() - 48), 44, 44};
}

shell::Icon regularIcon(char32_t c) { return {c, shell::IconFamily::Regular}; }

std::vector<EditorMenuItem> menuOf(std::vector<InkPage::MenuItem> items) {
  std::vector<EditorMenuItem> out;
  for (auto& [label, fn] : items) out.push_back({label, std::move(fn)});
  return out;
}

// The three ways to add after a page; `separator` puts a divider above the first.
std::vector<EditorMenuItem> addItems(std::function<void()> note, std::function<void()> pdf, std::function<void()> map,
                                     const std::string& prefix, bool separator) {
  std::vector<EditorMenuItem> out;
  out.push_back({"Add a note page", std::move(note), regularIcon(0xE236), separator, false, false,
                 prefix.empty() ? "Add a note page" : prefix + ": Add a note page"});
  out.push_back({"Add a PDF", std::move(pdf), regularIcon(0xE702), false, false, false,
                 prefix.empty() ? "Add a PDF" : prefix + ": Add a PDF"});
  out.push_back({"Add a canvas", std::move(map), regularIcon(0xE6CE), false, false, false,
                 prefix.empty() ? "Add a canvas" : prefix + ": Add a canvas"});
  return out;
}
}  // namespace

std::vector<EditorMenuItem> InkPage::barAddItems(const std::string& heading, bool separator) {
  return addItems([this] { press(Command::addNotePage); }, [this] { press(Command::addPdf); },
                  [this] { press(Command::addCanvas); }, heading, separator);
}

void InkPage::openAddMenu() {
  InkPageState& s = *state_;
  if (!s.loaded() || s.loadFailed()) return;
  toggleEditorMenu(*this, PopupKind::add, barAnchor(*this, "Add a page"), barAddItems("Add", false));
  markNeedsPaint();
}

void InkPage::openShareMenu() {
  InkPageState& s = *state_;
  if (!s.loaded() || s.loadFailed()) return;
  toggleEditorMenu(*this, PopupKind::handin, barAnchor(*this, "Share"), menuOf(handIn()));
  markNeedsPaint();
}

void InkPage::openMoreMenu() {
  InkPageState& s = *state_;
  if (!s.loaded() || s.loadFailed()) return;
  if (editorPopup(*this) == PopupKind::more) {
    closeEditorPopup(*this);
    markNeedsPaint();
    return;
  }
  const bool design = designInUse(*this);
  std::vector<EditorMenuItem> items;
  if (!design) items = menuOf(handIn());
  if (s.args().storePdf && s.args().reveal)
    items.push_back({"Show in folder", [this] {
                       state_->copies().withPdf([this, alive = state_->alive()](notes::Result<fs::path> r) {
                         if (!*alive) return;
                         if (!r) return showMessage("Could not show the note in its folder. Try again in a moment.");
                         state_->args().reveal(*r);
                       });
                     }, regularIcon(0xE256)});
  if (design) {
    items.push_back({"Screenshot", [this] { toggleSnip(*this); }, regularIcon(0xE69A)});
  } else {
    for (EditorMenuItem& it : barAddItems("More", true)) items.push_back(std::move(it));
  }
  items.push_back({"Reset view", [this] {
                     if (pen_) pen_->stopCoast();
                     state_->column().resetZoom();
                   }, regularIcon(0xE1D0), true});
  items.push_back({"Keyboard shortcuts", [this] { showShortcuts(*this); }, regularIcon(0xE2D8)});
  items.push_back({"Copy timing details", [this] {
                     toolkit::Host::instance().clipboard().setText(shell::Trace::report());
                     showMessage("Timing details copied");
                   }, regularIcon(0xE1CA), false, true});
  toggleEditorMenu(*this, PopupKind::more, barAnchor(*this, "More"), std::move(items));
  markNeedsPaint();
}

void InkPage::saveCopy() {
  InkPageState& s = *state_;
  s.copies().withPdf([this, alive = s.alive()](notes::Result<fs::path> r) {
    if (!*alive) return;
    if (!r) return showMessage("Could not save a copy. Try again in a moment.");
    auto bytes = std::make_shared<std::vector<std::uint8_t>>();
    const fs::path file = *r;
    io_->run(
        [bytes, file] {
          std::ifstream in(file, std::ios::binary);
          bytes->assign(std::istreambuf_iterator<char>(in), {});
        },
        [this, alive, bytes] {
          if (!*alive) return;
          if (bytes->empty()) return showMessage("Could not save a copy. Try again in a moment.");
          shell::saveFileAs(pdfFileName(state_->note().title()), std::move(*bytes), "application/pdf",
                            [this, alive](shell::SaveResult res) {
                              if (!*alive) return;
                              if (!res.error.empty()) showMessage("Could not save a copy: " + res.error);
                              else if (res.saved) showMessage("Saved a copy");
                            });
        });
  });
}

std::vector<std::string> InkPage::menuLabels() const { return editorMenuLabels(*this); }

std::optional<PopupKind> InkPage::openMenu() const {
  if (editorMenuLabels(*this).empty()) return std::nullopt;
  return editorPopup(*this);
}

void InkPage::openPageMenu(const PgRef& page, Point at) { openPageMenu(page, Rect{at.x, at.y, 0, 0}); }

void InkPage::openPageMenu(const PgRef& page, const Rect& anchor) {
  InkPageState& s = *state_;
  // An entry acts only while its page is still in the column.
  auto onPage = [this](const PgRef& pg, std::function<void()> fn) -> std::function<void()> {
    if (!fn) return {};
    return [this, weak = std::weak_ptr<Pg>(pg), fn = std::move(fn)] {
      const PgRef p = weak.lock();
      if (p && (state_->column().indexOf(p.get()) >= 0 || (p->isSide() && state_->column().indexOf(p->host.lock().get()) >= 0))) fn();
    };
  };
  std::vector<EditorMenuItem> items;
  if (page->isSide()) {
    items.push_back({"Remove side page", onPage(page, [this, page] { state_->column().removeSide(page); }), regularIcon(0xE4A6),
                     false, false, true});
    toggleEditorMenu(*this, PopupKind::side, anchor, std::move(items));
    markNeedsPaint();
    return;
  }
  const int i = s.column().indexOf(page.get());
  if (i < 0) return;
  const int n = static_cast<int>(s.column().pages().size());
  if (!s.sheet() && page->isPdf() && page->pdfPage && !page->side)
    items.push_back({"Add side page", onPage(page, [this, page] { state_->column().addSide(page); }), regularIcon(0xE542)});
  // Items that cannot act now stay in the menu, greyed (an item without an action).
  std::function<void()> up, down, remove;
  if (i > 0) up = [this, page] { state_->column().movePage(page, -1); };
  if (i < n - 1) down = [this, page] { state_->column().movePage(page, 1); };
  if (n > 1)
    remove = [this, page] {
      const int j = state_->column().indexOf(page.get());
      if (j < 0) return;
      state_->column().deletePage(page);
      showMessage("Deleted page " + std::to_string(j + 1), [this] { state_->journal().undoAny(); });
    };
  items.push_back({"Move page up", onPage(page, std::move(up)), regularIcon(0xE08E)});
  items.push_back({"Move page down", onPage(page, std::move(down)), regularIcon(0xE03E)});
  items.push_back({"Delete page", onPage(page, std::move(remove)), regularIcon(0xE4A6), false, false, true});
  toggleEditorMenu(*this, PopupKind::page, anchor, std::move(items));
  markNeedsPaint();
}

std::vector<std::pair<int, Rect>> InkPage::seamHandles() const {
  std::vector<std::pair<int, Rect>> out;
  const InkPageState& s = *state_;
  if (!s.sheet() || s.column().pages().empty() || !s.loaded()) return out;
  const Rect area = pageArea();
  for (const StackPart& part : pageStack()->parts)
    if (part.kind == StackPart::Kind::seam) {
      const Rect r = toArea(part.rect);
      out.push_back({part.index, {r.x - area.x, r.y - area.y, r.width, r.height}});
    }
  return out;
}

void InkPage::openSeamMenu(int seam, const Rect& anchor) {
  auto mounted = [this](std::function<void()> fn) {
    return [this, fn = std::move(fn)] {
      if (state_->mounted()) fn();
    };
  };
  toggleEditorMenu(*this, PopupKind::seam, anchor,
                   addItems(mounted([this, seam] { state_->column().addPage(seam); }), mounted([this, seam] { addPdfAfter(seam); }),
                            mounted([this, seam] { state_->maps().add(seam); }), "", false));
  markNeedsPaint();
}

bool InkPage::tapSeam(int seam) {
  for (const auto& [i, r] : seamHandles())
    if (i == seam) {
      openSeamMenu(seam, {r.x + pageArea().x, r.y + pageArea().y, r.width, r.height});
      return true;
    }
  return false;
}

void InkPage::dragSeam(int seam, double dy) {
  state_->seams().roomStart(seam);
  state_->seams().roomPull(dy);
  markNeedsPaint();
}

void InkPage::glideToPage(int index) {
  InkPageState& s = *state_;
  if (s.column().pages().empty()) return;
  if (!pen_ || shell::Ds::animationsOff()) return s.panel().glideToPage(index);
  // The view eases until the page's top stands at the view's top; what a glide under way
  // still has to go counts already.
  const int i = std::clamp(index, 0, static_cast<int>(s.column().pages().size()) - 1);
  s.column().layoutPages();
  const double target = s.column().viewTop() - s.column().pages()[static_cast<std::size_t>(i)]->top * s.column().scale();
  pen_->glide({0, s.column().offset().y - target - pen_->glideLeft().y});
}

void InkPage::addPdfAfter(int after) {
  shell::pickPdfFile([this, alive = state_->alive(), after](std::optional<std::string> path) {
    if (!*alive || !path) return;
    state_->imports().importPdf(*path, after, [this, alive](const std::string& error) {
      if (!*alive || error.empty()) return;
      // What to do about it, then what went wrong.
      showProblem("Could not import the PDF", "Check that the file is a PDF and try again.", error);
    });
  });
}

std::shared_ptr<const PageStack> InkPage::pageStack() const {
  StackInputs in;
  if (auto box = editedBox(*this)) in.editedBox = box->id();
  if (pen_) {
    in.lasso = pen_->tool == Tool::lasso;
    in.lassoHidden = pen_->lassoHidden().size();
  }
  in.designBar = designInUse(*this);
  return stackCache_.build(*state_, in);
}

Rect InkPage::toArea(const Rect& r) const {
  const InkPageState& s = *state_;
  const Rect area = pageArea();
  return {area.x + r.x * s.column().scale() + s.column().offset().x, area.y + r.y * s.column().scale() + s.column().offset().y, r.width * s.column().scale(), r.height * s.column().scale()};
}

std::optional<Rect> InkPage::stackControl(std::string_view key) const {
  if (!state_->loaded() || !state_->revealed()) return std::nullopt;
  const auto stack = pageStack();
  if (const StackPart* part = stack->find(key)) return toArea(part->rect);
  return std::nullopt;
}

bool InkPage::tapControl(std::string_view key) {
  if (!state_->mounted() || !state_->loaded()) return false;
  const auto stack = pageStack();
  const StackPart* part = stack->find(key);
  if (!part || part->kind == StackPart::Kind::page || part->kind == StackPart::Kind::sideFrame) return false;
  const StackPart copy = *part;
  const Rect r = toArea(copy.rect);
  actOn(copy, {r.right(), r.bottom()});
  return true;
}

void InkPage::actOn(const StackPart& part, Point at) {
  InkPageState& s = *state_;
  if (s.column().indexOf(part.page.get()) < 0 && !part.page->isSide()) return;  // the page left meanwhile
  switch (part.kind) {
    case StackPart::Kind::pageMenu:
    case StackPart::Kind::sideMenu: openPageMenu(part.page, toArea(part.rect)); break;
    case StackPart::Kind::seam: openSeamMenu(part.index, toArea(part.rect)); break;
    case StackPart::Kind::addSegment: {
      if (!part.segment) break;
      const int i = s.column().indexOf(part.page.get());
      switch (part.segment->kind) {
        case AddSegment::Kind::notePage: s.column().addPage(i); break;
        case AddSegment::Kind::pdf: addPdfAfter(i); break;
        case AddSegment::Kind::canvas: s.maps().add(i); break;
      }
      break;
    }
    default: break;
  }
  markNeedsPaint();
}

namespace {
toolkit::TextLayout glyph(char32_t cp, shell::IconFamily family, double size, Color colour) {
  toolkit::TextStyle ts;
  ts.family = shell::iconFamilyName(family);
  ts.size = size;
  ts.color = colour;
  std::string text;
  base::appendUtf8(text, cp);
  return toolkit::TextLayout::fromUtf8(text, ts);
}

void drawCentred(toolkit::Canvas& canvas, const toolkit::TextLayout& t, Point c) {
  canvas.drawText(t, {c.x - t.width() / 2, c.y - t.height() / 2});
}
}  // namespace

void InkPage::paintControl(toolkit::Canvas& canvas, const StackPart& part) {
  const InkPageState& s = *state_;
  const Rect& r = part.rect;
  const bool hovered = hovered_ == part.key;
  const Point mid{r.x + r.width / 2, r.y + r.height / 2};
  switch (part.kind) {
    case StackPart::Kind::pageMenu:
    case StackPart::Kind::sideMenu:
      canvas.drawShadow(r, toolkit::Radii(8), Color{0x14000000}, 4, {0, 1});
      canvas.drawRoundedRect(r, toolkit::Radii(8), toolkit::Paint::fill(hovered ? Color{0xFFF3F5F7} : kPaper));
      drawCentred(canvas, glyph(0xE1FE, shell::IconFamily::Bold, 16, kMuted), mid);
      break;
    case StackPart::Kind::addSegment: {
      const AddSegment* seg = part.segment;
      if (!seg) break;
      const Color colour = seg->colour ? Color{seg->colour} : Color{s.args().accent};
      const Color deep = shell::Ds::deep(colour);
      if (seg == &kAddSegments[0]) {
        // The bar: a thin line either side of the pill, which holds all segments.
        double width = 0;
        for (const AddSegment& a : kAddSegments) width += addSegmentWidth(a);
        const Rect pill{r.x, r.y, width, r.height};
        const Pg& p = *part.page;
        const double lineY = r.y + r.height / 2;
        canvas.drawRect({p.x, lineY, pill.x - 8 - p.x, 1}, toolkit::Paint::fill(Color{0xFFD5DAE0}));
        canvas.drawRect({pill.right() + 8, lineY, p.x + 720 - pill.right() - 8, 1}, toolkit::Paint::fill(Color{0xFFD5DAE0}));
        canvas.drawShadow(pill, toolkit::Radii(14), Color{0x14000000}, 4, {0, 1});
        canvas.drawRoundedRect(pill, toolkit::Radii(14), toolkit::Paint::fill(kPaper));
        canvas.drawRoundedRect(pill, toolkit::Radii(14), toolkit::Paint::stroke(kRule, 1));
      } else {
        canvas.drawRect({r.x, r.y + 7, 1, r.height - 14}, toolkit::Paint::fill(kRule));
      }
      if (hovered)
        canvas.drawRoundedRect(r.inflated(-3), toolkit::Radii(11), toolkit::Paint::fill(shell::Ds::tint(colour, 0.2)));
      const toolkit::TextLayout icon = glyph(seg->icon, shell::IconFamily::Regular, 16, deep);
      if (*seg->text) {
        const toolkit::TextLayout text = toolkit::TextLayout::fromUtf8(seg->text, style(12, deep, 700));
        const double w = icon.width() + 4 + text.width();
        drawCentred(canvas, icon, {mid.x - w / 2 + icon.width() / 2, mid.y});
        canvas.drawText(text, {mid.x - w / 2 + icon.width() + 4, mid.y - text.height() / 2});
      } else {
        drawCentred(canvas, icon, mid);
      }
      break;
    }
    case StackPart::Kind::seam: {
      const bool counting = s.seams().roomLabel() && s.seams().roomLabel()->first == part.index;
      const Color blue{0xFF4F7CF7};
      if (counting) canvas.drawShadow(r, toolkit::Radii(16), Color{0x22000000}, 6, {0, 1});
      canvas.drawCircle(mid, 16, toolkit::Paint::fill(hovered && !counting ? Color{0xFFF1F3F5} : kPaper));
      canvas.drawCircle(mid, counting ? 15 : 15.5,
                        toolkit::Paint::stroke(counting ? blue : hovered ? Color{0xFFA9B0BA} : Color{0xFFCBD0D6}, counting ? 2 : 1));
      const char32_t cp = counting || hovered ? 0xEB04 : 0xE3D4;
      drawCentred(canvas, glyph(cp, shell::IconFamily::Regular, 16, counting ? blue : kMuted), mid);
      if (counting) {
        auto t = toolkit::TextLayout::fromUtf8(SheetSeams::linesLabel(s.seams().roomLabel()->second), style(12, kPaper, 600));
        const Rect label{r.x + 44, r.y + 4, t.width() + 16, 24};
        canvas.drawRoundedRect(label, toolkit::Radii(8), toolkit::Paint::fill(Color{0xFF2B2F36}));
        canvas.drawText(t, {label.x + 8, label.y + (24 - t.height()) / 2});
      }
      break;
    }
    default: break;
  }
}

std::vector<std::pair<std::string, Rect>> InkPage::stackAnnounced() const {
  std::vector<std::pair<std::string, Rect>> out;
  const InkPageState& s = *state_;
  if (!s.loaded() || !s.revealed() || !(s.column().scale() > 0)) return out;
  const Rect area = pageArea();
  auto shown = [&](const Rect& r) { return r.right() > area.x && r.x < area.right() && r.bottom() > area.y && r.y < area.bottom(); };
  for (const StackPart& part : pageStack()->parts) {
    if (part.kind == StackPart::Kind::page || part.kind == StackPart::Kind::sideFrame) continue;
    const Rect r = toArea(part.rect);
    if (!shown(r)) continue;
    // A segment is announced with its page, as there is one bar under every page.
    out.push_back({part.kind == StackPart::Kind::addSegment ? part.key : part.label, r});
  }
  return out;
}

void InkPage::announceStack() {
  if (stackAnnouncing_ || stackAnnounced() == stackSpots_) return;
  // The tree changes after the frame, not while it is painted.
  stackAnnouncing_ = true;
  toolkit::Host::instance().addPostFrameCallback([this, alive = state_->alive()] {
    if (!*alive) return;
    stackAnnouncing_ = false;
    stackSpots_ = stackAnnounced();
    stackAccess_->sync(stackSpots_);
  });
  toolkit::Host::instance().requestFrame();
}

// Presses and hovering over the stack's own controls, before anything draws.
bool InkPage::controlPointer(const toolkit::PointerEvent& e) {
  using toolkit::PointerPhase;
  InkPageState& s = *state_;
  if (!pressed_.empty() && e.pointerId == pressedPointer_) {
    if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) {
      const std::string key = std::move(pressed_);
      pressed_.clear();
      pressedPointer_ = -1;
      if (e.phase == PointerPhase::Up) {
        const auto stack = pageStack();
        const StackPart* part = stack->find(key);
        if (part && toArea(part->rect).inflated(4).contains(e.position)) {
          const StackPart copy = *part;
          actOn(copy, e.position);
        }
      }
    }
    return true;
  }
  if (e.phase != PointerPhase::Down && e.phase != PointerPhase::Hover) return false;
  const bool inArea = pageArea().contains(e.position) && s.loaded() && s.revealed() && s.column().scale() > 0;
  const StackPart* part = nullptr;
  std::shared_ptr<const PageStack> stack;
  if (inArea && !(s.panel().open() && e.position.x < kPanel)) {
    stack = pageStack();
    const Rect area = pageArea();
    part = stack->controlAt(s.column().toDoc({e.position.x - area.x, e.position.y - area.y}));
  }
  if (e.phase == PointerPhase::Hover) {
    const std::string key = part ? part->key : std::string();
    if (key != hovered_) {
      hovered_ = key;
      if (part && router_) {
        // Over a control the pen's cursor goes, as when the pointer leaves the pages.
        toolkit::PointerEvent leave = e;
        leave.phase = PointerPhase::Leave;
        leave.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
        router_(s, leave);
      }
      if (part) setCursor(part->kind == StackPart::Kind::seam ? toolkit::Cursor::ResizeNS : toolkit::Cursor::Pointer);
      else setCursor(pen_ ? pen_->cursor() : toolkit::Cursor::Default);
      markNeedsPaint();
    }
    return part != nullptr;
  }
  if (!part) return false;
  if (e.kind == toolkit::PointerKind::Mouse && e.button != 1) return false;
  if (part->kind == StackPart::Kind::seam) {
    // The press reaches pen input marked as the handle's, so a glide stops and nothing draws.
    if (pen_) pen_->seamPress = true;
    if (router_) {
      toolkit::PointerEvent local = e;
      local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
      router_(s, local);
    }
    if (pen_) pen_->seamPress = false;
    seamDrag_ = SeamDrag{part->index, e.position.y, e.position.y, false};
    return true;
  }
  pressed_ = part->key;
  pressedPointer_ = e.pointerId;
  return true;
}

bool InkPage::menuOpen() const { return editorPopup(*this).has_value(); }

void InkPage::choose(std::size_t item) {
  chooseEditorMenuItem(*this, item);
  markNeedsPaint();
}

toolkit::Size InkPage::onLayout(const toolkit::Constraints& c) {
  const toolkit::Size s = c.biggest();
  // The bars follow the window's width class before the page area is measured.
  screenResized(*this, s.width);
  const double left = panelInset();
  const double top = barHeight();
  const toolkit::Size area{std::max(0.0, s.width - left), std::max(0.0, s.height - top - screenBottom(*this))};
  if (state_->mounted() && (area.width != state_->column().viewport().width || area.height != state_->column().viewport().height)) {
    state_->column().setViewport(area);
    state_->column().viewChanged();
  }
  // Dialogs shown over the editor cover all of it.
  for (const auto& child : children()) {
    child->layout(toolkit::Constraints::tight(s));
    child->setPosition({0, 0});
  }
  return s;
}

void InkPage::onPaint(toolkit::Canvas& canvas) {
  InkPageState& s = *state_;
  screenPainted(*this);

  const Rect area = pageArea();
  // The endless sheet is white wherever the view goes; separate pages lie on a desk of the
  // note's accent shade, as the home screen's desk does.
  const Color accent{s.args().accent};
  const Color desk = s.sheet() ? kPaper : designInUse(*this) ? shell::deskC(accent) : shell::deskFor(accent);
  canvas.drawRect(area, toolkit::Paint::fill(desk));
  if (s.revealed() && s.column().scale() > 0) {
    canvas.save();
    canvas.clipRect(area);
    canvas.translate(area.x + s.column().offset().x, area.y + s.column().offset().y);
    canvas.scale(s.column().scale(), s.column().scale());
    const Rect clipDoc{-s.column().offset().x / s.column().scale(), -s.column().offset().y / s.column().scale(), area.width / s.column().scale(), area.height / s.column().scale()};
    if (s.sheet() && !s.column().pages().empty() && s.column().pages().front()->top > 0) {
      // The ruled gap above a first PDF page, where the pen starts a note page.
      canvas.drawRect({clipDoc.x, 0, clipDoc.width, s.column().pages().front()->top}, toolkit::Paint::fill(kPaper));
      for (double y = sheetLinePhase(); y < s.column().pages().front()->top; y += kPageTextLine)
        canvas.drawRect({clipDoc.x, y, clipDoc.width, 1 / s.column().scale()}, toolkit::Paint::fill(kSheetLine));
    }
    // Pages and their controls in the stack's order: later parts paint over earlier ones.
    const auto stack = pageStack();
    for (const StackPart& part : stack->parts) {
      const Rect& r = part.rect;
      if (r.y > clipDoc.bottom() || r.bottom() < clipDoc.y) continue;
      switch (part.kind) {
        case StackPart::Kind::page: paintPage(canvas, *part.page, part.index, clipDoc); break;
        case StackPart::Kind::sideFrame: paintPage(canvas, *part.page, -1, clipDoc); break;
        default: paintControl(canvas, part); break;
      }
    }
    canvas.restore();
    if (areaPainter_) {
      canvas.save();
      canvas.clipRect(area);
      canvas.translate(area.x, area.y);
      areaPainter_(canvas);
      canvas.restore();
    }
  }
  announceStack();
  panelUi_->paint(canvas);
  dropStaleUndo();
  if (!message_.empty()) {
    auto t = toolkit::TextLayout::fromUtf8(message_, style(14, kPaper, 600));
    const Rect box = messageBox();
    canvas.drawRoundedRect(box, toolkit::Radii(10), toolkit::Paint::fill(Color{0xFF2B2F36}));
    canvas.drawText(t, {box.x + 16, box.y + 13});
    if (messageUndo_)
      canvas.drawText(toolkit::TextLayout::fromUtf8("Undo", style(14, Color{0xFF9DB8FF}, 700)), {box.right() - 60, box.y + 13});
  }
  if (!problem_.empty() && (s.saver().failures() >= 3 || problemShown_)) {
    toolkit::ParagraphStyle para;
    para.maxWidth = std::min(560.0, size().width - 48);
    auto t = toolkit::TextLayout::fromUtf8(problem_, style(13, kPaper, 500), para);
    const Rect box{(size().width - para.maxWidth) / 2 - 12, size().height - t.height() - 40, para.maxWidth + 24, t.height() + 24};
    canvas.drawRoundedRect(box, toolkit::Radii(10), toolkit::Paint::fill(Color{0xFF2B2F36}));
    canvas.drawText(t, {box.x + 12, box.y + 12});
  }
}

void InkPage::paintPage(toolkit::Canvas& canvas, Pg& p, int index, const Rect& clipDoc) {
  InkPageState& s = *state_;
  const double w = 720;
  const bool sheetPage = s.column().inSheet(p);
  canvas.save();
  if (sheetPage) {
    // The endless sheet: one ruled band as wide as the view can travel.
    const double l = std::max(clipDoc.x, p.x - 26350), r = std::min(clipDoc.right(), p.x + w + 26350);
    canvas.drawRect({l, p.top, r - l, p.height}, toolkit::Paint::fill(kPaper));
    if (p.isPdf()) {
      // A PDF page lies in the sheet as a card of its own size; the sheet around it is plain.
      const Rect card{p.x, p.top, w, p.fixedHeight.value_or(p.height)};
      canvas.drawShadow(card, toolkit::Radii(4), Color{0x22000000}, 8 / s.column().scale(), {0, 1 / s.column().scale()});
      canvas.drawRoundedRect(card, toolkit::Radii(4), toolkit::Paint::fill(kPaper));
    } else {
      const double phase = p.top + sheetLinePhase();
      const double first = phase + std::max(0.0, std::floor((clipDoc.y - phase) / kPageTextLine)) * kPageTextLine;
      for (double y = first; y < std::min(p.top + p.height, clipDoc.bottom()); y += kPageTextLine)
        canvas.drawRect({l, y, r - l, 1 / s.column().scale()}, toolkit::Paint::fill(kSheetLine));
    }
  } else {
    const double visH = p.isSide() ? p.hostHeight : p.height;
    const Rect paper{p.x, p.top, w + (p.isPdf() ? p.marginShown : 0), visH};
    // Every page kind lies on the same paper: white, its corners rounded by 4.
    canvas.drawShadow(paper, toolkit::Radii(4), Color{0x22000000}, 8 / s.column().scale(), {0, 1 / s.column().scale()});
    canvas.drawRoundedRect(paper, toolkit::Radii(4), toolkit::Paint::fill(kPaper));
    canvas.clipRoundedRect(paper, toolkit::Radii(4));
  }
  canvas.translate(p.x, p.top - (p.isSide() ? p.sideScroll : 0));
  if (p.isPdf()) {
    // The page's face at its own size: in the sheet the slot runs on to a whole ruled line,
    // and a picture stretched over that would leave its text off the text layer and the ink.
    const Rect page{0, 0, w, p.fixedHeight.value_or(p.height)};
    // The picture is rendered near its shown size, and the best filter's convolution would
    // cost most of a frame at every scroll step. One drawn much smaller than it was rendered
    // (while zooming out, before the smaller one is back from the PDF worker) is drawn
    // bilinear: shrinking it well would cost a whole frame's time at every step.
    auto quality = [&](const toolkit::Image& img, double shownWidth) {
      const double device = shownWidth * s.column().scale() * std::max(1.0, toolkit::Host::instance().deviceScale());
      return device < 0.75 * img.width() ? toolkit::ImageQuality::Medium : toolkit::ImageQuality::Low;
    };
    // Under a zoom tile that covers all of the page that shows, the picture would be hidden.
    const Rect shown = clipDoc.translated({-p.x, -(p.top - (p.isSide() ? p.sideScroll : 0))}).intersected(page);
    PageImages& im = s.pictures().of(p);
    const bool covered = !im.tile.isNull() && !shown.isEmpty() && im.tileRect.united(shown) == im.tileRect;
    if (!im.picture.isNull() && !covered) canvas.drawImage(im.picture, page, quality(im.picture, page.width));
    if (!im.tile.isNull()) canvas.drawImage(im.tile, im.tileRect, quality(im.tile, im.tileRect.width));
    // A margin opened beside a separate PDF page is set off from the page by a thin line.
    if (!sheetPage && p.marginShown > 1) canvas.drawRect({w, 0, 1, p.height}, toolkit::Paint::fill(kRule));
    if (!im.layer.isNull()) canvas.drawImage(im.layerWith(p.doc()), im.layerRect, toolkit::ImageQuality::Low);
    // Highlights the rendered picture (or tile) does not carry yet are painted over it.
    if (const auto& marks = p.doc().highlights(); !marks.empty()) {
      const std::uint64_t key = hlKey(marks);
      if (im.picture.isNull() || im.pictureHl != key || (!im.tile.isNull() && im.tileHl != key)) {
        const MarkedPage marked{&im.picture, &im.tile, im.tileRect};
        // The same box the picture was just drawn into, so the redraw lines up with it.
        for (const notes::PdfHighlight& h : marks) paintMarks(canvas, marked, h.rects, h.color, page.height);
      }
    }
    paintPdfSelection(*this, canvas, p);
    if (p.pdfFailed) {
      auto t = toolkit::TextLayout::fromUtf8("This PDF page could not be opened", style(15, kMuted, 500));
      canvas.drawText(t, {(w - t.width()) / 2, p.height / 2 - 10});
    }
  } else if (p.isCanvas()) {
    paintMapCard(canvas, p, p.height, s.args().accent);
  } else if (editingPageText(*this, p)) {
    // The open page text field draws it.
    paintQuoteBars(canvas, p, nullptr);
  } else if (!p.text.empty()) {
    const notes::RichLayout laid = pageTextRich(p.text);
    laid.draw(canvas, {kPageTextLeft, kPageTextTop});
    paintQuoteBars(canvas, p, &laid.text);
  } else if (index == 0 && p.files && p.doc().strokes().empty() && p.doc().texts().empty()) {
    // Only a page that can take writing invites it (not the stand-in of a note that failed to open).
    // Never past the page: a thin empty page (one the sheet shrank above a canvas page) would
    // leave it half under the next page.
    toolkit::TextStyle ts = style(17, Color{0xFF9AA1AB}, 400, "Nunito");
    const toolkit::TextLayout hint = toolkit::TextLayout::fromUtf8("Start typing, or draw...", ts);
    if (40 + hint.height() <= p.height) canvas.drawText(hint, {24, 40});
  }
  paintPictures(*this, canvas, p);
  paintTextBoxes(*this, canvas, p);
  paintStrokes(canvas, p);
  if (pagePainter_) pagePainter_(canvas, p);
  canvas.restore();
  if (p.isSide()) {
    // The side page's scroll bar, when it is taller than its window.
    const double d = p.height - p.hostHeight;
    const double track = p.hostHeight - 16;
    if (d >= 1 && track > 0) {
      const double thumb = std::min(track, std::max(28.0, track * p.hostHeight / p.height));
      const double y = p.top + 8 + (track - thumb) * std::clamp(p.sideScroll / d, 0.0, 1.0);
      canvas.drawRoundedRect({p.x + w - 8, y, 4, thumb}, toolkit::Radii(2), toolkit::Paint::fill(Color{0x66171A1F}));
    }
  }
}

void InkPage::paintQuoteBars(toolkit::Canvas& canvas, const Pg& p, const toolkit::TextLayout* laidOut) {
  // Only a text with a quote line can have a bar; most pages skip the parse.
  if (p.text.find('>') == std::string::npos) return;
  const rich::Styled styled = rich::parseMarkdown(toolkit::toUtf16(p.text));
  if (std::none_of(styled.marks.begin(), styled.marks.end(), [](const rich::Mark& m) { return m.kind == rich::Kind::quote; }))
    return;
  const toolkit::TextLayout layout = laidOut ? *laidOut : pageTextLayout(p.text);
  const toolkit::Paint bar = toolkit::Paint::fill(Color{state_->args().accent});
  for (const Rect& r : quoteBars(styled, layout))
    canvas.drawRoundedRect({r.x + kPageTextLeft, r.y + kPageTextTop, r.width, r.height}, toolkit::Radii(1.5), bar);
}

void InkPage::paintStrokes(toolkit::Canvas& canvas, const Pg& p) {
  const InkPageState& s = *state_;
  const bool live = live_ && livePage_.get() == &p;
  if (strokePainter_) {
    for (const notes::Stroke& st : p.doc().strokes()) strokePainter_(canvas, st);
    if (live) strokePainter_(canvas, *live_);
    return;
  }
  // Stored ink replays the recorded pictures that meet the painted area; pen input draws its
  // live stroke after, and the ink its lasso lifts is left out here.
  Pg& page = const_cast<Pg&>(p);
  if (!page.inkCache) page.inkCache = std::make_shared<InkCache>();
  const std::set<std::string>* hidden = pen_ && s.column().target().get() == &p ? &pen_->lassoHidden() : nullptr;
  // The sheet's margin is the whole band it can scroll over: only its ink counts there.
  const Rect area{0, 0, 720 + (s.column().inSheet(p) ? 0 : std::max(0.0, p.marginShown)), p.height};
  static_cast<InkCache*>(page.inkCache.get())->paint(canvas, p.doc().strokeList(), hidden, area);
  if (live) InkCache::paintOne(canvas, *live_);
}

bool InkPage::drawDefault(const toolkit::PointerEvent& e) {
  InkPageState& s = *state_;
  const Rect area = pageArea();
  const Point screen{e.position.x - area.x, e.position.y - area.y};
  const Point d = s.column().toDoc(screen);
  switch (e.phase) {
    case toolkit::PointerPhase::Down: {
      if (e.kind == toolkit::PointerKind::Mouse && e.button != 1) return false;
      if (s.sheet()) s.seams().pageAbove(screen);
      PgRef pg = s.column().pageAtDoc(d);
      if (!pg || pg->isCanvas()) return false;
      if (s.seams().openBelow(pg, d.y - pg->top)) pg = s.column().pageAtDoc(d);
      const double localY = d.y - pg->top + (pg->isSide() ? pg->sideScroll : 0);
      const double localX = d.x - pg->x;
      if (localY < 0 || localY > pg->visibleH() + (pg->isSide() ? pg->sideScroll : 0)) return false;
      if (!s.column().inSheet(*pg) && (localX < 0 || localX > 720 + pg->marginShown)) return false;
      s.column().enter(pg);
      s.column().work(pg);
      drawing_ = e.pointerId;
      s.column().press(e.pointerId);
      live_.emplace(0xFF111111u);
      livePage_ = pg;
      live_->points.push_back({localX, localY});
      live_->widths.push_back(2.2 * (0.6 + 0.8 * e.pressure));
      markNeedsPaint();
      return true;
    }
    case toolkit::PointerPhase::Move: {
      if (drawing_ != e.pointerId || !live_ || !livePage_) return false;
      const Pg& pg = *livePage_;
      live_->points.push_back({d.x - pg.x, d.y - pg.top + (pg.isSide() ? pg.sideScroll : 0)});
      live_->widths.push_back(2.2 * (0.6 + 0.8 * e.pressure));
      livePage_->liveBottom = std::max(livePage_->liveBottom, live_->points.back().y);
      markNeedsPaint();
      return true;
    }
    case toolkit::PointerPhase::Up:
    case toolkit::PointerPhase::Cancel: {
      if (drawing_ != e.pointerId) return false;
      drawing_ = -1;
      s.column().release(e.pointerId);
      if (live_ && livePage_ && e.phase == toolkit::PointerPhase::Up) {
        PgRef pg = livePage_;
        s.column().enter(pg);
        notes::StrokeList strokes = s.column().doc().strokes();
        strokes.push_back(std::move(*live_));
        live_.reset();
        livePage_.reset();
        pg->liveBottom = 0;
        s.journal().commit(s.column().doc().withStrokes(std::move(strokes)));
      }
      live_.reset();
      livePage_.reset();
      s.column().viewChanged();
      return true;
    }
    default: return false;
  }
}

toolkit::Rect InkPage::titleRect() const {
  if (auto r = screenControl(*this, "note-title")) return r->inflated(4);
  return {16, 4, std::max(0.0, std::min(360.0, size().width - 32)), 44};
}

bool InkPage::onPointer(const toolkit::PointerEvent& e) {
  if (strayPointer_ >= 0 && e.pointerId == strayPointer_) {
    if (e.phase == toolkit::PointerPhase::Up || e.phase == toolkit::PointerPhase::Cancel) strayPointer_ = -1;
    return true;
  }
  if (e.phase == toolkit::PointerPhase::Down) {
    // A second or third click whose first click the page never took does nothing here: it
    // would open a box or a caret where the note happens to lie under the pointer.
    if (e.clickCount >= 2 && lastClickCount_ != e.clickCount - 1) {
      strayPointer_ = e.pointerId;
      return true;
    }
    lastClickCount_ = e.clickCount;
    requestFocus();
  }
  if (panelUi_->pointer(e)) return true;
  if (seamDrag_) {
    if (e.phase == toolkit::PointerPhase::Move) {
      const double dy = e.position.y - seamDrag_->lastY;
      if (!seamDrag_->pulling && std::abs(e.position.y - seamDrag_->startY) > 4) {
        seamDrag_->pulling = true;
        state_->seams().roomStart(seamDrag_->seam);
        state_->seams().roomPull(e.position.y - seamDrag_->startY);
      } else if (seamDrag_->pulling) {
        state_->seams().roomPull(dy);
      }
      seamDrag_->lastY = e.position.y;
      markNeedsPaint();
    } else if (e.phase == toolkit::PointerPhase::Up || e.phase == toolkit::PointerPhase::Cancel) {
      const SeamDrag d = *seamDrag_;
      seamDrag_.reset();
      if (router_ && state_->mounted()) {
        toolkit::PointerEvent local = e;
        local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
        router_(*state_, local);
      }
      if (d.pulling) state_->seams().roomEnd();
      else if (e.phase == toolkit::PointerPhase::Up)
        for (const auto& [i, r] : seamHandles())
          if (i == d.seam) openSeamMenu(i, {r.x + pageArea().x, r.y + pageArea().y, r.width, r.height});
      markNeedsPaint();
    }
    return true;
  }
  if (!menuOpen() && drawing_ < 0 && state_->column().pointers().empty() && !(pen_ && pen_->holds(e.pointerId)) && state_->mounted() &&
      controlPointer(e))
    return true;
  // A pointer that draws stays with the router wherever it goes, so a stroke that ends over
  // the bar or a menu still ends (and commits) there.
  if (router_ && e.phase != toolkit::PointerPhase::Down && state_->mounted() &&
      (state_->column().pointers().count(e.pointerId) || (pen_ && pen_->holds(e.pointerId)))) {
    toolkit::PointerEvent local = e;
    local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
    return router_(*state_, local);
  }
  if (e.phase != toolkit::PointerPhase::Hover && state_->mounted() && !menuOpen()) {
    toolkit::PointerEvent local = e;
    local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
    const bool inArea = e.phase != toolkit::PointerPhase::Down || pageArea().contains(e.position);
    if (inArea && (pdfTextPointer(*this, local) || textBoxPointer(*this, local)))
      return true;
  }
  dropStaleUndo();
  // Only the snack itself takes the press: beside it the pen still writes near the foot.
  if (!message_.empty() && messageUndo_ && messageBox().contains(e.position)) {
    if (e.phase == toolkit::PointerPhase::Up) {
      auto undo = std::move(messageUndo_);
      message_.clear();
      undo();
      markNeedsPaint();
    }
    return true;
  }
  if (e.position.y >= barHeight() && drawing_ < 0 && state_->mounted()) {
    InkPageState& s = *state_;
    const Rect area = pageArea();
    const Point d = s.column().toDoc({e.position.x - area.x, e.position.y - area.y});
    PgRef pg = s.column().pageAtDoc(d);
    if (pg && pg->isSide() && e.kind == toolkit::PointerKind::Mouse && e.button == 3) {
      if (e.phase == toolkit::PointerPhase::Up) openPageMenu(pg, e.position);
      return true;
    }
    if (pg && !pg->isSide() && e.kind == toolkit::PointerKind::Mouse && e.button == 3) {
      // A secondary click on a page opens its menu, as its corner button does.
      if (e.phase == toolkit::PointerPhase::Up) openPageMenu(pg, e.position);
      return true;
    }
  }
  // Presses over the bars end on them; only hover passes through to the pen's cursor.
  if (e.position.y < barHeight() && drawing_ < 0) return e.phase != toolkit::PointerPhase::Hover;
  if (!state_->mounted()) return false;
  if (router_) {
    toolkit::PointerEvent local = e;
    local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
    if (router_(*state_, local)) return true;
  }
  return drawDefault(e);
}

bool InkPage::onScroll(const toolkit::ScrollEvent& e) {
  InkPageState& s = *state_;
  if (!s.mounted()) return false;
  if (panelUi_->scroll(e)) return true;
  const Point at{e.position.x - pageArea().x, e.position.y - pageArea().y};
  if (scrollRouter_) {
    toolkit::ScrollEvent local = e;
    local.position = at;
    if (scrollRouter_(local)) return true;
  }
  if (e.modifiers & toolkit::kControl) {
    const double steps = e.smooth ? e.deltaY / 10 : e.deltaY;
    s.column().zoomAt(at, std::exp(-0.18 * steps));
    return true;
  }
  const double unit = e.smooth ? 1 : 60;
  if (auto side = s.column().sideAt(at); side && e.deltaY != 0 && s.column().scrollSide(*side, e.deltaY * unit / s.column().scale())) return true;
  s.column().scrollBy(e.deltaX * unit, e.deltaY * unit);
  return true;
}

bool InkPage::onGesture(const toolkit::GestureEvent& e) {
  if (panelUi_->gesture(e)) return true;
  if (!state_->mounted() || !gestureRouter_) return false;
  toolkit::GestureEvent local = e;
  local.position = {e.position.x - pageArea().x, e.position.y - pageArea().y};
  return gestureRouter_(local);
}

bool InkPage::onKey(const toolkit::KeyEvent& e) {
  if (e.phase != toolkit::KeyPhase::Down) return false;
  InkPageState& s = *state_;
  if (!s.mounted()) return false;
  if (escapeClosesPopup(*this, e)) return true;
  if (panelUi_->key(e)) return true;
  if (pictureKey(*this, e) || pdfTextKey(*this, e)) return true;
  if (e.keyval == toolkit::keys::kEscape && e.modifiers == 0 && textToolOn(*this)) {
    setTextTool(*this, false);
    return true;
  }
  switch (undoKeyOf(e.keyval, e.modifiers)) {
    case UndoKey::undo: s.journal().undoAny(); return true;
    case UndoKey::redo: s.journal().redoAny(); return true;
    case UndoKey::none: break;
  }
  if (keyRouter_ && keyRouter_(e)) return true;
  if (typeFirstKey(*this, e)) return true;
  const double vh = s.column().viewport().height;
  const bool ctrl = (e.modifiers & toolkit::kControl) != 0;
  const Point middle{s.column().viewport().width / 2, vh / 2};
  if (ctrl && (e.keyval == '+' || e.keyval == '=')) {
    s.column().zoomAt(middle, 1.25);
    return true;
  }
  if (ctrl && e.keyval == '-') {
    s.column().zoomAt(middle, 0.8);
    return true;
  }
  if (ctrl && e.keyval == '0') {
    if (pen_) pen_->stopCoast();
    s.column().resetZoom();
    return true;
  }
  switch (e.keyval) {
    case toolkit::keys::kPageDown: s.column().scrollBy(0, vh * 0.9); return true;
    case toolkit::keys::kPageUp: s.column().scrollBy(0, -vh * 0.9); return true;
    case toolkit::keys::kDown: s.column().scrollBy(0, 60); return true;
    case toolkit::keys::kUp: s.column().scrollBy(0, -60); return true;
    case toolkit::keys::kHome:
      s.column().setOffsetY(s.column().viewTop());
      s.column().viewChanged();
      return true;
    case toolkit::keys::kEnd:
      s.column().setOffsetY(-1e12);
      s.column().viewChanged();
      return true;
    default: return false;
  }
}

}  // namespace vellumor::editor
