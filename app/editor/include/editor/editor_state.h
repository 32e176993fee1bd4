// The note editor's state, made of owned parts: the page column (page_column.h), the PDF pictures
// (pdf_pictures.h), the note's folder and title (note_info.h), the undo journal, the saver, the
// pages panel, the sheet seams, filing and attachments, PDF import and copies and the canvas
// pages. Each part keeps its fields private and has its methods in the source file named after
// it; a part reaches the others through the state it is given at construction.
//
// Everything here runs on the UI thread. File work runs on `Background` (one job at a time, in
// order) and PDF work on the PDF worker through `notes::PdfPages`; both answer on the UI thread
// through continuations that first check that the editor is still alive (`mounted`). Page
// contents are immutable `notes::Doc` values, so every history entry shares what it did not
// change and a save writes the snapshot it was started with.
//
// Geometry: document units, a page is 720 wide, y down; a screen point (logical pixels of the
// page area) is document point * scale + offset. Page content is page-local (origin at the
// page's top-left; a side page's top is shifted by its sideScroll).
#pragma once

#include <algorithm>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "notes/document.h"
#include "notes/note_files.h"
#include "notes/pdf_pages.h"
#include "notes/result.h"
#include "rich/formula_seam.h"
#include "rich/rich.h"
#include "editor/canvas_maps.h"
#include "editor/note_info.h"
#include "editor/page_column.h"
#include "editor/pdf_pictures.h"
#include "toolkit/canvas.h"
#include "toolkit/geometry.h"

namespace vellumor::shell {
class Loop;
}  // namespace vellumor::shell

namespace vellumor::canvas {
class CanvasDoc;
}  // namespace vellumor::canvas

