// Equation numbers: tags, \eqno, labels, references, tag forms and the parser's own numbers.
#include <any>
#include <map>
#include <string>

#include "kolvane/macros/registers.h"
#include "detail/environments.h"
#include "detail/registry.h"
#include "detail/tables.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// The tag forms stored by \newtagform in this parse.
struct TagForms {
  // A name defined a second time replaces its entry, so later lookups find the newest form.
  std::map<std::u16string, std::shared_ptr<const TagForm>> byName;
};

// The star is looked for on raw tokens before the argument is read, so no macro is expanded in
// search of it. The tag is handed to the parser and the null result adds nothing to the row.
NodePtr tagCommand(LatexParser& p, const Token& t) {
  bool starred = false;
  if (!p.aborted && p.expander().peekRaw().isChar(u'*')) {
    p.expander().popRaw();
    starred = true;
  }
  NodePtr body = p.textArgument(t);
  // The span is taken before the next line moves body away.
  auto tag = std::make_unique<TagNode>(t.span.cover(body->span));
  tag->body = asRow(std::move(body));
  tag->starred = starred;
  p.setTag(std::move(tag));
  return nullptr;
}

// \eqno and \leqno take the rest of the row as math inside the tag.
NodePtr eqno(LatexParser& p, const Token& t) {
  // Tokens are gathered unexpanded up to the end of the row: an unmatched }, or a &, \\, \cr or
  // \end outside braces. The stopping token stays in the input for whoever owns it.
  std::vector<Token> taken;
  int depth = 0;
  MacroExpander& x = p.expander();
  while (!p.aborted) {
    const Token& u = x.peekRaw();
    if (u.isEof()) break;
    // Characters marked noexpand skip these tests, so such a brace leaves depth unchanged.
    if (u.kind == TokenKind::character && !u.noexpand) {
      if (u.isChar(u'}')) {
        if (depth == 0) break;
        --depth;
      } else if (u.isChar(u'{')) {
        ++depth;
      } else if (u.isChar(u'&') && depth == 0) {
        break;
      }
    } else if (depth == 0 && (u.isCommand(u"\\\\") || u.isCommand(u"\\cr") || u.isCommand(u"\\end"))) {
      break;
    }
    taken.push_back(x.popRaw());
  }
  // With nothing taken the tag covers only the command itself. The end is read before the tokens
  // are moved out below.
  const int end = taken.empty() ? t.span.end : taken.back().span.end;
  const SourceSpan closing(t.span.start, end);
  std::vector<Token> pushed;
  // For \eqno 1+2 the input becomes {$1+2$}, which textArgument then reads as one text group
  // holding math.
  pushed.emplace_back(TokenKind::character, u"{", t.span);
  pushed.emplace_back(TokenKind::character, u"$", t.span);
  for (Token& k : taken) pushed.push_back(std::move(k));
  // Input that ended inside a group is still being typed: leave the tag open so that it reads
  // as cut off instead of closing math inside that group.
  if (depth == 0) {
    pushed.emplace_back(TokenKind::character, u"$", closing);
    pushed.emplace_back(TokenKind::character, u"}", closing);
  }
  // The group must be back in the input before textArgument runs, since that call reads it from
  // there.
  x.pushAll(std::move(pushed));
  NodePtr body = p.textArgument(t);
  auto tag = std::make_unique<TagNode>(SourceSpan(t.span.start, end));
  tag->body = asRow(std::move(body));
  tag->starred = true;
  // Both commands set starred; left alone tells them apart.
  tag->left = t.text == u"\\leqno";
  p.setTag(std::move(tag));
  return nullptr;
}

NodePtr labelCommand(LatexParser& p, const Token& t) {
  std::u16string name = trimmedText(p.rawStringArg());
  p.setLabel(std::move(name), t.span);
  return nullptr;
}

NodePtr notagCommand(LatexParser& p, const Token&) {
  p.notag = true;
  return nullptr;
}

// The command's own text picks the kind of reference, so one handler covers \eqref and the plain
// form.
NodePtr refCommand(LatexParser& p, const Token& t) {
  auto n = std::make_unique<RefNode>(t.span);
  n->name = trimmedText(p.rawStringArg());
  n->eq = t.text == u"\\eqref";
  return n;
}

