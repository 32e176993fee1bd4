/*
 * Feeds short LaTeX formulas to the parser and checks the resulting tree, diagnostics, source
 * spans, tags and labels, from the table of environments through numbering, lists, proofs and
 * empheq to links and pictures. A typical test keeps the parse result in a local, fetches a node
 * from its root row, asserts that the pointer is not null and then compares fields. The node and
 * diagnostic pointers are borrowed from that result, so it has to outlive them. Input that merely
 * stops early is held apart from input that is wrong: the first sets the incomplete flag without
 * an error, the second gives a diagnostic. The last test also has the operating system report
 * whether parsing touched a file.
 */
#include "detail/environments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#ifdef __linux__
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "detail/tables.h"
#include "parser_test_util.h"

namespace kolvane {
namespace {

using namespace kolvane::testing;
using Strings = std::vector<std::string>;

// The only node of the root row, as T.
template <class T>
const T* only(const ParseResult& r) {
  // An empty root row and one with several nodes both give null, so the null check in a test also
  // fails when the parser left a stray node beside the expected one. The returned pointer belongs
  // to the tree in r.
  if (r.root().items.size() != 1) return nullptr;
  return r.root().items[0]->as<T>();
}

// Warnings are left out, so tests that must see those as well look at the diagnostics themselves.
// The pointers refer into r and are valid only while it lives.
std::vector<const Diagnostic*> errorsOf(const ParseResult& r) {
  std::vector<const Diagnostic*> out;
  for (const auto& d : r.diagnostics())
    if (d.severity == Severity::error) out.push_back(&d);
  return out;
}

// All text of a subtree, in walk order.
std::string textOf(const MathNode& n) {
  // Only text nodes add to the result. Letters and operators read as math are symbol nodes and
  // give nothing, so an empty string can mean "math, not text"; several tests rely on this to tell
  // the two apart.
  std::vector<const MathNode*> all;
  collect(n, all);
  std::u16string out;
  for (const MathNode* m : all)
    if (const auto* t = m->as<TextNode>()) out += t->text;
  return toUtf8(out);
}

// The text of a cell (row -> text group -> row -> ...).
std::string cellText(const ArrayNode& a, size_t row, size_t cell) { return textOf(*a.rows.at(row).cells.at(cell)); }

// ---- The table ----

TEST(EnvironmentTable, HoldsEveryNameOnce) {
  const auto& table = environmentTable();
  EXPECT_EQ(table.size(), 88u);
  std::set<std::u16string> names;
  for (const auto& [name, spec] : table) names.insert(name);
  // The set drops repeated names, so its size equals the table's only if no name occurs twice. An
  // environment added to the table needs both counts raised.
  EXPECT_EQ(names.size(), 88u);
  // Lookup is by the exact name: a capital letter or a leading space already makes it miss, and a
  // miss gives null instead of a fallback record.
  EXPECT_EQ(environmentSpec(u"Matrix"), nullptr);  // case-sensitive
  EXPECT_EQ(environmentSpec(u" align"), nullptr);
  EXPECT_EQ(environmentSpec(u"foo"), nullptr);
}

TEST(EnvironmentTable, RecordsCarryTheirFlags) {
  struct Case {
    const char16_t* name;
    ArrayKind kind;
    // Each letter stands for one boolean of the record, matched up in the checks below. A letter
    // left out is an assertion too: that flag must be false.
    const char* flags;  // N L A T W I D P
    EnvArgument arg;
    const char16_t* columns;  // null: none
    const char16_t* left;
    const char16_t* right;
    std::optional<MathStyle> style;
    const char16_t* alias;
    // Column indices count from zero, so {1} in the dcases* and subnumcases records means that the
    // second column, the one holding the condition, is read as text.
    std::set<int> textColumns;
    std::optional<ListKind> list;
  };
  const Case cases[] = {
      {u"array", ArrayKind::array, "P", EnvArgument::columnSpec, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"subarray",
       ArrayKind::array,
       "",
       EnvArgument::columnSpec,
       nullptr,
       nullptr,
       nullptr,
       MathStyle::script,
       nullptr,
       {},
       {}},
      {u"pmatrix", ArrayKind::matrix, "", EnvArgument::none, nullptr, u"(", u")", {}, nullptr, {}, {}},
      {u"pmatrix*", ArrayKind::matrix, "A", EnvArgument::none, nullptr, u"(", u")", {}, nullptr, {}, {}},
      {u"Vsmallmatrix*",
       ArrayKind::matrix,
       "A",
       EnvArgument::none,
       nullptr,
       u"\u2225",
       u"\u2225",
       MathStyle::script,
       nullptr,
       {},
       {}},
      {u"vmatrix", ArrayKind::matrix, "", EnvArgument::none, nullptr, u"\u2223", u"\u2223", {}, nullptr, {}, {}},
      {u"rcases", ArrayKind::cases, "", EnvArgument::none, u"ll", nullptr, u"}", {}, nullptr, {}, {}},
      {u"dcases*", ArrayKind::cases, "", EnvArgument::none, u"ll", u"{", nullptr, MathStyle::display, nullptr, {1}, {}},
      {u"subnumcases", ArrayKind::cases, "N", EnvArgument::none, u"ll", u"{", nullptr, {}, nullptr, {1}, {}},
      {u"alignedat", ArrayKind::aligned, "P", EnvArgument::count, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"xalignat", ArrayKind::aligned, "N", EnvArgument::count, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"split", ArrayKind::aligned, "", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"eqnarray", ArrayKind::aligned, "N", EnvArgument::none, u"rcl", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"rgathered", ArrayKind::gathered, "I", EnvArgument::none, u"r", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"spreadlines", ArrayKind::gathered, "WD", EnvArgument::none, u"c", nullptr, nullptr, {}, u"gathered", {}, {}},
      {u"ceqn", ArrayKind::gathered, "ID", EnvArgument::none, u"c", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"subequations", ArrayKind::gathered, "D", EnvArgument::none, u"c", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"flushright", ArrayKind::gathered, "T", EnvArgument::none, u"r", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"equation", ArrayKind::equation, "N", EnvArgument::none, u"c", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"math", ArrayKind::equation, "", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"multline", ArrayKind::multline, "L", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"multlined", ArrayKind::multline, "I", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"CD", ArrayKind::cd, "", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"tabularx",
       ArrayKind::array,
       "TWIP",
       EnvArgument::columnSpec,
       nullptr,
       nullptr,
       nullptr,
       {},
       u"tabular",
       {},
       {}},
      {u"longtable",
       ArrayKind::array,
       "TIP",
       EnvArgument::columnSpec,
       nullptr,
       nullptr,
       nullptr,
       {},
       u"tabular",
       {},
       {}},
      {u"minipage", ArrayKind::array, "T", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
      {u"enumerate",
       ArrayKind::array,
       "",
       EnvArgument::none,
       u"rl",
       nullptr,
       nullptr,
       {},
       nullptr,
       {},
       ListKind::number},
      {u"description",
       ArrayKind::array,
       "",
       EnvArgument::none,
       u"ll",
       nullptr,
       nullptr,
       {},
       nullptr,
       {},
       ListKind::description},
      {u"proof", ArrayKind::gathered, "", EnvArgument::none, u"l", nullptr, nullptr, {}, nullptr, {}, {}},
      {u"tikzcd", ArrayKind::cd, "", EnvArgument::none, nullptr, nullptr, nullptr, {}, nullptr, {}, {}},
  };
  // Building a string from a null pointer is undefined, so null has to become an empty optional
  // first. It also keeps "no delimiter" distinct from a delimiter that is an empty string.
  auto opt = [](const char16_t* s) { return s ? std::optional<std::u16string>(s) : std::nullopt; };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.name));
    const EnvSpec* s = environmentSpec(c.name);
    // The checks below dereference the record, so a missing name has to end the test here; the
    // trace above tells which name it was.
    ASSERT_NE(s, nullptr);
    std::string f = c.flags;
    auto has = [&](char k) { return f.find(k) != std::string::npos; };
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(s->numbered, has('N'));
    EXPECT_EQ(s->numberLastRow, has('L'));
    EXPECT_EQ(s->alignOption, has('A'));
    EXPECT_EQ(s->textCells, has('T'));
    EXPECT_EQ(s->widthArgument, has('W'));
    EXPECT_EQ(s->ignoredOption, has('I'));
    EXPECT_EQ(s->dropRows, has('D'));
    EXPECT_EQ(s->positionOption, has('P'));
    EXPECT_EQ(s->argument, c.arg);
    EXPECT_EQ(s->columns, opt(c.columns));
    EXPECT_EQ(s->left, opt(c.left));
    EXPECT_EQ(s->right, opt(c.right));
    EXPECT_EQ(s->style, c.style);
    // With an alias the parsed node carries the alias as its env: tabularx is recorded here as
    // tabular, and the tabularx test further down finds that name on the node.
    EXPECT_EQ(s->alias, opt(c.alias));
    EXPECT_EQ(s->textColumns, c.textColumns);
    EXPECT_EQ(s->list, c.list);
  }
  EXPECT_EQ(toString(EnvArgument::columnSpec), u"EnvArgument.columnSpec");
  EXPECT_EQ(toString(ListKind::description), u"ListKind.description");
}

