// The state of one layout call and every layout routine. One Engine per formula; nothing of it
// outlives the call. Flags that a routine changes for its callees are restored by RAII guards,
// also when an exception passes through.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kolvane/ast/nodes.h"
#include "kolvane/layout/box.h"
#include "kolvane/layout/context.h"
#include "kolvane/layout/options.h"
#include "kolvane/layout/stretchy.h"
#include "kolvane/layout/text_font.h"
#include "kolvane/parser/result.h"

namespace kolvane::layout::detail {

using NodeList = std::vector<const MathNode*>;
using Refit = std::function<Box(double)>;

struct Piece {
  enum Kind { atom, glue, brk };
  Kind kind = atom;
  Box box;
  AtomType cls = AtomType::ord;
  LayoutContext ctx;
  bool symbol = false;
  std::optional<std::u16string> text;
  int level = 0;
  Refit refit;
  std::optional<int> rtl;
  std::optional<int> ownPenalty;  // glue
  int penalty = 0;                // break
  std::optional<Box> breakBox;    // break

  static Piece makeAtom(Box b, AtomType c, const LayoutContext& ctx) {
    Piece p;
    p.box = std::move(b);
    p.cls = c;
    p.ctx = ctx;
    return p;
  }
  static Piece makeGlue(Box b, const LayoutContext& ctx, std::optional<int> pen = std::nullopt) {
    Piece p;
    p.kind = glue;
    p.box = std::move(b);
    p.ctx = ctx;
    p.ownPenalty = pen;
    return p;
  }
};
using Pieces = std::vector<Piece>;

struct Chunk {
  Box box;
  std::optional<AtomType> cls;
  bool discardable = false;
  std::optional<int> penalty;
  bool noBreak = false;
  bool stretchable = false;
  std::optional<Box> breakBox;
  Refit refit;
  std::optional<int> rtl;
  std::optional<std::u16string> text;
  int level = 0;
};

template <typename T>
class Restore {
 public:
  explicit Restore(T& ref) : ref_(ref), old_(ref) {}
  Restore(T& ref, T value) : ref_(ref), old_(ref) { ref_ = std::move(value); }
  ~Restore() { ref_ = std::move(old_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& ref_;
  T old_;
};

NodeList kids(const RowNode& row);

// A row over nodes owned elsewhere (the parse tree): made by the layout where it regroups
// nodes; it releases its children instead of destroying them.
class BorrowedRow : public RowNode {
 public:
  BorrowedRow(const NodeList& nodes, SourceSpan span, bool braced = false) : RowNode(span) {
    this->braced = braced;
    for (const MathNode* n : nodes) items.push_back(NodePtr(const_cast<MathNode*>(n)));
  }
  ~BorrowedRow() override {
    for (auto& n : items) (void)n.release();
  }
};

class Engine {
 public:
  // `owner`, when given, is `parse` itself, kept alive by the items' deferred ids.
  Engine(const ParseResult& parse, const LayoutOptions& options, ParagraphTextShaper& shaper,
         std::shared_ptr<const ParseResult> owner = nullptr);

  MathLayout run();

  // --- state
  const ParseResult& parse;
  const LayoutOptions& options;
  const MathFont& main;
  ParagraphTextShaper& shaper;
  Stretcher stretcher;
  int equationCounter = 0;
  std::optional<int> subequation;
  int letterCounter = 0;
  std::optional<double> availableWidth;
  bool justify = false;
  int listDepth = 0;
  bool collecting = false;
  int rowDepth = 0;
  int rtlCounter = 0;
  std::vector<const ArrayNode*> topLevelArrays;
  int islandCounter = 0;

  const LayoutContext& ctx0();
  ItemInfo info(const MathNode& node);
  // Nodes the layout makes itself live as long as the engine.
  template <typename T>
  T* make(std::unique_ptr<T> n) {
    T* raw = n.get();
    made_.push_back(std::move(n));
    return raw;
  }

  // --- top level (engine.cc)
  Box layoutUnbroken();
  Box stackLines(const std::vector<Box>& lines, const std::vector<std::optional<Dimension>>& gaps,
                 const LayoutContext& ctx);
  double vspaceIn(const NodeList& nodes);
  Box rowWithNumbers(const NodeList& nodes, const LayoutContext& ctx);
  void collectTopLevelArrays(const NodeList& nodes, std::vector<const ArrayNode*>& out);

  // --- rows (engine.cc)
  Box row(const NodeList& nodes, const LayoutContext& ctx);
  Box nodeBox(const MathNode& node, const LayoutContext& ctx);
  void rowPieces(const NodeList& nodes, const LayoutContext& ctx, Pieces& out);
  static bool isLoneNegation(const MathNode& n);
  size_t negated(const MathNode& sign, const MathNode& next, const LayoutContext& ctx, Pieces& out);
  void pieces(const MathNode& node, const LayoutContext& ctx, Pieces& out);
  Piece atomFor(const MathNode& node, const LayoutContext& ctx);
  AtomType typeOf(const MathNode& node);
  Box assemble(Pieces pieces, const LayoutContext& ctx);
  std::vector<Chunk> chunks(Pieces pieces, LineBreaking mode);
  static void binToOrd(Pieces& pieces);
  static void decorateFrom(Pieces& pieces, size_t start, const std::optional<std::u16string>& addClass,
                           const std::optional<std::u16string>& link);

  // --- simple nodes (simple.cc)
  Box space(const SpaceNode& n, const LayoutContext& ctx);
  Box rule(const RuleNode& n, const LayoutContext& ctx);
  static double thick(double x);
  Box centerOnAxis(const Box& b, const LayoutContext& ctx);
  Box lap(const LapNode& n, const LayoutContext& ctx);
  Box phantom(const PhantomNode& n, const LayoutContext& ctx);
  static Box reflect(const Box& b);
  Box graphics(const GraphicsNode& n, const LayoutContext& ctx);
  Box ref(const RefNode& n, const LayoutContext& ctx);
  Box tagBox(const TagNode& n, const LayoutContext& ctx);
  Box formed(const RowNode& content, const LayoutContext& ctx, const MathNode& node);
  Box error(const ErrorNode& n, const LayoutContext& ctx);
  Box incomplete(const MathNode& n, const LayoutContext& ctx);

  // --- fractions, radicals, scripts, operators (structures.cc)
  Box frac(const FracNode& n, const LayoutContext& ctx, const Box* numerator = nullptr,
           const Box* denominator = nullptr);
  Box fracFit(const FracNode& n, const LayoutContext& ctx, double width);
  Box sqrt(const SqrtNode& n, const LayoutContext& ctx);
  const MathNode* typedRadical(const SymbolNode& sign, const MathNode& next);
  Piece scripts(const ScriptsNode& n, const LayoutContext& ctx, const Box* baseBox = nullptr);
  double mathKern(const SymbolNode& sym, font::MathKernCorner corner, const LayoutContext& ctx, double height);
  Box op(const OpNode& n, const LayoutContext& ctx);
  bool limitsApply(const OpNode& n, const LayoutContext& ctx);
  Box limits(const ScriptsNode& s, const OpNode& n, const LayoutContext& ctx);
  Box stackLimits(const Box& base, const Box* upper, const Box* lower, const LayoutContext& ctx, double italic = 0);
  Box overUnder(const OverUnderNode& n, const LayoutContext& ctx);

  // --- accents, lines, braces, arrows (marks.cc)
  Box accent(const AccentNode& n, const LayoutContext& ctx);
  Box underAccent(const AccentNode& n, const Box& b, const LayoutContext& ctx, const ItemInfo& inf);
  Box overStretch(const AccentNode& n, const Box& b, const LayoutContext& ctx, const ItemInfo& inf);
  Box triangle(const LayoutContext& ctx, const ItemInfo& inf, double width);
  Box segment(const LayoutContext& ctx, const ItemInfo& inf, double width);
  Box line(const LineNode& n, const LayoutContext& ctx);
  Box brace(const BraceNode& n, const LayoutContext& ctx);
  Box braceShape(const BraceNode& n, const LayoutContext& ctx, double width);
  Box braceWithLabel(const ScriptsNode& s, const BraceNode& n, const LayoutContext& ctx);
  Box extArrow(const ExtArrowNode& n, const LayoutContext& ctx);
  Box arrowShape(std::u16string_view arrow, const LayoutContext& ctx, const ItemInfo& inf, double width);
  Box unequalHarpoons(bool rightLong, const LayoutContext& ctx, const ItemInfo& inf, double width);
  Box stackArrow(const Box& arrow, const Box* above, const Box* below, const LayoutContext& ctx);

  // --- delimiters (delimiters.cc)
  Box delimiter(std::u16string_view text, const LayoutContext& ctx, const ItemInfo& inf, double size);
  std::optional<Box> stretchedGlyph(const MathFont& f, int glyph, const LayoutContext& ctx, const ItemInfo& inf,
                                    double size);
  static Box stretchPaths(const Box& b, double size);
  Box delimSize(const DelimSizeNode& n, const LayoutContext& ctx);
  Pieces leftRightPieces(const LeftRightNode& n, const LayoutContext& ctx);
  Box leftRight(const LeftRightNode& n, const LayoutContext& ctx);

  // --- glyph selection (glyphs.cc)
  Box symbol(const SymbolNode& n, const LayoutContext& ctx);
  std::optional<Box> glyphOf(const SymbolNode& n, char32_t c, const LayoutContext& ctx);
  Box composite(const SymbolNode& n, const std::u32string& cps, const LayoutContext& ctx);
  Box dots(const SymbolNode& n, char32_t c, const LayoutContext& ctx);
  Box unsupported(const SymbolNode& n, const LayoutContext& ctx);
  AtomType symbolAtom(const SymbolNode& n);
  Box symbolOf(std::u16string text, AtomType cls, SourceSpan span, const LayoutContext& ctx);

  // --- text (text_layout.cc)
  Box textGroup(const RowNode& body, const LayoutContext& ctx);
  Box textNode(const MathNode& n, const LayoutContext& ctx);
  Box shapeText(const std::u16string& text, const TextFont& f, const LayoutContext& ctx, const ItemInfo& inf);
  Box shapedRun(const std::u16string& text, const TextFont& f, const LayoutContext& ctx, const ItemInfo& inf,
                const ShapedText& shaped);
  LayoutContext withFont(const LayoutContext& ctx, FontCommand command);
  double classScale(std::u16string_view value);
  size_t word(const NodeList& nodes, size_t start, size_t end, const LayoutContext& ctx, Pieces& out);
  int wordScript(const MathNode& n);
  size_t numberEnd(const NodeList& nodes, size_t index);
  static bool isDigitNode(const MathNode& n);
  static bool isSeparator(const MathNode& n);
  Box number(const NodeList& nodes, size_t start, size_t end, const LayoutContext& ctx);
  void textWords(const TextGroupNode& n, const LayoutContext& ctx, Pieces& out);

  // --- breaking (breaking.cc)
  std::vector<Box> breakLines(const std::vector<Chunk>& chunks, const LayoutContext& ctx, double width,
                              bool justify = false);
  std::vector<Box> visualOrder(const std::vector<Chunk>& chunks, size_t first, size_t last);
  Box paragraph(const MathNode& node, const LayoutContext& ctx, std::u16string_view anchor, std::u16string_view align,
                double width);
  Box brokenCentred(const MathNode& node, const LayoutContext& ctx, double width);

  // --- arrays, alignments, fills, CD grid (arrays*.cc)
  Box array(const ArrayNode& n, const LayoutContext& ctx);
  Box arrayBox(const ArrayNode& n, const LayoutContext& ctx, bool hang = false);
  Box cd(const ArrayNode& n, const LayoutContext& ctx);
  Box cdArrow(const CdArrowNode& n, const LayoutContext& ctx, double length);
  Box fillBox(const SpaceNode& n, const LayoutContext& ctx);
  // `n` with every fill replaced by material `width` unscaled em wide; the copy lives as long as
  // the engine and shares every node it does not rebuild with `n`. `labelScale` (the scale of an
  // arrow label relative to the context `n` is laid out in) and `dotWidth` (a dot's width there,
  // in unscaled em) make arrows and rows of dots exactly `width` wide in any style.
  const MathNode* withFills(const MathNode& n, double width, double labelScale = 1, double dotWidth = 0.278);
  // While set, the nodes that withFills makes are kept here instead, so that a caller can drop
  // them once it has laid them out.
  std::vector<NodePtr>* fillNodes = nullptr;
  // The tables laid out so far within the outermost table. A cell with fills is laid out twice, so
  // without it a table nested in such cells would cost twice as much per level.
  struct TableMemo;
  TableMemo* tableMemo = nullptr;
  // --- end arrays

  // --- tikz-cd diagrams and proof trees (diagrams*.cc)
  Box diagram(const DiagramNode& n, const LayoutContext& ctx);
  Box proofTree(const ProofTreeNode& n, const LayoutContext& ctx);
  // One laid-out proof (sub)tree in tree coordinates (proof_trees.cc); `level` counts the steps
  // above the root, bounded against hostile nesting.
  struct ProofTree;
  ProofTree proofStep(const ProofStep& step, const LayoutContext& ctx, bool rootAtTop, int level = 0);
  // Dashes the diagrams and proof trees of this formula may still draw. A dashed or dotted line
  // that does not fit is drawn solid, so that hostile sizes cannot exhaust memory.
  double dashesLeft = 200000;
  // Takes the dashes of a line of this length and pattern period; false when they do not fit.
  bool takeDashes(double length, double period);
  // --- end diagrams

  // --- enclosures, substitutes, synthetic and drawn symbols (enclosures.cc, substitutes.cc, ...)
  Box enclose(const EncloseNode& n, const LayoutContext& ctx);
  std::optional<Box> synthetic(char32_t c, const SymbolNode& n, const LayoutContext& ctx);
  std::optional<Box> substitute(char32_t c, const SymbolNode& n, const LayoutContext& ctx);
  Box marked(const SymbolNode& n, const std::u32string& cps, const LayoutContext& ctx);
  Box enclosed(const Box& b, char32_t mark, const SymbolNode& n, const LayoutContext& ctx);
  // The main font's upright glyph turned upside down (and mirrored: a half turn), or reflected
  // left to right, in the glyph's own box; none without the glyph.
  std::optional<Box> turned(char32_t c, const LayoutContext& ctx, const SymbolNode& n, bool mirror);
  std::optional<Box> reflected(char32_t c, const LayoutContext& ctx, const SymbolNode& n);
  // A quarter ellipse from the current point (a, b) to (c, d), and a closed circle of four of them.
  static font::CubicTo quarter(bool horizontalFirst, double a, double b, double c, double d);
  static std::vector<PathCommand> circle(double cx, double cy, double r);
  // Dingbats and arrows drawn at unit size, scaled to the context (dingbats.cc).
  std::optional<Box> dingbat(char32_t c, const LayoutContext& ctx, const SymbolNode& n);
  // --- end enclosures

 private:
  std::shared_ptr<const ParseResult> owner_;
  std::optional<LayoutContext> ctx0_;
  std::deque<NodePtr> made_;
};

// The ASCII/space advance of the main font, used by interword spaces.
double spaceAdvance(const MathFont& f);

}  // namespace kolvane::layout::detail