namespace vellumor::editor {

namespace fs = std::filesystem;
using notes::Doc;
using notes::PageEntry;
using notes::PageKind;

// File work off the UI thread: jobs run one after another in the order given; `done` runs on
// the UI thread afterwards (also when the caller is gone: it must check for itself).
class Background {
 public:
  virtual ~Background() = default;
  virtual void run(std::function<void()> work, std::function<void()> done) = 0;
  // A queue of its own handing results to `loop`. Its destructor finishes the queued jobs.
  static std::unique_ptr<Background> thread(shell::Loop& loop);
  // Jobs on `queue` (the program's file queue, which outlives the editor), results handed to
  // `loop`: a closing editor's last writes finish after it is gone and nothing waits for them.
  static std::unique_ptr<Background> onQueue(shell::Loop& loop, std::function<void(std::function<void()>)> queue);
};

struct ViewRecord {
  double y = 0;
  double zoom = 1;
};

// What the editor's last save came to, given to `onClosed` on the UI thread.
struct SaveOutcome {
  bool ok = true;
  std::string error;
};

// The editor's arguments (all optional), as the home screen passes them.
// One open note's tab, as the design bar's tab row shows it.
struct EditorTab {
  std::string relPath, title;
  std::uint32_t colour = 0xFF4F7CF7;
  friend bool operator==(const EditorTab&, const EditorTab&) = default;
};

// The rich clipboard: the styled part and the plain text of the last copy in any editor of
// the program, so a paste within the app keeps formulas and styles. UI thread only.
struct RichClip {
  rich::Styled part;
  std::u16string plain;
};
using RichClipboard = std::optional<RichClip>;

struct InkPageArgs {
  // Shared by the program's editors (made by the composition root); empty: the editor keeps one
  // of its own.
  std::shared_ptr<RichClipboard> clipboard;
  // The formula editors of the note's texts; empty: a formula is edited as its LaTeX source.
  rich::FormulaEditors formulas;
  // Test runs: the column shows at once and the loop keeps turning until the note is on screen.
  bool headless = false;
  std::optional<fs::path> dir;
  std::string title;
  std::uint32_t accent = 0xFF4F7CF7;
  bool attached = false;
  bool openMap = false;
  bool replace = false;
  bool animate = false;
  std::function<void()> onClose;
  std::function<void(SaveOutcome)> onClosed;
  std::function<void()> settle;
  // Present for a note waiting in the inbox; it also lets "Saving…" show.
  std::function<std::optional<std::string>()> filing;
  // Where `filing` runs when its chooser is the screen's below: the chooser's answer runs the
  // given step again. Empty: `filing` answers at once.
  std::function<void(std::function<void()> step)> prompting;
  // The program's file queue for the editor's file work; empty: a queue of the editor's own.
  std::function<void(std::function<void()>)> files;
  // Writes the note into its PDF (off the UI thread) and gives that PDF.
  std::function<void(std::function<void(notes::Result<fs::path>)>)> storePdf;
  // Shows a file's folder in the file manager (arguments, never a shell).
  std::function<void(const fs::path&)> reveal;
  std::optional<ViewRecord> view;
  std::function<void(double y, double zoom)> reportView;
  // The library's name of a markdown text (its first line with text), for the automatic title;
  // empty: the title does not follow the text.
  std::function<std::optional<std::string>(const std::string& markdown)> nameFromText;
  // The device's stored pen style object (JSON), and where a changed one is stored.
  std::optional<std::string> penStyle;
  std::function<void(const std::string& json)> onPenStyle;
  // The device's pinned colours of a tool ("pen" or "highlighter", ARGB values), and where a
  // changed list is stored. Without them the editor shows the default pins and stores nothing.
  std::function<std::optional<std::vector<std::int64_t>>(const std::string& tool)> pins;
  std::function<void(const std::string& tool, const std::vector<std::int64_t>& argb)> setPins;
  // The open notes' tabs, this note's key among them, and opening or closing a tab by its key
  // (each may replace or close this editor, so the editor calls them from the loop).
  std::function<std::vector<EditorTab>()> tabs;
  std::string tabKey;
  std::function<void(const std::string& relPath)> openTab, closeTab;
  // The library's cleaning of a typed title (spaces, control characters, length).
  std::function<std::string(const std::string& typed)> cleanTitle;
};

// An open PDF page: the shared document handle and the page's size in points.
struct PdfPageRef {
  int handle = 0;
  int index = 0;
  double width = 612;
  double height = 792;
};

// A page-text snapshot: the markdown of the text and the caret.
struct TextShot {
  std::string value;
  int caret = 0;
  friend bool operator==(const TextShot&, const TextShot&) = default;
};

struct LoadedNote;
class Pg;
using PgRef = std::shared_ptr<Pg>;

// One page slot of the column (or a side page beside its host): the page's content, its
// history and its place in the column. Its images are the state's pictures part's.
class Pg : public std::enable_shared_from_this<Pg> {
 public:
  explicit Pg(std::optional<PageEntry> entry = std::nullopt);

  std::optional<PageEntry> entry;
  std::optional<notes::NoteFiles> files;
  bool inkDirty = false, textDirty = false;

  std::vector<Doc> docs{Doc()};
  int docAt = 0;
  const Doc& doc() const { return docs[static_cast<std::size_t>(docAt)]; }

  // Page text (markdown) and its history.
  std::string text;
  int textSeen = 0;
  double textHeight = 0;
  double trailingBlank = 0;
  std::vector<TextShot> textShots{TextShot{}};
  int textShotAt = 0;

  // Caches of the content's extent, keyed by the identity of the Doc's shared lists (strokes,
  // boxes, pictures): a Doc that changed any of them has new lists.
  using DocKey = std::array<const void*, 3>;
  static DocKey keyOf(const Doc& d) { return {d.strokeList().get(), d.textList().get(), d.pictureList().get()}; }
  DocKey measuredDoc{};
  double docBottom = 0;
  // The stroke list docBottom was measured on (held, so its buffers keep their identity).
  Doc::List<notes::Stroke> measuredStrokes;
  DocKey measuredFor{};
  double docRight = 0, docLeft = 0, contentMargin = 0;
  Doc::List<notes::Stroke> measuredWide;  // the stroke list docRight and docLeft were measured on

  double top = 0, height = 0, x = 0;
  double targetHeight = 0;
  double liveBottom = 0, liveMargin = 0;
  double marginHeld = 0, marginShown = 0;
  double pulledRoom = 0;
  bool worked = false;

  std::weak_ptr<Pg> host;
  PgRef side;
  double sideScroll = 0;
  double hostHeight = 0;
  std::optional<double> fixedHeight;
  std::optional<PdfPageRef> pdfPage;
  bool pdfFailed = false;  // the page's PDF or index could not be opened