TEST(EnvironmentTable, HandlersAreRegistered) {
  // Handlers are found by their string name, so the compiler can't notice a missing or misspelt
  // one. Counting instead of fetching lets the loop go on and report each absent name.
  for (const char* name :
       {"_begin", "_misplacedNoalign", "_numberedRegister", "_tagCommand", "_eqno", "_newtagform", "_usetagform",
        "_labelCommand", "_ref", "_notag", "_href", "_url", "_html", "_includegraphics"})
    EXPECT_EQ(handlerRegistry().count(name), 1u) << name;
}

// ---- \begin ----

TEST(BeginEnvironment, UnknownNameKeepsItsRowsAsGathered) {
  // The doubled escapes are one LaTeX row break, so the body is the two rows a and b. One error is
  // expected for the whole environment, and its content must survive with the unknown name kept on
  // the node.
  ParseResult r = parseLatex(u"\\begin{foo}a\\\\b\\end{foo}");
  EXPECT_EQ(diagnosticsOf(r).size(), 1u);
  ASSERT_EQ(errorsOf(r).size(), 1u);
  EXPECT_EQ(errorsOf(r)[0]->code, u"unknownEnvironment");
  EXPECT_EQ(errorsOf(r)[0]->message, u"Unknown environment 'foo'");
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"foo");
  EXPECT_EQ(a->arrayKind, ArrayKind::gathered);
  EXPECT_EQ(a->rows.size(), 2u);
}

TEST(BeginEnvironment, NameCutOffWhileTyping) {
  ParseResult r = parseLatex(u"x\\begin{ali");
  // A name without its closing brace can't be judged unknown yet, so "ali" must not be reported;
  // it may still become "align".
  EXPECT_TRUE(r.diagnostics().empty());
  EXPECT_TRUE(r.incomplete());
  ASSERT_EQ(r.root().items.size(), 2u);
  const auto* inc = r.root().items[1]->as<IncompleteNode>();
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(inc->partial, u"\\begin{ali");
  // Spans are half open. The x takes offset 0, and the ten characters of the cut command run from
  // 1 up to, but not including, 11.
  EXPECT_EQ(inc->span, SourceSpan(1, 11));
}

// Every prefix of these formulas is something the user may be typing: never an error.
TEST(BeginEnvironment, PrefixesGiveNoErrors) {
  const std::u16string formulas[] = {
      u"\\begin{enumerate}\\item a \\item[b] c \\begin{itemize}\\item d\\end{itemize}\\end{enumerate}",
      u"\\begin{proof}[Idea] x \\end{proof}",
      u"\\begin{math}x+y\\end{math}",
      u"\\begin{empheq}[left={A=\\empheqlbrace}, box=\\fbox]{align}a&=b\\end{empheq}",
      u"\\begin{subequations}\\begin{align}a\\end{align}\\end{subequations}",
      u"\\begin{numcases}{f=}1&x\\end{numcases}",
      u"\\begin{minipage}[t]{3cm}text\\end{minipage}",
      u"\\href{http://a.b/c}{x}\\url{a\\_b}\\htmlId{i}{y}",
      u"x\\label{l}\\eqref{l}\\eqno (2)",
      u"\\newtagform{b}[\\textbf]{[}{]}\\usetagform{b}",
      u"\\begin{align}a\\eqno{(1)} x & b\\\\c\\leqno{[2]}\\end{align}",
      u"\\begin{empheq}[innerbox=\\fcolorbox{red}{yellow},left={L=\\empheqbiglbrace}]{alignat=2}a&b\\end{empheq}",
      u"\\begin{description}\\item[{]}] x \\begin{itemize}\\item[\\textbf{y}] z\\end{itemize}\\end{description}",
      u"\\text{\\begin{enumerate}\\item $x^2$\\end{enumerate}}",
      u"\\begin{subnumcases}{g(x)=}1 & if $x>0$\\\\0 & else\\end{subnumcases}",
      u"\\begin{ceqn}\\begin{align}a\\tag*{A}\\label{e}\\\\b\\notag\\end{align}\\end{ceqn}",
      u"\\setcounter{equation}{4}\\begin{multline}a\\\\b\\end{multline}\\eqref{e}",
      u"\\count3=7 \\dimen2=2pt \\toks4={ab}\\includegraphics[width=2cm]{p.png}",
      u"\\begin{tabular*}{5cm}{lc}a&b\\end{tabular*}\\begin{multlined}[t][5cm]a\\\\b\\end{multlined}",
  };
  for (const std::u16string& f : formulas) {
    // The upper bound is inclusive, so the finished formula is tested along with its prefixes.
    // Only errors count here; warnings are expected, for example from the \href and
    // \includegraphics formulas.
    for (size_t n = 1; n <= f.size(); ++n) {
      std::u16string prefix = f.substr(0, n);
      // Only the last character is looked at, so prefixes that end with a finished row break are
      // passed over as well; the next longer prefix covers the break.
      if (prefix.back() == u'\\') continue;  // a lone backslash is not yet a command
      ParseResult r = parseLatex(prefix);
      Strings errors;
      // The errors are turned into text so that a failure can show the first of them next to the
      // prefix that caused it.
      for (const Diagnostic* d : errorsOf(r)) errors.push_back(toUtf8(d->toString()));
      EXPECT_TRUE(errors.empty()) << toUtf8(prefix) << ": " << (errors.empty() ? "" : errors[0]);
    }
  }
}

// Every environment of the table, written out with its arguments and cut at every point.
TEST(BeginEnvironment, EveryEnvironmentCutAnywhereGivesNoError) {
  // Environments not listed here are written without an argument. One that needs an argument has
  // to be added, or its body would directly follow the name and be taken for the argument.
  const std::map<std::u16string, std::u16string> arguments = {
      {u"array", u"{cc}"},      {u"darray", u"{cc}"},        {u"subarray", u"{cc}"},
      {u"crampedsubarray", u"{cc}"}, {u"alignedat", u"{2}"}, {u"alignat", u"{2}"},
      {u"xalignat", u"{2}"},    {u"alignat*", u"{2}"},       {u"xalignat*", u"{2}"},
      {u"xxalignat", u"{2}"},   {u"spreadlines", u"{2pt}"},  {u"numcases", u"{f=}"},
      {u"subnumcases", u"{f=}"}, {u"tabular", u"{cc}"},      {u"tabular*", u"{5cm}{cc}"},
      {u"tabularx", u"{5cm}{cX}"}, {u"longtable", u"{cc}"},  {u"minipage", u"[t]{3cm}"},
      {u"empheq", u"[left=\\empheqlbrace]{align}"},          {u"pmatrix*", u"[r]"},
      {u"multlined", u"[t][4cm]"}, {u"medsize", u"[x]"}};
  // These environments don't take the default body of two rows with & between the cells: lists
  // want \item, a prooftree wants its own commands, and a diagram wants arrows. The other
  // environments share the default, which also puts a \tag and a \label in each cut formula.
  const std::map<std::u16string, std::u16string> bodies = {
      {u"itemize", u"\\item[x] a \\item b"},
      {u"enumerate", u"\\item a\\item b"},
      {u"description", u"\\item[t] a"},
      {u"proof", u"[T] a $x$ b"},
      {u"tikzcd", u"A \\arrow[r, \"f\"] & B"},
      {u"prooftree", u"\\AxiomC{a}\\UnaryInfC{b}"},
      {u"CD", u"A @>f>> B"},
      {u"math", u"a+b"}};
  for (const auto& [name, spec] : environmentTable()) {
    auto arg = arguments.find(name);
    auto body = bodies.find(name);
    // For array this builds \begin{array}{cc}, then the default body, then \end{array}. Since the
    // names come from the table itself, a new environment is tested without any change here,
    // provided that the default argument and body suit it.
    const std::u16string f = u"\\begin{" + name + u"}" + (arg == arguments.end() ? u"" : arg->second) +
                             (body == bodies.end() ? u"a & b \\tag{1}\\\\ c & d\\label{x}" : body->second) +
                             u"\\end{" + name + u"}";
    EXPECT_TRUE(errorsOf(parseLatex(f)).empty()) << toUtf8(f);
    // The bound is exclusive, unlike in the test above, because every prefix tried here must also
    // be reported as incomplete. The finished formula is checked for errors separately, before the
    // loop.
    for (size_t n = 1; n < f.size(); ++n) {
      const std::u16string prefix = f.substr(0, n);
      if (prefix.back() == u'\\') continue;
      ParseResult r = parseLatex(prefix);
      const auto errors = errorsOf(r);
      EXPECT_TRUE(errors.empty()) << toUtf8(prefix) << ": " << toUtf8(errors.empty() ? u"" : errors[0]->toString());
      // This holds up to the prefix that lacks only the last closing brace: an environment counts
      // as finished only once the name in its \end is closed.
      EXPECT_TRUE(r.incomplete()) << toUtf8(prefix);
    }
  }
}

