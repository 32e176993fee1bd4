// The bars are plain views rebuilt from the editor's state: a signature of everything they show is
// taken on each paint of the editor, and when it moved the bars are rebuilt after that frame (the
// old views are retired, since a tap handler inside them may still be running). The tool case and
// the page pill live across rebuilds, so the case's lift and the pill's fade can animate.
#include "editor/screen_bars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string_view>

#include "detail/features.h"
#include "editor/case_painters.h"
#include "detail/keyed.h"
#include "editor/colour_dots.h"
#include "editor/format_strip.h"
#include "editor/ink_page.h"
#include "editor/note_title.h"
#include "editor/pdf_text_ui.h"
#include "editor/pen_input.h"
#include "editor/pen_panel.h"
#include "editor/pen_style.h"
#include "editor/pictures_ui.h"
#include "editor/snip_ui.h"
#include "editor/text_rules.h"
#include "shell/brand_mark.h"
#include "shell/compact_controls.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "shell/lab.h"
#include "shell/loop.h"
#include "toolkit/animation.h"
#include "toolkit/canvas.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::editor {

namespace {

using shell::Ds;
using toolkit::Color;
using toolkit::Constraints;
using toolkit::Point;
using toolkit::Rect;
using toolkit::Size;
using toolkit::View;

constexpr Color kLine{0xFFE7EBF0};
constexpr Color kTabGround{0xFFE3E8F1};
constexpr Color kBarGround{0xFFFAFBFC};
constexpr Color kBarInk{0xFF2B313B};
constexpr Color kMuted{0xFF5E6672};
constexpr Color kPillInk{0xFF171A1F};

shell::Icon regular(char32_t c) { return {c, shell::IconFamily::Regular}; }
shell::Icon filled(char32_t c) { return {c, shell::IconFamily::Fill}; }
shell::Icon bold(char32_t c) { return {c, shell::IconFamily::Bold}; }

std::unique_ptr<View> gap(double w) { return std::make_unique<toolkit::SizedBox>(w, std::nullopt); }

std::unique_ptr<toolkit::Row> row(double spacing = 0) {
  auto r = std::make_unique<toolkit::Row>();
  r->setCrossAlign(toolkit::CrossAlign::Center);
  r->setFillMainAxis(false);
  r->setSpacing(spacing);
  return r;
}

// A 1 x 22 line with 6 px each side: the classic bar's separator.
std::unique_ptr<View> separator() {
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kLine));
  line->setFixedSize(1, 22);
  return std::make_unique<toolkit::Padding>(toolkit::Insets{6, 0, 6, 0}, std::move(line));
}

// The bars' own ground: presses on it end here, so none reaches the pages below.
class Solid final : public View {
 public:
  explicit Solid(std::unique_ptr<View> child) {
    addChild(std::move(child));
    setCursor(toolkit::Cursor::Default);
  }

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }
  bool onPointer(const toolkit::PointerEvent& e) override {
    return e.phase != toolkit::PointerPhase::Hover && e.phase != toolkit::PointerPhase::Leave;
  }
  bool onScroll(const toolkit::ScrollEvent&) override { return true; }
};

using detail::Keyed;
using detail::keyed;

toolkit::View* firstFocusableIn(View* v) {
  if (!v || !v->visible()) return nullptr;
  if (v->focusable()) return v;
  for (const auto& ch : v->children())
    if (View* f = firstFocusableIn(ch.get())) return f;
  return nullptr;
}

// The focusable control under the keyed view with this key.
toolkit::View* focusableKeyed(View* v, const std::string& key) {
  if (!v) return nullptr;
  if (auto* k = dynamic_cast<Keyed*>(v); k && k->key() == key) return firstFocusableIn(k);
  for (const auto& ch : v->children())
    if (View* f = focusableKeyed(ch.get(), key)) return f;
  return nullptr;
}

// A dock button keyed by its label; dimmed and inert without an action.
std::unique_ptr<View> dock(const std::string& label, char32_t glyph, std::function<void()> tap, bool on = false,
                           double size = 44, std::optional<shell::Icon> onIcon = std::nullopt,
                           std::optional<Color> tint = std::nullopt) {
  shell::DockButtonOptions o;
  o.filled = onIcon.value_or(filled(glyph));
  o.on = on;
  o.size = size;
  o.tint = tint;
  return keyed(label, shell::dockButton(label, regular(glyph), tap, o), tap);
}

// One tool standing in the design bar's case: it rises to 10 when chosen, to 20 under the mouse
// and sits at 26 otherwise, easing over 180 ms (also when the desktop asks for no animations).
class CaseTool final : public View, public shell::Accessible {
 public:
  CaseTool(std::string label, CaseKind kind) : label_(std::move(label)), kind_(kind) {
    setCursor(toolkit::Cursor::Pointer);
    anim_.addListener([this] {
      shown_ = from_ + (to_ - from_) * anim_.value();
      markNeedsPaint();
    });
  }
  void update(bool selected, std::uint32_t pen, std::uint32_t hl, std::function<void()> press) {
    selected_ = selected;
    pen_ = pen;
    hl_ = hl;
    press_ = std::move(press);
    retarget();
    markNeedsPaint();
  }
  const std::string& label() const { return label_; }
  double lift() const { return shown_; }
  double targetLift() const { return to_; }
  bool selected() const { return selected_; }
  void press() {
    if (press_) press_();
  }
  shell::AccessibleNode accessibleNode() const override {
    return {shell::AccessibleNode::Role::Button, label_, true, selected_};
  }

 protected:
  Size onLayout(const Constraints& c) override { return c.constrain({40, 72}); }
  void onPaint(toolkit::Canvas& canvas) override {
    canvas.save();
    canvas.clipRect(bounds());
    CasePainter p;
    p.kind = kind_;
    p.lift = shown_;
    p.penColour = pen_;
    p.hlColour = hl_;
    p.paint(canvas, size());
    canvas.restore();
  }
  bool onPointer(const toolkit::PointerEvent& e) override {
    using P = toolkit::PointerPhase;
    if (e.phase == P::Down) return pressed_ = true;
    if (e.phase == P::Up || e.phase == P::Cancel) {
      const bool tap = pressed_ && e.phase == P::Up && bounds().contains(e.position);
      pressed_ = false;
      if (tap) press();
      return true;
    }
    return pressed_;
  }
  void onHoverChanged(bool inside) override {
    hovered_ = inside;
    retarget();
  }

 private:
  void retarget() {
    const double target = selected_ ? 10 : hovered_ ? 20 : 26;
    if (!built_) {
      built_ = true;
      shown_ = from_ = to_ = target;
      return;
    }
    if (target == to_) return;
    from_ = shown_;
    to_ = target;
    anim_.setValue(0);
    anim_.forward();
  }
  std::string label_;
  CaseKind kind_;
  bool selected_ = false, hovered_ = false, pressed_ = false, built_ = false;
  std::uint32_t pen_ = 0xFF111111, hl_ = 0xFFFEEAB7;
  std::function<void()> press_;
  double shown_ = 26, from_ = 26, to_ = 26;
  toolkit::AnimationController anim_{0.18, toolkit::Curve::cubicBezier(0.2, 0.8, 0.2, 1.0)};
};

