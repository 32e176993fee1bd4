/*
 * Builds boxes out of smaller boxes and their display items, with x growing to the right and y
 * growing downwards from the baseline. A box holds its measures and a shared pointer to a list of
 * items, and the operations return a changed copy instead of editing the box. The list stays
 * shared until a position, class, link, colour or island number has to change; then a new list is
 * filled through translate(), decorate() or withInfo(). The constructors never leave the list
 * pointer null, so the rest of the code follows it without a check.
 */
#include "kolvane/layout/box.h"

#include "kolvane/parser/result.h"

#include <cmath>
#include <cstdio>

namespace kolvane::layout {

// Computes the id on the first call and hands out the stored result afterwards, even when that
// result is empty.
const std::optional<std::u16string>& DeferredId::get() const {
  if (!done_) {
    // Set before the function runs, so a nested get() from inside it returns the still empty value
    // instead of recursing.
    done_ = true;
    if (compute_) value_ = compute_();
    // Dropping the function releases whatever it captured; only the result is needed from here on.
    compute_ = nullptr;
  }
  return value_;
}

// Resolves whichever form the id has. A deferred id is computed here on first demand, while a node
// reference is looked up again on each call.
std::optional<std::u16string> ItemInfo::nodeId() const {
  if (const auto* d = std::get_if<std::shared_ptr<const DeferredId>>(&id)) return *d ? (*d)->get() : std::nullopt;
  if (const auto* s = std::get_if<std::u16string>(&id)) return *s;
  if (const auto* r = std::get_if<NodeRef>(&id)) {
    // A node the layout made itself (not in the tree) has no id.
    if (const std::u16string* found = r->parse && r->node ? r->parse->findId(*r->node) : nullptr) return *found;
  }
  return std::nullopt;
}

ItemInfo ItemInfo::withSpan(std::optional<SourceSpan> s) const {
  ItemInfo r = *this;
  r.span = s;
  return r;
}

// Classes add up, with the newest last, but a link replaces the earlier one. A missing argument
// leaves its part unchanged.
ItemInfo ItemInfo::wrap(const std::optional<std::u16string>& addClass,
                        const std::optional<std::u16string>& newLink) const {
  ItemInfo r = *this;
  if (addClass) r.classes.push_back(*addClass);
  if (newLink) r.link = newLink;
  return r;
}

// The product applies `o` first and this transform second. Order matters: scaling by 2 times a
// shift of 3 in x gives e = 2 * 3 = 6, while the shift times the scaling gives e = 3.
Affine Affine::times(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

size_t Affine::hash() const {
  size_t h = 0;
  for (double v : {a, b, c, d, e, f}) h = h * 1000003u ^ std::hash<double>()(v);
  return h;
}

// Maps control points as well as end points, which is enough because an affine map turns a Bezier
// curve into the curve of the mapped points. Commands without coordinates are copied, so the
// output keeps the count and order of the input.
std::vector<PathCommand> Affine::path(const std::vector<PathCommand>& commands) const {
  auto X = [&](double x, double y) { return a * x + c * y + e; };
  auto Y = [&](double x, double y) { return b * x + d * y + f; };
  std::vector<PathCommand> out;
  out.reserve(commands.size());
  for (const auto& cmd : commands) {
    std::visit(
        [&](const auto& p) {
          using T = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<T, font::MoveTo>)
            out.push_back(font::MoveTo{X(p.x, p.y), Y(p.x, p.y)});
          else if constexpr (std::is_same_v<T, font::LineTo>)
            out.push_back(font::LineTo{X(p.x, p.y), Y(p.x, p.y)});
          else if constexpr (std::is_same_v<T, font::QuadTo>)
            out.push_back(font::QuadTo{X(p.x1, p.y1), Y(p.x1, p.y1), X(p.x, p.y), Y(p.x, p.y)});
          else if constexpr (std::is_same_v<T, font::CubicTo>)
            out.push_back(
                font::CubicTo{X(p.x1, p.y1), Y(p.x1, p.y1), X(p.x2, p.y2), Y(p.x2, p.y2), X(p.x, p.y), Y(p.x, p.y)});
          else
            out.push_back(p);
        },
        cmd);
  }
  return out;
}

double GlyphItem::advance() const { return font ? font->metrics(glyph).advance * scale : 0; }

// The flag and the new x are set together; x is not mirrored here, so the caller has to work it
// out.
GlyphItem GlyphItem::withFlip(bool f, double nx) const {
  GlyphItem r = *this;
  r.flip = f;
  r.x = nx;
  return r;
}

TextItem TextItem::withReflected(bool r, double nx) const {
  TextItem t = *this;
  t.reflected = r;
  t.x = nx;
  return t;
}

ImageItem ImageItem::withReflected(bool r, double nx) const {
  ImageItem t = *this;
  t.reflected = r;
  t.x = nx;
  return t;
}

// Turns a font glyph into a filled path in layout coordinates and keeps the source beside the
// commands. Without a font the path has no commands.
PathItem PathItem::glyph(const GlyphSource& source, ItemInfo info, std::optional<LatexColor> color) {
  PathItem p;
  p.color = color;
  p.info = std::move(info);
  p.source = source;
  if (source.font) p.commands = source.transform.path(source.font->outline(source.glyph).commands());
  p.fill = true;
  return p;
}

// Returns a moved copy. Lines shift both ends, paths shift their commands, and the other items
// only their origin.
DisplayItem translate(const DisplayItem& item, double dx, double dy) {
  return std::visit(
      [&](const auto& it) -> DisplayItem {
        using T = std::decay_t<decltype(it)>;
        T r = it;
        if constexpr (std::is_same_v<T, LineItem>) {
          r.x1 += dx, r.x2 += dx, r.y1 += dy, r.y2 += dy;
        } else if constexpr (std::is_same_v<T, PathItem>) {
          r.commands = Affine{1, 0, 0, 1, dx, dy}.path(it.commands);
          // The source's transform must move along with the commands, or the two would describe
          // different places.
          if (r.source) r.source = r.source->moved(dx, dy);
        } else {
          r.x += dx, r.y += dy;
        }
        return r;
      },
      item);
}

DisplayItem decorate(const DisplayItem& item, const std::optional<std::u16string>& addClass,
                     const std::optional<LatexColor>& color, const std::optional<std::u16string>& link) {
  return std::visit(
      [&](const auto& it) -> DisplayItem {
        using T = std::decay_t<decltype(it)>;
        T r = it;
        if constexpr (!std::is_same_v<T, ImageItem>) {
          // A colour set further inside wins; the outer one only fills the gap.
          if (!r.color) r.color = color;
        } else {
          // An image item leaves here without a colour, whatever was passed in.
          r.color.reset();
        }
        r.info = it.info.wrap(addClass, link);
        return r;
      },
      item);
}

// The reference points into the item and is valid only as long as that item is.
const ItemInfo& infoOf(const DisplayItem& item) {
  return std::visit([](const auto& it) -> const ItemInfo& { return it.info; }, item);
}

const std::optional<LatexColor>& colorOf(const DisplayItem& item) {
  return std::visit([](const auto& it) -> const std::optional<LatexColor>& { return it.color; }, item);
}

DisplayItem withInfo(const DisplayItem& item, ItemInfo info) {
  return std::visit(
      [&](const auto& it) -> DisplayItem {
        auto r = it;
        // Moving is fine although the lambda is generic: visit calls it once, for the active
        // alternative.
        r.info = std::move(info);
        return r;
      },
      item);
}

// Passes NaN on from either side. std::max would lose it when only the second argument is NaN,
// hiding a broken measure.
double nanMax(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::nan("");
  return a > b ? a : b;
}

namespace {
// One shared empty list serves the boxes without items and saves an allocation for each.
const ItemList& emptyList() {
  static const ItemList list = std::make_shared<const std::vector<DisplayItem>>();
  return list;
}
}  // namespace

Box::Box() : items(emptyList()) {}
Box::Box(double w, double h, double d, double ic, double ta, ItemList list)
    : width(w), height(h), depth(d), italic(ic), topAccent(ta), items(list ? std::move(list) : emptyList()) {}

// Sets boxes side by side on one baseline: widths 2 and 3 put the second box's items at x + 2 and
// give width 5. A single box comes back whole, with its italic and topAccent; a longer row takes
// italic from its last box and has topAccent 0.
Box Box::hbox(const std::vector<Box>& boxes) {
  if (boxes.size() == 1) return boxes[0];
  Box r;
  if (boxes.empty()) return r;
  size_t n = 0;
  for (const auto& b : boxes) n += b.items->size();
  auto list = std::make_shared<std::vector<DisplayItem>>();
  list->reserve(n);
  double x = 0, h = 0, d = 0;
  for (const auto& b : boxes) {
    for (const auto& it : *b.items) list->push_back(x == 0 ? it : translate(it, x, 0));
    x += b.width;
    h = nanMax(h, b.height);
    d = nanMax(d, b.depth);
  }
  return Box(x, h, d, boxes.back().italic, 0, std::move(list));
}

Box Box::vbox(const std::vector<Placed>& records, std::optional<double> width) {
  double h = 0, d = 0, w = 0;
  size_t n = 0;
  for (const auto& r : records) {
    h = nanMax(h, r.box.height - r.dy);
    d = nanMax(d, r.box.depth + r.dy);
    w = nanMax(w, r.dx + r.box.width);
    n += r.box.items->size();
  }
  auto list = std::make_shared<std::vector<DisplayItem>>();
  list->reserve(n);
  for (const auto& r : records) {
    const bool still = r.dx == 0 && r.dy == 0;
    for (const auto& it : *r.box.items) list->push_back(still ? it : translate(it, r.dx, r.dy));
  }
  return Box(width ? *width : w, h, d, 0, 0, std::move(list));
}

// Raising a box of height 1 and depth 0.2 by 0.5 gives height 1.5 and depth -0.3; a negative depth
// is kept. The items move by -amount because y grows downwards.
Box Box::raise(double amount) const {
  Box r = *this;
  r.height = height + amount;
  r.depth = depth - amount;
  r.items = itemsAt(0, -amount);
  return r;
}

// Changes only the measures; the items stay where they are and may reach outside the new size.
Box Box::withSize(double newDepth, std::optional<double> newHeight) const {
  Box r = *this;
  r.depth = newDepth;
  if (newHeight) r.height = *newHeight;
  return r;
}

Box Box::decorate(const std::optional<std::u16string>& addClass, const std::optional<LatexColor>& color,
                  const std::optional<std::u16string>& link) const {
  // Nothing to add (no class, no link, no colour or every item coloured already): the list
  // stays as it is, shared.
  if (!addClass && !link) {
    bool same = true;
    if (color)
      for (const auto& it : *items) same = same && (colorOf(it) || std::holds_alternative<ImageItem>(it));
    if (same) return *this;
  }
  std::vector<DisplayItem> list;
  list.reserve(items->size());
  for (const auto& it : *items) list.push_back(layout::decorate(it, addClass, color, link));
  return withItems(std::move(list));
}

// Overwrites any island number set earlier on the items.
Box Box::island(int n) const {
  std::vector<DisplayItem> list;
  list.reserve(items->size());
  for (const auto& it : *items) {
    ItemInfo info = infoOf(it);
    info.island = n;
    list.push_back(withInfo(it, std::move(info)));
  }
  return withItems(std::move(list));
}

// Other boxes that share the old list are not affected. The measures are kept, so a caller whose
// items changed in extent must set them itself.
Box Box::withItems(std::vector<DisplayItem> list) const {
  Box r = *this;
  r.items = std::make_shared<const std::vector<DisplayItem>>(std::move(list));
  return r;
}

// A zero offset returns the same list, so unmoved boxes go on sharing it.
ItemList Box::itemsAt(double dx, double dy) const {
  if (dx == 0 && dy == 0) return items;
  auto list = std::make_shared<std::vector<DisplayItem>>();
  list->reserve(items->size());
  for (const auto& it : *items) list->push_back(translate(it, dx, dy));
  return list;
}

std::string Box::toString() const {
  char buf[160];
  std::snprintf(buf, sizeof buf, "Box(w: %.3f, h: %.3f, d: %.3f, %zu items)", width, height, depth, items->size());
  return buf;
}

std::string TextFont::toString() const {
  std::string s = family == TextFamily::roman ? "roman" : family == TextFamily::sans ? "sans" : "mono";
  if (bold) s += "+bold";
  if (italic) s += "+italic";
  if (smallCaps) s += "+sc";
  if (slanted) s += "+slanted";
  return s;
}

}  // namespace kolvane::layout
