/*
 * Turns marked text into a flat list of styled runs and formula placeholders that covers it from
 * start to end. The builder walks the text line by line, emits a list, box or similar prefix
 * first, then cuts the rest wherever a style may change. Styles are layered in a fixed order: line
 * style, inline marks, web addresses, preview, then selection on top. Ranges are half-open UTF-16
 * offsets into the whole text, so positions in the result map straight back to the source.
 */
#include "spans.h"

#include <algorithm>

#include "detail/regex.h"
#include "markdown.h"

namespace vellumor::rich {

namespace {

// Indexed by heading level after clamping to 1..3, so entry 0 is never read. Level 2 on a 17 base
// gives 17 * 1.4 = 23.8.
constexpr double kHeadingScale[] = {1.0, 1.7, 1.4, 1.2};
constexpr Color kQuoteColour{0xFF6B7280};
constexpr Color kFenceColour{0xFF9AA3AE};
constexpr Color kCodeBackground{0xFFF3F5F7};
constexpr Color kTickedColour{0xFF9AA3AE};
constexpr Color kUntickedBox{0xFF6B7280};

void monospace(TextStyle& s) {
  s.fontFamily = u"Consolas";
  s.fontFamilyFallback = {u"Consolas", u"Menlo", u"Courier New", u"monospace"};
}

// Sets the weight and the wght axis together so that variable fonts follow the weight too. Works
// on a copy, leaving the caller's style alone.
TextStyle bold(TextStyle s) {
  s.fontWeight = 800;
  s.fontVariations = std::vector<FontVariation>{{"wght", 800}};
  return s;
}

double sizeOf(const TextStyle& s) { return s.fontSize.value_or(17); }

// Holds references to its arguments, so they must outlive it. The spans own copies of their text
// and styles.
struct Builder {
  Builder(const Styled& s, const TextStyle& b0, const MdTheme& t, const SpanOptions& o)
      : st(s), base(b0), theme(t), opt(o) {}
  const Styled& st;
  const TextStyle& base;
  const MdTheme& theme;
  const SpanOptions& opt;
  // Selection clamped to the text. It is painted only while b < c, so an empty or reversed range
  // shows nothing.
  int b = 0, c = 0;
  std::vector<Span> spans;

  // Emits one style over a range, split around the selection: 0..10 with 3..5 selected gives 0..3,
  // 3..5 and 5..10. Fenced lines and prefixes need this because they bypass the boundary list in
  // run().
  void cut(int from, int to, const TextStyle& style) {
    if (from >= to) return;
    auto run = [&](int s, int e, const TextStyle& x) {
      spans.push_back(TextRun{s, e, st.text.substr(s, e - s), x});
    };
    if (opt.selectionColor && b < c && b < to && from < c) {
      const int s = std::max(from, b), e = std::min(to, c);
      if (from < s) run(from, s, style);
      TextStyle sel = style;
      sel.background = *opt.selectionColor;
      run(s, e, sel);
      if (e < to) run(e, to, style);
    } else {
      run(from, to, style);
    }
  }

  // Makes room above a line by raising the line height of its first character only. Nothing
  // happens if the line begins with a placeholder or its style has no font size.
  void airAbove(size_t index, double air) {
    if (index >= spans.size()) return;
    auto* r = std::get_if<TextRun>(&spans[index]);
    if (!r || r->text.empty() || !r->style.fontSize) return;
    // Splitting after a whole grapheme keeps surrogate pairs and combining marks in one run.
    const auto g = graphemeBoundaries(r->text);
    const int first = g.size() > 1 ? g[1] : static_cast<int>(r->text.size());
    TextRun head{r->start, r->start + first, r->text.substr(0, first), r->style};
    head.style.height = r->style.height.value_or(1.2) + air / *r->style.fontSize;
    head.style.leadingDistribution = LeadingDistribution::proportional;
    std::vector<Span> repl{head};
    if (first < static_cast<int>(r->text.size()))
      repl.push_back(TextRun{r->start + first, r->end, r->text.substr(first), r->style});
    // The erase invalidates r, so both pieces must be copied out before it.
    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(index));
    spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(index), repl.begin(), repl.end());
  }

