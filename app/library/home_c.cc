/*
 * Builds the home screen as a view tree from the navigation state and hosts it. rebuild only marks
 * the tree dirty; the next layout runs build, where a short-lived Builder makes the classic, desk
 * or phone page and records named controls in keys_ with their view, action and label. Actions
 * that need an answer go through run: a prompt shows its dialog and returns nothing, and the
 * action is run again from its start once the answer is there. Late callbacks test alive_ before
 * touching the screen, and lazy tiles also compare generation_ with the tree they came from.
 */
#include "library/home_c.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include "detail/home_builder.h"
#include "library/card_covers.h"
#include "library/compact_controls.h"
#include "library/home_grid.h"
#include "library/name_dialog.h"
#include "library/pdf_covers.h"
#include "library/space_switcher.h"
#include "rich/display.h"
#include "rich/markdown.h"
#include "shell/app_version.h"
#include "shell/brand_mark.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_menu.h"
#include "shell/ds_pressable.h"
#include "shell/ds_snack.h"
#include "shell/icons.h"
#include "shell/lab.h"
#include "shell/os_adapters.h"
#include "shell/update_card.h"
#include "shell/updater.h"
#include "toolkit/drag_drop.h"
#include "toolkit/events.h"
#include "toolkit/host.h"
#include "toolkit/views.h"

namespace vellumor::library {


namespace {

constexpr Color kHomeBackground{0xFFFAFBFC};
// The desk takes 360 from the window width for its page, and this is part of that sum, so a change
// here needs one there too.
constexpr double kSidebar = 264;

// The small card that follows the pointer while a note or folder is dragged.
ViewPtr dragFeedback(const std::string& title, char32_t glyph) {
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(shell::iconView({glyph}, 20, Ds::deep(Ds::accent)));
  row->add(gap(10, 0));
  toolkit::ParagraphStyle para;
  // The card has a fixed size of 200 by 56, so a long title is cut with an ellipsis instead of
  // wrapping out of it.
  para.maxLines = 1;
  para.ellipsis = true;
  row->add(toolkit::expanded(toolkit::TextView::utf8(title, Ds::bodyStrong(Ds::ink), para)));
  toolkit::Decoration d = toolkit::Decoration::filled(Ds::white, 12);
  d.borderColor = Ds::line;
  d.borderWidth = 1;
  d.shadows = {Ds::raisedShadow()};
  auto card = std::make_unique<toolkit::BoxView>(d, std::move(row), toolkit::Insets{14, 0, 14, 0});
  card->setFixedSize(200, 56);
  return card;
}

// Applies an opacity and slide while a card enters.
class Entrance : public View {
 public:
  // The child starts invisible, so it does not flash at full strength before the first tick. The
  // view owns the ticker, which therefore ends with it.
  Entrance(ViewPtr child, double delaySeconds) : delay_(delaySeconds) {
    addChild(std::move(child));
    setOpacity(0);
    ticker_ = std::make_unique<toolkit::Ticker>([this](double t) { step(t); });
    ticker_->start();
  }

 protected:
  // The child is laid out at its final place from the start. The slide is a transform, so
  // neighbouring cards do not move during it.
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  void step(double elapsed) {
    // Before the delay has passed the value is negative and clamps to 0. With a delay of 0.1 s and
    // 0.22 s elapsed, t is 0.5, eased is 1 - 0.125 = 0.875, and the card still sits 0.00625 of its
    // height too low.
    const double t = std::clamp((elapsed - delay_) / 0.24, 0.0, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);
    setOpacity(eased);
    setTransform(toolkit::Matrix4::translation(0, (1 - eased) * 0.05 * size().height));
    // By now opacity 1 and offset 0 have been applied, so stopping leaves the card exactly in
    // place.
    if (t >= 1) ticker_->stop();
  }
  double delay_;
  std::unique_ptr<toolkit::Ticker> ticker_;
};

// A tile of a known size that builds its content the first time it is painted, so a folder
// of a thousand notes costs only the tiles on screen. `current` says whether the tree it
// belongs to is still the shown one.
class LazyTile : public View {
 public:
  // The size must be what build will produce, because layout reports it both before and after the
  // content exists.
  LazyTile(toolkit::Size size, std::function<ViewPtr()> build, std::function<bool()> current)
      : size_(size), build_(std::move(build)), current_(std::move(current)) {
    // The tile itself takes no presses; they go to its content, and before that is built there is
    // nothing to press.
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
  }
  bool built() const { return childCount() > 0; }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    if (childCount()) {
      childAt(0)->layout(toolkit::Constraints::loose(size_));
      childAt(0)->setPosition({0, 0});
    }
    // Reporting the same size whether built or not keeps the grid from shifting, and the scroll
    // range from changing, as tiles fill in.
    return c.constrain(size_);
  }
  void onPaint(toolkit::Canvas&) override {
    // Painting only asks for the content, since adding a child would change the tree in the middle
    // of a paint. The flag is not reset, so a tile queues one callback at most.
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<bool> alive = alive_;
    toolkit::Host::instance().addPostFrameCallback([this, alive] {
      // The order matters: alive is tested before childCount and current_, which read this tile
      // and may no longer exist. A tile left over from an earlier tree is not filled.
      if (alive.expired() || childCount() || !current_()) return;
      addChild(build_());
      markNeedsLayout();
      markNeedsPaint();
    });
  }

