// Column specifications, array bodies, rules between rows and CD arrows. Most cases call the
// readers directly with an entry made here, so that they do not hang on the environment table.
#include <gtest/gtest.h>

#include "detail/arrays.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;
using Strings = std::vector<std::string>;

// Keeps the order of reporting and ignores severity, so a comparison with an empty list also rules
// out warnings. The text becomes UTF-8 so that gtest can print it and compare it with plain
// literals.
std::vector<std::string> messagesOf(const LatexParser& p) {
  std::vector<std::string> out;
  for (const auto& d : p.diagnostics) out.push_back(toUtf8(d.message));
  return out;
}

// Looks at errors only, so diagnostics of a lower severity do not fail a test that uses it.
bool anyError(const LatexParser& p) {
  for (const auto& d : p.diagnostics)
    if (d.severity == Severity::error) return true;
  return false;
}

// Reads one column specification from `src`.
struct Spec {
  // Kept beside the columns so that a test can still look at diagnostics and isIncomplete after
  // the reading is done.
  std::unique_ptr<LatexParser> p;
  std::vector<ColumnPtr> cols;
  std::string text() const { return toUtf8(columnsText(cols)); }
};

// The source holds the column list with its braces, and may have definitions in front of them.
// Nothing after the list is read here, so a test sees the columns and the diagnostics of that one
// list.
Spec specOf(const std::u16string& src) {
  Spec s;
  s.p = std::make_unique<LatexParser>(src);
  s.p->peek();  // runs definitions such as \newcolumntype in front of the column list
  s.cols = columnSpec(*s.p);
  return s;
}

// The empty span at 0 stands for a \begin that is not in the source. Spans of arrays read with it
// therefore start at 0, and their end is an offset into the body alone.
Token beginToken() { return Token(TokenKind::controlWord, u"\\begin", {0, 0}); }

// Sets the kind and leaves each other option at its default, so a test switches on just the
// options it is about.
EnvSpec entry(ArrayKind kind) {
  EnvSpec e;
  e.kind = kind;
  return e;
}

// Cells are read as text and the column list comes from the input, so a body read with this entry
// has to start with a list such as {c}.
EnvSpec tabularEntry() {
  EnvSpec e = entry(ArrayKind::array);
  e.textCells = true;
  e.argument = EnvArgument::columnSpec;
  return e;
}

// The parser stays next to the array so that its diagnostics can be checked after the dump. The
// dump is the full text of the tree, which makes the comparisons below exact.
struct Read {
  std::unique_ptr<LatexParser> p;
  std::unique_ptr<ArrayNode> arr;
  std::string dump() const { return toUtf8(arr->toString()); }
};

// The body is what follows \begin{env}: first the arguments the entry asks for, then the cells,
// then \end. The name in env is compared with the one in \end, so the two have to agree unless the
// mismatch is what is tested.
Read readArray(const std::u16string& body, const EnvSpec& e, const std::u16string& env = u"tabular") {
  Read r;
  r.p = std::make_unique<LatexParser>(body);
  r.p->peek();  // runs definitions in front of the body, as if made before \begin
  ArrayOptions o;
  // Only the address is stored, so the entry has to live until arrayNode returns.
  o.spec = &e;
  r.arr = arrayNode(*r.p, beginToken(), env, e.kind, o);
  return r;
}

// --- Column specifications ---

TEST(ColumnSpec, Grammar) {
  // An empty message list means that the parser must report nothing. The cases show three ways of
  // coping with odd input: *{-2} and *{many} give no columns and no message, p{wide} turns into an
  // l column with a message, and an unknown type such as S is reported while its neighbours stay.
  // Material from >{...} moves past a line to the next column, so >{x}|c becomes |>{x}c, whereas
  // <{x} with no column before it is dropped.
  struct Case {
    const char16_t* src;
    const char* cols;
    Strings messages;
  } cases[] = {
      {u"{l|c:r}", "l|c:r", {}},
      {u"{>{\\bfseries}l<{\\,}}", ">{\\bfseries}l<{\\,}", {}},
      {u"{>{x}|c}", "|>{x}c", {}},
      {u"{<{x}c}", "c", {}},
      {u"{*{3}{c|}}", "c|c|c|", {}},
      {u"{*{-2}{c}r}", "r", {}},
      {u"{*{many}{c}r}", "r", {}},
      {u"{p{2cm}m{1em}b{3pt}}", "p{2cm}m{1em}b{3pt}", {}},
      {u"{p{wide}}", "l", {"Invalid width 'wide' for a p column"}},
      {u"{@{\\,}c!{:}}",
       "@{(row braced (space width=3mu cmd=\"\\\\,\"))}c@{(row braced (sym text=\":\" atom=\"rel\"))}", {}},
      {u"{X>{a}X}", "X>{a}X", {}},
      {u"c", "c", {}},
      {u"p", "", {"Invalid column specification 'p'"}},
      {u"{S}", "", {"Unknown column type 'S'"}},
      {u"{c S c}", "cc", {"Unknown column type 'S'"}},
      {u"\\newcolumntype{C}[1]{>{#1}c}{C{\\small}}", ">{\\small}c", {}},
      {u"\\def\\cols{lr}{\\cols c}", "lrc", {}},
  };
  for (const auto& c : cases) {
    Spec s = specOf(c.src);
    // The text is built again from the parsed columns, so repetitions and user types show up
    // expanded: *{3}{c|} reads c|c|c|.
    EXPECT_EQ(s.text(), c.cols) << toUtf8(c.src);
    EXPECT_EQ(messagesOf(*s.p), c.messages) << toUtf8(c.src);
  }
}

// A count of 500 is cut to 100 without a diagnostic. The quiet cut belongs to a single count; the
// columnLimit diagnostic belongs to the budget of the whole list.
TEST(ColumnSpec, RepetitionsAreCappedPerCopyCount) {
  EXPECT_EQ(specOf(u"{*{500}{c}}").cols.size(), 100u);
  EXPECT_TRUE(specOf(u"{*{500}{c}}").p->diagnostics.empty());
}

// Each use of C yields C and one c, so a hundred uses leave a hundred c columns. The next C is
// then treated like any unknown type, which gives the single message.
TEST(ColumnSpec, SelfReferringTypeStopsAfterHundredUses) {
  Spec s = specOf(u"\\newcolumntype{C}{Cc}{C}");
  EXPECT_EQ(s.cols.size(), 100u);
  EXPECT_EQ(messagesOf(*s.p), Strings{"Unknown column type 'C'"});
}

