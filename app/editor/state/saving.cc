// Saving by itself: one second after the last change every dirty page is written (markdown
// first, then ink), failed writes keep their pages dirty and are retried after three seconds,
// and the manifest is written whenever the page list or the title changes. Steady work that
// never pauses for a second is still written once its oldest unsaved change has waited three
// seconds, so a crash loses at most that much.
//
// All writes go through the one Background queue, in the order they were started, so two
// writes of a page never overlap and a barrier job after them ends when they all have.
#include <algorithm>
#include <chrono>

#include "detail/state_detail.h"
#include "shell/loop.h"

namespace vellumor::editor {

namespace {

constexpr auto kDebounce = std::chrono::milliseconds(1000);
constexpr auto kRetry = std::chrono::milliseconds(3000);
constexpr auto kLongestWait = std::chrono::milliseconds(3000);

}  // namespace

std::string_view saveLabel(SaveStatus status) {
  switch (status) {
    case SaveStatus::saving: return "Saving\u2026";
    case SaveStatus::saved: return "Saved";
    case SaveStatus::notSaved: return "Not saved yet";
  }
  return "";
}

void Saver::scheduleSave(bool text) {
  PgRef t = state_.column().target();
  if (text) t->textDirty = true;
  else t->inkDirty = true;
  if (state_.mounted() && state_.args().filing && failures_ == 0 && status_ != SaveStatus::saving) {
    status_ = SaveStatus::saving;
    state_.barsChanged();
  }
  if (!state_.mounted()) return;
  restartSaveDelay();
}

void Saver::saveIfDirty(const Pg& pg) {
  const auto dirty = [](const Pg& p) { return p.files && (p.inkDirty || p.textDirty); };
  if (!state_.mounted() || !(dirty(pg) || (pg.side && dirty(*pg.side)))) return;
  restartSaveDelay();
}

void Saver::restartSaveDelay() {
  shell::Loop& loop = *state_.services().loop;
  if (saveTimer_) loop.cancel(saveTimer_);
  const std::int64_t at = state_.now();
  if (!unsavedSince_) unsavedSince_ = at;
  const auto waited = std::chrono::milliseconds((at - *unsavedSince_) / 1000);
  const auto delay = std::clamp(kLongestWait - waited, std::chrono::milliseconds(0), kDebounce);
  if (!saveDue_) {
    auto work = state_.services().work;
    if (work) work(1);
    saveDue_ = std::shared_ptr<void>(static_cast<void*>(nullptr), [work](void*) {
      if (work) work(-1);
    });
  }
  saveTimer_ = loop.after(delay, [this, alive = state_.alive()] {
    if (!*alive) return;
    saveTimer_ = 0;
    saveNow();
  });
}

void Saver::saveNow(bool closing, std::function<void()> done) {
  InkPageState& s = state_;
  if (saveTimer_) {
    s.services().loop->cancel(saveTimer_);
    saveTimer_ = 0;
  }
  // Let go once the writes below are queued (and counted themselves).
  const std::shared_ptr<void> due = std::move(saveDue_);
  unsavedSince_.reset();
  nameFromFirstLine(closing);
  auto closeOut = closeOut_;
  for (const PgRef& pg : s.column().all()) {
    if (!pg->files || (!pg->inkDirty && !pg->textDirty)) continue;
    struct Write {
      notes::NoteFiles files;
      Doc doc;
      std::string text;
      bool ink, textPart;
      std::string error;
    };
    auto w = std::make_shared<Write>(Write{*pg->files, pg->doc(), pg->text, pg->inkDirty, pg->textDirty, {}});
    // Pages without a markdown file (PDF pages) have no text to write.
    if (!w->files.markdownFile()) w->textPart = false;
    pg->inkDirty = pg->textDirty = false;
    s.services().io->run(
        [w] {
          if (w->textPart) {
            auto r = w->files.saveText(w->text);
            if (!r) {
              w->error = r.error().message;
              return;
            }
          }
          if (w->ink) {
            auto r = w->files.save(w->doc);
            if (!r) w->error = r.error().message;
          }
        },
        [this, alive = s.alive(), w, pg, closeOut, token = s.busyToken()] {
          if (closeOut && !w->error.empty()) closeOut->errors.push_back(w->error);
          if (!w->error.empty()) {
            // The page stays dirty for the next try.
            if (w->ink) pg->inkDirty = true;
            if (w->textPart || pg->textDirty) pg->textDirty = pg->textDirty || w->textPart;
          }
          if (!*alive) return;
          writeSettled(w->error);
        });
  }
  saveDirtyMaps();
  if (manifestDirty_) writeManifest();
  // After every write queued so far; a page still dirty here was never written.
  s.services().io->run({}, [done = std::move(done), closeOut, pages = s.column().all()] {
    if (closeOut)
      for (const PgRef& p : pages)
        if ((p->inkDirty || p->textDirty) && p->files && closeOut->errors.empty())
          closeOut->errors.push_back("Some changes were not written.");
    if (done) done();
  });
}

void Saver::writeManifest() {
  // A note that did not load completely must not have its manifest rebuilt from the column.
  InkPageState& s = state_;
  if (!s.loaded() || s.loadFailed() || !s.note().dir()) return;
  notes::Manifest m;
  for (const PgRef& p : s.column().pages()) {
    if (!p->entry) return;
    PageEntry e = *p->entry;
    e.side = p->side && p->side->entry ? std::make_shared<const PageEntry>(*p->side->entry) : nullptr;
    p->entry = e;
    m.pages.push_back(std::move(e));
  }
  m.autoTitle = s.note().autoTitle();
  m.title = s.note().stored();
  auto err = std::make_shared<std::string>();
  const fs::path folder = *s.note().dir();
  auto closeOut = closeOut_;
  s.services().io->run(
      [m = std::move(m), folder, err] {
        auto r = m.write(folder);
        if (!r) *err = r.error().message;
      },
      [this, alive = s.alive(), err, closeOut, token = s.busyToken()] {
        if (closeOut && !err->empty()) closeOut->errors.push_back(*err);
        if (!*alive) return;
        if (err->empty()) {
          if (manifestDirty_) markSaved(true);
          manifestDirty_ = false;
        } else {
          manifestDirty_ = true;
          markSaved(false);
          saveFailed(*err);
        }
      });
}

void Saver::saveFailed(const std::string& error) {
  auto& services = state_.services();
  ++failures_;
  if (failures_ == 3 && state_.mounted() && services.problem)
    services.problem("This note could not be saved yet",
                      "Vellumor keeps trying. If it goes on, close other apps that use the note, or make "
                      "room on the disk.",
                      error);
  if (!state_.mounted()) return;
  if (saveTimer_) return;  // a newer change's debounce or an earlier retry runs instead
  saveTimer_ = services.loop->after(kRetry, [this, alive = state_.alive()] {
    if (!*alive) return;
    saveTimer_ = 0;
    saveNow();
  });
}

void Saver::writeSettled(const std::string& error) {
  if (error.empty()) {
    failures_ = 0;
    markSaved(true);
  } else {
    markSaved(false);
    saveFailed(error);
  }
}

void Saver::markSaved(bool ok) {
  if (!state_.mounted()) return;
  status_ = ok ? SaveStatus::saved : SaveStatus::notSaved;
  state_.barsChanged();
}

void Saver::nameFromFirstLine(bool closing) {
  InkPageState& s = state_;
  if (!s.note().autoTitle() || !s.note().dir() || s.column().pages().empty() || !s.column().pages().front()->files) return;
  const std::string& md = s.column().pages().front()->text;
  if (!s.args().nameFromText) return;
  auto name = s.args().nameFromText(md);
  if (!name || name->empty() || name == s.note().stored()) return;
  s.note().named(*name);
  if (!closing) s.changed();
  writeManifest();
}

void Saver::close(std::function<void(SaveOutcome)> onClosed) {
  // The final save outlives the state: its outcome goes to the home screen either way.
  auto closing = std::make_shared<CloseOut>();
  closing->onClosed = std::move(onClosed);
  closeOut_ = closing;
  saveNow(true, [closing] {
    if (closing->onClosed) closing->onClosed(closing->outcome());
  });
  closeOut_.reset();
}

}  // namespace vellumor::editor
