// The undo journal: small records (step, page slot) over per-page histories of Docs and
// text snapshots. A new step drops every redo tail; the journal lives as long as the editor.
#include <algorithm>

#include "detail/state_detail.h"
#include "toolkit/events.h"

namespace vellumor::editor {

namespace {

// The span runs from the last text snapshot, merged or not, so steady typing stays one step
// however long it lasts. Edits at 0, 0.6 and 1.2 s share a step; the next one at 2.2 s, a full
// second later, starts another.
constexpr std::int64_t kTextMergeMicros = 1'000'000;

// docAt is the index of the shown Doc, so one more than that many entries stay: at index 2 of 5,
// entries 0 to 2 are kept.
void dropDocTail(Pg& p) { p.docs.resize(static_cast<std::size_t>(p.docAt) + 1); }
void dropTextTail(Pg& p) { p.textShots.resize(static_cast<std::size_t>(p.textShotAt) + 1); }

}  // namespace

// at_ counts the applied records: those below it can be undone, those from it on can be redone.
void Journal::dropRedo() { records_.resize(static_cast<std::size_t>(at_)); }

// This touches the record list alone. Trimming the page's own Doc and text tails is left to the
// caller, as commit does.
void Journal::record(JournalStep step, const PgRef& pg) {
  dropRedo();
  records_.push_back({step, pg});
  ++at_;
}

// A map with cards lives outside the note's journal, so undoing the page's adding would take
// the cards out of the note, and the next step would drop them for good.
bool Journal::forgetAdding(const PgRef& pg) {
  for (std::size_t i = 0; i < records_.size() && static_cast<int>(i) < at_; ++i) {
    if (records_[i].step != JournalStep::addPage || records_[i].page != pg) continue;
    // Erasing an applied record shifts the later ones down, so at_ must drop too. With at_ 3 of 4
    // and index 1 erased, the redo record moves from index 3 to 2, where at_ then points.
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
    --at_;
    return true;
  }
  return false;
}

void Journal::commit(Doc next, bool merge, bool redraw) {
  InkPageState& s = state_;
  PgRef t = s.column().target();
  dropDocTail(*t);
  if (merge) {
    // A merge overwrites the shown Doc in place, so undo goes back to the state before the whole
    // merged run.
    t->docs[static_cast<std::size_t>(t->docAt)] = std::move(next);
  } else {
    t->docs.push_back(std::move(next));
    ++t->docAt;
    // record() discards the redo records, and without them the text snapshots ahead could no
    // longer be reached.
    dropTextTail(*t);
    record(JournalStep::ink, t);
  }
  ++t->inkTick;
  s.pictures().restale(*t);
  if (redraw) s.changed();
  s.saver().scheduleSave();
}

// Expects the page's text to be changed already: the snapshot holds the text after the edit, and
// the one before it is what undo returns to.
void Journal::recordText(std::int64_t nowMicros) {
  PgRef t = state_.column().target();
  // Kept from before the edit, so that listeners are told only when undo or redo becomes available
  // or stops being so, not at every keystroke.
  const bool couldUndo = canUndo(), couldRedo = canRedo();
  const TextShot shot{t->text, static_cast<int>(t->text.size())};
  if (at_ == static_cast<int>(records_.size()) && at_ > 0 && records_.back().step == JournalStep::text &&
      records_.back().page == t && nowMicros - textShotTime_ < kTextMergeMicros) {
    t->textShots[static_cast<std::size_t>(t->textShotAt)] = shot;
  } else {
    dropDocTail(*t);
    dropRedo();
    dropTextTail(*t);
    t->textShots.push_back(shot);
    ++t->textShotAt;
    records_.push_back({JournalStep::text, t});
    ++at_;
  }
  textShotTime_ = nowMicros;
  if (couldUndo != canUndo() || couldRedo != canRedo()) state_.changed();
}

void Journal::setPageText(const PgRef& pg, std::string markdown, std::int64_t nowMicros) {
  if (!pg || pg->text == markdown) return;
  InkPageState& s = state_;
  // recordText works on the column's target, so the page is entered before anything is recorded.
  s.column().enter(pg);
  pg->text = std::move(markdown);
  measurePageText(*pg);
  s.column().work(pg);
  s.saver().scheduleSave(true);
  recordText(nowMicros);
  s.column().viewChanged();
}

bool Journal::canUndo() const {
  // The first flag of boxStep gives the direction, true for undo; the second is false to ask only
  // and true to take the step.
  const auto& box = state_.services().boxStep;
  return at_ > 0 || (box && box(true, false));
}

bool Journal::canRedo() const {
  const auto& box = state_.services().boxStep;
  return at_ < static_cast<int>(records_.size()) || (box && box(false, false));
}

// A box being edited steps through its own typing first; once it has nothing more that way,
// it is committed and the journal takes over.
void Journal::undoAny() {
  InkPageState& s = state_;
  auto& sv = s.services();
  if (sv.boxStep && sv.boxStep(true, true)) {
    s.changed();
    return;
  }
  // Closing the box may commit a new step, so at_ is read only afterwards and that step is the one
  // undone.
  if (sv.finishEdit) sv.finishEdit();
  if (at_ <= 0) return;
  // The record is copied, so its page stays held while the column calls below run.
  const JournalRecord r = records_[static_cast<std::size_t>(--at_)];
  Pg& p = *r.page;
  switch (r.step) {
    case JournalStep::ink:
      s.column().enter(r.page);
      s.column().gotoDoc(std::max(0, p.docAt - 1));
      break;
    case JournalStep::text:
      s.column().enter(r.page);
      // Snapshot 0 has nothing before it, so the text then stays as it is.
      if (p.textShotAt > 0) {
        --p.textShotAt;
        p.text = p.textShots[static_cast<std::size_t>(p.textShotAt)].value;
        measurePageText(p);
        s.saver().scheduleSave(true);
      }
      break;
    case JournalStep::addPage: s.column().setPageIn(r.page, false); break;
    case JournalStep::deletePage: s.column().setPageIn(r.page, true, true); break;
    case JournalStep::moveUp: s.column().movePage(r.page, 1, false); break;
    case JournalStep::moveDown: s.column().movePage(r.page, -1, false); break;
    case JournalStep::moveBy: s.column().movePageBy(r.page, -r.steps); break;
    // For side steps the record holds the side page itself; the page it belongs to is found
    // through host.
    case JournalStep::addSide: s.column().putSide(p.host.lock(), nullptr); break;
    case JournalStep::removeSide: s.column().putSide(p.host.lock(), r.page); break;
  }
  s.column().viewChanged();
  s.changed();
}

void Journal::redoAny() {
  InkPageState& s = state_;
  auto& sv = s.services();
  if (sv.boxStep && sv.boxStep(false, true)) {
    s.changed();
    return;
  }
  // If closing the box records a step, the redo records are dropped and the check below ends the
  // call.
  if (sv.finishEdit) sv.finishEdit();
  if (at_ >= static_cast<int>(records_.size())) return;
  const JournalRecord r = records_[static_cast<std::size_t>(at_++)];
  Pg& p = *r.page;
  switch (r.step) {
    case JournalStep::ink:
      s.column().enter(r.page);
      // gotoDoc ignores an index out of range, so the step is held to the last Doc.
      s.column().gotoDoc(std::min(static_cast<int>(p.docs.size()) - 1, p.docAt + 1));
      break;
    case JournalStep::text:
      s.column().enter(r.page);
      if (p.textShotAt + 1 < static_cast<int>(p.textShots.size())) {
        ++p.textShotAt;
        p.text = p.textShots[static_cast<std::size_t>(p.textShotAt)].value;
        measurePageText(p);
        s.saver().scheduleSave(true);
      }
      break;
    case JournalStep::addPage: s.column().setPageIn(r.page, true); break;
    case JournalStep::deletePage: s.column().setPageIn(r.page, false, true); break;
    case JournalStep::moveUp: s.column().movePage(r.page, -1, false); break;
    case JournalStep::moveDown: s.column().movePage(r.page, 1, false); break;
    case JournalStep::moveBy: s.column().movePageBy(r.page, r.steps); break;
    case JournalStep::addSide: s.column().putSide(p.host.lock(), r.page); break;
    case JournalStep::removeSide: s.column().putSide(p.host.lock(), nullptr); break;
  }
  s.column().viewChanged();
  s.changed();
}

UndoKey undoKeyOf(std::uint32_t keyval, std::uint32_t modifiers) {
  using namespace toolkit;
  const std::uint32_t mods = modifiers & (kShift | kControl | kAlt | kSuper);
  const bool ctrl = (mods & kControl) != 0, meta = (mods & kSuper) != 0;
  // Exactly one of Control and Super must be down.
  if (ctrl == meta) return UndoKey::none;  // neither, or both
  if (mods & kAlt) return UndoKey::none;
  const bool shift = (mods & kShift) != 0;
  // Shift can deliver a capital, so Control+Shift+Z arrives as 'Z', is folded to 'z' and gives
  // redo.
  const std::uint32_t k = keyval >= 'A' && keyval <= 'Z' ? keyval - 'A' + 'a' : keyval;
  if (k == 'z') return shift ? UndoKey::redo : UndoKey::undo;
  if (k == 'y' && !shift) return UndoKey::redo;
  return UndoKey::none;
}

}  // namespace vellumor::editor
