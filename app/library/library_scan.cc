// Reading the tree into card facts: one folder's listing, the newest note, and the walks for
// the folder picker and the conversion of folder notes. Nothing here opens a PDF.
#include <algorithm>
#include <vector>
#include <cerrno>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/text.h"
#include "library.h"

namespace vellumor::library {

namespace {

// Turns folders and notes into the facts shown on cards, using manifests, markdown and file times.
// scan covers one level, with info for folder notes, pdfInfo for PDF files and count for
// subfolders, while latest, allFolders and folderNotes recurse. Facts from inside a PDF file come
// only through the optional lookup. Listings follow links but the recursive walks do not, so a
// link cannot lead a walk in circles. scan and latest check whether a failed entry has vanished
// before giving up; the other two walks return the first failure.
bool hidden(const std::string& n) { return !n.empty() && n[0] == '.'; }

bool pdfName(const std::string& n) { return !hidden(n) && detail::endsWithNoCase(n, ".pdf"); }

// Names that differ only in letter case compare equal, so std::sort may leave them in either
// order.
bool byLowerName(const std::string& a, const std::string& b) {
  return detail::lessUtf16(detail::toLower(a), detail::toLower(b));
}

// An entry that failed: skipped when it vanished meanwhile, else the failure ends the pass.
bool vanished(const fs::path& p) { return !detail::statOf(p, false).exists; }

}  // namespace

// A missing folder is created, so reading a place for the first time gives an empty listing and
// not an error.
Result<Listing> Library::scan(const fs::path& folder) const {
  if (!detail::statOf(folder, true).directory)
    if (auto made = detail::makeDirs(folder); !made) return propagate(made);
  auto names = detail::listNames(folder);
  if (!names) return propagate(names);
  Listing out;
  for (const std::string& n : *names) {
    const fs::path p = detail::join(folder, n);
    // An entry reached through a link counts as what it points to (one level, no walk).
    const auto st = detail::statOf(p, true);
    if (st.directory) {
      // The shelf test comes before the note test, so a folder carrying both kinds of marker stays
      // out of the listing.
      if (hidden(n) || isShelf(p)) continue;
      if (isNote(p)) {
        auto note = info(p);
        if (note) out.notes.push_back(std::move(*note));
        else if (!vanished(p)) return propagate(note);
        continue;
      }
      // These numbers cover the folder's direct entries only, notes first and subfolders second.
      auto counts = count(p);
      if (!counts) {
        if (vanished(p)) continue;
        return propagate(counts);
      }
      out.folders.push_back(FolderInfo{p, n, folderColor(p), counts->first, counts->second});
    } else if (st.regular && pdfName(n)) {
      auto note = pdfInfo(p);
      if (note) out.notes.push_back(std::move(*note));
      else if (!vanished(p)) return propagate(note);
    }
  }
  std::sort(out.folders.begin(), out.folders.end(),
            [](const FolderInfo& a, const FolderInfo& b) { return byLowerName(a.name, b.name); });
  // Newest first; the stable sort keeps notes with equal times in the order they were listed.
  std::stable_sort(out.notes.begin(), out.notes.end(),
                   [](const NoteInfo& a, const NoteInfo& b) { return a.modified > b.modified; });
  return out;
}

// Starts from defaults (the folder's name, one page, note.md if present) that the manifest then
// overrides, so a missing or broken manifest still gives a card. It fails when the markdown cannot
// be read, or when no file time was found and the folder is gone.
Result<NoteInfo> Library::info(const fs::path& folder) const {
  using detail::OrderedJson;
  std::optional<std::string> md;
  if (detail::statOf(detail::join(folder, "note.md"), true).regular) md = "note.md";
  std::optional<std::string> title;
  int pages = 1;
  std::optional<fs::path> cover;
  int coverIndex = 0;

  const fs::path manifest = detail::join(folder, "vellumor.json");
  if (detail::statOf(manifest, true).regular) {
    // Step by step: whatever decodes before a fault is kept, the rest stays at defaults.
    [&] {
      auto j = detail::readJsonFile(manifest);
      if (!j || !j->is_object()) return;
      if (auto t = j->find("title"); t != j->end() && t->is_string() &&
                                     !detail::trimUtf8(t->get<std::string>()).empty())
        title = t->get<std::string>();
      OrderedJson list = OrderedJson::array();
      if (auto p = j->find("pages"); p != j->end()) {
        // The title read above is kept even when "pages" has the wrong type.
        if (!p->is_array()) return;
        list = *p;
      }
      // An empty page list still counts as one page.
      pages = list.empty() ? 1 : static_cast<int>(list.size());
      if (!list.empty()) {
        const OrderedJson& first = list[0];
        if (!first.is_object()) return;
        auto kind = first.find("kind");
        // Only the first page can supply the cover.
        if (kind != first.end() && kind->is_string() && kind->get<std::string>() == "pdf") {
          auto src = first.find("src");
          if (src != first.end() && src->is_string()) {
            int index = 0;
            if (auto ix = first.find("index"); ix != first.end() && !ix->is_null()) {
              // Leaving here also leaves the cover unset, because it is assigned only after the
              // index has been accepted.
              if (!ix->is_number()) return;
              const double d = ix->get<double>();
              // The range is checked before the cast, since converting a double that does not fit
              // an int is undefined.
              index = d > 1e9 ? 1000000000 : d < -1e9 ? -1000000000 : static_cast<int>(d);
            }
            cover = detail::join(folder, src->get<std::string>());
            coverIndex = index;
          }
        }
      }
      // The first page with a markdown path replaces the default note.md; if none has one, the
      // default stands.
      for (const OrderedJson& page : list) {
        if (!page.is_object()) return;
        if (auto m = page.find("md"); m != page.end() && m->is_string()) {
          md = m->get<std::string>();
          return;
        }
      }
    }();
  }

  std::int64_t modified = 0;
  // Keeps the latest time among the regular files given; absent files simply do not count.
  auto consider = [&](const fs::path& f) {
    const auto st = detail::statOf(f, true);
    if (st.exists && st.regular && st.modified > modified) modified = st.modified;
  };
  consider(manifest);
  consider(detail::join(folder, "note.md"));
  consider(detail::join(folder, "note.ink.json"));
  const fs::path pagesDir = detail::join(folder, "pages");
  if (detail::statOf(pagesDir, true).directory) {
    // A pages folder that cannot be listed is ignored, as it only refines the time.
    if (auto names = detail::listNames(pagesDir))
      for (const std::string& n : *names) consider(detail::join(pagesDir, n));
  }
  // A value below 1000 counts as no time at all, and the folder's own time is used. A blank note
  // with no files yet gets its time this way.
  if (modified / 1000 == 0) {
    const auto st = detail::statOf(folder, true);
    if (!st.exists) return failWith(detail::ioError("Note folder is gone", folder, 0));
    modified = st.modified;
  }

  std::string line;
  if (md) {
    auto text = detail::readFile(detail::join(folder, *md));
    if (!text) return propagate(text);
    if (*text) line = firstLine(**text);
  }
  return NoteInfo{folder, title ? *title : name(folder), modified, pages, line, cover,
                  cover ? coverIndex : 0};
}

Result<NoteInfo> Library::pdfInfo(const fs::path& pdf) const {
  const auto st = detail::statOf(pdf, true);
  if (!st.exists) return failWith(detail::ioError("Cannot read file status", pdf, ENOENT));
  std::optional<CardFacts> facts;
  // The size and time go along with the path so that an answer can be matched to this state of the
  // file. Without a lookup or an answer the page count is 0.
  if (lookup) facts = lookup(pdf, FileFacts{st.size, st.modified});
  NoteInfo out{pdf, noteName(pdf, true), st.modified, facts ? facts->pages : 0, "", {}, 0};
  // A known snippet is used even when it is empty. If there is none, pdfPath is set instead, which
  // marks the text as still unknown.
  if (facts && facts->snippet) out.firstLine = *facts->snippet;
  else out.pdfPath = pdf;
  return out;
}

namespace {

// The end (one past the closing "$") of an inline formula "$latex$" starting at `k`, read as the
// page text reads one: its first and last characters are not blank, it stays on its line and no
// digit follows it (a price). 0 when none starts there.
std::size_t formulaEnd(std::u32string_view line, std::size_t k) {
  // A doubled "$" is refused here, so the closing sign found next always has at least one
  // character before it.
  if (line[k] != U'$' || k + 1 >= line.size() || detail::isSpace(line[k + 1]) || line[k + 1] == U'$') return 0;
  const std::size_t e = line.find(U'$', k + 1);
  // Only the nearest "$" is tried. In "$5 and $6" it follows a blank, so the first price opens no
  // formula.
  if (e == std::u32string_view::npos || detail::isSpace(line[e - 1])) return 0;
  // In "$5-$6" the second "$" is followed by 6, so this is read as two prices.
  if (e + 1 < line.size() && line[e + 1] >= U'0' && line[e + 1] <= U'9') return 0;
  return e + 1;
}

}  // namespace

// Returns the first line that still has text once its markers are gone, or an empty string. Unlike
// nameFromText it leaves links and tags in place and keeps formulas whole.
std::string Library::firstLine(std::string_view markdown) {
  const std::u32string all = detail::decode(markdown);
  std::size_t pos = 0;
  while (pos <= all.size()) {
    std::size_t nl = all.find(U'\n', pos);
    if (nl == std::u32string::npos) nl = all.size();
    const std::u32string raw = all.substr(pos, nl - pos);
    pos = nl + 1;
    std::size_t i = 0;
    // Markers may be mixed, repeated and written without blanks, so "> - a" loses all of them, as
    // does "#a".
    while (i < raw.size() && (detail::isSpace(raw[i]) || raw[i] == U'#' || raw[i] == U'>' ||
                              raw[i] == U'*' || raw[i] == U'+' || raw[i] == U'-' ||
                              raw[i] == 0x2022))
      ++i;
    // In "- [x] Waves" i is 2 at the bracket, moves to 5 past the box and to 6 past the blank.
    if (i + 2 < raw.size() && raw[i] == U'[' &&
        (raw[i + 1] == U' ' || raw[i + 1] == U'x' || raw[i + 1] == U'X') && raw[i + 2] == U']') {
      i += 3;
      while (i < raw.size() && detail::isSpace(raw[i])) ++i;
    }
    std::u32string line;
    // Where each inline formula kept whole begins and ends in `line`, so a cut never splits one.
    std::vector<std::pair<std::size_t, std::size_t>> formulas;
    for (std::size_t k = i; k < raw.size(); ++k) {
      const char32_t c = raw[k];
      // Formulas are tested before emphasis marks, otherwise "$x_1$" would lose its underscore.
      if (const std::size_t end = formulaEnd(raw, k); end != 0) {
        // The range is in positions of the cleaned line, not of raw, since dropped marks shift
        // everything behind them.
        formulas.emplace_back(line.size(), line.size() + (end - k));
        line.append(raw, k, end - k);
        // The loop adds one, so k continues exactly at end.
        k = end - 1;
        continue;
      }
      if (c == U'*' || c == U'_' || c == U'`') continue;
      if ((c == U'=' || c == U'~') && k + 1 < raw.size() && raw[k + 1] == c) {
        ++k;
        continue;
      }
      line.push_back(c);
    }
    // The formula ranges refer to this text; trimming moves them by the number of leading blanks.
    const std::u32string untrimmed = line;
    line = detail::trim(line);
    // A line that begins with a comment is skipped whole, including any text after the comment.
    if (line.empty() || line.rfind(U"<!--", 0) == 0) continue;
    if (detail::utf16Length(line) <= 90) return detail::encode(line);
    std::u32string cut = detail::cutUtf16(line, 90);
    // A formula cut in two would show as its source: the cut goes before it instead.
    std::size_t lead = 0;
    while (lead < untrimmed.size() && detail::isSpace(untrimmed[lead])) ++lead;
    // All positions here are code points. A formula from 85 to 95 with the cut at 90 shortens the
    // text to 85, and later formulas then start beyond the end. The test against lead keeps the
    // unsigned subtraction from wrapping.
    for (const auto& [a, b] : formulas)
      if (a >= lead && a - lead < cut.size() && b - lead > cut.size()) cut.resize(a - lead);
    return detail::encode(cut) + "\u2026";
  }
  return {};
}

// Uses the same tests as scan, so the numbers on a folder's card agree with what opening it lists.
Result<std::pair<int, int>> Library::count(const fs::path& folder) {
  auto names = detail::listNames(folder);
  if (!names) return propagate(names);
  int notesIn = 0, folders = 0;
  for (const std::string& n : *names) {
    const fs::path p = detail::join(folder, n);
    const auto st = detail::statOf(p, true);
    if (st.regular && pdfName(n)) {
      ++notesIn;
    } else if (st.directory) {
      if (hidden(n) || isShelf(p)) continue;
      if (isNote(p)) ++notesIn;
      else ++folders;
    }
  }
  return std::pair{notesIn, folders};
}

// Gives none for a missing file, broken JSON or a colour that is not a whole number, so a bad
// folder.json does not stop a listing.
std::optional<std::int64_t> Library::folderColor(const fs::path& folder) {
  auto j = detail::readJsonFile(detail::join(folder, "folder.json"));
  if (!j || !j->is_object()) return std::nullopt;
  auto c = j->find("color");
  if (c == j->end() || !c->is_number_integer()) return std::nullopt;
  return c->get<std::int64_t>();
}

Result<CardFacts> Library::cardFactsOf(const fs::path& folderNote) const {
  auto note = info(folderNote);
  if (!note) return propagate(note);
  CardFacts facts{note->pages, std::nullopt};
  // With pdfPath set the snippet stays none, the same sign of unknown text that pdfInfo gives.
  if (!note->pdfPath) facts.snippet = note->firstLine;
  return facts;
}

// names holds the folders from the root down to dir, and best is shared by the whole recursion.
// Shelves are entered, so the newest note may lie in any space or semester.
Result<void> Library::walkLatest(const fs::path& dir, const std::vector<std::string>& names,
                                 std::optional<LatestNote>& best) const {
  auto entries = detail::listNames(dir);
  if (!entries) return propagate(entries);
  for (const std::string& n : *entries) {
    if (hidden(n)) continue;
    const fs::path p = detail::join(dir, n);
    const auto st = detail::statOf(p, false);  // a walk never follows links
    // A placeholder, as a Result must hold something; both branches that reach the check below
    // replace it.
    Result<NoteInfo> note = fail(ErrorKind::Internal, "");
    if (st.directory) {
      if (!isNote(p)) {
        // Each branch extends its own copy, so siblings do not see each other's names.
        std::vector<std::string> deeper = names;
        deeper.push_back(n);
        auto r = walkLatest(p, deeper, best);
        if (!r && !vanished(p)) return r;
        continue;
      }
      note = info(p);
    } else if (st.regular && pdfName(n)) {
      note = pdfInfo(p);
    } else {
      continue;
    }
    if (!note) {
      if (vanished(p)) continue;
      return propagate(note);
    }
    // The strict comparison keeps the first note found when times are equal. For a note in "Maths"
    // directly under the root, names is just "Maths".
    if (!best || note->modified > best->note.modified) best = LatestNote{std::move(*note), names};
  }
  return {};
}

Result<std::optional<LatestNote>> Library::latest() const {
  std::optional<LatestNote> best;
  // A root that does not exist yet gives no note rather than an error. The root itself may be a
  // link, though links below it are not followed.
  if (!detail::statOf(root_, true).directory) return best;
  if (auto r = walkLatest(root_, {}, best); !r) return propagate(r);
  return best;
}

namespace {

Result<void> walkFolders(const fs::path& dir, int depth, std::vector<FolderAt>& out) {
  auto names = detail::listNames(dir);
  if (!names) return propagate(names);
  std::vector<std::string> kept;
  for (const std::string& n : *names) {
    if (hidden(n)) continue;
    const fs::path p = detail::join(dir, n);
    // Skipping a shelf skips everything below it, so folders of nested spaces and semesters do not
    // appear.
    if (!detail::statOf(p, false).directory || Library::isNote(p) || Library::isShelf(p)) continue;
    kept.push_back(n);
  }
  // Sorting before the recursion makes the output ready to show as a tree: A, its child B, then C
  // come out with depths 0, 1 and 0.
  std::sort(kept.begin(), kept.end(), byLowerName);
  for (const std::string& n : kept) {
    const fs::path p = detail::join(dir, n);
    out.push_back(FolderAt{p, depth});
    if (auto r = walkFolders(p, depth + 1, out); !r) return r;
  }
  return {};
}

Result<void> walkNotes(const fs::path& dir, const std::set<std::string>* skip,
                       std::vector<fs::path>& out) {
  auto names = detail::listNames(dir);
  if (!names) return propagate(names);
  for (const std::string& n : *names) {
    // skip applies to direct children of the starting folder only; the recursion passes null, so a
    // deeper folder of the same name is still searched.
    if (hidden(n) || (skip && skip->count(n))) continue;
    const fs::path p = detail::join(dir, n);
    if (!detail::statOf(p, false).directory) continue;
    // A note is recorded and not entered, so anything nested inside it is not reported.
    if (Library::isNote(p)) out.push_back(p);
    else if (auto r = walkNotes(p, nullptr, out); !r) return r;
  }
  return {};
}

}  // namespace

// top is not part of the result; its direct subfolders have depth 0.
Result<std::vector<FolderAt>> Library::allFolders(const fs::path& top) {
  std::vector<FolderAt> out;
  if (auto r = walkFolders(top, 0, out); !r) return propagate(r);
  return out;
}

Result<std::vector<fs::path>> Library::folderNotes(const std::set<std::string>& skip) const {
  std::vector<fs::path> out;
  if (!detail::statOf(root_, true).directory) return out;
  if (auto r = walkNotes(root_, &skip, out); !r) return propagate(r);
  return out;
}

}  // namespace vellumor::library