// The lip of the case over the tools' lower ends.
std::unique_ptr<View> caseLip() {
  auto lip = std::make_unique<toolkit::CustomPaintView>([](toolkit::Canvas& canvas, Size s) {
    canvas.drawRoundedRect({0, 0, s.width, s.height}, toolkit::Radii(9, 9, 0, 0), toolkit::Paint::fill(kTabGround));
    canvas.drawRect({9, 0, std::max(0.0, s.width - 18), 1}, toolkit::Paint::fill(Ds::white.withOpacity(0.55)));
  });
  lip->setHitTestMode(toolkit::HitTestMode::None);
  return lip;
}

// The case's tools in order, with the names they are announced by.
constexpr std::pair<std::string_view, CaseKind> kCaseTools[] = {
    {"Pen", CaseKind::pen}, {"Text highlighter", CaseKind::hl}, {"Eraser", CaseKind::eraser}, {"Lasso", CaseKind::lasso}};

// The case: four tools 6 px in from each side, the lip over their feet. Kept across rebuilds.
class ToolCase final : public View {
 public:
  ToolCase() {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    for (const auto& [label, kind] : kCaseTools) tools_.push_back(add(std::make_unique<CaseTool>(std::string(label), kind)));
    lip_ = add(caseLip());
  }
  const std::vector<CaseTool*>& tools() const { return tools_; }
  CaseTool* tool(CaseKind kind) const {
    for (std::size_t i = 0; i < std::size(kCaseTools); ++i)
      if (kCaseTools[i].second == kind) return tools_[i];
    return nullptr;
  }
  // The tool a control key names (its announced name), for the screen's control lookup.
  CaseTool* named(std::string_view key) const {
    for (std::size_t i = 0; i < std::size(kCaseTools); ++i)
      if (kCaseTools[i].first == key) return tools_[i];
    return nullptr;
  }

 protected:
  Size onLayout(const Constraints& c) override {
    double x = 6;
    for (CaseTool* t : tools_) {
      t->layout(Constraints::tight({40, 72}));
      t->setPosition({x, 0});
      x += 40;
    }
    lip_->layout(Constraints::tight({x + 6, 14}));
    lip_->setPosition({0, 72 - 14});
    return c.constrain({x + 6, 72});
  }

 private:
  std::vector<CaseTool*> tools_;
  View* lip_ = nullptr;
};

// The design layout's page position, shown while the view moves. Kept across rebuilds.
class PagePill final : public View {
 public:
  PagePill(shell::Observable<int>& activity, std::function<void()> tap) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    auto text = toolkit::TextView::utf8("", Ds::inter(600, kPillInk, 14));
    text_ = text.get();
    toolkit::Decoration d = toolkit::Decoration::filled(Ds::white, toolkit::Radii(12));
    d.shadows.push_back({Color(0x0F171A1F), 1, {0, 0}, 1});
    d.shadows.push_back({Color(0x14171A1F), 12, {0, 4}, 0});
    auto box = std::make_unique<toolkit::BoxView>(d, std::make_unique<toolkit::Center>(std::move(text)),
                                                  toolkit::Insets{14, 0, 14, 0});
    box->setFixedSize(std::nullopt, 38);
    auto tapArea = std::make_unique<shell::DsTap>(tap, std::move(box));
    fade_ = add(std::make_unique<shell::FadeAfter>(activity, keyed("page-pill", std::move(tapArea), tap)));
  }
  void setText(const std::string& t) {
    std::u16string u(t.begin(), t.end());
    if (u != text_->text()) text_->setText(std::move(u));
  }
  const std::u16string& text() const { return text_->text(); }
  shell::FadeAfter& fade() const { return *fade_; }

 protected:
  Size onLayout(const Constraints& c) override { return layoutAsProxy(c); }

 private:
  toolkit::TextView* text_ = nullptr;
  shell::FadeAfter* fade_ = nullptr;
};

// Lays its child out at most `max` wide.
class MaxWidth final : public View {
 public:
  MaxWidth(double max, std::unique_ptr<View> child) : max_(max) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    addChild(std::move(child));
  }

 protected:
  Size onLayout(const Constraints& c) override {
    Constraints inner = c;
    inner.maxWidth = std::min(c.maxWidth, max_);
    inner.minWidth = std::min(inner.minWidth, inner.maxWidth);
    const Size s = childAt(0)->layout(inner);
    childAt(0)->setPosition({0, 0});
    return c.constrain(s);
  }

 private:
  double max_;
};

// Shows its child whole or not at all: where the room is narrower than the child, it takes no
// width, instead of a squeezed sliver whose content would spill over its neighbours.
class GivesWay final : public View {
 public:
  explicit GivesWay(std::unique_ptr<View> child) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    addChild(std::move(child));
  }

 protected:
  Size onLayout(const Constraints& c) override {
    Constraints free = c;
    free.minWidth = 0;
    free.maxWidth = toolkit::kInfinity;
    const Size natural = childAt(0)->layout(free);
    const bool fits = natural.width <= c.maxWidth + 0.5;
    childAt(0)->setVisible(fits);
    childAt(0)->setPosition({0, 0});
    return c.constrain(fits ? natural : Size{0, natural.height});
  }
};

shell::CButtonOptions copt(std::string label, char32_t glyph, std::function<void()> tap, bool active = false,
                           double size = 44, double icon = 22) {
  shell::CButtonOptions o;
  o.label = std::move(label);
  o.icon = regular(glyph);
  o.onTap = std::move(tap);
  o.active = active;
  o.height = size;
  o.iconSize = icon;
  o.iconColour = kBarInk;
  return o;
}

std::unique_ptr<View> cbutton(shell::CButtonOptions o, std::string key = {}) {
  if (key.empty()) key = o.label;
  auto tap = o.onTap;
  return keyed(std::move(key), std::make_unique<shell::CButton>(std::move(o)), std::move(tap));
}

}  // namespace

