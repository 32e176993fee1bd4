/*
 * Gathers what a note folder holds and embeds it in the note's PDF. NoteSnapshot reads page files
 * on demand and keeps the results, so filesOf and wordsOf can work from one snapshot without
 * reading a file twice. buildEmbeds zips the files with a repointed manifest and the page data,
 * and adds the summary and attached PDFs. attach then drops the old archive and summary from the
 * open document before adding the new set.
 */
#include "note_container.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <exception>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "pdf_bridge.h"
#include "detail/clean_name.h"
#include "detail/file_io.h"
#include "toolkit/text.h"

namespace vellumor::notes {
namespace fs = std::filesystem;

namespace {

Bytes toBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// With ".layer.png", "pages/a.ink.json" becomes "pages/a.layer.png"; the 9 is the length of
// ".ink.json". A path without that part comes back unchanged.
std::string layerPath(const std::string& ink, std::string_view ending) {
  std::string out = ink;
  auto at = out.find(".ink.json");
  if (at == std::string::npos) return out;
  out.replace(at, 9, ending);
  return out;
}

std::string trimmed(std::string_view s) {
  // Takes an unsigned char because std::isspace is undefined for negative values, which UTF-8
  // bytes can be where char is signed.
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  std::size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

bool isFile(const fs::path& p) { return detail::statOf(p).regular; }

// Visits each page and then its side page, in manifest order. It cannot be stopped early, so
// callers that met an error return at once from the remaining visits.
template <class F>
void forEachEntry(const Manifest& m, F&& f) {
  for (const PageEntry& e : m.pages) {
    f(e);
    if (e.side) f(*e.side);
  }
}

}  // namespace

// The returned function holds its own copy of the folder, so it may outlive the argument.
ReadNoteFile noteFileReader(const fs::path& folder) {
  return [folder](const std::string& path) -> Result<Bytes> {
    // Checked before joining, because folder / path drops the folder when path is absolute.
    if (!safeRelative(path)) return fail(ErrorKind::Io, "The note file " + path + " cannot be read");
    auto text = detail::readWholeFile(folder / path);
    if (!text) return propagate(text);
    // A read that succeeds with no value means the file is missing, which counts as an error here.
    if (!*text) return fail(ErrorKind::Io, "The note file " + path + " does not exist");
    return toBytes(**text);
  };
}

// A missing canvas file or an absent outline function gives empty text; only a failed read is an
// error.
Result<std::string> canvasTextOf(const fs::path& folder, const PageEntry& entry, const CanvasOutline& outline) {
  auto text = detail::readWholeFile(folder / ("pages/" + entry.id + ".canvas"));
  if (!text) return propagate(text);
  if (!*text || !outline) return std::string();
  return outline(**text);
}

// Reads nothing yet. The const methods below fill the caches without taking a lock, so one
// snapshot belongs to one thread at a time.
NoteSnapshot::NoteSnapshot(fs::path folder, Manifest manifest, CanvasOutline outline, bool sheet)
    : folder_(std::move(folder)), manifest_(std::move(manifest)), outline_(std::move(outline)), sheet_(sheet) {}

// Kept by the file read (and, for ink, how it is read), so entries naming the same file share
// it and entries naming different files never do.
Result<const Doc*> NoteSnapshot::doc(const PageEntry& entry) const {
  auto files = NoteFiles::of(folder_, entry, sheet_);
  if (!files) return propagate(files);
  // The same file read as a sheet and not as a sheet can give different Docs, hence the suffix.
  const std::string key = files->inkFile().string() + (files->sheet() ? "\n1" : "\n0");
  auto at = docs_.find(key);
  if (at == docs_.end()) {
    const auto& bytes = raw(files->inkFile());
    // Failures are kept too, so a damaged file gives the same error on each call. A missing file
    // is passed on as an empty value for docOf to judge.
    at = docs_.emplace(key, bytes ? files->docOf(*bytes) : Result<Doc>(propagate(bytes))).first;
  }
  if (!at->second) return propagate(at->second);
  // The pointer leads into the cache, so it must not be used after the snapshot is gone.
  return &*at->second;
}

Result<std::string> NoteSnapshot::text(const PageEntry& entry) const {
  auto files = NoteFiles::of(folder_, entry);
  if (!files) return propagate(files);
  // The ink marker is part of the key because one markdown file can be read with different
  // markers. Entries without a markdown file share the empty key and an empty text.
  const std::string key = files->markdownFile() ? files->markdownFile()->string() + "\n" + files->inkMarker() : "";
  auto at = texts_.find(key);
  if (at == texts_.end()) {
    Result<std::string> text = std::string();
    if (files->markdownFile()) {
      const auto& bytes = raw(*files->markdownFile());
      text = bytes ? files->textOf(*bytes) : Result<std::string>(propagate(bytes));
    }
    at = texts_.emplace(key, std::move(text)).first;
  }
  return at->second;
}

// Kept by entry id, which alone names the canvas file. As in canvasTextOf, a missing file or
// outline gives empty text.
Result<std::string> NoteSnapshot::canvasText(const PageEntry& entry) const {
  auto at = canvases_.find(entry.id);
  if (at == canvases_.end()) {
    const auto& bytes = raw(folder_ / ("pages/" + entry.id + ".canvas"));
    Result<std::string> text = std::string();
    if (!bytes) text = propagate(bytes);
    else if (*bytes && outline_) text = outline_(**bytes);
    at = canvases_.emplace(entry.id, std::move(text)).first;
  }
  return at->second;
}

// Keeps the outcome of the first read, even a failure or a missing file, so later calls see the
// same state if the file changes meanwhile.
const Result<std::optional<std::string>>& NoteSnapshot::raw(const fs::path& file) const {
  auto at = raw_.find(file.string());
  if (at == raw_.end()) at = raw_.emplace(file.string(), detail::readWholeFile(file)).first;
  return at->second;
}

// Files the pages were not made from (pictures, layers) are read here and not kept.
ReadNoteFile NoteSnapshot::reader() const {
  // Captures this, so the snapshot must outlive the returned function.
  return [this](const std::string& path) -> Result<Bytes> {
    if (!safeRelative(path)) return fail(ErrorKind::Io, "The note file " + path + " cannot be read");
    const fs::path file = folder_ / path;
    auto at = raw_.find(file.string());
    // Prefers bytes already read, so an archived page file matches the Doc made from it.
    auto text = at != raw_.end() ? at->second : detail::readWholeFile(file);
    if (!text) return propagate(text);
    if (!*text) return fail(ErrorKind::Io, "The note file " + path + " does not exist");
    return toBytes(**text);
  };
}

Result<std::vector<std::string>> filesOf(const fs::path& folder, const Manifest& manifest) {
  return filesOf(NoteSnapshot(folder, manifest));
}

// Lists each existing file once, in the order the pages first name it. Missing files are left out
// silently, but an ink file that cannot be read fails the call, since its pictures would be
// unknown.
Result<std::vector<std::string>> filesOf(const NoteSnapshot& note) {
  const fs::path& folder = note.folder();
  const Manifest& manifest = note.manifest();
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto consider = [&](const std::optional<std::string>& p) {
    if (!p || !safeRelative(*p) || seen.count(*p) || !isFile(folder / *p)) return;
    seen.insert(*p);
    out.push_back(*p);
  };
  std::optional<Error> error;
  forEachEntry(manifest, [&](const PageEntry& e) {
    if (error) return;
    consider(e.md);
    consider(e.ink);
    if (e.kind == PageKind::canvas) consider("pages/" + e.id + ".canvas");
    if (!e.ink) return;
    consider(layerPath(*e.ink, ".layer.png"));
    consider(layerPath(*e.ink, ".layer.json"));
    // An entry that NoteFiles rejects keeps the files found so far and adds no pictures.
    if (!NoteFiles::of(folder, e)) return;
    auto doc = note.doc(e);
    if (!doc) {
      error = doc.error();
      return;
    }
    for (const Picture& p : (*doc)->pictures()) consider(p.source);
  });
  if (error) return failWith(*error);
  return out;
}

Result<std::string> wordsOf(const fs::path& folder, const Manifest& manifest, const CanvasOutline& outline) {
  return wordsOf(NoteSnapshot(folder, manifest, outline));
}

// Joins the title and each page's words with a --- rule. Title "Trip" with pages "A" and an empty
// one gives "# Trip", a rule and "A": a page without words leaves no block and no rule. A note
// with no words at all gives a single line break.
Result<std::string> wordsOf(const NoteSnapshot& note) {
  const Manifest& manifest = note.manifest();
  std::vector<std::string> blocks;
  if (manifest.title) blocks.push_back("# " + *manifest.title);
  std::optional<Error> error;
  forEachEntry(manifest, [&](const PageEntry& e) {
    if (error) return;
    std::string text;
    if (e.kind == PageKind::canvas) {
      auto t = note.canvasText(e);
      if (!t) return void(error = t.error());
      text = trimmed(*t);
    } else if (e.ink) {
      std::vector<std::string> pieces;
      auto page = note.text(e);
      if (!page) return void(error = page.error());
      pieces.push_back(*page);
      auto doc = note.doc(e);
      if (!doc) return void(error = doc.error());
      for (const TextBox& b : (*doc)->texts()) pieces.push_back(b.text());
      // Trimming here only decides whether a piece counts; the piece keeps its own spacing, and
      // the page text is trimmed once at the end.
      for (const std::string& p : pieces) {
        if (trimmed(p).empty()) continue;
        if (!text.empty()) text += "\n\n";
        text += p;
      }
      text = trimmed(text);
    }
    if (!text.empty()) blocks.push_back(std::move(text));
  });
  if (error) return failWith(*error);
  std::string out;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i) out += "\n\n---\n\n";
    out += blocks[i];
  }
  return out + "\n";
}

