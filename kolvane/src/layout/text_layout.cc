// Text in formulas: shaped runs, text-mode nodes, font commands, same-script words, numbers.
#include "kolvane/layout/alphabets.h"
#include "detail/engine.h"
#include "kolvane/source/nfc.h"
#include "kolvane/symbols/line_breaks.h"

namespace kolvane::layout::detail {

namespace {

// Latin letters with accents go to the shaper as base letter and combining marks: the shaper
// composes them again where the font has the accented letter, and where it has not (ȧ in the
// text fonts) it places the font's own mark instead of taking the letter from another font.
bool decomposable(char16_t c) { return (c >= 0xC0 && c <= 0x24F) || (c >= 0x1E00 && c <= 0x1EFF); }

// Works on single UTF-16 units: é (U+00E9) becomes e and U+0301, while surrogate halves lie
// outside both ranges and pass through unchanged, so pairs stay whole. Text without a letter from
// the ranges is returned as it came.
std::u16string latinDecomposed(const std::u16string& text) {
  bool any = false;
  for (char16_t c : text) any = any || decomposable(c);
  if (!any) return text;
  std::u16string out;
  out.reserve(text.size() + 4);
  for (char16_t c : text) {
    if (!decomposable(c)) {
      out.push_back(c);
      continue;
    }
    // The parts of these Latin letters all lie below U+10000, so the narrowing cast loses nothing.
    for (char32_t cp : canonicalDecomposition(c)) out.push_back(static_cast<char16_t>(cp));
  }
  return out;
}

}  // namespace

// The decomposed string is both shaped and stored in the display item, so the item's text can be
// longer than the text passed in.
Box Engine::shapeText(const std::u16string& text, const TextFont& f, const LayoutContext& ctx, const ItemInfo& inf) {
  const std::u16string run = latinDecomposed(text);
  return shapedRun(run, f, ctx, inf, shaper.shape(run, f));
}

// Wraps a run that is already shaped in a box with one display item. The shaped measures are
// unscaled and get the context's scale here. The text must be the string that was shaped, because
// the item stores it next to the width taken from the shaping.
Box Engine::shapedRun(const std::u16string& text, const TextFont& f, const LayoutContext& ctx, const ItemInfo& inf,
                      const ShapedText& shaped) {
  const double s = ctx.scale();
  TextItem t;
  t.color = ctx.color;
  t.info = inf;
  t.text = text;
  t.font = f;
  t.scale = s;
  t.width = shaped.width * s;
  // The automatic setting leaves the item's direction at its default; the other two force it for
  // the whole run, with true meaning right to left.
  switch (options.textRunDirection) {
    case TextRunDirection::automatic:
      break;
    case TextRunDirection::leftToRight:
      t.direction = false;
      break;
    case TextRunDirection::rightToLeft:
      t.direction = true;
      break;
  }
  return Box(shaped.width * s, shaped.ascent * s, shaped.descent * s, 0, 0,
             std::make_shared<const std::vector<DisplayItem>>(1, t));
}

Box Engine::textGroup(const RowNode& body, const LayoutContext& ctx) {
  std::vector<Box> boxes;
  for (const MathNode* k : kids(body)) boxes.push_back(textNode(*k, ctx));
  return Box::hbox(boxes);
}

namespace {
// Sizes 1 to 11 select a factor, so 6 gives 1.0 and 7 gives 1.2. Other numbers keep the old
// factor, which also keeps the index inside the table.
double sizeValue(int size, double old) {
  static const double f[] = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.44, 1.728, 2.074, 2.488};
  return size >= 1 && size <= 11 ? f[size - 1] : old;
}
}  // namespace