 private:
  toolkit::Size size_;
  std::function<ViewPtr()> build_;
  std::function<bool()> current_;
  bool scheduled_ = false;
  // The callback holds a weak pointer to this. It expires with the tile, which is how the callback
  // learns that its this pointer is stale.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

namespace home_detail {

// Parsing is tried only for a line with a dollar sign, and the costlier rich view is used only
// when a formula was found. A line with a dollar sign and no formula falls through to plain text.
ViewPtr snippet(const std::string& line, const toolkit::TextStyle& style, toolkit::ParagraphStyle para) {
  if (line.find('$') != std::string::npos) {
    rich::Styled styled = rich::parseMarkdown(toolkit::toUtf16(line));
    if (std::any_of(styled.marks.begin(), styled.marks.end(), [](const rich::Mark& m) { return m.kind == rich::Kind::formula; })) {
      auto view = std::make_unique<rich::RichTextView>(std::move(styled), style);
      view->setParagraph(para);
      return view;
    }
  }
  return text(line, style, para);
}

// A long press on the tile picks up its note or folder.
ViewPtr draggable(const fs::path& item, const std::string& title, char32_t glyph, ViewPtr tile) {
  // The payload is the path itself. folderDrop reads it back as fs::path, so the type must stay
  // the same at both ends.
  auto source = std::make_unique<toolkit::DragSource>(item, std::move(tile));
  source->feedback = [title, glyph] { return dragFeedback(title, glyph); };
  return source;
}

}  // namespace home_detail

// ---------------------------------------------------------------------------------------------
// Building one tree from the state.


ViewPtr HomeView::Builder::pressable(const std::string& key, const std::string& label, ViewPtr child,
                                     std::function<void()> onTap, shell::DsPressable::Look look,
                                     double focusRadius, bool lift, double pressScale,
                                     std::optional<bool> selected) {
  shell::DsPressableOptions o;
  // Copied, not moved: the same action is also given to keyed below, so that tap(key) does what a
  // real press does.
  o.onTap = onTap;
  o.label = label;
  o.focusRadius = focusRadius;
  o.lift = lift;
  o.pressScale = pressScale;
  o.selected = selected;
  auto p = std::make_unique<shell::DsPressable>(std::move(o), std::move(child), std::move(look));
  return keyed(key, std::move(p), std::move(onTap), label);
}

ViewPtr HomeView::Builder::iconButton(const std::string& key, char32_t glyph, const std::string& tooltip,
                                      std::function<void()> onTap, Color colour, double size) {
  auto b = std::make_unique<shell::DsIconButton>(Icon{glyph}, tooltip, onTap, colour, size);
  return keyed(key, std::move(b), std::move(onTap), tooltip);
}

// The action receives the button's own view, so that a menu can open next to it. words = false
// leaves the icon alone, with the label as its tooltip.
ViewPtr HomeView::Builder::bigButton(const std::string& key, char32_t glyph, const std::string& label,
                                     std::function<void(View*)> onTap, bool primary, bool caret, bool words) {
  const Color content = primary ? Ds::white : Ds::ink;
  auto row = std::make_unique<toolkit::Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(shell::iconView({glyph}, 18, content));
  if (words) {
    row->add(gap(8, 0));
    row->add(text(label, Ds::bodyStrong(content)));
  }
  if (caret) {
    row->add(gap(8, 0));
    row->add(shell::iconView({0xE136}, 14, Ds::white));
  }
  // head adds up these same numbers to see whether the buttons fit. Without words or caret the
  // width is 12 + 18 + 12 = 42; with words it is 16 + 18 + 8 + text + 16, and a caret adds 8 + 14
  // while the right inset drops to 12.
  const double left = words ? 16 : 12, right = words ? (caret ? 12 : 16) : 12;
  toolkit::Decoration d = toolkit::Decoration::filled(primary ? Ds::accent : Ds::white, 12);
  if (!primary) {
    d.borderColor = Ds::lineStrong;
    d.borderWidth = 1;
  }
  auto face = std::make_unique<toolkit::BoxView>(d, std::move(row), toolkit::Insets{left, 0, right, 0});
  face->setFixedSize(std::nullopt, 42);
  toolkit::BoxView* raw = face.get();
  auto look = [raw, primary](bool hovered, bool) {
    raw->setColor(primary ? (hovered ? Ds::accentHover : Ds::accent) : (hovered ? Ds::wash : Ds::white));
  };
  // The action is needed to make the button, yet must know the button. The shared slot is empty
  // while both are made and is filled right after.
  auto holder = std::make_shared<View*>(nullptr);
  auto tap = [holder, onTap] { onTap(*holder); };
  auto p = pressable(key, label, std::make_unique<shell::MinBox>(std::move(face), 0, 44), tap, look, 12, false, 0.97);
  *holder = p.get();
  // Without its words the button says what it does when the pointer rests on it.
  if (!words) return std::make_unique<toolkit::TooltipArea>(label, std::move(p));
  return p;
}

ViewPtr HomeView::Builder::staggered(int index, ViewPtr card) {
  // Test runs (and pictures of the screen) show the cards in place.
  if (!nav_.stagger() || Ds::animationsOff() || v_.env_.testRun) return card;
  const int ms = static_cast<int>(staggerDelay(index).count());
  // HomeView::build looks at this list once the tree is made. If it holds something, cards did
  // animate, and navigation is told that the stagger is done.
  v_.delays_.push_back(ms);
  return std::make_unique<Entrance>(std::move(card), ms / 1000.0);
}

ViewPtr HomeView::Builder::spaceSwitcher() {
  const auto& space = nav_.currentSpace();
  const auto& semester = nav_.currentSemester();
  // Returns null without a space and a semester, and below the top level. Callers test for that
  // before they add a gap or measure the label.
  if (!space || !semester || !nav_.trail().empty()) return nullptr;
  const std::string label = shelfLabel(*space, *semester);
  auto row = std::make_unique<toolkit::Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->add(std::make_unique<shell::DuoIcon>(spacePicture(space->icon), Ds::deep(Ds::accent), 18));
  row->add(gap(6, 0));
  row->add(toolkit::flexible(text(label, Ds::label(Ds::muted))));
  row->add(gap(4, 0));
  row->add(shell::iconView({0xE136}, 12, Ds::muted));
  auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(toolkit::colors::kTransparent, 8), std::move(row),
                                                 toolkit::Insets{0, 4, 6, 4});
  toolkit::BoxView* raw = face.get();
  auto holder = std::make_shared<View*>(nullptr);
  HomeState* s = &s_;
  std::weak_ptr<bool> alive = v_.alive_;
  HomeView* view = &v_;
  // Holds a weak alive mark beside the raw pointers, so a press that arrives after the screen is
  // gone does not follow them.
  auto open = [holder, s, alive, view] {
    if (*holder && !alive.expired()) openSwitcher(*holder, view, *s, alive);
  };
  auto p = pressable("space-switcher", label + ": change space or semester", std::move(face), open,
                     [raw](bool h, bool) { raw->setColor(h ? Ds::wash : toolkit::colors::kTransparent); }, 8, false, 0.98);
  *holder = p.get();
  return p;
}

// ---- the grid and its tiles ----

ViewPtr HomeView::Builder::tileName(const std::string& name, const std::string& sub, const std::string& key,
                                    std::vector<shell::DsMenuItem<std::string>> entries,
                                    std::function<void(const std::string&)> act) {
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  // The name and its small arrow form one press area that opens the menu; the line below it is
  // plain text.
  auto nameRow = std::make_unique<toolkit::Row>();
  nameRow->setCrossAlign(toolkit::CrossAlign::Center);
  nameRow->add(toolkit::flexible(text(name, Ds::bodyStrong())));
  nameRow->add(gap(2, 0));
  nameRow->add(shell::iconView({0xE136}, 12, Ds::muted));
  nameRow->setFillMainAxis(false);
  auto holder = std::make_shared<View*>(nullptr);
  std::weak_ptr<bool> alive = v_.alive_;
  HomeView* view = &v_;
  // Entries and act are held by copy, because the menu opens long after this Builder and its
  // arguments are gone.
  auto open = [holder, entries, act, alive, view] {
    if (!*holder) return;
    shell::showDsMenu<std::string>(*holder, entries, [act, alive, view](std::optional<std::string> chosen) {
      // A menu closed without a choice gives nullopt. The alive test comes before the use of view,
      // as the screen can go away while the menu is open.
      if (alive.expired() || !chosen) return;
      // Going through run makes the action restartable. Without it a rename would ask for a name
      // with no retry set, and the prompt would return nothing at once.
      view->run([act, c = *chosen] { act(c); });
    });
  };
  auto tapView = std::make_unique<shell::DsTap>(open, std::move(nameRow), nullptr, 0.98);
  *holder = tapView.get();
  col->add(keyed(key, std::move(tapView), open, "Menu of " + name));
  col->add(gap(0, 2));
  col->add(text(sub, Ds::small(Ds::muted)));
  return col;
}

ViewPtr HomeView::Builder::noteTile(const NoteInfo& note, const TileGrid& g) {
  const double w = TileGrid::kTileWidth, h = g.noteHeight();
  ViewPtr inner;
  // A PDF cover wins over text, but only when the screen was given a cover source. Otherwise the
  // first line decides between the placeholder and a snippet of up to 12 lines.
  if (note.pdfPath && v_.env_.covers) {
    inner = std::make_unique<PdfCoverView>(*v_.env_.covers, *note.pdfPath, note.pdfIndex);
  } else if (note.firstLine.empty()) {
    inner = std::make_unique<toolkit::Padding>(toolkit::Insets{12, 12, 12, 12},
                                                text("Nothing written yet", Ds::small(Ds::muted)));
  } else {
    toolkit::ParagraphStyle para;
    para.maxLines = 12;
    para.ellipsis = true;
    inner = std::make_unique<toolkit::Padding>(toolkit::Insets{12, 12, 12, 12},
                                                snippet(note.firstLine, sized(Ds::small(Ds::ink), 10), para));
  }
  toolkit::Decoration d = toolkit::Decoration::filled(Ds::white, 10);
  d.borderColor = Ds::line;
  d.borderWidth = 1;
  d.shadows = {toolkit::BoxShadow{Color(0x0F171A1F), 8, {0, 2}, 0}};
  // Inset by the border so a PDF cover's white leaves the edge visible.
  auto sheet = std::make_unique<toolkit::BoxView>(d, std::move(inner), toolkit::Insets{1, 1, 1, 1});
  sheet->setFixedSize(w, h);
  sheet->setClipToRadius(true);
  toolkit::BoxView* raw = sheet.get();
  // Starts from the captured resting decoration on every change, so hovering swaps the shadow and
  // cannot build up other differences.
  auto look = [raw, d](bool hovered, bool) {
    toolkit::Decoration nd = d;
    nd.shadows = {hovered ? Ds::raisedShadow() : toolkit::BoxShadow{Color(0x0F171A1F), 8, {0, 2}, 0}};
    raw->setDecoration(nd);
  };
  const fs::path entity = note.entity;
  NoteSessions* sessions = &sessions_;
  CardActions* actions = &actions_;
  HomeView* view = &v_;
  auto open = [sessions, entity] { sessions->open(entity); };
  auto card = pressable("note:" + note.title, note.title, std::move(sheet), open, look, 12, true, 0.98);
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->add(std::move(card));
  col->add(gap(0, 8));
  const std::string title = note.title;
  std::vector<shell::DsMenuItem<std::string>> entries = {
      {"rename", "Rename", Icon{0xE3B4}},
      {"move", "Move to…", Icon{0xE026}},
      {"delete", "Delete", Icon{0xE4A6}, true},
  };
  col->add(tileName(note.title, shortDate(note.modified, now()), "menu:" + note.title, entries,
                    [actions, entity, title](const std::string& v) {
                      if (v == "rename") actions->rename(entity, title);
                      else if (v == "move") actions->moveTo(entity);
                      else actions->deleteItem(entity, title);
                    }));
  (void)view;
  // The whole column is draggable, the name line included. The fixed width keeps a long title from
  // widening the tile.
  return draggable(entity, note.title, 0xE34E, fixedWidth(w, std::move(col)));
}

ViewPtr HomeView::Builder::folderTile(const FolderInfo& folder, const TileGrid& g) {
  const double w = TileGrid::kTileWidth, cover = g.coverHeight();
  // A colour stored with the folder wins; otherwise navigation derives one from the name, so the
  // tile has a colour in both cases.
  const Color c = folder.colour ? Color(static_cast<std::uint32_t>(*folder.colour))
                                : Color(static_cast<std::uint32_t>(nav_.colourOf(folder.name)));
  const std::string counts = folderCounts(folder.folders, folder.notes);
  // Inside a subject the tiles take the subject's picture: in Maths, the folder Algebra is drawn
  // with the pattern and glyph for "Maths". Folders inside Unsorted have no subject above them and
  // use their own name.
  const std::string pattern = (!nav_.trail().empty() && !inUnsorted()) ? nav_.trail().front().name : folder.name;
  const Color back = Ds::tint(c, 0.32), front = Ds::tint(c, 0.16);
  // Shared by the painter and the hover handler: the handler sets the flag and asks for a repaint,
  // and the next paint reads it. No view is rebuilt for a hover.
  auto hovered = std::make_shared<bool>(false);
  // Drawn from back to front: tab, back sheet, shadow, front sheet, pattern. For a cover of 100
  // the back runs from 8 to 110 and the front from 20 to 110, so both end at cover + 10, the
  // height of the box below.
  auto shape = std::make_unique<Painted>([=](toolkit::Canvas& canvas, toolkit::Size) {
    canvas.drawRoundedRect({0, 0, 64, 20}, 8, toolkit::Paint::fill(back));
    canvas.drawRoundedRect({0, 8, w, cover + 2}, 12, toolkit::Paint::fill(back));
    const toolkit::Rect fr{0, 20, w, cover - 10};
    const toolkit::BoxShadow sh = *hovered ? Ds::raisedShadow() : toolkit::BoxShadow{Color(0x0F171A1F), 8, {0, 2}, 0};
    canvas.drawShadow(fr, 12, sh.color, sh.blur, sh.offset);
    canvas.drawRoundedRect(fr, 12, toolkit::Paint::fill(front));
    // The clip and the shifted origin are for the pattern alone; restore must follow, or what is
    // painted next would inherit them.
    canvas.save();
    canvas.clipRoundedRect(fr, 12);
    canvas.translate(fr.x, fr.y);
    paintCoverPattern(canvas, {fr.width, fr.height}, pattern, c);
    canvas.restore();
  });
  auto stack = std::make_unique<toolkit::Stack>();
  stack->add(std::make_unique<toolkit::SizedBox>(w, cover + 10, std::move(shape)));
  stack->add(std::make_unique<toolkit::Positioned>(
      std::make_unique<toolkit::Center>(std::make_unique<shell::DuoIcon>(subjectGlyph(pattern), Ds::deep(c), 40)),
      0, 20, 0, std::nullopt, std::nullopt, cover - 10));
  View* shapeView = stack.get();
  auto look = [hovered, shapeView](bool h, bool) {
    *hovered = h;
    shapeView->markNeedsPaint();
  };
  HomeState* s = &s_;
  HomeNavigation* nav = &nav_;
  CardActions* actions = &actions_;
  const FolderInfo f = folder;
  auto card = pressable("folder:" + folder.name, folder.name + ", " + counts, std::move(stack),
                        [s, nav, f] { s->report(nav->enter(f), "Could not open the folder"); }, look, 12, true, 0.98);
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->add(std::move(card));
  col->add(gap(0, 8));
  std::vector<shell::DsMenuItem<std::string>> entries = {
      {"rename", "Rename", Icon{0xE3B4}},
      {"colour", "Colour", Icon{0xE6C8}},
      {"move", "Move to…", Icon{0xE026}},
      {"delete", "Delete", Icon{0xE4A6}, true},
  };
  // The colour on show goes into the copy, so the picker also gets a present colour for a folder
  // that has none stored.
  FolderInfo withColour = folder;
  withColour.colour = static_cast<std::int64_t>(c.argb);
  col->add(tileName(folder.name, counts, "menu:" + folder.name, entries, [actions, withColour](const std::string& v) {
    if (v == "rename") actions->rename(withColour.dir, withColour.name);
    else if (v == "colour") actions->pickColour(withColour);
    else if (v == "move") actions->moveTo(withColour.dir);
    else actions->deleteItem(withColour.dir, withColour.name);
  }));
  return folderDrop(folder, fixedWidth(w, std::move(col)));
}

// The tile is both ends of a drag: it can be picked up itself, and it takes notes or folders
// dropped on it.
ViewPtr HomeView::Builder::folderDrop(const FolderInfo& folder, ViewPtr card) {
  HomeState* s = &s_;
  CardActions* actions = &actions_;
  auto target = std::make_unique<toolkit::DropTarget>(draggable(folder.dir, folder.name, 0xE25A, std::move(card)));
  target->setOutline(Ds::accent, 2, 12);
  const fs::path dir = folder.dir;
  // A payload of another type gives a null pointer, and without a library nothing is accepted.
  // canMove then decides for this pair of paths.
  target->accepts = [s, dir](const std::any& payload) {
    const auto* item = std::any_cast<fs::path>(&payload);
    return item && s->library() && s->library()->canMove(*item, dir);
  };
  HomeView* view = &v_;
  target->onDrop = [actions, view, dir](const std::any& payload) {
    // The path is copied out of the payload, because run keeps the action as a retry that may be
    // called after the drag has ended.
    if (const auto* item = std::any_cast<fs::path>(&payload)) view->run([actions, item = *item, dir] { actions->moveInto(item, dir); });
  };
  // The entry is made without a view or an action and its pointer is set by hand. find can then
  // return the target, while tap reports false for it.
  keyed("drop:" + folder.name, std::unique_ptr<View>(nullptr), nullptr);
  v_.keys_["drop:" + folder.name].view = target.get();
  return target;
}

ViewPtr HomeView::Builder::grid(double x) {
  const TileGrid g = tileGrid(x);
  auto wrap = std::make_unique<TileWrap>(g.spacing, g.lineGap);
  const Listing& l = *nav_.listing();
  const auto unsorted = unsortedDir();
  std::vector<const FolderInfo*> folders;
  // The desk has an Unsorted entry in its sidebar, so that folder gets no tile there. On other
  // layouts the tile is the way in and stays.
  for (const FolderInfo& f : l.folders)
    if (!(tabbed() && unsorted && samePath(f.dir, *unsorted))) folders.push_back(&f);
  // Counts folders and notes together. Up to kEagerTiles the tiles are built at once and may be
  // staggered; above it they are lazy and skip the entrance.
  const bool lazy = folders.size() + l.notes.size() > kEagerTiles;
  // The name line's height, for tiles laid out before they are built.
  const double nameLine = toolkit::TextLayout::fromUtf8("Ag", Ds::bodyStrong()).height() + 2 +
                          toolkit::TextLayout::fromUtf8("Ag", Ds::small()).height();
  HomeView* view = &v_;
  // Captured as a number, not read later: the next build raises the view's count, and tiles from
  // this tree then find that they no longer match.
  const int generation = v_.generation_;
  auto current = [view, generation, alive = std::weak_ptr<bool>(v_.alive_)] {
    return !alive.expired() && view->generation_ == generation;
  };
  for (const FolderInfo* f : folders) {
    if (!lazy) {
      wrap->add(staggered(index_++, folderTile(*f, g)));
      continue;
    }
    // Must equal the height folderTile comes to: the cover box of cover + 10, a gap of 8, then the
    // two text lines with 2 between them. A difference would clip or space the tile wrongly.
    const toolkit::Size size{TileGrid::kTileWidth, g.coverHeight() + 10 + 8 + nameLine};
    // This Builder ends with the build, so the tile makes a new one when it is filled. The folder
    // is copied because the listing it points into may be replaced before then.
    wrap->add(std::make_unique<LazyTile>(size, [view, info = *f, g] { return Builder(*view).folderTile(info, g); }, current));
  }
  for (const NoteInfo& n : l.notes) {
    if (!lazy) {
      wrap->add(staggered(index_++, noteTile(n, g)));
      continue;
    }
    // The same sum for a note: the sheet's height, the gap of 8 and the name lines, as noteTile
    // stacks them.
    const toolkit::Size size{TileGrid::kTileWidth, g.noteHeight() + 8 + nameLine};
    wrap->add(std::make_unique<LazyTile>(size, [view, info = n, g] { return Builder(*view).noteTile(info, g); }, current));
  }
  return std::make_unique<toolkit::SizedBox>(x, std::nullopt, std::move(wrap));
}

ViewPtr HomeView::Builder::createTile(double width) {
  const bool inFolder = !nav_.trail().empty();
  // Three buttons share the width. At 300 each has exactly 100 and icon and label stand side by
  // side; at 290 each has about 97 and the label moves under the icon in smaller type.
  const bool compact = width / 3 < 100;
  CardActions* actions = &actions_;
  HomeView* view = &v_;
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  // The big new-note button.
  auto circle = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::accent, 22),
                                                   shell::iconView({0xE3D4, IconFamily::Bold}, 22, Ds::white));
  circle->setFixedSize(44, 44);
  auto stackCol = std::make_unique<toolkit::Column>();
  stackCol->setFillMainAxis(false);
  stackCol->setCrossAlign(toolkit::CrossAlign::Center);
  stackCol->add(std::move(circle));
  stackCol->add(gap(0, 8));
  stackCol->add(text("New note", Ds::bodyStrong(Ds::deep(Ds::accent))));
  auto noteFace = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white, toolkit::Radii(16, 16, 0, 0)),
                                                     std::make_unique<toolkit::Center>(std::move(stackCol)));
  toolkit::BoxView* nf = noteFace.get();
  // This button takes the height the rest leaves: 192 less 3 for the border insets, 1 for the rule
  // and 56 for the row of buttons is 132.
  col->add(toolkit::expanded(pressable("New note", "New note", std::move(noteFace),
                                       [view, actions] { view->run([actions] { actions->newNote(); }); },
                                       [nf](bool h, bool) { nf->setColor(h ? Ds::tint(Ds::accent, 0.08) : Ds::white); })));
  auto rule = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
  rule->setFixedSize(std::nullopt, 1);
  col->add(std::move(rule));
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Stretch);
  struct Button {
    std::string label, key;
    char32_t glyph;
    std::function<void(View*)> tap;
  };
  // The first entry passes its own view to run, so the name prompt can open beside it. The other
  // two have no use for the anchor and ignore it.
  std::vector<Button> buttons = {
      {inFolder ? "Topic" : "Subject", inFolder ? "New topic" : "New subject", 0xE258,
       [view, actions](View* anchor) { view->run([actions] { actions->newFolder(); }, anchor); }},
      {"PDF", "Import PDF as a note", 0xE702, [view, actions](View*) { view->run([actions] { actions->importPdf(); }); }},
      {"Canvas", "New canvas", 0xE6CE, [view, actions](View*) { view->run([actions] { actions->newMapNote(); }); }},
  };
  bool first = true;
  for (const Button& b : buttons) {
    if (!first) {
      auto r = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
      r->setFixedSize(1, std::nullopt);
      row->add(std::move(r));
    }
    first = false;
    const Color ink = Ds::deep(Ds::accent);
    auto flex = std::make_unique<toolkit::Flex>(compact ? toolkit::Axis::Vertical : toolkit::Axis::Horizontal);
    flex->setFillMainAxis(false);
    flex->setCrossAlign(toolkit::CrossAlign::Center);
    flex->setSpacing(compact ? 2 : 6);
    flex->add(shell::iconView({b.glyph}, 18, ink));
    flex->add(toolkit::flexible(text(b.label, sized(Ds::control(ink), compact ? 12 : 14))));
    auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white),
                                                   std::make_unique<toolkit::Center>(std::move(flex)));
    toolkit::BoxView* fr = face.get();
    auto holder = std::make_shared<View*>(nullptr);
    // The slot is read at the press, when it has been filled, and not when the lambda is made.
    auto tap = [holder, t = b.tap] { t(*holder); };
    auto p = pressable(b.key, b.label, std::move(face), tap,
                       [fr](bool h, bool) { fr->setColor(h ? Ds::tint(Ds::accent, 0.08) : Ds::white); });
    *holder = p.get();
    row->add(toolkit::expanded(std::move(p)));
  }
  col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, 56, std::move(row)));
  toolkit::Decoration d = toolkit::Decoration::filled(Ds::white, 16);
  d.borderColor = Ds::tint(Ds::accent, 0.45);
  d.borderWidth = 1.5;
  // Inset by the border so the buttons' fills leave it visible.
  auto card = std::make_unique<toolkit::BoxView>(d, std::move(col), toolkit::Insets{1.5, 1.5, 1.5, 1.5});
  card->setFixedSize(width, 192);
  card->setClipToRadius(true);
  return card;
}

