/*
 * Builds the menu that switches between spaces and semesters, and the two dialogs that make new
 * ones. `switcherRows` decides what the menu lists, and `openSwitcher` turns those rows into views
 * and acts on the one chosen. Popup and dialogs answer with a `std::any`, whose held type tells
 * what was picked; an empty one means nothing was. Their button and row handlers are made before
 * the view they must close exists, so they share a `holder` pointer that is filled in once that
 * view is built.
 */
#include "library/space_switcher.h"

#include <set>

#include "home_navigation.h"
#include "library/card_covers.h"
#include "shell/themed_field.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_menu.h"
#include "shell/ds_popup_host.h"
#include "shell/ds_pressable.h"
#include "toolkit/navigator.h"
#include "toolkit/text_field.h"
#include "toolkit/views.h"

namespace vellumor::library {

using shell::Ds;
using shell::Icon;
using shell::IconFamily;
using toolkit::View;
using ViewPtr = std::unique_ptr<View>;

namespace {

// Tries the popup that holds the view first and pops the navigator only when there is none to
// close. The result is moved only in that second step, since the first may have refused it.
void close(View* v, std::any result) {
  if (shell::closeDsPopup(v, result)) return;
  if (auto* nav = toolkit::Navigator::of(v)) nav->pop(std::move(result));
}

ViewPtr gap(double w, double h) { return std::make_unique<toolkit::SizedBox>(w, h); }

// With `one` set, text that is too long is cut to a single line with an ellipsis; the longer
// explanations pass false so that they can wrap.
ViewPtr text(const std::string& s, const toolkit::TextStyle& style, bool one = true) {
  toolkit::ParagraphStyle p;
  if (one) {
    p.maxLines = 1;
    p.ellipsis = true;
  }
  return toolkit::TextView::utf8(s, style, p);
}

ViewPtr rule() {
  auto line = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::line));
  line->setFixedSize(std::nullopt, 1);
  return std::make_unique<toolkit::Padding>(toolkit::Insets{0, 8, 0, 8}, std::move(line));
}

// A labelled single-line field; Enter runs submit.
struct Field {
  // Handed out beside the view, so the text can still be read after the view has moved into the
  // tree.
  std::shared_ptr<toolkit::TextEditingController> controller;
  ViewPtr view;
};
Field field(const std::string& initial, std::function<void()> submit, const std::string& hint = {}) {
  Field f;
  f.controller = std::make_shared<toolkit::TextEditingController>(toolkit::toUtf16(initial));
  auto tf = std::make_unique<shell::ThemedField>(f.controller, hint);
  tf->field().onSubmit = std::move(submit);
  f.view = std::move(tf);
  return f;
}

// Tinted and outlined while selected.
toolkit::Decoration choiceLook(bool selected, double radius) {
  toolkit::Decoration d = toolkit::Decoration::filled(selected ? Ds::tint(Ds::accent, 0.12) : Ds::white, radius);
  d.borderColor = selected ? Ds::accent : Ds::line;
  d.borderWidth = selected ? 1.5 : 1;
  return d;
}

}  // namespace

// A space named "School" with the semester "Autumn" gives "School, Autumn". A space without
// semesters, or a semester with an empty name, gives the space's name alone.
std::string shelfLabel(const Space& space, const Semester& semester) {
  if (space.usesSemesters && !semester.name.empty()) return space.name + ", " + semester.name;
  return space.name;
}

// Returns the front and back glyphs of a two-tone icon. A key that is not in the table gets the
// same pair as "backpack", so a caller need not check the key first.
std::pair<Icon, Icon> spacePicture(const std::string& key) {
  struct P {
    const char* key;
    char32_t front, back;
  };
  static constexpr P kPictures[] = {{"backpack", 0xE923, 0xE922}, {"house", 0xE2C5, 0xE2C4},
                                    {"briefcase", 0xE0EF, 0xE0EE}, {"books", 0xE759, 0xE758},
                                    {"notebook", 0xE34F, 0xE34E},  {"globe", 0xE28D, 0xE28C}};
  for (const P& p : kPictures)
    if (key == p.key) return {Icon{p.front, IconFamily::Duotone}, Icon{p.back, IconFamily::Duotone}};
  return {Icon{0xE923, IconFamily::Duotone}, Icon{0xE922, IconFamily::Duotone}};
}

