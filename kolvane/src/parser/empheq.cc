// Emphasised equations: an inner environment with side delimiters, side material and boxes.
#include <map>

#include "detail/arrays.h"
#include "detail/environments.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Turns an empheq environment into a node tree: the inner environment's array with delimiters,
// side material and frames around it. empheqNode drives the work: it reads the raw option text and
// the inner name, lets arrayNode read the body, then splits the options with optionMap. sideOf
// parts delimiter commands from the remaining text of the left and right options, and material
// sends that text back through the parser's input. framed wraps a node as a box option asks. The
// input is shared, so a group from pushGroup has to be read before the source text behind it.
std::map<std::u16string, std::u16string> optionMap(const std::u16string& text) {
  std::map<std::u16string, std::u16string> out;
  std::vector<std::u16string> pieces;
  std::u16string piece;
  int depth = 0;
  for (char16_t c : text) {
    if (c == u'{') ++depth;
    if (c == u'}') --depth;
    // Commas inside braces belong to the value: "left={a,b},box=\fbox" splits into "left={a,b}"
    // and "box=\fbox".
    if (c == u',' && depth == 0) {
      pieces.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is cleared before the next piece is
      // collected.
      piece.clear();
      continue;
    }
    piece += c;
  }
  pieces.push_back(std::move(piece));
  for (const std::u16string& p : pieces) {
    size_t eq = p.find(u'=');
    // Pieces without "=" or without a key are dropped, which also covers the single empty piece
    // that empty options give.
    if (eq == std::u16string::npos || eq == 0) continue;
    std::u16string key = trimmedText(std::u16string_view(p).substr(0, eq));
    std::u16string value = trimmedText(std::u16string_view(p).substr(eq + 1));
    if (value.size() >= 2 && value.front() == u'{' && value.back() == u'}') value = value.substr(1, value.size() - 2);
    // A repeated key keeps its last value.
    out[key] = value;
  }
  return out;
}

struct SideMatch {
  size_t pos = 0, length = 0;
  std::u16string delimiter;
};

// The first \empheq[big](l|r)<name> at or after `from`.
std::optional<SideMatch> findSide(std::u16string_view s, size_t from) {
  struct Name {
    std::u16string_view name;
    const char16_t* open;
    const char16_t* close;
  };
  static const Name kNames[] = {{u"brace", u"{", u"}"},           {u"brack", u"[", u"]"},
                                {u"paren", u"(", u")"},           {u"vert", u"\u2223", u"\u2223"},
                                {u"Vert", u"\u2225", u"\u2225"},  {u"angle", u"\u27E8", u"\u27E9"},
                                {u"floor", u"\u230A", u"\u230B"}, {u"ceil", u"\u2308", u"\u2309"}};
  constexpr std::u16string_view kHead = u"\\empheq";
  for (size_t at = s.find(kHead, from); at != std::u16string_view::npos; at = s.find(kHead, at + 1)) {
    // Tries the name with "big" skipped, then without. In "\empheqbigrVert" the side letter sits
    // after "big", in "\empheqlbrace" directly after the head.
    for (size_t skip : {size_t(3), size_t(0)}) {
      size_t i = at + kHead.size();
      if (skip && s.substr(i, 3) != u"big") continue;
      i += skip;
      if (i >= s.size() || (s[i] != u'l' && s[i] != u'r')) continue;
      const bool open = s[i] == u'l';
      ++i;
      for (const Name& n : kNames) {
        // The length covers the whole command from the backslash: "\empheqlbrace" gives 7 + 1 + 5
        // = 13 and the delimiter "{". The comparison respects case, which keeps vert and Vert
        // apart.
        if (s.substr(i, n.name.size()) == n.name) return SideMatch{at, i + n.name.size() - at, open ? n.open : n.close};
      }
    }
  }
  return std::nullopt;
}

struct Side {
  // Unset when the option holds no delimiter command; empheqNode then falls back to the array's
  // own delimiter.
  std::optional<std::u16string> delimiter;
  std::u16string material;
};

Side sideOf(const std::u16string& value) {
  Side side;
  std::u16string rest;
  size_t from = 0;
  while (auto m = findSide(value, from)) {
    // The first delimiter command wins, but later ones are cut from the text as well.
    // "A=\empheqlbrace" gives the delimiter "{" and the material "A=".
    if (!side.delimiter) side.delimiter = m->delimiter;
    rest += value.substr(from, m->pos - from);
    from = m->pos + m->length;
  }
  rest += value.substr(from);
  side.material = trimmedText(rest);
  return side;
}

// A box option's frame around `body`.
NodePtr framed(NodePtr body, const std::u16string& box, SourceSpan span) {
  std::vector<std::optional<LatexColor>> colours;
  for (size_t open = box.find(u'{'); open != std::u16string::npos; open = box.find(u'{', open + 1)) {
    // Looks for the nearest brace of either kind, so a group that holds another group is skipped
    // and the inner one is picked up on a later turn.
    size_t close = box.find_first_of(u"{}", open + 1);
    if (close == std::u16string::npos || box[close] != u'}') continue;
    std::u16string c = trimmedText(std::u16string_view(box).substr(open + 1, close - open - 1));
    // An unreadable colour still takes its slot, so the colours after it keep their positions.
    colours.push_back(parseColor(c));
  }
  const bool fcolor = box.find(u"\\fcolorbox") != std::u16string::npos;
  const bool color = box.find(u"\\colorbox") != std::u16string::npos;
  // A plain \colorbox has no border line. Other box text, even an empty value, gets one.
  const bool line = !(color && !fcolor);
  auto n = std::make_unique<EncloseNode>(span);
  if (fcolor) {
    // \fcolorbox{red}{yellow} names the frame first and the background second.
    if (colours.size() >= 2) n->bg = colours[1];
    if (!colours.empty()) n->border = colours[0];
  } else if (color && !colours.empty()) {
    n->bg = colours[0];
  }
  if (line) n->notation = {box.find(u"\\ovalbox") != std::u16string::npos ? u"roundedbox" : u"box"};
  n->body = std::move(body);
  return n;
}

