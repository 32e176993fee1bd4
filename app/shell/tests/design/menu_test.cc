/*
 * Checks where popups open, how menus answer and how focus and animation behave around them. The
 * two placement steps and the divider rule are tested as plain functions; the rest runs in a 1000
 * by 800 window with a 40 px anchor at (100, 100) inside a navigator route. A popup lives on the
 * screen's popup host, not on a route of its own, and reports its result through a callback.
 * Because a closing popup stays for its exit animation, tests advance the clock before they look
 * at the host or open the next one.
 */
#include "design_support.h"
#include "shell/ds_menu.h"
#include "shell/ds_popup_host.h"
#include "toolkit/navigator.h"

using namespace vellumor::shell;
using namespace vellumor::shell::testing;
using namespace toolkit;

TEST(PopupPlace, SidesAndClampsInA1000By800Window) {
  const Size screen{1000, 800};
  struct Case {
    const char* what;
    Rect anchor;
    Size content;
    bool right, below;
    Point at;
  };
  // Below means anchor bottom plus gap: 100 + 40 + 6 = 146. Above means anchor top minus gap and
  // height: 700 - 6 - 150 = 544. Right alignment with a width of 700 would start at 640 - 700 =
  // -60 and is moved to 8.
  const Case cases[] = {
      {"upper left: below, left-aligned", {100, 100, 40, 40}, {200, 150}, false, true, {100, 146}},
      {"near the bottom, lower half: above", {100, 700, 40, 40}, {200, 150}, false, false, {100, 700 - 6 - 150}},
      {"lower half with room below: still below", {100, 500, 40, 40}, {200, 150}, false, true, {100, 546}},
      {"right of the middle: right edges aligned", {800, 100, 40, 40}, {200, 150}, true, true, {840 - 200, 146}},
      {"crossing the left edge: 8 px from it", {600, 100, 40, 40}, {700, 150}, true, true, {8, 146}},
      {"crossing the bottom: 8 px from it", {100, 500, 40, 40}, {200, 400}, false, true, {100, 800 - 8 - 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sides are chosen from the anchor and the screen alone, before the content size is known.
    // Content that turns out too tall is therefore moved, not flipped: in the last case 546 + 400
    // = 946 passes the bottom, so the top becomes 392.
    PopupSides s = popupSides(c.anchor, screen);
    EXPECT_EQ(s.right, c.right);
    EXPECT_EQ(s.below, c.below);
    EXPECT_EQ(placePopup(c.anchor, 6, s, screen, c.content), c.at);
  }
}

TEST(MenuDividers, OnlyAboveTheFirstDangerAfterOrdinaryEntries) {
  auto e = [](bool danger, bool separator = false) {
    DsMenuEntry m;
    m.danger = danger;
    m.separator = separator;
    return m;
  };
  // A danger entry at the top has no ordinary entry before it and gets no divider.
  EXPECT_EQ(menuDividers({e(true), e(false)}), (std::vector<bool>{false, false}));
  // Of two danger entries in a row, just the first is set apart.
  EXPECT_EQ(menuDividers({e(false), e(false), e(true), e(true)}), (std::vector<bool>{false, false, true, false}));
  // An explicit separator asks for a divider above its own entry, danger or not.
  EXPECT_EQ(menuDividers({e(false), e(false, true)}), (std::vector<bool>{false, true}));
}

namespace {
class MenuTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // Raw pointers are taken before ownership moves into the view tree. The tree keeps the views
    // alive, so navigator and anchor are borrowed and must not be deleted here.
    auto nav = std::make_unique<Navigator>();
    navigator = nav.get();
    auto home = std::make_unique<Stack>();
    home->setExpand(true);
    auto b = std::make_unique<SizedBox>(40.0, 40.0);
    anchor = b.get();
    home->add(std::make_unique<Positioned>(std::move(b), 100.0, 100.0));
    navigator->push(std::move(home));
    mount(std::move(nav), {1000, 800});
  }
  // The three entries differ on purpose: one with an icon, one without, and one marked as danger.
  // With allDisabled the same entries are built but cannot be chosen.
  std::vector<DsMenuItem<int>> items(bool allDisabled = false) {
    auto item = [&](int v, const char* label, std::optional<Icon> icon, bool danger) {
      DsMenuItem<int> m;
      m.value = v;
      m.label = label;
      m.icon = icon;
      m.danger = danger;
      m.enabled = !allDisabled;
      return m;
    };
    return {item(1, "Rename", Icon{0xE3B4}, false), item(2, "Move", std::nullopt, false),
            item(3, "Delete", Icon{0xE4A6}, true)};
  }
  // The open popup on the screen's popup host.
  View* popup() { return DsPopupHost::of(anchor)->popup(); }
  // Searches the popup's views depth first with its own stack, since wrappers may stand between
  // the popup and the menu panel. Needs an open popup.
  DsMenuPanel* panel() {
    View* c = popup();
    std::vector<View*> stack{c};
    while (!stack.empty()) {
      View* v = stack.back();
      stack.pop_back();
      if (auto* p = dynamic_cast<DsMenuPanel*>(v)) return p;
      for (auto& ch : v->children()) stack.push_back(ch.get());
    }
    return nullptr;
  }
  Navigator* navigator = nullptr;
  View* anchor = nullptr;
};
}  // namespace