ViewPtr HomeView::Builder::emptyState() {
  const bool top = nav_.trail().empty();
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Center);
  col->add(std::make_unique<shell::EmptyIllustration>());
  col->add(gap(0, 16));
  // back is read only when the trail has a step; at the top level the trail is empty and the fixed
  // sentence is used.
  col->add(text(top ? "Your notes will live here" : "Nothing in " + nav_.trail().back().name + " yet", Ds::heading()));
  col->add(gap(0, 6));
  col->add(text(top ? "Start with a note, or turn a PDF into one." : "Add a note, a topic, or a PDF.", Ds::body(Ds::muted)));
  col->add(gap(0, 24));
  col->add(createTile(300));
  return std::make_unique<toolkit::Padding>(toolkit::Insets{0, 32, 0, 0}, std::make_unique<toolkit::Center>(std::move(col)));
}

ViewPtr HomeView::Builder::content(double width) {
  // On a wide window the page stops growing: 1500 becomes 1120, and grid, cards and empty state
  // all get the reduced width.
  width = std::min(width, 1120.0);
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  // The update round's notice stands first, at the top level only.
  if (v_.env_.updates && v_.env_.updates->notice() && nav_.trail().empty()) {
    // Registered without an action: find can locate the card, and the buttons inside it handle
    // their own presses.
    col->add(keyed(shell::UpdateCard::kKey,
                   std::make_unique<toolkit::SizedBox>(
                       width, std::nullopt, std::make_unique<shell::UpdateCard>(*v_.env_.updates, *v_.env_.updates->notice())),
                   {}));
    col->add(gap(0, 24));
  }
  // The notebook import's card, at the top level outside the desk layout.
  if (hasOneNote() && !tabbed() && nav_.trail().empty() && v_.oneNote_.card) {
    // The hook may decide to show nothing and return null. The gap is added only together with a
    // card, so no empty space is left at the top.
    if (auto card = v_.oneNote_.card(width, keySink())) {
      col->add(std::move(card));
      col->add(gap(0, 24));
    }
  }
  const Listing& l = *nav_.listing();
  const auto unsorted = unsortedDir();
  // The Unsorted folder alone does not count as content: with just that folder the page shows the
  // empty state. Without an Unsorted folder every folder counts.
  bool any = !l.notes.empty();
  for (const FolderInfo& f : l.folders)
    if (!unsorted || !samePath(f.dir, *unsorted)) any = true;
  if (any) col->add(grid(width));
  else col->add(std::make_unique<toolkit::SizedBox>(width, std::nullopt, emptyState()));
  return col;
}

