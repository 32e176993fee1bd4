// A first set of command handlers, environments and accent and arrow handlers over the parser's
// argument readers. The full command library replaces this table behind commands().
#include "parser/detail/arrays.h"
#include "parser/detail/tables.h"
#include "parser/parser.h"

namespace kolvane {

namespace {

// Strips every character up to and including the blank, so control characters such as tabs and
// newlines go too. White space inside the text stays, and an all-blank text becomes empty.
std::u16string trimmed(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}

// The numerator must be read before the denominator, since each call consumes input. An empty
// style leaves the node's style unset, which is how \frac differs from \dfrac and \tfrac.
NodePtr fraction(LatexParser& p, const Token& t, std::optional<MathStyle> style) {
  auto f = std::make_unique<FracNode>(t.span);
  f->num = p.mathArgument(t);
  f->den = p.mathArgument(t);
  f->style = style;
  f->span = t.span.cover(f->den->span);
  return f;
}

NodePtr fontCommand(LatexParser& p, const Token& t, std::u16string font) {
  auto n = std::make_unique<FontNode>(t.span);
  n->font = std::move(font);
  n->body = p.mathArgument(t);
  n->span = t.span.cover(n->body->span);
  return n;
}

// Reads a text argument and, for monospace, wraps it in a texttt FontNode. The ligature setting
// matters while the body is being read, so it is switched off before textBody and put back by the
// destructor on every way out. Other text commands leave the setting as they find it, so \textbf
// inside \texttt still reads without ligatures.
NodePtr textCommand(LatexParser& p, const Token& t, bool monospace) {
  bool saved = p.ligatures;
  if (monospace) p.ligatures = false;
  struct Restore {
    LatexParser& p;
    bool v;
    ~Restore() { p.ligatures = v; }
  } restore{p, saved};
  NodePtr body = p.textBody(t, t.text);
  // Widened before the wrapping below, because the FontNode copies its span from the body.
  if (auto* g = body->as<TextGroupNode>()) g->span = t.span.cover(g->span);
  // A result that is not a text group is returned as it is, without the font around it.
  if (monospace && body->as<TextGroupNode>()) {
    auto f = std::make_unique<FontNode>(body->span);
    f->font = u"texttt";
    f->body = std::move(body);
    return f;
  }
  return body;
}

// Reads no argument, so the node covers just the command. The width may be negative: \! passes -3
// mu and pulls its neighbours together.
NodePtr space(const Token& t, double value, LengthUnit unit) {
  auto s = std::make_unique<SpaceNode>(t.span);
  s->width = Dimension{value, unit};
  s->cmd = t.text;
  return s;
}

// Collects the rows between the delimiters into one flat body, with a MiddleNode at each \middle.
// Each pass of the loop parses up to the next delimiter command; \middle continues and anything
// else ends it. The macro group opened after the left delimiter limits definitions in the body to
// this pair.
NodePtr leftRight(LatexParser& p, const Token& t) {
  auto node = std::make_unique<LeftRightNode>(t.span);
  node->left = p.delimiter(t);
  std::vector<NodePtr> items;
  p.macros.beginGroup();
  // Kept as the end of the node when no \right is found; otherwise it is replaced by the end of
  // the closing delimiter.
  int end = p.length();
  int bodyStart = p.peek().span.start;
  for (;;) {
    Stops s;
    s.delims = true;
    RowResult r = p.parseRow(s);
    for (auto& c : r.row->items) items.push_back(std::move(c));
    if (r.stop.isCommand(u"\\middle")) {
      Token m = p.pop();
      auto mid = std::make_unique<MiddleNode>(m.span);
      mid->delim = p.delimiter(m);
      items.push_back(std::move(mid));
      continue;
    }
    if (r.stop.isCommand(u"\\right")) {
      Token right = p.pop();
      end = right.span.end;
      node->right = p.delimiter(right);
      if (node->right != u"." || p.delimiterEnd > end) end = std::max(end, p.delimiterEnd);
    } else {
      node->incomplete = true;
      p.incomplete();
    }
    break;
  }
  p.macros.endGroup();
  // Computed in its own step because the next line moves the items away.
  SourceSpan bodySpan = LatexParser::coverNodes(items, bodyStart);
  node->body = std::make_unique<RowNode>(std::move(items), bodySpan);
  node->span = SourceSpan(t.span.start, end);
  return node;
}

// Reads the name, checks it against environments() and passes the body to arrayNode with the
// matching array kind. A name added to that set without a case here is read as a matrix.
NodePtr beginEnvironment(LatexParser& p, const Token& t) {
  std::u16string name = trimmed(p.rawStringArg());
  // The input ended inside the name, as it does while someone is typing. What was read is kept in
  // an incomplete node, and no unknown-environment error is raised for half a name.
  if (p.rawCut) {
    p.incomplete();
    return std::make_unique<IncompleteNode>(u"\\begin{" + name, SourceSpan(t.span.start, p.length()));
  }
  if (!environments().count(name)) {
    p.error(u"unknownEnvironment", u"Unknown environment '" + name + u"'", t.span);
    // The body is still read, as plain gathered rows, so the contents of an unknown environment
    // appear in the tree beside the error.
    return arrayNode(p, t, name, ArrayKind::gathered);
  }
  ArrayKind kind = name == u"aligned" || name == u"align" || name == u"align*" ? ArrayKind::aligned
                   : name == u"cases"                                          ? ArrayKind::cases
                   : name == u"gathered"                                       ? ArrayKind::gathered
                                                                               : ArrayKind::matrix;
  return arrayNode(p, t, name, kind);
}

}  // namespace

// Takes ownership of a non-null node and returns it as a row. A node that is a row already is
// handed over without another layer; anything else becomes the single item of a new row with the
// same span.
RowPtr asRow(NodePtr n) {
  if (auto* r = n->as<RowNode>()) {
    // The old owner has to let go before RowPtr takes the same pointer, or the row would be
    // deleted twice.
    n.release();
    return RowPtr(r);
  }
  SourceSpan span = n->span;
  std::vector<NodePtr> items;
  items.push_back(std::move(n));
  return std::make_unique<RowNode>(std::move(items), span);
}

// A text accent in text mode first tries to combine with its argument into a composed node, and
// otherwise becomes an AccentNode. In all other cases the argument is read in math mode. Using an
// accent in a mode it is not meant for is reported as nonstrict, but the node is still built.
NodePtr accentHandler(LatexParser& p, const Token& t, const AccentInfo& info) {
  if (info.isText && p.mode == Mode::text) {
    NodePtr arg = p.textArgument(t);
    // The argument is only lent to this call, so it is still owned here and can become the base
    // when nothing was composed.
    if (auto composed = p.composeTextAccent(t, arg.get())) return composed;
    auto n = std::make_unique<AccentNode>(t.span.cover(arg->span));
    n->base = std::move(arg);
    n->accent = info.accent;
    n->cmd = t.text;
    return n;
  }
  if (p.mode == Mode::text && !info.isText)
    p.nonstrict(u"mathAccentInText", t.text + u" is a math accent used in text mode", t.span);
  if (p.mode == Mode::math && !info.isMath)
    p.nonstrict(u"textAccentInMath", t.text + u" is a text accent used in math mode", t.span);
  NodePtr arg = p.argumentIn(Mode::math, t);
  auto n = std::make_unique<AccentNode>(t.span.cover(arg->span));
  n->base = std::move(arg);
  n->accent = info.accent;
  n->stretchy = info.stretchy;
  n->under = info.under;
  n->cmd = t.text;
  return n;
}

// The optional bracketed argument goes below the arrow and is read first, as it precedes the
// braced one in the input. An empty argument leaves its side null: \xrightarrow{} has neither
// label.
NodePtr extensibleArrow(LatexParser& p, const Token& t) {
  auto n = std::make_unique<ExtArrowNode>(t.span);
  n->cmd = t.text;
  RowPtr below = p.optionalArgument();
  NodePtr above = p.mathArgument(t);
  // Taken before above may be moved, and used even if it is dropped as empty, so the node still
  // covers the braces.
  SourceSpan span = t.span.cover(above->span);
  if (below && !below->items.empty()) n->below = std::move(below);
  if (auto* r = above->as<RowNode>(); !(r && r->items.empty())) n->above = std::move(above);
  n->span = span;
  return n;
}

const std::unordered_set<std::u16string>& environments() {
  static const std::unordered_set<std::u16string> s = {u"aligned", u"align", u"align*", u"gathered", u"matrix",
                                                      u"pmatrix", u"bmatrix", u"cases"};
  return s;
}

// The table is built once, on the first call, and is constant afterwards. A handler receives the
// command token, reads its own arguments through the parser and returns a node, or null when it
// only changes parser state.
const std::unordered_map<std::u16string, CommandSpec>& commands() {
  static const std::unordered_map<std::u16string, CommandSpec> m = [] {
    std::unordered_map<std::u16string, CommandSpec> t;
    auto add = [&](const char16_t* name, bool textOk, std::function<NodePtr(LatexParser&, const Token&)> h) {
      // Each row is allowed in math mode; textOk decides about text mode. emplace keeps the first
      // entry if a name is added twice.
      t.emplace(name, CommandSpec{std::move(h), true, textOk});
    };
    add(u"\\frac", false, [](LatexParser& p, const Token& k) { return fraction(p, k, std::nullopt); });
    add(u"\\dfrac", false, [](LatexParser& p, const Token& k) { return fraction(p, k, MathStyle::display); });
    add(u"\\tfrac", false, [](LatexParser& p, const Token& k) { return fraction(p, k, MathStyle::text); });
    add(u"\\sqrt", false, [](LatexParser& p, const Token& k) -> NodePtr {
      auto n = std::make_unique<SqrtNode>(k.span);
      n->index = p.optionalArgument();
      n->body = p.mathArgument(k);
      n->span = k.span.cover(n->body->span);
      return n;
    });
    for (const char16_t* name : {u"\\text", u"\\textrm", u"\\textbf", u"\\textit", u"\\textsf", u"\\mbox",
                                 u"\\textnormal", u"\\textup", u"\\emph"})
      add(name, true, [](LatexParser& p, const Token& k) { return textCommand(p, k, false); });
    add(u"\\texttt", true, [](LatexParser& p, const Token& k) { return textCommand(p, k, true); });
    // One handler covers these names, because the font is the command name without its backslash:
    // \mathbf gives mathbf.
    for (const char16_t* name : {u"\\mathrm", u"\\mathbf", u"\\mathit", u"\\mathsf", u"\\mathtt", u"\\mathbb",
                                 u"\\mathcal", u"\\mathfrak", u"\\mathscr", u"\\boldsymbol"})
      add(name, false, [](LatexParser& p, const Token& k) { return fontCommand(p, k, k.text.substr(1)); });
    add(u"\\left", false, leftRight);
    // In text mode this opens a math island. In math mode the contents are kept as a row and the
    // redundant shift is reported as nonstrict, once the closing \) has been read.
    add(u"\\(", true, [](LatexParser& p, const Token& k) -> NodePtr {
      if (p.mode == Mode::text) return p.mathIsland(k);
      Stops s;
      s.closer = u"\\)";
      RowResult r = p.parseRow(s);
      if (r.stop.isEof()) {
        p.incomplete();
        return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(k.span.start, p.length()), false, true);
      }
      Token close = p.pop();
      p.nonstrict(u"mathShiftInMath", u"\\( inside math does nothing here", k.span);
      return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(k.span.start, close.span.end));
    });
    add(u"\\begin", true, beginEnvironment);
    add(u"\\quad", true, [](LatexParser&, const Token& k) { return space(k, 1, LengthUnit::em); });
    add(u"\\qquad", true, [](LatexParser&, const Token& k) { return space(k, 2, LengthUnit::em); });
    add(u"\\,", true, [](LatexParser&, const Token& k) { return space(k, 3, LengthUnit::mu); });
    add(u"\\:", true, [](LatexParser&, const Token& k) { return space(k, 4, LengthUnit::mu); });
    add(u"\\;", true, [](LatexParser&, const Token& k) { return space(k, 5, LengthUnit::mu); });
    add(u"\\!", true, [](LatexParser&, const Token& k) { return space(k, -3, LengthUnit::mu); });
    add(u"\\hspace", true, [](LatexParser& p, const Token& k) -> NodePtr {
      // The star is consumed and dropped, so \hspace*{1em} and \hspace{1em} give the same width. A
      // length that cannot be read counts as 0pt.
      if (p.expander().peekRaw().isChar(u'*')) p.expander().popRaw();
      auto d = p.sizeArg(k);
      auto s = std::make_unique<SpaceNode>(k.span);
      s->width = d.value_or(Dimension{0, LengthUnit::pt});
      s->cmd = k.text;
      return s;
    });
    // The arguments come in the order optional shift, width, height. A missing width or height
    // becomes 0pt, while the shift is stored as read.
    add(u"\\rule", true, [](LatexParser& p, const Token& k) -> NodePtr {
      auto n = std::make_unique<RuleNode>(k.span);
      n->shift = p.sizeArg(k, true);
      n->width = p.sizeArg(k).value_or(Dimension{0, LengthUnit::pt});
      n->height = p.sizeArg(k).value_or(Dimension{0, LengthUnit::pt});
      return n;
    });
    add(u"\\overline", false, [](LatexParser& p, const Token& k) -> NodePtr {
      auto n = std::make_unique<LineNode>(k.span);
      n->body = p.mathArgument(k);
      n->over = true;
      n->span = k.span.cover(n->body->span);
      return n;
    });
    add(u"\\underline", true, [](LatexParser& p, const Token& k) -> NodePtr {
      auto n = std::make_unique<LineNode>(k.span);
      n->body = p.mathArgument(k);
      n->over = false;
      n->span = k.span.cover(n->body->span);
      return n;
    });
    add(u"\\textcolor", true, [](LatexParser& p, const Token& k) -> NodePtr {
      auto color = p.colorArg(k);
      NodePtr body = p.mathArgument(k);
      // Checked after the body is read, so that the argument is consumed either way. Without a
      // usable colour the body is returned uncoloured and its content is kept.
      if (!color) return body;
      auto n = std::make_unique<ColorNode>(k.span.cover(body->span));
      n->color = *color;
      n->body = asRow(std::move(body));
      return n;
    });
    // The tag is handed to the parser by setTag and null is returned, so nothing is added to the
    // row at this point. The star is recorded on the node and must be taken before the text
    // argument.
    add(u"\\tag", true, [](LatexParser& p, const Token& k) -> NodePtr {
      bool starred = false;
      if (p.expander().peekRaw().isChar(u'*')) {
        p.expander().popRaw();
        starred = true;
      }
      NodePtr body = p.textArgument(k);
      auto tag = std::make_unique<TagNode>(k.span.cover(body->span));
      tag->body = asRow(std::move(body));
      tag->starred = starred;
      p.setTag(std::move(tag));
      return nullptr;
    });
    add(u"\\label", true, [](LatexParser& p, const Token& k) -> NodePtr {
      std::u16string name = p.rawStringArg();
      // A name cut off by the end of the input is not recorded, so a half-typed label does not
      // count as a real one.
      if (!p.rawCut) p.setLabel(trimmed(name), k.span);
      return nullptr;
    });
    // Sets a flag on the parser and leaves no node; \nonumber below does the same.
    add(u"\\notag", true, [](LatexParser& p, const Token&) -> NodePtr {
      p.notag = true;
      return nullptr;
    });
    add(u"\\nonumber", true, [](LatexParser& p, const Token&) -> NodePtr {
      p.notag = true;
      return nullptr;
    });
    return t;
  }();
  return m;
}

}  // namespace kolvane
