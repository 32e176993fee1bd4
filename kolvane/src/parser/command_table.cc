// The command table, in row order, joined once to the handlers the command groups register.
#include "detail/command_table.h"

#include <initializer_list>

#include "kolvane/parser/parser.h"

namespace kolvane {

namespace {

// Becomes CommandSpec::textOk in commands(). mathOnly does not bar a command from text:
// LatexParser::command() still runs its handler there, after reporting mathCommandInText through
// nonstrict().
enum RowMode { mathOnly, textToo };

// One handler shared by a list of commands. The join in commands() gives each name a spec of its
// own, and the handler can learn from the token which of them was typed, so \frac, \dfrac and
// \tfrac can share one row.
struct Row {
  // A key for handlerRegistry(), not a function, so a row can be written before its group has
  // registered anything. When it is empty the handler comes from inlineHandlers(), looked up by
  // the command's own name.
  const char* handler;
  RowMode mode;
  // An initializer_list only points at its elements. Those written in kRows live as long as that
  // static array; a Row made in a function and copied out would be left pointing at an array that
  // is gone.
  std::initializer_list<const char16_t*> names;
};

NodePtr breakNode(const Token& t, int penalty) {
  auto b = std::make_unique<BreakNode>(t.span);
  b->penalty = penalty;
  b->cmd = t.text;
  return b;
}

// A row whose group has not registered its handler yet: takes no argument and shows the name.
NodePtr placeholder(LatexParser&, const Token& t) { return std::make_unique<ErrorNode>(u"unsupportedCommand", t.text, t.span); }

// Handlers written in the table itself; each uses only the command token.
const std::unordered_map<std::u16string, CommandHandler>& inlineHandlers() {
  // Built on the first call and only read after that; the language runs the initialiser of a local
  // static once even when several threads arrive together.
  static const std::unordered_map<std::u16string, CommandHandler> m = [] {
    std::unordered_map<std::u16string, CommandHandler> h;
    // command() has already popped the token when a handler runs, so returning null is enough to
    // use the command up without leaving a node.
    auto none = [](LatexParser&, const Token&) -> NodePtr { return nullptr; };
    h[u"\\("] = [](LatexParser& p, const Token& t) { return p.mathIsland(t); };
    // In TeX a penalty of 10000 or more forbids a break and 0 leaves the place neutral; \* sits
    // between them, with a break allowed but discouraged.
    h[u"\\*"] = [](LatexParser&, const Token& t) { return breakNode(t, 700); };
    h[u"\\allowbreak"] = [](LatexParser&, const Token& t) { return breakNode(t, 0); };
    h[u"\\nobreak"] = [](LatexParser&, const Token& t) { return breakNode(t, 10000); };
    // Written with a no-break space, it is the same space as "\ ".
    h[u"\\\u00A0"] = [](LatexParser&, const Token& t) -> NodePtr {
      auto s = std::make_unique<SpaceNode>(t.span);
      s->spaceKind = SpaceKind::interword;
      // Set to the plain spelling instead of t.text, so code that reads cmd meets one command for
      // both forms.
      s->cmd = u"\\ ";
      return s;
    };
    // Each name here also needs a row with an empty handler in kRows. An entry without a row is
    // never reached, and a row without an entry makes the at() in commands() throw.
    for (const char16_t* n : {u"\\-", u"\\par", u"\\relax", u"\\nonscript", u"\\/", u"\\@"}) h[n] = none;
    return h;
  }();
  return m;
}

// clang-format off
const Row kRows[] = {
    {"_frac", mathOnly, {u"\\frac", u"\\dfrac", u"\\tfrac"}},
    {"_cfrac", mathOnly, {u"\\cfrac"}},
    {"_binom", mathOnly, {u"\\binom", u"\\dbinom", u"\\tbinom"}},
    {"_genfrac", mathOnly, {u"\\genfrac"}},
    {"_sqrt", mathOnly, {u"\\sqrt"}},
    {"_root", mathOnly, {u"\\root"}},
    {"_operatorname", mathOnly, {u"\\operatorname", u"\\operatornamewithlimits"}},
    {"_mathop", mathOnly, {u"\\mathop"}},
    {"_mathClass", mathOnly, {u"\\mathord", u"\\mathbin", u"\\mathrel", u"\\mathopen", u"\\mathclose", u"\\mathpunct",
                          u"\\mathinner"}},
    {"_misplacedLimits", mathOnly, {u"\\limits", u"\\nolimits", u"\\displaylimits"}},
    {"_not", mathOnly, {u"\\not"}},
    {"_left", mathOnly, {u"\\left"}},
    {"_bigDelimiter", mathOnly, {u"\\big", u"\\bigl", u"\\bigr", u"\\bigm", u"\\Big", u"\\Bigl", u"\\Bigr", u"\\Bigm",
                             u"\\bigg", u"\\biggl", u"\\biggr", u"\\biggm", u"\\Bigg", u"\\Biggl", u"\\Biggr",
                             u"\\Biggm"}},
    {"_line", mathOnly, {u"\\overline"}},
    {"_line", textToo, {u"\\underline"}},
    {"_overset", mathOnly, {u"\\overset"}},
    {"_underset", mathOnly, {u"\\underset"}},
    {"_stackrel", mathOnly, {u"\\stackrel"}},
    {"_substack", mathOnly, {u"\\substack"}},
    {"_sideset", mathOnly, {u"\\sideset"}},
    {"_prescript", mathOnly, {u"\\prescript"}},
    {"_boxed", mathOnly, {u"\\boxed"}},
    {"_fbox", textToo, {u"\\fbox"}},
    {"_colorbox", textToo, {u"\\colorbox"}},
    {"_fcolorbox", textToo, {u"\\fcolorbox"}},
    {"_cancel", mathOnly, {u"\\cancel", u"\\bcancel", u"\\xcancel"}},
    {"_cancel", textToo, {u"\\sout"}},
    {"_cancelto", mathOnly, {u"\\cancelto"}},
    {"_skew", mathOnly, {u"\\skew"}},
    {"_multirow", textToo, {u"\\multirow"}},
    {"_cramped", mathOnly, {u"\\cramped"}},
    {"_smashoperator", mathOnly, {u"\\smashoperator"}},
    {"_rootNudge", mathOnly, {u"\\leftroot", u"\\uproot"}},
    {"_cancel", mathOnly, {u"\\slashed", u"\\centernot", u"\\notaccent"}},
    {"_notation", mathOnly, {u"\\angl", u"\\phase", u"\\longdiv"}},
    {"_textcircled", textToo, {u"\\textcircled"}},
    {"_enclose", mathOnly, {u"\\enclose"}},
    {"_bbox", mathOnly, {u"\\bbox"}},
    {"_centerOver", mathOnly, {u"\\centerOver"}},
    {"_phantom", textToo, {u"\\phantom", u"\\hphantom", u"\\vphantom"}},
    {"_smash", textToo, {u"\\smash"}},
    {"_lap", textToo, {u"\\llap", u"\\rlap", u"\\clap"}},
    {"_lap", mathOnly, {u"\\mathllap", u"\\mathrlap", u"\\mathclap"}},
    {"_reflect", textToo, {u"\\reflectbox"}},
    {"_reflect", mathOnly, {u"\\mathreflectbox"}},
    {"_raisebox", textToo, {u"\\raisebox"}},
    {"_raise", textToo, {u"\\raise", u"\\lower"}},
    {"_vcenter", mathOnly, {u"\\vcenter"}},
    {"_rule", textToo, {u"\\rule"}},
    {"_text", textToo, {u"\\text", u"\\textrm", u"\\textsf", u"\\texttt", u"\\textnormal", u"\\textbf", u"\\textmd",
                     u"\\textit", u"\\textsl", u"\\textup", u"\\textsc", u"\\emph", u"\\mbox", u"\\intertext",
                     u"\\shortintertext", u"\\hbox"}},
    {"", textToo, {u"\\("}},
    {"_displayIsland", textToo, {u"\\["}},
    {"_vbox", textToo, {u"\\vbox", u"\\vtop"}},
    {"_move", textToo, {u"\\moveleft", u"\\moveright"}},
    {"_mathFont", mathOnly, {u"\\mathrm", u"\\mathit", u"\\mathbf", u"\\mathsf", u"\\mathtt", u"\\mathcal", u"\\mathscr",
                         u"\\mathfrak", u"\\mathbb", u"\\mathnormal", u"\\boldsymbol", u"\\pmb", u"\\mathsfit",
                         u"\\mathbfit", u"\\mathup", u"\\mathbfup", u"\\mathsfup", u"\\mathbfsf", u"\\mathbfsfup",
                         u"\\mathbfsfit", u"\\mathbfcal", u"\\mathbfscr", u"\\mathbffrak", u"\\mathbbit", u"\\symup",
                         u"\\symrm", u"\\symit", u"\\symbf", u"\\symbfup", u"\\symbfit", u"\\symsf", u"\\symsfup",
                         u"\\symsfit", u"\\symbfsf", u"\\symbfsfup", u"\\symbfsfit", u"\\symtt", u"\\symbb",
                         u"\\symbbit", u"\\symcal", u"\\symbfcal", u"\\symscr", u"\\symbfscr", u"\\symfrak",
                         u"\\symbffrak", u"\\symnormal", u"\\symliteral", u"\\Bbb", u"\\bold", u"\\frak", u"\\bm"}},
    {"_textcolor", textToo, {u"\\textcolor", u"\\color"}},
    {"_mathchoice", mathOnly, {u"\\mathchoice"}},
    {"_fixedSpace", textToo, {u"\\,", u"\\:", u"\\>", u"\\;", u"\\!", u"\\negmedspace", u"\\negthickspace", u"\\quad",
                           u"\\qquad", u"\\enspace", u"\\enskip"}},
    {"_interwordSpace", textToo, {u"\\ ", u"\\space", u"\\nobreakspace"}},
    {"_hspace", textToo, {u"\\hspace"}},
    {"_vspace", textToo, {u"\\vspace"}},
    {"_fill", textToo, {u"\\hfill", u"\\hfil", u"\\dotfill", u"\\hrulefill", u"\\downbracefill", u"\\upbracefill"}},
    {"_kern", textToo, {u"\\hskip", u"\\kern"}},
    {"_kern", mathOnly, {u"\\mkern", u"\\mskip"}},
    {"_zeroFill", textToo, {u"\\hss"}},
    {"_fill", textToo, {u"\\hfilll"}},
    {"_zeroFill", textToo, {u"\\hfilneg"}},
    {"_fill", textToo, {u"\\rightarrowfill", u"\\leftarrowfill"}},
    {"_vskip", textToo, {u"\\vskip"}},
    {"_texRule", textToo, {u"\\vrule", u"\\hrule"}},
    {"_vline", textToo, {u"\\vline"}},
    {"", mathOnly, {u"\\*"}},
    {"", textToo, {u"\\-", u"\\par"}},
    {"", textToo, {u"\\\u00A0"}},
    {"", textToo, {u"\\allowbreak"}},
    {"", textToo, {u"\\nobreak"}},
    {"_penalty", textToo, {u"\\penalty"}},
    {"_linebreak", textToo, {u"\\linebreak", u"\\nolinebreak"}},
    {"", textToo, {u"\\relax", u"\\nonscript", u"\\/", u"\\@"}},
    {"_begingroup", textToo, {u"\\begingroup"}},
    {"_tagCommand", mathOnly, {u"\\tag"}},
    {"_eqno", mathOnly, {u"\\eqno", u"\\leqno"}},
    {"_newtagform", textToo, {u"\\newtagform", u"\\renewtagform"}},
    {"_usetagform", textToo, {u"\\usetagform"}},
    {"_labelCommand", textToo, {u"\\label"}},
    {"_ref", textToo, {u"\\ref", u"\\eqref"}},
    {"_notag", mathOnly, {u"\\notag", u"\\nonumber"}},
    {"_href", textToo, {u"\\href"}},
    {"_url", textToo, {u"\\url"}},
    {"_html", textToo, {u"\\htmlClass", u"\\htmlId", u"\\htmlStyle", u"\\htmlData", u"\\class", u"\\cssId", u"\\style"}},
    {"_includegraphics", textToo, {u"\\includegraphics"}},
    {"_begin", textToo, {u"\\begin"}},
    {"_misplacedNoalign", textToo, {u"\\noalign"}},
    {"_numberedRegister", textToo, {u"\\count", u"\\dimen", u"\\skip", u"\\muskip", u"\\toks"}},
    {"_plainArray", mathOnly, {u"\\matrix", u"\\pmatrix", u"\\bordermatrix", u"\\cases", u"\\displaylines",
                           u"\\eqalignno", u"\\leqalignno"}},
    {"_plainArray", textToo, {u"\\oalign"}},
    {"_ooalign", textToo, {u"\\ooalign"}},
    {"_misplacedRule", textToo, {u"\\hline", u"\\hdashline", u"\\cline"}},
    {"_multicolumn", textToo, {u"\\multicolumn"}},
    {"_overprint", mathOnly, {u"\\APLnot", u"\\APLcirc", u"\\APLvert"}},
    {"_hdotsfor", mathOnly, {u"\\hdotsfor"}},
    {"_cellcolor", textToo, {u"\\cellcolor", u"\\rowcolor"}},
};
// clang-format on

}  // namespace

// Walks kRows in order on the first call and gives each name a handler from one of three sources:
// the inline map, the registry, or placeholder. The result is then fixed for the life of the
// program, so the command groups must register before anything calls this; a handler registered
// later is not picked up. allCommandNames(), isDefined() and the fallback layer call it too, so
// the first call need not come from parsing a command.
const CommandTable& commands() {
  static const CommandTable table = [] {
    CommandTable t;
    const HandlerRegistry& registry = handlerRegistry();
    for (const Row& row : kRows) {
      for (const char16_t* name : row.names) {
        CommandSpec spec;
        spec.textOk = row.mode == textToo;
        spec.handlerName = row.handler;
        if (spec.handlerName.empty()) {
          // at() rather than find(): a row with no inline entry raises std::out_of_range on the
          // first use of the table, not only when that command is typed. The table stays unbuilt
          // then, and the next call tries again.
          spec.handler = inlineHandlers().at(name);
          spec.source = HandlerSource::inlined;
        } else if (auto r = registry.find(spec.handlerName); r != registry.end()) {
          spec.handler = r->second;
          spec.source = HandlerSource::registered;
        } else {
          // The name still counts as known: contains() finds it, so typing it gives the
          // unsupportedCommand node rather than an undefined control sequence with a suggestion.
          // As no argument is read, the {a}{b} after such a command stays in the input.
          spec.handler = placeholder;
          spec.source = HandlerSource::placeholder;
        }
        t.set(name, std::move(spec));
      }
    }
    return t;
  }();
  return table;
}

}  // namespace kolvane
