/*
 * Turns number text into TeX in three stages, with numToTex running them in order: parseNumber
 * reads text into an SiNumber, processNumber rescales, rounds and pads it, and formatNumber builds
 * the markup. Digits stay as decimal strings throughout, so rounding and shifting are string edits
 * without floating-point error. The stages share one convention: the uncertainty is a digit string
 * counted in units of the mantissa's last place, so a step that adds or removes mantissa places
 * has to adjust it too. Parsing and processing report failure with an empty optional, and numToTex
 * then returns the input text as it came. parseComplex separates the two parts of a complex number
 * but leaves them as text.
 */
#include "kolvane/macros/extensions/si_numbers.h"

#include <algorithm>

#include "kolvane/macros/extensions/si_text.h"

namespace kolvane {

using namespace sitext;

// A number with no integer part, such as a bare exponent, does not count as zero. An empty or
// absent decimal part does not stop an integer of zeros from being zero.
bool SiNumber::isZero() const {
  if (!integer) return false;
  for (char16_t c : *integer)
    if (c != u'0') return false;
  if (decimal)
    for (char16_t c : *decimal)
      if (c != u'0') return false;
  return true;
}

// Drops spaces, ties and TeX spacing commands, then rewrites Unicode and ASCII spellings of signs
// and relations to one form, so the parsers have a single spelling to match.
std::u16string normaliseNumber(std::u16string_view text) {
  Text s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\\' && i + 1 < text.size()) {
      char16_t n = text[i + 1];
      // Both characters of a spacing command are skipped; any other backslash is kept, since it
      // may start a command such as \pm.
      if (n == u',' || n == u';' || n == u':' || n == u'!' || n == u' ') {
        ++i;
        continue;
      }
    }
    if (c == u'~' || isSpace(c)) continue;
    s.push_back(c);
  }
  // Order matters: the Unicode minus becomes "-" first, so a plus followed by it is still caught
  // by the "+-" entry.
  static const char16_t* const replacements[][2] = {
      {u"\u2212", u"-"},    {u"+-", u"\\pm"},    {u"\u00B1", u"\\pm"}, {u"-+", u"\\mp"},
      {u"\u2213", u"\\mp"}, {u"<=", u"\\leq"},   {u"\u2264", u"\\leq"}, {u">=", u"\\geq"},
      {u"\u2265", u"\\geq"}, {u"<<", u"\\ll"},   {u">>", u"\\gg"},      {u"\u2248", u"\\approx"},
  };
  for (const auto& r : replacements) s = replaceAll(s, r[0], r[1]);
  return s;
}

namespace {

// A relation or sign at the cursor; a backslash form does not match inside a longer command name.
bool takeWord(View s, size_t& i, View w) {
  if (!startsWith(s.substr(i), w)) return false;
  if (w[0] == u'\\' && i + w.size() < s.size() && isAsciiLetter(s[i + w.size()])) return false;
  i += w.size();
  return true;
}

// A cursor over normalised text. The view and the marker set are borrowed, so both must outlive
// the reader.
struct Reader {
  View s;
  size_t i = 0;
  const Text& markers;

  // Consumes one sign and returns it in normalised form, or returns empty text and leaves the
  // cursor where it was.
  Text signAt() {
    for (View w : {View(u"\\pm"), View(u"\\mp"), View(u"+"), View(u"-")})
      if (takeWord(s, i, w)) return Text(w);
    return {};
  }
  Text digits() {
    size_t a = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return Text(s.substr(a, i - a));
  }
  // A mantissa: integer digits, then an optional marker and decimal digits.
  bool real(std::optional<Text>& integer, std::optional<Text>& decimal) {
    size_t start = i;
    Text a = digits();
    bool marker = false;
    Text b;
    // The marker option is a set of characters, each of which is accepted as a decimal marker.
    if (i < s.size() && markers.find(s[i]) != Text::npos) {
      marker = true;
      ++i;
      b = digits();
    }
    // A lone marker is not a number, so the cursor goes back to where it started and the caller
    // can try something else.
    if (a.empty() && b.empty()) {
      i = start;
      return false;
    }
    // ".5" gets the integer "0". "5." gets an empty but present decimal and "5" gets none, which
    // lets the caller keep or drop an explicit marker.
    integer = a.empty() ? Text(u"0") : a;
    decimal = marker ? std::optional<Text>(b) : std::nullopt;
    return true;
  }
};

}  // namespace

