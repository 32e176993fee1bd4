// The array reader: options, rows of cells up to the end of an environment, and the cell and
// plain-TeX array commands.
#include <charconv>
#include <cmath>

#include "detail/arrays.h"
#include "detail/environments.h"
#include "detail/registry.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

constexpr double kMaxStretch = 1365.3333325;  // 16383.99999 / 12: taller rows would pass \maxdimen


// Accepts the string only if all of it is one finite number: "1.5" gives 1.5, while "1.5x" and ""
// give nothing.
std::optional<double> numberOf(std::u16string_view s) {
  std::string ascii;
  for (char16_t c : s) {
    if (c > 127) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  // std::from_chars does not accept a leading plus sign, so it is removed first.
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  double v = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // from_chars stops quietly at the first character it cannot use, hence the check on the end
  // pointer. It also reads words such as "inf", which isfinite turns away.
  if (ascii.empty() || r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::vector<ColumnPtr> letterColumns(const std::vector<std::u16string>& letters) {
  std::vector<ColumnPtr> out;
  for (const auto& l : letters) {
    auto c = std::make_unique<AlignColumn>();
    c->align = l;
    out.push_back(std::move(c));
  }
  return out;
}

// One string per character, the form letterColumns takes: "ll" gives {"l", "l"}.
std::vector<std::u16string> lettersOf(const std::u16string& s) {
  std::vector<std::u16string> out;
  for (char16_t c : s) out.push_back(std::u16string(1, c));
  return out;
}

std::unique_ptr<SpacerColumn> emptySpacer(int at) {
  auto s = std::make_unique<SpacerColumn>();
  s->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(at, at));
  return s;
}

// The vector is filled with push_back because an initializer list would have to copy the node, and
// a NodePtr can only be moved.
RowPtr rowOf(NodePtr n, SourceSpan span) {
  std::vector<NodePtr> items;
  items.push_back(std::move(n));
  return std::make_unique<RowNode>(std::move(items), span);
}

// Builds row, text group, row. isEmptyCell looks through exactly this shape to find out whether a
// text cell is blank.
RowPtr textGroupRow(RowPtr body, SourceSpan span) {
  auto g = std::make_unique<TextGroupNode>(span);
  g->body = std::move(body);
  return rowOf(std::move(g), span);
}

// The only child of a row, or null.
MathNode* onlyChild(MathNode* n) {
  auto* r = n ? n->as<RowNode>() : nullptr;
  return r && r->items.size() == 1 ? r->items[0].get() : nullptr;
}

// The span that \hdotsfor makes: its body is the dotted space itself.
bool isDotsSpan(const MultiColumnNode& m) {
  auto* space = m.body ? m.body->as<SpaceNode>() : nullptr;
  return space && space->role == SpaceRole::dotsForColumns;
}

// A span counts when it is the cell itself or the only item of the cell's row; next to other
// material it does not. `cell` must not be null.
bool isSpan(MathNode* cell) {
  if (cell->as<MultiColumnNode>()) return true;
  MathNode* c = onlyChild(cell);
  return c && c->as<MultiColumnNode>();
}

// Mode, macro group and pending numbering that must come back even when a limit unwinds.
struct ModeGuard {
  LatexParser& p;
  Mode saved;
  // Goes through setMode so that the expander's copy of the mode comes back as well.
  ~ModeGuard() { p.setMode(saved); }
};

struct GroupGuard {
  LatexParser& p;
  explicit GroupGuard(LatexParser& q) : p(q) { p.macros.beginGroup(); }
  ~GroupGuard() { p.macros.endGroup(); }
};

// Takes the numbering pending outside the array and writes it back at the end, over whatever the
// rows left. Otherwise an outer tag would be picked up by the first row, since readArray collects
// the pending numbering after each row.
struct NumberingGuard {
  LatexParser& p;
  LatexParser::Numbering saved;
  explicit NumberingGuard(LatexParser& q) : p(q), saved(q.takeNumbering()) {}
  ~NumberingGuard() {
    p.tag = std::move(saved.tag);
    p.label = std::move(saved.label);
    p.notag = saved.notag;
  }
};

// Lexes material of a column; every token gets an empty span at `at`.
std::vector<Token> materialTokens(const std::u16string& text, int at) {
  std::vector<Token> out = Lexer(text).tokenize();
  // The lexer's end token must go: pushed back in the middle of a cell it would look like the end
  // of the input.
  if (!out.empty() && out.back().isEof()) out.pop_back();
  for (Token& t : out) t.span = SourceSpan(at, at);
  return out;
}

bool isRowEnd(const Token& t) {
  return t.isCommand(u"\\\\") || t.isCommand(u"\\cr") || t.isCommand(u"\\tabularnewline");
}

// A row counts as empty when its cells hold nothing but spaces and empty groups. A tag, a rule or
// a null cell keeps the row.
bool emptyishRow(const ArrayRow& row) {
  if (row.tag || !row.rules.empty()) return false;
  for (const auto& cell : row.cells) {
    auto* r = cell ? cell->as<RowNode>() : nullptr;
    if (!r) return false;
    for (const auto& c : r->items) {
      if (c->as<SpaceNode>()) continue;
      if (auto* inner = c->as<RowNode>(); inner && inner->items.empty()) continue;
      return false;
    }
  }
  return true;
}

}  // namespace

// True for a row without items, or for one whose single text group holds only blank text and
// spaces. The second case is needed because textCell wraps even an empty text cell in a group. A
// fill space counts as content.
bool isEmptyCell(const MathNode& n) {
  auto* r = n.as<RowNode>();
  if (!r) return false;
  if (r->items.empty()) return true;
  if (r->items.size() != 1) return false;
  auto* g = r->items[0]->as<TextGroupNode>();
  if (!g || !g->body) return false;
  for (const auto& c : g->body->items) {
    if (auto* s = c->as<SpaceNode>(); s && !s->isFill()) continue;
    if (auto* t = c->as<TextNode>(); t && trimmed(t->text).empty()) continue;
    return false;
  }
  return true;
}

// Removes plain spaces at both ends, then the white space at the start of the first text and the
// end of the last one. Fill spaces stay, since they position the content. The given row is emptied
// and a new one returned with its span and braces.
RowPtr trimText(RowPtr row) {
  std::vector<NodePtr>& items = row->items;
  auto isPlainSpace = [](const NodePtr& n) {
    auto* s = n->as<SpaceNode>();
    return s && !s->isFill();
  };
  size_t a = 0, b = items.size();
  while (a < b && isPlainSpace(items[a])) ++a;
  while (b > a && isPlainSpace(items[b - 1])) --b;
  std::vector<NodePtr> kept;
  for (size_t i = a; i < b; ++i) kept.push_back(std::move(items[i]));
  if (!kept.empty()) {
    if (auto* t = kept.front()->as<TextNode>()) {
      size_t n = 0;
      while (n < t->text.size() && isEcmaSpace(t->text[n])) ++n;
      t->text.erase(0, n);
      // The span shrinks with the text: "  ab " at 10 to 15 becomes "ab" at 12 to 14. The clamp
      // keeps start from passing end when the text is longer than its source span.
      t->span.start = std::min(t->span.start + static_cast<int>(n), t->span.end);
    }
    if (auto* t = kept.back()->as<TextNode>()) {
      size_t n = 0;
      while (n < t->text.size() && isEcmaSpace(t->text[t->text.size() - 1 - n])) ++n;
      t->text.erase(t->text.size() - n);
      t->span.end = std::max(t->span.end - static_cast<int>(n), t->span.start);
    }
  }
  std::vector<NodePtr> out;
  for (auto& n : kept) {
    // Text that trimming has emptied is dropped, so that a blank cell ends up with no items.
    if (auto* t = n->as<TextNode>(); t && t->text.empty()) continue;
    out.push_back(std::move(n));
  }
  if (out.size() == 1) {
    // When one font or color node is all that remains, the outer spaces sit inside it, so its body
    // is trimmed in turn.
    if (auto* f = out[0]->as<FontNode>()) {
      if (auto* body = f->body ? f->body->as<RowNode>() : nullptr) {
        // `body` still points into f->body; ownership is released first so that the new RowPtr is
        // the sole owner.
        f->body.release();
        f->body = trimText(RowPtr(body));
      }
    } else if (auto* c = out[0]->as<ColorNode>(); c && c->body) {
      c->body = trimText(std::move(c->body));
    }
  }
  return std::make_unique<RowNode>(std::move(out), row->span, row->braced);
}

// Scans the raw input up to the end of the current cell, then pushes everything back with `text`
// lexed onto its end. With ")" as text, "a & b" is read as "a)& b".
void insertBeforeCellEnd(LatexParser& p, const std::u16string& text) {
  if (p.aborted) return;
  MacroExpander& x = p.expander();
  std::vector<Token> collected;
  int braces = 0, envs = 0;
  for (;;) {
    const Token& t = x.peekRaw();
    // The cell has no end yet, so the tokens go back as they were and the material is left out.
    if (t.isEof()) {
      x.pushAll(std::move(collected));
      return;
    }
    // Characters marked noexpand are collected like others but open, close and separate nothing.
    bool plain = t.kind == TokenKind::character && !t.noexpand;
    // A closing brace with none open in this cell belongs to the surroundings, so it ends the cell
    // even inside an open environment.
    if (plain && t.isChar(u'}') && braces == 0) break;
    if (braces == 0 && envs == 0 && ((plain && t.isChar(u'&')) || isRowEnd(t))) break;
    // Environments are counted only outside braces. An inner \begin raises the count and its \end
    // lowers it, so the ampersands and row breaks between them do not end the outer cell.
    if (braces == 0 && t.isCommand(u"\\end")) {
      if (envs == 0) break;
      --envs;
    } else if (braces == 0 && t.isCommand(u"\\begin")) {
      ++envs;
    } else if (plain && t.isChar(u'{')) {
      ++braces;
    } else if (plain && t.isChar(u'}')) {
      --braces;
    }
    collected.push_back(x.popRaw());
  }
  while (!collected.empty() && collected.back().kind == TokenKind::space) collected.pop_back();
  const Token& stop = x.peekRaw();
  // A blank cell right before \end gets nothing. This keeps the row after a final row break empty,
  // so that finishRows can remove it.
  if (collected.empty() && stop.isCommand(u"\\end")) return;
  std::vector<Token> material = materialTokens(text, stop.span.start);
  collected.insert(collected.end(), std::make_move_iterator(material.begin()),
                   std::make_move_iterator(material.end()));
  x.pushAll(std::move(collected));
}

// Cuts each span to the columns left in its row and reports it. In a 3-column array, a plain cell
// followed by a span of 4 has room for 2, so the span becomes 2.
void limitSpans(LatexParser& p, std::vector<ArrayRow>& rows, int columns) {
  // Without known columns the width starts at 10. A row with more cells than that widens it for
  // all rows.
  size_t width = columns < 1 ? 10 : static_cast<size_t>(columns);
  for (const ArrayRow& r : rows) width = std::max(width, r.cells.size());
  for (ArrayRow& r : rows) {
    long long sum = 0;
    for (NodePtr& cell : r.cells) {
      if (!cell || !isSpan(cell.get())) {
        ++sum;
        continue;
      }
      MultiColumnNode* span = cell->as<MultiColumnNode>();
      if (!span) span = onlyChild(cell.get())->as<MultiColumnNode>();
      // At least one column is left even when earlier spans have filled the row, so no span ends
      // up with a count of zero.
      long long room = std::max<long long>(1, static_cast<long long>(width) - sum);
      if (span->count <= room) {
        sum += span->count;
        continue;
      }
      std::u16string cmd = isDotsSpan(*span) ? u"\\hdotsfor" : u"\\multicolumn";
      p.error(u"multicolumnTooWide",
              cmd + u" spans " + decimal(span->count) + u" columns; the array has " + decimal(room) + u" left",
              span->span);
      // The node is rebuilt with the room as its count; columns, body and span carry over.
      auto cutSpan = std::make_unique<MultiColumnNode>(span->span);
      cutSpan->count = static_cast<int>(room);
      cutSpan->cols = std::move(span->cols);
      cutSpan->body = std::move(span->body);
      if (cell->as<MultiColumnNode>()) {
        cell = std::move(cutSpan);
      } else {
        auto* row = cell->as<RowNode>();
        std::vector<NodePtr> items;
        items.push_back(std::move(cutSpan));
        // The row around the span is rebuilt with its own span and flags, so braces and the
        // incomplete mark are not lost.
        cell = std::make_unique<RowNode>(std::move(items), row->span, row->braced, row->incomplete);
      }
      sum += room;
    }
  }
}

// Reads the number from the body of the macro as it is defined now. Anything other than a token
// macro, or a body that is not a plain number, gives no value and no error.
std::optional<double> arrayStretch(LatexParser& p, const Token& t) {
  const auto* def = dynamic_cast<const TokenMacro*>(p.macros.lookup(u"\\arraystretch"));
  if (!def) return std::nullopt;
  std::u16string text;
  for (const Token& b : def->body()) text += b.kind == TokenKind::space ? u" " : b.text;
  auto v = numberOf(trimmed(text));
  if (!v) return std::nullopt;
  if (*v == 0 || std::fabs(*v) <= kMaxStretch) return v;
  p.error(u"dimensionTooLarge", u"\\arraystretch too large (the rows would pass \\maxdimen)", t.span);
  // The sign survives the cut: 2000 becomes kMaxStretch and -2000 becomes -kMaxStretch, both after
  // the error.
  return *v < 0 ? -kMaxStretch : kMaxStretch;
}

namespace {

// The environment's own arguments and options, in their order: the columns they give and the
// vertical position. Sets the delimiters that the environment puts around the array.
struct ReadOptions {
  std::vector<ColumnPtr> columns;
  std::optional<std::u16string> position;
};

ReadOptions readOptions(LatexParser& p, const Token& begin, const std::u16string& env, const ArrayOptions& o,
                        std::optional<std::vector<ColumnPtr>> given, ArrayNode& arr) {
  const EnvSpec* spec = o.spec;
  ReadOptions r;
  std::vector<ColumnPtr>& columns = r.columns;
  // Columns handed over by the caller win over those in the options, and these win over the
  // environment's default letters. Arguments read below can still replace them.
  if (given) columns = std::move(*given);
  else if (o.columnsGiven) columns = letterColumns(*o.columnsGiven);
  else if (spec && spec->columns) columns = letterColumns(lettersOf(*spec->columns));
  std::optional<std::u16string>& position = r.position;
  position = o.position;
  // Without a spec there are no arguments to read, and the delimiters of `arr` stay untouched.
  if (!spec) return r;
  // Each read consumes input, so the order of these steps is the order in which the arguments are
  // written.
  if (spec->positionOption) position = positionOption(p);
  if (spec->ignoredOption) p.rawStringArg(true);
  if (env == u"multlined") {
    // A valid width replaces the columns with a single centered one of that width; otherwise they
    // stay as they were.
    if (auto d = p.dimensionOf(trimmed(p.rawStringArg(true)), begin)) {
      auto c = std::make_unique<AlignColumn>();
      c->align = u"c";
      c->width = d;
      columns.clear();
      columns.push_back(std::move(c));
    }
  }
  std::optional<Dimension> width = o.width;
  if (spec->widthArgument) {
    std::u16string arg = p.rawStringArg();
    if (auto d = p.dimensionOf(trimmed(arg), begin)) width = d;
    else if (!p.rawCut) p.error(u"invalidArgument", u"Invalid table width '" + arg + u"'", begin.span);
    // tabular* and tabularx are written {width}[pos]{columns}: the position may follow the width.
    if (spec->positionOption && !position) position = positionOption(p);
  }
  if (spec->argument == EnvArgument::columnSpec) {
    // The width argument has to be read by now, since flexible columns are resolved against it.
    columns = resolveFlexibleColumns(columnSpec(p), width);
  } else if (spec->argument == EnvArgument::count) {
    std::u16string arg = trimmed(p.rawStringArg());
    // The count is checked but sets no columns. An argument cut off by the end of the input raises
    // no error, as it may still be typed.
    if (!clampedInteger(arg) && !p.rawCut)
      p.error(u"invalidArgument", u"Expected a column count, got \"" + arg + u"\"", begin.span);
  }
  if (spec->alignOption) {
    // An absent or empty option keeps the present columns. A valid letter replaces them all with
    // one column.
    std::u16string a = trimmed(p.rawStringArg(true));
    if (!a.empty()) {
      if (auto c = columnLetter(a)) {
        columns.clear();
        columns.push_back(std::move(c));
      } else {
        p.error(u"invalidAlign", u"Matrix alignment must be l, c or r", begin.span);
      }
    }
  }
  arr.left = spec->left;
  arr.right = spec->right;
  return r;
}

// Which content columns hold text rather than math.
std::vector<bool> textColumnsOf(const std::vector<const AlignColumn*>& content, const EnvSpec* spec, ArrayKind kind) {
  const bool textCells = spec && spec->textCells;
  std::vector<bool> textColumn;
  for (size_t i = 0; i < content.size(); ++i) {
    const AlignColumn* a = content[i];
    // The first match decides: a math column stays math even in a text table, then come text
    // environments, then paragraph columns of a plain array, then the indexes the environment
    // lists. With textColumns {1}, only the second content column is text.
    bool text = a->isMathColumn()                           ? false
                : textCells                                 ? true
                : a->isParagraph() && kind == ArrayKind::array ? true
                                                            : spec && spec->textColumns.count(static_cast<int>(i));
    textColumn.push_back(text);
  }
  return textColumn;
}

// A text cell's row in its text group; a \multirow or the dots of \hdotsfor stay as they are, and
// a \multicolumn keeps its columns with its body as text.
NodePtr textCell(RowPtr cellRow) {
  SourceSpan span = cellRow->span;
  MathNode* only = onlyChild(cellRow.get());
  if (only && only->as<MultiRowNode>()) return cellRow;
  // The dots are no text: trimming would drop them.
  if (only && only->as<MultiColumnNode>() && isDotsSpan(*only->as<MultiColumnNode>())) return cellRow;
  if (only && only->as<MultiColumnNode>()) {
    auto* old = only->as<MultiColumnNode>();
    auto m = std::make_unique<MultiColumnNode>(span);
    m->count = old->count;
    // `old` is still owned by cellRow, so its columns and body are moved into a new node that
    // takes the span of the whole cell.
    m->cols = std::move(old->cols);
    m->body = textGroupRow(trimText(asRow(std::move(old->body))), span);
    return rowOf(std::move(m), span);
  }
  return textGroupRow(std::move(cellRow), span);
}

// Feeds the column's material around the cell about to be read. A \multicolumn cell brings its
// own columns: the column's material stays out, as with TeX's \omit. So does the empty row that
// a final row break leaves before \end (it must stay empty to be dropped), and a cell at the end
// of the input (nothing typed yet, so material such as a lone "$" of a cut specification raises
// nothing).
void columnMaterial(LatexParser& p, const AlignColumn* column, size_t index, bool firstRow, bool& refusedBreak) {
  bool bare = false;
  if (column && (column->before || column->after) && !p.aborted) {
    // Spaces are skipped first so that the raw peek sees what the cell really starts with; nothing
    // is expanded by the check.
    p.expander().skipRawSpaces();
    const Token& next = p.expander().peekRaw();
    bare = next.isCommand(u"\\multicolumn") || next.isEof() || (next.isCommand(u"\\end") && index == 0 && !firstRow);
  }
  if (column && !column->isMathColumn() && !bare) {
    if (column->before && !p.aborted) {
      int at = p.expander().peekRaw().span.start;
      std::vector<Token> material = materialTokens(*column->before, at);
      // A row break before every cell would end each row before it starts, again and again.
      if (std::erase_if(material, isRowEnd) && !refusedBreak) {
        // Row breaks are removed from the material for every cell, but the flag, shared by the
        // whole array, lets the error appear only once.
        refusedBreak = true;
        p.error(u"rowBreakInColumn", u"A column's >{...} cannot break the row; the break is left out",
                SourceSpan(at, at));
      }
      // Pushed before insertBeforeCellEnd scans the cell, so that scan passes over this material
      // too. With "(" before and ")" after, "x &" is read as "(x)&".
      p.expander().pushAll(std::move(material));
    }
    if (column->after && !trimmed(*column->after).empty()) insertBeforeCellEnd(p, *column->after);
  }
}

// Takes what ended a row: \end, the closing brace, text between rows, a row break (with its
// gap) or the end of the input. Gives whether the array ends here; `end` is where it stops so far.
bool endRow(LatexParser& p, const Token& stop, const std::u16string& env, const ArrayOptions& o, ArrayNode& arr,
            ArrayRow& row, int& end) {
  if (stop.isCommand(u"\\end")) {
    Token e = p.pop();
    std::u16string name = trimmed(p.rawStringArg());
    // Copied at once, because the next raw read resets `rawCut`.
    bool cut = p.rawCut;
    end = cut ? p.length() : p.expander().peekRaw().span.start;
    if (cut) arr.incomplete = true;
    else if (name != env)
      p.error(u"mismatchedEnvironment", u"\\begin{" + env + u"} ended by \\end{" + name + u"}", e.span);
    // The array ends here even when the name does not match, so the wrong \end is consumed and not
    // met again.
    return true;
  }
  if (o.untilBrace && stop.isChar(u'}')) {
    end = p.pop().span.end;
    return true;
  }
  if (stop.isCommand(u"\\intertext") || stop.isCommand(u"\\shortintertext")) {
    // Text between rows right after a cell's material ends the row; the next row reads it.
    end = stop.span.start;
    return false;
  }
  if (isRowEnd(stop)) {
    Token br = p.pop();
    end = br.span.end;
    // Only the double backslash takes an optional gap; after \cr or \tabularnewline a bracket is
    // left as material of the next row.
    if (br.text == u"\\\\") row.gap = p.optionalGap();
    return false;
  }
  end = p.length();
  // Running out of input is the normal end for an array read with `untilEnd`; any other is marked
  // incomplete.
  if (!o.untilEnd) {
    arr.incomplete = true;
    p.incomplete();
  }
  return true;
}

// After the last row: an empty final row gives its rules to the array, empty rows go where the
// environment drops them, the last row is numbered where the environment numbers only it, and
// spans are cut to the columns.
void finishRows(LatexParser& p, ArrayNode& arr, const EnvSpec* spec, size_t contentColumns) {
  auto& rows = arr.rows;
  // A single row stays even if it is empty, so an empty environment still has one row.
  if (rows.size() >= 2) {
    ArrayRow& last = rows.back();
    if (last.cells.size() == 1 && last.cells[0] && isEmptyCell(*last.cells[0]) && !last.tag) {
      arr.trailingRules = std::move(last.rules);
      rows.pop_back();
    }
  }
  if (spec && spec->dropRows)
    rows.erase(std::remove_if(rows.begin(), rows.end(), emptyishRow), rows.end());
  // Runs after the empty rows are gone, so the number lands on the last row that remains. A row
  // with its own tag is not numbered.
  if (spec && spec->numberLastRow && !rows.empty()) rows.back().numbered = !rows.back().tag;
  limitSpans(p, rows, static_cast<int>(contentColumns));
}

// Reads the options first, then one row per turn of the loop: rules, cells, numbering, and what
// ended the row. finishRows then tidies the rows, and the lengths in force are stored on the node.
std::unique_ptr<ArrayNode> readArray(LatexParser& p, const Token& begin, const std::u16string& env, ArrayKind kind,
                                     const ArrayOptions& o, std::optional<std::vector<ColumnPtr>> given) {
  const EnvSpec* spec = o.spec;
  const bool untilEnd = o.untilEnd;
  auto arr = std::make_unique<ArrayNode>(begin.span);
  // Only the node takes the alias; endRow goes on comparing the name in \end with `env` as it was
  // written.
  arr->setEnv(spec && spec->alias ? *spec->alias : env);
  arr->arrayKind = kind;
  arr->style = o.style;
  ReadOptions read = readOptions(p, begin, env, o, std::move(given), *arr);
  std::vector<ColumnPtr>& columns = read.columns;
  NumberingGuard outerNumbering(p);

  // Set-up: the stops and which cells are text.
  Stops stops;
  stops.cells = true;
  stops.untilBrace = o.untilBrace;
  // In a commutative diagram an @ starts an arrow, so it has to stop the cell before it.
  if (kind == ArrayKind::cd) stops.stop = u"@";
  stops.intertext = kind == ArrayKind::aligned;
  // Pointers into `columns`, which must stay alive through the row loop. Other column kinds are
  // left out, so a cell index counts content columns only and matches `textColumn`.
  std::vector<const AlignColumn*> content;
  for (const auto& c : columns)
    if (auto* a = dynamic_cast<const AlignColumn*>(c.get())) content.push_back(a);
  const bool textCells = spec && spec->textCells;
  const std::vector<bool> textColumn = textColumnsOf(content, spec, kind);
  // Applies to every cell of such an environment, its math cells included.
  const bool trimCells = spec && (spec->textCells || !spec->textColumns.empty());

  int end = p.length();
  bool done = false;
  bool refusedBreak = false;
  int lastBreak = -1;  // where the last row break ended in the text
  // Stays open until the function returns, around the groups of the single cells.
  GroupGuard bodyGroup(p);
  while (!done) {
    ArrayRow row;
    // The first cell's group opens before the rules, whose reading expands macros.
    auto firstGroup = std::make_unique<GroupGuard>(p);
    row.rules = hlines(p);
    if (kind == ArrayKind::aligned) {
      p.skipSpaces();
      const Token& next = p.peek();
      if (next.isCommand(u"\\intertext") || next.isCommand(u"\\shortintertext")) {
        // The text becomes a row of its own with one cell. The `continue` skips column material,
        // numbering and the end-of-row step, so such a row never takes an equation number.
        Token cmd = p.pop();
        NodePtr body = p.textBody(cmd, cmd.text);
        SourceSpan span = cmd.span.cover(body->span);
        body->span = span;
        row.cells.push_back(rowOf(std::move(body), span));
        end = span.end;
        arr->rows.push_back(std::move(row));
        continue;
      }
    }
    Token stop;
    for (size_t index = 0;; ++index) {
      // A cell past the last declared column has no column: it gets no material and keeps the
      // current mode. If no columns are declared at all, the environment's `textCells` decides.
      const AlignColumn* column = index < content.size() ? content[index] : nullptr;
      const bool text = column ? textColumn[index] : textCells && content.empty();
      NodePtr cell;
      {
        // The first cell takes over the group opened before the rules; each later cell opens its
        // own. The block ends before the stop is handled, so the mode and then the macro group are
        // restored by that point.
        auto group = index == 0 ? std::move(firstGroup) : std::make_unique<GroupGuard>(p);
        ModeGuard mode{p, p.mode};
        if (text) p.setMode(Mode::text);
        // Called after the mode and the group are set, so the material is read under the same
        // conditions as the cell itself.
        columnMaterial(p, column, index, arr->rows.empty(), refusedBreak);
        RowResult r = p.parseRow(stops);
        stop = std::move(r.stop);
        RowPtr cellRow = std::move(r.row);
        if (trimCells) cellRow = trimText(std::move(cellRow));
        cell = text ? textCell(std::move(cellRow)) : std::move(cellRow);
      }
      p.countAtom(stop);
      if (kind == ArrayKind::cd && stop.isChar(u'@')) {
        row.cells.push_back(std::move(cell));
        // The arrow takes a cell of its own, so an object, an arrow and an object make three cells
        // without any ampersand.
        Token at = p.pop();
        row.cells.push_back(cdArrow(p, at));
        continue;
      }
      row.cells.push_back(std::move(cell));
      if (stop.isChar(u'&')) {
        p.pop();
        continue;
      }
      if (untilEnd && stop.isCommand(u"\\end")) {
        // The implicit alignment has no \end of its own: report it and read on in the row.
        Token e = p.pop();
        std::u16string name = trimmed(p.rawStringArg());
        p.error(u"unexpectedEnd", u"\\end{" + name + u"} without a matching \\begin", e.span);
        continue;
      }
      break;
    }

    // Collected after the last cell, so a tag or label may stand in any cell of the row, and the
    // next row starts without it.
    LatexParser::Numbering numbering = p.takeNumbering();
    row.tag = std::move(numbering.tag);
    row.label = std::move(numbering.label);
    done = endRow(p, stop, env, o, *arr, row, end);
    // A row break that no text brought (one a column's material expands to) ends the array if it
    // comes again where the last one stood: each new row would end the same way.
    if (!done && isRowEnd(stop) && stop.span.start == stop.span.end) {
      // A typed break has a span with some length and never gets here. Tokens from column material
      // have an empty span, so a second one at the same place shows that no input was consumed in
      // between.
      if (stop.span.end == lastBreak) {
        p.error(u"rowBreakInColumn", u"A column's >{...} cannot break the row", stop.span);
        done = true;
      }
      lastBreak = stop.span.end;
    }
    if (spec && spec->numbered && !row.tag && !numbering.notag) {
      // When equations are counted the row gets its tag now, in reading order; otherwise it is
      // only marked as numbered.
      if (countsEquations(p)) row.tag = nextEquationTag(p, stop.span.start);
      else row.numbered = true;
    }
    arr->rows.push_back(std::move(row));
  }
  finishRows(p, *arr, spec, content.size());

  // If the end lies before the start, the span falls back to that of the opening token, so it
  // never runs backwards.
  arr->span = SourceSpan(begin.span.start, end < begin.span.start ? begin.span.end : end);
  // Moved only now that the loop no longer uses the pointers in `content`.
  arr->columnsGiven = std::move(columns);
  arr->pos = read.position;
  arr->stretch = arrayStretch(p, begin);
  // Text tables and math arrays take their column gap from different lengths; both are looked up
  // while the body's macro group is still open.
  arr->colsep = lengthSet(p, textCells ? u"\\tabcolsep" : u"\\arraycolsep");
  arr->jot = lengthSet(p, u"\\jot");
  return arr;
}

}  // namespace

// Columns come from the options or the environment.
std::unique_ptr<ArrayNode> arrayNode(LatexParser& p, const Token& begin, const std::u16string& env, ArrayKind kind,
                                     const ArrayOptions& options) {
  return readArray(p, begin, env, kind, options, std::nullopt);
}

// The given columns take the place of the defaults, but a column specification or alignment option
// that the environment reads still replaces them.
std::unique_ptr<ArrayNode> arrayNode(LatexParser& p, const Token& begin, const std::u16string& env, ArrayKind kind,
                                     const ArrayOptions& options, std::vector<ColumnPtr> columns) {
  return readArray(p, begin, env, kind, options, std::move(columns));
}

// Serves cell and row colors alike; `row` tells them apart. If no color can be read, an error node
// carrying the command's text is returned.
NodePtr cellcolor(LatexParser& p, const Token& t) {
  auto color = p.colorArg(t);
  if (!color) return std::make_unique<ErrorNode>(u"invalidColor", t.text, t.span);
  auto n = std::make_unique<CellColorNode>(t.span);
  n->color = *color;
  n->row = t.text == u"\\rowcolor";
  return n;
}

// Makes a \multicolumn whose body is one dotted space. With [2]{3} the span covers 3 columns and
// the space is 2em wide; without a usable factor the width is 1em.
NodePtr hdotsfor(LatexParser& p, const Token& t) {
  std::u16string factorText = trimmed(p.rawStringArg(true));
  std::u16string countText = trimmed(p.rawStringArg());
  // Refers to the count argument, the last one read. A count missing because the input ended
  // raises no error.
  bool cut = p.rawCut;
  double factor = 1;
  if (!factorText.empty())
    if (auto f = p.factor(factorText, t)) factor = *f;
  auto count = clampedInteger(countText);
  if ((!count || *count < 1) && !cut) p.error(u"invalidMulticolumn", u"\\hdotsfor needs a column count", t.span);
  int end = p.aborted ? p.length() : p.expander().peekRaw().span.start;
  SourceSpan span = spanFrom(t, end);
  auto dots = std::make_unique<SpaceNode>(span);
  dots->width = Dimension{factor, LengthUnit::em};
  dots->spaceKind = SpaceKind::fixed;
  // This role is how isDotsSpan recognizes the node later, which keeps textCell from trimming the
  // dots away.
  dots->role = SpaceRole::dotsForColumns;
  dots->cmd = u"\\hdotsfor";
  auto n = std::make_unique<MultiColumnNode>(span);
  // Bounded before the conversion to int, which a huge count would overflow. A missing count or
  // one below 1 becomes 1, and limitSpans later cuts the span to the room in the row.
  n->count = count && *count >= 1 ? static_cast<int>(std::min<long long>(*count, 1'000'000)) : 1;
  n->cols.push_back(columnLetter(u"c"));
  n->body = std::move(dots);
  return n;
}

// Reads the brace form of the array commands. The opening brace is popped here and `untilBrace`
// makes endRow take the closing one.
NodePtr plainArray(LatexParser& p, const Token& t) {
  p.skipSpaces();
  const Token& open = p.peek();
  if (!open.isChar(u'{')) {
    if (open.isEof()) {
      p.incomplete();
      return std::make_unique<IncompleteNode>(u"", SourceSpan(p.length(), p.length()));
    }
    return p.errorNode(u"missingArgument", t.text + u" needs {\u2026}", t);
  }
  p.pop();
  // The specs are static because ArrayOptions holds only a pointer to one. The tests below also
  // compare these addresses to tell the commands apart.
  static const EnvSpec pmatrix = [] {
    EnvSpec s;
    s.kind = ArrayKind::matrix;
    s.left = u"(";
    s.right = u")";
    return s;
  }();
  static const EnvSpec cases = [] {
    EnvSpec s;
    s.kind = ArrayKind::cases;
    s.columns = u"ll";
    s.left = u"{";
    // Index 1 is the second column, so the conditions are read as text and the values as math.
    s.textColumns = {1};
    return s;
  }();
  static const EnvSpec displaylines = [] {
    EnvSpec s;
    s.kind = ArrayKind::gathered;
    s.columns = u"c";
    return s;
  }();
  static const EnvSpec eqalign = [] {
    EnvSpec s;
    s.kind = ArrayKind::aligned;
    return s;
  }();
  static const EnvSpec oalign = [] {
    EnvSpec s;
    s.kind = ArrayKind::array;
    s.textCells = true;
    return s;
  }();
  static const EnvSpec matrix = [] {
    EnvSpec s;
    s.kind = ArrayKind::matrix;
    return s;
  }();
  const std::u16string& c = t.text;
  // A command not named here falls through to the plain matrix, without delimiters.
  const EnvSpec* spec = c == u"\\pmatrix"                                 ? &pmatrix
                        : c == u"\\cases"                                 ? &cases
                        : c == u"\\displaylines"                          ? &displaylines
                        : c == u"\\eqalignno" || c == u"\\leqalignno"     ? &eqalign
                        : c == u"\\oalign"                                ? &oalign
                                                                          : &matrix;
  ArrayOptions o;
  o.spec = spec;
  o.untilBrace = true;
  std::unique_ptr<ArrayNode> arr;
  if (spec == &oalign) {
    // Top-aligned, with one left-aligned column between two empty spacers.
    o.position = u"t";
    std::vector<ColumnPtr> cols;
    cols.push_back(emptySpacer(t.span.end));
    cols.push_back(columnLetter(u"l"));
    cols.push_back(emptySpacer(t.span.end));
    arr = arrayNode(p, t, c, spec->kind, o, std::move(cols));
  } else {
    arr = arrayNode(p, t, c, spec->kind, o);
  }
  if (spec != &eqalign) return arr;
  // The third cell of a row is its equation number.
  const bool left = c == u"\\leqalignno";
  // The cells and rules move into a new node; `arr` is only a source from here on.
  auto out = std::make_unique<ArrayNode>(arr->span);
  out->setEnv(arr->env);
  out->arrayKind = arr->arrayKind;
  out->trailingRules = std::move(arr->trailingRules);
  out->incomplete = arr->incomplete;
  out->left = arr->left;
  out->right = arr->right;
  for (ArrayRow& r : arr->rows) {
    if (r.cells.size() > 2) {
      NodePtr third = std::move(r.cells[2]);
      // The third cell has already been moved out, so the resize drops an empty pointer and
      // whatever cells followed it.
      r.cells.resize(2);
      SourceSpan span = third->span;
      auto tag = std::make_unique<TagNode>(span);
      // The cell's own content serves as the number, wrapped in a braced row; clearing `numbered`
      // below keeps the row from getting a second one.
      tag->starred = true;
      tag->left = left;
      tag->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, span, true);
      tag->body->items.push_back(asRow(std::move(third)));
      r.tag = std::move(tag);
      r.numbered = false;
    }
    out->rows.push_back(std::move(r));
  }
  return out;
}

