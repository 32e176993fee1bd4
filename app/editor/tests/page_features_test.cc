// Placement of popups and pictures, the highlight rules of PDF text and the snip's plan.
#include <gtest/gtest.h>

#include <string>

#include "editor/pdf_highlight.h"
#include "editor/pen_panel.h"
#include "editor/pen_style.h"
#include "editor/picture_place.h"
#include "editor/note_title.h"
#include "editor/popup_place.h"
#include "editor/shortcuts.h"
#include "editor/snip_plan.h"

namespace vellumor::editor {
namespace {

TEST(Popups, StayInsideThePageArea) {
  struct Case {
    PopupKind kind;
    double areaW, anchorLeft, anchorW, panel;
    bool right;
    double x, maxWidth;
  };
  const Case cases[] = {
      // 500 - 320 = 180 is too little room for a panel: it hangs from the right, within [8, 192].
      {PopupKind::colours, 500, 320, 40, 0, true, 140, 352},
      // Room enough: left-aligned under the anchor.
      {PopupKind::colours, 1000, 320, 40, 0, false, 320, 672},
      // A left-aligned popup is kept 308 from the right edge.
      {PopupKind::style, 500, 420, 40, 0, true, 40, 452},
      {PopupKind::style, 1000, 800, 40, 0, false, 692, 300},
      // Menus of the bar's end always hang from the right.
      {PopupKind::more, 1000, 100, 40, 0, true, 692, 300},
      // The pages panel shifts the page area's left edge.
      {PopupKind::pen, 1000, 400, 40, 200, false, 200, 792},
      // Too narrow for any popup: 8 from its side and at most 234 wide.
      {PopupKind::colours, 250, 100, 40, 0, true, 8, 234},
      {PopupKind::more, 250, 200, 40, 0, true, 8, 234},
  };
  for (const Case& c : cases) {
    const PopupPlace p = placePopup(c.kind, c.areaW, 400, {c.anchorLeft, 0, c.anchorW, 40}, c.panel, false);
    SCOPED_TRACE(std::string(popupWord(c.kind)) + " in " + std::to_string(c.areaW));
    EXPECT_EQ(p.right, c.right);
    EXPECT_DOUBLE_EQ(p.x, c.x);
    EXPECT_GE(p.x, 8);
    EXPECT_LE(p.x, std::max(8.0, c.areaW - 308));
    EXPECT_DOUBLE_EQ(p.maxWidth, c.maxWidth);
    EXPECT_DOUBLE_EQ(p.maxHeight, 384);
    EXPECT_FALSE(p.bottom);
  }
  // A 300-wide panel in a 250-wide area is cut to 234 and sits 8 from the right edge.
  const PopupPlace tight = placePopup(PopupKind::colours, 250, 100, {100, 0, 40, 40}, 0, false);
  const toolkit::Rect box = tight.boxFor(250, 100, 300, 500);
  EXPECT_DOUBLE_EQ(box.x, 8);
  EXPECT_DOUBLE_EQ(box.width, 234);
  EXPECT_DOUBLE_EQ(box.height, 84);
  // Box options at a narrow window hang from the bottom, 8 above it.
  const PopupPlace low = placePopup(PopupKind::box, 500, 300, {100, 0, 40, 40}, 0, true);
  EXPECT_TRUE(low.bottom);
  EXPECT_DOUBLE_EQ(low.boxFor(500, 300, 160, 100).bottom(), 292);
}

// A fixture page text with ids handed out in order and one rectangle per range.
struct Highlighting {
  std::u16string text = u"alpha beta gamma delta";  // alpha 0-5, beta 6-10, gamma 11-16, delta 17-22
  int ids = 0;
  HighlightMaker make{[](std::int64_t f, std::int64_t t) { return std::vector<notes::Rect>{{double(f), 0, double(t), 10}}; },
                      [this] { return "new" + std::to_string(++ids); }};
  static constexpr notes::Argb yellow = 0xFFFEEAB7, blue = 0xFFBFDBFE;
  notes::PdfHighlight h(notes::Argb c, std::int64_t f, std::int64_t t, std::string id) {
    return notes::PdfHighlight(c, f, t, {{double(f), 0, double(t), 10}}, id);
  }
};

struct Span {
  notes::Argb colour;
  std::int64_t from, to;
  std::string id;
};
std::vector<Span> spans(const std::vector<notes::PdfHighlight>& hs) {
  std::vector<Span> out;
  for (const auto& h : hs) out.push_back({h.color, h.from, h.to, h.id});
  return out;
}
bool operator==(const Span& a, const Span& b) {
  return a.colour == b.colour && a.from == b.from && a.to == b.to && a.id == b.id;
}
void PrintTo(const Span& s, std::ostream* os) { *os << std::hex << s.colour << std::dec << " [" << s.from << "," << s.to << ") " << s.id; }

TEST(PdfHighlights, SplitMergeAndReplace) {
  using Y = Highlighting;
  struct Case {
    const char* what;
    std::vector<Span> before;
    std::int64_t s, e;
    notes::Argb colour;
    std::vector<Span> after;
  };
  const Case cases[] = {
      {"new range", {}, 6, 10, Y::yellow, {{Y::yellow, 6, 10, "new1"}}},
      {"same colour on an inner word splits", {{Y::yellow, 0, 22, "old"}}, 6, 10, Y::yellow,
       {{Y::yellow, 0, 6, "new1"}, {Y::yellow, 10, 22, "new2"}}},
      {"same colour on the whole one removes it", {{Y::yellow, 6, 10, "old"}}, 6, 10, Y::yellow, {}},
      {"touching same colour merges", {{Y::yellow, 0, 5, "a"}, {Y::yellow, 11, 16, "b"}}, 5, 11, Y::yellow,
       {{Y::yellow, 0, 16, "new1"}}},
      {"other colour across goes whole", {{Y::blue, 0, 10, "old"}}, 6, 16, Y::yellow,
       {{Y::yellow, 6, 16, "new1"}}},
      {"other colour only touching stays", {{Y::blue, 0, 6, "keep"}}, 6, 10, Y::yellow,
       {{Y::blue, 0, 6, "keep"}, {Y::yellow, 6, 10, "new1"}}},
      {"far highlights keep their order", {{Y::yellow, 17, 22, "z"}, {Y::blue, 0, 5, "a"}}, 6, 10, Y::yellow,
       {{Y::yellow, 17, 22, "z"}, {Y::blue, 0, 5, "a"}, {Y::yellow, 6, 10, "new1"}}},
      {"only spaces count as covered", {{Y::yellow, 0, 5, "a"}, {Y::blue, 4, 7, "b"}}, 5, 6, Y::yellow,
       {{Y::yellow, 0, 5, "new1"}}},
      {"partly covered adds over the whole", {{Y::yellow, 0, 8, "a"}}, 6, 16, Y::yellow,
       {{Y::yellow, 0, 16, "new1"}}},
  };
  for (const Case& c : cases) {
    Highlighting f;
    std::vector<notes::PdfHighlight> before;
    for (const Span& s : c.before) before.push_back(f.h(s.colour, s.from, s.to, s.id));
    const auto after = highlightRange(before, f.text, c.s, c.e, c.colour, f.make);
    EXPECT_EQ(spans(after), c.after) << c.what;
    for (const auto& h : after)
      ASSERT_EQ(h.rects, (std::vector<notes::Rect>{{double(h.from), 0, double(h.to), 10}})) << c.what;
  }
}

TEST(PdfHighlights, OnlyTheHighlightListOfTheDocChanges) {
  Highlighting f;
  notes::Stroke stroke(0xFF000000);
  const notes::Doc doc = notes::Doc().withStrokes({stroke}).withPictures({{"p", "assets/x.png", {0, 0, 10, 10}}});
  const notes::Doc out = highlightDoc(doc, f.text, 6, 10, Highlighting::yellow, f.make);
  EXPECT_EQ(out.strokeList(), doc.strokeList());
  EXPECT_EQ(out.pictureList(), doc.pictureList());
  ASSERT_EQ(out.highlights().size(), 1u);
  EXPECT_TRUE(doc.highlights().empty());
}

TEST(PdfHighlights, RangesWidenToWholeWords) {
  const std::u16string text = u"Grüße, 42 Äpfel\nnext";
  struct Case {
    std::int64_t s, e, ws, we;
  };
  const Case cases[] = {
      {2, 3, 0, 5},     // inside the first word (non-ASCII letters)
      {9, 10, 7, 15},   // the space between "42" and "Äpfel" takes both
      {6, 7, 6, 9},     // a space before a number takes the number
      {5, 6, 0, 6},     // a comma right after a word takes the word
      {-4, 99, 0, 20},  // clamped to the text first
      {16, 16, 16, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(widenToWords(text, c.s, c.e), std::make_pair(c.ws, c.we)) << c.s << ".." << c.e;
  }
}

TEST(Pictures, PlacedSizeFitsTheColumn) {
  struct Case {
    double w, h;
    bool pdf;
    double pw, ph;
  };
  const Case cases[] = {
      {3000, 1500, false, 672, 336}, {3000, 1500, true, 360, 180},
      {200, 100, false, 200, 100},   {200, 100, true, 200, 100},
      {0, 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    const PictureSize s = placedSize(c.w, c.h, c.pdf);
    EXPECT_DOUBLE_EQ(s.width, c.pw);
    EXPECT_DOUBLE_EQ(s.height, c.ph);
  }
  EXPECT_EQ(decodeSize(6000, 4001), std::make_pair(2400, 1600));
  EXPECT_EQ(decodeSize(800, 600), std::make_pair(800, 600));
  EXPECT_EQ(decodeSize(100000, 1), std::make_pair(2400, 1));
}

TEST(Pictures, OnlyPlainFilesInsideAssetsAreNamed) {
  const std::filesystem::path note = "/notes/Maths/Week 1";
  EXPECT_EQ(assetFile(note, "assets/0123456789abcdef0123456789abcdef.png"),
            note / "assets" / "0123456789abcdef0123456789abcdef.png");
  for (const char* bad : {"/etc/passwd", "assets/../../secret.png", "assets/..", "assets/.", "assets/",
                          "assets/sub/x.png", "assets\\..\\x.png", "assets/.hidden", "pictures/x.png",
                          "../assets/x.png", "assets/x\nz.png"})
    EXPECT_EQ(assetFile(note, bad), std::nullopt) << bad;
  EXPECT_EQ(pictureExtension("/home/a/Photo.JPG"), "jpg");
  EXPECT_EQ(pictureExtension("scan.webp"), "webp");
  EXPECT_EQ(pictureExtension("/home/a/picture"), "png");  // no "." at all: its bytes decide
  for (const char* bad : {"notes.pdf", "run.sh", "x.png.exe", ".png"})
    EXPECT_EQ(pictureExtension(bad), std::nullopt) << bad;
  EXPECT_EQ(assetSource("00ff", "png"), "assets/00ff.png");
}

TEST(Pictures, MovesKeepFortyUnitsOnThePageAndResizesKeepTheAspect) {
  const notes::Rect r{100, 100, 300, 200};
  struct Case {
    double dx, dy, left, right, l, t;
  };
  const Case cases[] = {
      {50, 20, 0, 720, 150, 120},
      {-1000, 0, 0, 720, -160, 100},      // 40 stay on the left
      {1000, -500, 0, 720, 680, 0},       // 40 stay on the right, the top stays on the page
      {1000, 0, 0, 1200, 1100, 100},     // into a PDF page's open margin
      {2000, 0, 0, 1200, 1160, 100},     // but not past its end
  };
  for (const Case& c : cases) {
    const notes::Rect m = movePicture(r, c.dx, c.dy, c.left, c.right);
    EXPECT_DOUBLE_EQ(m.left, c.l);
    EXPECT_DOUBLE_EQ(m.top, c.t);
    EXPECT_DOUBLE_EQ(m.width(), 200);
    EXPECT_DOUBLE_EQ(m.height(), 100);
  }
  EXPECT_EQ(resizePicture(r, 100, 0), (notes::Rect{100, 100, 400, 250}));
  EXPECT_EQ(resizePicture(r, 0, 50), (notes::Rect{100, 100, 400, 250}));
  EXPECT_EQ(resizePicture(r, -500, -500), (notes::Rect{100, 100, 132, 116}));
}

TEST(Snip, ScaleAndStacking) {
  // One whole 720 x 1018 page: three pixels per unit.
  auto one = planSnip({-50, -50, 800, 1100}, {{0, 0, 720, 1018}});
  ASSERT_TRUE(one);
  EXPECT_EQ(one->pixelWidth, 2160);
  EXPECT_EQ(one->pixelHeight, 3054);
  EXPECT_DOUBLE_EQ(snipScale(720, 20000), 0.4);
  EXPECT_EQ(std::lround(20000 * snipScale(720, 20000)), 8000);
  EXPECT_DOUBLE_EQ(snipScale(720, 40000), 0.3);
  EXPECT_EQ(std::lround(40000 * snipScale(720, 40000)), 12000);

  // Across the end of one page and the start of the next: both parts, 12 apart, left-aligned.
  const std::vector<SnipSlot> column = {{0, 0, 720, 1018}, {0, 1038, 720, 1018}, {0, 2076, 720, 1018}};
  auto two = planSnip({100, 900, 500, 1200}, column);
  ASSERT_TRUE(two);
  ASSERT_EQ(two->parts.size(), 2u);
  EXPECT_EQ(two->parts[0].slot, 0);
  EXPECT_EQ(two->parts[1].slot, 1);
  EXPECT_DOUBLE_EQ(two->parts[1].y, 118 + 12);
  EXPECT_DOUBLE_EQ(two->height, 118 + 12 + 162);
  EXPECT_DOUBLE_EQ(two->left, 100);
  EXPECT_DOUBLE_EQ(two->width, 400);

  // Only the gap between pages, or a sliver of 4 units: nothing to copy.
  EXPECT_FALSE(planSnip({100, 1019, 500, 1037}, column));
  EXPECT_FALSE(planSnip({100, 1014, 500, 1037}, column));
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

TEST(Shortcuts, SixteenRowsInEitherModeWithTheToolsMoved) {
  const auto plain = shortcutRows(false), sheet = shortcutRows(true);
  ASSERT_EQ(plain.size(), 16u);
  ASSERT_EQ(sheet.size(), 16u);
  EXPECT_EQ(plain.front(), (ShortcutRow{"Space", "Page down"}));
  EXPECT_EQ(plain[5], (ShortcutRow{"P", "Pen"}));
  EXPECT_EQ(plain.back().keys, "Esc");
  for (const auto& r : sheet) EXPECT_TRUE(r.keys != "P" && r.keys != "E" && r.keys != "H" && r.keys != "T") << r.keys;
  EXPECT_EQ(sheet[11], (ShortcutRow{"Esc", "Leave the text or a text box, close a panel, drop a selection"}));
  EXPECT_EQ(sheet.back(), (ShortcutRow{"Ctrl + 4", "Lasso"}));
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

toolkit::TextEditingValue typed(std::u16string text, int a, int b) {
  toolkit::TextEditingValue v;
  v.text = std::move(text);
  v.selection = {a, b};
  return v;
}

TEST(NoteTitle, TheFieldHoldsAtMost120Characters) {
  const std::u16string full(120, u'a');
  // A 121st character is refused.
  EXPECT_EQ(limitTitle(typed(full, 120, 120), typed(full + u"b", 121, 121)).text, full);
  // A paste is cut to what fits, at the caret, and the caret follows it.
  const std::u16string most(115, u'a');
  const auto pasted = limitTitle(typed(most, 5, 5), typed(most.substr(0, 5) + u"0123456789" + most.substr(5), 15, 15));
  EXPECT_EQ(pasted.text, most.substr(0, 5) + u"01234" + most.substr(5));
  EXPECT_EQ(pasted.selection.start(), 10);
  // Replacing a selection frees its room first.
  const auto replaced = limitTitle(typed(full, 0, 10), typed(u"0123456789AB" + full.substr(10), 12, 12));
  EXPECT_EQ(replaced.text, u"0123456789" + full.substr(10));
  // Characters, not UTF-16 units: a pair counts once and is never split.
  const std::u16string face = u"\U0001F600";
  const std::u16string most119(119, u'a');
  EXPECT_EQ(limitTitle(typed(most119, 119, 119), typed(most119 + face, 121, 121)).text, most119 + face);
  EXPECT_EQ(limitTitle(typed(most119, 119, 119), typed(most119 + face + face, 123, 123)).text, most119 + face);
  // Short titles pass untouched.
  EXPECT_EQ(limitTitle(typed(u"ab", 2, 2), typed(u"abc", 3, 3)).text, u"abc");
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

TEST(Pictures, HeadersGiveThePixelSize) {
  using namespace std::string_literals;
  const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x0b\xb8\0\0\x05\xdc\x08\x06\0\0\0"s;
  const std::string gif = "GIF89a\x20\x03\x58\x02\0\0"s;
  std::string bmp = "BM"s + std::string(16, '\0') + "\x40\x01\0\0\x38\xff\xff\xff"s + "\0\0"s;  // 320 x -200
  // A JPEG with an APP0 segment before its baseline frame header.
  const std::string jpeg = "\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xc0\0\x11\x08\x02\x58\x03\x20\x03"s;
  const std::string webp = "RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\x1f\x03\0\x57\x02\0"s;
  struct Case {
    std::string bytes;
    std::optional<std::pair<int, int>> size;
  };
  const Case cases[] = {
      {png, std::make_pair(3000, 1500)},
      {gif, std::make_pair(800, 600)},
      {bmp, std::make_pair(320, 200)},
      {jpeg, std::make_pair(800, 600)},
      {webp, std::make_pair(800, 600)},
      {png.substr(0, 20), std::nullopt},          // cut short
      {"%PDF-1.4 not a picture"s, std::nullopt},
      {"\xff\xd8\xff\xda\0\x02"s, std::nullopt},  // image data before any frame header
      {"\xff\xd8\xff\xe0\0\x00"s, std::nullopt},  // a segment length below its own size
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\0\0\0\0\x01"s, std::nullopt},  // no width
  };
  for (const Case& c : cases) EXPECT_EQ(imageHeaderSize(c.bytes), c.size) << c.bytes.size();
}

}  // namespace
}  // namespace vellumor::editor

namespace vellumor::editor {
namespace {

TEST(TextSizes, BiggerTextClimbsTheListedSizesAndStopsAtTheTop) {
  notes::TextBox box({24, 40}, "Notes", 17, 1.55);
  std::vector<double> seen;
  for (int i = 0; i < 5; ++i) {
    box = box.stepSize(1);
    seen.push_back(box.size());
  }
  EXPECT_EQ(seen, (std::vector<double>{22, 28, 36, 48, 48}));
  notes::TextBox small({24, 40}, "Notes", 8, 1.55);
  EXPECT_EQ(small.stepSize(-1).size(), 8);
  EXPECT_EQ(small.stepSize(1).size(), 10);
}

TEST(PenPanel, WidthButtonsAreNamedAndSizedByTheirWidth) {
  struct Case {
    double width;
    const char* name;
    double dot;
  };
  const Case cases[] = {{1.5, "Extra fine", 5.6}, {2.2, "Fine", 7.28}, {3.0, "Medium", 9.2}, {4.5, "Thick", 12.8}, {7.0, "Extra thick", 18.8}};
  ASSERT_EQ(std::size(kPenWidths), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_DOUBLE_EQ(kPenWidths[i], cases[i].width);
    EXPECT_EQ(penWidthName(cases[i].width), cases[i].name);
    EXPECT_NEAR(penDotDiameter(cases[i].width), cases[i].dot, 1e-9);
  }
  EXPECT_EQ(penWidthName(3.3), "3.3");  // not one of the buttons
}

}  // namespace
}  // namespace vellumor::editor