fs::path attachmentFolder(const fs::path& folder) { return folder / ".attachments"; }

std::vector<PdfAttachment> readPdfAttachments(const fs::path& folder) {
  const fs::path root = attachmentFolder(folder);
  if (!detail::statOf(root).directory) return {};
  std::vector<PdfAttachment> out;
  try {
    // Collected first and sorted below, because directory_iterator promises no order.
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(root)) {
      // is_directory follows links, so links are ruled out first.
      if (entry.is_symlink() || !entry.is_directory()) continue;
      dirs.push_back(entry.path());
    }
    // Full paths in UTF-16 order; for our ASCII-free-of-surrogates names byte order agrees
    // except above U+FFFF, which toUtf16 handles.
    std::sort(dirs.begin(), dirs.end(), [](const fs::path& a, const fs::path& b) {
      return toolkit::toUtf16(a.string()) < toolkit::toUtf16(b.string());
    });
    for (const fs::path& dir : dirs) {
      // Unpacking restores an attached note with its PDF as source/note.pdf; it must count as
      // well, or the next packing would drop it.
      if (!isFile(dir / "source/attachment.pdf") && !isFile(dir / "source/note.pdf")) continue;
      auto m = Manifest::read(dir);
      if (!m) {
        // A read error ends the listing with an empty result, while any other manifest error skips
        // just that folder.
        if (m.error().kind == ErrorKind::Io) return {};
        continue;
      }
      if (!m->title || m->pages.empty() || m->pages.front().kind != PageKind::pdf) continue;
      out.push_back({dir, *m->title});
    }
  } catch (const fs::filesystem_error&) {
    return {};
  }
  return out;
}

