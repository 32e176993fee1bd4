#pragma once

// One parse of a formula: recursive descent over the expander's tokens. The command handlers
// work on the same object, so the state and the token, argument, nesting and diagnostic
// operations they use are public. A LatexParser is used once: construct, then parse().

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kolvane/ast/diagnostic.h"
#include "kolvane/ast/nodes.h"
#include "kolvane/macros/expander.h"
#include "kolvane/macros/macro.h"
#include "kolvane/ast/options.h"
#include "kolvane/parser/result.h"
#include "kolvane/source/source_text.h"

namespace kolvane {

// Stop set of one row.
struct Stops {
  bool untilBrace = false;
  bool cells = false;
  bool delims = false;
  bool bracket = false;
  bool group = false;
  std::optional<std::u16string> closer;  // "$", "\\)" or "\\]"
  std::optional<std::u16string> stop;    // any character token with this text
  bool list = false;
  // Rows of aligned environments: \intertext ends the row, as it does after a cell's material.
  bool intertext = false;

  Stops withRight() const {
    Stops s = *this;
    s.delims = true;
    return s;
  }
  bool none() const {
    return !untilBrace && !cells && !delims && !bracket && !group && !closer && !stop && !list && !intertext;
  }
};

struct RowResult {
  RowPtr row;
  Token stop;
};

// Collects text-mode characters of one row.
struct TextBuffer {
  std::u16string buffer;
  std::optional<SourceSpan> span;
  void add(std::u16string_view text, SourceSpan s) {
    buffer += text;
    span = span ? span->cover(s) : s;
  }
  std::unique_ptr<TextNode> take();
};

using Wrapper = std::function<NodePtr(RowPtr rest)>;

class LatexParser {
 public:
  explicit LatexParser(std::u16string input, ParseOptions options = {});
  ~LatexParser();
  LatexParser(const LatexParser&) = delete;
  LatexParser& operator=(const LatexParser&) = delete;

  // Runs the parse; call once. Throws only on internal faults (parseLatex catches those).
  ParseResult parse();

  // --- State (shared with the command handlers) ---
  ParseOptions options;
  SourceText source;
  MacroTable macros;
  std::optional<SourceSpan> doubled;
  bool reparseAligned = false;
  bool alignedPass = false;
  int vboxDepth = 0;
  std::vector<Diagnostic> diagnostics;
  Mode mode = Mode::math;
  int nesting = 0;
  // Switches open at the formula's top level: the lines they reach stay lines.
  int topSwitches = 0;
  int nodes = 0;
  int errorNodes = 0;
  bool aborted = false;
  std::optional<LimitExceeded> limit;
  std::unique_ptr<TagNode> tag;
  std::optional<std::u16string> label;
  std::shared_ptr<const TagForm> tagForm;
  bool notag = false;
  bool ligatures = true;
  int listDepth = 0;
  Stops stops;
  bool rawCut = false;
  bool isIncomplete = false;
  int delimiterEnd = 0;

  const std::u16string& text() const { return source.text(); }
  int length() const { return source.length(); }
  MacroExpander& expander() { return *x_; }

  // --- Diagnostics and recovery ---
  void error(std::u16string code, std::u16string message, std::optional<SourceSpan> span);
  void nonstrict(std::u16string code, std::u16string message, std::optional<SourceSpan> span);
  std::unique_ptr<ErrorNode> errorNode(std::u16string code, std::u16string message, const Token& t);
  void abort(const LimitExceeded& e);
  void report(const Diagnostic& d) { record(Diagnostic(d)); }
  // At most this many diagnostics per formula, then one that says the rest are left out; past
  // this many error nodes, a run of errors of one kind in a row becomes one node.
  static constexpr size_t kMaxDiagnostics = 100;
  static constexpr int kMaxErrorNodes = 100;
  NodePtr misplaced(const Token& t, const Stops& s, bool& took);
  NodePtr dollarInMath(const Token& t);
  void countAtom(const Token& t);
  void record(Diagnostic d);
  // Appends a row item; past the error node limit an error joins the error just before it.
  void pushItem(std::vector<NodePtr>& items, NodePtr n);

  // --- Tokens and nesting ---
  Token eofToken() const { return Token::endOfInput(length()); }
  const Token& peek();
  Token pop();
  void skipSpaces();
  void enter(const Token& t);
  void leave() { --nesting; }
  NodePtr nestedOrNull(const Token& t, const std::function<NodePtr()>& body);
  void setMode(Mode m);

