// Formula views on the toolkit: a formula inside a line of text (static, or open for editing in
// a field with a blinking caret), the key handler of an open formula, and formula pictures.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/color.h"
#include "toolkit/events.h"
#include "toolkit/timer.h"
#include "toolkit/view.h"
#include "vellumor_formula/editor.h"
#include "vellumor_formula/geometry.h"

namespace vellumor::formula {

inline constexpr toolkit::Color kCaretColor{0xFF4F7CF7};
inline constexpr toolkit::Color kSelectionColor{0x384F7CF7};
inline constexpr int kBlinkMs = 530;

struct FormulaDimensions {
  double width = 0, height = 0;
  double baselineOffset = 0;  // from the top to the alphabetic baseline
};

struct InlineFormula {
  std::u16string latex;
  double fontSize = 17;
  toolkit::Color color{0xFF000000};
  std::optional<toolkit::Color> background;
  FormulaEditor* editor = nullptr;  // borrowed; the formula is open when set
  std::function<void(toolkit::Point at)> onTap;  // `at`: where in the formula's box

  // The view; its baseline is the formula's, so it sits on the text's alphabetic baseline.
  std::unique_ptr<toolkit::View> build() const;
  // Placeholder size of a formula that is not open (never from a live editor).
  static FormulaDimensions dimensions(const std::u16string& latex, double fontSize);
  // Paints the formula as its view would, its box's top left at `topLeft`, for texts drawn
  // without views (a page that is not being edited, a thumbnail). Never from a live editor.
  void paint(toolkit::Canvas& canvas, toolkit::Point topLeft) const;
};

// The editing view: caret, selection, pointer handling. Keys reach it through `formulaKey`
// from its owner, or directly when it has the focus. The editor is borrowed and may go first
// (a text closes its formula before the retired view is dropped): the field then shows the
// formula as it last was and takes no more input.
class FormulaField : public toolkit::View {
 public:
  FormulaField(FormulaEditor& editor, double fontSize, toolkit::Color color);
  ~FormulaField() override;

  // Called by keys that close the formula (forward) or leave it (Right: forward).
  void setCallbacks(std::function<void(bool)> close, std::function<void(bool)> leave);
  bool caretVisible() const { return caretVisible_; }
  const FormulaGeometry& geometry() const;
  std::optional<double> baseline() const override { return geometry().origin().y; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;
  bool onKey(const toolkit::KeyEvent& e) override;
  void onFocusChanged(bool focused) override;

 private:
  void restartBlink();
  void changed();
  FormulaEditor* live() const { return alive_.expired() ? nullptr : &editor_; }

  FormulaEditor& editor_;
  std::weak_ptr<const int> alive_;
  double fontSize_;
  toolkit::Color color_;
  int listener_ = 0;
  int fontsListener_ = 0;
  bool caretVisible_ = true;
  toolkit::Timer blink_;
  mutable std::optional<FormulaGeometry> geometry_;
  std::function<void(bool)> close_, leave_;
};

// Keys of a formula open in a text. `geometry` gives the open formula's current geometry.
// True when the key was handled.
bool formulaKey(FormulaEditor& editor, const toolkit::KeyEvent& event,
                const std::function<const FormulaGeometry&()>& geometry, const std::function<void(bool)>& close,
                const std::function<void(bool)>& leave);

struct FormulaPicture {
  std::vector<uint8_t> png;  // at 4 times the logical size
  double width = 0, height = 0;  // logical size
  double baseline = 0;           // from the top, logical
};
// Waits at most 2 s for the font copies, then paints (late glyphs as outlines). None when the
// picture cannot be encoded. Blocks: for callers without a running main loop (tools, tests).
std::optional<FormulaPicture> formulaPng(const std::u16string& latex, double fontSize, toolkit::Color color);
// The same without blocking, on the UI thread with the main loop running: `done` gets the
// picture at once when the font copies are there, else once they arrive (at most 2 s later).
void formulaPngWhenReady(const std::u16string& latex, double fontSize, toolkit::Color color,
                         std::function<void(std::optional<FormulaPicture>)> done);

}  // namespace vellumor::formula
