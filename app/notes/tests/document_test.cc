/*
 * Checks the note document as a value: its extent, how changed copies share or part from their
 * lists, the shape of ids, the ink JSON, and the sizes of text boxes. FakeMeasure replaces the
 * shared text measure so that box sizes come out as round numbers. The long list test drives a
 * StrokeList and a plain vector of ids through the same random changes and compares them after
 * each step. JSON that should be read goes through readInk, which reports a failure and hands back
 * an empty Doc, while refused input is checked straight on docFromInkFile.
 */
#include "document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <regex>
#include <set>

#include "ink_model.h"
#include "note_files.h"

namespace vellumor::notes {
namespace {

Stroke strokeThrough(std::vector<Point> pts) {
  Stroke s(0xFF000000u);
  for (auto p : pts) {
    s.points.push_back(p);
    s.widths.push_back(2);
  }
  return s;
}

// A measure that makes every character 10 wide and a line `size * lineHeight` tall, wrapping
// at the maximum width. Enough to check the outline arithmetic without a font.
class FakeMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The measure is installed globally rather than passed to a box, so TearDown hands over an
    // empty function to keep the fake numbers out of later tests. With a maximum of 212, 30
    // characters want 300: the width is capped at 212 and ceil(300 / 212) gives 2 lines. Empty
    // text still counts as one line.
    setTextMeasure([](const TextBox& b, double maxWidth) {
      const double natural = 10.0 * static_cast<double>(b.text().size());
      const double width = std::min(natural, maxWidth);
      const double lines = natural > maxWidth ? std::ceil(natural / maxWidth) : 1;
      return TextExtent{width, lines * b.size() * b.lineHeight()};
    });
  }
  void TearDown() override { setTextMeasure({}); }
};

TEST(DocExtent, ZeroAlwaysCounts) {
  const Doc empty;
  EXPECT_EQ(empty.left(), 0);
  EXPECT_EQ(empty.right(), 0);
  EXPECT_EQ(empty.bottom(), 0);

  // Extents come from the point coordinates without the pen: width 2 at x -30 gives left -30, not
  // -31.
  const Doc wide = Doc().withStrokes({strokeThrough({{-30, 5}, {500, 40}})});
  EXPECT_EQ(wide.left(), -30);
  EXPECT_EQ(wide.right(), 500);
  EXPECT_EQ(wide.bottom(), 40);

  const Doc rightOnly = Doc().withPictures({Picture{"id", "assets/a.png", {100, -50, 300, -10}}});
  EXPECT_EQ(rightOnly.left(), 0);
  EXPECT_EQ(rightOnly.right(), 300);
  EXPECT_EQ(rightOnly.bottom(), 0) << "content above the page still leaves bottom at 0";
}

TEST(DocExtent, HighlightsAndCutsDoNotCount) {
  auto cuts = std::make_shared<const StrokeList>(
      std::vector<Stroke>{strokeThrough({{-900, 900}})});
  auto hl = std::make_shared<const std::vector<PdfHighlight>>(
      std::vector<PdfHighlight>{PdfHighlight(0x80FFFF00u, 0, 3, {{-500, 0, 900, 900}})});
  // The third list holds highlights and the fourth cuts. The extent must also cope with the lists
  // passed as null.
  const Doc d(nullptr, nullptr, hl, cuts, nullptr);
  EXPECT_EQ(d.left(), 0);
  EXPECT_EQ(d.right(), 0);
  EXPECT_EQ(d.bottom(), 0);
}

TEST_F(FakeMeasure, TextBoxOutline) {
  // A fixed width is used as it is: the text measures 20, yet the box is 300 + 8 wide and ends at
  // 328. The automatic box below takes the measured 20 + 8 and ends at 48. Both are one line of 15
  // plus 8 high.
  const TextBox fixed({20, 30}, "hi", 10, 1.5, std::nullopt, 300.0);
  EXPECT_EQ(fixed.rect(), (Rect{20, 30, 328, 30 + 15 + 8}));
  const TextBox autoBox({20, 30}, "hi", 10, 1.5);
  EXPECT_EQ(autoBox.rect(), (Rect{20, 30, 48, 53}));
  const TextBox empty({0, 0}, "", 10, 1.0);
  EXPECT_EQ(empty.rect().width(), 8);
  EXPECT_EQ(empty.rect().height(), 18);
  // A box whose text wraps at its automatic width (x = 500: 212 wide).
  const TextBox wraps({500, 0}, std::string(30, 'x'), 10, 1.0);
  // The box at x 500 may take 212, so 300 of text wraps into 2 lines; adding 8 gives 220 by 28.
  EXPECT_EQ(wraps.rect().width(), 220);
  EXPECT_EQ(wraps.rect().height(), 2 * 10 + 8);
  EXPECT_EQ(Doc().withBoxes({wraps}).right(), 720);
}

