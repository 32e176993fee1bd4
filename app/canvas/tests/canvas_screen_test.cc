/*
 * Runs the full canvas editor view inside the toolkit host, sends it real pointer, key and text
 * events, and checks both the editor state and the pixels it draws. A test mounts an editor, acts
 * on it, runs frames so that layout and paint catch up, then looks at the state or renders an
 * image. State positions are relative to the canvas area, which begins 59 px below the top of the
 * window under the header, so that offset is added whenever a point is turned into a window
 * position or pixel.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_editor.h"
#include "canvas/canvas_paint.h"
#include "shell/design.h"
#include "shell/ds_menu.h"
#include "toolkit/navigator.h"
#include "toolkit/host.h"
#include "toolkit/render.h"

using namespace vellumor::canvas;
using toolkit::Color;

namespace {

// The host and the animation switch are shared by the whole process, so both are put back around
// each test; anything left over would reach the next one.
class CanvasScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    toolkit::Host::instance().reset();
    vellumor::shell::Ds::setAnimationsOff(true);
  }
  void TearDown() override {
    toolkit::Host::instance().reset();
    vellumor::shell::Ds::setAnimationsOff(false);
  }
  CanvasEditor* mount(const std::string& json, toolkit::Size size = {1000, 700}, Color accent = Color(0xFF4F7CF7)) {
    auto ed = std::make_unique<CanvasEditor>(CanvasDoc::parse(json), "Biology", [this](const CanvasDoc&) { ++reports; },
                                             accent);
    // The host takes ownership below, so the returned pointer is good only while this editor stays
    // the root, at the latest until TearDown resets the host.
    CanvasEditor* raw = ed.get();
    raw->setClockForTests([this] { return clock; });
    host().setViewport(size.width, size.height, 1);
    host().setRoot(std::move(ed));
    // A first frame is needed before tests look up controls or positions, since the view gets its
    // size from layout.
    host().frame(0);
    return raw;
  }
  toolkit::Host& host() { return toolkit::Host::instance(); }
  void pointer(toolkit::PointerPhase phase, toolkit::Point p, uint32_t buttons = toolkit::kPrimaryButton) {
    toolkit::PointerEvent e;
    e.phase = phase;
    e.position = p;
    // On release no button is held any more, so the held set is 0, while the button field still
    // names the one that changed.
    e.buttons = phase == toolkit::PointerPhase::Up ? 0 : buttons;
    e.button = 1;
    host().pointer(e);
  }
  // Clicks the centre of a view, hovering first as a real mouse would. The assertion leaves only
  // this helper when the view is missing; the calling test carries on.
  void tap(toolkit::View* v) {
    ASSERT_NE(v, nullptr);
    toolkit::Point c = v->toRoot({v->size().width / 2, v->size().height / 2});
    pointer(toolkit::PointerPhase::Hover, c, 0);
    pointer(toolkit::PointerPhase::Down, c);
    pointer(toolkit::PointerPhase::Up, c);
    host().frame(clock / 1000);
  }
  int reports = 0;
  double clock = 1000;
};

// The group spans x 0 to 500 and holds card a; card b starts at 600, outside it, so the edge
// crosses the group's border.
const char* kScene = R"({"nodes":[
  {"id":"g","type":"group","x":0,"y":0,"width":500,"height":300,"label":"Cells"},
  {"id":"a","type":"text","x":40,"y":60,"width":200,"height":90,"text":"Nucleus","color":"#38C793"},
  {"id":"b","type":"text","x":600,"y":100,"width":200,"height":90,"text":"**Mitochondria**"}],
  "edges":[{"id":"e","fromNode":"a","toNode":"b","fromEnd":"arrow","label":"energy"}]})";

TEST_F(CanvasScreen, ScriptedScenePaintsWhatTheStateHolds) {
  CanvasEditor* ed = mount(kScene);
  CanvasEditorState& st = ed->state();
  EXPECT_TRUE(st.fitted);
  double headerH = 59;
  // A selected edge shows its halo around the curve and white end handles.
  st.selectedEdge = "e";
  // The field was set directly, so the state has to announce the change itself before the next
  // frame shows it.
  st.changed();
  host().frame(0.5);
  toolkit::Image edgeShot = toolkit::renderHost(host(), toolkit::colors::kWhite);
  auto g = st.geom(*st.doc.edge("e"));
  ASSERT_TRUE(g);
  toolkit::Point q = st.view.toScreen(g->at(0.3));
  // Sampled 4 px below the curve, beside the line itself, where only the halo can darken the
  // background.
  Color halo = edgeShot.pixel(int(q.x), int(q.y + headerH + 4));
  EXPECT_LT(halo.red(), 235);
  toolkit::Point handle = st.view.toScreen(g->end);
  EXPECT_EQ(edgeShot.pixel(int(handle.x), int(handle.y + headerH)), toolkit::colors::kWhite);
  // A marquee on empty canvas.
  toolkit::Point empty = st.view.toScreen({650, 230});
  empty.y += headerH;
  pointer(toolkit::PointerPhase::Down, empty);
  pointer(toolkit::PointerPhase::Move, {empty.x + 120, empty.y + 60});
  ASSERT_EQ(st.mode, Mode::marquee);
  host().frame(1);
  toolkit::Image img = toolkit::renderHost(host(), toolkit::colors::kWhite);
  ASSERT_TRUE(img.writePng(::testing::TempDir() + "canvas_scene.png"));
  // Reads the pixel at a fraction of a card's width and height. The fractions used below stay near
  // the top left corner, clear of the centred text.
  auto at = [&](CRect r, double fx, double fy) {
    toolkit::Point p = st.view.toScreen({r.left + r.width() * fx, r.top + r.height() * fy});
    return img.pixel(int(p.x), int(p.y + headerH));
  };
  // The coloured card is filled with its light tint, the other card white.
  Color tint = vellumor::shell::Ds::tint(Color(0xFF38C793), 0.1);
  Color cardA = at(st.doc.node("a")->rect, 0.1, 0.15);
  EXPECT_NEAR(cardA.green(), tint.green(), 3);
  EXPECT_NEAR(cardA.red(), tint.red(), 3);
  EXPECT_EQ(at(st.doc.node("b")->rect, 0.05, 0.15), toolkit::colors::kWhite);
  // The marquee tints what it covers with the accent.
  toolkit::Point m{empty.x + 60, empty.y + 30};
  Color under = img.pixel(int(m.x), int(m.y));
  // The accent has far more blue (F7) than red (4F), so even a faint wash of it tips the balance
  // on a neutral background.
  EXPECT_GT(under.blue(), under.red());
  // The selected edge has its halo and end handles; the header shows the accent line.
  Color top = img.pixel(500, 1);
  EXPECT_EQ(top, Color(0xFF4F7CF7));
  pointer(toolkit::PointerPhase::Up, {empty.x + 120, empty.y + 60});
}

TEST_F(CanvasScreen, ControlsReachTheState) {
  CanvasEditor* ed = mount(kScene);
  CanvasEditorState& st = ed->state();
  double scale = st.view.scale;
  tap(ed->find("canvas:zoom-in"));
  EXPECT_NEAR(st.view.scale, scale * 1.25, 1e-9);
  EXPECT_EQ(ed->find("canvas:undo") != nullptr, true);
  // Select the coloured card through a click and colour it from the tool bar.
  toolkit::Point c = st.view.toScreen(st.doc.node("a")->rect.center());
  pointer(toolkit::PointerPhase::Hover, {c.x, c.y + 59}, 0);
  pointer(toolkit::PointerPhase::Down, {c.x, c.y + 59});
  pointer(toolkit::PointerPhase::Up, {c.x, c.y + 59});
  host().frame(1);
  ASSERT_EQ(st.selection, (std::vector<std::string>{"a"}));
  ASSERT_NE(ed->find("canvas-toolbar"), nullptr);
  tap(ed->find("canvas:colour"));
  tap(ed->find("canvas-colour:3"));
  // The chosen dot is stored as its hex text and not as a preset digit.
  EXPECT_EQ(st.doc.node("a")->color, std::optional<std::string>("#8B6FF7"));
  EXPECT_EQ(reports, 1);
  tap(ed->find("canvas:undo"));
  EXPECT_EQ(st.doc.node("a")->color, std::optional<std::string>("#38C793"));
  // Add a card from the add bar and type into it.
  tap(ed->find("canvas:add-card"));
  ASSERT_TRUE(st.editing);
  ASSERT_NE(ed->find("canvas-field"), nullptr);
  toolkit::TextInputEvent t;
  t.text = "Ribosome";
  // The text goes to the host and not to the field, so this also checks that adding a card gives
  // its field the keyboard focus.
  host().textInput(t);
  EXPECT_EQ(st.field, "Ribosome");
  toolkit::KeyEvent esc;
  esc.keyval = toolkit::keys::kEscape;
  host().key(esc);
  host().frame(2);
  EXPECT_FALSE(st.editing);
  // Escape closes the field but keeps what was typed.
  EXPECT_EQ(st.doc.nodes.back().text, "Ribosome");
}

// Horizontal middle of the pixels in a rectangle darker than `below` (channel sum), or -1.
double inkCentre(const toolkit::Image& img, toolkit::Rect r, int below) {
  double sum = 0;
  int n = 0;
  for (int y = int(r.y); y < int(r.bottom()); ++y)
    for (int x = int(r.x); x < int(r.right()); ++x) {
      Color c = img.pixel(x, y);
      // White sums to 765. A limit of 600 also catches pale grey such as 180 + 180 + 180 = 540,
      // while 300 catches only dark ink. Each matching pixel weighs the same.
      if (c.red() + c.green() + c.blue() < below) {
        sum += x;
        ++n;
      }
    }
  return n ? sum / n : -1;
}

// The card field shows "Type here" while empty and its text centred as the card shows it; a
// colour dot grows while hovered; a link in a card takes the note's accent.
TEST_F(CanvasScreen, TheCardFieldIsCentredWithAPlaceholderAndDotsGrowOnHover) {
  CanvasEditor* ed = mount(R"J({"nodes":[{"id":"a","type":"text","x":0,"y":0,"width":300,"height":90,"text":"[Cells](https://example.org)"}]})J",
                           {1000, 700}, Color(0xFF38C793));
  CanvasEditorState& st = ed->state();
  const Color pink(0xFFF46AC2);
  {
    // The link's words are drawn in the accent (green here), not in a fixed blue.
    toolkit::Image img = toolkit::renderHost(host(), toolkit::colors::kWhite);
    toolkit::Point c = st.view.toScreen(st.doc.node("a")->rect.center());
    int accent = 0;
    for (int y = int(c.y + 59 - 12); y < int(c.y + 59 + 12); ++y)
      for (int x = int(c.x - 60); x < int(c.x + 60); ++x) {
        Color p = img.pixel(x, y);
        // The accent is (56, 199, 147), which meets all four conditions. A blue link would fail
        // the last one, which wants green at least 21 above blue.
        accent += p.green() > 150 && p.red() < 120 && p.blue() < 190 && p.green() > p.blue() + 20;
      }
    EXPECT_GT(accent, 10);
  }
  tap(ed->find("canvas:add-card"));
  ASSERT_TRUE(st.editing);
  host().frame(3);
  const toolkit::View* field = ed->find("canvas-field");
  ASSERT_NE(field, nullptr);
  const toolkit::Point tl = field->toRoot({0, 0});
  // The field's box in window coordinates, taken once while it is empty, so hint and typed text
  // are measured against the same middle.
  const toolkit::Rect box{tl.x, tl.y, field->size().width, field->size().height};
  const double middle = box.x + box.width / 2;
  toolkit::Image empty = toolkit::renderHost(host(), toolkit::colors::kWhite);
  // The higher limit is needed because the placeholder is paler than typed text. A result of -1
  // means nothing was drawn, which the next check catches.
  const double hint = inkCentre(empty, box, 600);
  ASSERT_GT(hint, 0) << "the placeholder";
  EXPECT_NEAR(hint, middle, 8);
  toolkit::TextInputEvent t;
  t.text = "Ribosome";
  host().textInput(t);
  host().frame(4);
  toolkit::Image typed = toolkit::renderHost(host(), toolkit::colors::kWhite);
  EXPECT_NEAR(inkCentre(typed, box, 300), middle, 8) << "the typed text";

  // Colour dots of the selected card: 22 across at rest, 24 while hovered.
  host().key([] {
    toolkit::KeyEvent k;
    k.keyval = toolkit::keys::kEscape;
    return k;
  }());
  host().frame(5);
  st.selection = {"a"};
  st.changed();
  host().frame(6);
  tap(ed->find("canvas:colour"));
  toolkit::View* dot = ed->find("canvas-colour:4");
  ASSERT_NE(dot, nullptr);
  const toolkit::Point m = dot->toRoot({dot->size().width / 2, dot->size().height / 2});
  // Counts the pixels close to the dot's pink along one row through its centre, 20 px to either
  // side. The tolerance of 30 per channel leaves out most of the blended rim.
  auto width = [&] {
    toolkit::Image img = toolkit::renderHost(host(), toolkit::colors::kWhite);
    int n = 0;
    for (int x = int(m.x) - 20; x < int(m.x) + 20; ++x) {
      Color p = img.pixel(x, int(m.y));
      n += std::abs(int(p.red()) - int(pink.red())) < 30 && std::abs(int(p.green()) - int(pink.green())) < 30 &&
           std::abs(int(p.blue()) - int(pink.blue())) < 30;
    }
    return n;
  };
  pointer(toolkit::PointerPhase::Hover, {m.x + 200, m.y + 200}, 0);
  // Moves the pointer well away, then runs ten frames 0.05 apart, so the size has settled before
  // it is measured; the hovered case does the same.
  for (int i = 0; i < 10; ++i) host().frame(7 + i * 0.05);
  const int rest = width();
  pointer(toolkit::PointerPhase::Hover, m, 0);
  for (int i = 0; i < 10; ++i) host().frame(8 + i * 0.05);
  const int hovered = width();
  EXPECT_LE(rest, 23);
  EXPECT_GE(hovered, 24);
}

// Walks the tree depth first, parents before children, so rows come out in child order. It only
// appends, so a caller that reuses the list must clear it. The pointers last only as long as the
// menu.
void menuRows(toolkit::View* v, std::vector<vellumor::shell::DsMenuRow*>& out) {
  if (auto* row = dynamic_cast<vellumor::shell::DsMenuRow*>(v)) out.push_back(row);
  for (size_t i = 0; i < v->childCount(); ++i) menuRows(v->childAt(i), out);
}

// The context menu comes and goes on the navigator; afterwards keys reach the canvas again,
// whether a row was chosen or the menu was dismissed.
TEST_F(CanvasScreen, KeysReachTheCanvasAfterItsContextMenu) {
  // Built without mount(), because the menu needs a navigator as root. A plain view lies
  // underneath, and the editor is pushed on top of it.
  auto nav = std::make_unique<toolkit::Navigator>();
  toolkit::Navigator* navigator = nav.get();
  host().setViewport(1000, 700, 1);
  host().setRoot(std::move(nav));
  navigator->push(std::make_unique<toolkit::View>());
  auto owned = std::make_unique<CanvasEditor>(CanvasDoc::parse(kScene), "Biology", [this](const CanvasDoc&) { ++reports; },
                                              Color(0xFF4F7CF7));
  CanvasEditor* ed = owned.get();
  ed->setClockForTests([this] { return clock; });
  navigator->push(std::move(owned));
  // Runs the push to its end before any position is read from the state.
  for (int i = 0; i < 30; ++i) host().frame(i * 0.05);
  CanvasEditorState& st = ed->state();
  // Opens the context menu on a card: hover, press and release with the secondary button, then
  // twenty frames so that the menu is fully there.
  auto rightClick = [&](const std::string& id) {
    toolkit::Point c = st.view.toScreen(st.doc.node(id)->rect.center());
    c.y += 59;
    toolkit::PointerEvent e;
    e.position = c;
    e.phase = toolkit::PointerPhase::Hover;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Down;
    e.button = 3;
    e.buttons = toolkit::kSecondaryButton;
    host().pointer(e);
    e.phase = toolkit::PointerPhase::Up;
    e.buttons = 0;
    host().pointer(e);
    for (int i = 0; i < 20; ++i) host().frame(2 + i * 0.05);
  };
  // Sends the press and the release, so no key stays down for the next call, then a frame to apply
  // the result.
  auto key = [&](uint32_t keyval, uint32_t modifiers = 0) {
    toolkit::KeyEvent k;
    k.keyval = keyval;
    k.modifiers = modifiers;
    host().key(k);
    k.phase = toolkit::KeyPhase::Up;
    host().key(k);
    host().frame(5);
  };

  rightClick("b");
  std::vector<vellumor::shell::DsMenuRow*> rows;
  menuRows(host().root(), rows);
  ASSERT_EQ(rows.size(), 5u) << "Edit, Create group, Zoom to selection, Duplicate, Remove";
  // Row 3, counted from 0, is Duplicate, as the message above lists them. A changed menu order
  // would make this tap run another command.
  tap(rows[3]);
  for (int i = 0; i < 20; ++i) host().frame(6 + i * 0.05);
  ASSERT_EQ(st.doc.nodes.size(), 4u);
  // Copied by value, because the card is deleted and brought back below, and a reference into the
  // list would not survive that.
  const std::string copy = st.doc.nodes.back().id;
  ASSERT_EQ(st.selection, std::vector<std::string>{copy});
  key(toolkit::keys::kDelete);
  EXPECT_EQ(st.doc.nodes.size(), 3u);
  EXPECT_EQ(st.doc.node(copy), nullptr) << "Delete removes the duplicate";
  key('z', toolkit::kControl);
  // Undo restores the card under its old id, so looking it up by the same text finds it again.
  EXPECT_NE(st.doc.node(copy), nullptr) << "Ctrl+Z brings it back";

  rightClick("a");
  key(toolkit::keys::kEscape);  // the menu goes without a choice
  for (int i = 0; i < 20; ++i) host().frame(8 + i * 0.05);
  rows.clear();
  menuRows(host().root(), rows);
  ASSERT_TRUE(rows.empty());
  // No click comes in between, so this passes only if focus has returned to the canvas by itself
  // and the right click's selection has outlived the menu.
  key(toolkit::keys::kDelete);
  EXPECT_EQ(st.doc.node("a"), nullptr) << "Delete removes the card the menu was for";
}

TEST_F(CanvasScreen, EmptyCanvasShowsTheHintAndPreviewSaysSo) {
  CanvasEditor* ed = mount("{}");
  // With nothing to fit, the canvas origin goes to the middle of the area below the header: 1000 /
  // 2 = 500 and (700 - 59) / 2 = 320.5.
  EXPECT_EQ(ed->state().view.offset, (toolkit::Point{500, (700 - 59) / 2.0}));
  CanvasPreview preview(CanvasDoc::empty(), Color(0xFF4F7CF7));
  // The preview is drawn straight into an image, without being mounted in the host.
  toolkit::Image img = toolkit::renderToImage(preview, {300, 200}, 1, toolkit::colors::kWhite);
  int dark = 0;
  for (int x = 0; x < 300; ++x)
    for (int y = 0; y < 200; ++y) dark += img.pixel(x, y).red() < 200;
  // Only asks that some dark pixels exist, so wording and font may change without breaking the
  // test.
  EXPECT_GT(dark, 20);  // "Empty canvas"
  CanvasPreview full(CanvasDoc::parse(kScene), Color(0xFF4F7CF7));
  toolkit::Image shot = toolkit::renderToImage(full, {400, 200}, 1, toolkit::colors::kWhite);
  ASSERT_TRUE(shot.writePng(::testing::TempDir() + "canvas_preview.png"));
}

}  // namespace
