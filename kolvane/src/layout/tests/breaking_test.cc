#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "detail/engine.h"

namespace kolvane::layout {
namespace {

using namespace testing;
constexpr double kEps = 1e-6;

// A paragraph cell over one text group, laid out by a fresh engine.
struct Cell {
  explicit Cell(const std::u16string& text) {
    auto tg = std::make_unique<TextGroupNode>(SourceSpan(0, static_cast<int>(text.size())));
    tg->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, static_cast<int>(text.size())), true);
    tg->body->items.push_back(std::make_unique<TextNode>(text, SourceSpan(0, static_cast<int>(text.size()))));
    std::vector<NodePtr> c;
    c.push_back(std::move(tg));
    parse = std::make_unique<ParseResult>(resultOf(std::move(c)));
    engine = std::make_unique<detail::Engine>(*parse, options, shaper);
  }
  Box lay(std::u16string_view anchor, std::u16string_view align, double width) {
    return engine->paragraph(parse->root(), engine->ctx0(), anchor, align, width);
  }
  // Text runs grouped by baseline.
  std::vector<std::vector<TextItem>> lines(const Box& b) {
    std::vector<std::vector<TextItem>> out;
    double y = NAN;
    for (const auto& it : b.list()) {
      const auto* t = std::get_if<TextItem>(&it);
      if (!t) continue;
      if (out.empty() || std::abs(t->y - y) > 1e-9) out.emplace_back(), y = t->y;
      out.back().push_back(*t);
    }
    return out;
  }
  FakeShaper shaper;
  LayoutOptions options;
  std::unique_ptr<ParseResult> parse;
  std::unique_ptr<detail::Engine> engine;
};

TEST(Paragraph, JustifiedLinesNaturalLastLineOverlongWordAlone) {
  Cell cell(u"aa bb cc dd eeeeeeeeee ff");
  const Box b = cell.lay(u"p", u"j", 3.0);
  EXPECT_NEAR(b.width, 3.0, kEps);
  const auto lines = cell.lines(b);
  ASSERT_GE(lines.size(), 3u);
  // A justified inner line reaches the full width.
  const auto& first = lines[0];
  EXPECT_NEAR(first.back().x + first.back().width, 3.0, kEps);
  // The overlong word stands on a line of its own.
  bool alone = false;
  for (const auto& l : lines) alone |= l.size() == 1 && l[0].text == u"eeeeeeeeee";
  EXPECT_TRUE(alone);
  // The last line keeps its natural spacing.
  const auto& last = lines.back();
  EXPECT_NEAR(last[0].x, 0, kEps);
  // Baselines are at least 1.2 em apart; the first sits on the row's baseline for "p".
  EXPECT_NEAR(lines[0][0].y, 0, kEps);
  EXPECT_NEAR(lines[1][0].y, 1.2, kEps);
}

TEST(Paragraph, AnchorsAndAlignment) {
  Cell cell(u"aa bb cc dd");
  const auto bottom = cell.lines(cell.lay(u"b", u"l", 3.0));
  ASSERT_EQ(bottom.size(), 2u);
  EXPECT_NEAR(bottom.back()[0].y, 0, kEps);
  const auto right = cell.lines(cell.lay(u"p", u"r", 3.0));
  EXPECT_NEAR(right[0].back().x + right[0].back().width, 3.0, kEps);
  const auto centre = cell.lines(cell.lay(u"p", u"c", 3.0));
  EXPECT_NEAR(centre[0][0].x, (3.0 - 2.5) / 2, kEps);
}

TEST(Paragraph, EmptyAndZeroWidthCells) {
  Cell empty(u"");
  const Box e = empty.lay(u"p", u"j", 2.0);
  EXPECT_NEAR(e.width, 2.0, kEps);
  EXPECT_EQ(e.height, 0);
  Cell narrow(u"aa bb");
  const Box z = narrow.lay(u"p", u"l", 0.0);
  EXPECT_EQ(narrow.lines(z).size(), 2u);
  EXPECT_TRUE(std::isfinite(z.height + z.depth));
}

TEST(Paragraph, JustifiedWordsAreHyphenated) {
  Cell cell(u"aa hyphenation bb");
  const Box b = cell.lay(u"p", u"j", 5.0);
  bool hyphen = false;
  for (const auto& l : cell.lines(b)) hyphen |= l.back().text == u"-";
  EXPECT_TRUE(hyphen);
}

TEST(BreakLines, ForcedAndForbiddenBreaks) {
  const ParseResult p = parseLatex(u"");
  FakeShaper shaper;
  detail::Engine e(p, {}, shaper);
  auto chunk = [](double w, std::optional<int> pen) {
    detail::Chunk c;
    c.box = Box::blank(w);
    c.penalty = pen;
    return c;
  };
  // Room for everything, but a forced break after the first chunk.
  EXPECT_EQ(e.breakLines({chunk(1, -10000), chunk(1, std::nullopt)}, e.ctx0(), 10).size(), 2u);
  // Too narrow, but no allowed break: one overfull line.
  EXPECT_EQ(e.breakLines({chunk(2, 10000), chunk(2, std::nullopt)}, e.ctx0(), 1).size(), 1u);
  EXPECT_EQ(e.breakLines({}, e.ctx0(), 1).size(), 1u);
}

TEST(Penalties, RowChunks) {
  const auto p = std::make_shared<const ParseResult>(parseLatex(u"(a)(b),c+d"));
  FakeShaper shaper;
  detail::Engine e(*p, {}, shaper);
  detail::Pieces ps;
  e.rowPieces(detail::kids(p->root()), e.ctx0(), ps);
  const auto cs = e.chunks(ps, LineBreaking::display);
  std::vector<std::pair<std::u16string, int>> got;
  for (const auto& c : cs)
    if (c.penalty && c.text) got.emplace_back(*c.text, *c.penalty);
  // After ")" before "(": 1500; after the comma: 500; before "+" (on "c"): 300.
  EXPECT_EQ(got, (std::vector<std::pair<std::u16string, int>>{{u")", 1500}, {u",", 500}, {u"c", 300}}));
}

}  // namespace
}  // namespace kolvane::layout
