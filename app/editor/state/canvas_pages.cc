// Canvas pages: a page that holds a map, shown as a preview card in the column and edited in
// the full-screen canvas editor. Map changes are no steps of the note's undo journal (the canvas
// editor keeps its own); each one rewrites the page's map file on the editor's file queue, so
// writes of one page never overlap and the closing save's barrier waits for them.
#include "editor/canvas_pages.h"

#include <algorithm>
#include <cmath>

#include "canvas/canvas_editor.h"
#include "canvas/canvas_file.h"
#include "canvas/canvas_paint.h"
#include "detail/state_detail.h"
#include "shell/design.h"
#include "shell/icons.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"
#include "toolkit/text.h"

namespace vellumor::editor {

using canvas::CanvasDoc;
using toolkit::Color;
using toolkit::Rect;

namespace {

constexpr double kMapHeight = 520;

bool anyUnloaded(const std::vector<PgRef>& pages) {
  return std::any_of(pages.begin(), pages.end(), [](const PgRef& p) { return !p->entry; });
}

}  // namespace

std::optional<fs::path> mapFile(const fs::path& folder, const PageEntry& entry) {
  if (entry.id.empty()) return std::nullopt;
  return confined(folder, "pages/" + entry.id + ".canvas");
}

std::shared_ptr<const CanvasDoc> readMap(const fs::path& folder, const PageEntry& entry) {
  auto path = mapFile(folder, entry);
  if (!path) return std::make_shared<const CanvasDoc>();
  return std::make_shared<const CanvasDoc>(canvas::readCanvasFile(*path).doc);
}

std::string mapTitle(const std::string& noteTitle) {
  const bool blank = std::all_of(noteTitle.begin(), noteTitle.end(),
                                 [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
  return blank ? "Canvas" : noteTitle;
}

void paintMapPreview(toolkit::Canvas& canvas, const CanvasDoc& doc, const Rect& box, std::uint32_t accent) {
  // Laid-out card texts survive between paints; the cache bounds itself.
  static canvas::TextCache texts;
  auto b = doc.bounds();
  if (!b) {
    toolkit::ParagraphStyle para;
    para.align = toolkit::TextAlign::Center;
    para.maxWidth = box.width;
    auto layout = toolkit::TextLayout::fromUtf8("Empty canvas", shell::Ds::label(), para);
    canvas.drawText(layout, {box.x, box.y + (box.height - layout.height()) / 2});
    return;
  }
  const canvas::CRect g{b->left - 24, b->top - 24, b->right + 24, b->bottom + 24};
  const double k = std::min(box.width / g.width(), box.height / g.height());
  if (!(k > 0) || !std::isfinite(k)) return;
  // No clip: a curve that bulges past the grown bounds still shows.
  canvas.save();
  canvas.translate(box.x + (box.width - g.width() * k) / 2, box.y + (box.height - g.height() * k) / 2);
  canvas.scale(k, k);
  canvas.translate(-g.left, -g.top);
  canvas::SceneInput scene;
  scene.doc = &doc;
  scene.accent = Color{accent};
  canvas::paintScene(canvas, scene, texts);
  canvas.restore();
}

void paintMapCard(toolkit::Canvas& canvas, const Pg& page, double height, std::uint32_t accent) {
  static const CanvasDoc empty;
  const CanvasDoc& doc = page.canvas ? *page.canvas : empty;
  paintMapPreview(canvas, doc, Rect{24, 24, 720 - 48, std::max(0.0, height - 24 - 72)}, accent);
  // The pill that says what a tap does, 20 above the bottom.
  auto label = toolkit::TextLayout::fromUtf8("Open canvas", shell::Ds::label(Color{accent}));
  toolkit::TextStyle iconStyle;
  iconStyle.family = shell::iconFamilyName(shell::IconFamily::Regular);
  iconStyle.size = 18;
  iconStyle.color = Color{accent};
  const toolkit::TextLayout icon(std::u16string(1, char16_t(0xE6CE)), iconStyle);
  const double w = 18 + 8 + label.width() + 32, h = 32;
  const Rect pill{(720 - w) / 2, height - 20 - h, w, h};
  canvas.drawRoundedRect(pill, toolkit::Radii(h / 2), toolkit::Paint::fill(shell::Ds::tint(Color{accent}, 0.13)));
  canvas.drawText(icon, {pill.x + 16 + (18 - icon.width()) / 2, pill.y + (h - icon.height()) / 2});
  canvas.drawText(label, {pill.x + 16 + 18 + 8, pill.y + (h - label.height()) / 2});
}

canvas::CanvasEditor* pushCanvasEditor(toolkit::View& host, const CanvasDoc& doc, const std::string& title,
                                       std::function<void(const CanvasDoc&)> onChanged, std::uint32_t accent) {
  if (toolkit::Navigator::of(&host))
    return canvas::openCanvasEditor(&host, doc, title, std::move(onChanged), Color{accent});
  // The note editor sits beside the home screen's navigator, not on it: it lends the canvas
  // editor a navigator of its own, with an empty first route, gone again once the editor pops.
  auto owned = std::make_unique<toolkit::Navigator>();
  toolkit::Navigator* nav = owned.get();
  toolkit::RouteOptions under = toolkit::RouteOptions::page(toolkit::RouteTransition::None);
  under.opaque = false;
  nav->push(std::make_unique<toolkit::View>(), under);
  host.addChild(std::move(owned));
  host.markNeedsLayout();
  auto editor = std::make_unique<canvas::CanvasEditor>(doc, title, std::move(onChanged), Color{accent});
  canvas::CanvasEditor* shown = editor.get();
  nav->push(std::move(editor), toolkit::RouteOptions::page(), [&host, nav](const std::any&) {
              if (auto gone = host.removeChild(nav)) toolkit::Host::instance().retire(std::move(gone));
              host.requestFocus();
              host.markNeedsPaint();
            });
  // Keys go to the canvas editor, not to the note editor below it.
  shown->requestFocus();
  return shown;
}

void CanvasMaps::add(int after) {
  InkPageState& s = state_;
  PageColumn& column = s.column();
  if (!s.note().dir() || anyUnloaded(column.pages()) || s.loadFailed()) return;
  after = std::clamp(after, -1, static_cast<int>(column.pages().size()) - 1);
  PageEntry e = PageEntry::canvas();
  auto pg = std::make_shared<Pg>(e);
  if (auto f = notes::NoteFiles::of(*s.note().dir(), e, s.sheet())) pg->files = *f;
  pg->canvas = std::make_shared<const CanvasDoc>();
  pg->fixedHeight = kMapHeight;
  column.insert(after + 1, {pg});
  s.journal().record(JournalStep::addPage, pg);
  s.saver().writeManifest();
  column.showPage(pg);
  column.viewChanged();
  s.afterFrame([this, alive = s.alive(), weak = std::weak_ptr<Pg>(pg)] {
    auto p = weak.lock();
    if (*alive && p && state_.column().indexOf(p.get()) >= 0) open(p);
  });
}

void CanvasMaps::open(const PgRef& pg) {
  InkPageState& s = state_;
  if (!s.mounted() || !s.note().dir() || !pg || !pg->isCanvas() || !s.services().pushCanvas) return;
  if (!pg->canvas) pg->canvas = std::make_shared<const CanvasDoc>();
  std::weak_ptr<Pg> weak = pg;
  s.services().pushCanvas(
      *pg->canvas, mapTitle(s.note().title()),
      [this, alive = s.alive(), weak](const CanvasDoc& doc) {
        auto p = weak.lock();
        if (!*alive || !p) return;
        p->canvas = std::make_shared<const CanvasDoc>(doc);
        ++p->canvasTick;
        if (!doc.nodes.empty()) keep(p);
        save(p, doc);
        state_.changed();
      },
      s.args().accent);
}

// Once a map holds cards, its adding is no longer a step to undo: what came before it stays
// undoable.
void CanvasMaps::keep(const PgRef& pg) {
  if (state_.journal().forgetAdding(pg)) state_.changed();
}

void CanvasMaps::save(const PgRef& pg, const CanvasDoc& doc) {
  if (!state_.note().dir() || !pg || !pg->entry) return;
  // Encoded now: later changes to the page's map do not reach this write.
  state_.saver().writeMap(pg, doc.encode());
}

void Saver::saveDirtyMaps() {
  for (const PgRef& pg : state_.column().all())
    if (pg->canvasDirty && pg->canvas && pg->entry) writeMap(pg, pg->canvas->encode());
}

void Saver::writeMap(const PgRef& pg, std::string text) {
  InkPageState& s = state_;
  if (!s.note().dir() || !pg->entry) return;
  auto path = mapFile(*s.note().dir(), *pg->entry);
  if (!path) {
    // A page id that would leave the folder is never written: say so instead of dropping it.
    if (closeOut_) closeOut_->errors.push_back("A canvas page has a name that cannot be saved.");
    markSaved(false);
    return;
  }
  pg->canvasDirty = false;
  struct Write {
    fs::path path;
    std::string text;
    std::string error;
  };
  auto w = std::make_shared<Write>(Write{*path, std::move(text), {}});
  auto closeOut = closeOut_;
  s.services().io->run(
      [w] {
        std::error_code ec;
        fs::create_directories(w->path.parent_path(), ec);
        // The writer keeps a damaged original aside before replacing it.
        auto r = canvas::writeCanvasFile(w->path, CanvasDoc::parse(w->text));
        if (!r) w->error = r.error().message;
      },
      [this, alive = s.alive(), w, pg, closeOut, token = s.busyToken()] {
        if (closeOut && !w->error.empty()) closeOut->errors.push_back(w->error);
        // Written again whole by the next save; a later successful write clears it.
        pg->canvasDirty = !w->error.empty();
        if (!*alive) return;
        writeSettled(w->error);
      });
}

}  // namespace vellumor::editor
