/*
 * Turns chemistry notation into TeX source. Text is cut into chunks, blanks divide the chunks into
 * words, and a word is either a fixed symbol or is read left to right by a Formula, which uses
 * what it has just written to tell an amount from a subscript and a plain sign from a charge.
 * Nested content is converted again with the depth raised by one. The two splitting functions at
 * the end cut their input first and convert the pieces separately, so no state crosses a
 * separator.
 */
#include "kolvane/macros/extensions/chem_formula.h"

#include <optional>
#include <vector>

#include "kolvane/macros/extensions/si_text.h"

namespace kolvane {

using namespace sitext;

namespace {

// Brace groups, bracket groups and labels convert their content again; past this depth the content
// is copied, so a deeply nested argument cannot exhaust the stack.
constexpr int kMaxNesting = 16;

enum class Kind { character, space, math, brace, command };

// Math and brace chunks hold their content without delimiters, while a command chunk keeps its
// backslash and the brace groups directly behind it.
struct Chunk {
  Kind kind;
  Text text;
  // The kind is tested too, so a brace group containing only "+" is not taken for a sign.
  bool isChar(View t) const { return kind == Kind::character && text == t; }
};
using Word = std::vector<Chunk>;

Text convert(View text, int depth);

bool isBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The index just past the group opening at i (a backslash skips the next character); the end of the
// text when it is not closed. `closed` tells which.
size_t balanceEnd(View s, size_t i, bool& closed) {
  // Expects an opening brace at i. In "{a{b}c}" the inner closer only lowers the depth from 2 to
  // 1; the last one is met at depth 1 and gives 7.
  int depth = 0;
  for (size_t j = i; j < s.size(); ++j) {
    char16_t c = s[j];
    if (c == u'\\') {
      ++j;
      continue;
    }
    if (c == u'{') ++depth;
    else if (c == u'}') {
      if (depth == 1) {
        closed = true;
        return j + 1;
      }
      --depth;
    }
  }
  closed = false;
  return s.size();
}

std::vector<Chunk> chunks(View s) {
  std::vector<Chunk> out;
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c == u'$') {
      size_t j = s.find(u'$', i + 1);
      if (j == View::npos) {
        // An unpaired dollar makes all the remaining text math.
        out.push_back({Kind::math, Text(s.substr(i + 1))});
        i = s.size();
      } else {
        out.push_back({Kind::math, Text(s.substr(i + 1, j - i - 1))});
        i = j + 1;
      }
    } else if (c == u'{') {
      bool closed;
      size_t end = balanceEnd(s, i, closed);
      View group = s.substr(i, end - i);
      Text content(group.substr(1));
      if (group.size() >= 2 && group.back() == u'}') content.pop_back();
      out.push_back({Kind::brace, content});
      i = end;
    } else if (c == u'\\') {
      size_t j = i + 1;
      while (j < s.size() && isAsciiLetter(s[j])) ++j;
      // With no letters after it, the backslash takes one more character, so "\$" does not start
      // math here.
      if (j == i + 1 && j < s.size()) ++j;
      // Arguments stay with their command: "\frac{1}{2}" is a single chunk, which commandStep()
      // takes apart.
      while (j < s.size() && s[j] == u'{') {
        bool closed;
        j = balanceEnd(s, j, closed);
      }
      out.push_back({Kind::command, Text(s.substr(i, j - i))});
      i = j;
    } else if (isBlankChar(c)) {
      while (i < s.size() && isBlankChar(s[i])) ++i;
      out.push_back({Kind::space, u" "});
    } else {
      // A surrogate pair stays in one chunk, so later steps cannot split the character.
      size_t n = (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ? 2 : 1;
      out.push_back({Kind::character, Text(s.substr(i, n))});
      i += n;
    }
  }
  return out;
}

std::vector<Word> words(const std::vector<Chunk>& cs) {
  std::vector<Word> out(1);
  // Counts square brackets only. Blanks inside them do not end a word, so "->[a b]" reaches
  // arrow() with its label whole.
  int depth = 0;
  for (const Chunk& c : cs) {
    if (c.isChar(u"[")) ++depth;
    else if (c.isChar(u"]") && depth > 0) --depth;
    if (c.kind == Kind::space && depth == 0) {
      // A new word starts only after a non-empty one, so repeated or leading blanks add no empty
      // words.
      if (!out.back().empty()) out.emplace_back();
      continue;
    }
    out.back().push_back(c);
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// Exact, case-sensitive match. The answer decides whether a bracket is set upright as a state and
// whether a minus before it is a charge.
bool isState(View w) {
  return w == u"s" || w == u"l" || w == u"g" || w == u"aq" || w == u"sln" || w == u"cr" || w == u"am" || w == u"lc";
}

struct Arrow {
  const char16_t* text;
  const char16_t* command;
};
// The first match wins, so a longer arrow must precede any arrow that is its prefix: "<=>>" before
// "<=>", and "<-->" and "<->" before "<-".
const Arrow kArrows[] = {
    {u"<=>>", u"\\xrightequilibrium"}, {u"<<=>", u"\\xleftequilibrium"}, {u"<-->", u"\\xrightleftarrows"},
    {u"<=>", u"\\xrightleftharpoons"}, {u"<->", u"\\xleftrightarrow"},   {u"->", u"\\xrightarrow"},
    {u"<-", u"\\xleftarrow"},
};

// Compares one chunk per arrow character, which works because chunks() gives each of these
// characters its own chunk.
const Arrow* arrowAt(const std::vector<Chunk>& cs, size_t pos) {
  for (const Arrow& a : kArrows) {
    View t = a.text;
    if (pos + t.size() > cs.size()) continue;
    bool ok = true;
    for (size_t k = 0; k < t.size() && ok; ++k) ok = cs[pos + k].kind == Kind::character && cs[pos + k].text == t.substr(k, 1);
    if (ok) return &a;
  }
  return nullptr;
}

// The source text of chunks, as typed.
Text joinChunks(const std::vector<Chunk>& cs, size_t a, size_t b) {
  // Puts back the delimiters that chunks() removed, so the result can be chunked again. A group
  // left open in the input comes back closed.
  Text out;
  for (size_t i = a; i < b; ++i) {
    const Chunk& c = cs[i];
    if (c.kind == Kind::math) out += u"$" + c.text + u"$";
    else if (c.kind == Kind::brace) out += u"{" + c.text + u"}";
    else out += c.text;
  }
  return out;
}

// The index of the closer matching the opener at i, or cs.size().
size_t matching(const std::vector<Chunk>& cs, size_t i, View open, View close) {
  // Only character chunks count, so brackets inside math or brace groups are ignored. For
  // "(a(b)c)" the count runs 1, 2, 1, 0 and the result is 6.
  int count = 0;
  for (size_t j = i; j < cs.size(); ++j) {
    if (cs[j].isChar(open)) ++count;
    else if (cs[j].isChar(close) && --count == 0) return j;
  }
  return cs.size();
}

// The top-level brace groups of a text (a backslash skips the next character).
std::vector<Text> topGroups(View s) {
  std::vector<Text> out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == u'\\') {
      i += 2;
      continue;
    }
    if (s[i] == u'{') {
      bool closed;
      size_t end = balanceEnd(s, i, closed);
      // The closing brace is cut off only if there is one; an unclosed group yields everything
      // after its opener.
      out.emplace_back(s.substr(i + 1, end - i - 1 - (closed ? 1 : 0)));
      i = end;
      continue;
    }
    ++i;
  }
  return out;
}

// One object serves one conversion. Letters wait in pending_ so that "NaCl" becomes a single
// \mathrm{NaCl}; whatever writes to out_ after letters must flush() first, or the order is lost.
// Every step moves pos_ forward, which ends the loop in convert().
class Formula {
 public:
  Formula(std::vector<Chunk> cs, int depth) : cs_(std::move(cs)), depth_(depth) {}

