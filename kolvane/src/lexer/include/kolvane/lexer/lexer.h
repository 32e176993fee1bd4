#pragma once

#include <string>
#include <vector>

#include "kolvane/lexer/token.h"

namespace kolvane {

// Pull lexer with fixed category codes. Moves forward only; after the end it keeps returning
// the end token. `source` must outlive the lexer only as a copy: the lexer keeps its own.
class Lexer {
 public:
  explicit Lexer(std::u16string source, bool detectParagraphs = false, bool doubledBackslashes = false);

  Token next();
  std::vector<Token> tokenize();

  int position() const { return static_cast<int>(pos_); }
  const std::u16string& source() const { return src_; }
  bool detectParagraphs() const { return detectParagraphs_; }
  bool doubledBackslashes() const { return doubled_; }

  static bool isSpecial(char16_t c);
  static bool isLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'@'; }

 private:
  void skipComments();
  size_t graphemeEnd(size_t p) const;
  Token verbatim(size_t start);

  std::u16string src_;
  size_t pos_ = 0;
  bool detectParagraphs_;
  bool doubled_;
};

}  // namespace kolvane
