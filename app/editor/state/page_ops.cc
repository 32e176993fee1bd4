// Page operations: adding, deleting, moving, taking out and putting back. Each is one journal
// step and writes the manifest at once; no page file is ever deleted (a page taken out lives
// on in the journal and in placedAt, so undo brings it back with its history).
#include <algorithm>

#include "detail/state_detail.h"

namespace vellumor::editor {

namespace {

// One page whose entry is still null is enough to make addPage do nothing.
bool anyUnloaded(const std::vector<PgRef>& pages) {
  return std::any_of(pages.begin(), pages.end(), [](const PgRef& p) { return !p->entry; });
}

}  // namespace

// Inserts an empty flow page behind index after, where -1 means in front of the first page. Out of
// range values are clamped: with three pages, 7 becomes 2 and the new page lands at index 3.
void PageColumn::addPage(int after, bool show) {
  if (!state_.note().dir() || anyUnloaded(pages_) || state_.loadFailed()) return;
  after = std::clamp(after, -1, static_cast<int>(pages_.size()) - 1);
  PageEntry e = PageEntry::flow();
  auto pg = std::make_shared<Pg>(e);
  // When no file names can be had the page is still added, with its files left unset.
  if (auto f = notes::NoteFiles::of(*state_.note().dir(), e, state_.sheet())) pg->files = *f;
  pages_.insert(pages_.begin() + (after + 1), pg);
  current_ = after + 1;
  activeSide_ = nullptr;
  state_.journal().record(JournalStep::addPage, pg);
  state_.saver().writeManifest();
  work(pg);
  if (show) showPage(pg);
  viewChanged();
}

void PageColumn::deletePage(const PgRef& pg) {
  // The last remaining page cannot be deleted, and a page that is not in the column is ignored.
  if (pages_.size() <= 1 || indexOf(pg.get()) < 0) return;
  // single is true here, so just this page leaves even if it belongs to a group, matching the one
  // page recorded in the step.
  state_.journal().record(JournalStep::deletePage, pg);
  setPageIn(pg, false, true);
}

// Puts a page, or its whole group unless single is set, into the column or takes it out. It
// records nothing in the journal itself; deletePage does that before calling.
void PageColumn::setPageIn(const PgRef& pg, bool insert, bool single) {
  std::vector<PgRef> concerned;
  if (single || !pg->group) concerned = {pg};
  else concerned = *pg->group;
  if (insert) {
    auto it = placedAt_.find(pg.get());
    int at = it == placedAt_.end() ? static_cast<int>(pages_.size()) : it->second;
    // The column may have shrunk since the index was noted: a page remembered at 5 comes back at 3
    // when three pages are left. A page with no remembered place goes to the end.
    at = std::clamp(at, 0, static_cast<int>(pages_.size()));
    int k = at;
    // Pages already in the column are skipped and k advances just for inserted ones, so a group
    // comes back side by side in its own order.
    for (const PgRef& p : concerned)
      if (indexOf(p.get()) < 0) {
        pages_.insert(pages_.begin() + k++, p);
        // Saving skips pages outside the column: a change made just before it left is written now.
        state_.saver().saveIfDirty(*p);
      }
    current_ = at;
    activeSide_ = nullptr;
  } else {
    const int i = indexOf(pg.get());
    // The index has to be noted before the erasing below shifts it. It is kept for pg alone, the
    // page the insert branch looks up.
    if (i >= 0) placedAt_[pg.get()] = i;
    for (const PgRef& p : concerned) {
      const int j = indexOf(p.get());
      // The size check keeps one page in the column even if the group covers all of them, so the
      // clamp of current_ below cannot reach -1.
      if (j >= 0 && pages_.size() > 1) pages_.erase(pages_.begin() + j);
    }
    current_ = std::min(current_, static_cast<int>(pages_.size()) - 1);
    activeSide_ = nullptr;
  }
  state_.saver().writeManifest();
  state_.changed();
  seenSoon();
}

// Swaps the page with the one step places away, so the pages between would stay put; the drag code
// passes 1 or -1. With record false the order changes without a journal step.
void PageColumn::movePage(const PgRef& pg, int step, bool record) {
  const int i = indexOf(pg.get());
  const int j = i + step;
  // A move past either end is ignored and leaves no journal step.
  if (i < 0 || j < 0 || j >= static_cast<int>(pages_.size())) return;
  std::swap(pages_[static_cast<std::size_t>(i)], pages_[static_cast<std::size_t>(j)]);
  current_ = j;
  activeSide_ = nullptr;
  if (record) state_.journal().record(step < 0 ? JournalStep::moveUp : JournalStep::moveDown, pg);
  state_.saver().writeManifest();
  showPage(pg, false);
  state_.changed();
}

// Gives a PDF page that has none a side page. Files are read on the io queue first, so the side
// appears later, or not at all if the host changes meanwhile.
void PageColumn::addSide(const PgRef& host) {
  if (!state_.note().dir() || !host || !host->isPdf() || host->side || indexOf(host.get()) < 0) return;
  const PageEntry e = PageEntry::sideOf(host->entry->id);
  auto files = notes::NoteFiles::of(*state_.note().dir(), e, state_.sheet());
  if (!files) return;
  struct Read {
    Doc doc;
    std::string text;
  };
  // Shared by both functions below: the first fills it, the second takes the results from it.
  auto read = std::make_shared<Read>();
  const notes::NoteFiles f = *files;
  state_.services().io->run(
      [read, f] {
        if (auto d = f.load()) read->doc = *d;
        if (auto t = f.loadText()) read->text = *t;
      },
      [this, alive = state_.alive(), host, e, f, read, token = state_.busyToken()] {
        // The host may have gained a side or left the column while the files were read, so the
        // conditions are tested again.
        if (!*alive || host->side || indexOf(host.get()) < 0) return;
        auto side = std::make_shared<Pg>(e);
        side->host = host;
        side->files = f;
        side->text = read->text;
        side->textShots = {TextShot{read->text, 0}};
        measurePageText(*side);
        for (Doc& d : side->docs) d = read->doc.plus(d);
        state_.journal().record(JournalStep::addSide, side);
        putSide(host, side);
        work(side);
        // The focus waits for the frame in which the side is laid out, and is dropped if the host
        // has another side by then.
        state_.afterFrame([this, alive, host, side] {
          if (*alive && host->side == side && state_.services().focusText) state_.services().focusText(side);
        });
      });
}

// Attaches side to host, or detaches the present one when side is null. addSide and removeSide
// write the journal step themselves before calling.
void PageColumn::putSide(const PgRef& host, const PgRef& side) {
  if (!host) return;
  const PgRef old = host->side;
  host->side = side;
  // The host's entry gets its own copy of the side's entry, and must have it before writeManifest
  // runs.
  if (host->entry) host->entry->side = side && side->entry ? std::make_shared<const PageEntry>(*side->entry) : nullptr;
  if (!side && old && activeSide_ == old) activeSide_ = nullptr;
  if (side) state_.saver().saveIfDirty(*side);
  state_.saver().writeManifest();
  viewChanged();
  state_.changed();
}

void PageColumn::removeSide(const PgRef& side) {
  if (!side) return;
  PgRef host = side->host.lock();
  if (!host || host->side != side) return;
  state_.journal().record(JournalStep::removeSide, side);
  putSide(host, nullptr);
}

// Scrolls so that the page's top meets the top of the view, after the next frame; by then the page
// may have left the column, which is checked again.
void PageColumn::showPage(const PgRef& pg, bool focus) {
  state_.afterFrame([this, alive = state_.alive(), pg, focus] {
    if (!*alive || indexOf(pg.get()) < 0) return;
    // The caret first: a page being typed on stays worked while it is laid out below the view.
    if (focus && !pg->isPdf() && !pg->isCanvas() && state_.services().focusText) {
      pg->worked = true;
      state_.services().focusText(pg);
    }
    // pg->top is read on the next line, so the layout has to be brought up to date first.
    layoutPages();
    setOffsetY(viewTop() - pg->top * scale());
    viewChanged();
  });
}

void PageColumn::seenSoon() {
  state_.afterFrame([this, alive = state_.alive()] {
    if (*alive) viewChanged();
  });
}

}  // namespace vellumor::editor