class detail::ScreenChrome final : public View {
 public:
  explicit ScreenChrome(InkPage& page) : page_(page) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    auto toolCase = std::make_unique<ToolCase>();
    case_ = toolCase.get();
    caseHolder_ = std::move(toolCase);
    pill_ = add(std::make_unique<PagePill>(viewActivity_, [this] { page_.press(InkPage::Command::pages); }));
    rebuild();
    // A rebuild under a held press would drop the control being pressed: the bars wait for the
    // press to end.
    // The lab flags choose the bar: a change of them rebuilds it and puts the sheet back at its
    // start on the next settle.
    labListener_ = shell::lab().addListener([this, alive = alive_] {
      if (!*alive) return;
      page_.state().column().recentreSoon();
      page_.markNeedsLayout();
      refresh();
    });
    observer_ = toolkit::Host::instance().addPointerObserver([this, alive = alive_](const toolkit::PointerEvent& e) {
      if (!*alive) return;
      using P = toolkit::PointerPhase;
      if (e.phase == P::Down && onBars(fromRoot(e.position))) held_.insert(e.pointerId);
      if ((e.phase == P::Up || e.phase == P::Cancel) && held_.erase(e.pointerId)) page_.markNeedsPaint();
      // The bars and the pages panel take the hover themselves: the pen's dot leaves the page
      // when the mouse does, instead of staying where it was last seen.
      if (e.phase == P::Hover)
        if (PenInput* p = pen(); p && p->cursorAt()) {
          const Point at = fromRoot(e.position);
          if (onBars(at) || !page_.pageArea().contains(at)) {
            toolkit::PointerEvent leave = e;
            leave.phase = P::Leave;
            p->pointer(leave);
          }
        }
    });
  }
  ~ScreenChrome() override {
    *alive_ = false;
    shell::lab().removeListener(labListener_);
    auto& host = toolkit::Host::instance();
    if (host.hasObserver(observer_)) host.removeObserver(observer_);
    // The case may sit in a bar retired with this view; it is ours either way.
    if (case_->parent()) caseHolder_ = case_->parent()->removeChild(case_);
    // The pill listens to viewActivity_, a member that goes before the children do.
    if (pill_ && pill_->parent() == this) removeChild(pill_);
    pill_ = nullptr;
  }

  ScreenLayout layoutNow() const {
    return screenLayout(width_, shell::lab().designC(), bool(page_.state().args().filing));
  }
  double top() const { return layout_.barSlot; }
  bool design() const { return layout_.design; }
  double bottom() const { return strip_ ? 51 : 0; }
  void setWidth(double w) {
    if (w <= 0 || w == width_) return;
    width_ = w;
    if (signature() != sig_) rebuild();
  }
  TextContext text;
  bool textTool = false;
  void setTextTool(bool on) {
    textTool = on;
    if (PenInput* p = pen()) p->textMode = on && layout_.design;
    page_.markNeedsPaint();
    refresh();
  }

  void painted() {
    closePanelForPopup();
    if (pending_ || !held_.empty()) return;
    if (signature() == sig_ && page_.state().column().viewTick() == viewActivity_.value()) return;
    pending_ = true;
    auto& host = toolkit::Host::instance();
    host.addPostFrameCallback([this, alive = alive_] {
      if (!*alive) return;
      pending_ = false;
      refresh();
    });
    host.requestFrame();
  }
  // Brings the bars up to date with the state at once.
  void refresh() {
    if (signature() != sig_ && held_.empty()) rebuild();
    const InkPageState& s = page_.state();
    pill_->setText(pagePillText(s.column().shownPage(), static_cast<int>(s.column().pages().size())));
    viewActivity_.set(s.column().viewTick());
  }

  ToolCase& toolCase() const { return *case_; }
  PagePill& pill() const { return *pill_; }

 protected:
  Size onLayout(const Constraints& c) override {
    const Size s = c.biggest();
    if (bar_) {
      bar_->layout(Constraints::tight({s.width, layout_.barSlot}));
      bar_->setPosition({0, 0});
    }
    // The page area as it will be for this size (the editor's own size is not set yet).
    const double left = page_.panelInset();
    const Rect area{left, top(), std::max(0.0, s.width - left), std::max(0.0, s.height - top() - bottom())};
    if (shelf_) {
      // Centred over the pages; where they are narrower than the shelf (the pages panel open
      // in a small window) it moves over the panel rather than past the window's edge.
      Size sh = shelf_->layout(Constraints::loose({toolkit::kInfinity, 52}));
      const double most = std::max(0.0, s.width - 16);
      if (sh.width > most) sh = shelf_->layout(Constraints::loose({most, 52}));
      const double x = std::clamp(area.x + (area.width - sh.width) / 2, 8.0, std::max(8.0, s.width - 8 - sh.width));
      // Over the panel it would hide the panel's own controls at its top ("Close pages", the
      // page number): it then stands below those instead.
      double y = area.y + 10;
      for (const char* key : {"Close pages", "Page number in list"}) {
        const auto c = x < area.x ? page_.panelControl(key) : std::nullopt;
        if (c && x < c->right() && x + sh.width > c->x && y < c->bottom() && y + sh.height > c->y) y = c->bottom() + 6;
      }
      shelf_->setPosition({x, y});
      // The first text line of a page at the view's top (at zoom 1) stands below the shelf.
      const double room = y + sh.height - area.y + 4 - kPageTextTop * page_.state().column().fit();
      // In this layout pass, as the editor settles its view to the page area here too.
      setTopRoom(room);
    }
    // The pill hugs its text: laid out without a width bound first, since its centred text
    // would otherwise stretch it across the whole page area.
    const double room = std::max(0.0, area.width - 32);
    Size ps = pill_->layout(Constraints::loose({toolkit::kInfinity, 38}));
    if (ps.width > room) ps = pill_->layout(Constraints::loose({room, 38}));
    pill_->setPosition({area.x + 16, area.bottom() - 16 - ps.height});
    if (strip_) {
      strip_->layout(Constraints::tight({s.width, 51}));
      strip_->setPosition({0, s.height - 51});
    }
    return s;
  }

 private:
  std::string signature() const;
  void rebuild();
  std::unique_ptr<View> classicBar();
  std::unique_ptr<View> designBar();
  std::unique_ptr<View> designShelf();
  std::unique_ptr<View> bottomStrip();
  std::vector<std::unique_ptr<View>> contextItems();
  std::unique_ptr<View> titleControl(toolkit::TextStyle style);
  std::unique_ptr<View> saveMark();
  std::unique_ptr<View> filingAction();
  std::unique_ptr<View> eraserModes(bool pill);
  std::unique_ptr<View> ownTab(Color accent, std::function<void()> close);
  // A tab action runs from the loop: it may replace or close this editor.
  std::function<void()> later(const std::function<void(const std::string&)>& fn, const std::string& key) {
    if (!fn) return {};
    return [this, fn, key] { page_.state().services().loop->post([fn, key] { fn(key); }); };
  }
  void updateCase();
  // Where the column's top stands below what floats over the page area. The view moves with
  // it, so the place it shows at its top (what is stored and restored as the view) stays.
  void setTopRoom(double room) {
    InkPageState& s = page_.state();
    if (std::abs(room - s.column().topRoom()) < 0.5) return;
    const double oldTop = s.column().viewTop();
    s.column().setTopRoom(room);
    s.column().setOffsetY(s.column().offset().y + s.column().viewTop() - oldTop);
    if (s.mounted()) s.column().viewChanged();
    page_.markNeedsPaint();
  }
  void retire(View*& v) {
    if (!v) return;
    if (auto old = removeChild(v)) toolkit::Host::instance().retire(std::move(old));
    v = nullptr;
  }
  // An action of the bars: the state changes and the bars follow at once (the control that ran
  // it is retired, so it outlives its own handler).
  std::function<void()> act(std::function<void()> fn) {
    return [this, alive = alive_, fn = std::move(fn)] {
      fn();
      if (!*alive) return;
      page_.markNeedsPaint();
      refresh();
    };
  }
  PenInput* pen() const { return page_.pen(); }
  void penPress();
  void highlighterPress() { pressHighlighter(page_); }
  std::optional<PopupKind> openMenu() const { return page_.openMenu(); }

  // In the compact layout the pages panel lies over the pages: a popup opening there closes it.
  // The page menu is no popup of the bars; it may open from the panel's own rows.
  void closePanelForPopup() {
    const std::optional<PopupKind> open = editorPopup(page_);
    const bool popup = open && open != PopupKind::page && open != PopupKind::side;
    const bool opened = popup && !popupShown_;
    popupShown_ = popup;
    InkPageState& s = page_.state();
    if (opened && s.panel().open() && layoutNow().narrow) s.panel().setOpen(false);
  }

  InkPage& page_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool popupShown_ = false;
  bool formatShown_ = false;  // the last context items were the format items of a text
  double width_ = 1280;
  ScreenLayout layout_;
  std::string sig_;
  bool pending_ = false;
  View* bar_ = nullptr;
  View* shelf_ = nullptr;
  View* strip_ = nullptr;
  PagePill* pill_ = nullptr;
  ToolCase* case_ = nullptr;
  std::unique_ptr<View> caseHolder_;
  shell::Observable<int> viewActivity_{0};
  int observer_ = 0;
  shell::Lab::ListenerId labListener_ = 0;
  std::set<int> held_;
  bool onBars(Point p) const {
    for (View* v : {bar_, shelf_, strip_})
      if (v && Rect::fromPointSize(v->position(), v->size()).contains(p)) return true;
    return false;
  }
};

