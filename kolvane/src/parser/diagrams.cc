// tikz-cd grids. The grid is parsed first; arrow commands only record where they were written,
// and every arrow is resolved once the whole grid is known (diagram_arrows.cc).
#include <memory>

#include "detail/diagrams.h"
#include "detail/environments.h"
#include "detail/registry.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

void addDiagramHandlers(HandlerRegistry&) {}

namespace diagrams {

// The result points into the caller's text and must not outlive it.
std::u16string_view trimView(std::u16string_view s) {
  while (!s.empty() && isEcmaSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isEcmaSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The old mode is saved before the new one is set, and the destructor puts it back on every way
// out of the scope.
ModeSwitch::ModeSwitch(LatexParser& p, Mode m) : parser(p), saved(p.mode) { parser.setMode(m); }
ModeSwitch::~ModeSwitch() { parser.setMode(saved); }

namespace {

// A blank is written only once another character follows, so each inner run of white space becomes
// one space and a key typed with extra spaces still matches its table entry.
std::u16string foldSpaces(std::u16string_view s) {
  std::u16string out;
  bool blank = false;
  for (char16_t c : trimView(s)) {
    if (isEcmaSpace(c)) {
      blank = true;
      continue;
    }
    if (blank) out += u' ';
    blank = false;
    out += c;
  }
  return out;
}

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

struct NamedSeparation {
  const char16_t* name;
  double row, column;
};

// Sizes in em, rows before columns: "small" is 0.9em between rows and 1.2em between columns.
constexpr NamedSeparation kSeparations[] = {
    {u"tiny", 0.45, 0.6}, {u"small", 0.9, 1.2}, {u"scriptsize", 1.35, 1.8},
    {u"normal", 1.8, 2.4}, {u"large", 2.7, 3.6}, {u"huge", 3.6, 4.8},
};

}  // namespace

// Splits at commas outside braces and quotes and trims each item: "a={b,c}, d" gives "a={b,c}" and
// "d". Empty items are dropped.
std::vector<std::u16string> splitKeys(std::u16string_view text) {
  std::vector<std::u16string> out;
  int depth = 0;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool atEnd = i == text.size();
    // The end acts as a comma, so the last item is kept even when a brace or quote is still open.
    const char16_t c = atEnd ? u',' : text[i];
    if (!atEnd) {
      if (c == u'{') ++depth;
      else if (c == u'}') --depth;
      else if (c == u'"' && depth == 0) quoted = !quoted;
    }
    if (c == u',' && ((depth < 1 && !quoted) || atEnd)) {
      std::u16string_view item = trimView(text.substr(start, i - start));
      if (!item.empty()) out.emplace_back(item);
      start = i + 1;
    }
  }
  return out;
}

// Splits at the first equals sign and removes one pair of braces around the value, so "pos =
// {0.3}" gives "pos" and "0.3". "pos=" has an empty value, which differs from having none.
std::pair<std::u16string, std::optional<std::u16string>> keyValue(std::u16string_view item) {
  size_t eq = item.find(u'=');
  if (eq == std::u16string_view::npos) return {foldSpaces(item), std::nullopt};
  std::u16string_view value = trimView(item.substr(eq + 1));
  if (value.size() >= 2 && value.front() == u'{' && value.back() == u'}')
    value = trimView(value.substr(1, value.size() - 2));
  return {foldSpaces(item.substr(0, eq)), std::u16string(value)};
}

std::u16string tokensText(const std::vector<Token>& tokens) {
  std::u16string raw;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == TokenKind::space) {
      raw += u' ';
      continue;
    }
    if (t.kind == TokenKind::eof) continue;
    raw += t.text;
    // A control word followed by a letter needs a space between them, or \alpha and x would join
    // into \alphax.
    if (t.kind == TokenKind::controlWord && i + 1 < tokens.size() && !tokens[i + 1].text.empty() &&
        isAsciiLetter(tokens[i + 1].text[0]))
      raw += u' ';
  }
  return foldSpaces(raw);
}