  Text convert() {
    coefficient();
    while (pos_ < cs_.size()) step();
    flush();
    return out_;
  }

 private:
  const Chunk* at(size_t i) const { return i < cs_.size() ? &cs_[i] : nullptr; }
  bool charAt(size_t i, bool (*pred)(char16_t)) const {
    const Chunk* c = at(i);
    return c && c->kind == Kind::character && c->text.size() == 1 && pred(c->text[0]);
  }
  bool isDigitAt(size_t i) const { return charAt(i, isDigit); }
  bool isLowerAt(size_t i) const { return charAt(i, isLower); }
  bool isUpperAt(size_t i) const { return charAt(i, isUpper); }

  void flush() {
    // With nothing pending, afterSup_ keeps its value, because a superscript may still be the last
    // thing written.
    if (pending_.empty()) return;
    out_ += u"\\mathrm{" + pending_ + u"}";
    pending_.clear();
    afterSup_ = false;
  }
  // The base argument tells whether a following digit, sign or prime attaches to this text or
  // stands alone.
  void emit(const Text& t, bool base = true) {
    flush();
    out_ += t;
    base_ = base;
    afterSup_ = false;
  }
  // After a base the sign is raised, as in "Na+" giving \mathrm{Na}^{+}; otherwise it is written
  // on the line.
  void charge(const Text& sign) {
    if (base_) {
      flush();
      out_ += u"^{" + sign + u"}";
      afterSup_ = true;
    } else {
      emit(sign, false);
    }
  }

