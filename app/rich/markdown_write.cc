// Writing the stored rich-text syntax: three modes, from the plainest, each checked by reading
// the output back.
#include <algorithm>

#include "markdown.h"

namespace vellumor::rich {

namespace {

bool trimmable(Kind k) {
  return k == Kind::bold || k == Kind::italic || k == Kind::strike || k == Kind::highlight || k == Kind::color ||
         k == Kind::link;
}

bool inEscapeSet(char16_t c) {
  switch (c) {
    case u'\\': case u'*': case u'_': case u'~': case u'=': case u'`': case u'[': case u']': case u'<':
    case u'>': case u'$':
      return true;
    default:
      return false;
  }
}

std::u16string hex(Color c) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string out(6, u'0');
  for (int i = 0; i < 6; ++i) out[5 - i] = digits[(c.argb >> (4 * i)) & 0xF];
  return out;
}

const std::u16string& stringOf(const Value& v) {
  static const std::u16string empty;
  const auto* s = std::get_if<std::u16string>(&v);
  return s ? *s : empty;
}

Color colourOf(const Value& v) {
  const auto* c = std::get_if<Color>(&v);
  return c ? *c : Color{};
}

// A target with ")" or "\" would read back cut short or changed: both get a backslash.
std::u16string escapeTarget(std::u16string_view t) {
  std::u16string out;
  for (char16_t c : t) {
    if (c == u'\\' || c == u')') out += u'\\';
    out += c;
  }
  return out;
}

// Whether `$latex$` reads back as this formula: no bare "$" or line break inside, no white
// space at the inner ends, and no digit after the closing "$".
bool dollarFits(const std::u16string& latex, char16_t next) {
  if (next >= u'0' && next <= u'9') return false;
  std::u16string d = u"$";
  d += latex;
  d += u'$';
  const std::u16string h = detail::hideEscapes(d);
  if (h.size() < 3 || h.front() != u'$' || h.back() != u'$') return false;
  const std::u16string_view inner = std::u16string_view(h).substr(1, h.size() - 2);
  if (inner.find(u'$') != std::u16string_view::npos || inner.find(u'\n') != std::u16string_view::npos) return false;
  return !isPatternSpace(inner.front()) && !isPatternSpace(inner.back());
}

// Whether `<tex>latex</tex>` reads back as this formula.
bool tagFits(const std::u16string& latex) {
  if (latex.empty() || latex.find(u'\n') != std::u16string::npos) return false;
  std::u16string d = u"<tex>";
  d += latex;
  d += u"</tex>";
  const std::u16string h = detail::hideEscapes(d);
  if (!std::u16string_view(h).ends_with(u"</tex>")) return false;
  return std::u16string_view(h).substr(0, h.size() - 6).find(u"</tex>") == std::u16string_view::npos;
}

struct LineMark {
  Mark mark;
  bool tagFormula = false;  // formula written as <tex>...</tex>
};

class Writer {
 public:
  Writer(const Styled& s, int mode) : s_(s), t_(s.text), mode_(mode) {}

  detail::Written run() {
    const auto lines = linesOf(t_);
    const auto fenced = fencedLines(t_);
    const auto& marks = s_.marks;
    size_t mi = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int ls = lines[i].start, le = lines[i].end;
      if (i) {
        // The reader drops a carriage return before a line feed, one per save: all go at once.
        while (!out_.empty() && out_.back() == u'\r') out_.pop_back();
        out_ += u'\n';
      }
      const size_t first = mi;
      while (mi < marks.size() && marks[mi].start < le) ++mi;
      if (fenced[i]) {
        out_ += t_.substr(ls, le - ls);
        continue;
      }
      line(ls, le, first, mi);
    }
    return detail::Written{bulletsForFile(out_), std::move(expressed_)};
  }