// Nested repetitions and growing user types used to multiply without bound (10^8 columns for
// four nested *{100}); one token budget per column list now ends them with one diagnostic.
TEST(ColumnSpec, RepetitionOutputHasABudget) {
  // The second source has an empty innermost body and makes no column at all, and the third
  // doubles its argument with each use (c, cc, cccc) without reaching one. Both must still end, so
  // a limit that counts finished columns alone would not be enough.
  for (const char16_t* src : {u"{*{100}{*{100}{*{100}{*{100}{c}}}}}", u"{*{100}{*{100}{*{100}{*{100}{}}}}}",
                              u"\\newcolumntype{D}[1]{D{#1#1}}{D{c}}"}) {
    Spec s = specOf(src);
    EXPECT_LE(s.cols.size(), 4096u) << toUtf8(src);
    // The next line reads the first diagnostic, so the count has to be asserted, not just
    // expected. One is the exact number: each nested repetition reporting for itself would fail
    // here.
    ASSERT_EQ(s.p->diagnostics.size(), 1u) << toUtf8(src);
    EXPECT_EQ(toUtf8(s.p->diagnostics[0].code), "columnLimit") << toUtf8(src);
  }
  // Columns that macros give are capped too (5,000 from 55 expansions).
  Spec capped = specOf(u"\\def\\a{" + std::u16string(100, u'c') +
                       u"}\\def\\b{\\a\\a\\a\\a\\a\\a\\a\\a\\a\\a}{\\b\\b\\b\\b\\b}");
  // The macro \a gives 100 columns, \b uses it ten times and the list uses \b five times, which
  // makes 5 * 10 * 100 = 5,000. The result has to stop at exactly 4,096.
  EXPECT_EQ(capped.cols.size(), 4096u);
  ASSERT_EQ(capped.p->diagnostics.size(), 1u);
  EXPECT_EQ(toUtf8(capped.p->diagnostics[0].code), "columnLimit");
  // A budget per column list: the next one starts afresh.
  LatexParser p(u"{*{100}{*{100}{c}}}{*{100}{c}}");
  // This first list asks for 100 * 100 = 10,000 columns and uses up its budget. The second list is
  // read by the same parser and must still get its full 100.
  columnSpec(p);
  EXPECT_EQ(columnSpec(p).size(), 100u);
}

// Every proper prefix of a valid list, the empty one included, has to be marked incomplete and
// must not produce an error, since a user passes through all of them while typing.
TEST(ColumnSpec, CutOffIsQuiet) {
  const std::u16string full = u"{>{\\bfseries}l|*{2}{p{2cm}}@{:}c<{x}}";
  for (size_t n = 0; n < full.size(); ++n) {
    Spec s = specOf(full.substr(0, n));
    // The [0] is evaluated only when the check fails, and then there is at least one message to
    // show.
    EXPECT_FALSE(anyError(*s.p)) << toUtf8(full.substr(0, n)) << ": " << messagesOf(*s.p)[0];
    EXPECT_TRUE(s.p->isIncomplete) << toUtf8(full.substr(0, n));
  }
  // An open list keeps the columns read so far instead of dropping them.
  Spec s = specOf(u"{ll");
  EXPECT_EQ(s.text(), "ll");
}

TEST(ColumnSpec, FlexibleColumnsShareTheWidth) {
  // Takes the width as an optional because a table may have none. The columns are moved into the
  // function, so the local Spec is used up afterwards.
  auto resolved = [](const char16_t* src, std::optional<Dimension> width) {
    Spec s = specOf(src);
    return toUtf8(columnsText(resolveFlexibleColumns(std::move(s.cols), width)));
  };
  // The width is divided by the number of all columns, not just the flexible ones: 12cm over l, X
  // and X gives 4cm each. Without a width an X becomes 10em wide, and a list without X is left as
  // it is.
  EXPECT_EQ(resolved(u"{lXX}", Dimension{12, LengthUnit::cm}), "lp{4cm}p{4cm}");
  EXPECT_EQ(resolved(u"{|X|>{a}X}", std::nullopt), "|p{10em}|p{10em}");
  EXPECT_EQ(resolved(u"{l|c}", Dimension{12, LengthUnit::cm}), "l|c");
}

TEST(ColumnSpec, PositionOption) {
  // An option that is not t, b or c must stay in the input whole, so that the caller can read the
  // bracket as something else. That is why [x], [] and [tb] leave the opening bracket in front.
  // [c] is consumed but gives nullopt, the same as no option.
  struct Case {
    const char16_t* src;
    std::optional<std::u16string> pos;
    const char* next;  // the raw token left in front
  } cases[] = {{u"[t]x", u"t", "x"}, {u"[ b ]x", u"b", "x"}, {u"[c]x", std::nullopt, "x"},
               {u"[x]", std::nullopt, "["}, {u"[]", std::nullopt, "["}, {u"[tb]", std::nullopt, "["},
               {u"x", std::nullopt, "x"}};
  for (const auto& c : cases) {
    LatexParser p(c.src);
    EXPECT_EQ(positionOption(p), c.pos) << toUtf8(c.src);
    // Looks at the raw token so that the check itself expands nothing.
    EXPECT_EQ(toUtf8(p.expander().peekRaw().text), c.next) << toUtf8(c.src);
  }
  LatexParser cut(u"[t");
  // The option never closes, so it gives no position even though the letter is valid, and the
  // parser notes that the input ended early.
  EXPECT_EQ(positionOption(cut), std::nullopt);
  EXPECT_TRUE(cut.isIncomplete);
}

TEST(ColumnSpec, LengthRegistersOnlyWhenAssigned) {
  LatexParser untouched(u"x");
  // An untouched register gives nullopt and not some default length, so a caller can tell "never
  // assigned" from a value the user chose.
  EXPECT_EQ(lengthSet(untouched, u"\\arraycolsep"), std::nullopt);
  LatexParser set(u"\\setlength{\\arraycolsep}{2pt}\\jot=4pt x");
  set.peek();
  set.pop();
  set.peek();
  EXPECT_EQ(lengthSet(set, u"\\arraycolsep"), (Dimension{2, LengthUnit::pt}));
  // Assigning \arraycolsep and \jot does not make another register count as assigned.
  EXPECT_EQ(lengthSet(set, u"\\tabcolsep"), std::nullopt);
}

// A count of 0 or one that is no number is reported and replaced by 1, and the remaining arguments
// are still read, so the columns survive. Input that ends inside the count keeps the digits it
// has, {2 giving 2, and reports nothing.
TEST(Multicolumn, CountAndColumns) {
  struct Case {
    const char16_t* src;
    int count;
    const char* cols;
    Strings messages;
  } cases[] = {{u"{3}{|c|}{x}", 3, "|c|", {}},
               {u"{0}{c}{x}", 1, "c", {"\\multicolumn needs a column count"}},
               {u"{two}{c}{x}", 1, "c", {"\\multicolumn needs a column count"}},
               {u"{2", 2, "", {}}};
  for (const auto& c : cases) {
    LatexParser p(c.src);
    Token t(TokenKind::controlWord, u"\\multicolumn", {0, 0});
    NodePtr n = multicolumn(p, t);
    auto* m = n->as<MultiColumnNode>();
    // Stops the whole test if the node has another type, since the lines below read through the
    // pointer.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->count, c.count) << toUtf8(c.src);
    EXPECT_EQ(toUtf8(columnsText(m->cols)), c.cols) << toUtf8(c.src);
    EXPECT_EQ(messagesOf(p), c.messages) << toUtf8(c.src);
  }
}

// --- Array bodies ---

