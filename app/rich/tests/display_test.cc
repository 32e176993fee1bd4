// Styled text through the real toolkit layout: style mapping, block air, UTF-16 offsets through
// Pango's hit tests, inline formula boxes, and a picture of a sample page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "rich/display.h"
#include "rich/markdown.h"
#include "test_util.h"
#include "toolkit/host.h"
#include "toolkit/render.h"
#include "toolkit/views.h"

namespace vellumor::rich {
namespace {

toolkit::TextStyle nunito17() {
  toolkit::TextStyle s;
  s.family = "Nunito";
  s.size = 17;
  s.color = toolkit::Color(0xFF171A1F);
  return s;
}

toolkit::TextLayout layoutOf(const Styled& s, double blockAir = 0, double width = toolkit::kInfinity) {
  SpanOptions o;
  o.blockAir = blockAir;
  toolkit::ParagraphStyle para;
  para.maxWidth = width;
  return toolkit::TextLayout(toolkitSpans(styledSpans(s, richStyle(nunito17()), MdTheme{}, o), nunito17()), para);
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override { toolkit::Host::instance().reset(); }
  void TearDown() override { toolkit::Host::instance().reset(); }
};

TEST_F(Display, StylesReachTheToolkitRuns) {
  const auto spans = toolkitSpans(
      styledSpans(parseMarkdown(u"## Head\n1. **b** [l](x.org) ~~s~~\n\uE186 done"), richStyle(nunito17()), MdTheme{}),
      nunito17());
  std::u16string all;
  for (const auto& s : spans) all += s.text;
  EXPECT_EQ(all, u"Head\n1. b l s\n\uE186 done");
  auto styleAt = [&](std::u16string_view snippet) -> toolkit::TextStyle {
    for (const auto& s : spans)
      if (s.text == snippet) return s.style;
    ADD_FAILURE() << "no run " << toUtf8(snippet);
    return {};
  };
  const auto head = styleAt(u"Head\n");
  EXPECT_NEAR(head.size, 23.8, 1e-9);
  EXPECT_EQ(head.weight, 800);
  const auto prefix = styleAt(u"1. ");
  EXPECT_EQ(prefix.weight, 800);
  EXPECT_EQ(prefix.color, toolkit::Color(0xFF4F7CF7));
  EXPECT_EQ(styleAt(u"b").weight, 800);
  EXPECT_TRUE(styleAt(u"l").underline);
  EXPECT_EQ(styleAt(u"l").color, toolkit::Color(0xFF4F7CF7));
  EXPECT_TRUE(styleAt(u"s").strike);
  const auto box = styleAt(u"\uE186");
  EXPECT_EQ(box.family, "PhosphorFill");
  EXPECT_NEAR(box.size, 17 * 1.25, 1e-9);
  EXPECT_NEAR(box.lineHeight, 1.2 / 1.25, 1e-9);
  EXPECT_TRUE(styleAt(u"done").strike);
  EXPECT_EQ(styleAt(u"done").color, toolkit::Color(0xFF9AA3AE));
  EXPECT_EQ(toolkit::resolvedFontFamily(box), "Phosphor-Fill");
  // Code falls back from the families it asks for to the bundled mono face.
  const auto code = toolkitSpans(styledSpans(parseMarkdown(u"`x`"), richStyle(nunito17()), MdTheme{}), nunito17());
  EXPECT_EQ(toolkit::resolvedFontFamily(code.at(0).style), "DejaVu Sans Mono");
}

TEST_F(Display, HeadingSizeAndBlockAirThroughTheLayout) {
  const Styled three{u"a\nT\nb", {mk(Kind::heading, 2, 3, 2)}};
  const auto flat = layoutOf(three).lines();
  const auto aired = layoutOf(three, 16).lines();
  ASSERT_EQ(flat.size(), 3u);
  ASSERT_EQ(aired.size(), 3u);
  // A heading 2 line is about 1.4 times a body line.
  EXPECT_NEAR(flat[1].height / flat[0].height, 1.4, 0.05);
  // Air carried by the first character: that line is 1.2 x size + air high, the others keep theirs.
  EXPECT_NEAR(aired[1].height, 1.2 * 23.8 + 16, 0.6);
  EXPECT_GT(aired[1].height, flat[1].height + 8);
  EXPECT_NEAR(aired[0].height, flat[0].height, 0.01);
  EXPECT_NEAR(aired[2].height, flat[2].height, 0.01);
  EXPECT_GT(aired[1].baseline - aired[0].baseline, flat[1].baseline - flat[0].baseline + 4);

  // A quote keeps the base style under block air; its first line and the line after it get air.
  const Styled quote{u"a\nq\nb", {mk(Kind::quote, 2, 3)}};
  const auto qFlat = layoutOf(quote).lines(), qAir = layoutOf(quote, 16).lines();
  ASSERT_EQ(qAir.size(), 3u);
  EXPECT_NEAR(qFlat[1].height, qFlat[0].height, 0.01);
  EXPECT_GT(qAir[1].height, qFlat[1].height + 8);
  EXPECT_GT(qAir[2].height, qFlat[2].height + 8);
  const auto grey = toolkitSpans(styledSpans(quote, richStyle(nunito17()), MdTheme{}), nunito17());
  EXPECT_TRUE(grey.at(1).style.italic);
  SpanOptions air;
  air.blockAir = 16;
  const auto plain = toolkitSpans(styledSpans(quote, richStyle(nunito17()), MdTheme{}, air), nunito17());
  for (const auto& sp : plain) EXPECT_FALSE(sp.style.italic);

  // After a blank line, and on the first line, there is no air.
  const Styled blank{u"a\n\nT", {mk(Kind::heading, 3, 4, 1)}};
  const Styled first{u"T\nb", {mk(Kind::heading, 0, 1, 1)}};
  for (const Styled& s : {blank, first}) {
    const auto a = layoutOf(s, 16), b = layoutOf(s);
    EXPECT_NEAR(a.height(), b.height(), 0.01) << s.toString();
  }
}

// Surrogate pairs and combining marks before the marks: every offset stays a UTF-16 offset.
TEST_F(Display, OffsetsAfterEmojiSurviveHitTests) {
  const std::u16string text = u"\U0001F600\U0001F469\u200D\U0001F393 e\u0301 bold \uFFFC end";
  const int bold = static_cast<int>(text.find(u"bold"));
  const int formula = static_cast<int>(text.find(u'\uFFFC'));
  const Styled s{text, {mk(Kind::bold, bold, bold + 4), mk(Kind::formula, formula, formula + 1, str(u"x^2"))}};
  const auto layout = layoutOf(s);
  ASSERT_EQ(layout.text(), text);

  // The bold range is exactly "bold": as wide as the word set alone at weight 800.
  auto heavy = nunito17();
  heavy.weight = 800;
  const auto rects = layout.selectionRects(bold, bold + 4);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_NEAR(rects[0].width, toolkit::TextLayout(u"bold", heavy).width(), 0.5);
  EXPECT_NEAR(rects[0].x, layout.caretRect(bold).x, 0.01);

  // Hit tests in each letter give the UTF-16 offset of that letter's edges.
  for (int i = 0; i < 4; ++i) {
    const double x0 = layout.caretRect(bold + i).x, x1 = layout.caretRect(bold + i + 1).x;
    const double y = layout.lines()[0].top + layout.lines()[0].height / 2;
    EXPECT_EQ(layout.hitTest({x0 + (x1 - x0) * 0.25, y}), bold + i);
    EXPECT_EQ(layout.hitTest({x0 + (x1 - x0) * 0.75, y}), bold + i + 1);
  }
  // Carets step over whole clusters: the emoji pair, the joined family, the accented letter.
  EXPECT_EQ(layout.nextCaretOffset(0), 2);
  EXPECT_EQ(layout.nextCaretOffset(2), 7);
  EXPECT_EQ(layout.nextCaretOffset(8), 10);
  // The formula's box sits at its own offset.
  const auto boxes = layout.placeholderRects();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].x, layout.caretRect(formula).x, 0.01);
  const auto d = sourceFormulaDimensions(u"x^2", 17 * 1.12);
  EXPECT_NEAR(boxes[0].width, d.width, 0.01);
  EXPECT_NEAR(layout.caretRect(formula + 1).x - layout.caretRect(formula).x, d.width, 0.01);
  EXPECT_EQ(layout.hitTest({boxes[0].x + boxes[0].width + 1, boxes[0].y + 2}), formula + 1);
}