using detail::ScreenChrome;

std::string ScreenChrome::signature() const {
  const InkPageState& s = page_.state();
  const ScreenLayout l = layoutNow();
  std::string sig;
  auto put = [&sig](auto v) {
    sig += std::to_string(v);
    sig += ',';
  };
  put(l.design);
  put(l.narrow);
  put(static_cast<int>(width_));
  put(s.loaded());
  put(s.mounted());
  put(s.panel().open());
  put(s.column().pages().size());
  put(l.design ? 0 : s.column().shownPage());
  sig += s.note().title() + '\n';
  put(s.handIn().filing());
  sig += s.handIn().filedTo().value_or("\x01") + '\n';
  put(s.handIn().attachments().size());
  if (const PenInput* p = pen()) {
    put(static_cast<int>(p->tool));
    put(p->handDraws);
    put(p->rubsOut);
    put(p->penColour);
    put(p->hlColour);
    put(p->lasso().has_value());
  }
  const PenStyle style = penStyleOf(page_);
  put(style.size);
  put(style.marker);
  put(pdfSelectedText(page_).has_value());
  put(pictureChosen(page_));
  put(snipping(page_));
  // The one open popup: the buttons that open one show it pressed.
  if (const auto open = editorPopup(page_)) sig += popupWord(*open);
  sig += '\n';
  put(textTool);
  sig += dotsSignature(page_) + '\n';
  if (text.signature) sig += text.signature();
  if (s.args().tabs)
    for (const EditorTab& t : s.args().tabs()) sig += t.relPath + '\t' + t.title + '\t' + std::to_string(t.colour) + '\n';
  // Last, after a mark: what only the bars show and changes with each stroke (see rebuild).
  sig += '\x02';
  put(s.journal().canUndo());
  put(s.journal().canRedo());
  sig += std::string(s.saver().status() ? saveLabel(*s.saver().status()) : "");
  return sig;
}

void ScreenChrome::rebuild() {
  // A control of the bars that has the keyboard focus keeps it in the new bars (found again by
  // its key), so a menu closed with Escape gives the focus back to its button.
  std::string focusKey;
  if (const View* f = toolkit::Host::instance().focusedView())
    for (const View* v = f; v && v != this; v = v->parent())
      if (const auto* k = dynamic_cast<const Keyed*>(v)) {
        focusKey = k->key();
        break;
      }
  const ScreenLayout was = layout_;
  const std::string before = sig_;
  layout_ = layoutNow();
  sig_ = signature();
  // When only what the bars alone show changed (the save mark, undo and redo, after each
  // stroke), the page stays as it is: only the bars are painted anew, not the whole window over
  // a page full of ink.
  const auto lead = [](const std::string& sig) { return std::string_view(sig).substr(0, sig.find('\x02')); };
  const bool barsOnly = bar_ && lead(before) == lead(sig_) && was.design == layout_.design &&
                        was.narrow == layout_.narrow && was.barSlot == layout_.barSlot;
  auto put = [this, barsOnly](std::size_t at, std::unique_ptr<View> v) {
    return barsOnly ? insertChildOnly(at, std::move(v)) : insertChild(at, std::move(v));
  };
  if (case_->parent()) caseHolder_ = case_->parent()->removeChild(case_);
  retire(bar_);
  retire(shelf_);
  retire(strip_);
  bar_ = put(0, std::make_unique<Solid>(layout_.design ? designBar() : classicBar()));
  if (layout_.design) {
    if (auto sh = designShelf()) shelf_ = put(1, std::move(sh));
  } else if (layout_.narrow) {
    if (auto st = bottomStrip()) strip_ = put(children().size(), std::move(st));
  }
  InkPageState& s = page_.state();
  // The design layout's shelf floats over the top of the page area; where it would cover the
  // first text line at the note's top, the column starts lower (see onLayout).
  if (!layout_.design) setTopRoom(0);
  if (PenInput* p = pen()) p->textMode = textTool && layout_.design;
  pill_->setVisible(layout_.design && s.column().pages().size() > 1);
  pill_->setText(pagePillText(s.column().shownPage(), static_cast<int>(s.column().pages().size())));
  if (!focusKey.empty())
    for (View* bars : {bar_, shelf_, strip_})
      if (View* control = focusableKeyed(bars, focusKey)) {
        control->requestFocus();
        break;
      }
  markNeedsLayout();
  if (barsOnly) return;
  page_.markNeedsLayout();
  page_.markNeedsPaint();
}

void ScreenChrome::penPress() {
  PenInput* p = pen();
  if (!p) return;
  if (p->tool == Tool::pen) {
    if (auto r = screenControl(page_, "Pen")) {
      const Rect area = page_.pageArea();
      togglePenPanel(page_, {r->x - area.x, r->y - area.y, r->width, r->height});
    }
    return;
  }
  p->choose(Tool::pen);
}

std::unique_ptr<View> ScreenChrome::titleControl(toolkit::TextStyle style) {
  InkPageState& s = page_.state();
  toolkit::ParagraphStyle one;
  one.maxLines = 1;
  one.ellipsis = true;
  auto text = toolkit::TextView::utf8(s.note().title(), style, one);
  std::function<void()> tap;
  if (!s.args().attached) tap = [this] {
    if (page_.state().loaded()) startRenaming(page_);
  };
  return keyed("note-title", std::make_unique<shell::DsTap>(tap, std::move(text)), tap);
}

