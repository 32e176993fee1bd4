/*
 * Builds the views for bringing OneNote notes over: the card, the "Imported" panel with its
 * section and page lists, and the dialog for choosing notebooks. The card and panel are made anew
 * from what OneNoteHome reports, and their taps call back into that object. What has to survive
 * such a rebuild, namely the search text, the refocus flag and the card's shown height, is held by
 * OneNoteScreens through shared pointers. The dialog works on its own copy of the choice, rebuilds
 * itself after a tick and gives one answer through a callback. An optional keys callback is told
 * the name, view, tap and label of the pieces as they are built.
 */
#include "onenote/onenote_views.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "shell/update_card.h"
#include "toolkit/animation.h"
#include "toolkit/host.h"
#include "toolkit/navigator.h"
#include "toolkit/views.h"

namespace vellumor::onenote {

using shell::Ds;
using shell::Icon;
using shell::IconFamily;
using toolkit::Color;
using toolkit::View;
using ViewPtr = std::unique_ptr<View>;

namespace {

toolkit::ParagraphStyle oneLine() {
  toolkit::ParagraphStyle p;
  p.maxLines = 1;
  p.ellipsis = true;
  return p;
}

// Text is cut to one line with an ellipsis unless the caller passes another paragraph style.
// Longer sentences pass {} to get the toolkit's default style instead.
std::unique_ptr<toolkit::TextView> text(const std::string& s, const toolkit::TextStyle& style,
                                        toolkit::ParagraphStyle para = oneLine()) {
  return toolkit::TextView::utf8(s, style, para);
}

toolkit::TextStyle weighted(toolkit::TextStyle s, int weight) {
  s.weight = weight;
  return s;
}

ViewPtr gap(double w, double h) { return std::make_unique<toolkit::SizedBox>(w, h); }

ViewPtr rule() {
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
  // The height is fixed and the width left open, so the line relies on a stretching column around
  // it.
  line->setFixedSize(std::nullopt, 1);
  return line;
}

// Reports a view to the keys callback and hands the same view back, so it can wrap an expression
// in the middle of building. The callback gets a bare pointer while ownership stays with the
// returned unique_ptr. With no callback set, the view passes through untouched.
template <class T>
std::unique_ptr<T> keyed(const OneNoteKeys& keys, const std::string& key, std::unique_ptr<T> v,
                         std::function<void()> tap = {}, const std::string& label = {}) {
  if (keys) keys(key, v.get(), std::move(tap), label);
  return v;
}

std::unique_ptr<shell::DsButton> button(const OneNoteKeys& keys, const std::string& key, const std::string& label,
                                        std::function<void()> tap, shell::DsButtonKind kind,
                                        std::optional<Icon> icon = {}) {
  // The button and the keys callback get the same tap, so both ways in run the same action.
  // Callers pass an empty tap while an import is running.
  auto b = std::make_unique<shell::DsButton>(label, tap, kind, icon, 40);
  return keyed(keys, key, std::move(b), tap, label);
}

// A bar 6 high: filled to the fraction, or a sliding segment while there is none.
class ProgressBar : public View {
 public:
  explicit ProgressBar(std::optional<double> fraction) : fraction_(fraction) {
    // The ticker is needed just for the sliding segment. With a known fraction, or with animations
    // off, the bar is painted from fixed values and asks for no further frames.
    if (!fraction_ && !Ds::animationsOff()) {
      ticker_ = std::make_unique<toolkit::Ticker>([this](double t) {
        // One pass takes 1.4 seconds: at t = 2.1 the quotient is 1.5 and the phase 0.5, halfway
        // through the second pass.
        phase_ = std::fmod(t / 1.4, 1.0);
        markNeedsPaint();
      });
      ticker_->start();
    }
  }
  std::optional<double> fraction() const { return fraction_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.constrain({c.maxWidth, 6}); }
  void onPaint(toolkit::Canvas& canvas) override {
    const double w = size().width;
    canvas.drawRoundedRect({0, 0, w, 6}, 3, toolkit::Paint::fill(Ds::tint(Ds::accent, 0.16)));
    if (fraction_) {
      const double f = std::clamp(*fraction_, 0.0, 1.0);
      // A sliver narrower than 6 could not hold its rounded ends, so any progress above zero is
      // drawn at least 6 wide: 1% of a 200 wide bar would be 2 but shows as 6. Zero draws nothing
      // but the track.
      if (f > 0) canvas.drawRoundedRect({0, 0, std::max(6.0, w * f), 6}, 3, toolkit::Paint::fill(Ds::accent));
      return;
    }
    // The segment starts fully left of the bar and ends fully right of it, so the jump back to the
    // start is not seen. For a width of 200 it is 60 wide, and x runs from -60 through 70 at half
    // phase to 200. The clip below cuts off what sticks out of the track.
    const double seg = w * 0.3, x = -seg + (w + seg) * phase_;
    canvas.save();
    canvas.clipRoundedRect({0, 0, w, 6}, 3);
    canvas.drawRoundedRect({x, 0, seg, 6}, 3, toolkit::Paint::fill(Ds::accent));
    canvas.restore();
  }

