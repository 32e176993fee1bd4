// The built-in units, prefixes, abbreviations and per-unit overrides.
#include <string>

#include "kolvane/macros/extensions/si_units.h"

namespace kolvane {

// Maps a unit macro to the text printed for it. Keys carry the backslash because unitTokens keeps
// it on its tokens. The table is built on the first call, is initialised once even with several
// threads, and lives until the program ends, so callers may hold the reference.
const TextMap& siUnitSymbols() {
  static const TextMap table = [] {
    // Symbols need not be unique, since lookups go from name to symbol: \bel and \byte both print
    // B. A value starting with a backslash is treated as finished TeX by parseUnits and gets no
    // font command around it.
    static const char16_t* const rows[][2] = {
        {u"\\metre", u"m"},
        {u"\\second", u"s"},
        {u"\\gram", u"g"},
        {u"\\ampere", u"A"},
        {u"\\kelvin", u"K"},
        {u"\\mole", u"mol"},
        {u"\\candela", u"cd"},
        {u"\\becquerel", u"Bq"},
        {u"\\degreeCelsius", u"\u00B0C"},
        {u"\\coulomb", u"C"},
        {u"\\farad", u"F"},
        {u"\\gray", u"Gy"},
        {u"\\hertz", u"Hz"},
        {u"\\henry", u"H"},
        {u"\\joule", u"J"},
        {u"\\katal", u"kat"},
        {u"\\lumen", u"lm"},
        {u"\\lux", u"lx"},
        {u"\\newton", u"N"},
        {u"\\ohm", u"\u03A9"},
        {u"\\pascal", u"Pa"},
        {u"\\radian", u"rad"},
        {u"\\siemens", u"S"},
        {u"\\sievert", u"Sv"},
        {u"\\steradian", u"sr"},
        {u"\\tesla", u"T"},
        {u"\\volt", u"V"},
        {u"\\watt", u"W"},
        {u"\\weber", u"Wb"},
        {u"\\astronomicalunit", u"au"},
        {u"\\bel", u"B"},
        {u"\\dalton", u"Da"},
        {u"\\day", u"d"},
        {u"\\electronvolt", u"eV"},
        {u"\\hectare", u"ha"},
        {u"\\hour", u"h"},
        {u"\\litre", u"L"},
        {u"\\minute", u"min"},
        {u"\\neper", u"Np"},
        {u"\\tonne", u"t"},
        {u"\\arcminute", u"\u2032"},
        {u"\\arcsecond", u"\u2033"},
        {u"\\degree", u"\u00B0"},
        {u"\\percent", u"\\%"},
        {u"\\bit", u"bit"},
        {u"\\byte", u"B"},
        {u"\\atomicmassunit", u"u"},
        {u"\\bar", u"bar"},
        {u"\\barn", u"b"},
        {u"\\bohr", u"\\text{$a$}_{0}"},
        {u"\\clight", u"\\text{$c$}_{0}"},
        {u"\\electronmass", u"\\text{$m$}_{\\mathrm{e}}"},
        {u"\\elementarycharge", u"\\text{$e$}"},
        {u"\\hartree", u"\\text{$E$}_{\\mathrm{h}}"},
        {u"\\knot", u"kn"},
        {u"\\mmHg", u"mmHg"},
        {u"\\nauticalmile", u"M"},
        {u"\\planckbar", u"\\text{$\\hbar$}"},
        {u"\\angstrom", u"\u00C5"},
        {u"\\molar", u"M"},
        {u"\\calorie", u"cal"},
        {u"\\atm", u"atm"},
    };
    TextMap m;
    for (const auto& r : rows) m.set(r[0], r[1]);
    return m;
  }();
  return table;
}

// Maps a prefix macro to its letters. The table holds no powers of ten: parseUnits only puts the
// letters before the next symbol, so \kilo\gram prints kg and nothing is converted. Prefixes in a
// row simply add up, as \milli\kilo gives mk.
const TextMap& siPrefixSymbols() {
  static const TextMap table = [] {
    static const char16_t* const rows[][2] = {
        {u"\\quecto", u"q"}, {u"\\ronto", u"r"}, {u"\\yocto", u"y"},     {u"\\zepto", u"z"}, {u"\\atto", u"a"},
        {u"\\femto", u"f"},  {u"\\pico", u"p"},  {u"\\nano", u"n"},      {u"\\micro", u"\u00B5"},
        {u"\\milli", u"m"},  {u"\\centi", u"c"}, {u"\\deci", u"d"},      {u"\\deca", u"da"}, {u"\\deka", u"da"},
        {u"\\hecto", u"h"},  {u"\\kilo", u"k"},  {u"\\mega", u"M"},      {u"\\giga", u"G"},  {u"\\tera", u"T"},
        {u"\\peta", u"P"},   {u"\\exa", u"E"},   {u"\\zetta", u"Z"},     {u"\\yotta", u"Y"}, {u"\\ronna", u"R"},
        {u"\\quetta", u"Q"}, {u"\\kibi", u"Ki"}, {u"\\mebi", u"Mi"},     {u"\\gibi", u"Gi"}, {u"\\tebi", u"Ti"},
        {u"\\pebi", u"Pi"},  {u"\\exbi", u"Ei"}, {u"\\zebi", u"Zi"},     {u"\\yobi", u"Yi"},
    };
    TextMap m;
    for (const auto& r : rows) m.set(r[0], r[1]);
    return m;
  }();
  return table;
}

// Maps a short name to macro text that expandInto reads again, so a value may itself use an
// abbreviation: \hL becomes \hecto\liter, and \liter then becomes \litre. New entries must not
// lead back to themselves, because expandInto applies no depth limit on this path and only the
// budget would end the loop.
const TextMap& siUnitAbbreviations() {
  static const TextMap table = [] {
    TextMap m;
    // Explicit replacements.
    static const char16_t* const named[][2] = {
        {u"\\kilogram", u"\\kilo\\gram"}, {u"\\g", u"\\gram"},
        {u"\\meter", u"\\metre"},         {u"\\pm", u"\\pico\\metre"},
        {u"\\m", u"\\metre"},             {u"\\liter", u"\\litre"},
        {u"\\hl", u"\\hecto\\litre"},     {u"\\l", u"\\litre"},
        {u"\\hL", u"\\hecto\\liter"},     {u"\\L", u"\\liter"},
        {u"\\decibel", u"\\deci\\bel"},   {u"\\dB", u"\\deci\\bel"},
        {u"\\celsius", u"\\degreeCelsius"}, {u"\\kWh", u"\\kilo\\watt\\hour"},
        {u"\\mohm", u"\\milli\\ohm"},     {u"\\kohm", u"\\kilo\\ohm"},
        {u"\\Mohm", u"\\mega\\ohm"},
    };
    // Bare abbreviations: the leading letters name the prefix, the rest is the unit's symbol.
    struct Row {
      const char16_t* unit;
      // The ending cut off each name to find its prefix letter. It has to match the spelling of
      // the names, not the printed symbol: the \litre row uses a small l although \litre prints L.
      const char16_t* symbol;
      std::initializer_list<const char16_t*> names;
    };
    static const Row rows[] = {
        {u"\\gram", u"g", {u"fg", u"pg", u"ng", u"ug", u"mg", u"kg"}},
        {u"\\metre", u"m", {u"nm", u"um", u"mm", u"cm", u"dm", u"km"}},
        {u"\\litre", u"l", {u"ml", u"ul"}},
        {u"\\liter", u"L", {u"mL", u"uL"}},
        {u"\\ampere", u"A", {u"A", u"pA", u"nA", u"uA", u"mA", u"kA"}},
        {u"\\hertz", u"Hz", {u"Hz", u"mHz", u"kHz", u"MHz", u"GHz", u"THz"}},
        {u"\\mole", u"mol", {u"mol", u"fmol", u"pmol", u"nmol", u"umol", u"mmol", u"kmol"}},
        {u"\\volt", u"V", {u"V", u"pV", u"nV", u"uV", u"mV", u"kV"}},
        {u"\\watt", u"W", {u"W", u"nW", u"uW", u"mW", u"kW", u"MW", u"GW"}},
        {u"\\joule", u"J", {u"J", u"uJ", u"mJ", u"kJ"}},
        {u"\\electronvolt", u"eV", {u"eV", u"meV", u"keV", u"MeV", u"GeV", u"TeV"}},
        {u"\\kelvin", u"K", {u"K"}},
        {u"\\farad", u"F", {u"F", u"fF", u"pF", u"nF", u"uF", u"mF"}},
        {u"\\henry", u"H", {u"H", u"fH", u"pH", u"nH", u"uH", u"mH"}},
        {u"\\coulomb", u"C", {u"C", u"nC", u"uC", u"mC"}},
        {u"\\tesla", u"T", {u"T", u"uT", u"mT"}},
        {u"\\newton", u"N", {u"N", u"mN", u"kN", u"MN"}},
        {u"\\pascal", u"Pa", {u"Pa", u"kPa", u"MPa", u"GPa"}},
        {u"\\second", u"s", {u"s", u"as", u"fs", u"ps", u"ns", u"us", u"ms"}},
    };
    // Case matters here, with m for \milli and M for \mega, and u stands in for the micro sign so
    // that names stay ASCII.
    static const char16_t* const letters[][2] = {
        {u"f", u"\\femto"}, {u"p", u"\\pico"}, {u"n", u"\\nano"}, {u"u", u"\\micro"}, {u"m", u"\\milli"},
        {u"c", u"\\centi"}, {u"d", u"\\deci"}, {u"h", u"\\hecto"}, {u"k", u"\\kilo"}, {u"M", u"\\mega"},
        {u"G", u"\\giga"},  {u"T", u"\\tera"}, {u"a", u"\\atto"},
    };
    // No name occurs both here and in the rows below, so the order of the two loops does not
    // matter.
    for (const auto& n : named) m.set(n[0], n[1]);
    for (const Row& r : rows) {
      std::u16string sym = r.symbol;
      for (const char16_t* name : r.names) {
        std::u16string n = name;
        std::u16string replacement = r.unit;
        if (n != sym) {
          // For MeV with the symbol eV, one character remains, M, and the replacement becomes
          // \mega\electronvolt. A name equal to its symbol, such as V, skips this and maps to the
          // bare unit. Nothing checks that a name ends in its symbol.
          std::u16string letter = n.substr(0, n.size() - sym.size());
          // A letter missing from the table would leave the unit without its prefix and raise no
          // error, so a new row may use only the letters listed. They are distinct, so at most one
          // prefix is added.
          for (const auto& l : letters)
            if (letter == l[0]) replacement = l[1] + replacement;
        }
        m.set(u"\\" + n, replacement);
      }
    }
    return m;
  }();
  return table;
}

// Gives option text in key = value form for units that need other settings than the rest. The
// lookup uses the whole unit text, not its parts, so an entry for \degree is not meant for
// \degree\per\second.
const std::u16string* unitOverride(std::u16string_view unitText) {
  static const TextMap table = [] {
    TextMap m;
    m.set(u"\\arcminute", u"quantity-product = {}");
    m.set(u"\\arcsecond", u"quantity-product = {}");
    m.set(u"\\degree", u"quantity-product = {}");
    // An empty inter-unit-product is what makes joinUnits fuse the groups for kW and h into a
    // single kWh. The key is the abbreviation as typed; \kilo\watt\hour has no entry of its own.
    m.set(u"\\kWh", u"inter-unit-product = {}");
    return m;
  }();
  return table.find(unitText);
}

}  // namespace kolvane