TEST(ArrayBody, RowsCellsAndTrailingRules) {
  EnvSpec m = entry(ArrayKind::matrix);
  struct Case {
    const char16_t* src;
    const char* dump;
  } cases[] = {
      {u"a & b \\\\ c & d \\end{matrix}",
       "(array env=\"matrix\" kind=\"matrix\" (tr (row (sym text=\"a\" atom=\"ord\")) (row (sym text=\"b\" "
       "atom=\"ord\")))"
       " (tr (row (sym text=\"c\" atom=\"ord\")) (row (sym text=\"d\" atom=\"ord\"))))"},
      {u"a \\\\ b \\\\ \\hline \\end{matrix}",
       "(array env=\"matrix\" kind=\"matrix\" (tr (row (sym text=\"a\" atom=\"ord\"))) (tr (row (sym text=\"b\" "
       "atom=\"ord\"))) hline)"},
      {u"\\end{matrix}", "(array env=\"matrix\" kind=\"matrix\" (tr (row)))"},
      {u"a \\\\ \\hline \\end{matrix}",
       "(array env=\"matrix\" kind=\"matrix\" (tr (row (sym text=\"a\" atom=\"ord\"))) hline)"},
      {u"a \\\\[2pt] b \\cr c \\end{matrix}",
       "(array env=\"matrix\" kind=\"matrix\" (tr gap=2pt (row (sym text=\"a\" atom=\"ord\"))) (tr (row (sym "
       "text=\"b\" atom=\"ord\"))) (tr (row (sym text=\"c\" atom=\"ord\"))))"},
  };
  for (const auto& c : cases) {
    Read r = readArray(c.src, m, u"matrix");
    EXPECT_EQ(r.dump(), c.dump) << toUtf8(c.src);
    EXPECT_TRUE(r.p->diagnostics.empty()) << toUtf8(c.src);
  }
  Read r = readArray(u"a \\end{matrix} x", m, u"matrix");
  // In "a \end{matrix} x" the closing brace is at offset 13, so the span ends at 14 and excludes
  // the text after it.
  EXPECT_EQ(r.arr->span, SourceSpan(0, 14));
}

TEST(ArrayBody, TextAndMathCells) {
  EnvSpec t = tabularEntry();
  // The sources begin with the column list because tabularEntry reads it from the input. A text
  // cell shows up as a textgroup in the dump, while a math cell holds symbols directly, so the
  // dumps show which mode each cell was read in.
  struct Case {
    const char16_t* src;
    const char* dump;
  } cases[] = {
      // A cell past the last column is a math cell.
      {u"{c} x & y \\end{tabular}",
       "(array env=\"tabular\" kind=\"array\" cols=\"c\" (tr (row (textgroup (row (text text=\"x\")))) (row (sym "
       "text=\"y\" atom=\"ord\"))))"},
      // Text is trimmed; a fill at the start stays.
      {u"{l}  \\hfill  two words  \\end{tabular}",
       "(array env=\"tabular\" kind=\"array\" cols=\"l\" (tr (row (textgroup (row (space width=1em "
       "cmd=\"\\\\hfill\") (text text=\"two words\"))))))"},
      // >{$}c<{$} makes math cells; other material goes in front of and after the cell.
      {u"{>{$}c<{$}>{[}c<{]}} x & y \\end{tabular}",
       "(array env=\"tabular\" kind=\"array\" cols=\">{$}c<{$}>{[}c<{]}\" (tr (row (sym text=\"x\" atom=\"ord\")) "
       "(row (textgroup (row (text text=\"[y]\"))))))"},
      // After material leaves the empty last row empty, so it is still removed.
      {u"{c<{!}} a \\\\ \\end{tabular}",
       "(array env=\"tabular\" kind=\"array\" cols=\"c<{!}\" (tr (row (textgroup (row (text text=\"a!\"))))))"},
      // A \multicolumn cell leaves the column's material out and is trimmed inside.
      {u"{>{\\bfseries}c<{!}l} \\multicolumn{2}{c}{ bold } \\end{tabular}",
       "(array env=\"tabular\" kind=\"array\" cols=\">{\\\\bfseries}c<{!}l\" (tr (row (multicolumn count=2 "
       "cols=\"c\" (row (textgroup (row braced (text text=\"bold\"))))))))"},
      // A p column of an array is a text column.
      {u"{p{1cm}c} a b & c d \\end{tabular}",
       "(array env=\"tabular\" kind=\"array\" cols=\"p{1cm}c\" (tr (row (textgroup (row (text text=\"a b\")))) "
       "(row (textgroup (row (text text=\"c d\"))))))"},
  };
  for (const auto& c : cases) {
    Read r = readArray(c.src, t);
    EXPECT_EQ(r.dump(), c.dump) << toUtf8(c.src);
    EXPECT_TRUE(r.p->diagnostics.empty()) << toUtf8(c.src) << ": " << messagesOf(*r.p)[0];
  }
  // Text columns of an entry: cases reads its second column as text.
  EnvSpec casesEntry = entry(ArrayKind::cases);
  casesEntry.columns = u"ll";
  // Indexes count from 0, so {1} is the second column. The columns come from the entry here, which
  // is why the source has no list in front.
  casesEntry.textColumns = {1};
  Read r = readArray(u"x & if y \\end{cases}", casesEntry, u"cases");
  EXPECT_EQ(r.dump(),
            "(array env=\"cases\" kind=\"cases\" cols=\"ll\" (tr (row (sym text=\"x\" atom=\"ord\")) (row (textgroup "
            "(row (text text=\"if y\"))))))");
}

// The row that a final \\ leaves must stay empty whatever material its column has, or it would
// show as an extra row; a rule after it still becomes a trailing rule.
TEST(ArrayBody, ColumnMaterialLeavesTheLastEmptyRowEmpty) {
  EnvSpec t = tabularEntry();
  struct Case {
    const char16_t* src;
    size_t rows;
    size_t trailing;
  } cases[] = {
      {u"{>{\\bfseries}c} a \\\\ \\end{tabular}", 1, 0},
      {u"{>{\\bfseries}c<{!}} a \\\\ \\end{tabular}", 1, 0},
      {u"{>{\\itshape}c} a \\\\ \\hline \\end{tabular}", 1, 1},
      {u"{>{[}l<{]}>{(}l<{)}} a & b \\\\ \\end{tabular}", 1, 0},
      // A cell with content keeps its material.
      {u"{>{\\bfseries}c} a \\\\ b \\end{tabular}", 2, 0},
  };
  // The one row of an empty table is no left-over row: it keeps its material.
  EXPECT_EQ(readArray(u"{>{[}l<{]}} \\end{tabular}", t).dump(),
            "(array env=\"tabular\" kind=\"array\" cols=\">{[}l<{]}\" (tr (row (textgroup (row (text text=\"[]\"))))))");
  for (const auto& c : cases) {
    Read r = readArray(c.src, t);
    EXPECT_EQ(r.arr->rows.size(), c.rows) << toUtf8(c.src) << ": " << r.dump();
    EXPECT_EQ(r.arr->trailingRules.size(), c.trailing) << toUtf8(c.src);
    EXPECT_TRUE(r.p->diagnostics.empty()) << toUtf8(c.src);
  }
  // Material is added to each row's cell separately, so both rows get their own brackets.
  EXPECT_EQ(readArray(u"{>{[}l<{]}} a \\\\ b \\end{tabular}", t).dump(),
            "(array env=\"tabular\" kind=\"array\" cols=\">{[}l<{]}\" (tr (row (textgroup (row (text text=\"[a]\"))))) "
            "(tr (row (textgroup (row (text text=\"[b]\"))))))");
}