 private:
  std::optional<double> fraction_;
  // This is where the segment rests when animations are off: at x = 5 on a 200 wide bar, in full
  // view. A start at 0 would leave it outside the bar.
  double phase_ = 0.25;
  std::unique_ptr<toolkit::Ticker> ticker_;
};

// A small turning arc beside a progress line.
class Spinner : public View {
 public:
  Spinner() {
    if (!Ds::animationsOff()) {
      ticker_ = std::make_unique<toolkit::Ticker>([this](double t) {
        // One full turn a second; the remainder keeps the angle below 2π however long the spinner
        // runs.
        angle_ = std::fmod(t * 2 * M_PI, 2 * M_PI);
        markNeedsPaint();
      });
      ticker_->start();
    }
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return c.constrain({16, 16}); }
  void onPaint(toolkit::Canvas& canvas) override {
    canvas.drawCircle({8, 8}, 6, toolkit::Paint::stroke(Ds::tint(Ds::accent, 0.2), 2));
    toolkit::Path arc;
    // The sweep of 0.6π is 108 degrees, drawn over the paler full circle.
    arc.arc({8, 8}, 6, angle_, M_PI * 0.6);
    canvas.drawPath(arc, toolkit::Paint::stroke(Ds::accent, 2, toolkit::StrokeCap::Round));
  }

 private:
  double angle_ = 0;
  std::unique_ptr<toolkit::Ticker> ticker_;
};

// Follows its child's height over 180 ms (ease-out cubic), anchored at the top. The shown
// height lives in `height`, outside the view, because every change of the card rebuilds it.
class HeightTween : public View {
 public:
  HeightTween(ViewPtr child, std::shared_ptr<double> height) : height_(std::move(height)) {
    addChild(std::move(child));
    // While the card grows, the child is taller than the height shown, so the part below the edge
    // has to be cut off.
    setClipsChildren(true);
  }

 protected:
  // Measures the child at its natural height first, then reports the animated height in place of
  // the measured one. Each tick stores a new height and asks for layout again, which brings
  // control back here until the target is reached.
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    View* child = childAt(0);
    child->layout(toolkit::Constraints{c.minWidth, c.maxWidth, 0, c.maxHeight});
    child->setPosition({0, 0});
    const double target = child->size().height;
    // The ticks of a running animation pass through here too. Their target is unchanged, so they
    // skip this block and don't restart it. The first layout gets in because target_ starts at -1,
    // which no measured height equals.
    if (target != target_) {
      // A stored height of 0 means that no card was shown before, so the new one appears at full
      // size. Otherwise the movement starts from what is on screen, even halfway through an
      // earlier one: from 120 to a target of 200, a curve value of 0.5 shows 160.
      from_ = *height_ > 0 ? *height_ : target;
      target_ = target;
      const double seconds = Ds::motion(0.18);
      // With no motion time, or a difference of half a unit or less, the height is set at once.
      // Testing the time here also keeps the ticker from dividing by zero.
      if (seconds > 0 && std::abs(from_ - target) > 0.5) {
        ticker_ = std::make_unique<toolkit::Ticker>([this, seconds](double t) {
          const double f = toolkit::Curve::easeOutCubic().transform(std::clamp(t / seconds, 0.0, 1.0));
          *height_ = from_ + (target_ - from_) * f;
          // The clamp above has brought the fraction to 1 by now, so the last tick lands on the
          // target.
          if (t >= seconds) ticker_->stop();
          // A repaint would not do: the views around this one have to move as the height changes.
          markNeedsLayout();
        });
        ticker_->start();
      } else {
        *height_ = target;
      }
    }
    return c.constrain({child->size().width, *height_});
  }

 private:
  std::shared_ptr<double> height_;
  double from_ = 0, target_ = -1;
  std::unique_ptr<toolkit::Ticker> ticker_;
};

// The dot of a new page, 8 across, in a column 12 wide.
ViewPtr newDot(bool shown) {
  // The view takes up its 12 by 8 even when no dot is drawn, which keeps the names of new and
  // added pages in one column.
  return std::make_unique<toolkit::CustomPaintView>(
      [shown](toolkit::Canvas& c, toolkit::Size s) {
        if (shown) c.drawCircle({4, s.height / 2}, 4, toolkit::Paint::fill(Ds::accent));
      },
      toolkit::Size{12, 8});
}

// Hides the hint while the find field holds text, and hands the focus back to the field after
// a rebuild that the user's typing caused.
class FindField : public View {
 public:
  FindField(std::shared_ptr<toolkit::TextEditingController> controller, std::shared_ptr<bool> refocus,
            std::function<bool(const std::string&)> changed)
      : refocus_(std::move(refocus)) {
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(shell::iconView({0xE30C}, 18, Ds::muted));
    row->add(gap(8, 0));
    auto stack = std::make_unique<toolkit::Stack>();
    auto hint = text("Find in OneNote", Ds::body(Ds::muted));
    hint_ = hint.get();
    // The controller outlives this view, so a rebuilt field may start with text in it, and the
    // hint has to start hidden then.
    hint_->setOpacity(controller->text().empty() ? 1 : 0);
    stack->add(std::move(hint));
    auto field = std::make_unique<toolkit::TextField>(controller);
    field->setStyle(Ds::body());
    field_ = field.get();
    toolkit::TextView* hintView = hint_;
    // The flag is shared with OneNoteScreens and not kept in this view. It is set by the field
    // being typed in and read by the one that replaces it.
    std::shared_ptr<bool> again = refocus_;
    // Caret moves change nothing; a changed text rebuilds the screen, and the new field takes
    // the focus back.
    field->onChanged = [hintView, again, changed = std::move(changed)](const toolkit::TextEditingValue& v) {
      hintView->setOpacity(v.text.empty() ? 1 : 0);
      if (changed(toolkit::toUtf8(v.text))) *again = true;
    };
    stack->add(std::move(field));
    row->add(toolkit::expanded(std::move(stack)));
    toolkit::Decoration d = toolkit::Decoration::filled(Ds::white, 12);
    d.borderColor = Ds::lineStrong;
    d.borderWidth = 1;
    addChild(std::make_unique<toolkit::BoxView>(d, std::move(row), toolkit::Insets{12, 10, 12, 10}));
  }
  toolkit::TextField* field() const { return field_; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    // Waits until the view hangs in a larger tree; until then it is its own root and the flag
    // stays set. The flag is cleared before the focus is asked for, so one typed change moves the
    // focus once and later layouts leave it alone.
    if (*refocus_ && root() != this) {
      *refocus_ = false;
      field_->requestFocus();
    }
    return layoutAsProxy(c);
  }