// The layout reads what an environment means from the node, never its name: every way of making
// an array (environments, aliases, lists, plain commands, wrappers) must record it.
TEST(BeginEnvironment, NodeRecordsWhatItsEnvironmentMeans) {
  struct Case {
    const char16_t* src;
    ArrayEnv kind;
  };
  // The eqnarray inside subequations expects the kind of the inner environment, since the wrapper
  // hands back the inner array. The entries marked plain make sure that sharing an array kind with
  // a special environment is not enough to get its meaning.
  const std::vector<Case> cases = {
      {u"\\begin{smallmatrix}a&b\\end{smallmatrix}", ArrayEnv::smallMatrix},
      {u"\\begin{subarray}{c}a\\\\b\\end{subarray}", ArrayEnv::subarray},
      {u"\\begin{mmatrix}a\\end{mmatrix}", ArrayEnv::mediumMatrix},
      {u"\\bordermatrix{&1\\cr x&a}", ArrayEnv::borderMatrix},
      {u"\\begin{itemize}\\item a\\end{itemize}", ArrayEnv::list},
      {u"\\begin{enumerate}\\item a\\end{enumerate}", ArrayEnv::list},
      {u"\\begin{description}\\item[t] a\\end{description}", ArrayEnv::list},
      {u"\\begin{eqnarray}a&=&b\\end{eqnarray}", ArrayEnv::eqnarray},
      {u"\\begin{eqnarray*}a&=&b\\end{eqnarray*}", ArrayEnv::eqnarray},
      {u"\\begin{subequations}\\begin{eqnarray}a&=&b\\end{eqnarray}\\end{subequations}", ArrayEnv::eqnarray},
      {u"\\begin{matrix}a\\end{matrix}", ArrayEnv::plain},
      {u"\\begin{pmatrix}a\\end{pmatrix}", ArrayEnv::plain},
      {u"\\begin{longtable}{c}a\\end{longtable}", ArrayEnv::plain},
      {u"\\substack{a\\\\b}", ArrayEnv::plain},
      {u"\\matrix{a&b\\cr c&d}", ArrayEnv::plain},
  };
  for (const Case& c : cases) {
    ParseResult r = parseLatex(c.src);
    const auto* a = only<ArrayNode>(r);
    ASSERT_NE(a, nullptr) << toUtf8(c.src);
    EXPECT_EQ(a->envKind, c.kind) << toUtf8(c.src);
    // The kind can also be derived from the name by arrayEnvOf. Comparing both catches a
    // construction path that fills in env but forgets envKind, or sets one that disagrees with the
    // name.
    EXPECT_EQ(a->envKind, arrayEnvOf(a->env)) << toUtf8(c.src);
  }
  // medsize shrinks the array it wraps; other wrappers do not.
  for (const auto& [src, medium] : std::vector<std::pair<const char16_t*, bool>>{
           {u"\\begin{medsize}\\begin{pmatrix}a\\end{pmatrix}\\end{medsize}", true},
           {u"\\begin{subequations}\\begin{pmatrix}a\\end{pmatrix}\\end{subequations}", false}}) {
    ParseResult r = parseLatex(src);
    const auto* a = only<ArrayNode>(r);
    ASSERT_NE(a, nullptr) << toUtf8(src);
    EXPECT_EQ(a->mediumSize, medium) << toUtf8(src);
    // The name stays that of the inner array in both cases, so mediumSize is the only one of these
    // fields that tells that medsize was there.
    EXPECT_EQ(a->env, u"pmatrix");
  }
}

TEST(BeginEnvironment, WrapperReturnsTheInnerAlignment) {
  // The body holds nothing but one alignment, so no array is made for the wrapper. The inner array
  // becomes the result, and the wrapper is remembered only as its container.
  ParseResult r = parseLatex(u"\\begin{subequations}\\begin{align}a\\\\b\\end{align}\\end{subequations}");
  EXPECT_TRUE(r.diagnostics().empty());
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"align");
  EXPECT_EQ(a->container, u"subequations");
  EXPECT_EQ(a->rows.size(), 2u);
  // The span is widened from the inner alignment to the whole wrapper, so it runs from the first
  // \begin to the last \end.
  EXPECT_EQ(a->span, SourceSpan(0, static_cast<int>(r.source().text().size())));

  // Text beside the alignment: the wrapper's own array.
  ParseResult beside = parseLatex(u"\\begin{fleqn}x\\begin{align}a\\end{align}\\end{fleqn}");
  // With an x before the alignment the wrapper can't be replaced by the inner array without losing
  // the x, so it stays as an array of its own and has no container.
  const auto* w = only<ArrayNode>(beside);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->env, u"fleqn");
  EXPECT_FALSE(w->container.has_value());
}

TEST(BeginEnvironment, NumcasesPutsItsPrefixBeforeTheCases) {
  ParseResult r = parseLatex(u"\\begin{numcases}{f(x)=}1 & x>0\\end{numcases}");
  EXPECT_TRUE(r.diagnostics().empty());
  const auto& items = r.root().items;
  ASSERT_EQ(items.size(), 1u);
  const auto* row = items[0]->as<RowNode>();
  ASSERT_NE(row, nullptr);
  // The row only joins the prefix and the cases; it doesn't stand for a brace group in the source,
  // so it must not be marked as braced.
  EXPECT_FALSE(row->braced);
  ASSERT_EQ(row->items.size(), 6u);  // f ( x ) = and the cases
  const auto* cases = row->items.back()->as<ArrayNode>();
  ASSERT_NE(cases, nullptr);
  EXPECT_EQ(cases->env, u"numcases");
  EXPECT_EQ(cases->arrayKind, ArrayKind::cases);
  EXPECT_EQ(cases->left, u"{");
  ASSERT_EQ(cases->rows.size(), 1u);
  // No counter is set in this formula, so the row carries the mark that leaves its number to the
  // layout, and no computed tag.
  EXPECT_TRUE(cases->rows[0].numbered);
  ASSERT_EQ(cases->rows[0].cells.size(), 2u);
  const auto* second = cases->rows[0].cells[1]->as<RowNode>();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->items.size(), 1u);
  EXPECT_NE(second->items[0]->as<TextGroupNode>(), nullptr);  // the condition column is text
  // Read as math, x and > would be symbol nodes and this text would be empty, so the comparison
  // also proves that the whole condition went through the text reader.
  EXPECT_EQ(textOf(*second), "x>0");
  EXPECT_EQ(row->span, SourceSpan(0, static_cast<int>(r.source().text().size())));
}

TEST(BeginEnvironment, MathEnvironment) {
  ParseResult r = parseLatex(u"\\begin{math}x+y\\end{math}z");
  EXPECT_TRUE(r.diagnostics().empty());
  ASSERT_EQ(r.root().items.size(), 2u);
  const auto* row = r.root().items[0]->as<RowNode>();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->items.size(), 3u);
  // \begin{math} is 12 characters, x+y is 3 and \end{math} is 10, which puts the end at 25. The z
  // at offset 25 lies outside and is the second root node.
  EXPECT_EQ(row->span, SourceSpan(0, 25));

  ParseResult wrong = parseLatex(u"\\begin{math}x\\end{foo}");
  // The mismatched \end still closes the environment, so there is a single error that names both
  // ends, not a second one about an environment left open.
  ASSERT_EQ(errorsOf(wrong).size(), 1u);
  EXPECT_EQ(errorsOf(wrong)[0]->message, u"\\begin{math} ended by \\end{foo}");

  // \item ends the environment; the \end meant for it then stands alone.
  ParseResult item = parseLatex(u"\\begin{math}x\\item y\\end{math}");
  Strings codes = codesOf(item);
  // Only the first code is pinned down. The \end{math} left behind may add diagnostics of its own,
  // so the count is just a lower bound that makes the index below valid.
  ASSERT_GE(codes.size(), 1u);
  EXPECT_EQ(codes[0], "misplacedItem");
  EXPECT_EQ(toUtf8(item.diagnostics()[0].message), "\\item outside a list");

  ParseResult cut = parseLatex(u"\\begin{math}x");
  EXPECT_TRUE(cut.diagnostics().empty());
  EXPECT_TRUE(cut.incomplete());
}

