// The PDF text layer on the editor's pages: loaded for PDF pages near the view, dropped when
// they leave it; double and triple clicks select words and lines, Ctrl+C copies, links open.
#include "editor/text_boxes.h"
#include "editor/answer_lines.h"
#include <chrono>
#include <map>
#include <memory>

#include "detail/features.h"
#include "editor/ink_page.h"
#include "editor/ink_painter.h"
#include "editor/pdf_highlight.h"
#include "editor/pdf_text.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/text_highlight.h"
#include "notes/pdf_pages.h"
#include "shell/design.h"
#include "shell/loop.h"
#include "shell/os_adapters.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/text.h"

namespace vellumor::editor {

namespace {

constexpr notes::Argb kDefaultHighlight = 0xFFFEEAB7u;

}  // namespace

class detail::PdfTextOverlay final : public toolkit::View {
 public:
  explicit PdfTextOverlay(InkPage& page) : page_(page) { setHitTestMode(toolkit::HitTestMode::None); }
  // The editor's state may be gone already: the timer's loop and the state's flag are kept.
  ~PdfTextOverlay() override {
    *alive_ = false;
    if (timer_ && timerLoop_ && stateAlive_ && *stateAlive_) timerLoop_->cancel(timer_);
  }

  struct Entry {
    std::weak_ptr<Pg> slot;
    std::optional<PdfTextLayer> layer;
  };

  PdfTextLayer* layerOf(const Pg* pg) {
    auto it = entries_.find(pg);
    if (it == entries_.end() || it->second.slot.expired() || !it->second.layer) return nullptr;
    return &*it->second.layer;
  }

  // Forgets pages that left the near band, and loads the text of near PDF pages once the view
  // has rested for 250 ms: scrolling past pages reads none of them.
  void refresh() {
    InkPageState& s = page_.state();
    for (auto it = entries_.begin(); it != entries_.end();) {
      auto pg = it->second.slot.lock();
      if (!pg || !pg->near) {
        if (selected_ == it->first) selected_ = nullptr;
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    shell::Loop* loop = s.services().loop;
    if (!s.services().pdf || !loop) return;
    bool waiting = false;
    for (const PgRef& pg : s.column().pages()) waiting = waiting || (pg->pdfPage && pg->near && !entries_.count(pg.get()));
    const bool moved = s.column().offset().x != seenOffset_.x || s.column().offset().y != seenOffset_.y || s.column().scale() != seenScale_;
    seenOffset_ = s.column().offset();
    seenScale_ = s.column().scale();
    if (timer_ && (moved || !waiting)) {
      loop->cancel(timer_);
      timer_ = 0;
    }
    if (!waiting || timer_) return;
    timerLoop_ = loop;
    stateAlive_ = s.alive();
    timer_ = loop->after(std::chrono::milliseconds(250), [this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.expired() || !*alive.lock()) return;
      timer_ = 0;
      load();
    });
  }

  void load() {
    InkPageState& s = page_.state();
    notes::PdfPages* pdf = s.services().pdf;
    if (!pdf || !*s.alive()) return;
    for (const PgRef& pg : s.column().pages()) {
      if (!pg->pdfPage || !pg->near || entries_.count(pg.get())) continue;
      entries_[pg.get()] = Entry{pg, std::nullopt};
      const PdfPageRef ref = *pg->pdfPage;
      const double units = pg->fixedHeight.value_or(pg->height);
      std::weak_ptr<Pg> weak = pg;
      pdf->pageText(ref.handle, ref.index,
                    [this, alive = s.alive(), weak, ref, units](notes::Result<notes::PdfPageText> r) {
                      if (!*alive || !r) return;  // no text layer, silently
                      auto pg = weak.lock();
                      if (!pg || !pg->near) return;
                      auto it = entries_.find(pg.get());
                      if (it == entries_.end()) return;
                      it->second.layer = build(*r, ref, units);
                      page_.markNeedsPaint();
                    });
    }
  }

  bool pointer(const toolkit::PointerEvent& e) {
    using toolkit::PointerPhase;
    InkPageState& s = page_.state();
    if (hl_ && e.pointerId == hl_->pointer && e.phase != PointerPhase::Down) return highlighterPointer(e);
    if (e.phase == PointerPhase::Down) {
      growing_ = false;
      link_.reset();
      clear();
      PenInput* pen = page_.pen();
      // A resting hand and presses of other buttons are the pen input's to ignore.
      if (!pen || pen->resting(e) || (e.kind != toolkit::PointerKind::Touch && e.button > 1)) return false;
      // Whatever draws (a pen, its eraser end, a mouse with the highlighter) goes to the pen
      // input, except that the highlighter tries the PDF's text first.
      if (pen->draws(e)) {
        if (pen->tool != Tool::highlighter || pen->erases(e)) return false;
        // Boxes over the PDF take the highlighter first.
        PgRef under;
        const auto at = slotPoint(e.position, under);
        if (under && at && boxUnder(*under, {at->x, at->y})) return false;
        return highlighterPointer(e);
      }
      PgRef pg;
      const auto at = slotPoint(e.position, pg);
      PdfTextLayer* layer = pg ? layerOf(pg.get()) : nullptr;
      if (!layer) return false;
      if (boxUnder(*pg, {at->x, at->y})) return false;
      // Repeated taps are counted alike for every kind of pointer (a touch has no click count).
      const int taps = pen->tapCount(e);
      if (taps >= 2 && pdfAnswerLineAt(page_, *pg, *at)) return false;
      if (taps >= 2 && layer->selectWord(*at, std::min(taps, 3))) {
        pen->countTap(e, taps);
        selected_ = pg.get();
        // Only a mouse grows the selection by words as it moves on.
        growing_ = e.kind == toolkit::PointerKind::Mouse;
        held_ = e.pointerId;
        page_.markNeedsPaint();
        return true;
      }
      if (const PdfLinkEntry* l = layer->linkAt(*at)) {
        link_ = *l;
        linkSlot_ = pg;
        return true;
      }
      return false;
    }
    const bool held = held_ && *held_ == e.pointerId;
    if (e.phase == PointerPhase::Move && held) {
      PgRef pg;
      const auto at = slotPoint(e.position, pg);
      PdfTextLayer* layer = selected_ ? layerOf(selected_) : nullptr;
      if (growing_ && layer && pg.get() == selected_) {
        layer->growWord(*at);
        page_.markNeedsPaint();
      }
      return true;
    }
    if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) {
      const bool had = held || link_;
      if (held) held_.reset();
      growing_ = false;
      if (link_ && e.phase == PointerPhase::Up) {
        PgRef pg;
        const auto at = slotPoint(e.position, pg);
        PdfTextLayer* layer = pg ? layerOf(pg.get()) : nullptr;
        const PdfLinkEntry* l = layer && pg == linkSlot_.lock() ? layer->linkAt(*at) : nullptr;
        if (l && l->rect == link_->rect) follow(*l, pg, s);
      }
      link_.reset();
      return had;
    }
    return false;
  }