// ---- design-C layouts ----

ViewPtr HomeView::Builder::notesScroll(ViewPtr content) {
  auto scroll = std::make_unique<toolkit::ScrollView>(std::move(content));
  // Kept so that the next build can read how far this page was scrolled before the tree is taken
  // down.
  v_.scroll_ = scroll.get();
  return scroll;
}

ViewPtr HomeView::Builder::crumbs() {
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  row->setFillMainAxis(false);
  HomeState* s = &s_;
  HomeNavigation* nav = &nav_;
  // Depth is the number of trail steps to keep. 0 leaves the trail by going to the notes place,
  // which also works from another place; higher values shorten the trail.
  auto link = [&](const std::string& label, std::size_t depth) {
    auto t = text(label, Ds::inter(500, Ds::muted, 14));
    toolkit::TextView* raw = t.get();
    auto tap = [s, nav, depth] {
      s->report(depth == 0 ? nav->goPlace(Place::notes) : nav->goTo(depth), "Could not open the folder");
    };
    auto v = std::make_unique<shell::DsTap>(tap, std::move(t),
                                            [raw](bool h) { raw->setStyle(Ds::inter(500, h ? Ds::ink : Ds::muted, 14)); }, 0.92);
    return toolkit::flexible(keyed("crumb:" + std::to_string(depth), std::move(v), tap, label));
  };
  const bool unsorted = inUnsorted();
  // In Unsorted the first trail step is the Unsorted folder itself, so it serves as the root crumb
  // at depth 1 and the loop starts after it.
  row->add(unsorted ? link("Unsorted", 1) : link("My notes", 0));
  const auto& trail = nav_.trail();
  for (std::size_t i = unsorted ? 1 : 0; i < trail.size(); ++i) {
    row->add(std::make_unique<toolkit::Padding>(toolkit::Insets{8, 0, 8, 0}, text("/", sized(Ds::body(Ds::muted), 14))));
    // The last step is the page on show and is plain text. With a trail of Maths, Algebra the row
    // reads My notes / Maths / Algebra, where Maths leads to depth 1.
    if (i + 1 == trail.size()) row->add(toolkit::flexible(text(trail[i].name, Ds::inter(400, Ds::ink, 14))));
    else row->add(link(trail[i].name, i + 1));
  }
  return row;
}