std::unique_ptr<View> ScreenChrome::saveMark() {
  const InkPageState& s = page_.state();
  if (!s.saver().status()) return gap(0);
  const SaveStatus status = *s.saver().status();
  const bool unfiled = bool(s.args().filing);
  const Color deep = Ds::deep(Color(s.args().accent));
  Color colour = kMuted;
  std::string key = "saved-mark:saving";
  std::unique_ptr<View> icon;
  if (status == SaveStatus::saved) {
    colour = unfiled ? deep : kMuted;
    key = "saved-mark:true";
    icon = shell::iconView(regular(0xE182), 16, colour);
  } else if (status == SaveStatus::notSaved) {
    colour = Ds::danger;
    key = "saved-mark:false";
    icon = shell::iconView(filled(0xE4E2), 16, colour);
  } else {
    icon = shell::iconView(regular(0xE1FE), 16, colour);
  }
  auto r = row(4);
  r->add(std::move(icon));
  if (!layout_.narrow) r->add(toolkit::TextView::utf8(std::string(saveLabel(status)), Ds::small(colour)));
  return keyed(key, std::make_unique<toolkit::Padding>(toolkit::Insets{unfiled ? 8.0 : 12.0, 0, 0, 0}, std::move(r)));
}

std::unique_ptr<View> ScreenChrome::filingAction() {
  const InkPageState& s = page_.state();
  if (!s.args().filing) return nullptr;
  if (!s.handIn().filedTo()) {
    std::function<void()> tap;
    if (!s.handIn().filing()) tap = act([this] { page_.press(InkPage::Command::fileNote); });
    auto chip = std::make_unique<shell::DsButton>("Save to folder", tap, shell::DsButtonKind::tonal, regular(0xE24A), 44);
    // The chip gives way when the bar is tight; clipped, it never paints over the buttons beside it.
    return keyed("file-note", std::make_unique<GivesWay>(std::move(chip)), tap);
  }
  toolkit::ParagraphStyle one;
  one.maxLines = 1;
  one.ellipsis = true;
  auto t = toolkit::TextView::utf8("Folder: " + *s.handIn().filedTo(), Ds::label(Ds::deep(Color(s.args().accent))), one);
  return keyed("filed-to", std::make_unique<MaxWidth>(220, std::move(t)));
}

std::unique_ptr<View> ScreenChrome::eraserModes(bool inPill) {
  PenInput* p = pen();
  if (!p) return gap(0);
  auto r = row(0);
  r->add(dock("Erase whole line", 0xE662, act([p] { p->rubsOut = false; }), !p->rubsOut, 36));
  r->add(dock("Rub out", 0xE602, act([p] { p->rubsOut = true; }), p->rubsOut, 36, bold(0xE602)));
  if (!inPill) return r;
  auto pillBox = std::make_unique<toolkit::BoxView>(
      toolkit::Decoration::filled(Ds::tint(Color(page_.state().args().accent)), toolkit::Radii(19)), std::move(r),
      toolkit::Insets::all(2));
  return std::make_unique<toolkit::Padding>(toolkit::Insets{2, 0, 0, 0}, std::move(pillBox));
}

std::vector<std::unique_ptr<View>> ScreenChrome::contextItems() {
  std::vector<std::unique_ptr<View>> out;
  PenInput* p = pen();
  formatShown_ = false;
  if (pdfSelectedText(page_)) {
    out.push_back(dock("Copy", 0xE1CA, act([this] { copyPdfSelection(page_); })));
  } else if (p && p->tool == Tool::lasso && p->lasso()) {
    out.push_back(dock("Delete selection", 0xE4A6, act([p] { p->lassoDelete(); }), false, 44, std::nullopt, Ds::danger));
  } else if (pictureChosen(page_)) {
    out.push_back(dock("Delete picture", 0xE4A6, act([this] { deleteChosenPicture(page_); }), false, 44, std::nullopt,
                       Ds::danger));
  } else if (text.items) {
    out = text.items();
    formatShown_ = !out.empty();
  }
  return out;
}

std::unique_ptr<View> ScreenChrome::classicBar() {
  InkPageState& s = page_.state();
  PenInput* p = pen();
  const Color accent{s.args().accent};
  const int n = static_cast<int>(s.column().pages().size());
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->setFillMainAxis(false);
  auto accentLine = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(accent));
  accentLine->setFixedSize(std::nullopt, 3);
  col->add(std::move(accentLine));

  // First row: the way back, pages, title and save state, undo, redo and More.
  auto first = std::make_unique<toolkit::Row>();
  first->setCrossAlign(toolkit::CrossAlign::Center);
  first->add(gap(12));
  if (s.args().attached) first->add(dock("Back to note", 0xE058, act([this] { page_.close(); })));
  else first->add(dock("Notes", 0xE2C2, act([this] { page_.close(); })));
  first->add(dock("Pages", 0xEC24, act([this] { page_.press(InkPage::Command::pages); }), s.panel().open()));
  if (n > 1 && !layout_.narrow) {
    auto count = toolkit::TextView::utf8(pageCountText(s.column().shownPage(), n), Ds::inter(600, kMuted, 13));
    auto tap = act([this] { page_.press(InkPage::Command::pages); });
    first->add(keyed("page-count", std::make_unique<shell::DsTap>(tap, std::move(count)), tap));
  }
  first->add(gap(8));
  auto title = row(0);
  title->add(toolkit::flexible(titleControl(Ds::inter(700, Ds::deep(accent), 16))));
  title->add(saveMark());
  first->add(toolkit::expanded(std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(), std::move(title))));
  first->add(gap(12));
  if (!layout_.narrow)
    if (auto f = filingAction()) {
      first->add(std::move(f));
      first->add(gap(8));
    }
  if (!s.handIn().attachments().empty()) first->add(dock("PDF attachments", 0xE702, act([this] { page_.press(InkPage::Command::attachments); })));
  first->add(dock("Undo", 0xE08A, s.journal().canUndo() ? act([this] { page_.press(InkPage::Command::undo); }) : std::function<void()>{}));
  first->add(dock("Redo", 0xE08C, s.journal().canRedo() ? act([this] { page_.press(InkPage::Command::redo); }) : std::function<void()>{}));
  first->add(separator());
  first->add(dock("More", 0xE208, act([this] { page_.press(InkPage::Command::more); }), openMenu() == PopupKind::more));
  first->add(gap(4));
  col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 50.0, std::make_unique<shell::HoverGlide>(std::move(first))));

  // Second row: the tools, the eraser's modes, the colour dots and (wide) the context row.
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kLine));
  line->setFixedSize(std::nullopt, 1);
  col->add(std::move(line));
  auto tools = row(0);
  tools->add(gap(12));
  if (p) {
    tools->add(dock("Pen", 0xE3B4, act([this] { penPress(); }), p->tool == Tool::pen));
    tools->add(dock("Eraser", 0xE21E, act([p] { p->choose(Tool::eraser); }), p->tool == Tool::eraser));
    tools->add(dock("Text highlighter", 0xEC76, act([this] { highlighterPress(); }), p->tool == Tool::highlighter));
    tools->add(dock("Lasso", 0xEDC6, act([p] { p->pressLasso(); }), p->tool == Tool::lasso));
    tools->add(dock("Hand and mouse draw too", 0xE298, act([p] { p->handDraws = !p->handDraws; }), p->handDraws));
    tools->add(dock("Text box", 0xEB0A, act([this] { setTextTool(!textTool); }), textTool));
  }
  tools->add(dock("Picture", 0xE2CA, act([this] { page_.press(InkPage::Command::picture); })));
  tools->add(dock("Screenshot", 0xE10E, act([this] { toggleSnip(page_); }), snipping(page_)));
  if (p && p->tool == Tool::eraser) tools->add(eraserModes(true));
  const double cell = classicDotCell(width_, layout_.narrow);
  if (auto dots = colourDots(page_, cell, layout_.narrow)) tools->add(std::move(dots));
  auto second = std::make_unique<toolkit::Row>();
  second->setCrossAlign(toolkit::CrossAlign::Center);
  if (layout_.narrow) {
    tools->add(gap(12));
    second->add(toolkit::expanded(std::make_unique<toolkit::ScrollView>(std::move(tools), toolkit::Axis::Horizontal)));
    if (moreColoursShown(page_)) second->add(moreColoursDot(page_, 44));
  } else {
    second->add(std::move(tools));
    auto context = row(0);
    auto items = contextItems();
    if (!items.empty()) {
      context->add(separator());
      for (auto& it : items) context->add(std::move(it));
    }
    second->add(toolkit::expanded(std::make_unique<toolkit::ScrollView>(std::move(context), toolkit::Axis::Horizontal)));
  }
  second->add(gap(4));
  col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 50.0, std::make_unique<shell::HoverGlide>(std::move(second))));

  // At narrow windows the filing action of an inbox note has a row of its own.
  if (layout_.narrow)
    if (auto f = filingAction()) {
      auto divider = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kLine));
      divider->setFixedSize(std::nullopt, 1);
      col->add(std::move(divider));
      col->add(std::make_unique<toolkit::SizedBox>(
          std::nullopt, 50.0,
          std::make_unique<toolkit::Padding>(toolkit::Insets{12, 0, 12, 0},
                                             std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(), std::move(f)))));
    }
  auto bottomLine = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kLine));
  bottomLine->setFixedSize(std::nullopt, 1);
  col->add(std::move(bottomLine));
  return std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white), std::move(col));
}

