// The formula model's reader. Total: every input gives a tree. Nesting deeper than kMaxDepth is
// kept as raw LaTeX up to the end of the enclosing group, and raw text is always closed (missing
// "}" added), so writing a read formula and reading it again gives the same text.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "kolvane/symbols/symbols.h"
#include "vellumor_formula/model.h"
#include "vellumor_formula/rules.h"

namespace vellumor::formula {

namespace {

enum class Stop { none, brace, bracket, right, cell };

using Names = std::unordered_set<std::u16string_view>;

// Commands that stand for one symbol and take no argument: the engine's math symbols, the named
// operators and the spaces. Any other command may take arguments and is kept as raw LaTeX.
// Each with the class of atom it makes.
const std::unordered_map<std::u16string, kolvane::AtomType>& symbolCommands() {
  static const std::unordered_map<std::u16string, kolvane::AtomType> names = [] {
    std::unordered_map<std::u16string, kolvane::AtomType> out;
    {
      std::lock_guard<std::mutex> lock(typesetLock());
      for (const auto& [name, info] : kolvane::symbols::mathSymbols()) out.emplace(name, info.atom);
    }
    for (const char16_t* n :
         {u"\\arcsin", u"\\arccos", u"\\arctan", u"\\arg",  u"\\cos",  u"\\cosh", u"\\cot",    u"\\coth",
          u"\\csc",    u"\\deg",    u"\\det",    u"\\dim",  u"\\exp",  u"\\gcd",  u"\\hom",    u"\\inf",
          u"\\ker",    u"\\lg",     u"\\lim",    u"\\ln",   u"\\log",  u"\\max",  u"\\min",    u"\\Pr",
          u"\\sec",    u"\\sin",    u"\\sinh",   u"\\sup",  u"\\tan",  u"\\tanh", u"\\liminf", u"\\limsup",
          u"\\quad",   u"\\qquad",  u"\\,",      u"\\;",    u"\\:",    u"\\!",    u"\\ ",      u"\\{",
          u"\\}",      u"\\|",      u"\\#",      u"\\$",    u"\\%",    u"\\&",    u"\\_",
          u"\\^",      u"\\right",  u"\\end"})
      out.emplace(n, kolvane::AtomType::ord);
    return out;
  }();
  return names;
}

// Commands whose argument may also be given in parentheses or bars ("\qty(x)", "\mqty(a & b)").
const Names& parenForms() {
  static const Names names = {
      u"\\qty",   u"\\quantity", u"\\pqty",  u"\\bqty",   u"\\vqty",  u"\\Bqty",  u"\\abs",    u"\\absolutevalue",
      u"\\norm",  u"\\eval",     u"\\evaluated", u"\\order", u"\\mqty", u"\\pmqty", u"\\bmqty", u"\\vmqty",
      u"\\Pmqty", u"\\smqty",    u"\\spmqty", u"\\sbmqty", u"\\svmqty", u"\\sPmqty", u"\\matrixquantity",
      u"\\dv",    u"\\pdv",      u"\\fdv",   u"\\derivative", u"\\partialderivative", u"\\fderivative",
      u"\\functionalderivative", u"\\dd", u"\\differential", u"\\var", u"\\variation", u"\\comm",
      u"\\commutator", u"\\acomm", u"\\anticommutator", u"\\pb", u"\\poissonbracket", u"\\Res", u"\\Residue",
      u"\\pv", u"\\PV", u"\\principalvalue", u"\\tr", u"\\Tr", u"\\trace", u"\\Trace", u"\\rank", u"\\erf",
      u"\\Re", u"\\Im", u"\\real", u"\\imaginary", u"\\Probability", u"\\ev", u"\\expval",
      u"\\expectationvalue", u"\\vev"};
  return names;
}

// Environments the model takes apart into cells; any other (with arguments of its own, or a
// syntax of its own such as a commutative diagram) is kept as raw LaTeX.
bool gridEnvironment(std::u16string_view name) {
  static const Names names = {u"matrix",  u"pmatrix", u"bmatrix", u"Bmatrix",  u"vmatrix",
                              u"Vmatrix", u"cases",   u"aligned", u"gathered", u"smallmatrix"};
  return names.count(name) > 0;
}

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
  explicit Parser(std::u16string_view t) : s_(t) { std::fill(std::begin(noVerbEnd_), std::end(noVerbEnd_), t.size() + 1); }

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
  // Whether the text at the position moved by `offset` (which may look back) is `t`.
  bool at(std::u16string_view t, long offset) const {
    const long q = static_cast<long>(p_) + offset;
    return q >= 0 && s_.substr(static_cast<size_t>(q), t.size()) == t;
  }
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

