// Page operations: adding, deleting, moving, taking out and putting back. Each is one journal
// step and writes the manifest at once; no page file is ever deleted (a page taken out lives
// on in the journal and in placedAt, so undo brings it back with its history).
#include <algorithm>

#include "detail/state_detail.h"

namespace vellumor::editor {

namespace {

// A page without an entry counts as not loaded yet.
bool anyUnloaded(const std::vector<PgRef>& pages) {
  return std::any_of(pages.begin(), pages.end(), [](const PgRef& p) { return !p->entry; });
}

}  // namespace

void InkPageState::addPage(int after, bool show) {
  // Without a note directory, with a page still unloaded or after a failed load nothing is added,
  // so the manifest is not rewritten in those states.
  if (!dir || anyUnloaded(pages) || loadFailed_) return;
  // -1 is allowed and puts the new page in front of the first.
  after = std::clamp(after, -1, static_cast<int>(pages.size()) - 1);
  PageEntry e = PageEntry::flow();
  auto pg = std::make_shared<Pg>(e);
  if (auto f = notes::NoteFiles::of(*dir, e)) pg->files = *f;
  pages.insert(pages.begin() + (after + 1), pg);
  current = after + 1;
  activeSide = nullptr;
  journal_.record(JournalStep::addPage, pg);
  writeManifest();
  work(pg);
  if (show) showPage(pg);
  column_.viewChanged();
}

void InkPageState::deletePage(const PgRef& pg) {
  // The last remaining page cannot be deleted, and a page outside the column is ignored, so
  // neither leaves a journal step.
  if (pages.size() <= 1 || indexOf(pg.get()) < 0) return;
  journal_.record(JournalStep::deletePage, pg);
  setPageIn(pg, false, true);
}

// Takes a page out of the column or puts it back, alone or with its whole group. It does not
// record a journal step; deletePage does that before calling.
void InkPageState::setPageIn(const PgRef& pg, bool insert, bool single) {
  std::vector<PgRef> concerned;
  if (single || !pg->group) concerned = {pg};
  else concerned = *pg->group;
  if (insert) {
    auto it = placedAt.find(pg.get());
    // A page with no remembered place goes to the end. The clamp covers a column that has become
    // shorter since the place was noted.
    int at = it == placedAt.end() ? static_cast<int>(pages.size()) : it->second;
    at = std::clamp(at, 0, static_cast<int>(pages.size()));
    int k = at;
    for (const PgRef& p : concerned)
      if (indexOf(p.get()) < 0) {
        // Group members go in one after another from the remembered place; those already in the
        // column are skipped, so none appears twice.
        pages.insert(pages.begin() + k++, p);
        // Saving skips pages outside the column: a change made just before it left is written now.
        saveIfDirty(*p);
      }
    current = at;
    activeSide = nullptr;
  } else {
    const int i = indexOf(pg.get());
    // Noted before anything is erased, since the index is lost afterwards. Only pg gets a place;
    // its group returns from that same spot.
    if (i >= 0) placedAt[pg.get()] = i;
    for (const PgRef& p : concerned) {
      // Looked up afresh for each page because every erase shifts the indices behind it. The size
      // test always leaves one page in the column.
      const int j = indexOf(p.get());
      if (j >= 0 && pages.size() > 1) pages.erase(pages.begin() + j);
    }
    current = std::min(current, static_cast<int>(pages.size()) - 1);
    activeSide = nullptr;
  }
  writeManifest();
  changed();
  seenSoon();
}

// Swaps the page with the one step places away; a target outside the column does nothing. With
// record false the move leaves no journal step.
void InkPageState::movePage(const PgRef& pg, int step, bool record) {
  const int i = indexOf(pg.get());
  const int j = i + step;
  if (i < 0 || j < 0 || j >= static_cast<int>(pages.size())) return;
  std::swap(pages[static_cast<std::size_t>(i)], pages[static_cast<std::size_t>(j)]);
  current = j;
  activeSide = nullptr;
  if (record) journal_.record(step < 0 ? JournalStep::moveUp : JournalStep::moveDown, pg);
  writeManifest();
  showPage(pg, false);
  changed();
}

// Gives a PDF page its side page. Files the side may already have are read first, so earlier text
// and ink come back with it.
void InkPageState::addSide(const PgRef& host) {
  if (!dir || !host || !host->isPdf() || host->side || indexOf(host.get()) < 0) return;
  const PageEntry e = PageEntry::sideOf(host->entry->id);
  auto files = notes::NoteFiles::of(*dir, e);
  if (!files) return;
  struct Read {
    Doc doc;
    std::string text;
  };
  // Shared by both callbacks: the first fills it, the second reads it. Page state is touched only
  // in the second.
  auto read = std::make_shared<Read>();
  const notes::NoteFiles f = *files;
  services_.io->run(
      [read, f] {
        if (auto d = f.load()) read->doc = *d;
        if (auto t = f.loadText()) read->text = *t;
      },
      [this, alive = alive_, host, e, f, read, token = busyToken()] {
        // Checked again because the host may have gained a side or left the column while the files
        // were read.
        if (!*alive || host->side || indexOf(host.get()) < 0) return;
        auto side = std::make_shared<Pg>(e);
        side->host = host;
        side->files = f;
        side->text = read->text;
        side->textShots = {TextShot{read->text, 0}};
        measurePageText(*side);
        for (Doc& d : side->docs) d = read->doc.plus(d);
        journal_.record(JournalStep::addSide, side);
        putSide(host, side);
        work(side);
        afterFrame([this, alive, host, side] {
          // By the next frame the side may have been removed or replaced, and focus must not go to
          // a page no longer shown.
          if (*alive && host->side == side && services_.focusText) services_.focusText(side);
        });
      });
}

// Attaches a side, or detaches it when side is null, without a journal step of its own.
void InkPageState::putSide(const PgRef& host, const PgRef& side) {
  if (!host) return;
  // Holds the outgoing side, so it can still be compared with activeSide after the host has let go
  // of it.
  const PgRef old = host->side;
  host->side = side;
  // The host's entry must carry the change before writeManifest runs below.
  if (host->entry) host->entry->side = side && side->entry ? std::make_shared<const PageEntry>(*side->entry) : nullptr;
  if (!side && old && activeSide == old) activeSide = nullptr;
  if (side) saveIfDirty(*side);
  writeManifest();
  column_.viewChanged();
  changed();
}

void InkPageState::removeSide(const PgRef& side) {
  if (!side) return;
  // The side refers to its host weakly, so the host may be gone by now.
  PgRef host = side->host.lock();
  if (!host || host->side != side) return;
  journal_.record(JournalStep::removeSide, side);
  putSide(host, nullptr);
}

void InkPageState::showPage(const PgRef& pg, bool focus) {
  // The alive flag is captured by value and tested before this is used, as the state may be
  // destroyed before the frame ends.
  afterFrame([this, alive = alive_, pg, focus] {
    if (!*alive || indexOf(pg.get()) < 0) return;
    // The caret first: a page being typed on stays worked while it is laid out below the view.
    if (focus && !pg->isPdf() && !pg->isCanvas() && services_.focusText) {
      pg->worked = true;
      services_.focusText(pg);
    }
    column_.layoutPages();
    // Puts the page's top at the top of the view: top 500, scale 2 and viewTop 40 give an offset
    // of -960. It needs the fresh top from layoutPages.
    column_.setOffsetY(column_.viewTop() - pg->top * column_.scale());
    column_.viewChanged();
  });
}

void InkPageState::seenSoon() {
  afterFrame([this, alive = alive_] {
    if (*alive) column_.viewChanged();
  });
}

}  // namespace vellumor::editor
