/*
 * Expands macros on one stack whose back is the next token to read. The lexer is asked for a token
 * when the stack is empty, and macro results are pushed back, so they are scanned again. The raw
 * readers take tokens as they stand and collect macro arguments; peek, pop and skipSpaces first
 * expand what is in front. expandTokens runs a separate list on the same stack above floor_, which
 * then acts as the end of input. Running totals of expansions and produced tokens end a runaway
 * definition with LimitExceeded.
 */
#include "kolvane/macros/expander.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <string>

namespace kolvane {

namespace {
std::u16string num(long long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

MacroExpander::MacroExpander(Lexer& lexer, MacroTable& table, IsDefined isDefined, Report report, int maxExpand,
                             int maxTokens)
    : lexer_(lexer),
      table_(table),
      isDefined_(std::move(isDefined)),
      report_(std::move(report)),
      maxExpand_(maxExpand),
      maxTokens_(maxTokens) {}

// The reference points at the stack's back or at eofToken_, so it must not be used after a later
// push or pop. The end token is not put on the stack.
const Token& MacroExpander::peekRaw() {
  if (!stack_.empty() && !atFloor()) return stack_.back();
  // Inside expandTokens the lexer is left alone, so a macro short of arguments sees the end of its
  // list instead of pulling in later input.
  if (floor_) {
    eofToken_ = Token::endOfInput(lexer_.position());
    return eofToken_;
  }
  Token t = lexer_.next();
  if (t.isEof()) {
    eofToken_ = std::move(t);
    return eofToken_;
  }
  stack_.push_back(std::move(t));
  return stack_.back();
}

// Peeking at the end leaves reachedEnd as it is; taking a token there sets it.
Token MacroExpander::popRaw() {
  const Token& t = peekRaw();
  if (t.isEof()) {
    reachedEnd = true;
    return t;
  }
  Token out = std::move(stack_.back());
  popTop();
  return out;
}

// lowWater_ is the smallest stack size since bracketAnswers_ was filled, so an entry below it
// still describes an untouched token. Removals must go through here to keep that true.
void MacroExpander::popTop() {
  stack_.pop_back();
  if (stack_.size() < lowWater_) lowWater_ = stack_.size();
}

// Tells whether the "[" in front meets a "]" before a "|" outside braces, then puts back what it
// read. "[a{]}b]" gives true, as the first "]" is inside braces; "[a|b]" gives false. Answers for
// later "[" tokens are kept, so a row of them need not be rescanned one by one.
bool MacroExpander::bracketClosesAhead() {
  const bool memoUsable = !floor_ && !stack_.empty() && stack_.back().isChar(u'[');
  if (memoUsable) {
    const size_t top = stack_.size() - 1;
    if (top < lowWater_) {
      auto it = std::lower_bound(bracketAnswers_.begin(), bracketAnswers_.end(), std::pair<size_t, bool>{top, false});
      if (it != bracketAnswers_.end() && it->first == top) return it->second;
    }
  }
  // seen[0] is the "[" itself; the scan stops at the first "]" or "|" at its depth.
  std::vector<Token> seen;
  seen.push_back(popRaw());
  int depth = 0;
  bool answer = false;
  bool atEnd = false;
  for (;;) {
    Token t = popRaw();
    if (t.isEof()) {
      atEnd = true;
      break;
    }
    seen.push_back(std::move(t));
    const Token& c = seen.back();
    if (c.kind != TokenKind::character) continue;
    if (c.isChar(u'{')) ++depth;
    else if (c.isChar(u'}')) --depth;
    else if (depth == 0 && c.isChar(u'|')) break;
    else if (depth == 0 && c.isChar(u']')) {
      answer = true;
      break;
    }
  }
  const size_t n = seen.size();
  pushAll(std::move(seen));
  if (!memoUsable) return answer;

  // Every other "[" passed: the nearest "]" or "|" after it at its own depth decides; past the
  // scan's end nothing is known unless the scan ran into the end of the input.
  bracketAnswers_.clear();
  // Set after the tokens are back, as the scan's own pops lowered it.
  lowWater_ = stack_.size();
  const size_t base = stack_.size() - n;  // seen[i] sits at index base + n - 1 - i
  std::vector<int> depthAt(n);
  int d = 0;
  for (size_t i = 0; i < n; ++i) {
    depthAt[i] = d;
    const Token& t = stack_[base + n - 1 - i];
    if (t.isChar(u'{')) ++d;
    else if (t.isChar(u'}')) --d;
  }
  std::unordered_map<int, bool> nearest;  // depth -> whether the nearest decider there is "]"
  // Going backwards, `nearest` holds for a depth the first decider after position i. For "[a[b]"
  // the "]" at 4 sets depth 0 to true, and the "[" at 2 takes that answer. Index 0 is left out, as
  // `answer` covers it.
  for (size_t i = n; i-- > 1;) {
    const Token& t = stack_[base + n - 1 - i];
    if (t.isChar(u']') || t.isChar(u'|')) {
      nearest[depthAt[i]] = t.isChar(u']');
    } else if (t.isChar(u'[')) {
      auto it = nearest.find(depthAt[i]);
      if (it != nearest.end()) bracketAnswers_.emplace_back(base + n - 1 - i, it->second);
      else if (atEnd) bracketAnswers_.emplace_back(base + n - 1 - i, false);
    }
  }
  // Filled from the deepest stack index up, so already sorted.
  return answer;
}

void MacroExpander::skipRawSpaces() {
  while (peekRaw().kind == TokenKind::space) popTop();
}

// Inserted in reverse so that the first token of the list ends up on top and is read first.
void MacroExpander::pushAll(const std::vector<Token>& tokens) {
  stack_.insert(stack_.end(), tokens.rbegin(), tokens.rend());
}

void MacroExpander::pushAll(std::vector<Token>&& tokens) {
  stack_.insert(stack_.end(), std::make_move_iterator(tokens.rbegin()), std::make_move_iterator(tokens.rend()));
}

bool MacroExpander::expandable(const Token& t) const {
  if (t.noexpand) return false;
  if (!t.isControl() && !t.isChar(u'~')) return false;
  return table_.lookup(t.text) != nullptr;
}

const Token& MacroExpander::peek() {
  while (expandable(peekRaw())) expandOnceNow();
  return peekRaw();
}

Token MacroExpander::pop() {
  peek();
  return popRaw();
}

void MacroExpander::skipSpaces() {
  while (peek().kind == TokenKind::space) popTop();
}

bool MacroExpander::expandOnce() {
  if (!expandable(peekRaw())) return false;
  expandOnceNow();
  return true;
}

// The total runs across macros, so many small results reach the limit too.
void MacroExpander::produce(long long count, const Token& t) {
  produced_ += count;
  if (produced_ > maxTokens_)
    throw LimitExceeded{u"maxTokens",
                        u"Macro expansion produced more than " + num(maxTokens_) +
                            u" tokens; the input may contain a runaway definition",
                        t.span};
}

void MacroExpander::expandOnceNow() {
  Token t = popRaw();
  const MacroDefinition* def = table_.lookup(t.text);
  if (!def) {
    push(std::move(t));
    return;
  }
  if (++expansions_ > maxExpand_)
    throw LimitExceeded{u"maxExpand",
                        u"Too many macro expansions (limit " + num(maxExpand_) +
                            u"); the input may contain an infinite loop",
                        t.span};
  if (auto* let = dynamic_cast<const LetMacro*>(def)) {
    produce(1, t);
    Token copy = let->token.withSpan(t.span);
    // The copy must not expand: if the target's name has been defined as a macro since the \let,
    // this name still gives the plain token.
    copy.noexpand = true;
    push(std::move(copy));
    return;
  }
  if (auto* fn = dynamic_cast<const FunctionMacro*>(def)) {
    auto out = fn->function(*this, t);
    produce(static_cast<long long>(out.size()), t);
    pushAll(std::move(out));
    return;
  }
  auto* tm = dynamic_cast<const TokenMacro*>(def);
  if (!tm) return;
  pushAll(expandTokenMacro(*tm, t));
}

std::vector<Token> MacroExpander::expandTokenMacro(const TokenMacro& tm, const Token& t) {
  std::vector<std::vector<Token>> args;
  int end = t.span.end;
  std::optional<int> cutOff;
  auto add = [&](MacroArgument a) {
    // Zero-based index of the first argument cut off by the end of input; args.size() is read
    // before the push below, so it names this argument.
    if (a.cutOff && !cutOff) cutOff = static_cast<int>(args.size());
    end = std::max(end, a.end);
    args.push_back(std::move(a.tokens));
  };
  if (const auto& delims = tm.delimiters()) {
    // Text before #1 must follow the name exactly. On a mismatch the name is dropped, while
    // matchDelimiter has put the tokens after it back.
    if (!delims->empty() && !matchDelimiter((*delims)[0])) {
      report(Diagnostic{u"macroDelimiterMismatch", u"Use of " + t.text + u" doesn't match its definition", t.span,
                        Severity::error});
      return {};
    }
    for (int i = 1; i <= tm.numArgs(); ++i) {
      if (static_cast<size_t>(i) < delims->size() && !(*delims)[i].empty())
        add(readDelimitedArgument((*delims)[i]));
      else
        add(readArgument());
    }
  } else {
    int remaining = tm.numArgs();
    if (tm.optionalDefault()) {
      auto opt = readOptionalArgument();
      if (opt) {
        if (opt->cutOff) cutOff = 0;
        end = std::max(end, opt->end);
        args.push_back(std::move(opt->tokens));
      } else {
        args.push_back(*tm.optionalDefault());
      }
      --remaining;
    }
    for (int i = 0; i < remaining; ++i) add(readArgument());
  }
  const auto& body = tm.body();
  // Counted before substitution, so a body that repeats a long argument hits the limit before the
  // large result is built.
  produce(substitutedLength(body, args), t);
  return substitute(body, args, SourceSpan(t.span.start, end), cutOff);
}

namespace {
// A parameter number 1..9 after "#", or 0.
size_t paramIndex(const Token& n) {
  if (n.kind == TokenKind::character && n.text.size() == 1 && n.text[0] >= u'1' && n.text[0] <= u'9')
    return n.text[0] - u'0';
  return 0;
}
}  // namespace

long long MacroExpander::substitutedLength(const std::vector<Token>& body,
                                           const std::vector<std::vector<Token>>& args) {
  long long length = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    size_t k = body[i].isChar(u'#') && i + 1 < body.size() ? paramIndex(body[i + 1]) : 0;
    if (k && k <= args.size()) {
      length += static_cast<long long>(args[k - 1].size());
      ++i;
    } else {
      ++length;
    }
  }
  return length;
}

// Body tokens take the span of the whole call; argument tokens keep their own, so a message about
// one points to where it was written. "##" yields one "#": "##1" becomes "#1", ready for an inner
// \def. A parameter number beyond the arguments yields nothing.
std::vector<Token> MacroExpander::substitute(const std::vector<Token>& body,
                                             const std::vector<std::vector<Token>>& args, SourceSpan span,
                                             std::optional<int> cutOffArg) {
  std::vector<Token> out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const Token& b = body[i];
    if (b.isChar(u'#') && i + 1 < body.size()) {
      const Token& n = body[i + 1];
      if (n.isChar(u'#')) {
        out.push_back(n.withSpan(span));
        ++i;
        continue;
      }
      if (n.kind == TokenKind::character && n.text.size() == 1 && n.text[0] >= u'1' && n.text[0] <= u'9') {
        size_t k = n.text[0] - u'0';
        if (k <= args.size()) out.insert(out.end(), args[k - 1].begin(), args[k - 1].end());
        ++i;
        // The rest of the body is left out after the cut argument. With body "(#1)" and input
        // ending inside #1, the result has "(" and the tokens read but no ")".
        if (cutOffArg && static_cast<size_t>(*cutOffArg) + 1 == k) break;
        continue;
      }
    }
    out.push_back(b.withSpan(span));
  }
  return out;
}

// The caller has taken the opening brace, hence depth 1. The matching "}" is consumed but not
// stored; if the input ends first, the tokens so far come back with cutOff set.
MacroArgument MacroExpander::readBalanced() {
  MacroArgument a;
  int depth = 1;
  for (;;) {
    Token t = popRaw();
    if (t.isEof()) {
      a.end = t.span.end;
      a.cutOff = true;
      return a;
    }
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}') && --depth == 0) {
      a.end = t.span.end;
      return a;
    }
    a.tokens.push_back(std::move(t));
  }
}