TEST_F(MenuTest, ChoosingReturnsTheValueAndEscapeReturnsNone) {
  // An empty list means that no answer has come, while an entry holding nullopt means that the
  // menu was dismissed. The optional values keep the two apart.
  std::vector<std::optional<int>> results;
  ASSERT_TRUE(showDsMenu<int>(anchor, items(), [&](std::optional<int> v) { results.push_back(v); }));
  // Gives the entrance animation time to finish, because rectToRoot includes its scale.
  runTo(0.3);
  DsMenuPanel* p = panel();
  ASSERT_TRUE(p);
  Rect box = p->rectToRoot(p->bounds());
  EXPECT_EQ(box.origin(), (Point{100, 146}));  // below the anchor, 6 px gap
  EXPECT_GE(box.width, 180);
  EXPECT_LE(box.width, 280);
  ASSERT_EQ(p->rows().size(), 3u);
  EXPECT_TRUE(p->rows()[0]->pressable().hasFocus());  // focused ...
  EXPECT_FALSE(p->rows()[0]->highlighted());          // ... but not highlighted after a pointer
  EXPECT_EQ(p->rows()[2]->rowColour(), Ds::danger);
  // Tab moves the focus by one row and also switches to keyboard mode, which is why this row is
  // highlighted and the first was not.
  press(keys::kTab);
  EXPECT_TRUE(p->rows()[1]->pressable().hasFocus());
  EXPECT_TRUE(p->rows()[1]->highlighted());
  Rect second = p->rows()[1]->rectToRoot(p->rows()[1]->bounds());
  EXPECT_GE(second.height, 44);
  click(second.center());
  // The answer arrives during the click itself, before another frame runs.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], std::optional<int>(2));
  // Lets the first menu finish leaving before the same anchor opens another.
  runTo(1);
  ASSERT_TRUE(showDsMenu<int>(anchor, items(), [&](std::optional<int> v) { results.push_back(v); }));
  runTo(1.3);
  press(keys::kEscape);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], std::nullopt);
}

TEST_F(MenuTest, AllDisabledFocusesNothingAndEnterIsInert) {
  std::vector<std::optional<int>> results;
  showDsMenu<int>(anchor, items(true), [&](std::optional<int> v) { results.push_back(v); });
  runTo(0.3);
  DsMenuPanel* p = panel();
  for (DsMenuRow* r : p->rows()) EXPECT_FALSE(r->pressable().hasFocus());
  press(keys::kReturn);
  // Return on a menu without any enabled row neither chooses nor dismisses, so no answer arrives
  // at all.
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(p->rows()[0]->rowColour(), Ds::muted.withOpacity(0.5));
}

