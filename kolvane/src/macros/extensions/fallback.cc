// The map of package macros every formula may use, whatever its options: the package table,
// physics (without the names whose physics meaning would surprise in plain formulas), the
// commath-or-physics commands, the derivative package and entries of its own. Later layers
// replace earlier definitions of the same name.

#include <algorithm>

#include "kolvane/macros/extensions/commath.h"
#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/maps.h"

namespace kolvane::extensions {

namespace {

// \abs[2]{x} is the commath form; \abs{x} and \eval[f|_0^1 stay with physics.
MacroPtr commathOrPhysics(const std::u16string& name, std::shared_ptr<const FunctionMacro> commath) {
  // The name must be a FunctionMacro in the physics table: the cast gives null for anything else,
  // and the closure calls through the pointer without a test.
  auto physics = std::dynamic_pointer_cast<const FunctionMacro>(physicsDefinitions().find(name));
  return std::make_shared<FunctionMacro>([commath, physics](MacroExpander& x, const Token& t) {
    // Both tests are needed: a "[" alone may be the opening delimiter of the physics form, and
    // only one that closes ahead is read as a commath size.
    if (nextIs(x, u'[') && x.bracketClosesAhead()) return commath->function(x, t);
    return physics->function(x, t);
  });
}

// Builds the expression followed by a sized right bar. A blank level, as in \eval[]{f}, selects
// \Bigg and gives "\mathinner{{f}\Biggr\rvert}"; so does an empty size from commathSize. When that
// returns no value, the bar is a plain \rvert.
std::shared_ptr<FunctionMacro> commathEval() {
  return xparse(u"o m", Body([](const Args& a) {
                  const MacroArgument* level = a.get(0);
                  std::optional<std::u16string> s;
                  if (level && trim(text(*level)).empty()) s = u"\\Bigg";
                  else s = commathSize(level, -1);
                  if (s && s->empty()) s = u"\\Bigg";
                  Parts p;
                  p << u"\\mathinner{{" << a[1] << u"}" + (s ? *s + u"r" : u"") + u"\\rvert}";
                  return p;
                }));
}

// Makes a command that defines another one as its body wrapped in \bm. With `optional` set, a
// leading bracket argument is read and ignored, so that it is not mistaken for the name.
MacroPtr boldMathCommand(bool optional) {
  return std::make_shared<FunctionMacro>([optional](MacroExpander& x, const Token&) {
    if (optional) x.readOptionalArgument();
    MacroArgument name = x.readArgument();
    MacroArgument body = x.readArgument();
    // The first control token in the name argument is the one defined; other tokens there have no
    // effect.
    auto cs = std::find_if(name.tokens.begin(), name.tokens.end(), [](const Token& t) { return t.isControl(); });
    // With no command to define, or a body cut off by the end of input, the table is left as it
    // was.
    if (cs == name.tokens.end() || body.cutOff) return Tokens{};
    Tokens def = *lexed(u"\\bm{");
    def.insert(def.end(), body.tokens.begin(), body.tokens.end());
    const Tokens& close = *lexed(u"}");
    def.insert(def.end(), close.begin(), close.end());
    // The new macro takes no arguments and holds the body's tokens as they were read.
    x.table().set(cs->text, std::make_shared<TokenMacro>(std::move(def), 0));
    return Tokens{};
  });
}

// compose calls this last, so a name set here wins over the same name in any table.
void addOwn(Definitions& d) {
  auto def = [&](const std::u16string& name, MacroPtr m) { d.set(name, std::move(m)); };
  // The operator is printed under its command name, as \Var gives "\operatorname{Var}", except for
  // the two replaced below: \Span prints "span" and \Corr prints \rho.
  for (const char16_t* n : {u"sgn", u"lcm", u"Var", u"Cov", u"adj", u"Aut", u"End", u"id", u"im", u"arsinh", u"arcosh",
                            u"artanh", u"sign", u"diag", u"supp", u"Hom", u"Span", u"arcsinh", u"arccosh", u"arctanh",
                            u"Corr"}) {
    std::u16string op = n;
    if (op == u"Span") op = u"span";
    if (op == u"Corr") op = u"\\rho";
    def(u"\\" + std::u16string(n), tex(u"\\operatorname{" + op + u"}", 0));
  }
  def(u"\\E", tex(u"\\operatorname{E}", 0));
  def(u"\\floor", tex(u"{\\left\\lfloor #1\\right\\rfloor}", 1));
  def(u"\\percent", tex(u"\\%", 0));
  // Argument 0 is accepted and ignored, 1 and 3 are the two halves, and 2 replaces the slash.
  // \sfrac{1}{2} gives "\mathord{{}^{1}\mkern-2mu/\mkern-1mu{}_{2}}"; the empty groups carry the
  // scripts, so they do not attach to whatever stands before.
  def(u"\\sfrac", xparse(u"o m o m", Body([](const Args& a) {
                           Parts p;
                           p << u"\\mathord{{}^{" << a[1] << u"}\\mkern-2mu";
                           if (a.has(2)) p << u"{" << a[2] << u"}";
                           else p << u"/";
                           p << u"\\mkern-1mu{}_{" << a[3] << u"}}";
                           return p;
                         })));
  // Here the optional argument is used: it is put in front of each half separately, so
  // \nicefrac[\mathrm]{a}{b} raises "\mathrm{a}" and lowers "\mathrm{b}".
  def(u"\\nicefrac", xparse(u"o m m", Body([](const Args& a) {
                              auto part = [&](const MacroArgument& v) {
                                Parts q;
                                if (a.has(0)) q << a[0] << u"{" << v << u"}";
                                else q << v;
                                return q;
                              };
                              Parts p;
                              p << u"\\mathord{{}^{" << part(a[1]) << u"}\\mkern-2mu/\\mkern-1mu{}_{" << part(a[2])
                                << u"}}";
                              return p;
                            })));
  def(u"\\vv", std::make_shared<FunctionMacro>([](MacroExpander& x, const Token& t) {
        bool s = star(x);
        MacroArgument first = x.readArgument();
        Parts p;
        p << u"\\overrightarrow{" << first << u"}";
        // Without a star there is only one argument, and a second must not be read or the next
        // piece of the formula would vanish into it. A first argument cut off by the end of input
        // stops here too. The end offset comes from the last argument read.
        if (!s || first.cutOff) return out(t, first.end, p);
        MacroArgument second = x.readArgument();
        // The starred form sets its second argument as a subscript outside the arrow, pulled in by
        // 1mu.
        p << u"_{\\mkern-1mu " << second << u"}";
        return out(t, second.end, p);
      }));
  def(u"\\wideparen", tex(u"\\overparen{#1}", 1));
  def(u"\\overarc", tex(u"\\overparen{#1}", 1));
  def(u"\\celsius", tex(u"\\degree\\mathrm{C}", 0));
  def(u"\\perthousand", tex(u"\\text{\u2030}", 0));
  def(u"\\micro", tex(u"\\mathrm{\\mu}", 0));
  def(u"\\ohm", tex(u"\\Omega", 0));
  def(u"\\qed", tex(u"\\quad\\square", 0));
  def(u"\\qedsymbol", tex(u"\\square", 0));
  // Code points are listed one by one because they do not follow the names: 0x3A2 is skipped
  // between Rho and Sigma, and the plain and var forms lie apart, as with mupvarepsilon at 0x3B5
  // and mupepsilon at 0x3F5.
  static const std::pair<const char16_t*, char16_t> kGreek[] = {
      {u"mupAlpha", 0x391},   {u"mupBeta", 0x392},      {u"mupGamma", 0x393},    {u"mupDelta", 0x394},
      {u"mupEpsilon", 0x395}, {u"mupZeta", 0x396},      {u"mupEta", 0x397},      {u"mupTheta", 0x398},
      {u"mupIota", 0x399},    {u"mupKappa", 0x39A},     {u"mupLambda", 0x39B},   {u"mupMu", 0x39C},
      {u"mupNu", 0x39D},      {u"mupXi", 0x39E},        {u"mupOmicron", 0x39F},  {u"mupPi", 0x3A0},
      {u"mupRho", 0x3A1},     {u"mupSigma", 0x3A3},     {u"mupTau", 0x3A4},      {u"mupUpsilon", 0x3A5},
      {u"mupPhi", 0x3A6},     {u"mupChi", 0x3A7},       {u"mupPsi", 0x3A8},      {u"mupOmega", 0x3A9},
      {u"mupalpha", 0x3B1},   {u"mupbeta", 0x3B2},      {u"mupgamma", 0x3B3},    {u"mupdelta", 0x3B4},
      {u"mupvarepsilon", 0x3B5}, {u"mupzeta", 0x3B6},   {u"mupeta", 0x3B7},      {u"muptheta", 0x3B8},
      {u"mupiota", 0x3B9},    {u"mupkappa", 0x3BA},     {u"muplambda", 0x3BB},   {u"mupmu", 0x3BC},
      {u"mupnu", 0x3BD},      {u"mupxi", 0x3BE},        {u"mupomicron", 0x3BF},  {u"muppi", 0x3C0},
      {u"muprho", 0x3C1},     {u"mupvarsigma", 0x3C2},  {u"mupsigma", 0x3C3},    {u"muptau", 0x3C4},
      {u"mupupsilon", 0x3C5}, {u"mupvarphi", 0x3C6},    {u"mupchi", 0x3C7},      {u"muppsi", 0x3C8},
      {u"mupomega", 0x3C9},   {u"mupvartheta", 0x3D1},  {u"mupphi", 0x3D5},      {u"mupvarpi", 0x3D6},
      {u"upDigamma", 0x3DC},  {u"updigamma", 0x3DD},    {u"mupvarkappa", 0x3F0}, {u"mupvarrho", 0x3F1},
      {u"mupvarTheta", 0x3F4}, {u"mupepsilon", 0x3F5}};
  for (const auto& [n, c] : kGreek) def(u"\\" + std::u16string(n), tex(u"\\mathrm{" + std::u16string(1, c) + u"}", 0));
  for (const char16_t* n : {u"alpha", u"beta", u"gamma", u"delta", u"epsilon", u"varepsilon", u"zeta", u"eta", u"theta",
                            u"vartheta", u"iota", u"kappa", u"lambda", u"mu", u"nu", u"xi", u"pi", u"varpi", u"rho",
                            u"varrho", u"sigma", u"varsigma", u"tau", u"upsilon", u"phi", u"varphi", u"chi", u"psi",
                            u"omega"})
    def(u"\\up" + std::u16string(n), tex(u"\\mathrm{\\" + std::u16string(n) + u"}", 0));
  for (const char16_t* n : {u"Gamma", u"Delta", u"Theta", u"Lambda", u"Xi", u"Pi", u"Sigma", u"Upsilon", u"Phi", u"Psi",
                            u"Omega"}) {
    std::u16string lower = n;
    // Lowers the first letter only, so Gamma defines \Upgamma as "\mathrm{\Gamma}". The arithmetic
    // needs an ASCII capital there, which holds for the whole list.
    lower[0] = static_cast<char16_t>(lower[0] - u'A' + u'a');
    def(u"\\Up" + lower, tex(u"\\mathrm{\\" + std::u16string(n) + u"}", 0));
  }
  // All four alphabets are drawn with \mathbb, so they look the same in the output.
  for (const char16_t* n : {u"\\mathbbm", u"\\mathds", u"\\mathbbmss", u"\\mathbbmtt"}) def(n, tex(u"\\mathbb{#1}", 1));
  def(u"\\bmdefine", boldMathCommand(false));
  def(u"\\DeclareBoldMathCommand", boldMathCommand(true));
}

// The order of the calls decides which definition of a shared name survives, so moving a layer can
// change what a command does.
Definitions compose() {
  Definitions d;
  d.addAll(packageDefinitions());
  // Only the physics versions are left out; a definition of the same name from the package table
  // or from a later layer still applies.
  static const std::u16string kSkipped[] = {u"\\div", u"\\Re", u"\\Im", u"\\qty", u"\\bra", u"\\ket", u"\\braket"};
  const Definitions& physics = physicsDefinitions();
  for (const auto& n : physics.names())
    if (std::find(std::begin(kSkipped), std::end(kSkipped), n) == std::end(kSkipped)) d.set(n, physics.find(n));
  // These three must follow the loop above, which would otherwise put the pure physics versions
  // back over them.
  d.set(u"\\abs", commathOrPhysics(u"\\abs", commathSized(u"\\lvert", u"\\rvert", true)));
  d.set(u"\\norm", commathOrPhysics(u"\\norm", commathSized(u"\\lVert", u"\\rVert", true)));
  d.set(u"\\eval", commathOrPhysics(u"\\eval", commathEval()));
  d.addAll(derivativeDefinitions());
  addOwn(d);
  return d;
}

}  // namespace

const Definitions& fallbackDefinitions() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid; initialisation of a local static runs once even when threads race to it.
  static const Definitions d = compose();
  return d;
}

}  // namespace kolvane::extensions
