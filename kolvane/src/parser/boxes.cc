// Frames, strikes, accents, extensible arrows, text and raised material, spaces and fills.
#include "parser/detail/boxes.h"
#include "parser/detail/registry.h"
#include "parser/parser.h"

namespace kolvane {

void addBoxHandlers(HandlerRegistry&) {}

NodePtr accentCommand(LatexParser& p, const Token& t, const symbols::AccentInfo& info) {
  if (info.textMode && p.mode == Mode::text) {
    NodePtr arg = p.textArgument(t);
    if (auto composed = p.composeTextAccent(t, arg.get())) return composed;
    auto n = std::make_unique<AccentNode>(t.span.cover(arg->span));
    n->base = std::move(arg);
    n->accent = info.accent;
    n->cmd = t.text;
    return n;
  }
  if (p.mode == Mode::text && !info.textMode)
    p.nonstrict(u"mathAccentInText", t.text + u" is a math accent used in text mode", t.span);
  if (p.mode == Mode::math && !info.mathMode)
    p.nonstrict(u"textAccentInMath", t.text + u" is a text accent used in math mode", t.span);
  NodePtr arg = p.argumentIn(Mode::math, t);
  auto n = std::make_unique<AccentNode>(t.span.cover(arg->span));
  n->base = std::move(arg);
  n->accent = info.accent;
  n->stretchy = info.stretchy;
  n->under = info.under;
  n->cmd = t.text;
  return n;
}

NodePtr extensibleArrowCommand(LatexParser& p, const Token& t) {
  auto n = std::make_unique<ExtArrowNode>(t.span);
  n->cmd = t.text;
  RowPtr below = p.optionalArgument();
  NodePtr above = p.mathArgument(t);
  SourceSpan span = t.span.cover(above->span);
  if (below && !below->items.empty()) n->below = std::move(below);
  if (auto* r = above->as<RowNode>(); !(r && r->items.empty())) n->above = std::move(above);
  n->span = span;
  return n;
}

}  // namespace kolvane
