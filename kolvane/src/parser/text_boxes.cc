// Text, raised, lapped, smashed, mirrored and phantom material, rules, cramped style and
// \multirow.
#include <charconv>

#include "detail/boxes.h"
#include "kolvane/parser/parser.h"

namespace kolvane::boxes {

namespace {

const Dimension kZero{0, LengthUnit::pt};

// Drops the leading backslash and looks the rest up in the list, so "\textbf" gives "textbf" while
// "\text" or "\hbox" gives none. The length test keeps substr(1) from throwing on an empty name.
std::optional<std::u16string> textFont(const std::u16string& cmd) {
  static const char16_t* const fonts[] = {u"textrm", u"textsf", u"texttt", u"textnormal", u"textbf", u"textmd",
                                          u"textit", u"textsl", u"textup",  u"textsc",     u"emph"};
  for (const char16_t* f : fonts)
    if (cmd.size() > 1 && std::u16string_view(cmd).substr(1) == f) return std::u16string(f);
  return std::nullopt;
}

// "to <dimen>" or "spread <dimen>" after \hbox: the size and whether it spreads; none without
// either keyword.
std::optional<std::pair<Dimension, bool>> boxSize(LatexParser& p, const Token& t) {
  // Nothing more may be read from the expander once the parse has been aborted.
  if (p.aborted) return std::nullopt;
  MacroExpander& x = p.expander();
  x.skipRawSpaces();
  const Token& next = x.peekRaw();
  // A cheap look at the first letter keeps a plain \hbox{...} away from the keyword scanner.
  if (!next.isChar(u't') && !next.isChar(u's')) return std::nullopt;
  bool spread = false;
  try {
    TexScanner s(x);
    if (s.keyword(u"spread")) spread = true;
    else if (!s.keyword(u"to")) return std::nullopt;
  } catch (const LimitExceeded& e) {
    // The limit error ends the parse here instead of escaping through the handler. The caller then
    // sees no size, as if there had been no keyword.
    p.abort(e);
    return std::nullopt;
  }
  // A keyword whose size can't be read still counts as given, with 0pt, so "to" without a usable
  // size leads to a zero-width box.
  return std::make_pair(sizeArg(p, t).value_or(kZero), spread);
}

// Returns null when no "to" or "spread" follows, and text() then reads the body itself. For
// "spread" the size is read but not applied and the body comes back as it is. For "to" the body
// becomes the only cell of a one-row array whose single left-aligned column has the requested
// width.
NodePtr hboxTo(LatexParser& p, const Token& t) {
  auto size = boxSize(p, t);
  if (!size) return nullptr;
  NodePtr body = p.textBody(t, u"\\hbox");
  if (size->second) return body;
  // Taken while body still holds the node, because the steps below move it away.
  SourceSpan span = t.span.cover(body->span);
  // The cell content has to be a text group marked \hbox. A body that already is a text group is
  // kept and not wrapped twice.
  if (!body->as<TextGroupNode>()) {
    auto g = std::make_unique<TextGroupNode>(body->span);
    g->cmd = u"\\hbox";
    g->body = asRow(std::move(body));
    body = std::move(g);
  }
  std::vector<NodePtr> items;
  items.push_back(std::move(body));
  auto cell = std::make_unique<RowNode>(std::move(items), span);
  auto arr = std::make_unique<ArrayNode>(span);
  arr->setEnv(u"\\hbox");
  arr->arrayKind = ArrayKind::multline;
  auto col = std::make_unique<AlignColumn>();
  col->align = u"l";
  col->width = size->first;
  arr->columnsGiven.push_back(std::move(col));
  arr->pos = u"t";
  ArrayRow row;
  row.cells.push_back(std::move(cell));
  arr->rows.push_back(std::move(row));
  return arr;
}

NodePtr text(LatexParser& p, const Token& t) {
  // Must run before the body is read, since "to" and "spread" stand between \hbox and its braces.
  if (t.text == u"\\hbox")
    if (NodePtr n = hboxTo(p, t)) return n;
  NodePtr body;
  {
    // Typewriter text keeps its letters apart: no ligatures while its argument is read.
    struct Restore {
      LatexParser& p;
      bool v;
      // Runs on every way out, also when textBody throws. It puts back the saved value rather than
      // true, so a \texttt nested in another one leaves ligatures off for the rest of the outer
      // argument.
      ~Restore() { p.ligatures = v; }
    } restore{p, p.ligatures};
    if (t.text == u"\\texttt") p.ligatures = false;
    body = p.textBody(t, t.text);
  }
  // Widens the group to start at the command itself, so that the span covers more than the
  // argument.
  if (auto* g = body->as<TextGroupNode>()) g->span = t.span.cover(g->span);
  // Only the names in textFont get a font node; \text and \hbox go on to the steps below.
  if (auto font = textFont(t.text)) {
    auto n = std::make_unique<FontNode>(t.span.cover(body->span));
    n->setFont(*font);
    n->body = std::move(body);
    return n;
  }
  // Inside a vbox a bare row is wrapped in a group marked \hbox, so the tree still shows that this
  // row came from one box. Bodies of other node types are returned unchanged.
  if (t.text == u"\\hbox" && p.vboxDepth >= 1)
    if (auto* r = body->as<RowNode>()) {
      // The span is copied through r before body is moved, as r points into the node that body
      // owns.
      auto g = std::make_unique<TextGroupNode>(r->span);
      g->cmd = u"\\hbox";
      g->body = asRow(std::move(body));
      return g;
    }
  return body;
}

// Reads the arguments in source order: \rule[2pt]{3pt}{4pt} gives shift 2pt, width 3pt and height
// 4pt. A missing shift stays empty, whereas an unreadable width or height becomes 0pt.
NodePtr rule(LatexParser& p, const Token& t) {
  auto n = std::make_unique<RuleNode>(t.span);
  n->shift = sizeArg(p, t, true);
  n->width = sizeArg(p, t).value_or(kZero);
  n->height = sizeArg(p, t).value_or(kZero);
  return n;
}

NodePtr vcenter(LatexParser& p, const Token& t) {
  NodePtr body = p.mathArgument(t);
  // The node is built from the body's span before the body moves into it; swapping the two lines
  // would dereference a null pointer. The handlers below depend on the same order.
  auto n = std::make_unique<VCenterNode>(t.span.cover(body->span));
  n->body = std::move(body);
  return n;
}

NodePtr raise(LatexParser& p, const Token& t) {
  Dimension shift = sizeArg(p, t).value_or(kZero);
  // Both commands share one node type, so "\lower 2pt" is stored as a raise of -2pt.
  if (t.text == u"\\lower") shift = -shift;
  NodePtr body = p.mathArgument(t);
  auto n = std::make_unique<RaiseNode>(t.span.cover(body->span));
  n->shift = shift;
  n->body = std::move(body);
  return n;
}

// Reads the shift, up to two bracketed sizes and the text body. Without brackets the result is a
// single raise node. With them it is a row in which the raised body is smashed and zero-width
// rules supply the stated height and depth.
NodePtr raisebox(LatexParser& p, const Token& t) {
  TexLength shift = lengthArg(p, t, true).value_or(TexGlue{}).length;
  // The height, depth and width parts of the length are split off and stored on the node
  // unresolved, and only the remaining absolute part is clamped to a dimension.
  TexLength absolute = shift;
  absolute.height = absolute.depth = absolute.width = 0;
  Dimension d = clampLength(p, t, absolute);
  if (d.value == 0) d.value = 0;  // no negative zero
  // Looks for the bracket without consuming it. This tells an absent argument from one that is
  // present but unreadable, which counts as 0pt below.
  auto bracketNext = [&p] {
    if (p.aborted) return false;
    p.expander().skipRawSpaces();
    return p.expander().peekRaw().isChar(u'[');
  };
  std::optional<Dimension> height, depth;
  bool hasHeight = bracketNext();
  if (hasHeight) {
    height = sizeArg(p, t, true).value_or(kZero);
    // A depth is looked for only after a height, so the first bracket is never taken as the depth.
    if (bracketNext()) depth = sizeArg(p, t, true).value_or(kZero);
  }
  NodePtr body = p.textBody(t);
  SourceSpan span = t.span.cover(body->span);
  auto n = std::make_unique<RaiseNode>(span);
  n->shift = d;
  n->height = shift.height;
  n->depth = shift.depth;
  n->width = shift.width;
  n->body = std::move(body);
  if (!hasHeight) return n;
  auto smash = std::make_unique<SmashNode>(span);
  smash->body = std::move(n);
  smash->height = true;
  // With only a height given, the body keeps its natural depth.
  smash->depth = depth.has_value();
  std::vector<NodePtr> items;
  items.push_back(std::move(smash));
  auto strut = std::make_unique<RuleNode>(t.span);
  strut->width = kZero;
  // This rule has no width and restores the height that the smash removed: [5pt] makes the row at
  // least 5pt high.
  strut->height = *height;
  items.push_back(std::move(strut));
  if (depth) {
    auto under = std::make_unique<RuleNode>(t.span);
    under->width = kZero;
    under->height = *depth;
    // The rule is as tall as the depth and shifted down by the same amount, so [3pt] spans from
    // 3pt below the baseline up to it.
    under->shift = -*depth;
    items.push_back(std::move(under));
  }
  return std::make_unique<RowNode>(std::move(items), span);
}

NodePtr reflect(LatexParser& p, const Token& t) {
  // Only \mathreflectbox reads its argument in math mode; other names reaching this handler take a
  // text body.
  NodePtr body = t.text == u"\\mathreflectbox" ? p.argumentIn(Mode::math, t) : p.textBody(t);
  auto n = std::make_unique<ReflectNode>(t.span.cover(body->span));
  n->command = t.text;
  n->body = std::move(body);
  return n;
}

NodePtr lap(LatexParser& p, const Token& t) {
  bool math = t.text.starts_with(u"\\math");
  NodePtr body = math ? p.argumentIn(Mode::math, t) : p.textBody(t);
  // The side is the letter that starts the name after "\" or "\math": index 1 of "\llap" and index
  // 5 of "\mathllap" are both 'l'. A name too short for that index counts as centred.
  char16_t letter = t.text.size() > (math ? 5u : 1u) ? t.text[math ? 5 : 1] : u'c';
  auto n = std::make_unique<LapNode>(t.span.cover(body->span));
  n->side = letter == u'l' ? u"left" : letter == u'r' ? u"right" : u"center";
  n->body = std::move(body);
  return n;
}

NodePtr smash(LatexParser& p, const Token& t) {
  std::u16string which = trimmed(p.rawStringArg(true));
  NodePtr body = p.mathArgument(t);
  auto n = std::make_unique<SmashNode>(t.span.cover(body->span));
  // No option, or a blank one, smashes both parts. [t] smashes only the height, [b] only the depth
  // and [tb] both; text with neither letter smashes nothing.
  n->height = which.empty() || which.find(u't') != std::u16string::npos;
  n->depth = which.empty() || which.find(u'b') != std::u16string::npos;
  n->body = std::move(body);
  return n;
}

NodePtr phantom(LatexParser& p, const Token& t) {
  NodePtr body = p.mathArgument(t);
  auto n = std::make_unique<PhantomNode>(t.span.cover(body->span));
  // \hphantom keeps only the width and \vphantom only the height. Any other name keeps both.
  n->width = t.text != u"\\vphantom";
  n->height = t.text != u"\\hphantom";
  n->body = std::move(body);
  return n;
}

NodePtr cramped(LatexParser& p, const Token& t) {
  std::u16string s = trimmed(p.rawStringArg(true));
  // Only these four exact names are recognised. Anything else is treated like a missing option,
  // without a diagnostic.
  std::optional<MathStyle> style = s == u"\\displaystyle"        ? std::optional(MathStyle::display)
                                   : s == u"\\textstyle"         ? std::optional(MathStyle::text)
                                   : s == u"\\scriptstyle"       ? std::optional(MathStyle::script)
                                   : s == u"\\scriptscriptstyle" ? std::optional(MathStyle::scriptScript)
                                                                 : std::nullopt;
  NodePtr body = p.mathArgument(t);
  auto n = std::make_unique<StyleNode>(t.span.cover(body->span));
  n->body = asRow(std::move(body));
  n->cramped = true;
  n->style = style.value_or(MathStyle::text);
  // Tells later stages that no style was requested, since style itself then holds text only as a
  // default.
  n->keepStyle = !style;
  return n;
}

// The whole text must be one integer: "+3" gives 3, while "", "3x" and a value too large for int
// give none.
std::optional<int> integer(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    // Has to come before the narrowing cast, which would otherwise turn U+0133 into 0x33, the
    // digit '3'.
    if (c > 127) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  // from_chars accepts a minus sign but no plus sign.
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  int v = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (ascii.empty() || r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) return std::nullopt;
  return v;
}

// The arguments are read strictly in source order: [pos]{rows}[bigstruts]{width}[move]{text}. Even
// an unused one must be consumed, or the next read would pick it up.
NodePtr multirow(LatexParser& p, const Token& t) {
  auto n = std::make_unique<MultiRowNode>(t.span);
  std::u16string pos = trimmed(p.rawStringArg(true));
  if (pos == u"t" || pos == u"b") n->pos = pos;
  // A count that isn't an integer falls back to 1 row; a negative count is passed on as it is.
  n->count = integer(trimmed(p.rawStringArg())).value_or(1);
  p.rawStringArg(true);  // bigstruts: read and ignored
  // A size still being typed is clamped without the limit's error.
  auto size = [&p, &t](const std::u16string& text) -> std::optional<Dimension> {
    if (!p.rawCut) return p.dimensionOf(text, t);
    if (auto d = parseDimension(text)) return p.clampSize(*d);
    return std::nullopt;
  };
  std::u16string width = trimmed(p.rawStringArg());
  // "*" and "=" leave the width unset, and so does a text that isn't a dimension.
  if (width != u"*" && width != u"=") n->width = size(width);
  std::u16string move = trimmed(p.rawStringArg(true));
  if (!move.empty()) n->move = size(move);
  n->body = p.textBody(t);
  n->span = t.span.cover(n->body->span);
  return n;
}

}  // namespace

// Several commands can share one key, and raise, lap, phantom and others tell them apart by
// t.text. A new command routed to an existing key therefore gets that handler's default branch
// unless a test for its name is added.
void addTextBoxHandlers(HandlerRegistry& r) {
  r["_text"] = text;
  r["_rule"] = rule;
  r["_vcenter"] = vcenter;
  r["_raise"] = raise;
  r["_raisebox"] = raisebox;
  r["_reflect"] = reflect;
  r["_lap"] = lap;
  r["_smash"] = smash;
  r["_phantom"] = phantom;
  r["_cramped"] = cramped;
  r["_multirow"] = multirow;
}

}  // namespace kolvane::boxes