TEST(BeginEnvironment, MinipageHasOneParagraphColumn) {
  struct Case {
    const char16_t* src;
    Dimension width;
  };
  // The second case has three optional arguments before the width: [2cm] must be skipped, and the
  // braced 2em taken. The third shows the fallback, where an empty width gives 10em instead of an
  // error.
  const Case cases[] = {{u"\\begin{minipage}{3cm}text\\end{minipage}", {3, LengthUnit::cm}},
                        {u"\\begin{minipage}[t][2cm][b]{2em}text\\end{minipage}", {2, LengthUnit::em}},
                        {u"\\begin{minipage}{}text\\end{minipage}", {10, LengthUnit::em}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.src));
    ParseResult r = parseLatex(c.src);
    const auto* a = only<ArrayNode>(r);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->env, u"minipage");
    EXPECT_EQ(a->arrayKind, ArrayKind::array);
    // The paragraph column stands at index 1, behind a spacer at index 0, so code that looks for
    // the width must not assume that the first entry is an alignment column.
    ASSERT_EQ(a->columnsGiven.size(), 3u);
    EXPECT_NE(dynamic_cast<const SpacerColumn*>(a->columnsGiven[0].get()), nullptr);
    const auto* p = dynamic_cast<const AlignColumn*>(a->columnsGiven[1].get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(cellText(*a, 0, 0), "text");
  }
  // The reader sees the paragraph column itself: a cell past it is a math cell.
  ParseResult past = parseLatex(u"\\begin{minipage}{2cm}a & b\\end{minipage}");
  const auto* a = only<ArrayNode>(past);
  ASSERT_NE(a, nullptr);
  // Only one paragraph column is declared, yet the extra cell is kept. The two checks below tell
  // the cells apart by their first node: a text group in the first, none in the second.
  ASSERT_EQ(a->rows.at(0).cells.size(), 2u);
  EXPECT_NE(a->rows[0].cells[0]->as<RowNode>()->items.at(0)->as<TextGroupNode>(), nullptr);
  EXPECT_EQ(a->rows[0].cells[1]->as<RowNode>()->items.at(0)->as<TextGroupNode>(), nullptr);
}

TEST(BeginEnvironment, TabularxReadsItsWidthBeforeTheColumns) {
  ParseResult r = parseLatex(u"\\begin{tabularx}{10cm}{lX}a & b\\end{tabularx}");
  // The streamed part is evaluated only when the check fails, that is, when the list has an entry,
  // so the index is valid whenever it is reached.
  EXPECT_TRUE(r.diagnostics().empty()) << diagnosticsOf(r)[0];
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"tabular");
  // The first group is the total width and must be consumed before {lX} is read as columns. Of the
  // 10cm for two columns, the X column comes out as a paragraph column of 5cm.
  EXPECT_EQ(columnsText(a->columnsGiven), u"lp{5cm}");  // the X column shares the width
  ASSERT_EQ(a->rows.size(), 1u);
  EXPECT_EQ(a->rows[0].cells.size(), 2u);
}

TEST(BeginEnvironment, StrayNoalign) {
  ParseResult r = parseLatex(u"\\noalign{\\hrule}x");
  ASSERT_EQ(errorsOf(r).size(), 1u);
  EXPECT_EQ(errorsOf(r)[0]->message, u"\\noalign is only allowed between the rows of an alignment");
  // The group after \noalign is swallowed with the command, so the rule inside it leaves no node.
  // What remains is the error node and the x, which is parsed as usual.
  ASSERT_EQ(r.root().items.size(), 2u);
  const auto* e = r.root().items[0]->as<ErrorNode>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->code, u"misplacedNoalign");
}

// ---- Equation numbers ----

TEST(Numbering, ParserCountsOnlyWhenTheFormulaUsesTheCounter) {
  // With no counter set and no \theequation defined, the parser leaves numbering to the layout.
  // That is the state which the rows marked "numbered" in the later tests depend on.
  LatexParser plain(u"x");
  EXPECT_FALSE(countsEquations(plain));

  LatexParser counted(u"\\setcounter{equation}{4}");
  // \setcounter takes effect while the formula is read, so the parser has to run before its state
  // can be asked.
  counted.parse();
  EXPECT_TRUE(countsEquations(counted));
  // The counter is stepped before it is printed: set to 4, it gives 5 now and 6 on the next call.
  // The second argument is only the source position and has no influence on the number.
  EXPECT_EQ(toUtf8(nextEquationTag(counted, 3)->body->items.at(0)->as<TextNode>()->text), "5");
  auto second = nextEquationTag(counted, 7);
  // A computed tag has no source text of its own, so its span is empty and sits at the position
  // passed in.
  EXPECT_EQ(second->span, SourceSpan(7, 7));
  EXPECT_FALSE(second->starred);
  EXPECT_EQ(toUtf8(second->body->items.at(0)->as<TextNode>()->text), "6");

  ParseOptions o;
  // Defining \theequation through the options is enough to turn on the parser's numbering, without
  // any parsing. The counter starts at zero, so the first tag reads A.1.
  o.macros[u"\\theequation"] = u"A.\\arabic{equation}";
  LatexParser own(u"x", o);
  EXPECT_TRUE(countsEquations(own));
  EXPECT_EQ(toUtf8(nextEquationTag(own, 0)->body->items.at(0)->as<TextNode>()->text), "A.1");

  // A definition kept inside a group is gone after it, and the parser's numbering with it.
  EXPECT_EQ(dumpOf(u"{\\renewcommand\\theequation{x}}\\begin{align}a\\end{align}"),
            "(row (row braced) (array env=\"align\" kind=\"aligned\" (tr numbered (row (sym text=\"a\" "
            "atom=\"ord\")))))");
  // The outer \def survives the group while the inner redefinition doesn't. The row therefore gets
  // a tag with y, not x, and isn't marked as numbered, unlike in the dump above.
  EXPECT_EQ(dumpOf(u"\\def\\theequation{y}{\\renewcommand\\theequation{x}}\\begin{align}a\\end{align}"),
            "(row (row braced) (array env=\"align\" kind=\"aligned\" (tr (row (sym text=\"a\" atom=\"ord\")) "
            "tag:(tag (row (text text=\"y\"))))))");
}

TEST(Numbering, AlignRows) {
  ParseResult counted = parseLatex(u"\\setcounter{equation}{4}\\begin{align}a\\\\b\\end{align}");
  EXPECT_TRUE(counted.diagnostics().empty());
  const ArrayNode* a = nullptr;
  // The formula starts with \setcounter, so the array is searched for among the root nodes instead
  // of being assumed to be the only one.
  for (const auto& n : counted.root().items)
    if (n->as<ArrayNode>()) a = n->as<ArrayNode>();
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->rows.size(), 2u);
  Strings tags;
  for (const ArrayRow& row : a->rows) {
    // A row has either a computed tag or the mark that asks the layout for a number, not both;
    // otherwise it could be numbered twice.
    EXPECT_FALSE(row.numbered);
    ASSERT_NE(row.tag, nullptr);
    tags.push_back(textOf(*row.tag));
  }
  EXPECT_EQ(tags, (Strings{"5", "6"}));

  // Three ways for a row to end up, side by side: the first is left for the layout to number,
  // \notag gives the second neither mark nor tag, and the third shows its own tag in place of a
  // number.
  ParseResult plain = parseLatex(u"\\begin{align}a\\\\b\\notag\\\\c\\tag{x}\\end{align}");
  const auto* p = only<ArrayNode>(plain);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->rows.size(), 3u);
  EXPECT_TRUE(p->rows[0].numbered);
  EXPECT_EQ(p->rows[0].tag, nullptr);
  EXPECT_FALSE(p->rows[1].numbered);
  EXPECT_FALSE(p->rows[2].numbered);
  ASSERT_NE(p->rows[2].tag, nullptr);
  EXPECT_EQ(textOf(*p->rows[2].tag), "x");
}

