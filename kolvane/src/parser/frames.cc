// Frames, backgrounds, strikes, enclose notations and overprinted symbols: every handler here
// builds an EncloseNode that the layout draws from its notation set.
#include "detail/boxes.h"
#include "kolvane/parser/parser.h"
#include "kolvane/symbols/colors.h"

namespace kolvane::boxes {

namespace {

// Builds frames, strikes and overprints by reading a command's arguments from the parser and
// wrapping the body in an EncloseNode. Most handlers go through enclose, which sets the span,
// body, notation words and command name; the handler then adds colours, lengths or a second node
// in "to". Arguments share one input stream, so they have to be read in source order, and values
// needed later are kept in locals. addFrameHandlers registers the handlers under the keys by which
// they are looked up.
std::unique_ptr<EncloseNode> enclose(const Token& t, NodePtr body, std::initializer_list<const char16_t*> notation) {
  // The span is taken from the body before the body is moved into the node.
  auto n = std::make_unique<EncloseNode>(t.span.cover(body->span));
  n->body = std::move(body);
  for (const char16_t* w : notation) n->notation.insert(w);
  n->cmd = t.text;
  return n;
}

NodePtr boxed(LatexParser& p, const Token& t) {
  NodePtr arg = p.mathArgument(t);
  auto style = std::make_unique<StyleNode>(arg->span);
  // The content is set in display style, even where the box itself stands in smaller text.
  style->style = MathStyle::display;
  style->body = asRow(std::move(arg));
  auto n = enclose(t, std::move(style), {u"box"});
  n->pad = lengthSet(p, u"\\fboxsep");
  n->rule = lengthSet(p, u"\\fboxrule");
  return n;
}

NodePtr fbox(LatexParser& p, const Token& t) {
  auto n = enclose(t, p.textBody(t), {u"box"});
  n->pad = lengthSet(p, u"\\fboxsep");
  n->rule = lengthSet(p, u"\\fboxrule");
  return n;
}

NodePtr colorbox(LatexParser& p, const Token& t) {
  // Read in a statement of its own because the colour comes before the text in the input.
  std::optional<LatexColor> bg = p.colorArg(t);
  auto n = enclose(t, p.textBody(t), {});
  n->bg = bg;
  n->pad = lengthSet(p, u"\\fboxsep");
  return n;
}

NodePtr fcolorbox(LatexParser& p, const Token& t) {
  // One optional colour model applies to both colours that follow: the frame first, then the
  // background.
  std::u16string model = trimmed(p.rawStringArg(true));
  std::optional<LatexColor> frame = p.colorArg(t, model);
  std::optional<LatexColor> bg = p.colorArg(t, model);
  auto n = enclose(t, p.textBody(t), {u"box"});
  n->border = frame;
  n->bg = bg;
  n->pad = lengthSet(p, u"\\fboxsep");
  n->rule = lengthSet(p, u"\\fboxrule");
  return n;
}

NodePtr cancel(LatexParser& p, const Token& t) {
  const std::u16string& c = t.text;
  NodePtr body = p.mathArgument(t);
  // Moves the shared body into the node, so a single call per command is possible; each branch
  // below returns at once.
  auto struck = [&](std::initializer_list<const char16_t*> notation) {
    auto n = enclose(t, std::move(body), notation);
    n->cancel = true;
    return n;
  };
  if (c == u"\\cancel") return struck({u"updiagonalstrike"});
  if (c == u"\\bcancel") return struck({u"downdiagonalstrike"});
  if (c == u"\\xcancel") return struck({u"updiagonalstrike", u"downdiagonalstrike"});
  // Drawn as a strike but without the cancel mark that the three cancel commands set.
  if (c == u"\\sout") return enclose(t, std::move(body), {u"horizontalstrike"});
  auto n = enclose(t, std::move(body), {u"slash"});  // \slashed, \centernot, \notaccent
  // The struck symbol is spaced as a relation.
  if (c == u"\\centernot") n->atom = AtomType::rel;
  return n;
}

NodePtr cancelto(LatexParser& p, const Token& t) {
  // The target comes first in the input: \cancelto{0}{x} strikes x and points the arrow at 0.
  NodePtr target = p.mathArgument(t);
  auto n = enclose(t, p.mathArgument(t), {u"updiagonalarrow"});
  n->to = std::move(target);
  return n;
}

NodePtr notation(LatexParser& p, const Token& t) {
  // Command names other than \angl and \phase fall through to long division.
  const char16_t* word = t.text == u"\\angl" ? u"actuarial" : t.text == u"\\phase" ? u"phasorangle" : u"longdiv";
  return enclose(t, p.mathArgument(t), {word});
}

NodePtr textcircled(LatexParser& p, const Token& t) { return enclose(t, p.textBody(t), {u"circle"}); }

bool separates(char16_t c) { return c == u',' || isEcmaSpace(c); }

NodePtr encloseCommand(LatexParser& p, const Token& t) {
  std::u16string words = p.rawStringArg();
  p.rawStringArg(true);  // attributes: read and ignored
  auto n = enclose(t, p.mathArgument(t), {});
  size_t i = 0;
  // Splits at runs of commas and spaces: "box, circle" gives box and circle. Trailing separators
  // leave j equal to i, so no empty word is inserted.
  while (i < words.size()) {
    while (i < words.size() && separates(words[i])) ++i;
    size_t j = i;
    while (j < words.size() && !separates(words[j])) ++j;
    if (j > i) n->notation.insert(words.substr(i, j - i));
    i = j;
  }
  return n;
}

// The text after "border:" or "border-color:" (first such place in the item), up to a ";".
std::optional<std::u16string> borderValue(std::u16string_view item) {
  for (size_t at = item.find(u"border"); at != std::u16string_view::npos; at = item.find(u"border", at + 1)) {
    // Both "border" and "-color" are six units long. In "border:2px solid red" the colon is found
    // at 6 and the value is "2px solid red".
    size_t i = at + 6;
    if (item.substr(i, 6) == u"-color") i += 6;
    while (i < item.size() && isEcmaSpace(item[i])) ++i;
    // Something like "border-left:" has no colon at this point, so the search moves on to the next
    // "border".
    if (i >= item.size() || item[i] != u':') continue;
    ++i;
    while (i < item.size() && isEcmaSpace(item[i])) ++i;
    size_t end = item.find(u';', i);
    return std::u16string(item.substr(i, end == std::u16string_view::npos ? std::u16string_view::npos : end - i));
  }
  return std::nullopt;
}

NodePtr bbox(LatexParser& p, const Token& t) {
  std::u16string options = p.rawStringArg(true);
  bool framed = false;
  std::optional<LatexColor> bg, border;
  auto defined = [&p](std::u16string_view name) { return definedColor(p, name); };
  size_t start = 0;
  // At the last item comma equals the size, so start becomes size + 1 and the loop ends. Empty
  // options pass through once and are skipped as an empty item.
  while (start <= options.size()) {
    size_t comma = options.find(u',', start);
    if (comma == std::u16string::npos) comma = options.size();
    std::u16string item = trimmed(std::u16string_view(options).substr(start, comma - start));
    start = comma + 1;
    // Dimensions are recognised so that they are not tried as colours, and then skipped.
    if (item.empty() || parseDimension(item)) continue;
    if (auto value = borderValue(item)) {
      framed = true;
      size_t i = 0;
      while (i < value->size()) {
        while (i < value->size() && isEcmaSpace((*value)[i])) ++i;
        size_t j = i;
        while (j < value->size() && !isEcmaSpace((*value)[j])) ++j;
        // Words that are not colours, such as a line width or style, leave the border colour
        // alone; a later colour replaces an earlier one.
        if (j > i)
          if (auto c = symbols::parseColor(value->substr(i, j - i))) border = c;
        i = j;
      }
      continue;
    }
    // Other style declarations are ignored. What remains is tried as the background, including
    // colours defined in the document.
    if (item.find(u':') != std::u16string::npos) continue;
    if (auto c = symbols::parseColor(item, defined)) bg = c;
  }
  auto n = enclose(t, p.mathArgument(t), {});
  if (framed) n->notation.insert(u"box");
  n->bg = bg;
  n->border = border;
  return n;
}

NodePtr centerOver(LatexParser& p, const Token& t) {
  NodePtr body = p.mathArgument(t);
  const MathNode* inner = body.get();
  // Looks through a row with one item, so a braced single symbol counts like a bare one.
  if (auto* r = body->as<RowNode>(); r && r->items.size() == 1) inner = r->items[0].get();
  std::optional<AtomType> atom;
  // The class is copied before the body moves. A single relation or operator keeps its spacing
  // after the overlay is added; ordinary symbols and longer bodies need no wrapper.
  if (auto* s = inner->as<SymbolNode>(); s && s->atom != AtomType::ord) atom = s->atom;
  NodePtr overlay = p.mathArgument(t);
  auto n = enclose(t, std::move(body), {u"overprint"});
  // enclose covered just the base, so the span is extended to the overlay, which was read after
  // it.
  n->span = t.span.cover(overlay->span);
  n->to = std::move(overlay);
  if (!atom) return n;
  auto c = std::make_unique<ClassNode>(n->span);
  c->atom = *atom;
  c->body = std::move(n);
  return c;
}

NodePtr overprint(LatexParser& p, const Token& t) {
  // Default for the other commands handled here: an ordinary vertical bar. \APLnot overprints a
  // tilde as a relation, \APLcirc a ring as a binary operator.
  const char16_t* text = u"|";
  AtomType atom = AtomType::ord;
  if (t.text == u"\\APLnot") text = u"\u223C", atom = AtomType::rel;
  else if (t.text == u"\\APLcirc") text = u"\u2218", atom = AtomType::bin;
  auto n = enclose(t, p.mathArgument(t), {u"overprint"});
  n->to = std::make_unique<SymbolNode>(text, atom, t.span);
  return n;
}

}  // namespace

void addFrameHandlers(HandlerRegistry& r) {
  r["_boxed"] = boxed;
  r["_fbox"] = fbox;
  r["_colorbox"] = colorbox;
  r["_fcolorbox"] = fcolorbox;
  r["_cancel"] = cancel;
  r["_cancelto"] = cancelto;
  r["_notation"] = notation;
  r["_textcircled"] = textcircled;
  r["_enclose"] = encloseCommand;
  r["_bbox"] = bbox;
  r["_centerOver"] = centerOver;
  r["_overprint"] = overprint;
}

}  // namespace kolvane::boxes
