// amscd arrows: "@" and a direction character, with labels delimited by that character.
#include "detail/arrays.h"
#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

std::unique_ptr<CdArrowNode> arrow(std::u16string dir, SourceSpan span) {
  auto n = std::make_unique<CdArrowNode>(span);
  n->dir = std::move(dir);
  return n;
}

// One label up to the next direction character, which is taken; null when empty.
NodePtr label(LatexParser& p, const std::u16string& dir, int& end) {
  // The direction character itself ends the row, and parseRow() leaves it unread for the pop()
  // below.
  Stops s;
  s.stop = dir;
  RowResult r = p.parseRow(s);
  if (r.stop.isEof()) {
    p.incomplete();
    end = p.length();
  } else {
    end = p.pop().span.end;
  }
  if (r.row->items.empty()) return nullptr;
  return std::move(r.row);
}

}  // namespace

// One raw token after the "@" picks the arrow. The four directional ones then read two labels,
// each closed by that same character: "@>f>g>" gives a = f and b = g, while "@>>>" leaves both
// null.
NodePtr cdArrow(LatexParser& p, const Token& at) {
  if (p.aborted) return arrow(u"none", at.span);
  Token t = p.expander().popRaw();
  if (t.isEof()) {
    p.incomplete();
    return arrow(u"none", at.span);
  }
  SourceSpan both = at.span.cover(t.span);
  if (t.kind == TokenKind::character) {
    if (t.text == u"=") return arrow(u"equals", both);
    if (t.text == u"|") return arrow(u"vequals", both);
    if (t.text == u".") return arrow(u"none", both);
    const char16_t* dir = t.text == u">"   ? u"right"
                          : t.text == u"<" ? u"left"
                          : t.text == u"A" ? u"up"
                          : t.text == u"V" ? u"down"
                                           : nullptr;
    if (dir) {
      auto n = arrow(dir, both);
      // Each label() call moves end past its closing character, or to the end of the input, so the
      // span reaches over both labels.
      int end = t.span.end;
      n->a = label(p, t.text, end);
      n->b = label(p, t.text, end);
      n->span = SourceSpan(at.span.start, std::max(end, t.span.end));
      return n;
    }
  }
  // The offending token is already consumed, and an arrow of kind "none" stands in its place.
  p.error(u"invalidCdArrow", u"Invalid CD arrow '@" + t.text + u"'", both);
  return arrow(u"none", both);
}

}  // namespace kolvane
