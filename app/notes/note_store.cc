/*
 * Keeps the note of a PDF unpacked in a working folder under root_ and packs it back into the PDF
 * when the folder has changed. A small JSON record in the folder holds the PDF's path, size and
 * modification time and the time of the last save; open and save compare it with the disk to see
 * whether the PDF or the folder has moved on. If both did, the folder's work goes into a separate
 * copy beside the PDF. New folders are built as a ".new" twin and renamed into place, and the
 * record is written last. open, adopt and save hold a mutex for the folder while they work.
 */
#include "note_store.h"

#include <sodium.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <system_error>

#include "detail/clean_name.h"
#include "detail/file_io.h"
#include "detail/records_json.h"
#include "base/swap_file.h"

namespace vellumor::notes {
namespace fs = std::filesystem;

namespace {

using detail::Json;

// Lies inside the working folder itself, so latestChange has to skip it; otherwise writing the
// record would itself look like unsaved work.
constexpr const char* kRecordName = ".store.json";

// Default clock. Its microseconds since the epoch are compared directly with the modification
// times of files, so a replacement clock must use the same scale.
std::int64_t systemMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string systemHostName() {
  // The buffer starts zeroed and gethostname is told of one byte less, so a name cut off at the
  // limit still ends in a null.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

Unexpected<Error> ioError(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return fail(ErrorKind::Io, what + " " + path.string() + ": " + ec.message());
}

// Made absolute against the current folder, not otherwise normalised: the working folder's
// name depends on the exact text.
fs::path absolutePath(const fs::path& p) {
  if (p.is_absolute()) return p;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // When the current folder cannot be read the path stays relative, and folderFor then hashes that
  // relative text.
  return ec ? p : cwd / p;
}

// Appends to the whole name, so the twin is a sibling of the folder and the later rename stays
// within one parent. sweep recognises leftovers by this same ending.
fs::path twinOf(const fs::path& folder) {
  fs::path twin = folder;
  twin += ".new";
  return twin;
}

// Compares size and time without reading the contents. A missing PDF is not a regular file and so
// does not match.
bool sameFile(const StoreRecord& rec, const detail::FileStatus& st) {
  return st.regular && st.size == rec.size && st.modifiedMicros == rec.modified;
}

bool endsWith(const std::string& s, std::string_view tail) {
  // The size test comes first because the subtraction would wrap around for a string shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}


// The latest modification time after `after` among the folder's files (the record aside),
// or none. `stopAtFirst` ends the walk at the first such file. Listing failures are errors:
// a partial walk must not pass for "no unsaved work".
Result<std::optional<std::int64_t>> latestChange(const fs::path& folder, std::int64_t after,
                                                  bool stopAtFirst) {
  std::error_code ec;
  std::optional<std::int64_t> latest;
  fs::recursive_directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto type = it->symlink_status(ec).type();
    if (ec) break;
    // A folder's own time is ignored; the walk still goes into it and judges the files there.
    if (type == fs::file_type::directory) continue;
    const std::string path = it->path().string();
    if (endsWith(path, kRecordName)) continue;
    const auto st = detail::statOf(it->path(), false);
    // The slack moves the limit back: with slack S and a save stamped T, a file modified at T -
    // S/2 still counts as changed. Stamps given as T + S cancel this, so just files later than T
    // count.
    if (st.exists && st.modifiedMicros > after - NoteStore::kClockSlackMicros && (!latest || st.modifiedMicros > *latest)) {
      latest = st.modifiedMicros;
      if (stopAtFirst) return latest;
    }
  }
  // Reached for a failure in opening the iterator, advancing it or reading an entry's type, since
  // each of them ends the loop with ec set.
  if (ec) return ioError("Could not list", folder, ec);
  return latest;
}

// One newer file settles the question, so the walk stops there. A listing error is passed on and
// must not be read as "unchanged".
Result<bool> changedSince(const fs::path& folder, const StoreRecord& rec) {
  auto latest = latestChange(folder, rec.saved, true);
  if (!latest) return propagate(latest);
  return latest->has_value();
}

std::string recordText(const StoreRecord& rec) {
  Json j = Json::object();
  j["pdf"] = rec.pdf;
  j["size"] = rec.size;
  j["modified"] = rec.modified;
  j["saved"] = rec.saved;
  // The three pending fields are written together or not at all: recordOf takes the presence of
  // pendingHash as the sign that the other two must be there.
  if (!rec.pendingHash.empty()) {
    j["pendingPdf"] = rec.pendingPdf;
    j["pendingHash"] = rec.pendingHash;
    j["pendingSaved"] = rec.pendingSaved;
  }
  return j.dump();
}

std::string hexOf(const unsigned char* digest, std::size_t n) {
  std::string out(n * 2, '0');
  // snprintf writes two digits and a null. The next round overwrites that null, and the last one
  // falls on the string's own terminator. The bytes 0x0a 0xff give "0aff".
  for (std::size_t i = 0; i < n; ++i) std::snprintf(out.data() + 2 * i, 3, "%02x", digest[i]);
  return out;
}

// Gives the same lower-case hex form as fileSha256, which lets settled compare the two as plain
// strings.
std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  return hexOf(digest, sizeof digest);
}

// The hash of a file's bytes, read in pieces; none when it cannot be read.
std::optional<std::string> fileSha256(const fs::path& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  crypto_hash_sha256_state st;
  crypto_hash_sha256_init(&st);
  std::vector<unsigned char> buf(1 << 16);
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) crypto_hash_sha256_update(&st, buf.data(), n);
  // fread returns 0 at the end of the file and on an error alike, so the error flag has to be read
  // before the file is closed. Without it a half-read file would yield a hash.
  const bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) return std::nullopt;
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&st, digest);
  return hexOf(digest, sizeof digest);
}