// Tries the node's type against one case after another. Wrappers such as colour, font and size
// pass a changed copy of the context to their body, so the change ends with the node. A type
// without a case here goes to nodeBox as math.
Box Engine::textNode(const MathNode& n, const LayoutContext& ctx) {
  auto body = [&](const MathNode* b, const LayoutContext& c) -> Box {
    if (!b) return Box();
    if (const auto* r = b->as<RowNode>()) return textGroup(*r, c);
    return textNode(*b, c);
  };
  // Math inside text starts again in text style but keeps the cramped flag, and text mode is
  // switched off so that its children are not laid out as text.
  LayoutContext mathHere = ctx.withStyle(MathStyle::text, ctx.cramped);
  mathHere.textMode = false;
  if (n.as<BreakNode>() || n.as<LineBreakNode>() || n.as<CellColorNode>()) return Box();
  // A class is passed on as its bare value, another attribute as name and value joined by a colon.
  if (const auto* h = n.as<HtmlNode>())
    return body(h->body.get(), ctx).decorate(h->attr == u"class" ? h->value : h->attr + u":" + h->value);
  if (const auto* l = n.as<LinkNode>()) return body(l->body.get(), ctx).decorate(std::nullopt, std::nullopt, l->url);
  if (const auto* t = n.as<TextGroupNode>()) return t->body ? textGroup(*t->body, ctx) : Box();
  if (const auto* c = n.as<ColorNode>()) {
    LayoutContext cc = ctx;
    cc.color = c->color;
    return body(c->body.get(), cc);
  }
  if (const auto* f = n.as<FontNode>()) return body(f->body.get(), withFont(ctx, f->command));
  if (const auto* s = n.as<SizeNode>())
    return s->body ? textGroup(*s->body, ctx.withSize(sizeValue(s->size, ctx.sizeMultiplier))) : Box();
  // A math style has no effect on text: the body is laid out with the context unchanged.
  if (const auto* s = n.as<StyleNode>()) return s->body ? textGroup(*s->body, ctx) : Box();
  if (const auto* v = n.as<VerbNode>()) {
    std::u16string text = v->text;
    if (v->starred)
      for (auto& ch : text)
        if (ch == u' ') ch = u'\u2423';
    // Starts from a default font and not from ctx.textFont, so bold or italic around the verbatim
    // text does not reach it. Colour and scale still come from the context.
    TextFont mono;
    mono.family = TextFamily::mono;
    return shapeText(text, mono, ctx, info(n));
  }
  if (const auto* s = n.as<SpaceNode>()) return space(*s, ctx);
  if (const auto* t = n.as<TextNode>()) return shapeText(t->text, ctx.textFont, ctx, info(n));
  if (const auto* s = n.as<SymbolNode>()) return shapeText(s->text, ctx.textFont, ctx, info(n));
  // Braces only group, so a braced row stays text; a row without them is laid out as math.
  if (const auto* r = n.as<RowNode>()) {
    if (r->braced) return textGroup(*r, ctx);
    return row(kids(*r), mathHere);
  }
  return nodeBox(n, mathHere);
}

// Returns a changed copy. Most text commands touch one property and leave the rest, so \textbf
// inside \textit gives bold italic. Italic and slanted exclude each other in \textit and \textsl,
// and \textnormal resets the whole font.
LayoutContext Engine::withFont(const LayoutContext& ctx, FontCommand cmd) {
  LayoutContext c = ctx;
  TextFont& f = c.textFont;
  if (cmd == FontCommand::textrm)
    f.family = TextFamily::roman;
  else if (cmd == FontCommand::textsf)
    f.family = TextFamily::sans;
  else if (cmd == FontCommand::texttt)
    f.family = TextFamily::mono;
  else if (cmd == FontCommand::textbf)
    f.bold = true;
  else if (cmd == FontCommand::textmd)
    f.bold = false;
  else if (cmd == FontCommand::textit)
    f.italic = true, f.slanted = false;
  else if (cmd == FontCommand::textsl)
    f.slanted = true, f.italic = false;
  else if (cmd == FontCommand::textup)
    f.italic = false, f.slanted = false;
  else if (cmd == FontCommand::textsc)
    f.smallCaps = true;
  else if (cmd == FontCommand::textnormal)
    f = TextFont{};
  else if (cmd == FontCommand::emph)
    f.italic = !f.italic;
  else {
    // Math font commands with a text counterpart change the text font too, so runs shaped with
    // ctx.textFont follow them. The others set just mathFont.
    if (cmd == FontCommand::mathbf || cmd == FontCommand::boldsymbol || cmd == FontCommand::pmb)
      f.bold = true;
    else if (cmd == FontCommand::mathit)
      f.italic = true;
    else if (cmd == FontCommand::mathsf)
      f.family = TextFamily::sans;
    else if (cmd == FontCommand::mathtt)
      f.family = TextFamily::mono;
    c.mathFont = cmd;
  }
  return c;
}

