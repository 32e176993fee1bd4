// The home view's builder: one tree made from the state on every rebuild. The design-C desk
// and phone layouts live in home_c.cc, the classic layout in home_classic.cc; the small
// helpers they share are here. Private to the package.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card_actions.h"
#include "home_navigation.h"
#include "home_tabs.h"
#include "library/card_covers.h"
#include "library/home_c.h"
#include "library/home_grid.h"
#include "note_sessions.h"
#include "shell/design.h"
#include "shell/ds_menu.h"
#include "shell/ds_pressable.h"
#include "shell/icons.h"
#include "toolkit/views.h"

namespace vellumor::library {

using shell::Ds;
using shell::Icon;
using shell::IconFamily;
using toolkit::Color;
using toolkit::View;
using ViewPtr = std::unique_ptr<View>;

namespace home_detail {

inline toolkit::ParagraphStyle oneLine() {
  toolkit::ParagraphStyle p;
  p.maxLines = 1;
  p.ellipsis = true;
  return p;
}

inline std::unique_ptr<toolkit::TextView> text(const std::string& s, const toolkit::TextStyle& style,
                                        toolkit::ParagraphStyle para = oneLine()) {
  return toolkit::TextView::utf8(s, style, para);
}

// A note's first line on its card: plain text, or rich text when it holds a formula, so the
// formula shows typeset as on the page.
ViewPtr snippet(const std::string& line, const toolkit::TextStyle& style, toolkit::ParagraphStyle para);

inline toolkit::TextStyle sized(toolkit::TextStyle s, double size) {
  s.size = size;
  return s;
}

inline ViewPtr gap(double w, double h) { return std::make_unique<toolkit::SizedBox>(w, h); }

inline std::string placeName(Place p) {
  switch (p) {
    case Place::notes: return "notes";
    case Place::imported: return "imported";
    case Place::unsorted: return "unsorted";
    case Place::trash: return "trash";
    case Place::settings: return "settings";
  }
  return "notes";
}

inline bool samePath(const fs::path& a, const fs::path& b) {
  return a.lexically_normal().string() == b.lexically_normal().string();
}

// A box of fixed width whose child takes that width (tiles, sidebar, dialogs).
inline ViewPtr fixedWidth(double w, ViewPtr child) {
  return std::make_unique<toolkit::SizedBox>(w, std::nullopt, std::move(child));
}

// Paints behind its child and lets a painter draw over the whole box.
class Painted : public View {
 public:
  explicit Painted(std::function<void(toolkit::Canvas&, toolkit::Size)> paint, ViewPtr child = nullptr)
      : paint_(std::move(paint)) {
    if (child) addChild(std::move(child));
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    if (!childCount()) return c.biggest();
    return layoutAsProxy(c);
  }
  void onPaint(toolkit::Canvas& canvas) override { paint_(canvas, size()); }

 private:
  std::function<void(toolkit::Canvas&, toolkit::Size)> paint_;
};

ViewPtr draggable(const fs::path& item, const std::string& title, char32_t glyph, ViewPtr tile);

}  // namespace home_detail

using namespace home_detail;

class HomeView::Builder {
 public:
  explicit Builder(HomeView& v)
      : v_(v), s_(v.state_), nav_(v.nav_), sessions_(v.sessions_), tabs_(v.tabs_), actions_(v.actions_) {}

  ViewPtr build();
  // The desk's tab strip alone (the tabs changed, the page did not).
  ViewPtr strip() { return tabStrip(); }

 private:
  std::int64_t now() const { return v_.env_.clock ? v_.env_.clock() : nowMicros(); }
  bool tabbed() const { return v_.tabbed(); }
  bool hasOneNote() const { return v_.oneNote_.available && v_.oneNote_.available(); }
  HomeKeySink keySink() {
    HomeView* view = &v_;
    return [view](const std::string& key, View* v, std::function<void()> tap, const std::string& label) {
      if (!view->keys_.count(key)) view->keys_[key] = {v, std::move(tap), label};
    };
  }

