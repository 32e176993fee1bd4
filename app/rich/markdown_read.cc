// Reading the stored rich-text syntax.
#include <algorithm>

#include "detail/regex.h"
#include "markdown.h"

namespace vellumor::rich {

namespace detail {

bool isEscapable(char16_t c) {
  return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') ||
         (c >= u'{' && c <= u'~');
}

// While reading, an escaped character is held as U+E000 + its code so no pattern sees it.
std::u16string hideEscapes(std::u16string_view t) {
  std::u16string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\\' && i + 1 < t.size() && isEscapable(t[i + 1])) {
      out += static_cast<char16_t>(0xE000 + t[++i]);
    } else {
      out += t[i];
    }
  }
  return out;
}

namespace {
bool isHeld(char16_t c) { return c >= 0xE000 && c <= 0xE07F; }
}  // namespace

std::u16string showEscapes(std::u16string_view t) {
  std::u16string out(t);
  for (char16_t& c : out)
    if (isHeld(c)) c = static_cast<char16_t>(c - 0xE000);
  return out;
}

std::u16string keepEscapes(std::u16string_view t) {
  std::u16string out;
  out.reserve(t.size());
  for (char16_t c : t) {
    if (isHeld(c)) {
      out += u'\\';
      out += static_cast<char16_t>(c - 0xE000);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace detail

namespace {

using detail::Regex;

// Where the text of a link match "[...](...)" ends: the first "]" outside the code spans in it
// (as the link pattern reads them), else the first "](".
int linkTextEnd(std::u16string_view whole) {
  size_t i = 1;
  while (i < whole.size()) {
    if (whole[i] == u'`') {
      const size_t close = whole.find(u'`', i + 1);
      if (close != std::u16string_view::npos && close > i + 1) {
        i = close + 1;
        continue;
      }
    } else if (whole.substr(i, 6) == u"<code>") {
      const size_t close = whole.find(u"</code>", i + 7);
      if (close != std::u16string_view::npos) {
        i = close + 7;
        continue;
      }
    } else if (whole[i] == u']') {
      if (i + 1 < whole.size() && whole[i + 1] == u'(') return static_cast<int>(i);
      break;
    }
    ++i;
  }
  return static_cast<int>(whole.find(u"]("));
}

// The twelve inline forms in order; the tag form also takes "tex" (a formula written as a tag,
// for formulas that the dollar form cannot carry). Groups 1-4, 6-13; group 5 is the tag name.
const Regex& inlineRe() {
  static const Regex re(
      u"(`[^`\\n]+`)"
      u"|(<mark style=\"background:#[0-9A-Fa-f]{6}\">[^\\n]+?</mark>)"
      u"|(<span style=\"color:#[0-9A-Fa-f]{6}\">[^\\n]+?</span>)"
      u"|(<(b|i|s|code|tex)>[^\\n]+?</\\5>)"
      // A link text may hold code, and code has no escapes: a "]" inside code stays link text.
      u"|(\\[(?:`[^`\\n]+`|<code>[^\\n]+?</code>|[^\\]\\n])+\\]\\([^)\\n]*\\))"
      u"|(\\*\\*\\*(?![\\s*])[^*]+?(?<![\\s*])\\*\\*\\*)"
      u"|(\\*\\*(?![\\s*])(?:[^*]|\\*(?!\\*))+?(?<![\\s*])\\*\\*)"
      u"|(~~(?![\\s~])[^~]+?(?<![\\s~])~~)"
      u"|(==(?![\\s=])[^=]+?(?<![\\s=])==)"
      u"|((?<!\\*)\\*(?![\\s*])[^*]+?(?<![\\s*])\\*(?!\\*))"
      u"|((?<![\\p{L}\\p{N}])_(?![\\s_])[^_]+?(?<![\\s_])_(?![\\p{L}\\p{N}]))"
      u"|(\\$(?![\\s$])[^$\\n]+?(?<![\\s$])\\$(?!\\d))");
  return re;
}

constexpr int kReadBudgetMs = 1500;

// Nesting deeper than this reads as text: keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 48;

int headingMatch(std::u16string_view line, int* level) {  // ^(#{1,6})( +)
  size_t h = 0;
  while (h < line.size() && line[h] == u'#') ++h;
  if (h == 0 || h > 6 || h >= line.size() || line[h] != u' ') return -1;
  size_t i = h;
  while (i < line.size() && line[i] == u' ') ++i;
  *level = static_cast<int>(std::min<size_t>(h, 3));
  return static_cast<int>(i);
}

int quoteMatch(std::u16string_view line) {  // ^\s*>+ ?
  size_t i = 0;
  while (i < line.size() && isPatternSpace(line[i])) ++i;
  if (i >= line.size() || line[i] != u'>') return -1;
  while (i < line.size() && line[i] == u'>') ++i;
  if (i < line.size() && line[i] == u' ') ++i;
  return static_cast<int>(i);
}

uint32_t hexColour(std::u16string_view six) {
  uint32_t v = 0;
  for (char16_t c : six) {
    v <<= 4;
    if (c >= u'0' && c <= u'9') v |= c - u'0';
    else if (c >= u'a' && c <= u'f') v |= c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') v |= c - u'A' + 10;
  }
  return 0xFF000000u | v;
}

class Reader {
 public:
  explicit Reader(std::u16string_view held) : t_(held) {}

  Styled run() {
    const int n = static_cast<int>(t_.size());
    bool inFence = false;
    int c = 0;
    while (true) {
      int le = lineEnd(c);
      const std::u16string_view line = t_.substr(c, le - c);
      int level = 0, skip = 0;
      int next = le;
      if (isFenceLine(line) || inFence) {
        if (isFenceLine(line)) inFence = !inFence;
        buf_ += detail::keepEscapes(line);
      } else if ((skip = headingMatch(line, &level)) >= 0) {
        const int p = size();
        inline_(c + skip, le, 0);
        marks_.push_back(Mark{Kind::heading, p, size(), level});
      } else if ((skip = quoteMatch(line)) >= 0) {
        const int p = size();
        inline_(c + skip, le, 0);
        marks_.push_back(Mark{Kind::quote, p, size(), {}});
      } else {
        while (next < n) {
          const int ne = lineEnd(next + 1);
          if (!plain(t_.substr(next + 1, ne - next - 1))) break;
          next = ne;
        }
        const int prefix = std::max(0, listPrefixLength(line));
        buf_ += line.substr(0, prefix);
        inline_(c + prefix, next, 0);
      }
      if (next >= n) break;
      buf_ += u'\n';
      c = next + 1;
    }
    std::u16string text = detail::showEscapes(buf_);
    std::vector<Mark> marks = normalize(text, marks_);
    return Styled{std::move(text), std::move(marks)};
  }

 private:
  int size() const { return static_cast<int>(buf_.size()); }
  int lineEnd(int from) const {
    const size_t nl = t_.find(u'\n', from);
    return nl == std::u16string_view::npos ? static_cast<int>(t_.size()) : static_cast<int>(nl);
  }
  static bool plain(std::u16string_view line) {
    int level;
    return !isBlank(line) && !isFenceLine(line) && headingMatch(line, &level) < 0 && quoteMatch(line) < 0 &&
           listPrefixLength(line) < 0;
  }

  // The inline rules over t_[from, to).
  void inline_(int from, int to, int depth) {
    if (from >= to) return;
    const std::u16string_view slice = t_.substr(from, to - from);
    if (depth > kMaxDepth) {
      buf_ += slice;
      return;
    }
    detail::Matcher m = inlineRe().matcher(slice);
    int done = 0;
    while (m.find()) {
      const int ms = m.start(), me = m.end();
      buf_ += slice.substr(done, ms - done);
      done = me;
      const int a = from + ms, b = from + me;  // the match in t_
      const std::u16string_view whole = t_.substr(a, b - a);
      const int p = size();
      if (m.matched(1)) {
        buf_ += detail::keepEscapes(whole.substr(1, whole.size() - 2));
        marks_.push_back(Mark{Kind::code, p, size(), {}});
      } else if (m.matched(2) || m.matched(3)) {
        const size_t hash = whole.find(u'#');
        const Color colour{hexColour(whole.substr(hash + 1, 6))};
        const int open = static_cast<int>(whole.find(u'>')) + 1;
        wrap(a, b, open, 7, m.matched(2) ? Kind::highlight : Kind::color, colour, depth);
      } else if (m.matched(4)) {
        const std::u16string_view name = t_.substr(m.start(5) + from, m.end(5) - m.start(5));
        const int open = static_cast<int>(name.size()) + 2, close = static_cast<int>(name.size()) + 3;
        const std::u16string_view inner = whole.substr(open, whole.size() - open - close);
        if (name == u"code") {
          buf_ += detail::keepEscapes(inner);
          marks_.push_back(Mark{Kind::code, p, size(), {}});
        } else if (name == u"tex") {
          buf_ += kFormulaChar;
          marks_.push_back(Mark{Kind::formula, p, p + 1, detail::keepEscapes(inner)});
        } else {
          const Kind k = name == u"b" ? Kind::bold : name == u"i" ? Kind::italic : Kind::strike;
          wrap(a, b, open, close, k, {}, depth);
        }
      } else if (m.matched(6)) {
        const int split = linkTextEnd(whole);
        inline_(a + 1, a + split, depth + 1);
        const std::u16string_view target = whole.substr(split + 2, whole.size() - split - 3);
        marks_.push_back(Mark{Kind::link, p, size(), detail::showEscapes(target)});
      } else if (m.matched(7)) {
        inline_(a + 3, b - 3, depth + 1);
        marks_.push_back(Mark{Kind::bold, p, size(), {}});
        marks_.push_back(Mark{Kind::italic, p, size(), {}});
      } else if (m.matched(8)) {
        wrap(a, b, 2, 2, Kind::bold, {}, depth);
      } else if (m.matched(9)) {
        wrap(a, b, 2, 2, Kind::strike, {}, depth);
      } else if (m.matched(10)) {
        wrap(a, b, 2, 2, Kind::highlight, kDefaultHighlight, depth);
      } else if (m.matched(11) || m.matched(12)) {
        wrap(a, b, 1, 1, Kind::italic, {}, depth);
      } else {
        buf_ += kFormulaChar;
        marks_.push_back(Mark{Kind::formula, p, p + 1, detail::keepEscapes(whole.substr(1, whole.size() - 2))});
      }
    }
    // A search past the time limit leaves the rest as text.
    buf_ += slice.substr(done);
  }

  // One delimited form: its content, with holes where a nested form of the same kind and
  // another value lies, so the inner value wins there.
  void wrap(int a, int b, int open, int close, Kind kind, const Value& value, int depth) {
    const int p = size();
    const size_t first = marks_.size();
    inline_(a + open, b - close, depth + 1);
    std::vector<std::pair<int, int>> holes;
    for (size_t i = first; i < marks_.size(); ++i)
      if (marks_[i].kind == kind && marks_[i].value != value) holes.emplace_back(marks_[i].start, marks_[i].end);
    std::sort(holes.begin(), holes.end());
    int f = p;
    for (const auto& [s, e] : holes) {
      if (f < s) marks_.push_back(Mark{kind, f, s, value});
      f = std::max(f, e);
    }
    if (f < size()) marks_.push_back(Mark{kind, f, size(), value});
  }

  std::u16string_view t_;
  std::u16string buf_;
  std::vector<Mark> marks_;
};

}  // namespace

Styled parseMarkdown(std::u16string_view text) {
  std::u16string t;
  t.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    t += text[i];
  }
  const std::u16string held = detail::hideEscapes(bulletsForEditor(t));
  // Lazy forms can take quadratic time on hostile lines; past this budget the rest reads as text.
  const detail::ScopedBudget budget(kReadBudgetMs);
  return Reader(held).run();
}

}  // namespace vellumor::rich