ViewPtr HomeView::Builder::head(double width) {
  auto left = std::make_unique<toolkit::Column>();
  left->setFillMainAxis(false);
  const auto& trail = nav_.trail();
  // At the top of Unsorted the crumbs would just repeat the title, so they are left out there as
  // at the top of My notes.
  if (!trail.empty() && !(inUnsorted() && trail.size() == 1)) {
    left->add(crumbs());
    left->add(gap(0, 4));
  }
  const std::string title = trail.empty() ? "My notes" : trail.back().name;
  left->add(keyed("title", text(title, sized(Ds::pageTitle(), 34)), {}, title));
  // What the title column needs whole: the title, and the space switcher under it.
  double need = toolkit::TextLayout::fromUtf8(title, sized(Ds::pageTitle(), 34)).width();
  if (auto sw = spaceSwitcher()) {
    const auto& space = nav_.currentSpace();
    const auto& semester = nav_.currentSemester();
    // Mirrors the row in spaceSwitcher: icon 18, gap 6, label, gap 4, arrow 12. The wider of title
    // and switcher decides, and a change to that row needs the same change here.
    need = std::max(need, 18 + 6 + toolkit::TextLayout::fromUtf8(shelfLabel(*space, *semester), Ds::label()).width() + 4 + 12);
    left->add(gap(0, 4));
    left->add(std::move(sw));
  }
  CardActions* actions = &actions_;
  HomeView* view = &v_;
  // Below 440 the import button drops its words and shrinks to 42. The sum below uses the same
  // flag, so measure and button agree.
  const bool pdfWords = width >= 440;
  auto buttons = std::make_unique<toolkit::Row>();
  buttons->setFillMainAxis(false);
  buttons->setCrossAlign(toolkit::CrossAlign::End);
  buttons->add(bigButton("Import PDF as a note", 0xE702, "Import PDF",
                         [view, actions](View*) { view->run([actions] { actions->importPdf(); }); }, false, false, pdfWords));
  buttons->add(gap(12, 0));
  std::weak_ptr<bool> alive = v_.alive_;
  // The press comes after this Builder is gone, so a new one is made from the view, and only once
  // alive shows that the view still exists.
  buttons->add(bigButton("New", 0xE3D4, "New", [view, alive](View* anchor) {
    if (alive.expired()) return;
    Builder(*view).newMenu(anchor);
  }, true, true));
  // Repeats the insets, icon, gaps and text widths of bigButton for both buttons, plus the 12
  // between them. It has to follow changes made there.
  const double buttonsWidth =
      (pdfWords ? 16 + 18 + 8 + toolkit::TextLayout::fromUtf8("Import PDF", Ds::bodyStrong()).width() + 16 : 42) + 12 +
      (16 + 18 + 8 + toolkit::TextLayout::fromUtf8("New", Ds::bodyStrong()).width() + 8 + 14 + 12);
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  // The 16 is the gap between title and buttons. With a width of 500 and buttons of 250 the title
  // has 234: one of 220 stays beside them, one of 240 sends them to the next line.
  if (width - 16 - buttonsWidth >= need) {
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::End);
    row->add(toolkit::expanded(std::move(left)));
    row->add(gap(16, 0));
    row->add(std::move(buttons));
    col->add(std::move(row));
  } else {
    // A narrow desk page (a window just over 600 px) leaves the title no room beside the
    // buttons: they move under it, at the right, rather than cut the title to a letter.
    col->add(std::move(left));
    col->add(gap(0, 12));
    auto row = std::make_unique<toolkit::Row>();
    row->setMainAlign(toolkit::MainAlign::End);
    row->add(std::move(buttons));
    col->add(std::move(row));
  }
  col->add(gap(0, 16));
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
  line->setFixedSize(std::nullopt, 1);
  col->add(std::move(line));
  col->add(gap(0, 24));
  return col;
}

void HomeView::Builder::newMenu(View* anchor) {
  // The same command makes a subject at the top level and a topic inside a folder, so only the
  // wording depends on this.
  const bool top = nav_.trail().empty();
  std::vector<shell::DsMenuItem<std::string>> items = {
      {"note", "Note", Icon{0xE34C}, false, true, false, false, "New note"},
      {"canvas", "Canvas", Icon{0xE6CE}, false, true, false, false, "New canvas"},
      {"folder", top ? "Subject" : "Topic", Icon{0xE258}, false, true, false, false, top ? "New subject" : "New topic"},
  };
  // The desk's head has an import button of its own, so its menu does not offer the entry a second
  // time.
  if (!tabbed()) items.push_back({"pdf", "PDF", Icon{0xE702}, false, true, false, false, "Import PDF as a note"});
  if (top && hasOneNote())
    items.push_back({"onenote", "From OneNote", Icon{0xE20C}, false, true, false, false, "Bring from OneNote"});
  CardActions* actions = &actions_;
  HomeView* view = &v_;
  std::weak_ptr<bool> alive = v_.alive_;
  // Shared by the real menu and the test hook, so both take the same path from choice to action. A
  // menu closed without a choice gives nullopt and does nothing.
  auto act = [actions, view, alive, anchor](std::optional<std::string> chosen) {
    if (alive.expired() || !chosen) return;
    if (*chosen == "note") view->run([actions] { actions->newNote(); });
    else if (*chosen == "canvas") view->run([actions] { actions->newMapNote(); });
    else if (*chosen == "folder") view->run([actions] { actions->newFolder(); }, anchor);
    else if (*chosen == "pdf") view->run([actions] { actions->importPdf(); });
    else if (*chosen == "onenote") view->fromOneNote();
  };
  if (view->answerPrompt) {
    // Tests pick the entry without a menu on screen.
    auto answer = view->answerPrompt("menu", items);
    // The answer has to hold a std::string: this form of any_cast throws for another type. No
    // answer, or an empty one, counts as closing the menu.
    act(answer && answer->has_value() ? std::optional<std::string>(std::any_cast<std::string>(*answer)) : std::nullopt);
    return;
  }
  shell::showDsMenu<std::string>(anchor, items, act);
}

ViewPtr HomeView::Builder::tabStrip() {
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::End);
  HomeView* view = &v_;
  // A link opener given with the environment goes before the shell's own. With neither set, the
  // press does nothing.
  auto openLogo = [view] {
    if (view->env_.openLink) view->env_.openLink(kVideoLink);
    else if (shell::openLink) shell::openLink(kVideoLink);
  };
  row->add(gap(8, 0));
  row->add(keyed("Logo", std::make_unique<CTab>("Vellumor, My notes", 10, shell::logo(), openLogo), openLogo,
                 "Vellumor, My notes"));
  HomeTabs* tabs = &tabs_;
  for (const TabInfo& t : tabs_.tabs()) {
    NoteTabInfo info{t.relPath, t.title, Color(static_cast<std::uint32_t>(t.colour)),
                     [tabs, rel = t.relPath] { tabs->openTab(rel); }, [tabs, rel = t.relPath] { tabs->closeTab(rel); }};
    CButton* close = nullptr;
    auto tab = cNoteTab(info, &close);
    // The close button sits inside the tab and is already owned by it. It is registered with its
    // action only, and the pointer reported by cNoteTab is filled in afterwards, so rebuildTabs
    // can find and drop the entry.
    keyed("Close " + t.title, std::unique_ptr<View>(nullptr), info.close);
    v_.keys_["Close " + t.title].view = close;
    row->add(toolkit::flexible(keyed("tab:" + t.relPath, std::move(tab), info.open, t.title)));
  }
  row->add(toolkit::spacer());
  auto bar = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::wash), std::move(row));
  bar->setFixedSize(std::nullopt, 40);
  return bar;
}

ViewPtr HomeView::Builder::sidebar() {
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  // Taken once, so the rows made below agree on which place is selected.
  const Place shown = shownPlace();
  auto item = [&](Place place, const std::string& label, char32_t glyph, const std::string& count = {}) {
    const bool selected = place == shown;
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(shell::iconView({glyph}, 20, selected ? Ds::accent : Ds::muted));
    row->add(gap(12, 0));
    row->add(toolkit::expanded(text(label, selected ? Ds::bodyStrong(Ds::deep(Ds::accent)) : Ds::body(Ds::ink))));
    if (!count.empty()) row->add(text(count, Ds::label(Ds::muted)));
    const Color rest = selected ? Ds::tint(Ds::accent, 0.12) : toolkit::colors::kTransparent;
    auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(rest, 10), std::move(row),
                                                   toolkit::Insets{12, 0, 12, 0});
    face->setFixedSize(std::nullopt, 40);
    toolkit::BoxView* raw = face.get();
    // The selected row keeps its tint under the pointer; only the others change, and they return
    // to transparent.
    auto look = [raw, rest, selected](bool h, bool) { raw->setColor(h && !selected ? Ds::wash : rest); };
    // The count is drawn as separate text, so it is joined to the spoken label: Unsorted with 3
    // entries reads "Unsorted, 3".
    const std::string a11y = count.empty() ? label : label + ", " + count;
    HomeView* view = &v_;
    return pressable("place:" + placeName(place), a11y, std::move(face), [view, place] { view->goPlace(place); }, look,
                     10, false, 0.98, selected);
  };
  col->add(item(Place::notes, "My notes", 0xE25A));
  col->add(gap(0, 2));
  if (hasOneNote()) {
    // The hook is optional. Without it, or with nothing new, the count is empty and the row shows
    // just its name.
    const int fresh = v_.oneNote_.newPages ? v_.oneNote_.newPages() : 0;
    col->add(item(Place::imported, "Imported", 0xE20C, fresh > 0 ? std::to_string(fresh) + " new" : std::string()));
    col->add(gap(0, 2));
  }
  const std::size_t unfiled = nav_.unfiled().size();
  col->add(item(Place::unsorted, "Unsorted", 0xE4AA, unfiled ? std::to_string(unfiled) : std::string()));
  col->add(gap(0, 2));
  col->add(item(Place::trash, "Trash", 0xE4A6));
  col->add(toolkit::spacer());
  col->add(item(Place::settings, "Settings", 0xE272));
  // The saved line.
  if (nav_.latest() && s_.library()) {
    const std::int64_t t = nav_.latest()->note.modified, n = now();
    std::string when;
    // The times are in microseconds while time_t counts seconds, hence the division by a million.
    const std::time_t tt = static_cast<std::time_t>(t / 1000000), nn = static_cast<std::time_t>(n / 1000000);
    std::tm a{}, b{};
    localtime_r(&tt, &a);
    localtime_r(&nn, &b);
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    // Compares local calendar days, not a span of 24 hours: a note saved at 23:50 is shown with
    // its date twenty minutes later, after midnight.
    if (a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday)
      when = "at " + two(a.tm_hour) + ":" + two(a.tm_min);
    else when = "on " + shortDate(t, n);
    // Replaces the clock time with a fixed text, so pictures from test runs do not differ from one
    // minute to the next.
    if (v_.env_.testRun) when = "at 10:42";
    std::string root = s_.library()->root().string();
    // The comparison ignores case. The character goes in as unsigned because tolower is undefined
    // for negative values, which the bytes of a non-ASCII path can be.
    std::transform(root.begin(), root.end(), root.begin(), [](unsigned char c) { return std::tolower(c); });
    // Judged from the folder's path alone. The line and its icon say where the folder lies, not
    // whether a sync has finished.
    const bool cloud = root.find("onedrive") != std::string::npos;
    const std::string line = "Saved " + when + (cloud ? " in OneDrive" : "");
    auto rule = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
    rule->setFixedSize(std::nullopt, 1);
    col->add(gap(0, 12));
    col->add(std::move(rule));
    col->add(gap(0, 12));
    auto r = std::make_unique<toolkit::Row>();
    r->setCrossAlign(toolkit::CrossAlign::Center);
    r->add(shell::iconView({cloud ? char32_t(0xE1B0) : char32_t(0xE184)}, 16, Ds::muted));
    r->add(gap(8, 0));
    r->add(toolkit::expanded(text(line, Ds::small(Ds::muted))));
    col->add(keyed("saved-line", std::make_unique<toolkit::Padding>(toolkit::Insets{12, 0, 12, 0}, std::move(r)), {}, line));
  }
  toolkit::Decoration d = toolkit::Decoration::filled(kHomeBackground);
  auto box = std::make_unique<toolkit::BoxView>(d, std::move(col), toolkit::Insets{12, 16, 12, 16});
  box->setFixedSize(kSidebar, std::nullopt);
  return box;
}

