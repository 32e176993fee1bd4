// The classic home layout, shown while the lab's design flag is off: a header with the logo or
// the row of places, the page title and the space switcher, then the scrolling content of
// continue card, sections of folder and note cards, the empty state and the version line.
// Entering or leaving a folder slides the old content out and the new one in.
#include <algorithm>
#include <cmath>

#include "detail/home_builder.h"
#include "library/card_covers.h"
#include "library/pdf_covers.h"
#include "shell/app_version.h"
#include "shell/brand_mark.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/os_adapters.h"
#include "shell/update_card.h"
#include "shell/updater.h"
#include "toolkit/animation.h"
#include "toolkit/drag_drop.h"
#include "toolkit/host.h"

namespace vellumor::library {

namespace {

// Note and folder cards both give 64 of this height to the text foot and the remaining 128 to the
// cover, so a new value here changes the cover and leaves the foot as it is.
constexpr double kCardHeight = 192;
constexpr double kContinueHeight = 152;
// Equal to the upper limit that cardColumns clamps to. classicBody sizes its cards from that clamp
// while Capped sizes the box around them, so the two numbers have to change together or the rows
// no longer fill the box.
constexpr double kMaxWidth = 1120;

// Centres its child in a box at most `max` wide.
class Capped : public View {
 public:
  Capped(double max, ViewPtr child) : max_(max) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    addChild(std::move(child));
  }

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    // Without a bounded width the box takes `max_` itself. With 1400 on offer and a limit of 1120
    // the child is laid out at exactly 1120 and placed at x = 140, while the box still reports the
    // full 1400.
    const double w = c.hasBoundedWidth() ? c.maxWidth : max_;
    const double inner = std::min(w, max_);
    const toolkit::Size s = childAt(0)->layout({inner, inner, 0, c.maxHeight});
    childAt(0)->setPosition({(w - inner) / 2, 0});
    return c.constrain({w, s.height});
  }

 private:
  double max_;
};

// The horizontal shared-axis passage between two folders' contents: the old one slides away
// and fades out, the new one slides in from the other side and fades in.
class AxisSwitch : public View {
 public:
  static constexpr double kSeconds = 0.24;
  static constexpr double kShift = 30;

  // The outgoing content stops taking input at once, since its folder has already been left.
  // step(0) runs before the ticker starts, so that the incoming content begins shifted and fully
  // transparent instead of showing in place first.
  AxisSwitch(ViewPtr outgoing, ViewPtr incoming, bool backwards) : backwards_(backwards) {
    setHitTestMode(toolkit::HitTestMode::ChildrenOnly);
    outgoing->setHitTestMode(toolkit::HitTestMode::None);
    outgoing_ = add(std::move(outgoing));
    incoming_ = add(std::move(incoming));
    ticker_ = std::make_unique<toolkit::Ticker>([this](double t) { step(t); });
    step(0);
    ticker_->start();
  }

 protected:
  // Both contents get the whole area and lie over each other. This relies on bounded constraints,
  // which classic() provides by putting the page in an expanded slot.
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    const toolkit::Size s = c.biggest();
    for (const auto& child : children()) child->layout(toolkit::Constraints::tight(s));
    place();
    return s;
  }

 private:
  void step(double elapsed) {
    t_ = std::clamp(elapsed / kSeconds, 0.0, 1.0);
    // The test on `outgoing_` makes the ending run once. The old content is handed to the host
    // instead of being destroyed in the middle of a tick, and the pointer is cleared before
    // place() runs, which would otherwise move a view that is no longer a child.
    if (t_ >= 1 && outgoing_) {
      ticker_->stop();
      toolkit::Host::instance().retire(removeChild(outgoing_));
      outgoing_ = nullptr;
    }
    place();
    markNeedsPaint();
  }
  void place() {
    const double dir = backwards_ ? -1 : 1;
    // Movement follows a cubic ease-out, but the fades use the plain `t_` and do not overlap: the
    // old content is gone at 0.35 and only then does the new one appear. Halfway, `eased` is
    // 0.875, so going forwards the old content stands at -26.25 with opacity 0 and the new one at
    // 3.75 with opacity of about 0.23.
    const double eased = 1 - std::pow(1 - t_, 3);
    if (outgoing_) {
      outgoing_->setPosition({-dir * kShift * eased, 0});
      outgoing_->setOpacity(std::clamp(1 - t_ / 0.35, 0.0, 1.0));
    }
    incoming_->setPosition({dir * kShift * (1 - eased), 0});
    incoming_->setOpacity(std::clamp((t_ - 0.35) / 0.65, 0.0, 1.0));
  }

  // Mirrors both movements, so that going back slides the contents the opposite way from entering
  // a folder.
  bool backwards_;
  double t_ = 0;
  // Plain pointers to children that this view owns. `outgoing_` becomes null when the passage
  // ends, while `incoming_` stays set for the life of the view.
  View* outgoing_ = nullptr;
  View* incoming_ = nullptr;
  std::unique_ptr<toolkit::Ticker> ticker_;
};

