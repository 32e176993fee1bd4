// Property test of the file syntax: random normalised values over a delimiter-rich alphabet.
// read(write(x)) == x for every value the format carries exactly, and one round is a fixed point
// for every value that the format can write at all (see `unwritable`).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "rich/markdown.h"
#include "test_util.h"

namespace vellumor::rich {
namespace {

const std::u16string kTokens[] = {
    u"a", u"b", u"Z", u"1", u"2", u" ", u" ", u"\n", u"\n", u"\t", u"\u00A0", u"\u00E9", u"\U0001F600",
    u"*", u"**", u"_", u"~", u"~~", u"=", u"==", u"`", u"[", u"]", u"(", u")", u"](", u"<", u">", u"$",
    u"\\", u"#", u"# ", u"-", u"- ", u"+", u".", u"!", u"\u2022 ", u"\uE45E ", u"\uE186 ", u"\uFFFC",
    u"\uFFFC", u"```", u"http://q.r", u"1. ", u"(iv) ", u"> ", u"- [ ] ", u"<b>", u"</b>", u"<i>", u"<code>",
    u"<tex>", u"</tex>", u"<mark style=\"background:#aabbcc\">", u"</mark>", u"\r", u"/",
};

const std::u16string kTargets[] = {u"a", u"x)y", u"a\\b", u"(", u"", u"http://q.r/x", u"t]", u"a\\)"};

struct Latex {
  std::u16string text;
  bool tame;  // free of inline delimiters, so it cannot interact with the marks around it
};
const Latex kLatex[] = {
    {u"x", true},        {u"x^2", true},    {u"\\{a\\}", true}, {u"a$b", true},   {u" a", true},
    {u"a ", true},       {u"a\\\\", true},  {u"1", true},       {u"\\frac{1}{2}", true},
    {u"", false},        {u"a\\", false},   {u"*", false},      {u"a]b", false},  {u"x<y", false},
    {u"`", false},       {u"</tex>", false}, {u"a\nb", false},
};

const Color kColours[] = {kDefaultHighlight, Color{0xFF22B8CF}, Color{0xFF4F7CF7}, Color{0x80FF0000}};

struct Generated {
  Styled value;
  bool tameLatex = true;
};

Generated generate(std::mt19937& rng) {
  auto pick = [&](size_t n) { return static_cast<size_t>(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); };
  Generated g;
  std::u16string text;
  const size_t len = pick(30);
  for (size_t i = 0; i < len; ++i) text += kTokens[pick(std::size(kTokens))];
  const int n = static_cast<int>(text.size());
  std::vector<Mark> marks;
  const size_t count = pick(7);
  for (size_t i = 0; i < count; ++i) {
    Mark m;
    m.kind = static_cast<Kind>(pick(kKindCount));
    m.start = static_cast<int>(pick(static_cast<size_t>(n) + 1));
    m.end = m.start + static_cast<int>(pick(12));
    switch (m.kind) {
      case Kind::highlight:
      case Kind::color: m.value = kColours[pick(std::size(kColours))]; break;
      case Kind::link: m.value = kTargets[pick(std::size(kTargets))]; break;
      case Kind::heading: m.value = static_cast<int>(pick(3)) + 1; break;
      case Kind::formula: {
        // Formulas need a placeholder: aim at one when there is any.
        const size_t at = text.find(kFormulaChar, static_cast<size_t>(m.start));
        if (at != std::u16string::npos) m.start = static_cast<int>(at);
        m.end = m.start + 1;
        const Latex& l = kLatex[pick(std::size(kLatex))];
        m.value = l.text;
        g.tameLatex = g.tameLatex && l.tame;
        break;
      }
      default: break;
    }
    marks.push_back(std::move(m));
  }
  // One value in eight gets a link over code that holds brackets ("[a[i]](...)" with the inner
  // part code): the link text must not end at the code's "]".
  if (pick(8) == 0) {
    const int at = static_cast<int>(text.size());
    text += u"a[i]";
    if (pick(2)) text += u" b";
    marks.push_back(Mark{Kind::code, at + static_cast<int>(pick(2)), at + 4, {}});
    marks.push_back(Mark{Kind::link, at, static_cast<int>(text.size()), kTargets[pick(std::size(kTargets))]});
  }
  const int n2 = static_cast<int>(text.size());
  for (Mark& m : marks) m.end = std::min(m.end, std::max(n2, m.start));
  g.value = Styled{text, normalize(text, marks)};
  // Half of the values keep only what the writer carries, so most take part in the exact check.
  if (pick(2)) g.value.marks = normalize(text, detail::write(g.value, 0).expressed);
  return g;
}

std::string shown(const Styled& s) {
  std::string out;
  for (char c : s.toString()) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string shown(const std::u16string& s) { return shown(Styled{s, {}}); }

bool hasReserved(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0xE000 && c <= 0xE07F) return true;
  return false;
}

// Values that read back changed, but cleanly: the format cannot say them exactly.
bool inexact(const Styled& x) {
  const std::u16string& t = x.text;
  if (hasReserved(t)) return true;  // U+E000-E07F read as the ASCII character below them
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == u'\r' && t[i + 1] == u'\n') return true;  // a file's CRLF reads as a line break
  for (const Mark& m : x.marks) {
    const auto* s = std::get_if<std::u16string>(&m.value);
    if (s && hasReserved(*s)) return true;
    if ((m.kind == Kind::highlight || m.kind == Kind::color) && (std::get<Color>(m.value).argb >> 24) != 0xFF)
      return true;  // colours are written without alpha
    if (m.kind == Kind::heading && t[m.start] == u' ') return true;  // the reader takes all blanks
    for (const Mark& o : x.marks) {
      // Two colours, highlights or links over one stretch: the later one is written there.
      if (&o == &m || o.kind != m.kind || o.value == m.value) continue;
      if ((m.kind == Kind::highlight || m.kind == Kind::color || m.kind == Kind::link) && m.start < o.end &&
          o.start < m.end)
        return true;
    }
  }
  return false;
}

// Values whose written form reads back as something else, markup leaking into the text.
bool unwritable(const Styled& x) {
  const std::u16string& t = x.text;
  for (const Mark& m : x.marks) {
    const auto* s = std::get_if<std::u16string>(&m.value);
    if (m.kind == Kind::formula && (s->empty() || s->find(u'\n') != std::u16string::npos || s->back() == u'\\'))
      return true;
    if (m.kind == Kind::code) {
      // Code text has no escapes: a closing tag inside it ends a tag pair written around or next
      // to it early ("</code>" with a backquote in the code, or the closing tag of any pair).
      const std::u16string_view code = std::u16string_view(t).substr(m.start, m.end - m.start);
      if (code.find(u"</") != std::u16string_view::npos) return true;
    }
  }
  return false;
}

// Whether every mark of x is one the writer carries (nothing on fences, prefixes, blank ends...).
bool expressible(const Styled& x) {
  return normalize(x.text, detail::write(x, 0).expressed) == x.marks;
}

int rounds() {
  const char* env = std::getenv("VELLUMOR_ROUNDTRIP_ROUNDS");
  return env ? std::max(1, std::atoi(env)) : 100000;
}

unsigned seed() {
  const char* env = std::getenv("VELLUMOR_ROUNDTRIP_SEED");
  return env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : 20261231u;
}

TEST(RoundTrip, RandomValues) {
  std::mt19937 rng(seed());
  const int total = rounds();
  int exact = 0, failures = 0;
  for (int i = 0; i < total && failures < 8; ++i) {
    const Generated g = generate(rng);
    const Styled& x = g.value;
    const std::u16string file = toMarkdown(x);
    const Styled y = parseMarkdown(file);
    const Styled z = parseMarkdown(toMarkdown(y));
    // LaTeX that holds inline delimiters can close a mark around its formula: a format limit.
    if (!g.tameLatex || unwritable(x)) continue;
    if (z != y) {
      ++failures;
      ADD_FAILURE() << "not a fixed point\n x " << shown(x) << "\n file " << shown(file) << "\n y " << shown(y)
                    << "\n z " << shown(z);
      continue;
    }
    if (!inexact(x) && expressible(x)) {
      ++exact;
      if (y != x) {
        ++failures;
        ADD_FAILURE() << "read(write(x)) != x\n x " << shown(x) << "\n file " << shown(file) << "\n y " << shown(y);
      }
    }
  }
  std::printf("round trip: %d values, %d checked exactly\n", total, exact);
  // Most values must take part in the exact check, or the generator tests little.
  EXPECT_GT(exact, total / 3) << "exact " << exact << " of " << total;
}

TEST(RoundTrip, LinkOverCodeWithBracketsKeepsItsLink) {
  struct Case {
    const char16_t* file;
    const char16_t* text;
  };
  for (const Case c : {Case{u"[<code>a[i]</code>](https://x.org)", u"a[i]"}, Case{u"[x `a]` y](https://x.org)", u"x a] y"},
                       Case{u"[<code>a](b</code>](https://x.org)", u"a](b"}}) {
    const Styled y = parseMarkdown(c.file);
    EXPECT_EQ(y.text, c.text) << "no markup leaks into the text: " << shown(y);
    const bool linked = std::any_of(y.marks.begin(), y.marks.end(), [](const Mark& m) { return m.kind == Kind::link; });
    EXPECT_TRUE(linked) << shown(y);
    EXPECT_EQ(parseMarkdown(toMarkdown(y)), y) << shown(toMarkdown(y));
  }
  Styled value{u"a[i]", normalize(u"a[i]", {Mark{Kind::code, 0, 4, {}}, Mark{Kind::link, 0, 4, u"https://x.org"}})};
  EXPECT_EQ(parseMarkdown(toMarkdown(value)), value) << shown(toMarkdown(value));
}

TEST(RoundTrip, FormulasKeepTheirLatex) {
  // Formulas anywhere (inside code, before digits, with dollars) keep their LaTeX on save.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const Generated g = generate(rng);
    if (!g.tameLatex || unwritable(g.value) || inexact(g.value)) continue;
    const Styled y = parseMarkdown(toMarkdown(g.value));
    std::vector<Mark> want, got;
    const auto fenced = fencedLines(g.value.text);
    for (const Mark& m : g.value.marks) {
      if (m.kind != Kind::formula) continue;
      if (fenced[std::count(g.value.text.begin(), g.value.text.begin() + m.start, u'\n')]) continue;
      if (!want.empty() && want.back().start == m.start) continue;  // one LaTeX per placeholder
      want.push_back(m);
    }
    for (const Mark& m : y.marks)
      if (m.kind == Kind::formula) got.push_back(m);
    ASSERT_EQ(got, want) << g.value.toString() << "\n" << toUtf8(toMarkdown(g.value)) << "\n"
                         << toUtf8(detail::write(g.value, 0).text) << "\n"
                         << parseMarkdown(detail::write(g.value, 0).text).toString();
  }
}

}  // namespace
}  // namespace vellumor::rich