// With "Trip.pdf" taken, the title "Trip" gives "Trip (2).pdf", then "Trip (3).pdf". The archive
// and summary names are refused even when they are not in the set, as an attached note under
// either name would be removed by the next attach.
std::string uniqueName(const std::set<std::string>& taken, std::string_view title) {
  const std::string base = detail::cleanName(title);
  auto free = [&](const std::string& c) {
    return !taken.count(c) && c != kArchiveName && c != kSummaryName;
  };
  std::string candidate = base + ".pdf";
  for (int k = 2; !free(candidate); ++k) candidate = base + " (" + std::to_string(k) + ").pdf";
  return candidate;
}

// The page map has one slot per page, side pages included. If the first entry has a side page, it
// reads slot 0 and the second entry reads slot 2. An entry beyond the end of the map gets index
// -1.
Manifest repointed(const Manifest& manifest, const std::vector<int>& pageMap) {
  Manifest out;
  out.title = manifest.title;
  out.autoTitle = manifest.autoTitle;
  std::size_t p = 0;
  for (const PageEntry& e : manifest.pages) {
    if (e.kind == PageKind::pdf) {
      // A PDF entry is built afresh, so it carries only the fields set here; other kinds are
      // copied whole.
      PageEntry n;
      n.id = e.id;
      n.kind = PageKind::pdf;
      n.ink = e.ink;
      n.side = e.side;
      n.src = "source/note.pdf";
      n.index = p < pageMap.size() ? pageMap[p] : -1;
      out.pages.push_back(std::move(n));
    } else {
      out.pages.push_back(e);
    }
    p += e.side ? 2 : 1;
  }
  return out;
}