// Columns given as objects: a paragraph column of an array makes text cells, spacers are no
// content columns, and a column specification of the entry still wins.
// A row break in a column's material would end every row before its cell: it is left out, and
// one that only the material's macros bring ends the array where it comes again.
TEST(ArrayBody, RowBreaksFromColumnMaterialEndAtOnce) {
  const std::u16string direct = u"\\begin{array}{>{\\\\}c}a\\end{array}";
  ParseResult r = parseLatex(direct);
  // The span is empty and lies where the cell begins: \begin{array} takes 13 characters and the
  // column list 8, so the cell "a" stands at 21.
  EXPECT_EQ(diagnosticsOf(direct),
            Strings{"error rowBreakInColumn at [21, 21): A column's >{...} cannot break the row; the break is left out"});
  const auto* arr = r.root().as<RowNode>()->items[0]->as<ArrayNode>();
  ASSERT_NE(arr, nullptr);
  // With the break left out, the cell is not split and the array keeps a single row.
  ASSERT_EQ(arr->rows.size(), 1u);
  // Both columns carry a break and three cells use them, but the report comes once for the array
  // and not once per cell.
  EXPECT_EQ(diagnosticsOf(u"\\begin{tabular}{>{\\tabularnewline}l|>{\\cr}l}x&y\\\\z\\end{tabular}").size(), 1u);
  const Strings viaMacro = diagnosticsOf(u"\\def\\x{\\\\}\\begin{array}{>{\\x}c}a\\end{array}");
  ASSERT_FALSE(viaMacro.empty());
  // Only the first diagnostic is fixed. The break is hidden in a macro, so it cannot be taken out
  // of the material beforehand, and the message therefore lacks the words about leaving it out.
  // The definition takes 10 characters, which moves the cell from 21 to 31.
  EXPECT_EQ(viaMacro[0], "error rowBreakInColumn at [31, 31): A column's >{...} cannot break the row");
}

TEST(ArrayBody, ColumnObjectsReplaceTheDefaults) {
  // Builds a fresh list for each call, because the columns are owned through unique pointers and
  // are handed over to arrayNode.
  auto para = [] {
    std::vector<ColumnPtr> cols;
    auto s = std::make_unique<SpacerColumn>();
    s->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 0));
    cols.push_back(std::move(s));
    auto p = std::make_unique<AlignColumn>();
    p->align = u"p";
    p->width = Dimension{3, LengthUnit::cm};
    cols.push_back(std::move(p));
    return cols;
  };
  EnvSpec plain = entry(ArrayKind::array);
  // These two c columns must not appear in the result, because columns passed as objects take
  // precedence over the entry's own.
  plain.columns = u"cc";
  LatexParser p(u" a b & c \\end{minipage}");
  ArrayOptions o;
  o.spec = &plain;
  // The p column makes the first cell text. The second cell lies past the only content column and
  // is therefore a math cell. As the entry does not set textCells, the text keeps its trailing
  // space.
  auto arr = arrayNode(p, beginToken(), u"minipage", ArrayKind::array, o, para());
  EXPECT_EQ(toUtf8(arr->toString()),
            "(array env=\"minipage\" kind=\"array\" cols=\"@{(row)}p{3cm}\" (tr (row (textgroup (row (text "
            "text=\"a b \")))) (row (sym text=\"c\" atom=\"ord\"))))");
  // The span check counts the one content column.
  LatexParser wide(u"\\multicolumn{2}{c}{x} \\end{minipage}");
  EnvSpec textual = entry(ArrayKind::array);
  textual.textCells = true;
  o.spec = &textual;
  arrayNode(wide, beginToken(), u"minipage", ArrayKind::array, o, para());
  // A span of 2 meets one content column, so the message speaks of 1 left. Counting the spacer as
  // a column would hide the problem.
  EXPECT_EQ(messagesOf(wide), Strings{"\\multicolumn spans 2 columns; the array has 1 left"});
  EnvSpec t = tabularEntry();
  o.spec = &t;
  // This entry reads a column list from the input, and that list beats the objects passed in: the
  // result is rl and not the p column.
  LatexParser spec(u"{rl} a \\end{tabular}");
  EXPECT_EQ(toUtf8(columnsText(arrayNode(spec, beginToken(), u"tabular", ArrayKind::array, o, para())->columnsGiven)),
            "rl");
}

TEST(ArrayBody, CellsAreMacroGroups) {
  EnvSpec m = entry(ArrayKind::matrix);
  // A definition at the start of a row belongs to its first cell; one in a cell ends with it.
  for (const char16_t* src :
       {u"a & \\def\\x{a} \\x & \\x \\end{matrix} \\x y", u"a \\\\ \\def\\x{a} \\x & \\x \\end{matrix} \\x y"}) {
    ParseResult r = parseLatex(u"\\begin{matrix}" + std::u16string(src));
    // In both sources \x works in the cell that defines it and fails twice: in the next cell and
    // after the environment. Fewer than two codes would mean that the definition leaked out of its
    // cell.
    EXPECT_EQ(codesOf(r), (Strings{"undefinedControlSequence", "undefinedControlSequence"})) << toUtf8(src);
  }
}

TEST(ArrayBody, EndOfEnvironment) {
  EnvSpec m = entry(ArrayKind::matrix);
  // The \end with the other name still closes the array, so the array counts as complete and its
  // span includes that \end: the brace is at offset 14 and the span ends at 15.
  Read mismatch = readArray(u"a \\end{bmatrix} b", m, u"pmatrix");
  EXPECT_EQ(messagesOf(*mismatch.p), Strings{"\\begin{pmatrix} ended by \\end{bmatrix}"});
  EXPECT_FALSE(mismatch.arr->incomplete);
  EXPECT_EQ(mismatch.arr->span, SourceSpan(0, 15));
  // Ragged rows are fine; input that ends inside is incomplete without a diagnostic.
  for (const char16_t* src : {u"a & b", u"a & b \\\\ c", u"a &", u"a \\end{matr", u"a \\\\"}) {
    // The prefixes stop in a cell, after a separator, inside the name in \end and after a row
    // break. Both the array and the parser have to carry the incomplete mark.
    Read r = readArray(src, m, u"matrix");
    EXPECT_TRUE(r.arr->incomplete) << toUtf8(src);
    EXPECT_TRUE(r.p->isIncomplete) << toUtf8(src);
    EXPECT_TRUE(r.p->diagnostics.empty()) << toUtf8(src);
  }
  Read ragged = readArray(u"a & b & c \\\\ d \\end{matrix}", m, u"matrix");
  EXPECT_TRUE(ragged.p->diagnostics.empty());
  // Short rows are not filled up with empty cells, so code that reads rows must not assume equal
  // lengths.
  EXPECT_EQ(ragged.arr->rows[1].cells.size(), 1u);
}

