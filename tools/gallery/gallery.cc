/*
 * Builds one view tree that sets the design system's parts side by side, filled with sample text
 * and with handlers that do nothing. Two helpers make rows and columns sized to their content, a
 * builder for each topic fills them, and buildGallery puts titles on the results, sorts them into
 * three columns and wraps the board for scrolling, messages, navigation and accent. Ownership runs
 * upward: a child is moved into its parent, so it must be fully set up before it is handed over.
 */
#include "gallery.h"

#include <string>
#include <vector>

#include "shell/brand_mark.h"
#include "shell/colour_picker.h"
#include "shell/design.h"
#include "shell/ds_button.h"
#include "shell/ds_frames.h"
#include "shell/ds_menu.h"
#include "shell/ds_snack.h"
#include "shell/icons.h"
#include "shell/word_mark.h"
#include "toolkit/canvas.h"
#include "toolkit/navigator.h"
#include "toolkit/views.h"

namespace vellumor::gallery {

using namespace toolkit;
using namespace vellumor::shell;

namespace {

std::unique_ptr<View> gap(double w, double h) { return std::make_unique<SizedBox>(w, h); }

// Main-axis filling is off, so nested columns take the height of their content; children line up
// at the start edge.
std::unique_ptr<Column> column(double spacing = 0) {
  auto c = std::make_unique<Column>();
  c->setFillMainAxis(false);
  c->setCrossAlign(CrossAlign::Start);
  c->setSpacing(spacing);
  return c;
}

// Children are centred across the row, which suits buttons and icons. Callers whose children
// differ much in height set CrossAlign::Start afterwards.
std::unique_ptr<Row> row(double spacing = 0) {
  auto r = std::make_unique<Row>();
  r->setFillMainAxis(false);
  r->setCrossAlign(CrossAlign::Center);
  r->setSpacing(spacing);
  return r;
}

std::unique_ptr<View> section(const std::string& title, std::unique_ptr<View> body) {
  auto c = column(10);
  c->add(TextView::utf8(title, Ds::title()));
  c->addChild(std::move(body));
  return c;
}

std::unique_ptr<View> palette() {
  struct Swatch {
    const char* name;
    Color c;
  };
  // The loops below read exactly 2 x 6 = 12 entries in this order. A thirteenth would not show,
  // and with fewer the index would run past the end, so change the bounds together with the list.
  const Swatch swatches[] = {{"accent", Ds::accent},   {"accentHover", Ds::accentHover}, {"ink", Ds::ink},
                             {"muted", Ds::muted},     {"line", Ds::line},               {"lineStrong", Ds::lineStrong},
                             {"wash", Ds::wash},       {"paper", Ds::paper},             {"danger", Ds::danger},
                             {"success", Ds::success}, {"warning", Ds::warning},         {"snackAction", Ds::snackAction}};
  auto grid = column(6);
  for (int r = 0; r < 2; ++r) {
    auto line = row(6);
    line->setCrossAlign(CrossAlign::Start);
    for (int i = r * 6; i < r * 6 + 6; ++i) {
      auto cell = column(2);
      Decoration d = Decoration::filled(swatches[i].c, Radii(8));
      // The outline keeps the "paper" swatch visible, as its fill is the same colour as the board
      // behind it.
      d.borderColor = Ds::line;
      d.borderWidth = 1;
      auto box = std::make_unique<BoxView>(d);
      box->setFixedSize(58, 30);
      cell->add(std::move(box));
      cell->add(TextView::utf8(swatches[i].name, Ds::small()));
      // A fixed cell width keeps the two lines of swatches in step whatever the length of the
      // names; the height is left to the content.
      line->add(std::make_unique<SizedBox>(62.0, std::nullopt, std::move(cell)));
    }
    grid->add(std::move(line));
  }
  return grid;
}

std::unique_ptr<View> typeScale() {
  auto c = column(2);
  c->add(TextView::utf8("Page title", Ds::pageTitle()));
  c->add(TextView::utf8("Heading", Ds::heading()));
  c->add(TextView::utf8("Title", Ds::title()));
  c->add(TextView::utf8("Body strong", Ds::bodyStrong()));
  c->add(TextView::utf8("Body text for notes and dialogs", Ds::body()));
  c->add(TextView::utf8("Label", Ds::label()));
  c->add(TextView::utf8("Small", Ds::small()));
  return c;
}

// An empty lambda is still a handler, while nullptr means the button has none. The samples hold
// both cases, so the two are not interchangeable here.
std::unique_ptr<View> buttons() {
  auto c = column(8);
  auto r1 = row(8);
  r1->add(std::make_unique<DsButton>("Get started", [] {}, DsButtonKind::primary, std::nullopt, 44));
  r1->add(std::make_unique<DsButton>("Import", [] {}, DsButtonKind::tonal, Icon{glyphs::kDownload}, 40));
  r1->add(std::make_unique<DsButton>("Cancel", [] {}, DsButtonKind::ghost, std::nullopt, 40));
  c->add(std::move(r1));
  auto r2 = row(8);
  r2->add(std::make_unique<DsButton>("Save", nullptr, DsButtonKind::primary, std::nullopt, 40));
  r2->add(std::make_unique<DsButton>("Later", nullptr, DsButtonKind::ghost, std::nullopt, 40));
  r2->add(std::make_unique<DsButton>("Small", [] {}, DsButtonKind::primary, std::nullopt, 32));
  c->add(std::move(r2));
  auto r3 = row(4);
  r3->add(std::make_unique<DsIconButton>(Icon{glyphs::kX}, "Close", [] {}, Ds::muted, 22));
  r3->add(std::make_unique<DsIconButton>(Icon{glyphs::kDotsVertical}, "More", [] {}, Ds::muted, 20));
  r3->add(std::make_unique<DsIconButton>(Icon{glyphs::kSearch}, "Search", nullptr, Ds::lineStrong, 20));
  c->add(std::move(r3));
  return c;
}

// Pen stands for the selected tool, with a filled icon for that state, and Undo is the one entry
// without a handler.
std::unique_ptr<View> dock() {
  auto r = row(0);
  DockButtonOptions pen;
  pen.filled = Icon{glyphs::kPen, IconFamily::Fill};
  pen.on = true;
  r->add(dockButton("Pen", Icon{glyphs::kPen}, [] {}, pen));
  r->add(dockButton("Highlighter", Icon{glyphs::kHighlighter}, [] {}));
  r->add(dockButton("Eraser", Icon{glyphs::kEraser}, [] {}));
  DockButtonOptions glyph;
  glyph.glyph = "Aa";
  r->add(dockButton("Text", Icon{glyphs::kTextAa}, [] {}, glyph));
  r->add(dockButton("Undo", Icon{glyphs::kUndo}, nullptr));
  Decoration d = Decoration::filled(Ds::white, Radii(26));
  d.borderColor = Ds::line;
  d.borderWidth = 1;
  // HoverGlide wraps the whole row, not single buttons, and the inset of 4 lies outside it.
  return std::make_unique<BoxView>(d, std::make_unique<HoverGlide>(std::move(r)), Insets::all(4));
}

std::unique_ptr<View> menu() {
  // The entries start with default values and are filled by index, so the count must grow with the
  // list. Fields not set below keep their defaults.
  std::vector<DsMenuEntry> items(4);
  items[0].label = "Rename";
  items[0].icon = Icon{glyphs::kPencil};
  items[1].label = "Move to…";
  items[1].icon = Icon{glyphs::kFolder};
  items[2].label = "Duplicate";
  items[2].enabled = false;
  items[2].icon = Icon{glyphs::kCopy};
  items[3].label = "Delete";
  items[3].danger = true;
  items[3].icon = Icon{glyphs::kTrash};
  // The panel sits in the board as an ordinary child instead of being opened over it, so it stays
  // in view; the picked value is dropped.
  return dsPopupSurface(std::make_unique<DsMenuPanel>(items, [](std::any) {}));
}

// Draws the card directly around snackBody instead of sending the message to a SnackMessenger, so
// several cards can stand on the board at once.
std::unique_ptr<View> snackCard(const SnackContent& content, bool withAction) {
  auto inner = column(8);
  auto top = row(12);
  top->setCrossAlign(CrossAlign::Start);
  // With an action the body narrows from 356 to 300: 300 plus the row's spacing of 12 leaves 108
  // of the card's 420 for the label and the insets.
  top->add(std::make_unique<SizedBox>(withAction ? 300.0 : 356.0, std::nullopt, snackBody(content)));
  if (withAction) top->add(TextView::utf8("Undo", Ds::control(Ds::snackAction)));
  inner->add(std::move(top));
  // The countdown's value only switches this bar on; its width is fixed at 240, so 8.0 and 2.0
  // would give the same bar.
  if (content.countdown) {
    auto bar = std::make_unique<BoxView>(Decoration::filled(Ds::white.withOpacity(0.35)));
    bar->setFixedSize(240, 2);
    inner->add(std::move(bar));
  }
  auto card = std::make_unique<BoxView>(Decoration::filled(Ds::ink, Radii(12)), std::move(inner),
                                        Insets::symmetric(16, 14));
  card->setFixedSize(420, std::nullopt);
  return card;
}

// The cards cover three shapes of message: a title with two further texts, a title alone, and a
// title with a countdown and an action.
std::unique_ptr<View> snacks() {
  auto c = column(10);
  c->add(snackCard({{DsSnack::kProblemIcon, IconFamily::Fill}, Ds::warning, "Could not import the PDF",
                    "Check that the file is a PDF and try again.", "The file ends before its cross-reference table.", {}},
                   false));
  c->add(snackCard({{DsSnack::kDoneIcon, IconFamily::Fill}, Ds::success, "Saved", {}, {}, {}}, false));
  c->add(snackCard({{DsSnack::kDoneIcon, IconFamily::Fill}, Ds::success, "Page deleted", {}, {}, 8.0}, true));
  return c;
}

std::unique_ptr<View> frames() {
  auto c = row(16);
  c->setCrossAlign(CrossAlign::Start);
  // Filled with push_back because an initializer list would have to copy its elements, and
  // unique_ptr cannot be copied.
  std::vector<std::unique_ptr<View>> actions;
  actions.push_back(std::make_unique<DsButton>("Cancel", [] {}, DsButtonKind::ghost));
  actions.push_back(std::make_unique<DsButton>("Rename", [] {}, DsButtonKind::primary));
  auto body = TextView::utf8("Give the note a name that you will find again.", Ds::body(Ds::muted));
  auto dialog = std::make_unique<DialogFrame>("Rename note", std::move(body), std::move(actions), true, 340);
  c->add(std::make_unique<SizedBox>(372.0, std::nullopt, std::move(dialog)));
  auto cards = column(12);
  auto flat = std::make_unique<CardFrame>(150, 84, false,
                                          std::make_unique<Center>(TextView::utf8("Resting", Ds::label())));
  auto raised = std::make_unique<CardFrame>(150, 84, true,
                                            std::make_unique<Center>(TextView::utf8("Raised", Ds::label())));
  // The gap counts as a child, so the first card starts 16 + 12 = 28 below the top of the column.
  cards->add(gap(0, 16));
  cards->add(std::move(flat));
  cards->add(std::move(raised));
  c->add(std::move(cards));
  return c;
}

std::unique_ptr<View> icons() {
  auto c = row(16);
  c->add(std::make_unique<DuoIcon>(defaultSubjectGlyph("notes"),
                                   Ds::accent, 44));
  auto set = row(6);
  // Draws one glyph in three families at the same size, so that only the weight differs.
  for (IconFamily f : {IconFamily::Regular, IconFamily::Bold, IconFamily::Fill})
    set->add(iconView(Icon{glyphs::kPencil, f}, 24, Ds::ink));
  c->add(std::move(set));
  c->add(std::make_unique<SizedBox>(220.0, std::nullopt, std::make_unique<SubjectCover>("Biology", Color(0xFF38C793))));
  c->add(std::make_unique<EmptyIllustration>());
  return c;
}

std::unique_ptr<View> brand() {
  auto c = row(20);
  c->add(std::make_unique<VellumorMark>(100, Ds::accent));
  auto header = row(8);
  header->add(std::make_unique<VellumorMark>(30, Ds::accent));
  header->add(wordmark());
  c->add(std::move(header));
  c->add(logo());
  c->add(std::make_unique<VellumorMark>(48, Ds::success));
  return c;
}

// Both callbacks return fixed values and read no clock, so the word does not animate. The first
// one holds the word by reference, so the word must outlive the view.
std::unique_ptr<View> handwriting() {
  const IntroWord& w = sharedWord();
  auto painter = std::make_shared<WordPainter>(w, [&w] { return w.total; }, [] { return 0.0; });
  // Keeps the word's proportions: bounds of 200 x 50 would give 300 * 50 / 200 = 75. The bounds'
  // width must not be zero.
  double width = 300, height = width * w.bounds.height / w.bounds.width;
  // The lambda holds a share of the painter, which keeps it alive after this function returns.
  return std::make_unique<CustomPaintView>([painter](Canvas& c, Size s) { painter->paint(c, s); },
                                           Size{width, height});
}

}  // namespace

std::unique_ptr<View> buildGallery() {
  auto board = row(32);
  // The three columns differ in height; without this the shorter ones would be centred against the
  // tallest.
  board->setCrossAlign(CrossAlign::Start);
  auto left = column(28);
  left->add(section("Palette", palette()));
  left->add(section("Type", typeScale()));
  left->add(section("Buttons", buttons()));
  left->add(section("Dock", dock()));
  left->add(section("Brand", brand()));
  auto middle = column(28);
  middle->add(section("Menu", menu()));
  middle->add(section("Colour picker", std::make_unique<ColourPicker>(Color(0xFF4F7CF7), [](Color) {}, 284)));
  middle->add(section("Handwritten word", handwriting()));
  auto right = column(28);
  right->add(section("Snack messages", snacks()));
  right->add(section("Dialog and cards", frames()));
  right->add(section("Icons and illustrations", icons()));
  board->add(std::move(left));
  board->add(std::move(middle));
  board->add(std::move(right));
  // Align keeps the board in the top left corner, and the padding leaves a margin of plain paper
  // around it. The gallery test reads pixel (5, 5) from that margin.
  auto page = std::make_unique<BoxView>(Decoration::filled(Ds::paper), std::make_unique<Align>(Alignment::topLeft(),
                                        std::make_unique<Padding>(Insets::all(32), std::move(board))));
  // Paper is painted behind the scroll view too, for any area that the page does not cover.
  auto scroll = std::make_unique<BoxView>(Decoration::filled(Ds::paper), std::make_unique<ScrollView>(std::move(page)));
  auto messenger = std::make_unique<SnackMessenger>(std::move(scroll));
  auto nav = std::make_unique<Navigator>();
  // The push has to come before the return, which moves the navigator into the scope and leaves
  // nav null.
  nav->push(std::move(messenger));
  return std::make_unique<AccentScope>(std::nullopt, std::move(nav));
}

}  // namespace vellumor::gallery