 private:
  void line(int ls, int le, size_t first, size_t last) {
    const auto& marks = s_.marks;
    const Mark* lm = nullptr;
    if (ls < le) {
      for (size_t k = first; k < last; ++k)
        if (isLineKind(marks[k].kind) && marks[k].start <= ls && marks[k].end >= le) {
          lm = &marks[k];
          break;
        }
    }
    if (lm) {
      if (lm->kind == Kind::heading) {
        const int* level = std::get_if<int>(&lm->value);
        out_.append(static_cast<size_t>(std::clamp(level ? *level : 1, 1, 6)), u'#');
        out_ += u' ';
      } else {
        out_ += u"> ";
      }
      expressed_.push_back(lm->at(ls, le));
    }
    const int b = contentStart(t_, ls, le);
    const size_t L = out_.size();
    out_ += t_.substr(ls, b - ls);

    std::vector<Mark> ms;
    for (size_t k = first; k < last; ++k) {
      const Mark& m = marks[k];
      if (isLineKind(m.kind)) continue;
      int s = std::max(m.start, b), e = std::min(m.end, le);
      // An edge inside a surrogate pair moves to the pair's edge: delimiters never split it.
      if (s > b && splitsPair(s)) --s;
      if (e < le && splitsPair(e)) ++e;
      if (s >= e) continue;
      // One placeholder carries one LaTeX: a second formula mark on it is not written.
      if (m.kind == Kind::formula && !ms.empty() && ms.back().kind == Kind::formula && ms.back().start == s) continue;
      ms.push_back(m.at(s, e));
    }
    separateValues(ms);
    for (Mark& m : ms) {
      if (!trimmable(m.kind)) continue;
      while (m.start < m.end && isWhiteSpace(t_[m.start])) ++m.start;
      while (m.end > m.start && isWhiteSpace(t_[m.end - 1])) --m.end;
    }
    std::erase_if(ms, [](const Mark& m) { return m.start >= m.end; });
    splitCodeAtFormulas(ms);
    // Marks over code text are written around the code (it is innermost), so a link or a style
    // whose text is code survives a save.
    std::vector<Mark> kept = std::move(ms);
    splitCodeForBackslashes(kept);
    std::vector<LineMark> lms;
    for (const Mark& m : kept) {
      LineMark x{m};
      if (m.kind == Kind::formula) {
        const std::u16string& latex = stringOf(m.value);
        const char16_t next = m.end < le ? t_[m.end] : u'\0';
        x.tagFormula = !dollarFits(latex, next) && tagFits(latex);
      }
      lms.push_back(std::move(x));
      expressed_.push_back(m);
    }

    std::vector<int> bounds{b, le};
    for (const LineMark& x : lms) {
      bounds.push_back(x.mark.start);
      bounds.push_back(x.mark.end);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    std::vector<size_t> stack;
    auto covers = [&](size_t k, int h) { return lms[k].mark.start <= h && h < lms[k].mark.end; };
    for (size_t bi = 0; bi + 1 < bounds.size(); ++bi) {
      const int h = bounds[bi], l = bounds[bi + 1];
      if (h < b || l > le) continue;
      while (std::any_of(stack.begin(), stack.end(), [&](size_t k) { return !covers(k, h); })) {
        closing(lms[stack.back()]);
        stack.pop_back();
      }
      std::vector<size_t> opening;
      for (size_t k = 0; k < lms.size(); ++k)
        if (covers(k, h) && std::find(stack.begin(), stack.end(), k) == stack.end()) opening.push_back(k);
      // Code is always innermost: delimiters inside code would read as code text. Code stays on
      // top of the stack, so reopening it around a new mark only closes it.
      if (!stack.empty() && lms[stack.back()].mark.kind == Kind::code &&
          std::any_of(opening.begin(), opening.end(), [&](size_t k) { return lms[k].mark.kind != Kind::code; })) {
        closing(lms[stack.back()]);
        opening.push_back(stack.back());
        stack.pop_back();
      }
      std::sort(opening.begin(), opening.end(), [&](size_t x, size_t y) {
        const Mark& a = lms[x].mark;
        const Mark& c = lms[y].mark;
        const bool ax = a.kind == Kind::code, cx = c.kind == Kind::code;
        if (ax != cx) return cx;
        if (a.end != c.end) return a.end > c.end;
        if (a.kind != c.kind) return a.kind < c.kind;
        return a.value < c.value;
      });
      for (size_t k : opening) {
        stack.push_back(k);
        opener(lms[k]);
      }
      const LineMark* formula = nullptr;
      bool code = false;
      for (size_t k : stack) {
        if (lms[k].mark.kind == Kind::formula) formula = &lms[k];
        if (lms[k].mark.kind == Kind::code) code = true;
      }
      const std::u16string_view seg = std::u16string_view(t_).substr(h, l - h);
      if (formula) {
        out_ += stringOf(formula->mark.value);
      } else if (!code && mode_ >= 1) {
        for (char16_t c : seg) {
          if (inEscapeSet(c)) out_ += u'\\';
          out_ += c;
        }
      } else {
        out_ += seg;
      }
    }
    while (!stack.empty()) {
      closing(lms[stack.back()]);
      stack.pop_back();
    }
    if (mode_ >= 1 && !lm) lineStartRule(L);
  }

  // The file form cannot nest two colours, two highlights or two links: where marks of one kind
  // with different values overlap, the one that starts later (or, from the same start, ends
  // first) is written there, as the reader does for a nested form.
  static void separateValues(std::vector<Mark>& ms) {
    auto separable = [](Kind k) { return k == Kind::highlight || k == Kind::color || k == Kind::link; };
    bool any = false;
    for (size_t i = 0; i < ms.size() && !any; ++i)
      for (size_t j = i + 1; j < ms.size() && !any; ++j)
        any = separable(ms[i].kind) && ms[i].kind == ms[j].kind && ms[i].value != ms[j].value &&
              ms[i].start < ms[j].end && ms[j].start < ms[i].end;
    if (!any) return;
    std::vector<Mark> order = ms;
    std::sort(order.begin(), order.end(), [](const Mark& a, const Mark& b) {
      if (a.start != b.start) return a.start < b.start;
      if (a.end != b.end) return a.end > b.end;
      return markLess(a, b);
    });
    std::vector<Mark> out;
    for (const Mark& m : order) {
      if (separable(m.kind)) {
        std::vector<Mark> kept;
        for (const Mark& r : out) {
          if (r.kind == m.kind && r.value != m.value && r.start < m.end && m.start < r.end) {
            if (r.start < m.start) kept.push_back(r.at(r.start, m.start));
            if (m.end < r.end) kept.push_back(r.at(m.end, r.end));
          } else {
            kept.push_back(r);
          }
        }
        out = std::move(kept);
      }
      out.push_back(m);
    }
    std::sort(out.begin(), out.end(), markLess);
    ms = std::move(out);
  }

  bool splitsPair(int i) const {
    return i > 0 && i < static_cast<int>(t_.size()) && t_[i - 1] >= 0xD800 && t_[i - 1] <= 0xDBFF && t_[i] >= 0xDC00 &&
           t_[i] <= 0xDFFF;
  }

  // Code closes wherever another mark begins or ends inside it (it is written innermost). A
  // piece ending in an odd run of backslashes would escape its own closing delimiter, so that
  // last backslash is written as plain text after the piece.
  void splitCodeForBackslashes(std::vector<Mark>& ms) const {
    if (std::none_of(ms.begin(), ms.end(), [](const Mark& m) { return m.kind == Kind::code; })) return;
    std::vector<int> cuts;
    for (const Mark& m : ms) {
      if (m.kind == Kind::code) continue;
      cuts.push_back(m.start);
      cuts.push_back(m.end);
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<Mark> out;
    auto piece = [&](const Mark& m, int s, int e) {
      int k = e;
      while (k > s && t_[k - 1] == u'\\') --k;
      if ((e - k) % 2 == 1) --e;
      if (s < e) out.push_back(m.at(s, e));
    };
    for (const Mark& m : ms) {
      if (m.kind != Kind::code) {
        out.push_back(m);
        continue;
      }
      int s = m.start;
      for (int c : cuts)
        if (c > s && c < m.end) {
          piece(m, s, c);
          s = c;
        }
      piece(m, s, m.end);
    }
    std::sort(out.begin(), out.end(), markLess);
    ms = std::move(out);
  }

  // Code text carries no styles, but a formula inside code would lose its LaTeX: the code is
  // written in pieces around each formula instead.
  void splitCodeAtFormulas(std::vector<Mark>& ms) const {
    std::vector<int> formulas;
    for (const Mark& m : ms)
      if (m.kind == Kind::formula) formulas.push_back(m.start);
    if (formulas.empty()) return;
    std::vector<Mark> out;
    for (const Mark& m : ms) {
      if (m.kind != Kind::code) {
        out.push_back(m);
        continue;
      }
      int s = m.start;
      for (int f : formulas) {
        if (f < s || f >= m.end) continue;
        if (s < f) out.push_back(m.at(s, f));
        s = f + 1;
      }
      if (s < m.end) out.push_back(m.at(s, m.end));
    }
    std::sort(out.begin(), out.end(), markLess);
    ms = std::move(out);
  }

  void tag(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
    out_ += a;
    out_ += b;
    out_ += c;
  }

  void opener(const LineMark& x) {
    const Mark& m = x.mark;
    const bool tags = mode_ == 2;
    switch (m.kind) {
      case Kind::bold: out_ += tags ? u"<b>" : u"**"; break;
      case Kind::italic: out_ += tags ? u"<i>" : u"*"; break;
      case Kind::strike: out_ += tags ? u"<s>" : u"~~"; break;
      case Kind::code: out_ += tags ? u"<code>" : u"`"; break;
      case Kind::highlight:
        if (!tags && colourOf(m.value) == kDefaultHighlight) out_ += u"==";
        else tag(u"<mark style=\"background:#", hex(colourOf(m.value)), u"\">");
        break;
      case Kind::color: tag(u"<span style=\"color:#", hex(colourOf(m.value)), u"\">"); break;
      case Kind::link: out_ += u"["; break;
      case Kind::formula: out_ += x.tagFormula ? u"<tex>" : u"$"; break;
      default: break;
    }
  }

  void closing(const LineMark& x) {
    const Mark& m = x.mark;
    const bool tags = mode_ == 2;
    switch (m.kind) {
      case Kind::bold: out_ += tags ? u"</b>" : u"**"; break;
      case Kind::italic: out_ += tags ? u"</i>" : u"*"; break;
      case Kind::strike: out_ += tags ? u"</s>" : u"~~"; break;
      case Kind::code: out_ += tags ? u"</code>" : u"`"; break;
      case Kind::highlight:
        out_ += (!tags && colourOf(m.value) == kDefaultHighlight) ? u"==" : u"</mark>";
        break;
      case Kind::color: out_ += u"</span>"; break;
      case Kind::link: tag(u"](", escapeTarget(stringOf(m.value)), u")"); break;
      case Kind::formula: out_ += x.tagFormula ? u"</tex>" : u"$"; break;
      default: break;
    }
  }

  // A written line that would read as a heading or a file bullet gets a backslash.
  void lineStartRule(size_t from) {
    size_t i = from;
    while (i < out_.size() && isPatternSpace(out_[i])) ++i;
    if (i >= out_.size()) return;
    const char16_t c = out_[i];
    if (c == u'#' || ((c == u'-' || c == u'+') && i + 1 < out_.size() && out_[i + 1] == u' '))
      out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(i), u'\\');
  }

  const Styled& s_;
  const std::u16string& t_;
  int mode_;
  std::u16string out_;
  std::vector<Mark> expressed_;
};

}  // namespace

namespace detail {
Written write(const Styled& styled, int mode) { return Writer(styled, mode).run(); }
}  // namespace detail

std::u16string toMarkdown(const Styled& styled) {
  const Styled s{styled.text, normalize(styled.text, styled.marks)};
  std::u16string last;
  for (int mode = 0; mode < 3; ++mode) {
    detail::Written w = detail::write(s, mode);
    const Styled back = parseMarkdown(w.text);
    if (back.text == s.text && back.marks == normalize(s.text, w.expressed)) return std::move(w.text);
    last = std::move(w.text);
  }
  return last;
}

}  // namespace vellumor::rich
