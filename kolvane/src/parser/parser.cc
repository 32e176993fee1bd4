/*
 * Turns the source of a formula into a ParseResult holding a root row, a tag and diagnostics.
 * parseLatex builds a LatexParser and runs parse() inside guardedParse, which turns an escaping
 * exception into an error result. The constructor settles whether backslashes are doubled before
 * it creates the lexer and the expander. Problems in the input become diagnostics and nodes, and
 * reading goes on; a limit, or a & at the outermost level, sets aborted instead. After such a &
 * the whole input is read again by a second parser with alignedPass set.
 */
#include "kolvane/parser/parser.h"

#include "detail/arrays.h"

#include <exception>

#include "kolvane/macros/builtins.h"
#include "kolvane/macros/extensions/core.h"
#include "detail/tables.h"
#include "kolvane/source/utf.h"

namespace kolvane {

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

// The order matters: the macro layers and the user's macros go in first because the doubled test
// asks isDefined, and the lexer needs the outcome of that test.
LatexParser::LatexParser(std::u16string input, ParseOptions opts)
    : options(std::move(opts)), source(std::move(input)), macros(&builtinMacros()) {
  macros.setExtensions(&extensions::extensionMacros(options.extensions, options.physicsOptions));
  macros.setFallbacks(&fallbackLayer());
  for (const auto& [name, body] : options.macros) macros.set(name, TokenMacro::parse(body));
  looksDoubledTest(text(), [this](const std::u16string& n) { return isDefined(n); }, doubled);
  lexer_ = std::make_unique<Lexer>(text(), true, doubled.has_value());
  // These callbacks capture this, so the parser must stay at its address as long as the expander
  // lives.
  x_ = std::make_unique<MacroExpander>(
      *lexer_, macros, [this](const std::u16string& n) { return isDefined(n); },
      [this](const Diagnostic& d) { report(d); }, options.maxExpand, options.maxTokens);
}

LatexParser::~LatexParser() = default;

// Says yes when no run of backslashes has odd length and some run of exactly two is followed by a
// defined name of two or more letters. For \\frac{1}{2} the span is 0 to 6.
bool LatexParser::looksDoubledTest(const std::u16string& text,
                                   const std::function<bool(const std::u16string&)>& defined,
                                   std::optional<SourceSpan>& out) {
  out.reset();
  if (text.find(u"\\\\") == std::u16string::npos) return false;
  std::optional<SourceSpan> found;
  size_t i = 0, n = text.size();
  while (i < n) {
    if (text[i] != u'\\') {
      ++i;
      continue;
    }
    size_t run = i;
    while (i < n && text[i] == u'\\') ++i;
    size_t len = i - run;
    // A single odd run, such as a normal \frac, settles it even if a candidate was found earlier;
    // out is still empty then.
    if (len % 2 == 1) return false;
    if (len == 2 && !found) {
      size_t e = i;
      while (e < n && isAsciiLetter(text[e])) ++e;
      // One letter is not enough, because x\\y is more likely a line break followed by a variable.
      if (e - i >= 2 && defined(u"\\" + text.substr(i, e - i)))
        found = SourceSpan(static_cast<int>(run), static_cast<int>(e));
    }
  }
  out = found;
  return found.has_value();
}

// With a cap of 3, the fourth problem is replaced by the tooManyDiagnostics warning, and the fifth
// is dropped because the size is then past the cap.
void LatexParser::record(Diagnostic d) {
  if (diagnostics.size() < kMaxDiagnostics) {
    diagnostics.push_back(std::move(d));
  } else if (diagnostics.size() == kMaxDiagnostics) {
    const std::string n = std::to_string(kMaxDiagnostics);
    diagnostics.push_back({u"tooManyDiagnostics",
                           u"More than " + std::u16string(n.begin(), n.end()) + u" problems; the rest are not listed",
                           d.span, Severity::warning});
  }
}

void LatexParser::error(std::u16string code, std::u16string message, std::optional<SourceSpan> span) {
  record({std::move(code), std::move(message), span, Severity::error});
}

// Differs from error() only in severity; neither one stops the parse.
void LatexParser::nonstrict(std::u16string code, std::u16string message, std::optional<SourceSpan> span) {
  record({std::move(code), std::move(message), span, Severity::warning});
}

// Null nodes are dropped, which lets handlers return nullptr when they only change parser state.
void LatexParser::pushItem(std::vector<NodePtr>& items, NodePtr n) {
  if (!n) return;
  if (auto* e = n->as<ErrorNode>()) {
    // Once the limit is reached, an error that follows one with the same code in this row is
    // merged into it. Two stray braces at 4 to 5 and 5 to 6 become one node with raw }} and span 4
    // to 6. Other errors are still added.
    if (errorNodes >= kMaxErrorNodes && !items.empty() && items.back()) {
      auto* last = items.back()->as<ErrorNode>();
      if (last && last->code == e->code && last->span.end <= e->span.start) {
        last->raw += e->raw;
        last->span = last->span.cover(e->span);
        return;
      }
    }
    ++errorNodes;
  }
  items.push_back(std::move(n));
}

std::unique_ptr<ErrorNode> LatexParser::errorNode(std::u16string code, std::u16string message, const Token& t) {
  // code is passed as a copy here because the next line moves it into the node.
  error(code, std::move(message), t.span);
  return std::make_unique<ErrorNode>(std::move(code), t.text, t.span);
}

// Setting limit as well as aborted lets parse() tell this case from the aligned reparse, which
// sets aborted alone.
void LatexParser::abort(const LimitExceeded& e) {
  aborted = true;
  limit = e;
  // The limit that ended the parse is always listed, past the cap on diagnostics too.
  diagnostics.push_back({e.code, e.message, e.span, Severity::error});
}

// The atom that goes over the limit throws: with maxNodes at 1000, it is the 1001st.
void LatexParser::countAtom(const Token& t) {
  if (++nodes > options.maxNodes) {
    std::string n = std::to_string(options.maxNodes);
    throw LimitExceeded{u"maxNodes", u"Formula has more than " + std::u16string(n.begin(), n.end()) + u" nodes",
                        t.span};
  }
}

ParseResult LatexParser::parse() {
  macros.beginGroup();
  // The destructor closes the macro group on every way out, including an exception and the early
  // return for the second pass.
  struct GroupCloser {
    MacroTable& t;
    ~GroupCloser() { t.endGroup(); }
  } closer{macros};
  if (doubled)
    nonstrict(u"doubledBackslashes", u"Every backslash is doubled (\\frac); read as single backslashes", *doubled);
  RowPtr root = alignedPass ? alignedRoot() : parseRow(Stops{}).row;
  // What was read before the limit is kept, and an error node at the limit's span is added at the
  // end of the row.
  if (limit) {
    auto items = std::move(root->items);
    items.push_back(std::make_unique<ErrorNode>(limit->code, u"", limit->span));
    root = std::make_unique<RowNode>(std::move(items), root->span);
  }
  // The first pass is thrown away with its diagnostics and macro definitions, as the second parser
  // starts again from the input and options. alignedPass keeps misplaced() from asking for another
  // pass, so this happens at most once.
  if (reparseAligned) {
    LatexParser second(source.input(), options);
    second.alignedPass = true;
    return second.parse();
  }
  // root and tag are moved out, so parse() is meant to be called once per parser.
  return ParseResult(source, std::move(root), std::move(tag), tagForm, diagnostics, isIncomplete);
}

RowPtr LatexParser::alignedRoot() {
  nonstrict(u"implicitAlignment",
            u"& outside an environment: the formula is laid out as \\begin{aligned}\u2026\\end{aligned}",
            SourceSpan(0, length()));
  // This \begin does not occur in the source, so it gets an empty span at 0. No \end is made to
  // match it; untilEnd is set instead.
  Token begin(TokenKind::controlWord, u"\\begin", {0, 0});
  NodePtr node = nestedOrNull(begin, [&] {
    ArrayOptions o;
    o.untilEnd = true;
    return arrayNode(*this, begin, u"aligned", ArrayKind::aligned, o);
  });
  std::vector<NodePtr> items;
  // Without a node the root is an empty row, never null.
  if (node) items.push_back(std::move(node));
  return std::make_unique<RowNode>(std::move(items), SourceSpan(0, length()));
}

// took tells the caller whether the token was consumed; the returned pointer alone does not. A
// \par in nested math is consumed yet gives null, while a null with took false leaves the token in
// the input.
NodePtr LatexParser::misplaced(const Token& t, const Stops& s, bool& took) {
  took = false;
  if (t.kind == TokenKind::character) {
    if (t.noexpand) return nullptr;
    if (t.isChar(u'}')) {
      Token tok = pop();
      took = true;
      return errorNode(u"extraBrace", u"Unmatched }", tok);
    }
    if (t.isChar(u'&')) {
      // Only a & at the outermost level of math with no stops leads to the aligned layout, as in a
      // &= b. The token is not popped, since this pass is given up.
      if (mode == Mode::math && nesting == 0 && !alignedPass && s.none()) {
        reparseAligned = true;
        aborted = true;
        return nullptr;
      }
      Token tok = pop();
      took = true;
      return errorNode(u"misplacedAlignment", u"& is only allowed inside an array or aligned environment", tok);
    }
    if (t.isChar(u'$') && mode == Mode::math) {
      // Copied and not popped, because dollarInMath does the pop itself.
      Token tok = t;
      took = true;
      return dollarInMath(tok);
    }
    return nullptr;
  }
  if (!t.isControl()) return nullptr;
  const std::u16string& name = t.text;
  // This has to come before the error branches for the same names, so that a command still being
  // typed at the end of input is marked incomplete and not reported as an error.
  if ((name == u"\\cr" || name == u"\\tabularnewline" || name == u"\\end" || name == u"\\right" ||
       name == u"\\middle" || name == u"\\endgroup" || name == u"\\)") &&
      isPartialAtEnd(t)) {
    Token tok = pop();
    took = true;
    incomplete();
    return std::make_unique<IncompleteNode>(tok.text, tok.span);
  }
  if (name == u"\\par") {
    Token tok = pop();
    took = true;
    if (mode == Mode::math) {
      nonstrict(u"paragraphInMath", u"An empty line (\\par) ends a paragraph, not allowed in math", tok.span);
      // Math at the outermost level gets a line break here; deeper down the \par leaves only the
      // warning.
      if (nesting == 0 && s.none()) {
        auto n = std::make_unique<LineBreakNode>(tok.span);
        return n;
      }
      return nullptr;
    }
    if (vboxDepth > 0) return std::make_unique<LineBreakNode>(tok.span);
    return nullptr;
  }
  if (name == u"\\]") {
    Token tok = pop();
    took = true;
    return errorNode(u"unmatchedBracket", u"\\] without \\[", tok);
  }
  if (name == u"\\\\" || name == u"\\newline") {
    Token tok = pop();
    took = true;
    std::optional<Dimension> gap;
    // \newline takes no gap, so a bracket after it stays in the input as content.
    if (name == u"\\\\") gap = optionalGap();
    // Otherwise the next line of text would start with the spaces typed after the break.
    if (mode == Mode::text) expander().skipRawSpaces();
    auto n = std::make_unique<LineBreakNode>(tok.span);
    n->gap = gap;
    return n;
  }
  if (name == u"\\cr" || name == u"\\tabularnewline") {
    Token tok = pop();
    took = true;
    return errorNode(u"misplacedCr", tok.text + u" is only allowed inside an environment", tok);
  }
  if (name == u"\\end") {
    Token tok = pop();
    took = true;
    // The environment name is consumed too, or its letters would show up as content after the
    // error.
    std::u16string env = rawStringArg();
    return errorNode(u"unexpectedEnd", u"\\end{" + env + u"} without a matching \\begin", tok);
  }
  if (name == u"\\right" || name == u"\\middle") {
    Token tok = pop();
    took = true;
    // The delimiter is read and dropped, so the parenthesis of a stray \right) does not remain as
    // an atom.
    delimiter(tok);
    if (name == u"\\right") return errorNode(u"unmatchedRight", u"\\right without \\left", tok);
    return errorNode(u"unmatchedMiddle", u"\\middle without \\left", tok);
  }
  if (name == u"\\endgroup") {
    Token tok = pop();
    took = true;
    return errorNode(u"unmatchedEndgroup", u"\\endgroup without \\begingroup", tok);
  }
  if (name == u"\\)") {
    Token tok = pop();
    took = true;
    return errorNode(u"unmatchedParen", u"\\) without \\(", tok);
  }
  return nullptr;
}

// Reads up to the next $ and keeps the contents in place with a warning. A $$ pair also wraps them
// in display style.
NodePtr LatexParser::dollarInMath(const Token& first) {
  return nestedOrNull(first, [&]() -> NodePtr {
    pop();
    bool isDouble = false;
    if (!aborted && expander().peekRaw().isChar(u'$')) {
      expander().popRaw();
      isDouble = true;
    }
    Stops s;
    s.closer = u"$";
    RowResult r = parseRow(s);
    if (r.stop.isChar(u'$')) {
      Token close = pop();
      int end = close.span.end;
      // The second closing $ is optional: $$x$ is accepted and then ends at its single $.
      if (isDouble && !aborted && expander().peekRaw().isChar(u'$')) end = expander().popRaw().span.end;
      nonstrict(u"mathShiftInMath", std::u16string(isDouble ? u"$$" : u"$") + u" inside math does nothing here",
                first.span);
      SourceSpan span(first.span.start, end);
      auto row = std::make_unique<RowNode>(std::move(r.row->items), span);
      if (!isDouble) return row;
      auto style = std::make_unique<StyleNode>(span);
      style->style = MathStyle::display;
      style->body = std::move(row);
      return style;
    }
    // No closing $ was found, so the error points at the opening one, and the row read so far is
    // kept.
    error(u"misplacedDollar", u"$ cannot appear inside math; use \\$ for a dollar sign", first.span);
    return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(first.span.start, r.row->span.end));
  });
}