 private:
  std::shared_ptr<bool> refocus_;
  toolkit::TextField* field_ = nullptr;
  toolkit::TextView* hint_ = nullptr;
};

std::string pagesWord(int n) { return std::to_string(n) + (n == 1 ? " new page" : " new pages"); }

// The separator goes in front of a part once there is text before it, so none is left at either
// end: "a" and "b" with " / " give "a / b". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// Puts the groups before the section's own name: groups "Work" and "Plans" with the name "Notes"
// read "Work / Plans / Notes". The groups are copied first, so the section itself is unchanged.
std::string sectionTitle(const OneNoteSection& s) {
  auto parts = s.groups;
  parts.push_back(s.name);
  return joined(parts, " / ");
}

// An empty string counts as blank too. Taking the character as unsigned char matters for UTF-8
// names, since std::isspace must not be given a negative value.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Wall clock time in microseconds, the unit in which oneNoteShortDate expects `now`.
std::int64_t nowMicros() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

}  // namespace

// ---- dates ----

std::optional<std::string> oneNoteShortDate(const std::string& iso, std::int64_t now) {
  // The page time comes in seconds while `now` is in microseconds, hence the division below. Both
  // are then turned into local calendar dates before they are compared.
  auto at = oneNoteTime(iso);
  if (!at) return std::nullopt;
  const std::time_t when = static_cast<std::time_t>(*at);
  std::tm a{}, b{};
  localtime_r(&when, &a);
  const std::time_t n = static_cast<std::time_t>(now / 1000000);
  localtime_r(&n, &b);
  // Numbers a local calendar date by treating it as noon UTC. Neighbouring dates then differ by
  // exactly 1, even where daylight saving makes the local day 23 or 25 hours long.
  auto dayNumber = [](const std::tm& x) {
    std::tm c = x;
    c.tm_hour = 12;
    c.tm_min = c.tm_sec = 0;
    return static_cast<long>(timegm(&c) / 86400);
  };
  // Dates are compared, not elapsed hours: a change at 23:50 seen at 00:10 is "Yesterday" after
  // twenty minutes. A date in the future gives a negative number and falls through to the written
  // form.
  const long diff = dayNumber(b) - dayNumber(a);
  if (diff == 0) return std::string("Today");
  if (diff == 1) return std::string("Yesterday");
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string out = std::to_string(a.tm_mday) + " " + kMonths[a.tm_mon];
  // The year is added when it differs from the current one, so "3 Mar" means this year and an
  // older page reads like "3 Mar 2019".
  if (a.tm_year != b.tm_year) out += " " + std::to_string(a.tm_year + 1900);
  return out;
}

// ---- the card ----

OneNoteScreens::OneNoteScreens(OneNoteHome& home)
    : home_(home),
      find_(std::make_shared<toolkit::TextEditingController>()),
      refocus_(std::make_shared<bool>(false)),
      cardHeight_(std::make_shared<double>(0)) {}

OneNoteScreens::~OneNoteScreens() = default;