// One entry of a card's menu.
shell::DsMenuItem<std::string> entry(const char* value, const char* label, char32_t glyph, bool danger = false) {
  shell::DsMenuItem<std::string> e;
  e.value = value;
  e.label = label;
  e.icon = Icon{glyph};
  e.danger = danger;
  return e;
}

// A block of colour with a painter over it (the note card's ruled paper).
ViewPtr ruled(Color colour, ViewPtr child) {
  // The painter runs long after this function has returned, so it keeps its own copy of the
  // colour.
  return std::make_unique<Painted>(
      [colour](toolkit::Canvas& canvas, toolkit::Size size) { paintRuledPaper(canvas, size, colour); }, std::move(child));
}

// What a note card shows of its note: the PDF page's cover, else the first line on ruled paper in
// the note's colour, `lines` lines at most in the `style` text, `pad` above and below.
ViewPtr noteSheet(PdfCovers* covers, const NoteInfo& note, Color colour, int lines,
                  toolkit::TextStyle (*style)(std::optional<Color>), double pad) {
  // A PDF note falls through to the ruled paper when there is no cover store to draw its page
  // from.
  if (note.pdfPath && covers)
    return std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white),
                                              std::make_unique<PdfCoverView>(*covers, *note.pdfPath, note.pdfIndex));
  toolkit::ParagraphStyle para;
  para.maxLines = lines;
  para.ellipsis = true;
  // 20 px lines, so each line of the snippet stands on a rule.
  toolkit::TextStyle ink = style(Ds::ink);
  // The line height is a multiple of the text size, so dividing by the size gives 20 px whatever
  // style is passed in: a size of 16 gives 1.25.
  ink.lineHeight = 20 / ink.size;
  auto line = note.firstLine.empty() ? text("Nothing written yet", style(Ds::muted)) : snippet(note.firstLine, ink, para);
  // The side insets come from `pad`, while the top is fixed at 20, one line step, to keep the
  // first line in register with the rules.
  return ruled(colour, std::make_unique<toolkit::Padding>(toolkit::Insets{pad, 20, pad, 0}, std::move(line)));
}

}  // namespace

bool HomeView::Builder::designC() const { return v_.designC(); }

ViewPtr HomeView::Builder::part(const std::string& title, int count) {
  auto row = std::make_unique<toolkit::Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(toolkit::CrossAlign::End);  // the count stands on the title's line
  row->add(text(title, Ds::title()));
  row->add(gap(8, 0));
  row->add(text(std::to_string(count), Ds::label(Ds::muted)));
  return row;
}

ViewPtr HomeView::Builder::cardMenu(const std::string& key, std::vector<shell::DsMenuItem<std::string>> entries,
                                    std::function<void(const std::string&)> act) {
  // The button needs `open` when it is constructed, and `open` needs the button as the menu's
  // anchor. The shared holder breaks that circle: it starts null and is filled as soon as the
  // button exists.
  auto holder = std::make_shared<View*>(nullptr);
  std::weak_ptr<bool> alive = v_.alive_;
  HomeView* view = &v_;
  auto open = [holder, entries, act, alive, view] {
    if (!*holder || alive.expired()) return;
    // The menu may still be up when the home view goes away, so the alive mark is tested again
    // when the answer arrives. Closing the menu without a choice gives no value and does nothing.
    shell::showDsMenu<std::string>(*holder, entries, [act, alive, view](std::optional<std::string> chosen) {
      if (alive.expired() || !chosen) return;
      view->run([act, c = *chosen] { act(c); });
    });
  };
  auto button = std::make_unique<shell::DsIconButton>(Icon{0xE1FE, IconFamily::Bold}, "More", open, Ds::ink, 18);
  *holder = button.get();
  // The same `open` is registered under the key, so triggering the key does what a tap on the
  // button does.
  return keyed(key, std::move(button), open, "More");
}