// The first item is the size and "between origins" may stand anywhere: "large, between origins"
// for rows gives 2.7em and true. A size not in the table is read as a dimension.
std::pair<std::optional<Dimension>, bool> separation(std::u16string_view value, bool rows) {
  std::vector<std::u16string> items = splitKeys(value);
  bool between = false;
  for (const auto& i : items)
    if (i == u"between origins") between = true;
  std::u16string first = items.empty() ? u"" : items.front();
  for (const NamedSeparation& s : kSeparations)
    if (first == s.name) return {Dimension{rows ? s.row : s.column, LengthUnit::em}, between};
  return {parseDimension(first), between};
}

}  // namespace diagrams

namespace {

using diagrams::GroupGuard;
using diagrams::PendingArrow;

// The grid position and the arrows recorded so far. Shared with the arrow macros, which may
// outlive the diagram (\global\let); once the diagram is done they record nothing.
struct Grid {
  // Zero-based cell now being parsed. tikzcdNode advances it, and recordArrow copies it into each
  // arrow.
  int row = 0, column = 0;
  std::vector<PendingArrow> pending;
  bool active = true;
};

// Takes the arrow's arguments from the input, stores them with the current cell and expands to no
// tokens, so the arrow adds nothing to the cell's content.
std::vector<Token> recordArrow(const std::shared_ptr<Grid>& grid, const std::u16string& direction,
                               MacroExpander& x, const Token& call) {
  if (!grid->active) return {};
  PendingArrow a;
  a.call = call;
  a.end = call.span.end;
  if (auto opt = x.readOptionalArgument()) {
    a.optionTokens = std::move(opt->tokens);
    a.end = opt->end;
    a.optionsCut = opt->cutOff;
  }
  a.row = grid->row;
  a.column = grid->column;
  // An empty direction marks \arrow and \ar, which may take one in braces. A shorthand brings its
  // own letters, turned into tokens below so that diagramArrow handles both alike.
  if (direction.empty()) {
    x.skipRawSpaces();
    if (x.peekRaw().isChar(u'{')) {
      MacroArgument d = x.readArgument();
      a.directionTokens = std::move(d.tokens);
      a.end = std::max(a.end, d.end);
    }
  } else {
    std::vector<Token> letters;
    for (char16_t c : direction) letters.emplace_back(TokenKind::character, std::u16string(1, c), call.span);
    a.directionTokens = std::move(letters);
  }
  if (a.directionTokens) {
    // Each pass reads one label with its optional bracketed options: \rar{f}[swap]{g} records two
    // labels, the second with swap.
    for (;;) {
      x.skipRawSpaces();
      std::vector<Token> labelOptions;
      if (x.peekRaw().isChar(u'[')) {
        auto opt = x.readOptionalArgument();
        if (opt) {
          labelOptions = std::move(opt->tokens);
          a.end = std::max(a.end, opt->end);
        }
        x.skipRawSpaces();
      }
      if (!x.peekRaw().isChar(u'{')) break;
      MacroArgument label = x.readArgument();
      a.end = std::max(a.end, label.end);
      // Overwritten on every pass, so in the end it describes the last label.
      a.lastLabelCut = label.cutOff;
      a.labels.emplace_back(std::move(labelOptions), std::move(label.tokens));
    }
  }
  grid->pending.push_back(std::move(a));
  return {};
}

MacroPtr arrowMacro(const std::shared_ptr<Grid>& grid, std::u16string direction) {
  // The macro shares ownership of the grid, so a copy that outlives the diagram still has a live
  // Grid whose active flag it can test.
  return std::make_shared<FunctionMacro>(
      [grid, direction = std::move(direction)](MacroExpander& x, const Token& call) {
        return recordArrow(grid, direction, x, call);
      });
}

}  // namespace