// Puts "{", the lexed text and (when `closed`) "}" back into the input, all spanned at `at`.
void pushGroup(LatexParser& p, const std::u16string& text, int at, bool closed) {
  std::vector<Token> tokens;
  tokens.emplace_back(TokenKind::character, u"{", SourceSpan(at, at));
  // lexAt has removed the end-of-input token, which would otherwise sit inside the group before
  // its closing brace.
  for (Token& t : lexAt(text, at)) tokens.push_back(std::move(t));
  if (closed) tokens.emplace_back(TokenKind::character, u"}", SourceSpan(at, at));
  p.expander().pushAll(std::move(tokens));
}

// Side material, read as one math argument from its lexed text.
NodePtr material(LatexParser& p, const Token& begin, const std::u16string& text) {
  pushGroup(p, text, begin.span.start, true);
  NodePtr n = p.mathArgument(begin);
  // The braces were added just to delimit the argument, so the row must not count as a braced
  // group.
  if (auto* row = n->as<RowNode>()) row->braced = false;
  return n;
}

}  // namespace

NodePtr empheqNode(LatexParser& p, const Token& begin) {
  std::u16string options = p.rawStringArg(true);
  std::u16string name = trimmedText(p.rawStringArg());
  // Kept now because the flag belongs to the latest raw read, and more input is read below.
  const bool cut = p.rawCut;
  if (size_t eq = name.find(u'='); eq != std::u16string::npos && eq > 0) {
    // A name cut off while typing leaves the argument open, so that it too reads as cut off.
    pushGroup(p, name.substr(eq + 1), begin.span.start, !cut);
    name = trimmedText(std::u16string_view(name).substr(0, eq));
  }
  const EnvSpec* spec = environmentSpec(name);
  // Lists and a nested empheq are refused like unknown names. The body is still read, as gathered
  // rows, and a name cut off while typing raises no error.
  if (!spec || spec->list || name == u"empheq") {
    if (!cut) p.error(u"unknownEnvironment", u"Unknown environment '" + name + u"' in empheq", begin.span);
    return arrayNode(p, begin, u"empheq", ArrayKind::gathered);
  }
  ArrayOptions o;
  o.spec = spec;
  o.style = spec->style;
  // Read under the name empheq, since that is what \end repeats, but with the kind, record and
  // style of the inner environment.
  auto body = arrayNode(p, begin, u"empheq", spec->kind, o);
  const SourceSpan bodySpan = body->span;

  auto keys = optionMap(options);
  auto value = [&](const char16_t* key) -> std::optional<std::u16string> {
    auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
  };
  Side left = sideOf(value(u"left").value_or(u""));
  Side right = sideOf(value(u"right").value_or(u""));
  // A delimiter from the options replaces the one the array brought along, such as the brace of
  // cases.
  std::optional<std::u16string> leftDelim = left.delimiter ? left.delimiter : body->left;
  std::optional<std::u16string> rightDelim = right.delimiter ? right.delimiter : body->right;

  body->setEnv(spec->alias.value_or(name));
  body->pos.reset();
  body->setContainer(std::nullopt);
  body->colsep.reset();
  body->jot.reset();
  NodePtr core;
  if (auto inner = value(u"innerbox")) {
    // With an inner box the delimiters belong outside the frame, so they move from the array to a
    // LeftRightNode around it. If one side has none, "." stands for the empty delimiter.
    body->left.reset();
    body->right.reset();
    core = framed(std::move(body), *inner, bodySpan);
    if (leftDelim || rightDelim) {
      auto lr = std::make_unique<LeftRightNode>(bodySpan);
      lr->left = leftDelim.value_or(u".");
      lr->right = rightDelim.value_or(u".");
      lr->body = asRow(std::move(core));
      core = std::move(lr);
    }
  } else {
    body->left = leftDelim;
    body->right = rightDelim;
    core = std::move(body);
  }

  NodePtr result = std::move(core);
  if (!left.material.empty() || !right.material.empty()) {
    std::vector<NodePtr> items;
    // Each call pushes its text and reads it back at once, so left and right material cannot mix
    // in the input.
    if (!left.material.empty()) items.push_back(material(p, begin, left.material));
    items.push_back(std::move(result));
    if (!right.material.empty()) items.push_back(material(p, begin, right.material));
    result = std::make_unique<RowNode>(std::move(items), bodySpan);
  }
  // The first key present in this order decides and the others are ignored. Unlike innerbox, this
  // frame also takes in the side material.
  for (const char16_t* key : {u"box", u"outerbox", u"marginbox"}) {
    if (auto box = value(key)) return framed(std::move(result), *box, bodySpan);
  }
  return result;
}

}  // namespace kolvane
