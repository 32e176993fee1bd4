// `InkPage`: the note editor screen. A top bar (back to the notes, the title, the save status)
// over the page area, which shows the page column at the state's scale and offset.
//
// Pointer input on the page area goes to a router (pen input installs its own); without one a
// press on paper draws a plain stroke. Painting of strokes can be replaced the same way.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor_state.h"
#include "editor/page_stack.h"
#include "toolkit/animation.h"
#include "toolkit/host.h"
#include "toolkit/text.h"
#include "toolkit/view.h"

namespace vellumor::canvas {
class CanvasEditor;
}

namespace vellumor::editor {

class PenInput;
struct EditorMenuItem;
enum class PopupKind;
namespace detail {
struct Features;
class PagesPanelUi;
class AccessSpots;
}

class InkPage : public toolkit::View {
 public:

  // `pdf` must outlive the view, and `loop` the view's final save: the view's file thread hands
  // its results to `loop`. The note starts loading at once.
  InkPage(InkPageArgs args, notes::PdfPages* pdf, shell::Loop& loop);
  ~InkPage() override;

  InkPageState& state() { return *state_; }
  // The editor's features (the popup, the bars, the text and picture editors...), by member.
  detail::Features& features() const { return *features_; }
  // Ends the editor: saves with closing (the outcome goes to onClosed), then calls onClose.
  void close();

  // Gets pointer events of the page area, in page-area coordinates; true when handled.
  using PointerRouter = std::function<bool(InkPageState&, const toolkit::PointerEvent&)>;
  void setPointerRouter(PointerRouter router) { router_ = std::move(router); }
  // Draws one stroke in page-local units (the canvas is already in page coordinates).
  using StrokePainter = std::function<void(toolkit::Canvas&, const notes::Stroke&)>;
  void setStrokePainter(StrokePainter painter) { strokePainter_ = std::move(painter); }

  // Pen input's own handlers (installed by the constructor): scroll and touch-pad gestures in
  // page-area coordinates, painting over one page (page units, after its strokes) and over the
  // whole page area (page-area pixels).
  using ScrollRouter = std::function<bool(const toolkit::ScrollEvent&)>;
  using GestureRouter = std::function<bool(const toolkit::GestureEvent&)>;
  using PagePainter = std::function<void(toolkit::Canvas&, const Pg&)>;
  using AreaPainter = std::function<void(toolkit::Canvas&)>;
  using KeyRouter = std::function<bool(const toolkit::KeyEvent&)>;
  void setKeyRouter(KeyRouter r) { keyRouter_ = std::move(r); }
  void setScrollRouter(ScrollRouter r) { scrollRouter_ = std::move(r); }
  void setGestureRouter(GestureRouter r) { gestureRouter_ = std::move(r); }
  void setPagePainter(PagePainter p) { pagePainter_ = std::move(p); }
  void setAreaPainter(AreaPainter p) { areaPainter_ = std::move(p); }
  // Keeps what the handlers above belong to; released first when the view goes.
  void keep(std::shared_ptr<void> owner) { kept_ = std::move(owner); }
  // What a change of the pages repaints: only `local` (page-area pixels) where it is known
  // to show there alone, else the whole view; the bars follow at the next paint.
  void changedIn(const std::optional<toolkit::Rect>& local);
  // The pen input of this editor (tools, pen style, eraser mode), for the tool bar.
  PenInput* pen() const { return pen_; }
  void setPen(PenInput* pen) { pen_ = pen; }

  // Page area in this view's coordinates: below the bar, above the bottom strip.
  toolkit::Rect pageArea() const;
  double barHeight() const;
  // Paints one page slot as the editor draws it, in document units (the screen snip).
  void paintSlot(toolkit::Canvas& canvas, Pg& pg, const toolkit::Rect& clipDoc) { paintPage(canvas, pg, -1, clipDoc); }
  // Where the note's title sits in the bar; a press there renames the note.
  toolkit::Rect titleRect() const;
  // The last problem message shown, for tests and the bar.
  const std::string& problem() const { return problem_; }