// Reads comparator, sign, mantissa, uncertainty and exponent in that order, then applies the
// retain options. Returns nothing if any text is left over or if there is neither a mantissa nor
// an exponent.
std::optional<SiNumber> parseNumber(std::u16string_view text, const SiOptions& settings) {
  Text norm = normaliseNumber(text);
  if (norm.empty()) return std::nullopt;
  SiNumber n;
  View s = norm;
  size_t i = 0;
  for (View c : {View(u"\\approx"), View(u"\\geq"), View(u"\\ge"), View(u"\\gg"), View(u"\\leq"), View(u"\\le"),
                 View(u"\\ll"), View(u"\\sim"), View(u"<"), View(u"="), View(u">")}) {
    if (takeWord(s, i, c)) {
      n.comparator = Text(c);
      break;
    }
  }
  // The reader starts after the comparator, so its positions index this shortened view and not the
  // whole normalised text.
  s = s.substr(i);
  Reader r{s, 0, settings[u"input-decimal-markers"]};
  n.sign = r.signAt();
  if (r.real(n.integer, n.decimal)) {
    std::optional<Text> ui, ud;
    bool have = false;
    if (r.i < s.size() && s[r.i] == u'(') {
      ++r.i;
      if (!r.real(ui, ud)) return std::nullopt;
      if (r.i >= s.size() || s[r.i] != u')') return std::nullopt;
      ++r.i;
      // A bracketed uncertainty without a marker counts in last places. In 1.2(34) one of its
      // digits is decimal, giving 3.4; in 1.23(4) it is padded to 0.04. With a marker it is taken
      // as an absolute value.
      if (!ud) {
        Text u = *ui;
        size_t places = n.decimal ? n.decimal->size() : 0;
        if (places < u.size()) {
          ui = u.substr(0, u.size() - places);
          ud = places == 0 ? std::nullopt : std::optional<Text>(u.substr(u.size() - places));
        } else {
          ui = u"0";
          ud = Text(places - u.size(), u'0') + u;
        }
      }
      have = true;
    } else if (startsWith(s.substr(r.i), u"\\pm")) {
      r.i += 3;
      if (!r.real(ui, ud)) return std::nullopt;
      have = true;
    }
    if (have) {
      size_t nd = n.decimal ? n.decimal->size() : 0;
      size_t md = ud ? ud->size() : 0;
      // The mantissa gains zeros to match a finer uncertainty: 1.2 \pm 0.05 becomes 1.20 with
      // uncertainty 5.
      if (nd < md) {
        Text d = n.decimal ? *n.decimal : Text();
        d.append(md - d.size(), u'0');
        n.decimal = d;
      }
      Text digits = *ui + (ud ? *ud : Text());
      // A coarser uncertainty is padded instead: 12.34 \pm 1 stores "100", which is 1.00 in units
      // of the last place.
      if (md < nd) digits.append(nd - md, u'0');
      size_t k = 0;
      while (k < digits.size() && digits[k] == u'0') ++k;
      // Leading zeros go, but a zero uncertainty stays as "0" so the retain option below can tell
      // it from an absent one.
      n.uncertainty = k == digits.size() ? Text(u"0") : digits.substr(k);
    }
  }
  // Reached even when no mantissa was read, so "e5" parses as an exponent without an integer.
  if (r.i < s.size() && (s[r.i] == u'd' || s[r.i] == u'D' || s[r.i] == u'e' || s[r.i] == u'E')) {
    ++r.i;
    Text es = r.signAt();
    if (es == u"\\pm" || es == u"\\mp") return std::nullopt;
    Text ed = r.digits();
    if (ed.empty()) return std::nullopt;
    n.exponentSign = es;
    n.exponent = ed;
  }
  if (r.i != s.size() || (!n.integer && !n.exponent)) return std::nullopt;
  bool plus = settings.flag(u"retain-explicit-plus");
  if (n.sign == u"+" && !plus) n.sign.clear();
  if (n.exponentSign == u"+" && !plus) n.exponentSign.clear();
  if (n.integer) n.integer = stripLeadingZeros(*n.integer);
  if (n.exponent) n.exponent = stripLeadingZeros(*n.exponent);
  if (n.uncertainty == u"0" && !settings.flag(u"retain-zero-uncertainty")) n.uncertainty.clear();
  // An empty decimal records a marker with no digits after it, as in "5.".
  if (n.decimal && n.decimal->empty() && !settings.flag(u"retain-explicit-decimal-marker")) n.decimal.reset();
  if (n.sign == u"-" && n.isZero() && !settings.flag(u"retain-negative-zero")) n.sign.clear();
  return n;
}