// Asks OneNoteHome once which face to show and fills one set of notice fields for it. The hidden
// face gives back nullptr, so callers have to expect no view. Faces that are neither hidden,
// progress nor summary get the invitation.
ViewPtr OneNoteScreens::card(double width, const OneNoteKeys& keys) {
  const OneNoteFace face = home_.face();
  if (face == OneNoteFace::hidden) {
    *cardHeight_ = 0;  // a card that comes back does not grow from its old height
    return nullptr;
  }
  // The taps hold this pointer and not `this`, so what has to outlive the built views is the
  // OneNoteHome object.
  OneNoteHome* h = &home_;
  shell::HomeNoticeFields f;
  if (face == OneNoteFace::progress) {
    // Read without a check, so face() may answer progress only while the card holds a progress
    // state. The summary branch depends on the result in the same way.
    const OneNoteProgressState& p = *home_.card().progress;
    f.title = kProgressTitle;
    f.text = kProgressText;
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->setCrossAlign(toolkit::CrossAlign::Stretch);
    // A total of 0 means the amount is not known yet: the bar then gets no fraction and slides,
    // and the division is avoided. With 3 of 12 done it is filled to 0.25.
    col->add(keyed(keys, "onenote-bar",
                   std::make_unique<ProgressBar>(p.total > 0 ? std::optional<double>(double(p.done) / p.total) : std::nullopt)));
    col->add(gap(0, 8));
    const std::string line = oneNoteProgressLine(p);
    col->add(keyed(keys, "onenote-progress", text(line, Ds::small(Ds::muted)), {}, line));
    f.content = std::move(col);
  } else if (face == OneNoteFace::summary) {
    const OneNoteRunResult& r = *home_.card().result;
    f.title = kSummaryTitle;
    f.text = oneNoteSummaryText(r);
    auto skipped = oneNoteSkippedLine(r);
    // The content stays unset when nothing was skipped or failed, and the notice is then just its
    // title, text and button.
    if (skipped || r.failed > 0) {
      auto col = std::make_unique<toolkit::Column>();
      col->setFillMainAxis(false);
      col->setCrossAlign(toolkit::CrossAlign::Stretch);
      if (skipped) col->add(keyed(keys, "onenote-skipped", text(*skipped, Ds::body(Ds::muted), {}), {}, *skipped));
      if (r.failed > 0) {
        if (skipped) col->add(gap(0, 8));
        // The first line is the heading and the rest follow it, so there must be at least one line
        // whenever r.failed is above 0.
        auto lines = oneNoteFailureLines(r);
        col->add(keyed(keys, "onenote-failed", text(lines[0], Ds::body(Ds::ink), {}), {}, lines[0]));
        for (std::size_t i = 1; i < lines.size(); ++i) {
          const bool label = i <= r.failedPages.size() && i <= 8;
          const std::string key = label ? "failed:" + r.failedPages[i - 1] : "onenote-more";
          col->add(keyed(keys, key, text(lines[i], Ds::body(Ds::muted)), {}, lines[i]));
        }
      }
      f.content = std::move(col);
    }
    // After a failure "Try again" carries the stronger style and "Done" steps back to ghost.
    // Without one, "Done" stands alone and takes the tonal style itself.
    if (r.failed > 0)
      f.actions.push_back(button(keys, "OneNote again", "Try again", [h] { h->tryAgain(); }, shell::DsButtonKind::tonal));
    f.actions.push_back(button(keys, "OneNote done", "Done", [h] { h->doneWithSummary(); },
                               r.failed > 0 ? shell::DsButtonKind::ghost : shell::DsButtonKind::tonal));
  } else {
    f.title = kInviteTitle;
    f.text = kInviteText;
    f.actions.push_back(button(keys, "Bring OneNote notes", "Bring them over", [h] { h->bringOneNote(std::nullopt); },
                               shell::DsButtonKind::primary));
    f.actions.push_back(button(keys, "Choose notebooks", "Choose notebooks", [h] { h->chooseOneNote(); },
                               shell::DsButtonKind::ghost));
    f.dismissKey = "Not now";
    f.dismissTooltip = "Dismiss OneNote suggestion";
    f.onDismiss = [h] { h->dismiss(); };
  }
  // Copied now because the fields are moved into the notice on the next step, while the title is
  // still needed as the card's label.
  const std::string title = f.title;
  auto notice = std::make_unique<shell::HomeNotice>(std::move(f));
  // The notice makes its own dismiss button, so it can't go through button() like the others and
  // is reported here by hand with the same action.
  if (face == OneNoteFace::invitation && keys && notice->dismissButton())
    keys("Not now", notice->dismissButton(), [h] { h->dismiss(); }, "Dismiss OneNote suggestion");
  auto sized = std::make_unique<toolkit::SizedBox>(width, std::nullopt, std::move(notice));
  // Every rebuild makes a new HeightTween around the same stored height. That is how a change from
  // one face to another can move smoothly between two separate view trees.
  return keyed(keys, "onenote-card", std::make_unique<HeightTween>(std::move(sized), cardHeight_), {}, title);
}

// ---- the "Imported" place ----

ViewPtr OneNoteScreens::panel(const OneNoteKeys& keys) {
  // Puts the heading first, then a progress row while an import runs, then one of four bodies: an
  // error, a wait for the first reading, a note that there are no notebooks, or the two lists. The
  // progress row can stand above any of them but the wait.
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->add(keyed(keys, "title", text("Imported", [] {
                   auto s = Ds::pageTitle();
                   s.size = 34;
                   return s;
                 }()),
                 {}, "Imported"));
  col->add(gap(0, 6));
  col->add(text("From OneNote on this computer. Nothing in OneNote changes.", Ds::body(Ds::muted), {}));
  col->add(gap(0, 16));
  col->add(rule());
  col->add(gap(0, 16));
  const auto& progress = home_.card().progress;
  if (progress) {
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(std::make_unique<Spinner>());
    row->add(gap(10, 0));
    const std::string line = oneNotePanelProgressLine(*progress);
    row->add(toolkit::expanded(text(line, Ds::label(Ds::muted))));
    col->add(keyed(keys, "imported-progress", std::move(row), {}, line));
    col->add(gap(0, 16));
  }
  OneNoteHome* h = &home_;
  const auto& books = home_.books();
  // Tested before the books, so an error is shown even if notebooks from an earlier reading are
  // still held.
  if (home_.error()) {
    col->add(keyed(keys, "onenote-error",
                   text("OneNote could not be read. Open OneNote once, then try again.", Ds::body(Ds::ink), {}), {},
                   home_.error()->message));
    col->add(gap(0, 12));
    auto b = button(keys, "onenote-read-again", "Try again", [h] { h->readOneNote(); }, shell::DsButtonKind::tonal);
    col->add(std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(), std::move(b)));
  } else if (!books && !progress) {
    // Left out while there is progress, since the progress line above already says what is going
    // on and uses the same words as long as its total is 0.
    col->add(keyed(keys, "onenote-asking", text("Asking OneNote for your notebooks\u2026", Ds::body(Ds::muted))));
  } else if (books && books->empty()) {
    col->add(keyed(keys, "onenote-none", text("OneNote has no notebooks on this computer.", Ds::body(Ds::muted))));
  } else if (books) {
    // sectionsList and pagesList both dereference the books without a check, so they are called
    // from this branch, where the books are known to be there.
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Stretch);
    row->add(std::make_unique<toolkit::SizedBox>(264, std::nullopt, sectionsList(keys)));
    row->add(gap(24, 0));
    // The section list keeps its 264 and the pages take whatever width is left.
    row->add(toolkit::expanded(pagesList(keys)));
    col->add(toolkit::expanded(std::move(row)));
  }
  auto padded = std::make_unique<toolkit::Padding>(toolkit::Insets{48, 32, 48, 0}, std::move(col));
  return keyed(keys, "imported", std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white), std::move(padded)));
}

