/*
 * Mounts small view trees without a window, moves their frame clock by hand, and checks both view
 * state and rendered pixels for snack messages, dialog and card frames, fades and text focus.
 * Tests hand ownership of a view to the host's tree and keep a raw pointer for the checks, so such
 * a pointer is good only while the view stays mounted. The times given to frame and runTo are
 * absolute seconds that grow through a test. The fade tests also need real time, because the hold
 * runs on the GLib main loop while the opacity follows the frame clock.
 */
#include <glib.h>

#include "design_support.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_snack.h"
#include "toolkit/navigator.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

namespace {
// Gives each test a messenger around an empty box. The box serves as the context that the DsSnack
// calls start from to find the messenger above it, and it is fetched before a snack can add cards
// to the tree.
class SnackTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    auto m = std::make_unique<SnackMessenger>(std::make_unique<SizedBox>(std::nullopt, std::nullopt));
    messenger = mount(std::move(m), {800, 600});
    context = messenger->childAt(0);
  }
  SnackMessenger* messenger = nullptr;
  View* context = nullptr;
};
}  // namespace

TEST_F(SnackTest, DoneReplacesProblemAndKindsKeepTheirLooks) {
  DsSnack::problem(context, "Could not import the PDF", "Check that the file is a PDF and try again.");
  runTo(0.5);
  SnackCard* first = messenger->current();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->content().icon.codePoint, 0xE4E2u);
  EXPECT_EQ(first->content().colour, Ds::warning);
  // In the 800 px wide root a centred 420 px card spans x 190 to 610, and its bottom edge at 584
  // leaves 16 px below it.
  Rect r = first->rectToRoot(first->bounds());
  EXPECT_EQ(r.width, 420);
  EXPECT_EQ(r.bottom(), 600 - 16);
  EXPECT_EQ(r.center().x, 400);
  Image img = shot();
  // Six pixels in is past the edge but still inside the side padding, so neither border blending
  // nor text disturbs the background colour.
  EXPECT_TRUE(near(img.pixel(int(r.x + 6), int(r.center().y)), Ds::ink));
  // The corner pixel's centre is about 16 px from the centre of the 12 px corner arc, so it lies
  // outside the card and shows the page.
  EXPECT_TRUE(near(img.pixel(int(r.x), int(r.y)), Ds::white, 20));  // radius 12
  DsSnack::done(context, "Saved");
  EXPECT_TRUE(first->leaving());
  EXPECT_EQ(messenger->current(), nullptr);  // waits for the problem's exit
  EXPECT_EQ(messenger->queued(), 1u);
  // Half a second covers the problem's exit. The queued card then takes its place, so the count is
  // one and the queue needs no further call to move on.
  runTo(1.0);
  EXPECT_EQ(messenger->cardCount(), 1u);  // the problem has left
  ASSERT_TRUE(messenger->current());
  EXPECT_EQ(messenger->current()->content().icon.codePoint, 0xE184u);
  EXPECT_EQ(messenger->current()->content().colour, Ds::success);
  // The second card came in between 0.5 and 1.0, so its 4 s end by 5.0 and the rest is room for
  // its exit.
  runTo(5.5);
  EXPECT_EQ(messenger->cardCount(), 0u);  // done lasts 4 s
}

TEST_F(SnackTest, UndoCountsDownToZeroAndClosesAt8s) {
  int undone = 0;
  DsSnack::undo(context, "Page deleted", [&] { ++undone; });
  SnackCard* c = messenger->current();
  const double full = 420 - 32;  // the content's width
  for (double t : {0.1, 2.0, 4.0, 7.95}) {
    runTo(t);
    // The expected width uses the card's own elapsed time instead of t, so it does not matter on
    // which frame the card began counting. At 4 s elapsed, 388 * (1 - 4/8) gives 194 px.
    EXPECT_NEAR(*c->barWidth(), full * (1 - c->elapsed() / 8), 0.5) << t;
  }
  EXPECT_FALSE(c->leaving());
  // Together with the check at 7.95 this pins the closing time to a 70 ms window around 8 s.
  runTo(8.02);
  EXPECT_TRUE(c->leaving());
  // A leaving card stays mounted until its exit ends, so c can still be read here. After runTo(9)
  // the card is gone and c must not be used.
  EXPECT_NEAR(*c->barWidth(), 0, 0.5);
  runTo(9);
  EXPECT_EQ(messenger->cardCount(), 0u);
  // Running out of time is not an undo: the callback runs on the action press only.
  EXPECT_EQ(undone, 0);
  DsSnack::undo(context, "Page deleted", [&] { ++undone; });
  messenger->current()->pressAction();
  EXPECT_EQ(undone, 1);
}