TEST(ArrayBody, EntryOptions) {
  EnvSpec x = tabularEntry();
  x.widthArgument = true;
  // The alias changes only the name stored in the array. The \end is still matched against
  // tabularx, as the absence of a diagnostic shows.
  x.alias = u"tabular";
  Read r = readArray(u"{12cm}{lXX} a \\end{tabularx}", x, u"tabularx");
  EXPECT_EQ(toUtf8(r.arr->env), "tabular");
  // The width argument reaches the flexible columns: 12cm over three columns gives 4cm each.
  EXPECT_EQ(toUtf8(columnsText(r.arr->columnsGiven)), "lp{4cm}p{4cm}");
  EXPECT_TRUE(r.p->diagnostics.empty());
  Read bad = readArray(u"{wide}{l} a \\end{tabularx}", x, u"tabularx");
  // A width that cannot be read is reported once, and reading goes on with the column list.
  EXPECT_EQ(messagesOf(*bad.p), Strings{"Invalid table width 'wide'"});

  // The position may also follow the width, as tabular* and tabularx are written.
  EnvSpec star = tabularEntry();
  star.widthArgument = star.positionOption = star.ignoredOption = true;
  // Both orders must give the same position and columns, so the option is looked for before the
  // width and again after it.
  for (const char16_t* src : {u"{10cm}[t]{c} a \\end{tabular*}", u"[t]{10cm}{c} a \\end{tabular*}"}) {
    Read r = readArray(src, star, u"tabular*");
    EXPECT_EQ(r.arr->pos, u"t") << toUtf8(src);
    EXPECT_EQ(toUtf8(columnsText(r.arr->columnsGiven)), "c") << toUtf8(src);
    EXPECT_TRUE(r.p->diagnostics.empty()) << toUtf8(src) << ": " << messagesOf(*r.p)[0];
  }

  EnvSpec pos = entry(ArrayKind::array);
  pos.positionOption = true;
  pos.argument = EnvArgument::columnSpec;
  EXPECT_EQ(readArray(u"[b]{c} a \\end{array}", pos, u"array").arr->pos, u"b");

  EnvSpec counted = entry(ArrayKind::matrix);
  counted.argument = EnvArgument::count;
  // The argument is a number of columns here and not a column list, so a letter is reported.
  EXPECT_EQ(messagesOf(*readArray(u"{x} a \\end{matrix}", counted, u"matrix").p),
            Strings{"Expected a column count, got \"x\""});

  EnvSpec starred = entry(ArrayKind::matrix);
  starred.alignOption = true;
  // The optional letter becomes the column list of the array. A letter other than l, c or r is
  // reported.
  EXPECT_EQ(toUtf8(columnsText(readArray(u"[r] a \\end{matrix*}", starred, u"matrix*").arr->columnsGiven)), "r");
  EXPECT_EQ(messagesOf(*readArray(u"[x] a \\end{matrix*}", starred, u"matrix*").p),
            Strings{"Matrix alignment must be l, c or r"});
}

TEST(ArrayBody, NumberingAndDroppedRows) {
  EnvSpec align = entry(ArrayKind::aligned);
  align.numbered = true;
  // The first row gets a number by default, \notag removes the second row's, and the third gives
  // up its automatic number because \tag brings a tag of its own.
  Read r = readArray(u"a \\\\ b \\notag \\\\ c \\tag{x} \\end{align}", align, u"align");
  ASSERT_EQ(r.arr->rows.size(), 3u);
  EXPECT_TRUE(r.arr->rows[0].numbered);
  EXPECT_FALSE(r.arr->rows[1].numbered);
  EXPECT_FALSE(r.arr->rows[2].numbered);
  EXPECT_NE(r.arr->rows[2].tag, nullptr);

  EnvSpec multline = entry(ArrayKind::multline);
  // Only the last row is numbered, which can be decided only once it is known that no further row
  // follows.
  multline.numberLastRow = true;
  Read m = readArray(u"a \\\\ b \\end{multline}", multline, u"multline");
  EXPECT_FALSE(m.arr->rows[0].numbered);
  EXPECT_TRUE(m.arr->rows[1].numbered);

  EnvSpec drop = entry(ArrayKind::gathered);
  drop.dropRows = true;
  Read d = readArray(u"a \\\\ \\quad \\\\ \\hline \\\\ b \\end{gather}", drop, u"gather");
  EXPECT_EQ(d.arr->rows.size(), 3u);  // the row of only a space goes, the one with a rule stays

  // The tag of the surrounding formula is kept apart from the rows.
  LatexParser outer(u"a \\end{matrix}");
  // Puts a tag on the parser before the array is read, as if the formula around it had one. The
  // array must neither take it for its first row nor clear it.
  auto tag = std::make_unique<TagNode>(SourceSpan(0, 0));
  outer.tag = std::move(tag);
  EnvSpec e = entry(ArrayKind::matrix);
  ArrayOptions o;
  o.spec = &e;
  auto arr = arrayNode(outer, beginToken(), u"matrix", ArrayKind::matrix, o);
  EXPECT_EQ(arr->rows[0].tag, nullptr);
  EXPECT_NE(outer.tag, nullptr);
}

TEST(ArrayBody, Intertext) {
  // Text between rows becomes a row of its own with a single cell, so three formula rows and two
  // texts give five rows. Text in \noalign is stored under the same command name as \intertext, so
  // later code has one form to handle.
  EnvSpec align = entry(ArrayKind::aligned);
  Read r = readArray(u"a \\\\ \\noalign{some text} b \\\\ \\intertext{more} c \\end{align}", align, u"align");
  EXPECT_EQ(r.dump(),
            "(array env=\"align\" kind=\"aligned\" (tr (row (sym text=\"a\" atom=\"ord\"))) (tr (row (textgroup "
            "cmd=\"\\\\intertext\" (row braced (text text=\"some text\"))))) (tr (row (sym text=\"b\" atom=\"ord\"))) "
            "(tr (row (textgroup cmd=\"\\\\intertext\" (row braced (text text=\"more\"))))) (tr (row (sym text=\"c\" "
            "atom=\"ord\"))))");
  // Right after a cell's material it ends the row, as after \\; in other arrays it stays in the cell.
  EXPECT_EQ(readArray(u"a \\intertext{more} c \\end{align}", align, u"align").dump(),
            "(array env=\"align\" kind=\"aligned\" (tr (row (sym text=\"a\" atom=\"ord\"))) "
            "(tr (row (textgroup cmd=\"\\\\intertext\" (row braced (text text=\"more\"))))) (tr (row (sym text=\"c\" "
            "atom=\"ord\"))))");
  EnvSpec matrix = entry(ArrayKind::matrix);
  // The kind decides: in a matrix the command does not end the row, so the array still has one.
  EXPECT_EQ(readArray(u"a \\shortintertext{x} \\end{matrix}", matrix, u"matrix").arr->rows.size(), 1u);
}