void ScreenChrome::updateCase() {
  PenInput* p = pen();
  const Tool kinds[] = {Tool::pen, Tool::highlighter, Tool::eraser, Tool::lasso};
  for (std::size_t i = 0; i < case_->tools().size(); ++i) {
    CaseTool* t = case_->tools()[i];
    std::function<void()> press;
    // Out of the text-box mode a press just takes its tool: no toggling back, no popup.
    if (textTool) {
      const Tool kind = kinds[i];
      press = act([this, p, kind] {
        textTool = false;
        if (!p) return;
        p->textMode = false;
        p->tool = kind;
        if (kind != Tool::lasso) p->lassoSelect(std::nullopt);
      });
      t->update(false, p ? p->penColour : 0xFF111111u, p ? p->hlColour : 0xFFFEEAB7u, std::move(press));
      continue;
    }
    switch (kinds[i]) {
      case Tool::pen: press = act([this] { penPress(); }); break;
      case Tool::highlighter: press = act([this] { highlighterPress(); }); break;
      case Tool::eraser: press = act([p] { if (p) p->choose(Tool::eraser); }); break;
      case Tool::lasso: press = act([p] { if (p) p->pressLasso(); }); break;
    }
    t->update(p && p->tool == kinds[i], p ? p->penColour : 0xFF111111u, p ? p->hlColour : 0xFFFEEAB7u, std::move(press));
  }
}

std::unique_ptr<View> ScreenChrome::ownTab(Color accent, std::function<void()> close) {
  auto own = row(0);
  auto badge = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white, toolkit::Radii(6)),
                                                  std::make_unique<toolkit::Center>(shell::iconView(regular(0xE34E), 13, Ds::deep(accent))));
  badge->setFixedSize(20, 20);
  own->add(std::move(badge));
  own->add(gap(8));
  own->add(toolkit::flexible(titleControl(Ds::inter(600, kBarInk, 13))));
  own->add(gap(4));
  own->add(cbutton(copt("Close note", 0xE4F6, close, false, 20, 12)));
  auto ownBox = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kBarGround, toolkit::Radii(10, 10, 0, 0)),
                                                   std::move(own), toolkit::Insets{12, 0, 10, 0});
  ownBox->setFixedSize(std::nullopt, 34);
  return std::make_unique<MaxWidth>(260, std::move(ownBox));
}