  bool near = false;  // near the view: its pictures and layer are kept
  bool hasLayer = false;  // a raster layer file lies beside its ink

  std::vector<PgRef>* group = nullptr;  // pages of one import; owned by the column (PageColumn::newGroup)
  int inkTick = 0;

  // Canvas pages: the map (none until loaded: shown empty), bumped on each change, and a map
  // whose last write failed (written again by the next save).
  std::shared_ptr<const ::vellumor::canvas::CanvasDoc> canvas;
  int canvasTick = 0;
  bool canvasDirty = false;

  std::shared_ptr<void> inkCache;  // the painter's recorded ink of this page

  bool isPdf() const { return entry && entry->kind == PageKind::pdf; }
  bool isCanvas() const { return entry && entry->kind == PageKind::canvas; }
  bool isSide() const { return !host.expired(); }
  double visibleH() const { return isSide() ? hostHeight : height; }
  // Content extent: stroke points, boxes and pictures, from 0.
  void measure();
};

// What one undo step changed; undo and redo replay it backwards and forwards.
enum class JournalStep {
  ink,          // the page's ink, boxes and pictures (one of its Docs)
  text,         // the page text (one of its snapshots)
  addPage,
  deletePage,
  addSide,      // a side page put beside its page
  removeSide,
  moveUp,       // one place
  moveDown,
  moveBy,       // `steps` places
};

// What the top bar says about saving the note; saveLabel gives its words.
enum class SaveStatus { saving, saved, notSaved };
std::string_view saveLabel(SaveStatus status);

struct JournalRecord {
  JournalStep step = JournalStep::ink;
  PgRef page;
  int steps = 1;  // moveBy: places the page moved (negative: up)
};

// Ctrl/Meta+Z, Ctrl/Meta+Shift+Z, Ctrl/Meta+Y with exactly those modifiers.
enum class UndoKey { none, undo, redo };
UndoKey undoKeyOf(std::uint32_t keyval, std::uint32_t modifiers);

class InkPageState;

// The undo journal (journal.cc): small records (step, page slot) over the pages' own histories
// of Docs and text snapshots. Undo and redo replay a record through the state's page operations.
class Journal {
 public:
  explicit Journal(InkPageState& state) : state_(state) {}

  // A new Doc for the target page: one step, or (merge) in place of the page's last one.
  void commit(Doc doc, bool merge = false, bool redraw = true);
  void record(JournalStep step, const PgRef& pg);
  // Records the target page's text after a change made at `nowMicros` (frame time).
  void recordText(std::int64_t nowMicros);
  // A new page text typed by the user (page tools call this from their text field).
  void setPageText(const PgRef& pg, std::string markdown, std::int64_t nowMicros);
  // The next text change starts a step of its own instead of joining the last one.
  void breakText() { textShotTime_ = kLongAgo; }
  // Takes the adding of `pg` out of the steps behind the caret; true when there was one.
  bool forgetAdding(const PgRef& pg);
  void undoAny();
  void redoAny();
  // Also the steps of the text box being edited.
  bool canUndo() const;
  bool canRedo() const;
  // Steps recorded, and how many of them are behind the caret (undoable).
  std::size_t size() const { return records_.size(); }
  int at() const { return at_; }

 private:
  static constexpr std::int64_t kLongAgo = -86'400'000'000;
  void dropRedo();

  InkPageState& state_;
  std::vector<JournalRecord> records_;
  int at_ = 0;
  std::int64_t textShotTime_ = kLongAgo;
};

// Saving by itself (saving.cc; a canvas page's map writes in canvas_pages.cc): the debounce and
// retry timers, the top bar's save mark and the failures in a row.
class Saver {
 public:
  explicit Saver(InkPageState& state) : state_(state) {}

  // What the top bar shows; none until something was saved or changed with filing.
  std::optional<SaveStatus> status() const { return status_; }
  // Writes that failed in a row (the third one tells the user).
  int failures() const { return failures_; }