ViewPtr HomeView::Builder::noteCard(const NoteInfo& note, double width) {
  const Color c(static_cast<std::uint32_t>(nav_.colourOf(note.title)));
  const double cover = kCardHeight - 64;
  ViewPtr sheet = noteSheet(v_.env_.covers, note, c, 3, Ds::body, 14);
  auto block = std::make_unique<toolkit::Stack>();
  block->setExpand(true);
  block->add(std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::tint(c, 0.12)),
                                                std::make_unique<toolkit::Padding>(toolkit::Insets{12, 12, 12, 0}, std::move(sheet))));
  auto bar = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(c));
  // A 4 px strip in the undiluted colour along the top edge of the cover, pinned to both sides so
  // that it follows the card's width.
  block->add(std::make_unique<toolkit::Positioned>(std::move(bar), 0.0, 0.0, 0.0, std::nullopt, std::nullopt, 4.0));
  NoteSessions* sessions = &sessions_;
  CardActions* actions = &actions_;
  // The callbacks below run after this call has ended, so they hold copies of the path and title
  // instead of the `note` reference into the listing.
  const fs::path entity = note.entity;
  const std::string title = note.title;
  block->add(std::make_unique<toolkit::Positioned>(
      cardMenu("menu:" + note.title,
               {entry("rename", "Rename", 0xE3B4), entry("move", "Move to…", 0xE026), entry("delete", "Delete", 0xE4A6, true)},
               [actions, entity, title](const std::string& v) {
                 // The last branch deletes, so every value other than the two tested ends there. A
                 // new menu entry needs its own test above it, and the same goes for the folder
                 // card's menu.
                 if (v == "rename") actions->rename(entity, title);
                 else if (v == "move") actions->moveTo(entity);
                 else actions->deleteItem(entity, title);
               }),
      std::nullopt, 4.0, 4.0));
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->add(std::make_unique<toolkit::SizedBox>(std::nullopt, cover, std::move(block)));
  auto foot = std::make_unique<toolkit::Column>();
  foot->setFillMainAxis(false);
  foot->setCrossAlign(toolkit::CrossAlign::Stretch);
  foot->add(text(note.title, Ds::bodyStrong(Ds::ink)));
  foot->add(gap(0, 4));
  auto meta = std::make_unique<toolkit::Row>();
  // The page count keeps its expanded slot even when it is empty, which holds the time at the
  // right edge for a note with no known pages.
  meta->add(toolkit::expanded(text(note.pages >= 1 ? countText(note.pages, "page") : std::string(), Ds::small(Ds::muted))));
  meta->add(text(timeAgo(note.modified, now()), Ds::small(Ds::muted)));
  foot->add(std::move(meta));
  col->add(std::make_unique<toolkit::Padding>(toolkit::Insets{14, 10, 14, 0}, std::move(foot)));
  auto frame = std::make_unique<shell::CardFrame>(width, kCardHeight, false, std::move(col));
  // Taken before the frame is moved into the card. The hover callback may use it because the card
  // that calls it also owns the frame.
  shell::CardFrame* raw = frame.get();
  auto card = pressable("note:" + note.title, note.title, std::move(frame), [sessions, entity] { sessions->open(entity); },
                        [raw](bool hovered, bool) { raw->setRaised(hovered); }, 12, true, 0.98);
  return draggable(entity, note.title, 0xE34E, std::move(card));
}