std::unique_ptr<View> ScreenChrome::designBar() {
  InkPageState& s = page_.state();
  PenInput* p = pen();
  const Color accent{s.args().accent};
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->setFillMainAxis(false);

  // Tab row: home, then this note's own tab.
  auto tabs = std::make_unique<toolkit::Row>();
  tabs->setCrossAlign(toolkit::CrossAlign::End);
  auto close = act([this] { page_.close(); });
  auto home = std::make_unique<shell::CTab>("Notes", 10, std::make_unique<toolkit::Padding>(toolkit::Insets{0, 0, 4, 0}, shell::logo()), close);
  tabs->add(keyed("Notes", std::move(home), close));
  tabs->add(gap(2));
  const std::vector<EditorTab> list = s.args().tabs ? s.args().tabs() : std::vector<EditorTab>{};
  const std::vector<EditorTab> around = tabsAround(list, s.args().tabKey);
  const bool listed = std::any_of(list.begin(), list.end(), [&](const EditorTab& t) { return t.relPath == s.args().tabKey; });
  // "Close note" closes this note's tab when the tab row knows it, else just the editor.
  std::function<void()> closeOwn = close;
  if (listed && s.args().closeTab) closeOwn = later(s.args().closeTab, s.args().tabKey);
  for (const EditorTab& t : around) {
    if (t.relPath.empty()) {
      tabs->add(toolkit::flexible(ownTab(accent, closeOwn)));
      continue;
    }
    shell::NoteTabInfo info{t.relPath, t.title, Color(t.colour), later(s.args().openTab, t.relPath),
                            later(s.args().closeTab, t.relPath)};
    tabs->add(toolkit::flexible(keyed("tab:" + t.relPath, shell::cNoteTab(info), info.open)));
  }
  tabs->add(toolkit::spacer());
  auto tabRow = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kTabGround), std::move(tabs),
                                                   toolkit::Insets{8, 0, 8, 0});
  tabRow->setFixedSize(std::nullopt, 40);
  col->add(std::move(tabRow));

  // Tool bar: pages and undo; the tool case; add, share and More.
  auto left = row(0);
  left->add(cbutton(copt("Pages", 0xEC24, act([this] { page_.press(InkPage::Command::pages); }), s.panel().open())));
  if (!s.handIn().attachments().empty()) left->add(cbutton(copt("PDF attachments", 0xE39A, act([this] { page_.press(InkPage::Command::attachments); }))));
  left->add(shell::cRule());
  left->add(cbutton(copt("Undo", 0xE038, s.journal().canUndo() ? act([this] { page_.press(InkPage::Command::undo); }) : std::function<void()>{})));
  left->add(cbutton(copt("Redo", 0xE036, s.journal().canRedo() ? act([this] { page_.press(InkPage::Command::redo); }) : std::function<void()>{})));

  updateCase();
  auto middle = row(0);
  middle->add(std::move(caseHolder_));
  middle->add(gap(8));
  middle->add(cbutton(copt("Picture", 0xE2CA, act([this] { page_.press(InkPage::Command::picture); }), false, 40, 20)));
  middle->add(shell::cRule());
  if (p) {
    shell::CButtonOptions hand = copt("Hand and mouse draw too", 0xE298, act([p] { p->handDraws = !p->handDraws; }), p->handDraws, 40, 20);
    if (p->handDraws) hand.icon = filled(0xE298);
    middle->add(cbutton(std::move(hand)));
  }

  // The right group shares with the left what the middle leaves; labels show from 240 wide.
  const double middleWidth = 172 + 8 + 40 + 13 + 40;
  const bool labelled = (width_ - 24 - 32 - middleWidth) / 2 >= 240;
  auto right = row(0);
  if (auto f = filingAction()) right->add(toolkit::flexible(std::move(f)));
  shell::CButtonOptions addOpt = copt("Add a page", 0xE3D4, act([this] { page_.press(InkPage::Command::addMenu); }), openMenu() == PopupKind::add);
  shell::CButtonOptions shareOpt = copt("Share", 0xEAF0, act([this] { page_.press(InkPage::Command::share); }), openMenu() == PopupKind::handin);
  if (labelled) {
    addOpt.text = "Add";
    addOpt.iconSize = 20;
    addOpt.width = 84;
    shareOpt.text = "Share";
    shareOpt.iconSize = 20;
    shareOpt.width = 100;
  }
  right->add(cbutton(std::move(addOpt)));
  right->add(gap(4));
  right->add(cbutton(std::move(shareOpt)));
  right->add(cbutton(copt("More", 0xE204, act([this] { page_.press(InkPage::Command::more); }), openMenu() == PopupKind::more)));

  auto bar = std::make_unique<toolkit::Row>();
  bar->setCrossAlign(toolkit::CrossAlign::Center);
  bar->setSpacing(16);
  bar->add(toolkit::expanded(std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(), std::move(left))));
  bar->add(std::move(middle));
  bar->add(toolkit::expanded(std::make_unique<toolkit::Align>(toolkit::Alignment::centerRight(), std::move(right))));
  col->add(std::make_unique<toolkit::SizedBox>(
      std::nullopt, 72.0,
      std::make_unique<toolkit::Padding>(toolkit::Insets{12, 0, 12, 0}, std::make_unique<shell::HoverGlide>(std::move(bar)))));
  auto bottomLine = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kLine));
  bottomLine->setFixedSize(std::nullopt, 1);
  col->add(std::move(bottomLine));
  return std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kBarGround), std::move(col));
}

std::unique_ptr<View> ScreenChrome::designShelf() {
  PenInput* p = pen();
  std::vector<std::unique_ptr<View>> items = contextItems();
  // Typed text takes its colours from the colour panel, which the shelf offers after the
  // format items (the dots themselves would make it too wide).
  if (formatShown_) {
    items.push_back(separator());
    items.push_back(moreColoursDot(page_, 36));
  }
  if (items.empty() && p && !textTool) {
    const PenStyle style = penStyleOf(page_);
    if (p->tool == Tool::pen || p->tool == Tool::highlighter) {
      if (auto dots = colourDots(page_, 36, false)) items.push_back(std::move(dots));
      items.push_back(gap(12));
    }
    if (p->tool == Tool::pen) {
      const int chosen = thicknessIndex(style.size);
      for (int i = 1; i <= 3; ++i) {
        const double w = kPenWidths[i];
        const Color dot = i == chosen ? Color(p->penColour) : Color(0xFFA3AAB5);
        shell::CButtonOptions o = copt(penWidthName(w) + " line", 0, act([this, w] { setPenStyle(page_, penStyleOf(page_).copyWith(w)); }),
                                       i == chosen, 36, 22);
        o.content = [w, dot] {
          const double d = w * 2 + 3;
          return std::make_unique<toolkit::CustomPaintView>(
              [d, dot](toolkit::Canvas& c, Size s) { c.drawCircle({s.width / 2, s.height / 2}, d / 2, toolkit::Paint::fill(dot)); },
              Size{22, 22});
        };
        items.push_back(cbutton(std::move(o), widthKey("pen-size:", w)));
      }
    } else if (p->tool == Tool::highlighter) {
      const double chosen = markerChoice(style.marker);
      for (double w : kMarkerWidths) {
        const Color bar = w == chosen ? Color(p->hlColour) : Color(0xFFD5DAE1);
        shell::CButtonOptions o = copt(std::string(w == 8 ? "Extra fine" : "Medium") + " marker", 0,
                                       act([this, w] { setPenStyle(page_, penStyleOf(page_).copyWith(std::nullopt, std::nullopt, std::nullopt, w)); }),
                                       w == chosen, 36, 22);
        o.content = [w, bar] {
          return std::make_unique<toolkit::CustomPaintView>(
              [w, bar](toolkit::Canvas& c, Size s) {
                c.drawRoundedRect({(s.width - 18) / 2, (s.height - w / 2) / 2, 18, w / 2}, toolkit::Radii(2), toolkit::Paint::fill(bar));
              },
              Size{22, 22});
        };
        items.push_back(cbutton(std::move(o), widthKey("marker-size:", w)));
      }
    } else if (p->tool == Tool::eraser) {
      items.push_back(eraserModes(false));
    }
  }
  if (items.empty()) return nullptr;
  auto r = row(0);
  for (auto& it : items) r->add(std::move(it));
  toolkit::Decoration d = toolkit::Decoration::filled(Ds::white, toolkit::Radii(14));
  d.shadows.push_back({Color(0x12171A1F), 0, {0, 0}, 1});
  d.shadows.push_back({Color(0x1A171A1F), 18, {0, 6}, 0});
  auto box = std::make_unique<toolkit::BoxView>(d, std::make_unique<shell::HoverGlide>(std::move(r)), toolkit::Insets{10, 0, 10, 0});
  box->setFixedSize(std::nullopt, 52);
  return keyed("shelf", std::make_unique<Solid>(std::move(box)));
}

std::unique_ptr<View> ScreenChrome::bottomStrip() {
  // A closed editor shows no strip while it fades out: the text it was for is no longer edited.
  if (!page_.state().mounted()) return nullptr;
  std::vector<std::unique_ptr<View>> items = contextItems();
  if (items.empty()) return nullptr;
  auto r = row(0);
  r->add(gap(8));
  for (auto& it : items) r->add(std::move(it));
  r->add(gap(8));
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kLine));
  line->setFixedSize(std::nullopt, 1);
  col->add(std::move(line));
  auto body = std::make_unique<toolkit::BoxView>(
      toolkit::Decoration::filled(Ds::white),
      std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(),
                                       std::make_unique<toolkit::ScrollView>(std::make_unique<shell::HoverGlide>(std::move(r)), toolkit::Axis::Horizontal)));
  body->setFixedSize(std::nullopt, 50);
  col->add(std::move(body));
  return keyed("styling-strip", std::make_unique<Solid>(std::move(col)));
}

