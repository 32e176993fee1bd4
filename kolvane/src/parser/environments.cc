// Environments: the table, \begin and its special builders (wrappers, numcases, math, minipage),
// stray \noalign and the numbered registers.
#include <unordered_map>

#include "kolvane/macros/builtins.h"
#include "detail/arrays.h"
#include "detail/diagrams.h"
#include "detail/environments.h"
#include "detail/registry.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Builds one record from the short notation of the table: default columns as letters and the
// flags as letters (N numbered, L numberLastRow, A alignOption, T textCells, W widthArgument,
// I ignoredOption, D dropRows, P positionOption).
struct Row {
  // The record being built. Each setter changes it in place and returns the same Row, so calls can
  // be chained.
  EnvSpec s;
  explicit Row(ArrayKind k) { s.kind = k; }
  Row& cols(const char16_t* c) {
    s.columns = c;
    return *this;
  }
  Row& delims(const char16_t* l, const char16_t* r) {
    // A null side stays unset, which is how cases gets a brace on the left and nothing on the
    // right.
    if (l) s.left = l;
    if (r) s.right = r;
    return *this;
  }
  Row& style(MathStyle m) {
    s.style = m;
    return *this;
  }
  Row& arg(EnvArgument a) {
    s.argument = a;
    return *this;
  }
  Row& alias(const char16_t* a) {
    s.alias = a;
    return *this;
  }
  Row& textColumn(int i) {
    s.textColumns.insert(i);
    return *this;
  }
  Row& list(ListKind k) {
    s.list = k;
    return *this;
  }
  Row& flags(const char* f) {
    // Letters can only switch flags on; their order does not matter, and an unknown letter is
    // ignored.
    for (; *f; ++f) {
      switch (*f) {
        case 'N': s.numbered = true; break;
        case 'L': s.numberLastRow = true; break;
        case 'A': s.alignOption = true; break;
        case 'T': s.textCells = true; break;
        case 'W': s.widthArgument = true; break;
        case 'I': s.ignoredOption = true; break;
        case 'D': s.dropRows = true; break;
        case 'P': s.positionOption = true; break;
        default: break;
      }
    }
    return *this;
  }
};

