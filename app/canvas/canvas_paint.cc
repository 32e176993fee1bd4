/*
 * Paints a canvas document in two passes that use different coordinates. The scene pass works in
 * document units and stacks groups, then edges with their labels, then the link preview, then the
 * other cards. The overlay pass converts positions through the editor's view, so rings, dots and
 * guides keep their line widths at every zoom. Text layouts come from a cache that the caller owns
 * and passes in. The preview widget reuses the scene pass under its own fitting transform and has
 * no overlay.
 */
#include "canvas/canvas_paint.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "rich/display.h"
#include "rich/markdown.h"
#include "rich/spans.h"
#include "shell/design.h"

namespace vellumor::canvas {

using shell::Ds;
using toolkit::Paint;
using toolkit::Rect;
using toolkit::StrokeCap;

namespace {

constexpr Color kInk{0xFF171A1F};

Rect toRect(const CRect& r) { return r.toRect(); }

toolkit::TextStyle cardTextStyle() {
  toolkit::TextStyle s;
  s.family = "Nunito";
  s.size = 16;
  s.lineHeight = 1.45;
  s.weight = 500;
  s.variations = "wght=500";
  s.color = kInk;
  return s;
}

}  // namespace

Color lineColour(Color accent) { return shell::mix(accent, kInk, 0.3); }
Color cardBorder(Color c) { return Ds::tint(c, 0.45); }

// ---- Text cache

const toolkit::TextLayout& TextCache::get(const std::string& key,
                                          const std::function<toolkit::TextLayout()>& make) {
  // The returned reference points into the cache, and a later miss may clear it. Draw with a
  // layout before asking for another one.
  auto it = layouts_.find(key);
  if (it != layouts_.end()) return it->second;
  // A plain cap keeps memory bounded while typing; everything shown is laid out again.
  if (layouts_.size() > 4096) layouts_.clear();
  return layouts_.emplace(key, make()).first->second;
}

const toolkit::TextLayout& TextCache::cardText(const std::string& text, double width, Color accent) {
  // Everything that changes the layout belongs in the key: the accent colours parts of the
  // markdown, and the width decides the wrapping. The leading letter keeps the four kinds of text
  // apart, and \x01 ends the number so that digits at the start of the text can't run into it.
  std::string key = "c";
  key += std::to_string(accent.argb);
  key += ':';
  key += std::to_string(width);
  key += '\x01';
  key += text;
  return get(key, [&] {
    rich::MdTheme theme;
    theme.primary = rich::Color{accent.argb};
    auto base = rich::richStyle(cardTextStyle());
    auto spans = rich::markdownSpans(rich::bulletsForEditor(toolkit::toUtf16(text)), base, theme);
    toolkit::ParagraphStyle para;
    para.align = toolkit::TextAlign::Center;
    // Callers subtract padding first, so a card 20 wide asks for -12 here and is laid out at 1.
    // There is no line limit, because drawCard clips text that is too tall.
    para.maxWidth = std::max(width, 1.0);
    return toolkit::TextLayout(rich::toolkitSpans(spans, cardTextStyle()), para);
  });
}

const toolkit::TextLayout& TextCache::caption(const std::string& text, double width) {
  // The style is fixed, so the key needs no colour.
  std::string key = "k";
  key += std::to_string(width);
  key += '\x01';
  key += text;
  return get(key, [&] {
    toolkit::ParagraphStyle para;
    para.align = toolkit::TextAlign::Center;
    para.maxWidth = std::max(width, 1.0);
    para.maxLines = 3;
    para.ellipsis = true;
    return toolkit::TextLayout::fromUtf8(text, Ds::label(), para);
  });
}

const toolkit::TextLayout& TextCache::groupLabel(const std::string& text, Color colour, double width) {
  std::string key = "g";
  key += std::to_string(width);
  key += '\x01';
  key += std::to_string(colour.argb);
  key += text;
  return get(key, [&] {
    toolkit::TextStyle s = Ds::title(colour);
    s.size = 17;
    toolkit::ParagraphStyle para;
    para.maxWidth = std::max(width, 1.0);
    para.maxLines = 1;
    para.ellipsis = true;
    return toolkit::TextLayout::fromUtf8(text, s, para);
  });
}

const toolkit::TextLayout& TextCache::edgeLabel(const std::string& text, Color colour) {
  // No width in the key, since edge labels wrap at a fixed 220.
  std::string key = "e";
  key += std::to_string(colour.argb);
  key += '\x01';
  key += text;
  return get(key, [&] {
    toolkit::TextStyle s = Ds::label(colour);
    s.size = 14;
    toolkit::ParagraphStyle para;
    para.maxWidth = 220;
    para.maxLines = 3;
    return toolkit::TextLayout::fromUtf8(text, s, para);
  });
}

// ---- Scene

void arrowHead(toolkit::Canvas& canvas, Point tip, Point d, Color fill) {
  // Expects d to have length 1 and to point towards the tip. With tip (100, 50) and d (1, 0), the
  // base centre is (87, 50) and the corners are (87, 57.15) and (87, 42.85).
  Point b = tip - d * 13;
  Point n{-d.y, d.x};
  toolkit::Path p;
  p.moveTo(tip).lineTo(b + n * 7.15).lineTo(b - n * 7.15).close();
  canvas.drawPath(p, Paint::fill(fill));
}

void drawEdge(toolkit::Canvas& canvas, const EdgeGeom& g, Color line, Color accent, bool selected,
              bool fromArrow, bool toArrow) {
  // The selection halo goes down first so the line and arrow heads stay crisp on top of it.
  if (selected) canvas.drawPath(g.path(), Paint::stroke(accent.withOpacity(0.22), 10, StrokeCap::Round));
  // An end with an arrow is pulled back 9.1 along its direction, which is 70% of the 13-long head.
  // The round cap then hides inside the triangle instead of blunting its tip, while the head
  // itself still sits at the true end point.
  Point s = fromArrow ? g.start - g.startDir() * 9.1 : g.start;
  Point e = toArrow ? g.end - g.endDir() * 9.1 : g.end;
  toolkit::Path p;
  p.moveTo(s).cubicTo(g.control1, g.control2, e);
  canvas.drawPath(p, Paint::stroke(line, 2.5, StrokeCap::Round));
  if (toArrow) arrowHead(canvas, g.end, g.endDir(), line);
  if (fromArrow) arrowHead(canvas, g.start, g.startDir(), line);
}

namespace {

void drawLabel(toolkit::Canvas& canvas, TextCache& texts, Point centre, const std::string& text,
               std::optional<Color> edgeColour, Color accent) {
  Color textColour = edgeColour ? Ds::deep(*edgeColour) : kInk;
  const toolkit::TextLayout& layout = texts.edgeLabel(text, textColour);
  // Padding is 8 at each side and 4 above and below, so text of 60 by 20 gets a box of 76 by 28.
  // The text offset below must match these halves.
  double w = layout.width() + 16, h = layout.height() + 8;
  Rect box{centre.x - w / 2, centre.y - h / 2, w, h};
  canvas.drawRoundedRect(box, 10, Paint::fill(toolkit::colors::kWhite));
  Paint hair = Paint::stroke(cardBorder(edgeColour ? *edgeColour : accent), 1);
  canvas.drawRoundedRect(box, 10, hair);
  canvas.drawText(layout, {box.x + 8, box.y + 4});
}

void drawCard(toolkit::Canvas& canvas, TextCache& texts, const CNode& card, Color accent, bool lifted,
              bool hideLabel) {
  auto c = canvasColour(card.color);
  std::optional<Color> colour = c ? std::optional<Color>(Color(*c)) : std::nullopt;
  Rect r = toRect(card.rect);
  // Groups are finished here: they take no shadow, and their name sits outside the outline.
  if (card.isGroup()) {
    Color fill = colour ? Ds::tint(*colour, 0.07) : Ds::tint(accent, 0.05);
    canvas.drawRoundedRect(r, 16, Paint::fill(fill));
    canvas.drawRoundedRect(r, 16, Paint::stroke(colour ? *colour : cardBorder(accent), 1.5));
    if (card.label && !card.label->empty() && !hideLabel) {
      double w = r.width - 4;
      const auto& layout = texts.groupLabel(*card.label, Ds::deep(colour ? *colour : accent), w);
      // Centres the name in a strip 30 high directly above the group. A layout 24 high starts 27
      // above the top edge.
      canvas.drawText(layout, {r.x + 4, r.y - 30 + (30 - layout.height()) / 2});
    }
    return;
  }
  if (lifted) canvas.drawShadow(r, 10, Color(0x14171A1F), 18, {0, 6});
  canvas.drawRoundedRect(r, 10, Paint::fill(colour ? Ds::tint(*colour, 0.1) : toolkit::colors::kWhite));
  if (card.isText()) {
    if (!card.text.empty()) {
      const auto& layout = texts.cardText(card.text, r.width - 32, accent);
      // Text is centred in the padded area, so overflow is lost equally at both ends. In a card
      // 100 high the inner height is 76, and a layout 120 high starts at 12 - 22 = -10, losing 10
      // at the top and 10 at the bottom.
      double innerTop = r.y + 12, innerH = r.height - 24;
      // Text taller than the card is cut by its outline; text that fits needs no clip.
      bool fits = layout.height() <= innerH && layout.width() <= r.width - 32 + 0.5;
      if (!fits) {
        canvas.save();
        canvas.clipRoundedRect(r, 10);
      }
      canvas.drawText(layout, {r.x + 16, innerTop + (innerH - layout.height()) / 2});
      if (!fits) canvas.restore();
    }
  } else {
    canvas.save();
    canvas.clipRoundedRect(r, 10);
    std::string caption = card.type;
    for (const char* key : {"file", "url"}) {
      // The value is raw JSON, so only a quoted string qualifies, and the size test keeps the
      // substr length from wrapping below zero. A 7-character "a.png" with its quotes becomes
      // a.png. A file wins over a url, and with neither the card shows its type.
      if (auto v = card.extra.json(key); v && v->size() >= 2 && (*v)[0] == '"') {
        caption = v->substr(1, v->size() - 2);
        break;
      }
    }
    const auto& layout = texts.caption(caption, r.width - 24);
    canvas.drawText(layout, {r.x + 12, r.y + (r.height - layout.height()) / 2});
    canvas.restore();
  }
  // The outline comes last, over any content cut at the edge.
  canvas.drawRoundedRect(r, 10, Paint::stroke(colour ? *colour : cardBorder(accent), 1.5));
}

void placeCard(toolkit::Canvas& canvas, TextCache& texts, const SceneInput& s, const CNode& n) {
  // A card being edited is left out of the scene altogether, while a group being edited is still
  // drawn, only without its name.
  if (s.editingId && *s.editingId == n.id && !n.isGroup()) return;
  // Off-screen cards cost nothing (groups keep room for their name and shadows spread).
  Rect reach = toRect(n.rect);
  // Adds 24 at each side, 54 above and 30 below. The room above must stay larger than the strip
  // for group names, or a name would vanish while still in view.
  reach = Rect{reach.x - 24, reach.y - 54, reach.width + 48, reach.height + 84};
  if (canvas.quickReject(reach)) return;
  bool hideLabel = s.editingId && *s.editingId == n.id;
  auto appear = s.appearing.find(n.id);
  // A card with no entry, or one whose progress has reached 1, skips the costlier layer.
  if (appear == s.appearing.end() || appear->second >= 1) {
    drawCard(canvas, texts, n, s.accent, s.lifted.count(n.id) > 0, hideLabel);
    return;
  }
  // Cubic ease-out, quick at first and slow at the end. Progress 0.5 gives 1 - 0.125 = 0.875, so
  // the card is drawn at 87.5% opacity and 0.9925 of its size.
  double v = 1 - std::pow(1 - appear->second, 3);
  Point c = n.rect.center();
  canvas.save();
  // The layer fades the card as one picture. Fading each shape separately would let the fill show
  // through the border and text.
  canvas.saveLayer(v);
  // Moving the centre to the origin and back makes the card grow from its middle rather than from
  // the canvas origin.
  canvas.translate(c.x, c.y);
  canvas.scale(0.94 + 0.06 * v, 0.94 + 0.06 * v);
  canvas.translate(-c.x, -c.y);
  drawCard(canvas, texts, n, s.accent, s.lifted.count(n.id) > 0, hideLabel);
  // One restore ends the layer, the other undoes the transform.
  canvas.restore();
  canvas.restore();
}

}  // namespace

void paintScene(toolkit::Canvas& canvas, const SceneInput& s, TextCache& texts) {
  const CanvasDoc& doc = *s.doc;
  for (const CNode& n : doc.nodes)
    if (n.isGroup()) placeCard(canvas, texts, s, n);
  std::unordered_map<std::string_view, const CNode*> cards;
  cards.reserve(doc.nodes.size());
  // Keys and pointers refer into doc.nodes, so the map is valid only while the document is
  // unchanged. If two nodes share an id, emplace keeps the first.
  for (const CNode& n : doc.nodes) cards.emplace(n.id, &n);
  for (const CEdge& e : doc.edges) {
    auto from = cards.find(e.fromNode), to = cards.find(e.toNode);
    // An edge that names a missing card is skipped.
    if (from == cards.end() || to == cards.end()) continue;
    std::optional<EdgeGeom> g = edgeGeom(from->second->rect, to->second->rect, e.fromSide, e.toSide);
    Rect box = g->path().bounds();
    // A label can stick out past the curve. Its text wraps at 220, so with padding it reaches 118
    // to either side of the midpoint, within the 130 allowed here.
    if (canvas.quickReject(Rect{box.x - 130, box.y - 40, box.width + 260, box.height + 80})) continue;
    auto c = canvasColour(e.color);
    Color line = c ? Color(*c) : lineColour(s.accent);
    drawEdge(canvas, *g, line, s.accent, s.selectedEdge && *s.selectedEdge == e.id, e.fromArrow, e.toArrow);
    // The label is left out while it is being edited.
    if (!e.label.empty() && !(s.labelEdge && *s.labelEdge == e.id))
      drawLabel(canvas, texts, g->mid(), e.label, c ? std::optional<Color>(Color(*c)) : std::nullopt, s.accent);
  }
  // The link being drawn always has the selected look and an arrow at its far end, and it passes
  // beneath the cards.
  if (s.preview) drawEdge(canvas, *s.preview, lineColour(s.accent), s.accent, true, false, true);
  for (const CNode& n : doc.nodes)
    if (!n.isGroup()) placeCard(canvas, texts, s, n);
}

// ---- Overlay

void paintOverlay(toolkit::Canvas& canvas, const CanvasEditorState& st) {
  const CanvasDoc& doc = st.doc;
  Color accent(st.accent);
  double s = st.view.scale;
  auto ring = [&](const CRect& r, double radius) {
    // The corner radius follows the zoom, and the extra 3 matches the inflation so the ring stays
    // parallel to the card. At scale 2 a radius of 10 becomes 23.
    canvas.drawRoundedRect(toRect(st.view.rectToScreen(r)).inflated(3), radius * s + 3, Paint::stroke(accent, 2));
  };
  for (const std::string& id : st.selection) {
    const CNode* n = doc.node(id);
    // Selected ids are looked up on each paint, and one that no longer matches a node is ignored.
    if (!n || (st.editing && *st.editing == id)) continue;
    ring(n->rect, n->isGroup() ? 16 : 10);
  }
  if (st.linkTo)
    if (const CNode* n = doc.node(*st.linkTo)) ring(n->rect, 10);
  // The corner handle needs exactly one selected node, with no edit or gesture under way.
  if (st.selection.size() == 1 && !st.editing && st.mode == Mode::none) {
    if (const CNode* n = doc.node(st.selection[0])) {
      Point c = st.view.toScreen({n->rect.right, n->rect.bottom});
      canvas.drawCircle(c, 5.5, Paint::fill(toolkit::colors::kWhite));
      canvas.drawCircle(c, 5.5, Paint::stroke(accent, 1.5));
    }
  }
  if (st.mode == Mode::none) {
    for (const std::string& id : st.dotCards()) {
      const CNode* n = doc.node(id);
      if (!n) continue;
      for (CSide side : {CSide::top, CSide::right, CSide::bottom, CSide::left}) {
        Point c = st.view.toScreen(sideAnchor(n->rect, side));
        // A dot is highlighted only when both the card and the side match the hover state, so at
        // most one side of a card lights up.
        bool hot = st.hoverCard && *st.hoverCard == id && st.hoverSide && *st.hoverSide == side;
        double r = hot ? 8 : 6;
        canvas.drawCircle(c, r, Paint::fill(hot ? accent : toolkit::colors::kWhite));
        canvas.drawCircle(c, r, Paint::stroke(accent, 2));
      }
    }
  }
  // End handles are hidden during a reconnect and while a label is being edited.
  if (st.selectedEdge && st.mode != Mode::reconnect && !st.labelEdge) {
    if (const CEdge* e = doc.edge(*st.selectedEdge)) {
      if (auto g = st.geom(*e)) {
        for (Point p : {g->start, g->end}) {
          Point c = st.view.toScreen(p);
          canvas.drawCircle(c, 6, Paint::fill(toolkit::colors::kWhite));
          canvas.drawCircle(c, 6, Paint::stroke(accent, 2));
        }
      }
    }
  }
  if (st.marquee) {
    Rect m = toRect(st.view.rectToScreen(*st.marquee));
    canvas.drawRect(m, Paint::fill(accent.withOpacity(0.08)));
    canvas.drawRect(m, Paint::stroke(accent.withOpacity(0.6), 1));
  }
  for (const auto& [a, b] : st.guides)
    canvas.drawLine(st.view.toScreen(a), st.view.toScreen(b), Paint::stroke(Color(0xFFF46AC2), 1));
}

// ---- Preview

CanvasPreview::CanvasPreview(CanvasDoc doc, Color accent) : doc_(std::move(doc)), accent_(accent) {
  // The preview takes no part in hit testing, so it never becomes a pointer target itself.
  setHitTestMode(toolkit::HitTestMode::None);
}

void CanvasPreview::setDoc(CanvasDoc doc) {
  doc_ = std::move(doc);
  // A repaint is enough, because the size depends on the constraints and not on the document.
  markNeedsPaint();
}

toolkit::Size CanvasPreview::onLayout(const toolkit::Constraints& c) { return c.biggest(); }

void CanvasPreview::onPaint(toolkit::Canvas& canvas) {
  toolkit::Size box = size();
  auto b = doc_.bounds();
  if (!b) {
    toolkit::ParagraphStyle para;
    para.align = toolkit::TextAlign::Center;
    para.maxWidth = box.width;
    auto layout = toolkit::TextLayout::fromUtf8("Empty canvas", Ds::label(), para);
    canvas.drawText(layout, {0, (box.height - layout.height()) / 2});
    return;
  }
  CRect g{b->left - 24, b->top - 24, b->right + 24, b->bottom + 24};
  // The smaller ratio lets the whole drawing fit. Content of 352 by 152 grows to 400 by 200 with
  // its margins, so a 200 by 200 box gives k = min(0.5, 1) = 0.5, with 50 left free above and
  // below.
  double k = std::min(box.width / g.width(), box.height / g.height());
  // Written as a negation so that NaN is turned away along with zero and negative scales.
  if (!(k > 0)) return;
  canvas.save();
  // The transforms reach a point in reverse order: shift the content to the origin, scale it, then
  // centre it. The centring offset is therefore in box units and must come before the scale.
  canvas.translate((box.width - g.width() * k) / 2, (box.height - g.height() * k) / 2);
  canvas.scale(k, k);
  canvas.translate(-g.left, -g.top);
  // Only the document and accent are set. The scene borrows doc_ by pointer for this one call.
  SceneInput s;
  s.doc = &doc_;
  s.accent = accent_;
  paintScene(canvas, s, texts_);
  canvas.restore();
}

}  // namespace vellumor::canvas
