// The file side of taking over other programs' annotations: the note's ink files and layer
// pictures gain what was taken, the source PDF loses it, and the marker records the take-over.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "detail/file_io.h"
#include "pdf/result.h"
#include "pdf/save_compact.h"
#include "base/swap_file.h"
#include "stamps.h"
#include "take_over.h"
#include "toolkit/canvas.h"
#include "unpack.h"

namespace vellumor::notes {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Largest width and height of a merged layer. At four bytes a pixel, a full square of this size
// takes 256 MiB.
constexpr int kMaxLayerSide = 8192;

// Names a file that belongs to an ink file: "p1.ink.json" with ".layer.png" gives "p1.layer.png".
// The 9 is the length of ".ink.json".
std::string replaceInk(const std::string& ink, std::string_view with) {
  std::string s = ink;
  if (auto at = s.find(".ink.json"); at != std::string::npos) s.replace(at, 9, with);
  return s;
}

Unexpected<Error> ioError(const std::string& what) { return fail(ErrorKind::Io, what + ": " + std::strerror(errno)); }

// Writes and flushes a file that is swapped in later.
Result<void> writeFlushed(const fs::path& path, std::string_view bytes) {
  // O_NOFOLLOW makes the open fail if the path is a symbolic link, so the bytes cannot land in
  // some other file. A leftover from an earlier run is emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return ioError("Could not write " + path.string());
  std::size_t done = 0;
  // write may accept fewer bytes than offered, so the loop goes on from where it stopped.
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure; retrying it could loop forever.
    if (w <= 0) {
      // The message is built before close, which may change errno.
      auto e = ioError("Could not write " + path.string());
      ::close(fd);
      return e;
    }
    done += static_cast<std::size_t>(w);
  }
  // The data must be on disk before the rename, or a crash could leave the new name on an
  // incomplete file. The result is held so that the descriptor is closed either way.
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return ioError("Could not write " + path.string());
  return {};
}

// Files changed by one take-over and what they held before (none: they did not exist).
class Undo {
 public:
  // Must run before the file is changed. A second call for the same path does nothing, as it would
  // record content this take-over has already written.
  Result<void> keep(const fs::path& path) {
    for (const auto& [p, _] : old_)
      if (p == path) return {};
    auto bytes = detail::readWholeFile(path);
    if (!bytes) return propagate(bytes);
    old_.emplace_back(path, std::move(*bytes));
    return {};
  }
  // Puts the files back in reverse order: old content is rewritten, and files that did not exist
  // are removed. Errors are ignored so that one failure does not stop the rest.
  void rollBack() {
    for (auto it = old_.rbegin(); it != old_.rend(); ++it) {
      if (it->second) {
        // The failure that started the roll-back is the one reported; this is all that can be put back.
        base::bestEffort(base::SwapFile::write(it->first, *it->second));
      } else {
        std::error_code ec;
        fs::remove(it->first, ec);
      }
    }
  }

 private:
  std::vector<std::pair<fs::path, std::optional<std::string>>> old_;
};

template <class T>
T await(std::future<T> f) {
  // Blocks the calling thread. An exception thrown in the worker's task is thrown again here,
  // which is what the catch in importPdfAnnotations relies on.
  return f.get();
}

// A view of pixels together with their place on the page. It owns nothing, so the pixels must
// outlive the drawOver call.
struct Raster {
  int width = 0, height = 0;
  const std::uint8_t* data = nullptr;  // premultiplied BGRA
  std::size_t stride = 0;
  Rect rect;
};