  void run() {
    const int n = static_cast<int>(st.text.size());
    b = std::clamp(opt.selectionStart, 0, n);
    c = std::clamp(opt.selectionEnd, 0, n);
    // A negative end means no selection. Without this, clamping would turn -1..5 into a visible
    // 0..5.
    if (opt.selectionStart < 0 || opt.selectionEnd < 0) b = c = 0;
    const auto lines = linesOf(st.text);
    const auto fenced = fencedLines(st.text);
    bool prevBlank = true, prevQuoted = false;
    size_t mi = 0;  // marks are sorted by start; inline ones never cross a line
    for (size_t li = 0; li < lines.size(); ++li) {
      const int s = lines[li].start, e = lines[li].end;
      // Includes the line break, if there is one, so the runs leave no gap between lines.
      const int e1 = e < n ? e + 1 : e;
      const size_t k = spans.size();
      // Marks firstMark..mi start on this line. Each mark is considered only on the line where it
      // starts.
      const size_t firstMark = mi;
      while (mi < st.marks.size() && st.marks[mi].start < e1) ++mi;
      const std::u16string_view line = std::u16string_view(st.text).substr(s, e - s);
      if (fenced[li]) {
        TextStyle f = base;
        monospace(f);
        f.background = kCodeBackground;
        if (isFenceLine(line)) f.color = kFenceColour;
        else f.fontSize = sizeOf(base) * 0.92;
        cut(s, e1, f);
        // The next line then sees a plain, non-blank neighbour, so a heading right after the block
        // can still get air.
        prevBlank = prevQuoted = false;
        continue;
      }
      const Mark* lm = nullptr;
      // Empty lines are skipped, since a mark merely touching that position would pass the
      // coverage test.
      if (s < e)
        for (size_t i = firstMark; i < mi; ++i)
          if (isLineKind(st.marks[i].kind) && st.marks[i].start <= s && st.marks[i].end >= e) {
            lm = &st.marks[i];
            break;
          }
      const bool heading = lm && lm->kind == Kind::heading;
      const bool quoted = lm && lm->kind == Kind::quote;
      TextStyle ls = base;
      if (heading) {
        const int* level = std::get_if<int>(&lm->value);
        // A mark without an integer level counts as level 1, and levels above 3 use the level 3
        // scale.
        ls.fontSize = sizeOf(base) * kHeadingScale[std::clamp(level ? *level : 1, 1, 3)];
        ls = bold(ls);
      } else if (quoted && opt.blockAir == 0) {
        ls.color = kQuoteColour;
        ls.italic = true;
      }
      // Air goes above headings and wherever quoting starts or stops, but not after a blank line.
      // This must be read before prevBlank is updated for the current line.
      const bool air = opt.blockAir > 0 && !prevBlank && e > s && (heading || quoted != prevQuoted);
      prevBlank = isBlank(line);

      const int p = contentStart(st.text, s, e);
      size_t lead = 0;
      while (s + static_cast<int>(lead) < p && isWhiteSpace(st.text[s + lead])) ++lead;
      const int boxAt = s + static_cast<int>(lead);
      if (p > s && (st.text[boxAt] == kTaskOpen || st.text[boxAt] == kTaskDone)) {
        const bool ticked = st.text[boxAt] == kTaskDone;
        TextStyle box = ls;
        box.fontFamily = ticked ? u"PhosphorFill" : u"PhosphorRegular";
        box.fontFamilyFallback.clear();
        box.fontSize = sizeOf(ls) * 1.25;
        // Cancels the larger glyph size so the box doesn't stretch the line: 17 * 1.25 * (1.2 /
        // 1.25) equals 17 * 1.2.
        box.height = ls.height.value_or(1.2) / 1.25;
        // Undoes the bold a heading may have put in ls, which is not meant for the icon font.
        box.fontWeight = 400;
        box.fontVariations = std::vector<FontVariation>{};
        box.italic = false;
        box.color = ticked ? theme.primary : kUntickedBox;
        cut(s, boxAt, ls);
        cut(boxAt, boxAt + 1, box);
        cut(boxAt + 1, p, ls);
        // Changed only after the prefix is emitted, so the strike and grey reach the content but
        // not the box.
        if (ticked) {
          ls.color = kTickedColour;
          ls.decoration = kLineThrough;
          ls.decorationColor = kTickedColour;
        }
      } else if (p > s) {
        TextStyle pre = bold(ls);
        pre.color = theme.primary;
        cut(s, p, pre);
      }

      std::vector<const Mark*> inl;
      for (size_t i = firstMark; i < mi; ++i) {
        const Mark& m = st.marks[i];
        // Marks that end inside the prefix are dropped, as the prefix has its own style.
        if (!isLineKind(m.kind) && m.start < e1 && p < m.end) inl.push_back(&m);
      }
      std::vector<std::pair<int, int>> addresses;
      for (auto [as, ae] : webAddresses(std::u16string_view(st.text).substr(p, e - p)))
        addresses.emplace_back(p + as, p + ae);

      // Collects every point where the style can change. Content 0..10 with bold 4..8 and
      // selection 6..9 gives 0, 4, 6, 8, 9, 10, hence five segments.
      std::vector<int> bounds{p, e1, b, c};
      for (const Mark* m : inl) {
        bounds.push_back(m->start);
        bounds.push_back(m->end);
      }
      for (auto [as, ae] : addresses) {
        bounds.push_back(as);
        bounds.push_back(ae);
      }
      if (opt.preview) {
        bounds.push_back(opt.preview->start);
        bounds.push_back(opt.preview->end);
      }
      // Points outside the content can go, because the segment tests below compare against the
      // full ranges.
      std::erase_if(bounds, [&](int x) { return x < p || x > e1; });
      std::sort(bounds.begin(), bounds.end());
      bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

      for (size_t bi = 0; bi + 1 < bounds.size(); ++bi) {
        const int from = bounds[bi], to = bounds[bi + 1];
        TextStyle seg = ls;
        const Mark* formula = nullptr;
        // No range begins or ends inside a segment, so a containment test is enough. Marks apply
        // in stored order, and where two set the same field the later one wins.
        for (const Mark* m : inl) {
          if (!(m->start <= from && to <= m->end)) continue;
          switch (m->kind) {
            case Kind::bold: seg = bold(seg); break;
            case Kind::italic: seg.italic = true; break;
            case Kind::strike: seg.decoration |= kLineThrough; break;
            case Kind::code: monospace(seg); seg.background = kCodeBackground; break;
            case Kind::highlight:
              if (const auto* col = std::get_if<Color>(&m->value)) seg.background = *col;
              break;
            case Kind::color:
              if (const auto* col = std::get_if<Color>(&m->value)) seg.color = *col;
              break;
            case Kind::link:
              seg.color = theme.primary;
              seg.decoration = kUnderline;
              seg.decorationColor = theme.primary;
              break;
            case Kind::formula:
              // Only the segment at the mark's start becomes a placeholder.
              if (m->start == from) formula = m;
              break;
            default: break;
          }
        }
        for (auto [as, ae] : addresses)
          if (as <= from && to <= ae) {
            seg.color = theme.primary;
            seg.decoration = kUnderline;
            seg.decorationColor = theme.primary;
          }
        const bool previewed = opt.preview && opt.preview->start <= from && to <= opt.preview->end;
        // Replaces a highlight or code background, and is itself replaced by the selection.
        if (previewed) seg.background = opt.preview->color;
        const bool selected = opt.selectionColor && b < c && b <= from && to <= c;
        if (formula) {
          std::optional<Color> bg;
          if (selected) bg = *opt.selectionColor;
          else if (previewed) bg = opt.preview->color;
          const auto* latex = std::get_if<std::u16string>(&formula->value);
          const std::u16string tex = latex ? *latex : std::u16string();
          spans.push_back(opt.formula ? opt.formula(tex, seg, from, bg) : staticFormula(tex, seg, from, bg));
          // The placeholder stands for one character. Whatever is left of the segment follows as
          // text, keeping later offsets aligned.
          if (from + 1 < to) {
            TextStyle rest = seg;
            if (selected) rest.background = *opt.selectionColor;
            spans.push_back(TextRun{from + 1, to, st.text.substr(from + 1, to - from - 1), rest});
          }
        } else {
          if (selected) seg.background = *opt.selectionColor;
          spans.push_back(TextRun{from, to, st.text.substr(from, to - from), seg});
        }
      }
      // Runs once the line's spans exist. The split it makes shifts nothing before k, and the next
      // line takes its own index afterwards.
      if (air) airAbove(k, opt.blockAir);
      prevQuoted = quoted;
    }
  }
};

