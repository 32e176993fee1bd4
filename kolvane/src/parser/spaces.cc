// Horizontal and vertical spaces, kerns, skips, fills and TeX rules.
#include <cmath>

#include "detail/boxes.h"
#include "kolvane/parser/parser.h"

namespace kolvane::boxes {

namespace {

std::unique_ptr<SpaceNode> space(SourceSpan span, std::optional<Dimension> width, std::u16string cmd,
                                 SpaceKind kind = SpaceKind::fixed, SpaceRole role = SpaceRole::plain) {
  auto s = std::make_unique<SpaceNode>(span);
  s->width = width;
  s->spaceKind = kind;
  s->role = role;
  s->cmd = std::move(cmd);
  return s;
}

// Lets callers name a role without spelling out the fixed kind.
std::unique_ptr<SpaceNode> space(SourceSpan span, std::optional<Dimension> width, std::u16string cmd,
                                 SpaceRole role) {
  return space(span, width, std::move(cmd), SpaceKind::fixed, role);
}

// The commands of the fill handlers and what each fills with; any other is a plain space.
SpaceRole fillRole(std::u16string_view cmd) {
  static constexpr std::pair<std::u16string_view, SpaceRole> kRoles[] = {
      {u"\\hfil", SpaceRole::stretch},
      {u"\\hfill", SpaceRole::stretch},
      {u"\\hfilll", SpaceRole::stretch},
      {u"\\hss", SpaceRole::stretch},
      {u"\\rightarrowfill", SpaceRole::rightArrowFill},
      {u"\\leftarrowfill", SpaceRole::leftArrowFill},
      {u"\\dotfill", SpaceRole::dotFill},
      {u"\\hrulefill", SpaceRole::ruleFill},
      {u"\\downbracefill", SpaceRole::downBraceFill},
      {u"\\upbracefill", SpaceRole::upBraceFill},
  };
  for (const auto& [name, role] : kRoles)
    if (name == cmd) return role;
  return SpaceRole::plain;
}

// A command's default width, with a null reg where no register can change it.
struct FixedSpace {
  const char16_t* cmd;
  double value;
  LengthUnit unit;
  const char16_t* reg;  // the muskip that replaces the width once the formula assigns it
};

const FixedSpace kFixedSpaces[] = {
    {u"\\,", 3, LengthUnit::mu, u"\\thinmuskip"},      {u"\\:", 4, LengthUnit::mu, u"\\medmuskip"},
    {u"\\>", 4, LengthUnit::mu, u"\\medmuskip"},       {u"\\;", 5, LengthUnit::mu, u"\\thickmuskip"},
    {u"\\!", -3, LengthUnit::mu, u"\\thinmuskip"},     {u"\\negmedspace", -4, LengthUnit::mu, nullptr},
    {u"\\negthickspace", -5, LengthUnit::mu, nullptr}, {u"\\quad", 1, LengthUnit::em, nullptr},
    {u"\\qquad", 2, LengthUnit::em, nullptr},          {u"\\enspace", 0.5, LengthUnit::em, nullptr},
    {u"\\enskip", 0.5, LengthUnit::em, nullptr}};

// A register set in the formula wins over the table: with \thinmuskip at 6mu, \, becomes 6mu and
// \!, which shares the register, becomes -6mu. Such spaces are recorded as \mskip. A command
// missing from the table gives zero width.
NodePtr fixedSpace(LatexParser& p, const Token& t) {
  for (const FixedSpace& f : kFixedSpaces) {
    if (t.text != f.cmd) continue;
    if (f.reg && p.macros.hasState())
      if (auto d = lengthSet(p, f.reg)) return space(t.span, t.text == u"\\!" ? -*d : *d, u"\\mskip");
    return space(t.span, Dimension{f.value, f.unit}, t.text);
  }
  return space(t.span, Dimension{0, LengthUnit::pt}, t.text);
}

// Carries no width of its own; only the kind tells breaking from non-breaking.
NodePtr interwordSpace(LatexParser&, const Token& t) {
  return space(t.span, std::nullopt, t.text,
               t.text == u"\\nobreakspace" ? SpaceKind::nonBreaking : SpaceKind::interword);
}

// Infinitely stretchable glue with no natural size: that many \hfil or \hfill spaces.
NodePtr fills(SourceSpan span, const TexGlue& g) {
  // Returns null for glue that has a natural size or does not stretch infinitely, and the caller
  // then makes an ordinary space. Writing the test as !(stretch > 0) turns away NaN as well.
  if (g.stretchOrder <= 0 || !(g.stretch > 0) || !g.length.isZero()) return nullptr;
  const char16_t* cmd = g.stretchOrder == 1 ? u"\\hfil" : u"\\hfill";
  double rounded = std::round(g.stretch);
  // The count is kept between 1 and 10: a stretch of 0.4 gives 1, 2.6 gives 3 and 50 gives 10.
  int count = rounded < 1 ? 1 : rounded > 10 ? 10 : static_cast<int>(rounded);
  if (count == 1) return space(span, Dimension{1, LengthUnit::em}, cmd, SpaceRole::stretch);
  std::vector<NodePtr> items;
  for (int i = 0; i < count; ++i) items.push_back(space(span, Dimension{1, LengthUnit::em}, cmd, SpaceRole::stretch));
  return std::make_unique<RowNode>(std::move(items), span);
}

// Keeps only the clamped fixed part of the glue; stretch and shrink are dropped, and a length that
// was not read counts as 0pt.
Dimension natural(LatexParser& p, const Token& t, const std::optional<TexGlue>& g) {
  if (!g) return Dimension{0, LengthUnit::pt};
  return clampLength(p, t, g->length);
}

// Removes a star directly after the command so that it is not taken for the start of the length.
// It leaves no trace in the node.
void takeStar(LatexParser& p) {
  if (!p.aborted && p.expander().peekRaw().isChar(u'*')) p.expander().popRaw();
}

NodePtr hspace(LatexParser& p, const Token& t) {
  takeStar(p);
  std::optional<TexGlue> g = lengthArg(p, t, false, true);
  // argumentEnd is asked only after the length has been read, since the span has to reach to its
  // end.
  SourceSpan span(t.span.start, argumentEnd(p, t));
  if (g)
    if (NodePtr f = fills(span, *g)) return f;
  return space(span, natural(p, t, g), t.text);
}

// Takes a plain size, so unlike vskip it has no glue to reduce.
NodePtr vspace(LatexParser& p, const Token& t) {
  takeStar(p);
  std::optional<Dimension> d = sizeArg(p, t);
  return space(SourceSpan(t.span.start, argumentEnd(p, t)), d.value_or(Dimension{0, LengthUnit::pt}), u"\\vspace",
               SpaceRole::vertical);
}

NodePtr vskip(LatexParser& p, const Token& t) {
  std::optional<TexGlue> g = lengthArg(p, t, false, true);
  return space(SourceSpan(t.span.start, argumentEnd(p, t)), natural(p, t, g), u"\\vspace", SpaceRole::vertical);
}

NodePtr kern(LatexParser& p, const Token& t) {
  const bool muCommand = t.text == u"\\mkern" || t.text == u"\\mskip";
  // Only the two skip commands ask for glue; the kerns read a bare length.
  const bool glue = t.text == u"\\hskip" || t.text == u"\\mskip";
  std::optional<TexGlue> g = lengthArg(p, t, false, glue);
  SourceSpan span(t.span.start, argumentEnd(p, t));
  if (g)
    if (NodePtr f = fills(span, *g)) return f;
  Dimension d = natural(p, t, g);
  if (g) {
    bool mu = d.unit == LengthUnit::mu;
    if (mu && !muCommand)
      p.nonstrict(u"muUnit", t.text + u" does not accept mu units; use \\mkern", t.span);
    else if (!mu && muCommand)
      p.nonstrict(u"muUnit", t.text + u" expects mu units", t.span);
  }
  return space(span, d, t.text);
}

// The 1em is a nominal width; the role found from the command says what fills the space.
NodePtr fill(LatexParser&, const Token& t) {
  return space(t.span, Dimension{1, LengthUnit::em}, t.text, fillRole(t.text));
}
NodePtr zeroFill(LatexParser&, const Token& t) {
  return space(t.span, Dimension{0, LengthUnit::em}, t.text, fillRole(t.text));
}

// \vrule and \hrule with "width", "height" and "depth" keywords in any order.
NodePtr texRule(LatexParser& p, const Token& t) {
  const bool v = t.text == u"\\vrule";
  const Dimension dw = v ? Dimension{0.4, LengthUnit::pt} : Dimension{1, LengthUnit::em};
  const Dimension dh = v ? Dimension{0.75, LengthUnit::em} : Dimension{0.4, LengthUnit::pt};
  const Dimension dd = v ? Dimension{0.25, LengthUnit::em} : Dimension{0, LengthUnit::pt};
  Dimension width = dw, height = dh, depth = dd;
  try {
    // Goes on until no keyword follows, so a repeated keyword overrides the earlier value. If its
    // length cannot be read, that dimension returns to its default.
    while (!p.aborted) {
      TexScanner s(p.expander());
      Dimension* target = nullptr;
      const Dimension* fallback = nullptr;
      if (s.keyword(u"width")) target = &width, fallback = &dw;
      else if (s.keyword(u"height")) target = &height, fallback = &dh;
      else if (s.keyword(u"depth")) target = &depth, fallback = &dd;
      else break;
      std::optional<TexGlue> g = lengthArg(p, t);
      *target = g ? clampLength(p, t, g->length) : *fallback;
    }
  } catch (const LimitExceeded& e) {
    // The rule is still built, from the values read before the limit was hit.
    p.abort(e);
  }
  auto n = std::make_unique<RuleNode>(SourceSpan(t.span.start, argumentEnd(p, t)));
  n->width = width;
  // The node stores the total extent and a shift, not height and depth: a default \vrule becomes
  // 1em high, shifted by -0.25em.
  n->height = toDimension(TexLength::fromDimension(height) + TexLength::fromDimension(depth));
  Dimension shift = -depth;
  if (shift.value == 0) shift.value = 0;  // no negative zero
  n->shift = shift;
  return n;
}

NodePtr vline(LatexParser&, const Token& t) {
  auto n = std::make_unique<RuleNode>(t.span);
  n->width = Dimension{0.4, LengthUnit::pt};
  n->height = Dimension{1.2, LengthUnit::em};
  n->shift = Dimension{-0.36, LengthUnit::em};
  return n;
}

}  // namespace

// Several commands can share one handler, which tells them apart by the token's text, as kern and
// fill do.
void addSpaceHandlers(HandlerRegistry& r) {
  r["_fixedSpace"] = fixedSpace;
  r["_interwordSpace"] = interwordSpace;
  r["_hspace"] = hspace;
  r["_vspace"] = vspace;
  r["_vskip"] = vskip;
  r["_fill"] = fill;
  r["_zeroFill"] = zeroFill;
  r["_kern"] = kern;
  r["_texRule"] = texRule;
  r["_vline"] = vline;
}

}  // namespace kolvane::boxes
