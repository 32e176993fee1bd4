// Token access, nesting, groups and argument readers.
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

// Once `aborted` is set, or when this read hits a limit, callers see the end of the input, so
// loops that stop at the end still finish. The end token is stored in `endToken_` because the
// result is a reference and must outlive the call.
const Token& LatexParser::peek() {
  if (!aborted) {
    try {
      return x_->peek();
    } catch (const LimitExceeded& e) {
      abort(e);
    }
  }
  endToken_ = eofToken();
  return endToken_;
}

Token LatexParser::pop() {
  if (!aborted) {
    try {
      return x_->pop();
    } catch (const LimitExceeded& e) {
      abort(e);
    }
  }
  return eofToken();
}

void LatexParser::skipSpaces() {
  while (peek().kind == TokenKind::space) pop();
}

// The expander keeps its own copy of the mode, so a write to `mode` alone would leave the two out
// of step.
void LatexParser::setMode(Mode m) {
  mode = m;
  x_->mode = m;
}

void LatexParser::enter(const Token& t) {
  // The count goes up before the test, so a throw leaves the level counted; nestedOrNull calls
  // leave() on that path too. With maxNesting 100, the 101st open level throws.
  if (++nesting > options.maxNesting) {
    std::string n = std::to_string(options.maxNesting);
    throw LimitExceeded{u"maxNesting", u"Nesting deeper than " + std::u16string(n.begin(), n.end()) + u" levels",
                        t.span};
  }
}

// Runs `body` one level deeper and calls leave() once on each way out. A limit hit on the way
// becomes an ErrorNode with the limit's code and span; other exceptions pass through.
NodePtr LatexParser::nestedOrNull(const Token& t, const std::function<NodePtr()>& body) {
  try {
    enter(t);
    NodePtr r = body();
    leave();
    return r;
  } catch (const LimitExceeded& e) {
    if (!aborted) abort(e);
    limit.reset();
    leave();
    return std::make_unique<ErrorNode>(e.code, u"", e.span);
  } catch (...) {
    leave();
    throw;
  }
}

// Tells whether `t` belongs to whatever encloses the argument. A character marked noexpand is
// plain material here, even a brace or an ampersand.
bool LatexParser::stopsArgument(const Token& t) {
  if (t.kind == TokenKind::character) {
    if (t.noexpand) return false;
    return t.isChar(u'}') || t.isChar(u'&') || t.isChar(u'^') || t.isChar(u'_');
  }
  if (t.isControl()) {
    const std::u16string& c = t.text;
    return c == u"\\\\" || c == u"\\cr" || c == u"\\end" || c == u"\\right" || c == u"\\middle" ||
           c == u"\\endgroup";
  }
  return false;
}

NodePtr LatexParser::mathArgument(const Token& cmd) {
  skipSpaces();
  // A copy, since the reads below can replace the token that peek() refers to.
  Token t = peek();
  if (t.isEof()) {
    incomplete();
    return std::make_unique<IncompleteNode>(u"", SourceSpan(t.span.start, t.span.start));
  }
  // The stop token is only peeked at, so the enclosing row, group or script reader still finds it.
  // The error node has an empty span in front of it.
  if (stopsArgument(t)) {
    error(u"missingArgument", u"Expected an argument for " + cmd.text, t.span);
    return std::make_unique<ErrorNode>(u"missingArgument", u"", SourceSpan(t.span.start, t.span.start));
  }
  if (t.isChar(u'{')) return group();
  if (mode == Mode::text) {
    TextBuffer buf;
    if (textModeStep(t, buf)) {
      auto node = buf.take();
      // A text step that leaves nothing still counts as an argument, so an empty row is returned,
      // not null.
      if (!node || node->text.empty()) return std::make_unique<RowNode>(std::vector<NodePtr>{}, t.span);
      node->text = finishText(std::move(node->text));
      return node;
    }
  }
  NodePtr n = parseBase();
  if (!n) return std::make_unique<RowNode>(std::vector<NodePtr>{}, SourceSpan(t.span.start, t.span.start));
  return n;
}

NodePtr LatexParser::argumentIn(Mode m, const Token& cmd) {
  Mode saved = mode;
  setMode(m);
  // The destructor puts the old mode back after a normal return and also when a limit unwinds
  // through mathArgument.
  struct Restore {
    LatexParser& p;
    Mode m;
    ~Restore() { p.setMode(m); }
  } restore{*this, saved};
  return mathArgument(cmd);
}

// The next token must be the opening brace: it is popped unchecked. Definitions made inside are
// enclosed by beginGroup and endGroup. At the end of the input the row is marked incomplete and
// reaches to length().
NodePtr LatexParser::group() {
  Token open = pop();
  return nestedOrNull(open, [&]() -> NodePtr {
    macros.beginGroup();
    Stops s;
    s.untilBrace = true;
    RowResult r = parseRow(s, true);
    macros.endGroup();
    if (r.stop.isEof()) {
      incomplete();
      return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(open.span.start, length()), true, true);
    }
    Token close = pop();
    return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(open.span.start, close.span.end), true);
  });
}