// Lists the rows in display order without building views. `index` points into `spaces` for a space
// row and into `current.semesters` for a semester row, so the caller must look it up in the same
// lists it passed in. The selected row is found by folder, not by name.
std::vector<SwitcherRow> switcherRows(const std::vector<Space>& spaces, const Space& current, const Semester& semester) {
  using K = SwitcherRow::Kind;
  std::vector<SwitcherRow> rows;
  rows.push_back({K::head, "", "Spaces"});
  for (std::size_t i = 0; i < spaces.size(); ++i)
    rows.push_back({K::space, "space:" + spaces[i].name, spaces[i].name, "", spaces[i].folder == current.folder, i});
  rows.push_back({K::newSpace, "new-space", "New space"});
  // A space that does not use semesters ends its menu with "New space".
  if (!current.usesSemesters) return rows;
  rows.push_back({K::divider});
  rows.push_back({K::head, "", "Semesters in " + current.name});
  // A single semester leaves nothing to switch to, so it gets no row. Otherwise the list runs
  // backwards: three semesters come out as index 2, 1, 0, and index 2, the last in the vector, is
  // marked "Now". The decrement inside the condition lets the unsigned counter stop after 0.
  if (current.semesters.size() > 1)
    for (std::size_t i = current.semesters.size(); i-- > 0;) {
      const Semester& s = current.semesters[i];
      rows.push_back({K::semester, "semester:" + s.name, s.name, i + 1 == current.semesters.size() ? "Now" : "",
                      s.folder == semester.folder, i});
    }
  rows.push_back({K::newSemester, "new-semester", "Start a new semester"});
  return rows;
}

