#include "macros/expander.h"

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

const Token& MacroExpander::peekRaw() {
  if (!stack_.empty()) return stack_.back();
  Token t = lexer_.next();
  if (t.isEof()) {
    eofToken_ = std::move(t);
    return eofToken_;
  }
  stack_.push_back(std::move(t));
  return stack_.back();
}

Token MacroExpander::popRaw() {
  const Token& t = peekRaw();
  if (t.isEof()) {
    reachedEnd = true;
    return t;
  }
  Token out = std::move(stack_.back());
  stack_.pop_back();
  return out;
}

void MacroExpander::skipRawSpaces() {
  while (peekRaw().kind == TokenKind::space) stack_.pop_back();
}

void MacroExpander::pushAll(const std::vector<Token>& tokens) {
  for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) stack_.push_back(*it);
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
  while (peek().kind == TokenKind::space) stack_.pop_back();
}

bool MacroExpander::expandOnce() {
  if (!expandable(peekRaw())) return false;
  expandOnceNow();
  return true;
}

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
    copy.noexpand = true;
    push(std::move(copy));
    return;
  }
  if (auto* fn = dynamic_cast<const FunctionMacro*>(def)) {
    auto out = fn->function(*this, t);
    produce(static_cast<long long>(out.size()), t);
    pushAll(out);
    return;
  }
  auto* tm = dynamic_cast<const TokenMacro*>(def);
  if (!tm) return;
  std::vector<std::vector<Token>> args;
  int end = t.span.end;
  std::optional<int> cutOff;
  int remaining = tm->numArgs();
  if (tm->optionalDefault()) {
    auto opt = readOptionalArgument();
    if (opt) {
      if (opt->cutOff) cutOff = 0;
      end = std::max(end, opt->end);
      args.push_back(std::move(opt->tokens));
    } else {
      args.push_back(*tm->optionalDefault());
    }
    --remaining;
  }
  for (int i = 0; i < remaining; ++i) {
    MacroArgument a = readArgument();
    if (a.cutOff && !cutOff) cutOff = static_cast<int>(args.size());
    end = std::max(end, a.end);
    args.push_back(std::move(a.tokens));
  }
  const auto& body = tm->body();
  long long length = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i].isChar(u'#') && i + 1 < body.size() && body[i + 1].kind == TokenKind::character &&
        body[i + 1].text.size() == 1 && body[i + 1].text[0] >= u'1' && body[i + 1].text[0] <= u'9' &&
        static_cast<size_t>(body[i + 1].text[0] - u'0') <= args.size()) {
      length += static_cast<long long>(args[body[i + 1].text[0] - u'1'].size());
      ++i;
    } else {
      ++length;
    }
  }
  produce(length, t);
  pushAll(substitute(body, args, SourceSpan(t.span.start, end), cutOff));
}

std::vector<Token> MacroExpander::substitute(const std::vector<Token>& body,
                                             const std::vector<std::vector<Token>>& args, SourceSpan span,
                                             std::optional<int> cutOffArg) {
  std::vector<Token> out;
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
        if (cutOffArg && static_cast<size_t>(*cutOffArg) + 1 == k) break;
        continue;
      }
    }
    out.push_back(b.withSpan(span));
  }
  return out;
}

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
  if (t.isChar(u'}')) {
    int end = t.span.start;
    push(std::move(t));
    return {{}, end, false};
  }
  int end = t.span.end;
  return {{std::move(t)}, end, false};
}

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

}  // namespace kolvane
