/*
 * Pushes pages that throw while being laid out, painted or built, and checks that an error view
 * takes their place while the navigator keeps working. The fixture installs a builder that records
 * each message and returns a solid-coloured box, then puts a navigator with a tappable home page
 * in a 200 by 100 viewport. Tests advance a simulated clock with frames() and then read the centre
 * pixel, which paints the host and shows which view is on screen. The failing view and the error
 * view use different colours, so one pixel is enough to tell them apart.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "test_support.h"
#include "toolkit/canvas.h"
#include "toolkit/error_boundary.h"
#include "toolkit/navigator.h"
#include "toolkit/render.h"

using namespace toolkit;

namespace {

constexpr Color kErrorColour{0xFF00C000};
constexpr Color kPageColour{0xFF0000C0};

// Throws from the phase it is told to; paints blue otherwise.
class Thrower : public View {
 public:
  bool inLayout = false, inPaint = false;

 protected:
  Size onLayout(const Constraints& c) override {
    if (inLayout) throw std::runtime_error("layout broke");
    return c.biggest();
  }
  void onPaint(Canvas& canvas) override {
    // The throw comes between save and restore, so whoever catches it inherits a canvas shifted by
    // 1000 both ways with one save still open.
    canvas.save();
    canvas.translate(1000, 1000);  // left unbalanced by the throw
    if (inPaint) throw std::logic_error("paint broke");
    canvas.restore();
    canvas.drawRect(bounds(), Paint::fill(kPageColour));
  }
};

class Boundary : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    host().setErrorViewBuilder([this](const ErrorDetails& d) {
      seen.push_back(d.message);
      stackSizes.push_back(d.stack.size());
      return std::make_unique<BoxView>(Decoration::filled(kErrorColour));
    });
    auto nav = std::make_unique<Navigator>();
    // Taken before ownership moves to the host; the pointer is good only while the host keeps this
    // root.
    navigator = nav.get();
    auto home = std::make_unique<GestureArea>();
    home->onTap = [this](Point) { ++homeTaps; };
    navigator->push(std::move(home));
    host().setViewport(200, 100, 1);
    host().setRoot(std::move(nav));
    frames(0.5);
  }
  void TearDown() override {
    // The builder set in SetUp captures this fixture, so it is replaced before the fixture is
    // destroyed.
    host().setErrorViewBuilder({});
    HostTest::TearDown();
  }
  void frames(double seconds) {
    // The clock is a member, so time carries on from one call to the next and never runs
    // backwards. A call with 0.1 gives six or seven frames.
    for (double end = now + seconds; now <= end; now += 1.0 / 60) host().frame(now);
  }
  Color centre() { return renderHost(host(), colors::kWhite).pixel(100, 50); }
  void tap() {
    PointerEvent e;
    e.position = {100, 50};
    e.button = 1;
    e.phase = PointerPhase::Down;
    host().pointer(e);
    e.phase = PointerPhase::Up;
    host().pointer(e);
  }
  Navigator* navigator = nullptr;
  std::vector<std::string> seen;
  std::vector<size_t> stackSizes;
  int homeTaps = 0;
  double now = 0;
};

}  // namespace

// A standard exception gives its what() text and a thrown string or literal gives itself; an int
// carries no text, so the fixed fallback is used.
TEST(DescribeException, GivesTheTextOfEveryKindOfThrow) {
  struct Case {
    std::function<void()> thrower;
    std::string message;
  } cases[] = {
      {[] { throw std::runtime_error("disk gone"); }, "disk gone"},
      {[] { throw std::string("plain text"); }, "plain text"},
      {[] { throw "literal"; }, "literal"},
      {[] { throw 42; }, "Unknown error"},
  };
  for (const Case& c : cases) {
    try {
      c.thrower();
      // Reached only if nothing was thrown; FAIL returns from the test, so the catch below does
      // not swallow it.
      FAIL();
    } catch (...) {
      // current_exception() is non-null only while a handler is running, so the call has to stay
      // inside the catch.
      ErrorDetails d = describeException(std::current_exception());
      EXPECT_EQ(d.message, c.message);
      EXPECT_LE(d.stack.size(), ErrorDetails::kMaxStack);
    }
  }
  EXPECT_EQ(describeException(nullptr).message, "Unknown error");
}

TEST_F(Boundary, PageFailingInLayoutOrPaintShowsTheErrorViewAndTheRestGoesOn) {
  for (bool inPaint : {false, true}) {
    SCOPED_TRACE(inPaint ? "paint" : "layout");
    seen.clear();
    auto page = std::make_unique<Thrower>();
    (inPaint ? page->inPaint : page->inLayout) = true;
    auto id = navigator->push(std::move(page), RouteOptions::page(RouteTransition::None));
    frames(0.1);
    // A paint failure is found while painting: the error view takes over from the next frame.
    Color first = centre();
    frames(0.1);
    // In the layout round the error view must already be there at the first read. In the paint
    // round that read is what triggers the throw, so any colour is accepted.
    EXPECT_TRUE(first == kErrorColour || inPaint);
    EXPECT_EQ(centre(), kErrorColour);
    // One message after many frames and two paints: the builder runs once per failure, not once
    // per frame.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], inPaint ? "paint broke" : "layout broke");
    EXPECT_EQ(stackSizes[0], 0u);
    View* shown = navigator->routeContent(id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(dynamic_cast<Thrower*>(shown), nullptr);
    // The route pops as usual and the page below still works.
    EXPECT_TRUE(navigator->pop());
    frames(0.5);
    EXPECT_EQ(navigator->routeCount(), 1u);
    // Taps add up over both rounds, so the check compares with the count just before this tap.
    int before = homeTaps;
    tap();
    EXPECT_EQ(homeTaps, before + 1);
    EXPECT_EQ(centre(), colors::kWhite);
  }
}

TEST_F(Boundary, HealthyPageIsUntouchedAndFailingBuildPushesTheErrorView) {
  auto id = navigator->push(std::make_unique<Thrower>(), RouteOptions::page(RouteTransition::None));
  frames(0.1);
  EXPECT_EQ(centre(), kPageColour);
  EXPECT_TRUE(dynamic_cast<Thrower*>(navigator->routeContent(id)));
  EXPECT_TRUE(seen.empty());

  // The return type is spelled out because a body that only throws would be deduced as void.
  navigator->pushBuilt([]() -> std::unique_ptr<View> { throw std::runtime_error("no data"); },
                       RouteOptions::page(RouteTransition::None));
  frames(0.1);
  EXPECT_EQ(centre(), kErrorColour);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "no data");
}

TEST_F(Boundary, FailingErrorViewLeavesTheAreaEmptyAndDefaultShowsTheMessage) {
  // The error builder itself fails here, with a value that is not even an exception object.
  host().setErrorViewBuilder([](const ErrorDetails&) -> std::unique_ptr<View> { throw 1; });
  auto page = std::make_unique<Thrower>();
  page->inLayout = true;
  navigator->push(std::move(page), RouteOptions::page(RouteTransition::None));
  frames(0.2);
  EXPECT_EQ(centre(), colors::kWhite);

  host().setErrorViewBuilder({});
  auto view = host().buildErrorView({"Shown text", {}});
  ASSERT_TRUE(view);
  Image img = renderToImage(*view, {200, 60}, 1, colors::kWhite);
  // The text is looked for as any pixel clearly darker than the white background; both loops stop
  // at the first one.
  bool dark = false;
  for (int y = 0; y < 60 && !dark; ++y)
    for (int x = 0; x < 200 && !dark; ++x) dark = img.pixel(x, y).red() < 160;
  EXPECT_TRUE(dark);  // the message is drawn
}
