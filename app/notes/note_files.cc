/*
 * Keeps a note's page list in vellumor.json and maps each page entry to its text and ink files.
 * Manifest::read parses the file into PageEntry values, and a folder without it falls back to one
 * legacy page. NoteFiles::of then turns one entry into concrete paths plus a marker line naming
 * the ink file. saveText appends that marker to the markdown and textOf strips it again, so the
 * two must agree on its form. Parsing helpers throw, and Manifest::parse turns those exceptions
 * into Result errors.
 */
#include "note_files.h"

#include <cstdlib>
#include <system_error>

#include "base/utf.h"
#include "rich/markdown.h"
#include "detail/file_io.h"
#include "detail/random.h"
#include "detail/records_json.h"
#include "ink_model.h"
#include "base/swap_file.h"

namespace vellumor::notes {
namespace fs = std::filesystem;

namespace {

using detail::FormatError;
using detail::Json;

const char* kindName(PageKind k) {
  switch (k) {
    case PageKind::pdf: return "pdf";
    case PageKind::canvas: return "canvas";
    case PageKind::flow: break;
  }
  return "flow";
}

// A kind that is unknown or not a string reads as flow instead of failing. Since kindName has no
// "map", an old canvas page is written back as "canvas".
PageKind kindOf(const Json& v) {
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    if (s == "pdf") return PageKind::pdf;
    // "map" is what older notes called canvas pages.
    if (s == "canvas" || s == "map") return PageKind::canvas;
  }
  return PageKind::flow;
}

// A missing key and an explicit null both give nullopt; any other value, an empty string included,
// goes to textOf.
std::optional<std::string> optionalText(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return std::nullopt;
  return detail::textOf(*it, key);
}

// Unset optional fields leave their key out instead of writing null, and optionalText reads that
// back as unset. Keys that PageEntry has no field for do not survive a read and write.
Json entryJson(const PageEntry& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["kind"] = kindName(e.kind);
  if (e.md) j["md"] = *e.md;
  if (e.ink) j["ink"] = *e.ink;
  if (e.src) j["src"] = *e.src;
  if (e.index) j["index"] = *e.index;
  if (e.side) j["side"] = entryJson(*e.side);
  return j;
}

// Side pages nest one level in practice; the cap keeps a hostile file from recursing deep.
PageEntry entryFromJson(const Json& j, int depth = 0) {
  if (!j.is_object()) throw FormatError("a page entry is not an object");
  // Entries in the page list are depth 0, so a chain of eight side entries below one passes and
  // the ninth throws.
  if (depth > 8) throw FormatError("page entries nest too deep");
  PageEntry e;
  e.id = detail::textOf(detail::requireKey(j, "id"), "id");
  auto kind = j.find("kind");
  e.kind = kind == j.end() ? PageKind::flow : kindOf(*kind);
  e.md = optionalText(j, "md");
  e.ink = optionalText(j, "ink");
  e.src = optionalText(j, "src");
  if (auto it = j.find("index"); it != j.end() && !it->is_null())
    e.index = detail::integerOf(*it, "index");
  // A side that is not an object is ignored, whereas an entry of the page list that is not an
  // object fails the whole manifest.
  if (auto it = j.find("side"); it != j.end() && it->is_object())
    e.side = std::make_shared<const PageEntry>(entryFromJson(*it, depth + 1));
  return e;
}

std::string lastSegment(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool endsWith(std::string_view s, std::string_view tail) {
  // The length test comes first because the subtraction is unsigned and would wrap for a string
  // shorter than the tail.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

Result<std::optional<std::string>> readUtf8(const fs::path& path) {
  auto bytes = detail::readWholeFile(path);
  if (!bytes) return bytes;
  if (*bytes && !base::isValidUtf8(**bytes))
    return fail(ErrorKind::Format, path.string() + " is not UTF-8 text");
  return bytes;
}

// The platform's documents folder: XDG_DOCUMENTS_DIR of the user-dirs file, else ~/Documents.
std::optional<fs::path> platformDocuments() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::nullopt;
  fs::path config = std::getenv("XDG_CONFIG_HOME") && *std::getenv("XDG_CONFIG_HOME")
                        ? fs::path(std::getenv("XDG_CONFIG_HOME"))
                        : fs::path(home) / ".config";
  if (auto text = detail::readWholeFile(config / "user-dirs.dirs"); text && *text) {
    const std::string& s = **text;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
      // Only a match at the start of a line counts, so a commented line such as
      // #XDG_DOCUMENTS_DIR="..." is passed over.
      if (at != 0 && s[at - 1] != '\n') continue;
      const auto start = at + key.size();
      const auto end = s.find('"', start);
      if (end == std::string::npos) break;
      std::string value = s.substr(start, end - start);
      // With HOME=/home/u, "$HOME/Docs" becomes "/home/u/Docs"; 5 is the length of "$HOME".
      if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
      // A value that is still not absolute is dropped, and the search ends with the ~/Documents
      // default.
      if (!value.empty() && value[0] == '/') return fs::path(value);
      break;
    }
  }
  return fs::path(home) / "Documents";
}

}  // namespace

