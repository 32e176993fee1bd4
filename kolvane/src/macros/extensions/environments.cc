// Environments a formula defines itself (\newcases, \newgathered). Defining one replaces \begin,
// in the current scope, by a macro that holds the map of every user environment in force: it reads
// such an environment raw, splits it into rows and hands the parser an ordinary array or gathered
// environment instead. The group end restores the previous \begin with its own map; any other
// environment goes to the parser's \begin untouched.

#include <map>

#include "kolvane/macros/extensions/more_packages.h"

namespace kolvane::extensions {

namespace {

using Rows = std::vector<Tokens>;
using Builder = std::function<Parts(MacroExpander&, const Token&, const Rows& rows, const Rows& seps)>;
using EnvMap = std::map<std::u16string, Builder>;

// A named subclass lets defineEnvironment recognise, with a dynamic cast, a \begin installed here
// and read its map; a bare FunctionMacro would hide the map inside its closure.
class UserBegin : public FunctionMacro {
 public:
  explicit UserBegin(std::shared_ptr<const EnvMap> envs);
  // The same map the base class's closure uses. It is const because definitions from outer groups
  // may share it, so a change goes into a copy.
  std::shared_ptr<const EnvMap> environments;
};

// Cuts space tokens at both ends only. For a list of nothing but spaces b reaches e, the second
// loop stops at once and the result is empty.
Tokens trimmed(const Tokens& ts) {
  size_t b = 0, e = ts.size();
  while (b < e && ts[b].kind == TokenKind::space) ++b;
  while (e > b && ts[e - 1].kind == TokenKind::space) --e;
  return Tokens(ts.begin() + static_cast<long>(b), ts.begin() + static_cast<long>(e));
}

// An empty list counts as blank too, since all_of holds on an empty range.
bool blank(const Tokens& ts) {
  return std::all_of(ts.begin(), ts.end(), [](const Token& t) { return t.kind == TokenKind::space; });
}

// Every token gets the span of `at`, the \begin in the source, because the lexed name has no
// position of its own in the formula.
Tokens envToken(const char16_t* command, const Token& at, const std::u16string& name) {
  Tokens out{Token(TokenKind::controlWord, command, at.span, true)};
  for (const Token& t : *lexed(u"{" + name + u"}")) out.emplace_back(t.kind, t.text, at.span);
  return out;
}

// A braced name read raw, without brace counting: (tokens read, trimmed name).
std::pair<Tokens, std::u16string> environmentName(MacroExpander& x) {
  x.skipRawSpaces();
  // Without a brace nothing but the skipped spaces is consumed, and callers see an empty token
  // list.
  if (!x.peekRaw().isChar(u'{')) return {{}, u""};
  Tokens read{x.popRaw()};
  for (;;) {
    Token t = x.popRaw();
    // At the end of input the list is returned without a final "}"; callers test for exactly that
    // to tell a name cut short from a complete one.
    if (t.isEof()) break;
    read.push_back(t);
    if (t.isChar(u'}')) break;
  }
  // Counts the tokens between the braces: "{ab}" has 4 tokens and gives 2, the cut "{ab" has 3 and
  // also gives 2, a lone "{" gives 0.
  size_t inner = read.size() - (read.size() > 1 && read.back().isChar(u'}') ? 2 : 1);
  return {read, trim(text(Tokens(read.begin() + 1, read.begin() + 1 + static_cast<long>(inner))))};
}

Tokens userBegin(MacroExpander& x, const Token& begin, const EnvMap& envs) {
  auto [read, name] = environmentName(x);
  auto builder = envs.find(name);
  // An unknown name, a missing one or one without its closing brace is given back: the tokens
  // already read follow a \begin marked noexpand, so this macro does not take it again.
  if (builder == envs.end() || read.empty() || !read.back().isChar(u'}')) {
    Tokens back{begin.asNoexpand()};
    back.insert(back.end(), read.begin(), read.end());
    return back;
  }
  Tokens body;
  // nesting counts open inner environments of the same name only; `end` becomes the source offset
  // where the whole construct stops.
  int nesting = 0, end = 0;
  bool unfinished = false;
  for (;;) {
    Token t = x.popRaw();
    if (t.isEof()) {
      unfinished = true;
      end = t.span.end;
      break;
    }
    if (t.isCommand(u"\\begin") || t.isCommand(u"\\end")) {
      auto [nameTokens, inner] = environmentName(x);
      if (inner == name && !nameTokens.empty() && nameTokens.back().isChar(u'}')) {
        // With \begin{a} \begin{a} \end{a} \end{a}, the inner pair takes nesting to 1 and back to
        // 0, and the last \end closes. As this test comes first, nesting cannot go below zero.
        if (t.isCommand(u"\\end") && nesting == 0) {
          end = nameTokens.back().span.end;
          break;
        }
        nesting += t.isCommand(u"\\begin") ? 1 : -1;
      }
      // A name that opened but has no "}" means the input ran out inside it, since environmentName
      // stops only at "}" or at the end.
      const bool cutName = !nameTokens.empty() && !nameTokens.back().isChar(u'}');
      // An \end still being typed is the closing one on its way: it stays out of the body.
      if (!(cutName && t.isCommand(u"\\end"))) {
        body.push_back(t);
        body.insert(body.end(), nameTokens.begin(), nameTokens.end());
      }
      if (cutName) {
        unfinished = true;
        end = x.lastOffset();
        break;
      }
      continue;
    }
    body.push_back(std::move(t));
  }
  // There is one separator fewer than rows at every step, and builders rely on it: seps[i - 1]
  // stands between rows i - 1 and i.
  Rows rows(1), seps;
  int depth = 0, envDepth = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const Token& t = body[i];
    if (t.isChar(u'{')) ++depth;
    else if (t.isChar(u'}')) --depth;
    else if (t.isCommand(u"\\begin")) ++envDepth;
    else if (t.isCommand(u"\\end")) --envDepth;
    if (depth == 0 && envDepth == 0 && (t.isCommand(u"\\\\") || t.isCommand(u"\\cr"))) {
      Tokens sep{t};
      // A star and a bracketed spacing directly after the break stay with it, as in "\\*[2pt]", so
      // builders can emit the separator unchanged. A bracket that never closes takes the rest of
      // the body.
      if (i + 1 < body.size() && body[i + 1].isChar(u'*')) sep.push_back(body[++i]);
      if (i + 1 < body.size() && body[i + 1].isChar(u'[')) {
        while (i + 1 < body.size()) {
          sep.push_back(body[++i]);
          if (body[i].isChar(u']')) break;
        }
      }
      seps.push_back(std::move(sep));
      rows.emplace_back();
      continue;
    }
    rows.back().push_back(t);
  }
  if (rows.size() > 1 && blank(rows.back())) {
    rows.pop_back();
    seps.pop_back();
  }
  Parts parts = builder->second(x, begin, rows, seps);
  // For unfinished input the builder's closing \end and all parts after it, such as \right, are
  // dropped, so the parser sees an environment that is still open. The search runs from the back
  // to meet the builder's own \end before one that belongs to a row.
  if (unfinished) {
    for (size_t i = parts.size(); i-- > 0;) {
      const auto* ts = std::get_if<Tokens>(&parts[i]);
      if (ts && !ts->empty() && ts->front().isCommand(u"\\end")) {
        parts.resize(i);
        break;
      }
    }
  }
  return out(begin, end, parts);
}

// The base is initialised before the member, so the closure copies the pointer before it is moved
// into `environments`.
UserBegin::UserBegin(std::shared_ptr<const EnvMap> envs)
    : FunctionMacro([envs](MacroExpander& x, const Token& t) { return userBegin(x, t, *envs); }),
      environments(std::move(envs)) {}

// Copies the map in force, adds or replaces the one name and installs a new macro. Changing the
// old map in place would let the definition outlive its group. If \begin is not a UserBegin, the
// map starts empty.
void defineEnvironment(MacroExpander& x, const std::u16string& name, Builder builder) {
  auto map = std::make_shared<EnvMap>();
  if (auto current = std::dynamic_pointer_cast<const UserBegin>(x.table().lookupPtr(u"\\begin")))
    *map = *current->environments;
  (*map)[name] = std::move(builder);
  x.table().set(u"\\begin", std::make_shared<UserBegin>(std::move(map)));
}

// ---- cases

enum class CellKind { plain, math, text };
// One column of a \newcases template: the array alignment letter, and the text put around each
// cell in the way `kind` selects.
struct Column {
  std::u16string letter;
  CellKind kind = CellKind::plain;
  std::u16string before, after;
};

// Matches \hfil with any number of further l's, or \hss, at position i, and sets len only on
// success. For "\hfill$" len is 6.
bool isFill(std::u16string_view s, size_t i, size_t& len) {
  if (s.substr(i, 2) != u"\\h") return false;
  size_t j = i + 2;
  if (s.substr(j, 3) == u"fil") {
    j += 3;
    while (j < s.size() && s[j] == u'l') ++j;
  } else if (s.substr(j, 2) == u"ss") {
    j += 2;
  } else {
    return false;
  }
  // A letter right after means a longer command, such as \hfilneg, which is no fill.
  if (j < s.size() && ((s[j] >= u'a' && s[j] <= u'z') || (s[j] >= u'A' && s[j] <= u'Z'))) return false;
  len = j - i;
  return true;
}

// The text without fills, and whether it had one.
std::pair<std::u16string, bool> withoutFills(std::u16string_view s) {
  std::u16string out;
  bool had = false;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    if (isFill(s, i, len)) {
      had = true;
      i += len;
    } else {
      out += s[i++];
    }
  }
  return {out, had};
}

