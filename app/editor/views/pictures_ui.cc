/*
 * Draws the pictures of a page and brings new picture files into the note. Painting asks a
 * per-editor store for each decoded image; the first request starts a background read and decode,
 * a placeholder is drawn meanwhile, and the finished image triggers a repaint. Adding a picture
 * checks the file and copies it into the note's assets on the same io service, then commits it to
 * the page and chooses it. Both completions test the editor's alive flag before they touch
 * anything of the page.
 */
#include "editor/pictures_ui.h"
#include "editor/pen_input.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "base/swap_file.h"
#include "detail/features.h"
#include "editor/ink_page.h"
#include "editor/picture_place.h"
#include "notes/document.h"
#include "shell/os_adapters.h"
#include "toolkit/canvas.h"

namespace vellumor::editor {

namespace {

constexpr toolkit::Color kPlaceholder{0xFFF3F5F7};
constexpr toolkit::Color kChosenLine{0xFF4F7CF7};
// Files past this are not read at all.
constexpr std::uintmax_t kMaxPictureBytes = 64u << 20;

// Gives nothing when the size can't be queried, the file is over the limit or it can't be opened.
// The size is tested before any byte is loaded; a file of exactly 64 MiB still passes.
std::optional<std::string> readSmallFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxPictureBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) return std::nullopt;
  return bytes;
}

}  // namespace

// Decoded pictures of one editor, by source path; the editor holds it.
class detail::PictureStore {
 public:
  explicit PictureStore(InkPage& page) : page_(page) {}

  // Returns a pointer into images_, or null while there is nothing to draw. Later inserts leave it
  // valid, since std::map does not move its entries.
  const toolkit::Image* get(const std::string& source) {
    auto it = images_.find(source);
    if (it != images_.end()) return it->second.isNull() ? nullptr : &it->second;
    // The empty entry goes in before the job starts, so the repaints that follow find it and don't
    // queue the same file again. A failed decode leaves it in place, so that source is not
    // retried.
    images_[source] = toolkit::Image();  // decoding (or failed): the placeholder shows
    InkPageState& s = page_.state();
    if (!s.note().dir() || !s.services().io) return nullptr;
    const auto file = assetFile(*s.note().dir(), source);
    if (!file) return nullptr;  // outside the note's assets: never read
    auto out = std::make_shared<toolkit::Image>();
    // The first job holds only the path and the shared result, never the store; images_ is changed
    // in the completion alone.
    s.services().io->run(
        [file = *file, out] {
          const auto bytes = readSmallFile(file);
          if (!bytes) return;
          const auto size = imageHeaderSize(*bytes);
          if (!size) return;
          const auto [w, h] = decodeSize(size->first, size->second);
          std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
          if (auto img = toolkit::Image::decode(span, w, h)) *out = std::move(*img);
        },
        [this, alive = s.alive(), source, out] {
          if (!*alive || out->isNull()) return;
          images_[source] = std::move(*out);
          page_.markNeedsPaint();
        });
    return nullptr;
  }

 private:
  InkPage& page_;
  std::map<std::string, toolkit::Image> images_;
};

namespace {

using detail::PictureStore;

PictureStore* storeOf(const InkPage& page) { return page.features().pictures.get(); }

void problem(InkPageState& s, const std::string& details) {
  if (s.services().problem) s.services().problem("This picture could not be opened", "Try a PNG or JPG picture.", details);
}

}  // namespace

// A repeated call keeps the existing store and the images it has decoded.
void attachPictures(InkPage& page) {
  if (!storeOf(page)) page.features().pictures = std::make_shared<PictureStore>(page);
}

void paintPictures(InkPage& page, toolkit::Canvas& canvas, const Pg& pg) {
  // Pictures the lasso has lifted are drawn by its drag preview instead.
  const PenInput* pen = page.pen();
  // An empty filter means that every picture is shown.
  if (!pen || pen->lassoHidden().empty()) return paintPictures(page, canvas, pg, {});
  paintPictures(page, canvas, pg, [pen](const std::string& id) { return !pen->lassoHidden().count(id); });
}

