/*
 * Decides where the editor's popups and menus go and passes them to the design system's popup host
 * kept in the page's features. The first half is plain arithmetic on the page area, the anchor and
 * the popup's kind; the second half wraps that arithmetic in callbacks on a host request. Opening
 * calls build a request, choose a placement and toggle it on the host. The queries at the end read
 * the open kind, entries and geometry back from that same host, so no second record of the open
 * popup is kept here.
 */
#include "editor/popup_place.h"

#include <algorithm>
#include <ostream>

#include "detail/features.h"
#include "editor/ink_page.h"
#include "editor/screen_bars.h"
#include "shell/ds_menu.h"
#include "shell/ds_popup_host.h"

namespace vellumor::editor {

namespace {
constexpr double kMargin = 8;
// Every kind is kept this far from the far side, whatever its own width.
constexpr double kBound = 300 + kMargin;
}  // namespace

// The bars add this word to their signature, so kinds need distinct words for a switch from one
// popup to another to rebuild the buttons.
std::string_view popupWord(PopupKind kind) {
  switch (kind) {
    case PopupKind::colours: return "colours";
    case PopupKind::pen: return "pen";
    case PopupKind::style: return "style";
    case PopupKind::box: return "box";
    case PopupKind::text: return "text";
    case PopupKind::more: return "more";
    case PopupKind::add: return "add";
    case PopupKind::handin: return "handin";
    case PopupKind::page: return "page";
    case PopupKind::seam: return "seam";
    case PopupKind::side: return "side";
  }
  return "";
}

std::ostream& operator<<(std::ostream& out, PopupKind kind) { return out << popupWord(kind); }

namespace {
// The bar's menus that hang from the page area's top right.
bool barMenu(PopupKind kind) { return kind == PopupKind::more || kind == PopupKind::handin || kind == PopupKind::add; }
}  // namespace

// A nominal width, used to choose the side; the box itself is sized from what the caller of boxFor
// measured.
double popupWidth(PopupKind kind) { return kind == PopupKind::colours || kind == PopupKind::pen ? 300 : 160; }

// Compares the room from the anchor's left edge to the area's right edge with the nominal width
// plus margin. In a 1000 px area with the anchor at 800, 200 px remain: too little for colours
// (308), enough for style (168).
bool popupOpensRight(PopupKind kind, double areaWidth, double anchorLeft, double panelWidth) {
  if (barMenu(kind)) return true;
  return areaWidth - (anchorLeft - panelWidth) < popupWidth(kind) + kMargin;
}

PopupPlace placePopup(PopupKind kind, double areaWidth, double areaHeight,
                      const toolkit::Rect& anchor, double panelWidth, bool narrow) {
  PopupPlace p;
  p.right = popupOpensRight(kind, areaWidth, anchor.left(), panelWidth);
  p.bottom = kind == PopupKind::box && narrow;
  // With right set, x is the distance from the area's right edge to the popup's right edge;
  // otherwise it is the popup's left offset. boxFor must read it the same way.
  double x = p.right ? areaWidth - (anchor.right() - panelWidth) : anchor.left() - panelWidth;
  // Style in a 1000 px area with its anchor at 700 opens left and is pulled back to 692, leaving a
  // maxWidth of 300. The lower bound comes second so that it wins in tiny areas: at 300 px wide
  // the cap is -8, x becomes 8 and maxWidth 284.
  x = std::min(x, areaWidth - kBound);
  p.x = std::max(x, kMargin);
  p.maxWidth = std::max(0.0, areaWidth - p.x - kMargin);
  p.maxHeight = std::max(0.0, areaHeight - 2 * kMargin);
  return p;
}

// Clipping to maxWidth first keeps the margin on the far side, whichever edge x counts from. The
// anchor's height plays no part: the box stands at the area's top margin, or at its bottom margin
// when bottom is set.
toolkit::Rect PopupPlace::boxFor(double areaWidth, double areaHeight, double width,
                                 double height) const {
  const double w = std::min(width, maxWidth), h = std::min(height, maxHeight);
  const double left = right ? areaWidth - x - w : x;
  const double top = bottom ? areaHeight - kMargin - h : kMargin;
  return {left, top, w, h};
}

}  // namespace vellumor::editor