// Draws `src` over the target raster (premultiplied source-over, nearest sample).
void drawOver(std::vector<std::uint8_t>& dst, int w, int h, const Rect& at, const Raster& src) {
  // Also keeps the divisions below from dividing by zero.
  if (src.width <= 0 || src.height <= 0 || src.rect.width() <= 0 || src.rect.height() <= 0) return;
  for (int y = 0; y < h; ++y) {
    // Takes the centre of the target row to page units, and the next line takes that to a source
    // row. With a target from 0 to 100 in 50 rows, row 10 lies at 21; a source from 20 to 60 with
    // 80 rows then gives row 2.
    const double v = at.top + (y + 0.5) * at.height() / h;
    const double sy = (v - src.rect.top) / src.rect.height() * src.height;
    // Target pixels outside the source keep what they had.
    if (sy < 0 || sy >= src.height) continue;
    const std::uint8_t* row = src.data + static_cast<std::size_t>(sy) * src.stride;
    for (int x = 0; x < w; ++x) {
      const double u = at.left + (x + 0.5) * at.width() / w;
      const double sx = (u - src.rect.left) / src.rect.width() * src.width;
      if (sx < 0 || sx >= src.width) continue;
      const std::uint8_t* s = row + static_cast<std::size_t>(sx) * 4;
      std::uint8_t* d = dst.data() + (static_cast<std::size_t>(y) * w + x) * 4;
      const unsigned keep = 255 - s[3];
      // The source is premultiplied, so it is added as it stands and only the old value is scaled.
      // Source 64 at alpha 128 over 200 gives 64 + 100 = 164; the 127 rounds to nearest.
      for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>(s[c] + (d[c] * keep + 127) / 255);
    }
  }
}