  // --- Rows and atoms ---
  RowResult parseRow(const Stops& s, bool braced = false);
  static bool stopsRow(const Token& t, const Stops& s);
  NodePtr parseAtom();
  NodePtr parseBase();
  NodePtr scriptArg(const Token& op);
  static RowPtr joinRows(NodePtr node, RowPtr row);
  static SourceSpan coverNodes(const std::vector<NodePtr>& nodes, int offset);

  // --- Arguments ---
  NodePtr mathArgument(const Token& cmd);
  NodePtr argumentIn(Mode m, const Token& cmd);
  RowPtr optionalArgument();
  NodePtr group();
  static bool stopsArgument(const Token& t);
  std::u16string rawStringArg(bool optional = false);
  std::vector<Token> rawGroupTokens(bool optional = false);
  std::u16string delimiter(const Token& cmd);

  // --- Commands ---
  NodePtr command(const Token& t);
  NodePtr character(const Token& t);
  NodePtr verb(const Token& t);
  NodePtr symbolNode(const Token& t, const std::u16string& text, AtomType atom, bool variant);
  NodePtr namedOperator(const Token& t, std::u16string_view word, bool limits);
  bool isDefined(const std::u16string& name) const;
  static std::optional<std::u16string> suggestCommand(const std::u16string& name,
                                                      const std::vector<std::u16string>& candidates);
  static int distance(std::u16string_view a, std::u16string_view b, int bound);
  // Every command name the parser knows, in the order that settles suggestion ties.
  static const std::vector<std::u16string>& allCommandNames();
  // The fallback package macros for the names the parser has no meaning of its own for.
  static const MacroMap& fallbackLayer();
  bool typedAtEnd(const Token& t) const;
  bool isPartialAtEnd(const Token& t) const;
  void incomplete() { isIncomplete = true; }
  static std::u16string protect(std::u16string_view text);
  void setTag(std::unique_ptr<TagNode> t);
  void setLabel(std::u16string text, SourceSpan span);
  struct Numbering {
    std::unique_ptr<TagNode> tag;
    std::optional<std::u16string> label;
    bool notag;
  };
  Numbering takeNumbering();

  // --- Text mode ---
  bool textModeStep(const Token& t, TextBuffer& buf);
  std::vector<NodePtr> mergeText(std::vector<NodePtr> items);
  Wrapper beginSwitch(const Token& t);
  NodePtr mathIsland(const Token& open);
  NodePtr textBody(const Token& cmd, std::optional<std::u16string> name = std::nullopt);
  NodePtr textArgument(const Token& t) { return argumentIn(Mode::text, t); }
  std::unique_ptr<TextNode> composeTextAccent(const Token& cmd, const MathNode* arg);
  NodePtr combiningAccent(const Token& t);
  static std::u16string applyLigatures(std::u16string_view text);
  std::u16string finishText(std::u16string text) const;

  // --- Value arguments ---
  std::optional<Dimension> lengthArg(const Token& cmd, bool optional = false);
  std::optional<Dimension> sizeArg(const Token& cmd, bool optional = false);
  std::optional<Dimension> optionalGap();
  std::optional<Dimension> dimensionOf(std::u16string_view text, const Token& cmd);
  Dimension clampSize(Dimension d, const Token* cmd = nullptr);
  std::optional<double> factor(std::u16string_view text, const Token& cmd);
  std::optional<LatexColor> colorArg(const Token& cmd, std::u16string model = u"");

  // Per-parse state of a command group (equation numbers, pending diagram arrows, ...): one
  // default-constructed object per type, made on first use.
  template <class T>
  T& state() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

  static bool looksDoubledTest(const std::u16string& text, const std::function<bool(const std::u16string&)>& defined,
                               std::optional<SourceSpan>& out);

 private:
  RowPtr alignedRoot();
  void parseSwitchedRest(const Token& sw, const Stops& s, Token& stopOut, std::vector<NodePtr>& out);

  Token endToken_;
  std::unique_ptr<Lexer> lexer_;
  std::unique_ptr<MacroExpander> x_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// The span from a token's start to the larger of its end and `end`.
inline SourceSpan spanFrom(const Token& t, int end) { return {t.span.start, std::max(t.span.end, end)}; }

// The engine's entries. Never throw: any fault becomes an error diagnostic and an ErrorNode root.
ParseResult parseLatex(const std::u16string& source);
ParseResult parseLatex(const std::u16string& source, const ParseOptions& options);
// Runs a parse and turns any exception into an "internalError" diagnostic and an ErrorNode root.
ParseResult guardedParse(const std::u16string& source, const std::function<ParseResult()>& run);

}  // namespace kolvane