  // A highlighter press that starts on the PDF's text marks whole words on release; one that
  // starts off the text is left to the pen input, which draws a marker stroke.
  bool highlighterPointer(const toolkit::PointerEvent& e) {
    using toolkit::PointerPhase;
    if (e.phase == PointerPhase::Down) {
      PgRef pg;
      const auto at = slotPoint(e.position, pg);
      PdfTextLayer* layer = pg ? layerOf(pg.get()) : nullptr;
      const auto c = layer ? layer->charAt(*at, 10) : std::nullopt;
      if (!c) return false;
      hl_ = HlPress{e.pointerId, pg, *c, *c};
      dragColour_ = page_.pen() ? page_.pen()->hlColour : kDefaultHighlight;
      layer->select(*c, *c);
      selected_ = pg.get();
      page_.markNeedsPaint();
      return true;
    }
    const PgRef pg = hl_->slot.lock();
    PdfTextLayer* layer = pg ? layerOf(pg.get()) : nullptr;
    if (!layer) {
      hl_.reset();
      dragColour_.reset();
      return true;
    }
    if (e.phase == PointerPhase::Move) {
      const toolkit::Point doc = page_.state().column().toDoc(e.position);
      if (auto c = layer->charAt({doc.x - pg->x, doc.y - pg->top}, 40); c && *c != hl_->current) {
        hl_->current = *c;
        layer->select(hl_->anchor, hl_->current);
        page_.markNeedsPaint();
      }
      return true;
    }
    const HlPress press = *hl_;
    hl_.reset();
    dragColour_.reset();
    clear();
    if (e.phase != PointerPhase::Up) return true;  // a cancelled press changes nothing
    const auto [from, to] = widenToWords(layer->text(), std::min(press.anchor, press.current),
                                         std::max(press.anchor, press.current) + 1);
    if (from < to) highlightRange(pg, *layer, {from, to});
    return true;
  }