  void row(MathRow& r, Stop stop, bool inSub, int depth) {
    bool blankBefore = false;
    while (true) {
      const size_t before = p_;
      ws();
      blankBefore = blankBefore || p_ > before;
      if (atEnd() || stopsAt(stop)) {
        r.blankEnd = blankBefore && !r.isEmpty();
        return;
      }
      const size_t count = r.size();
      struct Mark {  // the first atom this step adds carries the blank before it
        MathRow& r;
        size_t count;
        bool& blank;
        ~Mark() {
          if (r.size() > count) {
            r[count]->blankBefore = blank;
            blank = false;
          }
        }
      } mark{r, count, blankBefore};
      const char16_t c = s_[p_];
      if (at(u"{}")) {
        // An empty group is an empty base: a script after it starts a script of its own.
        p_ += 2;
        separated_ = true;
        continue;
      }
      if (depth > kMaxDepth) {
        r.append(rawRest(stop));
        continue;
      }
      if (c == u'{' && !at(u"{,}")) {
        plainGroup(r, inSub, depth);
        continue;
      }
      if (c == u'}') {  // a stray one
        ++p_;
        continue;
      }
      const bool separated = separated_;
      separated_ = false;
      if (AtomPtr a = atom(r, inSub, depth, separated)) r.append(std::move(a));
    }
  }

  // A plain group "{...}" leaves no trace where taking it apart keeps its meaning. It is kept
  // whole as raw LaTeX where its braces matter: a script after a group of several atoms, a
  // script first in it, or a command the model does not know (a switch such as "\color{red}" or
  // "\bf" reaches only to the group's end).
  void plainGroup(MathRow& r, bool inSub, int depth) {
    const size_t start = p_++;
    MathRow inner;
    separated_ = false;
    row(inner, Stop::brace, inSub, depth + 1);
    // A group left open at the end is taken apart: closing it could change what it holds.
    const bool open = atEnd();
    if (!open) ++p_;
    size_t q = p_;
    while (q < s_.size() && blank(s_[q])) ++q;
    const bool scripted = q < s_.size() && (s_[q] == u'^' || s_[q] == u'_' || s_[q] == u'\'');
    bool keep = false;
    if (!inner.isEmpty()) {
      const Atom* first = inner[0];
      const Atom* last = inner[inner.size() - 1];
      // A group is an ordinary atom: taking it apart would change the spacing around an
      // operator or relation at its edge, and around a lone fraction or fence.
      keep = first->atomKind == AtomKind::Script || operatorLike(first) || operatorLike(last) ||
             (inner.size() == 1 && (first->atomKind == AtomKind::Frac || first->atomKind == AtomKind::Fence ||
                                    first->atomKind == AtomKind::Grid)) ||
             (inner.size() > 1 && scripted);
      for (const auto& a : inner.atoms())
        if (const Piece* piece = a->as<Piece>(); piece && piece->kind == PieceKind::raw) keep = true;
    }
    separated_ = false;
    if (keep && !open) {
      r.append(std::make_unique<Piece>(PieceKind::raw, closed(std::u16string(s_.substr(start, p_ - start)))));
      return;
    }
    r.insertAll(r.size(), inner.removeRange(0, inner.size()));
  }

