// Dialog and card frames, the modal dialog route, and the small pieces the editor uses while it
// opens and works: a backdrop over the previous screen, a cover until the pages are ready, a
// fade after activity, and a focus node that ignores unfocus requests made inside a frame.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "toolkit/animation.h"
#include "toolkit/navigator.h"
#include "toolkit/timer.h"
#include "toolkit/views.h"

namespace vellumor::shell {

// Opens content as a modal dialog over a 32 % ink barrier; a tap on the barrier closes it.
bool showDialog(toolkit::View* context, std::function<std::unique_ptr<toolkit::View>()> builder,
                std::function<void(std::any)> onResult = {});

class DialogFrame : public toolkit::View {
 public:
  DialogFrame(std::string title, std::unique_ptr<toolkit::View> body,
              std::vector<std::unique_ptr<toolkit::View>> actions = {}, bool padBody = true,
              double maxWidth = 440);
  toolkit::View* surface() const { return surface_; }
  toolkit::View* titleView() const { return title_; }
  toolkit::View* bodyView() const { return body_; }
  toolkit::View* actionsView() const { return actions_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  toolkit::Size layoutColumn(double width, double maxHeight);
  double maxWidth_;
  bool padBody_;
  toolkit::BoxView* surface_ = nullptr;
  toolkit::View* title_ = nullptr;
  toolkit::View* body_ = nullptr;
  toolkit::View* actions_ = nullptr;
};

class CardFrame : public toolkit::View {
 public:
  CardFrame(double width, double height, bool raised, std::unique_ptr<toolkit::View> child = nullptr);
  void setRaised(bool raised);
  toolkit::BoxView& box() const { return *box_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  void apply();
  double width_, height_;
  toolkit::BoxView* box_ = nullptr;
  std::unique_ptr<ColourTween> border_, shadow_;
};

// Fills the space with colour under child; fully shown or fully transparent.
std::unique_ptr<toolkit::View> overPrevious(bool enabled, bool visible, Color colour,
                                            std::unique_ptr<toolkit::View> child);
// A cover in colour that lets every pointer through; nothing once done.
std::unique_ptr<toolkit::View> reveal(bool done, Color colour);

// Shows its child after each change of notifier and fades it out 1.5 s after the last one.
class FadeAfter : public toolkit::View {
 public:
  FadeAfter(Observable<int>& notifier, std::unique_ptr<toolkit::View> child, double holdSeconds = 1.5);
  ~FadeAfter() override;
  bool shown() const { return visible_; }
  double holdSeconds() const { return hold_; }
  double fade() const { return fade_->value(); }
  // Its content's shadows included: a change of the fade repaints all that the content paints.
  toolkit::Rect paintBounds() const override;

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }
  bool onPointer(const toolkit::PointerEvent&) override { return false; }

 private:
  void changed();
  void setShown(bool shown);
  Observable<int>& notifier_;
  int listener_;
  double hold_;
  bool visible_ = false;
  toolkit::Timer timer_;
  std::unique_ptr<toolkit::AnimationController> fade_;
};

// A focusable view whose unfocus() is ignored while a frame is being built, laid out or painted.
class TextFocus : public toolkit::View {
 public:
  TextFocus() { setFocusable(true); }
  // True when focus was given up.
  bool unfocus();

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }
};

}  // namespace vellumor::shell
