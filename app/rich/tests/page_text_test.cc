// The page text controller on a real text field: typing rules, pending styles, the inline
// formula state machine, input-method composition, and what the field paints.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "rich/lines.h"
#include "rich/markdown.h"
#include "rich/page_text.h"
#include "test_util.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::rich {
namespace {

using toolkit::TextSelection;

TEST(PageTextChanged, PrefersTheCaret) {
  struct Case {
    const char* name;
    std::u16string old;
    int caret;
    std::u16string neu;
    PageText::Change want;
  } cases[] = {
      // A repeated letter typed at the caret counts at the caret, not at the first place it fits.
      {"InsertRepeat", u"aa", 1, u"aaa", {1, 1, u"a"}},
      {"DeleteRepeat", u"aaa", 2, u"aa", {1, 2, u""}},
      {"InsertPair", u"ab", 1, u"a\U0001F600b", {1, 1, u"\U0001F600"}},
      // Elsewhere: the common prefix and suffix decide.
      {"ReplaceAway", u"abcdef", 0, u"abXef", {2, 4, u"X"}},
      {"AppendNoCaret", u"ab", -1, u"abc", {2, 2, u"c"}},
      {"SuffixBounded", u"aaa", 0, u"aaaa", {0, 0, u"a"}},
  };
  for (const Case& c : cases) {
    toolkit::TextEditingValue old{c.old, TextSelection::collapsed(c.caret), {}};
    EXPECT_EQ(PageText::changed(old, c.neu), c.want) << c.name;
  }
}

// A page text field as the note editor sets it up: the controller, the list formatter, focus.
class PageField : public ::testing::Test {
 protected:
  void SetUp() override {
    host().reset();
    ctl = std::make_shared<PageText>();
    auto f = std::make_unique<toolkit::TextField>();
    field = f.get();
    toolkit::TextStyle st;
    st.family = "Nunito";
    st.size = 17;
    field->setStyle(st);
    field->setMultiline(true);
    attachPageText(*field, ctl);
    host().setViewport(600, 300, 1);
    host().setRoot(std::make_unique<toolkit::Align>(toolkit::Alignment::topLeft(), std::move(f)));
    host().frame(0);
    field->requestFocus();
    ctl->setFocused(true);
    notified = 0;
    ctl->addListener([this] { ++notified; });
  }
  void TearDown() override { host().reset(); }
  toolkit::Host& host() { return toolkit::Host::instance(); }

  void press(uint32_t keyval, uint32_t mods = 0, std::string text = "") {
    toolkit::KeyEvent k;
    k.keyval = keyval;
    k.modifiers = mods;
    k.text = std::move(text);
    host().key(k);
    host().frame(0);
  }
  void type(const std::string& s) {
    for (char c : s) press(uint32_t(c), 0, std::string(1, c));
  }
  void typeText(const std::u16string& s) {  // one commit per code unit run, as an input method does
    ime(toolkit::TextInputKind::Commit, toolkit::toUtf8(s));
  }
  void ime(toolkit::TextInputKind kind, std::string text = "", int cursor = 0) {
    toolkit::TextInputEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.cursor = cursor;
    host().textInput(e);
    host().frame(0);
  }
  void clickAt(toolkit::Point p) {
    toolkit::PointerEvent e;
    e.kind = toolkit::PointerKind::Mouse;
    e.button = 1;
    e.position = field->toRoot(p);
    e.phase = toolkit::PointerPhase::Down;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    host().pointer(e);
    host().frame(0);
  }
  void clickOffset(int offset) {
    const auto c = field->layoutObject().caretRect(offset);
    clickAt({c.x + 0.5, c.y + c.height / 2});
  }
  void paste(const std::u16string& s) {
    host().clipboard().setText(toolkit::toUtf8(s));
    press('v', toolkit::kControl);
  }
  TextSelection sel() const { return ctl->selection(); }
  const std::u16string& text() const { return ctl->text(); }

