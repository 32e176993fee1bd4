/*
 * Sends a value or an error through three functions with different value types and checks what
 * reaches the outer caller. parsePositive() makes the error, doubled() puts a prefix before its
 * message, and check() drops the value but passes the error on.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vellumor::base {
namespace {

Result<int> parsePositive(const std::string& s) {
  if (s.empty()) return fail(ErrorKind::Format, "empty");
  // std::stoi throws on text without a number, so the tests pass numbers or an empty string.
  const int v = std::stoi(s);
  if (v <= 0) return fail(ErrorKind::Limit, "not positive");
  return v;
}

Result<std::string> doubled(const std::string& s) {
  auto n = parsePositive(s);
  if (!n) return propagate(n, "Page count: ");
  return std::to_string(*n * 2);
}

Result<void> check(const std::string& s) {
  auto d = doubled(s);
  if (!d) return propagate(d);
  return {};
}

TEST(Result, ValuesAndErrorsTravelAcrossValueTypes) {
  auto ok = doubled("21");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, "42");
  EXPECT_TRUE(check("3"));

  auto bad = check("-1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::Limit) << "the kind survives propagation";
  EXPECT_EQ(bad.error().message, "Page count: not positive");
  EXPECT_EQ(doubled("").error().kind, ErrorKind::Format);
  EXPECT_EQ(parsePositive("").value_or(7), 7);
}

TEST(Result, HoldsMoveOnlyValues) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
  ASSERT_TRUE(r);
  // value() on an rvalue lets the pointer be moved out, since a unique_ptr cannot be copied.
  std::unique_ptr<int> taken = std::move(r).value();
  EXPECT_EQ(*taken, 5);
  Result<std::unique_ptr<int>> c = cancelled();
  EXPECT_EQ(c.error().kind, ErrorKind::Cancelled);
}

}  // namespace
}  // namespace vellumor::base