ViewPtr HomeView::Builder::folderCard(const FolderInfo& folder, double width) {
  // A colour chosen for the folder wins; otherwise one is looked up from its name.
  const Color c = folder.colour ? Color(static_cast<std::uint32_t>(*folder.colour))
                                : Color(static_cast<std::uint32_t>(nav_.colourOf(folder.name)));
  HomeState* s = &s_;
  HomeNavigation* nav = &nav_;
  CardActions* actions = &actions_;
  // The menu works on a copy with the resolved colour filled in, so the colour picker receives the
  // colour on screen even when the folder has none stored. Opening the folder uses the untouched
  // `f` further down, which leaves an unset colour unset.
  FolderInfo shown = folder;
  shown.colour = static_cast<std::int64_t>(c.argb);
  auto menu = cardMenu("menu:" + folder.name,
                       {entry("rename", "Rename", 0xE3B4),
                        entry("colour", "Colour", 0xE6C8),
                        entry("move", "Move to…", 0xE026),
                        entry("delete", "Delete", 0xE4A6, true)},
                       [actions, shown](const std::string& v) {
                         if (v == "rename") actions->rename(shown.dir, shown.name);
                         else if (v == "colour") actions->pickColour(shown);
                         else if (v == "move") actions->moveTo(shown.dir);
                         else actions->deleteItem(shown.dir, shown.name);
                       });
  auto overlay = std::make_unique<toolkit::Stack>();
  overlay->setExpand(true);
  overlay->add(std::make_unique<toolkit::Positioned>(std::move(menu), std::nullopt, 4.0, 4.0));
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->add(std::make_unique<shell::SubjectCover>(folder.name, c, kCardHeight - 64, std::move(overlay),
                                                 coverPattern(folder.name, c), subjectGlyph(folder.name)));
  auto foot = std::make_unique<toolkit::Column>();
  foot->setFillMainAxis(false);
  foot->setCrossAlign(toolkit::CrossAlign::Stretch);
  foot->add(text(folder.name, Ds::bodyStrong(Ds::ink)));
  foot->add(gap(0, 4));
  // Used twice, in the foot and in the card's label, so what is read out matches what is shown.
  const std::string counts = folderCounts(folder.folders, folder.notes);
  foot->add(text(counts, Ds::small(Ds::muted)));
  col->add(std::make_unique<toolkit::Padding>(toolkit::Insets{14, 10, 14, 0}, std::move(foot)));
  auto frame = std::make_unique<shell::CardFrame>(width, kCardHeight, false, std::move(col));
  shell::CardFrame* raw = frame.get();
  const FolderInfo f = folder;
  auto card = pressable("folder:" + folder.name, folder.name + ", " + counts, std::move(frame), [s, nav, f] { s->report(nav->enter(f), "Could not open the folder"); },
                        [raw](bool hovered, bool) { raw->setRaised(hovered); }, 12, true, 0.98);
  return folderDrop(folder, std::move(card));
}