// Does nothing unless both a space and a semester are current. `alive` guards the navigation and
// state pointers, which the popup's answer uses after this call has returned.
void openSwitcher(View* anchor, View* context, HomeState& state, std::weak_ptr<bool> alive) {
  HomeNavigation* nav = &state.navigation();
  if (!nav->currentSpace() || !nav->currentSemester()) return;
  // The menu works on copies, so the row indices keep matching the lists they were made from even
  // if the navigation changes while the popup is open.
  const Space current = *nav->currentSpace();
  const Semester semester = *nav->currentSemester();
  const std::vector<Space> spaces = nav->spaces();
  HomeState* s = &state;
  auto build = [spaces, current, semester]() -> ViewPtr {
    auto holder = std::make_shared<View*>(nullptr);
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->setCrossAlign(toolkit::CrossAlign::Stretch);
    for (const SwitcherRow& r : switcherRows(spaces, current, semester)) {
      using K = SwitcherRow::Kind;
      // The type stored here carries the choice: a `Space` or a `Semester` for an existing one,
      // while the two "new" rows send a string.
      std::any value;
      switch (r.kind) {
        case K::head:
          col->add(std::make_unique<toolkit::Padding>(toolkit::Insets{12, 8, 12, 4}, text(r.label, Ds::label(Ds::muted))));
          continue;
        case K::divider:
          col->add(rule());
          continue;
        case K::newSpace:
        case K::newSemester: {
          // Must be a `std::string`: the answer is read with `any_cast<std::string>`, which would
          // not match a plain character pointer.
          const std::string v = r.kind == K::newSpace ? "space" : "semester";
          col->add(std::make_unique<shell::DsMenuRow>(r.label, [holder, v] {
            if (*holder) close(*holder, std::any(v));
          }, Icon{r.kind == K::newSpace ? char32_t(0xE3D4) : char32_t(0xE714)}));
          continue;
        }
        case K::space: value = spaces[r.index]; break;
        case K::semester: value = current.semesters[r.index]; break;
      }
      auto row = std::make_unique<toolkit::Row>();
      row->setCrossAlign(toolkit::CrossAlign::Center);
      // Only spaces have their own picture; semester rows share one muted icon.
      if (r.kind == K::space) row->add(std::make_unique<shell::DuoIcon>(spacePicture(spaces[r.index].icon), Ds::deep(Ds::accent), 20));
      else row->add(shell::iconView({0xE10A}, 20, Ds::muted));
      row->add(gap(10, 0));
      auto texts = std::make_unique<toolkit::Column>();
      texts->setFillMainAxis(false);
      texts->add(text(r.label, r.selected ? Ds::bodyStrong() : Ds::body()));
      if (!r.sub.empty()) texts->add(text(r.sub, Ds::small(Ds::muted)));
      row->add(toolkit::expanded(std::move(texts)));
      if (r.selected) row->add(shell::iconView({0xE182}, 18, Ds::accent));
      auto face = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white, 10), std::move(row),
                                                     toolkit::Insets{12, 8, 12, 8});
      // The face moves into the pressable below, but its address stays the same, so the hover
      // callback can recolour it through this pointer.
      toolkit::BoxView* raw = face.get();
      shell::DsPressableOptions o;
      // The label includes the second line, so the newest semester reads as its name followed by
      // ", Now".
      o.label = r.sub.empty() ? r.label : r.label + ", " + r.sub;
      o.selected = r.selected;
      o.onTap = [holder, value] {
        if (*holder) close(*holder, value);
      };
      col->add(std::make_unique<shell::DsPressable>(std::move(o), std::move(face),
                                                    [raw](bool h, bool) { raw->setColor(h ? Ds::wash : Ds::white); }));
    }
    auto panel = std::make_unique<toolkit::SizedBox>(300, std::nullopt,
                                                     std::make_unique<toolkit::Padding>(toolkit::Insets{6, 6, 6, 6}, std::move(col)));
    *holder = panel.get();
    return panel;
  };
  shell::showDsPopup(anchor, build, [s, nav, alive, context](std::any r) {
    // The home screen may have gone while the popup was open; then neither `s` nor `nav` may be
    // touched.
    if (alive.expired()) return;
    // The pointer form of `any_cast` gives null on another type instead of throwing, so the
    // branches can be tried in turn. An empty answer matches none of them and changes nothing.
    if (const Space* sp = std::any_cast<Space>(&r)) {
      // A space with no semester in its list has nothing to show, so choosing it leaves the screen
      // as it is.
      if (!sp->semesters.empty()) nav->showSpace(*sp, sp->current());
    } else if (const Semester* se = std::any_cast<Semester>(&r)) {
      if (nav->currentSpace()) nav->showSpace(*nav->currentSpace(), *se);
    } else if (const std::string* what = std::any_cast<std::string>(&r)) {
      if (*what == "space") {
        showNewSpaceDialog(context, [s, nav, alive](std::optional<NewSpaceAnswer> a) {
          // Checked a second time because the dialog's answer arrives later than the popup's. An
          // empty answer means the dialog ended without a new space.
          if (a && !alive.expired()) s->report(nav->newSpace(a->name, a->icon, a->semesters), "Could not make the space");
        });
      } else {
        auto plan = nav->semesterPlan();
        if (!plan) return;
        // `plan` is a local that is gone when the answer arrives, so the callback carries its own
        // copy of `before`.
        showNewSemesterDialog(context, *plan, *s, [s, nav, alive, before = plan->before](std::optional<NewSemesterAnswer> a) {
          if (a && !alive.expired()) s->report(nav->newSemester(a->name, before, a->copy), "Could not start the semester");
        });
      }
    }
  });
}

// ---- New space ----