TEST_F(MenuTest, PopupSurfaceGrowsFromTheAnchorCornerAndIsInstantWithoutMotion) {
  showDsPopup(anchor, [] {
    auto b = std::make_unique<SizedBox>(200.0, 100.0);
    return b;
  });
  // The first frame starts the animation clock; the next one, 0.06 s later, catches the entrance
  // part way.
  frame(1.0);
  frame(1.06);  // half way in
  View* page = popup();
  auto* t = dynamic_cast<DsPopupTransition*>(page->childAt(0));
  ASSERT_TRUE(t);
  EXPECT_GT(t->shownValue(), 0.5);
  EXPECT_LT(t->shownValue(), 1);
  // Measured through the running scale: the origin already matches the final place while the width
  // is still below 200.
  Rect surface = t->childAt(0)->rectToRoot(t->childAt(0)->bounds());
  EXPECT_NEAR(surface.x, 100, 1e-6);  // the top-left corner stays at the anchor
  EXPECT_NEAR(surface.y, 146, 1e-6);
  EXPECT_LT(surface.width, 200);
  runTo(1.5);
  Image img = shot(Ds::paper);
  // (200, 196) is the middle of the 200 by 100 surface placed at (100, 146).
  EXPECT_TRUE(near(img.pixel(200, 196), Ds::white));
  EXPECT_TRUE(near(img.pixel(100, 146), Ds::paper, 40));  // rounded corner (r16) over the shadow
  EXPECT_TRUE(near(img.pixel(200, 146), Ds::lineStrong, 12));  // 1 px border
  DsPopupHost::of(anchor)->close();
  // The old popup must be gone before animations are switched off, so that the next page found on
  // the host is the new one.
  runTo(2);
  Ds::setAnimationsOff(true);
  showDsPopup(anchor, [] { return std::make_unique<SizedBox>(200.0, 100.0); });
  frame(2.01);
  page = popup();
  // Without motion there is no transition view around the surface, not merely one of zero length.
  EXPECT_EQ(dynamic_cast<DsPopupTransition*>(page->childAt(0)), nullptr);
  EXPECT_TRUE(near(shot(Ds::paper).pixel(200, 196), Ds::white));  // first frame
  EXPECT_TRUE(findAccessible(page, "Dismiss"));
}

namespace {
// Counts the presses that reach the screen below a popup.
class PressCount : public View {
 public:
  int downs = 0;

 protected:
  // Placed at (600, 500), this covers x 600 to 800 and y 500 to 600, so a press at (700, 550) hits
  // its centre.
  Size onLayout(const Constraints& c) override { return c.constrain({200, 100}); }
  bool onPointer(const PointerEvent& e) override {
    if (e.phase == PointerPhase::Down) ++downs;
    return true;
  }
};
}  // namespace

// A screen's popups share its one host: a second closes the first (which answers nothing), a
// press beside the open one closes it without reaching the screen, and content closes its
// popup with a value.
TEST_F(MenuTest, OnePopupAtATimeAndAPressBesideItGoesNoFurther) {
  auto* home = dynamic_cast<Stack*>(navigator->routeContent(navigator->topRoute()));
  ASSERT_TRUE(home);
  auto owned = std::make_unique<PressCount>();
  PressCount* below = owned.get();
  home->add(std::make_unique<Positioned>(std::move(owned), 600.0, 500.0));
  // Lays out the added view, so that presses can find it.
  frame(0.1);

  std::vector<std::any> panels;
  std::vector<std::optional<int>> menus;
  // Set by the builder, so a non-null value proves that it ran. It also serves as the view inside
  // the popup from which closeDsPopup finds what to close.
  View* content = nullptr;
  ASSERT_TRUE(showDsPopup(anchor, [&] {
    auto b = std::make_unique<SizedBox>(200.0, 100.0);
    content = b.get();
    return b;
  }, [&](std::any r) { panels.push_back(r); }));
  runTo(0.5);
  ASSERT_TRUE(content);
  ASSERT_TRUE(showDsMenu<int>(anchor, items(), [&](std::optional<int> v) { menus.push_back(v); }));
  // Opening the menu answers the panel at once, with an empty value, although its exit animation
  // has not run yet.
  ASSERT_EQ(panels.size(), 1u) << "the panel closed for the menu";
  EXPECT_FALSE(panels[0].has_value());
  runTo(1);
  ASSERT_TRUE(panel());
  EXPECT_EQ(DsPopupHost::of(anchor)->menu().size(), 3u);

  // The press lands on the counter's area while the menu is open. The same point is pressed again
  // after the menu has gone, so the two counts differ by the popup alone.
  click({700, 550});
  EXPECT_EQ(below->downs, 0) << "the press only closed the menu";
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], std::nullopt);
  runTo(1.5);
  EXPECT_EQ(DsPopupHost::of(anchor)->popup(), nullptr);
  click({700, 550});
  EXPECT_EQ(below->downs, 1) << "with no popup the screen takes the press";

  // Cleared because the earlier content belonged to a popup that is gone.
  content = nullptr;
  showDsPopup(anchor, [&] {
    auto b = std::make_unique<SizedBox>(200.0, 100.0);
    content = b.get();
    return b;
  }, [&](std::any r) { panels.push_back(r); });
  runTo(2);
  EXPECT_FALSE(closeDsPopup(anchor, 1)) << "the anchor stands in no popup";
  ASSERT_TRUE(closeDsPopup(content, 7));
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(std::any_cast<int>(panels[1]), 7);
  // No frame has run since the first close, so the popup is still leaving. The call reports true,
  // but the value 8 is dropped and the callback does not run again.
  EXPECT_TRUE(closeDsPopup(content, 8)) << "a closing popup has answered already";
  EXPECT_EQ(panels.size(), 2u);
  EXPECT_EQ(navigator->routeCount(), 1u) << "no route was pushed or popped";
}