// A colon marks polar form. Otherwise the text is cut into signed terms, of which at most one may
// be real and exactly one must contain a root character. The parts are returned as unparsed text.
std::optional<SiComplex> parseComplex(std::u16string_view text, const SiOptions& settings) {
  Text s = normaliseNumber(text);
  if (s.empty()) return std::nullopt;
  SiComplex c;
  size_t colon = s.find(u':');
  if (colon != Text::npos) {
    c.first = s.substr(0, colon);
    c.second = s.substr(colon + 1);
    c.polar = true;
    return c;
  }
  std::vector<Text> terms;
  size_t start = 0;
  // Starting at 1 keeps a leading sign with its term. A sign right after an exponent letter does
  // not split, so "1e-3+2i" gives "1e-3" and "+2i".
  for (size_t i = 1; i < s.size(); ++i) {
    if ((s[i] == u'+' || s[i] == u'-') &&
        !(s[i - 1] == u'd' || s[i - 1] == u'D' || s[i - 1] == u'e' || s[i - 1] == u'E')) {
      terms.push_back(s.substr(start, i - start));
      start = i;
    }
  }
  terms.push_back(s.substr(start));
  const Text& roots = settings[u"input-complex-root"];
  std::optional<Text> real, imag;
  for (const Text& t : terms) {
    size_t at = Text::npos;
    for (size_t i = 0; i < t.size(); ++i)
      if (roots.find(t[i]) != Text::npos) {
        at = i;
        break;
      }
    if (at != Text::npos) {
      if (imag) return std::nullopt;
      Text coef = t.substr(0, at) + t.substr(at + 1);
      // A bare root means one: "i" gives "1" and "-i" gives "-1".
      if (coef.empty() || coef == u"+" || coef == u"-") coef += u"1";
      imag = coef;
    } else {
      if (real) return std::nullopt;
      real = t;
    }
  }
  if (!imag) return std::nullopt;
  c.first = real;
  c.second = *imag;
  return c;
}

