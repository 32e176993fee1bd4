/*
 * Brings OneNote pages into the library as notes and remembers by page id which ones have arrived.
 * importOneNote first plans, which finds or makes the folders and queues the pages not yet
 * recorded, then writes a note for each page as it streams in, and at the end saves the records.
 * Pages under a notebook's own folder are recorded in that folder; pages of sections sent
 * elsewhere are recorded in one places file at the library root. oneNoteHere reads the same two
 * files to tell what is present, and chooseOneNotePlace changes where a section goes.
 */
#include "onenote/onenote_import.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "base/swap_file.h"
#include "onenote/onenote_page.h"

namespace vellumor::onenote {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Lies in the notebook's folder and holds the notebook id, so findBookFolder still recognizes the
// folder after it was renamed or moved within reach of the search.
constexpr const char* kRecordName = ".onenote.json";
constexpr const char* kPlacesName = ".onenote-places.json";

// A missing, unreadable or damaged file gives the same empty answer; parsing is told not to throw
// and returns a discarded value instead.
std::optional<json> readJson(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  json j = json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

base::Result<void> writeJson(const fs::path& p, const json& j) {
  // The replace handler swaps invalid UTF-8 for the replacement character; with the default one,
  // dump would throw on such a name.
  return base::SwapFile::write(p, j.dump(-1, ' ', false, json::error_handler_t::replace));
}

json readPlaces(const NoteShelf& shelf) {
  auto j = readJson(shelf.root / kPlacesName);
  return j && j->is_object() ? std::move(*j) : json::object();
}

// Repairs an entry before it is used, so callers can index "into" and "pages" without checks. The
// reference stays good while other notebooks are added, since the JSON object is a std::map; the
// queue relies on that.
json& placesOf(json& places, const std::string& id) {
  json& e = places[id];
  if (!e.is_object()) e = json::object();
  if (!e.contains("into") || !e["into"].is_object()) e["into"] = json::object();
  if (!e.contains("pages") || !e["pages"].is_object()) e["pages"] = json::object();
  return e;
}

// A file without a proper "pages" object is treated like none, and a fresh record with this id
// takes its place.
json readRecord(const fs::path& folder, const std::string& id) {
  auto j = readJson(folder / kRecordName);
  if (j && j->is_object() && j->contains("pages") && (*j)["pages"].is_object()) return std::move(*j);
  return json{{"notebook", id}, {"pages", json::object()}};
}

// A stored place is a path relative to the library root. A damaged or planted places file must
// not send notes elsewhere: absolute paths and ".." are refused, and the folder must resolve
// inside the root.
std::optional<fs::path> into(const NoteShelf& shelf, const json& entry, const OneNoteSection& section) {
  auto it = entry["into"].find(oneNoteSectionKey(section));
  if (it == entry["into"].end() || !it->is_string()) return std::nullopt;
  fs::path rel(it->get<std::string>());
  // The root name is tested on its own because on Windows a path such as C:notes is not absolute
  // and yet leaves the library.
  if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  // Resolving both paths follows links, so a link inside the library that points out of it is
  // caught by the comparison below.
  fs::path root = fs::weakly_canonical(shelf.root, ec);
  if (ec) return std::nullopt;
  fs::path target = fs::weakly_canonical(shelf.root / rel, ec);
  if (ec || !fs::is_directory(target, ec)) return std::nullopt;
  // Compares whole path parts, not characters: /notes2 does not count as lying in /notes. The root
  // itself is refused as a place too.
  auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (r != root.end() || target == root) return std::nullopt;
  return shelf.root / rel;
}

// A folder that already has the cleaned name is used again, so a later run adds to the same
// section folder and does not make a second one.
base::Result<fs::path> subFolder(const NoteShelf& shelf, const fs::path& parent, const std::string& name) {
  std::string clean = shelf.cleanName(name, "Section");
  std::error_code ec;
  if (fs::is_directory(parent / clean, ec)) return parent / clean;
  return shelf.createFolder(clean, parent);
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// One page to fetch. Its position in the queue is also the index under which the stream returns
// it.
struct Queued {
  fs::path folder;
  std::string id;
  std::string name;
  json* record;  // the object whose "pages" takes the id
  std::string where;
};

// Adds up by key and keeps the order in which keys were first met: {a: 2} plus {a: 1, b: 1} gives
// {a: 3, b: 1}.
void addCounts(std::vector<std::pair<std::string, int>>& into, const std::vector<std::pair<std::string, int>>& from) {
  for (const auto& entry : from) {
    const std::string& k = entry.first;  // named, not bound: the lambda captures it
    const int n = entry.second;
    auto it = std::find_if(into.begin(), into.end(), [&](const auto& kv) { return kv.first == k; });
    if (it == into.end())
      into.emplace_back(k, n);
    else
      it->second += n;
  }
}

base::Result<void> planImport(const NoteShelf& shelf, const std::vector<OneNoteBook>& books, json& places,
                              std::map<fs::path, json>& records, std::vector<Queued>& queue);
base::Result<void> writeRecords(const NoteShelf& shelf, json& places, const std::map<fs::path, json>& records);

}  // namespace

// Groups {"2023", "Q1"} and the name "Notes" give "2023/Q1/Notes". The key is stored in the places
// file, so a change to its form would lose the places chosen so far. Sections with equal groups
// and name share one key.
std::string oneNoteSectionKey(const OneNoteSection& section) {
  std::string key;
  for (const auto& g : section.groups) key += g + "/";
  return key + section.name;
}

// Searches depth first and gives up at depth 4, which bounds the work in a deep library. Folders
// whose name starts with a dot are passed over.
std::optional<fs::path> findBookFolder(const fs::path& folder, const std::string& id, int depth) {
  if (depth >= 4) return std::nullopt;
  std::vector<fs::path> dirs;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // Links are not followed: a notebook folder lives in the library itself.
    if (it->is_directory(e2) && !it->is_symlink(e2)) dirs.push_back(it->path());
  }
  if (ec) return std::nullopt;
  // The order of a directory listing is not fixed; sorting makes the same folder win on each run
  // if two carry the same id.
  std::sort(dirs.begin(), dirs.end());
  for (const auto& d : dirs) {
    std::string name = d.filename().string();
    if (name.starts_with(".")) continue;
    std::error_code e3;
    // A folder with a record belongs to some notebook, so it is either the one sought or not
    // searched further. The id is compared as JSON, so a value of another type simply does not
    // match.
    if (fs::exists(d / kRecordName, e3)) {
      auto j = readJson(d / kRecordName);
      if (j && j->is_object() && j->value("notebook", json()) == json(id)) return d;
      continue;
    }
    if (fs::exists(d / "vellumor.json", e3) || fs::exists(d / "note.md", e3)) continue;
    if (auto found = findBookFolder(d, id, depth + 1)) return found;
  }
  return std::nullopt;
}

// A page that cannot be read or written is listed in failedPages and the run goes on. The run as a
// whole fails when planning, the stream or the saving of the records fails.
base::Result<OneNoteRunResult> importOneNote(const NoteShelf& shelf, const std::vector<OneNoteBook>& books,
                                             const OneNoteProgress& progress, const PdfShapes& shapes,
                                             const OneNoteFileStep& files) {
  // The work must be finished when files returns: the steps below capture locals by reference and
  // use their results on the next line.
  auto step = [&](const std::function<void()>& work) {
    if (files) files(work);
    else work();
  };
  // The queue points into places and records, so both have to live, with their entries in place,
  // until the stream has ended.
  json places;
  std::map<fs::path, json> records;  // every notebook folder found or made in this run
  std::vector<Queued> queue;
  base::Result<void> planned;
  step([&] { planned = planImport(shelf, books, places, records, queue); });
  if (!planned) return base::propagate(planned);

  OneNoteRunResult result;
  result.notebooks = static_cast<int>(books.size());
  const int total = static_cast<int>(queue.size());
  if (progress) progress(0, total, queue.empty() ? std::string() : queue[0].name);
  int counted = 0;
  base::Result<void> stream;
  if (!queue.empty()) {
    std::vector<std::string> ids;
    for (const auto& q : queue) ids.push_back(q.id);
    stream = oneNotePages(ids, [&](OneNoteFetched got) {
      // An index outside the queue is ignored and not counted.
      if (got.index >= queue.size()) return true;
      Queued& q = queue[got.index];
      bool ok = false;
      if (got.xml) {
        // Parsing stays outside the step, so the file queue is held only for the writing.
        auto page = readOneNotePage(*got.xml);
        if (page) {
          step([&] {
            // The id is recorded only after the note was written. A page that failed stays
            // unrecorded and is queued again by the next run.
            auto written = writeOneNotePage(shelf, q.folder, *page, shapes);
            if (written) {
              addCounts(result.skipped, page->problems);
              (*q.record)["pages"][q.id] = true;
              ok = true;
            }
          });
        }
      }
      if (!ok) {
        // A name of nothing but blanks reads "Untitled page (Work, Notes)" for the section Notes
        // of the notebook Work.
        std::string name = trimmed(q.name);
        result.failedPages.push_back((name.empty() ? "Untitled page" : name) + " (" + q.where + ")");
      }
      ++counted;
      if (progress) progress(counted, total, counted < total ? queue[counted].name : std::string());
      return true;
    });
  }
  // Records are written even when the stream failed, so the notes already written are not
  // brought over a second time.
  base::Result<void> recorded;
  step([&] { recorded = writeRecords(shelf, places, records); });
  // If both the saving and the stream failed, the error of the saving is the one returned.
  if (!recorded) return base::propagate(recorded);
  if (!stream) return base::propagate(stream);
  result.failed = static_cast<int>(result.failedPages.size());
  // Ten pages delivered with two failures give 8. Pages that the stream did not deliver are in
  // neither number.
  result.pages = counted - result.failed;
  return result;
}

namespace {

// Makes folders and fills the queue, but marks no page as present. Folders made before an error
// stay, and a later run can use them again.
base::Result<void> planImport(const NoteShelf& shelf, const std::vector<OneNoteBook>& books, json& places,
                              std::map<fs::path, json>& records, std::vector<Queued>& queue) {
  places = readPlaces(shelf);
  for (const OneNoteBook& book : books) {
    std::optional<fs::path> bookFolder = findBookFolder(shelf.root, book.id);
    // Put in before the sections are checked, because records.at below throws for a folder that
    // has no record.
    if (bookFolder) records.emplace(*bookFolder, readRecord(*bookFolder, book.id));
    json& entry = placesOf(places, book.id);
    for (const OneNoteSection& section : book.sections) {
      std::vector<const OneNotePageRef*> fresh;
      for (const auto& p : section.pages) {
        // Both records are asked, since a section may have been given a place after some of its
        // pages went to the notebook folder, or the other way round.
        if (entry["pages"].contains(p.id)) continue;
        if (bookFolder && records.at(*bookFolder)["pages"].contains(p.id)) continue;
        fresh.push_back(&p);
      }
      // No folder is made for a section that has nothing new.
      if (fresh.empty()) continue;
      fs::path target;
      json* record = nullptr;
      if (auto chosen = into(shelf, entry, section)) {
        target = *chosen;
        record = &entry;
      } else {
        if (!bookFolder) {
          auto made = shelf.createFolder(book.name, shelf.root);
          if (!made) return base::propagate(made);
          bookFolder = *made;
        }
        // Keeps the record if there already is one. A std::map does not move its values when it
        // grows, so the pointer taken here stays good for the queue.
        auto [it, _] = records.try_emplace(*bookFolder, readRecord(*bookFolder, book.id));
        record = &it->second;
        target = *bookFolder;
        for (const auto& g : section.groups) {
          auto sub = subFolder(shelf, target, g);
          if (!sub) return base::propagate(sub);
          target = *sub;
        }
        auto sub = subFolder(shelf, target, section.name);
        if (!sub) return base::propagate(sub);
        target = *sub;
      }
      for (const auto* p : fresh) queue.push_back({target, p->id, p->name, record, book.name + ", " + section.name});
    }
  }

  return {};
}

// The places file is written only if some notebook has a chosen place, so a library that uses none
// does not get the file.
base::Result<void> writeRecords(const NoteShelf& shelf, json& places, const std::map<fs::path, json>& records) {
  for (const auto& [folder, record] : records)
    if (auto r = writeJson(folder / kRecordName, record); !r) return base::propagate(r);
  bool anyInto = false;
  for (const auto& [id, e] : places.items())
    if (e.is_object() && e.contains("into") && e["into"].is_object() && !e["into"].empty()) anyInto = true;
  if (anyInto)
    if (auto r = writeJson(shelf.root / kPlacesName, places); !r) return base::propagate(r);
  return {};
}

}  // namespace

// Only reads: entries that placesOf adds are in the local copy and are not saved. The ids from
// both records are joined into one set.
std::map<std::string, OneNoteHere> oneNoteHere(const NoteShelf& shelf, const std::vector<OneNoteBook>& books) {
  json places = readPlaces(shelf);
  std::map<std::string, OneNoteHere> out;
  for (const OneNoteBook& book : books) {
    OneNoteHere h;
    h.folder = findBookFolder(shelf.root, book.id);
    if (h.folder) {
      json record = readRecord(*h.folder, book.id);
      for (const auto& [id, _] : record["pages"].items()) h.here.insert(id);
    }
    json& entry = placesOf(places, book.id);
    for (const auto& [id, _] : entry["pages"].items()) h.here.insert(id);
    // into() checks the place on disk, so a chosen folder that was deleted drops out and the
    // section falls back to the notebook folder.
    for (const auto& s : book.sections)
      if (auto f = into(shelf, entry, s)) h.into[oneNoteSectionKey(s)] = *f;
    out[book.id] = std::move(h);
  }
  return out;
}

std::map<std::string, OneNoteCounts> oneNotePagesHere(const NoteShelf& shelf, const std::vector<OneNoteBook>& books) {
  std::map<std::string, OneNoteCounts> out;
  for (const OneNoteBook& book : books) {
    auto here = oneNoteHere(shelf, {book})[book.id].here;
    OneNoteCounts c;
    for (const auto& s : book.sections)
      for (const auto& p : s.pages) c.here += here.count(p.id) ? 1 : 0;
    // The rest is new: 12 pages with 5 already here give 7.
    c.fresh = static_cast<int>(book.pageCount()) - c.here;
    out[book.id] = c;
  }
  return out;
}

// Stores the place for later imports and moves no notes. With the root /notes, the folder
// /notes/A/B is stored as "A/B", while /other becomes "../other" and is refused, as is the root
// itself.
base::Result<void> chooseOneNotePlace(const NoteShelf& shelf, const std::string& notebookId,
                                      const OneNoteSection& section, const fs::path& folder) {
  std::error_code ec;
  fs::path rel = fs::relative(folder, shelf.root, ec);
  if (ec || rel.empty() || rel == "." || *rel.begin() == "..")
    return base::fail(base::ErrorKind::Unsupported, "The folder is not inside the notes library.");
  json places = readPlaces(shelf);
  // generic_string writes forward slashes on all platforms, so the stored path does not depend on
  // the system.
  placesOf(places, notebookId)["into"][oneNoteSectionKey(section)] = rel.generic_string();
  return writeJson(shelf.root / kPlacesName, places);
}

}  // namespace vellumor::onenote