TEST(Numbering, MultlineNumbersItsLastRowOnly) {
  ParseResult r = parseLatex(u"\\begin{multline}a\\\\b\\\\c\\notag\\end{multline}");
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->rows.size(), 3u);
  EXPECT_FALSE(a->rows[0].numbered);
  EXPECT_FALSE(a->rows[1].numbered);
  // The last row keeps its number although it says \notag, which is where multline differs from
  // align above.
  EXPECT_TRUE(a->rows[2].numbered);

  ParseResult tagged = parseLatex(u"\\begin{multline}a\\\\b\\tag{t}\\end{multline}");
  const auto* t = only<ArrayNode>(tagged);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rows.size(), 2u);
  // An explicit tag on the last row does replace the number, so \tag works here even though \notag
  // doesn't.
  EXPECT_FALSE(t->rows[1].numbered);
  ASSERT_NE(t->rows[1].tag, nullptr);
}

TEST(Numbering, TagsOfTheFormula) {
  ParseResult two = parseLatex(u"x\\tag{1}\\tag{2}");
  EXPECT_EQ(codesOf(two), (Strings{"multipleTag"}));
  ASSERT_NE(two.tag(), nullptr);
  // The first tag wins; the second is reported and dropped.
  EXPECT_EQ(textOf(*two.tag()), "1");
  EXPECT_FALSE(two.tag()->starred);

  ParseResult star = parseLatex(u"x\\tag*{a}");
  ASSERT_NE(star.tag(), nullptr);
  EXPECT_TRUE(star.tag()->starred);
  EXPECT_FALSE(star.tag()->left);

  ParseResult leqno = parseLatex(u"x\\leqno (1)");
  ASSERT_NE(leqno.tag(), nullptr);
  // \leqno and \eqno give a starred tag, the form that is shown without added parentheses: the (1)
  // already brings its own. The command's other effect is the side, recorded in left.
  EXPECT_TRUE(leqno.tag()->starred);
  EXPECT_TRUE(leqno.tag()->left);
  // The tag begins at the command, offset 1, and takes in everything to the end: six characters of
  // \leqno, a space and (1), which makes 11. That material is taken out of the root row, so just
  // the x remains there.
  EXPECT_EQ(leqno.tag()->span, SourceSpan(1, 11));
  EXPECT_EQ(leqno.root().items.size(), 1u);

  ParseResult labels = parseLatex(u"x\\label{a}\\label{b}");
  EXPECT_EQ(codesOf(labels), (Strings{"multipleLabel"}));
  // Labels leave no node in the tree, neither the accepted one nor the repeated one.
  EXPECT_EQ(labels.root().items.size(), 1u);
}

TEST(Numbering, EqnoStopsAtTheEndOfTheCell) {
  ParseResult r = parseLatex(u"\\begin{align}a \\eqno{(1)} x & b\\\\c\\end{align}");
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->rows.size(), 2u);
  ASSERT_NE(a->rows[0].tag, nullptr);
  // The \eqno takes everything up to the & as its tag, including the x after the group. If it ran
  // on past the &, the second cell would be lost in the tag and only one would be counted.
  EXPECT_EQ(a->rows[0].cells.size(), 2u);
  EXPECT_TRUE(a->rows[0].tag->starred);
  EXPECT_EQ(a->rows[1].tag, nullptr);
}

TEST(Numbering, References) {
  ParseResult r = parseLatex(u"\\ref{ a }\\eqref{b}");
  ASSERT_EQ(r.root().items.size(), 2u);
  const auto* ref = r.root().items[0]->as<RefNode>();
  const auto* eq = r.root().items[1]->as<RefNode>();
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(eq, nullptr);
  // Spaces around the name are trimmed, so "\ref{ a }" and "\ref{a}" point to the same label.
  EXPECT_EQ(ref->name, u"a");
  EXPECT_FALSE(ref->eq);
  // The span covers only the four characters of the command, not its argument, so it can't be used
  // to find the label's name in the source.
  EXPECT_EQ(ref->span, SourceSpan(0, 4));
  EXPECT_EQ(eq->name, u"b");
  EXPECT_TRUE(eq->eq);
}

TEST(Numbering, TagForms) {
  ParseResult r = parseLatex(u"\\newtagform{b}[\\textbf]{[}{]}\\usetagform{b}x");
  EXPECT_TRUE(r.diagnostics().empty());
  ASSERT_NE(r.tagForm(), nullptr);
  EXPECT_EQ(r.tagForm()->font, u"\\textbf");
  EXPECT_EQ(textOf(*r.tagForm()->left), "[");
  EXPECT_EQ(textOf(*r.tagForm()->right), "]");

  ParseResult badFont = parseLatex(u"\\renewtagform{b}[\\huge]{(}{)}\\usetagform{b}");
  ASSERT_NE(badFont.tagForm(), nullptr);
  // A command that isn't accepted as a font is dropped alone; the form itself is still defined and
  // can be used.
  EXPECT_FALSE(badFont.tagForm()->font.has_value());

  ParseResult unknown = parseLatex(u"\\usetagform{none}");
  EXPECT_EQ(diagnosticsOf(unknown).size(), 1u);
  EXPECT_EQ(errorsOf(unknown).at(0)->message, u"Unknown tag form 'none'");
  // An unknown name leaves no form selected. Null is also what the built-in form looks like, as
  // the reset to "default" below shows.
  EXPECT_EQ(unknown.tagForm(), nullptr);

  ParseResult reset = parseLatex(u"\\newtagform{b}{(}{)}\\usetagform{b}\\usetagform{default}");
  EXPECT_TRUE(reset.diagnostics().empty());
  EXPECT_EQ(reset.tagForm(), nullptr);
}

// ---- Lists and proofs ----

TEST(Lists, LabelTexts) {
  struct Case {
    ListKind kind;
    long long n;
    int level;
    const char* label;
  };
  // Letters count in base 26 without a zero: 27 is 1*26+1 and gives aa, 52 is 1*26+26 and gives
  // az, 53 is 2*26+1 and gives BA. The numeral 1994 splits into m, cm, xc and iv. Level 4 looks
  // like level 0 again for numbers and bullets alike, and the count 0 leaves the letters empty but
  // keeps the parentheses.
  const Case cases[] = {
      {ListKind::number, 1, 0, "1."},          {ListKind::number, 1, 1, "(a)"},    {ListKind::number, 1, 2, "i."},
      {ListKind::number, 1, 3, "A."},          {ListKind::number, 1, 4, "1."},     {ListKind::number, 27, 1, "(aa)"},
      {ListKind::number, 52, 1, "(az)"},       {ListKind::number, 53, 3, "BA."},   {ListKind::number, 4, 2, "iv."},
      {ListKind::number, 1994, 2, "mcmxciv."}, {ListKind::number, 0, 1, "()"},     {ListKind::bullet, 3, 0, "\u2022"},
      {ListKind::bullet, 1, 1, "\u2013"},      {ListKind::bullet, 1, 2, "\u2217"}, {ListKind::bullet, 1, 3, "\u00B7"},
      {ListKind::bullet, 1, 4, "\u2022"},      {ListKind::description, 2, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(toUtf8(listLabel(c.kind, c.n, c.level)), c.label) << c.n << " at " << c.level;
  // Zero has no Roman form, so the result is empty. The z below is the last single letter before
  // the count moves on to two.
  EXPECT_EQ(romanLower(0), u"");
  EXPECT_EQ(alphaLower(26), u"z");
}

// The label texts down the first item of each nested level.
Strings nestedLabels(const ArrayNode* a) {
  // Each step reads the label in cell 0 of the first row, then looks in cell 1 for the first
  // nested array and goes down into it. The walk ends at a list without rows or an item without a
  // nested array.
  Strings out;
  while (a && !a->rows.empty()) {
    out.push_back(cellText(*a, 0, 0));
    const ArrayNode* next = nullptr;
    std::vector<const MathNode*> all;
    collect(*a->rows[0].cells.at(1), all);
    // The walk visits all descendants, so the search stops at the first array found; going on
    // would skip past levels and lose their labels.
    for (const MathNode* n : all)
      if (n != a && n->as<ArrayNode>()) {
        next = n->as<ArrayNode>();
        break;
      }
    a = next;
  }
  return out;
}

TEST(Lists, NestedLabels) {
  std::u16string src;
  // Five levels are one more than there are label styles, so the innermost list shows the styles
  // starting over with "1.".
  for (int i = 0; i < 5; ++i) src += u"\\begin{enumerate}\\item ";
  src += u"x";
  for (int i = 0; i < 5; ++i) src += u"\\end{enumerate}";
  ParseResult r = parseLatex(src);
  EXPECT_TRUE(r.diagnostics().empty());
  EXPECT_EQ(nestedLabels(only<ArrayNode>(r)), (Strings{"1.", "(a)", "i.", "A.", "1."}));

  // Item 27 of a second-level list.
  std::u16string many = u"\\begin{enumerate}\\item\\begin{enumerate}";
  // The labels are counted per list, so these 27 items run from (a) to (aa) whatever the outer
  // list has counted. The last one is row 26, because rows count from zero.
  for (int i = 0; i < 27; ++i) many += u"\\item x";
  many += u"\\end{enumerate}\\end{enumerate}";
  ParseResult deep = parseLatex(many);
  const auto* outer = only<ArrayNode>(deep);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->rows.size(), 1u);
  std::vector<const MathNode*> all;
  collect(*outer->rows[0].cells.at(1), all);
  const ArrayNode* inner = nullptr;
  for (const MathNode* n : all)
    if (!inner) inner = n->as<ArrayNode>();
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->rows.size(), 27u);
  EXPECT_EQ(cellText(*inner, 26, 0), "(aa)");

  std::u16string bullets;
  // The innermost item has no content at all, yet it must still give a row, or the fifth label
  // would be missing. The pointer passed on below refers into a temporary result, which lives
  // until the end of that full expression.
  for (int i = 0; i < 5; ++i) bullets += u"\\begin{itemize}\\item ";
  for (int i = 0; i < 5; ++i) bullets += u"\\end{itemize}";
  EXPECT_EQ(nestedLabels(only<ArrayNode>(parseLatex(bullets))),
            (Strings{"\u2022", "\u2013", "\u2217", "\u00B7", "\u2022"}));
}