  // Reads an amount at the very start of a formula. letterFraction() must run before number(),
  // which would take just the 1 of "1/n".
  void coefficient() {
    Text prefix;
    for (const Chunk& c : cs_) {
      if (c.kind != Kind::character) break;
      prefix += c.text;
    }
    View p = prefix;
    bool done = parenthesisedAmount(p) || letterFraction(p) || number();
    // "2H2O" gets a thin space after the 2, while a lone "2" gets none.
    if (done && pos_ < cs_.size()) out_ += u"\\,";
  }

  bool parenthesisedAmount(View p) {
    if (p.empty() || p[0] != u'(') return false;
    size_t i = 1;
    auto ok = [](char16_t c) {
      return isDigit(c) || isLower(c) || c == u'+' || c == u'-' || c == u'.' || c == u',' || c == u'/';
    };
    while (i < p.size() && ok(p[i])) ++i;
    if (i == 1 || i >= p.size() || p[i] != u')') return false;
    View inner = p.substr(1, i - 1);
    if (isState(inner)) return false;
    bool digit = false;
    for (char16_t c : inner) digit = digit || isDigit(c);
    // "(n-1)" is an amount because it holds a digit; "(n)" is left to group().
    if (!digit) return false;
    Text t = u"(";
    for (char16_t c : inner) {
      if (c == u'-') t += u"\\text{-}";
      else if (isLower(c)) t += u"\\mathrm{" + Text(1, c) + u"}";
      else t.push_back(c);
    }
    t += u")";
    emit(t, false);
    // An offset in the prefix serves as a chunk index because the characters accepted so far are
    // one chunk each.
    pos_ = i + 1;
    return true;
  }

  bool letterFraction(View p) {
    auto side = [&](size_t& i) -> std::optional<Text> {
      size_t a = i;
      while (i < p.size() && isDigit(p[i])) ++i;
      if (i > a) return Text(p.substr(a, i - a));
      if (i < p.size() && isLower(p[i])) return Text(1, p[i++]);
      return std::nullopt;
    };
    size_t i = 0;
    auto num = side(i);
    if (!num || i >= p.size() || p[i] != u'/') return false;
    ++i;
    auto den = side(i);
    if (!den) return false;
    // A further lowercase letter or digit means this is no fraction: "a/bc" is refused.
    if (i < p.size() && (isLower(p[i]) || isDigit(p[i]))) return false;
    auto letter = [](const Text& t) { return isLower(t[0]); };
    // Fractions of digits alone are left to number().
    if (!letter(*num) && !letter(*den)) return false;
    auto write = [&](const Text& t) { return letter(t) ? u"\\mathrm{" + t + u"}" : t; };
    emit(u"\\frac{" + write(*num) + u"}{" + write(*den) + u"}", false);
    pos_ = i;
    return true;
  }

  // A point or slash counts only when a digit follows, and a slash also needs something before it.
  // "1/2" becomes \frac{1}{2}.
  bool number() {
    Text t;
    size_t i = 0;
    while (i < cs_.size()) {
      if (isDigitAt(i)) t += cs_[i].text;
      else if (cs_[i].isChar(u".") && isDigitAt(i + 1)) t += u".";
      else if (cs_[i].isChar(u"/") && isDigitAt(i + 1) && !t.empty()) t += u"/";
      else break;
      ++i;
    }
    if (t.empty()) return false;
    size_t slash = t.find(u'/');
    if (slash != Text::npos) t = u"\\frac{" + t.substr(0, slash) + u"}{" + t.substr(slash + 1) + u"}";
    emit(t, false);
    pos_ = i;
    return true;
  }