std::string pdfJson(const ExportInfo& info,
                    const std::vector<std::pair<std::string, std::string>>& attachments) {
  using Json = nlohmann::ordered_json;
  auto box = [](const Box& b) {
    Json a = Json::array();
    // Going through float writes the value at single precision: 0.1 comes out as
    // 0.10000000149011612.
    for (double v : b) a.push_back(static_cast<double>(static_cast<float>(v)));
    return a;
  };
  Json j = Json::object();
  j["v"] = 1;
  Json boxes = Json::object();
  for (const auto& [page, saved] : info.boxes) {
    Json v = Json::object();
    v["media"] = box(saved.media);
    if (saved.crop) v["crop"] = box(*saved.crop);
    boxes[std::to_string(page)] = std::move(v);
  }
  j["boxes"] = std::move(boxes);
  Json before = Json::object();
  for (const auto& [page, count] : info.before)
    if (count > 0) before[std::to_string(page)] = count;
  j["before"] = std::move(before);
  Json list = Json::array();
  for (const auto& [folder, file] : attachments) list.push_back(Json{{"folder", folder}, {"file", file}});
  j["attachments"] = std::move(list);
  // The replace handler swaps invalid UTF-8 in a folder or file name for a replacement character,
  // where the default would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Builds the archive in memory. Each way out must release both the archive handle and the buffer
// source exactly once.
Result<Bytes> zipNow(const FileMap& entries) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!mem) return fail(ErrorKind::Internal, "Could not start the note archive");
  zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &err);
  if (!z) {
    zip_source_free(mem);
    return fail(ErrorKind::Internal, "Could not start the note archive");
  }
  // The archive owns one reference to the buffer and drops it on close or discard. This second one
  // keeps the buffer alive so the finished bytes can be read back.
  zip_source_keep(mem);
  const time_t now = std::time(nullptr);
  // Level 6 is zlib's own default: the archive is rewritten on every save.
  auto abandon = [&](const std::string& what) -> Result<Bytes> {
    zip_discard(z);
    zip_source_free(mem);
    return fail(ErrorKind::Internal, "Could not archive " + what);
  };
  for (const auto& [name, bytes] : entries) {
    // libzip reads the buffer at zip_close, while `entries` is still alive.
    zip_source_t* src = zip_source_buffer(z, bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data()),
                                          bytes.size(), 0);
    if (!src) return abandon(name);
    // With the overwrite flag, a later entry of the same name replaces an earlier one. Once added,
    // the source belongs to the archive; after a failed add it is still ours to free.
    zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      return abandon(name);
    }
    auto i = static_cast<zip_uint64_t>(idx);
    // The upper 16 bits of the attributes hold the Unix mode: a regular file its owner may write
    // and others may read.
    if (zip_set_file_compression(z, i, ZIP_CM_DEFLATE, 6) != 0 ||
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, (0100644u) << 16) != 0 ||
        zip_file_set_mtime(z, i, now, 0) != 0)
      return abandon(name);
  }
  // Compression and writing happen here. A failed close leaves the handle open, so it still has to
  // be discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    zip_source_free(mem);
    return fail(ErrorKind::Internal, "Could not write the note archive");
  }
  Bytes out;
  zip_stat_t st;
  if (zip_source_open(mem) != 0) {
    zip_source_free(mem);
    return fail(ErrorKind::Internal, "Could not read the note archive");
  }
  if (zip_source_stat(mem, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) out.resize(st.size);
  zip_int64_t got = out.empty() ? 0 : zip_source_read(mem, out.data(), out.size());
  zip_source_close(mem);
  zip_source_free(mem);
  // A short read fails too, so a cut-off archive is never returned.
  if (got < 0 || static_cast<std::size_t>(got) != out.size())
    return fail(ErrorKind::Internal, "Could not read the note archive");
  return out;
}

}  // namespace