  // A change of the target page's ink or (text) its text: marks it dirty and restarts the delay.
  void scheduleSave(bool text = false);
  // Restarts the save delay when a page coming back into the column still holds unwritten changes.
  void saveIfDirty(const Pg& pg);
  // Writes every dirty page; `done` runs once every write started so far has ended.
  void saveNow(bool closing = false, std::function<void()> done = {});
  void writeManifest();
  // Queues a write of a canvas page's map file (encoded by the caller).
  void writeMap(const PgRef& pg, std::string text);
  // The closing save: its outcome goes to `onClosed` even when the editor is gone by then.
  void close(std::function<void(SaveOutcome)> onClosed);

 private:
  struct CloseOut;
  void nameFromFirstLine(bool closing);
  void restartSaveDelay();
  void saveFailed(const std::string& error);
  // The canvas writes of saveNow: maps whose last write failed.
  void saveDirtyMaps();
  void markSaved(bool ok);
  // What the save mark and the retries make of one finished page or map write.
  void writeSettled(const std::string& error);

  InkPageState& state_;
  std::optional<SaveStatus> status_;
  int failures_ = 0;
  bool manifestDirty_ = false;
  std::uint64_t saveTimer_ = 0;
  // Counted as outside work (`Services::work`) while a change waits for its save delay, so a
  // headless run that ends or waits on the app's work ends after the save, not before it.
  std::shared_ptr<void> saveDue_;
  // When the oldest change not yet handed to a save came (`now()`), for the longest wait.
  std::optional<std::int64_t> unsavedSince_;
  std::shared_ptr<CloseOut> closeOut_;
};

// The pages panel's model (pages_panel.cc): whether it is open, and the thumbnails of PDF pages
// it asks for, rendered one at a time.
class PagesPanel {
 public:
  explicit PagesPanel(InkPageState& state) : state_(state) {}

  bool open() const { return open_; }
  // Opens the panel (asking for the thumbnails around the page in view) or closes it, dropping
  // every thumbnail.
  void setOpen(bool open);
  // Asks for a PDF page's thumbnail while the panel is open; the last one asked for comes first.
  void wantThumb(const PgRef& pg);
  // A thumbnail is on the PDF worker.
  bool thumbsRunning() const { return running_; }
  // Puts page i's top at the view's top inset.
  void glideToPage(int index);

 private:
  void runThumbs();

  InkPageState& state_;
  bool open_ = false;
  std::vector<PgRef> queue_;
  bool running_ = false;
};

// The endless sheet's seams (sheet.cc): seam handles and pulled room. Seam i lies below page i;
// -1 above the first page.
class SheetSeams {
 public:
  explicit SheetSeams(InkPageState& state) : state_(state) {}

  bool seamShown(int seam) const;
  // A drag on seam `seam`: pulls room open below the note page above it (adding one first when
  // there is none) while it lasts.
  void roomStart(int seam);
  void roomPull(double dyScreen);
  void roomEnd();
  // The page being pulled and its seam (none while no pull runs), and what the label says:
  // (page index, lines pulled).
  const PgRef& roomPage() const { return roomPage_; }
  int roomIndex() const { return roomIndex_; }
  const std::optional<std::pair<int, int>>& roomLabel() const { return roomLabel_; }
  // A pen press in the gap above a first PDF page adds a note page there (screen point of the
  // page area); true when a page was added.
  bool pageAbove(toolkit::Point screen);
  // A press below a last PDF page (page-local y) appends a note page.
  bool openBelow(const PgRef& pg, double pageY);
  // "1 line", "-1 line", "2 lines".
  static std::string linesLabel(int lines);

 private:
  InkPageState& state_;
  PgRef roomPage_;
  int roomIndex_ = -1;
  double roomFrom_ = 0;
  std::optional<std::pair<int, int>> roomLabel_;
};

// Filing an inbox note and the PDFs attached to the note (hand_in.cc).
class HandIn {
 public:
  // An attached PDF: its own note folder inside this note, and its title.
  struct Attachment {
    fs::path dir;
    std::string title;
  };

  explicit HandIn(InkPageState& state) : state_(state) {}