TEST_F(FakeMeasure, EditedBoxIsMeasuredAfresh) {
  const TextBox box({0, 0}, "abc", 10, 1.0);
  EXPECT_EQ(box.rect().width(), 38);
  // Six characters give 60 + 8 = 68, so the right edge is 5 + 68 = 73. A rect carried over from
  // the old box would still be 38 wide.
  const TextBox longer = box.edited({5, 5}, "abcdef", std::nullopt);
  EXPECT_EQ(longer.id(), box.id());
  EXPECT_EQ(longer.rect(), (Rect{5, 5, 73, 23}));
}

TEST(DocValue, WithSharesTheOtherLists) {
  const Doc base = Doc().withStrokes({strokeThrough({{1, 1}})}).withPictures(
      {Picture{"p", "assets/x.png", {0, 0, 1, 1}}});
  const Doc next = base.withBoxes({TextBox({0, 0}, "x", 12, 1.55)});
  // These compare list pointers, not contents: equal pointers prove that the new doc reuses the
  // untouched lists instead of copying them.
  EXPECT_EQ(next.strokeList(), base.strokeList());
  EXPECT_EQ(next.pictureList(), base.pictureList());
  EXPECT_EQ(next.cutList(), base.cutList());
  EXPECT_NE(next.textList(), base.textList());
  EXPECT_TRUE(base.texts().empty()) << "the old value is untouched";
}

// A stroke copied into the next undo step shares its points; changing either copy afterwards
// must never show through in the other (or an edit would rewrite the history).
TEST(StrokeValue, CopiesSharePointsUntilOneChanges) {
  const Doc base = Doc().withStrokes({strokeThrough({{1, 1}, {2, 2}})});
  std::vector<Stroke> next = base.strokes().toVector();
  EXPECT_TRUE(next[0].points.sharesWith(base.strokes()[0].points));

  // push_back must part the points from the shared buffer, and set must do the same for the
  // widths, before they write. By then edit() hands out a reference into a buffer that is next's
  // own. Otherwise base would show 3 points, a width of 9 or x 7.
  next[0].points.push_back({3, 3});
  next[0].widths.set(0, 9);
  auto& edited = next[0].points.edit();
  edited[0].x = 7;
  EXPECT_EQ(base.strokes()[0].points.size(), 2u);
  EXPECT_EQ(base.strokes()[0].points[0], (Point{1, 1}));
  EXPECT_NE(base.strokes()[0].widths[0], 9);
  EXPECT_EQ(next[0].points[0], (Point{7, 1}));

  // Taking the points of a shared copy copies them; of a sole owner, moves them.
  Stroke alias = base.strokes()[0];
  const std::vector<Point> taken = alias.points.take();
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_TRUE(alias.points.empty());
  EXPECT_EQ(base.strokes()[0].points.size(), 2u);
  EXPECT_EQ(base.strokes()[0], Doc().withStrokes(base.strokes()).strokes()[0]);
}