// Multiplies the factors of all class names in a blank-separated list: sizes 1.2 and 0.5 give 0.6.
// A name without an entry leaves the product as it is.
double Engine::classScale(std::u16string_view value) {
  double f = 1;
  size_t start = 0;
  // After the last name start becomes size + 1, which ends the loop. The test must allow start ==
  // size so that find and substr still see a valid position there.
  while (start <= value.size()) {
    size_t end = value.find(u' ', start);
    if (end == std::u16string_view::npos) end = value.size();
    auto it = options.classSizes.find(std::u16string(value.substr(start, end - start)));
    if (it != options.classSizes.end()) f *= it->second;
    start = end + 1;
  }
  return f;
}

// Zero means that the node cannot be part of a word: it is not a symbol, comes from a command, or
// has no text.
int Engine::wordScript(const MathNode& n) {
  const auto* s = n.as<SymbolNode>();
  if (!s || s->cmd || s->text.empty()) return 0;
  return scriptOf(firstCodePoint(s->text));
}

// Emits the symbols from start up to end as one shaped run and returns the index of the next node
// to handle. The range must hold at least one node, and symbols only, since the casts below are
// not checked.
size_t Engine::word(const NodeList& nodes, size_t start, size_t end, const LayoutContext& ctx, Pieces& out) {
  const int script = wordScript(*nodes[start]);
  // A scripts node right after the word may carry the word's last letter as its base. That letter
  // is joined to the others and the scripts are set on the whole word: for a, b and c with a
  // superscript, the base becomes abc. The node is then used up as well, hence end + 1.
  if (end < nodes.size()) {
    if (const auto* sc = nodes[end]->as<ScriptsNode>();
        sc && !sc->presub && !sc->presup && sc->base && wordScript(*sc->base) == script) {
      NodeList w(nodes.begin() + start, nodes.begin() + end);
      w.push_back(sc->base.get());
      // The rows built here hold plain pointers into the existing tree, so its nodes are neither
      // copied nor owned and must outlive the new scripts node.
      auto base = std::make_unique<BorrowedRow>(w, nodes[start]->span.cover(sc->base->span));
      auto ns = std::make_unique<ScriptsNode>(nodes[start]->span.cover(sc->span));
      ns->base = std::move(base);
      if (sc->sub) ns->sub = std::make_unique<BorrowedRow>(NodeList{sc->sub.get()}, sc->sub->span);
      if (sc->sup) ns->sup = std::make_unique<BorrowedRow>(NodeList{sc->sup.get()}, sc->sup->span);
      pieces(*make(std::move(ns)), ctx, out);
      return end + 1;
    }
  }
  std::u16string text;
  for (size_t i = start; i < end; ++i) text += nodes[i]->as<SymbolNode>()->text;
  ItemInfo inf;
  inf.span = nodes[start]->span.cover(nodes[end - 1]->span);
  out.push_back(Piece::makeAtom(shapeText(text, ctx.textFont, ctx, inf), AtomType::ord, ctx));
  return end;
}

bool Engine::isDigitNode(const MathNode& n) {
  const auto* s = n.as<SymbolNode>();
  return s && !s->cmd && s->text.size() == 1 && s->text[0] >= u'0' && s->text[0] <= u'9';
}

bool Engine::isSeparator(const MathNode& n) {
  const auto* s = n.as<SymbolNode>();
  return s && !s->cmd && (s->text == u"." || s->text == u"," || s->text == u"\u066B" || s->text == u"\u066C");
}

// Returns the index after the number that starts at index, or index itself if there is no digit. A
// separator counts only between digits: 1,234.5 is taken whole, 3. ends after the 3, and 1,,2 ends
// after the 1.
size_t Engine::numberEnd(const NodeList& nodes, size_t index) {
  if (!isDigitNode(*nodes[index])) return index;
  size_t j = index + 1;
  while (j < nodes.size()) {
    if (isDigitNode(*nodes[j]))
      ++j;
    else if (isSeparator(*nodes[j]) && j + 1 < nodes.size() && isDigitNode(*nodes[j + 1]))
      j += 2;
    else
      break;
  }
  return j;
}