NodePtr ooalign(LatexParser& p, const Token& t) {
  // plainArray picks its spec by the token's text, so it is called under the name \oalign with the
  // original span.
  Token as(TokenKind::controlWord, u"\\oalign", t.span);
  NodePtr n = plainArray(p, as);
  auto* arr = n->as<ArrayNode>();
  // A missing brace gives an error or incomplete node instead of an array; it is returned
  // unchanged.
  if (!arr || arr->rows.empty()) return n;
  NodePtr result;
  // Takes the first cell of each row and nests from the left: rows a, b, c give c over the
  // overprint of a and b. `body` holds the result so far and `to` the new cell.
  for (ArrayRow& r : arr->rows) {
    if (r.cells.empty()) continue;
    NodePtr cell = std::move(r.cells[0]);
    if (!result) {
      result = std::move(cell);
      continue;
    }
    auto e = std::make_unique<EncloseNode>(arr->span);
    e->notation = {u"overprint"};
    e->body = std::move(result);
    e->to = std::move(cell);
    e->cmd = u"\\ooalign";
    result = std::move(e);
  }
  // If no row had a cell, nothing was moved out and the array itself is returned.
  return result ? std::move(result) : std::move(n);
}

// Links handler names to functions. misplacedRule lives in array_rules.cc and handles rules met
// outside the start of a row; those at the start are read by hlines, which readArray calls
// directly.
void addArrayHandlers(HandlerRegistry& r) {
  r["_plainArray"] = plainArray;
  r["_ooalign"] = ooalign;
  r["_misplacedRule"] = misplacedRule;
  r["_multicolumn"] = multicolumn;
  r["_hdotsfor"] = hdotsfor;
  r["_cellcolor"] = cellcolor;
  r["_cdArrow"] = cdArrow;
}

}  // namespace kolvane