TEST(Lists, ItemsAndPieces) {
  ParseResult r = parseLatex(
      u"\\begin{enumerate}lost \\item one \\item before \\begin{itemize}\\item in\\end{itemize} after"
      u"\\item \\begin{itemize}\\item only\\end{itemize}\\item[(x)] own\\end{enumerate}");
  EXPECT_TRUE(r.diagnostics().empty());
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"enumerate");
  EXPECT_EQ(a->arrayKind, ArrayKind::array);
  EXPECT_FALSE(a->incomplete);
  ASSERT_EQ(a->columnsGiven.size(), 2u);
  EXPECT_EQ(columnsText(a->columnsGiven), u"rl");
  // Four items make six rows, because the second is split around its nested list: "before", the
  // list and "after" each get a row, and only the first of them carries the label. The third item
  // starts with its list, so label and list share a row.
  ASSERT_EQ(a->rows.size(), 6u);
  Strings labels, texts;
  for (size_t i = 0; i < a->rows.size(); ++i) {
    EXPECT_EQ(a->rows[i].cells.size(), 2u);
    EXPECT_FALSE(a->rows[i].numbered);
    labels.push_back(cellText(*a, i, 0));
    texts.push_back(cellText(*a, i, 1));
  }
  EXPECT_EQ(labels, (Strings{"1.", "2.", "", "", "3.", "(x)"}));
  // Nesting counts lists of both kinds: an itemize inside an enumerate is already at level 1 and
  // gets the dash, not the round bullet. That dash is the label of the nested item, which is why
  // it stands directly before "in" and "only".
  EXPECT_EQ(texts, (Strings{"one", "before", "\u2013in", "after", "\u2013only", "own"}));
  // Text before the first \item belongs to no row and is dropped without a diagnostic.
  EXPECT_EQ(textOf(*a).find("lost"), std::string::npos);

  ParseResult none = parseLatex(u"\\begin{itemize}text\\end{itemize}");
  ASSERT_NE(only<ArrayNode>(none), nullptr);
  // Without any \item there is still an array, but it has no rows, so code that reads the first
  // row has to check first.
  EXPECT_TRUE(only<ArrayNode>(none)->rows.empty());
}

TEST(Lists, DescriptionLabelsAreBold) {
  ParseResult r = parseLatex(u"\\begin{description}\\item[Term] text \\item plain\\end{description}");
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->rows.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto* cell = a->rows[i].cells[0]->as<RowNode>();
    ASSERT_NE(cell, nullptr);
    // The second item has no label, yet its cell has the same shape: a bold font node around an
    // empty text group. Readers of this cell need no special case for it.
    const auto* font = cell->items.at(0)->as<FontNode>();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->font, u"textbf");
    EXPECT_NE(font->body->as<TextGroupNode>(), nullptr);
  }
  EXPECT_EQ(cellText(*a, 0, 0), "Term");
  EXPECT_EQ(cellText(*a, 1, 0), "");
}

TEST(Lists, EndsAndCuts) {
  ParseResult wrong = parseLatex(u"\\begin{itemize}\\item a\\end{enumerate}");
  ASSERT_EQ(errorsOf(wrong).size(), 1u);
  EXPECT_EQ(errorsOf(wrong)[0]->message, u"\\begin{itemize} ended by \\end{enumerate}");

  // One source stops in the item, the other within the name of the \end. A name that is still
  // growing must not be reported as a mismatch.
  for (const char16_t* src : {u"\\begin{itemize}\\item a", u"\\begin{itemize}\\item a\\end{item"}) {
    ParseResult cut = parseLatex(src);
    EXPECT_TRUE(cut.diagnostics().empty());
    EXPECT_TRUE(cut.incomplete());
    const auto* a = only<ArrayNode>(cut);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->incomplete);
    // The span reaches the end of the input, so the half-typed \end belongs to the list too.
    EXPECT_EQ(a->span.end, static_cast<int>(std::u16string(src).size()));
  }
}

TEST(Proofs, FinishedProofEndsWithTheBox) {
  ParseResult r = parseLatex(u"\\begin{proof} Clear. \\end{proof}");
  EXPECT_TRUE(r.diagnostics().empty());
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"proof");
  EXPECT_EQ(a->arrayKind, ArrayKind::gathered);
  ASSERT_EQ(a->rows.size(), 1u);
  ASSERT_EQ(a->rows[0].cells.size(), 1u);
  // The heading, the body and the end mark share one cell. The spaces around the body are trimmed,
  // and an em space separates it from the white square.
  EXPECT_EQ(textOf(*a), "Proof. Clear.\u2003\u25A1");
  std::vector<const MathNode*> all;
  collect(*a, all);
  bool italic = false;
  for (const MathNode* n : all)
    if (const auto* f = n->as<FontNode>(); f && f->font == u"textit") italic = textOf(*f) == "Proof";
  EXPECT_TRUE(italic);

  ParseResult titled = parseLatex(u"\\begin{proof}[Sketch] x\\end{proof}");
  // An optional title replaces the word "Proof", and the full stop is still added.
  EXPECT_EQ(textOf(*only<ArrayNode>(titled)), "Sketch. x\u2003\u25A1");

  ParseResult cut = parseLatex(u"\\begin{proof} x");
  EXPECT_TRUE(cut.diagnostics().empty());
  EXPECT_TRUE(cut.incomplete());
  // The box marks a finished proof, so it is missing while the \end is, although the heading is
  // already there.
  EXPECT_EQ(textOf(*only<ArrayNode>(cut)), "Proof. x");
  EXPECT_TRUE(only<ArrayNode>(cut)->incomplete);

  ParseResult wrong = parseLatex(u"\\begin{proof}x\\end{prof}");
  ASSERT_EQ(errorsOf(wrong).size(), 1u);
  EXPECT_EQ(errorsOf(wrong)[0]->message, u"\\begin{proof} ended by \\end{prof}");
}

// ---- empheq ----

TEST(Empheq, SideDelimiterAroundAlign) {
  ParseResult r = parseLatex(u"\\begin{empheq}[left=\\empheqlbrace]{align}a&=b\\\\c&=d\\end{empheq}");
  EXPECT_TRUE(r.diagnostics().empty());
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"align");
  EXPECT_EQ(a->arrayKind, ArrayKind::aligned);
  // The delimiter is stored on the align array itself, so no extra node wraps it. The side that
  // wasn't asked for stays unset, which differs from an empty delimiter.
  EXPECT_EQ(a->left, u"{");
  EXPECT_FALSE(a->right.has_value());
  EXPECT_EQ(a->rows.size(), 2u);
}

TEST(Empheq, InnerArgumentAfterEquals) {
  ParseResult r = parseLatex(u"\\begin{empheq}{alignat=2}a&b&c&d\\end{empheq}");
  EXPECT_TRUE(r.diagnostics().empty()) << diagnosticsOf(r)[0];
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  // The part before the = names the inner environment, and the part after it is that environment's
  // argument, as if \begin{alignat}{2} had been written. The closing \end still names empheq.
  EXPECT_EQ(a->env, u"alignat");
  ASSERT_EQ(a->rows.size(), 1u);
  EXPECT_EQ(a->rows[0].cells.size(), 4u);
}

