/*
 * Maps the names of TeX switch commands, given with their backslash, to a math style, a size
 * number or the name of a font command without its backslash, and sorts command names into
 * switches, infix commands and commands that matter at the end of a row. The constant tables at
 * the top feed the lookups, the name list and the sets alike, so an entry added to a table reaches
 * them together. The name list and the sets are built on first use, which must come after the
 * tables are initialized.
 */
#include "detail/switches.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kolvane::parser::detail {

namespace {

const std::vector<std::pair<std::u16string, MathStyle>> kStyles = {
    {u"\\displaystyle", MathStyle::display},
    {u"\\textstyle", MathStyle::text},
    {u"\\scriptstyle", MathStyle::script},
    {u"\\scriptscriptstyle", MathStyle::scriptScript}};
const std::vector<std::pair<std::u16string, int>> kSizes = {
    {u"\\tiny", 1}, {u"\\sixptsize", 2}, {u"\\scriptsize", 3}, {u"\\footnotesize", 4}, {u"\\small", 5},
    {u"\\normalsize", 6}, {u"\\large", 7}, {u"\\Large", 8}, {u"\\LARGE", 9}, {u"\\huge", 10}, {u"\\Huge", 11}};
// Several keys may share a value: \it and \mit both give mathit. The order matters only for the
// name list, which keeps it.
const std::vector<std::pair<std::u16string, std::u16string>> kFonts = {
    {u"\\rm", u"mathrm"},         {u"\\sf", u"mathsf"},         {u"\\tt", u"mathtt"},
    {u"\\bf", u"mathbf"},         {u"\\it", u"mathit"},         {u"\\cal", u"mathcal"},
    {u"\\scr", u"mathscr"},       {u"\\bbFont", u"mathbb"},     {u"\\sl", u"textsl"},
    {u"\\sc", u"textsc"},         {u"\\mit", u"mathit"},        {u"\\boldmath", u"boldsymbol"},
    {u"\\unboldmath", u"mathnormal"}, {u"\\rmfamily", u"textrm"}, {u"\\sffamily", u"textsf"},
    {u"\\ttfamily", u"texttt"},   {u"\\bfseries", u"textbf"},   {u"\\mdseries", u"textmd"},
    {u"\\itshape", u"textit"},    {u"\\slshape", u"textsl"},    {u"\\upshape", u"textup"},
    {u"\\scshape", u"textsc"},    {u"\\normalfont", u"textnormal"}, {u"\\em", u"emph"}};
// Has just seven keys, so a switch such as \em is found in kFonts but gives nullopt here.
const std::vector<std::pair<std::u16string, std::u16string>> kTextFonts = {
    {u"\\rm", u"textrm"}, {u"\\sf", u"textsf"}, {u"\\tt", u"texttt"}, {u"\\bf", u"textbf"},
    {u"\\it", u"textit"}, {u"\\sl", u"textsl"}, {u"\\sc", u"textsc"}};
const std::vector<std::u16string> kInfix = {u"\\over",           u"\\atop",           u"\\choose",
                                            u"\\brace",          u"\\brack",          u"\\overwithdelims",
                                            u"\\atopwithdelims", u"\\abovewithdelims", u"\\above"};

// Scans from the front and returns a copy of the first match, so a second entry with the same key
// would never be reached. An unknown key gives nullopt.
template <typename V>
std::optional<V> find(const std::vector<std::pair<std::u16string, V>>& table, const std::u16string& key) {
  static_assert(!std::is_same_v<V, void>);
  for (const auto& [k, v] : table)
    if (k == key) return v;
  return std::nullopt;
}

}  // namespace

std::optional<MathStyle> styleSwitch(const std::u16string& c) { return find(kStyles, c); }
std::optional<int> sizeSwitch(const std::u16string& c) { return find(kSizes, c); }
std::optional<std::u16string> fontSwitch(const std::u16string& c) { return find(kFonts, c); }
std::optional<std::u16string> textFontSwitch(const std::u16string& c) { return find(kTextFonts, c); }

// Keeps table order: fonts, styles, sizes, infix commands. \color is not in the list although
// isSwitch accepts it. The reference stays valid because the vector is static.
const std::vector<std::u16string>& switchAndInfixNames() {
  static const std::vector<std::u16string> names = [] {
    std::vector<std::u16string> v;
    for (const auto& e : kFonts) v.push_back(e.first);
    for (const auto& e : kStyles) v.push_back(e.first);
    for (const auto& e : kSizes) v.push_back(e.first);
    for (const auto& e : kInfix) v.push_back(e);
    return v;
  }();
  return names;
}

namespace {
const std::unordered_set<std::u16string>& switchSet() {
  static const std::unordered_set<std::u16string> s = [] {
    std::unordered_set<std::u16string> out;
    for (const auto& e : kFonts) out.insert(e.first);
    for (const auto& e : kStyles) out.insert(e.first);
    for (const auto& e : kSizes) out.insert(e.first);
    // \color has no table entry, so isSwitch says yes while the four lookups above give nullopt
    // for it.
    out.insert(u"\\color");
    return out;
  }();
  return s;
}
}  // namespace

bool isSwitch(const std::u16string& c) { return switchSet().count(c) > 0; }

bool isInfix(const std::u16string& c) {
  for (const auto& i : kInfix)
    if (i == c) return true;
  return false;
}

// True for the literal names below and for every infix command and switch, so a new table entry
// counts here too.
bool isRowCommand(const std::u16string& c) {
  static const std::unordered_set<std::u16string> s = [] {
    std::unordered_set<std::u16string> out = {u"\\item",  u"\\end",      u"\\\\",       u"\\cr",
                                              u"\\tabularnewline", u"\\newline", u"\\right", u"\\middle",
                                              u"\\endgroup", u"\\)",      u"\\]",        u"\\par",
                                              u"\\intertext", u"\\shortintertext"};
    for (const auto& i : kInfix) out.insert(i);
    for (const auto& e : switchSet()) out.insert(e);
    return out;
  }();
  return s.count(c) > 0;
}

}  // namespace kolvane::parser::detail