  std::shared_ptr<PageText> ctl;
  toolkit::TextField* field = nullptr;
  int notified = 0;
};

TEST_F(PageField, PendingStylesFollowTheCaret) {
  ctl->load(u"**ab** ");
  ctl->setSelection(TextSelection::collapsed(2));
  type("x");
  EXPECT_EQ(ctl->styled(), (Styled{u"abx ", {mk(Kind::bold, 0, 3)}}));

  // Bold toggled at a caret touching no word: pending; what is typed next is bold, and stays so.
  ctl->setSelection(TextSelection::collapsed(4));
  ctl->format(toggleStyle(ctl->styled(), {4, 4}, Kind::bold, ctl->pending()));
  ASSERT_TRUE(ctl->pending());
  press(toolkit::keys::kLeft);  // a caret move forgets it
  EXPECT_FALSE(ctl->pending());
  press(toolkit::keys::kRight);
  ctl->format(toggleStyle(ctl->styled(), {4, 4}, Kind::bold, ctl->pending()));
  type("yz");
  EXPECT_EQ(ctl->styled(), (Styled{u"abx yz", {mk(Kind::bold, 0, 3), mk(Kind::bold, 4, 6)}}));
  EXPECT_TRUE(ctl->pending()) << "typing on keeps the style it was given";
  press(toolkit::keys::kLeft);
  EXPECT_FALSE(ctl->pending());
}

// Bold switched on, a run typed, bold switched off at its end: the run stays bold and only what
// is typed next is plain (the word at the caret is not unbolded while a typing style is set).
TEST_F(PageField, ASecondToggleEndsTheTypingStyleAndLeavesTheRunAsTyped) {
  ctl->load(u"");
  ctl->format(toggleStyle(ctl->styled(), {0, 0}, Kind::bold, ctl->pending()));
  type("bold one two three");
  const int end = static_cast<int>(text().size());
  ctl->format(toggleStyle(ctl->styled(), {end, end}, Kind::bold, ctl->pending()));
  type(" plain");
  EXPECT_EQ(ctl->markdown(), u"**bold one two three** plain");
  // Without a typing style the caret's word still takes the toggle.
  press(toolkit::keys::kLeft);
  press(toolkit::keys::kRight);
  const int c = static_cast<int>(text().size());
  ctl->format(toggleStyle(ctl->styled(), {c, c}, Kind::bold, ctl->pending()));
  EXPECT_EQ(ctl->markdown(), u"**bold one two three** **plain**");
}

TEST_F(PageField, TypingRulesAndComposition) {
  type("# ");
  EXPECT_EQ(text(), u"");
  ASSERT_TRUE(ctl->pending());
  EXPECT_EQ(*ctl->pending(), (StyleSet{StylePair{Kind::heading, 1}}));
  type("Tip");
  EXPECT_EQ(ctl->styled(), (Styled{u"Tip", {mk(Kind::heading, 0, 3, 1)}}));

  // A formula character cannot be typed or pasted as text.
  press(toolkit::keys::kReturn);
  paste(u"a\uFFFCb");
  typeText(u"\uFFFC");
  EXPECT_EQ(text(), u"Tip\nab");
  EXPECT_EQ(sel(), TextSelection::collapsed(6));

  // While an input method composes, no typing rule runs; the commit is typing again.
  press(toolkit::keys::kReturn);
  ime(toolkit::TextInputKind::Preedit, "**", 2);
  ime(toolkit::TextInputKind::Preedit, "**k", 3);
  ime(toolkit::TextInputKind::Preedit, "**k**", 5);
  EXPECT_EQ(text(), u"Tip\nab\n**k**");
  EXPECT_EQ(ctl->marks().size(), 1u);
  ime(toolkit::TextInputKind::Commit, "**k**");
  // The commit replaces the composed run in one step: not a single typed character either.
  EXPECT_EQ(text(), u"Tip\nab\n**k**");
  type(" *i*");
  EXPECT_EQ(ctl->styled(), (Styled{u"Tip\nab\n**k** i", {mk(Kind::heading, 0, 3, 1), mk(Kind::italic, 13, 14)}}));
}

TEST_F(PageField, TypedFormulaOpensTakesKeysAndCloses) {
  type("a $x");
  ASSERT_TRUE(ctl->formula());
  EXPECT_EQ(ctl->formulaAt(), 2);
  EXPECT_EQ(text(), u"a \uFFFC");
  EXPECT_EQ(sel(), (TextSelection{2, 3}));
  EXPECT_EQ(ctl->formula()->latex(), u"x");
  const int rev = ctl->revision();
  type("^2");
  press(toolkit::keys::kTab, 0, "\t");
  press(toolkit::keys::kReturn);  // line breaks and tabs do not reach the formula
  EXPECT_EQ(ctl->formula()->latex(), u"x^2");
  EXPECT_EQ(ctl->styled(), (Styled{u"a \uFFFC", {mk(Kind::formula, 2, 3, str(u"x^2"))}}));
  EXPECT_EQ(ctl->revision(), rev + 2);
  type("$");
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(sel(), TextSelection::collapsed(3));
  EXPECT_EQ(ctl->markdown(), u"a $x^2$");

  // An input method composing into an open formula: only the commit is typed, once.
  type(" $y");
  ASSERT_TRUE(ctl->formula());
  ime(toolkit::TextInputKind::Preedit, "\xCE\xB1", 1);
  ime(toolkit::TextInputKind::Preedit, "\xCE\xB1\xCE\xB2", 2);
  EXPECT_EQ(ctl->formula()->latex(), u"y");
  ime(toolkit::TextInputKind::Commit, "\xCE\xB1\xCE\xB2");
  EXPECT_EQ(ctl->formula()->latex(), u"y\u03B1\u03B2");
  EXPECT_EQ(text(), u"a \uFFFC \uFFFC");
  type("$");
  EXPECT_EQ(ctl->markdown(), u"a $x^2$ $y\u03B1\u03B2$");

  // "$5,50" stays text; "$5 + 3$" becomes a finished formula.
  type(" $5,50 $5 + 3$");
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(ctl->styled().text.substr(5), u" $5,50 \uFFFC");
}

TEST_F(PageField, BackspaceAndClicksAroundAnOpenFormula) {
  ctl->load(u"ab $x$ cd");
  ctl->openFormula(3);
  ASSERT_TRUE(ctl->formula());
  press(toolkit::keys::kBackSpace);  // a formula with content is deleted like a character
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(ctl->styled(), (Styled{u"ab  cd", {}}));

  // An empty open formula goes away and the deletion is dropped.
  ctl->setSelection(TextSelection::collapsed(3));
  ctl->insertFormula();
  ASSERT_TRUE(ctl->formula());
  EXPECT_EQ(text(), u"ab \uFFFC cd");
  press(toolkit::keys::kBackSpace);
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(text(), u"ab  cd");
  EXPECT_EQ(sel(), TextSelection::collapsed(3));

  // A click after an empty formula lands one to the left once it is gone.
  ctl->insertFormula();
  const auto c = field->layoutObject().caretRect(6);
  clickAt({c.x + 0.5, c.y + c.height / 2});
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(text(), u"ab  cd");
  EXPECT_EQ(sel(), TextSelection::collapsed(5));

  // Losing the focus closes a formula; an empty one disappears.
  ctl->setSelection(TextSelection{0, 2});
  ctl->insertFormula();  // the selected text seeds the formula
  ASSERT_TRUE(ctl->formula());
  EXPECT_EQ(ctl->styled(), (Styled{u"\uFFFC  cd", {mk(Kind::formula, 0, 1, str(u"ab"))}}));
  ctl->setFocused(false);
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(sel(), TextSelection::collapsed(1));
}

TEST_F(PageField, ValueOperations) {
  ctl->load(u"0123456789", 1000);
  EXPECT_EQ(sel(), TextSelection::collapsed(10));
  const int before = notified, rev = ctl->revision();
  ctl->apply(ctl->styled(), {10, 10});
  EXPECT_EQ(notified, before + 1);  // the marks may have changed: listeners hear of it anyway
  EXPECT_EQ(ctl->revision(), rev + 1);
  const auto snap = ctl->snap();
  ctl->setSelection({2, 4});
  ctl->insertCopied(copyPart(Styled{u"x\uFFFCy", {mk(Kind::bold, 0, 1), mk(Kind::formula, 1, 2, str(u"q"))}}, 0, 3).part);
  EXPECT_EQ(ctl->styled(), (Styled{u"01x\uFFFCy456789", {mk(Kind::formula, 3, 4, str(u"q"))}}));
  EXPECT_EQ(sel(), TextSelection::collapsed(5));
  ctl->openFormula(3);
  ctl->restore(snap);
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(ctl->styled(), (Styled{u"0123456789", {}}));
  const int n = notified;
  ctl->showPreview(PageText::Preview{1, 3, Color{0xFF22B8CF}});
  ctl->showPreview(PageText::Preview{1, 3, Color{0xFF22B8CF}});
  EXPECT_EQ(notified, n + 1);
}

const toolkit::TextSpan* spanWith(const toolkit::BuiltText& b, std::u16string_view text) {
  for (const auto& s : b.spans)
    if (s.text == text) return &s;
  return nullptr;
}

TEST_F(PageField, PaintedSpans) {
  ctl->load(u"ab $x$ cd");
  ctl->setSelection({0, 2});
  toolkit::TextStyle st;
  st.size = 20;
  auto built = ctl->buildText(st, true);
  const auto* selected = spanWith(built, u"ab");
  ASSERT_TRUE(selected);
  ASSERT_TRUE(selected->style.background);
  EXPECT_EQ(*selected->style.background, toolkit::Color(0xFF4F7CF7).withOpacity(0.28));
  ctl->setFocused(false);
  built = ctl->buildText(st, true);
  ASSERT_TRUE(spanWith(built, u"ab "));  // no selection drawn without focus
  EXPECT_FALSE(spanWith(built, u"ab ")->style.background);
  ctl->setFocused(true);

  ctl->openFormula(3);
  built = ctl->buildText(st, true);
  ASSERT_EQ(built.inlineViews.size(), 1u);
  EXPECT_DOUBLE_EQ(ctl->formulaSize(), 20 * 1.12);
  EXPECT_FALSE(spanWith(built, u"ab ")->style.background);  // no selection drawn while a formula is open
  ctl->closeFormula();

  // A tap on a formula opens it and focuses the field.
  host().frame(0);
  field->releaseFocus();
  const auto box = field->layoutObject().placeholderRects().at(0);
  clickAt({box.x + box.width / 2, box.y + box.height / 2});
  ASSERT_TRUE(ctl->formula());
  EXPECT_EQ(ctl->formulaAt(), 3);
  EXPECT_TRUE(field->hasFocus());
}

// One editing session as a user would have it, checked after every step.
TEST_F(PageField, ScriptedSession) {
  ctl->load(u"Hello **world**");
  EXPECT_EQ(ctl->revision(), 1);
  type("!");
  EXPECT_EQ(ctl->styled(), (Styled{u"Hello world!", {mk(Kind::bold, 6, 12)}}));
  EXPECT_EQ(ctl->revision(), 2);

  ctl->setSelection({0, 5});
  EXPECT_EQ(ctl->revision(), 2);  // a selection is not a change
  ctl->format(toggleStyle(ctl->styled(), {0, 5}, Kind::italic, ctl->pending()));
  EXPECT_EQ(ctl->styled(), (Styled{u"Hello world!", {mk(Kind::italic, 0, 5), mk(Kind::bold, 6, 12)}}));
  EXPECT_EQ(sel(), (TextSelection{0, 5}));
  EXPECT_EQ(ctl->revision(), 3);

  press(toolkit::keys::kEnd, toolkit::kControl);
  paste(u" a\uFFFCb");
  EXPECT_EQ(ctl->styled(), (Styled{u"Hello world! ab", {mk(Kind::italic, 0, 5), mk(Kind::bold, 6, 15)}}));
  EXPECT_EQ(sel(), TextSelection::collapsed(15));
  EXPECT_EQ(ctl->revision(), 4);

  type(" $$");
  ASSERT_TRUE(ctl->formula());
  EXPECT_EQ(text(), u"Hello world! ab \uFFFC");
  EXPECT_EQ(sel(), (TextSelection{16, 17}));
  press(toolkit::keys::kBackSpace);  // the empty formula goes, the deletion does not happen
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(text(), u"Hello world! ab ");
  EXPECT_EQ(sel(), TextSelection::collapsed(16));
  EXPECT_EQ(ctl->revision(), 8);  // blank, two dollars, the removal

  type("$y");
  ASSERT_TRUE(ctl->formula());
  type("+1");
  EXPECT_EQ(ctl->formula()->latex(), u"y+1");
  clickOffset(0);
  EXPECT_FALSE(ctl->formula());
  EXPECT_EQ(sel(), TextSelection::collapsed(0));
  const Styled end = ctl->styled();
  EXPECT_EQ(end.text, u"Hello world! ab \uFFFC");
  EXPECT_TRUE(hasStyle(end, Kind::formula, 16, 17, str(u"y+1")));
  // Typing on after bold stays bold, the formula included.
  EXPECT_TRUE(hasStyle(end, Kind::bold, 6, 17));
  EXPECT_EQ(ctl->markdown(), u"*Hello* **world! ab $y+1$**");
  EXPECT_EQ(ctl->revision(), 13);  // "$", "y" and its formula, "+", "1"; the click changes nothing
  EXPECT_EQ(parseMarkdown(ctl->markdown()), end);
}

}  // namespace
}  // namespace vellumor::rich