// --- PageEntry ---

std::string PageEntry::newId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id(8, '0');
  // Eight hex digits give 16^8, about 4.29 billion, possible ids.
  for (auto& c : id) c = kHex[detail::randomBelow(16)];
  return id;
}

PageEntry PageEntry::flow() {
  PageEntry e;
  e.id = newId();
  e.kind = PageKind::flow;
  e.md = "pages/" + e.id + ".md";
  e.ink = "pages/" + e.id + ".ink.json";
  return e;
}

PageEntry PageEntry::canvas() {
  PageEntry e;
  e.id = newId();
  e.kind = PageKind::canvas;
  e.ink = "pages/" + e.id + ".ink.json";
  return e;
}

// Names derive from the page instead of a new random id: page 3fa0c21b gets side id 3fa0c21bs and
// pages/3fa0c21b.side.md, so repeated calls give equal entries.
PageEntry PageEntry::sideOf(const std::string& pageId) {
  PageEntry e;
  e.id = pageId + "s";
  e.kind = PageKind::flow;
  e.md = "pages/" + pageId + ".side.md";
  e.ink = "pages/" + pageId + ".side.ink.json";
  return e;
}

PageEntry PageEntry::pdfPage(std::string src, std::int64_t index) {
  PageEntry e;
  e.id = newId();
  e.kind = PageKind::pdf;
  e.ink = "pages/" + e.id + ".ink.json";
  e.src = std::move(src);
  e.index = index;
  return e;
}

bool operator==(const PageEntry& a, const PageEntry& b) {
  if (a.id != b.id || a.kind != b.kind || a.md != b.md || a.ink != b.ink || a.src != b.src ||
      a.index != b.index)
    return false;
  // Side entries compare by content, not by pointer. Past this line both pointers are set, so the
  // dereference below cannot hit null.
  if (!a.side || !b.side) return !a.side && !b.side;
  return *a.side == *b.side;
}

// --- Manifest ---

Manifest Manifest::legacy() {
  PageEntry p1;
  p1.id = "p1";
  p1.kind = PageKind::flow;
  p1.md = "note.md";
  p1.ink = "note.ink.json";
  Manifest m;
  m.pages.push_back(std::move(p1));
  return m;
}

std::string Manifest::toJsonText() const {
  Json j = Json::object();
  j["v"] = 2;
  if (title) j["title"] = *title;
  // Written only when true, because parse takes a missing "auto" as false.
  if (autoTitle) j["auto"] = true;
  Json pagesJson = Json::array();
  for (const auto& p : pages) pagesJson.push_back(entryJson(p));
  j["pages"] = std::move(pagesJson);
  return j.dump();
}

Result<Manifest> Manifest::read(const fs::path& folder) {
  const fs::path file = folder / "vellumor.json";
  auto text = readUtf8(file);
  if (!text) return propagate(text);
  // Only absent content leads to the legacy page. A read error or invalid UTF-8 has already
  // returned above, so a manifest that exists but cannot be read is not mistaken for an old note.
  if (!*text) return legacy();
  return parse(**text);
}

Result<Manifest> Manifest::parse(std::string_view text) {
  try {
    const Json j = Json::parse(text);
    if (!j.is_object()) throw FormatError("the manifest is not a JSON object");
    const Json& pagesJson = detail::requireKey(j, "pages");
    if (!pagesJson.is_array()) throw FormatError("\"pages\" is not a list");
    Manifest m;
    // One bad entry throws and fails the whole manifest, so a partial page list is not returned.
    for (const auto& p : pagesJson) m.pages.push_back(entryFromJson(p));
    // An empty list gives the legacy page, so a parsed manifest has at least one page. The title
    // and auto flag are not looked at in that case.
    if (m.pages.empty()) return legacy();
    if (auto t = j.find("title"); t != j.end() && t->is_string()) {
      const auto& s = t->get_ref<const std::string&>();
      // A title of whitespace alone stays unset; others are kept exactly as written, surrounding
      // spaces included.
      if (s.find_first_not_of(" \t\n\r\f\v") != std::string::npos) m.title = s;
    }
    auto a = j.find("auto");
    m.autoTitle = a != j.end() && a->is_boolean() && a->get<bool>();
    return m;
  } catch (const Json::exception& e) {
    return fail(ErrorKind::Format, "The note's manifest is not valid JSON: " + std::string(e.what()));
  } catch (const FormatError& e) {
    return fail(ErrorKind::Format, "The note's manifest is damaged: " + std::string(e.what()));
  }
}

