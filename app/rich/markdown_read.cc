// Reading the stored rich-text syntax.
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <vector>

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

// Where the text of a link match "[...](...)" ends: the first "]" outside the code spans in it
// (as the link pattern reads them), else the first "](".
int linkTextEnd(std::u16string_view whole) {
  size_t i = 1;
  // A search that found no close finds none from further on either: never repeated.
  bool tickLeft = true, codeLeft = true;
  while (i < whole.size()) {
    if (whole[i] == u'`') {
      const size_t close = tickLeft ? whole.find(u'`', i + 1) : std::u16string_view::npos;
      if (close == std::u16string_view::npos) tickLeft = false;
      if (close != std::u16string_view::npos && close > i + 1) {
        i = close + 1;
        continue;
      }
    } else if (whole.substr(i, 6) == u"<code>") {
      const size_t close = codeLeft ? whole.find(u"</code>", i + 7) : std::u16string_view::npos;
      if (close == std::u16string_view::npos) codeLeft = false;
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

constexpr std::u16string_view kMarkOpen = u"<mark style=\"background:#";
constexpr std::u16string_view kSpanOpen = u"<span style=\"color:#";

bool isHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool letterOrNumber(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0; }

// The first position at or after `p` (below `end`) where `hit` holds, or `end`. Remembers its last
// answer, so a scan whose questions only move forward reads each position once.
class NextOf {
 public:
  template <class Hit>
  int find(int p, int end, const Hit& hit) {
    if (p >= from_ && p <= at_) return at_;
    int i = p;
    while (i < end && !hit(i)) ++i;
    from_ = p;
    at_ = i;
    return i;
  }

 private:
  int from_ = INT_MAX, at_ = -1;
};

// One inline form found by the scanner.
struct Form {
  enum Kind { none, code, highlight, color, tag, link, boldItalic, bold, strike, mark, italic, underscore, formula };
  Kind kind = none;
  int start = 0, end = 0;
  int name = 0, nameLength = 0;  // of a tag
};

// The inline forms of one stretch of text, from left to right. At each position the forms are
// tried in a fixed order and the first that matches is taken; a form's content is the shortest
// that closes it (the link, whose text may hold code spans and "]" inside them, takes the first
// close its text allows). Each position is looked at a bounded number of times, so the scan is
// linear in the stretch's length whatever it holds.
class Scanner {
 public:
  Scanner(std::u16string_view t, int from, int to) : t_(t), from_(from), to_(to) {}

  // The next form starting at or after `p`.
  Form next(int p) {
    for (int s = p; s < to_; ++s) {
      Form f = at(s);
      if (f.kind != Form::none) return f;
    }
    return {};
  }

 private:
  char16_t c(int i) const { return i >= from_ && i < to_ ? t_[i] : u'\0'; }
  bool has(int i, std::u16string_view w) const {
    return i >= from_ && i + static_cast<int>(w.size()) <= to_ && t_.substr(i, w.size()) == w;
  }
  static bool space(char16_t ch) { return isPatternSpace(ch); }
  int newlineFrom(NextOf& n, int p) {
    return n.find(p, to_, [&](int i) { return t_[i] == u'\n'; });
  }
  int charFrom(NextOf& n, int p, char16_t ch) {
    return n.find(p, to_, [&](int i) { return t_[i] == ch; });
  }
  int wordFrom(NextOf& n, int p, std::u16string_view w) {
    return n.find(p, to_, [&](int i) { return has(i, w); });
  }
  // The code point that ends just before `i` / starts at `i`, inside the stretch; -1 at its ends.
  UChar32 before(int i) const {
    if (i <= from_) return -1;
    const char16_t lo = t_[i - 1];
    if (U16_IS_TRAIL(lo) && i - 2 >= from_ && U16_IS_LEAD(t_[i - 2])) return U16_GET_SUPPLEMENTARY(t_[i - 2], lo);
    return lo;
  }
  UChar32 after(int i) const {
    if (i >= to_) return -1;
    const char16_t hi = t_[i];
    if (U16_IS_LEAD(hi) && i + 1 < to_ && U16_IS_TRAIL(t_[i + 1])) return U16_GET_SUPPLEMENTARY(hi, t_[i + 1]);
    return hi;
  }

  Form at(int s) {
    switch (t_[s]) {
      case u'`':
        return codeSpan(s);
      case u'<': {
        if (Form f = coloured(s, kMarkOpen, u"</mark>", Form::highlight, markClose_, markLine_); f.kind) return f;
        if (Form f = coloured(s, kSpanOpen, u"</span>", Form::color, spanClose_, spanLine_); f.kind) return f;
        return tag(s);
      }
      case u'[':
        return link(s);
      case u'*': {
        if (has(s, u"***")) {
          if (Form f = boldItalic(s); f.kind) return f;
        }
        if (has(s, u"**")) {
          if (Form f = bold(s); f.kind) return f;
        }
        return italic(s);
      }
      case u'~':
        return doubled(s, u'~', Form::strike, tilde_);
      case u'=':
        return doubled(s, u'=', Form::mark, equals_);
      case u'_':
        return underscore(s);
      case u'$':
        return formula(s);
      default:
        return {};
    }
  }

  // `text`: no line break, not empty.
  Form codeSpan(int s) {
    const int e = charFrom(tick_, s + 1, u'`');
    if (e >= to_ || e == s + 1 || newlineFrom(tickLine_, s + 1) < e) return {};
    return {Form::code, s, e + 1};
  }

  // <mark style="background:#RRGGBB">text</mark> and the colour span: one line, not empty.
  Form coloured(int s, std::u16string_view open, std::u16string_view close, Form::Kind kind, NextOf& closes,
                NextOf& lines) {
    if (!has(s, open)) return {};
    const int hex = s + static_cast<int>(open.size());
    for (int i = hex; i < hex + 6; ++i)
      if (!isHex(c(i))) return {};
    if (!has(hex + 6, u"\">")) return {};
    const int content = hex + 8;
    const int e = wordFrom(closes, content + 1, close);
    if (e >= to_ || newlineFrom(lines, content) < e) return {};
    return {kind, s, e + static_cast<int>(close.size())};
  }

  // <b>, <i>, <s>, <code> and <tex> around text on one line.
  Form tag(int s) {
    static constexpr std::u16string_view kNames[] = {u"b", u"i", u"s", u"code", u"tex"};
    static constexpr std::u16string_view kCloses[] = {u"</b>", u"</i>", u"</s>", u"</code>", u"</tex>"};
    for (int k = 0; k < 5; ++k) {
      const std::u16string_view name = kNames[k];
      if (!has(s + 1, name) || c(s + 1 + static_cast<int>(name.size())) != u'>') continue;
      const int content = s + 2 + static_cast<int>(name.size());
      const int e = wordFrom(tagClose_[k], content + 1, kCloses[k]);
      if (e >= to_ || newlineFrom(tagLine_[k], content) < e) return {};
      Form f{Form::tag, s, e + static_cast<int>(kCloses[k].size())};
      f.name = s + 1;
      f.nameLength = static_cast<int>(name.size());
      return f;
    }
    return {};
  }

  // [text](target) on one line. The text is a run of items: a code span, a <code> tag, or any
  // one character but "]"; the first reading (code before tag before a character, longer runs
  // before shorter, a shorter tag before a longer one) after which "](target)" follows is taken.
  // win_[i] is where the link ends when its text has reached i, for the whole line at once.
  Form link(int s) {
    if (s + 1 >= winEnd_ || s < winStart_) linkLine(s);
    const int e = first(s + 1, false);
    if (e < 0) return {};
    return {Form::link, s, e};
  }

  int win(int i) const { return i >= winEnd_ ? -1 : win_[i - winStart_]; }
  int codeWin(int i) const { return i >= winEnd_ ? -1 : codeWin_[i - winStart_]; }

  // The link's end from text position i: the first item that leads to an end, else the close.
  int first(int i, bool mayClose) const {
    if (i >= winEnd_) return -1;
    if (t_[i] == u'`') {
      const int j = tickAfter_[i - winStart_];
      if (j >= 0) {
        if (const int w = win(j + 1); w >= 0) return w;
      }
    }
    if (has(i, u"<code>")) {
      if (const int w = codeWin(i + 7); w >= 0) return w;
    }
    if (t_[i] != u']') {
      if (const int w = win(i + 1); w >= 0) return w;
    }
    if (mayClose && t_[i] == u']' && c(i + 1) == u'(' && i + 2 < winEnd_) {
      if (const int q = parenFrom_[i + 2 - winStart_]; q >= 0) return q + 1;
    }
    return -1;
  }

  void linkLine(int s) {
    winStart_ = s;
    winEnd_ = std::min(to_, newlineFrom(linkLine_, s));
    const int n = winEnd_ - winStart_;
    win_.assign(static_cast<std::size_t>(n), -1);
    codeWin_.assign(static_cast<std::size_t>(n), -1);
    tickAfter_.assign(static_cast<std::size_t>(n), -1);
    // The closing backtick of a code span starting at each backtick, right to left.
    int nextTick = -1;
    for (int i = winEnd_ - 1; i >= winStart_; --i) {
      if (t_[i] == u'`') {
        if (nextTick > i + 1) tickAfter_[i - winStart_] = nextTick;
        nextTick = i;
      }
    }
    // The first ")" at or after each position.
    parenFrom_.assign(static_cast<std::size_t>(n), -1);
    for (int i = winEnd_ - 1, next = -1; i >= winStart_; --i) {
      if (t_[i] == u')') next = i;
      parenFrom_[i - winStart_] = next;
    }
    for (int i = winEnd_ - 1; i >= winStart_; --i) {
      win_[i - winStart_] = first(i, true);
      // codeWin_[i]: the end of the first "</code>" at or after i whose continuation ends a link.
      int cw = i + 1 < winEnd_ ? codeWin_[i + 1 - winStart_] : -1;
      if (has(i, u"</code>") && i + 7 <= winEnd_) {
        if (const int w = win(i + 7); w >= 0) cw = w;
      }
      codeWin_[i - winStart_] = cw;
    }
  }

  // ***text***: no "*" inside.
  Form boldItalic(int s) {
    const int content = s + 3;
    if (content >= to_ || space(t_[content]) || t_[content] == u'*') return {};
    const int e = charFrom(star3_, content, u'*');
    if (e >= to_ || space(t_[e - 1]) || !has(e, u"***")) return {};
    return {Form::boldItalic, s, e + 3};
  }

  // **text**: no "**" inside.
  Form bold(int s) {
    const int content = s + 2;
    if (content >= to_ || space(t_[content]) || t_[content] == u'*') return {};
    const int e = star2_.find(content, to_, [&](int i) { return t_[i] == u'*' && c(i + 1) == u'*'; });
    if (e >= to_ || space(t_[e - 1])) return {};
    return {Form::bold, s, e + 2};
  }

  // ~~text~~ and ==text==: no such character inside.
  Form doubled(int s, char16_t ch, Form::Kind kind, NextOf& next) {
    if (c(s + 1) != ch) return {};
    const int content = s + 2;
    if (content >= to_ || space(t_[content]) || t_[content] == ch) return {};
    const int e = charFrom(next, content, ch);
    if (e >= to_ || space(t_[e - 1]) || c(e + 1) != ch) return {};
    return {kind, s, e + 2};
  }

  // *text*, not part of a longer run of stars.
  Form italic(int s) {
    if (c(s - 1) == u'*') return {};
    const int content = s + 1;
    if (content >= to_ || space(t_[content]) || t_[content] == u'*') return {};
    const int e = charFrom(star1_, content, u'*');
    if (e >= to_ || space(t_[e - 1]) || c(e + 1) == u'*') return {};
    return {Form::italic, s, e + 1};
  }

  // _text_ between characters that are no letters or digits.
  Form underscore(int s) {
    if (const UChar32 b = before(s); b >= 0 && letterOrNumber(b)) return {};
    const int content = s + 1;
    if (content >= to_ || space(t_[content]) || t_[content] == u'_') return {};
    const int e = charFrom(under_, content, u'_');
    if (e >= to_ || space(t_[e - 1])) return {};
    if (const UChar32 a = after(e + 1); a >= 0 && letterOrNumber(a)) return {};
    return {Form::underscore, s, e + 1};
  }

  // $latex$ on one line, not followed by a digit (a price).
  Form formula(int s) {
    const int content = s + 1;
    if (content >= to_ || space(t_[content]) || t_[content] == u'$') return {};
    const int e = charFrom(dollar_, content, u'$');
    if (e >= to_ || newlineFrom(dollarLine_, content) < e || space(t_[e - 1])) return {};
    const char16_t d = c(e + 1);
    if (d >= u'0' && d <= u'9') return {};
    return {Form::formula, s, e + 1};
  }

  std::u16string_view t_;
  int from_, to_;
  NextOf tick_, tickLine_, markClose_, markLine_, spanClose_, spanLine_, tagClose_[5], tagLine_[5], linkLine_,
      star3_, star2_, star1_, tilde_, equals_, under_, dollar_, dollarLine_;
  int winStart_ = 0, winEnd_ = 0;
  std::vector<int> win_, codeWin_, tickAfter_, parenFrom_;
};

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
    Scanner scan(t_, from, to);
    int done = from;
    for (Form f = scan.next(from); f.kind != Form::none; f = scan.next(done)) {
      const int a = f.start, b = f.end;  // the form in t_
      buf_ += t_.substr(done, a - done);
      done = b;
      const std::u16string_view whole = t_.substr(a, b - a);
      const int p = size();
      switch (f.kind) {
        case Form::code:
          buf_ += detail::keepEscapes(whole.substr(1, whole.size() - 2));
          marks_.push_back(Mark{Kind::code, p, size(), {}});
          break;
        case Form::highlight:
        case Form::color: {
          const size_t hash = whole.find(u'#');
          const Color colour{hexColour(whole.substr(hash + 1, 6))};
          const int open = static_cast<int>(whole.find(u'>')) + 1;
          wrap(a, b, open, 7, f.kind == Form::highlight ? Kind::highlight : Kind::color, colour, depth);
          break;
        }
        case Form::tag: {
          const std::u16string_view name = t_.substr(f.name, f.nameLength);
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
          break;
        }
        case Form::link: {
          const int split = linkTextEnd(whole);
          inline_(a + 1, a + split, depth + 1);
          const std::u16string_view target = whole.substr(split + 2, whole.size() - split - 3);
          marks_.push_back(Mark{Kind::link, p, size(), detail::showEscapes(target)});
          break;
        }
        case Form::boldItalic:
          inline_(a + 3, b - 3, depth + 1);
          marks_.push_back(Mark{Kind::bold, p, size(), {}});
          marks_.push_back(Mark{Kind::italic, p, size(), {}});
          break;
        case Form::bold:
          wrap(a, b, 2, 2, Kind::bold, {}, depth);
          break;
        case Form::strike:
          wrap(a, b, 2, 2, Kind::strike, {}, depth);
          break;
        case Form::mark:
          wrap(a, b, 2, 2, Kind::highlight, kDefaultHighlight, depth);
          break;
        case Form::italic:
        case Form::underscore:
          wrap(a, b, 1, 1, Kind::italic, {}, depth);
          break;
        case Form::formula:
          buf_ += kFormulaChar;
          marks_.push_back(Mark{Kind::formula, p, p + 1, detail::keepEscapes(whole.substr(1, whole.size() - 2))});
          break;
        case Form::none:
          break;
      }
    }
    buf_ += t_.substr(done, to - done);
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
  return Reader(held).run();
}

}  // namespace vellumor::rich
