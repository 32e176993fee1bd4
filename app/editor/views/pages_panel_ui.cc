// The pages panel's screen side: painting, presses, hover, scrolling, the page-number field and
// the list following the current page.
#include "detail/pages_panel_ui.h"

#include "detail/access_spots.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/canvas_pages.h"
#include "editor/ink_page.h"
#include "editor/ink_painter.h"
#include "editor/page_tools.h"
#include "editor/pen_input.h"
#include "editor/pen_panel.h"
#include "editor/screen_bars.h"
#include "editor/text_boxes.h"
#include "editor/text_rules.h"
#include "shell/design.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/host.h"

namespace vellumor::editor::detail {

namespace {

using toolkit::Color;
using toolkit::Point;
using toolkit::Rect;
using shell::Ds;

constexpr Color kRule{0xFFE3E6EA};
constexpr Color kHover{0xFFF3F5F7};
constexpr Color kGrip{0xFF8A929C};
constexpr Color kDropLine{0xFF4F7CF7};

// Rows: 8 from the panel's sides, a 2 px border, 8 of inner margin, then the grip, the
// thumbnail, 8 of space, the number and, at the right, the menu button.
constexpr double kSide = 8, kBorder = 2, kInner = 8, kGripW = 28, kGripH = 44, kMenu = 32;
constexpr double kHeader = 52, kJumpRow = 48;
constexpr double kContentX = kSide + kBorder + kInner;
// kContentX is 8 + 2 + 8 = 18, so the thumbnails start at 18 + 28 = 46.
constexpr double kThumbX = kContentX + kGripW;
constexpr double kNumberX = kThumbX + kThumbWidth + 8;
constexpr std::size_t kThumbBytes = 4000;
constexpr std::uint32_t kKp0 = 0xffb0;  // the keypad's digits follow it

// The glyph is passed as a single UTF-16 unit, so cp must be below 0x10000. It is centred by its
// measured size.
void drawGlyph(toolkit::Canvas& canvas, char32_t cp, shell::IconFamily family, double size, Color colour, Point centre) {
  toolkit::TextStyle s;
  s.family = shell::iconFamilyName(family);
  s.size = size;
  s.color = colour;
  const toolkit::TextLayout t(std::u16string(1, static_cast<char16_t>(cp)), s);
  canvas.drawText(t, {centre.x - t.width() / 2, centre.y - t.height() / 2});
}

// A control shrunk around its centre while pressed.
void pressScale(toolkit::Canvas& canvas, const Rect& r, double f) {
  // Moves the centre to the origin, scales, and moves it back. The canvas keeps the change, so
  // callers wrap this in save and restore.
  const Point c{r.x + r.width / 2, r.y + r.height / 2};
  canvas.translate(c.x, c.y);
  canvas.scale(f, f);
  canvas.translate(-c.x, -c.y);
}

// Keys count pages from 1, rows from 0: "page:12" gives 11. "page:0" gives -1, which controlOf()
// turns down.
std::optional<int> rowOfKey(const std::string& key, const std::string& prefix) {
  // At most nine digits are accepted, so the number fits an int.
  if (key.rfind(prefix, 0) != 0 || key.size() == prefix.size() || key.size() - prefix.size() > 9) return std::nullopt;
  const std::string digits = key.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  return std::atoi(digits.c_str()) - 1;
}

}  // namespace

PagesPanelUi::PagesPanelUi(InkPage& page) : page_(page) {
  access_ = page_.add(std::make_unique<AccessSpots>());
  // Glides for 0.12 seconds, quick at first and slowing down: at half the time 1 - 0.5^3 = 0.875
  // of the way is done.
  glide_ = std::make_unique<toolkit::Ticker>([this](double elapsed) {
    const double t = std::min(1.0, elapsed / 0.12);
    const double eased = 1 - std::pow(1 - t, 3);
    // Pages may come, go or change height during the glide, so the rows are measured again and the
    // scroll is held to the present limit.
    measure();
    scroll_ = std::clamp(glideFrom_ + (glideTo_ - glideFrom_) * eased, 0.0, maxScroll());
    page_.markNeedsPaint();
    if (t >= 1) glide_->stop();
  });
  // A row dragged near the list's top or bottom edge scrolls the list, faster the nearer it is.
  edge_ = std::make_unique<toolkit::Ticker>([this](double elapsed) {
    // The step is capped at 0.05 seconds, so after a stalled frame the list moves at most 900 *
    // 0.05 = 45 pixels.
    const double dt = std::clamp(elapsed - edgeLast_, 0.0, 0.05);
    edgeLast_ = elapsed;
    const double speed = edgeSpeed();
    // Ends by itself once the drag is over, the pointer leaves the edge zone or the list reaches
    // its end.
    if (!drag_ || speed == 0) {
      edge_->stop();
      return;
    }
    measure();
    scroll_ = std::clamp(scroll_ + speed * dt, 0.0, maxScroll());
    // The rows move under a pointer that may be still, so the drop row is found again.
    drag_->to = rowAtY(drag_->y);
    page_.markNeedsPaint();
  });
}

// Signed speed in pixels a second, negative towards the top; zero outside the two edge zones and
// where the list cannot scroll further.
double PagesPanelUi::edgeSpeed() const {
  if (!drag_) return 0;
  constexpr double kZone = 40, kFastest = 900;  // pixels, pixels a second
  const double top = listTop(), bottom = listTop() + listHeight();
  // With the list's top at 100 and the pointer at 120, (140 - 120) / 40 = 0.5 gives -450; above
  // the top the speed stays at -900.
  if (drag_->y < top + kZone) return scroll_ > 0 ? -kFastest * std::min(1.0, (top + kZone - drag_->y) / kZone) : 0;
  if (drag_->y > bottom - kZone) return scroll_ < maxScroll() ? kFastest * std::min(1.0, (drag_->y - bottom + kZone) / kZone) : 0;
  return 0;
}

// The tickers call back into this object, so they are stopped. Clearing the alive flag makes an
// announce() callback still waiting for its frame do nothing.
PagesPanelUi::~PagesPanelUi() {
  glide_->stop();
  edge_->stop();
  *alive_ = false;
}

bool PagesPanelUi::over() const { return compactScreen(page_); }

// On a compact screen the panel lies over the pages, so it takes no width from them.
double PagesPanelUi::inset() const { return page_.state().panel().open() && !over() ? InkPage::kPanel : 0; }

double PagesPanelUi::top() const { return page_.barHeight(); }

// Empty while the panel is closed, and it starts below the bar at the window's left edge.
Rect PagesPanelUi::rect() const {
  if (!page_.state().panel().open()) return {};
  return {0, top(), InkPage::kPanel, std::max(0.0, page_.pageArea().bottom() - top())};
}

// The extra pixel is the rule that paint() draws above the list.
double PagesPanelUi::listTop() const { return top() + kHeader + kJumpRow + 1; }

double PagesPanelUi::listHeight() const { return std::max(0.0, page_.pageArea().bottom() - listTop()); }

// Fills prefix_ with running sums, one entry more than there are pages: rows of 100 and 150 give
// 0, 100, 250. Entry i is where row i starts and the last entry is the total.
void PagesPanelUi::measure() const {
  const auto& pages = page_.state().column().pages();
  prefix_.assign(pages.size() + 1, 0);
  for (std::size_t i = 0; i < pages.size(); ++i) prefix_[i + 1] = prefix_[i] + rowExtent(pages[i]->height);
}

double PagesPanelUi::maxScroll() const {
  // This notices a changed page count only. A changed page height needs measure(), which the
  // public entry points call first.
  if (prefix_.size() != page_.state().column().pages().size() + 1) measure();
  // The 16 is 8 of margin above the rows and 8 below: 1000 of rows in a 600 high list scroll by up
  // to 416.
  return std::max(0.0, prefix_.back() + 16 - listHeight());
}

// In the panel's own coordinates, scroll included. Index n is allowed and gives the end of the
// last row, which paintDrag() uses for a drop after it.
double PagesPanelUi::topOf(int i) const {
  const int n = static_cast<int>(page_.state().column().pages().size());
  if (static_cast<int>(prefix_.size()) != n + 1) measure();
  return listTop() + 8 - scroll_ + prefix_[static_cast<std::size_t>(std::clamp(i, 0, n))];
}

int PagesPanelUi::rowAtY(double y) const {
  const int n = static_cast<int>(page_.state().column().pages().size());
  if (static_cast<int>(prefix_.size()) != n + 1) measure();
  // The first row whose bottom (its next row's top) lies below y.
  const double at = y - (listTop() + 8 - scroll_);
  // With sums 0, 100, 250 and at = 100 the search stops at 250, so the result is row 1: a row owns
  // its top edge but not its bottom one. Points beyond either end go to the nearest row.
  const auto it = std::upper_bound(prefix_.begin() + 1, prefix_.end(), at);
  return std::clamp(static_cast<int>(it - prefix_.begin()) - 1, 0, std::max(0, n - 1));
}

// Measures first because it is called from outside. The internal versions skip that, so that loops
// over the rows do not add up all heights again for each one.
double PagesPanelUi::rowTop(int i) const {
  measure();
  return topOf(i);
}

int PagesPanelUi::rowAt(double y) const {
  measure();
  return rowAtY(y);
}

// The row's extent includes the 8 pixel gap below it, which the box leaves out. The index is not
// checked and must be a valid row.
Rect PagesPanelUi::rowBox(int i) const {
  const Pg& p = *page_.state().column().pages()[static_cast<std::size_t>(i)];
  return {kSide, topOf(i), InkPage::kPanel - 2 * kSide, rowExtent(p.height) - 8};
}

Rect PagesPanelUi::grip(int i) const {
  measure();
  return gripOf(i);
}

Rect PagesPanelUi::gripOf(int i) const {
  const Rect box = rowBox(i);
  return {kContentX, box.y + box.height / 2 - kGripH / 2, kGripW, kGripH};
}

Rect PagesPanelUi::thumbRect(int i) const {
  const Rect box = rowBox(i);
  const toolkit::Size t = thumbBox(page_.state().column().pages()[static_cast<std::size_t>(i)]->height);
  return {kThumbX, box.y + box.height / 2 - t.height / 2, t.width, t.height};
}

bool PagesPanelUi::menuButtons() const { return designInUse(page_); }

// Empty when the design in use has no menu buttons, so callers test the result before using it.
std::optional<Rect> PagesPanelUi::menuButton(int i) const {
  if (!menuButtons()) return std::nullopt;
  const Rect box = rowBox(i);
  return Rect{box.right() - kBorder - kInner - kMenu, box.y + box.height / 2 - kMenu / 2, kMenu, kMenu};
}

Rect PagesPanelUi::closeButton() const { return {InkPage::kPanel - 52, top() + 6, 40, 40}; }

Rect PagesPanelUi::jumpPill() const {
  const auto label = toolkit::TextLayout::fromUtf8("Go to page", Ds::label());
  const int n = static_cast<int>(page_.state().column().pages().size());
  const auto count = toolkit::TextLayout::fromUtf8("/ " + std::to_string(n), Ds::bodyStrong(Ds::muted));
  // The pill follows the label, but a long label cannot push it past 120 pixels from the panel's
  // right edge.
  const double x = std::min(16 + label.width() + 8, InkPage::kPanel - 120);
  // The width adds 8 of padding, the 28 wide number slot, 4 of space, the page count and 14 of
  // padding. paintJump() places its texts by the same 8, 28 and 4.
  return {x, top() + kHeader + (kJumpRow - 34) / 2 - 4, 8 + 28 + 4 + count.width() + 14, 34};
}

// Header controls are tested first, then the rows from the top. A point in the panel that is on no
// control gives an empty hit.
PagesPanelUi::Hit PagesPanelUi::hitAt(Point p) const {
  const InkPageState& s = page_.state();
  if (!rect().contains(p)) return {};
  if (closeButton().contains(p)) return {Part::close, -1};
  if (jumpPill().contains(p)) return {Part::jump, -1};
  // Rows scrolled up behind the header cannot be hit there.
  if (p.y < listTop()) return {};
  const int n = static_cast<int>(s.column().pages().size());
  for (int i = 0; i < n; ++i) {
    const Rect box = rowBox(i);
    // Rows run downwards, so no later one can contain the point.
    if (box.y > p.y) break;
    if (p.y >= box.bottom() + 8) continue;
    if (p.y >= box.bottom()) return {};  // the gap between two rows
    // The grip and the menu button lie inside the row's box, so they are tested before the row
    // itself.
    if (gripOf(i).contains(p)) return {Part::grip, i};
    if (auto m = menuButton(i); m && m->contains(p)) return {Part::menu, i};
    if (box.contains(p)) return {Part::row, i};
    return {};
  }
  return {};
}

std::optional<Rect> PagesPanelUi::control(const std::string& key) const {
  measure();
  return controlOf(key);
}

// Finds a control's place by its key; the caller must have measured the rows. Keys of rows count
// pages from 1, and an unknown key, a missing page or a closed panel gives nothing.
std::optional<Rect> PagesPanelUi::controlOf(const std::string& key) const {
  const InkPageState& s = page_.state();
  if (!s.panel().open()) return std::nullopt;
  if (key == "Close pages") return closeButton();
  if (key == "Page number in list") return jumpPill();
  const int n = static_cast<int>(s.column().pages().size());
  const Rect list{0, listTop(), InkPage::kPanel, listHeight()};
  if (key == "page-list") return list;
  // A control wholly outside the list counts as absent; one partly inside is returned whole, not
  // cut to the list.
  auto shown = [&](const Rect& r) -> std::optional<Rect> {
    if (r.bottom() <= list.y || r.y >= list.bottom()) return std::nullopt;
    return r;
  };
  for (const char* prefix : {"page:", "move-page:", "page-menu:", "thumb:"}) {
    // The prefix must match from the key's start, so "page-menu:3" is not taken for "page:".
    const auto i = rowOfKey(key, prefix);
    if (!i) continue;
    if (*i < 0 || *i >= n) return std::nullopt;
    const std::string p = prefix;
    if (p == "page:") return shown(rowBox(*i));
    if (p == "move-page:") return shown(gripOf(*i));
    if (p == "thumb:") return shown(thumbRect(*i));
    if (auto m = menuButton(*i)) return shown(*m);
    return std::nullopt;
  }
  return std::nullopt;
}

void PagesPanelUi::scrollTo(double target) {
  target = std::clamp(target, 0.0, maxScroll());
  // With motion turned off the list jumps, and a glide still running is stopped so it cannot move
  // the list afterwards.
  if (Ds::motion(0.12) <= 0) {
    glide_->stop();
    scroll_ = target;
    return;
  }
  // A new target during a glide starts from where the list is now.
  glideFrom_ = scroll_;
  glideTo_ = target;
  glide_->start();
  toolkit::Host::instance().requestFrame();
}

void PagesPanelUi::follow() {
  const InkPageState& s = page_.state();
  const int n = static_cast<int>(s.column().pages().size());
  // Acts only when the shown page changed, so a list the user scrolled is not pulled back on the
  // next paint.
  if (followed_ == s.column().shownPage() || n == 0) return;
  followed_ = s.column().shownPage();
  const int cur = std::clamp(s.column().shownPage(), 0, n - 1);
  // Counted from the top of the list's content, with the same 8 pixel margin that topOf() adds.
  double top = 8;
  for (int i = 0; i < cur; ++i) top += rowExtent(s.column().pages()[static_cast<std::size_t>(i)]->height);
  const double e = rowExtent(s.column().pages()[static_cast<std::size_t>(cur)]->height);
  const double h = listHeight();
  // A row that is already fully visible does not move the list.
  if (top >= scroll_ && top + e <= scroll_ + h) return;
  // Otherwise the row lands a third of the way down: a row at 1000 in a 600 high list asks for
  // scroll 800, which scrollTo() holds to the valid range.
  scrollTo(top - h / 3);
}

void PagesPanelUi::glideTo(int index) { page_.glideToPage(index); }

// With go the typed number is followed if it names a page that pageJumpTarget() accepts; without
// it the number is dropped. Calling this while nothing is typed does nothing.
void PagesPanelUi::endTyping(bool go) {
  if (!typing_) return;
  typing_ = false;
  allSelected_ = false;
  InkPageState& s = page_.state();
  if (go)
    if (auto i = pageJumpTarget(typed_, static_cast<int>(s.column().pages().size()))) glideTo(*i);
  page_.markNeedsPaint();
}

// Handles the pointer from the press on a grip to its release or cancel. pointer() calls it only
// while drag_ is set.
bool PagesPanelUi::dragPointer(const toolkit::PointerEvent& e) {
  using toolkit::PointerPhase;
  switch (e.phase) {
    case PointerPhase::Move:
      drag_->y = e.position.y;
      drag_->to = rowAtY(e.position.y);
      if (edgeSpeed() != 0 && !edge_->isActive()) {
        // The ticker counts its time from the start, so the last time seen goes back to zero with
        // it.
        edgeLast_ = 0;
        edge_->start();
        toolkit::Host::instance().requestFrame();
      }
      break;
    case PointerPhase::Up: {
      // Copied out and cleared before the pages are reordered, so no drag is pending while the
      // column changes.
      const Drag d = *drag_;
      drag_.reset();
      page_.state().column().dragPage(d.page, d.to);
      break;
    }
    case PointerPhase::Cancel:
      // A cancelled drag leaves the page order as it was.
      drag_.reset();
      break;
    default:
      break;
  }
  page_.markNeedsPaint();
  return true;
}

bool PagesPanelUi::pointer(const toolkit::PointerEvent& e) {
  using toolkit::PointerPhase;
  InkPageState& s = page_.state();
  // Pages may have changed since the last paint, and the hit tests below rely on the row sums.
  measure();
  // A running drag comes before the other checks, so it keeps the pointer even outside the panel.
  if (drag_) return dragPointer(e);
  if (!s.panel().open() || !s.mounted()) return false;
  // A press anywhere else ends typing with what was typed.
  if (typing_ && e.phase == PointerPhase::Down && !jumpPill().contains(e.position)) endTyping(true);
  // An open menu takes the presses; a pointer that draws stays with the pen wherever it goes.
  if (page_.menuOpen() || page_.seamDrag_ || page_.drawing_ >= 0 || s.column().pointers().count(e.pointerId) || (page_.pen() && page_.pen()->holds(e.pointerId)))
    return false;
  const Hit h = hitAt(e.position);
  const bool inside = rect().contains(e.position);
  if (inside && !inside_ && page_.router_) {
    // The pointer left the pages for the panel: the pen's painted cursor goes.
    toolkit::PointerEvent leave = e;
    leave.phase = PointerPhase::Leave;
    leave.position = {e.position.x - page_.pageArea().x, e.position.y - page_.pageArea().y};
    page_.router_(s, leave);
  }
  // Remembered so that the pen is told of the leaving once per entry, not on each move.
  inside_ = inside;
  if (!inside) {
    if (hover_.part != Part::none) {
      hover_ = {};
      page_.markNeedsPaint();
    }
    // A release outside forgets the press, so a later release on the same control does not count
    // as a click.
    if (e.phase == PointerPhase::Up || e.phase == PointerPhase::Cancel) pressed_ = {};
    return false;
  }
  switch (e.phase) {
    case PointerPhase::Hover:
    case PointerPhase::Move:
      // Repaints only when the pointer changes control or row, not on each move.
      if (h.part != hover_.part || h.row != hover_.row) {
        hover_ = h;
        page_.markNeedsPaint();
      }
      page_.setCursor(h.part == Part::grip ? toolkit::Cursor::Grab
                      : h.part == Part::jump ? toolkit::Cursor::Text
                      : h.part == Part::none ? toolkit::Cursor::Default
                                             : toolkit::Cursor::Pointer);
      return true;
    case PointerPhase::Down:
      // Dragging needs a loaded note with at least two pages and a button other than the secondary
      // one. Otherwise the grip takes an ordinary press, which goes to its page on release.
      if (h.part == Part::grip && s.column().pages().size() >= 2 && e.button != 3 && s.loaded()) {
        // Starts with the row as its own target, so a release without moving asks for the same
        // place.
        drag_ = Drag{s.column().pages()[static_cast<std::size_t>(h.row)], h.row, h.row, e.position.y};
        page_.setCursor(toolkit::Cursor::Grabbing);
        page_.markNeedsPaint();
        return true;
      }
      pressed_ = h;
      page_.markNeedsPaint();
      return true;
    case PointerPhase::Up: {
      // A click needs the press and the release on the same control of the same row. The press is
      // cleared first, so each way out below leaves none behind.
      const Hit p = pressed_;
      pressed_ = {};
      page_.markNeedsPaint();
      if (p.part != h.part || p.row != h.row) return true;  // the press slid off its control
      // Header controls have row -1, which would wrap to a huge index; the value is used only
      // where a real row was hit.
      const std::size_t row = static_cast<std::size_t>(std::max(0, h.row));
      if (e.button == 3) {
        // The secondary button opens the page's menu at the pointer from anywhere on the row, and
        // does nothing on the header.
        if (h.row >= 0) page_.openPageMenu(s.column().pages()[row], e.position);
        return true;
      }
      switch (h.part) {
        case Part::close:
          s.panel().setOpen(false);
          hover_ = {};
          page_.markNeedsLayout();
          break;
        case Part::jump:
          // A second press on the pill while typing keeps what was typed.
          if (!typing_) {
            typing_ = true;
            // The current number starts out selected, so the first digit replaces it.
            allSelected_ = true;
            const int n = static_cast<int>(s.column().pages().size());
            // Pages are shown from 1: shown page 4 of 10 gives "5". The limit covers a shown page
            // past the end, and a note without pages gives "0".
            typed_ = std::to_string(std::min(s.column().shownPage(), n - 1) + 1);
          }
          break;
        case Part::menu:
          if (auto m = menuButton(h.row)) page_.openPageMenu(s.column().pages()[row], toolkit::Rect(*m));
          break;
        case Part::row:
        case Part::grip:
          glideTo(h.row);
          break;
        case Part::none:
          break;
      }
      return true;
    }
    case PointerPhase::Cancel:
      pressed_ = {};
      page_.markNeedsPaint();
      return true;
    default:
      // Any other phase, such as a leave, clears the hover and is passed on.
      hover_ = {};
      page_.markNeedsPaint();
      return false;
  }
  return true;
}

bool PagesPanelUi::gesture(const toolkit::GestureEvent& e) {
  // A pinch that starts over the panel stays there to its end: it never zooms the pages.
  if (e.phase == toolkit::GesturePhase::Begin) pinching_ = rect().contains(e.position);
  // Read before the flag is cleared, so the event that ends the pinch is still claimed by the
  // panel.
  const bool mine = pinching_;
  if (e.phase == toolkit::GesturePhase::End || e.phase == toolkit::GesturePhase::Cancel) pinching_ = false;
  return mine;
}

bool PagesPanelUi::scroll(const toolkit::ScrollEvent& e) {
  if (!rect().contains(e.position)) return false;
  measure();
  // A glide still running would overwrite the new position on its next tick.
  glide_->stop();
  // Smooth deltas are taken as pixels; a wheel step counts 60, so two steps move the list by 120.
  scroll_ = std::clamp(scroll_ + e.deltaY * (e.smooth ? 1 : 60), 0.0, maxScroll());
  page_.markNeedsPaint();
  return true;
}

bool PagesPanelUi::key(const toolkit::KeyEvent& e) {
  if (e.phase != toolkit::KeyPhase::Down) return false;
  InkPageState& s = page_.state();
  if (typing_) {
    // Digits only; the note's undo keys do nothing here.
    const std::uint32_t k = e.keyval;
    // A digit with Control or Super is not typed, though it is still taken.
    const bool plain = (e.modifiers & (toolkit::kControl | toolkit::kSuper)) == 0;
    // Accepts the main row's digits and the keypad's; -1 stands for any other key.
    const int digit = k >= '0' && k <= '9' ? int(k - '0') : k >= kKp0 && k <= kKp0 + 9 ? int(k - kKp0) : -1;
    if (digit >= 0 && plain) {
      if (allSelected_) typed_.clear();
      allSelected_ = false;
      // Nine digits at most, so the number stays within an int; further ones are ignored.
      if (typed_.size() < 9) typed_ += static_cast<char>('0' + digit);
    } else if (k == toolkit::keys::kBackSpace) {
      // With the whole number selected, one Backspace clears it all.
      if (allSelected_) typed_.clear();
      else if (!typed_.empty()) typed_.pop_back();
      allSelected_ = false;
    } else if (k == toolkit::keys::kReturn || k == toolkit::keys::kKpEnter) {
      endTyping(true);
    } else if (k == toolkit::keys::kEscape) {
      endTyping(false);
    }
    page_.markNeedsPaint();
    // While the number is being typed each key press stops here, whether it did something or not.
    return true;
  }
  // Back: an open popup closes first (it has the keys), then the panel, unless a box is edited.
  if (e.keyval == toolkit::keys::kEscape && e.modifiers == 0 && s.panel().open() && !page_.menuOpen() &&
      !editorPopup(page_) && !editingTextBox(page_)) {
    s.panel().setOpen(false);
    hover_ = {};
    page_.markNeedsLayout();
    page_.markNeedsPaint();
    return true;
  }
  return false;
}

// Layouts are kept by page address, along with the text they were made from. Comparing that text
// renews an entry after an edit, and also when another page turns up at the same address.
const notes::RichLayout& PagesPanelUi::textOf(const Pg& p) {
  Laid& laid = texts_[&p];
  if (laid.made && laid.source == p.text) return laid.layout;
  laid.made = true;
  laid.source = p.text;
  // The page's text as the page shows it (styles and formulas), cut at a line end past what 20
  // thumbnail lines can hold so a long text is not laid out whole.
  std::string_view shown = p.text;
  if (shown.size() > kThumbBytes) {
    // In 5000 bytes with the next line end at 4100, the first 4100 are kept. With no line end
    // after byte 4000 the cut falls there, moved back to the start of a character.
    const std::size_t nl = shown.find('\n', kThumbBytes);
    std::size_t cut = nl != std::string_view::npos ? nl : kThumbBytes;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // never half a character
    shown = shown.substr(0, cut);
  }
  toolkit::ParagraphStyle para;
  para.maxWidth = kPageTextWidth;
  para.maxLines = 20;
  laid.layout = notes::layoutText(shown, notes::textBoxStyle(kPageTextSize, kPageTextLineHeight), para);
  return laid.layout;
}

void PagesPanelUi::paintThumb(toolkit::Canvas& canvas, Pg& p, const Rect& box) {
  const InkPageState& s = page_.state();
  canvas.drawRoundedRect(box, toolkit::Radii(4), toolkit::Paint::fill(Ds::white));
  canvas.save();
  canvas.clipRoundedRect(box, toolkit::Radii(4));
  canvas.translate(box.x, box.y);
  // One factor for both axes, so from here on things are drawn in the page's own units: a 72 wide
  // box scales by 0.1.
  canvas.scale(box.width / 720, box.width / 720);
  if (p.isPdf()) {
    // The panel's own picture, else the column's while it is coming.
    const PageImages& im = s.pictures().images(p);
    // Null while neither picture has arrived.
    const toolkit::Image* img = !im.thumb.isNull() ? &im.thumb : !im.picture.isNull() ? &im.picture : nullptr;
    // The page's face at its own size, as the column draws it (the sheet's slot runs on to a
    // whole ruled line).
    const double face = p.fixedHeight.value_or(p.height);
    if (img) canvas.drawImage(*img, {0, 0, 720, face}, toolkit::ImageQuality::Low);
    const MarkedPage marked{img, nullptr, {}};
    for (const notes::PdfHighlight& h : p.doc().highlights()) paintMarks(canvas, marked, h.rects, h.color, face);
  } else if (p.isCanvas()) {
    // A canvas page without a document of its own previews as an empty one.
    static const canvas::CanvasDoc empty;
    paintMapPreview(canvas, p.canvas ? *p.canvas : empty, {24, 24, 720 - 48, std::max(0.0, p.height - 48)}, s.args().accent);
  } else if (!p.text.empty()) {
    textOf(p).draw(canvas, {kPageTextLeft, kPageTextTop});
  }
  paintTextBoxes(page_, canvas, p);
  // Ink is cut at the page's height and drawn last, so it lies over the text and the boxes.
  canvas.clipRect({0, 0, 720, p.height});
  page_.paintStrokes(canvas, p);
  // Back to panel units before the outline, which would otherwise be scaled down and clipped by
  // the box.
  canvas.restore();
  canvas.drawRoundedRect(box, toolkit::Radii(4), toolkit::Paint::stroke(kRule, 1));
}

void PagesPanelUi::paintRow(toolkit::Canvas& canvas, int i, int current) {
  InkPageState& s = page_.state();
  const PgRef& ref = s.column().pages()[static_cast<std::size_t>(i)];
  Pg& p = *ref;
  // Asked for from here because paint() skips rows out of view, so thumbnails are requested for
  // visible rows.
  s.panel().wantThumb(ref);
  const Rect box = rowBox(i);
  const Color accent{s.args().accent};
  const bool cur = i == current;
  const bool hovered = hover_.row == i;
  canvas.save();
  // A press on the row or its grip shrinks the whole row; a press on the menu button shrinks that
  // button alone.
  if (pressed_.row == i && (pressed_.part == Part::row || pressed_.part == Part::grip)) pressScale(canvas, box, 0.98);
  if (cur) {
    canvas.drawRoundedRect(box, toolkit::Radii(12), toolkit::Paint::fill(Ds::tint(accent)));
    // The 2 pixel line is centred on its path, so moving it in by 1 keeps it within the box, and
    // the radius drops from 12 to 11 to match.
    canvas.drawRoundedRect(box.inflated(-1), toolkit::Radii(11), toolkit::Paint::stroke(accent, 2));
  } else if (hovered) {
    canvas.drawRoundedRect(box, toolkit::Radii(12), toolkit::Paint::fill(kHover));
  }
  const Rect g = gripOf(i);
  drawGlyph(canvas, 0xEAE2, shell::IconFamily::Bold, 18, hover_.row == i && hover_.part == Part::grip ? Ds::ink : kGrip,
            {g.x + g.width / 2, g.y + g.height / 2});
  paintThumb(canvas, p, thumbRect(i));
  const auto number = toolkit::TextLayout::fromUtf8(std::to_string(i + 1), Ds::bodyStrong(cur ? Ds::deep(accent) : Ds::ink));
  canvas.drawText(number, {kNumberX, box.y + box.height / 2 - number.height() / 2});
  if (auto m = menuButton(i)) {
    canvas.save();
    if (pressed_.row == i && pressed_.part == Part::menu) pressScale(canvas, *m, 0.92);
    const bool over = hover_.row == i && hover_.part == Part::menu;
    canvas.drawRoundedRect(*m, toolkit::Radii(10), toolkit::Paint::fill(over ? kHover : Ds::white));
    drawGlyph(canvas, 0xE1FE, shell::IconFamily::Bold, 16, Ds::ink, {m->x + m->width / 2, m->y + m->height / 2});
    canvas.restore();
  }
  canvas.restore();
}

void PagesPanelUi::paintJump(toolkit::Canvas& canvas) {
  const InkPageState& s = page_.state();
  const int n = static_cast<int>(s.column().pages().size());
  const Rect pill = jumpPill();
  const auto label = toolkit::TextLayout::fromUtf8("Go to page", Ds::label(Ds::muted));
  canvas.drawText(label, {16, pill.y + (pill.height - label.height()) / 2});
  canvas.drawRoundedRect(pill, toolkit::Radii(17), toolkit::Paint::fill(typing_ ? Ds::white : kHover));
  if (typing_) canvas.drawRoundedRect(pill.inflated(-0.75), toolkit::Radii(16.25), toolkit::Paint::stroke(Color{s.args().accent}, 1.5));
  const Rect slot{pill.x + 8, pill.y, 28, pill.height};
  // While typing, the pill shows the typed digits, which may be none; otherwise the current page
  // counted from 1.
  const std::string shown = typing_ ? typed_ : std::to_string(std::min(s.column().shownPage(), n - 1) + 1);
  const auto num = toolkit::TextLayout::fromUtf8(shown, Ds::bodyStrong());
  const double nx = slot.x + (slot.width - num.width()) / 2, ny = slot.y + (slot.height - num.height()) / 2;
  // The tint is drawn before the number so it lies behind it. Once a digit or Backspace ends the
  // selection, a caret after the number takes its place.
  if (typing_ && allSelected_ && !typed_.empty())
    canvas.drawRect({nx - 1, ny, num.width() + 2, num.height()}, toolkit::Paint::fill(Ds::tint(Color{s.args().accent}, 0.35)));
  canvas.drawText(num, {nx, ny});
  if (typing_ && !allSelected_)
    canvas.drawRect({nx + num.width() + 1, ny + 2, 1.5, num.height() - 4}, toolkit::Paint::fill(Ds::ink));
  const auto count = toolkit::TextLayout::fromUtf8("/ " + std::to_string(n), Ds::bodyStrong(Ds::muted));
  canvas.drawText(count, {slot.right() + 4, pill.y + (pill.height - count.height()) / 2});
}

void PagesPanelUi::paintDrag(toolkit::Canvas& canvas) {
  const InkPageState& s = page_.state();
  if (!drag_) return;
  // The page's row is looked up again on each paint, since the order may have changed during the
  // drag; a page that is gone draws nothing.
  const int from = s.column().indexOf(drag_->page.get());
  if (from < 0) return;
  canvas.drawRoundedRect(rowBox(from), toolkit::Radii(12), toolkit::Paint::stroke(kDropLine, 2));
  if (drag_->to == from) return;
  const int to = drag_->to;
  // The line runs through the middle of the 8 pixel gap. Dragging row 1 down to 3 puts it below
  // row 3, at topOf(4) - 4; dragging row 3 up to 1 puts it above row 1, at topOf(1) - 4.
  const double y = to > from ? topOf(to + 1) - 4 : topOf(to) - 4;
  canvas.drawRoundedRect({12, y - 1.5, InkPage::kPanel - 24, 3}, toolkit::Radii(1.5), toolkit::Paint::fill(kDropLine));
}

// The names and places of the controls now on screen, for access_. A closed panel gives an empty
// list.
std::vector<std::pair<std::string, Rect>> PagesPanelUi::announced() const {
  std::vector<std::pair<std::string, Rect>> out;
  const InkPageState& s = page_.state();
  if (!s.panel().open()) return out;
  measure();
  out.push_back({"Close pages", closeButton()});
  out.push_back({"Page number", jumpPill()});
  const int n = static_cast<int>(s.column().pages().size());
  for (int i = 0; i < n; ++i) {
    const std::string num = std::to_string(i + 1);
    const auto row = controlOf("page:" + num);
    if (!row) {
      // A missing row that starts below the list's top has passed the bottom, so the rest are out
      // of view too. One above the top is skipped.
      if (rowBox(i).y > listTop()) break;
      continue;
    }
    out.push_back({"Go to page " + num, *row});
    if (auto g = controlOf("move-page:" + num)) out.push_back({"Move page " + num, *g});
    if (auto m = controlOf("page-menu:" + num)) out.push_back({"Page " + num + " menu", *m});
  }
  return out;
}

void PagesPanelUi::announce() {
  auto want = announced();
  // Nothing to do when the list is the same or an update is already waiting.
  if (want == announced_ || announcing_) return;
  announcing_ = true;
  // The spots are updated after the frame rather than in the middle of painting. The captured flag
  // tells whether this object still exists by then.
  toolkit::Host::instance().addPostFrameCallback([this, alive = alive_] {
    if (!*alive) return;
    announcing_ = false;
    // Built afresh, because the panel may have scrolled or closed since the callback was queued.
    announced_ = announced();
    access_->sync(announced_);
  });
  toolkit::Host::instance().requestFrame();
}

void PagesPanelUi::paint(toolkit::Canvas& canvas) {
  InkPageState& s = page_.state();
  measure();
  // Comes before the closed check, so that closing the panel also removes its announced controls.
  announce();
  if (!s.panel().open()) {
    // Painting a closed panel drops its passing state: hover, press, a running drag, a half-typed
    // number and the text layouts.
    hover_ = pressed_ = {};
    inside_ = false;
    texts_.clear();
    // No page has this number, so the next opening brings the current page's row into view.
    followed_ = -1;
    typing_ = false;
    drag_.reset();
    return;
  }
  // Runs before the rows are drawn, as it may move the list at once when motion is off.
  follow();
  const Rect panel = rect();
  canvas.drawShadow(panel, toolkit::Radii(0), Color{over() ? 0x30000000u : 0x14000000u}, over() ? 18 : 10, {2, 0});
  canvas.save();
  canvas.clipRect(panel);
  canvas.drawRect(panel, toolkit::Paint::fill(Ds::white));
  canvas.drawRect({panel.right() - 1, panel.y, 1, panel.height}, toolkit::Paint::fill(kRule));
  const auto title = toolkit::TextLayout::fromUtf8("Pages", Ds::title());
  canvas.drawText(title, {16, top() + (kHeader - title.height()) / 2});
  const Rect close = closeButton();
  canvas.save();
  if (pressed_.part == Part::close) pressScale(canvas, close, 0.94);
  if (hover_.part == Part::close) canvas.drawRoundedRect(close, toolkit::Radii(12), toolkit::Paint::fill(kHover));
  drawGlyph(canvas, 0xE4F6, shell::IconFamily::Regular, 20, hover_.part == Part::close ? Ds::ink : Ds::muted,
            {close.x + close.width / 2, close.y + close.height / 2});
  canvas.restore();
  paintJump(canvas);
  canvas.drawRect({0, listTop() - 1, panel.width, 1}, toolkit::Paint::fill(kRule));
  // Added to the panel's clip, so rows scrolled up do not draw over the header.
  canvas.clipRect({0, listTop(), panel.width, listHeight()});
  const int n = static_cast<int>(s.column().pages().size());
  const int current = std::min(s.column().shownPage(), n - 1);
  for (int i = 0; i < n; ++i) {
    const Rect box = rowBox(i);
    // Rows past the bottom end the loop and rows above the top are skipped, so a long note paints
    // just the visible ones.
    if (box.y > panel.bottom()) break;
    if (box.bottom() < listTop()) continue;
    paintRow(canvas, i, current);
  }
  paintDrag(canvas);
  canvas.restore();
  // Entries of removed pages would pile up. With 10 pages the store is emptied once it holds more
  // than 36, and the visible rows fill it again.
  if (texts_.size() > s.column().pages().size() * 2 + 16) texts_.clear();
}

}  // namespace vellumor::editor::detail

namespace vellumor::editor {

double InkPage::panelInset() const { return panelUi_->inset(); }
std::optional<toolkit::Rect> InkPage::panelControl(const std::string& key) const { return panelUi_->control(key); }
// The row calls go through the versions that measure first, so their answers hold between paints
// as well.
double InkPage::panelRowTop(int i) const { return panelUi_->rowTop(i); }
toolkit::Rect InkPage::panelGrip(int i) const { return panelUi_->grip(i); }
int InkPage::panelRowAt(double y) const { return panelUi_->rowAt(y); }

}  // namespace vellumor::editor