std::vector<std::pair<std::u16string, EnvSpec>> buildTable() {
  std::vector<std::pair<std::u16string, EnvSpec>> t;
  auto add = [&](std::initializer_list<const char16_t*> names, const Row& r) {
    // Each name gets its own copy of the record, so one call can register several spellings, such
    // as align and flalign.
    for (const char16_t* n : names) t.emplace_back(n, r.s);
  };
  // A name and its starred form; only the starred one takes an alignment option.
  auto pair = [&](const char16_t* name, Row r) {
    // Stored before the flag is set below, so the plain name keeps a record without the alignment
    // option.
    t.emplace_back(name, r.s);
    r.s.alignOption = true;
    t.emplace_back(std::u16string(name) + u"*", r.s);
  };
  using K = ArrayKind;
  const char16_t* vert = u"\u2223";
  const char16_t* dvert = u"\u2225";
  add({u"array"}, Row(K::array).flags("P").arg(EnvArgument::columnSpec));
  add({u"darray"}, Row(K::array).style(MathStyle::display).flags("P").arg(EnvArgument::columnSpec));
  add({u"subarray", u"crampedsubarray"}, Row(K::array).style(MathStyle::script).arg(EnvArgument::columnSpec));
  pair(u"matrix", Row(K::matrix));
  pair(u"pmatrix", Row(K::matrix).delims(u"(", u")"));
  pair(u"bmatrix", Row(K::matrix).delims(u"[", u"]"));
  pair(u"Bmatrix", Row(K::matrix).delims(u"{", u"}"));
  pair(u"vmatrix", Row(K::matrix).delims(vert, vert));
  pair(u"Vmatrix", Row(K::matrix).delims(dvert, dvert));
  pair(u"smallmatrix", Row(K::matrix).style(MathStyle::script));
  pair(u"psmallmatrix", Row(K::matrix).delims(u"(", u")").style(MathStyle::script));
  pair(u"bsmallmatrix", Row(K::matrix).delims(u"[", u"]").style(MathStyle::script));
  pair(u"Bsmallmatrix", Row(K::matrix).delims(u"{", u"}").style(MathStyle::script));
  pair(u"vsmallmatrix", Row(K::matrix).delims(vert, vert).style(MathStyle::script));
  pair(u"Vsmallmatrix", Row(K::matrix).delims(dvert, dvert).style(MathStyle::script));
  add({u"mmatrix"}, Row(K::matrix));
  // A shared starting point. The entries below copy it with Row(cases) because the setters work in
  // place; chaining on this object itself would carry one entry's delimiters and style into the
  // next.
  Row cases = Row(K::cases).cols(u"ll");
  add({u"cases"}, Row(cases).delims(u"{", nullptr));
  add({u"dcases"}, Row(cases).delims(u"{", nullptr).style(MathStyle::display));
  add({u"rcases"}, Row(cases).delims(nullptr, u"}"));
  add({u"drcases"}, Row(cases).delims(nullptr, u"}").style(MathStyle::display));
  // The starred forms differ from the plain ones just in marking column 1 as text.
  add({u"cases*"}, Row(cases).delims(u"{", nullptr).textColumn(1));
  add({u"dcases*"}, Row(cases).delims(u"{", nullptr).style(MathStyle::display).textColumn(1));
  add({u"rcases*"}, Row(cases).delims(nullptr, u"}").textColumn(1));
  add({u"drcases*"}, Row(cases).delims(nullptr, u"}").style(MathStyle::display).textColumn(1));
  add({u"numcases", u"subnumcases"}, Row(cases).delims(u"{", nullptr).flags("N").textColumn(1));
  add({u"aligned"}, Row(K::aligned).flags("P"));
  add({u"alignedat"}, Row(K::aligned).flags("P").arg(EnvArgument::count));
  add({u"align", u"flalign"}, Row(K::aligned).flags("N"));
  add({u"align*", u"flalign*", u"split"}, Row(K::aligned));
  add({u"alignat", u"xalignat"}, Row(K::aligned).flags("N").arg(EnvArgument::count));
  add({u"alignat*", u"xalignat*", u"xxalignat"}, Row(K::aligned).arg(EnvArgument::count));
  add({u"eqnarray"}, Row(K::aligned).cols(u"rcl").flags("N"));
  add({u"eqnarray*"}, Row(K::aligned).cols(u"rcl"));
  add({u"gathered"}, Row(K::gathered).cols(u"c").flags("P"));
  add({u"gather"}, Row(K::gathered).cols(u"c").flags("N"));
  add({u"gather*"}, Row(K::gathered).cols(u"c"));
  add({u"lgathered"}, Row(K::gathered).cols(u"l").flags("I"));
  add({u"rgathered"}, Row(K::gathered).cols(u"r").flags("I"));
  // Reads a width argument, and the finished node is named gathered instead of spreadlines.
  add({u"spreadlines"}, Row(K::gathered).cols(u"c").flags("WD").alias(u"gathered"));
  add({u"medsize", u"fleqn", u"ceqn"}, Row(K::gathered).cols(u"c").flags("ID"));
  add({u"table", u"table*"}, Row(K::gathered).cols(u"c").flags("ID"));
  add({u"subequations"}, Row(K::gathered).cols(u"c").flags("D"));
  add({u"center"}, Row(K::gathered).cols(u"c").flags("T"));
  add({u"flushleft"}, Row(K::gathered).cols(u"l").flags("T"));
  add({u"flushright"}, Row(K::gathered).cols(u"r").flags("T"));
  add({u"equation"}, Row(K::equation).cols(u"c").flags("N"));
  add({u"equation*", u"displaymath"}, Row(K::equation).cols(u"c"));
  add({u"math"}, Row(K::equation));
  add({u"multline"}, Row(K::multline).flags("L"));
  add({u"multline*"}, Row(K::multline));
  add({u"multlined"}, Row(K::multline).flags("I"));
  add({u"CD"}, Row(K::cd));
  add({u"tabular"}, Row(K::array).flags("TIP").arg(EnvArgument::columnSpec));
  // Compared with tabular, the W flag adds a width argument. The alias makes the node report
  // tabular, while the written name is still used for reading.
  add({u"tabular*", u"tabularx"}, Row(K::array).flags("TWIP").arg(EnvArgument::columnSpec).alias(u"tabular"));
  add({u"longtable"}, Row(K::array).flags("TIP").arg(EnvArgument::columnSpec).alias(u"tabular"));
  add({u"minipage"}, Row(K::array).flags("T"));
  add({u"itemize"}, Row(K::array).cols(u"rl").list(ListKind::bullet));
  add({u"enumerate"}, Row(K::array).cols(u"rl").list(ListKind::number));
  add({u"description"}, Row(K::array).cols(u"ll").list(ListKind::description));
  // proof, empheq, tikzcd and prooftree have builders of their own that are not handed this
  // record. They still need an entry, because environmentBegin looks a name up before it compares
  // it with the special names and reports an error if the lookup fails.
  add({u"proof"}, Row(K::gathered).cols(u"l"));
  add({u"empheq"}, Row(K::gathered));
  add({u"tikzcd"}, Row(K::cd));
  add({u"prooftree"}, Row(K::gathered));
  return t;
}