void paintPictures(InkPage& page, toolkit::Canvas& canvas, const Pg& pg,
                   const std::function<bool(const std::string& id)>& show) {
  const auto& pictures = pg.doc().pictures();
  if (pictures.empty()) return;
  PictureStore* store = storeOf(page);
  // Dividing by the scale keeps the frame and handle the same size on screen at any zoom: at scale
  // 2, u is 0.5, so a 2 * u line is 1 page unit, or 2 pixels.
  const double u = 1 / std::max(1e-6, page.state().column().scale());  // one screen pixel
  for (const notes::Picture& p : pictures) {
    if (show && !show(p.id)) continue;
    // During a drag this is the live rectangle, so the picture follows the pointer before anything
    // is committed.
    const PictureLook look = pictureLook(page, pg, p);
    const toolkit::Rect r{look.rect.left, look.rect.top, look.rect.width(), look.rect.height()};
    const toolkit::Image* img = store ? store->get(p.source) : nullptr;
    if (img) canvas.drawImage(*img, r, toolkit::ImageQuality::High);
    else canvas.drawRect(r, toolkit::Paint::fill(kPlaceholder));
    if (look.chosen) {
      // The stroke is centred one pixel outside the picture and is two wide, so its inner edge
      // just meets the picture's edge.
      canvas.drawRect({r.x - u, r.y - u, r.width + 2 * u, r.height + 2 * u}, toolkit::Paint::stroke(kChosenLine, 2 * u));
      const toolkit::Point corner{r.right(), r.bottom()};
      canvas.drawCircle(corner, 7 * u, toolkit::Paint::fill(toolkit::Color{0xFFFFFFFF}));
      canvas.drawCircle(corner, 7 * u, toolkit::Paint::stroke(kChosenLine, 2 * u));
    }
  }
}

void pickPicture(InkPage& page) {
  InkPageState& s = page.state();
  if (!s.loaded() || s.loadFailed() || !s.note().dir()) return;
  shell::choosePicture([&page, alive = s.alive()](std::optional<std::string> path) {
    if (!*alive || !path) return;
    addPictureFile(page, *path);
  });
}

void addPictureFile(InkPage& page, const std::filesystem::path& file) {
  InkPageState& s = page.state();
  if (!s.note().dir() || !s.services().io) return;
  const auto ext = pictureExtension(file);
  if (!ext) return problem(s, "Not a picture file: " + file.filename().string());
  const PgRef target = s.column().target();
  if (!target) return;
  struct Outcome {
    std::optional<std::pair<int, int>> size;
    std::string source, error;
  };
  // Shared by both jobs, so it outlives this call. A set size means success; otherwise error says
  // why.
  auto out = std::make_shared<Outcome>();
  const std::filesystem::path dir = *s.note().dir();
  // A fresh id names the copy, so adding the same file twice gives two separate assets.
  out->source = assetSource(notes::newId(), *ext);
  s.services().io->run(
      [file, dir, out] {
        const auto bytes = readSmallFile(file);
        if (!bytes) {
          out->error = "The file could not be read: " + file.string();
          return;
        }
        out->size = imageHeaderSize(*bytes);
        if (!out->size) {
          out->error = "Not a picture this app can read: " + file.filename().string();
          return;
        }
        const auto dest = assetFile(dir, out->source);
        auto written = dest ? base::SwapFile::write(*dest, *bytes, base::SwapFile::Folders::Create)
                            : base::Result<void>(base::fail(base::ErrorKind::Internal, "No place for the picture."));
        if (!written) {
          out->error = written.error().message;
          // Clearing the size makes the completion report the failed write instead of placing a
          // picture.
          out->size.reset();
        }
      },
      [&page, alive = s.alive(), weak = std::weak_ptr<Pg>(target), out] {
        if (!*alive) return;
        InkPageState& st = page.state();
        if (!out->size) return problem(st, out->error);
        // The page it was meant for may have gone or stopped being the target meanwhile.
        const PgRef pg = weak.lock();
        if (!pg || st.column().target() != pg) return;
        const PictureSize size = placedSize(out->size->first, out->size->second, pg->isPdf());
        // Centres the picture in the view, in page coordinates. With a view height of 800, offset
        // -1000, scale 2, page top 500 and picture height 200: (400 + 1000) / 2 - 500 - 100 = 100.
        double top = (st.column().viewport().height / 2 - st.column().offset().y) / st.column().scale() - pg->top + (pg->isSide() ? pg->sideScroll : 0) -
                     size.height / 2;
        if (!pg->isPdf()) {
          const double textEnd = pg->textHeight > 0 ? pg->textHeight - pg->trailingBlank + 80 : 0;
          // Keeps the picture from landing far below the content: with textHeight 300,
          // trailingBlank 40 and a document bottom of 200, top is at most 348.
          top = std::min(top, std::max(pg->doc().bottom(), textEnd) + 8);
        }
        // Applied last, so this minimum wins over both the centring and the cap.
        top = std::max(top, 16.0);
        std::vector<notes::Picture> pictures = pg->doc().pictures();
        const std::string id = notes::newId();
        const double left = pictureLeft(size.width);
        pictures.push_back({id, out->source, {left, top, left + size.width, top + size.height}});
        st.journal().commit(pg->doc().withPictures(std::move(pictures)));
        st.column().work(pg);
        choosePictureById(page, pg, id);
        page.markNeedsPaint();
      });
}

}  // namespace vellumor::editor
