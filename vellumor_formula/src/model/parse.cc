// The formula model's reader. Total: every input gives a tree. Nesting deeper than kMaxDepth is
// kept as raw LaTeX up to the end of the enclosing group, and raw text is always closed (missing
// "}" added), so writing a read formula and reading it again gives the same text.
#include <algorithm>

#include "vellumor_formula/model.h"
#include "vellumor_formula/rules.h"

namespace vellumor::formula {

namespace {

enum class Stop { none, brace, bracket, right, cell };

bool asciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// Space, line breaks, tabs and the other control characters, which a formula cannot show.
bool blank(char16_t c) { return c <= u' ' || c == 0x7F; }

// Drops a lone trailing backslash and closes open braces, so the text stands on its own.
std::u16string closed(std::u16string text) {
  int depth = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      if (i + 1 >= text.size()) {
        text.pop_back();
        break;
      }
      ++i;
    } else if (text[i] == u'{') {
      ++depth;
    } else if (text[i] == u'}') {
      --depth;
    }
  }
  if (depth > 0) text.append(static_cast<size_t>(depth), u'}');
  return text;
}

class Parser {
 public:
  explicit Parser(std::u16string_view t) : s_(t) {}

  RowPtr parse() {
    auto root = std::make_unique<MathRow>();
    row(*root, Stop::none, false, 1);
    plainWords(*root, hasChemistry(*root));
    return root;
  }

  // A chemistry word that the writer would show as plain letters becomes those letters now, so
  // that reading the written text again gives the same tree.
  static void plainWords(MathRow& r, bool chemistry) {
    for (size_t i = 0; i < r.size(); ++i) {
      Atom* a = r[i];
      for (MathRow* child : a->rows()) plainWords(*child, chemistry);
      const Piece* w = a->as<Piece>();
      if (!w || w->kind != PieceKind::word || isChemical(w->text, chemistry)) continue;
      std::vector<AtomPtr> atoms;
      if (auto it = capitalWords().find(w->text); it != capitalWords().end()) {
        RowPtr parsed = parseLatex(it->second);
        atoms = parsed->removeRange(0, parsed->size());
      } else {
        for (char16_t c : asMaths(w->text)) atoms.push_back(std::make_unique<Sym>(std::u16string(1, c)));
      }
      const size_t n = atoms.size();
      r.removeAt(i);
      r.insertAll(i, std::move(atoms));
      i = i + n - 1;  // the loop steps past the new atoms
    }
  }

 private:
  bool atEnd() const { return p_ >= s_.size(); }
  bool at(std::u16string_view t) const { return s_.substr(p_, t.size()) == t; }
  void ws() {
    while (!atEnd() && blank(s_[p_])) ++p_;
  }

  // A command at the backslash (the position is not moved).
  std::u16string_view peekCommand() const {
    if (atEnd() || s_[p_] != u'\\') return {};
    size_t e = p_ + 1;
    while (e < s_.size() && asciiLetter(s_[e])) ++e;
    if (e == p_ + 1 && e < s_.size()) ++e;
    return s_.substr(p_, e - p_);
  }
  std::u16string command() {
    auto c = peekCommand();
    p_ += c.size();
    return std::u16string(c);
  }

  // A braced argument, one command or one character. What ends an enclosing group, cell,
  // fence or degree is never taken, so a raw piece written before such an end reads back alike.
  std::u16string rawArg() {
    ws();
    if (atEnd() || s_[p_] == u'}' || s_[p_] == u']' || s_[p_] == u'&') {
      ++missing_;
      return {};
    }
    if (const auto c = peekCommand(); c == u"\\\\" || c == u"\\end" || c == u"\\right") {
      ++missing_;
      return {};
    }
    if (s_[p_] == u'{') {
      const size_t start = ++p_;
      int depth = 0;
      while (!atEnd()) {
        const char16_t c = s_[p_];
        if (c == u'\\') {
          p_ = std::min(s_.size(), p_ + 2);
          continue;
        }
        if (c == u'{') ++depth;
        if (c == u'}') {
          if (depth == 0) break;
          --depth;
        }
        ++p_;
      }
      std::u16string inner(s_.substr(start, p_ - start));
      if (!atEnd()) ++p_;  // the closing brace
      return closed(std::move(inner));
    }
    if (s_[p_] == u'\\') {
      auto c = command();
      if (c.size() > 1 && !(c.size() == 2 && blank(c[1]))) return c;
      ++missing_;  // a backslash at the end or before a blank names nothing
      return {};
    }
    return std::u16string(1, s_[p_++]);
  }

