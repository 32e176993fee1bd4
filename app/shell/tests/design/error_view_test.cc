/*
 * Tests the error view in two steps: first the text built from error details, then the view that
 * an ErrorBoundary shows when its builder throws. The second test reads both the view tree and the
 * rendered pixels.
 */
#include <stdexcept>

#include "design_support.h"
#include "shell/error_view.h"
#include "toolkit/error_boundary.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {

class ErrorViewTest : public DsTest {
 protected:
  void TearDown() override {
    // Removes the builder that installErrorView sets, so that it does not carry over into other
    // tests.
    host().setErrorViewBuilder({});
    DsTest::TearDown();
  }
};

TEST_F(ErrorViewTest, TextHoldsHeadlineExceptionAndAtMostEightStackLines) {
  // With no stack the text still ends in the blank line that would come before it.
  EXPECT_EQ(errorViewText({"boom", {}}), "Something went wrong on this screen.\n\nboom\n\n");
  ErrorDetails d{"bad state", {}};
  for (int i = 1; i <= 10; ++i) {
    std::string line = "#";
    line += std::to_string(i);
    line += " notes.cc:";
    line += std::to_string(i);
    d.stack.push_back(line);
  }
  std::string text = errorViewText(d);
  // rfind with position 0 matches only at the start, so this is a prefix check.
  EXPECT_EQ(text.rfind("Something went wrong on this screen.\n\nbad state\n\n#1 notes.cc:1\n", 0), 0u);
  EXPECT_NE(text.find("#8 notes.cc:8"), std::string::npos);
  EXPECT_EQ(text.find("#9"), std::string::npos);
  // The eighth stack line ends the text, with no newline after it.
  EXPECT_EQ(text.back(), '8');
}

TEST_F(ErrorViewTest, FailingScreenShowsTheErrorViewOnPaper) {
  installErrorView();
  auto boundary = std::make_unique<ErrorBoundary>(
      []() -> std::unique_ptr<View> { throw std::runtime_error("The page list is damaged"); });
  ErrorBoundary* b = mount(std::move(boundary), {400, 200});
  ASSERT_TRUE(b->failed());
  auto* box = dynamic_cast<BoxView*>(b->content());
  ASSERT_TRUE(box);
  ASSERT_EQ(box->childCount(), 1u);
  auto* text = dynamic_cast<TextView*>(box->childAt(0));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->position(), (Point{16, 16}));
  EXPECT_EQ(text->text(), u"Something went wrong on this screen.\n\nThe page list is damaged\n\n");
  // The white backdrop proves that the paper colour comes from the error view, from corner to
  // corner.
  Image img = shot(Ds::white);
  EXPECT_TRUE(near(img.pixel(5, 5), Ds::paper));
  EXPECT_TRUE(near(img.pixel(395, 195), Ds::paper));
  // 11 px lines of 1.3: the headline, an empty line, then the exception from y = 16 + 2 x 14.3.
  auto inked = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 16; x < 380; ++x)
        if (near(img.pixel(x, y), Ds::muted, 40)) return true;
    return false;
  };
  // Rows of 14.3 px put the headline at 16 to 30.3, the empty line up to 44.6 and the exception up
  // to 58.9. Nothing follows, as there is no stack.
  EXPECT_TRUE(inked(16, 31));
  EXPECT_FALSE(inked(32, 44));
  EXPECT_TRUE(inked(45, 59));
  EXPECT_FALSE(inked(61, 200));
}

}  // namespace