  bool key(const toolkit::KeyEvent& e) {
    if (e.phase != toolkit::KeyPhase::Down) return false;
    PdfTextLayer* layer = selected_ ? layerOf(selected_) : nullptr;
    if (!layer || !layer->selection()) return false;
    const bool command = (e.modifiers & (toolkit::kControl | toolkit::kSuper)) != 0;
    if (command && (e.keyval | 0x20) == 'c') {
      const std::u16string text = layer->copyText(*layer->selection());
      if (!text.empty()) toolkit::Host::instance().clipboard().setText(toolkit::toUtf8(text));
      return true;
    }
    if (e.keyval == toolkit::keys::kEscape && e.modifiers == 0) {
      clear();
      return true;
    }
    // H highlights the selection in the highlighter's colour (again in that colour: takes it off).
    // On the sheet a letter starts text instead, H too.
    if (!page_.state().sheet() && !command && (e.modifiers & (toolkit::kAlt | toolkit::kShift)) == 0 &&
        (e.keyval | 0x20) == 'h') {
      highlightSelection();
      return true;
    }
    return false;
  }

  bool highlightSelection() {
    InkPageState& s = page_.state();
    PdfTextLayer* layer = selected_ ? layerOf(selected_) : nullptr;
    if (!layer || !layer->selection()) return false;
    PgRef pg;
    for (const PgRef& p : s.column().pages())
      if (p.get() == selected_) pg = p;
    if (!pg) return false;
    highlightRange(pg, *layer, *layer->selection());
    if (page_.pen()) page_.pen()->tool = Tool::highlighter;
    clear();
    return true;
  }

  bool copySelection() {
    PdfTextLayer* layer = selected_ ? layerOf(selected_) : nullptr;
    if (!layer || !layer->selection()) return false;
    const std::u16string text = layer->copyText(*layer->selection());
    if (!text.empty()) toolkit::Host::instance().clipboard().setText(toolkit::toUtf8(text));
    return true;
  }

  void highlightRange(const PgRef& pg, PdfTextLayer& text, PdfTextRange range) {
    InkPageState& s = page_.state();
    PdfTextLayer* layer = &text;
    const notes::Argb colour = page_.pen() ? page_.pen()->hlColour : kDefaultHighlight;
    HighlightMaker make;
    make.rects = [layer](std::int64_t from, std::int64_t to) {
      std::vector<notes::Rect> out;
      for (const toolkit::Rect& r : layer->rangeRects(from, to)) out.push_back({r.left(), r.top(), r.right(), r.bottom()});
      return out;
    };
    make.newId = [] { return notes::newId(); };
    notes::Doc next = highlightDoc(pg->doc(), layer->text(), range.start, range.end, colour, make);
    // The highlight is one undo step of the page that holds the selection.
    s.column().enter(pg);
    s.journal().commit(std::move(next));
    s.column().work(pg);
  }

  // The pen input's routing asks these with points in a page slot's units.
  std::optional<std::int64_t> charAt(const Pg& pg, toolkit::Point at, double slop) {
    PdfTextLayer* layer = layerOf(&pg);
    return layer ? layer->charAt(at, slop) : std::nullopt;
  }
  void selectChars(const Pg& pg, std::int64_t a, std::int64_t b) {
    PdfTextLayer* layer = layerOf(&pg);
    if (!layer) return;
    if (selected_ && selected_ != &pg) clear();
    layer->select(a, b);
    selected_ = &pg;
    page_.markNeedsPaint();
  }
  bool hasLink(const Pg& pg, toolkit::Point at) {
    PdfTextLayer* layer = layerOf(&pg);
    return layer && layer->linkAt(at);
  }
  bool openLink(const PgRef& pg, toolkit::Point at) {
    PdfTextLayer* layer = layerOf(pg.get());
    const PdfLinkEntry* l = layer ? layer->linkAt(at) : nullptr;
    if (!l) return false;
    const PdfLinkEntry link = *l;
    follow(link, pg, page_.state());
    return true;
  }

  std::optional<std::u16string> selectedText() {
    PdfTextLayer* layer = selected_ ? layerOf(selected_) : nullptr;
    if (!layer || !layer->selection()) return std::nullopt;
    return layer->copyText(*layer->selection());
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.biggest(); }

