/*
 * Gives the tests short builders for marks and their values, and makes gtest print marks and
 * styled text readably when an expectation fails.
 */
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rich/rich.h"

namespace vellumor::rich {

// gtest finds PrintTo through the argument's namespace, so both overloads must stay in the
// namespace of Mark and Styled.
inline void PrintTo(const Mark& m, std::ostream* os) { *os << m.toString(); }
inline void PrintTo(const Styled& s, std::ostream* os) { *os << s.toString(); }

inline Mark mk(Kind k, int s, int e, Value v = {}) { return Mark{k, s, e, std::move(v)}; }
inline Value str(std::u16string s) { return Value(std::move(s)); }
inline Value col(uint32_t argb) { return Value(Color{argb}); }

}  // namespace vellumor::rich

