// The theme's text field: its hint inside while empty, and the border that follows the focus.
#include "design_support.h"
#include "shell/themed_field.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {
class ThemedFieldTest : public DsTest {};

TEST_F(ThemedFieldTest, HintWhileEmptyAndAFocusBorderInTheAccent) {
  auto controller = std::make_shared<TextEditingController>();
  auto* f = mount(std::make_unique<Align>(Alignment::topLeft(),
                                          std::make_unique<SizedBox>(300, std::nullopt,
                                                                     std::make_unique<ThemedField>(controller, "For example: Physics"))),
                  {400, 120});
  ThemedField* field = nullptr;
  // mount returns the outer Align, so the field is searched for below it. The lambda goes through
  // std::function because it has to call itself.
  std::function<void(View*)> find = [&](View* v) {
    if (auto* t = dynamic_cast<ThemedField*>(v)) field = t;
    for (auto& c : v->children()) find(c.get());
  };
  find(f);
  ASSERT_NE(field, nullptr);
  const Theme t = Ds::theme();
  EXPECT_TRUE(field->hintShown());
  EXPECT_DOUBLE_EQ(field->size().width, 300);
  // The editing area starts right at the theme's padding, so the text does not touch the border.
  EXPECT_EQ(field->field().position(), (Point{t.fieldPadding.left, t.fieldPadding.top}));
  // The left edge shows the resting line; focused, the accent.
  const double midY = field->size().height / 2;
  EXPECT_EQ(shot().pixel(0, static_cast<int>(midY)), t.fieldBorder);
  // The field sits at the root's top left, so its own coordinates serve as click positions.
  click({150, midY});
  frame(0.1);
  EXPECT_TRUE(field->focused());
  // Column 1 is probed here, not column 0, so the accent must also fill the second pixel of the
  // wider focus border.
  EXPECT_EQ(shot().pixel(1, static_cast<int>(midY)), t.fieldFocusBorder);

  controller->setText(u"Waves");
  EXPECT_FALSE(field->hintShown()) << "typed text replaces the hint";
  // The field still has focus, so the hint depends on the text alone.
  controller->setText(u"");
  EXPECT_TRUE(field->hintShown());
}
}  // namespace
