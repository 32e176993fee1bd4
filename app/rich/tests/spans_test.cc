/*
 * Checks how styled text and its marks become a list of drawable spans: text runs with a resolved
 * style, and placeholders for formulas. Most cases build a small text with marks, pass it through
 * styledSpans with the 17-point base style and the default theme, then look up a run by offset and
 * compare its style. Offsets count UTF-16 units and are written by hand, so changing a sample text
 * means recounting the marks and lookups beside it. Expected sizes are the base size times a
 * factor, so they depend on base17 as well as on the code under test.
 */
#include <gtest/gtest.h>

#include "rich/spans.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

const MdTheme theme{};
// Sets the size and nothing else, so a difference from this style in a result comes from a mark, a
// prefix or an option.
TextStyle base17() {
  TextStyle s;
  s.fontSize = 17;
  return s;
}

// Copies the text runs and drops the formula placeholders. Because these are copies, a loop may
// run over runs(styledSpans(...)) although the inner vector is gone before the first pass.
std::vector<TextRun> runs(const std::vector<Span>& spans) {
  std::vector<TextRun> out;
  for (const Span& s : spans)
    if (const auto* r = std::get_if<TextRun>(&s)) out.push_back(*r);
  return out;
}

// Finds the run whose half-open range [start, end) holds the offset. The result points into the
// given vector, so a reference that is kept needs a named vector; a call on a temporary must be
// read within the same expression.
const TextRun& runAt(const std::vector<Span>& spans, int offset) {
  for (const Span& s : spans)
    if (const auto* r = std::get_if<TextRun>(&s); r && r->start <= offset && offset < r->end) return *r;
  // Static, so the reference returned after a failed lookup stays valid and the test can go on to
  // report its other expectations.
  static const TextRun none{};
  ADD_FAILURE() << "no run at " << offset;
  return none;
}

// Offsets of the runs whose line height was raised for block air.
std::vector<int> airAt(const std::vector<Span>& spans) {
  std::vector<int> out;
  // Proportional leading is taken as the sign of air, so a run given that setting for another
  // reason would be counted here too.
  for (const TextRun& r : runs(spans))
    if (r.style.leadingDistribution == LeadingDistribution::proportional) out.push_back(r.start);
  return out;
}

TEST(Spans, HeadingSizeAndWeight) {
  const auto spans = styledSpans({u"Title", {mk(Kind::heading, 0, 5, 2)}}, base17(), theme);
  const TextRun& r = runAt(spans, 0);
  // Level 2 scales the base by 1.4 (17 × 1.4 = 23.8), and level 1 below by 1.7 (17 × 1.7 = 28.9).
  EXPECT_DOUBLE_EQ(*r.style.fontSize, 23.8);
  EXPECT_EQ(r.style.fontWeight, 800);
  // The weight is expected twice, as fontWeight and as the wght axis, so the two must change
  // together.
  EXPECT_EQ(r.style.fontVariations, (std::vector<FontVariation>{{"wght", 800}}));
  EXPECT_DOUBLE_EQ(*runAt(styledSpans({u"T", {mk(Kind::heading, 0, 1, 1)}}, base17(), theme), 0).style.fontSize, 28.9);
}

TEST(Spans, QuoteAndBlockAir) {
  // Offsets: a is 0, q1 is 2 to 4, q2 is 5 to 7 and b is 8. The line break at 4 lies in neither
  // mark, yet the two quote lines count as one block, so no air is expected at 5.
  const Styled q{u"a\nq1\nq2\nb", {mk(Kind::quote, 2, 4), mk(Kind::quote, 5, 7)}};
  const auto flat = styledSpans(q, base17(), theme);
  EXPECT_EQ(runAt(flat, 2).style.color, Color{0xFF6B7280});
  EXPECT_EQ(runAt(flat, 2).style.italic, true);
  SpanOptions air;
  air.blockAir = 16;
  const auto spaced = styledSpans(q, base17(), theme, air);
  // The same quote is italic without block air and not italic with it.
  EXPECT_FALSE(runAt(spaced, 2).style.italic);
  EXPECT_EQ(airAt(spaced), (std::vector<int>{2, 8}));  // first quote line and the line after the block
  const TextRun& lifted = runAt(spaced, 2);
  EXPECT_EQ(lifted.text, u"q");  // one grapheme carries the air
  // Height is a multiple of the font size, so 16 units of air become 16/17 on top of the normal
  // 1.2. At size 17 the line is 20.4 + 16 = 36.4 high.
  EXPECT_DOUBLE_EQ(*lifted.style.height, 1.2 + 16.0 / 17.0);

  // Stored ‹a⏎# T⏎b› and ‹a⏎⏎# T›: air above the heading only after a non-blank line.
  EXPECT_EQ(airAt(markdownSpans(u"a\n# T\nb", base17(), theme, 16)), (std::vector<int>{2}));
  // The blank line already separates the heading, so no air is added to it.
  EXPECT_TRUE(airAt(markdownSpans(u"a\n\n# T", base17(), theme, 16)).empty());
  // A heading on the first line has nothing above it to be set apart from.
  EXPECT_TRUE(airAt(styledSpans({u"T", {mk(Kind::heading, 0, 1, 1)}}, base17(), theme, air)).empty());
  // A formula at the start of a lifted line gets no air (the first span is not a text run).
  const Styled f{u"a\n\uFFFC", {mk(Kind::heading, 2, 3, 1), mk(Kind::formula, 2, 3, str(u"x"))}};
  EXPECT_TRUE(airAt(styledSpans(f, base17(), theme, air)).empty());
}

