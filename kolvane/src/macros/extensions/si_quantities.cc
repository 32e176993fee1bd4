/*
 * Turns numbers with units, complex numbers, lists, ranges, products, durations and angles into
 * TeX text. A quantity first gets its unit's options from forUnit, then the unit and the number
 * are rendered apart and quantityParts joins them. Lists, ranges and products share withUnits,
 * which either renders each item as a full quantity or joins the numbers and adds the unit once.
 * Durations and angles are split at semicolons, and the position of a piece decides its unit.
 */
#include "kolvane/macros/extensions/si_quantities.h"

#include <cmath>
#include <vector>

#include "kolvane/macros/extensions/si_text.h"
#include "kolvane/macros/extensions/si_units.h"

namespace kolvane {

using namespace sitext;

namespace {

constexpr double kPi = 3.141592653589793;

// The whole trimmed text must name one symbol, so a compound unit does not match. The three
// symbols are the degree sign, the prime and the double prime.
bool isDegreeLike(View unit) {
  const Text* s = siUnitSymbols().find(trimView(unit));
  return s && (*s == u"\u00B0" || *s == u"\u2032" || *s == u"\u2033");
}

double readOr0(const std::optional<Text>& t) {
  if (!t) return 0;
  auto d = parseDouble(*t);
  return d ? *d : 0;
}

}  // namespace

// If one side is empty the other stands alone, without a separator.
std::u16string quantityParts(std::u16string_view num, std::u16string_view unit, std::u16string_view unitTex,
                             const SiOptions& o) {
  if (unitTex.empty()) return Text(num);
  if (num.empty()) return Text(unitTex);
  // Degree-like units sit tight against the number unless a product was set. The test looks at
  // values() because a plain lookup would find the default and hide the difference.
  if (isDegreeLike(unit) && !o.values().contains(u"quantity-product")) return siCat(num, unitTex);
  return siCat(siCat(num, o[u"quantity-product"]), unitTex);
}

// Takes settings before forUnit, which it applies itself, so callers must pass their original
// options.
std::u16string quantityToTex(std::u16string_view number, std::u16string_view unit, const SiOptions& settings) {
  SiOptions U = settings.forUnit(unit);
  Text unitTex = unitToTexWith(unit, U, 1);
  if (isBlank(number)) return unitTex;
  // The raw text remains the result when parsing is off, the number cannot be read, or processing
  // yields nothing.
  Text numTex(number);
  if (U[u"parse-numbers"] != u"false") {
    auto parsed = parseNumber(number, U);
    auto n = parsed ? processNumber(*parsed, U) : std::nullopt;
    if (n) {
      // A separate uncertainty has three layouts: "repeat" puts the unit on both halves, "single"
      // puts it once at the end, and other values bracket the number before the unit.
      if (!n->uncertainty.empty() && U[u"uncertainty-mode"] == u"separate") {
        const Text& mode = U[u"separate-uncertainty-units"];
        if (mode == u"repeat") {
          // The copy loses its uncertainty so that the main value prints alone. The exponent is
          // then attached to both halves.
          SiNumber bare = *n;
          bare.uncertainty.clear();
          auto [mant, exp] = formatParts(bare, U, true);
          Text unc = augment(n->uncertainty, n->decimal ? n->decimal->size() : 0, U);
          return quantityParts(siCat(mant, exp), unit, unitTex, U) + u"\\pm " +
                 quantityParts(siCat(unc, exp), unit, unitTex, U);
        }
        if (mode == u"single") {
          numTex = formatNumber(*n, U, true);
        } else {
          // The exponent goes outside the brackets, so it covers value and uncertainty alike.
          auto [mant, exp] = formatParts(*n, U, true);
          numTex = siCat(u"(" + mant + u")", exp);
        }
      } else {
        numTex = formatNumber(*n, U, true);
      }
    }
  }
  return quantityParts(numTex, unit, unitTex, U);
}

// The flag tells complexQuantityToTex whether the text has two parts and so needs brackets before
// a unit.
std::pair<std::u16string, bool> formatComplex(const SiComplex& c, const SiOptions& o) {
  bool degrees = o[u"complex-angle-unit"] != u"radians";
  const Text& mode = o[u"complex-mode"];
  // The "input" mode keeps the form that was typed. Values other than "polar" and "input" select
  // the Cartesian form.
  bool polarForm = mode == u"polar" || (mode == u"input" && c.polar);
  // A conversion between the forms that overflows prints the number as typed instead, as other
  // out-of-range input does ("Infinity" and "NaN" are no numbers to show).
  Text mag, ang;
  std::optional<Text> real;
  Text imagText;
  // For 3 and 4 the magnitude is 5 and the angle about 53.13 degrees.
  if (polarForm && !c.polar) {
    double x = readOr0(c.first ? c.first : std::optional<Text>(u"0"));
    double y = readOr0(c.second);
    double m = std::sqrt(x * x + y * y);
    double a = std::atan2(y, x) * (degrees ? 180 / kPi : 1);
    if (std::isfinite(m) && std::isfinite(a)) {
      mag = doubleText(m);
      ang = doubleText(a);
    } else {
      // Switching the form back sends control to the branch below that takes the parts straight
      // from c.
      polarForm = false;
    }
  } else if (!polarForm && c.polar) {
    double m = readOr0(c.first);
    double a = readOr0(c.second);
    if (degrees) a *= kPi / 180;
    double re = std::cos(a) * m, im = m * std::sin(a);
    if (std::isfinite(re) && std::isfinite(im)) {
      real = doubleText(re);
      imagText = doubleText(im);
    } else {
      polarForm = true;
    }
  }
  if (polarForm) {
    if (c.polar) {
      mag = c.first ? *c.first : Text();
      ang = c.second;
    }
    Text t = numToTex(mag, o) + o[u"complex-symbol-angle"] + numToTex(ang, o) + (degrees ? u"\\text{\u00B0}" : u"");
    return {t, true};
  }
  if (!c.polar) {
    real = c.first;
    imagText = c.second;
  }
  // Takes the sign off first, so a coefficient of one can be dropped after it: "-1" gives a minus
  // and the bare root unless print-complex-unity is set.
  auto imag = [&](Text s) {
    Text sign;
    if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
      sign = s.substr(0, 1);
      s = s.substr(1);
    }
    Text coef;
    bool unity = false;
    if (auto i = parseInt(s); i && *i == 1) unity = true;
    else if (auto d = parseDouble(s); d && *d == 1) unity = true;
    if (!(unity && !o.flag(u"print-complex-unity"))) coef = numToTex(s, o);
    const Text& root = o[u"output-complex-root"];
    return sign + (o[u"complex-root-position"] == u"before-number" ? siCat(root, coef) : siCat(coef, root));
  };
  // A real part that is missing, empty or zero is left out, while one that cannot be parsed is
  // still shown.
  bool realShown = false;
  if (real && !real->empty()) {
    auto d = parseDouble(*real);
    realShown = !d || *d != 0;
  }
  if (realShown) {
    Text t = imag(imagText);
    // The imaginary part's own sign becomes the joining sign, so 3 and -4 print as a difference
    // and not as "+-".
    Text join = u"+";
    if (!t.empty() && t[0] == u'-') {
      join = u"-";
      t = t.substr(1);
    } else if (!t.empty() && t[0] == u'+') {
      t = t.substr(1);
    }
    return {numToTex(*real, o) + join + t, true};
  }
  return {imag(imagText), false};
}

