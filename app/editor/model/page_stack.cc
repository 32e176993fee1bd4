/*
 * Lays out the parts of the page column, such as page frames, menus, add bars and seam handles, as
 * keyed rectangles, and finds the one under a point. PageStackCache::build first gathers a
 * signature of its inputs and returns the previous stack if it is equal; otherwise it lays out a
 * new one. The order of the parts matters: controlAt searches from the end, so what is added later
 * lies on top. Pages that are neither near nor the target get no frame, menu or add bar.
 */
#include "editor/page_stack.h"

#include <cmath>

#include "toolkit/text.h"

namespace vellumor::editor {

using toolkit::Rect;

namespace {

using Value = PageStackCache::Value;

// Drops the type but keeps ownership. Signature entries compare by address, and holding the object
// stops that address from being reused for another while the signature is kept.
std::shared_ptr<const void> held(std::shared_ptr<const void> p) { return p; }

// A Doc is the five shared lists it is made of.
void addDoc(std::vector<Value>& sig, const Doc& d) {
  sig.emplace_back(held(d.strokeList()));
  sig.emplace_back(held(d.textList()));
  sig.emplace_back(held(d.highlightList()));
  sig.emplace_back(held(d.cutList()));
  sig.emplace_back(held(d.pictureList()));
}

void addPdfPage(std::vector<Value>& sig, const std::optional<PdfPageRef>& p) {
  if (!p) {
    // A marker of its own type, so that no page cannot be mistaken for some handle number.
    sig.emplace_back(std::monostate{});
    return;
  }
  sig.emplace_back(static_cast<std::int64_t>(p->handle));
  sig.emplace_back(static_cast<std::int64_t>(p->index));
}

std::int64_t flag(bool b) { return b ? 1 : 0; }

}  // namespace

// Serves both to total the bar and to place its segments, so the pill stays centred. The text must
// not be null; an empty one means an icon.
double addSegmentWidth(const AddSegment& seg) {
  // An icon segment is a square of the bar's height plus padding; a labelled one adds its text.
  return *seg.text ? 64 : 40;
}

const StackPart* PageStack::find(std::string_view key) const {
  for (const StackPart& p : parts)
    if (p.key == key) return &p;
  return nullptr;
}

// Page and side frames are passed over, so a point on bare paper gives nullptr.
const StackPart* PageStack::controlAt(toolkit::Point doc) const {
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it->kind == StackPart::Kind::page || it->kind == StackPart::Kind::sideFrame) continue;
    if (it->rect.contains(doc)) return &*it;
  }
  return nullptr;
}

