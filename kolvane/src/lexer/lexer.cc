/*
 * Cuts UTF-16 source into tokens with a single forward position. Each call of next first drops
 * comments, then decides by the current character between a blank run, a backslash command and a
 * plain character cluster. Spans are offsets into the source as given, so skipped comments and
 * blanks leave gaps or widen a span. The helpers move the same position, except graphemeEnd, which
 * just computes an end.
 */
#include "kolvane/lexer/lexer.h"

#include "kolvane/source/grapheme.h"

namespace kolvane {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

}  // namespace

std::u16string toString(TokenKind k) {
  switch (k) {
    case TokenKind::character: return u"TokenKind.character";
    case TokenKind::controlWord: return u"TokenKind.controlWord";
    case TokenKind::controlSymbol: return u"TokenKind.controlSymbol";
    case TokenKind::space: return u"TokenKind.space";
    case TokenKind::verb: return u"TokenKind.verb";
    case TokenKind::eof: return u"TokenKind.eof";
  }
  return u"";
}

Lexer::Lexer(std::u16string source, bool detectParagraphs, bool doubledBackslashes)
    : src_(std::move(source)), detectParagraphs_(detectParagraphs), doubled_(doubledBackslashes) {}

bool Lexer::isSpecial(char16_t c) {
  switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'#': case u'$': case u'%': case u'&':
    case u'\\': case u'^': case u'_': case u'{': case u'}': case u'~':
      return true;
    default:
      return false;
  }
}

// A comment takes its line feed and the blanks that open the next line with it. The loop then
// handles a next line that is a comment too. Without a line feed the comment runs to the end of
// the source.
void Lexer::skipComments() {
  while (pos_ < src_.size() && src_[pos_] == u'%') {
    size_t lf = src_.find(u'\n', pos_);
    if (lf == std::u16string::npos) {
      pos_ = src_.size();
      return;
    }
    pos_ = lf + 1;
    while (pos_ < src_.size() && (src_[pos_] == u' ' || src_[pos_] == u'\t')) ++pos_;
  }
}

size_t Lexer::graphemeEnd(size_t p) const {
  char16_t c = src_[p];
  if (isSpecial(c)) return p + 1;
  // Shortcut for an ASCII character with no combining mark after it: those marks begin at U+0300,
  // so a smaller next unit cannot extend the cluster.
  if (c < 128 && (p + 1 >= src_.size() || src_[p + 1] < 0x300)) return p + 1;
  size_t len = graphemeClusterLength(std::u16string_view(src_).substr(p), 64);
  // At least one unit is taken, so the lexer moves on even when no cluster is found.
  if (len == 0) len = 1;
  for (size_t i = p + 1; i < p + len; ++i)
    if (isSpecial(src_[i])) return i;
  return p + len;
}

// Expects the position just after \verb. The delimiter is a whole cluster, so an accented one must
// close in the same form. The token text keeps the command and both delimiters; without a closing
// one it takes the rest of the source and is marked incomplete.
Token Lexer::verbatim(size_t start) {
  if (pos_ < src_.size() && src_[pos_] == u'*') ++pos_;
  if (pos_ >= src_.size()) {
    pos_ = src_.size();
    return Token(TokenKind::verb, src_.substr(start), {static_cast<int>(start), static_cast<int>(pos_)}, false, true);
  }
  size_t delimEnd = graphemeEnd(pos_);
  std::u16string delim = src_.substr(pos_, delimEnd - pos_);
  size_t close = src_.find(delim, delimEnd);
  if (close == std::u16string::npos) {
    pos_ = src_.size();
    return Token(TokenKind::verb, src_.substr(start), {static_cast<int>(start), static_cast<int>(pos_)}, false, true);
  }
  pos_ = close + delim.size();
  return Token(TokenKind::verb, src_.substr(start, pos_ - start), {static_cast<int>(start), static_cast<int>(pos_)});
}

Token Lexer::next() {
  skipComments();
  const size_t n = src_.size();
  if (pos_ >= n) return Token::endOfInput(static_cast<int>(n));
  const size_t start = pos_;
  const int s = static_cast<int>(start);
  char16_t c = src_[pos_];
  if (isBlank(c)) {
    int lineFeeds = 0;
    while (pos_ < n) {
      char16_t d = src_[pos_];
      if (d == u'%') {
        skipComments();
        // Line feeds on both sides of a comment do not add up: a, line feed, comment line, blank
        // line gives a space, as the comment has taken its own line feed.
        lineFeeds = 0;
        continue;
      }
      if (!isBlank(d)) break;
      if (d == u'\n') ++lineFeeds;
      ++pos_;
    }
    SourceSpan span(s, static_cast<int>(pos_));
    if (detectParagraphs_ && lineFeeds >= 2) return Token(TokenKind::controlWord, u"\\par", span);
    return Token(TokenKind::space, u" ", span);
  }
  if (c == u'\\') {
    ++pos_;
    if (doubled_ && pos_ < n && src_[pos_] == u'\\') ++pos_;
    if (pos_ >= n) return Token(TokenKind::controlWord, u"\\", {s, static_cast<int>(n)});
    char16_t d = src_[pos_];
    if (isLetter(d)) {
      size_t nameStart = pos_;
      while (pos_ < n && isLetter(src_[pos_])) ++pos_;
      std::u16string text = u"\\" + src_.substr(nameStart, pos_ - nameStart);
      if (text == u"\\verb") return verbatim(start);
      // The span ends with the name, although the blanks and comments after it are skipped. Line
      // feeds skipped here are not counted, so a blank line after \alpha yields no \par.
      size_t nameEnd = pos_;
      while (pos_ < n) {
        if (src_[pos_] == u'%') {
          skipComments();
          continue;
        }
        if (!isBlank(src_[pos_])) break;
        ++pos_;
      }
      return Token(TokenKind::controlWord, std::move(text), {s, static_cast<int>(nameEnd)});
    }
    if (doubled_ && d == u'\\' && pos_ + 1 < n && src_[pos_ + 1] == u'\\') {
      pos_ += 2;
      return Token(TokenKind::controlSymbol, u"\\\\", {s, static_cast<int>(pos_)});
    }
    if (isBlank(d)) {
      // A control space swallows the blanks after it but at most one line feed, so a second one is
      // left for the next token.
      auto skipNoLf = [&] {
        while (pos_ < n && (src_[pos_] == u' ' || src_[pos_] == u'\t' || src_[pos_] == u'\r')) ++pos_;
      };
      skipNoLf();
      if (pos_ < n && src_[pos_] == u'\n') ++pos_;
      skipNoLf();
      return Token(TokenKind::controlSymbol, u"\\ ", {s, static_cast<int>(pos_)});
    }
    size_t e = graphemeEnd(pos_);
    std::u16string text = u"\\" + src_.substr(pos_, e - pos_);
    pos_ = e;
    return Token(TokenKind::controlSymbol, std::move(text), {s, static_cast<int>(e)});
  }
  size_t e = graphemeEnd(pos_);
  pos_ = e;
  return Token(TokenKind::character, src_.substr(start, e - start), {s, static_cast<int>(e)});
}

// Reads from the current position, not from the start, and leaves the end token out.
std::vector<Token> Lexer::tokenize() {
  std::vector<Token> out;
  for (Token t = next(); !t.isEof(); t = next()) out.push_back(std::move(t));
  return out;
}

}  // namespace kolvane