TEST(Empheq, Boxes) {
  struct Case {
    const char16_t* option;
    std::set<std::u16string> notation;
    std::optional<LatexColor> bg, border;
  };
  const LatexColor red = *parseColor(u"red"), yellow = *parseColor(u"yellow");
  // \colorbox only paints a background and so has no notation. \fcolorbox takes the border color
  // first and the background second: red and yellow must not come out swapped.
  const Case cases[] = {{u"box=\\fbox", {u"box"}, {}, {}},
                        {u"box=\\ovalbox", {u"roundedbox"}, {}, {}},
                        {u"outerbox={\\colorbox{yellow}}", {}, yellow, {}},
                        {u"box={\\fcolorbox{red}{yellow}}", {u"box"}, yellow, red}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.option));
    ParseResult r = parseLatex(u"\\begin{empheq}[" + std::u16string(c.option) + u"]{align}a\\end{empheq}");
    EXPECT_TRUE(r.diagnostics().empty());
    const auto* e = only<EncloseNode>(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->notation, c.notation);
    EXPECT_EQ(e->bg, c.bg);
    EXPECT_EQ(e->border, c.border);
    // The box goes around the array, so the alignment is found in the body of the enclosing node,
    // not at the root.
    ASSERT_NE(e->body->as<ArrayNode>(), nullptr);
    EXPECT_EQ(e->body->as<ArrayNode>()->env, u"align");
  }
}

TEST(Empheq, InnerBoxAndSideMaterial) {
  ParseResult inner = parseLatex(u"\\begin{empheq}[innerbox=\\fbox,left=\\empheqlbrace]{align}a\\end{empheq}");
  const auto* lr = only<LeftRightNode>(inner);
  // The box lies between the delimiter and the alignment, so the brace can't be stored on the
  // array as in the plain case. A left-right pair is put around the box instead, with "." as the
  // empty right side.
  ASSERT_NE(lr, nullptr);
  EXPECT_EQ(lr->left, u"{");
  EXPECT_EQ(lr->right, u".");
  ASSERT_EQ(lr->body->items.size(), 1u);
  const auto* frame = lr->body->items[0]->as<EncloseNode>();
  ASSERT_NE(frame, nullptr);
  const auto* arr = frame->body->as<ArrayNode>();
  ASSERT_NE(arr, nullptr);
  // The brace has moved to the outer node; if the array kept it as well, it would be drawn twice.
  EXPECT_FALSE(arr->left.has_value());

  ParseResult side = parseLatex(u"\\begin{empheq}[left={A=,\\empheqlbrace}]{align}a\\end{empheq}");
  EXPECT_TRUE(side.diagnostics().empty());
  const auto* row = only<RowNode>(side);
  ASSERT_NE(row, nullptr);
  // The braces around the option's value protect its comma, so "A=,\empheqlbrace" is one value. It
  // is then split: the material before the delimiter goes into a row of its own, and the brace
  // goes onto the array.
  ASSERT_EQ(row->items.size(), 2u);
  // The material is math, so its symbols add no text; the count below is what shows that all three
  // are there.
  EXPECT_EQ(textOf(*row->items[0]), "");
  const auto* material = row->items[0]->as<RowNode>();
  ASSERT_NE(material, nullptr);
  EXPECT_FALSE(material->braced);
  EXPECT_EQ(material->items.size(), 3u);  // A = ,
  const auto* core = row->items[1]->as<ArrayNode>();
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->left, u"{");
}

TEST(Empheq, ListInsideIsUnknown) {
  ParseResult r = parseLatex(u"\\begin{empheq}{itemize}a\\end{empheq}");
  ASSERT_EQ(errorsOf(r).size(), 1u);
  // A list exists in the table, but it is not accepted as the inner environment. The result falls
  // back to a gathered array under the name empheq, so the formula still has something to show.
  EXPECT_EQ(errorsOf(r)[0]->message, u"Unknown environment 'itemize' in empheq");
  const auto* a = only<ArrayNode>(r);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->env, u"empheq");
  EXPECT_EQ(a->arrayKind, ArrayKind::gathered);
}

// ---- Links, attributes and pictures ----

TEST(Trust, LinksShowTheirContentOnly) {
  struct Case {
    const char16_t* src;
    const char* command;
    const char* text;
  };
  const Case cases[] = {{u"\\href{http://example.org/?a=1}{x}", "\\href", "x"},
                        {u"\\htmlId{main}{y}", "\\htmlId", "y"},
                        {u"\\htmlStyle{color: red}{y}", "\\htmlStyle", "y"},
                        {u"\\class{c}{y}", "\\class", "y"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.src));
    ParseResult r = parseLatex(c.src);
    ASSERT_EQ(r.diagnostics().size(), 1u);
    const Diagnostic& d = r.diagnostics()[0];
    EXPECT_EQ(d.code, u"untrusted");
    EXPECT_EQ(d.severity, Severity::warning);
    EXPECT_EQ(toUtf8(d.message), std::string(c.command) + " is not trusted; its content is shown without it");
    // The content sits in a braced row, as it would for a plain group, and neither the link target
    // nor the attribute value appears in the dump.
    EXPECT_EQ(dumpOf(r), "(row (row braced (sym text=\"" + std::string(c.text) + "\" atom=\"ord\")))");
  }
}

TEST(Trust, UrlShowsItsTextInTypewriter) {
  ParseResult r = parseLatex(u"\\url{a\\_b\\%c}");
  EXPECT_EQ(codesOf(r), (Strings{"untrusted"}));
  const auto* group = only<TextGroupNode>(r);
  ASSERT_NE(group, nullptr);
  const auto* font = group->body->items.at(0)->as<FontNode>();
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->font, u"texttt");
  EXPECT_EQ(textOf(*font), "a_b%c");

  ParseResult text = parseLatex(u"\\text{\\url{a}}");
  std::vector<const MathNode*> all;
  collect(text.root(), all);
  int groups = 0;
  for (const MathNode* n : all) groups += n->as<TextGroupNode>() != nullptr;
  // Inside \text the material is text already, so a second group would be one too many.
  EXPECT_EQ(groups, 1);  // only the one of \text
}

TEST(Trust, PicturesAreNeverOpened) {
  // A real file: whatever it holds must not reach the tree.
  const std::string path = ::testing::TempDir() + "kolvane_picture_probe.txt";
  {
    // The inner scope closes the stream before anything is parsed, so the content is really on
    // disk when the parser gets the path.
    std::ofstream f(path);
    f << "kolvane-probe-content";
  }
  const std::u16string paths[] = {u"/etc/passwd", toUtf16(path), u"http://example.org/p.png",
                                  u"/nonexistent/dir/x.png"};
  for (const std::u16string& target : paths) {
    for (const std::u16string& options : {std::u16string(), std::u16string(u"[width=2cm]")}) {
      SCOPED_TRACE(toUtf8(options + target));
      const std::u16string command = u"\\includegraphics" + options + u"{" + target + u"}";
      ParseResult r = parseLatex(command + u"  ");
      ASSERT_EQ(r.diagnostics().size(), 1u);
      EXPECT_EQ(r.diagnostics()[0].code, u"untrusted");
      EXPECT_EQ(r.diagnostics()[0].severity, Severity::warning);
      const auto* e = only<ErrorNode>(r);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->code, u"untrusted");
      // The two spaces written after the command are not part of raw, which holds exactly the
      // command with its options and its path.
      EXPECT_EQ(e->raw, command);
      std::vector<const MathNode*> all;
      collect(r.root(), all);
      for (const MathNode* n : all) EXPECT_NE(n->kind(), u"graphics");
      EXPECT_EQ(dumpOf(r).find("kolvane-probe-content"), std::string::npos);
    }
  }
  std::remove(path.c_str());
}


// ---- Numbering across rows and environments ----

// One row as text: "#" when left to the layout to number, "(text*)" for a tag (starred with *),
// "@name" for a label.
std::string rowSignature(const ArrayRow& row) {
  // The parts keep a fixed order: number mark, tag, label. A row numbered by the layout with the
  // label x gives "#@x", one with \tag*{A} gives "(A*)", and a row with none of these gives an
  // empty string.
  std::string out = row.numbered ? "#" : "";
  if (row.tag) out += "(" + textOf(*row.tag) + (row.tag->starred ? "*" : "") + ")";
  if (row.label) out += "@" + toUtf8(*row.label);
  return out;
}