  void step() {
    const Chunk& c = cs_[pos_];
    switch (c.kind) {
      case Kind::command: commandStep(c.text); return;
      case Kind::brace:
        // An empty group still gives a base, a group with blanks is set as text, and any other is
        // converted as a formula of its own.
        ++pos_;
        if (c.text.empty()) emit(u"{}");
        else if (c.text.find_first_of(u" \t\n\r") != Text::npos) emit(u"\\text{" + c.text + u"}");
        else emit(u"{" + kolvane::convert(c.text, depth_ + 1) + u"}");
        return;
      case Kind::math:
        ++pos_;
        emit(c.text);
        return;
      // Blanks get here only from inside square brackets, where words() keeps them; they produce
      // no output.
      case Kind::space: ++pos_; return;
      case Kind::character: charStep(); return;
    }
  }

  void commandStep(const Text& t) {
    ++pos_;
    // A bond whose name is still being typed (no closing brace yet) is a bond too.
    if (t == u"\\bond" || startsWith(t, u"\\bond{")) {
      // Removes the closing brace only if it was typed. An empty name falls back to the single
      // bond in bondTex().
      size_t cut = t.back() == u'}' ? 1 : 0;
      Text name = t == u"\\bond" ? Text(u"-") : trim(View(t).substr(6, t.size() - 6 - cut));
      emit(bondTex(name), false);
      return;
    }
    if (startsWith(t, u"\\frac{")) {
      std::vector<Text> groups = topGroups(View(t).substr(5));
      // Both parts are converted as chemistry. With any other number of groups the command is
      // copied unchanged.
      if (groups.size() == 2) {
        emit(u"\\frac{" + kolvane::convert(groups[0], depth_ + 1) + u"}{" + kolvane::convert(groups[1], depth_ + 1) +
             u"}");
        return;
      }
    }
    emit(t);
  }

  // Tells whether the bracket opened at i holds just a state, as in "(aq)". A chunk that is not a
  // character, or a missing closer, means no.
  bool stateAhead(size_t i) const {
    Text w;
    for (size_t j = i + 1; j < cs_.size(); ++j) {
      if (cs_[j].kind != Kind::character) return false;
      if (cs_[j].text == u")") return isState(w);
      w += cs_[j].text;
    }
    return false;
  }

  void charStep() {
    const Text& t = cs_[pos_].text;
    // Arrows are tried first; otherwise the minus of "->" would be read as a charge or bond.
    if (const Arrow* a = arrowAt(cs_, pos_)) {
      arrow(*a);
      return;
    }
    if (isUpperAt(pos_)) {
      pending_ += t;
      ++pos_;
      while (isLowerAt(pos_)) pending_ += cs_[pos_++].text;
      base_ = true;
      return;
    }
    if (isLowerAt(pos_)) {
      pending_ += t;
      base_ = true;
      ++pos_;
      return;
    }
    if (isDigitAt(pos_)) {
      Text d;
      while (isDigitAt(pos_)) d += cs_[pos_++].text;
      // After a base the digits are a subscript, as in "H2"; at the start or after an arrow or
      // bond they are a plain number.
      if (base_) {
        flush();
        // The empty group after a superscript gives the subscript its own place: "X^2+2" ends in
        // ^{2+}{}_{2}.
        out_ += (afterSup_ ? u"{}_{" : u"_{") + d + u"}";
        afterSup_ = false;
      } else {
        emit(d, false);
      }
      return;
    }
    if (t == u"(" || t == u"[") {
      group(t);
      return;
    }
    if (t == u"^" || t == u"_") {
      script(t);
      return;
    }
    if (t == u"+") {
      ++pos_;
      charge(u"+");
      return;
    }
    if (t == u"-") {
      ++pos_;
      const Chunk* n = at(pos_);
      // A minus is a bond when an uppercase letter, command, math or bracket follows, as in
      // "CH3-CH3". It is a charge at the end, before anything else, and before a state, as in
      // "Cl-(aq)".
      bool isCharge = !n ||
                      !(isUpperAt(pos_) || n->kind == Kind::command || n->kind == Kind::math || n->isChar(u"(") ||
                        n->isChar(u"[")) ||
                      (n->isChar(u"(") && stateAhead(pos_));
      if (isCharge || !base_) charge(u"-");
      else emit(u"{-}", false);
      return;
    }
    ++pos_;
    if (t == u"=") emit(u"{=}", false);
    else if (t == u"#") emit(u"{\\equiv}", false);
    else if (t == u"~") emit(u"{\\sim}", false);
    else if (t == u"*" || t == u"\u00B7" || t == u".") emit(u"\\cdot ", false);
    else if (t == u"'" && base_) {
      // A run of primes shares one superscript, since TeX rejects two in a row on the same base.
      Text primes = u"\\prime";
      while (pos_ < cs_.size() && cs_[pos_].isChar(u"'")) {
        primes += u" \\prime";
        ++pos_;
      }
      flush();
      out_ += u"^{" + primes + u"}";
      afterSup_ = true;
    } else emit(t == u"%" ? Text(u"\\%") : t, false);
  }