// Opened from a focused control with the keyboard, a menu takes the focus in and gives it back
// when it goes.
TEST_F(MenuTest, AKeyboardOpenedMenuGivesTheFocusBack) {
  // A plain box takes no part in focus by default here, so it is made focusable before it can hold
  // the focus the menu has to return.
  anchor->setFocusable(true);
  anchor->requestFocus();
  std::vector<std::optional<int>> results;
  showDsMenu<int>(anchor, items(), [&](std::optional<int> v) { results.push_back(v); });
  runTo(0.5);
  ASSERT_TRUE(panel());
  EXPECT_TRUE(panel()->rows()[0]->pressable().hasFocus());
  press(keys::kEscape);
  ASSERT_EQ(results.size(), 1u);
  // Checked without advancing the clock: the focus returns when the menu is dismissed, not after
  // its exit animation.
  EXPECT_TRUE(anchor->hasFocus());
}

TEST_F(MenuTest, NoteRouteGrowsAboutTheTap) {
  Alignment a = tapAlignment(Point{750, 200}, {1000, 800});
  // Positions map to -1 to 1 across the window: 750 / 1000 * 2 - 1 = 0.5 and 200 / 800 * 2 - 1 =
  // -0.5. Without a tap the centre is used, and points outside the window are clamped to its edge.
  EXPECT_DOUBLE_EQ(a.x, 0.5);
  EXPECT_DOUBLE_EQ(a.y, -0.5);
  EXPECT_EQ(tapAlignment(std::nullopt, {1000, 800}), Alignment::center());
  EXPECT_EQ(tapAlignment(Point{2000, -5}, {1000, 800}), (Alignment{1, -1}));
  RouteOptions o = openFromRoute(a, true, false);
  EXPECT_DOUBLE_EQ(o.durationSeconds, 0.28);
  EXPECT_DOUBLE_EQ(*o.reverseDurationSeconds, 0.22);
  // With the last flag set both durations are zero, so the route appears and leaves without
  // motion.
  RouteOptions i = openFromRoute(a, true, true);
  EXPECT_DOUBLE_EQ(i.durationSeconds, 0);
  EXPECT_DOUBLE_EQ(*i.reverseDurationSeconds, 0);
  navigator->push(std::make_unique<SizedBox>(std::nullopt, std::nullopt), o);
  frame(1);
  // Half of the 0.28 s entrance.
  frame(1.14);
  View* page = navigator->routeContent(navigator->topRoute());
  // For example, at a width of 970 the left edge must be at 22.5, since 22.5 + 750 * 0.97 = 750.
  Rect r = page->rectToRoot(page->bounds());
  // Scaled about (750, 200): that point stays put.
  EXPECT_NEAR(r.x + (750 - 0) * r.width / 1000, 750, 1e-6);
  EXPECT_LT(r.width, 1000);
  EXPECT_GT(r.width, 940);
}