  void onPaint(toolkit::Canvas&) override { refresh(); }

 public:
  // The selection of `pg`, on a canvas already in the slot's units, between the page's
  // highlights and its pictures. A highlighter drag shows its colour exactly as the finished
  // highlight will look: the page redrawn multiplied by it (dark text stays dark).
  void paintSelection(toolkit::Canvas& canvas, const Pg& pg) {
    if (selected_ != &pg) return;
    PdfTextLayer* layer = layerOf(&pg);
    if (!layer || !layer->selection()) return;
    std::vector<notes::Rect> rects;
    for (const toolkit::Rect& r : layer->rangeRects(layer->selection()->start, layer->selection()->end))
      rects.push_back({r.left(), r.top(), r.right(), r.bottom()});
    if (dragColour_) {
      const PageImages& im = page_.state().pictures().images(pg);
      paintMarks(canvas, MarkedPage{&im.picture, &im.tile, im.tileRect}, rects, *dragColour_,
                 pg.fixedHeight.value_or(pg.height));
      return;
    }
    const toolkit::Paint fill = toolkit::Paint::fill(shell::editorTheme().scheme.primary.withOpacity(0.28));
    for (const notes::Rect& r : rects)
      canvas.drawRoundedRect(toolkit::Rect::fromLTRB(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1), toolkit::Radii(2), fill);
  }

 private:
  static PdfTextLayer build(const notes::PdfPageText& t, const PdfPageRef& ref, double units) {
    auto convert = [&](const notes::PdfBox& r) {
      return pdfRectToPage(r.left, r.bottom, r.right, r.top, ref.height, units);
    };
    std::vector<toolkit::Rect> chars, glyphs;
    chars.reserve(t.boxes.size());
    for (const notes::PdfBox& r : t.boxes) chars.push_back(convert(r));
    glyphs.reserve(t.glyphs.size());
    for (const notes::PdfBox& r : t.glyphs) glyphs.push_back(convert(r));
    std::vector<PdfLinkEntry> links;
    for (const notes::PdfPageLink& l : t.links)
      for (const notes::PdfBox& r : l.rects) links.push_back({convert(r), l.uri, l.page});
    return PdfTextLayer(t.text, std::move(chars), std::move(links), units, std::move(glyphs));
  }

  // The column slot under a page-area point and the point in its units.
  std::optional<toolkit::Point> slotPoint(toolkit::Point local, PgRef& pg) const {
    const InkPageState& s = page_.state();
    const toolkit::Point doc = s.column().toDoc(local);
    pg = s.column().pageAtDoc(doc);
    if (!pg || pg->isSide() || !pg->pdfPage) {
      pg = nullptr;
      return std::nullopt;
    }
    return toolkit::Point{doc.x - pg->x, doc.y - pg->top};
  }

  void follow(const PdfLinkEntry& l, const PgRef& from, InkPageState& s) {
    if (l.uri) {
      // The desktop gets web and mail addresses only, as one argument.
      if (openableLink(*l.uri) && shell::openLink) shell::openLink(*l.uri);
      return;
    }
    if (!l.page || !from->entry || !from->entry->src) return;
    for (std::size_t i = 0; i < s.column().pages().size(); ++i) {
      const Pg& p = *s.column().pages()[i];
      if (p.entry && p.entry->src == from->entry->src && p.entry->index == *l.page - 1) {
        page_.glideToPage(static_cast<int>(i));
        return;
      }
    }
  }

  void clear() {
    if (PdfTextLayer* layer = selected_ ? layerOf(selected_) : nullptr) layer->clearSelection();
    if (selected_) page_.markNeedsPaint();
    selected_ = nullptr;
  }