  static bool sizedDelimiter(std::u16string_view cmd) {
    static const Names names = {u"\\mleft",  u"\\mright", u"\\middle", u"\\big",   u"\\Big",   u"\\bigg",
                                u"\\Bigg",   u"\\bigl",   u"\\bigr",   u"\\Bigl",  u"\\Bigr",  u"\\biggl",
                                u"\\biggr",  u"\\Biggl",  u"\\Biggr",  u"\\bigm",  u"\\Bigm",  u"\\biggm",
                                u"\\Biggm"};
    return names.count(cmd) > 0;
  }

  static bool operatorLike(const Atom* a) {
    if (a->atomKind != AtomKind::Sym) return false;
    const std::u16string& t = a->as<Sym>()->text;
    if (t.size() == 1) return std::u16string_view(u"+-=<>,;:*/!|").find(t[0]) != std::u16string_view::npos;
    const auto it = symbolCommands().find(t);
    if (it == symbolCommands().end()) return false;
    using kolvane::AtomType;
    return it->second == AtomType::bin || it->second == AtomType::rel || it->second == AtomType::punct ||
           it->second == AtomType::op;
  }

  // Steps over "\verb" at the position and, when it is closed and holds no braces or commands, its
  // verbatim text; true when it was.
  bool skipVerb() {
    p_ += 5;
    size_t q = p_;
    if (q < s_.size() && s_[q] == u'*') ++q;
    if (q >= s_.size() || blank(s_[q]) || asciiLetter(s_[q]) ||
        std::u16string_view(u"{}\\&#%^_").find(s_[q]) != std::u16string_view::npos)
      return false;
    const char16_t d = s_[q];
    const bool known = d < 128 && q >= noVerbEnd_[d];
    const size_t end = known ? std::u16string_view::npos : s_.find(d, q + 1);
    if (end == std::u16string_view::npos) {
      if (d < 128) noVerbEnd_[d] = std::min(noVerbEnd_[d], q);
      return false;
    }
    // Braces inside would be read apart by the scans of the arguments around it.
    const auto text = s_.substr(q + 1, end - q - 1);
    if (text.find_first_of(u"{}\\\\") != std::u16string_view::npos) return false;
    p_ = end + 1;
    return true;
  }

  // Steps over a balanced "{...}" at the position; false when it runs to the end unclosed.
  bool skipBraces() {
    int depth = 0;
    while (!atEnd()) {
      const char16_t c = s_[p_];
      if (c == u'\\') {
        if (peekCommand() == u"\\verb") skipVerb();
        else p_ = std::min(s_.size(), p_ + 2);
        continue;
      }
      ++p_;
      if (c == u'{') ++depth;
      if (c == u'}' && --depth == 0) return true;
    }
    return false;
  }

  // Steps from the opening character at the position past its closing one, with braces
  // balanced inside and never past a "}" that closes an enclosing group. False, with the
  // position unchanged, when it does not close.
  bool skipDelimited(char16_t open, char16_t close, int depth) {
    // A scan that failed reached the end of its row; a later one in the same row fails alike, so
    // a row of many unclosed brackets is read in linear time.
    for (const Failed& f : failed_)
      if (f.close == close && f.depth == depth && f.from <= p_ && p_ < f.until) return false;
    const size_t start = p_++;
    int level = 0, nest = 0, lefts = 0, begins = 0;
    bool closers = false;  // a closing character was met, which a later scan might pair with
    while (!atEnd()) {
      const char16_t c = s_[p_];
      if (c == u'\\') {
        // Never past the end of an enclosing fence or environment, and fences inside must close.
        const auto cmd = peekCommand();
        if (level == 0 && cmd == u"\\left") ++lefts;
        if (level == 0 && cmd == u"\\begin") ++begins;
        if (level == 0 && cmd == u"\\right" && lefts-- == 0) {
          lefts = 0;
          if (fences_ > 0) break;
        }
        if (level == 0 && cmd == u"\\\\" && begins == 0 && cells_ > 0) break;
        if (level == 0 && cmd == u"\\end" && begins-- == 0) {
          begins = 0;
          if (cells_ > 0) break;
        }
        if (cmd == u"\\verb") skipVerb();
        else p_ = std::min(s_.size(), p_ + std::max<size_t>(cmd.size(), 1));
        continue;
      }
      if (c == u'&' && level == 0 && cells_ > 0) break;  // nor past a table cell
      ++p_;
      if (c == u'{') {
        ++level;
      } else if (c == u'}') {
        if (level == 0) break;
        --level;
      } else if (level == 0 && c == close) {
        closers = true;
        if (nest == 0) {
          if (lefts == 0 && begins == 0) return true;
          break;
        }
        --nest;
      } else if (level == 0 && c == open) {
        ++nest;
      }
    }
    if (!closers) {
      if (failed_.size() >= 8) failed_.erase(failed_.begin());
      failed_.push_back({close, depth, start, p_});
    }
    p_ = start;
    return false;
  }

