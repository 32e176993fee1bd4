/*
 * Shows short messages as cards over a wrapped view. A caller's context view leads up the parent
 * chain to a messenger, which makes a card and adds it as a child. The card's one ticker fades it
 * in, counts its seconds and fades it out, after which the card calls cardGone and the messenger
 * removes it and starts a waiting message. Child 0 is the wrapped view and later children are
 * cards, so the child count shows whether a card is still on its way out.
 */
#include "shell/ds_snack.h"

#include <algorithm>

#include "shell/ds_pressable.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"

namespace vellumor::shell {

using namespace toolkit;

namespace {
constexpr double kFadeIn = 0.25, kFadeOut = 0.2;
}

std::unique_ptr<View> snackBody(const SnackContent& c) {
  auto col = std::make_unique<Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(CrossAlign::Start);
  col->add(TextView::utf8(c.title, Ds::control(Ds::white)));
  if (c.text) col->add(TextView::utf8(*c.text, Ds::label(Ds::white.withOpacity(0.75))));
  if (c.details) {
    ParagraphStyle p;
    p.maxLines = 2;
    p.ellipsis = true;
    col->add(TextView::utf8(*c.details, Ds::small(Ds::white.withOpacity(0.55)), p));
  }
  auto row = std::make_unique<Row>();
  row->setCrossAlign(CrossAlign::Start);
  row->add(std::make_unique<Padding>(Insets{0, 1, 0, 0}, iconView(c.icon, 20, c.colour)));
  row->add(std::make_unique<SizedBox>(12.0, std::nullopt));
  // Takes the width left beside the icon, so that long texts wrap inside the row.
  row->add(expanded(std::move(col)));
  return row;
}

// ---- SnackMessenger

SnackMessenger::SnackMessenger(std::unique_ptr<View> child) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  // A null child becomes an empty view, because onLayout and the child counts rely on child 0
  // being there.
  addChild(child ? std::move(child) : std::make_unique<View>());
}

SnackMessenger::~SnackMessenger() { current_ = nullptr; }

SnackMessenger* SnackMessenger::of(const View* v) {
  for (View* p = v ? const_cast<View*>(v) : nullptr; p; p = p->parent())
    if (auto* m = dynamic_cast<SnackMessenger*>(p)) return m;
  return nullptr;
}

void SnackMessenger::show(const SnackContent& content, double seconds, std::optional<SnackAction> action) {
  // When there is no fade-out time, the old card is removed inside this call, so the count below
  // is back to 1 and the new card appears at once.
  hideCurrent();
  // A message asked for while another leaves follows it.
  // A newer request replaces an older waiting one, as it would replace it on screen.
  if (childCount() > 1) {
    queue_.clear();
    queue_.push_back({content, seconds, std::move(action)});
    return;
  }
  current_ = add(std::make_unique<SnackCard>(*this, content, seconds, std::move(action)));
}

// Forgets the card as soon as it starts to leave; it stays a child until its fade ends and
// cardGone removes it.
void SnackMessenger::hideCurrent() {
  if (current_) current_->leave();
  current_ = nullptr;
}

// Runs from inside the card's own tick or leave, so those must not touch the card once this
// returns. current_ may already be null or point to another card, hence the comparison.
void SnackMessenger::cardGone(SnackCard* card) {
  if (current_ == card) current_ = nullptr;
  std::unique_ptr<View> v = removeChild(card);
  if (v) toolkit::Host::instance().retire(std::move(v));
  if (childCount() == 1 && !queue_.empty()) {
    Queued next = std::move(queue_.front());
    queue_.erase(queue_.begin());
    current_ = add(std::make_unique<SnackCard>(*this, next.content, next.seconds, std::move(next.action)));
  }
}

Size SnackMessenger::onLayout(const Constraints& c) {
  Size s = c.biggest();
  childAt(0)->layout(Constraints::tight(s));
  childAt(0)->setPosition({});
  const Theme t = Ds::theme();
  // Keeps an inset free on both sides when the window is narrow: a snackWidth of 400 with an inset
  // of 20 gives 320 in a width of 360.
  double w = std::min(t.snackWidth, std::max(0.0, s.width - 2 * t.snackInset));
  for (size_t i = 1; i < childCount(); ++i) {
    View* card = childAt(i);
    Size cs = card->layout({w, w, 0, std::max(0.0, s.height - 2 * t.snackInset)});
    card->setPosition({(s.width - cs.width) / 2, s.height - t.snackInset - cs.height});
  }
  return s;
}

// ---- SnackCard