ViewPtr HomeView::Builder::continueCard(const LatestNote& latest, double width) {
  const NoteInfo& note = latest.note;
  // The colour comes from the outermost folder on the note's path, or from the title when the note
  // lies in no folder. For a note in Maths › Algebra it starts as the automatic colour of "Maths",
  // and the loop replaces it if the listing holds a "Maths" with its own colour. That works
  // because classicBody builds this card only at the top level, where the listing contains the
  // outermost folders.
  Color c = autoColour(latest.folders.empty() ? note.title : latest.folders.front());
  if (!latest.folders.empty())
    for (const FolderInfo& f : nav_.listing()->folders)
      if (f.name == latest.folders.front() && f.colour) c = Color(static_cast<std::uint32_t>(*f.colour));
  // From 560 upwards the card has a 216 wide cover and the "Continue writing" pill; below that the
  // cover shrinks to 120 and the pill is left out to make room for the title. The whole card can
  // be pressed, so no action is lost with the pill.
  const bool wide = width >= 560;
  ViewPtr sheet = noteSheet(v_.env_.covers, note, c, 5, Ds::small, 10);
  toolkit::Decoration paper = toolkit::Decoration::filled(Ds::white, 8);
  paper.shadows = {toolkit::BoxShadow{Color(0x14171A1F), 8, {0, 2}, 0}};
  auto sheetBox = std::make_unique<toolkit::BoxView>(paper, std::move(sheet));
  sheetBox->setClipToRadius(true);
  toolkit::BoxView* sheetRaw = sheetBox.get();
  auto block = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::tint(c, 0.16)),
                                                  std::make_unique<toolkit::Padding>(toolkit::Insets{16, 16, 16, 0}, std::move(sheetBox)));
  block->setFixedSize(wide ? 216 : 120, std::nullopt);
  auto row = std::make_unique<toolkit::Row>();
  row->setCrossAlign(toolkit::CrossAlign::Stretch);
  row->add(std::move(block));
  auto mid = std::make_unique<toolkit::Column>();
  mid->setMainAlign(toolkit::MainAlign::Center);
  mid->setCrossAlign(toolkit::CrossAlign::Stretch);
  toolkit::ParagraphStyle two;
  two.maxLines = 2;
  two.ellipsis = true;
  mid->add(text(note.title, Ds::heading(), two));
  mid->add(gap(0, 6));
  std::string where;
  // The separator goes before each name but the first, giving "Maths › Algebra". The edit time
  // follows after a comma, or stands alone for a note outside any folder.
  for (const std::string& f : latest.folders) where += (where.empty() ? "" : " › ") + f;
  const std::string edited = "Edited " + timeAgo(note.modified, now());
  mid->add(text(where.empty() ? edited : where + ", " + edited, Ds::label(Ds::muted)));
  row->add(toolkit::expanded(std::make_unique<toolkit::Padding>(toolkit::Insets{20, 0, 20, 0}, std::move(mid))));
  if (wide) {
    auto pill = std::make_unique<toolkit::Row>();
    pill->setFillMainAxis(false);
    pill->setCrossAlign(toolkit::CrossAlign::Center);
    pill->add(text("Continue writing", Ds::control(Ds::white)));
    pill->add(gap(8, 0));
    pill->add(shell::iconView({0xE13A, IconFamily::Bold}, 14, Ds::white));
    auto pillBox = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::accent, 20), std::move(pill),
                                                      toolkit::Insets{16, 10, 16, 10});
    row->add(std::make_unique<toolkit::Center>(std::move(pillBox)));
    row->add(gap(20, 0));
  }
  auto frame = std::make_unique<shell::CardFrame>(width, kContinueHeight, false, std::move(row));
  shell::CardFrame* raw = frame.get();
  NoteSessions* sessions = &sessions_;
  const fs::path entity = note.entity;
  // The card's colour travels with the request to open the note, unlike in noteCard, which opens
  // without options.
  const std::int64_t accent = static_cast<std::int64_t>(c.argb);
  // On hover the frame is raised and the sheet moves up by 3. Both pointers were taken before
  // their views were moved into the card, which keeps them alive for as long as it can call this.
  auto look = [raw, sheetRaw](bool hovered, bool) {
    raw->setRaised(hovered);
    sheetRaw->setTransform(toolkit::Matrix4::translation(0, hovered ? -3 : 0));
  };
  return pressable("continue", "Continue " + note.title, std::move(frame),
                   [sessions, entity, accent] {
                     HomeState::OpenOptions o;
                     o.accent = accent;
                     sessions->open(entity, o);
                   },
                   look, 12, true, 0.98);
}

ViewPtr HomeView::Builder::version() {
  auto line = text(std::string("Vellumor ") + shell::kAppVersion, Ds::small(Ds::muted));
  line->setOpacity(0.7);
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Center);
  col->add(gap(0, 48));
  col->add(keyed("app-version", std::move(line), {}, std::string("Vellumor ") + shell::kAppVersion));
  return col;
}