namespace {

bool overLimit(long long v) { return v > kMaxPlaces || v < -kMaxPlaces; }

// Returns the length of the digits when none is non-zero, so callers doing place arithmetic deal
// with zero beforehand.
size_t firstNonZero(View d) {
  for (size_t i = 0; i < d.size(); ++i)
    if (d[i] >= u'1' && d[i] <= u'9') return i;
  return d.size();
}

// The exponent's value; none when it is too large to do arithmetic with.
std::optional<long long> exponentOf(const SiNumber& n) {
  if (!n.exponent) return 0;
  Text d = stripLeadingZeros(*n.exponent);
  // Fifteen digits fit easily in a long long and leave room for the additions the callers make.
  if (d.size() > 15) return std::nullopt;
  long long v = 0;
  for (char16_t c : d) v = v * 10 + (c - u'0');
  return n.exponentSign == u"-" ? -v : v;
}

void setExponent(SiNumber& n, long long t) {
  n.exponentSign = t < 0 ? u"-" : u"";
  n.exponent = intText(t < 0 ? -t : t);
}

// Multiplies the mantissa by ten to the power k by moving the decimal point. The caller changes
// the exponent to compensate.
bool shift(SiNumber& n, long long k) {
  Text integer = n.integer ? *n.integer : Text(u"0");
  Text dec = n.decimal ? *n.decimal : Text();
  long long digits = static_cast<long long>(integer.size() + dec.size());
  // Bounds the zeros that may be inserted, so a huge exponent fails here instead of allocating a
  // huge string.
  if (k > digits + kMaxPlaces || -k > digits + kMaxPlaces) return false;
  if (k > 0) {
    size_t kk = static_cast<size_t>(k);
    if (dec.size() < kk) {
      // New decimal places make the last place smaller, so the uncertainty grows by the same
      // zeros. Moving the point left needs no such step, because the last digit remains the last
      // digit.
      if (!n.uncertainty.empty()) n.uncertainty.append(kk - dec.size(), u'0');
      dec.append(kk - dec.size(), u'0');
    }
    integer += dec.substr(0, kk);
    dec = dec.substr(kk);
  } else if (k < 0) {
    size_t kk = static_cast<size_t>(-k);
    // Pads so that one integer digit is left over: 5 shifted by -2 becomes "005", which splits
    // into 0 and 05.
    if (integer.size() < kk + 1) integer.insert(0, kk + 1 - integer.size(), u'0');
    dec = integer.substr(integer.size() - kk) + dec;
    integer.resize(integer.size() - kk);
  }
  n.integer = stripLeadingZeros(integer);
  n.decimal = dec.empty() ? std::nullopt : std::optional<Text>(dec);
  return true;
}

// Picks a target exponent t for the mode and shifts the mantissa by the difference, so the value
// is unchanged. Zero has no leading figure to position and is left alone, as is an unknown mode.
bool applyExponentMode(SiNumber& n, const SiOptions& o) {
  const Text& mode = o[u"exponent-mode"];
  if (mode == u"input" || !n.integer || n.isZero()) return true;
  auto e = exponentOf(n);
  if (!e) return false;
  Text d = *n.integer + (n.decimal ? *n.decimal : Text());
  long long f = static_cast<long long>(firstNonZero(d));
  long long L = static_cast<long long>(n.integer->size());
  // s is the exponent that puts one non-zero digit before the point. For 0.0123, e is 0, L is 1
  // and f is 2, so s is -2.
  long long s = *e + L - f - 1;
  long long t;
  if (mode == u"fixed") {
    t = o.intValue(u"fixed-exponent", 0);
    if (t > 1000000000000000LL || t < -1000000000000000LL) return false;
  } else if (mode == u"scientific") {
    t = s;
  } else if (mode == u"engineering") {
    // Division truncates toward zero, so negatives are corrected to round down: s of -2 gives q of
    // -1 and t of -3, turning 0.0123 into 12.3 with exponent -3.
    long long q = s / 3;
    if (s % 3 != 0 && s < 0) --q;
    t = q * 3;
  } else if (mode == u"threshold") {
    const Text& th = o[u"exponent-thresholds"];
    size_t a = th.find(u':'), b = th.rfind(u':');
    std::optional<long long> lo, hi;
    if (a != Text::npos) {
      lo = parseInt(trimView(View(th).substr(0, a)));
      hi = parseInt(trimView(View(th).substr(b + 1)));
    }
    long long l = lo ? *lo : -3, h = hi ? *hi : 3;
    // Both limits are exclusive. With the fallback limits -3 and 3, exponents from -2 to 2 are
    // written out in full.
    t = (l < s && s < h) ? 0 : s;
  } else {
    return true;
  }
  if (!shift(n, *e - t)) return false;
  setExponent(n, t);
  if (mode == u"threshold" && t == 0) {
    n.exponent.reset();
    n.exponentSign.clear();
  }
  return true;
}

// Adds one to a digit string. A carry out of the front makes it longer, so "99" becomes "100", and
// an empty string becomes "1".
Text increment(Text head) {
  size_t i = head.size();
  while (i > 0 && head[i - 1] == u'9') {
    head[i - 1] = u'0';
    --i;
  }
  if (i == 0) return u"1" + head;
  ++head[i - 1];
  return head;
}

// Rounds to the first n digits and returns them without the dropped places. The result can be one
// digit longer than n after a carry; it is empty when n is negative, and "0" or "1" when n is
// zero.
Text roundDigits(View digits, long long n, const SiOptions& o) {
  if (n >= static_cast<long long>(digits.size())) return Text(digits);
  if (n < 0) return {};
  Text head(digits.substr(0, static_cast<size_t>(n)));
  View tail = digits.substr(static_cast<size_t>(n));
  auto keep = [&] { return head.empty() ? Text(u"0") : head; };
  const Text& dir = o[u"round-direction"];
  if (dir == u"down") return keep();
  if (dir == u"up") return containsDigit1to9(tail) ? increment(head) : keep();
  char16_t first = tail.empty() ? u'0' : tail[0];
  if (first < u'5') return keep();
  if (first > u'5') return increment(head);
  // A first dropped digit of 5 is an exact half only if nothing but zeros follows, and round-half
  // matters just in that case: with "even", 25 cut to one digit gives 2 and 35 gives 4.
  if (containsDigit1to9(tail.substr(1))) return increment(head);
  if (o[u"round-half"] == u"even") {
    bool even = head.empty() || (head.back() - u'0') % 2 == 0;
    return even ? keep() : increment(head);
  }
  return increment(head);
}

// Rounds to a number of decimal places; a negative count rounds to tens, hundreds and so on. The
// integer part must be present.
bool roundToPlaces(SiNumber& n, long long places, const SiOptions& o) {
  Text I = *n.integer;
  Text D = n.decimal ? *n.decimal : Text();
  long long b = static_cast<long long>(D.size());
  long long total = static_cast<long long>(I.size()) + b;
  if (places > total + kMaxPlaces || places < -(total + kMaxPlaces)) return false;
  // There is nothing to cut here. Padding adds the same zeros to the uncertainty, which keeps its
  // value.
  if (places >= b) {
    if (o.flag(u"round-pad") && b < places) {
      size_t add = static_cast<size_t>(places - b);
      D.append(add, u'0');
      n.decimal = D;
      if (!n.uncertainty.empty()) n.uncertainty.append(add, u'0');
    }
    return true;
  }
  // Integer and decimal digits are rounded as one string so that a carry can cross the point: 9.96
  // to one place gives "100".
  Text r = roundDigits(I + D, places + static_cast<long long>(I.size()), o);
  if (places < 0) {
    // The dropped integer places come back as zeros: 1260 to -2 places rounds to "13" and then
    // becomes 1300.
    Text in = r.empty() ? Text(u"0") : r;
    in.append(static_cast<size_t>(-places), u'0');
    n.integer = stripLeadingZeros(in);
    n.decimal.reset();
  } else {
    size_t p = static_cast<size_t>(places);
    // Splits from the right because a carry may have lengthened the string: "100" with one place
    // gives 10 and 0.
    Text head = r.size() >= p ? r.substr(0, r.size() - p) : Text();
    n.integer = stripLeadingZeros(head.empty() ? Text(u"0") : head);
    n.decimal = p == 0 ? std::nullopt : std::optional<Text>(r.size() >= p ? r.substr(r.size() - p) : r);
  }
  if (!n.uncertainty.empty()) {
    Text U = n.uncertainty;
    long long len = static_cast<long long>(U.size());
    // k is how many last places were cut. The uncertainty loses as many digits, and one shorter
    // than k becomes zero.
    long long k = b - places;
    Text u;
    if (len > k) u = roundDigits(U, len - k, o);
    else if (len == k) u = roundDigits(U, 0, o);
    else u = u"0";
    if (places < 0) u.append(static_cast<size_t>(-places), u'0');
    n.uncertainty = stripLeadingZeros(u);
  }
  return true;
}

// Turns the rounding mode into a count of decimal places for roundToPlaces. Returns false when the
// precision or the padding is out of bounds; an unknown mode changes nothing.
bool roundNumber(SiNumber& n, const SiOptions& o) {
  const Text& mode = o[u"round-mode"];
  if (mode == u"none" || !n.integer) return true;
  long long p = o.intValue(u"round-precision", 2);
  if (p > 1000000000LL || p < -1000000000LL) return false;
  // The copy is needed afterwards to tell a number that rounded to zero from one that was zero
  // already, and to recover its sign.
  SiNumber unrounded = n;
  if (mode == u"places") {
    if (!roundToPlaces(n, p, o)) return false;
  } else if (mode == u"figures") {
    if (n.isZero()) {
      // Zero has no significant figure, so its integer digit counts as one: three figures give two
      // places.
      if (!roundToPlaces(n, p - 1, o)) return false;
    } else {
      Text d = *n.integer + (n.decimal ? *n.decimal : Text());
      long long f = static_cast<long long>(firstNonZero(d));
      // Two figures of 0.0123 have f of 2 and an integer length of 1, hence 3 places and 0.012.
      // For 123.4 the count is -1, giving 120.
      long long places = f + p - static_cast<long long>(n.integer->size());
      if (!roundToPlaces(n, places, o)) return false;
      Text rd = *n.integer + (n.decimal ? *n.decimal : Text());
      long long sig = static_cast<long long>(rd.size() - firstNonZero(rd));
      // A carry can add a figure: 9.96 to two figures comes back as 10.0, so the last decimal is
      // removed and 10 remains.
      if (sig > std::max(p, 1LL) && places > 0 && n.decimal && !n.decimal->empty()) {
        n.decimal->pop_back();
        if (n.decimal->empty()) n.decimal.reset();
      }
    }
  } else if (mode == u"uncertainty") {
    if (n.uncertainty.empty() || !containsDigit1to9(n.uncertainty)) return true;
    long long f = static_cast<long long>(firstNonZero(n.uncertainty));
    // Chooses the places that leave p figures in the uncertainty: 1.2346(67) with p of 1 gives 4 +
    // 0 + 1 - 2 = 3 places, so 1.235(7).
    long long places = static_cast<long long>(n.decimal ? n.decimal->size() : 0) + f + p -
                       static_cast<long long>(n.uncertainty.size());
    if (!roundToPlaces(n, places, o)) return false;
  } else {
    return true;
  }
  if (n.isZero() && !unrounded.isZero()) {
    auto min = parseNumber(o[u"round-minimum"], SiOptions());
    if (min && !min->isZero()) {
      // The sign stays on the number, so the relation flips for negatives: with a minimum of 0.01
      // the results are < 0.01 and > -0.01.
      n.comparator = unrounded.sign == u"-" ? u">" : u"<";
      n.integer = min->integer;
      n.decimal = min->decimal;
      n.uncertainty.clear();
      return true;
    }
  }
  if (n.isZero() && n.sign == u"-" && o.flag(u"round-zero-positive")) n.sign.clear();
  return true;
}

}  // namespace