  const std::vector<Attachment>& attachments() const { return attachments_; }
  // The attachments the loaded note holds.
  void setAttachments(std::vector<Attachment> attachments) { attachments_ = std::move(attachments); }
  // The place an inbox note goes to when the editor closes, once chosen.
  const std::optional<std::string>& filedTo() const { return filedTo_; }
  // The filing chooser is open.
  bool filing() const { return filing_; }
  // Runs the filing chooser of `args().filing`; the chosen place goes to `filedTo`.
  void fileNote();

 private:
  void fileNow();

  InkPageState& state_;
  std::vector<Attachment> attachments_;
  std::optional<std::string> filedTo_;
  bool filing_ = false;
};

// Importing a PDF as pages (layers_import.cc).
class PdfImport {
 public:
  explicit PdfImport(InkPageState& state) : state_(state) {}

  // Copies the file to "source/<8 hex>.pdf" and adds its pages after `after` as one undo step.
  // `done` gets what went wrong (the problem's details), empty on success.
  void importPdf(const fs::path& file, int after, std::function<void(std::string)> done = {});

 private:
  // The new pages, the group they share.
  const std::vector<PgRef>& addImported(const std::string& src, const notes::PdfDocInfo& info,
                                        const std::vector<PageEntry>& entries, int after);
  // Reads the ink and layers taken over from an imported PDF into its new pages.
  void readTakenOver(const std::vector<PgRef>& group, std::function<void(std::string)> report);
  // The PDF worker and the note's folder, once the note is ready.
  notes::PdfPages& pdf() const;
  const fs::path& dir() const;

  InkPageState& state_;
};

// The note as a PDF file, for a saved copy, sharing and printing (layers_import.cc, printing.cc).
class PdfCopies {
 public:
  explicit PdfCopies(InkPageState& state) : state_(state) {}

  // Its own PDF through storePdf, else a copy packed into the private "Vellumor PDFs" folder
  // named after the title. Saves first.
  void currentPdf(std::function<void(notes::Result<fs::path>)> done);
  // Runs `action` on the PDF; after 700 ms without it, tells "Getting the PDF ready…".
  void withPdf(std::function<void(notes::Result<fs::path>)> action);
  // Prints the note's PDF through the desktop's print dialog; `done` gets an error text.
  void printNote(std::function<void(std::string)> done = {});

 private:
  InkPageState& state_;
};

class InkPageState {
 public:
  // What the state needs of its surroundings. The view fills the frame hooks; tests fake them.
  struct Services {
    shell::Loop* loop = nullptr;       // required
    Background* io = nullptr;          // required
    notes::PdfPages* pdf = nullptr;    // none: PDF pages show no picture
    std::function<bool()> sheet;       // the lab flag "sheet"; empty: off
    std::function<void(std::function<void()>)> afterFrame;  // empty: the loop's post
    std::function<void()> changed;     // rebuild / repaint
    std::function<void()> barsChanged;  // only what the bars show changed; empty: changed
    std::function<void(bool)> sizeTicker;  // start (true) or stop the size ticker
    std::function<void(const std::string& title, const std::string& text, const std::string& details)> problem;
    std::function<std::int64_t()> nowMicros;  // empty: the steady clock
    std::function<void(const std::string&)> notice;  // a short message near the bottom
    // Counts outside work under way (+1 when it starts, -1 when it ended) for headless shots.
    std::function<void(int)> work;
    std::function<bool()> animations;  // empty: on
    // Pushes the full-screen canvas editor over the note editor; false when it could not open.
    std::function<bool(const ::vellumor::canvas::CanvasDoc& doc, const std::string& title,
                       std::function<void(const ::vellumor::canvas::CanvasDoc&)> onChanged, std::uint32_t accent)>
        pushCanvas;
    double dpr = 1;
    // Gives a page's text the keyboard focus, the caret at its end (flow and side pages).
    std::function<void(const PgRef&)> focusText;
    // The text box being edited: one undo (back) or redo step inside it; with apply false only
    // whether there is one. False when no box is edited.
    std::function<bool(bool back, bool apply)> boxStep;
    // Ends the edit of a text box, committing it to its page.
    std::function<void()> finishEdit;
  };

  InkPageState(InkPageArgs args, Services services);
  ~InkPageState();
  InkPageState(const InkPageState&) = delete;
  InkPageState& operator=(const InkPageState&) = delete;