// The stroke list against a plain vector: every change, at chunk edges and across chunks,
// gives the same strokes in the same order, and no earlier copy ever sees a later change.
TEST(StrokeListValue, ChangesMatchAVectorAndNeverReachOlderCopies) {
  std::mt19937 rng(7);
  StrokeList list;
  std::vector<std::string> model;
  std::vector<std::pair<StrokeList, std::vector<std::string>>> history;
  // Reads the list by iterator, by index at every seventh place and from the end, so that the
  // different ways in have to agree. A failed ASSERT leaves this lambda, not the test, so later
  // steps still run.
  auto check = [](const StrokeList& l, const std::vector<std::string>& m) {
    ASSERT_EQ(l.size(), m.size());
    std::size_t i = 0;
    for (const Stroke& s : l) ASSERT_EQ(s.id, m[i++]);
    for (std::size_t k = 0; k < m.size(); k += 7) ASSERT_EQ(l[k].id, m[k]);
    if (!m.empty()) {
      EXPECT_EQ(l.back().id, m.back());
      EXPECT_EQ(std::prev(l.end())->id, m.back());
      EXPECT_EQ(l.rbegin()->id, m.back());
    }
  };
  // Whether `now` begins with the strokes of `before`, by the model's ids (each id is made once).
  auto begins = [](const std::vector<std::string>& now, const std::vector<std::string>& before) {
    // The size test comes first because std::equal reads as many elements of now as before has,
    // and would run past the end of a shorter one.
    return now.size() >= before.size() && std::equal(before.begin(), before.end(), now.begin());
  };
  int next = 0;
  for (int step = 0; step < 1500; ++step) {
    const StrokeList before = list;
    const std::vector<std::string> beforeModel = model;
    const std::size_t n = model.size();
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    // An empty model gives 0 here, and the n == 0 test below then forces an append, so the other
    // branches can use at as a valid index.
    const std::size_t at = n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0;
    if (op < 5 || n == 0) {
      const std::string id = "s" + std::to_string(next++);
      list.push_back(Stroke(0xFF000000u, id));
      model.push_back(id);
    } else if (op == 5) {
      const std::string id = "s" + std::to_string(next++);
      list.insert(list.begin() + long(at), Stroke(0xFF000000u, id));
      model.insert(model.begin() + long(at), id);
    } else if (op == 6) {
      // A drawn length of 0 makes an empty range, which must change nothing; clamping to n keeps
      // the range inside the list.
      const std::size_t end = std::min(n, at + std::uniform_int_distribution<std::size_t>(0, 150)(rng));
      list.erase(list.begin() + long(at), list.begin() + long(end));
      model.erase(model.begin() + long(at), model.begin() + long(end));
    } else if (op == 7) {
      const std::string id = "r" + std::to_string(next++);
      list.set(at, Stroke(0xFF000000u, id));
      model[at] = id;
    } else if (op == 8) {
      // Copied out, because std::erase compares against it while moving the model's elements. Ids
      // are unique, so exactly one stroke may go.
      const std::string gone = model[at];
      EXPECT_EQ(list.eraseIf([&](const Stroke& s) { return s.id == gone; }), 1u);
      std::erase(model, gone);
    } else {
      history.emplace_back(list, model);
    }
    check(list, model);
    // Appends are told from every other change, which caches of the ink rely on.
    ASSERT_EQ(list.startsWith(before), begins(model, beforeModel)) << "step " << step;
    // The reverse question is true when the step cut off the tail or changed nothing, as a
    // snapshot or an empty erase does. An insert or a replacement makes both answers false.
    ASSERT_EQ(before.startsWith(list), begins(beforeModel, model)) << "step " << step;
  }
  for (const auto& [old, ids] : history) check(old, ids);
  // A long list copied and grown by one stroke shares all but its last chunk.
  StrokeList big;
  for (int i = 0; i < 1000; ++i) big.push_back(Stroke(0xFF000000u, std::to_string(i)));
  StrokeList grown = big;
  grown.push_back(Stroke(0xFF000000u, "x"));
  // One append is enough for sharesChunksWith to say no while startsWith says yes, so the two are
  // not interchangeable.
  EXPECT_FALSE(grown.sharesChunksWith(big));
  EXPECT_TRUE(grown.startsWith(big));
  EXPECT_FALSE(big.startsWith(grown));
  // A stroke of equal points in other buffers is not the very stroke.
  StrokeList pointed = big;
  Stroke dot(0xFF000000u, "999");
  dot.points.push_back({1, 1});
  pointed.set(999, dot);
  StrokeList pointedAgain = pointed;
  Stroke dot2 = dot;
  // Assigning a new vector gives dot2 its own buffer with the same single point; setting dot again
  // brings the shared buffer back.
  dot2.points = std::vector<Point>{{1, 1}};
  pointedAgain.set(999, dot2);
  EXPECT_FALSE(pointedAgain.startsWith(pointed));
  pointedAgain.set(999, dot);
  EXPECT_TRUE(pointedAgain.startsWith(pointed));
  grown.pop_back();
  EXPECT_EQ(grown, big);
  EXPECT_EQ(big.at(999).id, "999");
  EXPECT_THROW(big.at(1000), std::out_of_range);
}