MacroArgument MacroExpander::readArgument() {
  skipRawSpaces();
  Token t = popRaw();
  if (t.isEof()) return {{}, t.span.end, true};
  if (t.isChar(u'{')) return readBalanced();
  // A "}" belongs to the enclosing group, so it goes back and the argument is empty. In {\a} a
  // macro with one parameter thus does not swallow the group's end.
  if (t.isChar(u'}')) {
    int end = t.span.start;
    push(std::move(t));
    return {{}, end, false};
  }
  int end = t.span.end;
  return {{std::move(t)}, end, false};
}

// Spaces are skipped even if no "[" follows, and they are not put back. A "]" inside braces does
// not end the argument: [a{]}b] gives a{]}b.
std::optional<MacroArgument> MacroExpander::readOptionalArgument() {
  skipRawSpaces();
  if (!peekRaw().isChar(u'[')) return std::nullopt;
  popRaw();
  MacroArgument a;
  int depth = 0;
  for (;;) {
    Token t = popRaw();
    if (t.isEof()) {
      a.end = t.span.end;
      a.cutOff = true;
      return a;
    }
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (t.isChar(u']') && depth == 0) {
      a.end = t.span.end;
      return a;
    }
    a.tokens.push_back(std::move(t));
  }
}

std::vector<Token> MacroExpander::expandTokens(const std::vector<Token>& tokens) {
  auto savedFloor = floor_;
  bool savedEnd = reachedEnd;
  // Runs on an exception as well. reachedEnd is restored because reaching the end of this list is
  // not reaching the end of the input.
  struct Restore {
    MacroExpander& x;
    std::optional<int> f;
    bool e;
    ~Restore() {
      x.floor_ = f;
      x.reachedEnd = e;
    }
  } restore{*this, savedFloor, savedEnd};
  // Set before the push so that the whole list lies above it and what was on the stack stays out
  // of reach.
  floor_ = static_cast<int>(stack_.size());
  pushAll(tokens);
  std::vector<Token> out;
  while (static_cast<int>(stack_.size()) > *floor_) {
    if (expandable(stack_.back())) {
      expandOnceNow();
    } else {
      out.push_back(std::move(stack_.back()));
      popTop();
    }
  }
  return out;
}

