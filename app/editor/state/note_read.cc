// Reading a note folder for the editor, off the UI thread.
#include "editor/page_text_field.h"
#include <algorithm>
#include <exception>

#include "editor/canvas_pages.h"
#include "detail/state_detail.h"
#include "notes/note_container.h"
#include "editor/page_tools.h"
#include "toolkit/text.h"

namespace vellumor::editor {

namespace {

// The page's files, only when every path of the entry stays inside the folder: manifests can
// come from foreign PDFs.
std::optional<notes::NoteFiles> filesOf(const fs::path& folder, const PageEntry& e, bool sheet) {
  // The text file is optional, but an entry without an ink path gets no files at all.
  if (e.md && !confined(folder, *e.md)) return std::nullopt;
  if (!e.ink || !confined(folder, *e.ink)) return std::nullopt;
  auto f = notes::NoteFiles::of(folder, e, sheet);
  if (!f) return std::nullopt;
  return *f;
}

}  // namespace

void readNote(LoadedNote& note, const std::optional<fs::path>& handedIn, bool sheet) {
  // Failures end up in note.error, exceptions included. Pages read before a failure stay in the
  // list, so the error has to be checked first.
  try {
    auto folder = notes::NoteFiles::folder(handedIn);
    if (!folder) {
      note.error = folder.error().message;
      return;
    }
    note.folder = *folder;
    auto manifest = notes::Manifest::read(*folder);
    if (!manifest) {
      note.error = manifest.error().message;
      return;
    }
    note.title = manifest->title;
    note.autoTitle = manifest->autoTitle;
    for (auto& a : notes::readPdfAttachments(*folder)) note.attachments.push_back({a.dir, a.title});
    for (const PageEntry& e : manifest->pages) {
      LoadedPage lp;
      lp.entry = e;
      // A page whose files are refused is still added, without ink or text, so the page order
      // stays whole.
      lp.files = filesOf(*folder, e, sheet);
      if (lp.files) {
        auto doc = lp.files->load();
        if (!doc) {
          note.error = doc.error().message;
          return;
        }
        lp.doc = *doc;
        auto text = lp.files->loadText();
        if (!text) {
          note.error = text.error().message;
          return;
        }
        lp.text = *text;
      }
      if (e.kind == notes::PageKind::canvas) lp.canvas = readMap(*folder, e);
      if (e.kind == notes::PageKind::pdf && lp.files) {
        std::error_code ec;
        if (auto png = layerPng(*folder, e)) lp.hasLayer = fs::exists(*png, ec);
      }
      if (e.side) {
        LoadedSide s;
        s.entry = *e.side;
        s.files = filesOf(*folder, s.entry, sheet);
        if (s.files) {
          // Unlike the main page's, a side page's failed load does not stop the reading; that part
          // is simply left unset.
          if (auto d = s.files->load()) s.doc = *d;
          if (auto t = s.files->loadText()) s.text = *t;
        }
        lp.side = std::move(s);
      }
      note.pages.push_back(std::move(lp));
    }
  } catch (const std::exception& e) {
    note.error = e.what();
  }
}

double measureText(const std::string& markdown) {
  // Zero height stands for no text, and the page layout then reserves no room for it.
  if (markdown.empty()) return 0;
  // Measured as the page draws it: rich marks and formulas included.
  return pageTextLayout(markdown).height();
}

void measurePageText(Pg& pg) {
  pg.textHeight = measureText(pg.text);
  // For "ab" and two line breaks, end is 1 and the size 4, so "ab" is measured alone and the
  // difference is the blank part. Without trailing blanks, end + 1 equals the size and the second
  // measuring is skipped.
  const std::size_t end = pg.text.find_last_not_of(" \t\r\n");
  if (pg.textHeight == 0 || end + 1 == pg.text.size()) {
    pg.trailingBlank = 0;
    return;
  }
  // Text of nothing but blanks has no kept part, so its whole height counts as trailing.
  const double kept = end == std::string::npos ? 0 : measureText(pg.text.substr(0, end + 1));
  pg.trailingBlank = std::max(0.0, pg.textHeight - kept);
}

}  // namespace vellumor::editor
