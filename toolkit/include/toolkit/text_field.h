// Editable text: a value holder (controller), input formatters and the field view that shows
// it with a caret, selection and input-method composition. Offsets are UTF-16 units.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/text.h"
#include "toolkit/timer.h"
#include "toolkit/view.h"

namespace toolkit {

struct TextRange {
  int start = -1, end = -1;
  bool isValid() const { return start >= 0 && end >= start; }
  bool isCollapsed() const { return start == end; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// base is where the selection started, extent where it ends (and the caret is).
struct TextSelection {
  int base = -1, extent = -1;
  static TextSelection collapsed(int offset) { return {offset, offset}; }
  bool isValid() const { return base >= 0 && extent >= 0; }
  bool isCollapsed() const { return base == extent; }
  int start() const { return std::min(base, extent); }
  int end() const { return std::max(base, extent); }
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

struct TextEditingValue {
  std::u16string text;
  TextSelection selection;
  TextRange composing;  // the input method's text still being composed, or invalid
  friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

// What a field paints: spans (placeholders included) and, for each placeholder span in order,
// the view to show in its place (sized by its own layout).
struct BuiltText {
  std::vector<TextSpan> spans;
  std::vector<std::unique_ptr<View>> inlineViews;
};

// Holds a field's value and tells listeners about changes. Subclasses may take over setValue
// (typing rules) and buildText (rich text).
class TextEditingController {
 public:
  TextEditingController() = default;
  explicit TextEditingController(std::u16string text);
  virtual ~TextEditingController() = default;

  const TextEditingValue& value() const { return value_; }
  // Every edit of the field arrives here; notifies when the value changes.
  virtual void setValue(TextEditingValue v);
  const std::u16string& text() const { return value_.text; }
  TextSelection selection() const { return value_.selection; }
  void setText(std::u16string text);  // caret at the end
  void setSelection(TextSelection s);

  int addListener(std::function<void()> l);
  void removeListener(int id);
  void notifyListeners();

  // Default: the whole text in the field's style, the composing range underlined.
  virtual BuiltText buildText(const TextStyle& style, bool withComposing) const;

 protected:
  // Sets without notifying (subclasses that notify themselves).
  void storeValue(TextEditingValue v) { value_ = std::move(v); }

 private:
  TextEditingValue value_;
  int nextId_ = 1;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
};

// Runs on each edit between the old and the proposed value; returns the value to keep.
using InputFormatter =
    std::function<TextEditingValue(const TextEditingValue& oldValue, const TextEditingValue& newValue)>;

class TextField : public View {
 public:
  explicit TextField(std::shared_ptr<TextEditingController> controller = nullptr);
  ~TextField() override;

  // Replaceable: the field follows whichever controller it has.
  void setController(std::shared_ptr<TextEditingController> controller);
  TextEditingController& controller() const { return *controller_; }
  void setStyle(const TextStyle& style);
  void setMultiline(bool multiline);
  void setFormatters(std::vector<InputFormatter> formatters) { formatters_ = std::move(formatters); }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  void setCaretColor(Color c) { caretColor_ = c; }
  // Lines are aligned within the field's width (a multi-line field, or one given a bounded
  // width); the caret follows.
  void setAlign(TextAlign align);
  // Shown in `color` while the field is empty, where the text would start.
  void setPlaceholder(std::u16string text, Color color);
  // When the controller's spans draw the selection themselves, turn this off.
  void setPaintsSelection(bool paints, Color color = Color(0x663d7cf7));

  std::function<void()> onSubmit;  // Return in a single-line field
  std::function<void(const TextEditingValue&)> onChanged;

  const TextLayout& layoutObject() const { return layout_; }
  // Offset under a point in the field's coordinates.
  int offsetAt(Point p) const { return layout_.hitTest({p.x + scrollX_, p.y}); }

 protected:
  Size onLayout(const Constraints& c) override;
  void onPaint(Canvas& canvas) override;
  void onPaintForeground(Canvas& canvas) override;
  bool onPointer(const PointerEvent& e) override;
  bool onKey(const KeyEvent& e) override;
  bool onTextInput(const TextInputEvent& e) override;
  bool acceptsTextInput() const override { return !readOnly_; }
  Rect textInputCaretRect() const override;
  void onFocusChanged(bool focused) override;

 private:
  void controllerChanged();
  void rebuild();
  void buildLayout();
  // An edit by the user: formatters, then the controller.
  void edit(TextEditingValue v);
  void replaceSelection(const std::u16string& with);
  void moveCaret(int offset, bool extend);
  int wordBoundary(int offset, bool forward) const;
  int verticalMove(int offset, int lines) const;
  void restartBlink();
  void keepCaretVisible();

  std::shared_ptr<TextEditingController> controller_;
  int listener_ = 0;
  TextStyle style_;
  bool multiline_ = false;
  bool readOnly_ = false;
  bool paintsSelection_ = true;
  Color selectionColor_{0x663d7cf7};
  Color caretColor_{0xff1f2937};
  std::vector<InputFormatter> formatters_;
  TextLayout layout_;
  TextAlign align_ = TextAlign::Left;
  std::u16string placeholder_;
  Color placeholderColor_{0xff9aa1ab};
  TextLayout placeholderLayout_;
  double wrapWidth_ = kInfinity;
  std::vector<View*> inlineViews_;
  double scrollX_ = 0;  // single-line fields slide to keep the caret in view
  bool caretOn_ = true;
  Timer blink_;
  bool selecting_ = false;
};

}  // namespace toolkit
