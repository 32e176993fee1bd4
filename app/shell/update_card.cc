/*
 * Builds the card that offers a downloaded update or tells what is new in the running version.
 * UpdateCard turns the notice into texts, actions and callbacks, and HomeNotice wraps them in a
 * bordered box whose Body places the parts for a wide or a narrow width. Highlights go through
 * HighlightsGrid, which works out the column width and leaves the line breaks to WrapRow.
 * Dismissing is passed to UpdateState; the restart button starts the install in the background.
 */
#include "shell/update_card.h"

#include <algorithm>
#include <utility>

#include "shell/ds_button.h"
#include "shell/icons.h"

namespace vellumor::shell {

using namespace toolkit;

namespace {
constexpr double kFit = 1e-6;  // rounding slack when items exactly fill a run
constexpr char32_t kHighlightGlyph = 0xE182;
}  // namespace

// ---- WrapRow

WrapRow::WrapRow(double spacing, double runSpacing) : spacing_(spacing), runSpacing_(runSpacing) {
  setHitTestMode(HitTestMode::ChildrenOnly);
}

// Places children from left to right and starts a new run when the next one would not fit. With a
// width of 100, spacing 8 and three 40 px children, the second ends at 88; the third would end at
// 136, so it opens run 1 at x = 0.
Size WrapRow::onLayout(const Constraints& c) {
  const double maxW = c.maxWidth;
  runs_.assign(childCount(), 0);
  double x = 0, y = 0, runH = 0, widest = 0;
  int run = 0;
  // A child wider than the whole row must not break an empty run, or a blank run would appear
  // above it.
  bool runEmpty = true;
  for (size_t i = 0; i < childCount(); ++i) {
    View* child = childAt(i);
    Size s = child->layout(Constraints{0, maxW, 0, kInfinity});
    if (!runEmpty && x + spacing_ + s.width > maxW + kFit) {
      y += runH + runSpacing_;
      x = 0;
      runH = 0;
      ++run;
      runEmpty = true;
    }
    if (!runEmpty) x += spacing_;
    child->setPosition({x, y});
    runs_[i] = run;
    x += s.width;
    runH = std::max(runH, s.height);
    widest = std::max(widest, x);
    runEmpty = false;
  }
  // y is the top of the last run, so that run's height is still to be added.
  return c.constrain({widest, childCount() ? y + runH : 0});
}

// ---- HomeNotice

// Places the title block, the close button, the content and the actions.
class HomeNotice::Body : public View {
 public:
  Body(View* text, View* dismiss, View* content, View* actions)
      : text_(text), dismiss_(dismiss), content_(content), actions_(actions) {
    setHitTestMode(HitTestMode::ChildrenOnly);
  }

 protected:
  Size onLayout(const Constraints& c) override {
    // An unbounded width falls back to 600, since the text block needs a finite one.
    const double w = c.hasBoundedWidth() ? c.maxWidth : 600;
    // w excludes the card's 16 px padding on either side; adding 32 compares the outer width with
    // the limit.
    const bool wide = w + 32 >= HomeNotice::kWideFrom;
    double reserve = 0;
    if (dismiss_) {
      // The 44 px touch box reaches 10 px into the padding so the 22 px glyph lines up with the title.
      Size d = dismiss_->layout(Constraints::loose({w, kInfinity}));
      dismiss_->setPosition({w - d.width + 10, -10});
      // With a 44 px button this reserves 42 px: the 34 px inside the content area and a gap of 8.
      reserve = d.width - 10 + 8;
    }
    double actionsW = 0, actionsH = 0;
    if (actions_ && wide) {
      // At most half the width, so that long actions leave room for the title.
      Size a = actions_->layout(Constraints{0, w / 2, 0, kInfinity});
      actionsW = a.width + 16;
      actionsH = a.height;
    }
    // For w = 600, a reserve of 42 and 120 px of actions, the text gets 600 - 42 - 136 = 422. The
    // actions start at 438 and end at 558, where the reserve begins. The lower bound of 0 keeps
    // very narrow cards from asking for a negative width.
    const double textW = std::max(0.0, w - reserve - actionsW);
    Size t = text_->layout(Constraints{textW, textW, 0, kInfinity});
    text_->setPosition({0, 0});
    if (actions_ && wide) actions_->setPosition({textW + 16, 0});
    // The content starts below the tallest part of the top row, which counts as at least 24 px
    // when there is a close button.
    double y = std::max({t.height, actionsH, dismiss_ ? 24.0 : 0.0});
    if (content_) {
      Size s = content_->layout(Constraints{w, w, 0, kInfinity});
      content_->setPosition({0, y + 12});
      y += 12 + s.height;
    }
    if (actions_ && !wide) {
      // On a narrow card the actions come last and may use the full width.
      Size a = actions_->layout(Constraints{0, w, 0, kInfinity});
      actions_->setPosition({0, y + 8});
      y += 8 + a.height;
    }
    return c.constrain({w, y});
  }

 private:
  View *text_, *dismiss_, *content_, *actions_;
};

HomeNotice::HomeNotice(HomeNoticeFields f)
    : title_(std::move(f.title)), text_(std::move(f.text)), dismissKey_(std::move(f.dismissKey)),
      dismissTooltip_(std::move(f.dismissTooltip)) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  auto column = std::make_unique<Column>();
  column->setSpacing(4).setFillMainAxis(false).setCrossAlign(CrossAlign::Stretch);
  titleView_ = column->addChild(TextView::utf8(title_, Ds::title()));
  textView_ = column->addChild(TextView::utf8(text_, Ds::label()));

