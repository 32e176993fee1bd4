/*
 * Checks how a pen style passes between its four values and their stored JSON text. Reading judges
 * the keys one at a time: a missing, wrongly typed or out-of-range value falls back to that key's
 * default and leaves the others as read, while text that is no JSON object gives the default
 * style. Writing and copying are pinned after that, and a written style must read back equal.
 */
#include "editor/pen_style.h"

#include <gtest/gtest.h>

namespace vellumor::editor {
namespace {

// Sizes 0.5 and 20 are accepted, 0.4 and 25 are not. In the row with size 25 and snap false, size
// returns to 3.0 while snap stays false.
TEST(PenStyle, EachStoredKeyIsCheckedOnItsOwn) {
  struct Case {
    const char* stored;  // nullptr: nothing stored
    PenStyle want;
  };
  const Case cases[] = {
      {nullptr, {3.0, true, true, 16.0}},
      {"{}", {3.0, true, true, 16.0}},
      {R"({"size":0.5})", {0.5, true, true, 16.0}},
      {R"({"size":20})", {20.0, true, true, 16.0}},
      {R"({"size":7})", {7.0, true, true, 16.0}},
      {R"({"size":25})", {3.0, true, true, 16.0}},
      {R"({"size":0.4})", {3.0, true, true, 16.0}},
      {R"({"size":"3"})", {3.0, true, true, 16.0}},
      {R"({"size":null,"marker":true})", {3.0, true, true, 16.0}},
      {R"({"pressure":"false"})", {3.0, true, true, 16.0}},
      {R"({"pressure":false,"snap":0})", {3.0, false, true, 16.0}},
      {R"({"marker":4})", {3.0, true, true, 4.0}},
      {R"({"marker":40.5})", {3.0, true, true, 16.0}},
      {R"({"size":25,"snap":false})", {3.0, true, false, 16.0}},
      {R"({"size":4.5,"pressure":false,"snap":false,"marker":8,"colour":"red"})", {4.5, false, false, 8.0}},
      // Not an object, or not JSON at all: the default style.
      {"[1,2]", {}},
      {"3.5", {}},
      {"{\"size\":", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // An empty text is still a non-null pointer, so it reaches the parser; only the nullptr row is
    // passed as nullopt.
    const PenStyle got = c.stored ? PenStyle::fromJson(std::string_view(c.stored))
                                  : PenStyle::fromJson(std::nullopt);
    EXPECT_EQ(got, c.want) << (c.stored ? c.stored : "(none)");
  }
}

TEST(PenStyle, WritesAllFourKeysInOrderWithFloatingWidths) {
  EXPECT_EQ(PenStyle{}.toJson(), R"({"size":3.0,"pressure":true,"snap":true,"marker":16.0})");
  const PenStyle s = PenStyle{}.copyWith(7.0, false, std::nullopt, 8.0);
  EXPECT_EQ(s.toJson(), R"({"size":7.0,"pressure":false,"snap":true,"marker":8.0})");
  // What is written reads back as the same style.
  EXPECT_EQ(PenStyle::fromJson(std::string_view(s.toJson())), s);
}

TEST(PenStyle, CopyWithReplacesOnlyTheGivenFields) {
  const PenStyle base{4.5, false, false, 8.0};
  EXPECT_EQ(base.copyWith(std::nullopt), base);
  EXPECT_EQ(base.copyWith(2.2), (PenStyle{2.2, false, false, 8.0}));
  EXPECT_EQ(base.copyWith(std::nullopt, true), (PenStyle{4.5, true, false, 8.0}));
  EXPECT_EQ(base.copyWith(std::nullopt, std::nullopt, true, 16.0), (PenStyle{4.5, false, true, 16.0}));
}

}  // namespace
}  // namespace vellumor::editor
