/*
 * Turns parsed simdjson elements into the note's strokes, text boxes, pictures and highlights.
 * Each record function takes its element as an object, fetches required keys with need and
 * optional ones with findPresent, and passes the values through typed converters. The helpers turn
 * simdjson's error codes into FormatError. Elements point into the parser's document, which must
 * stay alive during the call.
 */
#include "detail/records_read.h"

#include <limits>

namespace vellumor::notes::detail {
namespace {

using simdjson::dom::array;
using simdjson::dom::element_type;
using simdjson::dom::object;

object objectOf(Element j, const char* what) {
  object o;
  if (j.get_object().get(o)) throw FormatError(std::string(what) + " is not an object");
  return o;
}

std::optional<Element> find(object o, const char* key) {
  Element e;
  // get returns an error code, which is true on failure. A key that holds null still counts as
  // found here.
  if (o.at_key(key).get(e)) return std::nullopt;
  return e;
}

// Treats null like a missing key, so "l": null gives the default line height. need does not, and a
// null there fails in the converter.
std::optional<Element> findPresent(object o, const char* key) {
  auto e = find(o, key);
  if (e && e->is_null()) return std::nullopt;
  return e;
}

Element need(object o, const char* key) {
  auto e = find(o, key);
  if (!e) throw FormatError(std::string("missing \"") + key + "\"");
  return *e;
}

// Integers and floating-point numbers alike.
double number(Element e, const char* what) {
  double d;
  if (e.get_double().get(d)) throw FormatError(std::string(what) + " is not a number");
  return d;
}

// Goes by the stored type, so 3.0 is rejected although its value is whole.
std::int64_t integer(Element e, const char* what) {
  if (e.type() == element_type::INT64) return int64_t(e);
  if (e.type() == element_type::UINT64) {
    const uint64_t u = uint64_t(e);
    if (u > static_cast<uint64_t>(std::numeric_limits<std::int64_t>::max()))
      throw FormatError(std::string(what) + " is out of range");
    return static_cast<std::int64_t>(u);
  }
  throw FormatError(std::string(what) + " is not an integer");
}

// Colour integers wrap to 32 bits, as a 64-bit ARGB literal would.
Argb color(Element e) {
  // Taken before integer, which would throw for values above the signed 64-bit range. Negative
  // numbers wrap as well: -16777216 becomes 0xFF000000.
  if (e.type() == element_type::UINT64) return static_cast<Argb>(uint64_t(e));
  return static_cast<Argb>(static_cast<std::uint64_t>(integer(e, "c")));
}

std::string text(Element e, const char* what) {
  std::string_view s;
  if (e.get_string().get(s)) throw FormatError(std::string(what) + " is not a text");
  return std::string(s);
}

array list(Element e, const char* what) {
  array a;
  if (e.get_array().get(a)) throw FormatError(std::string(what) + " is not a list");
  return a;
}

std::optional<std::string> idOf(object o) {
  auto e = findPresent(o, "id");
  if (!e) return std::nullopt;
  return text(*e, "id");
}

}  // namespace

Stroke strokeFrom(Element j) {
  const object o = objectOf(j, "stroke");
  Stroke s(color(need(o, "c")), idOf(o));
  const array p = list(need(o, "p"), "p");
  const array w = list(need(o, "w"), "w");
  s.points.reserve(p.size() / 2);
  // True while an x waits for its y: [1,2,3,4] gives (1,2) and (3,4), and a fifth number would
  // leave it set and throw below.
  bool haveX = false;
  double x = 0;
  for (Element v : p) {
    const double n = number(v, "p");
    if (haveX) s.points.push_back({x, n});
    else x = n;
    haveX = !haveX;
  }
  if (haveX) throw FormatError("stroke points have an odd count");
  s.widths.reserve(w.size());
  // The count is not compared with the points here; inkAndHighlights throws when there are too
  // few.
  for (Element v : w) s.widths.push_back(number(v, "w"));
  return s;
}

// `wide` and `sheet` come from the caller, not from the record, and go to the constructor
// unchanged.
TextBox textBoxFrom(Element j, bool wide, bool sheet) {
  const object o = objectOf(j, "text box");
  const Point pos{number(need(o, "x"), "x"), number(need(o, "y"), "y")};
  std::string t = text(need(o, "t"), "t");
  const double size = number(need(o, "s"), "s");
  double lineHeight = TextBox::kDefaultLineHeight;
  if (auto l = findPresent(o, "l")) lineHeight = number(*l, "l");
  std::optional<double> fixed;
  if (auto w = findPresent(o, "w")) fixed = number(*w, "w");
  return TextBox(pos, std::move(t), size, lineHeight, idOf(o), fixed, wide, sheet);
}

Picture pictureFrom(Element j) {
  const object o = objectOf(j, "picture");
  Picture p;
  auto id = idOf(o);
  // Only a missing or null id gets a new one; an id of another type throws in idOf.
  p.id = id ? std::move(*id) : newId();
  p.source = text(need(o, "s"), "s");
  double r[4];
  std::size_t n = 0;
  for (Element v : list(need(o, "r"), "r")) {
    // Keeps the write inside r; entries after the fourth are not even checked to be numbers.
    if (n == 4) break;
    r[n++] = number(v, "r");
  }
  if (n < 4) throw FormatError("picture rectangle has fewer than 4 numbers");
  p.rect = {r[0], r[1], r[2], r[3]};
  return p;
}

PdfHighlight highlightFrom(Element j) {
  const object o = objectOf(j, "highlight");
  const Argb c = color(need(o, "c"));
  const auto from = integer(need(o, "f"), "f");
  const auto to = integer(need(o, "t"), "t");
  std::vector<Rect> rects;
  double r[4];
  std::size_t n = 0;
  // Only complete groups of four; a stray tail is ignored (but must still be numbers).
  for (Element v : list(need(o, "r"), "r")) {
    r[n++] = number(v, "r");
    if (n == 4) {
      rects.push_back({r[0], r[1], r[2], r[3]});
      // Starting over keeps n below 4 at each write. Nine numbers give two rectangles, and the
      // ninth is dropped.
      n = 0;
    }
  }
  return PdfHighlight(c, from, to, std::move(rects), idOf(o));
}

}  // namespace vellumor::notes::detail