  // Raw pointers are taken while the unique_ptrs still hold the views; after the moves below those
  // would be null, while the views themselves stay where they are.
  View* textBlock = column.get();
  std::unique_ptr<DsIconButton> dismiss;
  // Without a callback there is no close button, and Body reserves no space for it.
  if (f.onDismiss)
    dismiss = std::make_unique<DsIconButton>(Icon{glyphs::kX, IconFamily::Regular}, dismissTooltip_,
                                             std::move(f.onDismiss), Ds::muted, 22);
  std::unique_ptr<WrapRow> actions;
  if (!f.actions.empty()) {
    actions = std::make_unique<WrapRow>(8, 4);
    for (auto& a : f.actions) actions->addChild(std::move(a));
  }
  dismiss_ = dismiss.get();
  actions_ = actions.get();
  content_ = f.content.get();
  auto laid = std::make_unique<Body>(textBlock, dismiss_, content_, actions_);
  laid->addChild(std::move(column));
  if (f.content) laid->addChild(std::move(f.content));
  if (actions) laid->addChild(std::move(actions));
  if (dismiss) laid->addChild(std::move(dismiss));  // last: on top for hits

  Decoration d = Decoration::filled(Ds::white, Radii(16));
  d.borderColor = Ds::line;
  d.borderWidth = 1;
  card_ = add(std::make_unique<BoxView>(d, std::move(laid), Insets::all(16)));
}

// ---- HighlightsGrid

namespace {

std::unique_ptr<View> highlightItem(const Highlight& h) {
  auto row = std::make_unique<Row>();
  row->setCrossAlign(CrossAlign::Start).setFillMainAxis(true);
  row->addChild(std::make_unique<Padding>(
      Insets{0, 4, 0, 0},
      std::make_unique<IconView>(Icon{kHighlightGlyph, IconFamily::Bold}, 16, Ds::accent)));
  row->addChild(std::make_unique<SizedBox>(8, std::nullopt));
  auto column = std::make_unique<Column>();
  column->setFillMainAxis(false).setCrossAlign(CrossAlign::Stretch);
  column->addChild(TextView::utf8(h.title, Ds::inter(600, Ds::ink, 15, 1.5)));
  column->addChild(TextView::utf8(h.text, Ds::inter(500, Ds::muted, 13, 1.3)));
  // The column takes the width left beside the icon, so long texts wrap inside the item.
  row->addChild(expanded(std::move(column)));
  // The width of 0 is a placeholder that HighlightsGrid::onLayout replaces. That method casts the
  // item to SizedBox, so the outermost view must keep this type.
  return std::make_unique<SizedBox>(0, std::nullopt, std::move(row));
}

}  // namespace

// total_ counts all highlights, even those beyond kMaxShown that get no view.
HighlightsGrid::HighlightsGrid(const std::vector<Highlight>& highlights) : total_(highlights.size()) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  wrap_ = add(std::make_unique<WrapRow>(16, 12));
  for (size_t i = 0; i < highlights.size() && i < kMaxShown; ++i) wrap_->addChild(highlightItem(highlights[i]));
}

Size HighlightsGrid::onLayout(const Constraints& c) {
  const double w = c.hasBoundedWidth() ? c.maxWidth : kWideFrom;
  // A wide grid has one to three columns, following the number of highlights. The lower bound of 1
  // also prevents a division by zero for an empty list.
  columns_ = w < kWideFrom ? 1 : static_cast<int>(std::clamp<size_t>(total_, 1, 3));
  // Three columns in 632 px give (632 - 32) / 3 = 200 each, which fills the row exactly; kFit in
  // WrapRow absorbs the rounding. The 16 must match the spacing given to wrap_.
  const double item = std::max(0.0, (w - (columns_ - 1) * 16) / columns_);
  // The widths must be set before wrap_ is laid out, because the line breaks depend on them.
  for (const auto& child : wrap_->children()) static_cast<SizedBox*>(child.get())->setSize(item, std::nullopt);
  Size s = wrap_->layout(Constraints{0, w, 0, kInfinity});
  wrap_->setPosition({0, 0});
  return c.constrain({w, s.height});
}

// ---- UpdateCard

UpdateCard::UpdateCard(UpdateState& state, UpdateNotice notice, Loop& loop) : notice_(std::move(notice)) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  // Refers to the member, since the notice parameter has already been moved from.
  const std::string& v = notice_.info.version;
  HomeNoticeFields f;
  if (notice_.ready) {
    f.title = "Vellumor " + v + " is ready";
    f.text = "It installs by itself when you close Vellumor. Your notes stay as they are.";
    // A copy of the updater: the install outlives nothing it needs when the card goes.
    f.actions.push_back(std::make_unique<DsButton>(
        "Restart now",
        [updater = state.updater(), desktop = state.queues().desktop, &loop] {
          runInBackground(desktop, loop, [updater] { updater.installNow(); });
        },
        DsButtonKind::tonal, std::nullopt, 40));
    f.dismissTooltip = "Hide update until next time";
  } else {
    f.title = "Vellumor is now " + v;
    f.text = "Here is what is new.";
    f.dismissTooltip = "Dismiss update news";
  }
  if (!notice_.info.highlights.empty()) {
    auto grid = std::make_unique<HighlightsGrid>(notice_.info.highlights);
    // Taken before the move, as the grid then belongs to the card's content.
    highlights_ = grid.get();
    f.content = std::move(grid);
  }
  f.dismissKey = std::string(kKey) + "-dismiss";
  // The state is held by reference and must outlive the card. The callback changes only the state;
  // it does not remove the card itself.
  f.onDismiss = [&state] { state.dismiss(); };
  home_ = add(std::make_unique<HomeNotice>(std::move(f)));
}

}  // namespace vellumor::shell