const std::unordered_map<std::u16string, const EnvSpec*>& tableIndex() {
  static const std::unordered_map<std::u16string, const EnvSpec*> m = [] {
    std::unordered_map<std::u16string, const EnvSpec*> out;
    // The binding has to be a reference: the stored pointers lead into the static table, while a
    // copy would be gone after each turn. If a name occurred twice, emplace would keep the first
    // record.
    for (const auto& [name, spec] : environmentTable()) out.emplace(name, &spec);
    return out;
  }();
  return m;
}

ArrayOptions optionsOf(const EnvSpec& spec, bool withStyle = true) {
  ArrayOptions o;
  // Holds a pointer, not a copy, so the record must outlive the options. Records from the static
  // table do.
  o.spec = &spec;
  if (withStyle) o.style = spec.style;
  return o;
}

// The array reader with the record's own name; the alias replaces the name in the node.
std::unique_ptr<ArrayNode> readArray(LatexParser& p, const Token& begin, const std::u16string& name,
                                     const EnvSpec& spec, bool withStyle = true) {
  // Passes the name as written, for instance tabularx, because \end has to repeat it. Switching to
  // the alias before reading would make a correct \end look mismatched.
  auto arr = arrayNode(p, begin, name, spec.kind, optionsOf(spec, withStyle));
  if (spec.alias) arr->setEnv(*spec.alias);
  return arr;
}

// subequations, medsize, fleqn, ceqn: the inner array alone when the body is just that array.
NodePtr wrapperNode(LatexParser& p, const Token& begin, const std::u16string& name, const EnvSpec& spec) {
  // The body is first read as an ordinary array and then inspected, so whenever the inner array
  // cannot stand alone this outer node is returned unchanged.
  auto outer = readArray(p, begin, name, spec);
  MathNode* only = nullptr;
  size_t cells = 0;
  // Counts cells over all rows. Two rows of one cell give 2, and the wrapper is kept.
  for (const ArrayRow& row : outer->rows) cells += row.cells.size();
  if (cells == 1) {
    for (ArrayRow& row : outer->rows)
      for (NodePtr& cell : row.cells) only = cell.get();
  }
  auto* cellRow = only ? only->as<RowNode>() : nullptr;
  if (!cellRow) return outer;
  NodePtr* inner = nullptr;
  int others = 0;
  for (NodePtr& child : cellRow->items) {
    // Spaces around the inner array do not count as content.
    if (child->as<SpaceNode>()) continue;
    ++others;
    inner = &child;
  }
  // The inner pointer is set once others reaches 1, so testing the count first keeps the
  // dereference valid.
  if (others != 1 || !(*inner)->as<ArrayNode>()) return outer;
  // Takes ownership out of the cell before outer is destroyed on return. The static cast holds
  // because the type was tested just above.
  std::unique_ptr<ArrayNode> arr(static_cast<ArrayNode*>(inner->release()));
  // The wrapper's node disappears, so its name is kept on the array as the container.
  arr->setContainer(name);
  // An unfinished wrapper makes the result unfinished even if the inner array was closed properly.
  arr->incomplete = arr->incomplete || outer->incomplete;
  // Widened to the whole wrapper, so the span includes its \begin and \end.
  arr->span = outer->span;
  arr->pos.reset();
  arr->colsep.reset();
  arr->jot.reset();
  return arr;
}

