#include <gtest/gtest.h>
#include <hb.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "detail/fonts.h"
#include "detail/utf16.h"
#include "toolkit/text.h"

using namespace toolkit;

namespace {

std::string fontDir() {
  const char* d = std::getenv("VELLUMOR_FONT_DIR");
  return d ? d : "";
}

TextStyle nunito(double size) {
  TextStyle s;
  s.family = "Nunito";
  s.size = size;
  return s;
}

// Advance of a string straight from the font file, as a cross-check of the layout.
double hbAdvance(const std::string& file, const char* text, double size) {
  hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text, -1, 0, -1);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  double adv = 0;
  for (unsigned i = 0; i < n; ++i) adv += pos[i].x_advance;
  double upem = hb_face_get_upem(face);
  hb_buffer_destroy(buf);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return adv / upem * size;
}

}  // namespace

TEST(Fonts, BundleFamiliesResolveByNameAndNothingElseIsSeen) {
  ASSERT_FALSE(fontDir().empty()) << "tests need VELLUMOR_FONT_DIR";
  for (const char* family : {"Nunito", "Inter", "Manrope", "DejaVu Sans Mono", "Phosphor",
                             "Phosphor-Fill", "Latin Modern Roman", "Latin Modern Mono"}) {
    EXPECT_TRUE(hasFontFamily(family)) << family;
    TextStyle s;
    s.family = family;
    EXPECT_EQ(resolvedFontFamily(s), family);
  }
  const std::pair<const char*, const char*> aliases[] = {
      {"Consolas", "DejaVu Sans Mono"},  {"Menlo", "DejaVu Sans Mono"},
      {"Courier New", "DejaVu Sans Mono"}, {"monospace", "DejaVu Sans Mono"},
      {"PhosphorRegular", "Phosphor"},   {"PhosphorFill", "Phosphor-Fill"},
      {"PhosphorBold", "Phosphor-Bold"}, {"PhosphorDuotone", "Phosphor-Duotone"},
      {"sans-serif", "Nunito"}};
  for (auto [asked, got] : aliases) {
    TextStyle s;
    s.family = asked;
    EXPECT_EQ(resolvedFontFamily(s), got) << asked;
  }
  // Only our folder: a typical system family is not there.
  EXPECT_FALSE(hasFontFamily("Liberation Sans"));
}

TEST(Fonts, BadFontInputGivesErrors) {
  EXPECT_FALSE(loadFontFile("/nonexistent/font.ttf"));
  const uint8_t junk[64] = {1, 2, 3};
  auto r = loadFontBytes(junk);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("not a usable font"), std::string::npos);
  EXPECT_FALSE(loadFontFolder("/nonexistent-folder"));
}

TEST(Fonts, LoadsFontFromBytes) {
  std::ifstream in(fontDir() + "/lmromancaps10-regular.otf", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(loadFontBytes(bytes));
  EXPECT_TRUE(hasFontFamily("Latin Modern Roman Caps"));
}

TEST(TextLayout, MeasuresWithTheRealFont) {
  const double size = 40;
  TextLayout t(u"Hamburgefonts", nunito(size));
  double want = hbAdvance(fontDir() + "/Nunito_400Regular.ttf", "Hamburgefonts", size);
  EXPECT_NEAR(t.width(), want, 0.5);
  EXPECT_EQ(t.lineCount(), 1);
  // Nunito's line spacing is about 1.36 em; the baseline sits on its ascent.
  EXPECT_NEAR(t.height(), size * 1.364, 1.5);
  EXPECT_GT(t.baseline(), size * 0.9);
  EXPECT_LT(t.baseline(), t.height());
  // Unhinted metrics: text scales linearly for zooming.
  TextLayout half(u"Hamburgefonts", nunito(size / 2));
  EXPECT_NEAR(half.width() * 2, t.width(), 0.2);
  TextStyle bold = nunito(size);
  bold.weight = 800;
  EXPECT_GT(TextLayout(u"Hamburgefonts", bold).width(), t.width() + 5);
  TextStyle spaced = nunito(size);
  spaced.letterSpacing = 2;
  EXPECT_NEAR(TextLayout(u"Hamburgefonts", spaced).width(), t.width() + 12 * 2, 1.0);  // between letters only
}

TEST(TextLayout, CaretOffsetsAndHitTestAgree) {
  std::u16string s = u"Caret walk";
  TextLayout t(s, nunito(24));
  double prev = -1;
  for (int i = 0; i <= int(s.size()); ++i) {
    Rect c = t.caretRect(i);
    EXPECT_GT(c.x, prev) << i;
    EXPECT_NEAR(c.height, t.height(), 0.01);
    prev = c.x;
    // Just right of a caret position is still that position.
    EXPECT_EQ(t.hitTest({c.x + 0.5, c.y + c.height / 2}), i) << i;
  }
  EXPECT_NEAR(t.caretRect(0).x, 0, 1e-6);
  EXPECT_NEAR(t.caretRect(int(s.size())).x, t.width(), 0.01);
  EXPECT_EQ(t.hitTest({-50, 5}), 0);
  EXPECT_EQ(t.hitTest({t.width() + 50, 5}), int(s.size()));
  // A selection of the word "walk".
  auto boxes = t.selectionRects(6, 10);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].x, t.caretRect(6).x, 0.01);
  EXPECT_NEAR(boxes[0].right(), t.caretRect(10).x, 0.01);
  EXPECT_EQ(t.wordAt(7), (std::pair<int, int>{6, 10}));
}