std::u16string complexToTex(std::u16string_view text, const SiOptions& o) {
  auto c = parseComplex(text, o);
  if (!c) return numToTex(text, o);
  return formatComplex(*c, o).first;
}

std::u16string complexQuantityToTex(std::u16string_view number, std::u16string_view unit, const SiOptions& settings) {
  SiOptions U = settings.forUnit(unit);
  Text unitTex = unitToTexWith(unit, U, 1);
  auto c = parseComplex(number, U);
  // The fallback gets the original settings because quantityToTex calls forUnit itself.
  if (!c) return quantityToTex(number, unit, settings);
  auto [text, compound] = formatComplex(*c, U);
  if (compound) text = u"(" + text + u")";
  return quantityParts(text, unit, unitTex, U);
}

namespace {

// A set phrase is plain text and gets wrapped in \text, while the fallbacks are already TeX. A
// phrase set to empty gives no separator at all.
Text textSetting(const SiOptions& o, std::u16string_view key) {
  if (const Text* v = o.values().find(key)) return v->empty() ? Text() : u"\\text{" + *v + u"}";
  if (key == u"list-separator") return u"\\text{, }";
  if (key == u"list-final-separator" || key == u"list-pair-separator") return u"\\text{ and }";
  if (key == u"range-phrase") return u"\\text{ to }";
  if (key == u"product-phrase") return u"\\text{ by }";
  if (key == u"duration-separator") return u"\\ ";
  return {};
}

using Join = Text (*)(const std::vector<Text>&, const SiOptions&);

// Two items use the pair separator. With three, the loop stops before the last, giving "1, 2 and
// 3".
Text joinList(const std::vector<Text>& items, const SiOptions& o) {
  if (items.empty()) return {};
  if (items.size() == 1) return items[0];
  if (items.size() == 2) return items[0] + textSetting(o, u"list-pair-separator") + items[1];
  Text out = items[0];
  Text sep = textSetting(o, u"list-separator");
  for (size_t i = 1; i + 1 < items.size(); ++i) out += sep + items[i];
  return out + textSetting(o, u"list-final-separator") + items.back();
}

// Needs two items, which rangeToTex supplies even when one of them is empty.
Text joinRange(const std::vector<Text>& items, const SiOptions& o) {
  return items[0] + textSetting(o, u"range-phrase") + items[1];
}

Text productSign(const SiOptions& o) {
  return o[u"product-mode"] == u"phrase" ? textSetting(o, u"product-phrase") : o[u"product-symbol"];
}

Text joinProduct(const std::vector<Text>& items, const SiOptions& o) {
  Text sign = productSign(o);
  Text out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? sign : Text()) + items[i];
  return out;
}

