/*
 * Drives a TextField through the host with key, input-method and pointer events and checks the
 * text, selection and composing range its controller then holds. The fixture mounts one field and
 * gives it the focus, which the key and input-method helpers rely on. Both helpers follow their
 * event with a frame, so checks on the layout see the new text; a test that sets the controller's
 * text directly runs that frame itself. The last test swaps in a controller that builds text with
 * views inside it and checks where the field places them.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "test_support.h"
#include "toolkit/text_field.h"
#include "toolkit/views.h"

using namespace toolkit;

namespace {

class Field : public HostTest {
 protected:
  // field is borrowed: the host owns the view through the Align from setRoot on. Focus is
  // requested once the field is in the tree.
  void SetUp() override {
    HostTest::SetUp();
    auto f = std::make_unique<TextField>();
    field = f.get();
    TextStyle st;
    st.size = 20;
    field->setStyle(st);
    host().setViewport(400, 100, 1);
    host().setRoot(std::make_unique<Align>(Alignment::topLeft(), std::move(f)));
    host().frame(0);
    field->requestFocus();
  }
  // A shortcut such as Ctrl+A is sent with empty text, so it differs from a typed character in
  // more than its modifier.
  void press(uint32_t keyval, uint32_t mods = 0, std::string text = "") {
    KeyEvent k;
    k.keyval = keyval;
    k.modifiers = mods;
    k.text = std::move(text);
    host().key(k);
    host().frame(0);
  }
  // Sends one key for each byte, so it suits ASCII only; other text goes through ime().
  void type(const std::string& s) {
    for (char c : s) press(uint32_t(c), 0, std::string(1, c));
  }
  // The text is UTF-8, while the controller's text and offsets are in UTF-16 units.
  void ime(TextInputKind kind, std::string text = "", int cursor = 0) {
    TextInputEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.cursor = cursor;
    host().textInput(e);
    host().frame(0);
  }
  const TextEditingValue& value() { return field->controller().value(); }
  TextField* field = nullptr;
};

}  // namespace

TEST_F(Field, TypingEditingAndCaretKeys) {
  EXPECT_TRUE(host().wantsTextInput());
  type("hello world");
  EXPECT_EQ(value().text, u"hello world");
  EXPECT_EQ(value().selection, TextSelection::collapsed(11));
  press(keys::kLeft, kControl);  // word back
  EXPECT_EQ(value().selection.extent, 6);
  press(keys::kRight, kShift);
  press(keys::kRight, kShift);
  EXPECT_EQ(value().selection, (TextSelection{6, 8}));
  type("W");  // replaces the selection
  EXPECT_EQ(value().text, u"hello Wrld");
  press(keys::kHome);
  press(keys::kDelete);
  EXPECT_EQ(value().text, u"ello Wrld");
  press(keys::kEnd);
  // Deletes back to the start of the word, so the blank before it stays and five units are left.
  press(keys::kBackSpace, kControl);
  EXPECT_EQ(value().text, u"ello ");
  press('a', kControl);
  EXPECT_EQ(value().selection, (TextSelection{0, 5}));
  // The caret for the input method sits in the field, in root coordinates.
  press(keys::kEnd);
  Rect caret = host().textInputCaretRect();
  // The field sits at the root's top left, so the caret's x in the layout is also its x in the
  // root.
  EXPECT_NEAR(caret.x, field->layoutObject().caretRect(5).x, 1e-6);
  EXPECT_GT(caret.height, 20);
}

TEST_F(Field, BackspaceRemovesWholeClustersAndImeComposes) {
  type("a");
  ime(TextInputKind::Commit, "\xF0\x9F\x98\x80");  // an emoji: two UTF-16 units
  EXPECT_EQ(value().text, u"a\U0001F600");
  EXPECT_EQ(value().selection.extent, 3);
  // One key press has to take both units; removing only one would leave half a surrogate pair.
  press(keys::kBackSpace);
  EXPECT_EQ(value().text, u"a");
  // Composing: the preedit text sits in the value with a composing range until committed.
  ime(TextInputKind::Preedit, "ni", 2);
  EXPECT_EQ(value().text, u"ani");
  EXPECT_EQ(value().composing, (TextRange{1, 3}));
  // A new preedit replaces the composing range 1 to 3 instead of adding to it. The commit below
  // replaces it in the same way, so the first character does not appear twice.
  ime(TextInputKind::Preedit, "\xE4\xBD\xA0", 1);  // 你
  EXPECT_EQ(value().text, u"a\u4f60");
  ime(TextInputKind::Commit, "\xE4\xBD\xA0\xE5\xA5\xBD");  // 你好
  ime(TextInputKind::PreeditEnd);
  EXPECT_EQ(value().text, u"a\u4f60\u597d");
  EXPECT_FALSE(value().composing.isValid());
  EXPECT_EQ(value().selection.extent, 3);
  TextInputEvent del;
  del.kind = TextInputKind::DeleteSurrounding;
  // Counted from the caret: from 3, an offset of -2 starts at 1, and two units reach back up to
  // the caret.
  del.deleteOffset = -2;
  del.deleteCount = 2;
  host().textInput(del);
  EXPECT_EQ(value().text, u"a");
}

TEST_F(Field, FormattersRunOnEveryEditAndControllerIsReplaceable) {
  int changes = 0;
  field->onChanged = [&](const TextEditingValue&) { ++changes; };
  field->setFormatters({[](const TextEditingValue&, const TextEditingValue& v) {
    TextEditingValue up = v;
    // Only ASCII is changed, since toupper is undefined for most larger values. Selection and
    // composing range come along with the copy, so the caret keeps its place.
    for (auto& c : up.text)
      if (c < 128) c = char16_t(std::toupper(int(c)));
    return up;
  }});
  type("abc");
  EXPECT_EQ(value().text, u"ABC");
  EXPECT_EQ(changes, 3);
  auto other = std::make_shared<TextEditingController>(u"other text");
  field->setController(other);
  EXPECT_EQ(field->layoutObject().text(), u"other text");
  // The formatter belongs to the field and outlives the change of controller. It rewrites the
  // whole value, but only on an edit: text set through the controller stays in lower case.
  type("!");
  EXPECT_EQ(other->text(), u"OTHER TEXT!");
  other->setText(u"set from outside");
  host().frame(0);
  EXPECT_EQ(field->layoutObject().text(), u"set from outside");
}

TEST_F(Field, ClickPlacesCaretShiftClickAndDoubleClickSelect) {
  field->controller().setText(u"one two three");
  host().frame(0);
  const TextLayout& l = field->layoutObject();
  // Half a pixel right of the caret position is nearest to that offset, so the click resolves to
  // it.
  auto at = [&](int offset) { return field->toRoot({l.caretRect(offset).x + 0.5, 10}); };
  PointerEvent e;
  e.phase = PointerPhase::Down;
  e.button = 1;
  e.position = at(4);
  host().pointer(e);
  e.phase = PointerPhase::Up;
  host().pointer(e);
  EXPECT_EQ(value().selection, TextSelection::collapsed(4));
  e.phase = PointerPhase::Down;
  // Shift keeps the anchor at 4 from the click before and moves only the extent.
  e.modifiers = kShift;
  e.position = at(9);
  host().pointer(e);
  e.phase = PointerPhase::Up;
  host().pointer(e);
  EXPECT_EQ(value().selection, (TextSelection{4, 9}));
  e.phase = PointerPhase::Down;
  e.modifiers = 0;
  e.clickCount = 2;
  // Offset 10 lies inside "three", which runs from 8 to 13. The click count comes with the event,
  // so no timing is involved.
  e.position = at(10);
  host().pointer(e);
  EXPECT_EQ(value().selection, (TextSelection{8, 13}));
}

TEST_F(Field, CopyPasteAndSubmit) {
  type("copy me");
  press('a', kControl);
  press('c', kControl);
  press(keys::kEnd);
  press('v', kControl);
  EXPECT_EQ(value().text, u"copy mecopy me");
  // Another program's text: line breaks become blanks on one line, NUL characters go.
  host().clipboard().setText(std::string("a\nb\0c", 5));
  press('v', kControl);
  EXPECT_EQ(value().text, u"copy mecopy mea bc");
  // Pasting over the full selection puts the same text back, so the cut that follows has something
  // to remove.
  press('a', kControl);
  press('c', kControl);
  press('v', kControl);
  press('a', kControl);
  press('x', kControl);
  EXPECT_EQ(value().text, u"");
  bool submitted = false;
  field->onSubmit = [&] { submitted = true; };
  press(keys::kReturn);
  EXPECT_TRUE(submitted);
  EXPECT_EQ(value().text, u"");  // single line: no newline
  field->setMultiline(true);
  press(keys::kReturn);
  EXPECT_EQ(value().text, u"\n");
}

namespace {

// Puts a view in place of every "*" of the text, as rich text does for formulas: a box for the
// first, then text with its own baseline (like a formula with a descender).
class BoxController : public TextEditingController {
 public:
  using TextEditingController::TextEditingController;
  // Splits the text at each "*": the run so far becomes a span, then comes a placeholder.
  // Placeholders and inlineViews grow together and in the same order, which is how they are
  // paired. "x*y*" gives x, box, y, box and an empty last run.
  BuiltText buildText(const TextStyle& style, bool) const override {
    BuiltText out;
    std::u16string run;
    for (char16_t c : text()) {
      if (c != u'*') {
        run += c;
        continue;
      }
      out.spans.emplace_back(run, style);
      run.clear();
      // No size is given here; the test expects the field to make the gap as wide as the view.
      out.spans.push_back(TextSpan::inlineBox({}, {}, style));
      if (out.inlineViews.empty()) {
        out.inlineViews.push_back(std::make_unique<SizedBox>(24.0, 8.0));
      } else {
        TextStyle small = style;
        small.size = 10;
        out.inlineViews.push_back(TextView::utf8("gy", small));
      }
    }
    out.spans.emplace_back(run, style);
    return out;
  }
};

}  // namespace

TEST_F(Field, InlineViewsSitOnTheBaselineInTheirPlaceholders) {
  field->setController(std::make_shared<BoxController>(u"x*y*"));
  host().frame(0);
  ASSERT_EQ(field->childCount(), 2u);
  View* box = field->childAt(0);
  const TextLayout& l = field->layoutObject();
  EXPECT_EQ(box->size(), (Size{24, 8}));
  EXPECT_NEAR(box->position().x, l.caretRect(1).x, 0.01);
  // This view is expected to rest with its bottom edge, 8 below its top, on the line's baseline.
  EXPECT_NEAR(box->position().y + 8, l.baseline(), 0.01);
  EXPECT_NEAR(l.caretRect(2).x - l.caretRect(1).x, 24, 0.01);
  EXPECT_EQ(l.text().size(), 4u);  // one offset per view, as in the controller's text
  View* text = field->childAt(1);
  ASSERT_TRUE(text->baseline());
  // A view with a baseline of its own is lined up by that instead of its bottom edge.
  EXPECT_NEAR(text->position().y + *text->baseline(), l.baseline(), 0.01);
  EXPECT_GT(text->position().y + text->size().height, l.baseline() + 1);  // descends below
}