TEST(ArrayBody, Stretch) {
  EnvSpec m = entry(ArrayKind::matrix);
  Read big = readArray(u"\\def\\arraystretch{2000} a \\end{matrix}", m, u"matrix");
  // The limit is the largest dimension divided by twelve: 16383.99999 / 12 = 1365.3333325. The
  // comparison is exact, so a change in how the value is computed can fail here even if the result
  // is nearly the same.
  EXPECT_EQ(big.arr->stretch, 1365.3333325);
  EXPECT_EQ(messagesOf(*big.p), Strings{"\\arraystretch too large (the rows would pass \\maxdimen)"});
  EXPECT_EQ(readArray(u"\\def\\arraystretch{1.5} a \\end{matrix}", m, u"matrix").arr->stretch, 1.5);
  // A macro whose text is no number gives the same result as no macro at all.
  EXPECT_EQ(readArray(u"\\def\\arraystretch{wide} a \\end{matrix}", m, u"matrix").arr->stretch, std::nullopt);
  EXPECT_EQ(readArray(u"a \\end{matrix}", m, u"matrix").arr->stretch, std::nullopt);
}

TEST(ArrayBody, SpansThatPassTheArray) {
  // Makes a row whose only cell is a span, either directly or as the single item of a row node.
  // Both shapes have to be covered, since limitSpans must find the span in each of them.
  auto spanRow = [](int count, bool wrapped) {
    ArrayRow row;
    auto m = std::make_unique<MultiColumnNode>(SourceSpan(0, 1));
    m->count = count;
    m->body = std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(0, 0));
    if (wrapped) {
      std::vector<NodePtr> items;
      items.push_back(std::move(m));
      row.cells.push_back(std::make_unique<RowNode>(std::move(items), SourceSpan(0, 1)));
    } else {
      row.cells.push_back(std::move(m));
    }
    return row;
  };
  // The input is empty because this parser serves only to collect the messages.
  LatexParser p(u"");
  std::vector<ArrayRow> rows;
  rows.push_back(spanRow(5, true));
  rows.push_back(spanRow(2, false));
  limitSpans(p, rows, 2);
  EXPECT_EQ(messagesOf(p), Strings{"\\multicolumn spans 5 columns; the array has 2 left"});
  const auto* cut = rows[0].cells[0]->as<RowNode>()->items[0]->as<MultiColumnNode>();
  ASSERT_NE(cut, nullptr);
  // The span is cut down in place from 5 to the 2 columns left, while the span of 2 in the other
  // row just fits and stays without a message.
  EXPECT_EQ(cut->count, 2);
  EXPECT_EQ(rows[1].cells[0]->as<MultiColumnNode>()->count, 2);

  // Without columns an array has room for ten.
  EXPECT_EQ(diagnosticsOf(u"\\begin{matrix} a & \\hdotsfor{12} \\end{matrix}"),
            Strings{"error multicolumnTooWide at [19, 32): \\hdotsfor spans 12 columns; the array has 9 left"});
  EXPECT_TRUE(parseLatex(u"\\begin{matrix} a & \\hdotsfor{9} \\end{matrix}").diagnostics().empty());
}

// In a text cell a \hdotsfor span keeps its dots (trimming would drop them) and its name.
TEST(CellCommands, HdotsforInATextCell) {
  EnvSpec t = tabularEntry();
  Read r = readArray(u"{cc} \\hdotsfor{3} \\end{tabular}", t);
  EXPECT_EQ(r.dump(),
            "(array env=\"tabular\" kind=\"array\" cols=\"cc\" (tr (row (multicolumn count=2 cols=\"c\" (space "
            "width=1em cmd=\"\\\\hdotsfor\")))))");
  // The complaint about the mode comes first and the one about the width second. The count of 3 is
  // reported as written, but the node in the dump already has the reduced count of 2.
  EXPECT_EQ(messagesOf(*r.p), (Strings{"\\hdotsfor is a math command used in text mode",
                                       "\\hdotsfor spans 3 columns; the array has 2 left"}));
}

TEST(CellCommands, HdotsforAndCellcolor) {
  LatexParser p(u"[2]{3} x");
  NodePtr n = hdotsfor(p, Token(TokenKind::controlWord, u"\\hdotsfor", {0, 0}));
  // The optional [2] becomes the width of the space, 2em, and the braces give the number of
  // columns. The span covers the six characters of "[2]{3}", as the command token itself is empty
  // and at 0.
  EXPECT_EQ(toUtf8(n->toString()), "(multicolumn count=3 cols=\"c\" (space width=2em cmd=\"\\\\hdotsfor\"))");
  EXPECT_EQ(n->span, SourceSpan(0, 6));
  LatexParser bad(u"{0}");
  hdotsfor(bad, Token(TokenKind::controlWord, u"\\hdotsfor", {0, 0}));
  EXPECT_EQ(messagesOf(bad), Strings{"\\hdotsfor needs a column count"});

  // The colour command leaves a node with an empty body in the first cell, in front of that cell's
  // content, and the colour name is already resolved to its hex value.
  EXPECT_EQ(dumpOf(u"\\begin{matrix} \\rowcolor{red} a \\end{matrix}"),
            "(row (array env=\"matrix\" kind=\"matrix\" (tr (row (cellcolor color=#ff0000 row) (sym text=\"a\" "
            "atom=\"ord\")))))");
  ParseResult undefined = parseLatex(u"\\begin{matrix} \\cellcolor{nocolour} a \\end{matrix}");
  EXPECT_EQ(codesOf(undefined), Strings{"invalidColor"});
}

TEST(PlainArrays, Forms) {
  // These commands take their rows in braces and not between \begin and \end. The third cell of
  // \eqalignno and \leqalignno becomes the tag of the row, so only two cells remain. \ooalign
  // builds its overprints from the left: a with b first, then that result with c. The final \cr in
  // the second case adds no row.
  struct Case {
    const char16_t* src;
    const char* dump;
  } cases[] = {
      {u"\\pmatrix{a&b\\cr c}",
       "(row (array env=\"\\\\pmatrix\" kind=\"matrix\" left=\"(\" right=\")\" (tr (row (sym text=\"a\" atom=\"ord\")) "
       "(row (sym text=\"b\" atom=\"ord\"))) (tr (row (sym text=\"c\" atom=\"ord\")))))"},
      {u"\\eqalignno{a & b & (1) \\cr}",
       "(row (array env=\"\\\\eqalignno\" kind=\"aligned\" (tr (row (sym text=\"a\" atom=\"ord\")) (row (sym "
       "text=\"b\" atom=\"ord\")) tag:(tag starred (row braced (row (sym text=\"(\" atom=\"open\") (sym text=\"1\" "
       "atom=\"ord\") (sym text=\")\" atom=\"close\")))))))"},
      {u"\\leqalignno{a & b & c}",
       "(row (array env=\"\\\\leqalignno\" kind=\"aligned\" (tr (row (sym text=\"a\" atom=\"ord\")) (row (sym "
       "text=\"b\" atom=\"ord\")) tag:(tag starred left (row braced (row (sym text=\"c\" atom=\"ord\")))))))"},
      {u"\\ooalign{a\\cr b\\cr c}",
       "(row (enclose notation=\"overprint\" cmd=\"\\\\ooalign\" (enclose notation=\"overprint\" "
       "cmd=\"\\\\ooalign\" (row (textgroup (row (text text=\"a\")))) to:(row (textgroup (row (text text=\"b\"))))) "
       "to:(row (textgroup (row (text text=\"c\"))))))"},
  };
  for (const auto& c : cases) {
    ParseResult r = parseLatex(c.src);
    EXPECT_EQ(dumpOf(r), c.dump) << toUtf8(c.src);
    EXPECT_TRUE(r.diagnostics().empty()) << toUtf8(c.src);
  }
  // Without a brace there is no body to read. The error covers only the seven characters of the
  // command name, so the x after it stays ordinary input.
  EXPECT_EQ(diagnosticsOf(u"\\matrix x"), Strings{"error missingArgument at [0, 7): \\matrix needs {\u2026}"});
  // An open brace at the end of the input counts as unfinished typing, so it sets the incomplete
  // flag and reports nothing.
  ParseResult cut = parseLatex(u"\\cases{a & b");
  EXPECT_TRUE(cut.incomplete());
  EXPECT_TRUE(cut.diagnostics().empty());
}

