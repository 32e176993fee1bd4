/*
 * Marks text with the highlighter: a press on a text box or on the page's own text picks a start
 * offset, moves shift the other end, and release writes the toggled highlight back as Markdown
 * through the journal. The running press is one shared value that the pointer handler, the preview
 * painter and the query all read. Until release only the preview shows the range; the stored text
 * stays as it was. A separate entry point at the end highlights the selection of an open text
 * field and does not touch the press.
 */
#include "editor/text_highlight.h"

#include <algorithm>
#include <optional>
#include <string>

#include "detail/text_edit.h"
#include "editor/ink_page.h"
#include "editor/page_text_field.h"
#include "editor/page_tools.h"
#include "editor/pen_input.h"
#include "editor/text_boxes.h"
#include "editor/text_rules.h"
#include "notes/text_box_layout.h"
#include "rich/markdown.h"
#include "toolkit/canvas.h"

namespace vellumor::editor {

namespace {

// Both offsets count characters of the styled text, not of its Markdown source. The weak pointer
// keeps a press from holding its page alive, so each use has to lock it and cope with null.
struct HlPress {
  int pointer = -1;
  std::weak_ptr<Pg> slot;
  std::optional<std::string> box;  // the box the press began in, else the page text
  int anchor = 0, current = 0;
};

std::optional<HlPress>& press() {
  static std::optional<HlPress> p;
  return p;
}

notes::Point slotPoint(const Pg& pg, toolkit::Point doc) {
  // A side page scrolls by itself, so its scroll is added back: doc.y 300, top 100 and sideScroll
  // 50 give 250.
  return {doc.x - pg.x, doc.y - pg.top + (pg.isSide() ? pg.sideScroll : 0)};
}

const notes::TextBox* boxById(const Pg& pg, const std::string& id) {
  for (const notes::TextBox& b : pg.doc().texts())
    if (b.id() == id) return &b;
  return nullptr;
}

int pageOffsetAt(const Pg& pg, notes::Point at) {
  if (pg.text.empty()) return 0;
  return pageTextLayout(pg.text).hitTest({at.x - kPageTextLeft, at.y - kPageTextTop});
}

toolkit::Color markerColour(std::uint32_t argb) {
  const MarkerColour m = markerPaint(argb);
  // Adding 0.5 before the cast rounds to nearest: 0.5 becomes 128, where truncation would give
  // 127. The clamp keeps a channel from spilling into its neighbour's bits.
  auto ch = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  return toolkit::Color{(0x80u << 24) | (ch(m.r) << 16) | (ch(m.g) << 8) | ch(m.b)};
}

std::uint32_t colourOf(const InkPage& page) { return page.pen() ? page.pen()->hlColour : 0xFFFEEAB7u; }

// The press's range over its text, widened to whole words.
std::pair<int, int> rangeOf(const HlPress& p, const std::u16string& text) {
  return widenToWords(text, p.anchor, p.current);
}

rich::Styled styledOf(const Pg& pg, const HlPress& p) {
  if (p.box)
    if (const notes::TextBox* b = boxById(pg, *p.box)) return rich::parseMarkdown(toolkit::toUtf16(b->text()));
  return rich::parseMarkdown(toolkit::toUtf16(pg.text));
}

void end(InkPage& page, bool cancel) {
  auto& p = press();
  if (!p) return;
  // Copied and cleared before the early returns below, so a cancelled press or a vanished page
  // also leaves no press behind.
  const HlPress done = *p;
  p.reset();
  page.markNeedsPaint();
  const PgRef pg = done.slot.lock();
  if (cancel || !pg) return;
  const rich::Styled before = styledOf(*pg, done);
  const auto [s, e] = rangeOf(done, before.text);
  // An empty range leaves the journal untouched, so no empty undo step arises.
  if (s >= e) return;
  const rich::Styled after = toggleHighlight(before, s, e, rich::Color{colourOf(page)});
  InkPageState& st = page.state();
  st.column().enter(pg);
  if (done.box) {
    // Works on a copy of the list; only the box with the matching id is replaced, keeping its
    // position and width setting.
    std::vector<notes::TextBox> boxes = pg->doc().texts();
    for (notes::TextBox& b : boxes)
      if (b.id() == *done.box) b = b.edited(b.position(), toolkit::toUtf8(rich::toMarkdown(after)), b.fixedWidth());
    st.journal().commit(pg->doc().withBoxes(std::move(boxes)));
  } else {
    st.journal().breakText();  // an undo step of its own
    st.journal().setPageText(pg, toolkit::toUtf8(rich::toMarkdown(after)), st.now());
  }
}

}  // namespace

bool textHighlighting(const InkPage&) { return press().has_value(); }

bool textHighlightPointer(InkPage& page, const toolkit::PointerEvent& e) {
  auto& p = press();
  InkPageState& s = page.state();
  // Down is left out so that a repeated Down reaches the cancel branch below, even with the same
  // pointer id.
  if (p && e.pointerId == p->pointer && e.phase != toolkit::PointerPhase::Down) {
    const PgRef pg = p->slot.lock();
    if (e.phase == toolkit::PointerPhase::Move) {
      if (!pg || pg != s.column().target()) return true;
      const notes::Point at = slotPoint(*pg, s.column().toDoc(e.position));
      // Starting from the present offset leaves the range alone when the box can no longer be
      // found.
      int i = p->current;
      if (p->box) {
        if (const notes::TextBox* b = boxById(*pg, *p->box)) i = b->indexAt(at);
      } else {
        i = pageOffsetAt(*pg, at);
      }
      if (i != p->current) {
        p->current = i;
        page.markNeedsPaint();
      }
      return true;
    }
    if (e.phase == toolkit::PointerPhase::Up || e.phase == toolkit::PointerPhase::Cancel) {
      end(page, e.phase == toolkit::PointerPhase::Cancel);
      return true;
    }
    return false;
  }
  if (e.phase != toolkit::PointerPhase::Down) return false;
  // A second finger while a press runs: a pinch starts, the highlight is off.
  if (p) {
    // Ends without writing, and false leaves this Down unclaimed.
    end(page, true);
    return false;
  }
  const PenInput* pen = page.pen();
  if (!pen || pen->tool != Tool::highlighter) return false;
  // The pen input's own rule of who draws; the eraser end and a side button still erase.
  if (!pen->draws(e) || pen->erases(e) || (e.kind == toolkit::PointerKind::Mouse && e.button != 1)) return false;
  const PgRef pg = s.column().pageAtDoc(s.column().toDoc(e.position));
  if (!pg || pg->isCanvas()) return false;
  const notes::Point at = slotPoint(*pg, s.column().toDoc(e.position));
  const std::vector<notes::TextBox> under = boxesAt(pg->doc().texts(), at);
  HlPress next;
  next.pointer = e.pointerId;
  next.slot = pg;
  // A box wins over the page text beneath it. On a PDF page only boxes can be highlighted.
  if (!under.empty()) {
    next.box = under.front().id();
    next.anchor = next.current = under.front().indexAt(at);
  } else if (!pg->isPdf() && onPageText(page, *pg, at)) {
    next.anchor = next.current = pageOffsetAt(*pg, at);
  } else {
    return false;
  }
  s.column().enter(pg);
  p = next;
  page.markNeedsPaint();
  return true;
}

void paintTextHighlightPreview(InkPage& page, toolkit::Canvas& canvas, const Pg& pg) {
  const auto& p = press();
  // An expired page locks to null, which never equals this address, so nothing is drawn.
  if (!p || p->slot.lock().get() != &pg) return;
  const toolkit::Paint paint = toolkit::Paint::fill(markerColour(colourOf(page)));
  if (p->box) {
    const notes::TextBox* b = boxById(pg, *p->box);
    if (!b) return;
    const toolkit::TextLayout layout = notes::measureBox(*b);
    // Widened by the same rule as the commit, so the preview covers whole words too.
    const auto [s, e] = rangeOf(*p, layout.text());
    for (const toolkit::Rect& r : layout.selectionRects(s, e))
      canvas.drawRect({r.x + b->position().x + notes::TextBox::kInset, r.y + b->position().y + notes::TextBox::kInset, r.width, r.height}, paint);
    return;
  }
  const toolkit::TextLayout layout = pageTextLayout(pg.text);
  const auto [s, e] = rangeOf(*p, layout.text());
  for (const toolkit::Rect& r : layout.selectionRects(s, e))
    canvas.drawRect({r.x + kPageTextLeft, r.y + kPageTextTop, r.width, r.height}, paint);
}

bool highlightTextSelection(InkPage& page, std::uint32_t colour) {
  TextTarget t = textTarget(page);
  if (!t) return false;
  const toolkit::TextSelection sel = t.ctl->selection();
  if (!sel.isValid() || sel.isCollapsed()) return false;
  const int n = static_cast<int>(t.ctl->text().size());
  // The end is clamped from s upwards, so it cannot fall before the start: with 5 characters, 3 to
  // 9 becomes 3 to 5.
  const int s = std::clamp(sel.start(), 0, n), e = std::clamp(sel.end(), s, n);
  breakTextStep(page);
  t.ctl->apply(toggleHighlight(t.ctl->styled(), s, e, rich::Color{colour}), rich::TextSelection::collapsed(e));
  return true;
}

}  // namespace vellumor::editor
