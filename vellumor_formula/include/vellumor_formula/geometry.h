// One typeset formula at a font size, mapped back to the editor's atoms, rows and label texts:
// the rectangles behind the caret, the selection and hit testing. A value made for one Emitted;
// views make a new one at each build. UI thread only (it shapes and paints through the toolkit).
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "kolvane_paint/math_painter.h"
#include "kolvane/layout/box.h"
#include "toolkit/canvas.h"
#include "toolkit/geometry.h"
#include "vellumor_formula/editor.h"
#include "vellumor_formula/model.h"

namespace vellumor::formula {

// Left, top, right, bottom; em (x right, y down, baseline at 0) or pixels as named.
struct Edges {
  double left = 0, top = 0, right = 0, bottom = 0;
  Edges grown(const Edges& o) const;
  friend bool operator==(const Edges&, const Edges&) = default;
};

// The one text shaper and painter every formula of the process shares.
kolvane::paint::ParagraphTextShaper& formulaShaper();
kolvane::paint::MathPainter& formulaPainter();

class FormulaGeometry {
 public:
  static constexpr double kPadding = 1.5;

  FormulaGeometry(Emitted emitted, double fontSize);

  const Emitted& emitted() const { return emitted_; }
  double fontSize() const { return fontSize_; }
  const kolvane::layout::MathLayout& layout() const { return layout_; }
  toolkit::Size size() const { return size_; }
  toolkit::Point origin() const { return origin_; }

  // Pixel rectangles. The caret rectangle has zero width.
  Edges caretRect(Caret caret, const Piece* openLabel = nullptr) const;
  std::optional<Edges> selectionRect(const MathRow* row, int start, int end) const;
  Caret nearest(const std::vector<Caret>& positions, toolkit::Point point) const;
  std::optional<Caret> vertical(const std::vector<Caret>& positions, Caret caret, bool up) const;

  void paint(toolkit::Canvas& canvas, toolkit::Color color, double devicePixelRatio) const;

  // Em rectangles, for tests and views.
  const Edges* atomRect(const Atom* a) const;
  const Edges* rowRect(const MathRow* r) const;
  const Edges* pieceRect(const Piece* p) const;

 private:
  struct Baseline {
    double y = 0, scale = 1;
  };
  std::optional<Edges> caretBand(const Atom* a) const;
  Edges toPixels(const Edges& em) const;

  Emitted emitted_;
  double fontSize_;
  kolvane::layout::MathLayout layout_;
  toolkit::Size size_;
  toolkit::Point origin_;
  std::unordered_map<const Atom*, Edges> atoms_;
  std::unordered_map<const Atom*, Baseline> baselines_;
  std::unordered_map<const MathRow*, Edges> rows_;
  std::unordered_map<const Piece*, Edges> pieces_;
};

}  // namespace vellumor::formula