  // The pages panel's width. It stands beside the page area, or lies over the pages in the
  // compact layout; `panelInset` is what it takes from the page area's left edge.
  static constexpr double kPanel = 280;
  double panelInset() const;
  // A control of the open pages panel by its key ("Close pages", "page-menu:2"...), where it is shown.
  std::optional<toolkit::Rect> panelControl(const std::string& key) const;
  // The message near the bottom ("Deleted page 3" with its Undo), empty when none.
  const std::string& message() const { return message_; }
  void showMessage(std::string text, std::function<void()> undo = {});
  // A problem: its title, what to do, and what went wrong (details) on a line of its own.
  void showProblem(const std::string& title, const std::string& text, const std::string& details);
  // Where the message snack stands while one is shown.
  toolkit::Rect messageBox() const;
  // The open page menu's labels, empty when none.
  std::vector<std::string> menuLabels() const;
  void openPageMenu(const PgRef& page, toolkit::Point at);
  void openPageMenu(const PgRef& page, const toolkit::Rect& anchor);
  // The three add entries of the bars' menus, keyed by the heading word.
  std::vector<EditorMenuItem> barAddItems(const std::string& heading, bool separator);
  // The bar's "More" menu: "Save a copy…" and, for a note kept as a PDF, "Show in folder".
  void openMoreMenu();
  // The design bar's "Add a page" and "Share" menus.
  void openAddMenu();
  void openShareMenu();
  // The open menu (more, add, handin, page ...), none when no menu is open.
  std::optional<PopupKind> openMenu() const;
  // Whether a popup or menu of the editor is open.
  bool menuOpen() const;
  void saveCopy();
  // The hand-in menu's items ("Save a copy…" or "Save as PDF…", "Print…").
  using MenuItem = std::pair<std::string, std::function<void()>>;
  std::vector<MenuItem> handIn();
  // The bar's filing chip for an inbox note ("File note", then "Folder: <place>"); empty when none.
  std::string filingLabel() const;
  // "PDF attachments": a menu of the attached PDFs; choosing one opens it over this editor.
  void showAttachments();
  void openAttachment(std::size_t i);
  bool attachmentOpen() const { return attachedOpen_; }
  // The pages panel's rows: the top of row i, its move grip and the row under a height.
  double panelRowTop(int i) const;
  toolkit::Rect panelGrip(int i) const;
  int panelRowAt(double y) const;
  // Eases the view until page `index` (clamped) stands at the view's top; at once while the
  // platform asks for no animations. The pages panel and links inside a PDF go through it.
  void glideToPage(int index);
  // The margin tabs shown now, in this view's coordinates.
  std::vector<std::pair<PgRef, toolkit::Rect>> marginTabs() const;
  // The page stack as it stands (rebuilt only when what it shows changed), and where one of its
  // controls is now on screen, in this view's coordinates.
  std::shared_ptr<const PageStack> pageStack() const;
  std::optional<toolkit::Rect> stackControl(std::string_view key) const;
  // A tap on a stack control ("Add a canvas after 1", "page-menu:2", "seam:2"...); false when
  // there is none with the key.
  bool tapControl(std::string_view key);
  // Seam i's handle (below page i, -1 above the first), for tests: tap or drag by dy pixels.
  bool tapSeam(int seam);
  void dragSeam(int seam, double dy);
  void choose(std::size_t item);
  // The bars' actions, pressed by value: the label a button shows says nothing of what it does.
  enum class Command { pages, addNotePage, addCanvas, addMenu, share, addPdf, picture, more, undo, redo, attachments, fileNote };
  bool press(Command command);
  // The app left the foreground (focus lost, minimised, closing): the open text box is stored
  // (and closed unless only the focus went), the pages are saved and the view is reported.
  // Called from the host's lifecycle events; resuming does nothing.
  void appStateChanged(toolkit::Host::AppState state);

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  bool onScroll(const toolkit::ScrollEvent& e) override;
  bool onGesture(const toolkit::GestureEvent& e) override;
  bool onKey(const toolkit::KeyEvent& e) override;