NodePtr tikzcdNode(LatexParser& p, const Token& begin) {
  auto node = std::make_unique<DiagramNode>(begin.span);
  std::vector<std::u16string> arrowOptions, labelOptions;
  std::optional<std::u16string> ampersand;

  node->options = diagrams::splitKeys(p.rawStringArg(true));
  for (const std::u16string& item : node->options) {
    auto [key, value] = diagrams::keyValue(item);
    if (!value) continue;
    // "sep" passes this test and the column test below. Later items override earlier ones, so
    // "sep=small, column sep=large" gives rows 0.9em and columns 3.6em.
    if (key == u"row sep" || key == u"sep") {
      auto [d, between] = diagrams::separation(*value, true);
      node->rowSep = d;
      node->rowSepBetweenOrigins = between;
    }
    if (key == u"column sep" || key == u"sep") {
      auto [d, between] = diagrams::separation(*value, false);
      node->columnSep = d;
      node->columnSepBetweenOrigins = between;
    }
    // Only a replacement that starts with a backslash is taken, since it is defined as a macro
    // below.
    if (key == u"ampersand replacement" && !value->empty() && value->front() == u'\\') ampersand = *value;
    if (key == u"arrows")
      for (auto& a : diagrams::splitKeys(*value)) arrowOptions.push_back(std::move(a));
    if (key == u"labels")
      for (auto& a : diagrams::splitKeys(*value)) labelOptions.push_back(std::move(a));
  }

  // Lasts until the function returns, so the arrow labels parsed at the end are read in math mode
  // too.
  diagrams::ModeSwitch math(p, Mode::math);

  auto grid = std::make_shared<Grid>();
  // Clears the flag even if parsing leaves by an exception.
  struct Deactivate {
    Grid& g;
    ~Deactivate() { g.active = false; }
  } deactivate{*grid};

  int end = p.length();
  {
    GroupGuard diagramGroup(p.macros);
    p.macros.set(u"\\arrow", arrowMacro(grid, u""));
    p.macros.set(u"\\ar", arrowMacro(grid, u""));
    for (const char16_t* d : {u"r", u"l", u"d", u"u", u"ur", u"ul", u"dr", u"dl"})
      p.macros.set(u"\\" + std::u16string(d) + u"ar", arrowMacro(grid, d));
    if (ampersand) {
      // Expands to an ordinary "&" carrying the span of the written command, so the loop below
      // needs no separate case for it.
      p.macros.set(*ampersand, std::make_shared<FunctionMacro>([](MacroExpander&, const Token& t) {
                     return std::vector<Token>{Token(TokenKind::character, u"&", t.span)};
                   }));
    }

    std::vector<NodePtr> row;
    for (;;) {
      Stops s;
      s.cells = true;
      RowResult r;
      {
        // Each cell has its own macro group, closed before the stop token is handled, so local
        // definitions do not reach the next cell.
        GroupGuard cellGroup(p.macros);
        r = p.parseRow(s);
      }
      p.countAtom(r.stop);
      row.push_back(std::move(r.row));
      const Token& stop = r.stop;
      if (stop.isChar(u'&')) {
        p.pop();
        // Moved on before the next cell is parsed, so that arrows written there record the right
        // column.
        ++grid->column;
        continue;
      }
      if (stop.isEof()) {
        p.incomplete();
        node->incomplete = true;
        end = p.length();
        break;
      }
      if (stop.isCommand(u"\\end")) {
        const EnvironmentEnd close = closeEnvironment(p, u"tikzcd");
        end = close.end;
        node->incomplete = close.incomplete;
        break;
      }
      // "\\", "\cr" or "\tabularnewline": the next row.
      Token br = p.pop();
      // Only "\\" may be followed by an optional gap; the other row breaks are not checked for
      // one.
      if (br.text == u"\\\\") p.optionalGap();
      end = br.span.end;
      node->rows.push_back(std::move(row));
      row.clear();
      ++grid->row;
      grid->column = 0;
    }
    // The row in progress is added whichever way the loop ended, so there is at least one row.
    node->rows.push_back(std::move(row));
  }
  // Must happen before the labels are parsed. An arrow macro that survived the group and appears
  // in a label would otherwise add to grid->pending while the last loop walks it.
  grid->active = false;

  // A "\\" right before \end{tikzcd} leaves an empty last row, unless an arrow was written there.
  if (node->rows.size() >= 2) {
    const auto& last = node->rows.back();
    // A row counts as empty only if it has a single cell with no items; one "&" makes two cells
    // and keeps it.
    const auto* cell = last.size() == 1 && last[0] ? last[0]->as<RowNode>() : nullptr;
    const int lastRow = static_cast<int>(node->rows.size()) - 1;
    bool arrowThere = false;
    for (const PendingArrow& a : grid->pending)
      if (a.row == lastRow) arrowThere = true;
    if (cell && cell->items.empty() && !arrowThere) node->rows.pop_back();
  }

  for (const PendingArrow& a : grid->pending)
    node->arrows.push_back(diagrams::diagramArrow(p, a, arrowOptions, labelOptions));
  node->span = spanFrom(begin, end);
  return node;
}

}  // namespace kolvane
