// The package table: commands of amsmath extras, mathtools, nccmath, accents, commath, interval,
// mleftright, extarrows, tensor, empheq, amsthm, diffcoeff, colours and a few single commands.
// Most rows are replacement texts; the others are functions of more_packages.cc.

#include "kolvane/macros/extensions/commath.h"
#include "kolvane/macros/extensions/core.h"
#include "kolvane/macros/extensions/maps.h"
#include "kolvane/macros/extensions/more_packages.h"

namespace kolvane::extensions {

namespace {

// Fills one Definitions object row by row through three helpers: t for replacement texts, empty
// for commands that expand to nothing, and f for macros made by a function. Bodies are TeX source
// that may use other rows of the table, as \mfrac uses \medmath, so renaming a command means
// searching the bodies too.
Definitions table() {
  Definitions d;
  // An explicit n matters where a body does not mention an argument the command must still read:
  // \vdotswithin takes one but prints just \vdots.
  auto t = [&](const std::u16string& name, std::u16string body, int n = -1) { d.set(name, tex(std::move(body), n)); };
  // The count 0 means no argument is read, so whatever follows the command stays in the formula.
  auto empty = [&](const std::u16string& name) { d.set(name, tex(u"", 0)); };
  auto f = [&](const std::u16string& name, MacroPtr m) { d.set(name, std::move(m)); };

  // amsmath and amsxtra extras
  t(u"\\relbar", u"\\mathrel{\\smash-}");
  t(u"\\Relbar", u"\\mathrel{=}");
  t(u"\\joinrel", u"\\mathrel{\\mkern-3mu}");
  t(u"\\sqrtsign", u"\\sqrt");
  for (const char16_t* a : {u"Acute", u"Bar", u"Breve", u"Check", u"Ddot", u"Dot", u"Grave", u"Hat", u"Tilde", u"Vec"}) {
    std::u16string lower = a;
    // Shifts the first letter to lower case, so \Acute expands to \acute. The arithmetic holds for
    // A to Z, so a name added to the list must start with an ASCII capital.
    lower[0] = static_cast<char16_t>(lower[0] - u'A' + u'a');
    t(u"\\" + std::u16string(a), u"\\" + lower + u"{#1}", 1);
  }
  // The negative kerns pull the letters together and the M sits half an ex lower. \raisebox takes
  // text, hence the inner dollar signs around the M.
  t(u"\\AmS", u"{\\mathcal{A}\\mkern-3mu\\raisebox{-.5ex}{$\\mathcal{M}$}\\mkern-2.25mu\\mathcal{S}}");
  f(u"\\bigstrut", bigstrut());
  t(u"\\idotsint", u"\\int\\mkern-6mu\\cdots\\mkern-6mu\\int");
  t(u"\\mspace", u"\\mskip#1", 1);
  t(u"\\overunderset", u"\\overset{#1}{\\underset{#2}{#3}}", 3);
  t(u"\\thetag", u"(\\text{#1})", 1);
  f(u"\\raisetag", ignore(u"m"));
  f(u"\\displaybreak", ignore(u"o"));
  f(u"\\allowdisplaybreaks", ignore(u"o"));
  empty(u"\\nobreakdash");
  // The alignment request is dropped but its content stays: \shoveleft{x} gives x.
  t(u"\\shoveleft", u"#1", 1);
  t(u"\\shoveright", u"#1", 1);
  // The same macro object is registered under both names, so a change to eqno() reaches \eqno and
  // \leqno alike.
  MacroPtr eq = eqno();
  f(u"\\eqno", eq);
  f(u"\\leqno", eq);
  // These commands set the accent as a superscript of whatever precedes them, for material too
  // wide for a normal accent. The empty group gives \hat something to sit on.
  t(u"\\sphat", u"^{\\hat{}}");
  t(u"\\spcheck", u"^{\\vee}");
  t(u"\\sptilde", u"^{\\sim}");
  t(u"\\spdot", u"^{\\text{.}}");
  t(u"\\spddot", u"^{\\text{..}}");
  t(u"\\spdddot", u"^{\\text{...}}");
  t(u"\\spbreve", u"^{\\breve{}}");

  // mathtools
  t(u"\\ordinarycolon", u"\\mathord{:}");
  // TeX puts no space between neighbouring relations, so the relation that holds just a kern sets
  // the gap by itself, and the whole still spaces like one relation.
  t(u"\\colondash", u"\\vcentcolon\\mathrel{\\mkern-1.2mu}\\mathrel{-}");
  t(u"\\Colondash", u"\\dblcolon\\mathrel{\\mkern-1.2mu}\\mathrel{-}");
  t(u"\\dashcolon", u"\\mathrel{-}\\mathrel{\\mkern-1.2mu}\\vcentcolon");
  t(u"\\Dashcolon", u"\\mathrel{-}\\mathrel{\\mkern-1.2mu}\\dblcolon");
  t(u"\\Approxcolon", u"\\approx\\mathrel{\\mkern-1.2mu}\\dblcolon");
  t(u"\\Simcolon", u"\\sim\\mathrel{\\mkern-1.2mu}\\dblcolon");
  f(u"\\ArrowBetweenLines", arrowBetweenLines());
  f(u"\\Aboxed", aboxed());
  empty(u"\\adjustlimits");
  f(u"\\crampedclap", cramped(u"\\mathclap"));
  f(u"\\crampedllap", cramped(u"\\mathllap"));
  f(u"\\crampedrlap", cramped(u"\\mathrlap"));
  t(u"\\crampedsubstack", u"\\substack{#1}", 1);
  t(u"\\mathmbox", u"#1", 1);
  // A rule thickness of 0pt makes \genfrac stack its parts without a bar; style 1 is text style
  // and style 0, used below, is display style. The \quad to the right of the first part and to the
  // left of the second pushes the two lines to opposite sides.
  t(u"\\splitfrac", u"\\genfrac{}{}{0pt}{1}{\\textstyle #1\\quad}{\\textstyle\\quad #2}", 2);
  t(u"\\splitdfrac", u"\\genfrac{}{}{0pt}{0}{#1\\quad}{\\quad #2}", 2);
  // The body names no argument, so the labels stay in the input for \xLeftarrow to read.
  t(u"\\xLongleftarrow", u"\\xLeftarrow");
  t(u"\\xLongrightarrow", u"\\xRightarrow");
  t(u"\\xlongleftarrow", u"\\xleftarrow");
  t(u"\\xlongrightarrow", u"\\xrightarrow");
  t(u"\\xLongleftrightarrow", u"\\xLeftrightarrow");
  t(u"\\xlongleftrightarrow", u"\\xleftrightarrow");
  t(u"\\vdotswithin", u"\\vdots", 1);
  t(u"\\shortvdotswithin", u"\\vdots", 1);
  // Both arguments are read and discarded, so the result is a plain \mathstrut whatever sizes were
  // given.
  f(u"\\xmathstrut", xparse(u"o m", Body([](const Args&) { return Parts{u"\\mathstrut"}; })));
  t(u"\\refeq", u"\\ref{#1}", 1);
  f(u"\\noeqref", ignore(u"m"));
  f(u"\\mathtoolsset", ignore(u"m"));
  empty(u"\\SwapAboveDisplaySkip");
  f(u"\\MoveEqLeft", moveEqLeft());
  f(u"\\mathmakebox", mathmakebox());
  // Has the same body as \idotsint, so a change of spacing belongs in both rows.
  t(u"\\dotsint", u"\\int\\mkern-6mu\\cdots\\mkern-6mu\\int");

  // tensor indices and nuclides
  f(u"\\indices", indices());
  f(u"\\tensor", tensor());
  f(u"\\nuclide", nuclide());

  // paragraph alignment
  empty(u"\\RaggedRight");
  empty(u"\\RaggedLeft");
  empty(u"\\Centering");

  // accents, bold and nccmath
  t(u"\\hm", u"\\bm{#1}", 1);
  t(u"\\accentset", u"\\overset{#1}{#2}", 2);
  t(u"\\underaccent", u"\\underset{#1{}}{#2}", 2);
  t(u"\\undertilde", u"\\utilde{#1}", 1);
  t(u"\\ring", u"\\mathring{#1}", 1);
  // The ring is lowered by 1.6ex towards the arc, and \smash hides its height so that \overset
  // does not push it away again.
  t(u"\\widering", u"\\overset{\\displaystyle\\smash{\\raisebox{-1.6ex}{$\\mathring{}$}}}{\\wideparen{#1}}", 1);
  // Shrinks the font while \displaystyle keeps the display layout. \medop, \medint, \mfrac and
  // \mbinom are built on this row, so changing the size or the raise here changes them as well.
  t(u"\\medmath", u"\\mathord{\\raise{0.05em}{\\footnotesize\\displaystyle #1}}", 1);
  // \displaylimits stacks limits in display style and sets them at the side elsewhere, while
  // \medint below keeps them at the side with \nolimits.
  t(u"\\medop", u"\\mathop{\\medmath{#1}}\\displaylimits", 1);
  t(u"\\medint", u"\\mathop{\\medmath{\\int}}\\nolimits");
  t(u"\\mfrac", u"\\medmath{\\frac{#1}{#2}}", 2);
  t(u"\\mbinom", u"\\Bigl(\\medmath{\\genfrac{}{}{0pt}{}{#1}{#2}}\\Bigr)", 2);
  t(u"\\underrel", u"\\mathrel{\\underset{#2}{#1}}", 2);
  t(u"\\eqalign", u"\\begin{aligned}#1\\end{aligned}", 1);
  empty(u"\\useshortskip");

  // commath
  t(u"\\dif", u"\\mathop{}\\!\\mathrm{d}");
  t(u"\\Dif", u"\\mathop{}\\!\\mathrm{D}");
  // The first string is the differential sign and the second a style command, empty for the
  // current style. The space after \partial in the rows below ends the control word, so a letter
  // that follows cannot join it.
  f(u"\\od", commathDerivative(u"\\mathrm{d}", u""));
  f(u"\\pd", commathDerivative(u"\\partial ", u""));
  f(u"\\dod", commathDerivative(u"\\mathrm{d}", u"\\displaystyle"));
  f(u"\\dpd", commathDerivative(u"\\partial ", u"\\displaystyle"));
  f(u"\\tod", commathDerivative(u"\\mathrm{d}", u"\\textstyle"));
  f(u"\\tpd", commathDerivative(u"\\partial ", u"\\textstyle"));
  f(u"\\del", commathSized(u"(", u")"));
  f(u"\\sbr", commathSized(u"[", u"]"));
  f(u"\\cbr", commathSized(u"\\{", u"\\}"));
  f(u"\\envert", commathSized(u"\\lvert", u"\\rvert", true));
  f(u"\\enVert", commathSized(u"\\lVert", u"\\rVert", true));
  // The four intervals reuse the maker of \del and \sbr. Its two delimiters need not match, so
  // \intco opens with a bracket and closes with a parenthesis.
  f(u"\\intoo", commathSized(u"(", u")"));
  f(u"\\intcc", commathSized(u"[", u"]"));
  f(u"\\intco", commathSized(u"[", u")"));
  f(u"\\intoc", commathSized(u"(", u"]"));
  f(u"\\sVert", sVert());
  f(u"\\md", commathMixed(u"\\frac", false));
  f(u"\\tmd", commathMixed(u"\\tfrac", true));
  f(u"\\dmd", commathMixed(u"\\dfrac", true));

  // theorem references
  static const std::pair<const char16_t*, const char16_t*> kRefs[] = {
      {u"thmref", u"Theorem~"}, {u"exref", u"Example~"},      {u"defnref", u"Definition~"}, {u"secref", u"\\S"},
      {u"lemref", u"Lemma~"},   {u"propref", u"Proposition~"}, {u"remref", u"Remark~"},      {u"figref", u"Figure~"},
      {u"colref", u"Corollary~"}, {u"appref", u"Appendix~"},  {u"assref", u"Assumption~"}};
  // \lemref{a} becomes \text{Lemma~}\ref{a}. A word needs its own tie at the end, since nothing
  // else separates it from the number.
  for (const auto& [n, w] : kRefs) t(u"\\" + std::u16string(n), u"\\text{" + std::u16string(w) + u"}\\ref{#1}", 1);

  // single commands
  t(u"\\fullfunction", u"\\begin{aligned}#1\\colon #2&\\to #3\\\\#4&\\mapsto #5\\end{aligned}", 5);
  f(u"\\unitfrac", unitfrac());
  f(u"\\mleft", mleft());
  f(u"\\definecolor", defineColor(false, false));
  f(u"\\providecolor", defineColor(true, false));
  f(u"\\colorlet", defineColor(false, true));
  f(u"\\columncolor", columncolor());
  f(u"\\unicode", unicodeChar());
  f(u"\\require", ignore(u"m"));
  f(u"\\setOptions", ignore(u"o m"));
  // One \left and \right pair encloses both parts, so the inner angle brackets made with \middle
  // grow to the same height as the outer bars.
  t(u"\\Ketbra", u"\\left\\vert{#1}\\middle\\rangle\\!\\middle\\langle{#2}\\right\\vert", 2);
  t(u"\\upomicron", u"\\mathrm{\u03BF}");
  // \mathop allows #1 to be stacked above #2 through \limits, and the outer \mathbin restores the
  // spacing of a binary operator.
  t(u"\\stackbin", u"\\mathbin{\\mathop{#2}\\limits^{#1}}");
  // Two rules of zero width reserve the height #2 and the depth #3; \hspace then adds the width
  // #1.
  t(u"\\Space", u"\\rule{0pt}{#2}\\rule[-#3]{0pt}{#3}\\hspace{#1}", 3);
  f(u"\\toggle", toggle());
  // The tip text is read as the second argument and dropped, leaving the first in the formula.
  t(u"\\mathtip", u"{#1}", 2);
  t(u"\\texttip", u"{#1}", 2);
  t(u"\\arrownot", u"\\not");
  t(u"\\Arrownot", u"\\not");
  // \mathrlap gives the bar no width, so it overlaps the arrow set after it. The mapsfrom forms
  // use \mathllap to overlap the arrow before them.
  t(u"\\mapstochar", u"\\mathrel{\\mathrlap{\\mkern1mu\\rule[0.07em]{0.04em}{0.36em}}}");
  t(u"\\Mapstochar", u"\\mathrel{\\mathrlap{\\mkern1mu\\rule[0em]{0.04em}{0.5em}}}");
  t(u"\\mapsfromchar", u"\\mathrel{\\mathllap{\\rule[0.07em]{0.04em}{0.36em}\\mkern1mu}}");
  t(u"\\Mapsfromchar", u"\\mathrel{\\mathllap{\\rule[0em]{0.04em}{0.5em}\\mkern1mu}}");
  t(u"\\HF", u"\\mbox{\\rlap{\\raisebox{-0.09em}{$\\AC$}}\\raisebox{0.09em}{$\\AC$}}");
  t(u"\\APLminus", u"\\raisebox{0.3em}{$-$}");
  t(u"\\texttwelveudash", u"\\rule[0.25em]{0.667em}{0.04em}");
  t(u"\\textthreequartersemdash", u"\\rule[0.25em]{0.75em}{0.04em}");
  t(u"\\textquotestraightbase", u"\\raisebox{-0.36em}{\\textquotesingle}");
  t(u"\\textquotestraightdblbase", u"\\raisebox{-0.36em}{\\textquotedbl}");

  // diffcoeff
  addDiffcoeff(d);
  // \difsfrac{a}{b} gives {}^{a}/{}_{b}. Slot 0 is the optional argument, so the parts are a[1]
  // and a[2]. The empty groups keep the scripts from attaching to a neighbouring symbol.
  f(u"\\difsfrac", xparse(u"o m m", Body([](const Args& a) {
                          Parts p;
                          p << u"{}^{" << a[1] << u"}/{}_{" << a[2] << u"}";
                          return p;
                        })));

  // amsthm and more single commands
  empty(u"\\qedhere");
  t(u"\\openbox", u"\\square");
  t(u"\\textsquare", u"\\square");
  t(u"\\mathqed", u"\\quad\\square");
  t(u"\\proofname", u"\\text{Proof}");
  // std::pair deduces pointers from the literals, so names of different length share one element
  // type and the braced list compiles. \widedot{ab} becomes \dot{\wideparen{ab}}.
  for (const auto& [n, a] : {std::pair{u"widedot", u"dot"}, std::pair{u"wideddot", u"ddot"},
                             std::pair{u"widedddot", u"dddot"}, std::pair{u"wideddddot", u"ddddot"}})
    t(u"\\" + std::u16string(n), u"\\" + std::u16string(a) + u"{\\wideparen{#1}}", 1);
  t(u"\\LaTeXunderbrace", u"\\underbrace");
  t(u"\\LaTeXoverbrace", u"\\overbrace");
  t(u"\\nuparrow", u"\\mathrel{\\centernot\\uparrow}");
  t(u"\\ndownarrow", u"\\mathrel{\\centernot\\downarrow}");
  t(u"\\MTFlushSpaceAbove", u"\\\\");
  t(u"\\MTFlushSpaceBelow", u"\\\\");
  f(u"\\reDeclarePairedDelimiterInnerWrapper", ignore(u"m m m"));
  MacroPtr gathered = defineGathered();
  f(u"\\newgathered", gathered);
  f(u"\\renewgathered", gathered);
  MacroPtr cases = defineCases();
  f(u"\\newcases", cases);
  f(u"\\renewcases", cases);
  t(u"\\textllap", u"\\llap{#1}", 1);
  t(u"\\textrlap", u"\\rlap{#1}", 1);
  t(u"\\textclap", u"\\clap{#1}", 1);
  MacroPtr arrow = newExtArrow();
  f(u"\\newextarrow", arrow);
  f(u"\\Newextarrow", arrow);

  // interval
  f(u"\\interval", interval(u""));
  f(u"\\ointerval", interval(u"open,"));
  f(u"\\linterval", interval(u"open left,"));
  f(u"\\rinterval", interval(u"open right,"));
  f(u"\\intervalconfig", intervalConfig());

  // empheq delimiters
  for (const auto& [l, r] : {std::pair{u"lbrace", u"rbrace"}, std::pair{u"lbrack", u"rbrack"},
                             std::pair{u"langle", u"rangle"}, std::pair{u"lvert", u"rvert"},
                             std::pair{u"lVert", u"rVert"}, std::pair{u"lfloor", u"rfloor"},
                             std::pair{u"lceil", u"rceil"}, std::pair{u"lparen", u"rparen"}})
    for (const char16_t* infix : {u"", u"big"}) {
      // The infix changes the name but not the body: 8 delimiter pairs, 2 infixes and 2 sides make
      // 32 commands.
      std::u16string in = infix;
      // \left must be closed, so the null delimiter \right. ends the group, and the kern of -1.2pt
      // takes back the space TeX gives a null delimiter.
      t(u"\\empheq" + in + l, u"\\left\\" + std::u16string(l) + u"\\mkern-3mu\\right.\\kern-1.2pt");
      t(u"\\empheq" + in + r, u"\\kern-1.2pt\\left.\\mkern-3mu\\right\\" + std::u16string(r));
    }
  f(u"\\empheqset", ignore(u"m"));

  // mleftright
  f(u"\\mleftright", mleftright());
  f(u"\\mleftrightrestoredefault", mleftrightRestore());
  return d;
}

}  // namespace

// The table is built on the first call and kept for the life of the program, so callers may hold
// on to the reference.
const Definitions& packageDefinitions() {
  static const Definitions d = table();
  return d;
}

}  // namespace kolvane::extensions