TEST(DocValue, PlusMakesNewListsInOrder) {
  const Doc a = Doc().withStrokes({strokeThrough({{1, 1}})});
  const Doc b = Doc().withStrokes({strokeThrough({{2, 2}})});
  const Doc ab = a.plus(b);
  ASSERT_EQ(ab.strokes().size(), 2u);
  EXPECT_EQ(ab.strokes()[0], a.strokes()[0]);
  EXPECT_EQ(ab.strokes()[1], b.strokes()[0]);

  const Doc e = Doc().plus(a);
  EXPECT_EQ(e.strokes(), a.strokes());
  EXPECT_NE(e.strokeList(), a.strokeList());
}

TEST(Identifiers, ShapeAndLeadingZeros) {
  const std::regex content("^[0-9a-f]{32}$");
  const std::regex page("^[0-9a-f]{8}$");
  std::set<std::string> seen;
  int groupsWithLeadingZero = 0;
  for (int i = 0; i < 4000; ++i) {
    const std::string id = newId();
    ASSERT_TRUE(std::regex_match(id, content)) << id;
    // The 32 digits are four groups of 8, starting at 0, 8, 16 and 24. With 16 equally likely
    // digits, 4000 * 4 / 16 = 1000 groups should start with 0.
    for (int g = 0; g < 4; ++g) groupsWithLeadingZero += id[8 * g] == '0';
    seen.insert(id);
    ASSERT_TRUE(std::regex_match(PageEntry::newId(), page));
  }
  EXPECT_EQ(seen.size(), 4000u);
  // About 1,000 expected; zero would mean groups lose their leading zeros.
  EXPECT_GT(groupsWithLeadingZero, 500);
}

// --- JSON of the records (through the ink file) ---

Doc readInk(const std::string& text, bool wide = false) {
  auto doc = docFromInkFile(text, wide);
  EXPECT_TRUE(doc.has_value()) << (doc ? "" : doc.error().message);
  return doc ? *doc : Doc();
}

TEST(InkFile, FixtureReadsAndWritesBack) {
  const std::string fixture = R"({"v":1,"strokes":[
      {"id":"00000000000000ab00000000000000cd","c":4278190335,"p":[1,2,3,4],"w":[2,3],"x":9}],
    "texts":[{"id":"0000000f0000000f0000000f0000000f","x":10,"y":20.5,"t":"**hi**","s":14,"c":1}],
    "highlights":[{"c":2164260608,"f":3,"t":9,"r":[1,2,3,4,5,6,7]}],
    "pictures":[{"id":"p","s":"assets/a.png","r":[0,1,2,3,4]}]})";
  // Seven highlight numbers make one rect of four and the three left over are dropped; the
  // picture's fifth number is ignored too. The text has no line height or width key, so the checks
  // below see 1.55 and no fixed width.
  const Doc d = readInk(fixture, true);
  ASSERT_EQ(d.strokes().size(), 1u);
  const Stroke& s = d.strokes()[0];
  EXPECT_EQ(s.id, "00000000000000ab00000000000000cd");
  EXPECT_EQ(s.points, (std::vector<Point>{{1, 2}, {3, 4}}));
  EXPECT_EQ(s.widths, (std::vector<double>{2.0, 3.0}));
  EXPECT_EQ(s.color, 0xFF0000FFu);

  ASSERT_EQ(d.texts().size(), 1u);
  const TextBox& t = d.texts()[0];
  EXPECT_EQ(t.lineHeight(), 1.55);
  EXPECT_FALSE(t.fixedWidth());
  EXPECT_TRUE(t.wide()) << "wide comes from the caller";

  ASSERT_EQ(d.highlights().size(), 1u);
  EXPECT_EQ(d.highlights()[0].rects, (std::vector<Rect>{{1, 2, 3, 4}}));
  EXPECT_EQ(d.highlights()[0].id.size(), 32u);
  EXPECT_EQ(d.pictures()[0].rect, (Rect{0, 1, 2, 3}));

  const std::string out = inkFileText(d);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // prefix test. It stops before the highlights, whose id is freshly made. The text colour 1 is
  // not kept but written as 4279308561.
  EXPECT_EQ(out.rfind(R"({"v":1,"strokes":[{"id":"00000000000000ab00000000000000cd","c":4278190335,)"
                      R"("p":[1.0,2.0,3.0,4.0],"w":[2.0,3.0]}],"texts":[{"id":"0000000f0000000f0000000f0000000f",)"
                      R"("x":10.0,"y":20.5,"t":"**hi**","s":14.0,"l":1.55,"c":4279308561}],"highlights":[)",
                      0),
            0u)
      << out;
  EXPECT_EQ(out.find("\"x\":9"), std::string::npos) << "unknown keys are not written back";
  EXPECT_EQ(out.find("\"cuts\""), std::string::npos) << "empty lists after texts are left out";
  // Compared with out, not the fixture, because the first read fills in defaults and a highlight
  // id that the second read then finds in the text.
  EXPECT_EQ(inkFileText(readInk(out, true)), out) << "a second round trip changes nothing";
}

