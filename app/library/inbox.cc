/*
 * Keeps track of notes made from opened PDFs while they wait in the "Unsorted" folder, and decides
 * what becomes of them. Each has an opened.json holding the PDF's hash and a stamp, a hash over
 * the note's content at the time it was marked. Comparing that stamp with a fresh one tells
 * whether the user has written anything since. Settling then moves a note to its chosen folder,
 * keeps it where it is, or trashes it if it was only read. The record must therefore be written
 * once the note's first content is in place.
 */
#include "inbox.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "detail/fs_util.h"
#include "detail/json.h"
#include "detail/text.h"

namespace vellumor::library {

using detail::OrderedJson;

namespace {

// Two lowercase digits a byte, high half first: the byte 0xAF gives "af".
std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

std::string sha256Hex(std::string_view text) {
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return hex(out, sizeof out);
}

// A missing, unparsable or non-object record comes back as an empty value, so damage reads as "no
// record". Only a failed read is an error, which lets settle try again.
Result<std::optional<OrderedJson>> readJson(const fs::path& folder) {
  auto text = detail::readFile(detail::join(folder, "opened.json"));
  if (!text) return propagate(text);
  if (!*text) return std::optional<OrderedJson>{};
  auto j = detail::parseJson(**text);
  if (!j || !j->is_object()) return std::optional<OrderedJson>{};
  return j;
}

Result<void> writeJson(const fs::path& folder, const OrderedJson& j) {
  return detail::writeSwapped(detail::join(folder, "opened.json"), detail::dumpCompact(j));
}

std::optional<std::string> textAt(const OrderedJson& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A missing key and an explicit null look the same, so writing out a null that used to be left out
// does not change the stamp.
OrderedJson valueOr(const OrderedJson& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? OrderedJson(nullptr) : *it;
}

// The manifest line of the stamp; "manifest ?" for anything not a readable manifest.
std::string manifestLine(const std::string& text) {
  auto j = detail::parseJson(text);
  if (!j || !j->is_object()) return "manifest ?";
  OrderedJson line = OrderedJson::array();
  // Only the title and four fields of each page count. A title "A" with one page that has just id
  // 1 and kind "pdf" gives ["A",[1,"pdf",null,null]]; changes to other manifest fields do not make
  // a note count as written.
  line.push_back(valueOr(*j, "title"));
  if (auto pages = j->find("pages"); pages != j->end() && !pages->is_null()) {
    if (!pages->is_array()) return "manifest ?";
    for (const OrderedJson& page : *pages) {
      if (!page.is_object()) return "manifest ?";
      line.push_back(OrderedJson::array({valueOr(page, "id"), valueOr(page, "kind"),
                                         valueOr(page, "src"), valueOr(page, "index")}));
    }
  }
  return detail::dumpCompact(line);
}

// Removes the markers that stand for ink in the text, so a note holding nothing else counts as
// blank. "a<!-- ink: x -->b" becomes "ab". A marker that is not closed properly is kept as
// ordinary text.
std::string withoutInkMarkers(const std::string& text) {
  static const std::string kOpen = "<!-- ink: ";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, kOpen.size(), kOpen) == 0) {
      const std::size_t gt = text.find('>', i + kOpen.size());
      // "[^>]*-->": the first ">" after the opening must close "-->".
      if (gt != std::string::npos && gt >= i + kOpen.size() + 2 && text[gt - 1] == '-' &&
          text[gt - 2] == '-') {
        i = gt + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Gives the stamp line for one file, or nothing when the file holds no content. An empty ink file
// or a blank text thus stamps the same as a missing one, and creating it does not count as
// writing.
std::optional<std::string> contentLine(const std::string& n, const std::string& text) {
  if (n.size() >= 9 && n.compare(n.size() - 9, 9, ".ink.json") == 0) {
    auto j = detail::parseJson(text);
    // Unreadable ink still gives a line, so it is not mistaken for an empty page.
    if (!j || !j->is_object()) return n + " ?";
    OrderedJson values = OrderedJson::array();
    bool any = false;
    for (const char* key : {"strokes", "texts", "highlights", "cuts", "pictures"}) {
      auto it = j->find(key);
      // A missing list counts as an empty one, so both forms give the same line.
      OrderedJson v = it == j->end() ? OrderedJson::array() : *it;
      if (v.is_array() && !v.empty()) any = true;
      values.push_back(std::move(v));
    }
    if (!any) return std::nullopt;
    return n + " " + detail::dumpCompact(values);
  }
  if (n.size() >= 3 && n.compare(n.size() - 3, 3, ".md") == 0) {
    const std::string body = detail::trimUtf8(withoutInkMarkers(text));
    if (body.empty()) return std::nullopt;
    return n + " " + body;
  }
  // Layer files are taken as raw text, so even a change in spacing alters the stamp.
  if (n.size() >= 11 && n.compare(n.size() - 11, 11, ".layer.json") == 0) return n + " " + text;
  return std::nullopt;
}

Error refused(const fs::path& destination) {
  return detail::ioError("The destination is no longer available", destination, 0);
}

}  // namespace

Inbox::Inbox(const Library& library, Sleep sleep) : library_(library), sleep_(std::move(sleep)) {}

fs::path Inbox::dir() const { return detail::join(library_.root(), "Unsorted"); }

// Reads in blocks of 1 MiB, so a large PDF is never held in memory whole. The result is lowercase
// hex, the form that find compares with the record.
Result<std::string> Inbox::hashOf(const fs::path& file) {
  // sodium_init returns 1 when it has already run, so only a negative value is a failure.
  if (sodium_init() < 0) return fail(ErrorKind::Internal, "libsodium could not start");
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failWith(detail::ioError("Cannot open file", file, errno));
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<unsigned char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      return failWith(detail::ioError("Cannot read file", file, err));
    }
    if (n == 0) break;
    crypto_hash_sha256_update(&state, buf.data(), static_cast<unsigned long long>(n));
  }
  ::close(fd);
  unsigned char out[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, out);
  return hex(out, sizeof out);
}

// Builds one line per file with content, the manifest first, and hashes them joined by newlines.
// opened.json is not among the files, so writing the record does not change the stamp it holds.
// Changing what goes into a line makes stamps already on disk differ, and their notes would then
// count as written.
Result<std::string> Inbox::stamp(const fs::path& folder) {
  std::vector<std::string> lines;
  const fs::path manifest = detail::join(folder, "vellumor.json");
  if (detail::statOf(manifest, true).regular) {
    auto text = detail::readFile(manifest);
    if (!text) return propagate(text);
    lines.push_back(*text ? manifestLine(**text) : "manifest ?");
  }
  std::vector<fs::path> files;
  for (const char* n : {"note.md", "note.ink.json"}) {
    const fs::path f = detail::join(folder, n);
    if (detail::statOf(f, true).regular) files.push_back(f);
  }
  const fs::path pages = detail::join(folder, "pages");
  if (detail::statOf(pages, true).directory) {
    auto names = detail::listNames(pages);
    if (!names) return propagate(names);
    for (const std::string& n : *names) {
      const fs::path f = detail::join(pages, n);
      if (detail::statOf(f, true).regular) files.push_back(f);
    }
  }
  // Directory listings come in no fixed order, and the hash depends on the order of the lines.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return detail::lessUtf16(a.string(), b.string());
  });
  for (const fs::path& f : files) {
    auto text = detail::readFile(f);
    if (!text) return propagate(text);
    if (!*text) continue;  // vanished since it was listed
    if (auto line = contentLine(Library::name(f), **text)) lines.push_back(std::move(*line));
  }
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined.push_back('\n');
    joined += lines[i];
  }
  return sha256Hex(joined);
}