// The order of steps counts: the exponent mode runs before rounding so that precision applies to
// the rescaled mantissa, and digit padding comes last so that rounding cannot undo it. Returns
// nothing when a limit is exceeded.
std::optional<SiNumber> processNumber(const SiNumber& number, const SiOptions& o) {
  SiNumber n = number;
  if (o.flag(u"drop-uncertainty")) n.uncertainty.clear();
  if (!n.isZero() && !applyExponentMode(n, o)) return std::nullopt;
  if (!roundNumber(n, o)) return std::nullopt;
  // Removes the exponent without rescaling the mantissa, so the printed value is the mantissa
  // alone.
  if (o.flag(u"drop-exponent")) {
    n.exponent.reset();
    n.exponentSign.clear();
  }
  // Skipped when there is an uncertainty, whose digits are counted from the last decimal place. An
  // empty decimal passes the test too, so a bare marker is dropped.
  if (o.flag(u"drop-zero-decimal") && n.decimal && n.uncertainty.empty() &&
      std::all_of(n.decimal->begin(), n.decimal->end(), [](char16_t c) { return c == u'0'; }))
    n.decimal.reset();
  if (!n.integer) return n;
  long long mi = o.intValue(u"minimum-integer-digits", 0);
  if (overLimit(mi)) return std::nullopt;
  if (mi > static_cast<long long>(n.integer->size()))
    n.integer->insert(0, static_cast<size_t>(mi) - n.integer->size(), u'0');
  long long md = o.intValue(u"minimum-decimal-digits", 0);
  if (overLimit(md)) return std::nullopt;
  long long have = n.decimal ? static_cast<long long>(n.decimal->size()) : 0;
  if (have < md) {
    size_t add = static_cast<size_t>(md - have);
    Text d = n.decimal ? *n.decimal : Text();
    d.append(add, u'0');
    n.decimal = d;
    // Keeps the uncertainty aligned: 1.2(3) padded to three decimals becomes 1.200(300).
    if (!n.uncertainty.empty()) n.uncertainty.append(add, u'0');
  }
  return n;
}