TEST_F(Display, FormulaBoxesSitOnTheBaselineAndTheSeamReplacesThem) {
  const Styled s{u"a \uFFFC b", {mk(Kind::formula, 2, 3, str(u"\\frac{a}{b}"))}};
  auto built = builtText(styledSpans(s, richStyle(nunito17()), MdTheme{}), nunito17());
  ASSERT_EQ(built.inlineViews.size(), 1u);
  toolkit::View& v = *built.inlineViews[0];
  const auto size = v.layout(toolkit::Constraints::unbounded());
  const auto d = sourceFormulaDimensions(u"\\frac{a}{b}", 17 * 1.12);
  EXPECT_DOUBLE_EQ(size.width, d.width);
  EXPECT_DOUBLE_EQ(size.height, d.height);
  ASSERT_TRUE(v.baseline());
  EXPECT_DOUBLE_EQ(*v.baseline(), d.baselineOffset);
  const auto layout = layoutOf(s);
  const auto box = layout.placeholderRects().at(0);
  EXPECT_NEAR(box.y + d.baselineOffset, layout.baseline(), 0.01);

  // A formula painter plugs in its own sizes and views.
  struct Restore {
    ~Restore() { installFormulaViews(sourceFormulaViews()); }
  } restore;
  installFormulaViews({[](const std::u16string&, double size) { return PlaceholderDimensions{40, size, size * 0.75}; },
                       nullptr});
  const auto real = layoutOf(s);
  EXPECT_NEAR(real.placeholderRects().at(0).width, 40, 0.01);
  installFormulaViews(sourceFormulaViews());
  EXPECT_NEAR(layoutOf(s).placeholderRects().at(0).width, d.width, 0.01);
}