ViewPtr HomeView::Builder::placeTitle(const std::string& title, const std::string& subtitle) {
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  HomeState* s = &s_;
  HomeNavigation* nav = &nav_;
  // Without the desk's sidebar the page needs its own way back to the notes.
  if (!tabbed()) {
    auto b = iconButton("back", 0xE138, "Back to My notes", [s, nav] { s->report(nav->goPlace(Place::notes), "Could not open the folder"); }, Ds::ink, 22);
    col->add(std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(), std::move(b)));
  }
  col->add(keyed("title", text(title, sized(Ds::pageTitle(), tabbed() ? 34 : 30)), {}, title));
  if (!subtitle.empty()) {
    col->add(gap(0, 6));
    col->add(text(subtitle, Ds::body(Ds::muted), toolkit::ParagraphStyle{}));
  }
  col->add(gap(0, 16));
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
  line->setFixedSize(std::nullopt, 1);
  col->add(std::move(line));
  col->add(gap(0, 16));
  return col;
}

// Lays the button beside the texts on the desk and below them on the phone, where a row would be
// too narrow. The button may be null for a row that just informs.
ViewPtr HomeView::Builder::settingRow(const std::string& key, const std::string& label, const std::string& value,
                                      ViewPtr button) {
  auto texts = std::make_unique<toolkit::Column>();
  texts->setFillMainAxis(false);
  texts->add(text(label, Ds::bodyStrong()));
  texts->add(gap(0, 2));
  texts->add(text(value, Ds::label(Ds::muted)));
  ViewPtr body;
  if (tabbed()) {
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(toolkit::expanded(std::move(texts)));
    if (button) row->add(std::move(button));
    body = std::move(row);
  } else {
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->add(std::move(texts));
    if (button) {
      col->add(gap(0, 8));
      col->add(std::move(button));
    }
    body = std::move(col);
  }
  auto padded = std::make_unique<toolkit::Padding>(toolkit::Insets{0, 12, 0, 12}, std::move(body));
  // Without a key the row is not recorded. With one, its value becomes the label, so labelOf
  // returns what the row shows.
  if (key.empty()) return padded;
  return keyed(key, std::move(padded), {}, value);
}

ViewPtr HomeView::Builder::settingsPage() {
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->add(placeTitle("Settings", ""));
  // Without a library the path is empty, and the page still builds.
  const fs::path root = s_.library() ? s_.library()->root() : fs::path();
  // Test runs show a fixed path, so their pictures are the same on every machine.
  const std::string shownPath = v_.env_.testRun ? "C:\\Users\\Pupil\\OneDrive\\Vellumor" : root.string();
  HomeState* s = &s_;
  CardActions* actions = &actions_;
  auto show = [actions, root] { actions->showFolder(root); };
  auto button = keyed("Show in folder", std::make_unique<shell::DsButton>("Show in folder", show, shell::DsButtonKind::tonal), show,
                      "Show in folder");
  col->add(settingRow("notes-folder", "Notes folder", shownPath, std::move(button)));
  // The page layout: one endless sheet, or separate pages whose PDF pages can open a margin
  // for notes beside them. The choice is kept with the device's settings.
  const bool sheet = shell::lab()["sheet"];
  HomeView* view = &v_;
  // The setting is changed before the rebuild so that the new page reads it. The device state may
  // be null, and then the choice is not stored. A lab listener may ask for a rebuild as well, but
  // both requests end in one build.
  auto flip = [view, s, sheet] {
    shell::lab().set("sheet", !sheet);
    if (DeviceState* device = s->deviceState()) device->setLabFlag("sheet", !sheet);
    view->rebuild();
  };
  // The button names what a press will do, while the row's value names the present state, so the
  // two differ on purpose.
  const std::string flipLabel = sheet ? "Use separate pages" : "Use one endless sheet";
  auto flipButton = keyed("lab:sheet", std::make_unique<shell::DsButton>(flipLabel, flip, shell::DsButtonKind::tonal), flip,
                          flipLabel);
  col->add(settingRow("page-layout", "Pages",
                      sheet ? "One endless sheet" : "Separate pages, with a margin for notes beside PDF pages",
                      std::move(flipButton)));
  col->add(settingRow("app-version", "Version", std::string("Vellumor ") + shell::kAppVersion, nullptr));
  auto padded = std::make_unique<toolkit::Padding>(pad(), std::move(col));
  return keyed("settings", std::make_unique<toolkit::ScrollView>(std::move(padded)), {});
}

ViewPtr HomeView::Builder::trashPage() {
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->add(placeTitle("Trash", "Deleted notes and subjects stay here for 30 days, then they are removed for good."));
  CardActions* actions = &actions_;
  // No list yet leaves the page with its title alone, which is different from a list that is empty
  // and gets its own sentence.
  if (const auto& entries = nav_.trashEntries()) {
    if (entries->empty()) col->add(text("Nothing in the trash.", Ds::body(Ds::muted)));
    for (const Trashed& e : *entries) {
      std::error_code ec;
      // A note is either a single file or a folder holding vellumor.json; other folders get the
      // folder icon. The error_code overloads turn a failed look at the disk into false instead of
      // an exception.
      const bool isNote = fs::is_regular_file(e.entity, ec) || fs::exists(e.entity / "vellumor.json", ec);
      auto row = std::make_unique<toolkit::Row>();
      row->setCrossAlign(toolkit::CrossAlign::Center);
      row->add(shell::iconView({isNote ? char32_t(0xE34E) : char32_t(0xE25A)}, 22, Ds::muted));
      row->add(gap(14, 0));
      auto texts = std::make_unique<toolkit::Column>();
      texts->setFillMainAxis(false);
      texts->add(text(e.name, Ds::bodyStrong()));
      texts->add(gap(0, 2));
      texts->add(text(trashLine(e.deletedMillis, e.place, now()), Ds::label(Ds::muted)));
      row->add(toolkit::expanded(std::move(texts)));
      row->add(gap(12, 0));
      // Copied for the button, which outlives this loop, while the list may be replaced when the
      // trash is read again.
      const Trashed entry = e;
      auto restore = [actions, entry] { actions->restoreTrashed(entry); };
      row->add(keyed("restore:" + e.name, std::make_unique<shell::DsButton>("Restore", restore, shell::DsButtonKind::tonal),
                     restore, "Restore"));
      col->add(keyed("trashed:" + e.name, std::make_unique<toolkit::Padding>(toolkit::Insets{0, 10, 0, 10}, std::move(row)), {},
                     e.name));
    }
  }
  auto padded = std::make_unique<toolkit::Padding>(pad(), std::move(col));
  return keyed("trash", std::make_unique<toolkit::ScrollView>(std::move(padded)), {});
}

ViewPtr HomeView::Builder::desk() {
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  // Remembered so that rebuildTabs can exchange the strip alone and leave the page, with its
  // scroll position, as it is.
  v_.strip_ = col->add(tabStrip());
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Stretch);
  row->add(sidebar());
  ViewPtr page;
  const Place shown = shownPlace();
  if (shown == Place::trash) page = trashPage();
  else if (shown == Place::settings) page = settingsPage();
  else if (shown == Place::imported && hasOneNote() && v_.oneNote_.panel) page = v_.oneNote_.panel(keySink());
  else if (shown == Place::imported) page = placeTitle("Imported", "");
  else {
    // The 264 wide sidebar is part of the 360. A window narrower than that would give a negative
    // width, so it stops at 0.
    const double width = std::max(0.0, v_.width_ - 360);
    auto body = std::make_unique<toolkit::Column>();
    body->setFillMainAxis(false);
    body->add(head(width));
    body->add(content(width));
    page = notesScroll(std::make_unique<toolkit::Padding>(pad(), std::move(body)));
  }
  row->add(toolkit::expanded(std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white), std::move(page))));
  col->add(toolkit::expanded(std::move(row)));
  return col;
}