  // A command the model has no atom for, with everything that may be its arguments: a star,
  // braced and bracketed groups, and for the commands that take them a first argument in
  // parentheses or bars. Kept byte for byte, so the engine gets it as written.
  AtomPtr rawCommand(size_t start, const std::u16string& cmd, int depth) {
    while (!atEnd() && s_[p_] == u'*') ++p_;
    if (cmd == u"\\genfrac") {
      // Two delimiters before the braced arguments.
      for (int i = 0; i < 2; ++i) {
        ws();
        if (atEnd() || s_[p_] == u'}') break;
        if (s_[p_] == u'{') skipBraces();
        else if (s_[p_] == u'\\') command();
        else ++p_;
      }
    } else if (sizedDelimiter(cmd)) {
      // The delimiter is the command's argument: one character or command.
      ws();
      if (!atEnd() && s_[p_] == u'\\') command();
      else if (!atEnd() && s_[p_] != u'{' && s_[p_] != u'}') ++p_;
      return rawFrom(start);
    } else if (cmd == u"\\hbox" || cmd == u"\\vbox" || cmd == u"\\vtop") {
      // "to 3cm" or "spread 1em" before the box's group.
      const size_t q = p_;
      while (!atEnd() && s_[p_] != u'{' && s_[p_] != u'}' && s_[p_] != u'\\' && s_[p_] != u'&') ++p_;
      if (atEnd() || s_[p_] != u'{') p_ = q;
    }
    const bool parens = parenForms().count(cmd) > 0;
    const bool bars = cmd == u"\\qty" || cmd == u"\\quantity";
    bool first = true;
    while (true) {
      const size_t before = p_;
      ws();
      if (atEnd()) {
        p_ = before;
        break;
      }
      const char16_t c = s_[p_];
      if (c == u'{') {
        skipBraces();
      } else if (!(c == u'[' && skipDelimited(u'[', u']', depth)) &&
                 !(parens && c == u'(' && skipDelimited(u'(', u')', depth)) &&
                 !(bars && first && c == u'|' && skipDelimited(u'|', u'|', depth))) {
        p_ = before;
        break;
      }
      first = false;
    }
    return rawFrom(start);
  }