TEST(InkFile, FixedWidthAndColoursRoundTrip) {
  Stroke s(0x00ABCDEFu, std::string("a"));
  s.points = {{0.5, -1.25}};
  s.widths = {1.5};
  const TextBox box({1, 2}, "x", 12, 2.0, std::string("b"), 250.0);
  const Doc d = Doc().withStrokes({s}).withBoxes({box});
  const Doc back = readInk(inkFileText(d));
  EXPECT_EQ(back.strokes()[0], s);
  EXPECT_EQ(back.texts()[0], box);
  EXPECT_NE(inkFileText(d).find(R"("c":4279308561,"w":250.0})"), std::string::npos);
}

TEST(InkFile, ColourIntegersWrapToThirtyTwoBits) {
  // 4294967301 is 2^32 + 5 and keeps 5, while -1 and 2^64 - 1 both have their low 32 bits set. The
  // last value does not fit a signed 64-bit integer and must still be accepted.
  const Doc d = readInk(R"({"strokes":[{"c":-1,"p":[],"w":[]},{"c":4294967301,"p":[],"w":[]},)"
                        R"({"c":18446744073709551615,"p":[],"w":[]}]})");
  EXPECT_EQ(d.strokes()[0].color, 0xFFFFFFFFu);
  EXPECT_EQ(d.strokes()[1].color, 5u);
  EXPECT_EQ(d.strokes()[2].color, 0xFFFFFFFFu);
}

