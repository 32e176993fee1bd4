// The home screen's dismissible notice card, and the update card built on it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/design.h"
#include "shell/loop.h"
#include "shell/updater.h"
#include "toolkit/views.h"

namespace vellumor::shell {

class DsIconButton;

// Children in runs that wrap at the width given: spacing between items, runSpacing between runs.
class WrapRow : public toolkit::View {
 public:
  WrapRow(double spacing, double runSpacing);
  // The run each child landed in at the last layout.
  const std::vector<int>& runs() const { return runs_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  double spacing_, runSpacing_;
  std::vector<int> runs_;
};

struct HomeNoticeFields {
  std::string title;
  std::string text;
  std::vector<std::unique_ptr<toolkit::View>> actions;
  std::unique_ptr<toolkit::View> content;
  std::optional<std::string> dismissKey;
  std::string dismissTooltip;
  std::function<void()> onDismiss;  // none: no dismiss button
};

// White card, 1 px line border, radius 16, 16 px inside: title and text 4 px apart, a close
// button at the right, the content 12 px below; the actions beside the text on a card at least
// 760 px wide (at most half its width), else below everything.
class HomeNotice : public toolkit::View {
 public:
  static constexpr double kWideFrom = 760;
  explicit HomeNotice(HomeNoticeFields fields);
  const std::string& title() const { return title_; }
  const std::string& text() const { return text_; }
  toolkit::View* titleView() const { return titleView_; }
  toolkit::View* textView() const { return textView_; }
  toolkit::View* contentView() const { return content_; }
  WrapRow* actionsView() const { return actions_; }
  DsIconButton* dismissButton() const { return dismiss_; }
  const std::optional<std::string>& dismissKey() const { return dismissKey_; }
  const std::string& dismissTooltip() const { return dismissTooltip_; }
  toolkit::BoxView& card() const { return *card_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  class Body;
  std::string title_, text_;
  std::optional<std::string> dismissKey_;
  std::string dismissTooltip_;
  toolkit::BoxView* card_ = nullptr;
  toolkit::View* titleView_ = nullptr;
  toolkit::View* textView_ = nullptr;
  toolkit::View* content_ = nullptr;
  WrapRow* actions_ = nullptr;
  DsIconButton* dismiss_ = nullptr;
};

// The update's highlights: 1 column below 640 px, else one per highlight up to 3; the first 4.
class HighlightsGrid : public toolkit::View {
 public:
  static constexpr double kWideFrom = 640;
  static constexpr size_t kMaxShown = 4;
  explicit HighlightsGrid(const std::vector<Highlight>& highlights);
  size_t total() const { return total_; }
  int columns() const { return columns_; }
  WrapRow& wrap() const { return *wrap_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override;

 private:
  size_t total_;
  int columns_ = 1;
  WrapRow* wrap_ = nullptr;
};

// A ready update ("Restart now") or the news of the running version, as a home notice.
class UpdateCard : public toolkit::View {
 public:
  static constexpr const char* kKey = "update-card";
  UpdateCard(UpdateState& state, UpdateNotice notice, Loop& loop = mainLoop());
  const UpdateNotice& notice() const { return notice_; }
  HomeNotice& home() const { return *home_; }
  HighlightsGrid* highlights() const { return highlights_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  UpdateNotice notice_;
  HomeNotice* home_ = nullptr;
  HighlightsGrid* highlights_ = nullptr;
};

}  // namespace vellumor::shell