  bool stopsAt(Stop stop) const {
    switch (stop) {
      case Stop::none:
        return false;
      case Stop::brace:
        return s_[p_] == u'}';
      case Stop::bracket:
        return s_[p_] == u']';
      case Stop::right:
        return peekCommand() == u"\\right";
      case Stop::cell:
        return s_[p_] == u'&' || at(u"\\\\") || peekCommand() == u"\\end";
    }
    return false;
  }

  // Plain groups "{...}" leave no trace, so they are counted here instead of recursing.
  void row(MathRow& r, Stop stop, bool inSub, int depth) {
    int braces = 0;
    while (true) {
      ws();
      if (atEnd()) return;
      if (braces == 0 && stopsAt(stop)) return;
      const char16_t c = s_[p_];
      if (at(u"{}")) {
        // An empty group is an empty base: a script after it starts a script of its own.
        p_ += 2;
        separated_ = true;
        continue;
      }
      if (c == u'{' && !at(u"{,}")) {
        ++p_;
        ++braces;
        continue;
      }
      if (c == u'}') {
        ++p_;
        if (braces > 0) --braces;
        continue;
      }
      if (depth > kMaxDepth) {
        r.append(rawRest(braces == 0 ? stop : Stop::brace));
        continue;
      }
      const bool separated = separated_;
      separated_ = false;
      if (AtomPtr a = atom(r, inSub, depth, separated)) r.append(std::move(a));
    }
  }

  // Everything up to where the enclosing row would stop, as one closed raw piece.
  AtomPtr rawRest(Stop stop) {
    const size_t start = p_;
    int depth = 0;
    while (!atEnd()) {
      const char16_t c = s_[p_];
      if (depth == 0 && stopsAt(stop)) break;
      if (c == u'}') {
        if (depth == 0) break;
        --depth;
        ++p_;
        continue;
      }
      if (c == u'{') ++depth;
      if (c == u'\\') {
        p_ = std::min(s_.size(), p_ + 2);
        continue;
      }
      ++p_;
    }
    std::u16string text(s_.substr(start, p_ - start));
    return std::make_unique<Piece>(PieceKind::raw, closed(std::move(text)));
  }

  RowPtr groupRow(bool inSub, int depth) {
    auto r = std::make_unique<MathRow>();
    ws();
    if (atEnd()) return r;
    if (s_[p_] == u'{' && !at(u"{,}")) {
      ++p_;
      row(*r, Stop::brace, inSub, depth);
      if (!atEnd()) ++p_;
      return r;
    }
    if (s_[p_] == u'}') return r;
    if (depth > kMaxDepth) {
      r->append(rawRest(Stop::brace));
      return r;
    }
    separated_ = false;
    if (AtomPtr a = atom(*r, inSub, depth, false)) r->append(std::move(a));
    return r;
  }

  static void dropThinSpace(MathRow& r) {
    if (r.isEmpty()) return;
    const Sym* s = r[r.size() - 1]->as<Sym>();
    if (s && r[r.size() - 1]->atomKind == AtomKind::Sym && s->text == u"\\,") r.removeAt(r.size() - 1);
  }