TEST(InkFile, MissingIdsAreFreshOnEveryRead) {
  const std::string text = R"({"strokes":[{"c":1,"p":[],"w":[]}]})";
  const auto a = readInk(text).strokes()[0].id;
  const auto b = readInk(text).strokes()[0].id;
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

TEST(InkFile, OnlyEmptyStrokesIsTheEmptyDoc) {
  EXPECT_TRUE(readInk(R"({"strokes":[]})").empty());
  EXPECT_TRUE(readInk(R"({"strokes":[],"texts":null})").empty());
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BadInk {
  const char* name;
  const char* text;
};

class InkFileRejects : public ::testing::TestWithParam<BadInk> {};

TEST_P(InkFileRejects, WithAFormatError) {
  auto doc = docFromInkFile(GetParam().text, false);
  ASSERT_FALSE(doc.has_value());
  EXPECT_EQ(doc.error().kind, ErrorKind::Format);
  EXPECT_FALSE(doc.error().message.empty());
}

// BadUtf8 uses an ordinary literal because a raw string would keep its escape as four characters,
// and the lone byte 0xFF would never reach the reader. NoStrokes shows that strokes may not be
// missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkFileRejects,
    ::testing::Values(
        BadInk{"OddPoints", R"({"strokes":[{"c":1,"p":[1,2,3],"w":[1]}]})"},
        BadInk{"NoStrokes", R"({"texts":[]})"},
        BadInk{"NotJson", R"({"strokes":[)"},
        BadInk{"NotAnObject", R"([1,2])"},
        BadInk{"StrokeNotObject", R"({"strokes":[5]})"},
        BadInk{"ColourMissing", R"({"strokes":[{"p":[],"w":[]}]})"},
        BadInk{"ColourIsFloat", R"({"strokes":[{"c":1.5,"p":[],"w":[]}]})"},
        BadInk{"ColourIsText", R"({"strokes":[{"c":"#fff","p":[],"w":[]}]})"},
        BadInk{"WidthIsText", R"({"strokes":[{"c":1,"p":[1,2],"w":["2"]}]})"},
        BadInk{"IdIsNumber", R"({"strokes":[{"id":7,"c":1,"p":[],"w":[]}]})"},
        BadInk{"TextMissingT", R"({"strokes":[],"texts":[{"x":1,"y":2,"s":3}]})"},
        BadInk{"TextSizeIsText", R"({"strokes":[],"texts":[{"x":1,"y":2,"t":"","s":"3"}]})"},
        BadInk{"TextsNotAList", R"({"strokes":[],"texts":{}})"},
        BadInk{"PictureShortRect", R"({"strokes":[],"pictures":[{"s":"a","r":[1,2,3]}]})"},
        BadInk{"HighlightFromIsFloat", R"({"strokes":[],"highlights":[{"c":1,"f":1.5,"t":2,"r":[]}]})"},
        BadInk{"CutsNotObjects", R"({"strokes":[],"cuts":[[1]]})"},
        BadInk{"BadUtf8", "{\"strokes\":[],\"texts\":[{\"x\":1,\"y\":2,\"t\":\"\xff\",\"s\":3}]}"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Text box sizing arithmetic ---

TEST(TextBoxSizing, AutoWidth) {
  struct Case {
    double x;
    bool wide;
    bool sheet;
    double width;
  };
  // At x 500 the box ends at 500 + 212 = 712, and wide moves that end to 700 + 492 = 1192. The
  // width is capped at 600, as at x 100, and does not fall below 48, as at x 700 where 12 would be
  // left.
  for (const Case c : {Case{100, false, false, 600}, Case{500, false, false, 212},
                       Case{700, false, false, 48}, Case{700, true, false, 492},
                       Case{100, false, true, 600}, Case{26000, false, true, 600},
                       Case{27060, false, true, 48}}) {
    EXPECT_EQ(TextBox::autoWidthAt({c.x, 0}, c.wide, c.sheet), c.width) << c.x << " " << c.wide << " " << c.sheet;
  }
}

TEST(TextBoxSizing, StepSize) {
  struct Case {
    double size;
    int step;
    double expected;
  };
  // The sign of step picks the direction and its size does not matter: 2 with step 3 goes to 8,
  // the first size above it. Step 0 counts as down, taking 14 to 12. The ends hold at 8 and 48.
  for (const Case c : {Case{15, 1, 17}, Case{15, -1, 14}, Case{14, 1, 17}, Case{14, 0, 12},
                       Case{48, 1, 48}, Case{8, -1, 8}, Case{60, -1, 48}, Case{2, 3, 8}}) {
    const TextBox box({3, 4}, "t", c.size, 1.3, std::string("id"), 100.0, true);
    const TextBox stepped = box.stepSize(c.step);
    EXPECT_EQ(stepped.size(), c.expected) << c.size << " step " << c.step;
    EXPECT_EQ(stepped.id(), "id");
    EXPECT_EQ(stepped.fixedWidth(), 100.0);
    EXPECT_TRUE(stepped.wide());
  }
}

TEST(TextBoxSizing, StepHeightRoundsThroughOneDecimal) {
  struct Case {
    double from;
    int step;
    double expected;
  };
  // Here the step does multiply: 1.2 with step 3 gives 1.5. In binary 1.55 + 0.1 lands just above
  // 1.65 and 1.55 - 0.1 just below 1.45, hence 1.7 and 1.4. Results are held between 1.0 and 2.5.
  for (const Case c : {Case{1.55, 1, 1.7}, Case{1.55, -1, 1.4}, Case{1.0, -1, 1.0},
                       Case{2.5, 1, 2.5}, Case{1.2, 3, 1.5}, Case{2.4, 5, 2.5}}) {
    const TextBox box({0, 0}, "", 12, c.from);
    EXPECT_EQ(box.stepHeight(c.step).lineHeight(), c.expected) << c.from << " step " << c.step;
  }
}

}  // namespace
}  // namespace vellumor::notes
