// Raster layers of PDF pages (read when a page comes near) and importing a PDF as pages.
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>

#include "detail/state_detail.h"
#include "editor/page_tools.h"
#include "notes/stamps.h"
#include "shell/loop.h"

namespace vellumor::editor {

namespace {

// Filled by the file work and read afterwards on the UI thread. Both fields are set together at
// the very end of readLayer, so a present image means a present rect.
struct LayerRead {
  std::optional<toolkit::Image> image;
  std::optional<toolkit::Rect> rect;
};

// Blocking. Pictures above the caps are never decoded.
void readLayer(LayerRead& out, const fs::path& png, const fs::path& info) {
  std::error_code ec;
  // Each early return leaves the result empty, which the caller takes as no layer.
  const auto size = fs::file_size(png, ec);
  if (ec || size == 0 || size > kMaxLayerBytes) return;
  std::ifstream in(png, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // A file that grew or shrank between the size check and the read is refused.
  if (bytes.size() != size) return;
  // The dimensions are taken before decoding, and the product is formed in 64 bits: 70000 by 70000
  // is 4.9 billion, more than 32 bits hold.
  if (auto dims = pngSize(bytes); !dims || static_cast<std::int64_t>(dims->first) * dims->second > kMaxLayerPixels ||
                                   dims->first == 0 || dims->second == 0)
    return;
  std::ifstream j(info);
  if (!j) return;
  std::string text((std::istreambuf_iterator<char>(j)), {});
  if (text.size() > (1u << 20)) return;
  auto rect = layerRectOf(text);
  if (!rect) return;
  auto img = toolkit::Image::decode(bytes);
  if (!img) return;
  out.image = *img;
  out.rect = rect;
}

bool looksLikePdf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The marker may stand anywhere in the first 1024 bytes, not just at the start. A shorter file
  // is searched up to what was read, and one that can't be opened yields an empty view and so
  // false.
  char head[1024] = {};
  in.read(head, sizeof head);
  const std::string_view h(head, static_cast<std::size_t>(in.gcount()));
  return h.find("%PDF-") != std::string_view::npos;
}

}  // namespace

void PdfPictures::loadLayer(const PgRef& pg) {
  InkPageState& s = state_;
  if (!s.note().dir() || !pg->entry) return;
  PageImages& im = of(*pg);
  // A layer already held is kept, and a read under way is not started twice.
  if (!im.layer.isNull() || im.layerLoading) return;
  auto png = layerPng(*s.note().dir(), *pg->entry);
  auto info = layerInfo(*s.note().dir(), *pg->entry);
  if (!png || !info) return;
  im.layerLoading = true;
  auto read = std::make_shared<LayerRead>();
  // The work gets only paths; the page is touched again on the UI thread, held by its owner.
  s.services().io->run([read, png = *png, info = *info] { readLayer(*read, png, info); },
                       [this, alive = s.alive(), pg, read, token = s.busyToken()] {
                         // The flag is tested before any member is used, since the owner may be
                         // gone by the time the read ends.
                         if (!*alive) return;
                         PageImages& im = of(*pg);
                         im.layerLoading = false;
                         // layerLoading is cleared before this return, so a page that went out of
                         // range or failed to load can be tried again by a later call.
                         if (!read->image || !pg->near) return;
                         const std::vector<std::uint8_t> rgba = read->image->toRgba();
                         LayerGrid g = layerGrid(rgba.data(), read->image->width(), read->image->height());
                         im.layer = *read->image;
                         im.layerRect = *read->rect;
                         // layerWith reuses a bake as long as the cuts match, so a bake of an
                         // earlier layer has to go when the layer is replaced.
                         im.bakedLayer = {};
                         im.bakedCuts.reset();
                         im.layerPixels = std::move(g.cells);
                         im.layerW = g.w;
                         im.layerH = g.h;
                         ++pg->inkTick;
                         state_.changed();
                       });
}

// Dereferenced without a check, as is the folder in dir(); importPdf tests both before it starts
// any work.
notes::PdfPages& PdfImport::pdf() const { return *state_.services().pdf; }

const fs::path& PdfImport::dir() const { return *state_.note().dir(); }

void PdfImport::importPdf(const fs::path& file, int after, std::function<void(std::string)> done) {
  auto report = [done](const std::string& e) {
    if (done) done(e);
  };
  if (!state_.note().dir() || state_.loadFailed() || !state_.loaded() || !state_.services().pdf)
    return report("The note is not ready yet.");
  // The path is kept relative to the note folder. A new id for each import gives the same PDF,
  // imported twice, two separate copies.
  const std::string src = "source/" + PageEntry::newId() + ".pdf";
  const fs::path target = dir() / src;
  // Shared by both halves of the job: the file work writes it, and the answer on the UI thread
  // reads it once that work is done.
  auto error = std::make_shared<std::string>();
  state_.services().io->run(
      [file, target, error] {
        std::error_code ec;
        if (!looksLikePdf(file)) {
          *error = "The file is not a PDF.";
          return;
        }
        fs::create_directories(target.parent_path(), ec);
        // The copy is made under a temporary name and then renamed, so the final name never stands
        // for a half-written file. Each step runs only if ec is still clear, so the first failure
        // is the one reported.
        const fs::path tmp = target.string() + ".tmp";
        if (!ec) fs::copy_file(file, tmp, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(tmp, target, ec);
        if (ec) *error = ec.message();
      },
      [this, alive = state_.alive(), error, target, src, after, report, token = state_.busyToken()] {
        if (!*alive) return;
        if (!error->empty()) return report(*error);
        // Open once to count the pages, take over what other programs drew into the PDF, then
        // open the rewritten copy for good.
        pdf().open(target, [this, alive, src, after, report, token](notes::Result<notes::PdfDocInfo> first) {
          if (!*alive) return;
          // A PDF that opens but has no pages still has a handle, which must be closed before
          // giving up.
          if (!first || first->pages.empty()) {
            if (first) pdf().close(first->handle);
            return report(first ? "The PDF has no pages." : first.error().message);
          }
          // The first handle is closed before the file is rewritten; the page list in first stays
          // readable.
          pdf().close(first->handle);
          // The entries are kept twice: in page order for the later callbacks, and by zero-based
          // page index in the map that is handed over to adoptAnnotations.
          auto entries = std::make_shared<std::vector<PageEntry>>();
          std::map<int, PageEntry> byIndex;
          for (std::size_t i = 0; i < first->pages.size(); ++i) {
            entries->push_back(PageEntry::pdfPage(src, static_cast<std::int64_t>(i)));
            byIndex.emplace(static_cast<int>(i), entries->back());
          }
          pdf().adoptAnnotations(dir(), src, std::move(byIndex),
                                 [this, alive, src, after, report, entries, token](notes::Result<bool> adopted) {
            if (!*alive) return;
            // A failed take-over leaves the copy as it was: its marks still show from the PDF.
            const bool took = adopted && *adopted;
            pdf().open(dir() / src, [this, alive, src, after, report, entries, took,
                                      token](notes::Result<notes::PdfDocInfo> r) {
              if (!*alive) {
                if (r) pdf().close(r->handle);
                return;
              }
              // Pages and entries are paired by index in addImported, so their counts must match.
              if (!r || r->pages.size() != entries->size()) {
                if (r) pdf().close(r->handle);
                return report(r ? "The PDF changed while it was read." : r.error().message);
              }
              // The group is owned by the column through a pointer of its own, so this reference
              // stays good when further groups are added.
              const std::vector<PgRef>& group = addImported(src, *r, *entries, after);
              if (took) readTakenOver(group, report);
              else report("");
            });
          });
        });
      });
}

const std::vector<PgRef>& PdfImport::addImported(const std::string& src, const notes::PdfDocInfo& info,
                               const std::vector<PageEntry>& entries, int after) {
  // Registers the PDF as already open under its path, so the pages can share the handle in info.
  // There must be at least one page, and an entry for each.
  auto doc = std::make_shared<OpenPdf>();
  doc->pending = false;
  doc->open = true;
  doc->info = info;
  state_.pictures().document(src) = doc;
  std::vector<PgRef>* group = state_.column().newGroup();
  for (std::size_t i = 0; i < info.pages.size(); ++i) {
    auto pg = std::make_shared<Pg>(entries[i]);
    if (auto f = notes::NoteFiles::of(dir(), entries[i], state_.sheet())) pg->files = *f;
    const auto& size = info.pages[i];
    // A width or height that is not positive is replaced, which also keeps the division below from
    // dividing by zero.
    pg->pdfPage = PdfPageRef{info.handle, static_cast<int>(i), size.width > 0 ? size.width : 612,
                             size.height > 0 ? size.height : 792};
    // Scales the page to the column's width of 720: 612 by 792 gives a height of about 931.8.
    pg->fixedHeight = pg->pdfPage->height * 720 / pg->pdfPage->width;
    pg->group = group;
    group->push_back(pg);
  }
  // insert clamps the position and makes the first new page current; an after of -1 puts the pages
  // at the top.
  state_.column().insert(after + 1, *group);
  // The import makes one journal step, recorded on its first page; the others are tied to it
  // through the group pointer.
  state_.journal().record(JournalStep::addPage, group->front());
  state_.saver().writeManifest();
  state_.column().showPage(group->front());
  state_.column().viewChanged();
  return *group;
}

void PdfImport::readTakenOver(const std::vector<PgRef>& group, std::function<void(std::string)> report) {
  // The file work gets copies of the pages' files and entries and no page: the pages are the
  // UI thread's, which may change them meanwhile, and are held by the answer alone.
  struct Read {
    // One slot per page, in the order of the group, so the answer can match results to pages by
    // index.
    std::optional<notes::NoteFiles> files;
    std::optional<PageEntry> entry;
    std::optional<Doc> doc;
    bool hasLayer = false;
    std::string error;
  };
  auto reads = std::make_shared<std::vector<Read>>();
  for (const PgRef& pg : group) reads->push_back(Read{pg->files, pg->entry, std::nullopt, false, {}});
  // Copied here because dir() goes through the editor's state, which the file work must not touch.
  const fs::path folder = dir();
  state_.services().io->run(
      [reads, folder] {
        for (Read& r : *reads) {
          // A page without files or entry keeps its empty slot, so the indices still line up.
          if (!r.files || !r.entry) continue;
          if (auto png = layerPng(folder, *r.entry)) {
            std::error_code ec;
            r.hasLayer = fs::exists(*png, ec);
          }
          // A failed load is noted for its page and the rest are still read.
          auto d = r.files->load();
          if (d) r.doc = *d;
          else r.error = d.error().message;
        }
      },
      [this, alive = state_.alive(), reads, held = group, report, token = state_.busyToken()] {
        if (!*alive) return;
        std::string failed;
        for (std::size_t i = 0; i < held.size(); ++i) {
          Read& r = (*reads)[i];
          const PgRef& pg = held[i];
          pg->hasLayer = r.hasLayer;
          if (pg->near && r.hasLayer) state_.pictures().loadLayer(pg);
          // With several failures the last one is reported; the pages stay imported all the same.
          if (!r.error.empty()) failed = r.error;
          // Every Doc in the page's history gets the taken-over ink, not just the shown one, so
          // undoing a later stroke does not take that ink away.
          if (!r.doc) continue;
          // What was taken over goes under anything drawn on the page meanwhile.
          for (Doc& d : pg->docs) d = r.doc->plus(d);
          ++pg->inkTick;
        }
        state_.changed();
        report(failed);
      });
}

}  // namespace vellumor::editor

namespace vellumor::editor {

void PdfCopies::currentPdf(std::function<void(notes::Result<fs::path>)> done) {
  // Saving comes first, so the PDF is made from the note's current state.
  state_.saver().saveNow(false, [this, alive = state_.alive(), done = std::move(done)] {
    if (!*alive) return done(notes::fail(notes::ErrorKind::Cancelled, "The note was closed."));
    // A storePdf given by the host takes over entirely, and the packing below is not used.
    if (state_.args().storePdf) return state_.args().storePdf(done);
    if (!state_.note().dir() || !state_.services().pdf)
      return done(notes::fail(notes::ErrorKind::Io, "The note is not ready yet."));
    auto folder = pdfCopyFolder();
    if (!folder) return done(notes::fail(notes::ErrorKind::Io, "No private folder for the PDF copy."));
    const fs::path target = *folder / pdfFileName(state_.note().title());
    state_.services().pdf->packNote(*state_.note().dir(), target, [target, done](notes::Result<void> r) {
      if (!r) return done(notes::propagate(r));
      done(target);
    });
  });
}

void PdfCopies::withPdf(std::function<void(notes::Result<fs::path>)> action) {
  // Shared by the timer and the answer: the notice appears only if the PDF is still not there
  // after 700 ms, so quick cases show nothing.
  auto ready = std::make_shared<bool>(false);
  state_.services().loop->after(std::chrono::milliseconds(700), [this, alive = state_.alive(), ready] {
    if (*alive && !*ready && state_.services().notice) state_.services().notice("Getting the PDF ready\u2026");
  });
  currentPdf([ready, action = std::move(action), token = state_.busyToken()](notes::Result<fs::path> r) {
    *ready = true;
    action(std::move(r));
  });
}

const toolkit::Image& PageImages::layerWith(const Doc& d) {
  if (layer.isNull()) return layer;
  const Doc::List<notes::Stroke>& cuts = d.cutList();
  if (!cuts || cuts->empty()) return layer;
  // The bake is reused while the cut list equals the one it was made from.
  if (!bakedLayer.isNull() && bakedCuts == cuts) return bakedLayer;
  bakedLayer = {};  // the old bake goes before the new one is made
  // bakeLayer takes edges, whereas layerRect holds a corner and a size.
  const notes::Rect rect{layerRect.x, layerRect.y, layerRect.right(), layerRect.bottom()};
  bakedLayer = notes::bakeLayer(layer, rect, cuts->toVector());
  bakedCuts = cuts;
  // If baking fails, the uncut layer is shown, and the next call tries again because bakedLayer is
  // still null.
  return bakedLayer.isNull() ? layer : bakedLayer;
}

}  // namespace vellumor::editor
