#include "editor/answer_lines.h"

#include <gtest/gtest.h>

namespace vellumor::editor {
namespace {

using notes::Rect;

// One 10-unit box per character; spaces get empty boxes, as PDF text gives them.
std::vector<Rect> boxesFor(std::u16string_view text) {
  std::vector<Rect> out;
  for (size_t i = 0; i < text.size(); ++i) {
    double l = double(i) * 10;
    out.push_back(text[i] == u' ' ? Rect{l, 0, l, 0} : Rect{l, 0, l + 10, 12});
  }
  return out;
}

TEST(AnswerLine, FindsBlanksAndRejectsLoneMarks) {
  struct Case {
    std::u16string text;
    long index;
    std::optional<std::pair<double, double>> span;  // left, right
  };
  const Case cases[] = {
      {u"Name: ________", 8, std::pair{60.0, 140.0}},
      {u"x = __ __ __ end", 5, std::pair{40.0, 120.0}},  // one line, spaces inside only
      {u"a ... b", 3, std::pair{20.0, 50.0}},
      {u"a .. b", 2, std::nullopt},
      {u"a --- b", 2, std::pair{20.0, 50.0}},
      {u"a -- b", 2, std::nullopt},
      {u"wait\u2026", 4, std::nullopt},                  // one ellipsis
      {u"\u2026\u2026\u2026", 1, std::pair{0.0, 30.0}},
      {u"well-known", 4, std::nullopt},                  // hyphenated word
      {u"a \u2013 b", 2, std::nullopt},                  // en dash alone
      {u"___", 0, std::pair{0.0, 30.0}},                 // at both text ends
      {u"x", 5, std::nullopt},
      {u"x", -1, std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = answerLineAround(c.text, boxesFor(c.text), c.index);
    ASSERT_EQ(r.has_value(), c.span.has_value()) << std::string(c.text.begin(), c.text.end());
    if (r) {
      EXPECT_EQ(r->left, c.span->first);
      EXPECT_EQ(r->right, c.span->second);
    }
  }
}

TEST(AnswerLine, MarksWithoutBoxesCountButAddNoRectangle) {
  std::u16string text = u"ab____";
  std::vector<Rect> boxes = boxesFor(u"ab__");  // the last two have no box
  auto r = answerLineAround(text, boxes, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->right, 40);
  std::vector<Rect> empty(6, Rect{5, 5, 5, 5});
  EXPECT_FALSE(answerLineAround(text, empty, 3));
}

}  // namespace
}  // namespace vellumor::editor