bool near(toolkit::Color c, uint32_t want, int tol = 10) {
  toolkit::Color w(want);
  return std::abs(c.red() - w.red()) <= tol && std::abs(c.green() - w.green()) <= tol &&
         std::abs(c.blue() - w.blue()) <= tol;
}

int countIn(const toolkit::Image& img, toolkit::Rect r, double scale, const std::function<bool(toolkit::Color)>& f) {
  int n = 0;
  for (int y = int(r.y * scale); y < int((r.y + r.height) * scale); ++y)
    for (int x = int(r.x * scale); x < int((r.x + r.width) * scale); ++x) n += f(img.pixel(x, y));
  return n;
}

bool savePng(const toolkit::Image& img, const std::string& path) {
  auto bytes = img.encodePng();
  if (!bytes) return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return bool(f);
}

constexpr std::u16string_view kSamplePage =
    u"# Photosynthesis\n"
    u"Plants turn **light** into *sugar*, see https://example.org/leaf.\n"
    u"## Steps\n"
    u"1. Light reaches the ~~leaf~~ chlorophyll\n"
    u"2. Water splits: $H_2O$ gives oxygen\n"
    u"- [x] Read chapter 3\n"
    u"- [ ] Draw the ==cycle==\n"
    u"> Energy is neither made nor lost.\n"
    u"```\n"
    u"sugar = light + water\n"
    u"```\n"
    u"The end.";