const ArrayNode* lastArray(const ParseResult& r) {
  const ArrayNode* a = nullptr;
  // Only direct children of the root row are looked at, so an array nested in a cell is not found.
  // The result is null if there is none.
  for (const auto& n : r.root().items)
    if (n->as<ArrayNode>()) a = n->as<ArrayNode>();
  return a;
}

TEST(Numbering, RowsGetTagsLabelsAndNumbers) {
  struct Case {
    const char16_t* src;
    Strings rows;  // of the last array of the formula
    Strings codes;
  };
  // A repeated tag or label is dropped per row: the second \label{y} is reported and x stays,
  // while the next row accepts z. In the \theequation case the row with \tag{t} uses up no number,
  // so the rows around it read A.1 and A.2. Where subequations wraps an align, the counter set
  // outside still numbers the inner rows.
  const Case cases[] = {
      {u"\\begin{align}a\\tag*{A}\\\\b\\label{x}\\label{y}\\\\c\\label{z}\\end{align}",
       {"(A*)", "#@x", "#@z"},
       {"multipleLabel"}},
      {u"\\begin{align}a\\tag{1}\\tag{2}\\\\b\\tag{3}\\end{align}", {"(1)", "(3)"}, {"multipleTag"}},
      // An empty last row goes, unless the parser numbered it.
      {u"\\begin{align}a\\\\b\\\\\\end{align}", {"#", "#"}, {}},
      {u"\\setcounter{equation}{4}\\begin{align}a\\\\b\\\\\\end{align}", {"(5)", "(6)", "(7)"}, {}},
      // Unnumbered environments and \notag rows leave the counter alone.
      {u"\\setcounter{equation}{4}\\begin{align*}a\\end{align*}\\begin{align}b\\notag\\\\c\\end{align}",
       {"", "(5)"},
       {}},
      {u"\\renewcommand{\\theequation}{A.\\arabic{equation}}\\begin{gather}a\\\\b\\tag{t}\\\\c\\end{gather}",
       {"(A.1)", "(t)", "(A.2)"},
       {}},
      // multline: the last row only, whatever \notag says, and never a computed number.
      {u"\\begin{multline}a\\notag\\\\b\\notag\\end{multline}", {"", "#"}, {}},
      {u"\\setcounter{equation}{2}\\begin{multline}a\\\\b\\end{multline}", {"", "#"}, {}},
      {u"\\begin{equation}x\\label{e}\\end{equation}\\eqref{e}\\ref{nowhere}", {"#@e"}, {}},
      // The state pending before an environment is held apart from its rows.
      {u"\\label{out}\\begin{align}a\\label{in}\\end{align}", {"#@in"}, {}},
      {u"\\begin{align}\\tag{first}a\\\\b\\end{align}", {"(first)", "#"}, {}},
      {u"\\begin{align}a\\tag{1}&\\begin{equation*}c\\tag{q}\\end{equation*}\\\\d\\end{align}", {"(1)", "#"}, {}},
      {u"\\setcounter{equation}{0}\\begin{subequations}\\begin{align}a\\\\b\\end{align}\\end{subequations}",
       {"(1)", "(2)"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.src));
    ParseResult r = parseLatex(c.src);
    // The whole list of codes is compared, so a case with an empty list also asserts that nothing
    // was reported, such as for the \ref to a label that doesn't exist.
    EXPECT_EQ(codesOf(r), c.codes);
    const ArrayNode* a = lastArray(r);
    ASSERT_NE(a, nullptr);
    Strings rows;
    for (const ArrayRow& row : a->rows) rows.push_back(rowSignature(row));
    EXPECT_EQ(rows, c.rows);
  }

  // The inner environment keeps its own tag; one written before an environment stays the formula's.
  ParseResult nested = parseLatex(u"\\begin{align}a&\\begin{equation*}c\\tag{q}\\end{equation*}\\end{align}");
  std::vector<const MathNode*> all;
  collect(nested.root(), all);
  Strings inner;
  for (const MathNode* n : all)
    if (const auto* arr = n->as<ArrayNode>(); arr && arr->env == u"equation*")
      for (const ArrayRow& row : arr->rows) inner.push_back(rowSignature(row));
  EXPECT_EQ(inner, (Strings{"(q)"}));
  ParseResult before = parseLatex(u"\\tag{pre}\\begin{align}a\\end{align}");
  ASSERT_NE(before.tag(), nullptr);
  EXPECT_EQ(textOf(*before.tag()), "pre");
  // The tag written before the environment must not move into its first row, which keeps its own
  // number mark.
  EXPECT_EQ(rowSignature(lastArray(before)->rows.at(0)), "#");
}

// \eqno and \leqno while typing: a group still open at the end leaves the tag open too.
TEST(Numbering, EqnoCutInsideAGroup) {
  // In the third source the inner group is closed but the outer one isn't. Ending the tag at the
  // first closing brace would make it look finished.
  for (const char16_t* src : {u"x\\eqno{(1", u"\\begin{align}a\\leqno{[2", u"x\\eqno{{a}"}) {
    SCOPED_TRACE(toUtf8(src));
    ParseResult r = parseLatex(src);
    EXPECT_TRUE(r.diagnostics().empty()) << diagnosticsOf(r)[0];
    EXPECT_TRUE(r.incomplete());
  }
  ParseResult whole = parseLatex(u"x\\eqno{(1)}");
  EXPECT_TRUE(whole.diagnostics().empty());
  ASSERT_NE(whole.tag(), nullptr);
  EXPECT_TRUE(whole.tag()->starred);
  // The span includes both braces of the group: five characters of \eqno and five of {(1)},
  // starting at 1, end at 11.
  EXPECT_EQ(whole.tag()->span, SourceSpan(1, 11));
}

// The inner name of empheq cut off after "=": its argument is cut off too.
TEST(Empheq, InnerArgumentCutWhileTyping) {
  // The three cuts fall right after the =, within the argument, and within the name following an
  // option. The first two must not report a missing or a bad column count, nor the third an
  // unknown environment "al".
  for (const char16_t* src : {u"\\begin{empheq}{alignat=", u"\\begin{empheq}{alignat=2", u"\\begin{empheq}[box=\\fbox]{al"}) {
    SCOPED_TRACE(toUtf8(src));
    ParseResult r = parseLatex(src);
    EXPECT_TRUE(r.diagnostics().empty()) << diagnosticsOf(r)[0];
    EXPECT_TRUE(r.incomplete());
  }
}

#ifdef __linux__
// Watches a directory for any open or read of it or of a file in it while pictures naming them
// are parsed: the parser must not touch the file system at all.
TEST(Trust, PicturePathsAreNeverTouched) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time from sharing the directory, where one run's
  // file access would show up as an event in the other's watch.
  const fs::path dir = fs::path(::testing::TempDir()) / ("kolvane_picture_watch_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The file is written and closed before the watch starts, so the test's own access to it isn't
  // among the events.
  const fs::path file = dir / "picture.png";
  { std::ofstream(file) << "not a picture"; }
  // Without the non-blocking flag, reading the descriptor with no event waiting would hang, and
  // having no event is just the result hoped for.
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(fd, 0);
  // A watch on a directory reports these events for the directory itself and for the files in it,
  // so one watch covers both kinds of target. Closing after a plain read and attribute changes
  // count as access too.
  ASSERT_GE(::inotify_add_watch(fd, dir.c_str(), IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE | IN_ATTRIB), 0);
  char events[4096];
  // Reading takes waiting events out of the queue. Their content doesn't matter, only whether
  // anything arrived; with an empty queue the read fails and gives false.
  auto pending = [&] { return ::read(fd, events, sizeof events) > 0; };

  // The same file is named as a path and as a file URL, and the directory itself is tried as well.
  for (const std::string& target : {file.string(), dir.string(), "file://" + file.string()}) {
    const std::u16string t = toUtf16(target);
    for (const std::u16string& src :
         {u"\\includegraphics{" + t + u"}", u"\\includegraphics[width=2cm]{" + t + u"}",
          u"\\text{\\includegraphics{" + t + u"}}", u"\\href{" + t + u"}{x}\\url{" + t + u"}"}) {
      ParseResult r = parseLatex(src);
      EXPECT_EQ(codesOf(r).at(0), "untrusted");
    }
  }
  EXPECT_FALSE(pending()) << "a picture's file was opened or read";

  // The watch does see an open: the check above can fail.
  { std::ifstream probe(file); }
  // The probe above opens the file on purpose, and the event must arrive. Otherwise a watch that
  // doesn't work would let the earlier check pass for the wrong reason.
  EXPECT_TRUE(pending());
  ::close(fd);
  fs::remove_all(dir);
}
#endif

}  // namespace
}  // namespace kolvane