TEST(TextLayout, WrapsAndEllipsizes) {
  std::u16string s = u"one two three four five six seven eight nine ten";
  TextLayout wrapped(s, nunito(20), ParagraphStyle{TextAlign::Left, 120});
  ASSERT_GT(wrapped.lineCount(), 2);
  auto lines = wrapped.lines();
  EXPECT_EQ(lines.front().start, 0);
  EXPECT_EQ(lines.back().end, int(s.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].width, 120.01);
    if (i) {
      EXPECT_EQ(lines[i].start, lines[i - 1].end + (s[size_t(lines[i - 1].end)] == u' ' ? 1 : 0));
      EXPECT_GT(lines[i].top, lines[i - 1].top);
    }
  }
  // The caret on the second line sits lower than on the first.
  EXPECT_GT(wrapped.caretRect(lines[1].start + 1).y, wrapped.caretRect(1).y);
  EXPECT_EQ(wrapped.lineForOffset(lines[1].start + 1), 1);

  ParagraphStyle two{TextAlign::Left, 120, 2, true};
  TextLayout cut(s, nunito(20), two);
  EXPECT_EQ(cut.lineCount(), 2);
  EXPECT_TRUE(cut.isEllipsized());
  EXPECT_NEAR(cut.height(), lines[1].top + lines[1].height, 0.5);
  ParagraphStyle clipped{TextAlign::Left, 120, 2, false};
  TextLayout noEllipsis(s, nunito(20), clipped);
  EXPECT_EQ(noEllipsis.lineCount(), 2);
  EXPECT_FALSE(noEllipsis.isEllipsized());

  ParagraphStyle centred{TextAlign::Center, 400};
  TextLayout c(u"mid", nunito(20), centred);
  EXPECT_NEAR(c.left(), (400 - c.width()) / 2, 0.5);
  EXPECT_NEAR(c.caretRect(0).x, c.left(), 0.5);
}

TEST(TextLayout, RichSpansKeepTheirStyles) {
  TextStyle big = nunito(30);
  big.weight = 800;
  TextLayout rich({TextSpan{u"Big", big}, TextSpan{u" small", nunito(12)}});
  TextLayout plainBig(u"Big", big);
  EXPECT_EQ(rich.text(), u"Big small");
  // The boundary between the spans is where the big text ends.
  EXPECT_NEAR(rich.caretRect(3).x, plainBig.width(), 0.01);
  EXPECT_NEAR(rich.height(), plainBig.height(), 0.5);
}

struct Utf16Case {
  std::u16string text;
  int unit;      // a UTF-16 offset
  int snapped;   // where it lands on a code point start
  int byte;      // its UTF-8 byte
};

class Utf16Mapping : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16Mapping, RoundTripsThroughBytes) {
  const Utf16Case& c = GetParam();
  detail::Utf16Map m(c.text);
  EXPECT_EQ(m.byteOfUnit(c.unit), c.byte);
  EXPECT_EQ(m.unitOfByte(m.byteOfUnit(c.unit)), c.snapped);
  EXPECT_EQ(m.units(), int(c.text.size()));
  EXPECT_EQ(toUtf16(m.utf8()).size(), c.text.size());
}