// Makes the row for one section, used alike for search results, recent sections and the sections
// of an open notebook. `b` and `index` must be valid positions in the current books. The key
// prefix tells apart two rows for the same section, which can be listed as recent and under its
// notebook at once.
ViewPtr OneNoteScreens::sectionRow(const OneNoteKeys& keys, std::size_t b, std::size_t index, double indent,
                                   const std::string& key, const std::string& sub) {
  const OneNoteBook& book = (*home_.books())[b];
  const OneNoteSection& section = book.sections[index];
  // A section is known by its book's id and its position in that book, the same pair that the tap
  // below passes to showSection.
  const bool selected = home_.section() && home_.section()->first == book.id && home_.section()->second == index;
  const int fresh = home_.newIn(book, section);
  auto texts = std::make_unique<toolkit::Column>();
  texts->setFillMainAxis(false);
  texts->add(text(sectionTitle(section), selected ? weighted(Ds::body(Ds::deep(Ds::accent)), 600) : weighted(Ds::body(Ds::ink), 500)));
  if (!sub.empty()) texts->add(text(sub, Ds::small(Ds::muted)));
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(toolkit::expanded(std::move(texts)));
  if (fresh > 0) {
    row->add(gap(8, 0));
    row->add(text(std::to_string(fresh) + " new", Ds::small(Ds::deep(Ds::accent))));
  }
  const Color rest = selected ? Ds::tint(Ds::accent, 0.1) : toolkit::colors::kTransparent;
  auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(rest, 10), std::move(row),
                                                 toolkit::Insets{indent, 8, 12, 8});
  // The box ends up inside the pressable that holds the hover callback, so the bare pointer lasts
  // as long as that callback needs it.
  toolkit::BoxView* raw = face.get();
  OneNoteHome* h = &home_;
  // The tap keeps a copy of the id and not the book, because the list of books may have been
  // replaced by the time it runs.
  const std::string id = book.id;
  auto tap = [h, id, index] { h->showSection(id, index); };
  shell::DsPressableOptions o;
  o.onTap = tap;
  o.label = section.name + ", " + std::to_string(fresh) + " new";
  o.focusRadius = 10;
  o.pressScale = 0.98;
  o.selected = selected;
  auto p = std::make_unique<shell::DsPressable>(std::move(o), std::make_unique<shell::MinBox>(std::move(face), 0, 40),
                                                [raw, rest, selected](bool hovered, bool) {
                                                  // A selected row keeps its tint under the pointer;
                                                  // other rows go back to their resting colour when it
                                                  // leaves.
                                                  raw->setColor(hovered && !selected ? Ds::wash : rest);
                                                });
  return keyed(keys, key + ":" + book.name + "/" + section.name, std::move(p), tap, section.name + ", " + std::to_string(fresh) + " new");
}

// Builds the search field and, below it, a scrolling list in one of two forms: the matches of a
// search, or the recent sections followed by the notebooks with their folds. The field sits
// outside the scroll view, so it stays in place while the list moves.
ViewPtr OneNoteScreens::sectionsList(const OneNoteKeys& keys) {
  const auto& books = *home_.books();
  OneNoteHome* h = &home_;
  auto list = std::make_unique<toolkit::Column>();
  list->setFillMainAxis(false);
  list->setCrossAlign(toolkit::CrossAlign::Stretch);
  auto head = [](const std::string& t) {
    return std::make_unique<toolkit::Padding>(toolkit::Insets{12, 8, 12, 6}, text(t, weighted(Ds::small(Ds::muted), 600)));
  };
  OneNoteLeftList left = oneNoteSectionsList(books, home_.find());
  std::string query = home_.find();
  // Spaces alone must not count as a search here, because oneNoteSectionsList trims them away and
  // then returns no matches. Treating "  " as a query would leave the list empty without a word of
  // explanation.
  const bool finding = !blank(query);
  if (finding) {
    if (left.nothing) list->add(keyed(keys, "onenote-nothing", std::make_unique<toolkit::Padding>(
                                                                   toolkit::Insets{12, 8, 12, 8}, text(*left.nothing, Ds::body(Ds::muted), {}))));
    for (const auto& r : left.found) list->add(sectionRow(keys, r.book, r.section, 12, r.key, r.sub));
  } else {
    // With six sections or fewer there are no recent ones, and the "Notebooks" heading goes too,
    // as there is nothing to set it apart from.
    if (!left.recent.empty()) {
      list->add(head("Changed lately"));
      for (const auto& r : left.recent) list->add(sectionRow(keys, r.book, r.section, 12, "recent", books[r.book].name));
      list->add(gap(0, 12));
      list->add(head("Notebooks"));
    }
    for (std::size_t b = 0; b < books.size(); ++b) {
      const OneNoteBook& book = books[b];
      const bool open = home_.isOpen(book);
      // Adds up the new pages of all sections. The sum is shown on a folded notebook only, because
      // an open one has the count on each section row.
      int fresh = 0;
      for (const auto& s : book.sections) fresh += home_.newIn(book, s);
      auto row = std::make_unique<toolkit::Row>();
      row->setCrossAlign(toolkit::CrossAlign::Center);
      row->add(shell::iconView({open ? char32_t(0xE136) : char32_t(0xE13A), IconFamily::Bold}, 12, Ds::muted));
      row->add(gap(8, 0));
      row->add(shell::iconView({0xE34E}, 16, Ds::muted));
      row->add(gap(8, 0));
      row->add(toolkit::expanded(text(book.name, Ds::bodyStrong())));
      if (!open && fresh > 0) row->add(text(std::to_string(fresh) + " new", Ds::small(Ds::deep(Ds::accent))));
      auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(toolkit::colors::kTransparent, 10),
                                                     std::move(row), toolkit::Insets{12, 0, 12, 0});
      toolkit::BoxView* raw = face.get();
      const std::string id = book.id;
      // As in sectionRow, the id is captured by value so that the tap does not depend on the book
      // it was built from.
      auto tap = [h, id] { h->foldBook(id); };
      const std::string label = book.name + ", " + (open ? "open" : "folded");
      shell::DsPressableOptions o;
      o.onTap = tap;
      o.label = label;
      o.focusRadius = 10;
      o.pressScale = 0.98;
      auto p = std::make_unique<shell::DsPressable>(std::move(o), std::make_unique<shell::MinBox>(std::move(face), 0, 44),
                                                    [raw](bool hovered, bool) {
                                                      raw->setColor(hovered ? Ds::wash : toolkit::colors::kTransparent);
                                                    });
      list->add(keyed(keys, "notebook:" + book.name, std::move(p), tap, label));
      // The section rows of a folded notebook are not built at all, so they are not reported to
      // the keys callback either.
      if (open)
        for (std::size_t i = 0; i < book.sections.size(); ++i) list->add(sectionRow(keys, b, i, 44, "section", ""));
    }
  }
  list->add(gap(0, 48));
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  // Tells the field whether the text really changed. A caret move arrives with the same text, gets
  // false and causes neither a search nor a grab for the focus.
  auto field = std::make_unique<FindField>(find_, refocus_, [h](const std::string& t) {
    if (t == h->find()) return false;
    h->findInOneNote(t);
    return true;
  });
  // The text field inside is reported apart from the box around it, so that each can be found
  // under its own name.
  if (keys) keys("onenote-find-text", field->field(), {}, "Find in OneNote");
  col->add(keyed(keys, "onenote-find", std::move(field)));
  col->add(gap(0, 8));
  col->add(toolkit::expanded(keyed(keys, "onenote-sections", std::make_unique<toolkit::ScrollView>(std::move(list)))));
  return col;
}