// numcases and subnumcases: the left-hand side before the brace, then the cases.
NodePtr prefixedCases(LatexParser& p, const Token& begin, const std::u16string& name, const EnvSpec& spec) {
  // The left-hand side is the argument right after the environment name, so it has to be read
  // before the rows.
  NodePtr prefix = p.mathArgument(begin);
  auto arr = readArray(p, begin, name, spec, false);
  std::vector<NodePtr> items;
  // A row is taken apart so that its items and the cases array become neighbours in one row
  // instead of nesting.
  if (auto* row = prefix->as<RowNode>()) {
    for (NodePtr& c : row->items) items.push_back(std::move(c));
  } else {
    items.push_back(std::move(prefix));
  }
  // Worked out before the array is moved into the list, after which arr is null.
  int end = std::max(begin.span.end, arr->span.end);
  items.push_back(std::move(arr));
  return std::make_unique<RowNode>(std::move(items), SourceSpan(begin.span.start, end));
}

NodePtr mathEnvironment(LatexParser& p, const Token& begin) {
  // Definitions made inside the environment stay local to it, as in a TeX group. The group is
  // closed right after the row is read, before the stop token is handled, so each way out leaves
  // it balanced.
  p.macros.beginGroup();
  Stops s;
  s.list = true;
  RowResult r = p.parseRow(s);
  p.macros.endGroup();
  // The end of the input serves as the end until a closing \end supplies a better one.
  int end = p.length();
  if (r.stop.isEof()) {
    // After an abort the input merely looks finished, so it is not reported as incomplete.
    if (!p.aborted) p.incomplete();
  } else if (r.stop.isCommand(u"\\item")) {
    Token item = p.pop();
    p.error(u"misplacedItem", u"\\item outside a list", item.span);
  } else {
    EnvironmentEnd e = closeEnvironment(p, u"math");
    end = e.end;
  }
  return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(begin.span.start, end));
}

NodePtr minipageNode(LatexParser& p, const Token& begin, const EnvSpec& spec) {
  // The reads follow LaTeX's order, [position][height][inner position]{width}. Height and inner
  // position are consumed so that they do not end up in the text, and are then dropped.
  std::optional<std::u16string> position = positionOption(p);
  p.rawStringArg(true);  // height
  p.rawStringArg(true);  // inner position
  std::optional<Dimension> width = p.sizeArg(begin);
  std::vector<ColumnPtr> cols;
  // Builds a new column on each call because the list owns its columns. The body is an empty row
  // with a zero-width span just after \begin.
  auto spacer = [&] {
    auto s = std::make_unique<SpacerColumn>();
    s->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(begin.span.end, begin.span.end));
    return s;
  };
  cols.push_back(spacer());
  auto para = std::make_unique<AlignColumn>();
  para->align = u"p";
  // Without a readable width the paragraph column is 10em wide.
  para->width = width.value_or(Dimension{10, LengthUnit::em});
  cols.push_back(std::move(para));
  cols.push_back(spacer());
  ArrayOptions o = optionsOf(spec);
  o.position = position;
  auto arr = arrayNode(p, begin, u"minipage", ArrayKind::array, o, std::move(cols));
  // Fills the position in if the array reader left it unset; one already there is kept.
  if (position && !arr->pos) arr->pos = position;
  return arr;
}

NodePtr misplacedNoalign(LatexParser& p, const Token& t) {
  // Reads the group after \noalign and discards it, so that its content is not parsed as part of
  // the formula.
  p.rawGroupTokens();
  return p.errorNode(u"misplacedNoalign", u"\\noalign is only allowed between the rows of an alignment", t);
}

NodePtr numberedRegisterCommand(LatexParser& p, const Token& t) {
  try {
    runRegisterCommand(p.expander(), t);
  } catch (const LimitExceeded& e) {
    // Turns the exception into the parser's aborted state, so it does not travel up through the
    // handlers. An abort already recorded is not replaced.
    if (!p.aborted) p.abort(e);
  }
  // Running the command changes registers and produces nothing to draw.
  return nullptr;
}

}  // namespace

const std::vector<std::pair<std::u16string, EnvSpec>>& environmentTable() {
  // Built on the first call and constant afterwards, so element addresses stay valid for
  // tableIndex and for the specs handed out.
  static const std::vector<std::pair<std::u16string, EnvSpec>> t = buildTable();
  return t;
}

const EnvSpec* environmentSpec(std::u16string_view name) {
  const auto& m = tableIndex();
  // The match is exact and case matters: pmatrix and Pmatrix are different names. An unknown name
  // gives null, which callers must test.
  auto it = m.find(std::u16string(name));
  return it == m.end() ? nullptr : it->second;
}

std::u16string toString(EnvArgument a) {
  switch (a) {
    case EnvArgument::none: return u"EnvArgument.none";
    case EnvArgument::columnSpec: return u"EnvArgument.columnSpec";
    case EnvArgument::count: return u"EnvArgument.count";
  }
  return u"";
}