TEST(Spans, AirKeepsEmojiWhole) {
  SpanOptions air;
  air.blockAir = 16;
  // The thumb and its skin tone are two surrogate pairs, so the one visible emoji fills offsets 2
  // to 6 and "ok" starts at 6. Cutting the air run after one code unit or one code point would
  // split the emoji.
  const auto spans = styledSpans({u"a\n\U0001F44D\U0001F3FDok", {mk(Kind::heading, 2, 8, 1)}}, base17(), theme, air);
  EXPECT_EQ(runAt(spans, 2).text, u"\U0001F44D\U0001F3FD");
  EXPECT_EQ(runAt(spans, 6).text, u"ok");
}

TEST(Spans, TasksAndPrefixes) {
  const auto done = styledSpans({u"\uE186 done", {}}, base17(), theme);
  const TextRun& box = runAt(done, 0);
  EXPECT_EQ(box.style.fontFamily, u"PhosphorFill");
  EXPECT_EQ(box.style.color, theme.primary);
  // The box is drawn at 1.25 times the text size: 17 × 1.25 = 21.25.
  EXPECT_DOUBLE_EQ(*box.style.fontSize, 21.25);
  // Dividing by the same 1.25 keeps the line as high as plain text: 21.25 × 0.96 = 20.4 = 17 ×
  // 1.2.
  EXPECT_DOUBLE_EQ(*box.style.height, 1.2 / 1.25);
  EXPECT_EQ(box.style.fontWeight, 400);
  EXPECT_EQ(box.style.fontVariations, std::vector<FontVariation>{});
  const TextRun& text = runAt(done, 3);
  EXPECT_EQ(text.style.color, Color{0xFF9AA3AE});
  EXPECT_EQ(text.style.decoration, kLineThrough);
  EXPECT_EQ(runAt(styledSpans({u"\uE45E x", {}}, base17(), theme), 0).style.fontFamily, u"PhosphorRegular");

  const auto item = styledSpans({u"1. item", {}}, base17(), theme);
  EXPECT_EQ(runAt(item, 0).text, u"1. ");
  EXPECT_EQ(runAt(item, 0).style.fontWeight, 800);
  EXPECT_EQ(runAt(item, 0).style.color, theme.primary);
  // The prefix run ends at offset 3, after the blank, so the item text keeps the base style
  // unchanged.
  EXPECT_EQ(runAt(item, 4).style, base17());
}

TEST(Spans, LinksAndDecorations) {
  const auto web = styledSpans({u"see https://x.org/a. (http://y.io)", {}}, base17(), theme);
  // The first address covers 4 to 19. The full stop at 19 and the brackets around the second
  // address stay outside the links.
  EXPECT_EQ(runAt(web, 6).text, u"https://x.org/a");
  EXPECT_EQ(runAt(web, 6).style.decoration, kUnderline);
  EXPECT_EQ(runAt(web, 19).style.decoration, kNoDecoration);
  EXPECT_EQ(runAt(web, 23).text, u"http://y.io");

  const auto both = styledSpans({u"ab", {mk(Kind::bold, 0, 2), mk(Kind::link, 0, 2, str(u"t"))}}, base17(), theme);
  EXPECT_EQ(runAt(both, 0).style.fontWeight, 800);
  EXPECT_EQ(runAt(both, 0).style.decoration, kUnderline);
  // Strike that starts after the link shows both lines; starting together only the underline.
  const auto later = styledSpans({u"abcd", {mk(Kind::link, 0, 4, str(u"t")), mk(Kind::strike, 2, 4)}}, base17(), theme);
  EXPECT_EQ(runAt(later, 2).style.decoration, kUnderline | kLineThrough);
  const auto together = styledSpans({u"ab", {mk(Kind::strike, 0, 2), mk(Kind::link, 0, 2, str(u"t"))}}, base17(), theme);
  EXPECT_EQ(runAt(together, 0).style.decoration, kUnderline);
}