// Shows the pages of the selected section, with a header, the place they go to and a list that has
// the new pages first. While an import is busy the view looks the same, but the taps that would
// start work or change the place are empty.
ViewPtr OneNoteScreens::pagesList(const OneNoteKeys& keys) {
  const auto& books = *home_.books();
  const auto& shown = home_.section();
  const OneNoteBook* book = nullptr;
  if (shown)
    for (const auto& b : books)
      if (b.id == shown->first) {
        book = &b;
        break;
      }
  // The selection may point at nothing, at a book that is no longer listed, or past the end of its
  // sections. An empty box fills the space in each case, and the indexing below can rely on a
  // valid position.
  if (!book || shown->second >= book->sections.size()) return std::make_unique<toolkit::SizedBox>(std::nullopt, std::nullopt);
  const std::size_t index = shown->second;
  const OneNoteSection& section = book->sections[index];
  OneNoteHome* h = &home_;
  const bool busy = home_.busy();
  auto it = home_.here().find(book->id);
  // Follows the same rule as oneNoteNewIn: a book without an entry makes all its pages new.
  auto isNew = [&](const OneNotePageRef& p) { return it == home_.here().end() || !it->second.here.count(p.id); };
  std::vector<OneNotePageRef> fresh, old;
  // Both groups keep the section's order. With A and C new and B already here, the list reads A,
  // C, B.
  for (const auto& p : section.pages) (isNew(p) ? fresh : old).push_back(p);

  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  auto header = std::make_unique<toolkit::Row>();
  header->setCrossAlign(toolkit::CrossAlign::Center);
  auto names = std::make_unique<toolkit::Row>();
  names->setFillMainAxis(false);
  names->setCrossAlign(toolkit::CrossAlign::End);
  names->add(toolkit::flexible(text(section.name, Ds::title())));
  const std::string tail = fresh.empty() ? "all here" : pagesWord(static_cast<int>(fresh.size()));
  names->add(text("  " + tail, Ds::label(Ds::muted)));
  header->add(toolkit::expanded(keyed(keys, "onenote-head", std::move(names), {}, section.name + "  " + tail)));
  // The taps below run long after this call has returned, so they get copies of the book and
  // section, not references into the home's data.
  const OneNoteBook b = *book;
  const OneNoteSection s = section;
  // From two new pages on there is a button for all of them. For a single one, the "Add" on its
  // own row does the same.
  if (fresh.size() > 1) {
    header->add(gap(12, 0));
    // The tap carries the new pages as they were when the view was built, which is the number its
    // label promises.
    auto all = busy ? std::function<void()>() : [h, b, s, fresh] { h->bringPages(b, s, fresh); };
    header->add(button(keys, "bring-section", "Add the " + std::to_string(fresh.size()) + " new pages", all,
                       shell::DsButtonKind::primary, Icon{0xE20C}));
  }
  col->add(std::move(header));
  col->add(gap(0, 8));

  // Where the pages go.
  auto place = std::make_unique<toolkit::Row>();
  place->setCrossAlign(toolkit::CrossAlign::Center);
  place->add(text("Goes to", Ds::label(Ds::muted)));
  place->add(gap(10, 0));
  auto control = std::make_unique<toolkit::Row>();
  control->setFillMainAxis(false);
  control->setCrossAlign(toolkit::CrossAlign::Center);
  control->add(shell::iconView({0xE25A}, 16, Ds::deep(Ds::accent)));
  control->add(gap(6, 0));
  const std::string where = home_.sectionPlace(*book, section);
  auto whereText = text(where, Ds::label(Ds::deep(Ds::accent)));
  // Kept for the hover callback, which underlines this text. The tap view owns both, so the
  // pointer stays good for as long as the callback.
  toolkit::TextView* wt = whereText.get();
  control->add(toolkit::flexible(std::move(whereText)));
  control->add(gap(4, 0));
  control->add(shell::iconView({0xE136}, 14, Ds::deep(Ds::accent)));
  auto choose = busy ? std::function<void()>() : [h, b, s] { h->chooseSectionPlace(b, s); };
  auto tapView = std::make_unique<shell::DsTap>(choose, std::make_unique<shell::MinBox>(std::move(control), 0, 44),
                                                [wt](bool hovered) {
                                                  auto st = Ds::label(Ds::deep(Ds::accent));
                                                  st.underline = hovered;
                                                  wt->setStyle(st);
                                                },
                                                0.92);
  place->add(toolkit::flexible(keyed(keys, "section-place", std::move(tapView), choose, where)));
  col->add(std::move(place));
  col->add(gap(0, 8));
  col->add(rule());

  // The pages: new ones first.
  auto list = std::make_unique<toolkit::Column>();
  list->setFillMainAxis(false);
  list->setCrossAlign(toolkit::CrossAlign::Stretch);
  // Read once, so that two rows can't disagree about what "Today" is if midnight passes during the
  // build.
  const std::int64_t now = nowMicros();
  // Appends one row to the list. A new page gets a dot and an "Add" button, one that is already
  // here gets a tick and the word "Added". Busy and the copies made above are shared by all rows.
  auto pageRow = [&](const OneNotePageRef& p, bool isFresh) {
    // The replacement name is for display and the row's label; the keys below are still built from
    // the page's real name.
    const std::string name = blank(p.name) ? "Untitled page" : p.name;
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(newDot(isFresh));
    auto texts = std::make_unique<toolkit::Column>();
    texts->setFillMainAxis(false);
    texts->add(text(name, weighted(Ds::body(Ds::ink), 600)));
    // A page whose time can't be read simply has no second line.
    if (auto when = oneNoteShortDate(p.modified, now)) texts->add(text(*when, Ds::small(Ds::muted)));
    row->add(toolkit::expanded(std::move(texts)));
    row->add(gap(12, 0));
    if (isFresh) {
      // Uses the same call as the button in the header, with a list of just this page.
      auto add = busy ? std::function<void()>() : [h, b, s, p] { h->bringPages(b, s, {p}); };
      row->add(button(keys, "add:" + p.name, "Add", add, shell::DsButtonKind::tonal));
    } else {
      const Color green = Ds::deep(Ds::success);
      auto done = std::make_unique<toolkit::Row>();
      done->setFillMainAxis(false);
      done->setCrossAlign(toolkit::CrossAlign::Center);
      done->add(shell::iconView({0xE184}, 16, green));
      done->add(gap(6, 0));
      done->add(text("Added", Ds::label(green)));
      row->add(keyed(keys, "added:" + p.name, std::move(done), {}, "Added"));
    }
    auto cell = std::make_unique<toolkit::Column>();
    cell->setFillMainAxis(false);
    cell->setCrossAlign(toolkit::CrossAlign::Stretch);
    cell->add(std::make_unique<shell::MinBox>(std::make_unique<toolkit::Padding>(toolkit::Insets{0, 8, 0, 8}, std::move(row)), 0, 60));
    cell->add(rule());
    list->add(keyed(keys, "onenote-page:" + p.name, std::move(cell), {}, name));
  };
  for (const auto& p : fresh) pageRow(p, true);
  for (const auto& p : old) pageRow(p, false);
  list->add(gap(0, 48));
  // The book id and position make the key differ from one section to the next, even when two
  // sections share a name.
  col->add(toolkit::expanded(keyed(keys, "onenote-pages:" + book->id + "/" + std::to_string(index),
                                   std::make_unique<toolkit::ScrollView>(std::move(list)))));
  return col;
}