// Each number gets a fresh island id, put on the finished box so that its digits and separators
// share it. The range must not be empty.
Box Engine::number(const NodeList& nodes, size_t start, size_t end, const LayoutContext& ctx) {
  const int id = ++islandCounter;
  if (end - start == 1) return symbol(*nodes[start]->as<SymbolNode>(), ctx).island(id);
  std::vector<Box> boxes;
  for (size_t i = start; i < end; ++i) boxes.push_back(symbol(*nodes[i]->as<SymbolNode>(), ctx));
  return Box::hbox(boxes).island(id);
}

// Splits a text group into words, break points and glue for line breaking. Children that are not
// plain text become one atom each, so no break point arises inside them.
void Engine::textWords(const TextGroupNode& n, const LayoutContext& ctxIn, Pieces& out) {
  if (!n.body) return;
  const LayoutContext ctx = ctxIn.textModeHere();
  const TextFont& f = ctx.textFont;
  const double s = ctx.scale();
  // Measured once and without scale; the factor s is applied where the glue is made.
  const double space = shaper.shape(u" ", f).width;
  const std::u16string& source = parse.source().text();
  for (const MathNode* k : kids(*n.body)) {
    const auto* t = k->as<TextNode>();
    if (!t) {
      out.push_back(Piece::makeAtom(textNode(*k, ctx), AtomType::ord, ctx));
      continue;
    }
    // One id for the whole text node, put on its words, breaks and glue alike, so the pieces of a
    // right-to-left run can be recognised as belonging together.
    std::optional<int> run;
    if (isRtlText(t->text)) run = ++rtlCounter;
    // The span must lie inside the source before it is cut out, because substr throws when its
    // start is past the end. Otherwise the slice stays empty.
    const bool inSource =
        t->span.start >= 0 && t->span.end <= static_cast<int>(source.size()) && t->span.start <= t->span.end;
    const std::u16string_view slice =
        inSource ? std::u16string_view(source).substr(t->span.start, t->span.end - t->span.start)
                 : std::u16string_view();
    const auto map = symbols::alignText(t->text, slice);
    const ItemInfo nodeInfo = info(*t);
    // Right-to-left text is split without the justify option, even when justify is on.
    const auto segments = symbols::textSegments(t->text, justify && !run);
    for (const auto& seg : segments) {
      for (size_t i = 0; i < seg.parts.size(); ++i) {
        const auto [pa, pb] = seg.parts[i];
        ItemInfo inf = nodeInfo;
        // The map turns offsets in the text into offsets in the source slice. With a node at 10, a
        // segment at 4 and a part from 0 to 3, an even map gives the span 14 to 17. Without a map
        // the span of the whole node stays.
        if (map) inf.span = SourceSpan(t->span.start + (*map)[seg.start + pa], t->span.start + (*map)[seg.start + pb]);
        // Parts of one word are joined by a break piece whose hyphen is its breakBox, shaped in
        // the same font as the word.
        if (i > 0) {
          Piece br;
          br.kind = Piece::brk;
          br.penalty = 300;
          br.ctx = ctx;
          br.breakBox = shapeText(u"-", f, ctx, inf);
          br.rtl = run;
          out.push_back(std::move(br));
        }
        Piece w = Piece::makeAtom(shapeText(seg.word.substr(pa, pb - pa), f, ctx, inf), AtomType::ord, ctx);
        w.rtl = run;
        out.push_back(std::move(w));
      }
      if (seg.trailingSpaces > 0) {
        // Several spaces make one glue as wide as all of them: a space of 0.25 at scale 1.2, taken
        // twice, gives 0.6.
        Piece g = Piece::makeGlue(Box::blank(space * s * seg.trailingSpaces), ctx, 100);
        g.rtl = run;
        out.push_back(std::move(g));
      } else if (!seg.last) {
        // Two segments with no space between them still get a place to break, with zero width and
        // a lower penalty than a space.
        Piece g = Piece::makeGlue(Box(), ctx, 50);
        g.rtl = run;
        out.push_back(std::move(g));
      }
    }
  }
}

}  // namespace kolvane::layout::detail