TEST(Spans, SelectionAndPreview) {
  SpanOptions sel;
  sel.selectionStart = 2;
  sel.selectionEnd = 4;
  for (const TextRun& r : runs(styledSpans({u"abcdef", {}}, base17(), theme, sel)))
    EXPECT_FALSE(r.style.background);  // no colour: not drawn
  sel.selectionColor = Color{0x474F7CF7};
  const auto r = runs(styledSpans({u"abcdef", {}}, base17(), theme, sel));
  // The selection cuts the single run in three: ab, cd and ef.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1].text, u"cd");
  EXPECT_EQ(r[1].style.background, Color{0x474F7CF7});
  SpanOptions pv;
  pv.preview = SpanOptions::Preview{1, 2, Color{0xFF00FF00}};
  EXPECT_EQ(runAt(styledSpans({u"abc", {}}, base17(), theme, pv), 1).style.background, Color{0xFF00FF00});
}

TEST(Spans, FormulasAndFences) {
  const Styled f{u"a\uFFFCb", {mk(Kind::formula, 1, 2, str(u"x^2"))}};
  const auto spans = styledSpans(f, base17(), theme);
  ASSERT_EQ(spans.size(), 3u);
  const auto& ph = std::get<FormulaPlaceholder>(spans[1]);
  EXPECT_EQ(ph.latex, u"x^2");
  // Formulas are set slightly larger than the text around them: 17 × 1.12 = 19.04.
  EXPECT_DOUBLE_EQ(ph.fontSize, 17 * 1.12);
  EXPECT_EQ(ph.color, Color{0xFF171A1F});

  // The measuring callback receives each formula's LaTeX and font size. Making the width depend on
  // the LaTeX length shows that sizes come back in text order: 2 × 19.04 for "ab", then 19.04 for
  // "c".
  const auto sized = placeholdersOf(styledSpans({u"\uFFFC\uFFFC", {mk(Kind::formula, 0, 1, str(u"ab")), mk(Kind::formula, 1, 2, str(u"c"))}},
                                                base17(), theme),
                                    [](const std::u16string& latex, double size) {
                                      return PlaceholderDimensions{static_cast<double>(latex.size()) * size, size, size * 0.8};
                                    });
  ASSERT_EQ(sized.size(), 2u);
  EXPECT_DOUBLE_EQ(sized[0].width, 2 * 17 * 1.12);
  EXPECT_DOUBLE_EQ(sized[1].width, 17 * 1.12);

  const auto fence = styledSpans({u"```\ncode\n```", {mk(Kind::bold, 4, 8)}}, base17(), theme);
  // Opening fence, code and closing fence give one run each. The code starts at offset 4, after
  // three backticks and a line break.
  ASSERT_EQ(fence.size(), 3u);
  EXPECT_EQ(runAt(fence, 0).style.color, Color{0xFF9AA3AE});
  EXPECT_EQ(runAt(fence, 0).text, u"```\n");
  EXPECT_DOUBLE_EQ(*runAt(fence, 4).style.fontSize, 17 * 0.92);
  EXPECT_FALSE(runAt(fence, 4).style.fontWeight);  // marks on fences are not drawn
  EXPECT_EQ(runAt(fence, 4).style.fontFamily, u"Consolas");
  // Every run includes its line break: the runs cover the whole text.
  int covered = 0;
  // Adding up the lengths shows a gap or an overlap as a wrong total; the ten units are those left
  // once the Markdown signs are converted.
  for (const TextRun& r : runs(markdownSpans(u"# a\n- b\n\n`c` d", base17(), theme))) covered += r.end - r.start;
  EXPECT_EQ(covered, 10);  // ‹a⏎• b⏎⏎c d›
}

}  // namespace
}  // namespace vellumor::rich