namespace {

// TeX treats a bare comma in math as punctuation and puts space after it; \mathord prevents that.
Text ordComma(const Text& t) { return t == u"," ? Text(u"\\mathord{,}") : t; }
Text ord(const Text& t, bool tight) { return tight ? u"\\mathord{" + t + u"}" : t; }

struct GroupSizes {
  // minimum is the digit count below which nothing is grouped. size applies to decimals, first to
  // the integer group next to the marker and other to the integer groups further left.
  size_t minimum, size, first, other;
};

GroupSizes groupSizes(const SiOptions& o) {
  // The lower bound of 1 guarantees that the grouping loops advance.
  auto clampSize = [](long long v) { return static_cast<size_t>(std::clamp(v, 1LL, 1000000LL)); };
  long long minimum = o.intValue(u"group-minimum-digits", 5);
  long long size = std::max(o.intValue(u"digit-group-size", 3), 1LL);
  GroupSizes g;
  g.minimum = static_cast<size_t>(std::clamp(minimum, 0LL, 1000000000LL));
  g.size = clampSize(size);
  g.first = clampSize(std::max(o.intValue(u"digit-group-first-size", size), 1LL));
  g.other = clampSize(std::max(o.intValue(u"digit-group-other-size", size), 1LL));
  return g;
}

// Cuts groups from the right and joins them in reverse: 1234567 with first 3 and other 2 reads 12,
// 34, 567.
Text groupInteger(const Text& digits, const SiOptions& o) {
  const Text& gd = o[u"group-digits"];
  if (gd != u"all" && gd != u"integer") return digits;
  GroupSizes g = groupSizes(o);
  if (digits.size() < g.minimum) return digits;
  std::vector<Text> chunks;
  size_t end = digits.size();
  size_t take = g.first;
  while (end > 0) {
    size_t n = std::min(take, end);
    chunks.push_back(digits.substr(end - n, n));
    end -= n;
    take = g.other;
  }
  Text sep = ordComma(o[u"group-separator"]);
  Text out;
  for (size_t i = chunks.size(); i-- > 0;) {
    out += chunks[i];
    if (i > 0) out += sep;
  }
  return out;
}

// Cuts from the left, next to the marker, so a short group falls at the end.
Text groupDecimal(const Text& digits, const SiOptions& o) {
  const Text& gd = o[u"group-digits"];
  if (gd != u"all" && gd != u"decimal") return digits;
  GroupSizes g = groupSizes(o);
  if (digits.size() < g.minimum) return digits;
  Text sep = ordComma(o[u"group-separator"]);
  Text out;
  for (size_t i = 0; i < digits.size(); i += g.size) {
    if (i > 0) out += sep;
    out += digits.substr(i, g.size);
  }
  return out;
}

// Returns the marker followed by the digits. An empty string gives the marker alone and is not
// replaced by the zero symbol.
Text decimalPart(const Text& digits, const SiOptions& o) {
  Text out = ordComma(o[u"output-decimal-marker"]);
  bool zeros = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c == u'0'; });
  if (zeros && o.flag(u"zero-decimal-as-symbol")) return out + o[u"zero-symbol"];
  return out + groupDecimal(digits, o);
}

}  // namespace