  // ---- life (opening and closing)
  void load();
  // Closes the editor: reports the view, saves with closing and hands the outcome to onClosed.
  void dispose();
  bool mounted() const { return *alive_; }
  std::shared_ptr<bool> alive() const { return alive_; }
  bool loaded() const { return loaded_; }
  // Shown: the first pictures came (or waited long enough); a test run shows at once.
  bool revealed() const { return revealed_; }
  bool loadFailed() const { return loadFailed_; }
  void reportView();

  // ---- the note: its folder and its title
  NoteInfo& note() { return note_; }
  const NoteInfo& note() const { return note_; }

  bool sheet() const;

  // ---- the column's view and layout
  PageColumn& column() { return column_; }
  const PageColumn& column() const { return column_; }

  // ---- undo journal
  Journal& journal() { return journal_; }
  const Journal& journal() const { return journal_; }

  // ---- saving
  Saver& saver() { return saver_; }
  const Saver& saver() const { return saver_; }

  // ---- canvas pages
  CanvasMaps& maps() { return maps_; }

  // ---- hand-in: filing and attachments
  HandIn& handIn() { return handIn_; }
  const HandIn& handIn() const { return handIn_; }

  // ---- the pages panel's model and the endless sheet's seams
  PagesPanel& panel() { return panel_; }
  const PagesPanel& panel() const { return panel_; }
  SheetSeams& seams() { return seams_; }
  const SheetSeams& seams() const { return seams_; }

  // ---- PDF import, and the note as a PDF
  PdfImport& imports() { return imports_; }
  PdfCopies& copies() { return copies_; }

  // ---- PDF pictures, thumbnails and raster layers, and the open PDF documents
  PdfPictures& pictures() { return pictures_; }
  const PdfPictures& pictures() const { return pictures_; }

  // Work still under way (file jobs, PDF answers, pending render passes); headless shots
  // wait for it.
  bool busy() const;
  // Held by each continuation of outside work; `busy` counts the live ones.
  std::shared_ptr<void> busyToken();

  const InkPageArgs& args() const { return args_; }
  Services& services() { return services_; }
  std::int64_t now() const;
  // Asks the view to rebuild and repaint (nothing once the editor is closed).
  void changed();
  // Only what the bars show changed (the save mark): the pages are not painted again.
  void barsChanged();
  // Runs `fn` after the next frame (the loop's post without a frame hook).
  void afterFrame(std::function<void()> fn);

 private:
  // Shows the column (its first pictures came, or it waited long enough).
  void reveal();
  void fillColumn(LoadedNote& note);
  void openPdfSources(const std::shared_ptr<LoadedNote>& note, std::function<void()> done);
  void openPdfPages();
  void revealWhenDrawn();
  void restoreView(int n, double y);
  std::optional<fs::path> inFolder(const std::string& relative) const;

  InkPageArgs args_;
  Services services_;
  Journal journal_{*this};
  PdfPictures pictures_{*this};
  PageColumn column_{*this};
  Saver saver_{*this};
  PagesPanel panel_{*this};
  SheetSeams seams_{*this};
  HandIn handIn_{*this};
  NoteInfo note_{""};
  CanvasMaps maps_{*this};
  PdfImport imports_{*this};
  PdfCopies copies_{*this};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
  bool loaded_ = false;
  bool revealed_ = false;
  bool loadFailed_ = false;
  std::uint64_t revealTimer_ = 0;
};

// `multiplyHighlights`: multiplies the highlight colours into straight BGRA pixels covering
// `rect` (page units); overlapping rectangles of one highlight act once.
void multiplyHighlights(std::uint8_t* bgra, int width, int height, const toolkit::Rect& rect,
                        const std::vector<notes::PdfHighlight>& highlights);
std::uint64_t hlKey(const std::vector<notes::PdfHighlight>& highlights);
// Whether extracted PDF text is good enough for selection and copying.
bool pdfTextUsable(const std::u16string& text, const std::vector<toolkit::Rect>& boxes, double pageHeight);

// A note-relative path inside `folder`, or none when it is absolute, climbs out with "..", or
// resolves (through symbolic links) outside the folder.
std::optional<fs::path> confined(const fs::path& folder, const std::string& relative);

}  // namespace vellumor::editor