namespace {

// The form inside the new-space dialog. The choices live in the public members `name`, `icon` and
// `semesters`, which the dialog's `make` handler reads when the button is pressed or Enter is hit
// in the name field.
class NewSpaceBody : public View {
 public:
  explicit NewSpaceBody(std::function<void()> make) {
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->setCrossAlign(toolkit::CrossAlign::Stretch);
    col->add(text("A space has its own subjects and notes, for example private notes, a job or a club.", Ds::body(Ds::muted), false));
    col->add(gap(0, 16));
    col->add(text("Name", Ds::label()));
    col->add(gap(0, 6));
    Field f = field("", make, "Private");
    name = f.controller;
    // Taken before the view moves into the column. The cast relies on `field` building its view as
    // a `ThemedField`.
    nameField = &static_cast<shell::ThemedField*>(f.view.get())->field();
    col->add(std::move(f.view));
    col->add(gap(0, 16));
    col->add(text("Picture", Ds::label()));
    col->add(gap(0, 6));
    auto pics = std::make_unique<toolkit::Row>();
    pics->setFillMainAxis(false);
    pics->setSpacing(8);
    for (const char* key : kSpacePictures) {
      // `icon` already holds its default when the constructor body runs, so the tile for "house"
      // starts out selected.
      auto tile = std::make_unique<toolkit::BoxView>(choiceLook(key == icon, 12),
                                                     std::make_unique<toolkit::Center>(std::make_unique<shell::DuoIcon>(spacePicture(key), Ds::deep(Ds::accent), 24)));
      tile->setFixedSize(44, 44);
      // The tiles are owned by the view tree; these pointers let `choose` redraw them later.
      tiles.push_back({key, tile.get()});
      shell::DsPressableOptions o;
      o.label = std::string("Picture ") + key;
      o.onTap = [this, k = std::string(key)] { choose(k); };
      pics->add(std::make_unique<shell::DsPressable>(std::move(o), std::move(tile)));
    }
    col->add(std::move(pics));
    col->add(gap(0, 12));
    col->add(rule());
    auto row = std::make_unique<toolkit::Row>();
    row->setCrossAlign(toolkit::CrossAlign::Center);
    auto texts = std::make_unique<toolkit::Column>();
    texts->setFillMainAxis(false);
    texts->add(text("Use semesters", Ds::bodyStrong()));
    texts->add(text("For school: subjects start fresh each semester.", Ds::label(Ds::muted)));
    row->add(toolkit::expanded(std::move(texts)));
    // The switch shows the flag; the whole row turns it over.
    auto knob = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::white, 9));
    knob->setFixedSize(18, 18);
    auto knobPlace = std::make_unique<toolkit::Align>(toolkit::Alignment::centerLeft(), std::move(knob));
    knobAlign = knobPlace.get();
    auto track = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(Ds::lineStrong, 12), std::move(knobPlace),
                                                    toolkit::Insets{3, 3, 3, 3});
    track->setFixedSize(40, 24);
    toggle = track.get();
    row->add(std::move(track));
    shell::DsPressableOptions o;
    o.label = "Use semesters";
    o.onTap = [this] {
      // Flag, track colour and knob position change together here, so the switch cannot show
      // something other than what `semesters` holds.
      semesters = !semesters;
      toggle->setColor(semesters ? Ds::accent : Ds::lineStrong);
      knobAlign->setAlignment(semesters ? toolkit::Alignment::centerRight() : toolkit::Alignment::centerLeft());
    };
    col->add(std::make_unique<shell::DsPressable>(std::move(o), std::move(row)));
    addChild(std::move(col));
  }
  void choose(const std::string& key) {
    icon = key;
    // Redraws every tile, which also clears the outline of the one chosen before.
    for (auto& [k, v] : tiles) v->setDecoration(choiceLook(k == icon, 12));
  }
  std::shared_ptr<toolkit::TextEditingController> name;
  std::string icon = "house";
  bool semesters = false;

 protected:
  // The name field takes the focus once the dialog is on screen.
  toolkit::Size onLayout(const toolkit::Constraints& c) override {
    // While the body is its own root it is not yet part of a window's tree, so the request waits
    // for a later layout. `focused_` is set first and never cleared, so a further layout does not
    // pull the focus back from another control.
    if (!focused_ && nameField && root() != this) {
      focused_ = true;
      nameField->requestFocus();
    }
    return layoutAsProxy(c);
  }
  View* nameField = nullptr;
  bool focused_ = false;

 private:
  std::vector<std::pair<std::string, toolkit::BoxView*>> tiles;
  toolkit::BoxView* toggle = nullptr;
  toolkit::Align* knobAlign = nullptr;
};

}  // namespace

// `done` gets the answer, or `nullopt` when the dialog is cancelled or could not be shown.
void showNewSpaceDialog(View* context, std::function<void(std::optional<NewSpaceAnswer>)> done) {
  auto build = []() -> ViewPtr {
    auto holder = std::make_shared<View*>(nullptr);
    // `make` has to exist before the body, because the body's name field takes it as its submit
    // handler. It therefore reaches the body through this shared pointer, filled in right after
    // construction.
    auto bodyRef = std::make_shared<NewSpaceBody*>(nullptr);
    auto make = [holder, bodyRef] {
      NewSpaceBody* b = *bodyRef;
      if (!b || !*holder) return;
      const std::string name = toolkit::toUtf8(b->name->text());
      // `cleanTitle` serves only as a test here; the name goes on as it was typed.
      if (Library::cleanTitle(name).empty()) return;  // refused silently; the dialog stays
      close(*holder, std::any(NewSpaceAnswer{name, b->icon, b->semesters}));
    };
    auto body = std::make_unique<NewSpaceBody>(make);
    *bodyRef = body.get();
    std::vector<ViewPtr> actions;
    actions.push_back(std::make_unique<shell::DsButton>("Cancel", [holder] {
      if (*holder) close(*holder, std::any());
    }, shell::DsButtonKind::ghost));
    actions.push_back(std::make_unique<shell::DsButton>("Make the space", make));
    auto frame = std::make_unique<shell::DialogFrame>("New space", std::move(body),
                                                      std::move(actions), true, 520);
    *holder = frame.get();
    return frame;
  };
  // The callback is moved out of `once` before it runs. If `showDialog` returns false while the
  // callback is still there, the caller is told `nullopt` and is not left waiting.
  auto once = std::make_shared<std::function<void(std::optional<NewSpaceAnswer>)>>(std::move(done));
  if (!shell::showDialog(context, build, [once](std::any r) {
        auto fn = std::move(*once);
        if (!fn) return;
        if (auto* a = std::any_cast<NewSpaceAnswer>(&r)) fn(*a);
        else fn(std::nullopt);
      }) && *once)
    (*once)(std::nullopt);
}

