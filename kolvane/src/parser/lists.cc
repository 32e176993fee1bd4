// Lists (itemize, enumerate, description) and proofs, as two-column and one-cell arrays.
#include "detail/arrays.h"
#include "detail/environments.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Text mode for the builder's whole run; restored also when a limit unwinds through it.
struct TextModeScope {
  LatexParser& p;
  Mode saved;
  // `saved` is initialized from the parser's mode before the body calls setMode, so the destructor
  // puts back the caller's mode even when scopes nest.
  explicit TextModeScope(LatexParser& parser) : p(parser), saved(parser.mode) { p.setMode(Mode::text); }
  ~TextModeScope() { p.setMode(saved); }
};

// Counts how many lists enclose the current point. listNode reads the count before opening this
// scope, so an outermost list works with level 0 and a list inside one of its items with level 1.
struct ListDepthScope {
  LatexParser& p;
  explicit ListDepthScope(LatexParser& parser) : p(parser) { ++p.listDepth; }
  ~ListDepthScope() { --p.listDepth; }
};

// The span has zero width: the row stands at a source position without claiming any of its
// characters.
RowPtr emptyRow(int at) { return std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(at, at)); }

// A cell: a row holding one text group of `body`.
NodePtr textCell(RowPtr body) {
  // Copied first, because `body` is moved into the group while both the group and the outer row
  // still need its span.
  SourceSpan span = body->span;
  auto group = std::make_unique<TextGroupNode>(span);
  group->body = std::move(body);
  std::vector<NodePtr> items;
  items.push_back(std::move(group));
  return std::make_unique<RowNode>(std::move(items), span);
}

// One aligned column per letter, in order: "rl" gives a right-aligned label column followed by a
// left-aligned text column.
std::vector<ColumnPtr> letterColumns(const std::u16string& letters) {
  std::vector<ColumnPtr> cols;
  for (char16_t c : letters) {
    auto col = std::make_unique<AlignColumn>();
    col->align = std::u16string(1, c);
    cols.push_back(std::move(col));
  }
  return cols;
}

// Decided by the environment's spec rather than by a fixed set of names, so an array whose
// environment is unknown or has no list kind stays part of the item's text.
bool isNestedList(const MathNode& n) {
  const auto* arr = n.as<ArrayNode>();
  if (!arr) return false;
  const EnvSpec* spec = environmentSpec(arr->env);
  return spec && spec->list;
}

// An item's own label or a proof's title: "[" ... "]", trimmed; null without a "[".
RowPtr bracketedRow(LatexParser& p) {
  // Nothing is consumed when the next token is not "[", so the caller can go straight on to read
  // the body or item text.
  if (!p.peek().isChar(u'[')) return nullptr;
  p.pop();
  Stops bracket;
  bracket.bracket = true;
  RowResult r = p.parseRow(bracket);
  // The row may also stop at something else, such as the end of the input. That token is left
  // unread for the caller, and what was read still becomes the label.
  if (r.stop.isChar(u']')) p.pop();
  return trimText(std::move(r.row));
}

bool isBlank(const RowNode& row) { return row.items.empty(); }

// The item text cut at nested lists: each list a piece, the runs between them trimmed.
std::vector<RowPtr> piecesOf(RowPtr text) {
  // For "a", list, "b" the pieces are the row "a", the list, and the row "b". A blank run is
  // dropped once a piece exists, but an item with no content still yields one blank row, so
  // listNode has at least one row to hang the label on.
  std::vector<RowPtr> pieces;
  std::vector<NodePtr> run;
  bool loneEmpty = false;  // the only piece so far is an empty run
  const int start = text->span.start;
  auto flushRun = [&](int at) {
    // The span has to be taken while the nodes are still in `run`; `at` is the fallback position
    // for an empty run.
    SourceSpan span = LatexParser::coverNodes(run, at);
    RowPtr row = trimText(std::make_unique<RowNode>(std::move(run), span));
    // A moved-from vector has unspecified contents, so it is cleared before the next run is
    // collected in it.
    run.clear();
    if (isBlank(*row)) {
      if (pieces.empty()) {
        pieces.push_back(std::move(row));
        loneEmpty = true;
      }
      return;
    }
    pieces.push_back(std::move(row));
    loneEmpty = false;
  };
  int at = start;
  bool runOpen = true;
  for (NodePtr& child : text->items) {
    if (isNestedList(*child)) {
      if (runOpen) flushRun(at);
      // An item that opens with a nested list has just flushed an empty run. Dropping that blank
      // piece makes the list the first one, so the label lands beside the list instead of on an
      // empty line above it.
      if (loneEmpty && pieces.size() == 1) pieces.clear();
      loneEmpty = false;
      at = child->span.end;
      SourceSpan span = child->span;
      std::vector<NodePtr> one;
      one.push_back(std::move(child));
      pieces.push_back(std::make_unique<RowNode>(std::move(one), span));
      // Two lists in a row have no run between them; with the flag off, the second one does not
      // flush an empty run.
      runOpen = false;
      continue;
    }
    runOpen = true;
    run.push_back(std::move(child));
  }
  if (runOpen && (!run.empty() || pieces.empty())) flushRun(at);
  if (pieces.empty()) pieces.push_back(emptyRow(start));
  return pieces;
}

}  // namespace