ViewPtr HomeView::Builder::phone() {
  const Place shown = shownPlace();
  // These two pages return whole and early. They bring their own back button and have neither the
  // page title nor the floating "New".
  if (shown == Place::trash) return trashPage();
  if (shown == Place::settings) return settingsPage();
  HomeState* s = &s_;
  HomeNavigation* nav = &nav_;
  const auto& trail = nav_.trail();
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Center);
  if (!trail.empty()) {
    // The trail is read at the press, not when the button is made. Keeping one step fewer goes up
    // one level: from three steps to two.
    auto back = iconButton("back", 0xE138, "Back", [s, nav] { s->report(nav->goTo(nav->trail().size() - 1), "Could not open the folder"); }, Ds::ink, 22);
    // A transform moves what is drawn and leaves the row's layout alone, so the title beside it
    // does not follow.
    back->setTransform(toolkit::Matrix4::translation(-12, 0));
    row->add(std::move(back));
  }
  const std::string title = trail.empty() ? "My notes" : trail.back().name;
  row->add(toolkit::expanded(keyed("phone-title", text(title, sized(Ds::pageTitle(), trail.empty() ? 30 : 26)), {}, title)));
  if (trail.empty()) {
    row->add(iconButton("place:trash", 0xE4A6, "Trash", [s, nav] { s->report(nav->goPlace(Place::trash), "Could not open the trash"); }, Ds::muted, 22));
    auto settings = iconButton("place:settings", 0xE272, "Settings", [s, nav] { s->report(nav->goPlace(Place::settings), "Could not open the settings"); }, Ds::muted, 22);
    settings->setTransform(toolkit::Matrix4::translation(8, 0));
    row->add(std::move(settings));
  }
  col->add(std::move(row));
  if (auto sw = spaceSwitcher()) col->add(std::move(sw));
  col->add(gap(0, 16));
  // The 32 are the left and right insets of 16 given to the scrolled page just below; the two must
  // agree.
  col->add(content(std::max(0.0, v_.width_ - 32)));
  auto stack = std::make_unique<toolkit::Stack>();
  stack->setExpand(true);
  // The bottom inset of 112 lets the last tiles scroll clear of the floating button, which takes
  // up 56 + 16 = 72 from the lower edge.
  stack->add(notesScroll(std::make_unique<toolkit::Padding>(toolkit::Insets{16, 8, 16, 112}, std::move(col))));
  // The floating "New".
  auto plus = shell::iconView({0xE3D4}, 26, Ds::white);
  toolkit::Decoration d = toolkit::Decoration::filled(Ds::accent, 28);
  d.shadows = {toolkit::BoxShadow{Color(0x14171A1F), 18, {0, 6}, 0}};
  auto circle = std::make_unique<toolkit::BoxView>(d, std::make_unique<toolkit::Center>(std::move(plus)));
  circle->setFixedSize(56, 56);
  toolkit::BoxView* raw = circle.get();
  HomeView* view = &v_;
  std::weak_ptr<bool> alive = v_.alive_;
  auto holder = std::make_shared<View*>(nullptr);
  auto tap = [view, alive, holder] {
    if (alive.expired()) return;
    Builder(*view).newMenu(*holder);
  };
  auto fab = pressable("New", "New", std::move(circle), tap,
                       [raw](bool h, bool) { raw->setColor(h ? Ds::accentHover : Ds::accent); }, 28, true, 0.97);
  *holder = fab.get();
  stack->add(std::make_unique<toolkit::Positioned>(std::move(fab), std::nullopt, std::nullopt, 16, 16));
  return stack;
}

ViewPtr HomeView::Builder::build() {
  // These entries point into the previous tree, so they are dropped before a new one is made.
  // HomeView::build has read the scroll offset by then.
  v_.keys_.clear();
  v_.delays_.clear();
  v_.strip_ = nullptr;
  v_.scroll_ = nullptr;
  // Before a folder has been read there is only the background. content and grid dereference the
  // listing without a test and rely on this return.
  if (!nav_.listing()) return std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kHomeBackground));
  ViewPtr layout = !designC() ? classic() : tabbed() ? desk() : phone();
  return std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(kHomeBackground), std::move(layout));
}

// ---------------------------------------------------------------------------------------------

HomeView::HomeView(HomeState& state, HomeEnv env)
    : state_(state),
      nav_(state.navigation()),
      sessions_(state.sessions()),
      tabs_(state.tabs()),
      actions_(state.actions()),
      env_(std::move(env)),
      alive_(std::make_shared<bool>(true)) {
  setFocusable(true);
  // The lab chooses the design only when the environment gives no rule of its own, as designC
  // shows, so it is listened to just then.
  if (!env_.designC) labListener_ = shell::lab().addListener([this] { rebuild(); });
}

// The observer and the listeners call back into this object, so they are removed while it is still
// whole. Releasing alive_ then turns open menus, dialogs and delayed callbacks into no-ops.
HomeView::~HomeView() {
  if (downObserver_ >= 0) toolkit::Host::instance().removeObserver(downObserver_);
  if (labListener_ >= 0) shell::lab().removeListener(labListener_);
  setUpdates(nullptr);
  alive_.reset();
}

void HomeView::setUpdates(shell::UpdateState* updates) {
  // The old listener has to leave the old object before the pointer is replaced, as its number
  // means nothing to the next one. Passing null just detaches.
  if (env_.updates && updatesListener_ >= 0) env_.updates->removeListener(updatesListener_);
  updatesListener_ = -1;
  env_.updates = updates;
  if (updates) updatesListener_ = updates->addListener([this] { rebuild(); });
  rebuild();
}

void HomeView::setOneNote(HomeOneNote oneNote) {
  oneNote_ = std::move(oneNote);
  // New hooks get their own first call: the next build with a library open runs booted once for
  // them.
  oneNoteBooted_ = false;
  rebuild();
}

void HomeView::goPlace(Place place) {
  state_.report(nav_.goPlace(place), place == Place::trash ? "Could not open the trash" : "Could not open the folder");
  // Runs after the move has been requested, and not without a library, since the hook would have
  // no notes to work with.
  if (place == Place::imported && state_.library() && oneNote_.entered) oneNote_.entered();
}

void HomeView::fromOneNote() {
  // A missing hook counts as unavailable, so the command does nothing unless the import says it
  // can run.
  if (!oneNote_.available || !oneNote_.available()) return;
  // The desk shows the notebooks in their place; the phone layout chooses in a dialog.
  if (tabbed()) goPlace(Place::imported);
  else if (oneNote_.choose) oneNote_.choose();
}

// A rule from the environment goes first; the lab setting is the fallback.
bool HomeView::designC() const { return env_.designC ? env_.designC() : shell::lab().designC(); }

void HomeView::rebuildTabs() {
  // Only the desk shows tabs; a full rebuild on its way makes them anyway.
  if (dirty_ || !strip_ || !strip_->parent()) return;
  // The new strip must take the old one's slot, so its index is found before the removal.
  // Appending it would put it below the page.
  View* parent = strip_->parent();
  std::size_t index = 0;
  while (index < parent->childCount() && parent->childAt(index) != strip_) ++index;
  // Done while the strip is still whole: the ancestor test needs its views, and entries left
  // behind would point to views that go away.
  std::erase_if(keys_, [this](const auto& k) { return k.second.view && strip_->isAncestorOf(k.second.view); });
  // The strip is handed to the host rather than destroyed here, because the press on one of its
  // close buttons may still be running.
  toolkit::Host::instance().retire(parent->removeChild(strip_));
  Builder b(*this);
  strip_ = parent->insertChild(index, b.strip());
  markNeedsLayout();
  markNeedsPaint();
}

// Builds nothing itself, so it may be called from a handler or several times in a row; the next
// layout makes one build of it.
void HomeView::rebuild() {
  dirty_ = true;
  markNeedsLayout();
  markNeedsPaint();
}

void HomeView::build() {
  // Before the tree, so what the hook changes shows in this build.
  if (!oneNoteBooted_ && state_.library() && oneNote_.booted) {
    // Set before the call, so a build that comes about while the hook runs does not call it a
    // second time.
    oneNoteBooted_ = true;
    oneNote_.booted();
  }
  std::string key;
  // Place and folder together name the page. The scroll offset is carried over only when this is
  // unchanged, so another folder starts at the top.
  if (nav_.listing()) key = std::to_string(static_cast<int>(nav_.place())) + "|" + nav_.here().string();
  double keep = 0;
  // Has to happen before the old views are removed below, since the offset lives in the scroll
  // view.
  if (scroll_ && key == scrollKey_) keep = static_cast<toolkit::ScrollView*>(scroll_)->offset().y;
  scrollKey_ = key;
  // The classic page of another folder passes out while the new one comes in.
  outgoing_.reset();
  // Applies when a classic page is still attached and its folder is no longer the one shown.
  // Taking it out here keeps the loop below from retiring it with the rest.
  if (classicPage_ && nav_.listing() && !designC() && nav_.here().string() != classicKey_ && classicPage_->parent())
    outgoing_ = classicPage_->parent()->removeChild(classicPage_);
  classicPage_ = nullptr;
  // Old views may be inside their own handlers: they go at the next frame.
  while (childCount()) {
    auto old = removeChild(childAt(0));
    toolkit::Host::instance().retire(std::move(old));
  }
  // Raised before the new tree is made: its tiles capture the new number, while waiting callbacks
  // of older tiles no longer match and add nothing.
  ++generation_;
  Builder b(*this);
  addChild(b.build());
  // The new scroll view has not been laid out and has no range yet, so the offset is only noted
  // here and applied in onLayout.
  if (scroll_ && keep > 0) scrollY_ = keep;
  else scrollY_ = 0;
  builtTabbed_ = tabbed();
  builtWidth_ = width_;
  dirty_ = false;
  if (!delays_.empty()) nav_.staggerDone();
}