const detail::Regex& webAddressRe() {
  static const detail::Regex re(u"\\bhttps?://[^\\s<>)\\]]*[^\\s<>)\\].,;:!?]");
  return re;
}

}  // namespace

std::vector<std::pair<int, int>> webAddresses(std::u16string_view text) {
  std::vector<std::pair<int, int>> out;
  detail::Matcher m = webAddressRe().matcher(text);
  while (m.find()) out.emplace_back(m.start(), m.end());
  return out;
}

// Default when no formula callback is given. The source is set 1.12 times the text size, so 17
// becomes 19.04.
Span staticFormula(const std::u16string& latex, const TextStyle& style, int offset, std::optional<Color> background) {
  return FormulaPlaceholder{offset, latex, style.fontSize.value_or(17) * 1.12, style.color.value_or(Color{0xFF171A1F}),
                            background};
}

std::vector<Span> styledSpans(const Styled& styled, const TextStyle& base, const MdTheme& theme,
                              const SpanOptions& options) {
  Builder bld(styled, base, theme, options);
  bld.run();
  return std::move(bld.spans);
}

// Returns one entry per placeholder, in span order. With no callback each gets default dimensions,
// so the count still matches.
std::vector<PlaceholderDimensions> placeholdersOf(const std::vector<Span>& spans, const FormulaDimensions& dimensions) {
  std::vector<PlaceholderDimensions> out;
  for (const Span& s : spans)
    if (const auto* f = std::get_if<FormulaPlaceholder>(&s))
      out.push_back(dimensions ? dimensions(f->latex, f->fontSize) : PlaceholderDimensions{});
  return out;
}

std::vector<Span> markdownSpans(std::u16string_view stored, const TextStyle& base, const MdTheme& theme,
                                double blockAir) {
  SpanOptions o;
  o.blockAir = blockAir;
  // The parsed temporary lives until the call returns, which is long enough for the builder's
  // reference to it.
  return styledSpans(parseMarkdown(stored), base, theme, o);
}

}  // namespace vellumor::rich