TEST_F(SnackTest, NoBarWithoutMotionAndNoMessengerIsQuiet) {
  Ds::setAnimationsOff(true);
  DsSnack::undo(context, "Page deleted", [] {});
  // No value means that there is no bar at all, which differs from a bar that has shrunk to 0.
  EXPECT_FALSE(messenger->current()->barWidth().has_value());
  DsSnack::done(context, "Saved");
  EXPECT_EQ(messenger->cardCount(), 1u);  // the old one went at once
  // This view has no parent, so the search for a messenger ends without one.
  View loose;
  DsSnack::problem(&loose, "x", "y");  // nothing, no error
}

TEST_F(SnackTest, DetailsStopAtTwoLines) {
  std::string longText(400, 'x');
  // Turns the text into five-letter words, with spaces at 5, 11, 17 and so on, so that it can
  // wrap. The length stays 400, which the search below relies on.
  for (size_t i = 5; i < longText.size(); i += 6) longText[i] = ' ';
  DsSnack::problem(context, "Could not save", "Try again.", longText);
  runTo(0.5);
  // Walks the whole card with an explicit stack and collects its text views, so the test does not
  // depend on where the card puts the details.
  std::vector<View*> stack{messenger->current()};
  std::vector<TextView*> texts;
  while (!stack.empty()) {
    View* v = stack.back();
    stack.pop_back();
    if (auto* t = dynamic_cast<TextView*>(v)) texts.push_back(t);
    for (auto& ch : v->children()) stack.push_back(ch.get());
  }
  bool found = false;
  // The title and the message are far shorter than 400 characters, so the length alone picks out
  // the details.
  for (TextView* t : texts)
    if (t->text().size() == 400) {
      found = true;
      EXPECT_EQ(t->layoutObject().lineCount(), 2);
      EXPECT_TRUE(t->layoutObject().isEllipsized());
    }
  // Without this the test would pass when no details text exists, since the loop would check
  // nothing.
  EXPECT_TRUE(found);
}

namespace {
// Puts a paper-coloured page at the bottom of a navigator, so that pixels outside a dialog have a
// known colour. The navigator pointer is taken before ownership moves into the tree.
class FrameTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    auto nav = std::make_unique<Navigator>();
    navigator = nav.get();
    navigator->push(std::make_unique<BoxView>(Decoration::filled(Ds::paper)));
    mount(std::move(nav), {800, 600});
  }
  Navigator* navigator = nullptr;
};
}  // namespace

TEST_F(FrameTest, DialogOnInkBarrierClosesOnBarrierTap) {
  std::vector<bool> results;
  DialogFrame* frameView = nullptr;
  showDialog(navigator->routeContent(navigator->topRoute()), [&] {
    std::vector<std::unique_ptr<View>> actions;
    actions.push_back(std::make_unique<DsButton>("OK", [] {}));
    auto f = std::make_unique<DialogFrame>("Rename", std::make_unique<SizedBox>(std::nullopt, 60.0), std::move(actions),
                                           true, 400);
    // The dialog is built inside showDialog and handed over on return, so the pointer has to be
    // kept here for the geometry checks.
    frameView = f.get();
    return f;
  }, [&](std::any r) { results.push_back(r.has_value()); });
  runTo(0.5);
  Image img = shot();
  // The colour of the page seen through a barrier of 32 % ink: the mix starts at paper and goes
  // 0.32 of the way to opaque ink.
  Color barrier = Color::lerp(Ds::paper, Ds::ink.withAlpha(255), 0.32);
  EXPECT_TRUE(near(img.pixel(10, 10), barrier));
  Rect s = frameView->surface()->rectToRoot(frameView->surface()->bounds());
  EXPECT_EQ(s.width, 400);
  EXPECT_TRUE(near(img.pixel(int(s.center().x), int(s.y + 5)), Ds::white));
  // With a 24 px radius the arc's centre is 24 px in from both edges. A point 2 px in is about 31
  // px from it, so the barrier shows there.
  EXPECT_TRUE(near(img.pixel(int(s.x + 2), int(s.y + 2)), barrier, 12));  // radius 24
  Rect actions = frameView->actionsView()->rectToRoot(frameView->actionsView()->bounds());
  // The actions reach down to the surface's edge, so any space under the buttons belongs to the
  // actions view itself.
  EXPECT_NEAR(actions.bottom(), s.bottom(), 0.01);
  // The 400 px surface is centred and starts at x 200, so this click lands on the barrier.
  click({10, 10});
  ASSERT_EQ(results.size(), 1u);
  // A tap on the barrier closes the dialog without a value, so the callback gets an empty any.
  EXPECT_FALSE(results[0]);
}