// ---- the notebook choice ----

OneNoteChoiceDialog::OneNoteChoiceDialog(OneNoteChoice choice,
                                         std::function<void(std::optional<std::vector<OneNoteBook>>)> done)
    : choice_(std::move(choice)), done_(std::move(done)) {
  build();
}

// Makes the dialog's whole content from choice_, once at construction and again after each toggle.
// The map is emptied first, because its pointers lead to views that are about to be taken out.
void OneNoteChoiceDialog::build() {
  keys_.clear();
  // A box's tap may be running inside the old tree: it goes at the next frame.
  while (childCount()) toolkit::Host::instance().retire(removeChild(childAt(0)));
  auto body = std::make_unique<toolkit::Column>();
  body->setFillMainAxis(false);
  body->setCrossAlign(toolkit::CrossAlign::Stretch);
  body->add(text(choice_.intro(), Ds::body(Ds::muted), {}));
  body->add(gap(0, 12));
  for (std::size_t i = 0; i < choice_.rows.size(); ++i) {
    const OneNoteChoiceRow& r = choice_.rows[i];
    // Ticked and enabled are separate: the first decides fill and tick mark, the second the
    // colours, the hover and whether there is a tap at all.
    const bool on = r.ticked, enabled = r.enabled();
    toolkit::Decoration d = toolkit::Decoration::filled(on ? Ds::accent : (enabled ? Ds::white : Ds::wash), 6);
    if (!on) {
      d.borderColor = Ds::lineStrong;
      d.borderWidth = 1.5;
    }
    auto box = std::make_unique<toolkit::BoxView>(
        d, on ? std::make_unique<toolkit::Center>(shell::iconView({0xE182, IconFamily::Bold}, 14, Ds::white)) : nullptr);
    box->setFixedSize(20, 20);
    auto texts = std::make_unique<toolkit::Column>();
    texts->setFillMainAxis(false);
    texts->add(text(r.book.name, Ds::bodyStrong(enabled ? Ds::ink : Ds::muted)));
    texts->add(text(r.subtitle(), Ds::small(Ds::muted)));
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(std::move(box));
    row->add(gap(12, 0));
    row->add(toolkit::expanded(std::move(texts)));
    auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(toolkit::colors::kTransparent, 10),
                                                   std::move(row), toolkit::Insets{8, 8, 8, 8});
    toolkit::BoxView* raw = face.get();
    // Stays empty for a row that can't be chosen, which also makes tap() answer false for its key.
    // Otherwise it holds the row's position, so the order of choice_.rows must not change while
    // these views are in use.
    std::function<void()> tap;
    if (enabled) tap = [this, i] { toggle(i); };
    shell::DsPressableOptions o;
    o.onTap = tap;
    o.label = r.book.name;
    o.focusRadius = 10;
    o.pressScale = 0.98;
    o.selected = on;
    auto p = std::make_unique<shell::DsPressable>(std::move(o), std::move(face), [raw, enabled](bool hovered, bool) {
      raw->setColor(hovered && enabled ? Ds::wash : toolkit::colors::kTransparent);
    });
    keys_["notebook:" + r.book.name] = {p.get(), tap};
    body->add(std::move(p));
  }
  std::vector<ViewPtr> actions;
  const std::string dismiss = choice_.dismissLabel();
  // No value at all means that the user backed out, which differs from a list of chosen notebooks.
  auto cancel = [this] { answer(std::nullopt); };
  auto c = std::make_unique<shell::DsButton>(dismiss, cancel, shell::DsButtonKind::ghost);
  keys_[dismiss] = {c.get(), cancel};
  actions.push_back(std::move(c));
  // With every notebook already here there is nothing to bring, so the dismiss button stands
  // alone.
  if (!choice_.everythingHere()) {
    std::function<void()> bring;
    // The chosen books are gathered when the button is tapped, not when it is built.
    if (choice_.primaryEnabled()) bring = [this] { answer(choice_.chosen()); };
    auto b = std::make_unique<shell::DsButton>(choice_.primaryLabel(), bring, shell::DsButtonKind::primary);
    keys_["Bring the chosen notebooks"] = {b.get(), bring};
    actions.push_back(std::move(b));
  }
  addChild(std::make_unique<shell::DialogFrame>(kDialogTitle, std::move(body), std::move(actions), true, 460));
  markNeedsLayout();
  markNeedsPaint();
}

