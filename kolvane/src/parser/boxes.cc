// Accents, extensible arrows and \skew, and the registration of the whole group: frames,
// strikes, delimiters, stacking, text boxes, spaces and rules.
#include "detail/boxes.h"
#include "detail/registry.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Takes base->span before base is moved into the node, so the node covers the command through the
// end of its base; base must not be null.
std::unique_ptr<AccentNode> accentOver(const Token& t, NodePtr base, const symbols::AccentInfo& info) {
  auto n = std::make_unique<AccentNode>(t.span.cover(base->span));
  n->base = std::move(base);
  n->accent = info.accent;
  n->stretchy = info.stretchy;
  n->under = info.under;
  n->cmd = t.text;
  return n;
}

// \skew{n}{\accent}{base}: the accent shifted by n mu; a name that is no accent gives the base.
NodePtr skew(LatexParser& p, const Token& t) {
  std::u16string number = trimmed(p.rawStringArg());
  // A number still being typed is not checked against the limit yet.
  double amount = p.rawCut ? 0 : p.factor(number, t).value_or(0);
  // rawCut describes the latest raw read, so the number above has to be judged before the name is
  // read.
  std::u16string name = trimmed(p.rawStringArg());
  NodePtr base = p.mathArgument(t);
  // Looked up after the base is read: even an unknown name uses up all three arguments.
  const symbols::AccentInfo* info = symbols::accents().find(name);
  if (!info) return base;
  auto n = accentOver(t, std::move(base), *info);
  // accentOver() stored the text of the \skew token; the accent's own name replaces it.
  n->cmd = name;
  n->skew = amount;
  return n;
}

}  // namespace

void addBoxHandlers(HandlerRegistry& r) {
  boxes::addDelimiterHandlers(r);
  boxes::addFrameHandlers(r);
  boxes::addTextBoxHandlers(r);
  boxes::addSpaceHandlers(r);
  r["_skew"] = skew;
}

// In text mode a text accent is first offered to composeTextAccent(), which only borrows the
// argument, so it can still be moved into an unstretched AccentNode when nothing comes back. Every
// other case reads a math argument, with a nonstrict notice when accent and mode disagree.
NodePtr accentCommand(LatexParser& p, const Token& t, const symbols::AccentInfo& info) {
  if (info.textMode && p.mode == Mode::text) {
    NodePtr arg = p.textArgument(t);
    if (auto composed = p.composeTextAccent(t, arg.get())) return composed;
    auto n = accentOver(t, std::move(arg), info);
    n->stretchy = false;
    return n;
  }
  if (p.mode == Mode::text)
    p.nonstrict(u"mathAccentInText", t.text + u" is a math accent used in text mode", t.span);
  else if (!info.mathMode)
    p.nonstrict(u"textAccentInMath", t.text + u" is a text accent used in math mode", t.span);
  return accentOver(t, p.mathArgument(t), info);
}

namespace {

// The arrow each extensible arrow command stretches.
std::u16string_view arrowFor(std::u16string_view cmd) {
  static const std::pair<std::u16string_view, std::u16string_view> table[] = {
      {u"\\xrightarrow", u"\u2192"},
      {u"\\xleftarrow", u"\u2190"},
      {u"\\xRightarrow", u"\u21D2"},
      {u"\\xLeftarrow", u"\u21D0"},
      {u"\\xleftrightarrow", u"\u2194"},
      {u"\\xLeftrightarrow", u"\u21D4"},
      {u"\\xhookleftarrow", u"\u21A9"},
      {u"\\xhookrightarrow", u"\u21AA"},
      {u"\\xmapsto", u"\u21A6"},
      {u"\\xrightharpoondown", u"\u21C1"},
      {u"\\xrightharpoonup", u"\u21C0"},
      {u"\\xleftharpoondown", u"\u21BD"},
      {u"\\xleftharpoonup", u"\u21BC"},
      {u"\\xrightleftharpoons", u"\u21CC"},
      {u"\\xleftrightharpoons", u"\u21CB"},
      {u"\\xlongequal", u"="},
      {u"\\xtwoheadrightarrow", u"\u21A0"},
      {u"\\xtwoheadleftarrow", u"\u219E"},
      {u"\\xtofrom", u"\u21C4"},
      {u"\\xrightleftarrows", u"\u21C4"},
      {u"\\xrightequilibrium", u"\u21CC"},
      {u"\\xleftequilibrium", u"\u21CB"},
  };
  for (const auto& [k, v] : table)
    if (k == cmd) return v;
  // A command missing from the table still gets an arrow, the plain right one.
  return u"\u2192";
}

}  // namespace

NodePtr extensibleArrowCommand(LatexParser& p, const Token& t) {
  RowPtr below = p.optionalArgument();
  NodePtr above = p.mathArgument(t);
  // The span has to be taken here, while above still owns its node; it may be moved away further
  // down.
  auto n = std::make_unique<ExtArrowNode>(t.span.cover(above->span));
  n->cmd = t.text;
  n->arrow = arrowFor(t.text);
  // An empty option leaves below unset, so \xrightarrow[]{f} has no lower label, just like
  // \xrightarrow{f}.
  if (below && !below->items.empty()) n->below = std::move(below);
  if (auto* r = above->as<RowNode>(); !(r && r->items.empty())) n->above = std::move(above);
  return n;
}

}  // namespace kolvane