// Greedy from the largest value down. The subtractive pairs (900, 400, 90, 40, 9, 4) sit in the
// descending table, so no special case is needed: 14 takes "x", then "iv". Zero and negative
// numbers give an empty string.
std::u16string romanLower(long long n) {
  static const std::pair<int, const char16_t*> kPairs[] = {
      {1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
      {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  std::u16string out;
  for (const auto& [value, letters] : kPairs) {
    while (n >= value) {
      out += letters;
      n -= value;
    }
  }
  return out;
}

// Base 26 without a zero digit, hence the n - 1 in both steps: 26 gives "z", 27 gives "aa", 28
// gives "ab". Letters come out last first and are inserted at the front. Numbers below 1 give an
// empty string.
std::u16string alphaLower(long long n) {
  std::u16string out;
  while (n >= 1) {
    out.insert(out.begin(), static_cast<char16_t>(u'a' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return out;
}

// The style repeats every four levels. The third item of a numbered list reads "3.", "(c)", "iii."
// and "C." at levels 0 to 3. Bullets ignore `n`, and a description has no label of its own.
std::u16string listLabel(ListKind kind, long long n, int level) {
  // The added 4 keeps the index within 0 to 3 for a negative level too, since % keeps the sign of
  // its left operand in C++.
  const int d = ((level % 4) + 4) % 4;
  switch (kind) {
    case ListKind::bullet: {
      static const char16_t* const kBullets[] = {u"\u2022", u"\u2013", u"\u2217", u"\u00B7"};
      return kBullets[d];
    }
    case ListKind::number: {
      std::string digits = std::to_string(n);
      switch (d) {
        case 0:
          return std::u16string(digits.begin(), digits.end()) + u".";
        case 1:
          return u"(" + alphaLower(n) + u")";
        case 2:
          return romanLower(n) + u".";
        default: {
          std::u16string a = alphaLower(n);
          for (char16_t& c : a) c = static_cast<char16_t>(c - u'a' + u'A');
          return a + u".";
        }
      }
    }
    case ListKind::description:
      return u"";
  }
  return u"";
}

std::unique_ptr<ArrayNode> listNode(LatexParser& p, const Token& begin, const std::u16string& name,
                                    const EnvSpec& spec) {
  TextModeScope mode(p);
  // Must be read before ListDepthScope raises the counter, or an outermost list would be labelled
  // as a nested one.
  const int level = p.listDepth;
  ListDepthScope depth(p);
  const ListKind kind = spec.list.value_or(ListKind::bullet);
  auto arr = std::make_unique<ArrayNode>(begin.span);
  arr->setEnv(name);
  arr->arrayKind = ArrayKind::array;
  arr->columnsGiven = letterColumns(spec.columns.value_or(u"rl"));
  Stops stops;
  stops.list = true;
  // Material before the first \item is read and dropped.
  p.macros.beginGroup();
  // The lead row is parsed rather than skipped because its stop token starts the loop below. It
  // has its own macro group, so definitions made there end with it.
  RowResult lead = p.parseRow(stops);
  p.macros.endGroup();
  Token stop = lead.stop;
  long long number = 0;
  // parseRow leaves the stop token unread, so each turn first takes the \item itself. Any other
  // stop ends the list and is left to closeEnvironment.
  while (stop.isCommand(u"\\item")) {
    p.pop();
    // Counts items that bring their own label as well, so the automatic number after such an item
    // skips one.
    ++number;
    p.macros.beginGroup();
    p.expander().skipRawSpaces();
    RowPtr ownLabel = bracketedRow(p);
    RowResult text = p.parseRow(stops);
    p.macros.endGroup();
    stop = text.stop;
    // Needed for the label's position, and `text.row` is moved away in the loop below.
    const int textStart = text.row->span.start;
    RowPtr label = std::move(ownLabel);
    if (!label) {
      std::vector<NodePtr> items;
      // A generated label has no source text, so it gets a zero-width span where the item's text
      // begins.
      items.push_back(std::make_unique<TextNode>(listLabel(kind, number, level), SourceSpan(textStart, textStart)));
      label = std::make_unique<RowNode>(std::move(items), SourceSpan(textStart, textStart));
    }
    bool first = true;
    for (RowPtr& piece : piecesOf(std::move(text.row))) {
      ArrayRow row;
      const int pieceStart = piece->span.start;
      // Only the first piece carries the label; later pieces of the same item get an empty label
      // cell and so line up under the item's text. piecesOf returns at least one piece, so the
      // label is moved exactly once.
      if (first) {
        NodePtr cell = textCell(std::move(label));
        if (kind == ListKind::description) {
          auto* cellRow = cell->as<RowNode>();
          // textCell makes a row with exactly one item, the text group, so front() is valid here.
          // The bold font is put around that group inside the row.
          NodePtr group = std::move(cellRow->items.front());
          auto font = std::make_unique<FontNode>(group->span);
          font->setFont(u"textbf");
          font->body = std::move(group);
          cellRow->items.front() = std::move(font);
        }
        row.cells.push_back(std::move(cell));
        first = false;
      } else {
        row.cells.push_back(emptyRow(pieceStart));
      }
      row.cells.push_back(textCell(std::move(piece)));
      arr->rows.push_back(std::move(row));
    }
  }
  EnvironmentEnd end = closeEnvironment(p, name);
  arr->incomplete = end.incomplete;
  // The larger end keeps the span from ending before the \begin token does.
  arr->span = SourceSpan(begin.span.start, std::max(begin.span.end, end.end));
  return arr;
}

std::unique_ptr<ArrayNode> proofNode(LatexParser& p, const Token& begin) {
  TextModeScope mode(p);
  p.expander().skipRawSpaces();
  // The title is read before the body's macro group opens; only the body is parsed inside that
  // group.
  RowPtr title = bracketedRow(p);
  if (!title) {
    const SourceSpan at(begin.span.end, begin.span.end);
    std::vector<NodePtr> items;
    items.push_back(std::make_unique<TextNode>(u"Proof", at));
    title = std::make_unique<RowNode>(std::move(items), at);
  }
  p.macros.beginGroup();
  Stops stops;
  stops.list = true;
  RowResult body = p.parseRow(stops);
  p.macros.endGroup();
  EnvironmentEnd end;
  if (body.stop.isCommand(u"\\item")) {
    end.end = begin.span.end;  // the \item belongs to the enclosing list
  } else {
    end = closeEnvironment(p, u"proof");
  }
  RowPtr trimmed = trimText(std::move(body.row));
  const int bodyEnd = trimmed->span.end;
  std::vector<NodePtr> text;
  SourceSpan titleSpan = title->span;
  auto group = std::make_unique<TextGroupNode>(titleSpan);
  group->body = std::move(title);
  auto italic = std::make_unique<FontNode>(titleSpan);
  italic->setFont(u"textit");
  italic->body = std::move(group);
  text.push_back(std::move(italic));
  // The period and space belong to no source text, so they take a zero-width span at the title's
  // end.
  text.push_back(std::make_unique<TextNode>(u". ", SourceSpan(titleSpan.end, titleSpan.end)));
  for (NodePtr& c : trimmed->items) text.push_back(std::move(c));
  // The end mark, an em space and a square, is added only when the proof is not incomplete, so it
  // does not show while the proof is still being typed.
  if (!end.incomplete) text.push_back(std::make_unique<TextNode>(u"\u2003\u25A1", SourceSpan(bodyEnd, bodyEnd)));
  const SourceSpan span(begin.span.start, std::max(begin.span.end, end.end));
  auto arr = std::make_unique<ArrayNode>(span);
  arr->setEnv(u"proof");
  arr->arrayKind = ArrayKind::gathered;
  arr->columnsGiven = letterColumns(u"l");
  arr->incomplete = end.incomplete;
  ArrayRow row;
  const SourceSpan textSpan = LatexParser::coverNodes(text, bodyEnd);
  row.cells.push_back(textCell(std::make_unique<RowNode>(std::move(text), textSpan)));
  arr->rows.push_back(std::move(row));
  return arr;
}

}  // namespace kolvane