// Fields that are missing or of the wrong type stay empty instead of failing the read.
// reminderDismissed is true only for a real boolean true.
Result<std::optional<OpenedRecord>> Inbox::read(const fs::path& folder) {
  auto j = readJson(folder);
  if (!j) return propagate(j);
  if (!*j) return std::optional<OpenedRecord>{};
  const OrderedJson& o = **j;
  OpenedRecord r;
  r.hash = textAt(o, "hash");
  r.name = textAt(o, "name");
  r.text = textAt(o, "text");
  r.stamp = textAt(o, "stamp");
  r.fileTo = textAt(o, "fileTo");
  auto d = o.find("reminderDismissed");
  r.reminderDismissed = d != o.end() && d->is_boolean() && d->get<bool>();
  return std::optional<OpenedRecord>(std::move(r));
}

// Stamps the folder as it is now, so it belongs after the note's files are written and before the
// user edits them. The record is built anew: an earlier fileTo or dismissed reminder is dropped.
Result<void> Inbox::mark(const fs::path& folder, std::string_view hash, std::string_view pdfName,
                         std::string_view text) const {
  std::string n(pdfName);
  // Cuts at the last slash of either kind, so "docs\a.pdf" and "docs/a.pdf" are both stored as
  // "a.pdf".
  if (const std::size_t cut = n.find_last_of("/\\"); cut != std::string::npos) n = n.substr(cut + 1);
  auto s = stamp(folder);
  if (!s) return propagate(s);
  OrderedJson j = OrderedJson::object();
  j["hash"] = std::string(hash);
  j["name"] = n;
  j["text"] = detail::cutUtf16(text, kTextUnits);
  j["stamp"] = *s;
  return writeJson(folder, j);
}