namespace vellumor::rich {
namespace {

// Random typing, deleting, clicking and formatting: the controller's invariants hold after
// every step (normalised marks, an open formula on its selected character, a readable store).
TEST_F(PageField, RandomSessionsKeepTheInvariants) {
  const std::string keysTyped = "ab $$x*_~=`#>- [].1\n";
  for (unsigned seed : {7u, 8u, 9u, 10u}) {
    std::mt19937 rng(seed);
    ctl->load(u"");
    for (int step = 0; step < 1500; ++step) {
      const int n = static_cast<int>(text().size());
      switch (rng() % 10) {
        case 0: press(toolkit::keys::kBackSpace); break;
        case 1: ctl->setSelection(TextSelection::collapsed(static_cast<int>(rng() % (n + 1)))); break;
        case 2: {
          const int a = static_cast<int>(rng() % (n + 1)), b = static_cast<int>(rng() % (n + 1));
          ctl->setSelection({a, b});
          break;
        }
        case 3: {
          const TextSelection s = sel().isValid() ? sel() : TextSelection::collapsed(n);
          ctl->format(toggleStyle(ctl->styled(), {s.base, s.extent}, Kind::bold, ctl->pending()));
          break;
        }
        case 4: ctl->setFocused(rng() % 3 != 0); break;
        case 5:
          if (rng() % 4 == 0) ctl->insertFormula();
          else if (rng() % 4 == 0) paste(u"- [x] p\uFFFCq\n");
          else press(toolkit::keys::kReturn);
          break;
        default: {
          const char c = keysTyped[rng() % keysTyped.size()];
          if (c == '\n') press(toolkit::keys::kReturn);
          else type(std::string(1, c));
        }
      }
      const Styled s = ctl->styled();
      ASSERT_EQ(normalize(s.text, s.marks), s.marks) << "step " << step << " " << s.toString();
      for (const Mark& m : s.marks) ASSERT_LE(m.end, static_cast<int>(s.text.size()));
      if (ctl->formula()) {
        const int at = ctl->formulaAt();
        ASSERT_LT(at, static_cast<int>(s.text.size()));
        ASSERT_EQ(s.text[static_cast<size_t>(at)], kFormulaChar) << "step " << step;
        ASSERT_EQ(sel(), (TextSelection{at, at + 1})) << "step " << step;
        ASSERT_TRUE(hasStyle(s, Kind::formula, at, at + 1, str(ctl->formula()->latex()))) << "step " << step;
      }
      // What is stored reads back to a valid value (exactness is the writer's own property).
      const Styled back = parseMarkdown(ctl->markdown());
      ASSERT_EQ(normalize(back.text, back.marks), back.marks) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace vellumor::rich