  InkPage& page_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The wait before near pages' text is read, restarted while the view moves.
  shell::Loop::TimerId timer_ = 0;
  shell::Loop* timerLoop_ = nullptr;
  std::shared_ptr<bool> stateAlive_;
  toolkit::Point seenOffset_;
  double seenScale_ = 0;
  std::map<const Pg*, Entry> entries_;
  const Pg* selected_ = nullptr;
  bool growing_ = false;
  // The pointer of a repeated tap that selected words: its moves and lift are this layer's.
  std::optional<int> held_;
  std::optional<PdfLinkEntry> link_;
  struct HlPress {
    int pointer = 0;
    std::weak_ptr<Pg> slot;
    std::int64_t anchor = 0, current = 0;
  };
  std::optional<HlPress> hl_;
  // The highlighter colour while a highlighter drags over the selection.
  std::optional<notes::Argb> dragColour_;
  std::weak_ptr<Pg> linkSlot_;
};

namespace {

using detail::PdfTextOverlay;

PdfTextOverlay* overlayOf(const InkPage& page) { return page.features().pdfText.get(page); }

}  // namespace

void paintPdfSelection(const InkPage& page, toolkit::Canvas& canvas, const Pg& pg) {
  if (PdfTextOverlay* o = overlayOf(page)) o->paintSelection(canvas, pg);
}

void attachPdfText(InkPage& page) {
  if (overlayOf(page)) return;
  auto overlay = std::make_unique<PdfTextOverlay>(page);
  page.features().pdfText.set(overlay.get());
  page.insertChild(0, std::move(overlay));
}

bool pdfTextPointer(InkPage& page, const toolkit::PointerEvent& local) {
  PdfTextOverlay* o = overlayOf(page);
  return o && o->pointer(local);
}

bool pdfTextKey(InkPage& page, const toolkit::KeyEvent& e) {
  PdfTextOverlay* o = overlayOf(page);
  return o && o->key(e);
}

std::optional<std::int64_t> pdfCharAt(InkPage& page, const Pg& pg, toolkit::Point at, double slop) {
  PdfTextOverlay* o = overlayOf(page);
  return o ? o->charAt(pg, at, slop) : std::nullopt;
}

void pdfSelectChars(InkPage& page, const Pg& pg, std::int64_t from, std::int64_t to) {
  if (PdfTextOverlay* o = overlayOf(page)) o->selectChars(pg, from, to);
}

bool pdfLinkAt(InkPage& page, const Pg& pg, toolkit::Point at) {
  PdfTextOverlay* o = overlayOf(page);
  return o && o->hasLink(pg, at);
}

bool openPdfLinkAt(InkPage& page, const PgRef& pg, toolkit::Point at) {
  PdfTextOverlay* o = overlayOf(page);
  return o && o->openLink(pg, at);
}

std::optional<std::u16string> pdfSelectedText(const InkPage& page) {
  PdfTextOverlay* o = overlayOf(page);
  return o ? o->selectedText() : std::nullopt;
}

std::optional<notes::Rect> pdfAnswerLineAt(InkPage& page, const Pg& pg, toolkit::Point at) {
  PdfTextOverlay* o = overlayOf(page);
  PdfTextLayer* layer = o ? o->layerOf(&pg) : nullptr;
  if (!layer || !layer->hasText()) return std::nullopt;
  const auto c = layer->charAt(at, 10);
  if (!c) return std::nullopt;
  // The glyphs' own boxes: a blank's line lies where its underscores' ink is, not at the top
  // of the line of text it stands in.
  std::vector<notes::Rect> boxes;
  boxes.reserve(layer->glyphs().size());
  for (const toolkit::Rect& r : layer->glyphs()) boxes.push_back({r.x, r.y, r.right(), r.bottom()});
  return answerLineAround(layer->text(), boxes, static_cast<long>(*c));
}

bool pdfCharNear(InkPage& page, const Pg& pg, toolkit::Point at, double slop) {
  PdfTextOverlay* o = overlayOf(page);
  PdfTextLayer* layer = o ? o->layerOf(&pg) : nullptr;
  return layer && layer->hasText() && layer->charAt(at, slop).has_value();
}

bool copyPdfSelection(InkPage& page) {
  PdfTextOverlay* o = overlayOf(page);
  return o && o->copySelection();
}

bool highlightPdfSelection(InkPage& page) {
  PdfTextOverlay* o = overlayOf(page);
  const bool done = o && o->highlightSelection();
  if (done) page.markNeedsPaint();
  return done;
}

void pressHighlighter(InkPage& page) {
  if (highlightPdfSelection(page)) return;
  // Words selected in a text box or the page text are highlighted at once, as a PDF selection is.
  if (PenInput* pen = page.pen(); pen && highlightTextSelection(page, pen->hlColour)) {
    pen->tool = Tool::highlighter;
    page.markNeedsPaint();
    return;
  }
  if (page.pen()) page.pen()->choose(Tool::highlighter);
  page.markNeedsPaint();
}

}  // namespace vellumor::editor