  void script(const Text& sign) {
    ++pos_;
    // A group, math or command is taken whole as the script. Otherwise the loops below accept a
    // limited run in a fixed order: "^2-" yields "2-", and "_2-" yields only "2", leaving the
    // minus to charStep().
    Text text;
    const Chunk* c = at(pos_);
    if (!c) {
    } else if (c->kind == Kind::brace || c->kind == Kind::math || c->kind == Kind::command) {
      text = c->text;
      ++pos_;
    } else {
      bool sup = sign == u"^";
      if (!sup && (cs_[pos_].isChar(u"-") || cs_[pos_].isChar(u"\u2212")) && isDigitAt(pos_ + 1)) {
        text += u"-";
        ++pos_;
      }
      if (sup)
        while (pos_ < cs_.size() && cs_[pos_].isChar(u".")) text += cs_[pos_++].text;
      if (!startsWith(text, u"."))
        while (isDigitAt(pos_)) text += cs_[pos_++].text;
      // Roman numerals are tried only when no dots or digits were found, as in "Fe^III".
      if (text.empty())
        while (pos_ < cs_.size() && (cs_[pos_].isChar(u"I") || cs_[pos_].isChar(u"V") || cs_[pos_].isChar(u"X")))
          text += cs_[pos_++].text;
      if (sup)
        while (pos_ < cs_.size() && (cs_[pos_].isChar(u"+") || cs_[pos_].isChar(u"-"))) text += cs_[pos_++].text;
      // If nothing matched, one chunk of any kind becomes the script.
      if (text.empty() && pos_ < cs_.size()) text = cs_[pos_++].text;
    }
    bool roman = !text.empty();
    for (char16_t ch : text) roman = roman && (ch == u'I' || ch == u'V' || ch == u'X');
    if (roman) text = u"\\mathrm{" + text + u"}";
    if (sign == u"^") {
      // A superscript of dots alone becomes that many bullets, and a lone x becomes a times sign.
      bool dots = !text.empty();
      for (char16_t ch : text) dots = dots && ch == u'.';
      if (text == u"x") text = u"\\times";
      else if (dots) {
        Text b;
        for (size_t k = 0; k < text.size(); ++k) b += k ? u" \\bullet" : u"\\bullet";
        text = b;
      }
    }
    // Primes are left as they are when the text contains a dollar, since math may hold its own.
    if (text.find(u'$') == Text::npos) text = replaceAll(text, u"'", u"\\prime ");
    text = stripMathDollars(text);
    flush();
    // A script with nothing before it gets an empty base: "^{14}C" becomes {}^{14}\mathrm{C}.
    // Setting base_ below lets a following "_6" share that base.
    if (!base_) out_ += u"{}";
    out_ += sign + u"{" + text + u"}";
    base_ = true;
    afterSup_ = sign == u"^";
  }

  // Every $...$ replaced by its content.
  static Text stripMathDollars(const Text& s) {
    Text out;
    size_t i = 0;
    while (i < s.size()) {
      size_t a = s.find(u'$', i);
      if (a == Text::npos) break;
      size_t b = s.find(u'$', a + 1);
      // A dollar without a partner is kept, along with the text after it.
      if (b == Text::npos) break;
      out += s.substr(i, a - i) + s.substr(a + 1, b - a - 1);
      i = b + 1;
    }
    return out + s.substr(i);
  }

