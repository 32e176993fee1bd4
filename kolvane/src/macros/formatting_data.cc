// The text macros of the builtin table: name, replacement text and, where it differs from the
// highest #n of the text, the parameter count.
#include "detail/formatting_data.h"

namespace kolvane::detail {

// Supplies the builtin macros that need nothing beyond a replacement text, as one list of name,
// text and optional parameter count. Most entries are written out literally; the colour commands
// are generated from pairs of name and hex value and appended after them. The list is assembled on
// the first call, and later calls return the same object. Entries build on one another by name
// inside their texts, as \pmod does on \pod and \LaTeX on \TeX, so renaming or removing one means
// searching the other texts for it.
const std::vector<TextMacro>& textMacros() {
  // The lambda runs once, when control first reaches this line, and the language makes concurrent
  // first callers wait for it to finish. The vector is const from then on, so every addition has
  // to happen inside the lambda.
  static const std::vector<TextMacro> m = [] {
    // An explicit count matters most where the text does not mention the last parameter:
    // \fontencoding has an empty text and a count of 1, so its argument is consumed and vanishes,
    // whereas the highest #n would give 0 and leave the argument in the output. \TextOrMath takes
    // the text-mode form first: \tmspace{-}{3mu}{.1667em} becomes \kern-.1667em in text and
    // \mskip-3mu in math, and the closing \relax ends the scan of the length. \mathchoice lists
    // display, text, script and scriptscript style, so \pod puts 18mu before its parenthesis in
    // display and 8mu elsewhere.
    std::vector<TextMacro> v = {
        {u"\\delimsize", u""}, {u"\\@firstoftwo", u"#1", 1}, {u"\\@secondoftwo", u"#2", 2},
        {u"~", u"\\nobreakspace"},
        {u"\\iff", u"\\;\\Longleftrightarrow\\;"},
        {u"\\centering", u""}, {u"\\raggedright", u""}, {u"\\raggedleft", u""}, {u"\\arraybackslash", u""},
        {u"\\textsuperscript", u"\\TextOrMath{$^{\\text{#1}}$}{{}^{\\text{#1}}}", 1},
        {u"\\textsubscript", u"\\TextOrMath{$_{\\text{#1}}$}{{}_{\\text{#1}}}", 1},
        {u"\\vfill", u""},
        {u"\\implies", u"\\;\\Longrightarrow\\;"}, {u"\\impliedby", u"\\;\\Longleftarrow\\;"},
        {u"\\thinspace", u"\\,"}, {u"\\medspace", u"\\:"}, {u"\\thickspace", u"\\;"}, {u"\\negthinspace", u"\\!"},
        {u"\\mathstrut", u"\\vphantom{(}"}, {u"\\strut", u"\\vphantom{(}"},
        {u"\\hdots", u"\\ldots"}, {u"\\dotsb", u"\\cdots"}, {u"\\dotsm", u"\\cdots"}, {u"\\dotsi", u"\\!\\cdots"},
        {u"\\dotsc", u"\\ldots"}, {u"\\dotso", u"\\ldots"}, {u"\\dotsx", u"\\ldots"},
        {u"\\DOTSB", u""}, {u"\\DOTSI", u""}, {u"\\DOTSX", u""},
        {u"\\bmod",
         u"\\mathchoice{\\mskip1mu}{\\mskip1mu}{\\mskip5mu}{\\mskip5mu}\\mathbin{\\mathrm{mod}}\\penalty900"
         u"\\mathchoice{\\mskip1mu}{\\mskip1mu}{\\mskip5mu}{\\mskip5mu}"},
        {u"\\pod", u"\\allowbreak\\mathchoice{\\mkern18mu}{\\mkern8mu}{\\mkern8mu}{\\mkern8mu}(#1)", 1},
        {u"\\pmod", u"\\pod{\\mathrm{mod}\\mkern6mu#1}", 1},
        {u"\\mod", u"\\allowbreak\\mathchoice{\\mkern18mu}{\\mkern12mu}{\\mkern12mu}{\\mkern12mu}\\operatorname{mod}\\,\\,#1", 1},
        {u"\\argmax", u"\\operatorname*{arg\\,max}"}, {u"\\argmin", u"\\operatorname*{arg\\,min}"},
        {u"\\plim", u"\\mathop{\\operatorname{plim}}\\limits"},
        {u"\\injlim", u"\\operatorname*{inj\\,lim}"}, {u"\\projlim", u"\\operatorname*{proj\\,lim}"},
        {u"\\varlimsup", u"\\mathop{\\overline{\\mathrm{lim}}}\\limits"},
        {u"\\varliminf", u"\\mathop{\\underline{\\mathrm{lim}}}\\limits"},
        {u"\\varinjlim", u"\\mathop{\\underrightarrow{\\mathrm{lim}}}\\limits"},
        {u"\\varprojlim", u"\\mathop{\\underleftarrow{\\mathrm{lim}}}\\limits"},
        {u"\\TeX", u"\\textrm{T\\kern-.1667em\\raisebox{-.5ex}{E}\\kern-.125em X}"},
        {u"\\LaTeX", u"\\textrm{L\\kern-.36em\\raisebox{.21em}{\\scriptsize A}\\kern-.15em\\TeX}"},
        {u"\\KaTeX", u"\\textrm{K\\kern-.17em\\raisebox{.21em}{\\scriptsize A}\\kern-.15em\\TeX}"},
        {u"\\bra", u"\\mathinner{\\langle{#1}|}", 1}, {u"\\ket", u"\\mathinner{|{#1}\\rangle}", 1},
        {u"\\braket", u"\\mathinner{\\langle{#1}\\rangle}", 1}, {u"\\Bra", u"\\left\\langle#1\\right|", 1},
        {u"\\Ket", u"\\left|#1\\right\\rangle", 1},
        {u"\\ensuremath", u"\\TextOrMath{$#1$}{#1}", 1},
        {u"\\protect", u""}, {u"\\makeatletter", u""}, {u"\\makeatother", u""},
        {u"\\LaTeXe", u"\\textrm{\\LaTeX\\kern.15em 2$_{\\textstyle\\varepsilon}$}"},
        {u"\\BibTeX", u"\\textrm{B\\kern-.05em\\textsc{i\\kern-.025em b}\\kern-.08em\\TeX}"},
        {u"\\pageref", u"\\textbf{??}", 1},
        {u"\\sp", u"^"}, {u"\\sb", u"_"}, {u"\\Tiny", u"\\tiny"},
        {u"\\selectfont", u""}, {u"\\fontencoding", u"", 1}, {u"\\extracolsep", u"", 1},
        {u"\\smallskip", u"\\vspace{\\smallskipamount}"}, {u"\\medskip", u"\\vspace{\\medskipamount}"},
        {u"\\bigskip", u"\\vspace{\\bigskipamount}"},
        {u"\\hidewidth", u""}, {u"\\oldstyle", u""}, {u"\\slash", u"/"}, {u"\\crcr", u"\\cr"},
        {u"\\textcopyright", u"\\text{©}"}, {u"\\registered", u"\\text{®}"},
        {u"\\Rule", u"\\rule{#1}{#2}", 2}, {u"\\angln", u"\\angl{n}"},
        {u"\\tmspace", u"\\TextOrMath{\\kern#1#3}{\\mskip#1#2}\\relax", 3},
        {u"\\gray", u"\\textcolor{gray}{#1}", 1}};
    // Names carry no backslash and values no leading #, since # introduces a parameter in a
    // replacement text. Each value is six hexadecimal digits, two each for red, green and blue, as
    // the HTML colour model expects. \gray is not in this table because it uses a colour name
    // instead of a hex value.
    const std::pair<const char16_t*, const char16_t*> colours[] = {
        {u"blue", u"6495ED"},    {u"orange", u"FFA500"},  {u"pink", u"FF00AF"},    {u"red", u"DF0030"},
        {u"green", u"28AE7B"},   {u"purple", u"9D38BD"},  {u"blueA", u"CCFAFF"},   {u"blueB", u"80F6FF"},
        {u"blueC", u"63D9EA"},   {u"blueD", u"11ACCD"},   {u"blueE", u"0C7F99"},   {u"tealA", u"94FFF5"},
        {u"tealB", u"26EDD5"},   {u"tealC", u"01D1C1"},   {u"tealD", u"01A995"},   {u"tealE", u"208170"},
        {u"greenA", u"B6FFB0"},  {u"greenB", u"8AF281"},  {u"greenC", u"74CF70"},  {u"greenD", u"1FAB54"},
        {u"greenE", u"0D923F"},  {u"goldA", u"FFD0A9"},   {u"goldB", u"FFBB71"},   {u"goldC", u"FF9C39"},
        {u"goldD", u"E07D10"},   {u"goldE", u"A75A05"},   {u"redA", u"FCA9A9"},    {u"redB", u"FF8482"},
        {u"redC", u"F9685D"},    {u"redD", u"E84D39"},    {u"redE", u"BC2612"},    {u"maroonA", u"FFBDE0"},
        {u"maroonB", u"FF92C6"}, {u"maroonC", u"ED5FA6"}, {u"maroonD", u"CA337C"}, {u"maroonE", u"9E034E"},
        {u"purpleA", u"DDD7FF"}, {u"purpleB", u"C6B9FC"}, {u"purpleC", u"AA87FF"}, {u"purpleD", u"7854AB"},
        {u"purpleE", u"543B78"}, {u"mintA", u"F5F9E8"},   {u"mintB", u"EDF2DF"},   {u"mintC", u"E0E5CC"},
        {u"grayA", u"F6F7F7"},   {u"grayB", u"F0F1F2"},   {u"grayC", u"E3E5E6"},   {u"grayD", u"D6D8DA"},
        {u"grayE", u"BABEC2"},   {u"grayF", u"888D93"},   {u"grayG", u"626569"},   {u"grayH", u"3B3E40"},
        {u"grayI", u"21242C"},   {u"kaBlue", u"314453"},  {u"kaGreen", u"71B307"}};
    // The pair blue and 6495ED becomes \blue with the text \textcolor[HTML]{6495ED}{#1}, so
    // \blue{x} colours only x. The std::u16string conversions are required: name and hex are plain
    // pointers, and a literal cannot be joined to a pointer with +.
    for (auto [name, hex] : colours)
      v.push_back({u"\\" + std::u16string(name), u"\\textcolor[HTML]{" + std::u16string(hex) + u"}{#1}", 1});
    return v;
  }();
  return m;
}

}  // namespace kolvane::detail