ViewPtr HomeView::Builder::classicBody(double width) {
  // `width` is the page's inner width and may exceed the 1120 cap. From here on the clamped
  // `k.width` is what counts.
  const CardColumns k = cardColumns(width);
  const double w = k.width;
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  const bool top = nav_.trail().empty();
  // Notices.
  bool notices = false;
  // Puts a gap before every notice but the first. `notices` also decides on the space below the
  // group, so a page without notices starts directly with its content.
  auto notice = [&](ViewPtr v) {
    if (notices) col->add(gap(0, k.gap));
    col->add(std::move(v));
    notices = true;
  };
  if (v_.env_.updates && v_.env_.updates->notice() && top)
    notice(keyed(shell::UpdateCard::kKey,
                 std::make_unique<toolkit::SizedBox>(w, std::nullopt,
                                                     std::make_unique<shell::UpdateCard>(*v_.env_.updates, *v_.env_.updates->notice())),
                 {}));
  // The hook may return null even when it is set, and then neither a card nor its gap is added.
  if (hasOneNote() && top && v_.oneNote_.card)
    if (auto card = v_.oneNote_.card(w, keySink())) notice(std::move(card));
  if (notices) col->add(gap(0, 24));

  const Listing& l = *nav_.listing();
  // An empty place ends here, below any notices, with the version line at every depth. With
  // content the line appears only at the top level.
  if (l.folders.empty() && l.notes.empty()) {
    col->add(emptyState());
    col->add(version());
    return col;
  }
  if (top && nav_.latest()) {
    col->add(staggered(0, continueCard(*nav_.latest(), w)));
    col->add(gap(0, 32));
  }
  const int folders = static_cast<int>(l.folders.size());
  auto wrap = [&] { return std::make_unique<TileWrap>(k.gap, k.gap); };
  auto cards = wrap();
  cards->add(staggered(0, createTile(k.card)));
  // One counter runs through folders and notes, so the staggered entrance carries on across the
  // two sections. Index 0 belongs to the create tile.
  int index = 1;
  for (const FolderInfo& f : l.folders) cards->add(staggered(index++, folderCard(f, k.card)));
  // Headings appear only when both kinds are present. Three folders and five notes give "Subjects
  // 3" over the create tile and folder cards, then "Notes 5" over the notes. With one kind, the
  // create tile and all the cards share a single wrap without headings.
  if (folders > 0 && !l.notes.empty()) {
    col->add(part(top ? "Subjects" : "Topics", folders));
    col->add(gap(0, 12));
    col->add(std::move(cards));
    col->add(gap(0, 32));
    col->add(part("Notes", static_cast<int>(l.notes.size())));
    col->add(gap(0, 12));
    // The first wrap has been moved into the column, so a new one is needed before the loop below
    // adds the notes.
    cards = wrap();
  }
  for (const NoteInfo& n : l.notes) cards->add(staggered(index++, noteCard(n, k.card)));
  col->add(std::move(cards));
  if (top) col->add(version());
  return col;
}

ViewPtr HomeView::Builder::classicPath() {
  HomeState* s = &s_;
  HomeNavigation* nav = &nav_;
  // The trail must not be empty, because the Back target is its size minus one and would wrap
  // round at zero. classicHeader calls this only inside a folder.
  const auto& trail = nav_.trail();
  auto row = std::make_unique<toolkit::Row>();
  row->setFillMainAxis(false);
  row->setCrossAlign(toolkit::CrossAlign::Center);
  auto item = [&](const std::string& key, const std::string& label, ViewPtr face, std::size_t to) {
    return pressable(key, label, std::move(face), [s, nav, to] { s->report(nav->goTo(to), "Could not open the folder"); }, {}, 8, false, 0.98);
  };
  auto crumb = [&](const std::string& key, const std::string& label, std::size_t to) {
    auto t = text(label, Ds::label(Ds::muted));
    // Kept so that hovering can recolour the text in place after it has moved into the pressable.
    toolkit::TextView* raw = t.get();
    shell::DsPressableOptions o;
    o.onTap = [s, nav, to] { s->report(nav->goTo(to), "Could not open the folder"); };
    o.label = label;
    o.focusRadius = 8;
    o.lift = false;
    o.pressScale = 0.98;
    auto p = std::make_unique<shell::DsPressable>(
        std::move(o), std::move(t), [raw](bool hovered, bool) { raw->setStyle(Ds::label(hovered ? Ds::accent : Ds::muted)); });
    return keyed(key, std::move(p), [s, nav, to] { s->report(nav->goTo(to), "Could not open the folder"); }, label);
  };
  row->add(item("Back", "Back", shell::iconView({0xE138}, 20, Ds::ink), trail.size() - 1));
  row->add(gap(12, 0));
  row->add(crumb("path:0", "Notes", 0));
  // The target passed to goTo is the number of trail entries to keep. For Maths, Algebra, Week 1
  // the crumbs are "Notes" with 0, "Maths" with 1 and "Algebra" with 2, and Back also uses 2. The
  // last place gets no crumb since it is the page title.
  for (std::size_t i = 0; i + 1 < trail.size(); ++i) {
    auto chevron = shell::iconView({0xE13A, IconFamily::Bold}, 11, Ds::muted);
    chevron->setOpacity(0.6);
    row->add(gap(6, 0));
    row->add(std::move(chevron));
    row->add(gap(6, 0));
    row->add(crumb("path:" + std::to_string(i + 1), trail[i].name, i + 1));
  }
  return row;
}