// Accepts \name or {\name}. "~" passes bare but not in braces, where its tokens are consumed
// although no name is returned.
std::optional<Token> MacroExpander::readMacroName() {
  skipRawSpaces();
  const Token& p = peekRaw();
  if (p.isControl() || p.isChar(u'~')) return popRaw();
  if (!p.isChar(u'{')) return std::nullopt;
  popRaw();
  skipRawSpaces();
  Token name = popRaw();
  skipRawSpaces();
  if (peekRaw().isChar(u'}')) popRaw();
  if (name.isControl()) return name;
  return std::nullopt;
}

// All or nothing: on a mismatch the tokens taken are pushed back last first, restoring their
// order. An empty delimiter matches without taking a token.
bool MacroExpander::matchDelimiter(const std::vector<Token>& delimiter) {
  std::vector<Token> taken;
  for (const Token& d : delimiter) {
    const Token& p = peekRaw();
    if (p.isEof() || p.kind != d.kind || p.text != d.text) {
      for (auto it = taken.rbegin(); it != taken.rend(); ++it) push(std::move(*it));
      return false;
    }
    taken.push_back(popRaw());
  }
  return true;
}

// Relies on the caller's check that the list begins with "{" and ends with "}". In {a}{b} the
// depth returns to 0 at index 2, before the last token, so the outer braces are not a pair.
bool MacroExpander::isOneGroup(const std::vector<Token>& tokens) {
  int depth = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].isChar(u'{')) ++depth;
    else if (tokens[i].isChar(u'}') && --depth == 0 && i + 1 != tokens.size()) return false;
  }
  return true;
}

MacroArgument MacroExpander::readDelimitedArgument(const std::vector<Token>& delimiter) {
  MacroArgument a;
  int depth = 0;
  for (;;) {
    // The delimiter is tried before a token is taken, so an argument may be empty, and at depth 0
    // alone, so braces hide it. With "," as delimiter, "{a,b}," gives "a,b": one outer pair of
    // braces is removed.
    if (depth == 0 && matchDelimiter(delimiter)) {
      auto& ts = a.tokens;
      if (ts.size() >= 2 && ts.front().isChar(u'{') && ts.back().isChar(u'}') && isOneGroup(ts)) {
        a.end = ts.back().span.end;
        ts.erase(ts.end() - 1);
        ts.erase(ts.begin());
      } else {
        a.end = ts.empty() ? lastOffset() : ts.back().span.end;
      }
      return a;
    }
    Token t = popRaw();
    if (t.isEof()) {
      a.end = t.span.end;
      a.cutOff = true;
      return a;
    }
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    a.tokens.push_back(std::move(t));
  }
}

}  // namespace kolvane