Result<void> Manifest::write(const fs::path& folder) const {
  return base::SwapFile::write(folder / "vellumor.json", toJsonText());
}

// --- NoteFiles ---

Result<NoteFiles> NoteFiles::of(const fs::path& folder, const PageEntry& entry, bool sheet) {
  // load and save both work on ink_, so an entry without an ink path is refused here, while a
  // missing md path is allowed.
  if (!entry.ink) return fail(ErrorKind::Format, "The page " + entry.id + " has no ink file");
  NoteFiles f;
  if (entry.md) f.md_ = folder / *entry.md;
  f.ink_ = folder / *entry.ink;
  // A PDF page is a sheet but not endless; the sheet argument sets both flags, whatever the kind.
  f.sheet_ = entry.kind == PageKind::pdf || sheet;
  f.endless_ = sheet;
  // The marker holds only the file name: pages/ab12.ink.json gives <!-- ink: ab12.ink.json -->.
  f.marker_ = "<!-- ink: " + lastSegment(*entry.ink) + " -->";
  return f;
}

Result<std::string> NoteFiles::loadText() const {
  if (!md_) return std::string();
  auto bytes = detail::readWholeFile(*md_);
  if (!bytes) return propagate(bytes);
  return textOf(*bytes);
}

Result<std::string> NoteFiles::textOf(const std::optional<std::string>& bytes) const {
  if (!md_ || !bytes) return std::string();
  if (!base::isValidUtf8(*bytes)) return fail(ErrorKind::Format, md_->string() + " is not UTF-8 text");
  std::string text;
  text.reserve(bytes->size());
  const std::string& raw = *bytes;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Only the \r of a \r\n pair is dropped; a lone \r stays. This must happen before the marker
    // search, whose endings contain \n only.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  // Longest ending first: for "abc\n\n" + marker + "\n" the first one matches and leaves "abc",
  // while the shorter ones would leave the blank line behind. Stopping after one match keeps an
  // identical marker line higher up in the text.
  for (const std::string& ending : {"\n\n" + marker_ + "\n", marker_ + "\n", marker_}) {
    if (endsWith(text, ending)) {
      text.resize(text.size() - ending.size());
      break;
    }
  }
  return text;
}

Result<void> NoteFiles::saveText(std::string_view text) const {
  if (!md_) return {};
  std::string content;
  // Empty text is stored as the marker line alone, which textOf reads back as empty through its
  // second ending.
  if (!text.empty()) {
    // Editor bullets and task boxes are stored as markdown list markers.
    content = base::toUtf8(rich::bulletsForFile(base::toUtf16(text)));
    content += "\n\n";
  }
  content += marker_;
  content += '\n';
  return base::SwapFile::write(*md_, content);
}

Result<Doc> NoteFiles::load() const {
  auto text = detail::readWholeFile(ink_);
  if (!text) return propagate(text);
  return docOf(*text);
}

Result<Doc> NoteFiles::docOf(const std::optional<std::string>& text) const {
  // The JSON parser checks the UTF-8 itself.
  if (!text) return Doc();
  auto doc = docFromInkFile(*text, sheet_, endless_);
  if (!doc) return fail(ErrorKind::Format, ink_.string() + ": " + doc.error().message);
  return doc;
}

Result<void> NoteFiles::save(const Doc& doc) const {
  // The text file is created first, holding just the marker, and if that fails the ink is not
  // written. An existing text file is left as it is.
  if (md_ && !detail::statOf(*md_).exists) {
    if (auto r = saveText(""); !r) return r;
  }
  return base::SwapFile::write(ink_, inkFileText(doc));
}

Result<fs::path> NoteFiles::folder(const std::optional<fs::path>& handedIn,
                                   const std::optional<fs::path>& documents) {
  std::error_code ec;
  fs::path root;
  if (handedIn) {
    // A folder handed in is used as it stands, without a Vellumor subfolder.
    root = *handedIn;
  } else {
    auto docs = documents ? documents : platformDocuments();
    if (!docs) return fail(ErrorKind::Io, "There is no documents folder (HOME is not set)");
    root = *docs / "Vellumor";
    const fs::path old = *docs / "class_pages";
    // The old folder is renamed only while the new one does not exist, so this has to come before
    // create_directories. If both exist, the old one is left alone.
    if (!fs::exists(root, ec) && fs::is_directory(old, ec)) {
      fs::rename(old, root, ec);
      if (ec) return fail(ErrorKind::Io, "Could not rename " + old.string() + ": " + ec.message());
    }
  }
  fs::create_directories(root, ec);
  if (ec) return fail(ErrorKind::Io, "Could not create " + root.string() + ": " + ec.message());
  return root;
}

}  // namespace vellumor::notes