// --- Rules between rows ---

TEST(Rules, AtTheStartOfRows) {
  // A rule with a bad range gives a message and no entry, but the rules after it are still read.
  // Spaces in \noalign are entries in the same list and print as hline too, so \medskip\bigskip
  // adds two. A \vskip with a bad size is reported and still leaves its entry.
  struct Case {
    const char16_t* src;
    const char* rules;
    Strings messages;
  } cases[] = {
      {u"\\hline\\hline\\hline", "hline hline hline", {}},
      {u"\\hdashline \\cline{2-3} \\cline{2 - 3}", "hdashline cline2-3 cline2-3", {}},
      {u"\\cline{abc} \\hline", "hline", {"\\cline needs a column range like 2-3"}},
      {u"\\cmidrule(lr){1-2} \\cmidrule[1pt](r){2-3} \\cmidrule[1pt]{x} \\toprule[2pt] \\midrule \\bottomrule "
       u"\\addlinespace[3pt]",
       "cmidrule1-2 cmidrule2-3 toprule midrule bottomrule addlinespace",
       {"\\cmidrule needs a column range like 2-3"}},
      {u"\\noalign{\\hrule height 2pt} \\noalign{\\medskip\\bigskip}", "hline hline hline", {}},
      {u"\\noalign{\\vskip{6pt}} \\noalign{\\kern 1em}", "hline hline", {}},
      {u"\\noalign{\\vskip wide}", "hline", {"Invalid size 'wide' for \\vskip"}},
  };
  for (const auto& c : cases) {
    LatexParser p(c.src);
    std::vector<HLine> rules = hlines(p);
    // Joins the rules with single spaces, so one string fixes both their number and their order.
    std::u16string text;
    for (const HLine& h : rules) text += (text.empty() ? u"" : u" ") + h.toString();
    EXPECT_EQ(toUtf8(text), c.rules) << toUtf8(c.src);
    EXPECT_EQ(messagesOf(p), c.messages) << toUtf8(c.src);
  }
}

TEST(Rules, Values) {
  LatexParser p(u"\\toprule \\cmidrule{2-4} \\noalign{\\medskip \\vskip 6pt \\hrule} x");
  std::vector<HLine> r = hlines(p);
  // The indexes below need all five entries: \toprule, \cmidrule, \medskip, \vskip and \hrule.
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[0].thickness, 2);
  EXPECT_EQ(r[0].below, 0.15);
  EXPECT_EQ(r[1].thickness, 0.75);
  EXPECT_EQ(r[1].from, 2);
  EXPECT_EQ(r[1].to, 4);
  // Vertical space is stored as a rule of thickness 0 whose size is in above. The 6pt of the
  // \vskip become 0.6, so one unit corresponds to 10pt.
  EXPECT_EQ(r[2].thickness, 0);
  EXPECT_EQ(r[2].above, 0.6);
  EXPECT_DOUBLE_EQ(r[3].above, 0.6);
  EXPECT_EQ(r[4].thickness, 1);
  EXPECT_EQ(toUtf8(p.peek().text), "x");
  // A space past \maxdimen is clamped and reported.
  LatexParser huge(u"\\noalign{\\vskip -99999999pt}");
  // The sign survives the clamping: the largest dimension, 16383.99999pt, becomes -1638.399999 in
  // units of 10pt.
  EXPECT_DOUBLE_EQ(hlines(huge)[0].above, -1638.399999);
  EXPECT_EQ(messagesOf(huge), Strings{"Dimension too large for \\vskip (the largest is \\maxdimen, 16383.99999pt)"});
}

TEST(Rules, CutOffAndMisplaced) {
  // Each source stops inside or right before an argument. The argument is then taken as not typed
  // yet, so the parser is marked incomplete and reports no bad range.
  for (const char16_t* src : {u"\\cline{2-", u"\\cmidrule(l", u"\\noalign{\\hrule", u"\\toprule[", u"\\cline"}) {
    LatexParser p(src);
    hlines(p);
    EXPECT_TRUE(p.diagnostics.empty()) << toUtf8(src);
    EXPECT_TRUE(p.isIncomplete) << toUtf8(src);
  }
  // A defined name that starts a rule name is kept at the very end: the implicit alignment ends
  // there without \end.
  EXPECT_EQ(dumpOf(u"a & b \\\\ \\top"),
            "(row (array env=\"aligned\" kind=\"aligned\" (tr (row (sym text=\"a\" atom=\"ord\")) (row (sym "
            "text=\"b\" atom=\"ord\"))) (tr (row (sym text=\"\u22a4\" atom=\"ord\" cmd=\"\\\\top\")))))");
  // A rule after cell content does not start a new row: it stays in the cell as an error node,
  // behind the a.
  EXPECT_EQ(dumpOf(u"\\begin{matrix} a \\hline \\end{matrix}"),
            "(row (array env=\"matrix\" kind=\"matrix\" (tr (row (sym text=\"a\" atom=\"ord\") (error "
            "code=\"misplacedRule\" raw=\"\\\\hline\")))))");
  // Only the command name is marked, [2, 8), although its range argument is consumed with it.
  EXPECT_EQ(diagnosticsOf(u"x \\cline{1-2} y"),
            Strings{"error misplacedRule at [2, 8): \\cline is only allowed at the start of an array row"});
}

// A misplaced rule takes its arguments along, the booktabs names theirs too, so that none of
// them is left behind as material.
TEST(Rules, MisplacedRuleTakesItsArguments) {
  // The source is what follows the command, whose token is passed in separately. The x at the end
  // serves as a marker: it has to be the next token once the arguments are gone.
  struct Case {
    const char16_t* cmd;
    const char16_t* src;
  } cases[] = {{u"\\hline", u"x"},           {u"\\cline", u"{1-2}x"},          {u"\\toprule", u"[2pt]x"},
               {u"\\midrule", u" x"},        {u"\\bottomrule", u"[1pt] x"},    {u"\\addlinespace", u"[3pt]x"},
               {u"\\cmidrule", u"(lr){1-2}x"}, {u"\\cmidrule", u"[1pt](r){2-3} x"}};
  for (const auto& c : cases) {
    LatexParser p(c.src);
    NodePtr n = misplacedRule(p, Token(TokenKind::controlWord, c.cmd, {0, 0}));
    // The dump escapes backslashes, so the expected raw text needs one more in front of the
    // command name.
    EXPECT_EQ(toUtf8(n->toString()), "(error code=\"misplacedRule\" raw=\"" + toUtf8(c.cmd).insert(0, "\\") + "\")")
        << toUtf8(c.cmd);
    EXPECT_EQ(messagesOf(p), Strings{toUtf8(c.cmd) + " is only allowed at the start of an array row"});
    // Some cases have a space before the x, so spaces are skipped before looking for the marker.
    p.skipSpaces();
    EXPECT_EQ(toUtf8(p.peek().text), "x") << toUtf8(c.cmd) << toUtf8(c.src);
  }
  // Cut off while typing: the argument readers stay quiet.
  for (const char16_t* src : {u"{1-", u"(l", u"[2pt"}) {
    LatexParser p(src);
    misplacedRule(p, Token(TokenKind::controlWord, u"\\cmidrule", {0, 0}));
    // The one message is the misplacement itself. The readers of the half-typed range, trim or
    // width must not add another.
    EXPECT_EQ(messagesOf(p).size(), 1u) << toUtf8(src);
    EXPECT_TRUE(p.isIncomplete) << toUtf8(src);
  }
}

