// Line-break opportunities after the Unicode line-breaking algorithm, with the pair rules in
// their standard order; no tailoring beyond mapping AI, SG, XX, SA to AL and CJ to NS.

#include "kolvane/symbols/line_breaks.h"

#include <algorithm>
#include <array>
#include <span>

#include "detail/tables.h"

namespace kolvane::symbols {
namespace {

using C = LineBreakClass;

// The braced set lives only until the call returns, which is long enough because nothing keeps it.
bool isAny(C c, std::initializer_list<C> set) { return std::find(set.begin(), set.end(), c) != set.end(); }

struct CodePoint {
  char32_t value;
  int offset;
};

// A high surrogate followed by a low one becomes a single code point. D83D DE00, for example,
// gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner is kept as its
// own value, so no input is dropped or rejected.
std::vector<CodePoint> codePoints(std::u16string_view s) {
  std::vector<CodePoint> out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Must be read before the pair branch advances i, so that a surrogate pair reports the index
    // of its first unit.
    int at = static_cast<int>(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    out.push_back({c, at});
  }
  return out;
}

// The pair rules in lineBreaks name none of these five classes, so an unmapped one would slip past
// the letter and non-starter rules.
C tailored(C c) {
  switch (c) {
    case C::AI: case C::SG: case C::XX: case C::SA: return C::AL;
    case C::CJ: return C::NS;
    default: return c;
  }
}

// The classes a combining mark cannot attach to. lineBreaks asks this both when it resolves marks
// and when it skips boundaries, and the two answers have to agree.
bool isBreakOrSpace(C c) { return isAny(c, {C::BK, C::CR, C::LF, C::NL, C::SP, C::ZW}); }

enum class Pair { none, allowed, mandatory };

}  // namespace

std::u16string LineBreakOpportunity::toString() const {
  std::string n = std::to_string(position);
  std::u16string out(n.begin(), n.end());
  if (mandatory) out += u'!';
  return out;
}

namespace {
// Ranges must be sorted by start, and each one runs up to the start of the next. upper_bound finds
// the first range that begins after c, so the one before it holds c. With starts 0x30 (NU) and
// 0x3A (IS), 0x39 lands on 0x3A and steps back to NU. A value below the first start has no range
// and gives XX.
C searchClass(char32_t c) {
  std::span ranges(detail::kLineBreakRanges, detail::kLineBreakRangeCount);
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const detail::LineBreakRange& r) { return v < r.start; });
  return it == ranges.begin() ? C::XX : std::prev(it)->cls;
}
}  // namespace

LineBreakClass lineBreakClass(char32_t c) {
  // Most formula text is Latin: skip the search for the first 256 code points.
  static const auto latin = [] {
    std::array<C, 256> t{};
    for (char32_t i = 0; i < t.size(); ++i) t[i] = searchClass(i);
    return t;
  }();
  return c < latin.size() ? latin[c] : searchClass(c);
}

