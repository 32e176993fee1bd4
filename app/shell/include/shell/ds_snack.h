// Short messages near the bottom of the window: a problem, a confirmation, an undoable action.
// A new message replaces the one on screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/icons.h"
#include "toolkit/animation.h"
#include "toolkit/views.h"

namespace vellumor::shell {

struct SnackContent {
  Icon icon;
  Color colour;
  std::string title;
  std::optional<std::string> text, details;
  std::optional<double> countdown;  // seconds
};

struct SnackAction {
  std::string label;
  std::function<void()> onPressed;
};

// The content of one message.
std::unique_ptr<toolkit::View> snackBody(const SnackContent& c);

class SnackCard;

// Shows messages over its child, 16 px from the bottom; one at a time.
class SnackMessenger : public toolkit::View {
 public:
  explicit SnackMessenger(std::unique_ptr<toolkit::View> child = nullptr);
  ~SnackMessenger() override;
  static SnackMessenger* of(const toolkit::View* v);

  void show(const SnackContent& content, double seconds, std::optional<SnackAction> action = {});
  void hideCurrent();
  SnackCard* current() const { return current_; }
  size_t cardCount() const { return childCount() - 1; }
  // Messages waiting for the one that is leaving.
  size_t queued() const { return queue_.size(); }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  friend class SnackCard;
  void cardGone(SnackCard* card);
  struct Queued {
    SnackContent content;
    double seconds;
    std::optional<SnackAction> action;
  };
  SnackCard* current_ = nullptr;
  std::vector<Queued> queue_;
};

class SnackCard : public toolkit::View {
 public:
  SnackCard(SnackMessenger& owner, SnackContent content, double seconds, std::optional<SnackAction> action);
  ~SnackCard() override;
  const SnackContent& content() const { return content_; }
  double elapsed() const { return elapsed_; }
  bool leaving() const { return leaving_; }
  // Width of the countdown bar, or none when there is no bar.
  std::optional<double> barWidth() const;
  toolkit::View* bar() const { return bar_; }
  void leave();
  void pressAction();

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  void tick(double t);
  SnackMessenger& owner_;
  SnackContent content_;
  double seconds_;
  std::optional<SnackAction> action_;
  toolkit::Ticker ticker_;
  double elapsed_ = 0, leftAt_ = 0;
  bool leaving_ = false;
  toolkit::View* bar_ = nullptr;
  toolkit::View* body_ = nullptr;
};

struct DsSnack {
  static constexpr char32_t kProblemIcon = 0xE4E2;
  static constexpr char32_t kDoneIcon = 0xE184;
  static void problem(toolkit::View* context, std::string title, std::string text,
                      std::optional<std::string> details = {});
  static void done(toolkit::View* context, std::string title);
  static void undo(toolkit::View* context, std::string title, std::function<void()> onUndo);
  // No messenger above context: nothing happens.
  static void show(toolkit::View* context, const SnackContent& content, double seconds,
                   std::optional<SnackAction> action = {});
  static void showOn(SnackMessenger& messenger, const SnackContent& content, double seconds,
                     std::optional<SnackAction> action = {});
};

}  // namespace vellumor::shell