  template <class T>
  std::unique_ptr<T> keyed(const std::string& key, std::unique_ptr<T> view, std::function<void()> tap,
                           std::string label = {}) {
    if (!v_.keys_.count(key)) v_.keys_[key] = {view.get(), std::move(tap), std::move(label)};
    return view;
  }

  std::optional<fs::path> unsortedDir() const {
    if (!s_.library()) return std::nullopt;
    return s_.library()->root() / "Unsorted";
  }
  bool inUnsorted() const {
    auto u = unsortedDir();
    return !nav_.trail().empty() && u && samePath(nav_.trail().front().folder, *u);
  }
  Place shownPlace() const {
    if (nav_.place() == Place::notes && inUnsorted()) return Place::unsorted;
    return nav_.place();
  }
  toolkit::Insets pad() const {
    return tabbed() ? toolkit::Insets{48, 32, 48, 48} : toolkit::Insets{16, 8, 16, 48};
  }

  // ---- shared pieces ----
  ViewPtr pressable(const std::string& key, const std::string& label, ViewPtr child, std::function<void()> onTap,
                    shell::DsPressable::Look look = {}, double focusRadius = 12, bool lift = false,
                    double pressScale = 0.97, std::optional<bool> selected = {});
  ViewPtr iconButton(const std::string& key, char32_t glyph, const std::string& tooltip,
                     std::function<void()> onTap, Color colour, double size);
  ViewPtr bigButton(const std::string& key, char32_t glyph, const std::string& label,
                    std::function<void(View*)> onTap, bool primary, bool caret = false, bool words = true);
  ViewPtr placeTitle(const std::string& title, const std::string& subtitle);
  ViewPtr notesScroll(ViewPtr content);
  ViewPtr content(double width);
  ViewPtr emptyState();
  ViewPtr createTile(double width);
  ViewPtr grid(double width);
  ViewPtr noteTile(const NoteInfo& note, const TileGrid& g);
  ViewPtr folderTile(const FolderInfo& folder, const TileGrid& g);
  // The folder's card made draggable and a drop target for what may move into the folder.
  ViewPtr folderDrop(const FolderInfo& folder, ViewPtr card);
  ViewPtr tileName(const std::string& name, const std::string& sub, const std::string& key,
                   std::vector<shell::DsMenuItem<std::string>> entries,
                   std::function<void(const std::string&)> act);
  ViewPtr staggered(int index, ViewPtr card);
  ViewPtr spaceSwitcher();

  // ---- design-C ----
  ViewPtr desk();
  ViewPtr phone();
  ViewPtr tabStrip();
  ViewPtr sidebar();
  ViewPtr head(double width);
  ViewPtr crumbs();
  ViewPtr trashPage();
  ViewPtr settingsPage();
  ViewPtr settingRow(const std::string& key, const std::string& label, const std::string& value,
                     ViewPtr button);
  void newMenu(View* anchor);

  // ---- classic (home_classic.cc) ----
  bool designC() const;
  ViewPtr classic();
  ViewPtr classicHeader();
  ViewPtr classicPath();
  ViewPtr classicBody(double width);
  ViewPtr part(const std::string& title, int count);
  ViewPtr cardMenu(const std::string& key, std::vector<shell::DsMenuItem<std::string>> entries,
                   std::function<void(const std::string&)> act);
  ViewPtr noteCard(const NoteInfo& note, double width);
  ViewPtr folderCard(const FolderInfo& folder, double width);
  ViewPtr continueCard(const LatestNote& latest, double width);
  ViewPtr version();

  HomeView& v_;
  HomeState& s_;  // what the boot read
  HomeNavigation& nav_;
  NoteSessions& sessions_;
  HomeTabs& tabs_;
  CardActions& actions_;
  int index_ = 0;
};

}  // namespace vellumor::library