std::vector<Text> mapNum(const std::vector<Text>& items, const SiOptions& o) {
  std::vector<Text> out;
  for (const auto& i : items) out.push_back(numToTex(i, o));
  return out;
}

// With a shared unit the items are joined as bare numbers and the unit follows once. Otherwise
// each item becomes a quantity of its own. Note that close comes before open in the parameters.
Text withUnits(const std::vector<Text>& items, std::optional<std::u16string_view> unit, const SiOptions& o,
               const Text& mode, Join join, const Text& close, const Text& open) {
  if (!unit || isBlank(*unit)) return join(mapNum(items, o), o);
  if (mode == u"brackets" || mode == u"single") {
    SiOptions U = o.forUnit(*unit);
    Text unitTex = unitToTexWith(*unit, U, 1);
    Text nums = join(mapNum(items, o), o);
    if (mode == u"brackets") nums = open + nums + close;
    return quantityParts(nums, *unit, unitTex, U);
  }
  std::vector<Text> q;
  for (const auto& i : items) q.push_back(quantityToTex(i, *unit, o));
  return join(q, o);
}

// Lists and products drop empty pieces. Durations and angles keep them, because the position
// carries the meaning.
std::vector<Text> trimmedPieces(View text, char16_t sep, bool dropEmpty) {
  std::vector<Text> out;
  for (const Text& p : split(text, sep)) {
    Text t = trim(p);
    if (dropEmpty && t.empty()) continue;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

std::u16string listToTex(std::u16string_view list, const SiOptions& o, std::optional<std::u16string_view> unit) {
  return withUnits(trimmedPieces(list, u';', true), unit, o, o[u"list-units"], joinList, o[u"list-close-bracket"],
                   o[u"list-open-bracket"]);
}

std::u16string rangeToTex(std::u16string_view from, std::u16string_view to, const SiOptions& o,
                          std::optional<std::u16string_view> unit) {
  return withUnits({Text(from), Text(to)}, unit, o, o[u"range-units"], joinRange, o[u"range-close-bracket"],
                   o[u"range-open-bracket"]);
}

std::u16string productToTex(std::u16string_view product, const SiOptions& o,
                            std::optional<std::u16string_view> unit) {
  std::vector<Text> items = trimmedPieces(product, u'x', true);
  const Text& mode = o[u"product-units"];
  if (unit && !isBlank(*unit) && (mode == u"power" || mode == u"brackets-power" || mode == u"bracket-power")) {
    SiOptions U = o.forUnit(*unit);
    // The number of factors is passed on for the unit's power, so 2x3x4 passes 3.
    Text unitTex = unitToTexWith(*unit, U, static_cast<double>(items.size()));
    Text nums = joinProduct(mapNum(items, o), o);
    if (mode != u"power") nums = o[u"product-open-bracket"] + nums + o[u"product-close-bracket"];
    return quantityParts(nums, *unit, unitTex, U);
  }
  return withUnits(items, unit, o, mode, joinProduct, o[u"product-close-bracket"], o[u"product-open-bracket"]);
}

// "1;;30" gives one hour and thirty seconds, since the empty middle piece is skipped. Pieces after
// the third are ignored.
std::u16string durationToTex(std::u16string_view text, const SiOptions& o) {
  std::vector<Text> parts = trimmedPieces(text, u';', false);
  static const char16_t* const keys[] = {u"duration-unit-hour", u"duration-unit-minute", u"duration-unit-second"};
  std::vector<Text> q;
  for (size_t i = 0; i < parts.size() && i < 3; ++i)
    if (!parts[i].empty()) q.push_back(quantityToTex(parts[i], o[keys[i]], o));
  Text sep = textSetting(o, u"duration-separator");
  Text out;
  for (size_t i = 0; i < q.size(); ++i) out += (i ? sep : Text()) + q[i];
  return out;
}

namespace {

// A setting that names no known unit is returned unchanged and used as TeX.
Text symbolFor(const Text& setting) {
  Text t = trim(setting);
  if (const Text* s = siUnitSymbols().find(t)) {
    // The text fonts draw the prime marks as straight ticks; the math font has the real ones, which
    // the unit commands use too.
    if (*s == u"\u2032" || *s == u"\u2033") return u"\\mathrm{" + *s + u"}";
    return u"\\text{" + *s + u"}";
  }
  return setting;
}

// With the option on, "1.5" prints the symbol above the decimal marker, between 1 and 5. Without a
// marker in the text the symbol follows the number.
Text withSymbolOverDecimal(const Text& part, const Text& symbol, const SiOptions& o) {
  Text printed = numToTex(part, o);
  if (o[u"angle-symbol-over-decimal"] == u"true") {
    Text marker = o[u"output-decimal-marker"];
    if (marker == u",") marker = u"\\mathord{,}";
    // Searching for an empty marker would match at position 0 and put the symbol in front, so that
    // case counts as not found.
    size_t at = marker.empty() ? Text::npos : printed.find(marker);
    if (at != Text::npos)
      return printed.substr(0, at) + u"\\mathrlap{" + marker + u"}" + symbol + printed.substr(at + marker.size());
  }
  return printed + symbol;
}

Text integerText(double v) {
  // Below this limit the value fits a long long. Converting a double beyond that type's range is
  // undefined.
  if (v < 1e18) return intText(static_cast<long long>(v));
  return doubleText(v);
}

}  // namespace

std::u16string angleToTex(std::u16string_view text, const SiOptions& o) {
  std::vector<Text> parts = trimmedPieces(text, u';', false);
  // The symbol and fill arrays have three entries and are indexed by part.
  if (parts.size() > 3) parts.resize(3);
  const Text& mode = o[u"angle-mode"];
  if (mode == u"decimal" && parts.size() >= 2) {
    auto read = [&](size_t i) {
      if (i >= parts.size()) return 0.0;
      auto d = parseDouble(parts[i]);
      return d && std::isfinite(*d) ? *d : 0.0;
    };
    double d = parts[0].empty() ? 0.0 : read(0);
    // The sign is read from the text because -0 does not compare below zero: "-0;30" must give
    // -0.5.
    double sign = startsWith(parts[0], u"-") ? -1 : 1;
    parts = {doubleText(d + sign * (read(1) / 60 + read(2) / 3600))};
  } else if (mode == u"arc") {
    size_t nonEmpty = 0, which = 0;
    for (size_t i = 0; i < parts.size(); ++i)
      if (!parts[i].empty()) ++nonEmpty, which = i;
    if (nonEmpty == 1) {
      auto v = parseDouble(replaceAll(parts[which], u",", u"."));
      if (v && std::isfinite(*v)) {
        double b = std::fabs(*v);
        double D = std::floor(b);
        double M = std::floor((b - D) * 60);
        // Rounding to six decimals removes floating-point noise, so 12.51 gives 12, 30 and 36. It
        // can also bring the seconds up to 60, hence the carries below.
        double S = std::round((b - D - M / 60) * 3600 * 1e6) / 1e6;
        // Seconds carry before minutes, since that carry may itself bring the minutes to 60.
        if (S >= 60) S -= 60, M += 1;
        if (M >= 60) M -= 60, D += 1;
        // Zero minutes are kept when seconds follow. Otherwise zero parts become empty and are
        // left to the fill options.
        parts = {(*v < 0 ? u"-" : u"") + integerText(D), (M != 0 || S != 0) ? integerText(M) : Text(),
                 S != 0 ? doubleText(S) : Text()};
      }
    }
  }
  Text symbols[3] = {symbolFor(o[u"angle-symbol-degree"]), symbolFor(o[u"angle-symbol-minute"]),
                     symbolFor(o[u"angle-symbol-second"])};
  static const char16_t* const fills[] = {u"fill-angle-degrees", u"fill-angle-minutes", u"fill-angle-seconds"};
  std::vector<Text> out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].empty()) {
      out.push_back(withSymbolOverDecimal(parts[i], symbols[i], o));
      continue;
    }
    bool other = false;
    for (size_t j = 0; j < parts.size(); ++j)
      if (j != i && !parts[j].empty()) other = true;
    // A zero is filled in only beside a part that has a value, so empty input prints nothing.
    if (o[fills[i]] == u"true" && other) out.push_back(withSymbolOverDecimal(u"0", symbols[i], o));
  }
  const Text& sep = o[u"angle-separator"];
  Text r;
  for (size_t i = 0; i < out.size(); ++i) r += (i ? sep : Text()) + out[i];
  return r;
}

}  // namespace kolvane