// --- CD arrows ---

TEST(CdArrows, Directions) {
  // The source starts after the @, which is passed as a token. A direction character stands three
  // times, and the labels go in the two gaps: the first gap gives a and the second b. In AAhA the
  // first gap is empty, so only b is set. An unknown character is reported and gives an arrow
  // without direction.
  struct Case {
    const char16_t* src;
    const char* arrow;
    Strings messages;
  } cases[] = {
      {u">>>", "(cdarrow dir=\"right\")", {}},
      {u">f>>", "(cdarrow dir=\"right\" a:(row (sym text=\"f\" atom=\"ord\")))", {}},
      {u"<a<b<", "(cdarrow dir=\"left\" a:(row (sym text=\"a\" atom=\"ord\")) b:(row (sym text=\"b\" atom=\"ord\")))",
       {}},
      {u"VVV", "(cdarrow dir=\"down\")", {}},
      {u"AAA", "(cdarrow dir=\"up\")", {}},
      {u"VfVgV",
       "(cdarrow dir=\"down\" a:(row (sym text=\"f\" atom=\"ord\")) b:(row (sym text=\"g\" atom=\"ord\")))", {}},
      {u"AAhA", "(cdarrow dir=\"up\" b:(row (sym text=\"h\" atom=\"ord\")))", {}},
      // A label runs to the next direction character only.
      {u">a&b>>", "(cdarrow dir=\"right\" a:(row (sym text=\"a\" atom=\"ord\") (error code=\"misplacedAlignment\" "
       "raw=\"&\") (sym text=\"b\" atom=\"ord\")))",
       {"& is only allowed inside an array or aligned environment"}},
      {u"=", "(cdarrow dir=\"equals\")", {}},
      {u"|", "(cdarrow dir=\"vequals\")", {}},
      {u".", "(cdarrow dir=\"none\")", {}},
      {u"x", "(cdarrow dir=\"none\")", {"Invalid CD arrow '@x'"}},
  };
  for (const auto& c : cases) {
    LatexParser p(c.src);
    NodePtr n = cdArrow(p, Token(TokenKind::character, u"@", {0, 0}));
    EXPECT_EQ(toUtf8(n->toString()), c.arrow) << toUtf8(c.src);
    EXPECT_EQ(messagesOf(p), c.messages) << toUtf8(c.src);
  }
  LatexParser labelled(u"@>f>>");
  // Takes the @ off the input, so that the token passed below has its true span, [0, 1). The arrow
  // then has to cover all five characters of "@>f>>".
  labelled.expander().popRaw();
  EXPECT_EQ(cdArrow(labelled, Token(TokenKind::character, u"@", {0, 1}))->span, SourceSpan(0, 5));
}

TEST(CdArrows, ArrowsAreCellsOfTheirOwn) {
  // Arrows and objects alternate, so the reader puts an empty cell wherever an arrow has no object
  // beside it. The second row, with two arrows and nothing else, therefore has five cells: empty,
  // down, empty, none, empty.
  EnvSpec cd = entry(ArrayKind::cd);
  Read r = readArray(u"A @>f>> B \\\\ @VVV @. \\end{CD}", cd, u"CD");
  EXPECT_EQ(r.dump(),
            "(array env=\"CD\" kind=\"cd\" (tr (row (sym text=\"A\" atom=\"ord\")) (cdarrow dir=\"right\" a:(row (sym "
            "text=\"f\" atom=\"ord\"))) (row (sym text=\"B\" atom=\"ord\"))) (tr (row) (cdarrow dir=\"down\") (row) "
            "(cdarrow dir=\"none\") (row)))");
  EXPECT_TRUE(r.p->diagnostics.empty());
}

// --- Typing: every prefix is quiet ---

TEST(ArrayTyping, PrefixesGiveNoErrors) {
  for (const char16_t* full :
       {u"\\begin{tabular}{|>{\\bfseries}l|*{2}{p{2cm}}@{:}c<{x}|} \\hline a & \\multicolumn{2}{c}{b} & c \\\\ "
        u"\\cline{1-2} d & e \\\\[2pt] \\toprule \\end{tabular}",
        u"\\begin{tabularx}{12cm}{lXX} a & b & c \\end{tabularx}",
        u"\\begin{CD} A @>f>> B \\\\ @VgVV @AAhA \\\\ C @= D \\end{CD}",
        u"\\begin{align} a &= b \\\\ \\noalign{\\medskip} \\intertext{so} c &= d \\notag \\end{align}",
        u"\\begin{matrix} a & \\hdotsfor[2]{2} \\\\ \\cellcolor{red} b \\end{matrix}",
        u"\\eqalignno{a & b & (1) \\cr}",
        u"\\begin{tabular*}{10cm}[t]{>{\\bfseries}c<{!}} a \\\\ \\midrule \\cmidrule(lr){1-1} b \\\\ \\end{tabular*}",
        u"\\begin{CD} A @<a<b< B @. \\\\ @AfAA @| \\\\ C @= D \\end{CD}",
        u"\\begin{array}{>{$}c<{$}} x \\end{array}"}) {
    std::u16string src(full);
    // The full text has to pass first, or an error in a prefix could come from the source itself
    // and not from the cut. A failure here ends the whole test, so later sources are not tried.
    ASSERT_TRUE(parseLatex(src).diagnostics().empty()) << toUtf8(src) << ": " << diagnosticsOf(src)[0];
    // Cuts after every character, so the end also falls inside command names, lengths and column
    // lists. Each prefix is parsed from scratch, which makes the cost grow with the square of the
    // length; keep new sources short.
    for (size_t n = 0; n < src.size(); ++n) {
      ParseResult r = parseLatex(src.substr(0, n));
      // Only errors count, so a prefix may give diagnostics of lower severity. ADD_FAILURE does
      // not stop the loop, so one run lists all the prefixes that fail.
      for (const auto& d : r.diagnostics())
        if (d.severity == Severity::error) ADD_FAILURE() << toUtf8(src.substr(0, n)) << ": " << toUtf8(d.toString());
    }
  }
}

}  // namespace
}  // namespace kolvane