// Returns null when no bracket follows, though the spaces before it are then already consumed.
RowPtr LatexParser::optionalArgument() {
  skipSpaces();
  if (!peek().isChar(u'[')) return nullptr;
  Token open = pop();
  NodePtr n = nestedOrNull(open, [&]() -> NodePtr {
    Stops s;
    s.bracket = true;
    RowResult r = parseRow(s);
    if (r.stop.isEof()) {
      incomplete();
      return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(open.span.start, length()), false, true);
    }
    Token close = pop();
    return std::make_unique<RowNode>(std::move(r.row->items), SourceSpan(open.span.start, close.span.end));
  });
  if (auto* row = n->as<RowNode>()) {
    // Ownership moves from the NodePtr to a RowPtr of the concrete type; without the release both
    // would delete the row.
    n.release();
    return RowPtr(row);
  }
  // A limit inside the brackets gives an ErrorNode; it is wrapped so that callers still get a row.
  // The span is read before the node is moved away.
  SourceSpan span = n->span;
  std::vector<NodePtr> items;
  items.push_back(std::move(n));
  return std::make_unique<RowNode>(std::move(items), span);
}

namespace {
bool isEndLike(const Token& t) {
  return t.isControl() && (t.text == u"\\\\" || t.text == u"\\end" || t.text == u"\\right" || t.text == u"\\cr");
}
}  // namespace

// Reads an argument as unexpanded text without its outer braces or brackets. An absent optional
// argument and an empty one both give "". `rawCut` is reset on each call, so a caller must test it
// before the next read.
std::u16string LatexParser::rawStringArg(bool optional) {
  rawCut = false;
  MacroExpander& x = expander();
  if (aborted) {
    rawCut = true;
    return u"";
  }
  x.skipRawSpaces();
  const Token& t = x.peekRaw();
  if (optional && !t.isChar(u'[')) return u"";
  if (t.isChar(u'{') || (optional && t.isChar(u'['))) {
    // Worked out before popRaw, because `t` refers to the token about to be removed.
    char16_t closer = t.isChar(u'{') ? u'}' : u']';
    x.popRaw();
    std::u16string out;
    int depth = 0;
    for (;;) {
      Token u = x.popRaw();
      if (u.isEof()) {
        rawCut = true;
        incomplete();
        return out;
      }
      if (u.kind == TokenKind::character) {
        if (u.isChar(u'{')) {
          ++depth;
        } else if (u.isChar(u'}')) {
          if (depth == 0 && closer == u'}') return out;
          // Depth keeps a bracket inside braces from closing the argument: [a{]}b] gives "a{]}b".
          --depth;
        } else if (u.isChar(u']') && depth == 0 && closer == u']') {
          return out;
        }
      }
      out += u.kind == TokenKind::space ? u" " : u.text;
    }
  }
  if (t.isEof()) {
    rawCut = true;
    incomplete();
    return u"";
  }
  bool refuse = (t.kind == TokenKind::character && (t.isChar(u'}') || t.isChar(u'&'))) || isEndLike(t);
  // Without braces a single token is the argument. A refused token stays in the input for the
  // reader it belongs to.
  if (!refuse) return x.popRaw().text;
  error(u"missingArgument", u"Expected an argument", t.span);
  return u"";
}

// Like rawStringArg but keeps the tokens, so they can be pushed back unchanged. It does not call
// incomplete(); the caller checks `rawCut`. With `optional` set and no bracket, a brace group or
// single token is still taken.
std::vector<Token> LatexParser::rawGroupTokens(bool optional) {
  rawCut = false;
  MacroExpander& x = expander();
  if (aborted) {
    rawCut = true;
    return {};
  }
  x.skipRawSpaces();
  const Token& t = x.peekRaw();
  bool brace = t.isChar(u'{'), bracket = optional && t.isChar(u'[');
  if (!brace && !bracket) {
    if (t.isEof()) {
      rawCut = true;
      return {};
    }
    return {x.popRaw()};
  }
  x.popRaw();
  std::vector<Token> out;
  int depth = 0;
  for (;;) {
    Token u = x.popRaw();
    if (u.isEof()) {
      rawCut = true;
      return out;
    }
    if (u.kind == TokenKind::character && !u.noexpand) {
      if (u.isChar(u'{')) {
        ++depth;
      } else if (u.isChar(u'}')) {
        if (depth == 0 && brace) return out;
        --depth;
      } else if (u.isChar(u']') && depth == 0 && bracket) {
        return out;
      }
    }
    out.push_back(std::move(u));
  }
}

std::u16string LatexParser::delimiter(const Token& cmd) {
  MacroExpander& x = expander();
  if (!aborted) {
    x.skipRawSpaces();
    const Token& t = x.peekRaw();
    // Tested on the raw token, before skipSpaces() and pop() go through expansion: an unknown word
    // that stops at the end of the text may still be growing, so it gives "." and no error.
    if (t.kind == TokenKind::controlWord && !delimiterText(t.text) && isPartialAtEnd(t)) {
      x.popRaw();
      incomplete();
      return u".";
    }
  }
  skipSpaces();
  Token u = pop();
  if (u.isEof()) {
    incomplete();
    return u".";
  }
  std::optional<std::u16string> d = delimiterText(u.text);
  if (!d && (u.isCommand(u"\\[") || u.isCommand(u"\\]"))) {
    d = u.text == u"\\[" ? u"[" : u"]";
    nonstrict(u"escapedBracket", u.text + u" is not a delimiter; read as " + *d, u.span);
  }
  if (d) {
    delimiterEnd = u.span.end;
    return *d;
  }
  if (u.isControl() && isPartialAtEnd(u)) {
    incomplete();
    return u".";
  }
  error(u"invalidDelimiter", u"Invalid delimiter '" + u.text + u"' after " + cmd.text, u.span);
  x.push(std::move(u));
  return u".";
}

}  // namespace kolvane