// A record left with a write under way (the program was killed while saving): when the file
// there is the one that was being written, the record moves on to it, so it is not taken for
// another program's change. Either way the pending entry goes.
StoreRecord settled(const fs::path& folder, StoreRecord rec) {
  if (rec.pendingHash.empty()) return rec;
  const fs::path target = rec.pendingPdf.empty() ? fs::path(rec.pdf) : fs::path(rec.pendingPdf);
  const auto st = detail::statOf(target);
  // A target that is still the recorded PDF with its recorded size and time was not replaced, so
  // hashing it is spared.
  if (st.regular && !(target == rec.pdf && st.size == rec.size && st.modifiedMicros == rec.modified)) {
    if (auto h = fileSha256(target); h && *h == rec.pendingHash) {
      rec.pdf = target.string();
      rec.size = st.size;
      rec.modified = st.modifiedMicros;
      // Takes the stamp made before the interrupted write, not the present time, so edits made
      // after that stamp still count as unsaved.
      rec.saved = rec.pendingSaved;
    }
  }
  rec.pendingPdf.clear();
  rec.pendingHash.clear();
  rec.pendingSaved = 0;
  // Unwritten, the record is settled the same way again at its next read.
  base::bestEffort(base::SwapFile::write(folder / kRecordName, recordText(rec)));
  return rec;
}

// A path that does not exist is no error for remove_all. open and adopt rely on this the first
// time, when neither the folder nor its twin is there.
Result<void> removeTree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return ioError("Could not delete", path, ec);
  return {};
}

// Callers remove the destination first, because renaming onto a folder that is not empty fails.
Result<void> renameFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return ioError("Could not rename", from, ec);
  return {};
}

}  // namespace

// An empty clock or hostName function falls back to the system's own, so callers may leave them
// unset and tests can pass fixed ones.
NoteStore::NoteStore(fs::path root, NotePacker& packer, Clock clock, HostName hostName)
    : root_(std::move(root)),
      packer_(packer),
      clock_(clock ? std::move(clock) : Clock(systemMicros)),
      hostName_(hostName ? std::move(hostName) : HostName(systemHostName)) {}

// The name is the first 8 bytes of the SHA-256 of the absolute path, as 16 hex digits. The text is
// hashed as it stands: /a/x.pdf and /a/./x.pdf get different folders.
fs::path NoteStore::folderFor(const fs::path& pdf) const {
  const std::string abs = absolutePath(pdf).string();
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(abs.data()), abs.size());
  char hex[17];
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return root_ / std::string(hex, 16);
}

