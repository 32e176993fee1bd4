/*
 * Wraps a toolkit text field in a themed box with padding, fill, border and an optional hint. The
 * inner field passes focus changes to the frame, which stores them and repaints with the matching
 * border. The text lives in the controller, and the hint follows it through a listener.
 */
#include "shell/themed_field.h"

#include "shell/design.h"
#include "toolkit/canvas.h"

namespace vellumor::shell {

using namespace toolkit;

// The field itself, telling its frame when it gains or loses the focus.
class ThemedField::Field : public TextField {
 public:
  Field(std::shared_ptr<TextEditingController> c, ThemedField* frame) : TextField(std::move(c)), frame_(frame) {}

 protected:
  void onFocusChanged(bool focused) override {
    TextField::onFocusChanged(focused);
    frame_->focused_ = focused;
    frame_->markNeedsPaint();
  }

 private:
  // Not owned. The frame owns this field as a child, so the pointer stays valid for the field's
  // lifetime.
  ThemedField* frame_;
};

// A null controller is replaced by a new one, so the rest of the class can use controller_ without
// a check.
ThemedField::ThemedField(std::shared_ptr<TextEditingController> controller, std::string hint)
    : controller_(controller ? std::move(controller) : std::make_shared<TextEditingController>()) {
  setCursor(Cursor::Text);
  const Theme t = Ds::theme();
  auto field = std::make_unique<Field>(controller_, this);
  field->setStyle(Ds::body());
  field->setCaretColor(t.cursor);
  field->setPaintsSelection(true, t.selection);
  field_ = add(std::move(field));
  if (!hint.empty()) {
    toolkit::ParagraphStyle para;
    para.maxLines = 1;
    para.ellipsis = true;
    auto text = TextView::utf8(hint, t.fieldHint, para);
    // The hint lies over the field, so it must let presses through to it.
    text->setHitTestMode(HitTestMode::None);
    hint_ = add(std::move(text));
    listener_ = controller_->addListener([this] {
      hint_->setVisible(controller_->text().empty());
      markNeedsPaint();
    });
    // The listener reports only later changes; text already in the controller has to be handled
    // here.
    hint_->setVisible(controller_->text().empty());
  }
}

ThemedField::~ThemedField() {
  // The controller is shared and may outlive this view, so the callback that captured this must be
  // removed. It exists only when there is a hint.
  if (listener_) controller_->removeListener(listener_);
}

bool ThemedField::onPointer(const PointerEvent& e) {
  // A press on the padding focuses the field, as one on its text does.
  if (e.phase != PointerPhase::Down) return false;
  field_->requestFocus();
  return true;
}

bool ThemedField::hintShown() const { return hint_ && hint_->visible(); }

Size ThemedField::onLayout(const Constraints& c) {
  const Theme t = Ds::theme();
  const Insets& p = t.fieldPadding;
  const Constraints inner = c.deflated(p);
  // With a bounded width the minimum equals the maximum and the field fills the space; otherwise
  // it chooses its own width.
  const Constraints fc{inner.hasBoundedWidth() ? inner.maxWidth : 0, inner.maxWidth, 0, inner.maxHeight};
  const Size f = field_->layout(fc);
  field_->setPosition({p.left, p.top});
  if (hint_) {
    // Uses the width the field has just received, so the field must be laid out first.
    hint_->layout(Constraints::loose({f.width, kInfinity}));
    hint_->setPosition({p.left, p.top});
  }
  return c.constrain({f.width + p.left + p.right, f.height + p.top + p.bottom});
}

void ThemedField::onPaint(Canvas& canvas) {
  const Theme t = Ds::theme();
  const double w = focused_ ? t.fieldFocusBorderWidth : t.fieldBorderWidth;
  const Color border = focused_ ? t.fieldFocusBorder : t.fieldBorder;
  const Rect box = bounds();
  canvas.drawRoundedRect(box, Radii(t.fieldRadius), Paint::fill(t.fieldFill));
  // A stroke is centred on its path. Moving the path inwards by half the width keeps the border
  // inside the box: a 2 px border is inset by 1 px, and its radius shrinks by 1.
  const Rect edge{w / 2, w / 2, box.width - w, box.height - w};
  canvas.drawRoundedRect(edge, Radii(t.fieldRadius - w / 2), Paint::stroke(border, w));
}

}  // namespace vellumor::shell