// ---- The popup: the design system's popup host, held by the editor

namespace vellumor::editor {

namespace detail {

// The barrier lies below the bars: they stay live, so their buttons switch or close the popup
// they opened.
Features::Features(InkPage& page)
    : popups(page, [&page] {
        // Read on each call, as the bars' heights change with the layout. With the design bar's
        // 117 px slot and no strip, an 800 px high page leaves 683 px.
        const double top = screenTop(page), bottom = screenBottom(page);
        return toolkit::Rect{0, top, page.size().width, std::max(0.0, page.size().height - top - bottom)};
      }) {}

}  // namespace detail

namespace {

shell::DsPopupHost& hostOf(const InkPage& page) { return page.features().popups; }

// The kind travels through the host as an int, and editorPopup casts it back.
shell::DsPopupHost::Request request(PopupKind kind, const toolkit::Rect& anchorRoot) {
  shell::DsPopupHost::Request r;
  r.kind = static_cast<int>(kind);
  r.anchorRoot = anchorRoot;
  return r;
}

// Placed by its kind in the page area (anchor in page-area pixels).
void placeByKind(shell::DsPopupHost::Request& r, InkPage& page, PopupKind kind, const toolkit::Rect& anchor) {
  const toolkit::Rect area = page.pageArea();
  // The corner nearest the anchor, which the popup grows out of.
  r.corner = {popupOpensRight(kind, area.width, anchor.left(), 0) ? 1.0 : -1.0,
              kind == PopupKind::box && compactScreen(page) ? 1.0 : -1.0};
  // Captures the anchor by value because the callbacks outlive this call, and rereads the page
  // area each time so a resize moves the popup. The panel width is 0 as the anchor is already
  // relative to the page area. The corner above, by contrast, is fixed when the request is made.
  auto place = [&page, kind, anchor] {
    const toolkit::Rect a = page.pageArea();
    return placePopup(kind, a.width, a.height, anchor, 0, compactScreen(page));
  };
  r.room = [place](toolkit::Size) {
    const PopupPlace p = place();
    return toolkit::Size{p.maxWidth, p.maxHeight};
  };
  r.place = [&page, place](toolkit::Size, toolkit::Size box) {
    const toolkit::Rect a = page.pageArea();
    const toolkit::Rect at = place().boxFor(a.width, a.height, box.width, box.height);
    // boxFor answers in page-area pixels; adding the area's origin gives editor pixels.
    return toolkit::Point{a.x + at.x, a.y + at.y};
  };
}

// Beside the anchor (editor pixels), as the design system places its menus.
void placeBeside(shell::DsPopupHost::Request& r, InkPage& page, const toolkit::Rect& anchor) {
  const shell::PopupSides sides = shell::popupSides(anchor, page.size());
  r.corner = {sides.right ? 1.0 : -1.0, sides.below ? -1.0 : 1.0};
  r.room = [](toolkit::Size s) { return toolkit::Size{s.width - 16, s.height - 16}; };
  r.place = [anchor](toolkit::Size s, toolkit::Size box) {
    // The sides are worked out again from the size passed in, so they can differ from those the
    // corner was set by.
    return shell::placePopup(anchor, 6, shell::popupSides(anchor, s), s, box);
  };
}

}  // namespace

// The anchor is in page-area pixels here, while toggleEditorMenu takes editor pixels. With the
// area at (200, 117), an anchor at (40, 10) becomes (240, 127) before it is mapped to the root.
void toggleEditorPopup(InkPage& page, PopupKind kind, const toolkit::Rect& anchor, PopupBuilder build) {
  const toolkit::Rect area = page.pageArea();
  const toolkit::Rect inPage{anchor.x + area.x, anchor.y + area.y, anchor.width, anchor.height};
  shell::DsPopupHost::Request r = request(kind, page.rectToRoot(inPage));
  // Without content it only closes the open one.
  if (!build) {
    hostOf(page).close();
    return;
  }
  r.build = std::move(build);
  placeByKind(r, page, kind, anchor);
  hostOf(page).toggle(std::move(r));
}

void toggleEditorMenu(InkPage& page, PopupKind kind, const toolkit::Rect& anchor,
                      std::vector<EditorMenuItem> items) {
  shell::DsPopupHost::Request r = request(kind, page.rectToRoot(anchor));
  if (barMenu(kind)) {
    const toolkit::Rect area = page.pageArea();
    placeByKind(r, page, kind, {anchor.x - area.x, anchor.y - area.y, anchor.width, anchor.height});
  } else {
    placeBeside(r, page, anchor);
  }
  std::vector<std::function<void()>> actions;
  for (std::size_t i = 0; i < items.size(); ++i) {
    EditorMenuItem& it = items[i];
    shell::DsMenuEntry e;
    // The index ties the entry to its action, and must stay a std::size_t: the any_cast in the
    // chosen callback matches that exact type.
    e.value = i;
    e.label = it.label;
    e.icon = it.icon;
    e.danger = it.danger;
    // Must be read before the action is moved out below.
    e.enabled = bool(it.action);
    e.separator = it.separator;
    e.quiet = it.quiet;
    e.key = it.key.empty() ? it.label : it.key;
    r.menu.push_back(std::move(e));
    // Pushed even when empty, so that separators and disabled entries keep the indices aligned.
    actions.push_back(std::move(it.action));
  }
  // The menu has closed when an entry's action runs; the page it was for may go in it.
  r.chosen = [&page, actions = std::move(actions)](std::any v) {
    const std::size_t* i = std::any_cast<std::size_t>(&v);
    if (!i || *i >= actions.size() || !actions[*i]) return;
    // Runs a copy, so the function survives if the action replaces or destroys the request holding
    // the list. The alive flag is likewise taken beforehand, since the page can't be asked once it
    // is gone.
    auto action = actions[*i];
    auto alive = page.state().alive();
    action();
    if (*alive) page.markNeedsPaint();
  };
  hostOf(page).toggle(std::move(r));
}

bool closeEditorPopup(InkPage& page) { return hostOf(page).close(); }

void rebuildEditorPopup(InkPage& page) { hostOf(page).rebuild(); }

std::optional<PopupKind> editorPopup(const InkPage& page) {
  const std::optional<int> open = hostOf(page).open();
  if (!open) return std::nullopt;
  return static_cast<PopupKind>(*open);
}

// Labels keep the menu's order, so a position found here can be passed to chooseEditorMenuItem.
std::vector<std::string> editorMenuLabels(const InkPage& page) {
  std::vector<std::string> out;
  for (const shell::DsMenuEntry& e : hostOf(page).menu()) out.push_back(e.label);
  return out;
}

bool chooseEditorMenuItem(InkPage& page, std::size_t item) { return hostOf(page).choose(item); }

// Finds an entry of the open menu by label or key and returns its row in editor pixels. Entries
// and rows pair by index, the loop stops at the shorter list, and the first match wins when labels
// repeat.
std::optional<toolkit::Rect> editorPopupControl(const InkPage& page, const std::string& key) {
  const std::vector<shell::DsMenuEntry>& menu = hostOf(page).menu();
  const std::vector<shell::DsMenuRow*>& rows = hostOf(page).menuRows();
  for (std::size_t i = 0; i < menu.size() && i < rows.size(); ++i) {
    if (menu[i].label != key && menu[i].key != key) continue;
    const toolkit::View* r = rows[i];
    const toolkit::Point o = page.fromRoot(r->toRoot({0, 0}));
    return toolkit::Rect{o.x, o.y, r->size().width, r->size().height};
  }
  return std::nullopt;
}

// The open popup's surface in editor pixels, or nothing while the host has no surface.
std::optional<toolkit::Rect> editorPopupBox(const InkPage& page) {
  const toolkit::View* s = hostOf(page).surface();
  if (!s) return std::nullopt;
  const toolkit::Point o = page.fromRoot(s->toRoot({0, 0}));
  return toolkit::Rect{o.x, o.y, s->size().width, s->size().height};
}

bool escapeClosesPopup(InkPage& page, const toolkit::KeyEvent& e) { return hostOf(page).escape(e); }

}  // namespace vellumor::editor