toolkit::Size HomeView::onLayout(const toolkit::Constraints& c) {
  // Called on each layout so that the press observer is put back if the host has lost it;
  // otherwise it returns at once.
  watchPresses();
  const toolkit::Size s = c.biggest();
  // Must be set before build, which derives the page and grid widths from it.
  width_ = s.width;
  height_ = s.height;
  // The head's buttons and the grid follow the width, so any change of width rebuilds.
  if (dirty_ || builtWidth_ != width_) build();
  for (const auto& child : children()) {
    child->layout(toolkit::Constraints::tight(s));
    child->setPosition({0, 0});
  }
  // Applied after the children have their sizes. Clearing it keeps later layouts from pulling the
  // reader back to the old offset.
  if (scroll_ && scrollY_ > 0) {
    static_cast<toolkit::ScrollView*>(scroll_)->scrollTo({0, scrollY_});
    scrollY_ = 0;
  }
  return s;
}

void HomeView::onPaint(toolkit::Canvas& canvas) { canvas.drawRect(bounds(), toolkit::Paint::fill(kHomeBackground)); }

// Cards and buttons take their presses before they bubble here, so the frame watches every
// press on the way in instead.
void HomeView::watchPresses() {
  toolkit::Host& host = toolkit::Host::instance();
  // A number alone is not proof of a live observer, so the host is asked too. Adding one blindly
  // would give several observers that each record a press.
  if (downObserver_ >= 0 && host.hasObserver(downObserver_)) return;
  downObserver_ = host.addPointerObserver([this](const toolkit::PointerEvent& e) {
    if (e.phase != toolkit::PointerPhase::Down) return;
    // The observer hears presses for the whole host. They count only while this screen is part of
    // the root on show and the press lies within its bounds.
    if (root() != toolkit::Host::instance().root()) return;
    if (!rectToRoot(bounds()).contains(e.position)) return;
    lastDown_ = e.position;
  });
}

bool HomeView::onPointer(const toolkit::PointerEvent& e) {
  // The position arrives in this view's coordinates and is converted, so lastDown_ is in root
  // coordinates here as in the observer.
  if (e.phase == toolkit::PointerPhase::Down) lastDown_ = toRoot(e.position);
  return false;
}

bool HomeView::onKey(const toolkit::KeyEvent& e) {
  // Passes on what back reports: Escape at the top of My notes is left for others to handle.
  if (e.phase == toolkit::KeyPhase::Down && e.keyval == toolkit::keys::kEscape) return back();
  return false;
}

bool HomeView::back() {
  if (nav_.trail().empty() && nav_.place() == Place::notes) return false;
  // With a trail, or in My notes, it goes up one step; from the top of another place it returns to
  // My notes. The test above has excluded an empty trail in My notes, so size - 1 cannot wrap
  // below zero.
  const bool up = nav_.place() == Place::notes || !nav_.trail().empty();
  state_.report(up ? nav_.goTo(nav_.trail().size() - 1) : nav_.goPlace(Place::notes), "Could not open the folder");
  return true;
}

// The pointer is good until the next build or tab change replaces the view. An unknown key and an
// entry without a view both give null.
toolkit::View* HomeView::find(const std::string& key) const {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : it->second.view;
}

bool HomeView::tap(const std::string& key) {
  auto it = keys_.find(key);
  if (it == keys_.end() || !it->second.tap) return false;
  // Copied because the action may rebuild the tabs, which erases entries of keys_, possibly the
  // very one that is running.
  auto fn = it->second.tap;
  fn();
  return true;
}

std::vector<std::string> HomeView::keys() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : keys_) out.push_back(k);
  return out;
}

std::string HomeView::labelOf(const std::string& key) const {
  auto it = keys_.find(key);
  return it == keys_.end() ? std::string() : it->second.label;
}

// ---- prompts ----

void HomeView::runPrompting(std::function<void()> step, PromptLayer lend) {
  auto saved = relay_.lend;
  // Lends a layer to prompts opened during this step. relayed copies it for the later answer, so
  // restoring the old value afterwards does not affect a dialog already open.
  relay_.lend = std::move(lend);
  run(std::move(step));
  relay_.lend = saved;
}

// Starts an action that may ask something. The action runs at once and must stop when a prompt
// returns nothing; the stored copy is what the dialog calls again with the answer.
void HomeView::run(std::function<void()> action, toolkit::View* anchor) {
  Relay saved = relay_;
  relay_.retry = action;
  relay_.anchor = anchor;
  action();
  // The former values come back so that a run inside another run leaves the outer action with its
  // own retry and anchor.
  relay_.retry = saved.retry;
  relay_.anchor = saved.anchor;
  // An answer that no prompt took is dropped, so it cannot be used for a later, unrelated
  // question.
  relay_.answer.reset();
}

// Turns a dialog that ends later into a return value. The first call shows it and returns nullopt,
// which ends the action. When the user answers, the callback stores the answer and runs the action
// again from its start, and this time the same call returns it. Whatever an action does before its
// prompt therefore happens twice.
template <class T>
std::optional<T> HomeView::relayed(const std::string& kind, std::any request,
                                   std::function<void(std::function<void(std::optional<T>)>)> show) {
  if (relay_.answer) {
    std::any a = std::move(*relay_.answer);
    // Cleared as it is taken, so one answer serves one call. An answer of another type is treated
    // like a cancelled dialog.
    relay_.answer.reset();
    if (const T* v = std::any_cast<T>(&a)) return *v;
    return std::nullopt;
  }
  // A test's answer comes back directly, without a dialog or a second run. No answer, an empty one
  // and a wrong type all mean cancelled.
  if (answerPrompt) {
    auto a = answerPrompt(kind, request);
    if (!a || !a->has_value()) return std::nullopt;
    if (const T* v = std::any_cast<T>(&*a)) return *v;
    return std::nullopt;
  }
  if (!relay_.retry) return std::nullopt;  // not started from this screen: nothing to answer with
  // Copied now, because run puts the old values back as soon as the action returns, long before
  // the dialog is answered.
  auto retry = relay_.retry;
  auto anchor = relay_.anchor;
  auto lend = relay_.lend;
  std::weak_ptr<bool> alive = alive_;
  show([this, alive, retry, anchor, lend](std::optional<T> answer) {
    // Cancelling does not run the action again, so it simply ends where it stopped. The alive test
    // guards the use of this in the lines below.
    if (alive.expired() || !answer) return;
    // The relay is set up as it was when the question was asked and put back afterwards, so an
    // action under way is not disturbed.
    Relay saved = relay_;
    relay_.retry = retry;
    relay_.anchor = anchor;
    relay_.lend = lend;
    relay_.answer = std::any(*answer);
    retry();
    relay_ = saved;
  });
  return std::nullopt;
}

std::optional<std::string> HomeView::ask(const AskRequest& r) {
  // An anchor is used only if the request wants one and the action was started with one. Otherwise
  // this view stands in and the prompt is told that it has no anchor.
  View* anchor = r.anchored ? relay_.anchor : nullptr;
  return relayed<std::string>("ask", r, [this, r, anchor](std::function<void(std::optional<std::string>)> done) {
    showNamePrompt(anchor ? anchor : this, r, anchor != nullptr, std::move(done));
  });
}

std::optional<fs::path> HomeView::chooseFolder(const std::string& title, const std::vector<FolderChoice>& rows) {
  // rows doubles as the request handed to a test's answer hook, so a test can pick from the same
  // choices the dialog would list.
  return relayed<fs::path>("folder", rows, [this, title, rows, lend = relay_.lend](std::function<void(std::optional<fs::path>)> done) {
    if (!lend) {
      showFolderChooser(this, title, rows, std::move(done));
      return;
    }
    // Asked for by a view over this screen: the chooser opens above that view.
    auto layer = lend();
    // The borrowed layer is given back before done runs, because done may run the action again and
    // that may need the layer. It is also given back when the chooser is cancelled.
    std::function<void()> release = std::move(layer.second);
    showFolderChooser(layer.first, title, rows, [release, done](std::optional<fs::path> a) {
      release();
      done(std::move(a));
    });
  });
}

std::optional<std::int64_t> HomeView::pickColour(std::optional<std::int64_t> present) {
  // The present colour may be missing; the chooser then starts without one. A nullopt result means
  // no new choice, not a wish to remove the colour.
  return relayed<std::int64_t>("colour", present, [this, present](std::function<void(std::optional<std::int64_t>)> done) {
    showColourChooser(this, present, std::move(done));
  });
}

std::optional<fs::path> HomeView::pickPdf() {
  // The chooser needs neither this view nor a request, so both are left out. relayed still guards
  // the answer against a screen that has gone.
  return relayed<fs::path>("pdf", std::any(), [](std::function<void(std::optional<fs::path>)> done) {
    choosePdfFile(std::move(done));
  });
}

}  // namespace vellumor::library
