// A single-line text field in the application theme's look: white, a 1 px line border of
// radius 12 that turns into a 2 px accent border while focused, the theme's padding, caret
// and selection colours, and the hint drawn inside the field while it is empty.
#pragma once

#include <memory>
#include <string>

#include "toolkit/text_field.h"
#include "toolkit/views.h"

namespace vellumor::shell {

class ThemedField : public toolkit::View {
 public:
  ThemedField(std::shared_ptr<toolkit::TextEditingController> controller, std::string hint = {});
  ~ThemedField() override;
  toolkit::TextField& field() const { return *field_; }
  bool focused() const { return focused_; }
  bool hintShown() const;

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;
  void onPaint(toolkit::Canvas& canvas) override;
  bool onPointer(const toolkit::PointerEvent& e) override;

 private:
  class Field;
  std::shared_ptr<toolkit::TextEditingController> controller_;
  int listener_ = 0;
  toolkit::TextField* field_ = nullptr;
  toolkit::TextView* hint_ = nullptr;
  bool focused_ = false;
};

}  // namespace vellumor::shell