TEST_F(FrameTest, FrameWithoutActionsEndsIn24pxAndTallBodyShrinks) {
  auto f = std::make_unique<DialogFrame>("Title", std::make_unique<SizedBox>(std::nullopt, 2000.0));
  DialogFrame* raw = f.get();
  mount(std::make_unique<Center>(std::move(f)), {800, 600});
  Rect s = raw->surface()->rectToRoot(raw->surface()->bounds());
  Rect body = raw->bodyView()->rectToRoot(raw->bodyView()->bounds());
  // The 2000 px body cannot fit. The surface stops at 568 px, which leaves 16 px above and below
  // in the 600 px root, and the body gives up the rest of its height.
  EXPECT_NEAR(s.height, 600 - 32, 0.01);
  EXPECT_NEAR(s.bottom() - body.bottom(), 24, 0.01);
  Rect title = raw->titleView()->rectToRoot(raw->titleView()->bounds());
  // The title must stay inside the surface and not be pushed out over the top by the tall body.
  EXPECT_GE(title.y, s.y);
}

TEST_F(FrameTest, ReducedMotionDialogAndCardChangeAtOnce) {
  Ds::setAnimationsOff(true);
  showDialog(navigator->routeContent(navigator->topRoute()),
             [] { return std::make_unique<DialogFrame>("T", std::make_unique<SizedBox>(100.0, 40.0)); });
  // A single frame has to bring the barrier to full strength; a running fade would still be near
  // its start. The same holds for the pop below.
  frame(0.01);
  Color barrier = Color::lerp(Ds::paper, Ds::ink.withAlpha(255), 0.32);
  EXPECT_TRUE(near(shot().pixel(10, 10), barrier));
  navigator->pop();
  frame(0.02);
  EXPECT_TRUE(near(shot().pixel(10, 10), Ds::paper));
}

TEST_F(DsTest, CardFrameRaisedBorderAndShadow) {
  auto card = std::make_unique<CardFrame>(200, 120, false);
  CardFrame* raw = card.get();
  mount(std::make_unique<Padding>(Insets::all(40), std::make_unique<Align>(Alignment::topLeft(), std::move(card))), {400, 300});
  // The padding puts the 200 x 120 card at x 40 to 240 and y 40 to 160. So (140, 40) probes the
  // middle of its top border and (140, 170) the page 10 px below it.
  Image flat = shot(Ds::paper);
  EXPECT_TRUE(near(flat.pixel(140, 40), Ds::line, 8));
  EXPECT_TRUE(near(flat.pixel(140, 170), Ds::paper));
  raw->setRaised(true);
  frame(0.06);
  EXPECT_NE(raw->box().decoration().borderColor, Ds::lineStrong);  // animating
  runTo(0.5);
  Image up = shot(Ds::paper);
  EXPECT_TRUE(near(up.pixel(140, 40), Ds::lineStrong, 8));
  EXPECT_LT(up.pixel(140, 170).red(), Ds::paper.red() - 2);  // shadow below
  Ds::setAnimationsOff(true);
  raw->setRaised(false);
  // No frame runs between the call and these checks, so with animations off the final look must be
  // set inside setRaised.
  EXPECT_EQ(raw->box().decoration().borderColor, Ds::line);
  EXPECT_TRUE(raw->box().decoration().shadows.empty());
}

TEST_F(DsTest, RevealPassesPointersAndOverPreviousFills) {
  // Even a cover that still hides its content lets pointers through, so it cannot block taps on
  // what lies below.
  auto cover = reveal(false, Ds::paper);
  EXPECT_EQ(cover->hitTestMode(), HitTestMode::None);
  auto done = reveal(true, Ds::paper);
  EXPECT_EQ(renderToImage(*done, {10, 10}).pixel(5, 5).alpha(), 0);
  // The child paints nothing, so the colour found at (10, 10) can only be the fill.
  auto shown = overPrevious(true, true, Ds::wash, std::make_unique<SizedBox>(1.0, 1.0));
  EXPECT_TRUE(near(renderToImage(*shown, {20, 20}).pixel(10, 10), Ds::wash));
  auto hidden = overPrevious(true, false, Ds::wash, std::make_unique<SizedBox>(1.0, 1.0));
  EXPECT_EQ(renderToImage(*hidden, {20, 20}).pixel(10, 10).alpha(), 0);
}