  void group(const Text& open) {
    Text close = open == u"(" ? u")" : u"]";
    // An unclosed bracket takes in everything to the end and is written without a closer.
    size_t end = matching(cs_, pos_, open, close);
    std::vector<Chunk> inner(cs_.begin() + static_cast<std::ptrdiff_t>(pos_ + 1),
                             cs_.begin() + static_cast<std::ptrdiff_t>(end));
    bool closed = end < cs_.size();
    pos_ = closed ? end + 1 : cs_.size();
    if (open == u"(") {
      bool plain = !inner.empty();
      Text w;
      for (const Chunk& c : inner) {
        plain = plain && c.kind == Kind::character;
        w += c.text;
      }
      if (plain && isState(w)) {
        // No base is left behind, so digits after a state do not become its subscript.
        emit(u"(\\mathrm{" + w + u"})", false);
        return;
      }
    }
    // The content gets its own Formula, so it may start with an amount. The whole bracket then
    // acts as a base: "(OH)2" gets the subscript 2.
    Text body = depth_ >= kMaxNesting ? joinChunks(inner, 0, inner.size()) : Formula(inner, depth_ + 1).convert();
    Text t = (open == u"(" ? Text(u"(") : Text(u"\\lbrack ")) + body;
    if (closed) t += open == u"(" ? u")" : u"\\rbrack ";
    emit(t);
  }

  // Reads a bracket directly at pos_; without one it returns nothing and does not move.
  std::optional<Text> label() {
    if (pos_ >= cs_.size() || !cs_[pos_].isChar(u"[")) return std::nullopt;
    size_t end = matching(cs_, pos_, u"[", u"]");
    Text text = joinChunks(cs_, pos_ + 1, end);
    pos_ = end < cs_.size() ? end + 1 : cs_.size();
    return kolvane::convert(text, depth_ + 1);
  }

  // The first label becomes the braced argument and the second the optional one, so "->[a][b]"
  // gives \xrightarrow[\mathrm{b}]{\mathrm{a}}. With no label the braces stay empty.
  void arrow(const Arrow& a) {
    pos_ += View(a.text).size();
    auto first = label();
    std::optional<Text> second;
    if (first) second = label();
    Text t = a.command;
    if (second) t += u"[" + *second + u"]";
    t += u"{" + (first ? *first : Text()) + u"}";
    emit(t, false);
  }

  std::vector<Chunk> cs_;
  int depth_;
  Text out_;
  // Letters read but not yet in out_.
  Text pending_;
  size_t pos_ = 0;
  // True when a following digit or sign would attach to what came before.
  bool base_ = false;
  // True while the last output is a superscript.
  bool afterSup_ = false;
};

Text word(const Word& w, int depth) {
  // The joined text lacks delimiters, so this flag keeps a braced "{v}" from being read as the
  // down arrow.
  bool plain = true;
  Text joined;
  for (const Chunk& c : w) {
    plain = plain && c.kind == Kind::character;
    joined += c.text;
  }
  if (plain) {
    // These shortcuts apply to whole words only: "^" between blanks is an up arrow, but inside a
    // formula it starts a script.
    if (joined == u"+" || joined == u"-" || joined == u"=" || joined == u"&") return joined;
    if (joined == u"v" || joined == u"(v)") return u"\\downarrow";
    if (joined == u"^" || joined == u"(^)") return u"\\uparrow";
    if (joined == u"...") return u"\\ldots";
  }
  return Formula(w, depth).convert();
}

Text convert(View text, int depth) {
  if (depth > kMaxNesting) return Text(text);
  Text out;
  for (const Word& w : words(chunks(text))) {
    Text t = word(w, depth);
    if (t.empty()) continue;
    if (!out.empty()) out += u" ";
    out += t;
  }
  return out;
}

}  // namespace

std::u16string ceToTex(std::u16string_view text) { return convert(text, 0); }