namespace {

// Needs only the input text and no parser, since building or running the parser may be what
// failed. One error node and one diagnostic cover the whole input.
ParseResult faultResult(const std::u16string& input, const std::u16string& message) {
  SourceText src(input);
  std::vector<NodePtr> items;
  items.push_back(std::make_unique<ErrorNode>(u"internalError", u"", SourceSpan(0, src.length())));
  auto root = std::make_unique<RowNode>(std::move(items), SourceSpan(0, src.length()));
  std::vector<Diagnostic> d{{u"internalError", message, SourceSpan(0, src.length()), Severity::error}};
  // src is moved last, after its length has been used for the spans above.
  return ParseResult(std::move(src), std::move(root), nullptr, nullptr, std::move(d), false);
}

}  // namespace

// The order of the handlers matters: bad_alloc derives from std::exception and would be caught by
// the general one if it came second.
ParseResult guardedParse(const std::u16string& input, const std::function<ParseResult()>& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return faultResult(input, u"The formula could not be read: out of memory");
  } catch (const std::exception& e) {
    return faultResult(input, u"The formula could not be read: " + toUtf16(e.what()));
  } catch (...) {
    return faultResult(input, u"The formula could not be read");
  }
}

ParseResult parseLatex(const std::u16string& input) { return parseLatex(input, ParseOptions{}); }

// The parser is built inside the callback, so an exception from its constructor is caught as well.
ParseResult parseLatex(const std::u16string& input, const ParseOptions& options) {
  return guardedParse(input, [&] {
    LatexParser p(input, options);
    return p.parse();
  });
}

}  // namespace kolvane