// Turns an alignment template into a Column. "$\displaystyle{##}$\hfil" splits at the placeholder,
// loses its fill and gives letter l, kind math, before "\displaystyle{" and after "}".
Column casesColumn(std::u16string t) {
  for (size_t p = t.find(u"\\m@th"); p != std::u16string::npos; p = t.find(u"\\m@th")) t.erase(p, 5);
  // The doubled form is looked for first; otherwise "##" would match as "#" and leave a stray "#"
  // in the part after it.
  std::u16string holder = t.find(u"##") != std::u16string::npos ? u"##" : u"#";
  size_t at = t.find(holder);
  bool placeholder = at != std::u16string::npos;
  std::u16string before = placeholder ? t.substr(0, at) : t, after = placeholder ? t.substr(at + holder.size()) : u"";
  auto [b, fb] = withoutFills(before);
  auto [a, fa] = withoutFills(after);
  Column c;
  // Fill on both sides centres, fill only before the cell pushes it right, anything else is
  // left-aligned.
  c.letter = fb && fa ? u"c" : fb ? u"r" : u"l";
  c.before = trim(b);
  c.after = trim(a);
  if (!placeholder) return c;
  // The dollars can be tested at the very ends only because fills and outer spaces are already
  // gone. They are removed, as the array cell is in math mode already.
  if (c.before.starts_with(u"$") && c.after.ends_with(u"$")) {
    c.kind = CellKind::math;
    c.before.erase(0, 1);
    c.after.pop_back();
  } else {
    c.kind = CellKind::text;
  }
  return c;
}