 private:
  void paintPage(toolkit::Canvas& canvas, Pg& pg, int index, const toolkit::Rect& clipDoc);
  void paintStrokes(toolkit::Canvas& canvas, const Pg& pg);
  // Bars left of the page text's quote lines, in page units; the layout when already made.
  void paintQuoteBars(toolkit::Canvas& canvas, const Pg& pg, const toolkit::TextLayout* layout);
  struct BarButton {
    std::string label;
    toolkit::Rect rect;
  };
  std::vector<BarButton> barButtons() const;
  bool drawDefault(const toolkit::PointerEvent& e);
  void pump(shell::Loop& loop, std::chrono::steady_clock::time_point started);

  std::unique_ptr<Background> io_;
  std::unique_ptr<InkPageState> state_;
  std::unique_ptr<toolkit::Ticker> sizeTicker_;
  std::unique_ptr<toolkit::Ticker> pumpTicker_;
  double lastTick_ = 0;
  PointerRouter router_;
  StrokePainter strokePainter_;
  std::string problem_;
  bool problemShown_ = false;
  std::uint64_t problemTimer_ = 0;
  bool closed_ = false;
  bool attachedOpen_ = false;
  friend class detail::PagesPanelUi;
  std::unique_ptr<detail::PagesPanelUi> panelUi_;
  std::unique_ptr<detail::Features> features_;
  // Seam handles of the sheet, in page-area pixels.
  std::vector<std::pair<int, toolkit::Rect>> seamHandles() const;
  toolkit::Rect toArea(const toolkit::Rect& doc) const;
  void paintControl(toolkit::Canvas& canvas, const StackPart& part);
  void actOn(const StackPart& part, toolkit::Point at);
  void addPdfAfter(int after);
  bool controlPointer(const toolkit::PointerEvent& e);
  mutable PageStackCache stackCache_;
  // The stack's controls shown now, by their announced labels, in this
  // view's coordinates; kept in step with the accessibility layer after each frame.
  std::vector<std::pair<std::string, toolkit::Rect>> stackAnnounced() const;
  void announceStack();
  detail::AccessSpots* stackAccess_ = nullptr;  // a child of this view
  std::vector<std::pair<std::string, toolkit::Rect>> stackSpots_;
  bool stackAnnouncing_ = false;
  std::string hovered_;    // key of the stack control under the mouse
  std::string pressed_;    // key of the stack control a press began on
  int pressedPointer_ = -1;
  void openSeamMenu(int seam, const toolkit::Rect& anchor);
  struct SeamDrag {
    int seam = -1;
    double lastY = 0, startY = 0;
    bool pulling = false;
  };
  std::optional<SeamDrag> seamDrag_;
  std::string message_;
  std::function<void()> messageUndo_;
  std::optional<std::pair<int, std::size_t>> messageJournal_;  // the journal when Undo was offered
  void dropStaleUndo();
  std::uint64_t messageTimer_ = 0;
  int drawing_ = -1;
  // The stroke the default drawing (no pen input) is making, with the slot it goes to.
  std::optional<notes::Stroke> live_;
  PgRef livePage_;
  // The click count of the last press the page itself took, and a press it drops whole: the
  // later presses of a double click begun on another screen (the one that opened the note).
  int lastClickCount_ = 0;
  int strayPointer_ = -1;
  bool headless_ = false;
  bool pumping_ = false;
  shell::Loop* loop_ = nullptr;
  ScrollRouter scrollRouter_;
  GestureRouter gestureRouter_;
  PagePainter pagePainter_;
  AreaPainter areaPainter_;
  KeyRouter keyRouter_;
  std::shared_ptr<void> kept_;
  PenInput* pen_ = nullptr;
  int lifecycleObserver_ = 0;
  // The canvas editor this note opened last, while it is there: its open edit is recorded
  // before the note saves on closing or being hidden.
  struct OpenCanvas {
    canvas::CanvasEditor* editor = nullptr;
    std::shared_ptr<const bool> alive;
  } openCanvas_;
  void finishCanvasEdit();
  int labListener_ = 0;
};

// Installs pen input (pointer routing, strokes, eraser, lasso, gestures) on an editor.
void attachPenInput(InkPage& page);
// The margin tabs of the PDF pages that show one, as buttons over the pages.
void attachMarginTabs(InkPage& page);
// Where those tabs stand, in document units, for a page area `areaHeight` high.
std::vector<std::pair<PgRef, toolkit::Rect>> marginTabPlaces(const InkPageState& s, double areaHeight);

}  // namespace vellumor::editor