namespace {

// Walks down the tree and returns the folder whose record holds the hash. The first match in
// listing order wins.
Result<std::optional<fs::path>> findIn(const fs::path& dir, std::string_view hash) {
  auto names = detail::listNames(dir);
  if (!names) return propagate(names);
  for (const std::string& n : *names) {
    const fs::path p = detail::join(dir, n);
    const auto st = detail::statOf(p, false);
    // Trashed notes must not be found again as the note for a PDF.
    if (p.string().find("/.trash") != std::string::npos) continue;
    if (st.directory) {
      auto found = findIn(p, hash);
      // Both an error and a hit end the walk; only an empty result goes on to the next entry.
      if (!found || *found) return found;
    } else if (n == "opened.json" && st.regular) {
      auto rec = Inbox::read(dir);
      if (!rec) return propagate(rec);
      if (*rec && (*rec)->hash && *(*rec)->hash == hash) return std::optional<fs::path>(dir);
    }
  }
  return std::optional<fs::path>{};
}

}  // namespace

Result<std::optional<fs::path>> Inbox::find(std::string_view hash) const {
  if (!detail::statOf(library_.root(), true).directory) return std::optional<fs::path>{};
  return findIn(library_.root(), hash);
}

// True when the content differs from the stamp. A note without a record or without a stamp also
// counts as written, because settleOnce trashes what is not, and doubt has to keep the note.
Result<bool> Inbox::written(const fs::path& folder) const {
  auto rec = read(folder);
  if (!rec) return propagate(rec);
  if (!*rec) return true;
  auto s = stamp(folder);
  if (!s) return propagate(s);
  return !(*rec)->stamp || *s != *(*rec)->stamp;
}

// True only directly inside the inbox folder and with a readable record; a failed read gives
// false.
bool Inbox::waiting(const fs::path& folder) const {
  if (!same(detail::normal(folder).parent_path(), dir())) return false;
  auto rec = read(folder);
  return rec && *rec;
}

// Only records the wish. The note stays in the inbox until settleOnce moves it, and that checks
// the destination again because folders can change in between.
Result<void> Inbox::fileTo(const fs::path& folder, const fs::path& destination) const {
  auto j = readJson(folder);
  if (!j) return propagate(j);
  const fs::path dest = detail::normal(destination);
  const fs::path& root = library_.root();
  const std::string nd = norm(dest), nr = norm(root);
  // The slash test keeps a sibling with the same beginning out: for root "/home/lib",
  // "/home/library" has an "r" where the slash must be.
  const bool underRoot = nd == nr || (nd.size() > nr.size() && nd.compare(0, nr.size(), nr) == 0 &&
                                      nd[nr.size()] == '/');
  // The lexical check keeps "root/../elsewhere" and the trash out.
  if (!*j || !same(detail::normal(folder).parent_path(), dir()) || !underRoot ||
      !detail::within(dest, root) || detail::within(dest, library_.trash()) ||
      !library_.canMove(detail::normal(folder), dest) || !detail::statOf(dest, true).directory)
    return failWith(refused(destination));
  OrderedJson rec = std::move(**j);
  // The root is stored as the empty string, which settleOnce reads back as the root.
  rec["fileTo"] = same(dest, root) ? std::string() : library_.rel(dest);
  return writeJson(folder, rec);
}