  // Steps to the end of the environment begun before the position (its "\end{name}" included),
  // nested ones of the same name counted; false, stopped before a "}" of an enclosing group or at
  // the end of the text, when it has no end.
  bool skipEnvironment(const std::u16string& name, int rowDepth) {
    // As for brackets: a scan that met no end of its name fails for any later one in its row.
    for (const FailedEnvironment& f : failedEnvironments_)
      if (f.name == name && f.depth == rowDepth && f.from <= p_ && p_ < f.until) return false;
    const size_t from = p_;
    bool ends = false;
    auto failed = [&] {
      if (!ends) {
        if (failedEnvironments_.size() >= 8) failedEnvironments_.erase(failedEnvironments_.begin());
        failedEnvironments_.push_back({name, rowDepth, from, p_});
      }
      return false;
    };
    const std::u16string braced = u"{" + name + u"}";
    int nest = 1, depth = 0;
    while (!atEnd()) {
      const char16_t c = s_[p_];
      if (c == u'\\') {
        const auto cmd = peekCommand();
        p_ += std::max<size_t>(cmd.size(), 1);
        if ((cmd != u"\\begin" && cmd != u"\\end") || depth > 0) continue;
        const size_t q = p_;
        ws();
        if (!at(braced)) {
          p_ = q;
          continue;
        }
        p_ += braced.size();
        nest += cmd == u"\\begin" ? 1 : -1;
        if (cmd == u"\\end") ends = true;
        if (nest == 0) return true;
        continue;
      }
      if (c == u'}') {
        if (depth == 0) return failed();
        --depth;
      } else if (c == u'{') {
        ++depth;
      }
      ++p_;
    }
    return failed();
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
    braced_ = true;
    if (s_[p_] == u'{' && !at(u"{,}")) {
      ++p_;
      row(*r, Stop::brace, inSub, depth);
      if (!atEnd()) ++p_;
      braced_ = true;
      return r;
    }
    if (s_[p_] == u'}') return r;
    braced_ = false;
    if (depth > kMaxDepth) {
      r->append(rawRest(Stop::brace));
      return r;
    }
    separated_ = false;
    single_ = true;
    if (AtomPtr a = atom(*r, inSub, depth, false)) r->append(std::move(a));
    single_ = false;
    return r;
  }

  static void dropThinSpace(MathRow& r) {
    if (r.isEmpty()) return;
    const Sym* s = r[r.size() - 1]->as<Sym>();
    if (s && r[r.size() - 1]->atomKind == AtomKind::Sym && s->text == u"\\,") r.removeAt(r.size() - 1);
  }