// A plain cell passes through with its spaces and ignores before and after; the other kinds trim
// it and wrap it in a group or in \text, which confines what the template sets to that cell.
Parts cell(const Column& c, const Tokens& ts) {
  switch (c.kind) {
    case CellKind::plain: return Parts{ts};
    case CellKind::math: return Parts{u"{" + c.before + u" ", trimmed(ts), u" " + c.after + u"}"};
    default: return Parts{u"\\text{" + c.before, trimmed(ts), c.after + u"}"};
  }
}

Tokens withoutFil(const Tokens& ts, bool& had) {
  Tokens out;
  had = false;
  for (const Token& t : ts) {
    if (t.isCommand(u"\\hfil") || t.isCommand(u"\\hfill") || t.isCommand(u"\\hss")) had = true;
    else out.push_back(t);
  }
  return out;
}

}  // namespace

MacroPtr defineCases() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    std::u16string name = trim(text(x.readArgument()));
    std::u16string sep = text(x.readArgument());
    Column first = casesColumn(text(x.readArgument()));
    Column second = casesColumn(text(x.readArgument()));
    std::u16string left = trim(text(x.readArgument()));
    std::u16string right = trim(text(x.readArgument()));
    // Checked after all six arguments are read, so a definition without a name still consumes them
    // instead of leaving them in the formula.
    if (name.empty()) return Tokens{};
    // Captures by value, since the builder is kept in the map and runs long after this call has
    // returned.
    defineEnvironment(x, name, [=](MacroExpander&, const Token& begin, const Rows& rows, const Rows& seps) {
      Parts p;
      // An empty delimiter becomes ".", which keeps \left and \right paired. With two l columns
      // and separator "\quad" the array preamble is "{@{}l@{\text{\quad}}l@{}}".
      p << u"\\left" + (left.empty() ? u"." : left) << envToken(u"\\begin", begin, u"array")
        << u"{@{}" + first.letter + u"@{\\text{" + sep + u"}}" + second.letter + u"@{}}";
      for (size_t i = 0; i < rows.size(); ++i) {
        if (i) p << seps[i - 1];
        const Tokens& row = rows[i];
        int depth = 0;
        // row.size() stands for "no ampersand found". The first "&" outside braces splits the row;
        // later ones stay in the second cell.
        size_t amp = row.size();
        for (size_t j = 0; j < row.size() && amp == row.size(); ++j) {
          if (row[j].isChar(u'{')) ++depth;
          else if (row[j].isChar(u'}')) --depth;
          else if (depth == 0 && row[j].isChar(u'&')) amp = j;
        }
        p << cell(first, Tokens(row.begin(), row.begin() + static_cast<long>(amp)));
        if (amp < row.size()) p << u"&" << cell(second, Tokens(row.begin() + static_cast<long>(amp) + 1, row.end()));
      }
      p << envToken(u"\\end", begin, u"array") << u"\\right" + (right.empty() ? u"." : right);
      return p;
    });
    return Tokens{};
  });
  return m;
}