// "a😀b": the emoji is a surrogate pair (units 1-2) and 4 UTF-8 bytes.
// "e\u0301x": a combining acute accent (2 bytes).
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Mapping,
    ::testing::Values(Utf16Case{u"a\U0001F600b", 0, 0, 0}, Utf16Case{u"a\U0001F600b", 1, 1, 1},
                      Utf16Case{u"a\U0001F600b", 2, 1, 1},  // inside the pair snaps back
                      Utf16Case{u"a\U0001F600b", 3, 3, 5}, Utf16Case{u"a\U0001F600b", 4, 4, 6},
                      Utf16Case{u"a\U0001F600b", 99, 4, 6},  // past the end clamps
                      Utf16Case{u"e\u0301x", 2, 2, 3}, Utf16Case{u"\u00e9\u4e2d", 1, 1, 2},
                      Utf16Case{std::u16string(u"x\xd800y"), 2, 2, 4}));  // lone surrogate: U+FFFD

TEST(TextLayout, CaretStepsNeverSplitClustersAndOffsetsStayUtf16) {
  // a, emoji (2 units), e + combining accent, family emoji joined by ZWJ (8 units), b
  std::u16string s = u"a\U0001F600e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467b";
  TextLayout t(s, nunito(20));
  std::vector<int> stops{0};
  for (int o = 0; o < int(s.size());) stops.push_back(o = t.nextCaretOffset(o));
  EXPECT_EQ(stops, (std::vector<int>{0, 1, 3, 5, 13, 14}));
  std::vector<int> back{int(s.size())};
  for (int o = int(s.size()); o > 0;) back.push_back(o = t.previousCaretOffset(o));
  EXPECT_EQ(back, (std::vector<int>{14, 13, 5, 3, 1, 0}));
  // The caret inside a pair sits where the pair starts.
  EXPECT_EQ(t.caretRect(2).x, t.caretRect(1).x);
  // Hit testing returns UTF-16 offsets: right of everything is the full length.
  EXPECT_EQ(t.hitTest({1000, 5}), int(s.size()));
  Rect afterEmoji = t.caretRect(3);
  EXPECT_EQ(t.hitTest({afterEmoji.x + 0.3, 5}), 3);
  EXPECT_EQ(toUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(toUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(toUtf16("a\xffz"), u"a\ufffdz");  // stray byte
}

TEST(TextLayout, EmptyTextHasALineForTheCaret) {
  TextLayout empty(u"", nunito(20));
  EXPECT_EQ(empty.width(), 0);
  EXPECT_GT(empty.height(), 20);
  EXPECT_GT(empty.caretRect(0).height, 20);
  TextLayout none;
  EXPECT_EQ(none.hitTest({5, 5}), 0);
  EXPECT_TRUE(none.selectionRects(0, 3).empty());
}

TEST(TextLayout, PlaceholdersReserveRoomOnTheBaseline) {
  TextStyle st = nunito(20);
  TextLayout plain({TextSpan{u"ab", st}, TextSpan{u"cd", st}});
  TextLayout boxed({TextSpan{u"ab", st}, TextSpan::inlineBox({30, 12}), TextSpan{u"cd", st}});
  EXPECT_EQ(boxed.text().size(), 5u);  // the box is one offset
  EXPECT_NEAR(boxed.width(), plain.width() + 30, 0.5);
  auto boxes = boxed.placeholderRects();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].x, plain.caretRect(2).x, 0.01);
  EXPECT_NEAR(boxes[0].bottom(), boxed.baseline(), 0.01);
  EXPECT_NEAR(boxed.caretRect(3).x, boxes[0].right(), 0.01);
  // A box taller than the text makes its line taller.
  TextLayout tall({TextSpan{u"ab", st}, TextSpan::inlineBox({10, 60}, 50.0)});
  EXPECT_GT(tall.height(), plain.height() + 20);
  EXPECT_NEAR(tall.placeholderRects()[0].y, tall.baseline() - 50, 0.01);
}

// The line height is a multiple of the font size (not of the font's own line), empty text too.
TEST(TextLayout, LineHeightIsAMultipleOfTheSize) {
  struct Case {
    std::u16string text;
    double size, factor;
    int lines;
  };
  const Case cases[] = {
      {u"one line", 20, 2.0, 1}, {u"one line", 17, 1.55, 1}, {u"", 17, 1.55, 1}, {u"a\nb\nc", 10, 3.0, 3}};
  for (const Case& c : cases) {
    TextStyle s = nunito(c.size);
    s.lineHeight = c.factor;
    TextLayout layout(c.text, s);
    EXPECT_NEAR(layout.height(), c.lines * c.size * c.factor, 0.51) << toUtf8(c.text);
    // A copy re-wrapped to another width keeps the line height.
    TextLayout narrower = layout;
    narrower.setMaxWidth(300);
    EXPECT_DOUBLE_EQ(narrower.height(), layout.height()) << toUtf8(c.text);
  }
}

