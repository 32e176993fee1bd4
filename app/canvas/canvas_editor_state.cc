/*
 * Holds the editing state of one canvas and turns pointer, key and menu input into changes to a
 * node-and-edge document. A press picks a mode in onDown, onMove advances it, and onUp ends it and
 * runs the resulting command. Commands change doc directly, then call push, which appends the
 * encoded document to a journal that undo and redo parse back, and then changed, which asks the
 * screen to rebuild. An open text edit lives in field until finishEdit writes it into doc, so most
 * commands call finishEdit first. Pointer positions are in screen units; node rectangles are in
 * canvas units.
 */
#include "canvas/canvas_editor_state.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "toolkit/events.h"

namespace vellumor::canvas {

namespace {

// Zoom bounds shared by wheel, pinch, pad and zoomBy. fitTo uses only the lower one and takes its
// own upper bound.
constexpr double kMinScale = 0.1, kMaxScale = 4.0;

// Left and top edges count as inside, right and bottom do not, so two rectangles that share an
// edge do not both claim a point on it. A rectangle shrunk past zero size contains nothing, which
// resizeAt relies on.
bool inside(const CRect& r, Point p) {
  return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

CRect unite(const CRect& a, const CRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// A negative d shrinks the rectangle and may turn a small one inside out.
CRect grown(const CRect& r, double d) { return {r.left - d, r.top - d, r.right + d, r.bottom + d}; }

CRect shifted(const CRect& r, Point d) { return {r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y}; }

CRect centredOn(Point p, double w, double h) {
  return {p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2};
}

// Starts fast and slows towards the end: t = 0.5 already gives 1 - 0.125 = 0.875. At t = 1 the
// result is exactly 1, which glideStep tests for.
double easeOutCubic(double t) {
  double u = 1 - t;
  return 1 - u * u * u;
}

// Strips ASCII white space from both ends. Text that is all blank leaves b equal to e and gives an
// empty string.
std::string trim(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

// Edits a clone, so the caller's document stays as it was until the caller takes over what
// onChanged hands it.
CanvasEditorState::CanvasEditorState(const CanvasDoc& source,
                                     std::function<void(const CanvasDoc&)> onChanged,
                                     CanvasPlatform& platform, uint32_t accentColour)
    : doc(source.clone()), accent(accentColour), onChanged_(std::move(onChanged)), platform_(platform) {
  // The starting document is the first journal entry: push compares with the current entry and
  // undo stops at this one, so the journal must not be empty.
  journal.push_back(doc.encode());
}

bool CanvasEditorState::isSelected(const std::string& id) const {
  return std::find(selection.begin(), selection.end(), id) != selection.end();
}
void CanvasEditorState::select(const std::string& id) {
  if (!isSelected(id)) selection.push_back(id);
}
void CanvasEditorState::unselect(const std::string& id) { std::erase(selection, id); }

// ---------------------------------------------------------------------------------------------
// Journal and commands

void CanvasEditorState::push() {
  // Comparing encoded text makes push cheap to call after any command: if nothing really changed,
  // no undo step is made and no callback runs.
  std::string text = doc.encode();
  if (text == journal[journalAt]) return;
  // A new change drops the entries that redo could have reached. With 5 entries and journalAt 2,
  // the journal is cut to 3, grows to 4, and journalAt becomes 3.
  journal.resize(journalAt + 1);
  journal.push_back(std::move(text));
  journalAt = journal.size() - 1;
  // A clone is the document read back from its file text, which is at hand.
  if (onChanged_) onChanged_(CanvasDoc::parse(journal.back()));
}

// For changes that only need drawing again, such as view and hover. changed raises the same
// counter but asks for a rebuild instead.
void CanvasEditorState::bumpRepaint() {
  ++repaint;
  if (onRepaint) onRepaint();
}

void CanvasEditorState::changed() {
  ++repaint;
  if (onRebuild) onRebuild();
}

// Opens the text field on a text card or a group's label; other node types are ignored. Nothing is
// pushed here: the text reaches the journal when finishEdit runs.
void CanvasEditorState::startEdit(const std::string& id) {
  const CNode* n = doc.node(id);
  if (!n || (!n->isText() && !n->isGroup())) return;
  if (editing || labelEdge) finishEdit();
  // Looked up again because finishEdit runs outside callbacks through push and changed, after
  // which the earlier pointer should not be relied on.
  n = doc.node(id);
  if (!n) return;
  editing = id;
  editingGroup = n->isGroup();
  panel.reset();
  // The braces copy id before the vector is overwritten, so a caller may pass an element of
  // selection itself, as onKey does.
  selection = {id};
  selectedEdge.reset();
  if (n->isGroup()) {
    field = n->label.value_or("");
    // A group's name is selected whole so that typing replaces it; a card's text is left
    // unselected so that typing adds to it.
    fieldSelectAll = true;
  } else {
    field = n->text;
    fieldSelectAll = false;
  }
  changed();
  platform_.focusField();
}

// The edge counterpart of startEdit. The edge becomes the selection and nodes are deselected, so
// commands run afterwards apply to the edge.
void CanvasEditorState::startLabelEdit(const std::string& id) {
  if (!doc.edge(id)) return;
  if (editing || labelEdge) finishEdit();
  const CEdge* e = doc.edge(id);
  if (!e) return;
  labelEdge = id;
  selectedEdge = id;
  selection.clear();
  panel.reset();
  field = e->label;
  fieldSelectAll = true;
  changed();
  platform_.focusField();
}

// Commits the open edit, if there is one, as a single undo step. With no edit open it does
// nothing, which lets other commands call it unconditionally.
void CanvasEditorState::finishEdit() {
  if (!editing && !labelEdge) return;
  // The targets are copied and cleared before push, so a callback that leads back here finds no
  // open edit and returns at once.
  auto node = editing, edge = labelEdge;
  editing.reset();
  labelEdge.reset();
  if (node) {
    if (CNode* n = doc.node(*node)) {
      // Group names and edge labels are trimmed, while card text keeps its blanks and line breaks
      // as typed.
      if (n->isGroup()) n->label = trim(field);
      else n->text = field;
    }
  }
  if (edge) {
    if (CEdge* e = doc.edge(*edge)) e->label = trim(field);
  }
  push();
  platform_.focusCanvas();
  changed();
}

// Keeps field in step with the text widget. For a card it also grows the height while typing; the
// text itself enters doc only in finishEdit.
void CanvasEditorState::typed(const std::string& text) {
  field = text;
  if (!editing || editingGroup) return;
  CNode* n = doc.node(*editing);
  if (!n) return;
  // The zero-width space keeps the measured text from being empty and puts a character after a
  // final line break. A text height of 70.4 gives 96.4 with the 26 added, so a card 80 high grows
  // to 97. Cards grow here but do not shrink.
  double h = platform_.cardTextHeight(text + "\u200B", n->rect.width() - 32) + 24 + 2;
  if (h > n->rect.height()) n->rect.bottom = n->rect.top + std::ceil(h);
  changed();
}

CNode* CanvasEditorState::addCard(Point p, bool edit, const std::string& text) {
  // An edit still open is closed first, so it becomes its own undo step and not part of the new
  // card's.
  finishEdit();
  CNode n;
  n.id = newId();
  n.type = "text";
  n.rect = centredOn(p, 260, 80);
  n.text = text;
  // The id is copied out because n is moved into the document on the next line.
  std::string id = n.id;
  doc.nodes.push_back(std::move(n));
  fresh.insert(id);
  selection = {id};
  selectedEdge.reset();
  // With edit set, the push is left to finishEdit, so creating the card and typing its first text
  // make one undo step.
  if (edit) startEdit(id);
  else push();
  changed();
  // The pointer leads into the document's node list, so it must not be kept across a later
  // insertion, removal or undo.
  return doc.node(id);
}

// Without a rectangle, the group gets 520 by 360 canvas units at the middle of the view.
void CanvasEditorState::addGroup(std::optional<CRect> around) {
  finishEdit();
  CRect r = around ? *around : centredOn(view.toCanvas(centre()), 520, 360);
  CNode g;
  g.id = newId();
  g.type = "group";
  g.rect = r;
  g.label = "";
  std::string id = g.id;
  // Groups go to the start of the list and cards to the end. Order is stacking order for hit
  // tests, so a new group lies beneath what is already there.
  doc.nodes.insert(doc.nodes.begin(), std::move(g));
  fresh.insert(id);
  selection = {id};
  selectedEdge.reset();
  // Pushed before the name edit opens, so the group is one undo step and its name another. Leaving
  // the name blank adds no second step, since the label is already empty.
  push();
  startEdit(id);
  changed();
}

// Puts a group around the selected nodes with a margin of 32. One card spanning 0 to 260 by 0 to
// 80 gives a group from -32 to 292 by -32 to 112. No membership is stored: carried works it out
// from the rectangles.
void CanvasEditorState::groupSelection() {
  std::optional<CRect> u;
  for (const std::string& id : selection) {
    if (const CNode* n = doc.node(id)) u = u ? unite(*u, n->rect) : n->rect;
  }
  if (!u) return;
  addGroup(grown(*u, 32));
}

// Extracts the selected nodes with their ids unchanged, in document order and not in order of
// selection. insert gives out new ids later.
CanvasDoc CanvasEditorState::selectionDoc() const {
  CanvasDoc out;
  std::set<std::string> ids(selection.begin(), selection.end());
  for (const CNode& n : doc.nodes)
    if (ids.count(n.id)) out.nodes.push_back(n);
  // An edge comes along only when both its ends are selected; otherwise it would point at a node
  // that is not in the extract.
  for (const CEdge& e : doc.edges)
    if (ids.count(e.fromNode) && ids.count(e.toNode)) out.edges.push_back(e);
  return out;
}

void CanvasEditorState::duplicate() {
  if (selection.empty()) return;
  CanvasDoc part = selectionDoc().clone();
  auto b = part.bounds();
  if (!b) return;
  // insert moves the centre of the bounds to the given point, so adding 30 to both coordinates
  // shifts every copy by 30 right and 30 down.
  insert(part, b->center() + Point{30, 30});
}

// Only nodes, with the edges between them, can be copied: a selected edge alone leaves the
// clipboard untouched.
void CanvasEditorState::copy(bool cut) {
  if (selection.empty()) return;
  CanvasDoc part = selectionDoc();
  if (part.nodes.empty()) return;
  platform_.writeClipboard(part.encode());
  if (cut) removeSelection();
}

void CanvasEditorState::paste() {
  // The state outlives nothing here: the screen drops pending reads when it closes.
  platform_.readClipboard([this](std::optional<std::string> text) {
    if (!text || text->empty()) return;
    // Worked out when the text arrives, so the paste lands by the view and pointer position of
    // that moment.
    Point target = view.toCanvas(hoverAt ? *hoverAt : centre());
    std::size_t first = text->find_first_not_of(" \t\r\n\f\v");
    // Text opening with a brace is tried as a canvas. If parsing it yields no nodes, the text
    // falls through and becomes an ordinary card.
    if (first != std::string::npos && (*text)[first] == '{') {
      CanvasDoc d = CanvasDoc::parse(*text);
      if (!d.nodes.empty()) {
        insert(d, target);
        return;
      }
    }
    addCard(target, false, *text);
  });
}

// Adds a copy of source with its bounds centred on at, selects the copies and records one undo
// step. duplicate, paste and the copying drag all come through here.
void CanvasEditorState::insert(const CanvasDoc& source, Point at) {
  finishEdit();
  auto b = source.bounds();
  if (!b) return;
  Point d = at - b->center();
  // Pasted text can place cards near the largest numbers: moved, they would leave them.
  for (const CNode& n : source.nodes) {
    // Every rectangle is checked before the document is touched, so a refused insertion adds none
    // of the nodes.
    const CRect r = shifted(n.rect, d);
    if (!std::isfinite(r.left) || !std::isfinite(r.top) || !std::isfinite(r.right) || !std::isfinite(r.bottom)) return;
  }
  std::map<std::string, std::string> ids;
  std::vector<std::string> added;
  for (const CNode& n : source.nodes) {
    CNode c = n;
    c.id = newId();
    // Maps each source id to its new one so the edges can be pointed at the copies. New ids let
    // the same source be inserted repeatedly.
    ids[n.id] = c.id;
    c.rect = shifted(n.rect, d);
    added.push_back(c.id);
    fresh.insert(c.id);
    // Same placement rule as addGroup and addCard: groups below, cards on top.
    if (c.isGroup()) doc.nodes.insert(doc.nodes.begin(), std::move(c));
    else doc.nodes.push_back(std::move(c));
  }
  for (const CEdge& e : source.edges) {
    auto f = ids.find(e.fromNode), t = ids.find(e.toNode);
    // An edge whose end is not among the copied nodes is left out.
    if (f == ids.end() || t == ids.end()) continue;
    CEdge c = e;
    c.id = newId();
    c.fromNode = f->second;
    c.toNode = t->second;
    doc.edges.push_back(std::move(c));
  }
  selection.clear();
  for (const std::string& id : added) select(id);
  selectedEdge.reset();
  push();
  changed();
}

void CanvasEditorState::removeSelection() {
  // Closing the edit first keeps typed text as an undo step of its own, so undoing the removal
  // brings back the card with that text.
  finishEdit();
  // Node ids and the selected edge's id travel in one set, so a single call removes both kinds.
  std::set<std::string> ids(selection.begin(), selection.end());
  if (selectedEdge) ids.insert(*selectedEdge);
  if (ids.empty()) return;
  doc.remove(ids);
  selection.clear();
  selectedEdge.reset();
  panel.reset();
  push();
  changed();
}

void CanvasEditorState::selectAll() {
  finishEdit();
  selection.clear();
  for (const CNode& n : doc.nodes) select(n.id);
  selectedEdge.reset();
  changed();
}

// Applies to every selected node and to the selected edge; an empty optional takes their colour
// away. Choosing the colour already set adds no undo step, because push sees the same text.
void CanvasEditorState::setColour(std::optional<std::string> colour) {
  for (const std::string& id : selection)
    if (CNode* n = doc.node(id)) n->color = colour;
  if (selectedEdge)
    if (CEdge* e = doc.edge(*selectedEdge)) e->color = colour;
  push();
  changed();
}

void CanvasEditorState::setDirection(bool fromArrow, bool toArrow) {
  if (!selectedEdge) return;
  CEdge* e = doc.edge(*selectedEdge);
  if (!e) return;
  e->fromArrow = fromArrow;
  e->toArrow = toArrow;
  push();
  changed();
}

// Moves a card to the end of the list, where nodeAt looks first. Groups stay put so they do not
// cover cards. The new order is not pushed here; it enters the journal with the next push.
void CanvasEditorState::toFront(const std::string& id) {
  auto it = std::find_if(doc.nodes.begin(), doc.nodes.end(), [&](const CNode& n) { return n.id == id; });
  if (it == doc.nodes.end() || it->isGroup()) return;
  CNode n = std::move(*it);
  doc.nodes.erase(it);
  doc.nodes.push_back(std::move(n));
}

void CanvasEditorState::undo() {
  finishEdit();
  // finishEdit may just have added an entry, in which case this step takes back only that edit:
  // from entry 3, an edit makes entry 4 and undo returns to 3.
  if (journalAt > 0) gotoEntry(journalAt - 1);
}

void CanvasEditorState::redo() {
  finishEdit();
  // If finishEdit recorded a change, the entries ahead are gone and there is nothing to redo.
  if (journalAt + 1 < journal.size()) gotoEntry(journalAt + 1);
}

void CanvasEditorState::gotoEntry(std::size_t index) {
  finishEdit();
  // The range test must follow finishEdit, since a push there can shorten the journal.
  if (index >= journal.size()) return;
  doc = CanvasDoc::parse(journal[index]);
  journalAt = index;
  // The replaced document may lack nodes or the edge that were selected, so ids that no longer
  // resolve are dropped.
  std::erase_if(selection, [&](const std::string& id) { return !doc.node(id); });
  if (selectedEdge && !doc.edge(*selectedEdge)) selectedEdge.reset();
  changed();
  // The listener is told directly and not through push, which leaves the later entries in place
  // for redo.
  if (onChanged_) onChanged_(doc.clone());
}

// ---------------------------------------------------------------------------------------------
// Viewport

void CanvasEditorState::setView(Point offset, double scale) {
  // A canvas point p appears on screen at p * scale + offset. The zoom functions solve this for
  // offset to hold a chosen point still.
  view.offset = offset;
  view.scale = scale;
  bumpRepaint();
}

void CanvasEditorState::zoomBy(double factor) {
  double s = std::clamp(view.scale * factor, kMinScale, kMaxScale);
  // Keeps the middle of the view fixed. At scale 1, offset 0 and centre (400, 300), a factor of
  // 1.25 gives offset (-100, -75), and 400 * 1.25 - 100 is 400 again.
  Point c = centre();
  glideTo(c - view.toCanvas(c) * s, s);
}

void CanvasEditorState::resetZoom() {
  Point c = centre();
  glideTo(c - view.toCanvas(c), 1);
}

void CanvasEditorState::fit() { fitTo(doc.bounds()); }

// A selected edge counts through the cards at its two ends. Zoom is capped at 2 so that a single
// small card does not fill the view.
void CanvasEditorState::zoomToSelection() {
  std::optional<CRect> u;
  auto add = [&](const CNode* n) {
    if (n) u = u ? unite(*u, n->rect) : n->rect;
  };
  for (const std::string& id : selection) add(doc.node(id));
  if (selectedEdge) {
    if (const CEdge* e = doc.edge(*selectedEdge)) {
      add(doc.node(e->fromNode));
      add(doc.node(e->toNode));
    }
  }
  if (!u) return;
  fitTo(u, true, 2.0);
}

void CanvasEditorState::fitTo(std::optional<CRect> r, bool glide, double maxScale) {
  // Before the first layout there is no size to fit into, and the ratios below would mean nothing.
  if (!(width > 0) || !(height > 0)) return;
  if (!r) {
    // An empty document puts the canvas origin in the middle at scale 1.
    glideTo(centre(), 1, glide);
    return;
  }
  // 144 is kept free across the width, and 60 more across the height. The floor of 1 avoids
  // dividing by zero. In a 1000 by 804 view, a 428 by 600 rectangle gives 2 and 1, so the scale is
  // 1.
  double sx = (width - 144) / std::max(r->width(), 1.0);
  double sy = (height - 144 - 60) / std::max(r->height(), 1.0);
  // A view smaller than the margins makes a ratio negative; the clamp then yields kMinScale.
  double s = std::clamp(std::min(sx, sy), kMinScale, maxScale);
  Point offset = Point{width / 2, height / 2 + 10} - r->center() * s;
  glideTo(offset, s, glide);
}

void CanvasEditorState::stopGlide() {
  if (!gliding_) return;
  gliding_ = false;
  platform_.stopGlideTicks();
}

// Moves the view, either over 0.22 seconds or at once when glide is false or animations are off. A
// running glide is stopped first, and the new one starts from wherever the view has got to.
void CanvasEditorState::glideTo(Point offset, double scale, bool glide) {
  stopGlide();
  if (glide && !platform_.animationsOff()) {
    glideFromScale_ = view.scale;
    glideFromOffset_ = view.offset;
    glideToScale_ = scale;
    glideToOffset_ = offset;
    glideSeconds_ = 0.220;
    gliding_ = true;
    platform_.startGlideTicks();
  } else {
    setView(offset, scale);
  }
}

// Called for each tick with the seconds since the glide began; anything past the end counts as the
// end.
void CanvasEditorState::glideStep(double elapsed) {
  if (!gliding_) return;
  double t = std::clamp(elapsed / glideSeconds_, 0.0, 1.0);
  double e = easeOutCubic(t);
  // Scale is interpolated by ratio, so zooming feels even in both directions. From 1 to 4 at half
  // time, e is 0.875 and the scale is about 3.36.
  double s = glideFromScale_ * std::pow(glideToScale_ / glideFromScale_, e);
  Point c = centre();
  // a0 and a1 are the canvas points at the middle of the view at start and end. Moving between
  // them in a straight line, and deriving the offset from that, keeps the path steady while the
  // scale changes.
  Point a0 = (c - glideFromOffset_) * (1 / glideFromScale_);
  Point a1 = (c - glideToOffset_) * (1 / glideToScale_);
  Point a = a0 + (a1 - a0) * e;
  setView(c - a * s, s);
  if (e >= 1) stopGlide();
}

// Scrolling zooms about the pointer with ctrl or space, and pans otherwise. Any scroll ends a
// running glide, which would overwrite the view on its next tick.
void CanvasEditorState::onSignal(Point p, double dx, double dy) {
  stopGlide();
  HeldKeys k = keys();
  if (k.ctrl || spaceHeld()) {
    // The exponential makes equal scrolls cancel out: dy of 300 multiplies the scale by about 0.37
    // and -300 by about 2.72.
    double s = std::clamp(view.scale * std::exp(-dy / 300), kMinScale, kMaxScale);
    setView(p - view.toCanvas(p) * s, s);
  } else if (k.shift) {
    // Shift swaps the axes, so an ordinary vertical wheel scrolls sideways.
    setView(view.offset - Point{dy, dx}, view.scale);
  } else {
    setView(view.offset - Point{dx, dy}, view.scale);
  }
}

void CanvasEditorState::setSize(double w, double h) {
  width = w;
  height = h;
}

// Fits the document once, without a glide, as soon as the view has a real size. Calls before that
// leave fitted unset so a later one can still do it.
void CanvasEditorState::firstFit() {
  if (fitted || !(width > 0) || !(height > 0)) return;
  fitted = true;
  fitTo(doc.bounds(), false);
}

// ---------------------------------------------------------------------------------------------
// Hit tests

std::optional<std::string> CanvasEditorState::nodeAt(Point p, const std::optional<std::string>& except,
                                                     double slop) const {
  // Cards are searched before groups, so a card inside a group can be hit wherever the group
  // stands in the list. Both loops run backwards to find the topmost first. slop widens the
  // rectangles in canvas units.
  for (auto it = doc.nodes.rbegin(); it != doc.nodes.rend(); ++it) {
    if (it->isGroup() || (except && it->id == *except)) continue;
    if (inside(grown(it->rect, slop), p)) return it->id;
  }
  for (auto it = doc.nodes.rbegin(); it != doc.nodes.rend(); ++it) {
    if (!it->isGroup() || (except && it->id == *except)) continue;
    // The strip with the group's name above its frame counts as part of the group, without slop.
    if (inside(grown(it->rect, slop), p) || inside(groupLabelRect(*it), p)) return it->id;
  }
  return std::nullopt;
}

std::optional<std::string> CanvasEditorState::edgeAt(Point p) const {
  // Ten screen units at any zoom. Each hit lowers the tolerance to its own distance, so the
  // nearest edge wins, and the later one on a tie.
  double tolerance = 10 / view.scale;
  std::optional<std::string> best;
  // First card of each id, as the document's own look-up finds it, built once per test.
  std::unordered_map<std::string_view, const CNode*> cards;
  cards.reserve(doc.nodes.size());
  // emplace keeps the first entry for a repeated id. The keys view the ids held in doc, which does
  // not change during this call.
  for (const CNode& n : doc.nodes) cards.emplace(n.id, &n);
  for (const CEdge& e : doc.edges) {
    auto from = cards.find(e.fromNode), to = cards.find(e.toNode);
    // An edge with a missing end has no curve to hit.
    if (from == cards.end() || to == cards.end()) continue;
    EdgeGeom g = edgeGeom(from->second->rect, to->second->rect, e.fromSide, e.toSide);
    // The curve lies inside its control points' box: a point farther away cannot be nearer.
    double l = std::min({g.start.x, g.control1.x, g.control2.x, g.end.x}) - tolerance;
    double r = std::max({g.start.x, g.control1.x, g.control2.x, g.end.x}) + tolerance;
    double t = std::min({g.start.y, g.control1.y, g.control2.y, g.end.y}) - tolerance;
    double b = std::max({g.start.y, g.control1.y, g.control2.y, g.end.y}) + tolerance;
    if (p.x < l || p.x > r || p.y < t || p.y > b) continue;
    std::optional<EdgeGeom> gg = g;
    double d = gg->distanceTo(p);
    if (d <= tolerance) {
      best = e.id;
      tolerance = d;
    }
  }
  return best;
}

// Cards that show connection dots: the hovered one, then a sole selected one if different. The
// order matters, because dotAt returns the first match.
std::vector<std::string> CanvasEditorState::dotCards() const {
  std::vector<std::string> out;
  if (editing || labelEdge) return out;
  if (hoverCard) out.push_back(*hoverCard);
  if (selection.size() == 1 && (!hoverCard || selection[0] != *hoverCard)) out.push_back(selection[0]);
  return out;
}

std::optional<std::pair<std::string, CSide>> CanvasEditorState::dotAt(Point q) const {
  double radius = kind == DeviceKind::touch ? 22 : 12;
  for (const std::string& id : dotCards()) {
    const CNode* n = doc.node(id);
    if (!n) continue;
    for (CSide side : {CSide::top, CSide::right, CSide::bottom, CSide::left}) {
      // Measured on screen, so a dot is as easy to hit at any zoom; touch gets the larger radius.
      if ((view.toScreen(sideAnchor(n->rect, side)) - q).length() <= radius) return std::pair{id, side};
    }
  }
  return std::nullopt;
}

// Returns the node and the edges to drag as bits: 1 left, 2 top, 4 right, 8 bottom. A corner is
// the sum of two, so 12 is bottom right.
std::optional<std::pair<std::string, int>> CanvasEditorState::resizeAt(Point q) const {
  if (selection.size() == 1) {
    if (const CNode* n = doc.node(selection[0])) {
      double radius = kind == DeviceKind::touch ? 22 : 10;
      if ((view.toScreen({n->rect.right, n->rect.bottom}) - q).length() <= radius)
        return std::pair{n->id, 12};
    }
  }
  // Touch can resize only by the bottom right corner of a sole selected node; thin border bands
  // are left to finer pointers.
  if (kind == DeviceKind::touch) return std::nullopt;
  double a = 6 / view.scale;
  Point p = view.toCanvas(q);
  auto c = nodeAt(p, std::nullopt, a);
  if (!c) return std::nullopt;
  const CRect& r = doc.node(*c)->rect;
  // Keeps only a band of 6 screen units on either side of the border. This also rejects hits on a
  // group's name strip away from the frame.
  if (!inside(grown(r, a), p) || inside(grown(r, -a), p)) return std::nullopt;
  int bits = 0;
  if (std::abs(p.x - r.left) <= a) bits |= 1;
  if (std::abs(p.y - r.top) <= a) bits |= 2;
  if (std::abs(p.x - r.right) <= a) bits |= 4;
  if (std::abs(p.y - r.bottom) <= a) bits |= 8;
  if (!bits) return std::nullopt;
  return std::pair{*c, bits};
}

// Canvas units: 30 high, directly above the frame, as wide as the group but at most 260.
CRect CanvasEditorState::groupLabelRect(const CNode& g) {
  return {g.rect.left, g.rect.top - 30, g.rect.left + std::min(g.rect.width(), 260.0), g.rect.top};
}

// ---------------------------------------------------------------------------------------------
// Gestures

void CanvasEditorState::pan(Point by) { setView(view.offset + by, view.scale); }

// Chooses the mode for a new press. The tests run from the most specific target to the least: open
// field, pan and menu buttons, ends of the selected edge, dots, resize grips, nodes, edges, empty
// canvas. Changing their order changes what wins where targets overlap.
void CanvasEditorState::onDown(const PointerInput& e) {
  stopGlide();
  kind = e.kind;
  if (e.kind == DeviceKind::touch) {
    auto it = std::find_if(touches.begin(), touches.end(), [&](auto& t) { return t.first == e.pointer; });
    if (it != touches.end()) it->second = e.position;
    else touches.emplace_back(e.pointer, e.position);
    if (touches.size() == 2) {
      // The press timer must go, or a two-finger gesture could open the context menu.
      platform_.cancelPressTimer();
      // A move or resize the second finger interrupts is recorded now, its guides dropped.
      if (mode == Mode::move || mode == Mode::resize) {
        moveStart.clear();
        guides.clear();
        push();
      }
      startPinch();
      return;
    }
    if (touches.size() > 2) return;
  }
  // One gesture at a time: a second button or pointer is ignored until the first is finished.
  if (mode != Mode::none) return;
  pointer = e.pointer;
  downAt = lastAt = e.position;
  downGlobal = e.global;
  panel.reset();
  Point p = view.toCanvas(e.position);

  if (editing) {
    if (const CNode* n = doc.node(*editing)) {
      // A press within the open field leaves the edit running and starts no gesture. For a group
      // the field sits above the frame and is at least 200 wide.
      CRect area = n->isGroup()
                       ? CRect{n->rect.left, n->rect.top - 34,
                               n->rect.left + std::max(n->rect.width(), 200.0), n->rect.top}
                       : n->rect;
      if (inside(area, p)) return;
    }
  }
  if (labelEdge) {
    if (const CEdge* le = doc.edge(*labelEdge)) {
      if (auto g = geom(*le); g && inside(centredOn(g->mid(), 220, 44), p)) return;
    }
  }
  // A press anywhere else commits the edit before it starts something new.
  finishEdit();

  if ((e.buttons & 4) || spaceHeld()) {
    mode = Mode::pan;
    cursor = CursorKind::grabbing;
    changed();
    return;
  }
  if (e.buttons & 2) {
    platform_.contextMenu(e.position, e.global);
    return;
  }
  if (selectedEdge) {
    if (const CEdge* se = doc.edge(*selectedEdge)) {
      if (auto g = geom(*se)) {
        double r = kind == DeviceKind::touch ? 22 : 12;
        // Checked before the dots, so an end of the selected edge wins where both are within
        // reach. linkFrom then holds the card at the end that stays, and linkMovesFrom tells which
        // end follows the pointer.
        for (bool atStart : {true, false}) {
          Point end = atStart ? g->start : g->end;
          if ((view.toScreen(end) - e.position).length() > r) continue;
          mode = Mode::reconnect;
          linkMovesFrom = atStart;
          linkFrom = atStart ? se->toNode : se->fromNode;
          auto stored = atStart ? se->toSide : se->fromSide;
          const CNode* other = doc.node(*linkFrom);
          linkFromSide = stored ? *stored : nearestSide(other->rect, end);
          linkEnd = p;
          linkTo.reset();
          changed();
          return;
        }
      }
    }
  }
  if (auto dot = dotAt(e.position)) {
    mode = Mode::connect;
    linkFrom = dot->first;
    linkFromSide = dot->second;
    linkEnd = p;
    linkTo.reset();
    bumpRepaint();
    return;
  }
  if (auto grip = resizeAt(e.position)) {
    mode = Mode::resize;
    pressCard = grip->first;
    resizeEdges = grip->second;
    // resizeTo computes from this starting rectangle on each move, so rounding, limits and
    // snapping do not build up.
    resizeStart = doc.node(grip->first)->rect;
    if (!isSelected(grip->first)) {
      selection = {grip->first};
      selectedEdge.reset();
    }
    changed();
    return;
  }
  if (auto card = nodeAt(p)) {
    pressCard = card;
    pressWasSelected = isSelected(*card);
    // On touch, dragging an unselected card pans the canvas, and only a tap selects it, on
    // release. A card already selected can be dragged straight away.
    if (e.kind == DeviceKind::touch && !pressWasSelected) {
      mode = Mode::touchCard;
      return;
    }
    if (keys().shift) {
      // Shift toggles the card at press time. Without shift, pressing an unselected card replaces
      // the selection, while pressing a selected one keeps it all so it can be dragged together.
      if (pressWasSelected) unselect(*card);
      else select(*card);
    } else if (!pressWasSelected) {
      selection = {*card};
    }
    selectedEdge.reset();
    toFront(*card);
    mode = Mode::pendingCard;
    changed();
    return;
  }
  if (auto edge = edgeAt(p)) {
    pressEdge = edge;
    selection.clear();
    selectedEdge = edge;
    mode = Mode::pendingEdge;
    changed();
    return;
  }
  mode = Mode::pendingEmpty;
  if (e.kind == DeviceKind::touch) {
    platform_.startPressTimer(500, [this] {
      // Opens the menu only if the finger is still down and has hardly moved. The mode is cleared
      // first, so the later release neither clears the selection nor counts as a tap.
      if (mode == Mode::pendingEmpty && (lastAt - downAt).length() < dragThreshold()) {
        mode = Mode::none;
        platform_.contextMenu(downAt, downGlobal);
      }
    });
  }
}

void CanvasEditorState::onMove(const PointerInput& e) {
  if (e.kind == DeviceKind::touch) {
    auto it = std::find_if(touches.begin(), touches.end(), [&](auto& t) { return t.first == e.pointer; });
    if (it != touches.end()) {
      it->second = e.position;
      if (mode == Mode::pinch) {
        pinch();
        return;
      }
    }
  }
  // During a pinch pointer is -1, and further fingers have other ids, so only the pointer that
  // began the gesture gets past here.
  if (e.pointer != pointer) return;
  Point prev = lastAt;
  lastAt = e.position;
  bool dragged = (lastAt - downAt).length() >= dragThreshold();
  Point p = view.toCanvas(lastAt);
  switch (mode) {
    case Mode::pan:
      pan(lastAt - prev);
      break;
    case Mode::touchCard:
    case Mode::pendingEdge:
      if (dragged) {
        mode = Mode::pan;
        // The first pan covers the whole way from the press, so the distance spent reaching the
        // drag threshold is not lost.
        pan(lastAt - downAt);
      }
      break;
    case Mode::pendingEmpty:
      if (!dragged) break;
      if (e.kind != DeviceKind::touch) {
        mode = Mode::marquee;
        // With shift, the rectangle adds to the existing selection; without it, the base is empty.
        marqueeBase = keys().shift ? selection : std::vector<std::string>{};
        selectedEdge.reset();
        marqueeTo(p);
      } else {
        platform_.cancelPressTimer();
        mode = Mode::pan;
        pan(lastAt - downAt);
      }
      break;
    case Mode::marquee:
      marqueeTo(p);
      break;
    case Mode::pendingCard:
      if (dragged) {
        startMove();
        moveTo();
      }
      break;
    case Mode::move:
      moveTo();
      break;
    case Mode::resize:
      resizeTo();
      break;
    case Mode::connect:
    case Mode::reconnect: {
      linkEnd = p;
      // The target's side dots stand half outside its edge: a release on one (or just off the
      // edge) is on that card, as a hover there shows its dots.
      auto target = nodeAt(p, mode == Mode::connect ? linkFrom : std::nullopt, 14 / view.scale);
      if (mode == Mode::connect && target && linkFrom && *target == *linkFrom) target.reset();
      // The side is chosen again on each move as the one nearest the pointer. Without a target the
      // arrow's end hangs loose at linkEnd.
      linkTo = target;
      linkToSide = target ? std::optional<CSide>(nearestSide(doc.node(*target)->rect, p)) : std::nullopt;
      changed();
      break;
    }
    case Mode::none:
    case Mode::pinch:
      break;
  }
}

void CanvasEditorState::onUp(const PointerInput& e) {
  if (e.kind == DeviceKind::touch) {
    std::erase_if(touches, [&](auto& t) { return t.first == e.pointer; });
    if (mode == Mode::pinch) {
      // The pinch lasts until the last finger lifts, so one remaining finger does not suddenly pan
      // or drag.
      if (touches.empty()) mode = Mode::none;
      return;
    }
  }
  if (e.pointer != pointer) return;
  platform_.cancelPressTimer();
  pointer = -1;
  bool cancelled = e.cancel;
  Point p = view.toCanvas(e.position);
  Mode old = mode;
  // Reset before the commands run, so callbacks they trigger already see the gesture as over.
  mode = Mode::none;
  guides.clear();
  if (cursor == CursorKind::grabbing) cursor = CursorKind::basic;
  switch (old) {
    case Mode::move:
      moveStart.clear();
      // A cancelled move or resize is recorded too, at the place it had reached; cancelled links
      // and taps are dropped.
      push();
      break;
    case Mode::resize:
      push();
      break;
    case Mode::marquee:
      marquee.reset();
      break;
    case Mode::connect:
      if (!cancelled) dropArrow(p);
      linkFrom.reset();
      linkTo.reset();
      linkToSide.reset();
      break;
    case Mode::reconnect:
      if (!cancelled) dropReconnect();
      linkFrom.reset();
      linkTo.reset();
      linkToSide.reset();
      break;
    case Mode::pendingCard:
    case Mode::touchCard: {
      if (cancelled) break;
      if (old == Mode::touchCard) {
        selection = {*pressCard};
        selectedEdge.reset();
        toFront(*pressCard);
      } else if (pressWasSelected && !keys().shift && selection.size() > 1) {
        selection = {*pressCard};
      }
      if (isDouble(e.position, *pressCard)) {
        const CNode* n = doc.node(*pressCard);
        if (!n) break;
        if (n->isGroup()) {
          // A double click on a group's name renames it; one in its body adds a card there.
          if (inside(groupLabelRect(*n), p)) startEdit(n->id);
          else addCard(p);
        } else {
          startEdit(n->id);
        }
      }
      break;
    }
    case Mode::pendingEdge:
      if (cancelled) break;
      if (isDouble(e.position, *pressEdge)) startLabelEdit(*pressEdge);
      break;
    case Mode::pendingEmpty:
      if (cancelled) break;
      if (!keys().shift) {
        selection.clear();
        selectedEdge.reset();
      }
      // The empty string stands for the bare canvas as a double-click target.
      if (isDouble(e.position, "")) addCard(p);
      break;
    case Mode::pan:
    case Mode::none:
    case Mode::pinch:
      break;
  }
  changed();
}

// Tells whether this click completes a pair on the same target, less than 400 ms and 12 screen
// units after the last. It also stores the click, so it should be called once per click.
bool CanvasEditorState::isDouble(Point position, const std::string& target) {
  double now = platform_.nowMs();
  bool yes = tapTarget && *tapTarget == target && std::floor(now - tapTime) < 400 &&
             (tapAt - position).length() < 12;
  // Forgetting the target after a double click makes a third click the first of a new pair.
  if (yes) tapTarget.reset();
  else tapTarget = target;
  tapTime = now;
  tapAt = position;
  return yes;
}

// Ends a connection drag: links to the card under the pointer, or creates a new card there and
// links to that.
void CanvasEditorState::dropArrow(Point p) {
  if (!linkFrom) return;
  const CNode* from = doc.node(*linkFrom);
  if (!from) return;
  Point anchor = sideAnchor(from->rect, linkFromSide);
  // A release within 12 screen units of the starting dot counts as a click and adds nothing.
  if ((view.toScreen(p) - view.toScreen(anchor)).length() < 12) return;
  if (linkTo) {
    CEdge e;
    e.id = newId();
    e.fromNode = *linkFrom;
    e.fromSide = linkFromSide;
    e.toNode = *linkTo;
    e.toSide = linkToSide;
    doc.edges.push_back(std::move(e));
    push();
    return;
  }
  Point d = p - anchor;
  CRect r;
  CSide entry;
  // The larger axis of the drag decides which side of the 260 by 80 card touches the pointer. From
  // (260, 40) to (500, 100) the drag is (240, 60), so the card spans 500 to 760 by 60 to 140 and
  // is entered from the left.
  if (std::abs(d.x) >= std::abs(d.y)) {
    if (d.x >= 0) {
      r = {p.x, p.y - 40, p.x + 260, p.y + 40};
      entry = CSide::left;
    } else {
      r = {p.x - 260, p.y - 40, p.x, p.y + 40};
      entry = CSide::right;
    }
  } else {
    if (d.y >= 0) {
      r = {p.x - 130, p.y, p.x + 130, p.y + 80};
      entry = CSide::top;
    } else {
      r = {p.x - 130, p.y - 80, p.x + 130, p.y};
      entry = CSide::bottom;
    }
  }
  CNode card;
  card.id = newId();
  card.type = "text";
  card.rect = r;
  std::string id = card.id;
  doc.nodes.push_back(std::move(card));
  fresh.insert(id);
  CEdge e;
  e.id = newId();
  e.fromNode = *linkFrom;
  e.fromSide = linkFromSide;
  e.toNode = id;
  e.toSide = entry;
  doc.edges.push_back(std::move(e));
  // No push before this: card, arrow and first text are recorded together when the edit finishes.
  startEdit(id);
}

void CanvasEditorState::dropReconnect() {
  if (!selectedEdge) return;
  CEdge* e = doc.edge(*selectedEdge);
  if (!e) return;
  // Letting go of an end over empty canvas deletes the edge.
  if (!linkTo) {
    doc.remove({*selectedEdge});
    selectedEdge.reset();
  } else if (linkMovesFrom) {
    e->fromNode = *linkTo;
    e->fromSide = linkToSide;
  } else {
    e->toNode = *linkTo;
    e->toSide = linkToSide;
  }
  push();
}

void CanvasEditorState::marqueeTo(Point p) {
  Point a = view.toCanvas(downAt);
  CRect m{std::min(a.x, p.x), std::min(a.y, p.y), std::max(a.x, p.x), std::max(a.y, p.y)};
  marquee = m;
  // Starting again from the base on each move lets nodes drop out when the rectangle shrinks away
  // from them.
  selection = marqueeBase;
  for (const CNode& n : doc.nodes) {
    const CRect& r = n.rect;
    bool qualifies;
    // A group must lie wholly inside the rectangle, so that dragging within a large group picks
    // its cards and not the group. For a card any overlap is enough, though merely touching edges
    // is not.
    if (n.isGroup()) {
      auto in = [](double lo, double v, double hi) { return lo <= v && v < hi; };
      qualifies = in(m.left, r.left, m.right) && in(m.left, r.right, m.right) &&
                  in(m.top, r.top, m.bottom) && in(m.top, r.bottom, m.bottom);
    } else {
      qualifies = m.right > r.left && r.right > m.left && m.bottom > r.top && r.bottom > m.top;
    }
    if (qualifies) select(n.id);
  }
  changed();
}

void CanvasEditorState::startPinch() {
  mode = Mode::pinch;
  // Detaches the first finger from its earlier gesture, so onMove and onUp handle it only as part
  // of the pinch.
  pointer = -1;
  marquee.reset();
  Point a = touches[0].second, b = touches[1].second;
  // At least 1, since pinch divides by it.
  pinchDistance = std::max((a - b).length(), 1.0);
  pinchScale = view.scale;
  pinchAnchor = view.toCanvas((a + b) * 0.5);
}

void CanvasEditorState::pinch() {
  if (touches.size() < 2) return;
  Point a = touches[0].second, b = touches[1].second;
  // Scaled from the values at the start: fingers that go from 200 to 300 apart give 1.5 times
  // pinchScale. The anchor stays under their midpoint, so moving both fingers also pans.
  double s = std::clamp(pinchScale * (a - b).length() / pinchDistance, kMinScale, kMaxScale);
  setView((a + b) * 0.5 - pinchAnchor * s, s);
}

void CanvasEditorState::padStart() {
  stopGlide();
  padZooming = false;
  padScale = 1;
}

void CanvasEditorState::padMove(Point position, Point panDelta, double scale) {
  // Once the scale has left 1 the gesture stays a zoom, even if the fingers return to the starting
  // distance.
  if (scale != 1) padZooming = true;
  if (!padZooming && !keys().ctrl) {
    pan(panDelta);
    return;
  }
  // The incoming scale counts from the start of the gesture, so only its change since the last
  // call is applied: 1.2 after 1.0 gives 1.2, then 1.5 gives 1.25. With ctrl, vertical panning
  // zooms instead.
  double factor = padZooming ? scale / padScale : std::exp(-panDelta.y / 200);
  padScale = scale;
  double s = std::clamp(view.scale * factor, kMinScale, kMaxScale);
  setView(position - view.toCanvas(position) * s, s);
}

void CanvasEditorState::onHover(const PointerInput& e) {
  kind = e.kind;
  hoverAt = e.position;
  // During a gesture only the device kind and position are kept up to date; hover marks and cursor
  // stay as they are.
  if (mode != Mode::none) return;
  Point p = view.toCanvas(e.position);
  auto grip = resizeAt(e.position);
  auto before = std::pair{hoverCard, hoverSide};
  // Must be set before dotAt, which looks at the hovered card's dots. The 14 screen units of slop
  // keep the card hovered while the pointer is on the outer half of a dot.
  hoverCard = nodeAt(p, std::nullopt, 14 / view.scale);
  auto dot = dotAt(e.position);
  hoverSide = dot ? std::optional<CSide>(dot->second) : std::nullopt;
  if (dot) hoverCard = dot->first;
  if (dot) {
    cursor = CursorKind::precise;
  } else if (grip) {
    // Sums of the edge bits: 3 and 12 are the top left and bottom right corners, 6 and 9 the top
    // right and bottom left.
    switch (grip->second) {
      case 1: case 4: cursor = CursorKind::ew; break;
      case 2: case 8: cursor = CursorKind::ns; break;
      case 3: case 12: cursor = CursorKind::nwse; break;
      case 6: case 9: cursor = CursorKind::nesw; break;
      default: cursor = CursorKind::basic; break;
    }
  } else {
    cursor = CursorKind::basic;
  }
  // Skips the repaint while the pointer moves about without changing card or dot.
  if (before != std::pair{hoverCard, hoverSide}) bumpRepaint();
}

void CanvasEditorState::onLeave() {
  hoverCard.reset();
  hoverSide.reset();
  bumpRepaint();
}

// ---------------------------------------------------------------------------------------------
// Moving, snapping, resizing

void CanvasEditorState::startMove() {
  mode = Mode::move;
  if (keys().alt && !selection.empty()) {
    CanvasDoc part = selectionDoc().clone();
    if (auto b = part.bounds()) {
      // The copies land exactly on the originals and become the selection, so with alt held the
      // copies are dragged and the originals stay.
      insert(part, b->center());
      // The copy and the move that follows become one step.
      journal.pop_back();
      journalAt = journal.size() - 1;
    }
  }
  // Remembers the rectangle of each moving node; moveTo adds the total movement to these and not
  // to the current ones.
  moveStart.clear();
  for (const std::string& id : carried(selection))
    if (const CNode* n = doc.node(id)) moveStart.emplace_back(id, n->rect);
}

// Extends ids with every node that lies wholly within a listed group, nested groups included.
// Nodes that only overlap the frame stay behind. Each pass adds only ids not yet present, so the
// loop ends.
std::vector<std::string> CanvasEditorState::carried(const std::vector<std::string>& ids) const {
  std::vector<std::string> result = ids;
  auto has = [&](const std::string& id) { return std::find(result.begin(), result.end(), id) != result.end(); };
  bool grew = true;
  while (grew) {
    grew = false;
    for (const CNode& g : doc.nodes) {
      if (!g.isGroup() || !has(g.id)) continue;
      for (const CNode& c : doc.nodes) {
        if (c.id == g.id || has(c.id)) continue;
        const CRect &f = g.rect, &r = c.rect;
        bool in = f.left <= r.left && r.left < f.right && f.top <= r.top && r.top < f.bottom &&
                  f.left <= r.right && r.right < f.right && f.top <= r.bottom && r.bottom < f.bottom;
        if (in) {
          result.push_back(c.id);
          grew = true;
        }
      }
    }
  }
  return result;
}

void CanvasEditorState::moveTo() {
  // Divided by the scale to turn screen movement into canvas units: 50 on screen at scale 0.5
  // moves a card by 100.
  Point delta = (lastAt - downAt) * (1 / view.scale);
  if (keys().shift) {
    if (std::abs(delta.x) >= std::abs(delta.y)) delta.y = 0;
    else delta.x = 0;
  }
  guides.clear();
  if (!spaceHeld()) {
    std::vector<CRect> moving;
    std::set<std::string> excluded;
    for (auto& [id, r] : moveStart) {
      excluded.insert(id);
      // Only the selected nodes form the box that snaps, but everything carried is excluded as a
      // target, or a group would snap to its own contents.
      if (isSelected(id)) moving.push_back(shifted(r, delta));
    }
    delta = delta + snap(moving, excluded);
  }
  for (auto& [id, r] : moveStart)
    if (CNode* n = doc.node(id)) n->rect = shifted(r, delta);
  changed();
}

// Returns the small correction that aligns the moving box with another node, and adds a guide line
// for each axis that matched. The caller clears guides first.
Point CanvasEditorState::snap(const std::vector<CRect>& moving, const std::set<std::string>& excluded) {
  if (moving.empty()) return {};
  CRect b = moving[0];
  for (const CRect& r : moving) b = unite(b, r);
  double t = 6 / view.scale;
  struct Match {
    double d, v;
    const CNode* card;
  };
  std::optional<Match> bx, by;
  for (const CNode& c : doc.nodes) {
    if (excluded.count(c.id)) continue;
    const CRect& r = c.rect;
    // Left, middle and right of the box are each compared with the same three lines of every other
    // node. At scale 1, a left edge at 103 near one at 100 gives -3. The smallest correction wins,
    // the first found on a tie.
    for (double m : {b.left, (b.left + b.right) / 2, b.right})
      for (double v : {r.left, (r.left + r.right) / 2, r.right}) {
        double d = v - m;
        if (std::abs(d) <= t && (!bx || std::abs(d) < std::abs(bx->d))) bx = Match{d, v, &c};
      }
    for (double m : {b.top, (b.top + b.bottom) / 2, b.bottom})
      for (double v : {r.top, (r.top + r.bottom) / 2, r.bottom}) {
        double d = v - m;
        if (std::abs(d) <= t && (!by || std::abs(d) < std::abs(by->d))) by = Match{d, v, &c};
      }
  }
  Point offset{bx ? bx->d : 0, by ? by->d : 0};
  // Guides are drawn from the box after snapping, so they reach from the moved cards to the one
  // they align with.
  CRect s = shifted(b, offset);
  if (bx)
    guides.push_back({{bx->v, std::min(s.top, bx->card->rect.top)}, {bx->v, std::max(s.bottom, bx->card->rect.bottom)}});
  if (by)
    guides.push_back({{std::min(s.left, by->card->rect.left), by->v}, {std::max(s.right, by->card->rect.right), by->v}});
  return offset;
}

void CanvasEditorState::resizeTo() {
  if (!pressCard) return;
  CNode* n = doc.node(*pressCard);
  if (!n) return;
  Point d = (lastAt - downAt) * (1 / view.scale);
  double l = resizeStart.left, t = resizeStart.top, r = resizeStart.right, b = resizeStart.bottom;
  bool L = resizeEdges & 1, T = resizeEdges & 2, R = resizeEdges & 4, B = resizeEdges & 8;
  // Width stays at least 60 and height at least 40, with the opposite edge fixed. A card from 0 to
  // 260 whose left edge is dragged by 230 stops at 200.
  if (L) l = std::min(l + d.x, r - 60);
  if (R) r = std::max(r + d.x, l + 60);
  if (T) t = std::min(t + d.y, b - 40);
  if (B) b = std::max(b + d.y, t + 40);
  if (keys().shift && (L || R) && (T || B)) {
    double ratio = resizeStart.width() / resizeStart.height();
    double w = r - l, h = b - t;
    // Keeps the proportions by enlarging the dimension that fell short, so the minimum sizes still
    // hold. A 260 by 80 card dragged to 325 wide has ratio 3.25, so its height becomes 100.
    if (w / h > ratio) {
      h = w / ratio;
      if (T) t = b - h;
      else b = t + h;
    } else {
      w = h * ratio;
      if (L) l = r - w;
      else r = l + w;
    }
  }
  guides.clear();
  if (!spaceHeld()) {
    double ts = 6 / view.scale;
    for (const CNode& c : doc.nodes) {
      if (c.id == n->id) continue;
      for (double v : {c.rect.left, c.rect.right}) {
        // Only the dragged edges snap, within 6 screen units, and not where that would go below
        // the minimum size.
        if (L && std::abs(v - l) <= ts && r - v >= 60) l = v;
        if (R && std::abs(v - r) <= ts && v - l >= 60) r = v;
      }
      for (double v : {c.rect.top, c.rect.bottom}) {
        if (T && std::abs(v - t) <= ts && b - v >= 40) t = v;
        if (B && std::abs(v - b) <= ts && v - t >= 40) b = v;
      }
    }
  }
  n->rect = {l, t, r, b};
  changed();
}

// ---------------------------------------------------------------------------------------------
// Keys and the context menu

bool CanvasEditorState::onKey(const Key& k) {
  // While a field is open every key is left to it, so Delete or ctrl+Z cannot act on the canvas.
  // The return value tells the caller whether the key was used.
  if (editing || labelEdge) return false;
  uint32_t key = k.keyval;
  // Folds capitals to lower case so that shift and caps lock do not hide a shortcut.
  if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
  if (k.ctrl) {
    switch (key) {
      case 'z': k.shift ? redo() : undo(); return true;
      case 'y': redo(); return true;
      case 'a': selectAll(); return true;
      case 'c': copy(); return true;
      case 'x': copy(true); return true;
      case 'v': paste(); return true;
      case 'd': duplicate(); return true;
      case '=': case '+': case 0xffab: zoomBy(1.25); return true;
      case '-': case 0xffad: zoomBy(0.8); return true;
      case '0': case 0xffb0: case 0xff9e: resetZoom(); return true;
      default: return false;
    }
  }
  // Matched by hidUsage and not keyval, because shift changes the character the key yields.
  if (k.shift && k.hidUsage == 0x1E) { fit(); return true; }
  if (k.shift && k.hidUsage == 0x1F) { zoomToSelection(); return true; }
  switch (key) {
    case toolkit::keys::kDelete:
    case toolkit::keys::kBackSpace:
      removeSelection();
      return true;
    case toolkit::keys::kEscape:
      // With nothing to clear, Escape is reported as unused and the caller may act on it.
      if (selection.empty() && !selectedEdge && !panel) return false;
      selection.clear();
      selectedEdge.reset();
      panel.reset();
      changed();
      return true;
    case toolkit::keys::kReturn:
    case toolkit::keys::kKpEnter:
    case 0xffbf:  // F2
      if (selection.size() == 1) startEdit(selection[0]);
      else if (selectedEdge) startLabelEdit(*selectedEdge);
      return true;
    // Space works as a held modifier through spaceHeld, so its press is consumed here without an
    // action.
    case toolkit::keys::kSpace:
      return true;
    default:
      return false;
  }
}

// Remembers what lies under the pointer for runMenuChoice, adjusts the selection and returns the
// entries that apply. An edge is looked for only where there is no node.
std::vector<CanvasEditorState::MenuEntry> CanvasEditorState::openContextMenu(Point local) {
  Point p = view.toCanvas(local);
  menuAt_ = local;
  menuCard_ = nodeAt(p);
  menuEdge_ = menuCard_ ? std::nullopt : edgeAt(p);
  if (menuCard_) {
    // Opening the menu on a node already selected keeps the whole selection, so Duplicate or
    // Remove acts on all of it.
    if (!isSelected(*menuCard_)) {
      selection = {*menuCard_};
      selectedEdge.reset();
    }
  } else if (menuEdge_) {
    selectedEdge = menuEdge_;
    selection.clear();
  }
  changed();
  std::vector<MenuEntry> out;
  if (menuCard_) {
    if (selection.size() == 1) {
      if (const CNode* n = doc.node(selection[0]); n && (n->isText() || n->isGroup()))
        out.push_back({"edit", n->isGroup() ? "Rename group" : "Edit", 0xE3B4});
    }
    out.push_back({"group-sel", "Create group", 0xE69C});
    out.push_back({"zoom", "Zoom to selection", 0xE30C});
    out.push_back({"dup", "Duplicate", 0xE1CA});
    out.push_back({"remove", "Remove", 0xE4A6});
  } else if (menuEdge_) {
    out.push_back({"label", "Edit label", 0xE3B4});
    out.push_back({"zoom", "Zoom to selection", 0xE30C});
    out.push_back({"remove", "Remove", 0xE4A6});
  } else {
    out.push_back({"card", "Add card", 0xE348});
    out.push_back({"group", "Create group", 0xE69C});
    bool anyCard = std::any_of(doc.nodes.begin(), doc.nodes.end(), [](const CNode& n) { return !n.isGroup(); });
    if (anyCard) out.push_back({"paste", "Paste", 0xE1CA});
  }
  return out;
}

void CanvasEditorState::runMenuChoice(const std::string& value) {
  Point p = view.toCanvas(menuAt_);
  if (value == "card") addCard(p);
  else if (value == "group") addGroup(centredOn(p, 520, 360));
  else if (value == "paste") {
    // paste aims at hoverAt, so setting it puts the content where the menu was opened and not
    // where the choice was clicked.
    hoverAt = menuAt_;
    paste();
  } else if (value == "edit" && menuCard_) startEdit(*menuCard_);
  else if (value == "group-sel") groupSelection();
  else if (value == "zoom") zoomToSelection();
  else if (value == "dup") duplicate();
  else if (value == "remove") removeSelection();
  else if (value == "label" && menuEdge_) startLabelEdit(*menuEdge_);
}

// ---------------------------------------------------------------------------------------------
// What the screen reads

std::optional<EdgeGeom> CanvasEditorState::connectionPreview() const {
  if (!linkFrom || (mode != Mode::connect && mode != Mode::reconnect)) return std::nullopt;
  const CNode* from = doc.node(*linkFrom);
  if (!from) return std::nullopt;
  if (linkTo) {
    if (const CNode* to = doc.node(*linkTo); to && linkToSide)
      return looseGeom(from->rect, linkFromSide, sideAnchor(to->rect, *linkToSide), linkToSide);
  }
  return looseGeom(from->rect, linkFromSide, linkEnd, std::nullopt);
}

// Screen rectangle around the selection. An edge is represented by a box of 2 canvas units at its
// middle; if it no longer resolves, the selected nodes are used, and with none the result is
// empty.
std::optional<CRect> CanvasEditorState::selectionBox() const {
  if (selectedEdge) {
    if (const CEdge* e = doc.edge(*selectedEdge)) {
      if (auto g = geom(*e)) return view.rectToScreen(centredOn(g->mid(), 2, 2));
    }
  }
  std::optional<CRect> u;
  for (const std::string& id : selection)
    if (const CNode* n = doc.node(id)) u = u ? unite(*u, n->rect) : n->rect;
  if (!u) return std::nullopt;
  return view.rectToScreen(*u);
}

}  // namespace vellumor::canvas
