// The undo journal: small records (step, page slot) over per-page histories of Docs and
// text snapshots. A new step drops every redo tail; the journal lives as long as the editor.
#include <algorithm>

#include "detail/state_detail.h"
#include "toolkit/events.h"

namespace vellumor::editor {

namespace {

constexpr std::int64_t kTextMergeMicros = 1'000'000;

// docAt and textShotAt are indexes of the current entry, so index + 1 entries are kept. After the
// cut the current entry is the last one, which lets a push_back followed by ++ land on the new
// entry.
void dropDocTail(Pg& p) { p.docs.resize(static_cast<std::size_t>(p.docAt) + 1); }
void dropTextTail(Pg& p) { p.textShots.resize(static_cast<std::size_t>(p.textShotAt) + 1); }

}  // namespace

// Unlike docAt, journalAt is a count of applied records: the record before it is the next to undo,
// the one at it the next to redo. With 5 records and journalAt 3, this drops the last two.
void InkPageState::dropRedo() { journal.resize(static_cast<std::size_t>(journalAt)); }

void InkPageState::record(JournalStep step, const PgRef& pg) {
  dropRedo();
  journal.push_back({step, pg});
  ++journalAt;
}

// A merge overwrites the page's current Doc and adds no journal record, so undo goes back past the
// merged change together with the one before it. Otherwise the Doc becomes a step of its own. Only
// the target page's tails are cut: what another page still holds beyond its index has no redo
// record leading to it, and goes when that page next gets a step.
void InkPageState::commit(Doc next, bool merge, bool redraw) {
  PgRef t = target();
  dropDocTail(*t);
  if (merge) {
    t->docs[static_cast<std::size_t>(t->docAt)] = std::move(next);
  } else {
    t->docs.push_back(std::move(next));
    ++t->docAt;
    dropTextTail(*t);
    record(JournalStep::ink, t);
  }
  ++t->inkTick;
  restale(*t);
  if (redraw) changed();
  scheduleSave();
}

// Expects the new text to be in the target page already, as the snapshot holds the state after the
// change. Undo therefore shows the snapshot before it, and the first entry of textShots is the
// base that no record stands for.
void InkPageState::recordText(std::int64_t nowMicros) {
  PgRef t = target();
  // Taken before the journal changes, so that changed() runs only when undo or redo becomes
  // possible or impossible, not for each bit of typing.
  const bool couldUndo = canUndo(), couldRedo = canRedo();
  const TextShot shot{t->text, static_cast<int>(t->text.size())};
  // Merging needs an empty redo tail and a last record that is text on this same page; an ink step
  // or a text change on another page in between starts a new step.
  if (journalAt == static_cast<int>(journal.size()) && journalAt > 0 && journal.back().step == JournalStep::text &&
      journal.back().page == t && nowMicros - textShotTime < kTextMergeMicros) {
    t->textShots[static_cast<std::size_t>(t->textShotAt)] = shot;
  } else {
    dropDocTail(*t);
    dropRedo();
    dropTextTail(*t);
    t->textShots.push_back(shot);
    ++t->textShotAt;
    journal.push_back({JournalStep::text, t});
    ++journalAt;
  }
  textShotTime = nowMicros;
  if (couldUndo != canUndo() || couldRedo != canRedo()) changed();
}

void InkPageState::setPageText(const PgRef& pg, std::string markdown, std::int64_t nowMicros) {
  // Unchanged text must stop here, or it would add an undo step that does nothing.
  if (!pg || pg->text == markdown) return;
  enter(pg);
  pg->text = std::move(markdown);
  measurePageText(*pg);
  work(pg);
  scheduleSave(true);
  // recordText reads target() and its text, so it comes after the new text is stored and relies on
  // pg being the target by then.
  recordText(nowMicros);
  viewChanged();
}

bool InkPageState::canUndo() const {
  // The false as second argument only asks whether the edited box has a step; undoAny passes true
  // to take it.
  return journalAt > 0 || (services_.boxStep && services_.boxStep(true, false));
}

bool InkPageState::canRedo() const {
  return journalAt < static_cast<int>(journal.size()) || (services_.boxStep && services_.boxStep(false, false));
}

// A box being edited steps through its own typing first; once it has nothing more that way,
// it is committed and the journal takes over.
void InkPageState::undoAny() {
  if (services_.boxStep && services_.boxStep(true, true)) {
    changed();
    return;
  }
  // Ending the edit may add a step to the journal, so journalAt is read only afterwards, and that
  // step is then the first one undone.
  if (services_.finishEdit) services_.finishEdit();
  if (journalAt <= 0) return;
  // The record is copied with its shared page reference, which keeps the page alive while a case
  // below takes it out of the note.
  const JournalRecord r = journal[static_cast<std::size_t>(--journalAt)];
  Pg& p = *r.page;
  switch (r.step) {
    case JournalStep::ink:
      enter(r.page);
      gotoDoc(std::max(0, p.docAt - 1));
      break;
    case JournalStep::text:
      enter(r.page);
      if (p.textShotAt > 0) {
        --p.textShotAt;
        p.text = p.textShots[static_cast<std::size_t>(p.textShotAt)].value;
        measurePageText(p);
        scheduleSave(true);
      }
      break;
    // Each structural step is undone by its opposite: an added page goes out, a deleted one comes
    // back, and a moveBy of 3 runs as -3. redoAny has the same cases with the directions swapped.
    case JournalStep::addPage: setPageIn(r.page, false); break;
    case JournalStep::deletePage: setPageIn(r.page, true, true); break;
    case JournalStep::moveUp: movePage(r.page, 1, false); break;
    case JournalStep::moveDown: movePage(r.page, -1, false); break;
    case JournalStep::moveBy: movePageBy(r.page, -r.steps); break;
    case JournalStep::addSide: putSide(p.host.lock(), nullptr); break;
    case JournalStep::removeSide: putSide(p.host.lock(), r.page); break;
  }
  viewChanged();
  changed();
}

void InkPageState::redoAny() {
  if (services_.boxStep && services_.boxStep(false, true)) {
    changed();
    return;
  }
  if (services_.finishEdit) services_.finishEdit();
  // If finishEdit recorded a step, the redo tail is gone and journalAt equals the size, so redo
  // ends here.
  if (journalAt >= static_cast<int>(journal.size())) return;
  const JournalRecord r = journal[static_cast<std::size_t>(journalAt++)];
  Pg& p = *r.page;
  switch (r.step) {
    case JournalStep::ink:
      enter(r.page);
      // The clamp holds the index on the last Doc if the page has none further on.
      gotoDoc(std::min(static_cast<int>(p.docs.size()) - 1, p.docAt + 1));
      break;
    case JournalStep::text:
      enter(r.page);
      if (p.textShotAt + 1 < static_cast<int>(p.textShots.size())) {
        ++p.textShotAt;
        p.text = p.textShots[static_cast<std::size_t>(p.textShotAt)].value;
        measurePageText(p);
        scheduleSave(true);
      }
      break;
    case JournalStep::addPage: setPageIn(r.page, true); break;
    case JournalStep::deletePage: setPageIn(r.page, false, true); break;
    case JournalStep::moveUp: movePage(r.page, -1, false); break;
    case JournalStep::moveDown: movePage(r.page, 1, false); break;
    case JournalStep::moveBy: movePageBy(r.page, r.steps); break;
    case JournalStep::addSide: putSide(p.host.lock(), r.page); break;
    case JournalStep::removeSide: putSide(p.host.lock(), nullptr); break;
  }
  viewChanged();
  changed();
}

InkPageState::UndoKey InkPageState::undoKeyOf(std::uint32_t keyval, std::uint32_t modifiers) {
  using namespace toolkit;
  const std::uint32_t mods = modifiers & (kShift | kControl | kAlt | kSuper);
  const bool ctrl = (mods & kControl) != 0, meta = (mods & kSuper) != 0;
  // Exactly one of Ctrl and Super must be down. Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo,
  // Ctrl+Shift+Y gives none.
  if (ctrl == meta) return UndoKey::none;  // neither, or both
  if (mods & kAlt) return UndoKey::none;
  const bool shift = (mods & kShift) != 0;
  // Shift or Caps Lock can deliver the capital letter, so it is folded before the comparison.
  const std::uint32_t k = keyval >= 'A' && keyval <= 'Z' ? keyval - 'A' + 'a' : keyval;
  if (k == 'z') return shift ? UndoKey::redo : UndoKey::undo;
  if (k == 'y' && !shift) return UndoKey::redo;
  return UndoKey::none;
}

}  // namespace vellumor::editor
