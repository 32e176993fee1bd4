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

void InkPageState::scheduleSave(bool text) {
  PgRef t = column_.target();
  if (text) t->textDirty = true;
  else t->inkDirty = true;
  if (*alive_ && args_.filing && failures == 0 && status != SaveStatus::saving) {
    status = SaveStatus::saving;
    changed();
  }
  if (!*alive_) return;
  restartSaveDelay();
}

void InkPageState::saveIfDirty(const Pg& pg) {
  const auto dirty = [](const Pg& p) { return p.files && (p.inkDirty || p.textDirty); };
  if (!*alive_ || !(dirty(pg) || (pg.side && dirty(*pg.side)))) return;
  restartSaveDelay();
}

void InkPageState::restartSaveDelay() {
  if (saveTimer_) services_.loop->cancel(saveTimer_);
  const std::int64_t at = now();
  if (!unsavedSince_) unsavedSince_ = at;
  const auto waited = std::chrono::milliseconds((at - *unsavedSince_) / 1000);
  const auto delay = std::clamp(kLongestWait - waited, std::chrono::milliseconds(0), kDebounce);
  saveTimer_ = services_.loop->after(delay, [this, alive = alive_] {
    if (!*alive) return;
    saveTimer_ = 0;
    saveNow();
  });
}

void InkPageState::saveNow(bool closing, std::function<void()> done) {
  if (saveTimer_) {
    services_.loop->cancel(saveTimer_);
    saveTimer_ = 0;
  }
  unsavedSince_.reset();
  nameFromFirstLine(closing);
  auto closeOut = closeOut_;
  for (const PgRef& pg : column_.all()) {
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
    services_.io->run(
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
        [this, alive = alive_, w, pg, closeOut, token = busyToken()] {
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
  if (manifestDirty) writeManifest();
  // After every write queued so far; a page still dirty here was never written.
  services_.io->run({}, [done = std::move(done), closeOut, pages = column_.all()] {
    if (closeOut)
      for (const PgRef& p : pages)
        if ((p->inkDirty || p->textDirty) && p->files && closeOut->errors.empty())
          closeOut->errors.push_back("Some changes were not written.");
    if (done) done();
  });
}

void InkPageState::writeManifest() {
  // A note that did not load completely must not have its manifest rebuilt from the column.
  if (!loaded_ || loadFailed_ || !dir) return;
  notes::Manifest m;
  for (const PgRef& p : column_.pages()) {
    if (!p->entry) return;
    PageEntry e = *p->entry;
    e.side = p->side && p->side->entry ? std::make_shared<const PageEntry>(*p->side->entry) : nullptr;
    p->entry = e;
    m.pages.push_back(std::move(e));
  }
  m.autoTitle = autoTitle;
  m.title = noteTitle;
  auto err = std::make_shared<std::string>();
  const fs::path folder = *dir;
  auto closeOut = closeOut_;
  services_.io->run(
      [m = std::move(m), folder, err] {
        auto r = m.write(folder);
        if (!r) *err = r.error().message;
      },
      [this, alive = alive_, err, closeOut, token = busyToken()] {
        if (closeOut && !err->empty()) closeOut->errors.push_back(*err);
        if (!*alive) return;
        if (err->empty()) {
          if (manifestDirty) markSaved(true);
          manifestDirty = false;
        } else {
          manifestDirty = true;
          markSaved(false);
          saveFailed(*err);
        }
      });
}

void InkPageState::saveFailed(const std::string& error) {
  ++failures;
  if (failures == 3 && *alive_ && services_.problem)
    services_.problem("This note could not be saved yet",
                      "Vellumor keeps trying. If it goes on, close other apps that use the note, or make "
                      "room on the disk.",
                      error);
  if (!*alive_) return;
  if (saveTimer_) return;  // a newer change's debounce or an earlier retry runs instead
  saveTimer_ = services_.loop->after(kRetry, [this, alive = alive_] {
    if (!*alive) return;
    saveTimer_ = 0;
    saveNow();
  });
}

void InkPageState::writeSettled(const std::string& error) {
  if (error.empty()) {
    failures = 0;
    markSaved(true);
  } else {
    markSaved(false);
    saveFailed(error);
  }
}

void InkPageState::markSaved(bool ok) {
  if (!*alive_) return;
  status = ok ? SaveStatus::saved : SaveStatus::notSaved;
  changed();
}

void InkPageState::nameFromFirstLine(bool closing) {
  if (!autoTitle || !dir || column_.pages().empty() || !column_.pages().front()->files) return;
  const std::string& md = column_.pages().front()->text;
  if (!args_.nameFromText) return;
  auto name = args_.nameFromText(md);
  if (!name || name->empty() || name == noteTitle) return;
  noteTitle = *name;
  title = *name;
  if (!closing) changed();
  writeManifest();
}

}  // namespace vellumor::editor