// ---- New semester ----

namespace {

// The form inside the new-semester dialog. Two cards choose between taking subjects over and
// starting clean, and the chips on the first card choose which subjects. `ticked` holds the folder
// paths of the chosen ones, and `copy` turns the whole state into the list to take over.
class NewSemesterBody : public View {
 public:
  NewSemesterBody(const HomeState::SemesterPlan& plan, HomeState& state, std::function<void()> start)
      : subjects(plan.subjects) {
    // Every subject starts ticked, which matches the chips, drawn as selected below. Paths are
    // used as keys, so two subjects with the same name stay apart.
    for (const FolderInfo& f : subjects) ticked.insert(f.dir.string());
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->setCrossAlign(toolkit::CrossAlign::Stretch);
    col->add(text(plan.stays + " stays exactly as it is. You can switch back to it any time under My notes.", Ds::body(Ds::muted), false));
    col->add(gap(0, 16));
    col->add(text("Name", Ds::label()));
    col->add(gap(0, 6));
    Field f = field(plan.suggestion, start);
    name = f.controller;
    col->add(std::move(f.view));
    col->add(gap(0, 16));
    col->add(text("How to start", Ds::label()));
    col->add(gap(0, 6));
    // Chips of the subjects to take over.
    ViewPtr chips;
    if (!subjects.empty()) {
      auto wrap = std::make_unique<toolkit::Row>();
      wrap->setFillMainAxis(false);
      wrap->setSpacing(6);
      for (const FolderInfo& s : subjects) {
        // A subject without a stored colour gets one worked out from its name.
        const toolkit::Color c = s.colour ? toolkit::Color(static_cast<std::uint32_t>(*s.colour)) : autoColour(s.name);
        auto row = std::make_unique<toolkit::Row>();
        row->setFillMainAxis(false);
        row->setCrossAlign(toolkit::CrossAlign::Center);
        auto dot = std::make_unique<toolkit::BoxView>(toolkit::Decoration::filled(c, 3));
        dot->setFixedSize(10, 10);
        row->add(std::move(dot));
        row->add(gap(6, 0));
        row->add(text(s.name, Ds::label(Ds::ink)));
        auto face = std::make_unique<toolkit::BoxView>(choiceLook(true, 16), std::move(row), toolkit::Insets{10, 6, 10, 6});
        toolkit::BoxView* raw = face.get();
        shell::DsPressableOptions o;
        o.label = s.name;
        o.onTap = [this, raw, path = s.dir.string()] {
          // Touching a chip also selects the take-over card, since a tick would have no effect
          // while the clean start is chosen.
          takeOver(true);
          if (ticked.count(path)) ticked.erase(path);
          else ticked.insert(path);
          raw->setDecoration(choiceLook(ticked.count(path) > 0, 16));
        };
        wrap->add(std::make_unique<shell::DsPressable>(std::move(o), std::move(face)));
      }
      chips = std::move(wrap);
    }
    // The first card is drawn as selected to agree with the default of `take`. Without subjects
    // `chips` is null, and `option` then leaves out both the chips and the gap above them.
    col->add(option("Take over my subjects, empty",
                    "The same subjects with their colours and topics, without the notes. Untick what you dropped.", true,
                    [this] { takeOver(true); }, std::move(chips), &takeCard));
    col->add(gap(0, 8));
    col->add(option("Start completely clean", "No subjects. You make new ones as the semester goes.", false,
                    [this] { takeOver(false); }, nullptr, &cleanCard));
    addChild(std::move(col));
    (void)state;
  }
  // Switches the cards but leaves `ticked` alone, so going to the clean start and back keeps the
  // ticks. Both card pointers are set by `option` in the constructor, before a tap can arrive.
  void takeOver(bool on) {
    take = on;
    takeCard->setDecoration(choiceLook(take, 14));
    cleanCard->setDecoration(choiceLook(!take, 14));
  }
  // Follows the order of `subjects`, not the order of ticking. With three subjects and the second
  // unticked it returns the first and third; with the clean start chosen it returns an empty list.
  std::vector<fs::path> copy() const {
    std::vector<fs::path> out;
    if (!take) return out;
    for (const FolderInfo& f : subjects)
      if (ticked.count(f.dir.string())) out.push_back(f.dir);
    return out;
  }
  std::shared_ptr<toolkit::TextEditingController> name;
  bool take = true;