// Returns the same path when the note stays, the new path when it was moved, and an empty value
// when it was trashed. Callers must use the returned path, since the old one may no longer exist.
// A chosen folder is handled before the stamp is looked at, so a filed note moves even if nothing
// was written in it.
Result<std::optional<fs::path>> Inbox::settleOnce(const fs::path& folder) const {
  const std::optional<fs::path> unchanged(folder);
  if (!detail::statOf(folder, true).directory ||
      !same(detail::normal(folder).parent_path(), dir()))
    return unchanged;
  auto j = readJson(folder);
  if (!j) return propagate(j);
  if (!*j) return unchanged;
  if (auto to = textAt(**j, "fileTo")) {
    const fs::path& root = library_.root();
    const fs::path dest = to->empty() ? root : detail::normal(detail::join(root, *to));
    // A record edited to point outside the library (or into the trash) keeps the note here.
    if (!detail::within(dest, root) || detail::within(dest, library_.trash())) return unchanged;
    // The wish stays in the record, so a later settling can carry it out if the folder comes back.
    if (!detail::statOf(dest, true).directory) return unchanged;
    auto moved = library_.move(folder, dest);
    if (!moved) return propagate(moved);
    auto rec = readJson(*moved);
    // Read again from the new place so the other fields survive. The move is already done, so a
    // failure here is not reported.
    OrderedJson r = rec && *rec ? std::move(**rec) : OrderedJson::object();
    r.erase("fileTo");
    // A stale "fileTo" outside the inbox is never acted on again.
    bestEffort(writeJson(*moved, r));
    return std::optional<fs::path>(*moved);
  }
  auto w = written(folder);
  if (!w) return propagate(w);
  if (*w) return unchanged;
  // Opened only to be read: the note goes, the user's PDF stays where it was.
  auto entry = library_.trashItem(folder);
  if (!entry) return propagate(entry);
  bestEffort(detail::removeAll(*entry));  // the entry stays in the trash and ages out
  return std::optional<fs::path>{};
}

// Only input and output errors are tried again; others return at once. With retries at 2 there are
// three attempts and two waits. When they run out the folder is returned as if unchanged, so the
// note simply waits for the next settling.
Result<std::optional<fs::path>> Inbox::settle(const fs::path& folder, int retries,
                                              std::chrono::milliseconds every) const {
  for (int tries = 0;; ++tries) {
    auto r = settleOnce(folder);
    if (r || r.error().kind != ErrorKind::Io) return r;
    if (tries >= retries) return std::optional<fs::path>(folder);
    if (every.count() > 0) {
      if (sleep_) sleep_(every);
      else std::this_thread::sleep_for(every);
    }
  }
}

// Settles each folder in turn and stops at the first error that settle passes on; notes settled
// before it stay settled.
Result<void> Inbox::settleAll(const std::optional<fs::path>& leaveAlone) const {
  if (!detail::statOf(dir(), true).directory) return {};
  auto names = detail::listNames(dir());
  if (!names) return propagate(names);
  for (const std::string& n : *names) {
    const fs::path p = detail::join(dir(), n);
    if (!detail::statOf(p, false).directory) continue;
    if (leaveAlone && same(p, *leaveAlone)) continue;
    if (auto r = settle(p); !r) return propagate(r);
  }
  return {};
}

// Lists the notes the user should be reminded of, newest change first. A note counts if its
// reminder is not dismissed and it either has a chosen folder it has not reached or has been
// written in.
Result<std::vector<fs::path>> Inbox::unfiled() const {
  std::vector<std::pair<std::int64_t, fs::path>> kept;
  if (!detail::statOf(dir(), true).directory) return std::vector<fs::path>{};
  auto names = detail::listNames(dir());
  if (!names) return propagate(names);
  for (const std::string& n : *names) {
    const fs::path p = detail::join(dir(), n);
    const auto st = detail::statOf(p, false);
    if (!st.directory) continue;
    auto rec = read(p);
    if (!rec) return propagate(rec);
    if (!*rec || (*rec)->reminderDismissed) continue;
    // A chosen folder is reason enough, which spares reading all the note's files for the stamp.
    if (!(*rec)->fileTo) {
      auto w = written(p);
      if (!w) return propagate(w);
      if (!*w) continue;
    }
    kept.emplace_back(st.modified, p);
  }
  // Stable, so notes with equal times keep their listing order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> out;
  for (auto& [t, p] : kept) out.push_back(std::move(p));
  return out;
}

bool Inbox::same(const fs::path& a, const fs::path& b) { return norm(a) == norm(b); }

// Makes paths comparable as text, without asking the disk: "C:\Lib\" and "c:/lib" both become
// "c:/lib". Use the result for comparing only, never for opening a file, since the case is lost.
std::string Inbox::norm(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '\\') c = '/';
  while (!s.empty() && s.back() == '/') s.pop_back();
  return detail::toLower(s);
}

}  // namespace vellumor::library