  AtomPtr atom(MathRow& r, bool inSub, int depth, bool separated) {
    const char16_t c = s_[p_];
    if (at(u"#?")) {
      p_ += 2;
      return nullptr;
    }
    if (at(u"#@")) {
      p_ += 2;
      return std::make_unique<Take>();
    }
    if (c == u'^' || c == u'_') {
      ++p_;
      RowPtr g = groupRow(c == u'_', depth + 1);
      // Slot markers write nothing, so a script after one joins the script before it.
      size_t k = r.size();
      while (k > 0 && r[k - 1]->atomKind == AtomKind::Take) --k;
      if (k > 0 && !separated) {
        if (Script* last = r[k - 1]->as<Script>()) {
          RowPtr& slot = c == u'_' ? last->sub : last->sup;
          if (!slot) {
            g->parent = last;
            slot = std::move(g);
            return nullptr;
          }
        }
      }
      return c == u'_' ? std::make_unique<Script>(std::move(g), nullptr)
                       : std::make_unique<Script>(nullptr, std::move(g));
    }
    if (at(u"{,}")) {
      p_ += 3;
      return std::make_unique<Sym>(u"{,}");
    }
    if (c != u'\\') {
      ++p_;
      if (c >= 0xD800 && c <= 0xDBFF && !atEnd()) {
        std::u16string t{c, s_[p_++]};
        return std::make_unique<Sym>(std::move(t));
      }
      // Characters with a meaning of their own in LaTeX are kept as the symbols they show.
      if (c == u'#' || c == u'%' || c == u'&' || c == u'$') return std::make_unique<Sym>(std::u16string{u'\\', c});
      return std::make_unique<Sym>(std::u16string(1, c));
    }
    const size_t start = p_;
    const std::u16string cmd = command();
    missing_ = 0;
    if (cmd == u"\\" || (cmd.size() == 2 && blank(cmd[1])) || cmd == u"\\\r") return nullptr;
    if (cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac") {
      RowPtr n = groupRow(false, depth + 1);
      RowPtr d = groupRow(false, depth + 1);
      return std::make_unique<Frac>(std::move(n), std::move(d));
    }
    if (cmd == u"\\sqrt") {
      ws();
      RowPtr degree;
      if (!atEnd() && s_[p_] == u'[') {
        ++p_;
        degree = std::make_unique<MathRow>();
        row(*degree, Stop::bracket, false, depth + 1);
        if (!atEnd()) ++p_;
      }
      RowPtr body = groupRow(false, depth + 1);
      return std::make_unique<Root>(std::move(body), std::move(degree));
    }
    if (cmd == u"\\left") {
      ws();
      std::u16string left = delimiter();
      auto body = std::make_unique<MathRow>();
      row(*body, Stop::right, false, depth + 1);
      std::u16string right = u".";
      if (!atEnd() && peekCommand() == u"\\right") {
        command();
        ws();
        right = delimiter();
      }
      return std::make_unique<Fence>(std::move(left), std::move(right), std::move(body));
    }
    if (cmd == u"\\begin") {
      std::u16string name = rawArg();
      const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t ch) {
        return asciiLetter(ch) || ch == u'*';
      });
      if (!plain) return rawFrom(start);
      std::vector<std::vector<RowPtr>> cells(1);
      while (true) {
        auto cell = std::make_unique<MathRow>();
        row(*cell, Stop::cell, false, depth + 1);
        cells.back().push_back(std::move(cell));
        if (atEnd()) break;
        if (s_[p_] == u'&') {
          ++p_;
        } else if (at(u"\\\\")) {
          p_ += 2;
          cells.emplace_back();
        } else {
          command();  // \end
          rawArg();
          break;
        }
      }
      return std::make_unique<Grid>(std::move(name), std::move(cells));
    }
    if (cmd == u"\\vec" || cmd == u"\\overline" || cmd == u"\\hat" || cmd == u"\\bar" || cmd == u"\\dot") {
      RowPtr body = groupRow(false, depth + 1);
      return std::make_unique<Accent>(cmd, std::move(body));
    }
    if (cmd == u"\\mathrm" || cmd == u"\\text" || cmd == u"\\textrm") {
      std::u16string arg = unescapeText(rawArg());
      if (inSub && !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char16_t ch) {
            return asciiLetter(ch) || (ch >= 0xC0 && ch <= 0xFF);
          })) {
        for (char16_t ch : arg) r.append(std::make_unique<Sym>(std::u16string(1, ch)));
        return nullptr;
      }
      return std::make_unique<Piece>(PieceKind::text, std::move(arg));
    }
    if (cmd == u"\\ce") {
      std::u16string arg = rawArg();
      const bool simple = std::all_of(arg.begin(), arg.end(), [](char16_t ch) {
        return asciiLetter(ch) || (ch >= u'0' && ch <= u'9') ||
               std::u16string_view(u"()+-^{}").find(ch) != std::u16string_view::npos;
      });
      if (simple) {
        dropThinSpace(r);
        return std::make_unique<Piece>(PieceKind::word, chemUnprep(arg));
      }
      return rawFrom(start);
    }
    if (cmd == u"\\pu") {
      std::u16string arg = rawArg();
      // Only a real unit is taken apart; anything else is kept exactly as it was written.
      if (!isUnit(arg)) return rawFrom(start);
      dropThinSpace(r);
      return std::make_unique<Piece>(PieceKind::unit, std::move(arg));
    }
    if (cmd == u"\\xrightarrow") {
      std::u16string arg = rawArg();
      if (arg.starts_with(u"\\text{") && arg.ends_with(u"}") && wholeGroup(arg, 5))
        return std::make_unique<Piece>(PieceKind::label, unescapeText(arg.substr(6, arg.size() - 7)));
      return rawFrom(start);
    }
    if (cmd == u"\\mathbb" || cmd == u"\\mathcal" || cmd == u"\\boldsymbol" || cmd == u"\\mathbf")
      return std::make_unique<Sym>(cmd + u"{" + rawArg() + u"}");
    if (cmd == u"\\color") {
      rawArg();
      return rawFrom(start);
    }
    if (cmd == u"\\textcolor" || cmd == u"\\operatorname" || cmd == u"\\overset" || cmd == u"\\underset" ||
        cmd == u"\\binom") {
      rawArg();
      rawArg();
      return rawFrom(start);
    }
    return std::make_unique<Sym>(cmd);
  }

  // Missing arguments are written as empty groups, so the raw text never takes what follows.
  AtomPtr rawFrom(size_t start) {
    std::u16string text = closed(std::u16string(s_.substr(start, p_ - start)));
    for (int i = 0; i < missing_; ++i) text += u"{}";
    missing_ = 0;
    return std::make_unique<Piece>(PieceKind::raw, std::move(text));
  }

  // Whether the brace at `open` closes exactly at the end of `t`.
  static bool wholeGroup(const std::u16string& t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
      if (t[i] == u'\\') {
        ++i;
        continue;
      }
      if (t[i] == u'{') ++depth;
      if (t[i] == u'}' && --depth == 0) return i == t.size() - 1;
    }
    return false;
  }

  std::u16string delimiter() {
    if (atEnd()) return u".";
    if (s_[p_] == u'\\') {
      std::u16string c = command();
      if (c == u"\\" || (c.size() == 2 && blank(c[1]))) return u".";
      return c;
    }
    // "{" and "}" cannot stand as delimiters on their own; "\{" is how they are written.
    if (s_[p_] == u'{' || s_[p_] == u'}') return u".";
    return std::u16string(1, s_[p_++]);
  }

  std::u16string_view s_;
  size_t p_ = 0;
  int missing_ = 0;
  bool separated_ = false;  // an empty group came just before
};

}  // namespace

RowPtr parseLatex(std::u16string_view text) { return Parser(text).parse(); }

}  // namespace vellumor::formula