  AtomPtr atom(MathRow& r, bool inSub, int depth, bool separated) {
    const bool single = single_;  // the atom is a whole script argument without braces
    single_ = false;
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
      uprightLetters_ = false;
      RowPtr g = groupRow(c == u'_', depth + 1);
      const bool bare = !braced_;
      const bool spaced = bare && !atEnd() && blank(s_[p_]);
      // Plain letters read as a subscript keep their italic shape; typed ones are written upright.
      const bool italic = c == u'_' && !uprightLetters_ && g->size() >= 2 &&
                          std::all_of(g->atoms().begin(), g->atoms().end(), [](const AtomPtr& a) {
                            return a->atomKind == AtomKind::Sym && isLetter(a->as<Sym>()->text);
                          });
      uprightLetters_ = false;
      // Slot markers write nothing, so a script after one joins the script before it.
      size_t k = r.size();
      while (k > 0 && r[k - 1]->atomKind == AtomKind::Take) --k;
      if (k > 0 && !separated) {
        if (Script* last = r[k - 1]->as<Script>()) {
          RowPtr& slot = c == u'_' ? last->sub : last->sup;
          if (!slot) {
            g->parent = last;
            slot = std::move(g);
            if (c == u'_') last->italicSub = italic;
            (c == u'_' ? last->bareSub : last->bareSup) = bare;
            last->spaceAfter = spaced;
            return nullptr;
          }
        }
      }
      if (c == u'^') {
        auto script = std::make_unique<Script>(nullptr, std::move(g));
        script->bareSup = bare;
        script->spaceAfter = spaced;
        return script;
      }
      auto script = std::make_unique<Script>(std::move(g), nullptr);
      script->italicSub = italic;
      script->bareSub = bare;
      script->spaceAfter = spaced;
      return script;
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
    if (cmd == u"\\ ") return std::make_unique<Sym>(cmd);  // a control space
    if (cmd == u"\\" || (cmd.size() == 2 && blank(cmd[1])) || cmd == u"\\\r") return nullptr;
    if (cmd == u"\\frac" || cmd == u"\\dfrac" || cmd == u"\\tfrac") {
      RowPtr n = groupRow(false, depth + 1);
      RowPtr d = groupRow(false, depth + 1);
      auto frac = std::make_unique<Frac>(std::move(n), std::move(d));
      frac->command = cmd;
      return frac;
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
      ++fences_;
      row(*body, Stop::right, false, depth + 1);
      --fences_;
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
      if (!gridEnvironment(name)) {
        const size_t afterName = p_;
        // Without its end, only the opening is kept; what follows is read as usual.
        if (!skipEnvironment(name, depth)) p_ = afterName;
        return rawFrom(start);
      }
      std::vector<std::vector<RowPtr>> cells(1);
      while (true) {
        auto cell = std::make_unique<MathRow>();
        ++cells_;
        row(*cell, Stop::cell, false, depth + 1);
        --cells_;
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
    // What follows is taken apart only where the writer gives the same text back; anything
    // else is kept exactly as it was written.
    if (cmd == u"\\mathrm" || cmd == u"\\text" || cmd == u"\\textrm") {
      const std::u16string written = rawArg();
      std::u16string arg = unescapeText(written);
      // "x_{\mathrm{max}}" is how upright letters of a subscript are written.
      if (cmd == u"\\mathrm" && inSub && r.isEmpty() && arg.size() >= 2 && (single || subEndsHere()) &&
          std::all_of(arg.begin(), arg.end(), [](char16_t ch) { return isLetter(std::u16string(1, ch)); })) {
        for (char16_t ch : arg) r.append(std::make_unique<Sym>(std::u16string(1, ch)));
        uprightLetters_ = true;
        return nullptr;
      }
      if (cmd == u"\\text" && missing_ == 0 && escapeText(arg) == written)
        return std::make_unique<Piece>(PieceKind::text, std::move(arg));
      return rawFrom(start);
    }
    if (cmd == u"\\ce") {
      std::u16string arg = rawArg();
      const bool simple = std::all_of(arg.begin(), arg.end(), [](char16_t ch) {
        return asciiLetter(ch) || (ch >= u'0' && ch <= u'9') ||
               std::u16string_view(u"()+-^{}").find(ch) != std::u16string_view::npos;
      });
      const std::u16string word = chemUnprep(arg);
      // The writer puts a thin space between a digit and the chemistry, and only there.
      const bool thin = endsWith(r, u"\\,");
      const bool digitBefore = r.size() >= (thin ? 2u : 1u) && digitSym(r[r.size() - (thin ? 2 : 1)]);
      if (simple && missing_ == 0 && chemPrep(word) == arg && isChemical(word, false) && (thin || !digitBefore)) {
        if (thin && digitBefore) dropThinSpace(r);
        return std::make_unique<Piece>(PieceKind::word, word);
      }
      return rawFrom(start);
    }
    if (cmd == u"\\pu") {
      std::u16string arg = rawArg();
      // The writer puts a thin space before a unit.
      if (missing_ == 0 && isUnit(arg) && unitNice(arg) == arg && endsWith(r, u"\\,")) {
        dropThinSpace(r);
        return std::make_unique<Piece>(PieceKind::unit, std::move(arg));
      }
      return rawFrom(start);
    }
    if (cmd == u"\\xrightarrow") {
      ws();
      if (!atEnd() && s_[p_] == u'[') {
        const size_t q = p_;
        const bool below = skipDelimited(u'[', u']', depth);
        p_ = q;
        if (below) return rawCommand(start, cmd, depth);
      }
      std::u16string arg = rawArg();
      if (arg.starts_with(u"\\text{") && arg.ends_with(u"}") && wholeGroup(arg, 5)) {
        const std::u16string inner = arg.substr(6, arg.size() - 7);
        std::u16string text = unescapeText(inner);
        if (!text.empty() && escapeText(text) == inner && at(u"}", -1))
          return std::make_unique<Piece>(PieceKind::label, std::move(text));
      }
      return rawFrom(start);
    }
    if (cmd == u"\\mathbb" || cmd == u"\\mathcal" || cmd == u"\\boldsymbol" || cmd == u"\\mathbf")
      return std::make_unique<Sym>(cmd + u"{" + rawArg() + u"}");
    if (cmd == u"\\verb") {
      p_ = start;
      if (skipVerb()) return std::make_unique<Piece>(PieceKind::raw, std::u16string(s_.substr(start, p_ - start)));
      return rawCommand(start, cmd, depth);
    }
    if (cmd == u"\\overset" || cmd == u"\\underset" || cmd == u"\\binom") {
      rawArg();
      rawArg();
      return rawFrom(start);
    }
    // A package may give a symbol command an argument ("\Re{z}", "\div{\vb{E}}"), so the
    // group after one is kept with it.
    if (symbolCommands().count(cmd) && (!groupFollows() || cmd == u"\\end" || cmd == u"\\right"))
      return std::make_unique<Sym>(cmd);
    // A line break outside a table (a table's rows end before it) is kept as a line break.
    if (cmd == u"\\\\") return std::make_unique<Piece>(PieceKind::raw, cmd);
    return rawCommand(start, cmd, depth);
  }

  static bool endsWith(const MathRow& r, std::u16string_view text) {
    if (r.isEmpty()) return false;
    const Atom* a = r[r.size() - 1];
    return a->atomKind == AtomKind::Sym && a->as<Sym>()->text == text;
  }
  static bool digitSym(const Atom* a) { return a->atomKind == AtomKind::Sym && isDigit(a->as<Sym>()->text); }

  bool groupFollows() const {
    size_t q = p_;
    while (q < s_.size() && blank(s_[q])) ++q;
    if (q >= s_.size() || s_[q] != u'{' || s_.substr(q, 3) == u"{,}") return false;
    // "{}" before a script is the script's empty base, which the writer puts after a script.
    if (s_.substr(q, 2) == u"{}") {
      size_t r = q + 2;
      while (r < s_.size() && blank(s_[r])) ++r;
      if (r < s_.size() && (s_[r] == u'^' || s_[r] == u'_')) return false;
    }
    return true;
  }

  // Whether the braced subscript being read ends right here.
  bool subEndsHere() const {
    size_t q = p_;
    while (q < s_.size() && blank(s_[q])) ++q;
    return q < s_.size() && s_[q] == u'}';
  }

  // Missing arguments are written as empty groups, so the raw text never takes what follows.
  AtomPtr rawFrom(size_t start) {
    std::u16string text = closed(std::u16string(s_.substr(start, p_ - start)));
    // The blanks skipped while looking for a missing argument are not kept before its "{}".
    if (missing_ > 0)
      while (!text.empty() && blank(text.back()) && !(text.size() >= 2 && text[text.size() - 2] == u'\\'))
        text.pop_back();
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
  int fences_ = 0, cells_ = 0;  // fence bodies and table cells being read around the position
  struct Failed {
    char16_t close;
    int depth;
    size_t from, until;
  };
  std::vector<Failed> failed_;  // bracket scans that found no closing one
  struct FailedEnvironment {
    std::u16string name;
    int depth;
    size_t from, until;
  };
  std::vector<FailedEnvironment> failedEnvironments_;
  // Per ASCII delimiter: from here on no verbatim text is closed.
  size_t noVerbEnd_[128];
  bool separated_ = false;       // an empty group came just before
  bool single_ = false;          // the next atom is read as a whole script argument
  bool braced_ = true;           // the last argument read by groupRow had braces
  bool uprightLetters_ = false;  // a subscript's letters came from "\\mathrm"
};

}  // namespace

RowPtr parseLatex(std::u16string_view text) { return Parser(text).parse(); }

}  // namespace vellumor::formula