// The view belongs to the current tree, so a pointer from here must not be kept across a toggle.
toolkit::View* OneNoteChoiceDialog::find(const std::string& key) const {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : it->second.view;
}

// Runs the action stored under a key, and answers false if the key is unknown or has no action.
bool OneNoteChoiceDialog::tap(const std::string& key) {
  auto it = keys_.find(key);
  if (it == keys_.end() || !it->second.tap) return false;
  // The copy is needed because the action may be a toggle: that calls build(), which clears keys_
  // and would destroy the stored function while it is running.
  auto fn = it->second.tap;
  fn();
  return true;
}

// The choice is changed first, since build() reads ticks, labels and the state of the main button
// from it.
void OneNoteChoiceDialog::toggle(std::size_t row) {
  choice_.toggle(row);
  build();
}

void OneNoteChoiceDialog::answer(std::optional<std::vector<OneNoteBook>> a) {
  // Emptied before it is called, so the callback can't run a second time through this dialog.
  auto done = std::move(done_);
  done_ = nullptr;
  // The answer goes first: the route's own end answers "nothing" to whoever is still asking.
  if (done) done(std::move(a));
  if (auto* nav = toolkit::Navigator::of(this)) nav->pop(std::any());
}

// Opens the dialog and sees to it that `done` is called once, whichever way it ends. After a
// button, the answer goes out first and then the route is popped; the route's end then calls the
// same function with nothing, and that call is ignored.
void showOneNoteChoice(toolkit::View* context, OneNoteChoice choice,
                       std::function<void(std::optional<std::vector<OneNoteBook>>)> done) {
  // One answer only: from a button, or from the route's end (barrier tap, Escape).
  auto once = std::make_shared<std::function<void(std::optional<std::vector<OneNoteBook>>)>>(std::move(done));
  auto answer = [once](std::optional<std::vector<OneNoteBook>> a) {
    if (!*once) return;
    // Taken out and cleared before the call, so that a second answer arriving while the first is
    // still being handled stops at the test above.
    auto fn = std::move(*once);
    *once = nullptr;
    fn(std::move(a));
  };
  // The builder keeps the choice and hands each dialog a copy, so ticks made in the dialog don't
  // reach back into it.
  auto build = [choice = std::move(choice), answer]() -> ViewPtr {
    return std::make_unique<OneNoteChoiceDialog>(choice, answer);
  };
  // If the dialog could not be shown, no button or route will ever answer, so the caller is told
  // "nothing" at once.
  if (!shell::showDialog(context, build, [answer](std::any) { answer(std::nullopt); })) answer(std::nullopt);
}

}  // namespace vellumor::onenote