// A record that is missing, unparsable or lacks a required key gives none instead of an error.
// save and saveIfIdle then leave the folder alone.
std::optional<StoreRecord> NoteStore::recordOf(const fs::path& folder) {
  auto text = detail::readWholeFile(folder / kRecordName);
  if (!text || !*text) return std::nullopt;
  try {
    const Json j = Json::parse(**text);
    if (!j.is_object()) return std::nullopt;
    StoreRecord rec;
    rec.pdf = detail::textOf(detail::requireKey(j, "pdf"), "pdf");
    rec.size = detail::integerOf(detail::requireKey(j, "size"), "size");
    rec.modified = detail::integerOf(detail::requireKey(j, "modified"), "modified");
    rec.saved = detail::integerOf(detail::requireKey(j, "saved"), "saved");
    if (j.contains("pendingHash")) {
      rec.pendingHash = detail::textOf(j["pendingHash"], "pendingHash");
      rec.pendingPdf = detail::textOf(detail::requireKey(j, "pendingPdf"), "pendingPdf");
      rec.pendingSaved = detail::integerOf(detail::requireKey(j, "pendingSaved"), "pendingSaved");
    }
    return rec;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Reads the size and time from the disk, so it must run after the PDF is in place. The new record
// has no pending entry, which ends a write begun by writeTracked.
Result<void> NoteStore::writeRecord(const fs::path& folder, const fs::path& pdf, std::int64_t time) {
  const fs::path abs = absolutePath(pdf);
  const auto st = detail::statOf(abs);
  if (!st.exists) return fail(ErrorKind::Io, "The PDF " + abs.string() + " is gone");
  return base::SwapFile::write(folder / kRecordName,
                         recordText({abs.string(), st.size, st.modifiedMicros, time}));
}

// Notes the hash, target and stamp of the coming PDF in the record while rec's own path, size and
// time stay as they were. If the program dies before writeRecord follows, settled can tell from
// the hash which of the two states is on disk.
Result<void> NoteStore::writeTracked(const fs::path& folder, const StoreRecord& rec, const fs::path& target,
                                     std::int64_t stamp) {
  return packer_.writeNotePdf(folder, target, [&](std::span<const std::uint8_t> bytes) -> Result<void> {
    StoreRecord pending = rec;
    pending.pendingPdf = absolutePath(target).string();
    pending.pendingHash = sha256Hex(bytes);
    pending.pendingSaved = stamp;
    return base::SwapFile::write(folder / kRecordName, recordText(pending));
  });
}

// locksGuard_ protects just the map and is released before the caller waits on the folder's mutex,
// so a long save of one folder does not hold up another. The mutex is not recursive: code already
// holding it must not call open, adopt or save for the same folder.
std::shared_ptr<std::mutex> NoteStore::saveLock(const fs::path& folder) {
  std::lock_guard guard(locksGuard_);
  auto& slot = saveLocks_[folder.string()];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

// Gives the working folder, or an empty value when the PDF holds no note. In that case an existing
// folder is left as it was.
Result<std::optional<fs::path>> NoteStore::open(const fs::path& pdf) {
  const fs::path abs = absolutePath(pdf);
  const fs::path folder = folderFor(abs);
  auto lock = saveLock(folder);
  std::lock_guard held(*lock);

  auto rec = recordOf(folder);
  if (rec) rec = settled(folder, std::move(*rec));
  // The PDF is as the record left it, so the folder is reused as it stands, including edits not
  // yet saved.
  if (rec && sameFile(*rec, detail::statOf(abs))) return std::optional<fs::path>(folder);
  if (rec) {
    auto changed = changedSince(folder, *rec);
    if (!changed) return propagate(changed);
    // The PDF moved on while this folder holds work of its own: keep that work beside it
    // before the folder is replaced.
    if (*changed) {
      if (auto kept = keepBoth(folder, rec->pdf); !kept) return propagate(kept);
    }
  }
  const fs::path twin = twinOf(folder);
  // A run that was killed may have left a half-built twin, whose files would otherwise mix with
  // the new ones.
  if (auto r = removeTree(twin); !r) return propagate(r);
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (ec) return ioError("Could not create", root_, ec);

  auto unpacked = packer_.unpackNote(abs, twin);
  if (!unpacked) return propagate(unpacked);
  if (!*unpacked) {
    if (auto r = removeTree(twin); !r) return propagate(r);
    return std::optional<fs::path>();
  }
  // The old folder goes only now that unpacking has succeeded; a failure further up leaves it in
  // place.
  if (auto r = removeTree(folder); !r) return propagate(r);
  if (auto r = renameFolder(twin, folder); !r) return propagate(r);
  // Nothing in a freshly unpacked folder is unsaved: see NoteStore::kClockSlackMicros.
  if (auto r = writeRecord(folder, abs, clock_() + NoteStore::kClockSlackMicros); !r) return propagate(r);
  return std::optional<fs::path>(folder);
}

// Makes a working folder from a PDF without a note: the PDF is copied in as source/note.pdf, the
// manifest gets one entry per page (three pages give indices 0, 1 and 2), and the packer takes
// over the annotations. An empty result means the PDF cannot become a note.
Result<std::optional<fs::path>> NoteStore::adopt(const fs::path& pdf) {
  const fs::path abs = absolutePath(pdf);
  const fs::path folder = folderFor(abs);
  auto lock = saveLock(folder);
  std::lock_guard held(*lock);

  const fs::path twin = twinOf(folder);
  if (auto r = removeTree(twin); !r) return propagate(r);

  auto holds = packer_.holdsNote(abs);
  if (!holds) return propagate(holds);
  if (*holds)
    return fail(ErrorKind::Format, "The note inside this PDF is damaged and cannot be opened. The file was left as it is.");

  // Every failure of building the twin means "this PDF cannot be a note"; a PDF that opens but
  // could never be saved says so in its own words.
  std::optional<Error> refused;
  const bool built = [&] {
    std::error_code ec;
    fs::create_directories(twin / "source", ec);
    if (ec) return false;
    const fs::path copy = twin / "source" / "note.pdf";
    fs::copy_file(abs, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    auto pages = packer_.pageCount(copy);
    // These two kinds are kept and returned as errors once the twin is removed. Other failures in
    // this block end as an empty result.
    if (!pages && (pages.error().kind == ErrorKind::Unsupported || pages.error().kind == ErrorKind::Password))
      refused = pages.error();
    if (!pages || *pages <= 0) return false;
    Manifest m;
    for (int i = 0; i < *pages; ++i) m.pages.push_back(PageEntry::pdfPage("source/note.pdf", i));
    if (!m.write(twin)) return false;
    return packer_.adoptNoteAnnotations(twin, m).has_value();
  }();
  if (!built) {
    std::error_code ec;
    fs::remove_all(twin, ec);
    if (refused) return failWith(*refused);
    return std::optional<fs::path>();
  }
  if (auto r = removeTree(folder); !r) return propagate(r);
  if (auto r = renameFolder(twin, folder); !r) return propagate(r);
  // Nothing in a freshly unpacked folder is unsaved: see NoteStore::kClockSlackMicros.
  if (auto r = writeRecord(folder, abs, clock_() + NoteStore::kClockSlackMicros); !r) return propagate(r);
  return std::optional<fs::path>(folder);
}

// Packs the folder into a new PDF beside the given one and points the record at that copy. It
// takes no lock itself, so the caller must hold the folder's.
Result<fs::path> NoteStore::keepBoth(const fs::path& folder, const fs::path& pdf) {
  std::string name = pdf.filename().string();
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The ending is compared in lower case, so Plan.PDF also becomes Plan. With the cleaned host
    // name desk, the candidates are "Plan (desk).pdf", "Plan (desk 2).pdf", "Plan (desk 3).pdf"
    // and so on.
    if (tail == ".pdf") name.resize(name.size() - 4);
  }
  const std::string host = detail::cleanName(hostName_());
  const fs::path dir = pdf.parent_path();
  fs::path candidate = dir / (name + " (" + host + ").pdf");
  for (int n = 2; detail::statOf(candidate, false).exists; ++n) {
    if (n > 100000) return fail(ErrorKind::Limit, "No free name for a copy of " + pdf.string());
    candidate = dir / (name + " (" + host + " " + std::to_string(n) + ").pdf");
  }
  const std::int64_t stamp = clock_();
  // Without a readable record, one with zero size and times stands in, so that writeTracked has
  // something to add the pending entry to.
  StoreRecord rec = recordOf(folder).value_or(StoreRecord{pdf.string(), 0, 0, 0});
  if (auto w = writeTracked(folder, rec, candidate, stamp); !w) return propagate(w);
  if (auto r = writeRecord(folder, candidate, stamp); !r) return propagate(r);
  return candidate;
}

// Writes the folder back if it changed since the last save. The result tells a plain save from one
// that went to a copy, and from a PDF that could not be written just now.
Result<StoreSave> NoteStore::save(const fs::path& folder) {
  auto lock = saveLock(folder);
  std::lock_guard held(*lock);

  auto rec = recordOf(folder);
  if (!rec) return StoreSave::saved;
  rec = settled(folder, std::move(*rec));
  auto changed = changedSince(folder, *rec);
  if (!changed) return propagate(changed);
  if (!*changed) return StoreSave::saved;

  fs::path target = rec->pdf;
  StoreSave result = StoreSave::saved;
  const auto st = detail::statOf(target);
  // A PDF that is gone is no conflict and is written again at its old place. One that exists but
  // differs from the record was changed elsewhere and must not be overwritten.
  if (st.exists && !sameFile(*rec, st)) {
    auto kept = keepBoth(folder, target);
    if (!kept) return propagate(kept);
    target = *kept;
    result = StoreSave::keptBoth;
  }
  // Taken before writing, so a change made while the PDF is written counts as unsaved.
  const std::int64_t stamp = clock_();
  // After keep-both the record names the copy already.
  const auto current = recordOf(folder).value_or(*rec);
  if (auto w = writeTracked(folder, current, target, stamp); !w) {
    // An Io failure is reported as locked, not as an error. The last save time in the record has
    // not moved on, so a later save finds the same changes again.
    if (w.error().kind == ErrorKind::Io) return StoreSave::locked;
    return propagate(w);
  }
  if (auto r = writeRecord(folder, target, stamp); !r) return propagate(r);
  return result;
}

// Gives no value both when nothing is unsaved and when the newest change is younger than
// kIdleMicros. It looks without the lock; save checks again while holding it.
Result<std::optional<StoreSave>> NoteStore::saveIfIdle(const fs::path& folder) {
  const auto rec = recordOf(folder);
  if (!rec) return std::optional<StoreSave>();
  // Walks the whole folder, since the idle time counts from the newest change and not from the
  // first one found.
  auto latest = latestChange(folder, rec->saved, false);
  if (!latest) return propagate(latest);
  if (!*latest || clock_() - **latest < kIdleMicros) return std::optional<StoreSave>();
  auto saved = save(folder);
  if (!saved) return propagate(saved);
  return std::optional<StoreSave>(*saved);
}

Result<void> NoteStore::moved(const fs::path& oldPdf, const fs::path& newPdf) {
  const fs::path newAbs = absolutePath(newPdf);
  const fs::path oldFolder = folderFor(oldPdf);
  const fs::path newFolder = folderFor(newAbs);
  auto rec = recordOf(oldFolder);
  if (!rec) return {};
  // The same folder for both (the same path after all) must not delete itself.
  if (oldFolder != newFolder) {
    // Whatever folder belonged to the new path gives way, because the rename needs a free
    // destination.
    if (auto r = removeTree(newFolder); !r) return r;
    if (auto r = renameFolder(oldFolder, newFolder); !r) return r;
  }
  // A rename keeps size and modification time, so the old record stays valid; written
  // through the twin like every record so a crash cannot leave it torn.
  rec->pdf = newAbs.string();
  return base::SwapFile::write(newFolder / kRecordName, recordText(*rec));
}

// Gives the path as last recorded, without checking that the file is there. After a keep-both this
// is the copy.
std::optional<fs::path> NoteStore::pdfOf(const fs::path& folder) const {
  auto rec = recordOf(folder);
  if (!rec) return std::nullopt;
  return fs::path(rec->pdf);
}

void NoteStore::sweep() {
  std::error_code ec;
  // Earlier versions saved updates through "vellumor-update-*" files in the temporary folder; a
  // killed save left them there.
  for (fs::directory_iterator t(fs::temp_directory_path(ec), ec), tEnd; !ec && t != tEnd; t.increment(ec)) {
    std::error_code one;
    // is_regular_file follows links, while symlink_status looks at the entry itself; with both
    // tests a link bearing this name is left alone.
    if (t->path().filename().string().rfind("vellumor-update-", 0) == 0 && t->is_regular_file(one) &&
        t->symlink_status(one).type() == fs::file_type::regular)
      fs::remove(t->path(), one);
  }
  // A failure while listing the temporary folder must not keep the working folders from being
  // swept.
  ec.clear();
  if (!fs::is_directory(root_, ec)) return;
  const std::int64_t now = clock_();
  fs::directory_iterator it(root_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code one;
    if (it->symlink_status(one).type() != fs::file_type::directory) continue;
    const fs::path folder = it->path();
    const auto rec = recordOf(folder);
    if (!rec) {
      // The record is written after the twin is renamed, so a ".new" folder without one was
      // abandoned while being built. Other folders without a record stay.
      if (endsWith(folder.filename().string(), ".new")) fs::remove_all(folder, one);
      continue;
    }
    // A save killed before its swap leaves the PDF's twin beside it.
    for (const std::string& pdf : {rec->pdf, rec->pendingPdf}) {
      if (pdf.empty()) continue;
      fs::path twin = pdf;
      twin += ".tmp";
      if (detail::statOf(twin, false).regular) fs::remove(twin, one);
    }
    // A stamp that lies slightly ahead of the clock gives a negative age and counts as recent.
    if (now - rec->saved <= kSweepAgeMicros) continue;
    auto changed = changedSince(folder, *rec);
    // The folder goes only if the walk succeeded and found no unsaved change; a listing error
    // keeps it.
    if (changed && !*changed) fs::remove_all(folder, one);
  }
}

}  // namespace vellumor::notes