namespace {

ScreenChrome* chromeOf(const InkPage& page) { return page.features().screen.get(page); }

// Every keyed control under a view, depth first.
void collect(View* v, std::vector<Keyed*>& out) {
  if (!v || !v->visible()) return;
  if (auto* k = dynamic_cast<Keyed*>(v)) out.push_back(k);
  for (const auto& ch : v->children()) collect(ch.get(), out);
}

// The bars and the popups over them.
Keyed* findKey(const InkPage& page, const std::string& key) {
  std::vector<Keyed*> all;
  collect(const_cast<InkPage*>(&page), all);
  for (Keyed* k : all)
    if (k->key() == key) return k;
  return nullptr;
}

}  // namespace

std::vector<EditorTab> tabsAround(const std::vector<EditorTab>& tabs, const std::string& key) {
  const bool listed = std::any_of(tabs.begin(), tabs.end(), [&](const EditorTab& t) { return t.relPath == key; });
  if (!listed || key.empty()) return {EditorTab{}};
  std::vector<EditorTab> out = tabs;
  for (EditorTab& t : out)
    if (t.relPath == key) t = EditorTab{};
  return out;
}

ScreenLayout screenLayout(double windowWidth, bool designFlag, bool unfiled, bool keyboardUp) {
  ScreenLayout l;
  l.narrow = windowWidth < 600;
  l.design = designFlag && !l.narrow;
  if (l.design) l.barRows = 113;
  else l.barRows = (keyboardUp ? 50 : 101) + (l.narrow && unfiled ? 51 : 0);
  l.barSlot = l.barRows + 4;
  return l;
}

int thicknessIndex(double size) {
  int best = 1;
  for (int i = 2; i <= 3; ++i)
    if (std::abs(kPenWidths[i] - size) < std::abs(kPenWidths[best] - size)) best = i;
  return best;
}

double markerChoice(double marker) { return std::abs(marker - 8) >= std::abs(marker - 16) ? 16 : 8; }

std::string widthKey(const std::string& prefix, double width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", width);
  return prefix + buf;
}

std::string pagePillText(int index, int count) {
  return std::to_string(std::clamp(index + 1, 1, std::max(1, count))) + " of " + std::to_string(count);
}

std::string pageCountText(int index, int count) {
  return std::to_string(std::clamp(index + 1, 1, std::max(1, count))) + " / " + std::to_string(count);
}

void attachScreen(InkPage& page) {
  if (!chromeOf(page)) page.features().screen.set(page.add(std::make_unique<ScreenChrome>(page)));
}

double screenTop(const InkPage& page) {
  if (const ScreenChrome* c = chromeOf(page)) return c->top();
  return 0;
}

double screenBottom(const InkPage& page) {
  if (const ScreenChrome* c = chromeOf(page)) return c->bottom();
  return 0;
}

void screenResized(InkPage& page, double width) {
  if (ScreenChrome* c = chromeOf(page)) c->setWidth(width);
}

void screenPainted(InkPage& page) {
  if (ScreenChrome* c = chromeOf(page)) c->painted();
}

void refreshScreen(InkPage& page) {
  if (ScreenChrome* c = chromeOf(page)) c->refresh();
}

std::optional<Rect> screenControl(const InkPage& page, const std::string& key) {
  View* v = findKey(page, key);
  if (!v)
    if (ScreenChrome* c = chromeOf(page); c && c->toolCase().parent()) v = c->toolCase().named(key);
  if (!v)
    if (auto r = editorPopupControl(page, key)) return r;  // an entry of the open menu
  if (!v) return page.panelControl(key);  // the pages panel's own controls
  if (v->size().isEmpty()) return std::nullopt;
  const Point o = page.fromRoot(v->toRoot({0, 0}));
  return Rect{o.x, o.y, v->size().width, v->size().height};
}

bool tapScreenControl(InkPage& page, const std::string& key) {
  if (ScreenChrome* c = chromeOf(page))
    if (CaseTool* t = c->toolCase().named(key); t && t->parent()) {
      t->press();
      return true;
    }
  Keyed* k = findKey(page, key);
  if (!k) {
    const std::vector<std::string> labels = editorMenuLabels(page);
    const auto at = std::find(labels.begin(), labels.end(), key);
    return at != labels.end() && chooseEditorMenuItem(page, static_cast<std::size_t>(at - labels.begin()));
  }
  if (!k->tap()) return false;
  auto tap = k->tap();
  tap();
  return true;
}

std::vector<std::string> screenKeys(const InkPage& page) {
  std::vector<std::string> out;
  ScreenChrome* c = chromeOf(page);
  if (!c) return out;
  std::vector<Keyed*> all;
  collect(const_cast<InkPage*>(&page), all);
  for (Keyed* k : all) out.push_back(k->key());
  if (c->toolCase().parent())
    for (CaseTool* t : c->toolCase().tools()) out.push_back(t->label());
  return out;
}

std::optional<double> caseLift(const InkPage& page, CaseKind tool) {
  if (ScreenChrome* c = chromeOf(page))
    if (CaseTool* t = c->toolCase().tool(tool)) return t->lift();
  return std::nullopt;
}

bool textToolOn(const InkPage& page) {
  const ScreenChrome* c = chromeOf(page);
  return c && c->textTool;
}

void setTextTool(InkPage& page, bool on) {
  if (ScreenChrome* c = chromeOf(page)) c->setTextTool(on);
}

bool compactScreen(const InkPage& page) {
  const ScreenChrome* c = chromeOf(page);
  return c ? c->layoutNow().narrow : page.size().width < 600;
}

bool designInUse(const InkPage& page) {
  const ScreenChrome* c = chromeOf(page);
  return c && c->design();
}

double caretTopRoom(const InkPage& page) {
  if (!designInUse(page)) return 28;
  // The shelf stands lower while the pages panel leaves it no room beside the pages.
  const auto shelf = screenControl(page, "shelf");
  return shelf ? std::max(78.0, shelf->bottom() - page.pageArea().y + 16) : 78;
}

void keepCaretInView(InkPage& page, const toolkit::Rect& caret) {
  InkPageState& s = page.state();
  const toolkit::Rect area = page.pageArea();
  const double top = caret.y - area.y, bottom = caret.bottom() - area.y;
  const double margin = caretTopRoom(page);
  const double limit = s.column().viewport().height - 28;
  double shift = 0;
  if (bottom > limit) shift = -(bottom - limit);
  else if (top < margin) shift = margin - top;
  if (shift == 0) return;
  s.column().setOffsetY(s.column().offset().y + shift);
  s.column().viewChanged();
  page.markNeedsPaint();
}

void setTextContext(InkPage& page, TextContext context) {
  if (ScreenChrome* c = chromeOf(page)) {
    c->text = std::move(context);
    page.markNeedsPaint();
  }
}

}  // namespace vellumor::editor
