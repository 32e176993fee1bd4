// Changes to the tree: new notes and folders, moves and renames, the folder name that follows
// a note's title, dropping an untouched auto-named note, packing a folder note into a PDF,
// folder colours and the migration of the oldest layout.
//
// Renames never replace an existing entry: a name that became taken between the free-name
// check and the rename fails instead of overwriting a note.
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/text.h"
#include "library.h"
#include "notes/note_files.h"
#include "notes/note_store.h"

namespace vellumor::library {

namespace {

Result<fs::path> renameTo(const fs::path& from, const fs::path& to) {
  if (const int err = detail::renameNoReplace(from, to); err != 0)
    return failWith(detail::ioError("Cannot rename", from, err));
  return to;
}

}  // namespace

Result<fs::path> Library::createNote(std::string_view n, const fs::path& folder, bool autoName,
                                     bool blank) const {
  if (!detail::statOf(folder, true).directory)
    if (auto r = detail::makeDirs(folder); !r) return propagate(r);
  auto unique = uniqueName(folder, cleanName(n, "Untitled"));
  if (!unique) return propagate(unique);
  const fs::path note = detail::join(folder, *unique);
  std::error_code ec;
  if (!fs::create_directory(note, ec) || ec)
    return failWith(detail::ioError("Creation failed", note, ec ? ec.value() : EEXIST));
  if (!blank) {
    notes::PageEntry page;
    page.id = "p1";
    page.kind = notes::PageKind::flow;
    page.md = "note.md";
    page.ink = "note.ink.json";
    auto r = writeManifest(note, {page}, autoName ? std::optional<std::string>(std::string(n))
                                                  : std::nullopt,
                           autoName);
    if (!r) return propagate(r);
  }
  return note;
}

Result<void> Library::writeManifest(const fs::path& noteFolder,
                                    const std::vector<notes::PageEntry>& pages,
                                    const std::optional<std::string>& title, bool autoName) {
  notes::Manifest m;
  m.pages = pages;
  m.title = title;
  m.autoTitle = autoName;
  return m.write(noteFolder);
}

Result<fs::path> Library::createFolder(std::string_view n,
                                       const std::optional<fs::path>& inside) const {
  const fs::path parent = inside ? *inside : root_;
  if (!detail::statOf(parent, true).directory)
    if (auto r = detail::makeDirs(parent); !r) return propagate(r);
  auto unique = uniqueName(parent, cleanName(n, "New subject"));
  if (!unique) return propagate(unique);
  const fs::path dir = detail::join(parent, *unique);
  std::error_code ec;
  if (!fs::create_directory(dir, ec) || ec)
    return failWith(detail::ioError("Creation failed", dir, ec ? ec.value() : EEXIST));
  return dir;
}

Result<fs::path> Library::move(const fs::path& entity, const fs::path& target) const {
  if (!canMove(entity, target)) return entity;
  const bool folder = detail::statOf(entity, false).directory;
  auto n = folder ? uniqueName(target, name(entity))
                  : uniquePdfName(target, noteName(entity, true));
  if (!n) return propagate(n);
  return renameTo(entity, detail::join(target, *n));
}

Result<fs::path> Library::rename(const fs::path& entity, std::string_view newName) const {
  if (!detail::statOf(entity, false).directory) return renameNote(entity, newName);
  const std::string current = name(entity);
  const std::string wanted = cleanName(newName, current);
  if (wanted == current) return entity;
  const fs::path parent = entity.parent_path();
  auto n = uniqueName(parent, wanted);
  if (!n) return propagate(n);
  return renameTo(entity, detail::join(parent, *n));
}

Result<fs::path> Library::renameNote(const fs::path& note, std::string_view newTitle) const {
  const std::string title = cleanTitle(newTitle);
  if (title.empty()) return note;
  if (!detail::statOf(note, false).directory) {
    const std::string current = noteName(note, true);
    const std::string wanted = cleanName(title, current);
    if (wanted == current) return note;
    const fs::path parent = note.parent_path();
    auto n = uniquePdfName(parent, wanted);
    if (!n) return propagate(n);
    return renameTo(note, detail::join(parent, *n));
  }
  auto m = notes::Manifest::read(note);
  if (!m) return propagate(m);
  m->title = title;
  if (auto w = m->write(note); !w) return propagate(w);
  return syncFolderName(note);
}

namespace {

// The folder's name is the wanted name, maybe numbered ("Waves 2"), ignoring letter case.
bool agrees(const std::string& current, const std::string& wanted) {
  const std::string c = detail::toLower(current), w = detail::toLower(wanted);
  if (c.compare(0, w.size(), w) != 0 || c.size() < w.size()) return false;
  if (c.size() == w.size()) return true;
  if (c[w.size()] != ' ' || c.size() == w.size() + 1) return false;
  for (std::size_t i = w.size() + 1; i < c.size(); ++i)
    if (c[i] < '0' || c[i] > '9') return false;
  return true;
}

}  // namespace

// One attempt: the new path when renamed, none when unchanged (agreeing or failed).
Result<std::optional<fs::path>> Library::syncOnce(const fs::path& folder) const {
  auto m = notes::Manifest::read(folder);
  if (!m) {
    if (m.error().kind == ErrorKind::Io) return std::optional<fs::path>{};
    return propagate(m);
  }
  if (!m->title) return std::optional<fs::path>{};
  const std::string current = name(folder);
  const std::string wanted = cleanName(*m->title, current);
  if (agrees(current, wanted)) return std::optional<fs::path>{};
  const fs::path parent = folder.parent_path();
  auto n = uniqueName(parent, wanted);
  if (!n) return std::optional<fs::path>{};
  auto moved = renameTo(folder, detail::join(parent, *n));
  if (!moved) return std::optional<fs::path>{};
  return std::optional<fs::path>(*moved);
}

Result<fs::path> Library::syncFolderName(const fs::path& folder, int retries,
                                         std::chrono::milliseconds every) const {
  for (int attempt = 1;; ++attempt) {
    auto r = syncOnce(folder);
    if (!r) return propagate(r);
    if (*r) return **r;
    if (attempt >= retries + 1) return folder;
    auto m = notes::Manifest::read(folder);
    if (m && (!m->title || agrees(name(folder), cleanName(*m->title, name(folder)))))
      return folder;
    sleepFor(every);
  }
}

namespace {

// The markdown without "<!-- ... -->" comments (each within one line), trimmed.
std::string withoutComments(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 4, "<!--") == 0) {
      const std::size_t nl = text.find('\n', i);
      const std::size_t end = text.find("-->", i + 4);
      if (end != std::string::npos && (nl == std::string::npos || end < nl)) {
        i = end + 3;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return detail::trimUtf8(out);
}

// Whether the ink file has any content; a malformed file counts as content (keep the note).
bool inkHasContent(const std::string& text) {
  auto j = detail::parseJson(text);
  if (!j || !j->is_object()) return true;
  for (const char* key : {"strokes", "texts", "highlights", "cuts", "pictures"}) {
    auto v = j->find(key);
    if (v != j->end() && v->is_array() && !v->empty()) return true;
  }
  return false;
}

}  // namespace

bool Library::dropIfEmpty(const fs::path& folder) const {
  auto m = notes::Manifest::read(folder);
  if (!m || !m->autoTitle || m->pages.size() != 1 || m->pages[0].kind != notes::PageKind::flow)
    return false;
  const notes::PageEntry& page = m->pages[0];
  if (page.md) {
    auto text = detail::readFile(detail::join(folder, *page.md));
    if (!text) return false;
    if (*text && !withoutComments(**text).empty()) return false;
  }
  if (page.ink) {
    auto text = detail::readFile(detail::join(folder, *page.ink));
    if (!text) return false;
    if (*text && inkHasContent(**text)) return false;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (attempt > 0) sleepFor(std::chrono::milliseconds(400));
    if (setAside(folder)) return true;
  }
  return false;
}

namespace {

// Whether a manifest's page path stays inside the note folder.
bool inside(const std::string& rel) {
  if (rel.empty() || rel.front() == '/') return false;
  std::size_t at = 0;
  while (at <= rel.size()) {
    const std::size_t end = std::min(rel.find('/', at), rel.size());
    if (rel.compare(at, end - at, "..") == 0 && end - at == 2) return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

std::string Library::convertedName(const fs::path& folder) const {
  const std::string current = name(folder);
  auto m = notes::Manifest::read(folder);
  if (!m) return current;
  std::optional<std::string> title = m->title;
  // An auto-named note's title is its first line, which the editor writes into the manifest only
  // at its next save: a note left without closing (the app killed) still has the date name there.
  if (m->autoTitle && !m->pages.empty() && m->pages[0].kind == notes::PageKind::flow && m->pages[0].md &&
      inside(*m->pages[0].md)) {
    auto text = detail::readFile(detail::join(folder, *m->pages[0].md));
    if (text && *text)
      if (auto fromText = nameFromText(**text)) title = *fromText;
  }
  if (!title) return current;
  const std::string wanted = cleanName(*title, current);
  return agrees(current, wanted) ? current : wanted;
}

Result<std::optional<fs::path>> Library::convertToPdf(const fs::path& folder,
                                                      notes::NotePacker& packer) const {
  const fs::path parent = folder.parent_path();
  // Named after the note's title, as closing the note would have renamed its folder.
  const std::string base = convertedName(folder);
  std::string stem = base;
  for (int n = 2;; ++n) {
    const fs::path candidate = detail::join(parent, stem + ".pdf");
    auto taken = detail::exists(candidate, "Cannot check existence of file");
    if (!taken) return propagate(taken);
    if (!*taken || !detail::statOf(candidate, true).regular) break;
    stem = base + " " + std::to_string(n);
  }
  const fs::path pdf = detail::join(parent, stem + ".pdf");
  auto facts = info(folder);
  if (!facts) return propagate(facts);

  auto packed = packer.writeNotePdf(folder, pdf);
  if (packed) packed = detail::setModified(pdf, facts->modified);
  if (!packed) {
    if (detail::statOf(pdf, false).regular) ::unlink(pdf.c_str());
    const fs::path tmp = detail::join(parent, stem + ".pdf.tmp");
    if (detail::statOf(tmp, false).regular) ::unlink(tmp.c_str());
    return std::optional<fs::path>{};
  }
  // The folder must go, or the note shows twice and the next start converts it again: while it
  // cannot be moved away (a read-only place), the folder stays the one copy.
  if (auto aside = setAside(folder); !aside) {
    ::unlink(pdf.c_str());
    return propagate(aside);
  }
  return std::optional<fs::path>(pdf);
}

Result<fs::path> Library::setAside(const fs::path& folder) const {
  if (auto r = detail::makeDirs(kept()); !r) return propagate(r);
  return moveStamped(folder, kept());
}

Result<fs::path> Library::moveStamped(const fs::path& from, const fs::path& dir) const {
  // "<ms>-<name>" names can meet (two "Waves.pdf" within one millisecond): take the next
  // free millisecond rather than let the rename replace the earlier entry.
  const std::string n = name(from);
  std::int64_t ms = nowMillis();
  for (int tries = 0; tries < 1000; ++tries, ++ms) {
    const fs::path to = detail::join(dir, std::to_string(ms) + "-" + n);
    const int err = detail::renameNoReplace(from, to);
    if (err == 0) return to;
    if (err != EEXIST && err != ENOTEMPTY) return failWith(detail::ioError("Cannot move", from, err));
  }
  return failWith(detail::ioError("No free name in", dir, EEXIST));
}

Result<void> Library::setFolderColor(const fs::path& folder, std::int64_t argb) {
  detail::OrderedJson j = {{"color", argb}};
  return detail::writeSwapped(detail::join(folder, "folder.json"), detail::dumpCompact(j));
}

Result<void> Library::migrate() const {
  if (!detail::statOf(root_, true).directory || !isNote(root_)) return {};
  auto n = uniqueName(root_, "My first note");
  if (!n) return propagate(n);
  const fs::path dir = detail::join(root_, *n);
  if (auto r = detail::makeDirs(dir); !r) return propagate(r);
  for (const char* entry : {"note.md", "note.ink.json", "vellumor.json", "pages", "source"}) {
    const fs::path from = detail::join(root_, entry);
    if (!detail::statOf(from, false).exists) continue;
    if (auto r = renameTo(from, detail::join(dir, entry)); !r) return propagate(r);
  }
  return {};
}

}  // namespace vellumor::library
