// The editor state's life: creation, loading a note folder into page slots, revealing the
// column, reporting the view and closing.
#include "editor/editor_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include "base/serial_queue.h"
#include "detail/state_detail.h"
#include "shell/loop.h"
#include "shell/trace.h"

namespace vellumor::editor {

namespace {

constexpr double kFallbackHeight = 1018.08;  // 720 x 1.414, a page whose PDF cannot be opened
// Has to equal kMapHeight in canvas_pages.cc, which sizes a newly added canvas page; otherwise the
// page would change height when the note is opened again.
constexpr double kCanvasHeight = 520;

// Runs each job's work on the queue and hands its `done` to the loop.
class QueueBackground final : public Background {
 public:
  QueueBackground(shell::Loop& loop, std::function<void(std::function<void()>)> queue)
      : loop_(loop), queue_(std::move(queue)) {}
  void run(std::function<void()> work, std::function<void()> done) override {
    // The job captures the loop itself and not this object, so a queued job can still run after
    // the QueueBackground is gone. The loop has to outlive every job.
    queue_([&loop = loop_, work = std::move(work), done = std::move(done)]() mutable {
      try {
        if (work) work();
      } catch (...) {
        // Work reports its own failures; nothing may end the queue.
      }
      // Posted even when the work threw, so a caller counting on its answer still gets one. A job
      // without a `done` posts nothing.
      if (done) loop.post(std::move(done));
    });
  }

 private:
  shell::Loop& loop_;
  std::function<void(std::function<void()>)> queue_;
};

// A queue of the editor's own (without the program's file queue): it finishes what is queued
// when the editor goes.
class OwnQueueBackground final : public Background {
 public:
  explicit OwnQueueBackground(shell::Loop& loop)
      : jobs_(loop, [this](std::function<void()> job) { queue_.post(std::move(job)); }) {}
  void run(std::function<void()> work, std::function<void()> done) override { jobs_.run(std::move(work), std::move(done)); }