// Styles name the weight twice (weight and "wght" axis); with the bundle's static faces the
// axis must not disturb the weight match.
TEST(TextLayout, WeightAxisKeepsTheWeightOfStaticFaces) {
  for (const char* family : {"Inter", "Manrope"}) {
    TextStyle regular;
    regular.family = family;
    regular.size = 30;
    regular.weight = 400;
    TextStyle heavy = regular;
    heavy.weight = 800;
    TextStyle heavyAxis = heavy;
    heavyAxis.variations = "wght=800";
    double w400 = TextLayout(u"Hamburgefonts", regular).width();
    double w800 = TextLayout(u"Hamburgefonts", heavy).width();
    EXPECT_GT(w800, w400 + 5) << family;
    EXPECT_NEAR(TextLayout(u"Hamburgefonts", heavyAxis).width(), w800, 0.01) << family;
    EXPECT_EQ(resolvedFontFamily(heavyAxis), family);
  }
}

// Fonts added on another thread: the adding thread never touches this thread's Pango context
// (it is not thread-safe); this thread moves onto the new fonts the next time it lays out text,
// and both threads then measure the same, also while this thread kept laying text out.
TEST(Fonts, FontsAddedOnAnotherThreadReachEveryThreadWithoutTouchingItsContext) {
  std::ifstream in(fontDir() + "/lmromancaps10-regular.otf", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(bytes.empty());
  constexpr int kFamilies = 6;
  static int run = 0;  // fresh names on a repeated run
  ++run;
  auto family = [](int i) { return "Threaded Caps " + std::to_string(run) + "-" + std::to_string(i); };
  auto styled = [&](int i) {
    TextStyle s = nunito(20);
    s.family = family(i);
    return s;
  };
  std::vector<double> theirWidths(kFamilies, 0);
  std::vector<std::string> theirFamilies(kFamilies);
  std::vector<bool> added(kFamilies, false);
  auto add = [&](int i) {
    added[i] = bool(loadFontBytes(bytes, family(i)));
    theirFamilies[i] = resolvedFontFamily(styled(i));
    theirWidths[i] = TextLayout::fromUtf8("Small Capitals", styled(i)).width();
  };

  // One family added there while this thread lays nothing out.
  ASSERT_NE(resolvedFontFamily(styled(0)), family(0));
  PangoContext* mine = detail::pangoContext();
  const guint serial = pango_context_get_serial(mine);
  std::thread([&] { add(0); }).join();
  EXPECT_EQ(pango_context_get_serial(mine), serial) << "another thread changed this thread's context";

  // The rest while this thread keeps laying text out.
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (int i = 1; i < kFamilies; ++i) add(i);
    done = true;
  });
  std::vector<TextLayout> kept;
  while (!done) kept.push_back(TextLayout::fromUtf8("Still writing", nunito(14)));
  other.join();

  for (int i = 0; i < kFamilies; ++i) {
    SCOPED_TRACE(family(i));
    ASSERT_TRUE(added[i]);
    EXPECT_EQ(theirFamilies[i], family(i));
    EXPECT_EQ(resolvedFontFamily(styled(i)), family(i));
    EXPECT_DOUBLE_EQ(TextLayout::fromUtf8("Small Capitals", styled(i)).width(), theirWidths[i]);
  }
  EXPECT_NE(pango_context_get_serial(mine), serial);
  ASSERT_FALSE(kept.empty());
  EXPECT_DOUBLE_EQ(kept.front().width(), TextLayout::fromUtf8("Still writing", nunito(14)).width());

  // Added on this thread, a family reaches a layout made before it at once.
  const TextLayout before = TextLayout::fromUtf8("Small Capitals", styled(kFamilies));
  const double fallback = before.width();
  ASSERT_TRUE(loadFontBytes(bytes, family(kFamilies)));
  EXPECT_NE(before.width(), fallback);
  EXPECT_DOUBLE_EQ(before.width(), theirWidths[0]);
}
