// Boxes and display items: the typesetter's result. Every value here is immutable once built;
// item lists are shared between boxes (withSize, itemsAt at zero offset, hbox of one box), so no
// code may change a list after the box that holds it exists.
//
// Units: em of the formula's base size, x right, y down; a box's origin is the left end of its
// baseline, height above it, depth below it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kolvane/ast/values.h"
#include "kolvane/font/math_font.h"
#include "kolvane/font/path.h"
#include "kolvane/layout/text_font.h"
#include "kolvane/source/span.h"

namespace kolvane {
class MathNode;
class ParseResult;
}  // namespace kolvane

namespace kolvane::layout {

using font::MathConstant;
using font::MathFont;
using font::PathCommand;

// A node id computed on first read; the function is dropped once it has run.
class DeferredId {
 public:
  explicit DeferredId(std::function<std::optional<std::u16string>()> compute) : compute_(std::move(compute)) {}
  const std::optional<std::u16string>& get() const;

 private:
  mutable std::function<std::optional<std::u16string>()> compute_;
  mutable std::optional<std::u16string> value_;
  mutable bool done_ = false;
};

// A node of a parse result, whose id is looked up when read; `keep`, when set, keeps the parse
// result alive. Cheaper than a DeferredId: nothing is allocated per item.
struct NodeRef {
  const ParseResult* parse = nullptr;
  const MathNode* node = nullptr;
  std::shared_ptr<const ParseResult> keep;
};

struct ItemInfo {
  std::optional<SourceSpan> span;
  // A deferred id, a fixed id, a node of the parse, or none.
  std::variant<std::monostate, std::shared_ptr<const DeferredId>, std::u16string, NodeRef> id;
  std::vector<std::u16string> classes;
  std::optional<std::u16string> link;
  std::optional<int> island;

  std::optional<std::u16string> nodeId() const;
  ItemInfo withSpan(std::optional<SourceSpan> s) const;
  ItemInfo wrap(const std::optional<std::u16string>& addClass, const std::optional<std::u16string>& newLink) const;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  friend bool operator==(const Affine&, const Affine&) = default;
  // Applies `o` first, then this.
  Affine times(const Affine& o) const;
  Affine moved(double dx, double dy) const { return {a, b, c, d, e + dx, f + dy}; }
  std::vector<PathCommand> path(const std::vector<PathCommand>& commands) const;
  size_t hash() const;
};

struct GlyphSource {
  const MathFont* font = nullptr;
  int glyph = 0;
  Affine transform;  // outline units (y up) to em (y down)
  GlyphSource mapped(const Affine& m) const { return {font, glyph, m.times(transform)}; }
  GlyphSource moved(double dx, double dy) const { return {font, glyph, transform.moved(dx, dy)}; }
};

struct GlyphItem {
  std::optional<LatexColor> color;
  ItemInfo info;
  const MathFont* font = nullptr;
  int glyph = 0;
  double x = 0, y = 0;
  double scale = 1;
  bool mirrorable = false;
  bool flip = false;
  double advance() const;
  GlyphItem withFlip(bool f, double nx) const;
};

struct TextItem {
  std::optional<LatexColor> color;
  ItemInfo info;
  bool reflected = false;
  std::optional<bool> direction;  // none: from the text; false: left to right; true: right to left
  std::u16string text;
  TextFont font;
  double x = 0, y = 0;
  double scale = 1;
  double width = 0;
  TextItem withReflected(bool r, double nx) const;
};

struct PathItem {
  std::optional<LatexColor> color;
  ItemInfo info;
  std::optional<GlyphSource> source;
  std::vector<PathCommand> commands;  // em, y down
  std::optional<double> strokeWidth;
  bool fill = false;
  // A filled path of the source glyph's outline through the source's transform.
  static PathItem glyph(const GlyphSource& source, ItemInfo info, std::optional<LatexColor> color = {});
};

struct LineItem {
  std::optional<LatexColor> color;
  ItemInfo info;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double thickness = 0;
  bool dashed = false;
};

struct RectItem {
  std::optional<LatexColor> color;
  ItemInfo info;
  double x = 0, y = 0, width = 0, height = 0;
};

// Never coloured. `source` is the path as written: the layout never opens it.
struct ImageItem {
  std::optional<LatexColor> color;
  ItemInfo info;
  bool reflected = false;
  std::u16string source;
  double x = 0, y = 0, width = 0, height = 0;
  std::optional<std::u16string> alt;
  ImageItem withReflected(bool r, double nx) const;
};

using DisplayItem = std::variant<GlyphItem, TextItem, PathItem, LineItem, RectItem, ImageItem>;

DisplayItem translate(const DisplayItem& item, double dx, double dy);
DisplayItem decorate(const DisplayItem& item, const std::optional<std::u16string>& addClass,
                     const std::optional<LatexColor>& color, const std::optional<std::u16string>& link);
const ItemInfo& infoOf(const DisplayItem& item);
const std::optional<LatexColor>& colorOf(const DisplayItem& item);
DisplayItem withInfo(const DisplayItem& item, ItemInfo info);

using ItemList = std::shared_ptr<const std::vector<DisplayItem>>;

// Maximum in which a NaN wins.
double nanMax(double a, double b);

struct PlacedBox;

struct Box {
  double width = 0;
  double height = 0;
  double depth = 0;
  double italic = 0;     // italic correction
  double topAccent = 0;  // from the horizontal centre
  ItemList items;        // never null

  Box();
  Box(double w, double h, double d, double ic = 0, double ta = 0, ItemList list = {});
  static Box blank(double w) { return Box(w, 0, 0); }

  const std::vector<DisplayItem>& list() const { return *items; }
  size_t itemCount() const { return items->size(); }

  using Placed = struct PlacedBox;
  static Box hbox(const std::vector<Box>& boxes);
  static Box vbox(const std::vector<Placed>& records, std::optional<double> width = std::nullopt);

  Box raise(double amount) const;
  Box withSize(double newDepth, std::optional<double> newHeight = std::nullopt) const;
  Box decorate(const std::optional<std::u16string>& addClass = std::nullopt,
               const std::optional<LatexColor>& color = std::nullopt,
               const std::optional<std::u16string>& link = std::nullopt) const;
  Box island(int n) const;
  Box withItems(std::vector<DisplayItem> list) const;
  ItemList itemsAt(double dx, double dy) const;

  // "Box(w: 1.000, h: 0.500, d: 0.000, 2 items)"
  std::string toString() const;
};

// One record of Box::vbox: the box with its origin at (dx, dy).
struct PlacedBox {
  Box box;
  double dy = 0;
  double dx = 0;
};

struct MathLayout {
  Box root;
  const std::vector<DisplayItem>& items() const { return root.list(); }
};

}  // namespace kolvane::layout