 private:
  // Declared before jobs_, whose queue function posts into it, so it is built first and destroyed
  // last.
  base::SerialQueue queue_;
  QueueBackground jobs_;
};

}  // namespace

std::unique_ptr<Background> Background::onQueue(shell::Loop& loop, std::function<void(std::function<void()>)> queue) {
  return std::make_unique<QueueBackground>(loop, std::move(queue));
}

std::unique_ptr<Background> Background::thread(shell::Loop& loop) { return std::make_unique<OwnQueueBackground>(loop); }

Pg::Pg(std::optional<PageEntry> e) : entry(std::move(e)) {}

// Brings docLeft, docRight and contentMargin up to date with the page's strokes. The document key
// makes repeated calls cheap: nothing is measured while it is unchanged.
void Pg::measure() {
  const Doc& d = doc();
  const DocKey key = keyOf(d);
  if (measuredFor == key) return;
  // Strokes added at the end (a pen lift) are measured alone, not the whole page again.
  const auto& now = d.strokeList();
  // The short way holds only if the other two parts of the key are unchanged and the old stroke
  // list is a prefix of the new one. Widening the old bounds cannot shrink them, so after an
  // erased stroke everything is measured again.
  if (measuredWide && now && key[1] == measuredFor[1] && key[2] == measuredFor[2] && now->startsWith(*measuredWide)) {
    for (auto it = now->begin() + std::ptrdiff_t(measuredWide->size()); it != now->end(); ++it)
      for (const notes::Point& q : it->points) {
        docRight = std::max(docRight, q.x);
        docLeft = std::min(docLeft, q.x);
      }
  } else {
    docRight = d.right();
    docLeft = d.left();
  }
  measuredFor = key;
  measuredWide = now;
  // Room right of the 720 wide page, in steps of 40 with 28 to spare, at most 480. A stroke
  // reaching 730 gives 38 / 40, rounded up to one step, so 40; one reaching 800 gives 108 / 40, so
  // 120.
  contentMargin = docRight <= 720 ? 0 : std::min(480.0, std::ceil((docRight - 720 + 28) / 40) * 40);
}

InkPageState::InkPageState(InkPageArgs args, Services services)
    : args_(std::move(args)), services_(std::move(services)) {
  if (!args_.clipboard) args_.clipboard = std::make_shared<RichClipboard>();
  note_ = NoteInfo(args_.title);
  // Test runs show the column at once; a window waits for the first pictures.
  revealed_ = args_.headless;
  if (revealed_) {
    // reveal() returns early when the column is already revealed, so settle has to be queued here
    // for headless runs.
    if (args_.settle) afterFrame([alive = alive_, settle = args_.settle] {
        if (*alive) settle();
      });
  } else {
    // The longest wait for first pictures: after 400 ms the column is shown with whatever it has,
    // even if loading or rendering is still going on.
    revealTimer_ = services_.loop->after(std::chrono::milliseconds(400), [this, alive = alive_] {
      revealTimer_ = 0;
      if (*alive) reveal();
    });
  }
}

InkPageState::~InkPageState() {
  if (*alive_) dispose();
}

// Microseconds, of which only differences matter. The steady clock does not jump when the system
// time is changed, so measured waits stay right.
std::int64_t InkPageState::now() const {
  if (services_.nowMicros) return services_.nowMicros();
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Work counts as in flight until the last copy of the token is gone. Callbacks capture it, so the
// count drops even if a callback is destroyed without being run. The pointer is null on purpose: a
// shared_ptr with a deleter calls it for a null pointer too.
std::shared_ptr<void> InkPageState::busyToken() {
  ++*inFlight_;
  if (services_.work) services_.work(1);
  // The token may be dropped on another thread; the count it ends goes through the loop.
  return std::shared_ptr<void>(static_cast<void*>(nullptr),
                               [c = inFlight_, work = services_.work, loop = services_.loop](void*) {
                                 --*c;
                                 if (work) loop->post([work] { work(-1); });
                               });
}

bool InkPageState::busy() const {
  if (pictures_.waitingFrame()) return false;  // the frame comes after the loop has gone idle
  // A note still loading, a hidden column or a viewport without width also counts as busy. A
  // failed load does not, or the editor would stay busy for good.
  return *inFlight_ > 0 || pictures_.working() || (!loaded_ && !loadFailed_) || !revealed_ ||
         column_.viewport().width <= 0;
}

void InkPageState::changed() {
  if (*alive_ && services_.changed) services_.changed();
}

void InkPageState::barsChanged() {
  if (!services_.barsChanged) return changed();
  if (*alive_) services_.barsChanged();
}

void InkPageState::afterFrame(std::function<void()> fn) {
  if (services_.afterFrame) services_.afterFrame(std::move(fn));
  else services_.loop->post(std::move(fn));
}

bool InkPageState::sheet() const { return services_.sheet && services_.sheet(); }

std::optional<fs::path> InkPageState::inFolder(const std::string& relative) const {
  if (!note_.dir()) return std::nullopt;
  return confined(*note_.dir(), relative);
}

std::optional<fs::path> confined(const fs::path& folder, const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  const fs::path rel(relative);
  // The three tests differ on Windows: "C:x" has a root name and "/x" a root directory, yet
  // neither is absolute there, and joining either would drop part or all of the folder.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  for (const fs::path& part : rel)
    if (part == "..") return std::nullopt;
  const fs::path joined = folder / rel;
  // Symbolic links inside the folder must not lead out of it.
  std::error_code ec;
  // weakly_canonical accepts a path whose end does not exist yet, so a file about to be created
  // can be checked too.
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path real = fs::weakly_canonical(joined, ec);
  if (ec) return std::nullopt;
  // Compared part by part and not as text: with the folder /notes/a, a link leading to /notes/ab/x
  // fails at "ab", though the string starts the same. The path returned is the joined one, with
  // its links unresolved.
  auto b = base.begin(), r = real.begin();
  for (; b != base.end(); ++b, ++r)
    if (r == real.end() || *b != *r) return std::nullopt;
  return joined;
}

// ---------------------------------------------------------------- loading

void InkPageState::load() {
  shell::Trace::note("note: loading starts");
  // Filled by the read job on the file queue and used by its answer on the loop, which runs only
  // after the job has ended.
  auto note = std::make_shared<LoadedNote>();
  const std::optional<fs::path> handed = args_.dir;
  // The sheet flag is read here, on the UI thread, for the file queue's reading.
  services_.io->run(
      [note, handed, sheet = sheet()] { readNote(*note, handed, sheet); },
      [this, alive = alive_, note, token = busyToken()] {
        if (!*alive) return;
        if (!note->error.empty()) {
          // The column keeps what it has and is still revealed; the manifest is never written
          // from it.
          loadFailed_ = true;
          shell::Trace::note("note: loading stopped: " + note->error);
          if (services_.notice) services_.notice("This note could not be opened. Its files are left as they are.");
          if (note->folder) note_.setDir(note->folder);
          revealWhenDrawn();
          changed();
          return;
        }
        shell::Trace::note("note: page files read (" + std::to_string(note->pages.size()) + " pages)");
        // A title given while the note loaded (renamed on the home screen) wins over the one
        // read, and is written once the note has loaded.
        const bool renamedWhileLoading = note_.stored().has_value();
        if (!renamedWhileLoading) note_.read(note->title, note->autoTitle);
        handIn_.setAttachments(note->attachments);
        // Set before the PDFs are opened, because inFolder() finds no path without a folder.
        note_.setDir(note->folder);
        openPdfSources(note, [this, alive, note, renamedWhileLoading] {
          if (!*alive) return;
          shell::Trace::note("note: PDF opened");
          fillColumn(*note);
          // Only after fillColumn, since the manifest is built from the column's pages, which
          // until then are just the placeholder.
          if (renamedWhileLoading) saver_.writeManifest();
          revealWhenDrawn();
        });
      });
}

void InkPageState::openPdfSources(const std::shared_ptr<LoadedNote>& note, std::function<void()> done) {
  // Starts at 1 for the loop below, so an answer arriving early cannot end the count. With two
  // different PDFs it rises to 3; the last finish() makes it 2 and the two answers bring it to 0.
  // Without any PDF, done runs at once.
  auto left = std::make_shared<int>(1);
  auto finish = [left, done] {
    if (--*left == 0) done();
  };
  for (LoadedPage& lp : note->pages) {
    if (lp.entry.kind != PageKind::pdf || !lp.entry.src || !services_.pdf) continue;
    const std::string src = *lp.entry.src;
    auto path = inFolder(src);
    if (!path) continue;
    auto& slot = pictures_.document(src);
    // A reference into the picture store: filling the slot before opening means that further pages
    // from the same source find it and do not open the file again.
    if (!slot) {
      slot = std::make_shared<OpenPdf>();
      ++*left;
      services_.pdf->open(*path, [this, alive = alive_, slot, finish, token = busyToken()](notes::Result<notes::PdfDocInfo> r) {
        slot->pending = false;
        if (r) {
          slot->info = std::move(*r);
          slot->open = true;
          // Opened after the editor closed: close at once.
          if (!*alive && services_.pdf) services_.pdf->close(slot->info.handle);
        }
        if (*alive) finish();
      });
    }
  }
  finish();
}

void InkPageState::fillColumn(LoadedNote& note) {
  std::vector<PgRef> column;
  for (std::size_t k = 0; k < note.pages.size(); ++k) {
    LoadedPage& lp = note.pages[k];
    // The first loaded page takes over the placeholder's Pg, so strokes already drawn on it and
    // references to it stay valid.
    PgRef pg = k == 0 ? column_.pages().front() : std::make_shared<Pg>();
    pg->entry = lp.entry;
    pg->files = lp.files;
    pg->hasLayer = lp.hasLayer;
    if (lp.entry.kind == PageKind::canvas) {
      pg->fixedHeight = kCanvasHeight;
      pg->canvas = lp.canvas;
      ++pg->canvasTick;
    } else if (lp.entry.kind == PageKind::pdf) {
      // Counts as failed until a page with a usable size is found; a missing source, an index out
      // of range or an unopened PDF leaves the fallback height.
      pg->fixedHeight = kFallbackHeight;
      pg->pdfFailed = true;
      if (lp.entry.src && lp.entry.index) {
        const OpenPdf* open = pictures_.findDocument(*lp.entry.src);
        if (open && open->open && *lp.entry.index >= 0 &&
            *lp.entry.index < static_cast<std::int64_t>(open->info.pages.size())) {
          const auto& size = open->info.pages[static_cast<std::size_t>(*lp.entry.index)];
          PdfPageRef ref{open->info.handle, static_cast<int>(*lp.entry.index), size.width, size.height};
          if (ref.width > 0 && ref.height > 0) {
            pg->pdfPage = ref;
            pg->pdfFailed = false;
            // Scaled to the column's page width of 720: a page of 595 x 842 becomes about 1018.9
            // high.
            pg->fixedHeight = size.height * 720 / size.width;
          }
        }
      }
    } else {
      pg->text = lp.text;
      pg->textShots = {TextShot{lp.text, 0}};
      pg->textShotAt = 0;
      measurePageText(*pg);
    }
    // Strokes drawn on the placeholder while loading stay, after the loaded ones.
    for (Doc& d : pg->docs) d = lp.doc.plus(d);
    if (lp.side) {
      auto side = std::make_shared<Pg>(lp.side->entry);
      side->host = pg;
      side->files = lp.side->files;
      side->text = lp.side->text;
      side->textShots = {TextShot{side->text, 0}};
      measurePageText(*side);
      for (Doc& d : side->docs) d = lp.side->doc.plus(d);
      pg->side = side;
    }
    column.push_back(pg);
  }
  // A note without pages keeps the placeholder, so the column is never empty and front() stays
  // valid.
  if (column.empty()) column.push_back(column_.pages().front());
  column_.setPages(std::move(column));
  for (const PgRef& p : column_.pages()) p->marginShown = column_.extra(*p);
  loaded_ = true;
  // Ink drawn before loading ended is merged by now but not yet in a file, so its save is started
  // here.
  if (column_.target()->inkDirty) saver_.scheduleSave();
  if (args_.view) {
    column_.setZoom(args_.view->zoom);
    restoreView(2, args_.view->y);
  }
  column_.viewChanged();
  for (const PgRef& p : column_.pages())
    if (p->near && p->hasLayer) pictures_.loadLayer(p);
  shell::Trace::note("note: ready");
  if (args_.openMap && column_.pages().front()->isCanvas())
    afterFrame([this, alive = alive_, first = column_.pages().front()] {
      if (*alive) maps_.open(first);
    });
  changed();
}

// Puts the view back n frames in a row, so a place set before a later layout is set once more. It
// is the inverse of reportView: with viewTop 60, scale 1.5 and y 200 the offset becomes -240, and
// (60 + 240) / 1.5 gives 200 again.
void InkPageState::restoreView(int n, double y) {
  afterFrame([this, alive = alive_, n, y] {
    if (!*alive) return;
    column_.layoutPages();
    column_.setOffsetY(column_.viewTop() - y * column_.scale());
    column_.viewChanged();
    if (n > 1) restoreView(n - 1, y);
  });
}

// Looks again every 16 ms while a PDF page near the view has neither a picture nor a failed
// render. The 400 ms timer ends this too, because reveal() sets revealed_.
void InkPageState::revealWhenDrawn() {
  if (!*alive_ || revealed_) return;
  for (const PgRef& p : column_.pages())
    if (const PageImages& im = pictures_.images(*p);
        p->near && p->pdfPage && im.picture.isNull() && im.pictureWidth != kFailedWidth) {
      services_.loop->after(std::chrono::milliseconds(16), [this, alive = alive_] {
        if (*alive) revealWhenDrawn();
      });
      return;
    }
  reveal();
}

void InkPageState::reveal() {
  if (revealTimer_) {
    services_.loop->cancel(revealTimer_);
    revealTimer_ = 0;
  }
  if (!*alive_ || revealed_) return;
  revealed_ = true;
  changed();
  if (args_.settle)
    afterFrame([alive = alive_, settle = args_.settle] {
      if (*alive) settle();
    });
}

void InkPageState::reportView() {
  if (column_.viewport().width <= 0 || column_.viewport().height <= 0 || !args_.reportView) return;
  // A page without an entry is still the placeholder; reporting then would replace the remembered
  // place with one from an unloaded note.
  for (const PgRef& p : column_.pages())
    if (!p->entry) return;
  args_.reportView((column_.viewTop() - column_.offset().y) / column_.scale(), column_.zoom());
}

// The order matters: the view is reported while the column still has its offset, and the saver
// closes while *alive_ is still true, because saving checks it. Once it turns false, callbacks
// still on their way return early, and a second call, such as the destructor's, does nothing.
void InkPageState::dispose() {
  if (!*alive_) return;
  if (revealTimer_) services_.loop->cancel(revealTimer_);
  revealTimer_ = 0;
  column_.stop();
  reportView();
  saver_.close(args_.onClosed);
  pictures_.stop();
  *alive_ = false;
}

}  // namespace vellumor::editor