// Writes a digit string as a value with n decimal places, which turns a stored uncertainty back
// into readable form: "4" with n of 2 gives 0.04, using the configured marker.
std::u16string augment(std::u16string_view digits, size_t n, const SiOptions& o) {
  Text d(digits);
  if (n == 0) return groupInteger(d, o);
  if (n >= d.size()) return u"0" + decimalPart(Text(n - d.size(), u'0') + d, o);
  return groupInteger(d.substr(0, d.size() - n), o) + decimalPart(d.substr(d.size() - n), o);
}

// A letter straight after a control word would become part of its name, so a space goes between
// them.
std::u16string siCat(std::u16string_view a, std::u16string_view b) {
  if (!a.empty() && !b.empty() && isAlnum(b[0]) && endsWithControlWord(a)) return Text(a) + u" " + Text(b);
  return Text(a) + Text(b);
}

std::u16string siColored(std::u16string_view c, std::u16string_view t) {
  if (c.empty()) return Text(t);
  return u"\\textcolor{" + Text(c) + u"}{" + Text(t) + u"}";
}

// Returns the mantissa and exponent parts separately. With bracketed negatives, the opening
// bracket is in the first part and the closing one in the second, so a caller must print both.
std::pair<std::u16string, std::u16string> formatParts(const SiNumber& n, const SiOptions& o, bool quantity) {
  bool tight = o.flag(u"tight-spacing");
  Text comparator = n.comparator.empty() ? Text() : u"\\mathord{" + n.comparator + u"}";
  Text s = n.sign;
  if (s.empty() && (o.flag(u"print-implicit-plus") || o.flag(u"print-mantissa-implicit-plus"))) s = u"+";
  bool negBrackets = s == u"-" && o.flag(u"bracket-negative-numbers");
  bool expShown = n.exponent && (*n.exponent != u"0" || o.flag(u"print-zero-exponent"));
  bool mantShown = n.integer.has_value();
  // A plain mantissa of 1 is dropped before a visible exponent unless the option asks for it, so
  // 1e5 can print as a bare power of ten.
  if (mantShown && expShown && *n.integer == u"1" && !n.decimal && n.uncertainty.empty())
    mantShown = o.flag(u"print-unity-mantissa");
  Text body;
  if (mantShown) {
    if (!(*n.integer == u"0" && n.decimal && !o.flag(u"print-zero-integer"))) body += groupInteger(*n.integer, o);
    if (n.decimal) body += decimalPart(*n.decimal, o);
    if (!n.uncertainty.empty()) {
      size_t places = n.decimal ? n.decimal->size() : 0;
      const Text& mode = o[u"uncertainty-mode"];
      if (mode == u"separate") {
        body += (tight ? Text(u"\\mathord{\\pm}") : Text(u"\\pm")) + u" " + augment(n.uncertainty, places, o);
      } else {
        // compact-marker writes the uncertainty in full just when its digits straddle the decimal
        // marker: 1.2(34) shows 3.4, while 1.23(4) shows 4.
        bool full = mode == u"full" || (mode == u"compact-marker" && places > 0 && places < n.uncertainty.size());
        body += o[u"uncertainty-separator"] + o[u"output-open-uncertainty"] +
                (full ? augment(n.uncertainty, places, o) : n.uncertainty) + o[u"output-close-uncertainty"];
      }
    }
    // After a comparator, TeX would space a bare sign as a binary operator, so it is wrapped as an
    // ordinary symbol.
    if (!negBrackets && !s.empty()) body = siCat(comparator.empty() ? s : u"\\mathord{" + s + u"}", body);
  }
  // Without the brackets, the power of ten would seem to apply to the separate uncertainty alone.
  if (!quantity && expShown && !n.uncertainty.empty() && o[u"uncertainty-mode"] == u"separate" &&
      o.flag(u"bracket-ambiguous-numbers"))
    body = u"(" + body + u")";
  Text expPart;
  if (expShown) {
    Text es = n.exponentSign;
    if (es.empty() && o.flag(u"print-exponent-implicit-plus")) es = u"+";
    Text ed = groupInteger(*n.exponent, o);
    const Text& marker = o[u"output-exponent-marker"];
    if (!marker.empty()) {
      expPart = marker + (es.empty() ? Text() : u"\\mathord{" + es + u"}") + ed;
    } else {
      // The product sign needs a left operand, so it is omitted when the mantissa is hidden.
      Text product = mantShown ? ord(o[u"exponent-product"], tight) : Text();
      expPart = siCat(product, o[u"exponent-base"] + u"^{" + es + ed + u"}");
    }
  } else if (!n.integer) {
    // Neither a mantissa nor an exponent is visible here, as for "e0", whose value is one.
    expPart = u"1";
  }
  if (negBrackets) return {comparator + u"(" + body, expPart + u")"};
  // A hidden mantissa never received the sign above, so it is added here and -1e5 keeps its minus.
  return {comparator + body + (mantShown ? Text() : s), trimLeft(expPart)};
}

// Joins the two parts and applies one colour: the negative colour wins for a minus sign, then the
// number colour, then the general one.
std::u16string formatNumber(const SiNumber& n, const SiOptions& o, bool quantity) {
  auto [mant, exp] = formatParts(n, o, quantity);
  Text text = mant.empty() ? exp : siCat(mant, exp);
  if (n.sign == u"-" && !o[u"negative-color"].empty()) return siColored(o[u"negative-color"], text);
  if (!o[u"number-color"].empty()) return siColored(o[u"number-color"], text);
  return siColored(o[u"color"], text);
}

// Blank input gives empty output. Text that cannot be parsed or processed is returned unchanged,
// so a caller gets no error signal.
std::u16string numToTex(std::u16string_view text, const SiOptions& o) {
  if (isBlank(text)) return {};
  if (o[u"parse-numbers"] == u"false") return Text(text);
  auto n = parseNumber(text, o);
  if (!n) return Text(text);
  auto p = processNumber(*n, o);
  if (!p) return Text(text);
  return formatNumber(*p, o);
}

}  // namespace kolvane