MacroPtr defineGathered() {
  static const MacroPtr m = std::make_shared<FunctionMacro>([](MacroExpander& x, const Token&) {
    std::u16string name = trim(text(x.readArgument()));
    bool preFil = false, postFil = false;
    Tokens pre = withoutFil(x.readArgument().tokens, preFil);
    Tokens post = withoutFil(x.readArgument().tokens, postFil);
    Tokens after = x.readArgument().tokens;
    if (name.empty()) return Tokens{};
    // The fills choose the alignment and are already stripped from the text: on both sides
    // gathered, only before rgathered, otherwise lgathered, also when there is none.
    std::u16string kind = preFil && postFil ? u"gathered" : preFil ? u"rgathered" : u"lgathered";
    defineEnvironment(x, name, [=](MacroExpander&, const Token& begin, const Rows& rows, const Rows& seps) {
      Parts p;
      p << envToken(u"\\begin", begin, kind);
      for (size_t i = 0; i < rows.size(); ++i) {
        if (i) p << seps[i - 1];
        // The text before and after is repeated in every row, while `after` is emitted once,
        // behind the closing \end.
        if (!blank(pre)) p << u"\\text{" << pre << u"}";
        p << rows[i];
        if (!blank(post)) p << u"\\text{" << post << u"}";
      }
      p << envToken(u"\\end", begin, kind) << after;
      return p;
    });
    return Tokens{};
  });
  return m;
}

}  // namespace kolvane::extensions