TEST_F(DsTest, FadeAfterHidesAfterQuietTimeAndStopsTakingTaps) {
  Observable<int> activity(0);
  auto f = std::make_unique<FadeAfter>(activity, std::make_unique<SizedBox>(50.0, 50.0), 0.05);
  FadeAfter* raw = f.get();
  mount(std::make_unique<Align>(Alignment::topLeft(), std::move(f)));
  EXPECT_DOUBLE_EQ(FadeAfter(activity, nullptr).holdSeconds(), 1.5);
  EXPECT_TRUE(raw->shown());
  // Runs the GLib main loop for some real milliseconds without blocking, because the hold timer
  // can fire only while that loop turns. The end time is in microseconds, and the frame clock
  // stands still meanwhile.
  auto spin = [](int ms) {
    gint64 end = g_get_monotonic_time() + ms * 1000;
    while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  };
  // Three rounds of 25 ms add up to more than the 50 ms hold, so the view is still shown only if
  // each change restarts the timer.
  for (int i = 1; i <= 3; ++i) {  // activity more often than the hold
    spin(25);
    activity.set(i);
  }
  EXPECT_TRUE(raw->shown());
  // 90 ms without activity outlasts the hold. shown() turns false at once, while the opacity waits
  // for frames.
  spin(90);
  EXPECT_FALSE(raw->shown());
  // The first frame gives the fade its start time. The next one comes 110 ms later, halfway
  // through the 220 ms.
  frame(1);
  frame(1.11);
  EXPECT_GT(raw->opacity(), 0.3);  // 220 ms out, even with animations off
  runTo(1.3);
  EXPECT_EQ(raw->opacity(), 0);
  EXPECT_EQ(raw->hitTestMode(), HitTestMode::None);
  activity.set(9);
  EXPECT_TRUE(raw->shown());
  host().reset();  // the view goes before its notifier
}

TEST_F(DsTest, FadeAfterRepaintsTheShadowsOfWhatItFadesSoNoGhostStays) {
  Observable<int> activity(0);
  Decoration d = Decoration::filled(Color(0xffffffff), 12);
  // The shadow has a 12 px blur and is shifted down by 4 px, so it reaches 12 px past the sides
  // and 16 px past the bottom.
  d.shadows.push_back({Color(0x14171A1F), 12, {0, 4}, 0});
  auto box = std::make_unique<BoxView>(d);
  box->setFixedSize(60, 38);
  auto f = std::make_unique<FadeAfter>(activity, std::move(box), 0.05);
  mount(std::make_unique<Align>(Alignment::center(), std::move(f)));
  frame(1);
  // Painting once leaves the host with nothing to repaint, so the regions collected below come
  // from the fade.
  renderHost(host());
  ASSERT_FALSE(host().needsPaint());
  activity.set(1);  // the fade restarts its hold; let it fade out
  gint64 end = g_get_monotonic_time() + 120 * 1000;
  while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
  std::vector<Rect> dirty;
  for (double t = 1.05; t < 1.5; t += 0.05) {
    frame(t);
    // The region has to be read before renderHost, which paints it and leaves it empty for the
    // next step.
    for (const Rect& r : host().dirtyRegion()) dirty.push_back(r);
    renderHost(host());
  }
  ASSERT_FALSE(dirty.empty());
  Rect all = dirty[0];
  for (const Rect& r : dirty) all = all.united(r);
  // The box's own rectangle and its shadow 12 px around it (more below) were repainted.
  const Rect boxRect{(400 - 60) / 2.0, (300 - 38) / 2.0, 60, 38};
  // The centred box covers x 170 to 230 and y 131 to 169, so the joined region must reach from x
  // 158 to 242 and down to y 185.
  EXPECT_LE(all.x, boxRect.x - 12);
  EXPECT_GE(all.right(), boxRect.right() + 12);
  EXPECT_GE(all.bottom(), boxRect.bottom() + 16);
  host().reset();  // the view goes before its notifier
}

TEST_F(DsTest, TextFocusIgnoresUnfocusInsideAFrame) {
  // Calls unfocus from its layout, which puts the call inside a frame, and keeps the answer. The
  // answer starts as true, so a false can only come from the call.
  struct Asker : View {
    TextFocus* node = nullptr;
    bool answer = true;
    Size onLayout(const Constraints& c) override {
      if (node) answer = node->unfocus();
      return layoutAsProxy(c);
    }
  };
  auto asker = std::make_unique<Asker>();
  Asker* a = asker.get();
  a->node = a->add(std::make_unique<TextFocus>());
  mount(std::move(asker));
  a->node->requestFocus();
  // The layout done by mount ran before the node had focus. Another one is needed so that unfocus
  // is asked while there is focus to lose.
  a->markNeedsLayout();
  frame(1);
  EXPECT_FALSE(a->answer);
  EXPECT_TRUE(a->node->hasFocus());
  EXPECT_TRUE(a->node->unfocus());  // from input handling
  EXPECT_FALSE(a->node->hasFocus());
}