// The reference points into a static table and stays valid after the call. An unknown name gives
// the single bond.
const std::u16string& bondTex(std::u16string_view name) {
  static const Text dash =
      u"{\\vphantom{-}\\raisebox{0.13em}{$\\mkern2mu\\tiny\\text{-}\\mkern1mu\\text{-}\\mkern1mu\\text{-}\\mkern2mu$}}";
  static const std::vector<std::pair<Text, Text>> bonds = {
      {u"-", u"{-}"},
      {u"1", u"{-}"},
      {u"=", u"{=}"},
      {u"2", u"{=}"},
      {u"#", u"{\\equiv}"},
      {u"3", u"{\\equiv}"},
      {u"~", dash},
      {u"~-", u"{\\mathrlap{\\raisebox{.2ex}{$" + dash + u"$}}\\raisebox{-.2ex}{$-$}}"},
      {u"~--", u"{\\mathrlap{\\raisebox{.4ex}{$" + dash + u"$}}\\mathrlap{-}\\raisebox{-.4ex}{$-$}}"},
      {u"~=", u"{\\mathrlap{\\raisebox{.4ex}{$" + dash + u"$}}\\mathrlap{-}\\raisebox{-.4ex}{$-$}}"},
      {u"-~-", u"{\\mathrlap{\\raisebox{.4ex}{$-$}}\\mathrlap{" + dash + u"}\\raisebox{-.4ex}{$-$}}"},
      {u"...", u"{{\\cdot}{\\cdot}{\\cdot}}"},
      {u"....", u"{{\\cdot}{\\cdot}{\\cdot}{\\cdot}}"},
      {u"->", u"{\\rightarrow}"},
      {u"<-", u"{\\leftarrow}"},
  };
  for (const auto& [k, v] : bonds)
    if (k == name) return v;
  return bonds[0].second;
}

std::u16string ceeToTex(std::u16string_view s) {
  Text out;
  bool math = false;
  int depth = 0;
  size_t start = 0, i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    // Skips an escaped character, so "\&" does not split and "\{" does not change the depth.
    if (c == u'\\' && i + 1 < s.size() && s[i + 1] != u'\\') {
      i += 2;
      continue;
    }
    size_t sepEnd = 0;
    if (depth == 0 && !math) {
      if (c == u'&') sepEnd = i + 1;
      else if (c == u'\\' && i + 1 < s.size() && s[i + 1] == u'\\') {
        sepEnd = i + 2;
        // A bracketed length after the line break belongs to the separator and is copied with it;
        // without a closing bracket, only the two backslashes are.
        if (sepEnd < s.size() && s[sepEnd] == u'[') {
          size_t close = s.find(u']', sepEnd + 1);
          if (close != View::npos) sepEnd = close + 1;
        }
      }
    }
    if (sepEnd) {
      // Separators are copied verbatim between converted cells: "A & B" gives
      // {\mathrm{A}}&{\mathrm{B}}.
      out += u"{" + ceToTex(s.substr(start, i - start)) + u"}" + Text(s.substr(i, sepEnd - i));
      start = i = sepEnd;
      continue;
    }
    if (c == u'$') math = !math;
    else if (c == u'{') ++depth;
    else if (c == u'}' && depth > 0) --depth;
    // Inside braces or math a double backslash is passed over as a pair.
    i += (c == u'\\' && i + 1 < s.size()) ? 2 : 1;
  }
  return out + u"{" + ceToTex(s.substr(start)) + u"}";
}

std::u16string cesplitToTex(std::u16string_view separators, std::u16string_view formula) {
  std::vector<Text> groups = topGroups(separators);
  std::vector<std::pair<Text, Text>> pairs;
  // Groups are read in twos, separator then replacement; a leftover last group is ignored.
  for (size_t k = 0; k + 1 < groups.size(); k += 2) {
    Text sep = trim(groups[k]);
    Text plain;
    for (size_t i = 0; i < sep.size(); ++i) {
      // Drops the backslash before a non-letter, so "\&" matches a plain "&", while a command name
      // keeps its own.
      if (sep[i] == u'\\' && i + 1 < sep.size() && !isAsciiLetter(sep[i + 1])) {
        plain.push_back(sep[++i]);
        continue;
      }
      plain.push_back(sep[i]);
    }
    pairs.emplace_back(plain, groups[k + 1]);
  }
  Text out, piece;
  size_t i = 0;
  while (i < formula.size()) {
    const std::pair<Text, Text>* hit = nullptr;
    // The first listed match wins, not the longest. Empty separators are skipped, since they would
    // match everywhere without advancing i.
    for (const auto& p : pairs)
      if (!p.first.empty() && startsWith(formula.substr(i), p.first)) {
        hit = &p;
        break;
      }
    if (!hit) {
      piece.push_back(formula[i++]);
      continue;
    }
    out += u"{" + ceToTex(piece) + u"}" + hit->second;
    piece.clear();
    i += hit->first.size();
  }
  return out + u"{" + ceToTex(piece) + u"}";
}

}  // namespace kolvane