// Looks at each boundary between neighbouring code points j - 1 and j, so neither the start nor
// the end of the text is reported, and text of zero or one code point gives an empty list.
// Positions are UTF-16 offsets in ascending order.
std::vector<LineBreakOpportunity> lineBreaks(std::u16string_view text) {
  auto cps = codePoints(text);
  const size_t n = cps.size();
  // raw keeps the marks and joiners visible, while res holds the class each code point acts as.
  // The rules need both.
  std::vector<C> raw(n), res(n);
  for (size_t i = 0; i < n; ++i) raw[i] = tailored(lineBreakClass(cps[i].value));
  // LB9 and LB10: a mark takes the resolved class of what precedes it, or AL at the start and
  // after a break or space. This has to run left to right, since a second mark copies what the
  // first one was given.
  for (size_t i = 0; i < n; ++i) {
    if (raw[i] != C::CM && raw[i] != C::ZWJ)
      res[i] = raw[i];
    else
      res[i] = (i == 0 || isBreakOrSpace(res[i - 1])) ? C::AL : res[i - 1];
  }

  std::vector<LineBreakOpportunity> out;
  // Kept as the scan goes so that long runs of spaces or flags stay linear: the class before
  // the run of spaces that ends at the boundary, and the run of RI ending before it.
  std::optional<C> beforeSpaces;
  size_t riRun = 0;
  for (size_t j = 1; j < n; ++j) {
    const C b = res[j - 1], a = res[j];
    // Left alone while b is a space, so in "( a" it still says OP at the boundary before the
    // letter. Leading spaces leave it empty.
    if (b != C::SP) beforeSpaces = b;
    riRun = b == C::RI ? riRun + 1 : 0;
    // A mark never parts from its base. Without this skip, an ideograph and its mark would be
    // compared as ID and ID and fall through to LB31, which allows a break.
    if ((raw[j] == C::CM || raw[j] == C::ZWJ) && !isBreakOrSpace(b)) continue;
    // An empty optional equals no class, so every such test fails after leading spaces.
    auto bs = [&](C c) { return beforeSpaces == c; };
    // The first matching rule decides, so the order of these lines is part of the algorithm. In
    // "a-b", LB21 forbids the break before the hyphen, and the boundary after it matches nothing
    // until LB31 allows it.
    auto decide = [&]() -> Pair {
      if (b == C::BK) return Pair::mandatory;                                            // LB4
      if (b == C::CR && a == C::LF) return Pair::none;                                    // LB5
      if (isAny(b, {C::CR, C::LF, C::NL})) return Pair::mandatory;                        // LB5
      if (isAny(a, {C::BK, C::CR, C::LF, C::NL})) return Pair::none;                      // LB6
      if (a == C::SP || a == C::ZW) return Pair::none;                                    // LB7
      if (bs(C::ZW)) return Pair::allowed;                                                // LB8
      // Reads raw, because res has already replaced the joiner with another class.
      if (raw[j - 1] == C::ZWJ) return Pair::none;                                        // LB8a
      if (b == C::WJ || a == C::WJ) return Pair::none;                                    // LB11
      if (b == C::GL) return Pair::none;                                                  // LB12
      if (a == C::GL && !isAny(b, {C::SP, C::BA, C::HY})) return Pair::none;              // LB12a
      if (isAny(a, {C::CL, C::CP, C::EX, C::IS, C::SY})) return Pair::none;               // LB13
      if (bs(C::OP)) return Pair::none;                                                   // LB14
      if (bs(C::QU) && a == C::OP) return Pair::none;                                     // LB15
      if ((bs(C::CL) || bs(C::CP)) && a == C::NS) return Pair::none;                      // LB16
      if (bs(C::B2) && a == C::B2) return Pair::none;                                     // LB17
      // Rules that look through spaces have to stand above this line. Below it b is not a space,
      // so testing b alone is enough.
      if (b == C::SP) return Pair::allowed;                                               // LB18
      if (b == C::QU || a == C::QU) return Pair::none;                                    // LB19
      if (b == C::CB || a == C::CB) return Pair::allowed;                                 // LB20
      if (isAny(a, {C::BA, C::HY, C::NS}) || b == C::BB) return Pair::none;               // LB21
      if (j >= 2 && res[j - 2] == C::HL && (b == C::HY || b == C::BA)) return Pair::none;  // LB21a
      if (b == C::SY && a == C::HL) return Pair::none;                                    // LB21b
      if (a == C::IN) return Pair::none;                                                  // LB22
      const bool bAlpha = b == C::AL || b == C::HL, aAlpha = a == C::AL || a == C::HL;
      if ((bAlpha && a == C::NU) || (b == C::NU && aAlpha)) return Pair::none;            // LB23
      if ((b == C::PR && isAny(a, {C::ID, C::EB, C::EM})) || (isAny(b, {C::ID, C::EB, C::EM}) && a == C::PO))
        return Pair::none;                                                                // LB23a
      if ((isAny(b, {C::PR, C::PO}) && aAlpha) || (bAlpha && isAny(a, {C::PR, C::PO}))) return Pair::none;  // LB24
      // Keeps numbers whole together with LB13: in "$1.50" the pairs PR NU, IS NU and NU NU match
      // here, and LB13 covers the boundary before the full stop.
      static constexpr std::pair<C, C> kNumeric[] = {
          {C::CL, C::PO}, {C::CP, C::PO}, {C::CL, C::PR}, {C::CP, C::PR}, {C::NU, C::PO},
          {C::NU, C::PR}, {C::PO, C::OP}, {C::PO, C::NU}, {C::PR, C::OP}, {C::PR, C::NU},
          {C::HY, C::NU}, {C::IS, C::NU}, {C::NU, C::NU}, {C::SY, C::NU}};
      for (auto [x, y] : kNumeric)
        if (b == x && a == y) return Pair::none;                                          // LB25
      if ((b == C::JL && isAny(a, {C::JL, C::JV, C::H2, C::H3})) ||
          (isAny(b, {C::JV, C::H2}) && isAny(a, {C::JV, C::JT})) || (isAny(b, {C::JT, C::H3}) && a == C::JT))
        return Pair::none;                                                                // LB26
      const bool bHangul = isAny(b, {C::JL, C::JV, C::JT, C::H2, C::H3});
      const bool aHangul = isAny(a, {C::JL, C::JV, C::JT, C::H2, C::H3});
      if ((bHangul && a == C::PO) || (b == C::PR && aHangul)) return Pair::none;         // LB27
      if (bAlpha && aAlpha) return Pair::none;                                            // LB28
      if (b == C::IS && aAlpha) return Pair::none;                                        // LB29
      if ((isAny(b, {C::AL, C::HL, C::NU}) && a == C::OP) || (b == C::CP && isAny(a, {C::AL, C::HL, C::NU})))
        return Pair::none;                                                                // LB30
      // riRun counts b itself. Four RI in a row see 1, 2 and 3 at their boundaries, so only the
      // middle one may break and the flags stay in pairs.
      if (b == C::RI && a == C::RI && riRun % 2 == 1) return Pair::none;                 // LB30a
      if (b == C::EB && a == C::EM) return Pair::none;                                    // LB30b
      return Pair::allowed;                                                               // LB31
    };
    Pair p = decide();
    // The position is the offset of the character that would start the new line.
    if (p != Pair::none) out.push_back({cps[j].offset, p == Pair::mandatory});
  }
  return out;
}

}  // namespace kolvane::symbols