bool isTagFont(const std::u16string& f) {
  for (const char16_t* ok : {u"\\textbf", u"\\textit", u"\\textsl", u"\\textsf", u"\\texttt", u"\\textrm", u"\\textup",
                             u"\\textsc", u"\\emph"})
    if (f == ok) return true;
  return false;
}

// All four arguments are read before anything is stored: name, optional font, left text, right
// text. A font outside isTagFont is dropped and the form is still stored without one.
NodePtr newtagform(LatexParser& p, const Token& t) {
  std::u16string name = trimmedText(p.rawStringArg());
  std::u16string font = trimmedText(p.rawStringArg(true));
  NodePtr before = p.textArgument(t);
  NodePtr after = p.textArgument(t);
  auto form = std::make_shared<TagForm>();
  form->left = asRow(std::move(before));
  form->right = asRow(std::move(after));
  if (isTagFont(font)) {
    // The leading backslash is cut off, so \textbf is looked up as textbf.
    form->fontCommand = fontCommandOf(std::u16string_view(font).substr(1));
    form->font = font;
  }
  p.state<TagForms>().byName[name] = std::move(form);
  return nullptr;
}

NodePtr usetagform(LatexParser& p, const Token& t) {
  std::u16string name = trimmedText(p.rawStringArg());
  // Read right after the name, because a name cut off by the end of input should not be reported
  // as unknown.
  const bool cut = p.rawCut;
  // Tested before the map, so this name always means no form, whatever was stored under it.
  if (name == u"default") {
    p.tagForm = nullptr;
    return nullptr;
  }
  const auto& forms = p.state<TagForms>().byName;
  auto it = forms.find(name);
  if (it != forms.end()) {
    p.tagForm = it->second;
    return nullptr;
  }
  // An unknown name clears the current form instead of keeping the previous one.
  p.tagForm = nullptr;
  if (!cut) p.error(u"unknownTagForm", u"Unknown tag form '" + name + u"'", t.span);
  return nullptr;
}

}  // namespace

// True when the eqUser state holds a true bool, or when the user has defined \theequation. The
// pointer form of any_cast gives null for another type, so a state of the wrong type counts as
// false and does not throw.
bool countsEquations(LatexParser& p) {
  if (p.macros.hasState())
    if (const std::any* v = p.macros.state(u"eqUser"))
      if (const bool* b = std::any_cast<bool>(v); b && *b) return true;
  return p.macros.hasUserDefinition(u"\\theequation");
}

// Steps the counter first and expands \theequation afterwards, so a counter at 4 is printed as 5.
// The tag has an empty span at offset, since no source text stands for it.
std::unique_ptr<TagNode> nextEquationTag(LatexParser& p, int offset) {
  const SourceSpan at(offset, offset);
  auto reg = detail::registerOf(p.macros, u"\\c@equation");
  const std::u16string name = reg ? reg->name : u"c@equation";
  const long long value = countRegister(p.macros, name) + 1;
  detail::setCount(p.macros, name, value, true);
  std::u16string text;
  try {
    std::vector<Token> out = p.expander().expandTokens({Token(TokenKind::controlWord, u"\\theequation", at)});
    text = trimmedText(tokenText(out));
  } catch (const LimitExceeded& e) {
    if (!p.aborted) p.abort(e);
    std::string n = std::to_string(value);
    text = std::u16string(n.begin(), n.end());
  }
  std::vector<NodePtr> items;
  items.push_back(std::make_unique<TextNode>(std::move(text), at));
  auto tag = std::make_unique<TagNode>(at);
  tag->body = std::make_unique<RowNode>(std::move(items), at);
  return tag;
}

// The handlers above have internal linkage and are reached through these keys. A key changed here
// must change wherever it is looked up.
void addNumberingHandlers(HandlerRegistry& r) {
  r["_tagCommand"] = tagCommand;
  r["_eqno"] = eqno;
  r["_newtagform"] = newtagform;
  r["_usetagform"] = usetagform;
  r["_labelCommand"] = labelCommand;
  r["_ref"] = refCommand;
  r["_notag"] = notagCommand;
}

}  // namespace kolvane