ViewPtr HomeView::Builder::classicHeader() {
  const auto& trail = nav_.trail();
  auto col = std::make_unique<toolkit::Column>();
  col->setFillMainAxis(false);
  col->setCrossAlign(toolkit::CrossAlign::Start);
  if (trail.empty()) {
    auto row = std::make_unique<toolkit::Row>();
    row->setFillMainAxis(false);
    row->setCrossAlign(toolkit::CrossAlign::Center);
    row->add(std::make_unique<shell::VellumorMark>(30, Ds::accent));
    row->add(gap(8, 0));
    row->add(shell::wordmark());
    HomeView* view = &v_;
    auto openLogo = [view] {
      // The view's own hook takes precedence over the shell's; with neither set, the tap does
      // nothing.
      if (view->env_.openLink) view->env_.openLink(kVideoLink);
      else if (shell::openLink) shell::openLink(kVideoLink);
    };
    col->add(std::make_unique<shell::DsTap>(openLogo, std::move(row), nullptr, 0.98));
    // Registers the action without a view, then points the entry at the tap area, which the column
    // already owns. That area is looked up as the column's last child, so nothing may be added
    // between the two steps.
    keyed("Logo", std::unique_ptr<View>(nullptr), openLogo, "Vellumor");
    v_.keys_["Logo"].view = col->childAt(col->childCount() - 1);
  } else {
    col->add(classicPath());
  }
  col->add(gap(0, 12));
  const std::string title = trail.empty() ? "My notes" : trail.back().name;
  col->add(keyed("title", text(title, Ds::pageTitle()), {}, title));
  if (auto sw = spaceSwitcher()) {
    col->add(gap(0, 4));
    col->add(std::move(sw));
  }
  // The subtitle counts a folder that holds only one kind of item. With both kinds it stays empty,
  // because the section headings in classicBody already carry the counts.
  std::string subtitle;
  if (!trail.empty()) {
    const Listing& l = *nav_.listing();
    if (l.folders.empty() && l.notes.empty()) subtitle = "Nothing here yet";
    else if (l.notes.empty()) subtitle = countText(static_cast<long>(l.folders.size()), "topic");
    else if (l.folders.empty()) subtitle = countText(static_cast<long>(l.notes.size()), "note");
  }
  if (!subtitle.empty()) {
    col->add(gap(0, 4));
    col->add(keyed("subtitle", text(subtitle, Ds::label(Ds::muted)), {}, subtitle));
  }
  return col;
}

ViewPtr HomeView::Builder::classic() {
  const double margin = v_.width_ >= 600 ? 32 : 16;
  // The cards are built with fixed widths, so the width is worked out here instead of at layout:
  // 500 gives margins of 16 and 468 inside. The lower bound keeps a very narrow window from
  // producing a negative width.
  const double inner = std::max(0.0, v_.width_ - 2 * margin);
  auto col = std::make_unique<toolkit::Column>();
  col->setCrossAlign(toolkit::CrossAlign::Stretch);
  col->add(std::make_unique<toolkit::Padding>(toolkit::Insets{margin, 24, margin, 16},
                                              std::make_unique<Capped>(kMaxWidth, classicHeader())));
  auto body = std::make_unique<toolkit::Padding>(toolkit::Insets{margin, 8, margin, 64},
                                                 std::make_unique<Capped>(kMaxWidth, classicBody(inner)));
  auto scroll = notesScroll(std::move(body));
  // A new folder's content passes in over the old one's.
  const std::string key = nav_.here().string();
  ViewPtr page = std::move(scroll);
  // The slide needs an old page, a different place and animations switched on. Rebuilding the same
  // folder therefore swaps the content without movement.
  if (v_.outgoing_ && key != v_.classicKey_ && !Ds::animationsOff())
    page = std::make_unique<AxisSwitch>(std::move(v_.outgoing_), std::move(page), nav_.goingBack());
  // Drops the old page when no slide took it over.
  v_.outgoing_.reset();
  v_.classicKey_ = key;
  // Read before the page moves into the column, which then owns it. During a slide this points to
  // the AxisSwitch and not to the scroll inside it.
  v_.classicPage_ = page.get();
  col->add(toolkit::expanded(std::move(page)));
  return col;
}

}  // namespace vellumor::library
