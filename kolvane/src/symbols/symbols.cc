/*
 * Merges static rows into ordered command tables for math and text, then uses the math table to
 * answer two questions: which atom type a character has, and which text a delimiter token stands
 * for. Every table is a function-local static, built on first use and only read afterwards. The
 * atom map and the delimiter fallback both go through mathSymbols(), so the first call to either
 * may build that table too. Both lookups try a fixed list before they consult data derived from
 * the commands.
 */
#include "kolvane/symbols/symbols.h"

#include <span>

#include "detail/tables.h"

namespace kolvane::symbols {
namespace {

using detail::MathRow;
using detail::TextRow;

// Later tables only fill in commands the main table lacks; among them a later row wins.
OrderedTable<SymbolInfo> buildMathSymbols() {
  OrderedTable<SymbolInfo> t;
  for (const MathRow& r : std::span(detail::kMainMathRows, detail::kMainMathCount))
    t.set(r.command, {r.text, r.atom, r.variant});
  OrderedTable<bool> extra;  // commands added by the later tables
  for (auto rows : {std::span(detail::kSecondMathRows, detail::kSecondMathCount),
                    std::span(detail::kThirdMathRows, detail::kThirdMathCount)})
    for (const MathRow& r : rows)
      if (!t.contains(r.command) || extra.contains(r.command)) {
        t.set(r.command, {r.text, r.atom, r.variant});
        extra.set(r.command, true);
      }
  return t;
}

// Follows the same precedence as buildMathSymbols: main rows stay fixed, and the third table
// overrides the second.
OrderedTable<std::u16string> buildTextSymbols() {
  OrderedTable<std::u16string> t;
  for (const TextRow& r : std::span(detail::kMainTextRows, detail::kMainTextCount)) t.set(r.command, r.text);
  OrderedTable<bool> extra;
  for (auto rows : {std::span(detail::kSecondTextRows, detail::kSecondTextCount),
                    std::span(detail::kThirdTextRows, detail::kThirdTextCount)})
    for (const TextRow& r : rows)
      if (!t.contains(r.command) || extra.contains(r.command)) {
        t.set(r.command, r.text);
        extra.set(r.command, true);
      }
  return t;
}

// Turns the command table around, from text to atom type. Several commands can share one text;
// try_emplace keeps the first, so the order of mathSymbols() decides which type counts.
std::unordered_map<std::u16string, AtomType> buildUnicodeAtoms() {
  std::unordered_map<std::u16string, AtomType> m;
  for (const auto& [cmd, info] : mathSymbols()) m.try_emplace(info.text, info.atom);
  // From here on plain assignment is used, so these types replace whatever the command tables
  // supplied.
  m[u"\u2212"] = AtomType::bin;
  m[u"\u2223"] = AtomType::rel;
  m[u"\u2225"] = AtomType::rel;
  m[u"|"] = AtomType::ord;
  for (auto [c, a] : {std::pair{u"\u22C5", AtomType::bin}, {u"\u00B7", AtomType::bin}, {u"\u27C2", AtomType::rel},
                      {u"\u22A7", AtomType::rel}, {u"\u2020", AtomType::bin}, {u"\u2021", AtomType::bin},
                      {u"\u2A1D", AtomType::op}, {u"\u22B2", AtomType::rel}, {u"\u22B3", AtomType::rel},
                      {u"\u22B4", AtomType::rel}, {u"\u22B5", AtomType::rel}, {u"\u25B7", AtomType::bin},
                      {u"\u25C1", AtomType::bin}})
    m[c] = a;
  return m;
}

// Handles single UTF-16 units only. Longer strings, surrogate pairs included, give no answer here
// and are left to the map in atomForCharacter.
std::optional<AtomType> characterClass(std::u16string_view c) {
  if (c.size() != 1) return std::nullopt;
  switch (c[0]) {
    case u'+': case u'-': case u'*': return AtomType::bin;
    case u'=': case u'<': case u'>': case u':': return AtomType::rel;
    case u'(': case u'[': return AtomType::open;
    case u')': case u']': case u'!': case u'?': case u'\u061F': return AtomType::close;
    case u',': case u';': case u'\u060C': case u'\u061B': return AtomType::punct;
    case u'.': case u'/': case u'|': case u'@': case u'\'': case u'"': case u'`': case u'\u066B': case u'\u066C':
      return AtomType::ord;
    default: return std::nullopt;
  }
}

}  // namespace

// The returned reference stays usable after the call because the table is static, and
// initialization of a local static is safe when several threads arrive at once.
const OrderedTable<SymbolInfo>& mathSymbols() {
  static const OrderedTable<SymbolInfo> t = buildMathSymbols();
  return t;
}

const OrderedTable<std::u16string>& textSymbols() {
  static const OrderedTable<std::u16string> t = buildTextSymbols();
  return t;
}

// The fixed classes come first, so "-" is bin whatever the command tables say. A character found
// in neither place is ord.
AtomType atomForCharacter(std::u16string_view character) {
  if (auto a = characterClass(character)) return *a;
  static const auto atoms = buildUnicodeAtoms();
  auto it = atoms.find(std::u16string(character));
  return it == atoms.end() ? AtomType::ord : it->second;
}

// Matches the whole token, first in the fixed table and then among the math commands, where only
// open and close atoms qualify. "\langle" is found by the second step; "\alpha" is found there too
// but is ord, so it gives nullopt.
std::optional<std::u16string> delimiterText(std::u16string_view t) {
  static const std::unordered_map<std::u16string, std::u16string> table = [] {
    std::unordered_map<std::u16string, std::u16string> m;
    // These stand for themselves.
    for (const char16_t* c : {u"(", u")", u"[", u"]", u"/", u".", u"\u27E8", u"\u27E9", u"\u230A", u"\u230B",
                              u"\u2308", u"\u2309", u"\u2016", u"\u2223", u"\u2225", u"\u27E6", u"\u27E7",
                              u"\u27EE", u"\u27EF", u"\u23B0", u"\u23B1", u"\u2983", u"\u2984", u"\u231C",
                              u"\u231D", u"\u231E", u"\u231F", u"\u2191", u"\u2193", u"\u2195", u"\u21D1",
                              u"\u21D3", u"\u21D5", u"\u23AA", u"{", u"}"})
      m[c] = c;
    m[u"<"] = u"\u27E8";
    m[u">"] = u"\u27E9";
    m[u"|"] = u"\u2223";
    // The result is not looked up again, so each alias has to name its final character: "\lt" maps
    // straight to U+27E8, not to "<".
    const std::pair<const char16_t*, const char16_t*> wide[] = {
        {u"\u27EA", u"\u27EA"}, {u"\u27EB", u"\u27EB"}, {u"\uFF08", u"("}, {u"\uFF09", u")"},
        {u"\uFF3B", u"["}, {u"\uFF3D", u"]"}, {u"\uFF5B", u"{"}, {u"\uFF5D", u"}"},
        {u"\uFF5C", u"\u2223"}, {u"\uFF1C", u"\u27E8"}, {u"\uFF1E", u"\u27E9"}, {u"\u3008", u"\u27E8"},
        {u"\u3009", u"\u27E9"}, {u"\u300A", u"\u27EA"}, {u"\u300B", u"\u27EB"}, {u"\u300C", u"\u231C"},
        {u"\u300D", u"\u231F"}, {u"\u301A", u"\u27E6"}, {u"\u301B", u"\u27E7"}, {u"\u3014", u"\u2997"},
        {u"\u3015", u"\u2998"}, {u"\u3010", u"\u3016"}, {u"\u3011", u"\u3017"}, {u"\u3016", u"\u3016"},
        {u"\u3017", u"\u3017"}, {u"\uFF5F", u"\u2985"}, {u"\uFF60", u"\u2986"},
        {u"\\backslash", u"\\"}, {u"\\arrowvert", u"\u2223"}, {u"\\Arrowvert", u"\u2225"},
        {u"\\bracevert", u"\u23AA"}, {u"\\vert", u"\u2223"}, {u"\\Vert", u"\u2225"}, {u"\\|", u"\u2225"},
        {u"\\uparrow", u"\u2191"}, {u"\\downarrow", u"\u2193"}, {u"\\updownarrow", u"\u2195"},
        {u"\\Uparrow", u"\u21D1"}, {u"\\Downarrow", u"\u21D3"}, {u"\\Updownarrow", u"\u21D5"},
        {u"\\lt", u"\u27E8"}, {u"\\gt", u"\u27E9"}};
    for (auto [k, v] : wide) m.try_emplace(k, v);
    return m;
  }();
  auto key = std::u16string(t);
  if (auto it = table.find(key); it != table.end()) return it->second;
  // find returns a null pointer for an unknown command, so s is tested before its atom is read.
  if (const SymbolInfo* s = mathSymbols().find(key); s && (s->atom == AtomType::open || s->atom == AtomType::close))
    return s->text;
  return std::nullopt;
}

}  // namespace kolvane::symbols