// Runs zipNow on a thread of its own and waits for it, so the borrowed entries stay valid
// throughout. An exception leaving a thread's function would end the program, so it is caught
// there and thrown again here.
Result<Bytes> zip(const FileMap& entries) {
  std::optional<Result<Bytes>> result;
  std::exception_ptr thrown;
  std::thread worker([&] {
    try {
      result.emplace(zipNow(entries));
    } catch (...) {
      thrown = std::current_exception();
    }
  });
  worker.join();
  if (thrown) std::rethrow_exception(thrown);
  return std::move(*result);
}

Result<EmbedSet> buildEmbeds(const Manifest& manifest, const FileMap& files, const std::string& summary,
                             const std::vector<AttachedNote>& attached, const ExportInfo& info,
                             const std::set<std::string>& targetNames) {
  // Starts from the names already in the target PDF and grows with each name given out, so two
  // attached notes titled alike get different files.
  std::set<std::string> taken = targetNames;
  taken.erase(std::string(kArchiveName));
  taken.erase(std::string(kSummaryName));
  std::vector<std::pair<std::string, std::string>> attachments;
  for (const AttachedNote& a : attached) {
    std::string name = uniqueName(taken, a.name);
    taken.insert(name);
    attachments.emplace_back(a.folder, name);
  }
  FileMap archive;
  archive.reserve(files.size() + 2);
  // The manifest is written with the page numbers of the exported PDF, and pdf.json records the
  // file name each attached folder was given.
  archive.emplace_back("vellumor.json", toBytes(repointed(manifest, info.pageMap).toJsonText()));
  archive.emplace_back("pdf.json", toBytes(pdfJson(info, attachments)));
  for (const auto& f : files) archive.push_back(f);
  auto bytes = zip(archive);
  if (!bytes) return propagate(bytes);
  EmbedSet set;
  set.add.emplace_back(std::string(kSummaryName), toBytes(summary));
  set.add.emplace_back(std::string(kArchiveName), std::move(*bytes));
  // attachments was filled in the order of attached, so the same index names the same note.
  for (std::size_t i = 0; i < attached.size(); ++i) set.add.emplace_back(attachments[i].second, attached[i].pdf);
  set.remove = {std::string(kArchiveName), std::string(kSummaryName)};
  return set;
}

Result<void> attach(pdf::Session& session, const AttachRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  // Runs backwards because a deletion moves later attachments down by one: after deleting 1 of 0
  // to 2, the old 2 becomes 1, which was already looked at.
  for (int i = doc.attachmentCount() - 1; i >= 0; --i) {
    auto name = doc.attachmentName(i);
    if (!name) continue;
    std::string n8 = toolkit::toUtf8(*name);
    if (std::find(request.set.remove.begin(), request.set.remove.end(), n8) != request.set.remove.end())
      // An old archive left beside the new one would be read in its place.
      if (auto r = doc.deleteAttachment(i); !r) return propagate(r, "The note PDF could not drop the attachment " + n8 + ": ");
  }
  // Adding comes after all removals, or the new archive would match the names to drop. An error
  // returns at once and does not undo earlier changes to the open document.
  for (const auto& [name, bytes] : request.set.add) {
    auto index = doc.addAttachment(wide(name));
    if (!index) return fail(ErrorKind::Internal, "The note PDF could not take the attachment " + name);
    if (!doc.setAttachmentBytes(*index, bytes))
      return fail(ErrorKind::Internal, "The note PDF could not hold the attachment " + name);
  }
  return {};
}

std::future<Result<void>> attachOn(pdf::Worker& worker, int handle, EmbedSet set) {
  return onPdfWorker(worker, "_attachOn", attach, AttachRequest{handle, std::move(set)});
}

// Names are in UTF-8, the form uniqueName compares. Attachments whose name cannot be had are left
// out.
std::set<std::string> attachmentNames(pdf::Session& session, const int& handle) {
  pdf::WorkerDocument& doc = documentOf(session, handle);
  std::set<std::string> out;
  for (int i = 0; i < doc.attachmentCount(); ++i)
    if (auto name = doc.attachmentName(i)) out.insert(toolkit::toUtf8(*name));
  return out;
}

}  // namespace vellumor::notes