std::u16string toString(ListKind k) {
  switch (k) {
    case ListKind::bullet: return u"ListKind.bullet";
    case ListKind::number: return u"ListKind.number";
    case ListKind::description: return u"ListKind.description";
  }
  return u"";
}

// Strips code units up to U+0020 from both ends, control characters included. A no-break space,
// U+00A0, stays.
std::u16string trimmedText(std::u16string_view s) {
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
  return std::u16string(s);
}

int nextRawStart(LatexParser& p) {
  // After an abort there is no next token to rely on, so the end of the input is used.
  if (p.aborted) return p.length();
  return p.expander().peekRaw().span.start;
}


std::vector<Token> lexAt(const std::u16string& text, int at) {
  std::vector<Token> out = Lexer(text).tokenize();
  // Drops the end token so that callers can put more tokens behind the text.
  if (!out.empty() && out.back().isEof()) out.pop_back();
  // Offsets within the separate string mean nothing in the source, so the tokens all share one
  // empty span at the given position.
  for (Token& t : out) t.span = SourceSpan(at, at);
  return out;
}

// Has three outcomes: no \end found, a name cut off while typing, or a complete \end. The first
// two mark the result incomplete and end it at the end of the input.
EnvironmentEnd closeEnvironment(LatexParser& p, const std::u16string& name) {
  EnvironmentEnd e;
  if (!p.peek().isCommand(u"\\end")) {
    if (!p.aborted) p.incomplete();  // after a limit the input only looks ended
    e.end = p.length();
    e.incomplete = true;
    return e;
  }
  Token end = p.pop();
  std::u16string other = trimmedText(p.rawStringArg());
  // Leaves before the names are compared, so a half-typed \end{mat does not raise a mismatch
  // error.
  if (p.rawCut) {
    e.end = p.length();
    e.incomplete = true;
    return e;
  }
  // The name has been consumed, so the start of the next raw token marks where the environment
  // ends.
  e.end = nextRawStart(p);
  // A wrong name is reported but still closes the environment, and parsing goes on behind it.
  if (other != name)
    p.error(u"mismatchedEnvironment", u"\\begin{" + name + u"} ended by \\end{" + other + u"}", end.span);
  return e;
}

NodePtr environmentBegin(LatexParser& p, const Token& t) {
  std::u16string name = trimmedText(p.rawStringArg());
  const bool cut = p.rawCut;
  const EnvSpec* spec = environmentSpec(name);
  // A cut-off name matters just when it is unknown: \begin{pmat becomes an incomplete node,
  // whereas a cut-off but known name goes on to its normal builder.
  if (!spec) {
    if (cut) {
      p.incomplete();
      return std::make_unique<IncompleteNode>(u"\\begin{" + name, SourceSpan(t.span.start, p.length()));
    }
    p.error(u"unknownEnvironment", u"Unknown environment '" + name + u"'",
            SourceSpan::between(t.span.start, nextRawStart(p)));
    // The body of an unknown environment is still parsed, as gathered rows under the written name,
    // so its content is kept.
    return arrayNode(p, t, name, ArrayKind::gathered);
  }
  // Lists are recognised by their record and the special builders by name. These tests must come
  // before the general reader at the end, which would treat such an environment as a plain array.
  if (spec->list) return listNode(p, t, name, *spec);
  if (name == u"tikzcd") return tikzcdNode(p, t);
  if (name == u"prooftree") return proofTreeNode(p, t);
  if (name == u"proof") return proofNode(p, t);
  if (name == u"math") return mathEnvironment(p, t);
  if (name == u"minipage") return minipageNode(p, t, *spec);
  if (name == u"subequations" || name == u"medsize" || name == u"fleqn" || name == u"ceqn")
    return wrapperNode(p, t, name, *spec);
  if (name == u"empheq") return empheqNode(p, t);
  if (name == u"numcases" || name == u"subnumcases") return prefixedCases(p, t, name, *spec);
  return readArray(p, t, name, *spec);
}

void addEnvironmentHandlers(HandlerRegistry& r) {
  r["_begin"] = environmentBegin;
  r["_misplacedNoalign"] = misplacedNoalign;
  r["_numberedRegister"] = numberedRegisterCommand;
  addNumberingHandlers(r);
  addLinkHandlers(r);
}

}  // namespace kolvane