TEST_F(Display, SamplePagePicture) {
  constexpr double kWidth = 480, kScale = 2;
  const Styled page = parseMarkdown(bulletsForEditor(kSamplePage));
  auto text = std::make_unique<RichTextView>(page, nunito17(), MdTheme{}, 16);
  auto* view = text.get();
  toolkit::Padding root(toolkit::Insets::all(16), std::move(text));
  const toolkit::Image img = toolkit::renderToImage(root, {kWidth, 360}, kScale, toolkit::colors::kWhite);
  ASSERT_FALSE(img.isNull());
  const std::string out = ::testing::TempDir() + "/rich_sample_page.png";
  ASSERT_TRUE(savePng(img, out));

  const auto& layout = view->layoutObject();
  const std::u16string& t = page.text;
  auto lineOf = [&](std::u16string_view snippet) {
    const int at = static_cast<int>(t.find(snippet));
    EXPECT_GE(at, 0) << toUtf8(snippet);
    return layout.lines().at(size_t(layout.lineForOffset(at)));
  };
  const double ox = 16, oy = 16;
  // Region of text [a, b) on the picture, in logical pixels.
  auto area = [&](std::u16string_view snippet, int skip = 0) {
    const int a = static_cast<int>(t.find(snippet)) + skip;
    auto r = layout.selectionRects(a, a + static_cast<int>(snippet.size()) - skip).at(0);
    return toolkit::Rect{r.x + ox, r.y + oy, r.width, r.height};
  };
  auto dark = [](toolkit::Color c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
  auto primary = [](toolkit::Color c) { return near(c, 0xFF4F7CF7, 40); };

  // Title at 1.7 x 17: its line is the tallest, ink dark.
  EXPECT_GT(lineOf(u"Photosynthesis").height, 1.6 * lineOf(u"Plants").height);
  EXPECT_GT(countIn(img, area(u"Photosynthesis"), kScale, dark), 400);
  // The web address is drawn in the primary colour, the full stop after it is not.
  EXPECT_GT(countIn(img, area(u"example.org"), kScale, primary), 60);
  EXPECT_LT(countIn(img, area(u"leaf.", 4), kScale, primary), 4);
  // List prefixes bold in primary; the ticked box in primary, its text grey and never dark.
  EXPECT_GT(countIn(img, area(u"1. "), kScale, primary), 30);
  EXPECT_GT(countIn(img, area(u"\uE186"), kScale, primary), 30);
  EXPECT_EQ(countIn(img, area(u"Read chapter"), kScale, dark), 0);
  EXPECT_GT(countIn(img, area(u"Read chapter"), kScale, [](toolkit::Color c) { return near(c, 0xFF9AA3AE, 30); }), 50);
  // The highlight fills its word's box with the default highlight colour.
  EXPECT_GT(countIn(img, area(u"cycle"), kScale, [](toolkit::Color c) { return near(c, 0xFFFEEAB7, 4); }), 200);
  // Code lines sit on the code background across their text.
  EXPECT_GT(countIn(img, area(u"sugar = light"), kScale, [](toolkit::Color c) { return near(c, 0xFFF3F5F7, 2); }), 400);
  // The inline formula shows its source in a box.
  const auto box = layout.placeholderRects().at(0);
  EXPECT_GT(countIn(img, {box.x + ox, box.y + oy, box.width, box.height}, kScale, dark), 20);
  // Block air: the quote's first line and the code block after it start with extra room.
  EXPECT_GT(lineOf(u"Energy").height, lineOf(u"Plants").height + 8);

  // The stored picture of this page; VELLUMOR_UPDATE_GOLDEN=1 writes it anew.
  const std::string golden = std::string(RICH_GOLDEN_DIR) + "/sample_page.png";
  if (std::getenv("VELLUMOR_UPDATE_GOLDEN")) {
    ASSERT_TRUE(savePng(img, golden));
  }
  auto want = toolkit::Image::load(golden);
  ASSERT_TRUE(want) << "missing " << golden;
  ASSERT_EQ(want->width(), img.width());
  ASSERT_EQ(want->height(), img.height());
  int differ = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) differ += !near(img.pixel(x, y), want->pixel(x, y).argb, 24);
  EXPECT_LT(differ, img.width() * img.height() / 200) << "see " << out;
}

}  // namespace
}  // namespace vellumor::rich