// Reads the place saveLayer wrote, as left, top, right, bottom. Broken JSON, a missing key or a
// wrong shape gives an empty result instead of an exception.
std::optional<Rect> rectFrom(const std::string& text) {
  try {
    const Json j = Json::parse(text);
    const Json& r = j.at("rect");
    if (!r.is_array() || r.size() != 4) return std::nullopt;
    for (const auto& v : r)
      if (!v.is_number()) return std::nullopt;
    return Rect{r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Opens the PDF on the worker, takes the annotations of the given pages and returns the changed
// PDF as bytes. The file itself is not written here. The result has three forms: an error, an
// empty optional when nothing was taken, or the bytes with the taken annotations by page.
Result<std::optional<std::pair<Bytes, std::map<int, ImportedAnnots>>>> importPdfAnnotations(
    pdf::Worker& worker, const std::vector<int>& indexes, const fs::path& path) {
  auto opened = await(onPdfWorker(worker, "_openOn", [](pdf::Session& s, const std::string& p)
                                   -> pdf::Result<std::pair<int, int>> {
    auto h = s.open(p);
    if (!h) return pdf::propagate(h);
    return std::pair<int, int>{*h, s.document(*h)->pageCount()};
  }, path.string()));
  if (!opened) return propagate(opened);
  const int handle = opened->first;
  const int count = opened->second;
  // The handle stays open on the worker between tasks, so every way out after a successful open
  // has to call this.
  auto close = [&] { await(onPdfWorker(worker, "_closeOn", [](pdf::Session& s, const int& h) { s.close(h); }, handle)); };
  try {
    auto taken = await(onPdfWorker(worker, "_takeAll", &takeAll, TakeRequest{handle, count, indexes}));
    if (taken.empty()) {
      close();
      return std::optional<std::pair<Bytes, std::map<int, ImportedAnnots>>>{};
    }
    // The save must come after takeAll and before the close, since the removals exist only in the
    // open document.
    auto saved = await(onPdfWorker(worker, "_saveOn", [](pdf::Session& s, const int& h) {
      // Compact: the taken annotations' appearances and a removed overlay leave the file too.
      return pdf::saveCompactToBytes(documentOf(s, h));
    }, handle));
    close();
    // Checked after the close, so a failed save does not leave the document open.
    if (!saved) return propagate(saved);
    return std::make_optional(std::make_pair(std::move(*saved), std::move(taken)));
  } catch (const std::exception& e) {
    close();
    return fail(ErrorKind::Internal, std::string("The annotations could not be taken over: ") + e.what());
  }
}

// Writes the overlay as the page's layer picture, plus a JSON file with its place. If the page
// already has a layer, the two are merged into one picture.
Result<void> saveLayer(const fs::path& folder, const PageEntry& entry, const OverlayImage& overlay) {
  if (!entry.ink) return fail(ErrorKind::Format, "The page has no ink file.");
  const fs::path png = folder / replaceInk(*entry.ink, ".layer.png");
  const fs::path info = folder / replaceInk(*entry.ink, ".layer.json");
  if (overlay.width <= 0 || overlay.height <= 0 ||
      overlay.pixels.size() < static_cast<std::size_t>(overlay.width) * overlay.height * 4)
    return fail(ErrorKind::Internal, "The overlay picture is empty.");

  // These four describe what will be written. They start as the new overlay alone and are replaced
  // together if there is an older layer.
  Rect rect = overlay.rect;
  int width = overlay.width, height = overlay.height;
  std::vector<std::uint8_t> pixels = overlay.pixels;
  auto oldPng = detail::readWholeFile(png);
  if (!oldPng) return propagate(oldPng);
  if (*oldPng) {
    // The layer there stays under the new picture, both on the union of their places.
    auto oldInfo = detail::readWholeFile(info);
    if (!oldInfo) return propagate(oldInfo);
    const auto oldRect = *oldInfo ? rectFrom(**oldInfo) : std::nullopt;
    const auto& raw = **oldPng;
    // One above the pixel cap is not decoded (nothing to decode reads as a damaged picture).
    const std::size_t decoded = layerPngWithinCap(raw) ? raw.size() : 0;
    auto old = toolkit::Image::decode({reinterpret_cast<const std::uint8_t*>(raw.data()), decoded});
    // A layer that cannot be read or placed stops the save, as writing over it would lose what it
    // holds.
    if (!oldRect || !old || old->isNull())
      return fail(ErrorKind::Format, "The page's layer picture could not be read; it was left as it is.");
    const Rect u{std::min(rect.left, oldRect->left), std::min(rect.top, oldRect->top),
                 std::max(rect.right, oldRect->right), std::max(rect.bottom, oldRect->bottom)};
    // The new overlay sets the pixel density and the old layer is resampled to it. At 2000 pixels
    // over 500 units the density is 4, so a union 600 wide gets 2400 pixels.
    double perX = rect.width() > 0 ? overlay.width / rect.width() : 1;
    double perY = rect.height() > 0 ? overlay.height / rect.height() : 1;
    // Lowers the density if the union would grow past the limit: 3000 units at 4 would need 12000
    // pixels, so about 2.73 is used. The tiny minimum avoids a division by zero.
    perX = std::min(perX, kMaxLayerSide / std::max(u.width(), 1e-9));
    perY = std::min(perY, kMaxLayerSide / std::max(u.height(), 1e-9));
    const int w = std::clamp(static_cast<int>(std::ceil(u.width() * perX)), 1, kMaxLayerSide);
    const int h = std::clamp(static_cast<int>(std::ceil(u.height() * perY)), 1, kMaxLayerSide);
    // All zeros is fully transparent, so places neither picture covers stay clear.
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(w) * h * 4, 0);
    // The order matters: the old layer goes in first and the new overlay is blended on top.
    drawOver(merged, w, h, u, {old->width(), old->height(), old->data(), static_cast<std::size_t>(old->stride()), *oldRect});
    drawOver(merged, w, h, u,
             {overlay.width, overlay.height, overlay.pixels.data(), static_cast<std::size_t>(overlay.width) * 4, rect});
    pixels = std::move(merged);
    width = w;
    height = h;
    rect = u;
  }
  auto image = toolkit::Image::fromBgraPremultiplied(pixels, width, height);
  if (!image) return fail(ErrorKind::Internal, "The layer picture could not be made.");
  auto encoded = image->encodePng();
  if (!encoded) return fail(ErrorKind::Internal, "The layer picture could not be encoded.");
  std::error_code ec;
  fs::create_directories(png.parent_path(), ec);
  if (ec) return fail(ErrorKind::Io, "Could not create " + png.parent_path().string() + ": " + ec.message());
  // Picture and place are two separate swaps. A caller that needs both or neither must keep both
  // files beforehand, as adoptAnnotations does.
  if (auto w = base::SwapFile::write(png, {reinterpret_cast<const char*>(encoded->data()), encoded->size()}); !w) return w;
  const Json j = {{"rect", {rect.left, rect.top, rect.right, rect.bottom}}};
  return base::SwapFile::write(info, j.dump());
}

// Takes over one source PDF: new PDF to a twin file, then the note files, then the rename. True
// means all of it was applied. A failed import or a rolled-back attempt gives false, the same as
// nothing to take; an error is returned just for the marker.
Result<bool> adoptAnnotations(pdf::Worker& worker, const fs::path& folder, const std::string& source,
                              const std::map<int, PageEntry>& pages) {
  const fs::path path = folder / source;
  fs::path marker = path;
  marker += ".adopted";
  bool outcome = false;
  std::vector<int> indexes;
  for (const auto& [index, _] : pages) indexes.push_back(index);
  auto result = importPdfAnnotations(worker, indexes, path);
  if (result && *result) {
    const Bytes& bytes = (*result)->first;
    const std::map<int, ImportedAnnots>& taken = (*result)->second;
    // The twin lies beside the source, so swapping it in is a rename within one folder.
    fs::path tmp = path;
    tmp += ".tmp";
    Undo undo;
    auto apply = [&]() -> Result<void> {
      // The new PDF is on disk before any note file changes, so only the rename can fail later.
      if (auto w = writeFlushed(tmp, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}); !w) return w;
      for (const auto& [index, got] : taken) {
        auto entry = pages.find(index);
        if (entry == pages.end()) continue;
        if (got.overlay) {
          if (!entry->second.ink) return fail(ErrorKind::Format, "The page has no ink file.");
          // Both names are recorded before saveLayer writes either.
          for (const char* end : {".layer.png", ".layer.json"})
            if (auto k = undo.keep(folder / replaceInk(*entry->second.ink, end)); !k) return k;
          if (auto s = saveLayer(folder, entry->second, *got.overlay); !s) return s;
        }
        // A page that gave just an overlay or formula stamps needs no change to its ink file.
        if (got.strokes.empty() && got.boxes.empty() && got.highlights.empty()) continue;
        auto files = NoteFiles::of(folder, entry->second);
        if (!files) return propagate(files);
        // Recorded before the save below, together with the markdown file if the page has one.
        if (auto k = undo.keep(files->inkFile()); !k) return k;
        if (files->markdownFile())
          if (auto k = undo.keep(*files->markdownFile()); !k) return k;
        auto loaded = files->load();
        if (!loaded) return propagate(loaded);
        const Doc& d = *loaded;
        // Existing items come first and the taken ones follow, so nothing already in the note is
        // replaced.
        auto joined = [](const auto& a, const auto& b) {
          using T = typename std::decay_t<decltype(a)>::value_type;
          std::vector<T> v(a.begin(), a.end());
          v.insert(v.end(), b.begin(), b.end());
          return Doc::listOf(std::move(v));
        };
        // Cuts and pictures are passed on as they are, since a take-over adds none.
        const Doc next(joined(d.strokes(), got.strokes), joined(d.texts(), got.boxes),
                       joined(d.highlights(), got.highlights), d.cutList(), d.pictureList());
        if (auto s = files->save(next); !s) return s;
      }
      // The rename comes last. Until then the source PDF still holds its annotations, so undoing
      // the note files is enough to get back to the start.
      return base::SwapFile::swapFor(tmp, path);
    };
    if (auto applied = apply(); applied) {
      outcome = true;
    } else {
      undo.rollBack();
      std::error_code ec;
      // A failed swap leaves the twin in place, so it is cleared here.
      fs::remove(tmp, ec);
    }
  }
  // Written whatever the outcome, so adoptNoteAnnotations does not try this source again after a
  // failure either.
  if (auto m = base::SwapFile::write(marker, "1"); !m) return propagate(m);
  return outcome;
}

// Groups the note's PDF pages by source file and takes over each source that has no marker yet.
// Sources therefore run once, however many pages use them.
Result<void> adoptNoteAnnotations(pdf::Worker& worker, const fs::path& folder, const Manifest& manifest) {
  // Keeps the order in which the sources first appear in the manifest; the map alone would sort
  // them by name.
  std::vector<std::string> order;
  std::map<std::string, std::map<int, PageEntry>> groups;
  for (const PageEntry& e : manifest.pages) {
    if (e.kind != PageKind::pdf || !e.src || !e.index) continue;
    // The source must pass the path check before it is joined to the folder, and the index must
    // fit an int before the cast below.
    if (!safeRelative(*e.src) || *e.index < 0 || *e.index > std::numeric_limits<int>::max()) continue;
    auto [it, fresh] = groups.try_emplace(*e.src);
    if (fresh) order.push_back(*e.src);
    // If two manifest pages show the same source page, the later one receives its annotations.
    it->second.insert_or_assign(static_cast<int>(*e.index), e);
  }
  for (const std::string& source : order) {
    fs::path marker = folder / source;
    marker += ".adopted";
    if (detail::statOf(marker, false).exists) continue;
    // A result of false does not stop the loop; the next source is still tried. Only an error,
    // from writing the marker, ends it.
    if (auto r = adoptAnnotations(worker, folder, source, groups[source]); !r) return propagate(r);
  }
  return {};
}

}  // namespace vellumor::notes
