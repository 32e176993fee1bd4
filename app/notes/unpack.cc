#include "unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <system_error>

#include "detail/records_read.h"
#include "note_files.h"
#include "pdf/attachment_stream.h"
#include "pdf/save_compact.h"
#include "toolkit/text.h"

namespace vellumor::notes {

namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Attached notes inside attached notes are followed this deep at most.
constexpr int kMaxDepth = 8;

Unexpected<Error> bad(std::string what) { return fail(ErrorKind::Format, std::move(what)); }

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A file descriptor owned for one scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Unexpected<Error> ioError(const std::string& what) {
  return fail(ErrorKind::Io, what + ": " + std::strerror(errno));
}

// Chunks of a file's content, handed to `put` in order.
using Producer = std::function<Result<void>(const std::function<Result<void>(std::string_view)>& put)>;

// Writes the produced content to `rel` below the directory `root`, creating the folders on the
// way. No link is followed, neither in the folders nor at the file, so nothing lands outside
// `root`.
Result<void> writeInside(const std::filesystem::path& root, std::string_view rel, const Producer& produce) {
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) return ioError("Could not open the folder " + root.string());
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = rel.find('/', start);
    const std::string segment(rel.substr(start, slash == std::string_view::npos ? rel.npos : slash - start));
    if (slash == std::string_view::npos) {
      Fd file(::openat(dir.fd, segment.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
      if (file.fd < 0) return ioError("Could not write " + std::string(rel));
      auto put = [&](std::string_view bytes) -> Result<void> {
        std::size_t done = 0;
        while (done < bytes.size()) {
          const ssize_t w = ::write(file.fd, bytes.data() + done, bytes.size() - done);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) return ioError("Could not write " + std::string(rel));
          done += static_cast<std::size_t>(w);
        }
        return {};
      };
      if (auto r = produce(put); !r) return r;
      if (::fsync(file.fd) != 0) return ioError("Could not write " + std::string(rel));
      return {};
    }
    if (::mkdirat(dir.fd, segment.c_str(), 0755) != 0 && errno != EEXIST)
      return ioError("Could not create the folder for " + std::string(rel));
    const int next = ::openat(dir.fd, segment.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return ioError("Could not open the folder for " + std::string(rel));
    ::close(dir.fd);
    dir.fd = next;
    start = slash + 1;
  }
}

Result<void> writeInside(const std::filesystem::path& root, std::string_view rel, std::string_view bytes) {
  return writeInside(root, rel, [bytes](const auto& put) { return put(bytes); });
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// A page index written as a decimal integer.
std::optional<int> pageKey(const std::string& key) {
  if (key.empty() || key.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<pdf::Rect> boxFrom(const Json& v) {
  if (!v.is_array() || v.size() < 4) return std::nullopt;
  float f[4];
  for (int i = 0; i < 4; ++i) {
    if (!v[static_cast<std::size_t>(i)].is_number()) return std::nullopt;
    f[i] = v[static_cast<std::size_t>(i)].get<float>();
  }
  return pdf::Rect{f[0], f[1], f[2], f[3]};
}

std::optional<Json> jsonObject(std::string_view text) {
  try {
    Json j = Json::parse(text.begin(), text.end());
    if (j.is_object()) return j;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

bool safeEntry(const PageEntry& e) {
  for (const auto* p : {&e.md, &e.ink, &e.src})
    if (*p && !safeRelative(**p)) return false;
  return true;
}

// The pictures of an ink file in the archive must read and point inside the folder.
bool inkFileOk(const std::string& text) {
  try {
    simdjson::dom::parser parser;
    simdjson::dom::element root = parser.parse(text.data(), text.size());
    if (!root.is_object()) return false;
    simdjson::dom::element pictures;
    if (root["pictures"].get(pictures) == simdjson::NO_SUCH_FIELD) return true;
    if (!pictures.is_array()) return false;
    for (simdjson::dom::element p : pictures.get_array()) {
      const Picture pic = detail::pictureFrom(p);
      if (!safeRelative(pic.source)) return false;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A ZIP archive in memory (the bytes must outlive it) whose file entries passed the name and
// declared-size checks; their content is inflated on demand, in chunks.
class Archive {
 public:
  struct Entry {
    zip_uint64_t index;
    std::string name;
    std::uint64_t size;
  };
  using Sink = std::function<Result<void>(std::string_view chunk)>;

  static Result<Archive> open(std::span<const std::uint8_t> data, std::uint64_t cap) {
    // An archive ends with a 22-byte directory record; less is no archive (libzip would read
    // it as a new empty one).
    if (data.size() < 22) return bad("The note archive is not a ZIP archive.");
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(data.data(), data.size(), 0, &err);
    if (!src) {
      zip_error_fini(&err);
      return bad("The archive could not be read.");
    }
    Archive a;
    a.zip_.reset(zip_open_from_source(src, ZIP_RDONLY, &err));
    zip_error_fini(&err);
    if (!a.zip_) {
      zip_source_free(src);
      return bad("The note archive is not a ZIP archive.");
    }
    const zip_int64_t count = zip_get_num_entries(a.zip_.get(), 0);
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat_index(a.zip_.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
          !(st.valid & ZIP_STAT_SIZE))
        return bad("The note archive is damaged.");
      std::string name = st.name;
      if (endsWith(name, "/")) continue;  // a directory entry
      if (!safeRelative(name)) return bad("The note archive holds an unsafe name: " + name);
      if (st.size > cap || total > cap - st.size) return bad("The note archive is too large.");
      total += st.size;
      a.entries_.push_back({static_cast<zip_uint64_t>(i), std::move(name), st.size});
    }
    return a;
  }

  const std::vector<Entry>& entries() const { return entries_; }

  // Hands the entry's content to `sink` chunk by chunk. Errors (Format): damaged data, or
  // content that inflates to other than the declared size; checked as it goes, so an entry
  // that inflates past its size is stopped at that size.
  Result<void> inflate(const Entry& e, const Sink& sink) const {
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(zip_.get(), e.index, 0));
    if (!file) return bad("The note archive is damaged: " + e.name);
    std::vector<char> buf(1 << 16);
    std::uint64_t done = 0;
    for (;;) {
      const zip_int64_t got = zip_fread(file.get(), buf.data(), buf.size());
      if (got < 0) return bad("The note archive is damaged: " + e.name);
      if (got == 0) break;
      if (static_cast<std::uint64_t>(got) > e.size - done)
        return bad("An archive entry inflates past its declared size: " + e.name);
      done += static_cast<std::uint64_t>(got);
      if (auto r = sink(std::string_view(buf.data(), static_cast<std::size_t>(got))); !r) return r;
    }
    if (done != e.size) return bad("An archive entry is shorter than declared: " + e.name);
    return {};
  }

 private:
  Archive() = default;
  std::unique_ptr<zip_t, ZipCloser> zip_;
  std::vector<Entry> entries_;
};

template <class T>
T await(std::future<T> f) {
  return f.get();
}

}  // namespace

bool safeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != path.npos || path.find(':') != path.npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view seg = path.substr(start, slash == path.npos ? path.npos : slash - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (slash == path.npos) return true;
    start = slash + 1;
  }
}

Result<std::vector<std::pair<std::string, std::string>>> readArchive(std::span<const std::uint8_t> data,
                                                                     std::uint64_t cap) {
  auto archive = Archive::open(data, cap);
  if (!archive) return propagate(archive);
  std::vector<std::pair<std::string, std::string>> out;
  std::map<std::string, std::size_t> seen;
  for (const Archive::Entry& e : archive->entries()) {
    std::string bytes;
    // Exactly the declared size (bounded by the cap): growing by doubling would hold up to
    // twice the content for a moment. Pages a lying entry never fills are never touched.
    bytes.reserve(static_cast<std::size_t>(e.size));
    auto read = archive->inflate(e, [&](std::string_view chunk) -> Result<void> {
      bytes.append(chunk);
      return {};
    });
    if (!read) return propagate(read);
    auto [it, fresh] = seen.emplace(e.name, out.size());
    if (fresh) out.emplace_back(e.name, std::move(bytes));
    else out[it->second].second = std::move(bytes);
  }
  return out;
}

Result<PackInfo> readPackInfo(std::string_view text) {
  auto json = jsonObject(text);
  if (!json) return bad("pdf.json is not a JSON object.");
  PackInfo info;
  if (auto b = json->find("boxes"); b != json->end()) {
    if (!b->is_object()) return bad("pdf.json: boxes");
    for (const auto& [key, value] : b->items()) {
      auto page = pageKey(key);
      if (!page || !value.is_object()) return bad("pdf.json: boxes");
      auto media = value.find("media");
      if (media == value.end()) return bad("pdf.json: boxes");
      auto m = boxFrom(*media);
      if (!m) return bad("pdf.json: boxes");
      PackInfo::Boxes boxes{*m, std::nullopt};
      if (auto crop = value.find("crop"); crop != value.end()) boxes.crop = boxFrom(*crop);
      info.boxes[*page] = boxes;
    }
  }
  if (auto b = json->find("before"); b != json->end()) {
    if (!b->is_object()) return bad("pdf.json: before");
    for (const auto& [key, value] : b->items()) {
      auto page = pageKey(key);
      if (!page || !value.is_number()) return bad("pdf.json: before");
      const double v = value.get<double>();
      if (!std::isfinite(v)) return bad("pdf.json: before");
      const double cut = std::trunc(v);
      info.before[*page] = cut > 1e9 ? 1000000000 : cut < -1e9 ? -1000000000 : static_cast<int>(cut);
    }
  }
  if (auto a = json->find("attachments"); a != json->end()) {
    if (!a->is_array()) return bad("pdf.json: attachments");
    for (const auto& m : *a) {
      if (!m.is_object()) return bad("pdf.json: attachments");
      auto file = m.find("file");
      if (file == m.end() || !file->is_string()) return bad("pdf.json: attachments");
      PackInfo::Attachment at;
      at.file = file->get<std::string>();
      if (auto folder = m.find("folder"); folder != m.end() && folder->is_string())
        at.folder = folder->get<std::string>();
      info.attachments.push_back(std::move(at));
    }
  }
  return info;
}

std::optional<Bytes> readAttachment(pdf::Session& session, const AttachmentRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  const int index = pdf::attachmentIndex(doc, request.name);
  if (index < 0) return std::nullopt;
  auto bytes = pdf::readAttachmentData(doc, index, request.limit);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool stripOurs(pdf::Session& session, const StripRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  bool foreign = false;
  std::vector<int> all(static_cast<std::size_t>(doc.pageCount()));
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  forEachPage(doc, all, [&](pdf::Page& page, int b) {
    auto before = request.before.find(b);
    const int floor = before == request.before.end() ? 0 : std::max(0, before->second);
    for (int k = page.annotCount() - 1; k >= floor; --k) {
      bool ours = false;
      {
        auto annot = page.annot(k);
        if (!annot) continue;
        ours = annotString(*annot, "T") == kOwnAuthor;
      }
      if (ours) {
        if (auto removed = page.removeAnnot(k); !removed)
          throw std::runtime_error("An annotation could not be removed: " + removed.error().message);
      } else {
        foreign = true;
      }
    }
    if (auto boxes = request.boxes.find(b); boxes != request.boxes.end()) {
      if (auto set = page.setMediaBox(boxes->second.media); !set)
        throw std::runtime_error("A page's size could not be set back: " + set.error().message);
      if (auto set = page.setCropBox(boxes->second.crop.value_or(boxes->second.media)); !set)
        throw std::runtime_error("A page's size could not be set back: " + set.error().message);
    }
  });
  return foreign;
}

void deleteAttachments(pdf::Session& session, const DeleteRequest& request) {
  pdf::WorkerDocument& doc = documentOf(session, request.handle);
  for (int i = doc.attachmentCount() - 1; i >= 0; --i) {
    auto name = doc.attachmentName(i);
    if (!name) continue;
    const std::string n8 = toolkit::toUtf8(*name);
    for (const auto& n : request.names)
      if (n == n8) {
        if (auto done = doc.deleteAttachment(i); !done)
          throw std::runtime_error("An embedded file could not be removed: " + done.error().message);
        break;
      }
  }
}

Result<bool> unpack(pdf::Worker& worker, int handle, const std::filesystem::path& target, int depth) {
  // Only the archive is read now; the other embedded files are read once the archive has passed
  // its checks, and only those it names as attached notes.
  auto zipBytes = await(onPdfWorker(worker, "_readOn", &readAttachment,
                                    AttachmentRequest{handle, "vellumor.zip", kArchiveBytesCap}));
  if (!zipBytes) return false;
  std::optional<Archive> archive;
  {
    auto opened = Archive::open(*zipBytes, kArchiveCap);
    if (!opened) return false;
    archive.emplace(std::move(*opened));
  }
  // Every entry is inflated once before anything is written, so a damaged or lying one gives
  // false with nothing written; only the small files the checks read are kept. The others are
  // inflated again while they are written, so the content is never all in memory at once.
  std::map<std::string, std::size_t> last;  // name -> its last entry, which wins
  std::vector<std::string> order;           // names by first place
  std::map<std::string, std::string> kept;
  for (std::size_t i = 0; i < archive->entries().size(); ++i) {
    const Archive::Entry& e = archive->entries()[i];
    if (last.insert_or_assign(e.name, i).second) order.push_back(e.name);
    const bool keep = e.name == "vellumor.json" || e.name == "pdf.json" || endsWith(e.name, ".ink.json");
    std::string bytes;
    if (keep) bytes.reserve(static_cast<std::size_t>(e.size));
    auto read = archive->inflate(e, [&](std::string_view chunk) -> Result<void> {
      if (keep) bytes.append(chunk);
      return {};
    });
    if (!read) return false;
    if (keep) kept[e.name] = std::move(bytes);
  }
  auto manifestText = kept.find("vellumor.json");
  auto infoText = kept.find("pdf.json");
  if (manifestText == kept.end() || infoText == kept.end()) return false;
  {
    auto j = jsonObject(manifestText->second);
    if (!j) return false;
    auto pages = j->find("pages");
    if (pages == j->end() || !pages->is_array()) return false;
    if (auto title = j->find("title"); title != j->end() && !title->is_string()) return false;
  }
  auto manifest = Manifest::parse(manifestText->second);
  if (!manifest) return false;
  for (const PageEntry& e : manifest->pages) {
    if (!safeEntry(e)) return false;
    if (e.side && !safeEntry(*e.side)) return false;
  }
  for (const auto& [name, bytes] : kept)
    if (endsWith(name, ".ink.json") && !inkFileOk(bytes)) return false;
  auto info = readPackInfo(infoText->second);
  if (!info) return false;

  try {
    // The attached notes' PDFs go with the embedded files removed below, so they are read first:
    // the first file of each name, once, for the members that can be unpacked at all.
    std::map<std::string, Bytes> attached;
    if (depth < kMaxDepth)
      for (const auto& a : info->attachments) {
        if (!a.folder || !a.file || !safeRelative(*a.folder) || a.folder->find('/') != std::string::npos) continue;
        if (attached.count(*a.file)) continue;
        auto bytes = await(onPdfWorker(worker, "_readOn", &readAttachment,
                                       AttachmentRequest{handle, *a.file, kAttachedPdfCap}));
        if (bytes) attached.emplace(*a.file, std::move(*bytes));
      }
    const bool foreign =
        await(onPdfWorker(worker, "_stripOurs", &stripOurs, StripRequest{handle, info->boxes, info->before}));
    DeleteRequest remove{handle, {"vellumor.zip", "note.md"}};
    for (const auto& a : info->attachments) remove.names.push_back(*a.file);
    await(onPdfWorker(worker, "_deleteOn", &deleteAttachments, remove));
    crumb("unpack: encode");
    auto saved = await(onPdfWorker(worker, "_saveOn", [](pdf::Session& s, const int& h) {
      // Compact: the removed archive and annotations must not stay behind as unlisted objects.
      return pdf::saveCompactToBytes(documentOf(s, h));
    }, handle));
    if (!saved) return fail(ErrorKind::Internal, "The note PDF could not be saved: " + saved.error().message);
    crumb("unpack: encoded");

    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (ec) return fail(ErrorKind::Io, "Could not create " + target.string() + ": " + ec.message());
    for (const std::string& name : order) {
      if (name == "pdf.json") continue;
      Result<void> w;
      if (auto k = kept.find(name); k != kept.end()) {
        w = writeInside(target, name, k->second);
      } else {
        const Archive::Entry& e = archive->entries()[last[name]];
        w = writeInside(target, name, [&](const auto& put) { return archive->inflate(e, put); });
      }
      if (!w) return propagate(w);
    }
    // Written: the archive's bytes are not needed again.
    archive.reset();
    zipBytes.reset();
    const std::string_view pdfBytes(reinterpret_cast<const char*>(saved->data()), saved->size());
    if (auto w = writeInside(target, "source/note.pdf", pdfBytes); !w) return propagate(w);
    if (!foreign)
      if (auto w = writeInside(target, "source/note.pdf.adopted", ""); !w) return propagate(w);

    if (depth >= kMaxDepth) return true;
    for (const auto& a : info->attachments) {
      if (!a.folder || !a.file || !safeRelative(*a.folder) || a.folder->find('/') != std::string::npos) continue;
      auto file = attached.find(*a.file);
      if (file == attached.end()) continue;
      // A name listed twice is unpacked once per member, as before: the bytes are moved into the
      // document only for the last member that names them.
      bool last = true;
      for (auto b = &a + 1; b != info->attachments.data() + info->attachments.size(); ++b)
        if (b->file == a.file) last = false;
      Bytes bytes = last ? std::move(file->second) : file->second;
      if (last) attached.erase(file);
      auto opened = await(onPdfWorker(worker, "_openOn", [](pdf::Session& s, Bytes& b) {
        return s.openBytes(std::move(b));
      }, std::move(bytes)));
      if (!opened) continue;
      const int inner = *opened;
      auto result = unpack(worker, inner, target / ".attachments" / *a.folder, depth + 1);
      await(onPdfWorker(worker, "_closeOn", [](pdf::Session& s, const int& h) { s.close(h); }, inner));
      if (!result) return result;  // an error while writing goes on; "no note" is dropped
    }
    return true;
  } catch (const std::exception& e) {
    return fail(ErrorKind::Internal, std::string("Unpacking failed: ") + e.what());
  }
}

Result<bool> unpackNote(pdf::Worker& worker, const std::filesystem::path& pdfPath,
                        const std::filesystem::path& target) {
  crumb("unpack " + pdfPath.string());
  auto opened = await(onPdfWorker(worker, "_openOn", [](pdf::Session& s, const std::string& p) {
    return s.open(p);
  }, pdfPath.string()));
  if (!opened) {
    // A locked or unreadable file, or one behind a password, is not "no note": say so.
    if (opened.error().kind == pdf::ErrorKind::Password) return fail(ErrorKind::Password, "The PDF is protected by a password.");
    return false;
  }
  const int handle = *opened;
  Result<bool> result = false;
  try {
    result = unpack(worker, handle, target);
  } catch (const std::exception& e) {
    result = fail(ErrorKind::Internal, std::string("Unpacking failed: ") + e.what());
  }
  await(onPdfWorker(worker, "_closeOn", [](pdf::Session& s, const int& h) { s.close(h); }, handle));
  return result;
}

}  // namespace vellumor::notes