SnackCard::SnackCard(SnackMessenger& owner, SnackContent content, double seconds,
                     std::optional<SnackAction> action)
    : owner_(owner), content_(std::move(content)), seconds_(seconds), action_(std::move(action)),
      ticker_([this](double t) { tick(t); }) {
  setHitTestMode(HitTestMode::ChildrenOnly);
  const Theme t = Ds::theme();
  auto inner = std::make_unique<Column>();
  inner->setFillMainAxis(false);
  inner->setCrossAlign(CrossAlign::Stretch);
  auto top = std::make_unique<Row>();
  top->setCrossAlign(CrossAlign::Start);
  body_ = top->add(expanded(snackBody(content_)));
  if (action_) {
    top->add(std::make_unique<SizedBox>(12.0, std::nullopt));
    TextStyle as = Ds::control(t.snackAction);
    auto label = TextView::utf8(action_->label, as);
    top->add(std::make_unique<DsTap>([this] { pressAction(); }, std::move(label), nullptr, 0.96));
  }
  inner->add(std::move(top));
  // Without a countdown, or with animations off, bar_ stays null, which the other methods take to
  // mean that there is no bar.
  if (content_.countdown && !Ds::animationsOff()) {
    inner->add(std::make_unique<SizedBox>(std::nullopt, 8.0));
    auto bar = std::make_unique<BoxView>(Decoration::filled(Ds::white.withOpacity(0.35)));
    bar->setFixedSize(0, 2);
    // Taken before the move below; the holder owns the bar and this pointer only observes it.
    bar_ = bar.get();
    auto holder = std::make_unique<Align>(Alignment::centerLeft(), std::move(bar));
    inner->add(std::move(holder));
  }
  add(std::make_unique<BoxView>(Decoration::filled(t.snackBackground, Radii(t.snackRadius)), std::move(inner),
                                Insets::symmetric(16, 14)));
  setOpacity(Ds::animationsOff() ? 1 : 0);
  // Needed with animations off too, since the ticks also end the card after its seconds.
  ticker_.start();
}

SnackCard::~SnackCard() { ticker_.stop(); }

std::optional<double> SnackCard::barWidth() const {
  if (!bar_) return std::nullopt;
  return bar_->size().width;
}

// Works once; later calls return early, so a second request does not restart the fade. Without a
// fade-out time the card is handed back at once, and callers must then treat it as gone.
void SnackCard::leave() {
  if (leaving_) return;
  leaving_ = true;
  leftAt_ = elapsed_;
  if (Ds::motion(kFadeOut) <= 0) {
    ticker_.stop();
    owner_.cardGone(this);
  }
}

void SnackCard::pressAction() {
  if (leaving_ || !action_) return;
  // Copied first because leave() may remove the card, and action_ with it, before the function
  // runs.
  auto fn = action_->onPressed;
  leave();
  if (fn) fn();
}

void SnackCard::tick(double t) {
  elapsed_ = t;
  if (leaving_) {
    double out = Ds::motion(kFadeOut);
    // Progress of the fade since leave(): leaving at 4.0 s with 0.2 s to fade, a tick at 4.1 gives
    // k = 0.5 and an opacity of 0.5.
    double k = out > 0 ? (t - leftAt_) / out : 1;
    setOpacity(std::clamp(1 - k, 0.0, 1.0));
    if (k >= 1) {
      ticker_.stop();
      owner_.cardGone(this);  // deletes this card
    }
    return;
  }
  double in = Ds::motion(kFadeIn);
  setOpacity(in > 0 ? std::clamp(t / in, 0.0, 1.0) : 1.0);
  // The bar's width is worked out in onLayout, so it shrinks only if the ticks ask for a new
  // layout.
  if (bar_) markNeedsLayout();
  // Never persistent: an action that was not pressed does not keep it up.
  if (t >= seconds_) leave();
}

Size SnackCard::onLayout(const Constraints& c) {
  if (bar_) {
    // The 32 is the card's horizontal padding of 16 on both sides. At a maximum width of 392 the
    // full bar is 360, and 2 s into a countdown of 8 s it is 360 * 0.75 = 270.
    double full = body_ ? std::max(0.0, c.maxWidth - 32) : 0;
    double left = content_.countdown && *content_.countdown > 0
                      ? std::clamp(1 - elapsed_ / *content_.countdown, 0.0, 1.0)
                      : 0;
    // Must come before the child's layout below, which reads this size.
    static_cast<BoxView*>(bar_)->setFixedSize(full * left, 2);
  }
  Size s = childAt(0)->layout(c);
  childAt(0)->setPosition({});
  return s;
}

// ---- DsSnack

void DsSnack::showOn(SnackMessenger& messenger, const SnackContent& content, double seconds,
                     std::optional<SnackAction> action) {
  messenger.show(content, seconds, std::move(action));
}

void DsSnack::show(View* context, const SnackContent& content, double seconds, std::optional<SnackAction> action) {
  // With no messenger above the context the message is dropped, and an action's function is never
  // called.
  if (SnackMessenger* m = SnackMessenger::of(context)) showOn(*m, content, seconds, std::move(action));
}

void DsSnack::problem(View* context, std::string title, std::string text, std::optional<std::string> details) {
  show(context, {{kProblemIcon, IconFamily::Fill}, Ds::warning, std::move(title), std::move(text), std::move(details), {}},
       10);
}

void DsSnack::done(View* context, std::string title) {
  show(context, {{kDoneIcon, IconFamily::Fill}, Ds::success, std::move(title), {}, {}, {}}, 4);
}

// The countdown equals the 8 s on screen, so the bar runs out just as the card starts to leave.
void DsSnack::undo(View* context, std::string title, std::function<void()> onUndo) {
  show(context, {{kDoneIcon, IconFamily::Fill}, Ds::success, std::move(title), {}, {}, 8.0}, 8,
       SnackAction{"Undo", std::move(onUndo)});
}

}  // namespace vellumor::shell