 protected:
  toolkit::Size onLayout(const toolkit::Constraints& c) override { return layoutAsProxy(c); }

 private:
  // Builds one choice card and writes its face to `*card`, so that `takeOver` can redraw it later.
  // The view tree owns the face; the caller only keeps the pointer.
  ViewPtr option(const std::string& title, const std::string& description, bool selected, std::function<void()> tap,
                 ViewPtr extra, toolkit::BoxView** card) {
    auto col = std::make_unique<toolkit::Column>();
    col->setFillMainAxis(false);
    col->add(text(title, Ds::bodyStrong()));
    col->add(text(description, Ds::label(Ds::muted), false));
    if (extra) {
      col->add(gap(0, 8));
      col->add(std::move(extra));
    }
    auto face = std::make_unique<toolkit::BoxView>(choiceLook(selected, 14), std::move(col), toolkit::Insets{14, 12, 14, 12});
    *card = face.get();
    shell::DsPressableOptions o;
    o.label = title;
    o.onTap = std::move(tap);
    return std::make_unique<shell::DsPressable>(std::move(o), std::move(face));
  }
  std::vector<FolderInfo> subjects;
  std::set<std::string> ticked;
  toolkit::BoxView* takeCard = nullptr;
  toolkit::BoxView* cleanCard = nullptr;
};

}  // namespace

void showNewSemesterDialog(View* context, const HomeState::SemesterPlan& plan, HomeState& state,
                           std::function<void(std::optional<NewSemesterAnswer>)> done) {
  // `plan` is copied into the builder, but `state` is held by reference and must still exist when
  // the builder runs.
  auto build = [plan, &state]() -> ViewPtr {
    auto holder = std::make_shared<View*>(nullptr);
    auto bodyRef = std::make_shared<NewSemesterBody*>(nullptr);
    auto start = [holder, bodyRef] {
      NewSemesterBody* b = *bodyRef;
      if (!b || !*holder) return;
      const std::string name = toolkit::toUtf8(b->name->text());
      if (Library::cleanTitle(name).empty()) return;
      // The ticked subjects are read at this moment, while the body still exists; the answer then
      // holds its own list.
      close(*holder, std::any(NewSemesterAnswer{name, b->copy()}));
    };
    auto body = std::make_unique<NewSemesterBody>(plan, state, start);
    *bodyRef = body.get();
    std::vector<ViewPtr> actions;
    actions.push_back(std::make_unique<shell::DsButton>("Cancel", [holder] {
      if (*holder) close(*holder, std::any());
    }, shell::DsButtonKind::ghost));
    actions.push_back(std::make_unique<shell::DsButton>("Start the semester", start));
    auto frame = std::make_unique<shell::DialogFrame>("Start a new semester",
                                                      std::move(body), std::move(actions), true, 560);
    *holder = frame.get();
    return frame;
  };
  // Answers in the same way as the new-space dialog: a `NewSemesterAnswer` when the start was
  // confirmed, and `nullopt` for any other result or a dialog that could not be shown.
  auto once = std::make_shared<std::function<void(std::optional<NewSemesterAnswer>)>>(std::move(done));
  if (!shell::showDialog(context, build, [once](std::any r) {
        auto fn = std::move(*once);
        if (!fn) return;
        if (auto* a = std::any_cast<NewSemesterAnswer>(&r)) fn(*a);
        else fn(std::nullopt);
      }) && *once)
    (*once)(std::nullopt);
}

}  // namespace vellumor::library