std::shared_ptr<const PageStack> PageStackCache::build(InkPageState& s, const StackInputs& in) {
  const int n = static_cast<int>(s.column().pages().size());
  const PgRef target = n > 0 ? s.column().target() : nullptr;
  // The target is laid out even when it is far from the view.
  auto built = [&](const PgRef& p) { return p->near || p == target; };

  // A new input to the layout needs an entry here, or a change in it would return the old stack.
  std::vector<Value> sig;
  sig.reserve(8 + 16 * static_cast<std::size_t>(n));
  sig.emplace_back(static_cast<std::int64_t>(n));
  if (in.editedBox) sig.emplace_back(*in.editedBox);
  else sig.emplace_back(std::monostate{});
  if (s.seams().roomPage()) sig.emplace_back(static_cast<std::int64_t>(s.seams().roomIndex()));
  else sig.emplace_back(std::monostate{});
  // Whether the page menus sit on the pages or in the design bar's panel rows.
  sig.emplace_back(flag(in.designBar));
  for (int i = 0; i < n; ++i) {
    const PgRef& p = s.column().pages()[static_cast<std::size_t>(i)];
    if (!built(p)) continue;
    sig.emplace_back(static_cast<std::int64_t>(i));
    sig.emplace_back(held(p));
    sig.emplace_back(p->top);
    sig.emplace_back(p->height);
    // Rounded, so a margin sliding from 100.2 to 100.4 does not force a new layout.
    sig.emplace_back(static_cast<std::int64_t>(std::llround(p->marginShown)));
    sig.emplace_back(s.column().extra(*p));
    sig.emplace_back(p->x);
    addDoc(sig, p->doc());
    sig.emplace_back(flag(!p->files));
    addPdfPage(sig, p->pdfPage);
    sig.emplace_back(flag(p == target));
    if (p == target) {
      sig.emplace_back(flag(in.lasso));
      sig.emplace_back(static_cast<std::int64_t>(in.lassoHidden));
    }
    if (const PgRef& side = p->side) {
      sig.emplace_back(held(side));
      addDoc(sig, side->doc());
      sig.emplace_back(side->height);
      sig.emplace_back(side->hostHeight);
      sig.emplace_back(side->x);
      sig.emplace_back(flag(!side->files));
      sig.emplace_back(flag(side == target));
    }
  }
  // Returns the very same object, so an unchanged stack can be recognised by its pointer.
  if (stack_ && sig == kids_) return stack_;
  kids_ = std::move(sig);

  // A fresh object each time: whoever still holds the previous stack keeps it intact.
  auto stack = std::make_shared<PageStack>();
  auto& parts = stack->parts;
  for (int i = 0; i < n; ++i) {
    const PgRef& p = s.column().pages()[static_cast<std::size_t>(i)];
    if (!built(p)) continue;
    const bool sheetPage = s.column().inSheet(*p);
    const std::string number = std::to_string(i + 1);
    parts.push_back({StackPart::Kind::page, "page:" + number, "", p, i, {p->x, p->top, 720 + p->marginShown, p->height}});
    if (!in.designBar) {
      // On a sheet page the menu ignores the margin and stays at x + 676, which leaves 12 units
      // between its 32-unit square and the 720 edge.
      const double m = sheetPage ? 0 : p->marginShown;
      parts.push_back({StackPart::Kind::pageMenu, "page-menu:" + number, "Page " + number + " menu", p, i,
                       {p->x + 720 + m - 44, p->top + 8, 32, 32}});
    }
    if (const PgRef& side = p->side) {
      parts.push_back({StackPart::Kind::sideFrame, "side:" + number, "", side, i, {side->x, p->top, 720, p->height}});
      parts.push_back({StackPart::Kind::sideMenu, "side-menu", "Side page menu", side, i,
                       {side->x + 720 - 44, p->top + 8, 32, 32}});
    }
    if (!sheetPage && !p->isCanvas()) {
      // The bar's pill is centred in the 44-unit gap below the page.
      double width = 0;
      // The total is needed before the first segment can be placed: widths of 64, 40 and 40 make
      // 144, so the bar starts at (720 - 144) / 2 = 288.
      for (const AddSegment& seg : kAddSegments) width += addSegmentWidth(seg);
      double x = p->x + (720 - width) / 2;
      const double y = p->top + p->height + 8;
      for (const AddSegment& seg : kAddSegments) {
        const double w = addSegmentWidth(seg);
        // The part keeps a pointer into kAddSegments, so that table must outlive the stacks.
        parts.push_back({StackPart::Kind::addSegment, std::string(seg.label) + " after " + number, seg.label, p, i,
                         {x, y, w, kAddBarHeight}, &seg});
        x += w;
      }
    }
  }
  // Seam handles come last, so they are hit before the pages' own controls.
  if (n > 0) {
    const PgRef& first = s.column().pages().front();
    // Index -1 stands for the seam above the first page. The handle is 32 wide, so 344 centres it
    // on 360, half the page width, and the 16 centres it on the page's edge.
    if (s.column().inSheet(*first) && s.seams().seamShown(-1))
      parts.push_back({StackPart::Kind::seam, "seam-top", "Add before page 1, or pull down for room", first, -1,
                       {first->x + 344, first->top - 16, 32, 32}});
  }
  for (int i = 0; i < n; ++i) {
    const PgRef& p = s.column().pages()[static_cast<std::size_t>(i)];
    // Sheet pages got no add bar above; a seam handle on their bottom edge takes its place where
    // the seam is shown.
    if (!built(p) || !s.column().inSheet(*p) || !s.seams().seamShown(i)) continue;
    parts.push_back({StackPart::Kind::seam, "seam:" + std::to_string(i + 1),
                     "Add after page " + std::to_string(i + 1) + ", or pull down for room", p, i,
                     {p->x + 344, p->top + p->height - 16, 32, 32}});
  }
  stack_ = std::move(stack);
  return stack_;
}

}  // namespace vellumor::editor
